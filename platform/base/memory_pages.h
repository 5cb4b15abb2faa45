// Giving back memory a large buffer no longer needs before the buffer itself goes: a copy that reads its source
// front to back returns the source's pages as it goes, so source and copy are never both whole in memory.
#pragma once

#include <cstddef>

// The whole pages inside [begin, begin + bytes) go back to the system; they read as zeros afterwards. For buffers
// about to be freed, whose consumed part is never read again.
void ReleaseConsumedPages(void* begin, std::size_t bytes);
