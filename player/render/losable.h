// Device-bound objects: objects holding default-pool render targets register, under the text of a new
// GUID, with the device-bound registry of the current document resource store, which releases and
// re-creates their targets through their lost and reset operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "object_model/archive/svi_string.h"

class SVI_LosableObj;

// The registry of device-bound objects, ordered by name (every id is 0). Not owning.
class LosableRegistry {
 public:
  LosableRegistry() = default;
  LosableRegistry(const LosableRegistry&) = delete;
  LosableRegistry& operator=(const LosableRegistry&) = delete;
  // The objects still registered forget the registry; the current slot is cleared when it names it.
  ~LosableRegistry();

  // With an object: inserted under the name (a name already present keeps its entry). With null: erased.
  void Set(const svi_string& name, SVI_LosableObj* object);
  SVI_LosableObj* Find(const svi_string& name) const;
  std::size_t Size() const { return objects_.size(); }

  // Lost (slot 0) of every registered object, in name order.
  void LoseAll();
  // Reset (slot 1), in name order, of the objects of the current owner and of those without one: the objects of
  // slides off screen keep no targets.
  void ResetAll();

  // Objects made from now on belong to `owner` (a slide; null for none). Returns the owner it replaces.
  const void* SetOwner(const void* owner);
  const void* owner() const { return owner_; }
  // Lost (slot 0) of every object of `owner`, in name order.
  void LoseOwnedBy(const void* owner);

 private:
  std::map<svi_string, SVI_LosableObj*> objects_;
  const void* owner_ = nullptr;
};

// The registry of the current document resource store of this thread (null when none is current). The
// store sets it whenever it becomes the current one.
LosableRegistry* CurrentLosableRegistry();
void SetCurrentLosableRegistry(LosableRegistry* registry);

class SVI_LosableObj {
 public:
  // Named by a new GUID and registered with the current registry, when there is one.
  SVI_LosableObj();
  SVI_LosableObj(const SVI_LosableObj&) = delete;
  SVI_LosableObj& operator=(const SVI_LosableObj&) = delete;
  // Unregisters from the registry it joined, when that registry still exists.
  virtual ~SVI_LosableObj();

  virtual void OnLostDevice() = 0;
  virtual void OnResetDevice() = 0;
  virtual void OnResize() {}

  const svi_string& name() const { return name_; }
  std::uint64_t id() const { return id_; }

 private:
  friend class LosableRegistry;
  svi_string name_;
  std::uint64_t id_ = 0;
  LosableRegistry* registry_ = nullptr;
  const void* owner_ = nullptr;  // the registry's owner when this object was made
};
