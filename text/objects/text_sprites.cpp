#include "text/objects/text_sprites.h"

#include <cmath>

#include "object_model/archive/archive.h"
#include "object_model/archive/registry.h"
#include "object_model/timing/svi_timing.h"
#include "platform/d3dx9/d3dx9effect.h"
#include "platform/win/windows.h"
#include "text/objects/text_support.h"

namespace {

std::int32_t StateOf(const DS_ABObj_Constructor& object) {
  SVI_Timing* line = object.CurrentTimeLine();
  return line != nullptr ? line->GetState() : kStateShown;
}

// The class name and version of the static-text level, then that level.
bool ReadStaticLevel(DS_StaticTextConstructor& self, DS_IOF_Archive& ar) {
  const DS_IOF_Archive::BlockNesting nesting(ar);
  const std::uint32_t version = ar.ReadBaseHeader();
  return self.DS_StaticTextConstructor::Read(ar, version);
}

// Files stored before version 2 kept their own timing in milliseconds: fade-in, fade-out, show, pause. A show
// time other than 0 becomes a random time line of those times in hundredths of a second.
void InstallLegacyTiming(DS_StaticTextConstructor& self, const std::uint32_t legacy[4]) {
  if (legacy[2] == 0) return;
  auto* line = dynamic_cast<SVI_RandomTimeLine*>(CreateTimingByName(u"SVI_RandomTimeLine"));
  if (line == nullptr) return;
  StoreTextValue(line->params.hiddenMin, legacy[3] / 10);
  StoreTextValue(line->params.hiddenMax, legacy[3] / 10);
  StoreTextValue(line->params.shownMin, legacy[2] / 10);
  StoreTextValue(line->params.shownMax, legacy[2] / 10);
  line->params.fadeIn.Set(legacy[0] / 10, nullptr);
  line->params.fadeOut.Set(legacy[1] / 10, nullptr);
  self.timing.SetTimeLine(line);
}

}  // namespace

// ---- Static text ---------------------------------------------------------------------------------------------

DS_StaticTextConstructor::DS_StaticTextConstructor() {
  CoCreateGuid(&imageGuid);
  StoreTextValue(colour, 0x0000FFu);
  timing.timeMode.value = 1;
  timing.flags |= 1;
  extra = 2;
}

bool DS_StaticTextConstructor::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadQuietly(ar, firstInteger);
  ReadQuietly(ar, secondInteger);
  ar.ReadWString(text.value);
  FontData& f = font.value;
  ar.ReadInt32(f.height);
  ar.ReadUInt32(f.weight);
  ar.ReadInt32(f.third);
  ar.ReadWString(f.face);
  if (version < 2) {
    std::uint32_t legacy[4] = {0, 0, 0, 0};
    for (std::uint32_t& t : legacy) ar.ReadUInt32(t);
    ReadStatLevel(ar);
    InstallLegacyTiming(*this, legacy);
    return true;
  }
  if (version > 2) {
    ar.ReadGuid(imageGuid);
    ar.ReadWString(imageName);
    ar.ReadByte(imageFlag);
  }
  ReadStatLevel(ar);
  return true;
}

void DS_StaticTextConstructor::AcquireEffect() {
  DS_FXParticleSystemCtrl::AcquireEffect();
  DS_DocResManager* store = CurrentDocStore();
  if (store == nullptr) return;
  HoldTexture(textTexture, store->GetGuidTexture(GuidKey(imageGuid, imageName, imageFlag)));
}

void DS_StaticTextConstructor::UpdateParticle(SpriteRecord& s) {
  s.centre = centre.value;
  s.halfWidth = static_cast<float>(areaWidth.value) * 0.5f;
  s.halfHeight = static_cast<float>(areaHeight.value) * 0.5f;
  Recolour(s);
}

void DS_StaticTextConstructor::DrawText(DS_2D_Light* renderer, ParticleGeomArray& geometry, const char* technique) {
  ID3DXEffect* e = effect.get();
  // Without the text image (a block that names none, or an image the store lacks) there is nothing to show.
  if (renderer == nullptr || e == nullptr || !textTexture) return;
  e->SetTechnique(technique);
  e->SetTexture("Texture1", textTexture.get());
  renderer->DrawIndexedColorTexMesh(MeshDraw::Of(geometry), &e);
}

bool DS_StaticTextConstructor::RenderFX(DS_2D_Light* renderer, ParticleGeomArray& geometry) {
  // The technique modulates the texture by the vertex colour and blends over the scene by source alpha.
  DrawText(renderer, geometry, "CommonVretexColor");
  return false;
}

// ---- Scrolling text ------------------------------------------------------------------------------------------

bool DS_ScrollingTextConstructor::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadQuietly(ar, divisor);
  ReadQuietly(ar, direction);
  if (version > 1) {
    ar.ReadFloat(imageHeight);
    ar.ReadFloat(imageWidth);
  }
  scrollX = 0.0f;
  scrollY = 1.0f / 3.0f;
  return ReadStaticLevel(*this, ar);
}

void DS_ScrollingTextConstructor::UpdateParticle(SpriteRecord& s) {
  DS_StaticTextConstructor::UpdateParticle(s);
  if (StateOf(*this) == kStateHidden) {
    scrollX = scrollY = 0.0f;
  } else if (divisor.value != 0) {
    // A divisor of 0 would send the positions to infinity: they stay where they are.
    const float step = viewStep / static_cast<float>(divisor.value);
    switch (direction.value) {
      case 0: scrollX += step; break;
      case 1: scrollX -= step; break;
      case 2: scrollY += step; break;
      case 3: scrollY -= step; break;
      default: break;
    }
  }
  // The image repeats at its own size across the area; without a usable image size (a version-1 block
  // stores none) the area shows the whole texture once.
  const auto usable = [](float size) { return std::isfinite(size) && size > 0.0f; };
  s.uLeft = 0.0f;
  s.vTop = 0.0f;
  s.uRight = usable(imageWidth) ? static_cast<float>(areaWidth.value) / imageWidth : 1.0f;
  s.vBottom = usable(imageHeight) ? static_cast<float>(areaHeight.value) / imageHeight : 1.0f;
}

bool DS_ScrollingTextConstructor::RenderFX(DS_2D_Light* renderer, ParticleGeomArray& geometry) {
  DrawText(renderer, geometry, "ScrollText");
  return false;
}

// ---- Text link -----------------------------------------------------------------------------------------------

bool DS_TextLinkConstructor::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadQuietly(ar, targetSlide);
  return ReadStaticLevel(*this, ar);
}

bool DS_TextLinkConstructor::ContainsPoint(float x, float y) const {
  const RenderContext* context = RenderContext::Current();
  if (context == nullptr) return false;
  static const ViewObject kIdentity;
  const ViewObject& v = context->viewObject ? *context->viewObject : kIdentity;
  const DocCanvas& canvas = GetDocCanvas();
  const float left = canvas.quad.Left(), top = canvas.quad.Top();
  const float right = canvas.quad.Right(), bottom = canvas.quad.Bottom();
  const float qx = x * canvas.scaleX, qy = y * canvas.scaleY;
  const auto w = static_cast<float>(canvas.width), h = static_cast<float>(canvas.height);
  // The formula as stored projects assume it: g shifts x and f shifts y. An empty canvas quad or a zoom of 0
  // gives no finite point, which lies on no link.
  const float px = w * (qx - left) / (right - left) * v.invStretchX / v.zoom - (v.stretchOffsetX / v.zoom + v.panY);
  const float py = h * (qy - top) / (bottom - top) * v.invStretchY / v.zoom - (v.stretchOffsetY / v.zoom + v.panX);
  const auto halfWidth = static_cast<float>(areaWidth.value / 2);
  const auto halfHeight = static_cast<float>(areaHeight.value / 2);
  const D3DXVECTOR3 c = centre.value;
  return c.x - halfWidth <= px && px <= c.x + halfWidth && c.y - halfHeight <= py && py <= c.y + halfHeight;
}

std::int32_t DS_TextLinkConstructor::OnHover(int x, int y) {
  if (StateOf(*this) == kStateHidden || !ContainsPoint(static_cast<float>(x), static_cast<float>(y))) return 0;
  SetCursor(LoadCursorW(nullptr, IDC_HAND));
  return 1;
}

void DS_TextLinkConstructor::OnClick(int x, int y) {
  if (StateOf(*this) == kStateHidden || !ContainsPoint(static_cast<float>(x), static_cast<float>(y))) return;
  // An index at or above the slide count does nothing there.
  GoToSlide(static_cast<std::int32_t>(targetSlide.value));
}

void RegisterTextSpriteReaders() {
  RegisterStandardReader<DS_ABObj_Constructor, DS_StaticTextConstructor>(u"DS_StaticTextConstructor");
  RegisterStandardReader<DS_ABObj_Constructor, DS_ScrollingTextConstructor>(u"DS_ScrollingTextConstructor");
  RegisterStandardReader<DS_ABObj_Constructor, DS_TextLinkConstructor>(u"DS_TextLinkConstructor");
}
