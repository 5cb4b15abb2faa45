#include "player/render/losable.h"

#include <new>
#include <vector>

#include "platform/base/guid.h"
#include "platform/base/thread_slot.h"

namespace {
struct CurrentRegistryTag {};
using CurrentRegistry = ThreadSlot<LosableRegistry, CurrentRegistryTag>;

// The registered objects at the start of a walk: a lost or reset operation may make or destroy
// device-bound objects, which must not disturb the walk.
using Entry = std::pair<svi_string, SVI_LosableObj*>;
std::vector<Entry> Snapshot(const std::map<svi_string, SVI_LosableObj*>& objects) {
  return std::vector<Entry>(objects.begin(), objects.end());
}
}  // namespace

LosableRegistry* CurrentLosableRegistry() { return CurrentRegistry::Get(); }
void SetCurrentLosableRegistry(LosableRegistry* registry) { CurrentRegistry::Set(registry); }

LosableRegistry::~LosableRegistry() {
  for (auto& entry : objects_)
    if (entry.second && entry.second->registry_ == this) entry.second->registry_ = nullptr;
  if (CurrentRegistry::Get() == this) CurrentRegistry::Set(nullptr);
}

void LosableRegistry::Set(const svi_string& name, SVI_LosableObj* object) {
  if (object)
    objects_.emplace(name, object);
  else
    objects_.erase(name);
}

SVI_LosableObj* LosableRegistry::Find(const svi_string& name) const {
  auto it = objects_.find(name);
  return it == objects_.end() ? nullptr : it->second;
}

void LosableRegistry::LoseAll() {
  for (const auto& [name, object] : Snapshot(objects_))
    if (Find(name) == object && object) object->OnLostDevice();
}

void LosableRegistry::ResetAll() {
  for (const auto& [name, object] : Snapshot(objects_))
    if (Find(name) == object && object && (object->owner_ == nullptr || object->owner_ == owner_))
      object->OnResetDevice();
}

const void* LosableRegistry::SetOwner(const void* owner) {
  const void* previous = owner_;
  owner_ = owner;
  return previous;
}

void LosableRegistry::LoseOwnedBy(const void* owner) {
  if (owner == nullptr) return;
  for (const auto& [name, object] : Snapshot(objects_))
    if (Find(name) == object && object && object->owner_ == owner) object->OnLostDevice();
}

SVI_LosableObj::SVI_LosableObj() {
  GUID guid{};
  CoCreateGuid(&guid);
  WCHAR buffer[64] = {};
  if (StringFromGUID2(guid, buffer, 64) == 0) throw std::bad_alloc();
  name_ = buffer;
  if (LosableRegistry* registry = CurrentLosableRegistry()) {
    registry->Set(name_, this);
    if (registry->Find(name_) == this) {
      registry_ = registry;
      owner_ = registry->owner();
    }
  }
}

SVI_LosableObj::~SVI_LosableObj() {
  if (registry_ && registry_->Find(name_) == this) registry_->Set(name_, nullptr);
}
