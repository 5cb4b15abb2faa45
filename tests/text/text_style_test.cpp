#include <gtest/gtest.h>

#include "tests/object_model/param_counter.h"
#include "tests/support/archive_writer.h"
#include "text/text_style.h"

namespace {

using params_test::Counter;

// A fill block: version, face, height, two style integers, colour, transparency percent.
void Fill(ArchiveWriter& w, std::uint32_t colour, std::uint32_t transparency) {
  w.I32(1).WString(u"Arial").U32(48).I32(3).I32(4).U32(colour).U32(transparency);
}

TEST(TextStyle, ReadsEachStoredVersion) {
  struct Case {
    std::int32_t version;
    bool hasThird;
  };
  for (const Case& c : {Case{1, false}, Case{2, true}}) {
    SCOPED_TRACE(c.version);
    ArchiveWriter w;
    w.I32(c.version).WString(u"Hello");
    Fill(w, 0x0000FF, 40);
    w.I32(2).I32(1);
    if (c.hasThird) w.I32(9);
    w.U32(0xABCD);  // the owner's next field
    MemoryArchive in(w);
    TextStyle style;
    style.third.value = 5;
    TextStyle::Read(in.ar(), style);
    std::uint32_t next = 0;
    in.ar().ReadUInt32(next);
    EXPECT_EQ(next, 0xABCDu);  // exactly the style block was consumed
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(style.text.value, u"Hello");
    EXPECT_EQ(style.fill.face.value, u"Arial");
    EXPECT_EQ(style.fill.height.value, 48u);
    EXPECT_EQ(style.fill.style1.value, 3);
    EXPECT_EQ(style.fill.style2.value, 4);
    EXPECT_EQ(style.fill.colour.value, 0x0000FFu);
    EXPECT_EQ(style.fill.transparency.scaled, 153);  // 255 - 40 x 2.55
    EXPECT_EQ(style.vertical.value, 2);
    EXPECT_EQ(style.horizontal.value, 1);
    EXPECT_EQ(style.third.value, c.hasThird ? 9 : 5);
    EXPECT_EQ(style.version, 2);  // the record's own version is not the stored one
  }
}

TEST(TextStyle, TransparencyNotifiesOnlyWhenItChanges) {
  for (std::uint32_t percent : {0u, 100u}) {
    SCOPED_TRACE(percent);
    ArchiveWriter w;
    Fill(w, 0xFFFFFF, percent);
    w.I32(1).U32(0x123456).U32(percent).U32(6);  // a layer
    MemoryArchive in(w);
    TextStyleFill fill;
    TextEffectLayer layer;
    Counter fillListener(fill.transparency), layerListener(layer.transparency), colourListener(fill.colour);
    TextStyleFill::Read(in.ar(), fill);
    TextEffectLayer::Read(in.ar(), layer);
    EXPECT_EQ(in.Remaining(), 0u);
    const int expected = percent == 0 ? 0 : 1;  // 0 is the held value
    EXPECT_EQ(fillListener.calls, expected);
    EXPECT_EQ(layerListener.calls, expected);
    EXPECT_EQ(colourListener.calls, 0);  // the colour is assigned silently
    EXPECT_EQ(fill.transparency.scaled, percent == 0 ? 255 : 0);
    EXPECT_EQ(layer.transparency.scaled, percent == 0 ? 255 : 0);
    EXPECT_EQ(layer.mode.value, 1);
    EXPECT_EQ(layer.colour.value, 0x123456u);
    EXPECT_EQ(layer.amount.value, 6u);
  }
}

TEST(TextStyle, CopiesAreIndependent) {
  TextStyle source;
  source.text.value = u"one";
  source.fill.transparency.Set(50);
  Counter listener(source.text);
  TextStyle copy(source);
  EXPECT_EQ(copy.fill.transparency.scaled, source.fill.transparency.scaled);
  copy.text.Set(u"two");
  EXPECT_EQ(source.text.value, u"one");
  EXPECT_EQ(listener.calls, 0);
  EXPECT_FALSE(copy.text.HasControl(&listener));
  EXPECT_TRUE(copy.text.HasControl(&copy.text.undo));
}

TEST(FontData, SettingAnEqualFontChangesNothing) {
  FontMediaParam font;
  EXPECT_EQ(font.value.face, u"Arial");
  EXPECT_EQ(font.value.height, 32);
  EXPECT_EQ(font.value.weight, 700u);
  Counter listener(font);
  font.Set(FontData{});
  EXPECT_EQ(listener.calls, 0);
  FontData bold;
  bold.face = u"Arial Black";
  font.Set(bold);
  EXPECT_EQ(listener.calls, 1);
  EXPECT_EQ(font.undo.current.face, u"Arial Black");
  FontData other;
  other.swap(font.value);
  EXPECT_EQ(other.face, u"Arial Black");
  EXPECT_EQ(font.value.face, u"Arial");
}

}  // namespace
