// The family seam: the generated list holds the families in building order, the one start-up call registers
// the core's and every family's readers, and the device hooks run what the families set up on the device.
#include <gtest/gtest.h>

#include <algorithm>

#include "geometry/geometry.h"
#include "player/document/document.h"
#include "player/resources/texture_source.h"
#include "sound/objects/sound_objects.h"

namespace {

TEST(SceneFamilies, TheListedFamiliesRegisterTheirStoredClassNames) {
  // The plain slide renderer comes first: the special renderers listed later derive from it.
  const auto families = SceneFamilies();
  ASSERT_GE(families.size(), 2u);
  EXPECT_EQ(families[0], &kSlideRendererFamily);
  EXPECT_NE(std::find(families.begin(), families.end(), &kSoundObjectsFamily), families.end());
  for (const SceneFamily* family : families) {
    ASSERT_NE(family, nullptr);
    EXPECT_NE(family->registerReaders, nullptr) << family->name;
  }

  RegisterSceneFamilies();
  RegisterSceneFamilies();  // a second call changes nothing
  EXPECT_NE(FindReader<DS_SlideContainer>(u"DS_SlideContainer"), nullptr);
  EXPECT_NE(FindReader<DS_2D_Light>(u"DS_2D_Light"), nullptr);
  EXPECT_NE(FindReader<DS_ABObj_Constructor>(u"DS_MP3_Constructor"), nullptr);
  EXPECT_NE(FindReader<DS_ABObj_Constructor>(u"DS_WAV_Constructor"), nullptr);
  EXPECT_NE(FindReader<SVI_Timing>(u"SVI_RandomTimeLine"), nullptr);
  EXPECT_NE(FindReader<SVI_VFigure>(u"SVI_VFigure_Rect"), nullptr);
  EXPECT_NE(FindReader<SVI_TextureSRC>(u"SVI_ImgFileTex"), nullptr);
  // A family this build lacks has no reader.
  EXPECT_EQ(FindReader<DS_ABObj_Constructor>(u"DS_UnbuiltFX"), nullptr);
  EXPECT_NE(FindReader<DS_ABObj_Constructor>(u"DS_WavesFX"), nullptr);
}

TEST(SceneFamilies, DeviceHooksMakeTheSoundObjectsOutput) {
  ReleaseSoundObjectDevice();
  ASSERT_EQ(SoundObjectDevice(), nullptr);
  RunSceneFamilyDeviceHooks();
  EXPECT_NE(SoundObjectDevice(), nullptr);
  ReleaseSoundObjectDevice();
}

}  // namespace
