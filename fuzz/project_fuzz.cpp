// Loads arbitrary bytes as a project, as the player loads its embedded one: the slide show, its slides,
// renderers, cameras, objects and play list, then the resource store. Without a device nothing is drawn; what
// matters is that reading never crashes, hangs or allocates without bound.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "player/document/document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RegisterSceneFamilies();
  DS_SlideShow_Light* show = nullptr;
  try {
    show = LoadProjectFromMemory(data, size);
  } catch (const DS_Error&) {
  } catch (std::int32_t) {
  } catch (const std::exception&) {
  }
  delete show;
  DestroyCurrentDocStore();
  return 0;
}
