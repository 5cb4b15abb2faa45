#include "text/objects/text_objects.h"

#include "object_model/archive/registry.h"

void RegisterTextObjectReaders() {
  RegisterStandardReader<DS_ABObj_Constructor, SVI_2DTex>(u"SVI_2DTex");
  RegisterStandardReader<DS_ABObj_Constructor, SVI_3DTex>(u"SVI_3DTex");
  RegisterStaticTextReaders();
  RegisterTextSpriteReaders();
}

extern const SceneFamily kTextObjectFamily{"text objects", RegisterTextObjectReaders, nullptr};
