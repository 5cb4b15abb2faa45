#include "object_model/archive/registry.h"

#include <algorithm>
#include <cstdio>

#include "platform/base/utf16.h"

bool IsFamilyClassName(std::span<const std::u16string_view> table, std::u16string_view name) {
  if (std::find(table.begin(), table.end(), name) != table.end()) return true;
  std::fprintf(stderr, "reader registry: \"%s\" is not a stored class of its family; not registered\n",
               utf16::ToUtf8(name).c_str());
  return false;
}
