// Class blocks and the class-name registries that build objects from them.
//
// Every stored object is a block: class name (wide string), version (int32), the class's own
// fields, then its base class's block in the same form, down to DS_IOF_Item, which stores
// nothing. Blocks carry no lengths: a class name without a reader yields null and nothing is
// skipped, so what follows is read out of step.
//
// Readers are registered by explicit calls: each subsystem and each scene-object family has
// one function that registers its classes, run at start-up before any project is read.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <type_traits>

#include "object_model/archive/archive.h"
#include "object_model/archive/registry_names.h"

// Root of every serialisable class. Reading is not a virtual operation of the objects: a
// class's read function is reached through its reader object.
class DS_IOF_Item {
 public:
  virtual ~DS_IOF_Item() = default;
  // Writes the object's block. The player writes no projects (the tools' writers do) and its only stream
  // discards writes, so the scene-object families keep no writers of their own.
  virtual bool Write(DS_IOF_Archive&) const { return true; }
};

// The serialisable base of particle nodes, geometries, physics, particle effects and motion
// laws; it adds nothing to DS_IOF_Item.
class SVI_IOF_Item : public DS_IOF_Item {};

class SVI_PtclSys_Physics;
class SVI_PtclSys_Node;

// The reader of one scene-object description class.
class IOF_Virtual_Reader {
 public:
  virtual DS_ABObj_Constructor* Create(DS_IOF_Archive& ar, std::uint32_t version) const = 0;

 protected:
  ~IOF_Virtual_Reader() = default;
};

// The readers of one base family: build from a block (name and version already read) or
// with defaults and nothing read. Both return a new object owned by the caller.
template <class Base>
class IOF_Virtual_ReaderII {
 public:
  virtual Base* Create(DS_IOF_Archive& ar, std::uint32_t version) const = 0;
  virtual Base* CreateDefault() const = 0;

 protected:
  ~IOF_Virtual_ReaderII() = default;
};

// X is built with its defaults, then X::Read(ar, version) reads its own fields (gated by the
// version, compared unsigned) and its base blocks.
template <class X>
class IOF_Virtual_ReaderT final : public IOF_Virtual_Reader {
 public:
  DS_ABObj_Constructor* Create(DS_IOF_Archive& ar, std::uint32_t version) const override {
    auto object = std::make_unique<X>();
    object->Read(ar, version);
    return object.release();
  }
};

template <class X, class Base>
class IOF_Virtual_ReaderT_II final : public IOF_Virtual_ReaderII<Base> {
 public:
  Base* Create(DS_IOF_Archive& ar, std::uint32_t version) const override {
    auto object = std::make_unique<X>();
    object->Read(ar, version);
    return object.release();
  }
  Base* CreateDefault() const override { return new X(); }
};

// Which reader type a family's registry holds.
template <class Base>
struct ReaderFamily {
  using Reader = IOF_Virtual_ReaderII<Base>;
};
template <>
struct ReaderFamily<DS_ABObj_Constructor> {
  using Reader = IOF_Virtual_Reader;
};
template <class Base>
using ReaderOf = typename ReaderFamily<Base>::Reader;

// Which registry a wanted class is read through. Physics and node slots look in the registry
// of SVI_IOF_Item and keep the object only when it is of the wanted class.
template <class Wanted>
struct RegistryOf {
  using Family = Wanted;
};
template <>
struct RegistryOf<SVI_PtclSys_Physics> {
  using Family = SVI_IOF_Item;
};
template <>
struct RegistryOf<SVI_PtclSys_Node> {
  using Family = SVI_IOF_Item;
};

// Class name (compared code unit by code unit) to the family's reader.
template <class Base>
using ReaderMap = std::map<svi_string, const ReaderOf<Base>*, std::less<>>;

// The registry of one family, created empty on first use.
template <class Base>
ReaderMap<Base>& ReaderRegistry() {
  static ReaderMap<Base> registry;
  return registry;
}

// The node-tree root's registry: it never holds anything, so every lookup finds nothing.
inline const ReaderMap<SVI_IOF_Item>& NodeRootReaderRegistry() {
  static const ReaderMap<SVI_IOF_Item> empty;
  return empty;
}

template <class Base>
const ReaderOf<Base>* FindReader(std::u16string_view name) {
  const auto& registry = ReaderRegistry<Base>();
  auto it = registry.find(name);
  return it == registry.end() ? nullptr : it->second;
}

// True when `name` is in `table`; otherwise reports the name on standard error.
bool IsFamilyClassName(std::span<const std::u16string_view> table, std::u16string_view name);

// Stores `reader` under `name` unless the name is taken (a class registered from two places
// is registered once). A name outside the family's table is refused and reported: it is not
// a class of the stored format.
template <class Base>
bool RegisterReader(std::u16string_view name, const ReaderOf<Base>* reader) {
  if constexpr (FamilyClassNames<Base>::kHasTable) {
    if (!IsFamilyClassName(FamilyClassNames<Base>::Names(), name)) return false;
  }
  return ReaderRegistry<Base>().try_emplace(svi_string(name), reader).second;
}

// The one static reader object of class X in family Base.
template <class Base, class X>
const ReaderOf<Base>* StandardReader() {
  if constexpr (std::is_same_v<Base, DS_ABObj_Constructor>) {
    static const IOF_Virtual_ReaderT<X> reader;
    return &reader;
  } else {
    static const IOF_Virtual_ReaderT_II<X, Base> reader;
    return &reader;
  }
}

// Registers X's standard reader in family Base under `name` (a stored class name).
template <class Base, class X>
bool RegisterStandardReader(std::u16string_view name) {
  return RegisterReader<Base>(name, StandardReader<Base, X>());
}

// Reads a block's class name and version, then builds the object through the registry of
// the wanted class's family. Null when the name has no reader (the rest of the block stays
// in the stream) or when the object built is not a `Wanted`.
template <class Wanted>
std::unique_ptr<Wanted> ReadPolymorphic(DS_IOF_Archive& ar) {
  using Family = typename RegistryOf<Wanted>::Family;
  const DS_IOF_Archive::BlockNesting nesting(ar);
  const svi_string& name = ar.ReadClassName();
  const std::uint32_t version = ar.ReadVersion();
  const ReaderOf<Family>* reader = FindReader<Family>(name);
  if (reader == nullptr) return nullptr;
  if constexpr (std::is_same_v<Family, Wanted>) {
    return std::unique_ptr<Wanted>(reader->Create(ar, version));
  } else {
    std::unique_ptr<Family> object(reader->Create(ar, version));
    auto* wanted = dynamic_cast<Wanted*>(object.get());
    if (wanted == nullptr) return nullptr;
    object.release();
    return std::unique_ptr<Wanted>(wanted);
  }
}

// A new object of the named class with its defaults; null when the name has no reader.
template <class Base>
std::unique_ptr<Base> CreateDefault(std::u16string_view name) {
  const ReaderOf<Base>* reader = FindReader<Base>(name);
  return reader == nullptr ? nullptr : std::unique_ptr<Base>(reader->CreateDefault());
}

// A stored object list: a count (int32 taken as unsigned), then that many blocks of the
// family (scene-object descriptions unless told), each appended in order, nulls included.
// `List` holds pointers to the family (raw pointers or any holder constructible from one).
// The count is bounded by the blocks that the remaining bytes can hold.
template <class Base = DS_ABObj_Constructor, class List>
void ReadObjectList(DS_IOF_Archive& ar, List& list) {
  // Each block holds at least a class name header and a version.
  const std::uint32_t count = ar.ReadCount(4 + 4);
  for (std::uint32_t i = 0; i < count; ++i) {
    list.emplace_back(ReadPolymorphic<Base>(ar).release());
  }
}
