#include "text/objects/static_text.h"

#include "object_model/archive/archive.h"
#include "object_model/archive/registry.h"
#include "object_model/timing/svi_timing.h"
#include "platform/d3dx9/d3dx9effect.h"
#include "platform/win/windows.h"
#include "text/objects/text_support.h"

namespace {

void ReadColour(DS_IOF_Archive& ar, COLORREF& c) {
  std::uint32_t v = c;
  ar.ReadUInt32(v);
  c = v;
}

void ReadColourAlpha(DS_IOF_Archive& ar, ColorAlphaParams& c) {
  ReadQuietly(ar, c.colour);
  ReadSet(ar, c.alpha);
}

D3DXVECTOR4 ColourVector(COLORREF c, unsigned char alpha) {
  return {static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
          static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>(alpha) / 255.0f};
}

// The state of the description's time line (shown without one).
std::int32_t StateOf(const DS_ABObj_Constructor& object) {
  SVI_Timing* line = object.CurrentTimeLine();
  return line != nullptr ? line->GetState() : kStateShown;
}

// Reads the class name and version of the static-text level, then that level.
bool ReadStaticLevel(DS_StaticText& self, DS_IOF_Archive& ar) {
  const DS_IOF_Archive::BlockNesting nesting(ar);
  ar.ReadClassName();
  const std::uint32_t version = ar.ReadVersion();
  return self.DS_StaticText::Read(ar, version);
}

}  // namespace

// ---- Static text ---------------------------------------------------------------------------------------------

bool DS_StaticText::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ar.ReadWString(text);
  ar.ReadWString(face);
  ar.ReadUInt32(height);
  for (std::int32_t& s : styles) ar.ReadInt32(s);
  ReadColour(ar, textColour);
  for (std::int32_t& i : integers) ar.ReadInt32(i);
  ReadColour(ar, colour);
  for (std::uint32_t& v : values) ar.ReadUInt32(v);
  ar.ReadInt32(integer);
  ReadColour(ar, secondColour);
  ar.ReadUInt32(value);
  ReadQuietly(ar, shadowMode);
  ReadColourAlpha(ar, shadowColour);
  ReadQuietly(ar, shadowDistance);
  ReadQuietly(ar, shadowDirection);
  shadowDirection.Recompute();
  for (ColorAlphaParams& c : storedColours) ReadColourAlpha(ar, c);
  for (auto& v : storedValues) ReadQuietly(ar, v);
  const DS_IOF_Archive::BlockNesting nesting(ar);
  ar.ReadClassName();
  const std::uint32_t version = ar.ReadVersion();
  return SVI_StaticObject::Read(ar, version);
}

void DS_StaticText::BindMech(SVI_ParticleSystemMech* runtime) {
  // Whatever the project stored, the static-text effect of the shared library draws it.
  engine.effectFile = DS_HLSLEffectFile(u"assetpack.dll", kEffectId);
  SVI_StaticObject::BindMech(runtime);
}

bool DS_StaticText::CanDraw() const {
  return mech != nullptr && engine.effect && engine.textures.size() >= kImageSlots;
}

void DS_StaticText::DrawText(float sx, float sy) {
  ID3DXEffect* e = engine.effect.get();
  const ImageTexture& t = engine.textures[kTextImage];
  e->SetTexture("Texture", t.CurrentTexture());
  const float texW = static_cast<float>(t.textureWidth), texH = static_cast<float>(t.textureHeight);
  if (shadowMode.value != 0 && texW > 0.0f && texH > 0.0f) {
    const D3DXVECTOR4 colourVector = ColourVector(shadowColour.colour.value, shadowColour.alpha.scaled);
    e->SetVector("Color", &colourVector);
    const float distance = static_cast<float>(shadowDistance.value);
    const D3DXVECTOR4 shift(sx + shadowDirection.direction.x * distance / texW,
                            sy - shadowDirection.direction.y * distance / texH, 0.0f, 0.0f);
    e->SetVector("Shift", &shift);
    mech->DrawLayer(e, "Shadow", 0);
  }
  const D3DXVECTOR4 shift(sx, sy, 0.0f, 0.0f);
  e->SetVector("Shift", &shift);
  mech->DrawLayer(e, "Main", 0);
}

void DS_StaticText::Render(DS_2D_Light*, std::int32_t*) {
  // Fewer than two image records or no effect: nothing to draw with.
  if (!CanDraw()) return;
  ID3DXEffect* e = engine.effect.get();
  e->SetTexture("Texture", engine.textures[kBackgroundImage].CurrentTexture());
  const D3DXVECTOR4 none(0.0f, 0.0f, 0.0f, 0.0f);
  e->SetVector("Shift", &none);
  mech->DrawLayer(e, "Main", 0);
  DrawText(0.0f, 0.0f);
}

// ---- Scrolling text ------------------------------------------------------------------------------------------

bool DS_ScrollingTex::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadQuietly(ar, direction);
  return ReadStaticLevel(*this, ar);
}

void DS_ScrollingTex::BindMech(SVI_ParticleSystemMech* runtime) {
  DS_StaticText::BindMech(runtime);
  BuildQuad();
}

void DS_ScrollingTex::BuildQuad() {
  const ImageTexture* t = engine.FirstTexture();
  if (t == nullptr) return;
  float u = t->uScale, v = t->vScale;
  const D3DXVECTOR3 c0 = corners.corners[0].value, c3 = corners.corners[3].value;
  // An image without pixels keeps the texture's share as it is.
  if (direction.value == 0 || direction.value == 1) {
    if (t->imageHeight != 0) v = v * (c3.y - c0.y) / static_cast<float>(t->imageHeight);
    wrapLength = v;
  } else if (direction.value == 2 || direction.value == 3) {
    if (t->imageWidth != 0) u = u * (c3.x - c0.x) / static_cast<float>(t->imageWidth);
    wrapLength = u;
  }
  if (mech == nullptr) return;
  QuadMeshLayer::Vertex* q = mech->LockLayer(0);
  if (q == nullptr) return;
  // Vertices 0 to 3 are corners c1, c0, c3, c2.
  const float uv[4][2] = {{0.0f, v}, {0.0f, 0.0f}, {u, v}, {u, 0.0f}};
  for (int i = 0; i < 4; ++i) {
    q[i].u = uv[i][0];
    q[i].v = uv[i][1];
  }
  mech->UnlockLayer(0);
}

void DS_ScrollingTex::ResetScroll() {
  const ImageTexture* t = engine.FirstTexture();
  const float u = t != nullptr ? t->uScale : 1.0f, v = t != nullptr ? t->vScale : 1.0f;
  switch (direction.value) {
    case 0:
    case 2: scrollPosition = wrapLength; break;
    case 1: scrollPosition = -v; break;
    case 3: scrollPosition = -u; break;
    default: break;
  }
}

void DS_ScrollingTex::Reset() {
  DS_StaticText::Reset();
  ResetScroll();
}

void DS_ScrollingTex::Advance(float t) {
  const float step = speed.Advance(t);
  if (mech != nullptr && !mech->layers.empty()) {
    if (QuadMeshLayer::Vertex* v = mech->LockLayer(0)) {
      SVI_Timing* line = CurrentTimeLine();
      mech->WriteQuadColor(v, line != nullptr ? line->GetPresence() : 1.0f);
      mech->UnlockLayer(0);
    }
  }
  SVI_Timing* line = CurrentTimeLine();
  const float visible = line != nullptr ? line->GetAppearanceLength() : 0.0f;
  if (visible > 0.0f && line->GetState() != kStateHidden) {
    const ImageTexture* tex = engine.FirstTexture();
    const bool vertical = direction.value == 0 || direction.value == 1;
    const float share = tex == nullptr ? 1.0f : (vertical ? tex->vScale : tex->uScale);
    scrollSpeed = -(share + wrapLength) / visible;
    if (direction.value == 1 || direction.value == 3) scrollSpeed = -scrollSpeed;
    scrollPosition += step * scrollSpeed;
  } else {
    Prewarm();
    ResetScroll();
  }
}

void DS_ScrollingTex::Render(DS_2D_Light*, std::int32_t*) {
  if (!CanDraw()) return;
  if (direction.value == 0 || direction.value == 1)
    DrawText(0.0f, scrollPosition);
  else
    DrawText(scrollPosition, 0.0f);
}

// ---- Text link -----------------------------------------------------------------------------------------------

bool DS_TextLink::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadQuietly(ar, targetSlide);
  return ReadStaticLevel(*this, ar);
}

bool DS_TextLink::HitTest(int x, int y) const {
  const D3DXVECTOR3 p = RenderContext::Current()->TargetToView(static_cast<float>(x), static_cast<float>(y));
  const D3DXVECTOR3 c0 = corners.corners[0].value, c3 = corners.corners[3].value;
  return c0.x <= p.x && p.x <= c3.x && c0.y <= p.y && p.y <= c3.y;
}

std::int32_t DS_TextLink::OnHover(int x, int y) {
  if (StateOf(*this) == kStateHidden || !HitTest(x, y)) return 0;
  SetCursor(LoadCursorW(nullptr, IDC_HAND));
  return 1;
}

void DS_TextLink::OnClick(int x, int y) {
  if (StateOf(*this) == kStateHidden || !HitTest(x, y)) return;
  // An index at or above the slide count does nothing there.
  GoToSlide(static_cast<std::int32_t>(targetSlide.value));
}

void RegisterStaticTextReaders() {
  RegisterStandardReader<DS_ABObj_Constructor, DS_StaticText>(u"DS_StaticText");
  RegisterStandardReader<DS_ABObj_Constructor, DS_ScrollingTex>(u"DS_ScrollingTex");
  RegisterStandardReader<DS_ABObj_Constructor, DS_TextLink>(u"DS_TextLink");
}
