#include "particles/graph/text_physics.h"

#include <algorithm>

#include "object_model/archive/archive.h"
#include "object_model/timing/smart_timing.h"
#include "particles/core/particle_core.h"

namespace {

// Smallest stored sizes, which bound the counts a block can hold.
constexpr std::size_t kGlyphBytes = 4 + 4 + 4 * 4;
constexpr std::size_t kLineBytes = 4 + 3 * 4 + 4 + 4;
constexpr std::size_t kAtlasEntryBytes = 4 + 4 + 4 * 4;

void ReadGlyph(DS_IOF_Archive& ar, TextGlyph& glyph) {
  const std::uint32_t version = ar.ReadVersion();
  ar.ReadUInt32(glyph.code);
  ar.ReadFloat(glyph.x);
  ar.ReadFloat(glyph.y);
  ar.ReadFloat(glyph.width);
  ar.ReadFloat(glyph.height);
  if (version > 1) {
    std::uint8_t visible = 0;
    ar.ReadByte(visible);
    glyph.visible = visible != 0;
  }
}

// Cuts [position, position + size] to [lo, hi] along one axis, the texture window [texMin, texMax] with it.
// False when nothing is left.
bool ClipAxis(float& position, float& size, float& texMin, float& texMax, float lo, float hi) {
  if (lo > position + size) return false;
  if (lo > position) {
    const float kept = size - (lo - position);
    texMin = texMax - (texMax - texMin) * kept / size;
    position = lo;
    size = kept;
  }
  if (position > hi) return false;
  if (position + size > hi) {
    const float kept = hi - position;
    texMax = texMin + (texMax - texMin) * kept / size;
    size = kept;
  }
  return true;
}

// The order of `order` for a glyph of all-glyph order a and visible order b: -1 means no order.
float Threshold(int order, float a, float b) {
  if (order == SVI_PtclSysPhys_Text::kOrderAll) return a;
  if (order == SVI_PtclSysPhys_Text::kOrderVisible) return b;
  return -1.0f;
}

}  // namespace

// ---- Stored lines and atlas ---------------------------------------------------------------------------------

void ReadTextLine(DS_IOF_Archive& ar, TextLine& line) {
  const std::uint32_t version = ar.ReadVersion();
  ar.ReadFloat(line.x);
  ar.ReadFloat(line.y);
  ar.ReadFloat(line.z);
  const std::uint32_t count = ar.ReadCount(kGlyphBytes);
  line.glyphs.assign(count, TextGlyph{});
  for (TextGlyph& glyph : line.glyphs) ReadGlyph(ar, glyph);
  ar.ReadFloat(line.width);
  if (version > 1) ar.ReadFloat(line.height);
  if (version > 2) ar.ReadFloat(line.baseline);
}

void ReadGlyphAtlas(DS_IOF_Archive& ar, GlyphAtlas& atlas) {
  std::int32_t stored = 0;
  ar.ReadInt32(stored);
  if (stored <= 0) return;
  const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(stored), ar.Remaining() / kAtlasEntryBytes);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t code = 0;
    std::int32_t ignored = 0;
    GlyphRect rect;
    ar.ReadUInt32(code);
    ar.ReadInt32(ignored);
    ar.ReadFloat(rect.left);
    ar.ReadFloat(rect.right);
    ar.ReadFloat(rect.top);
    ar.ReadFloat(rect.bottom);
    atlas.try_emplace(code, rect);
  }
}

// ---- Text physics -------------------------------------------------------------------------------------------

SVI_PtclSysPhys_Text::SVI_PtclSysPhys_Text() {
  style.text.value = u"The quick brown fox jumps over the lazy dog.";
  style.fill.face.value = u"Arial";
  style.fill.height.value = 48;
  style.fill.style1.value = 0;
  style.fill.style2.value = 0;
  style.vertical.value = 1;
  style.horizontal.value = 1;
  timeLine = DS_SafePtr<SVI_Timing>(CreateTimingByName(u"SVI_RandomTimeLine"));
  SetOwner(DS_SafePtr<OriginUi>(OriginUiRegistry::Instance().Create(u"DS_PtclSys_Origin_UI_Rect")));
}

void SVI_PtclSysPhys_Text::KillAll() {
  SVI_PtclSysPhys_ConstPntGroup::KillAll();
  retiredEffects_.clear();
}

void SVI_PtclSysPhys_Text::Update(ParticleCells& newborn, const ParticleCells* roots, float dt) {
  SVI_PtclSysPhys_Points::Update(newborn, roots, dt);
  if (particles.empty()) retiredEffects_.clear();
}

void SVI_PtclSysPhys_Text::SetTiming(SVI_SmartTiming* owner) {
  timing = owner;
  if (timing != nullptr) timing->SetRandomTimeLine(timeLine);
}

int SVI_PtclSysPhys_Text::TimingKind() const { return timing != nullptr ? timing->Kind() : kKindContinuous; }

std::size_t SVI_PtclSysPhys_Text::GlyphCount() const {
  std::size_t n = 0;
  for (const TextLine& line : lines) n += line.glyphs.size();
  return n;
}

void SVI_PtclSysPhys_Text::Emit(ParticleCells& newborn, const ParticleCells* parents) {
  newborn.clear();
  // Glyphs are placed and cut by the shape: without one there is nowhere to put them.
  const SVI_VGeom2D* shape = Geometry();
  if (parents == nullptr || shape == nullptr) return;
  const std::size_t total = GlyphCount();
  std::size_t visibleTotal = 0;
  for (const TextLine& line : lines)
    for (const TextGlyph& g : line.glyphs) visibleTotal += g.visible ? 1 : 0;
  // Glyphs x parents count against the cap like any other births.
  const std::size_t births = BirthsThatFit(total, parents->size(), Room());
  if (births == 0) return;
  newborn.reserve(births);
  D3DXVECTOR3 centre;
  shape->Centre(&centre);
  std::size_t born = 0;
  for (const ParticleCell& parent : *parents) {
    float i = 0.0f, k = 0.0f;
    for (const TextLine& line : lines) {
      for (std::size_t g = 0; g < line.glyphs.size() && born < births; ++g, ++born) {
        ParticleCell cell(new ParticleRecord(parent));
        ParticleRecord& p = *cell;
        SetupGlyph(p, line, g);
        p.position() += D3DXVECTOR3(line.x, line.y, line.z);
        p.vec[kPtclFigureCoords] = D3DXVECTOR3(centre.y + line.y + line.baseline, line.height, 0.0f);
        if (ClipGlyph(p)) {
          p.position() += centre;
          // With no visible glyph at all every glyph has the visible order 0.
          AttachAppearance(p, i / static_cast<float>(total),
                           visibleTotal != 0 ? k / static_cast<float>(visibleTotal) : 0.0f);
          newborn.push_back(std::move(cell));
        }
        if (line.glyphs[g].visible) k += 1.0f;
        i += 1.0f;
      }
    }
  }
  AppendParticles(particles, newborn.data(), newborn.data() + newborn.size());
}

void SVI_PtclSysPhys_Text::SetupGlyph(ParticleRecord& p, const TextLine& line, std::size_t index) {
  const TextGlyph& g = line.glyphs[index];
  p.flags |= kPtclDiesWithParent | kPtclKeepSizeFactors;
  const COLORREF colour = style.fill.colour.value;
  auto channel = [colour](int shift) { return static_cast<float>((colour >> shift) & 0xFF) / 255.0f; };
  p.colour() = D3DXVECTOR3(channel(0), channel(8), channel(16));
  p.scale() = 1.0f;
  p.position() = D3DXVECTOR3(g.x, g.y, 0.0f);
  p.vec[kPtclSizeFactors] = D3DXVECTOR3(g.width, g.height, 0.0f);
  // A character the atlas lacks gets an empty window, so it shows nothing.
  const GlyphRect& rect = atlas.try_emplace(g.code, GlyphRect{0.0f, 0.0f, 0.0f, 0.0f, 0}).first->second;
  p.cellRect[0] = rect.left;
  p.cellRect[1] = rect.right;
  p.cellRect[2] = rect.top;
  p.cellRect[3] = rect.bottom;
  AddTransform<PtclTr_PrmMultiplicator>(p, static_cast<int>(kPtclAlpha),
                                        static_cast<float>(style.fill.transparency.scaled) / 255.0f);
}

bool SVI_PtclSysPhys_Text::ClipGlyph(ParticleRecord& p) {
  const SVI_VGeom2D* shape = Geometry();
  D3DXVECTOR3 lo(0.0f, 0.0f, 0.0f), hi(0.0f, 0.0f, 0.0f);
  // A shape without bounds cuts nothing.
  if (shape == nullptr || !shape->GetBounds(&lo, &hi)) return true;
  D3DXVECTOR3& position = p.position();
  D3DXVECTOR3& size = p.vec[kPtclSizeFactors];
  return ClipAxis(position.x, size.x, p.cellRect[0], p.cellRect[1], lo.x, hi.x) &&
         ClipAxis(position.y, size.y, p.cellRect[2], p.cellRect[3], lo.y, hi.y);
}

void SVI_PtclSysPhys_Text::AttachAppearance(ParticleRecord& p, float a, float b) {
  // A continuous time line shows every glyph from the start.
  if (TimingKind() == kKindContinuous) return;
  p.flags |= kPtclTextPhase;
  SVI_PtclSys_TxtTypeEffect* in = appearEffect.value.get();
  SVI_PtclSys_TxtTypeEffect* out = disappearEffect.value.get();
  AddTransform<TxtAppear>(p, timing, in, in != nullptr ? Threshold(appearOrder.value, a, b) : 0.0f);
  AddTransform<TxtDisappear>(p, timing, out, out != nullptr ? 1.0f - Threshold(disappearOrder.value, a, b) : 1.0f);
}

void SVI_PtclSysPhys_Text::InstallEffect(EffectParam& cell, SVI_PtclSys_TxtTypeEffect* effect) {
  // Living glyphs point at the effect they were born with.
  if (!particles.empty() && cell.value) retiredEffects_.push_back(cell.value);
  cell.Set(DS_SafePtr<SVI_PtclSys_TxtTypeEffect>(effect), nullptr);
}

bool SVI_PtclSysPhys_Text::Accept(PhysicsVisitor& visitor, void* a, void* b) { return visitor.VisitText(*this, a, b); }

void SVI_PtclSysPhys_Text::Read(DS_IOF_Archive& ar, std::uint32_t version) { ReadTextLevel(ar, version); }

void SVI_PtclSysPhys_Text::ReadTextLevel(DS_IOF_Archive& ar, std::uint32_t version) {
  TextStyle::Read(ar, style);
  ar.ReadInt32(optionWord.value);
  if (version < 3) {
    std::int32_t ignored = 0;
    ar.ReadInt32(ignored);
    ar.ReadInt32(ignored);
  }
  ar.ReadInt32(appearOrder.value);
  ar.ReadInt32(disappearOrder.value);
  if (version < 3) {
    // Older blocks store only the durations of two fades.
    InstallEffect(appearEffect, new SVI_PtclSys_TxtTypeEffect_Fade());
    InstallEffect(disappearEffect, new SVI_PtclSys_TxtTypeEffect_Fade());
    ReadNotified(ar, appearEffect.value->duration);
    ReadNotified(ar, disappearEffect.value->duration);
  }
  lines.clear();
  lines.resize(ar.ReadCount(kLineBytes));
  for (TextLine& line : lines) ReadTextLine(ar, line);
  ReadGlyphAtlas(ar, atlas);
  if (version < 2) {
    if (appearOrder.value == kOrderVisible) appearOrder.value = 2;
    if (disappearOrder.value == kOrderVisible) disappearOrder.value = 2;
  }
  if (version >= 3) {
    InstallEffect(appearEffect, ReadPolymorphic<SVI_PtclSys_TxtTypeEffect>(ar).release());
    InstallEffect(disappearEffect, ReadPolymorphic<SVI_PtclSys_TxtTypeEffect>(ar).release());
  }
  timeLine = DS_SafePtr<SVI_Timing>(ReadPolymorphic<SVI_Timing>(ar).release());
  if (timing != nullptr) timing->SetRandomTimeLine(timeLine);
  ar.ReadBaseHeader();
  ReadGroupLevel(ar);
}

// ---- Crawling text ------------------------------------------------------------------------------------------

CrawlParams::CrawlParams() {
  speed.pair.value.factor = 2.0f;
  speed.pair.value.Set(100, nullptr);
  speed.pair.value.Recompute();
  speed.pair.jitter.Set(0, nullptr);
  state.wrap = 1;
}

SVI_PtclSysPhys_CrawlingText::SVI_PtclSysPhys_CrawlingText() {
  style.vertical.value = 0;
  style.horizontal.value = 0;
  SetOwner(DS_SafePtr<OriginUi>(OriginUiRegistry::Instance().Create(u"DS_PtclSys_Origin_UI_Curve")));
}

float SVI_PtclSysPhys_CrawlingText::TimedOffset(std::int32_t state, float presence, float w, float s) const {
  const float middle = (s - w) / 2.0f;
  const bool nearEnd = crawl.direction.value == 1;
  // Coming in from the far end (or the near one) and leaving at the other.
  const float fromFar = presence * (middle - s) + s;
  const float fromNear = presence * (middle + w) - w;
  switch (state) {
    case kStateHidden: return -w;
    case kStateFadingIn: return nearEnd ? fromNear : fromFar;
    case kStateFadingOut: return nearEnd ? fromFar : fromNear;
    default: return middle;
  }
}

void SVI_PtclSysPhys_CrawlingText::Update(ParticleCells& newborn, const ParticleCells* roots, float dt) {
  if (!lines.empty()) {
    CrawlState& state = crawl.state;
    const bool timed = TimingKind() != kKindContinuous;
    state.wrap = timed ? 0 : 1;
    state.wrapMode = crawl.direction.value;
    state.leadIn = crawl.gap.scaled;
    if (timed) {
      SVI_Timing* line = timing->Current();
      const SVI_VGeom2D* shape = Geometry();
      const float span = shape != nullptr ? shape->ExtentAlong(0.0f) : 0.0f;
      if (line != nullptr) state.scroll = TimedOffset(line->GetState(), line->GetPresence(), lines.front().width, span);
    } else {
      const float j = crawl.speed.pair.jitter.scaled;
      const float speed =
          crawl.speed.pair.value.scaled * (RandomUnit() * (1.0f - j) + j) * crawl.speed.graph.ValueAt(0.0f);
      state.scroll += (2.0f * static_cast<float>(crawl.direction.value) - 1.0f) * speed * dt;
    }
  }
  SVI_PtclSysPhys_Text::Update(newborn, roots, dt);
}

void SVI_PtclSysPhys_CrawlingText::SetupGlyph(ParticleRecord& p, const TextLine& line, std::size_t index) {
  SVI_PtclSysPhys_Text::SetupGlyph(p, line, index);
  const TextGlyph& g = line.glyphs[index];
  AddTransform<PtclTr_CrawlingText>(p, Geometry(), &crawl.state, g.x, g.y, line.height, g.width, line.width);
}

bool SVI_PtclSysPhys_CrawlingText::ClipGlyph(ParticleRecord&) { return true; }

bool SVI_PtclSysPhys_CrawlingText::Accept(PhysicsVisitor& visitor, void* a, void* b) {
  return visitor.VisitCrawlingText(*this, a, b);
}

void SVI_PtclSysPhys_CrawlingText::Read(DS_IOF_Archive& ar, std::uint32_t) {
  std::int32_t ignored = 0;
  ar.ReadInt32(ignored);
  crawl.speed.Read(ar);
  ar.ReadInt32(crawl.direction.value);
  ReadNotified(ar, crawl.gap);
  ar.ReadClassName();
  ReadTextLevel(ar, ar.ReadVersion());
}

void RegisterTextPhysicsReaders() {
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSysPhys_Text>(u"SVI_PtclSysPhys_Text");
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSysPhys_CrawlingText>(u"SVI_PtclSysPhys_CrawlingText");
  RegisterTextEffectReaders();
}
