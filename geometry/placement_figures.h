// Placement figures: small shapes (rectangle, annular sector, spline curve) around a centre that tell a
// particle geometry where new particles go. Every answer already contains the centre.
#pragma once

#include <cstdint>
#include <memory>

#include "geometry/paths.h"
#include "object_model/archive/registry.h"
#include "object_model/params/collection_params.h"
#include "object_model/params/geometric_params.h"
#include "object_model/params/listeners.h"

class SVI_CustomFigure;
using FigureControlList = OwnedControlList<SVI_CustomFigure>;

class SVI_VFigure : public DS_IOF_Item {
 public:
  virtual const char* ClassName() const = 0;
  // Lets the figure register listeners on its parameters in the holder's list; no kind does.
  virtual void Bind(FigureControlList&) {}
  // Adds a point of the figure to `position` and gives a unit direction there.
  virtual void PlaceParticle(D3DXVECTOR3& position, D3DXVECTOR3& direction, bool spin) = 0;
  // Adds a random point of the figure to `position`.
  virtual void RandomPointInside(D3DXVECTOR3& position) = 0;
  // Point i of a rows x columns grid over the figure; false (and the centre) for an empty grid.
  virtual bool GridPoint(D3DXVECTOR3& out, int i, int rows, int columns) = 0;

  // The "SVI_VFigure" level: three floats into the centre.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  MediaParamT<D3DXVECTOR3> centre;

 protected:
  void WriteBase(DS_IOF_Archive& ar) const;
};

class SVI_VFigure_Rect : public SVI_VFigure {
 public:
  bool Write(DS_IOF_Archive& ar) const override;
  const char* ClassName() const override { return "SVI_VFigure_Rect"; }
  void PlaceParticle(D3DXVECTOR3& position, D3DXVECTOR3& direction, bool spin) override;
  void RandomPointInside(D3DXVECTOR3& position) override;
  bool GridPoint(D3DXVECTOR3& out, int i, int rows, int columns) override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  MediaParamT<unsigned int> width{0u};
  MediaParamT<unsigned int> height{0u};
};

class SVI_VFigure_Sector : public SVI_VFigure {
 public:
  bool Write(DS_IOF_Archive& ar) const override;
  const char* ClassName() const override { return "SVI_VFigure_Sector"; }
  void PlaceParticle(D3DXVECTOR3& position, D3DXVECTOR3& direction, bool spin) override;
  void RandomPointInside(D3DXVECTOR3& position) override;
  bool GridPoint(D3DXVECTOR3& out, int i, int rows, int columns) override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  MediaParamT<unsigned int> innerRadius{0u};
  MediaParamT<unsigned int> outerRadius{0u};
  MediaSector sector;  // direction and spread in degrees
};

class SVI_VFigure_BSpline : public SVI_VFigure {
 public:
  bool Write(DS_IOF_Archive& ar) const override;
  const char* ClassName() const override { return "SVI_VFigure_BSpline"; }
  void PlaceParticle(D3DXVECTOR3& position, D3DXVECTOR3& direction, bool spin) override;
  void RandomPointInside(D3DXVECTOR3& position) override;
  bool GridPoint(D3DXVECTOR3& out, int i, int rows, int columns) override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  SplinePath path;
};

// A figure by its class name with its defaults; null for a name without a reader.
std::unique_ptr<SVI_VFigure> CreateVFigureByName(const char* className);

// The figure parameter of a particle geometry; starts with a new "SVI_VFigure_Rect".
class SVI_CustomFigure : public MediaObjectParam<SVI_VFigure> {
 public:
  SVI_CustomFigure();
  // Shares the other's figure, with a control list of its own.
  SVI_CustomFigure(const SVI_CustomFigure& other);
  SVI_CustomFigure& operator=(const SVI_CustomFigure& other);
  ~SVI_CustomFigure() override { controls.Clear(); }

  // Holds the cell's figure (listeners told only when it is another one), then rebinds the control list.
  void SetFigure(const DS_SafePtr<SVI_VFigure>& figure, MediaControl* source);
  // The sector of an old stored emitter as a sector figure.
  void SetSector(unsigned int direction, unsigned int spread, unsigned int radius);

  FigureControlList controls;
};
