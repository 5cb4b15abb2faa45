// Placeholders for the drawing side of the classic systems until the runtime object joins the family: the
// runtime object's file defines these operations, and this file goes when it does.
#include "particles/classic/description.h"

namespace {

// A runtime object that steps its clone and draws nothing.
class PendingRuntime final : public DS_ABObj {
 public:
  explicit PendingRuntime(SVI_ParticleSystemCtrl* clone) : DS_ABObj(clone), clone_(clone) {}
  void Update(float localTime) override { clone_->Advance(localTime); }

 private:
  SVI_ParticleSystemCtrl* clone_;
};

}  // namespace

DS_ABObj* SVI_ParticleSystemCtrl::CreateRenderObject() {
  SVI_ParticleSystemCtrl* clone = Clone();
  auto* object = new PendingRuntime(clone);
  clone->BindMech(nullptr);
  clone->Reset();
  return object;
}

void SVI_ParticleSystemCtrl::Render(DS_2D_Light*, std::int32_t*) {}

void ClassicParticleEngine::BuildQuads(RoutineParticleList&, SVI_ParticleSystemMech*, unsigned int, std::size_t) {}

float ClassicParticleEngine::ParticleOpacity(const RoutineParticle& particle) const { return particle.random1; }

void ClassicParticleEngine::Render(SVI_ParticleSystemMech*, std::size_t, DS_2D_Light*) {}

void ClassicParticleEngine::RenderGlow(SVI_ParticleSystemMech*, std::size_t, DS_2D_Light*) {}
