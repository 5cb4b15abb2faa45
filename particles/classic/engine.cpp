#include "particles/classic/engine.h"

#include <vector>

#include "object_model/archive/archive.h"
#include "platform/base/random.h"
#include "platform/d3dx9/d3dx9core.h"
#include "platform/d3dx9/d3dx9effect.h"
#include "player/render/render.h"
#include "player/resources/resources.h"

namespace {

// The blur effect every engine's glow uses.
constexpr char16_t kBlurEffectModule[] = u"assetpack.dll";
constexpr std::int64_t kBlurEffectId = 202;

// Amplitude of the along and across oscillations: whole pixels, 50 by default.
void MakePixelAmplitude(IntScaledParams& oscillation) {
  oscillation.second.factor = 1.0f;
  oscillation.second.value = 50;
  oscillation.second.Recompute();
}

// Image links differ when their counts, or any link's name or id, differ; the other fields of the data are
// not compared.
bool ImageLinksDiffer(const DS_NamedFileLinkData& a, const DS_NamedFileLinkData& b) {
  if (a.links.size() != b.links.size()) return true;
  for (std::size_t i = 0; i < a.links.size(); ++i)
    if (a.links[i].name != b.links[i].name || a.links[i].id != b.links[i].id) return true;
  return false;
}

void AssignOscillation(IntScaledParams& to, const IntScaledParams& from) {
  to.mode.Set(from.mode.value);
  to.first.Set(from.first.value);
  to.second.Set(from.second.value);
}

void AssignColours(ColorListParams& to, const ColorListParams& from) {
  to.first.Set(from.first.value);
  to.second.Set(from.second.value);
  to.colours.Set(from.colours.value);
  to.selected.Set(from.selected.value);
  to.alpha.Set(from.alpha.value);
}

}  // namespace

void ReadLegacyImageLinks(DS_IOF_Archive& ar, DS_NamedFileLinkData& data) {
  ReadImageLinks(ar, data.links);
  if (data.links.empty()) return;
  data.currentName = data.links.front().name;
  data.currentId = data.links.front().id;
}

void SetFirstColour(ColorListParams& colors, COLORREF colour) {
  auto& list = colors.colours.value;
  if (list.empty())
    list.push_back(colour);
  else
    list.front() = colour;
}

ClassicParticleEngine::ClassicParticleEngine() {
  frameSpeed.factor = 0.01f;
  frameSpeed.Recompute();
  spinSpeed.factor = 0.05f;
  spinSpeed.value = 0;
  spinSpeed.Recompute();
  colors.colours.value.assign(1, 0x00FFFFFFu);
  colors.selected.value = 0;
  MakePixelAmplitude(alongOscillation);
  MakePixelAmplitude(acrossOscillation);
  blurQuality.value = 50;
}

ClassicParticleEngine::ClassicParticleEngine(const ClassicParticleEngine& other)
    : imageName(other.imageName),
      image(other.image),
      effectFile(other.effectFile),
      frameSpeed(other.frameSpeed),
      reverseFrames(other.reverseFrames),
      mirrorV(other.mirrorV),
      mirrorU(other.mirrorU),
      colors(other.colors),
      size(other.size),
      sizeEnvelope(other.sizeEnvelope),
      sizeJitter(other.sizeJitter),
      opacityEnvelope(other.opacityEnvelope),
      opacityJitter(other.opacityJitter),
      spinDirection(other.spinDirection),
      spinSpeed(other.spinSpeed),
      spinJitter(other.spinJitter),
      blendMode(other.blendMode),
      rotationMode(other.rotationMode),
      angle(other.angle),
      angleJitter(other.angleJitter),
      glowMode(other.glowMode),
      glowColor(other.glowColor),
      glowBrightness(other.glowBrightness),
      blurPasses(other.blurPasses),
      opacityOscillation(other.opacityOscillation),
      sizeOscillation(other.sizeOscillation),
      flags(other.flags),
      gravityDirection(other.gravityDirection),
      gravity(other.gravity),
      airResistance(other.airResistance),
      alongOscillation(other.alongOscillation),
      acrossOscillation(other.acrossOscillation) {
  blurQuality.value = other.blurQuality.value;
}

// The blur surface goes first (its targets and effect), then the effect, then the texture records.
ClassicParticleEngine::~ClassicParticleEngine() {
  blur.ReleaseTargets();
  blur.SetEffect(nullptr);
  effect.reset();
  textures.clear();
}

void ClassicParticleEngine::Assign(const ClassicParticleEngine& other) {
  imageName.Set(other.imageName.value);
  if (ImageLinksDiffer(image.value, other.image.value)) {
    image.value = other.image.value;
    image.NotifyControls(nullptr);
  }
  if (effectFile.name != other.effectFile.name || effectFile.id != other.effectFile.id) {
    effectFile = other.effectFile;
    effectFile.NotifyControls(nullptr);
  }
  frameSpeed.Set(other.frameSpeed.value);
  reverseFrames.Set(other.reverseFrames.value);
  mirrorV.Set(other.mirrorV.value);
  mirrorU.Set(other.mirrorU.value);
  AssignColours(colors, other.colors);
  size.Set(other.size.value);
  sizeEnvelope = other.sizeEnvelope;
  sizeJitter.Set(other.sizeJitter.value);
  opacityEnvelope = other.opacityEnvelope;
  opacityJitter.Set(other.opacityJitter.value);
  spinDirection.Set(other.spinDirection.value);
  spinSpeed.Set(other.spinSpeed.value);
  spinJitter.Set(other.spinJitter.value);
  blendMode.Set(other.blendMode.value);
  rotationMode.Set(other.rotationMode.value);
  angle.Set(other.angle.value);
  angleJitter.Set(other.angleJitter.value);
  glowMode.Set(other.glowMode.value);
  blurQuality.Set(other.blurQuality.value);
  glowColor.Set(other.glowColor.value);
  glowBrightness.Set(other.glowBrightness.value);
  blurPasses.Set(other.blurPasses.value);
  AssignOscillation(opacityOscillation, other.opacityOscillation);
  AssignOscillation(sizeOscillation, other.sizeOscillation);
  flags.Set(other.flags.value);
  gravityDirection.Set(other.gravityDirection.value);
  gravity.Set(other.gravity.value);
  airResistance.Set(other.airResistance.value);
  AssignOscillation(alongOscillation, other.alongOscillation);
  AssignOscillation(acrossOscillation, other.acrossOscillation);
}

// Each group of fields arrived with a version; a block of an older version ends before the first group it
// lacks. Blocks below version 4 carry no rotation: a spinning system spins its quads.
void ClassicParticleEngine::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  if (version >= 7)
    image.value.Read(ar);
  else
    ReadLegacyImageLinks(ar, image.value);
  ReadFileLink(ar, effectFile);
  ReadSet(ar, frameSpeed);
  ar.ReadInt32(reverseFrames.value);
  ar.ReadInt32(mirrorV.value);
  ar.ReadInt32(mirrorU.value);
  ar.ReadUInt32(size.value);
  if (version >= 11) {
    colors.Read(ar);
    // The drawing and the colour routines take the first entry: a stored empty list keeps one.
    if (colors.colours.value.empty()) colors.colours.value.push_back(0x00FFFFFFu);
  } else {
    DWORD colour = colors.colours.value.front();
    ar.ReadDWord(colour);
    SetFirstColour(colors, colour);
    ReadSet(ar, colors.alpha);
  }
  if (version < 2) return ApplyUnrotatedForm();
  ReadSet(ar, sizeEnvelope.p[0]);
  ReadSet(ar, sizeEnvelope.p[1]);
  ReadSet(ar, opacityEnvelope.p[0]);
  ReadSet(ar, opacityEnvelope.p[1]);
  ReadSet(ar, sizeJitter);
  ReadSet(ar, opacityJitter);
  ar.ReadInt32(spinDirection.value);
  ReadSet(ar, spinSpeed);
  ar.ReadUInt32(spinJitter.value);
  ar.ReadInt32(blendMode.value);
  if (version < 3) return ApplyUnrotatedForm();
  ReadSet(ar, sizeEnvelope.p[2]);
  ReadSet(ar, sizeEnvelope.p[3]);
  // The start opacity is stored twice and the second value wins; the end opacity is never stored.
  ReadSet(ar, opacityEnvelope.p[2]);
  ReadSet(ar, opacityEnvelope.p[2]);
  if (version < 4) return ApplyUnrotatedForm();
  ar.ReadInt32(rotationMode.value);
  ar.ReadUInt32(angle.value);
  ar.ReadUInt32(angleJitter.value);
  if (version < 5) return;
  ar.ReadInt32(glowMode.value);
  std::uint32_t quality = static_cast<std::uint32_t>(blurQuality.value);
  ar.ReadUInt32(quality);
  blurQuality.value = static_cast<int>(quality);
  ar.ReadDWord(glowColor.value);
  ReadSet(ar, glowBrightness);
  ar.ReadInt32(blurPasses.value);
  if (version < 6) return;
  DS_HLSLEffectFile secondEffect;  // the blur effect's link; the engine always uses its own
  ReadFileLink(ar, secondEffect);
  if (version < 8) return;
  opacityOscillation.Read(ar);
  sizeOscillation.Read(ar);
  if (version < 9) return;
  ar.ReadDWord(flags.value);
  ar.ReadInt32(gravityDirection.value);
  ReadSet(ar, gravity);
  ReadSet(ar, airResistance);
  if (version < 10) return;
  alongOscillation.Read(ar);
  acrossOscillation.Read(ar);
}

void ClassicParticleEngine::ApplyUnrotatedForm() {
  rotationMode.value = spinSpeed.value != 0 ? 2 : 0;
  angle.value = 0;
  angleJitter.value = 0;
}

void ClassicParticleEngine::LoadTextures() {
  textures.clear();
  DS_DocResManager* store = CurrentDocStore();
  if (store == nullptr) return;
  const DWORD filter = (flags.value & kEngineMipTextures) != 0 ? D3DX_DEFAULT : D3DX_FILTER_NONE;
  textures.reserve(image.value.links.size());
  // A link without textures still takes its place, so record i stays the texture of link i.
  for (const DS_ImageFileLink& link : image.value.links) textures.push_back(store->GetImageTexture(link, filter));
}

void ClassicParticleEngine::AcquireEffects() {
  DS_DocResManager* store = CurrentDocStore();
  effect.reset(store != nullptr ? store->GetEffect(effectFile) : nullptr);
  // The blur works on the design canvas: the background image's pixel size, as the render context keeps it.
  const RenderContext* context = RenderContext::Current();
  blur.baseWidth = TruncateToInt32(context->imageWidth);
  blur.baseHeight = TruncateToInt32(context->imageHeight);
  // Only the size is set here: the targets are made by the first glow drawn, so an engine that never glows has none.
  if (blur.baseWidth > 0 && blur.baseHeight > 0) blur.ComputeSize();
  const ComRef<ID3DXEffect> blurEffect(
      store != nullptr ? store->GetEffect(DS_FileLink3(kBlurEffectModule, kBlurEffectId)) : nullptr);
  blur.SetEffect(blurEffect.get());
}

void ClassicParticleEngine::AdvanceClocks(float t) {
  frameSpeed.Advance(t);
  spinSpeed.Advance(t);
  for (ImageTexture& record : textures) {
    if (reverseFrames.value == 0)
      record.StepLoop(frameSpeed.time);
    else
      record.StepReverse(frameSpeed.time);
  }
}

int ClassicParticleEngine::Columns() const { return image.value.setting1 > 0 ? image.value.setting1 : 1; }

int ClassicParticleEngine::Rows() const { return image.value.setting2 > 0 ? image.value.setting2 : 1; }

AtlasCell ClassicParticleEngine::RandomAtlasCell() const {
  const int columns = Columns();
  const int rows = Rows();
  const int column = svi_rand() % columns;
  const int row = svi_rand() % rows;
  const float c = static_cast<float>(columns);
  const float r = static_cast<float>(rows);
  return AtlasCell{1.0f / c, 1.0f / r, static_cast<float>(column) / c, static_cast<float>(row) / r};
}
