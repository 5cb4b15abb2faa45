#include "sprites/generators/sprite_generators.h"

#include "object_model/archive/registry.h"

void RegisterSpriteGeneratorReaders() {
  RegisterStandardReader<DS_ABObj_Constructor, DS_Bling>(u"DS_Bling");
  RegisterStandardReader<DS_ABObj_Constructor, DS_CustomAirBrush>(u"DS_CustomAirBrush");
  RegisterStandardReader<DS_ABObj_Constructor, DS_TwinklingStars>(u"DS_TwinklingStars");
  RegisterStandardReader<DS_ABObj_Constructor, DS_Aurora>(u"DS_Aurora");
  RegisterStandardReader<DS_ABObj_Constructor, DS_AnimatedFont>(u"DS_AnimatedFont");
  RegisterStandardReader<DS_ABObj_Constructor, DS_Plant>(u"DS_Plant");
  RegisterStandardReader<DS_ABObj_Constructor, DS_StaticAnimation>(u"DS_StaticAnimation");
  RegisterStandardReader<DS_ABObj_Constructor, DS_FallingStars>(u"DS_FallingStars");
  RegisterStandardReader<DS_ABObj_Constructor, DS_BrownAnimation>(u"DS_BrownAnimation");
  RegisterStandardReader<DS_ABObj_Constructor, DS_PathAnimtion>(u"DS_PathAnimtion");
  RegisterStandardReader<DS_ABObj_Constructor, DS_FireworkSimple>(u"DS_FireworkSimple");
  RegisterStandardReader<DS_ABObj_Constructor, DS_LightningGN>(u"DS_LightningGN");
  RegisterStandardReader<DS_ABObj_Constructor, DS_RadialRays>(u"DS_RadialRays");
  RegisterStandardReader<DS_ABObj_Constructor, DS_Smoke>(u"DS_Smoke");
}

extern const SceneFamily kSpriteGeneratorFamily{"sprite generators", RegisterSpriteGeneratorReaders, nullptr};
