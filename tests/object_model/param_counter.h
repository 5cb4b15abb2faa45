// A listener for the parameter tests.
#pragma once

#include "object_model/params/listeners.h"

namespace params_test {

// Counts the changes of one parameter; leaves it when it dies first.
class Counter : public MediaControlT<MediaParam> {
 public:
  explicit Counter(MediaParam& p) : MediaControlT<MediaParam>(&p) { p.AddControl(this); }
  void OnParamChanged(MediaControl*) override { ++calls; }
  int calls = 0;
};

}  // namespace params_test
