// Motion laws: stored descriptions of how a new particle of the node graph starts moving. A law places the
// particle on its owner's shape, may take it out of its parent's frame, gives it a start velocity and attaches
// the transform that keeps moving it. The motion-law effect and the source-figure physics each hold one law and
// call `MakeTransform` once per new particle.
#pragma once

#include <cstdint>

#include "object_model/archive/registry.h"
#include "object_model/params/media_param.h"
#include "object_model/params/scaled_params.h"
#include "particles/core/particle_core.h"
#include "platform/d3dx9/d3dx9math.h"

class SVI_VGeom2D;
class SVI_PtclSys_MotionLaw;
class SVI_PtclSysMLaw_Kinematic;
class SVI_PtclSysMLaw_Vector;
class SVI_PtclSysMLaw_Normal;
class SVI_PtclSysMLaw_VelocityField;
class SVI_PtclSysMLaw_Centred;
class SVI_PtclSysMLaw_Radial;
class SVI_PtclSysMLaw_Spiral;
class SVI_PtclSysMLCentred_Tunel;
class SVI_PtclSysMLaw_Loop;

// One operation per law class; each answers false unless a visitor overrides it.
class MotionLawVisitor {
 public:
  virtual ~MotionLawVisitor() = default;
  virtual bool VisitLaw(SVI_PtclSys_MotionLaw&) { return false; }
  virtual bool VisitKinematic(SVI_PtclSysMLaw_Kinematic&) { return false; }
  virtual bool VisitVector(SVI_PtclSysMLaw_Vector&) { return false; }
  virtual bool VisitNormal(SVI_PtclSysMLaw_Normal&) { return false; }
  virtual bool VisitVelocityField(SVI_PtclSysMLaw_VelocityField&) { return false; }
  virtual bool VisitCentred(SVI_PtclSysMLaw_Centred&) { return false; }
  virtual bool VisitRadial(SVI_PtclSysMLaw_Radial&) { return false; }
  virtual bool VisitSpiral(SVI_PtclSysMLaw_Spiral&) { return false; }
  virtual bool VisitTunel(SVI_PtclSysMLCentred_Tunel&) { return false; }
  virtual bool VisitLoop(SVI_PtclSysMLaw_Loop&) { return false; }
};

class SVI_PtclSys_MotionLaw : public SVI_IOF_Item {
 public:
  // Keeps a reference shape; the base keeps nothing.
  virtual bool SetReference(const SVI_VGeom2D*) { return true; }
  virtual const SVI_VGeom2D* Reference() const { return nullptr; }
  // Sets a fresh particle up: placement on `shape` (or none) and the law's motion.
  virtual void MakeTransform(ParticleRecord& p, const SVI_VGeom2D* shape);
  virtual bool Accept(MotionLawVisitor& visitor) { return visitor.VisitLaw(*this); }
  // True when the law's particles move in depth (their node sorts them).
  virtual bool OwnsMotion() const { return false; }

  // The base level's fields (the detach word from version 2).
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  MediaParamT<unsigned int> detach{0u};

 protected:
  // A random point of the shape with its (u, v); a shape without one flags the particle dead. Then the detach.
  void Place(ParticleRecord& p, const SVI_VGeom2D* shape) const;
};

// The speed of a law: G(0) x F x (r x (1 - J) + J) with a fresh r.
float DrawSpeed(const GraphedFloatPair& speed);

class SVI_PtclSysMLaw_Kinematic : public SVI_PtclSys_MotionLaw {
 public:
  SVI_PtclSysMLaw_Kinematic();
  bool Accept(MotionLawVisitor& visitor) override { return visitor.VisitKinematic(*this); }
  // The speed, then the base level.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  GraphedFloatPair speed;
};

class SVI_PtclSysMLaw_Vector : public SVI_PtclSysMLaw_Kinematic {
 public:
  void MakeTransform(ParticleRecord& p, const SVI_VGeom2D* shape) override;
  bool Accept(MotionLawVisitor& visitor) override { return visitor.VisitVector(*this); }
  // Direction, from version 2 the spread, then the Kinematic level.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  SVI_Angle direction;
  SVI_Angle spread;

 protected:
  // The direction turned by a draw within half the spread on either side.
  float DrawAngle() const;
};

class SVI_PtclSysMLaw_Normal : public SVI_PtclSysMLaw_Vector {
 public:
  void MakeTransform(ParticleRecord& p, const SVI_VGeom2D* shape) override;
  bool Accept(MotionLawVisitor& visitor) override { return visitor.VisitNormal(*this); }
  // The Vector level's header, then that level.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);
};

class SVI_PtclSysMLaw_VelocityField : public SVI_PtclSysMLaw_Kinematic {
 public:
  void MakeTransform(ParticleRecord& p, const SVI_VGeom2D* shape) override;
  bool Accept(MotionLawVisitor& visitor) override { return visitor.VisitVelocityField(*this); }
  // From version 2 the field block, then the Kinematic level.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  VelocityFieldParams field;
};

class SVI_PtclSysMLaw_Centred : public SVI_PtclSys_MotionLaw {
 public:
  SVI_PtclSysMLaw_Centred();
  bool SetReference(const SVI_VGeom2D* shape) override {
    reference = shape;
    return true;
  }
  const SVI_VGeom2D* Reference() const override { return reference; }
  bool Accept(MotionLawVisitor& visitor) override { return visitor.VisitCentred(*this); }
  // The whole Centred level with its header: speed, centre offset, then the base level.
  void ReadCentredLevel(DS_IOF_Archive& ar);

  GraphedFloatPair speed;
  MediaParamT<D3DXVECTOR3> centreOffset{D3DXVECTOR3(0.0f, 0.0f, 0.0f)};
  // Not stored, not owned.
  const SVI_VGeom2D* reference = nullptr;

 protected:
  // The shape's centre (the origin without a shape) plus the centre offset.
  D3DXVECTOR3 CentreOf(const SVI_VGeom2D* shape) const;
};

class SVI_PtclSysMLaw_Radial : public SVI_PtclSysMLaw_Centred {
 public:
  void MakeTransform(ParticleRecord& p, const SVI_VGeom2D* shape) override;
  bool Accept(MotionLawVisitor& visitor) override { return visitor.VisitRadial(*this); }
  // From version 2 the sign mode; below version 3 the older centred layout without the centre offset.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  // 0 outward, 1 inward, 2 random.
  MediaParamT<unsigned int> signMode{0u};
};

class SVI_PtclSysMLaw_Spiral : public SVI_PtclSysMLaw_Centred {
 public:
  void MakeTransform(ParticleRecord& p, const SVI_VGeom2D* shape) override;
  bool Accept(MotionLawVisitor& visitor) override { return visitor.VisitSpiral(*this); }
  // The spiral block, then the Centred level (version 1: the base level directly).
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  SpiralParams spiral;
};

class SVI_PtclSysMLCentred_Tunel : public SVI_PtclSysMLaw_Centred {
 public:
  // Turns the particle about the law's centre and pulls it into depth.
  class Transform final : public SVI_PtclTransform {
   public:
    Transform(const SVI_PtclSysMLCentred_Tunel* law, float sign) : law(law), sign(sign) {}
    bool Apply(float dt, ParticleRecord& p) override;
    const SVI_PtclSysMLCentred_Tunel* law;
    float sign;
  };

  SVI_PtclSysMLCentred_Tunel();
  void MakeTransform(ParticleRecord& p, const SVI_VGeom2D* shape) override;
  bool Accept(MotionLawVisitor& visitor) override { return visitor.VisitTunel(*this); }
  bool OwnsMotion() const override { return true; }
  // Depth, turn mode, depth mode, focal, then the Centred level.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  UINTSclaleTo<float> depth{1.0f, 0.0f, 0u};
  UINTSclaleTo<float> focal{0.1f, 1.0f, 100u};
  // 0 positive, 1 negative, other random.
  std::uint32_t turnMode = 0;
  // 0 deepens with age, 1 comes forward with age.
  std::uint32_t depthMode = 0;
};

class SVI_PtclSysMLaw_Loop : public SVI_PtclSys_MotionLaw {
 public:
  void MakeTransform(ParticleRecord& p, const SVI_VGeom2D* shape) override;
  bool Accept(MotionLawVisitor& visitor) override { return visitor.VisitLoop(*this); }
  // The loop block, from version 2 the placement mode, then the base level.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  LoopMotionParams loop;
  // 1 detach, 2 loop.
  MediaParamT<unsigned int> placementMode{2u};
};

// Laws are read through the registry of serialisable items.
template <>
struct RegistryOf<SVI_PtclSys_MotionLaw> {
  using Family = SVI_IOF_Item;
};

// Registers the readers of the eight stored law classes.
void RegisterMotionLawReaders();
