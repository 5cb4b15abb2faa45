// Animatable parameters: a value plus the listeners told of every change of it.
#pragma once

#include <cstddef>
#include <list>
#include <utility>

// Listener of a parameter.
class MediaControl {
 public:
  virtual ~MediaControl() = default;
  // Told by a parameter that is being destroyed: the listener must not touch it any more.
  virtual void Detach() {}
  virtual bool IsUndoExempt() const { return false; }
  // Called after the watched value changed; `source` is the listener on whose behalf the
  // change was made, or null.
  virtual void OnParamChanged(MediaControl* source) = 0;
};

// Base of every parameter: the listeners in registration order. The list does not own them.
class MediaParam {
 public:
  MediaParam() = default;
  // A copy starts with no listeners: owners register theirs on the copy itself.
  MediaParam(const MediaParam&) {}
  MediaParam& operator=(const MediaParam&) { return *this; }
  virtual ~MediaParam();

  // Appends, with no test for duplicates.
  void AddControl(MediaControl* control);
  // Takes out every entry holding `control`; the listener itself is not told.
  virtual void RemoveControl(MediaControl* control);
  // Tells every listener except `source`, first to last. A listener appended during the walk
  // is reached in the same walk; one removed during it is skipped from then on.
  virtual void NotifyControls(MediaControl* source);
  // An editing command addressed to the parameter; the base ignores it.
  virtual void ApplyCommand(int command, MediaControl* source);

  // Number of live entries (a listener registered twice counts twice).
  std::size_t ControlCount() const;
  bool HasControl(const MediaControl* control) const;

 private:
  void Compact();

  std::list<MediaControl*> controls_;
  // Depth of running notifications. While it is above zero, removed entries are only
  // cleared, so that the walks in progress keep valid positions.
  int walking_ = 0;
  bool has_holes_ = false;
};

// Whether a new value differs from the held one. `!(a == b)` makes a NaN always differ.
// A value type with another test declares an overload beside the type; it is found by
// argument-dependent lookup when the parameter template is used.
template <class T>
bool ParamValueDiffers(const T& held, const T& next) {
  return !(held == next);
}

// A parameter holding one value.
template <class T>
class MediaParamTB : public MediaParam {
 public:
  MediaParamTB() = default;
  explicit MediaParamTB(const T& v) : value(v) {}
  MediaParamTB(const MediaParamTB& other) : MediaParam(), value(other.value) {}
  MediaParamTB& operator=(const MediaParamTB& other) {
    value = other.value;
    return *this;
  }

  const T& Get() const { return value; }
  // Stores and notifies only when the value differs.
  void Set(const T& v, MediaControl* source = nullptr) {
    if (!ParamValueDiffers(value, v)) return;
    value = v;
    NotifyControls(source);
  }

  T value{};
};

// Change-history control. No undo manager is ever installed, so only the copy of the value
// is kept current.
class UndoCtrl : public MediaControl {
 public:
  virtual void Undo() {}
  virtual void Redo() {}
  virtual void Push() {}
};

template <class T>
class MediaParamT;

template <class T>
class UndoCtrlT final : public UndoCtrl {
 public:
  explicit UndoCtrlT(MediaParamT<T>* owner) : owner(owner) {}
  UndoCtrlT(const UndoCtrlT&) = delete;
  UndoCtrlT& operator=(const UndoCtrlT&) = delete;

  void Detach() override { owner = nullptr; }
  void OnParamChanged(MediaControl*) override {
    if (owner) current = owner->value;
  }

  T current{};
  MediaParamT<T>* owner;
};

// A parameter whose first listener is its own change-history control.
template <class T>
class MediaParamT : public MediaParamTB<T> {
 public:
  MediaParamT() { Attach(); }
  explicit MediaParamT(const T& v) : MediaParamTB<T>(v) { Attach(); }
  MediaParamT(const MediaParamT& other) : MediaParamTB<T>(other) { Attach(); }
  // Copies the value only: the change-history control follows, nobody else is told.
  MediaParamT& operator=(const MediaParamT& other) {
    if (this != &other) {
      this->value = other.value;
      undo.OnParamChanged(nullptr);
    }
    return *this;
  }
  ~MediaParamT() override {
    // The control dies before the list is walked for Detach: take it out first.
    this->RemoveControl(&undo);
  }

  UndoCtrlT<T> undo{this};

 private:
  void Attach() {
    this->AddControl(&undo);
    undo.OnParamChanged(nullptr);
  }
};
