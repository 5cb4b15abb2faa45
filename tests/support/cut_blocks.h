// Stored scene objects whose bytes end early, read through the description registry as a project load reads
// them. A read past the end reads nothing, so a cut block must leave every field stored before the cut with its
// stored value and every later one with the value the object had before reading; the archive then has nothing
// left to read. Fields are found in the whole block by their bytes, so a test gives each a distinctive value.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "object_model/archive/registry.h"
#include "player/document/objects.h"
#include "tests/support/archive_writer.h"

namespace test_support {

// Where the only occurrence of `pattern` in `bytes` ends (a failure, and 0, when it occurs other than once).
inline std::size_t EndOfOnly(const std::vector<std::uint8_t>& bytes, const std::vector<std::uint8_t>& pattern) {
  std::size_t end = 0, found = 0;
  for (auto at = bytes.begin();
       (at = std::search(at, bytes.end(), pattern.begin(), pattern.end())) != bytes.end(); ++at) {
    ++found;
    end = static_cast<std::size_t>(at - bytes.begin()) + pattern.size();
  }
  EXPECT_EQ(found, 1u) << "a field's bytes are not distinctive";
  return found == 1 ? end : 0;
}

// The end of stored scalars with these values, one right after the other.
template <class... T>
std::size_t EndOfValue(const std::vector<std::uint8_t>& bytes, T... values) {
  static_assert((std::is_trivially_copyable_v<T> && ...));
  std::vector<std::uint8_t> pattern;
  const auto append = [&pattern](const auto& value) {
    const auto* first = reinterpret_cast<const std::uint8_t*>(&value);
    pattern.insert(pattern.end(), first, first + sizeof value);
  };
  (append(values), ...);
  return EndOfOnly(bytes, pattern);
}

// The end of a stored wide string with this text (the units end it).
inline std::size_t EndOfText(const std::vector<std::uint8_t>& bytes, std::u16string_view text) {
  std::vector<std::uint8_t> pattern;
  for (char16_t c : text) {
    pattern.push_back(static_cast<std::uint8_t>(c & 0xFF));
    pattern.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return EndOfOnly(bytes, pattern);
}

// One stored field of a T: where its bytes end in the whole block, how to take it from an object, the value
// stored and, when a reader gives a block cut before it something other than what T is built with, that value.
template <class T>
struct CutField {
  using Object = T;
  CutField(std::string name, std::size_t end, std::function<double(const T&)> get, double stored,
           std::optional<double> unread = std::nullopt)
      : name(std::move(name)), end(end), get(std::move(get)), stored(stored), unread(unread) {}

  std::string name;
  std::size_t end;
  std::function<double(const T&)> get;
  double stored;
  std::optional<double> unread;
};

// Reads `bytes` cut after every length from 0 to all of them. A cut inside the leading class name yields
// nothing; any later cut yields a T whose fields hold their stored values when the cut lies at or after their
// end and their unread values before it, and leaves nothing to read. The caller registers the readers.
template <class T>
void ExpectCutsKeepWhatWasRead(const std::vector<std::uint8_t>& bytes, const std::vector<CutField<T>>& fields) {
  const auto fresh = std::make_unique<T>();
  for (const CutField<T>& f : fields) {
    ASSERT_GT(f.end, 0u) << f.name;
    ASSERT_NE(f.get(*fresh), f.stored) << f.name << ": the stored value must differ from the default";
    if (f.unread) ASSERT_NE(*f.unread, f.stored) << f.name;
  }
  MemoryArchive head(bytes);
  head.ar().ReadClassName();
  const std::size_t nameEnd = head.Consumed();
  std::vector<std::string> wrong;  // the first cut each field is wrong at, no more
  for (std::size_t n = 0; n <= bytes.size(); ++n) {
    MemoryArchive in(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)));
    const std::unique_ptr<DS_ABObj_Constructor> object = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
    if (n < nameEnd) {
      ASSERT_EQ(object, nullptr) << "cut inside the class name, at " << n;
      continue;
    }
    const T* read = dynamic_cast<const T*>(object.get());
    ASSERT_NE(read, nullptr) << "cut at " << n;
    ASSERT_EQ(in.Remaining(), 0u) << "cut at " << n;
    for (const CutField<T>& f : fields) {
      const double expected = n >= f.end ? f.stored : f.unread.value_or(f.get(*fresh));
      const double got = f.get(*read);
      if (got != expected && std::find(wrong.begin(), wrong.end(), f.name) == wrong.end()) {
        wrong.push_back(f.name);
        ADD_FAILURE() << f.name << " is " << got << ", not " << expected << ", with the block cut at " << n
                      << " of " << bytes.size() << " bytes (the field ends at " << f.end << ")";
      }
    }
  }
}

}  // namespace test_support
