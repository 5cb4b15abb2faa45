#include "sprites/arrays/sprite_arrays.h"

void RegisterSpriteArrayReaders() {
  RegisterFlowReaders();
  RegisterSwimmerReaders();
  RegisterLightReaders();
  RegisterPictureReaders();
}

extern const SceneFamily kSpriteArrayFamily{"sprite arrays", RegisterSpriteArrayReaders, nullptr};
