#include "text/objects/flat_text.h"

#include "object_model/archive/archive.h"
#include "object_model/archive/registry.h"
#include "object_model/timing/svi_timing.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9effect.h"
#include "text/objects/text_support.h"

// ---- Text base -----------------------------------------------------------------------------------------------

DS_ABObj* SVI_Text::CreateRenderObject() {
  SVI_Text* clone = Clone();
  auto* object = new SVI_TextObj(clone);
  clone->Prepare();
  clone->Reset();
  return object;
}

bool SVI_Text::ReadTextLevel(DS_IOF_Archive& ar) {
  const DS_IOF_Archive::BlockNesting nesting(ar);
  ar.ReadClassName();
  ar.ReadVersion();
  TextStyle::Read(ar, style);
  return DS_ABObj_Constructor::Read(ar, ar.ReadBaseHeader());
}

// ---- Flat text -----------------------------------------------------------------------------------------------

SVI_2DTex::SVI_2DTex() {
  fillSpeed.factor = 0.01f;
  fillSpeed.Recompute();
  randomTimeLine = DS_SafePtr<SVI_Timing>(CreateTimingByName(u"SVI_RandomTimeLine"));
}

SVI_2DTex::SVI_2DTex(const SVI_2DTex& other)
    : SVI_Text(other),
      effectFile(other.effectFile),
      area(other.area),
      decorations{other.decorations[0], other.decorations[1]},
      shadow(other.shadow),
      extraValue(other.extraValue),
      shadowDirection(other.shadowDirection),
      images(other.images),
      fillMode(other.fillMode),
      fillImage(other.fillImage),
      fillScale(other.fillScale),
      fillSpeed(other.fillSpeed),
      storedColours{other.storedColours[0], other.storedColours[1]},
      storedValues{other.storedValues[0], other.storedValues[1]},
      fadeInStyle(other.fadeInStyle),
      fadeOutStyle(other.fadeOutStyle),
      records(other.records),
      fillRecord(other.fillRecord),
      hasFillRecord(other.hasFillRecord),
      textGrid(other.textGrid),
      backgroundGrid(other.backgroundGrid),
      effect(other.effect),
      w(other.w),
      h(other.h),
      offX(other.offX),
      offY(other.offY),
      randomTimeLine(other.randomTimeLine),
      fadeIn(other.fadeIn),
      fadeOut(other.fadeOut) {}

SVI_2DTex::~SVI_2DTex() = default;

bool SVI_2DTex::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadFileLink(ar, effectFile);
  ReadMediaQuad(ar, area);
  for (TextEffectLayer& layer : decorations) TextEffectLayer::Read(ar, layer);
  TextEffectLayer::Read(ar, shadow);
  ReadQuietly(ar, extraValue);
  ReadQuietly(ar, shadowDirection);
  shadowDirection.Recompute();
  images.value.Read(ar);
  ReadQuietly(ar, fillMode);
  fillImage.value.Read(ar);
  ReadSet(ar, fillScale);
  ReadSet(ar, fillSpeed);
  for (ColorAlphaParams& c : storedColours) {
    ReadQuietly(ar, c.colour);
    ReadSet(ar, c.alpha);
  }
  for (auto& v : storedValues) ReadQuietly(ar, v);
  ReadQuietly(ar, fadeInStyle);
  ReadQuietly(ar, fadeOutStyle);
  // A class without a reader leaves the holder empty; drawing then stops.
  randomTimeLine = DS_SafePtr<SVI_Timing>(ReadTimeLine(ar).release());
  return ReadTextLevel(ar);
}

void SVI_2DTex::Prepare() {
  effect = ComRef<ID3DXEffect>();
  if (DS_DocResManager* store = CurrentDocStore()) effect = ComRef<ID3DXEffect>(store->GetEffect(effectFile));
  textGrid.CreateGrid(1, 1);
  backgroundGrid.CreateGrid(1, 1);
  timing.SetRandomTimeLine(randomTimeLine);
  hasFillRecord = false;
  if (fillImage.value.links.size() == 1) {
    if (DS_DocResManager* store = CurrentDocStore()) {
      fillRecord = store->GetImageTexture(fillImage.value.links.front(), kFillFilter);
      hasFillRecord = true;
    }
  }
  Layout();
}

void SVI_2DTex::Layout() {
  records.clear();
  DS_DocResManager* store = CurrentDocStore();
  for (const DS_ImageFileLink& link : images.value.links) {
    if (store != nullptr) records.push_back(store->GetImageTexture(link, 1));
  }
  Place();
}

void SVI_2DTex::Place() {
  if (records.empty()) return;
  const ImageTexture& t = records[kTextImage];
  const D3DXVECTOR3 c0 = area.corners[0].value, c1 = area.corners[1].value;
  const D3DXVECTOR3 c2 = area.corners[2].value, c3 = area.corners[3].value;
  w = t.textureWidth != 0 ? (c3.x - c0.x) / static_cast<float>(t.textureWidth) : 0.0f;
  h = t.textureHeight != 0 ? (c3.y - c0.y) / static_cast<float>(t.textureHeight) : 0.0f;
  offX = (t.uScale - w) * static_cast<float>(style.horizontal.value) * 0.5f;
  offY = (t.vScale - h) * static_cast<float>(style.vertical.value) * 0.5f;
  textGrid.FillBilinear({c0.x, c0.y, c0.z, offX, offY}, {c1.x, c1.y, c1.z, offX, offY + h},
                        {c2.x, c2.y, c2.z, offX + w, offY}, {c3.x, c3.y, c3.z, offX + w, offY + h});
  // The background stretches over the area; with fewer than three records there is none to place.
  if (records.size() > kBackgroundImage) {
    const ImageTexture& b = records[kBackgroundImage];
    backgroundGrid.FillBilinear({c0.x, c0.y, c0.z, 0.0f, 0.0f}, {c1.x, c1.y, c1.z, 0.0f, b.vScale},
                                {c2.x, c2.y, c2.z, b.uScale, 0.0f}, {c3.x, c3.y, c3.z, b.uScale, b.vScale});
  }
  BuildFadeTables();
}

namespace {

// The presence-0 end of a fade table for one style; `in` picks the fade-in column.
void SetFadeStart(TextFadeTable& table, int style, bool in, float w, float h, float offX, float offY,
                  float uScale, float vScale) {
  const float fromLeft = offX - uScale, toRight = w + offX;
  const float fromTop = offY - vScale, toBottom = h + offY;
  switch (style) {
    case 1: table.alpha[0] = 0.0f; break;
    case 2: table.shift[0] = {in ? fromLeft : toRight, 0.0f}; break;
    case 3: table.shift[0] = {in ? toRight : fromLeft, 0.0f}; break;
    case 4: table.shift[0] = {0.0f, in ? toBottom : fromTop}; break;
    case 5: table.shift[0] = {0.0f, in ? fromTop : toBottom}; break;
    case 6: table.position[0] = {0.0f, 1.0f}; break;
    case 7: table.position[0] = {1.0f, 0.0f}; break;
    case 8: table.position[0] = {1.0f, 1.0f}; break;
    default: break;
  }
}

D3DXVECTOR2 Lerp(const D3DXVECTOR2 (&ends)[2], float p) { return ends[0] + (ends[1] - ends[0]) * p; }

D3DXVECTOR4 ColourVector(COLORREF c, unsigned char alpha) {
  return {static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
          static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>(alpha) / 255.0f};
}

}  // namespace

void SVI_2DTex::BuildFadeTables() {
  fadeIn = TextFadeTable{};
  fadeOut = TextFadeTable{};
  const ImageTexture& t = records[kTextImage];
  SetFadeStart(fadeIn, fadeInStyle.value, true, w, h, offX, offY, t.uScale, t.vScale);
  SetFadeStart(fadeOut, fadeOutStyle.value, false, w, h, offX, offY, t.uScale, t.vScale);
}

void SVI_2DTex::Advance(float t) {
  fillSpeed.Advance(t);
  if (!hasFillRecord || fillRecord.textures.empty()) return;
  const float time = fillSpeed.time;
  if (time - fillRecord.frameStart <= 0.0f) fillRecord.frameStart = time;
  const std::vector<float>& durations = fillRecord.durations;
  if (durations.empty()) return;
  const UINT index = fillRecord.frameIndex < durations.size() ? fillRecord.frameIndex : 0u;
  // At most one frame a step, however long the step was.
  if (time - fillRecord.frameStart > durations[index]) {
    fillRecord.frameStart += durations[index];
    fillRecord.frameIndex = static_cast<UINT>((index + 1) % durations.size());
  }
}

TextFade SVI_2DTex::CurrentFade() {
  TextFade fade;
  SVI_Timing* line = CurrentTimeLine();
  if (line == nullptr) return fade;
  const std::int32_t state = line->GetState();
  if (state != kStateFadingIn && state != kStateFadingOut) return fade;
  const TextFadeTable& table = state == kStateFadingIn ? fadeIn : fadeOut;
  const float p = line->GetPresence();
  fade.alpha = table.alpha[0] + (table.alpha[1] - table.alpha[0]) * p;
  fade.shift = Lerp(table.shift, p);
  fade.position = Lerp(table.position, p);
  return fade;
}

bool SVI_2DTex::CanDraw() const {
  return records.size() >= kImageSlots && effect && CurrentTimeLine() != nullptr;
}

void SVI_2DTex::SetColour(const char* name, COLORREF colour, unsigned char alpha) {
  const D3DXVECTOR4 v = ColourVector(colour, alpha);
  effect->SetVector(name, &v);
}

void SVI_2DTex::Render(DS_2D_Light* renderer) {
  // Fewer than three image records, no effect or no time line: nothing to draw with.
  if (renderer == nullptr || !CanDraw()) return;
  const RenderContext* context = RenderContext::Current();
  ID3DXEffect* e = effect.get();
  D3DXMATRIX wvp;
  context->GetWorldViewProj(&wvp, backgroundGrid.world);
  e->SetMatrix("wvpMatrix", &wvp);
  e->SetTexture("TaxtImg", records[kBackgroundImage].CurrentTexture());
  e->SetTechnique("Background");
  renderer->DrawIndexedTexMesh(MeshDraw::Of(backgroundGrid), &e);

  if (CurrentTimeLine()->GetState() == kStateHidden) return;
  const TextFade fade = CurrentFade();
  const ImageTexture& t = records[kTextImage];
  const D3DXVECTOR3 c0 = area.corners[0].value, c3 = area.corners[3].value;
  const D3DXVECTOR4 fadePos(fade.position.x, fade.position.y, (c0.x + c3.x) / 2.0f, (c0.y + c3.y) / 2.0f);
  e->SetFloat("Fade_Alpha", fade.alpha);
  IDirect3DDevice9* device = GetPlayerDevice();
  DWORD clipPlanes = 0;
  if (device != nullptr) {
    device->GetRenderState(D3DRS_CLIPPLANEENABLE, &clipPlanes);
    device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
  }
  context->GetWorldViewProj(&wvp, textGrid.world);
  e->SetMatrix("wvpMatrix", &wvp);
  e->SetTexture("TaxtImg", t.CurrentTexture());
  e->SetTexture("TextEffect", records[kDecorationImage].CurrentTexture());
  e->SetVector("fade_pos", &fadePos);
  const float texW = static_cast<float>(t.textureWidth), texH = static_cast<float>(t.textureHeight);
  if (shadow.mode.value != 0 && texW > 0.0f && texH > 0.0f) {
    SetColour("Color", shadow.colour.value, shadow.transparency.scaled);
    const float distance = static_cast<float>(shadow.amount.value);
    const D3DXVECTOR4 shift(fade.shift.x + shadowDirection.direction.x * distance / texW,
                            fade.shift.y - shadowDirection.direction.y * distance / texH, 0.0f, 0.0f);
    e->SetVector("Shift", &shift);
    e->SetTechnique("Shadow");
    renderer->DrawIndexedTexMesh(MeshDraw::Of(textGrid), &e);
  }
  SetColour("Color", style.fill.colour.value, style.fill.transparency.scaled);
  const float sx = t.uScale != 0.0f ? (c3.x - c0.x) * fade.shift.x / t.uScale : 0.0f;
  const float sy = t.vScale != 0.0f ? (c3.y - c0.y) * fade.shift.y / t.vScale : 0.0f;
  const D3DXVECTOR4 shift(fade.shift.x, fade.shift.y, sx, sy);
  e->SetVector("Shift", &shift);
  if (fillMode.value == 0) {
    e->SetTechnique("MainColorFill");
  } else {
    const float s = fillScale.scaled;
    if (hasFillRecord && fillRecord.imageWidth != 0 && fillRecord.imageHeight != 0 && s != 0.0f) {
      const D3DXVECTOR4 scale(1.0f / (s * static_cast<float>(fillRecord.imageWidth)),
                              1.0f / (s * static_cast<float>(fillRecord.imageHeight)), 0.0f, 0.0f);
      e->SetVector("fill_tex_scale", &scale);
    }
    if (hasFillRecord && !fillRecord.textures.empty()) e->SetTexture("Filling", fillRecord.CurrentTexture());
    e->SetTechnique("MainTexFill");
  }
  renderer->DrawIndexedTexMesh(MeshDraw::Of(textGrid), &e);
  if (device != nullptr) device->SetRenderState(D3DRS_CLIPPLANEENABLE, clipPlanes);
}
