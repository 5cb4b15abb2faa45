// A per-thread slot holding one pointer of type T, empty on every new thread. The slots of
// the current render context, clock and resource store are ThreadSlot<RenderContext>,
// ThreadSlot<ChronoClock> and ThreadSlot<SVI_DocResManager>; `Tag` separates two slots of
// the same type.
#pragma once

template <class T, class Tag = T>
class ThreadSlot {
 public:
  static T* Get() { return Slot(); }
  static void Set(T* value) { Slot() = value; }

 private:
  static T*& Slot() {
    thread_local T* value = nullptr;
    return value;
  }
};
