// Particle effects: serialisable per-particle behaviours attached to the nodes of a node-graph particle
// system. A node keeps the descriptions; every particle it sets up gets its own runtime clones in one
// PtclTr_EffectsVector, which runs the effects' clock and applies every clone each frame.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "object_model/archive/registry.h"
#include "object_model/archive/svi_string.h"
#include "object_model/params/safe_ptr.h"
#include "particles/core/particle_record.h"

class SVI_VGeom2D;
class EffectVisitor;

// The clock an effects vector hands to its effects.
struct EffectTimeState {
  // Always 1.0: the emitter gives every vector the speed value 1 (factor 1.0).
  float speed = 1.0f;
  // This frame's step: speed x min(dt, 0.2).
  float step = 0.0f;
  // The sum of the steps since the particle's birth.
  float time = 0.0f;
  // The figure of the emitter node's parent node; null without one.
  const SVI_VGeom2D* sourceFigure = nullptr;
};

// Base of every particle effect. Descriptions are read with the project and never applied; Clone makes
// the runtime instance of one particle, sharing every parameter cell and drawing random values anew.
class SVI_ParticlSystem_Effect : public SVI_IOF_Item {
 public:
  SVI_ParticlSystem_Effect() = default;
  // Name and flag copied, the attachment cell shared.
  SVI_ParticlSystem_Effect(const SVI_ParticlSystem_Effect&) = default;
  SVI_ParticlSystem_Effect& operator=(const SVI_ParticlSystem_Effect&) = delete;
  ~SVI_ParticlSystem_Effect() override = default;

  // Called once when the particle's effects vector is set up; only the motion-law effect acts.
  virtual bool Init(ParticleRecord*) { return true; }
  // Changes one particle for this frame; every concrete effect returns true.
  virtual bool Apply(const EffectTimeState& time, ParticleRecord* p) = 0;
  // A new runtime instance (a wrapped effect), owned by the caller.
  virtual SVI_ParticlSystem_Effect* Clone() const = 0;
  // Calls the visitor's operation for the effect's family.
  virtual void Accept(EffectVisitor& visitor) = 0;
  // Whether the effect asks for wrapped texture addressing; no effect does.
  virtual bool WantsWrappedTexture() const { return false; }

  // The base block (header already read): the name, from version 2 an attachment name (read and dropped:
  // the name table is never filled), from version 3 the use-effect-time flag. Always true.
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  // Reads a base header, then the base block.
  void ReadBaseLevel(DS_IOF_Archive& ar);

  svi_string name;
  // The angle effects take the accumulated effect time as input instead of the life fraction.
  bool useEffectTime = false;
  // Always empty in this system.
  DS_SafePtr<SVI_IOF_Item> attachment;
};

// Effect blocks are read through the registry of SVI_IOF_Item: ReadPolymorphic<SVI_ParticlSystem_Effect>
// yields null for a class without a reader or one that is not an effect.
template <>
struct RegistryOf<SVI_ParticlSystem_Effect> {
  using Family = SVI_IOF_Item;
};

using EffectCell = DS_SafePtr<SVI_ParticlSystem_Effect>;
using EffectList = std::vector<EffectCell>;

// The concrete effects (orientation_effects.h, colour_effects.h, time_effects.h, force_effects.h,
// multiplicator_effects.h here; the motion-law effect with the motion laws, particles/graph/motion_law_effect.h).
class SVI_PtclSysEffect_Rotation;
class SVI_PtclSysEffect_AngleBase;
class SVI_PtclSysEffect_AngleDyn;
class SVI_PtclSysEffect_Spin;
class SVI_OrientationInMotion;
class SVI_PtclSysEffect_AlignToSource;
class SVI_PtclSysEffect_ColorD;
class SVI_PtclSysEff_ColorGradient;
class SVI_PtclSysEffect_BgTex;
class SVI_PtclSysEffect_ScrollTex;
class SVI_PtclSysEffect_TimeFunc;
class SVI_PtclSysEffect_Vibration;
class SVI_PtclSysEffect_ForceGravitation;
class SVI_PtclSysEffect_ForceDrag;
class SVI_PtclSysEffect_MotionLaw;
class SVI_PtclSysEff_VariatorMF;
class SVI_PtclSysEff_Graph;
class SVI_PtclSysEff_Gradient;

// One operation per effect family; a class without an operation of its own goes to its base class's
// (the spiner to the spin, ColorV to the colour, deformation to the vibration, pulsation and swinging to
// the time function). Every operation does nothing unless overridden.
class EffectVisitor {
 public:
  virtual ~EffectVisitor() = default;
  virtual void Visit(SVI_PtclSysEff_ColorGradient&) {}
  virtual void Visit(SVI_PtclSysEff_Gradient&) {}
  virtual void Visit(SVI_PtclSysEffect_MotionLaw&) {}
  virtual void Visit(SVI_PtclSysEffect_ScrollTex&) {}
  virtual void Visit(SVI_PtclSysEffect_BgTex&) {}
  virtual void Visit(SVI_PtclSysEffect_ForceDrag&) {}
  virtual void Visit(SVI_PtclSysEffect_ForceGravitation&) {}
  virtual void Visit(SVI_PtclSysEffect_AngleDyn&) {}
  virtual void Visit(SVI_PtclSysEffect_AngleBase&) {}
  virtual void Visit(SVI_PtclSysEffect_Spin&) {}
  virtual void Visit(SVI_PtclSysEff_Graph&) {}
  virtual void Visit(SVI_PtclSysEff_VariatorMF&) {}
  virtual void Visit(SVI_PtclSysEffect_ColorD&) {}
  virtual void Visit(SVI_PtclSysEffect_Rotation&) {}
  virtual void Visit(SVI_PtclSysEffect_AlignToSource&) {}
  virtual void Visit(SVI_OrientationInMotion&) {}
  virtual void Visit(SVI_PtclSysEffect_Vibration&) {}
  virtual void Visit(SVI_PtclSysEffect_TimeFunc&) {}
};

// The only form in which effects are made: the effect T that is also a per-particle transform, so a node
// can put a single effect straight into a particle's transform list. T's copy constructor is the clone:
// it shares T's parameter cells and draws T's random values anew.
template <class T>
class SVI_PtclSysEffect final : public T, public SVI_PtclTransform {
 public:
  SVI_PtclSysEffect() = default;
  SVI_PtclSysEffect(const SVI_PtclSysEffect& other) : T(other), SVI_PtclTransform() {}
  // T built from `args` (for example a spiner from a spin's parameters).
  template <class... Args>
  explicit SVI_PtclSysEffect(std::in_place_t, Args&&... args) : T(std::forward<Args>(args)...) {}

  using T::Apply;
  using T::Init;
  // The transform side: T's effect with a fresh clock (step 0, time 0, no figure) every frame.
  bool Apply(float, ParticleRecord& p) override {
    const EffectTimeState time;
    return T::Apply(time, &p);
  }
  void Init(ParticleRecord&) override {}

  SVI_ParticlSystem_Effect* Clone() const override { return new SVI_PtclSysEffect(*this); }
  void Accept(EffectVisitor& visitor) override { visitor.Visit(static_cast<T&>(*this)); }

  // The transform side as a cell for a particle's transform list; the cell owns `effect`.
  static TransformCell AsTransform(SVI_PtclSysEffect* effect) {
    return TransformCell(static_cast<SVI_PtclTransform*>(effect));
  }
};

// The transform side of a clone made by Clone() of any wrapped effect, or null.
inline SVI_PtclTransform* TransformSide(SVI_ParticlSystem_Effect* effect) {
  return dynamic_cast<SVI_PtclTransform*>(effect);
}

// Reader of the effect T in the registry of SVI_IOF_Item: both slots build a wrapped T with its defaults;
// Create then runs T::Read(ar, version), which reads T's level and every level below it.
template <class T>
class IOF_Effect_ReaderT final : public IOF_Virtual_ReaderII<SVI_IOF_Item> {
 public:
  SVI_IOF_Item* Create(DS_IOF_Archive& ar, std::uint32_t version) const override {
    auto* effect = new SVI_PtclSysEffect<T>();
    effect->Read(ar, version);
    return effect;
  }
  SVI_IOF_Item* CreateDefault() const override { return new SVI_PtclSysEffect<T>(); }
};

// Registers the effect T's reader under `name`.
template <class T>
bool RegisterEffectReader(std::u16string_view name) {
  static const IOF_Effect_ReaderT<T> reader;
  return RegisterReader<SVI_IOF_Item>(name, &reader);
}

// The per-particle holder of a node's effects: one runtime clone per effect of the node, and the
// particle's effect clock. Every particle of an emitter node gets one, with or without effects.
class PtclTr_EffectsVector final : public SVI_PtclTransform {
 public:
  // `effects` is the node's list (not owned, outlives the particle); `sourceFigure` the figure of the
  // node's parent node or null.
  PtclTr_EffectsVector(const EffectList* effects, const SVI_VGeom2D* sourceFigure);

  // Rebuilds the instances: a clone of every non-empty entry of the node's list, each clone's Init run.
  void Init(ParticleRecord& p) override;
  // One frame: the clock advances by min(dt, 0.2) x speed, then every instance applies. Always true.
  bool Apply(float dt, ParticleRecord& p) override;

  const std::vector<EffectCell>& instances() const { return instances_; }
  const EffectTimeState& time() const { return time_; }

 private:
  std::vector<EffectCell> instances_;
  // The same instances for the frame walk, one pointer hop shorter than through their cells.
  std::vector<SVI_ParticlSystem_Effect*> walk_;
  const EffectList* effects_;
  EffectTimeState time_;
};

// Registers the readers of every effect class that has one. Calling it again changes nothing.
void RegisterParticleEffectReaders();
