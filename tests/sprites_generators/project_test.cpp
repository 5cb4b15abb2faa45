// The embedded project's sprite slide: every generator it describes is written by the sprite writer and reads
// back whole through the family's readers.
#include <gtest/gtest.h>

#include <set>
#include <typeinfo>
#include <string>

#include "tests/sprites_generators/read_generator.h"
#include "tests/support/project_description.h"

TEST(SpriteProjectSlide, EveryGeneratorOfTheSlideReadsBackWhole) {
  ProjectSpec project;
  std::string error;
  ASSERT_TRUE(test_support::ParseProjectDescriptionFile(SCENE_PROJECT_FILE, &project, &error)) << error;
  const SlideSpec* sprites = nullptr;
  for (const SlideSpec& slide : project.slides)
    if (slide.name == u"Sprites") sprites = &slide;
  ASSERT_NE(sprites, nullptr);
  ASSERT_GE(sprites->descriptions.size(), 7u);
  std::set<std::string> classes;
  std::set<int> modes;
  for (const auto& bytes : sprites->descriptions) {
    auto generator = sprites_test::ReadGenerator<DS_TexParticleGenerator>(bytes);
    ASSERT_NE(generator, nullptr);
    const DS_TexParticleGenerator& read = *generator;
    classes.insert(typeid(read).name());
    if (dynamic_cast<DS_AirBrush*>(generator.get()) != nullptr) modes.insert(generator->blendMode.value);
  }
  EXPECT_EQ(classes.size(), 7u);  // one of each class
  EXPECT_EQ(modes, (std::set<int>{0, 1, 2, 3}));
}

TEST(SpriteProjectSlide, TheSecondSlideHoldsOneGeneratorOfEachNewClass) {
  ProjectSpec project;
  std::string error;
  ASSERT_TRUE(test_support::ParseProjectDescriptionFile(SCENE_PROJECT_FILE, &project, &error)) << error;
  const SlideSpec* found = nullptr;
  for (const SlideSpec& candidate : project.slides)
    if (candidate.name == u"Sprites II") found = &candidate;
  ASSERT_NE(found, nullptr);
  const SlideSpec& slide = *found;
  std::set<std::string> classes;
  for (const auto& bytes : slide.descriptions) {
    auto generator = sprites_test::ReadGenerator<DS_TexParticleGenerator>(bytes);
    ASSERT_NE(generator, nullptr);
    const DS_TexParticleGenerator& read = *generator;
    classes.insert(typeid(read).name());
    if (auto* firework = dynamic_cast<DS_Firework*>(generator.get())) EXPECT_EQ(firework->timing.Kind(), 1);
    if (auto* bolt = dynamic_cast<DS_LightningGN*>(generator.get())) EXPECT_NE(bolt->branches1.value, 0u);
  }
  EXPECT_EQ(slide.descriptions.size(), 7u);
  EXPECT_EQ(classes.size(), 7u);
}
