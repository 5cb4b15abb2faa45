#include "object_model/params/media_param.h"

#include <algorithm>

MediaParam::~MediaParam() {
  // Copy first: a listener's Detach must not disturb the walk.
  std::list<MediaControl*> remaining;
  remaining.swap(controls_);
  for (MediaControl* control : remaining)
    if (control) control->Detach();
}

void MediaParam::AddControl(MediaControl* control) { controls_.push_back(control); }

void MediaParam::RemoveControl(MediaControl* control) {
  if (!control) return;
  if (walking_ > 0) {
    for (MediaControl*& entry : controls_)
      if (entry == control) {
        entry = nullptr;
        has_holes_ = true;
      }
    return;
  }
  controls_.remove(control);
}

void MediaParam::NotifyControls(MediaControl* source) {
  ++walking_;
  for (auto it = controls_.begin(); it != controls_.end(); ++it) {
    MediaControl* control = *it;
    if (control && control != source) control->OnParamChanged(source);
  }
  if (--walking_ == 0 && has_holes_) Compact();
}

void MediaParam::ApplyCommand(int, MediaControl*) {}

std::size_t MediaParam::ControlCount() const {
  return static_cast<std::size_t>(std::count_if(controls_.begin(), controls_.end(), [](auto* c) { return c; }));
}

bool MediaParam::HasControl(const MediaControl* control) const {
  return control && std::find(controls_.begin(), controls_.end(), control) != controls_.end();
}

void MediaParam::Compact() {
  controls_.remove(nullptr);
  has_holes_ = false;
}
