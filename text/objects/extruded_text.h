// The extruded text: a lit mesh of 3D letters stored ready-made in the project, with the bounds of the whole
// text and one quad per letter. The whole text may turn, swing or pulse about its centre, each letter may
// jump, wave, turn or pulse a little after the one before it, and the line may bend along an arc. Drawn
// with the fixed-function pipeline: one directional light and a material of the text colour.
#pragma once

#include <cstdint>
#include <vector>

#include "object_model/params/geometric_params.h"
#include "object_model/params/scaled_params.h"
#include "platform/base/com_ref.h"
#include "platform/d3dx9/d3dx9math.h"
#include "platform/d3dx9/d3dx9mesh.h"
#include "text/objects/flat_text.h"

class SVI_3DTex : public SVI_Text {
 public:
  SVI_3DTex();
  // Shares the mesh (a reference added); every other member copied.
  SVI_3DTex(const SVI_3DTex& other);
  ~SVI_3DTex() override;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);

  // Both clocks restart.
  void Reset() override;
  void Prepare() override {}
  // The world and object matrices and every letter's matrix at local time t.
  void Advance(float t) override;
  void Render(DS_2D_Light* renderer) override;
  SVI_Text* Clone() const override { return new SVI_3DTex(*this); }

  // The text's own turn, swing or pulse about its centre at animation angle `alpha` (degrees).
  D3DXMATRIX TextAnimation(float alpha) const;
  // The letter animation at the letter's u, about its centre l.
  D3DXMATRIX LetterAnimation(float u, const D3DXVECTOR3& l) const;
  // The letter's u at letter time `letterTime`.
  float LetterU(std::size_t letter, float letterTime) const;
  // The bend of the letter centred at l along the arc; identity for a straight text.
  D3DXMATRIX ArcBend(const D3DXVECTOR3& l) const;

  // ---- Stored, in stored order ----
  MediaParamT<D3DXVECTOR3> position{D3DXVECTOR3(0.0f, 0.0f, 0.0f)};
  UINTSclaleTo<float> depth{0.004f, 0.001f, 0};
  MediaParamT<unsigned int> ambient{0u};
  MediaParamT<unsigned int> lightElevation{90u};
  MediaParamT<unsigned int> lightAzimuth{90u};
  MediaParamT<int> axis{0};
  MediaParamT<int> textAnimation{0};
  UINTSclaleTo<float> swing{1.0f, 0.0f, 0};
  MediaSpeedParam turnSpeed;
  MediaParamT<int> letterAnimation{0};
  MediaParamT<int> letterRepeat{0};
  MediaParamT<unsigned int> letterAmplitude{0u};
  MediaSpeedParam letterSpeed;
  UINTSclaleTo<float> letterDelay{0.001f, 0.0f, 0};
  UINTSclaleTo<float> letterPeriod{0.2f, 0.0f, 0};
  UINTSclaleTo<float> arcAngle{1.0f, 0.0f, 0};
  MediaParamT<int> arcDirection{0};

  // ---- Run-time state ----
  ComRef<ID3DXMesh> mesh;
  D3DXMATRIX world;
  D3DXMATRIX objectMatrix;
  MediaQuad bounds;
  std::uint32_t letterCount = 0;
  std::vector<MediaQuad> letterQuads;
  std::vector<D3DXMATRIX> letterMatrices;

 private:
  // The mesh block: header, then vertices, 16-bit indices and one attribute a face. A header the
  // platform cannot hold is refused and the bytes it announces are skipped.
  void ReadMesh(DS_IOF_Archive& ar);
  void SetDrawStates(IDirect3DDevice9* device) const;
};
