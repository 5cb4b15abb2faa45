// Listeners that owners attach to their parameters, and the record that owns them.
#pragma once

#include <vector>

#include "object_model/params/media_param.h"

// A listener bound to one parameter: it removes itself from the parameter when it dies
// first, and forgets the parameter when the parameter dies first.
template <class P>
class MediaControlT : public MediaControl {
 public:
  explicit MediaControlT(P* param = nullptr) : param(param) {}
  MediaControlT(const MediaControlT&) = delete;
  MediaControlT& operator=(const MediaControlT&) = delete;
  ~MediaControlT() override {
    if (param) param->RemoveControl(this);
  }
  void Detach() override { param = nullptr; }
  void OnParamChanged(MediaControl*) override {}

  P* param;
};

// Passes the parameter's value to a setter of its owner on every change.
template <class V, class C>
class DS_FunLightCtrl : public MediaControlT<MediaParamTB<V>> {
 public:
  using Setter = void (C::*)(V);
  DS_FunLightCtrl(Setter setter, C* object, MediaParamTB<V>* param)
      : MediaControlT<MediaParamTB<V>>(param), setter(setter), object(object) {}
  void OnParamChanged(MediaControl*) override {
    if (this->param) (object->*setter)(this->param->value);
  }

  Setter setter;
  C* object;
};

// Calls a member function of its owner on every change of the watched parameter.
template <class T>
class SmartCalbackCtrl : public MediaControl {
 public:
  using Callback = void (T::*)();
  SmartCalbackCtrl(Callback fn, T* object, MediaParam* param) : fn(fn), object(object), param(param) {}
  SmartCalbackCtrl(const SmartCalbackCtrl&) = delete;
  SmartCalbackCtrl& operator=(const SmartCalbackCtrl&) = delete;
  ~SmartCalbackCtrl() override {
    if (param) param->RemoveControl(this);
  }
  void Detach() override { param = nullptr; }
  void OnParamChanged(MediaControl*) override { (object->*fn)(); }

  Callback fn;
  T* object;
  MediaParam* param;
};

// As SmartCalbackCtrl, passing the source of the change on to the member function.
template <class T>
class SVI_SmartCalbackCtrl : public MediaControl {
 public:
  using Callback = void (T::*)(MediaControl*);
  SVI_SmartCalbackCtrl(Callback fn, T* object, MediaParam* param) : fn(fn), object(object), param(param) {}
  SVI_SmartCalbackCtrl(const SVI_SmartCalbackCtrl&) = delete;
  SVI_SmartCalbackCtrl& operator=(const SVI_SmartCalbackCtrl&) = delete;
  ~SVI_SmartCalbackCtrl() override {
    if (param) param->RemoveControl(this);
  }
  void Detach() override { param = nullptr; }
  void OnParamChanged(MediaControl* source) override { (object->*fn)(source); }

  // Watches `p` from now on (null: nothing), leaving the previous parameter first.
  void Watch(MediaParam* p) {
    if (param) param->RemoveControl(this);
    param = p;
    if (param) param->AddControl(this);
  }

  Callback fn;
  T* object;
  MediaParam* param;
};

// The listeners an owner creates on the heap, deleted with the owner. `object` is the owner
// whose setters and member functions they call; when `owns` is set the record deletes it too.
template <class C>
class OwnedControlList {
 public:
  OwnedControlList() = default;
  OwnedControlList(const OwnedControlList&) = delete;
  OwnedControlList& operator=(const OwnedControlList&) = delete;
  ~OwnedControlList() {
    Clear();
    if (owns && object) delete object;
  }

  // Binds to `owner` without taking ownership; done before the first listener is added.
  void Bind(C* owner) {
    object = owner;
    owns = false;
  }

  // The setter receives the current value at once, then every change.
  template <class V>
  DS_FunLightCtrl<V, C>* AddSetter(void (C::*setter)(V), MediaParamTB<V>& param) {
    auto* control = new DS_FunLightCtrl<V, C>(setter, object, &param);
    Keep(control);
    param.AddControl(control);
    control->OnParamChanged(nullptr);
    return control;
  }

  // The member function runs on changes only, not at registration.
  SmartCalbackCtrl<C>* AddCallback(void (C::*fn)(), MediaParam& param) {
    auto* control = new SmartCalbackCtrl<C>(fn, object, &param);
    Keep(control);
    param.AddControl(control);
    return control;
  }

  // Deletes every listed listener; each leaves its parameter if it still has one.
  void Clear() {
    std::vector<MediaControl*> doomed;
    doomed.swap(controls);
    for (MediaControl* control : doomed) delete control;
  }

  C* object = nullptr;
  bool owns = true;
  std::vector<MediaControl*> controls;

 private:
  void Keep(MediaControl* control) {
    try {
      controls.push_back(control);
    } catch (...) {
      delete control;
      throw;
    }
  }
};
