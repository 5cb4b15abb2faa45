#include "sprites/arrays/sprite_arrays.h"

void RegisterSpriteArrayReaders() {
  RegisterFlowReaders();
  RegisterSwimmerReaders();
  RegisterLightReaders();
  RegisterPictureReaders();
  RegisterFXReaders();
  RegisterSceneReaders();
}

extern const SceneFamily kSpriteArrayFamily{"sprite arrays", RegisterSpriteArrayReaders, nullptr};
