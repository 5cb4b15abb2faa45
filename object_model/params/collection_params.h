// Parameters holding shared objects, lists of them, colour lists and editable item lists.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "object_model/params/media_param.h"
#include "object_model/params/safe_ptr.h"

// A parameter holding one shared object. Holders compare by the object they hold.
template <class X>
class MediaObjectParam : public MediaParamT<DS_SafePtr<X>> {
 public:
  using MediaParamT<DS_SafePtr<X>>::MediaParamT;

  X* object() const { return this->value.get(); }

  // Takes a new object that no cell holds yet; the parameter becomes its only owner.
  void SetObject(X* object) {
    DS_SafePtr<X> local(object);
    this->Set(local, nullptr);
  }
};

// A shape parameter of the geometry family.
template <class X>
class SVI_SmartGeom : public MediaObjectParam<X> {
 public:
  using MediaObjectParam<X>::MediaObjectParam;
};

template <class E>
class SVI_SmartVector : public MediaParamT<std::vector<E>> {
 public:
  using MediaParamT<std::vector<E>>::MediaParamT;

  // Appends, selects the new entry in `selected` (telling its listeners only if it moved),
  // then tells the list's listeners.
  void Append(const E& element, MediaParamTB<int>& selected) {
    this->value.push_back(element);
    selected.Set(static_cast<int>(this->value.size()) - 1, nullptr);
    this->NotifyControls(nullptr);
  }

  // Appends `count` entries made by `make` in turn, ending as Append one by one would (the last entry
  // selected, the listeners told), but tells the selection and the listeners once, when the run ends or
  // `make` throws: a stored list is read in linear time, with no copy of the whole list per entry.
  template <class Make>
  void AppendMany(std::uint32_t count, MediaParamTB<int>& selected, Make make) {
    const std::size_t before = this->value.size();
    const auto tell = [&] {
      if (this->value.size() == before) return;
      selected.Set(static_cast<int>(this->value.size()) - 1, nullptr);
      this->NotifyControls(nullptr);
    };
    try {
      for (std::uint32_t i = 0; i < count; ++i) this->value.push_back(make());
    } catch (...) {
      tell();
      throw;
    }
    tell();
  }
};

template <class X>
class SVI_SmartVectorPtr : public SVI_SmartVector<DS_SafePtr<X>> {
 public:
  MediaParamTB<int> selected{-1};
};

// A list with its selected index (-1: none) held in the value itself.
template <class E>
class SVI_SmartArray : public MediaParamT<std::pair<int, std::vector<E>>> {
 public:
  using Value = std::pair<int, std::vector<E>>;
  SVI_SmartArray() : MediaParamT<Value>(Value{-1, {}}) {}

  int selected() const { return this->value.first; }
  const std::vector<E>& items() const { return this->value.second; }

  // Inserts before `index` (clamped to the list), selects it and notifies without a test.
  void InsertAt(int index, const E& element) {
    auto& list = this->value.second;
    const int size = static_cast<int>(list.size());
    index = std::clamp(index, 0, size);
    list.insert(list.begin() + index, element);
    this->value.first = index;
    this->NotifyControls(nullptr);
  }

  // Appends and selects the new entry; the listeners are told of the selection only when it
  // moved, then of the list.
  void Append(const E& element) {
    auto& list = this->value.second;
    list.push_back(element);
    const int index = static_cast<int>(list.size()) - 1;
    if (this->value.first != index) {
      this->value.first = index;
      this->NotifyControls(nullptr);
    }
    this->NotifyControls(nullptr);
  }
};

// An editable list addressed by editing commands: 0 or more selects, -1 adds, -2 removes,
// -3 and -4 move the selected item up and down, -5 re-selects it.
class AListMediaParam : public MediaParam {
 public:
  void ApplyCommand(int command, MediaControl* source) override;

  virtual void AddItem() = 0;
  // Gets the selected index, which may lie outside the list (-1 when it is empty).
  virtual void RemoveItem(int index) = 0;
  // Both return the number of places the item moved.
  virtual int MoveItemUp(int index) = 0;
  virtual int MoveItemDown(int index) = 0;
  virtual int ItemCount() const = 0;
  virtual void ClearItems() = 0;
  virtual void BeforeCommand(int) {}
  virtual void SelectCommand(int) {}

  int current = 0;
};

// A list of shared items.
template <class T>
class ListMediaParam_Impl : public AListMediaParam {
 public:
  ListMediaParam_Impl() { AddControl(&undo); }
  ListMediaParam_Impl(const ListMediaParam_Impl&) = delete;
  ListMediaParam_Impl& operator=(const ListMediaParam_Impl&) = delete;
  ~ListMediaParam_Impl() override { RemoveControl(&undo); }

  // Moves outside the list do nothing, whatever index the selection holds.
  int MoveItemUp(int i) override {
    if (i < 1 || i >= ItemCount()) return 0;
    items[i].swap(items[i - 1]);
    return 1;
  }
  int MoveItemDown(int i) override {
    if (i < 0 || i >= ItemCount() - 1) return 0;
    items[i].swap(items[i + 1]);
    return 1;
  }
  int ItemCount() const override { return static_cast<int>(items.size()); }
  void ClearItems() override { items.clear(); }

  // Takes a new item; the list becomes its owner.
  void Append(T* item) { items.emplace_back(item); }

  // Change-history control of the whole list: keeps a shared copy of the items.
  class UndoList : public UndoCtrl {
   public:
    explicit UndoList(ListMediaParam_Impl* owner) : owner(owner) {}
    void Detach() override { owner = nullptr; }
    void OnParamChanged(MediaControl*) override {
      if (owner) current = owner->items;
    }
    std::vector<DS_SafePtr<T>> current;
    ListMediaParam_Impl* owner;
  };

  std::vector<DS_SafePtr<T>> items;
  UndoList undo{this};
};
