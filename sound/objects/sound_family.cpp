// The sound objects' family entry.
#include "sound/objects/sound_objects.h"

namespace {

void RegisterSoundObjectReaders() {
  RegisterStandardReader<DS_ABObj_Constructor, DS_MP3_Constructor>(u"DS_MP3_Constructor");
  RegisterStandardReader<DS_ABObj_Constructor, DS_WAV_Constructor>(u"DS_WAV_Constructor");
}

// The output is made before any slide is prepared, so the first WAVE sound does not wait for it.
void CreateSoundOutput() { CreateSoundObjectDevice(); }

}  // namespace

extern const SceneFamily kSoundObjectsFamily{"sound objects", RegisterSoundObjectReaders, CreateSoundOutput};
