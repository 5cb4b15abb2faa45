#include "slide_renderers/matrix_code.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/d3d9/d3d9.h"
#include "player/render/render.h"
#include "player/resources/resources.h"

namespace {

constexpr std::uint32_t kVersion = 3;
constexpr int kLuminanceSize = 256;

std::uint32_t CanvasWidth() { return GetDocCanvas().width; }
std::uint32_t CanvasHeight() { return GetDocCanvas().height; }

}  // namespace

DS_MatrixCodeLight::DS_MatrixCodeLight() : meshes(1), random([] { return std::rand(); }) {}

DS_MatrixCodeLight::~DS_MatrixCodeLight() = default;

bool DS_MatrixCodeLight::Write(DS_IOF_Archive& ar) const {
  ar.WriteWString(u"DS_MatrixCodeLight");
  ar.WriteInt32(kVersion);
  ar.WriteUInt32(cellSize.value);
  ar.WriteUInt32(speed.value);
  ar.WriteUInt32(mutatingCells.value);
  ar.WriteInt32(flashes.value);
  ar.WriteInt32(colorMode.value);
  ar.WriteInt32(dropMode.value);
  ar.WriteUInt32(glyphColor.value);
  ar.WriteUInt32(highlightColor.value);
  ar.WriteUInt32(transparency.value);
  WriteFileLink(ar, glyphImage);
  ar.WriteInt32(inFront.value);
  return WriteBaseBlock(ar);
}

void DS_MatrixCodeLight::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ar.ReadUInt32(cellSize.value);
  ar.ReadUInt32(speed.value);
  ar.ReadUInt32(mutatingCells.value);
  ar.ReadInt32(flashes.value);
  ar.ReadInt32(colorMode.value);
  ar.ReadInt32(dropMode.value);
  ar.ReadDWord(glyphColor.value);
  ar.ReadDWord(highlightColor.value);
  ReadSet(ar, transparency);
  if (version > 1) ReadImageFileLink(ar, glyphImage);
  if (version > 2) ar.ReadInt32(inFront.value);
  ReadBaseBlock(ar);
}

// ---- Device objects -------------------------------------------------------------------------

void DS_MatrixCodeLight::CreateDeviceObjects() {
  DS_2D_Light::CreateDeviceObjects();
  QuadVerts unit;
  unit.SetRect(0.0f, 0.0f, 1.0f, 1.0f);
  SetViewportRect(unit);
  TextureInfo glyphs;
  if (DS_DocResManager* store = CurrentDocStore()) glyphs = store->GetLinkTexture(glyphImage).First();
  settings.glyphCount = GlyphCountFor(glyphs.width, glyphs.height, settings.glyphCount);
  glyphTexture = ComRef<IDirect3DTexture9>(glyphs.texture);
  ApplySettings();
  RebuildRain();
  RebuildMeshes();
  RebuildLuminanceMap();
}

std::int32_t DS_MatrixCodeLight::GlyphCountFor(UINT width, UINT height, std::int32_t previous) {
  // An image without width (no texture) keeps the previous glyph count; a cell word holds 8 bits of glyph.
  if (width == 0) return previous;
  return static_cast<std::int32_t>(std::min<UINT>(height / width + 2, 255u));
}

void DS_MatrixCodeLight::ApplySettings() {
  settings.cellSize = cellSize.value == 0 ? 1 : static_cast<std::int32_t>(std::min(cellSize.value, 1u << 30));
  settings.speed = static_cast<std::int32_t>(std::clamp(speed.value, 1u, 100u));
  settings.mutatingCount = static_cast<std::int32_t>(std::min(mutatingCells.value, 1u << 30));
  settings.flashes = flashes.value;
  settings.dropMode = dropMode.value;
}

void DS_MatrixCodeLight::SetDeviceStates() {
  DS_2D_Light::SetDeviceStates();
  if (IDirect3DDevice9* device = GetPlayerDevice()) {
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  }
}

void DS_MatrixCodeLight::RebuildRain() {
  cursor.reset();
  rain = std::make_unique<GlyphRain>(settings, CanvasWidth(), CanvasHeight(), random);
  cursor = std::make_unique<GlyphCursor>(rain.get());
  rain->PickMutatingCells();
}

void DS_MatrixCodeLight::RebuildMeshes() {
  capacity = rain ? static_cast<std::int64_t>(rain->columns) * rain->rows : 0;
  const std::size_t count = static_cast<std::size_t>((capacity + kQuadsPerMesh - 1) / kQuadsPerMesh);
  meshes.resize(std::max<std::size_t>(count, 1));
  for (std::size_t k = 0; k < meshes.size(); ++k) {
    const std::int64_t quads = std::min(capacity - static_cast<std::int64_t>(k) * kQuadsPerMesh, kQuadsPerMesh);
    if (quads > 0 && GetPlayerDevice()) QuadBatch::Allocate(&meshes[k], static_cast<UINT>(quads));
  }
}

void DS_MatrixCodeLight::RebuildLuminanceMap() {
  if (colorMode.value == 0) {
    luminance.clear();
    return;
  }
  if (colorMode.value != 1) return;
  luminance.clear();
  // Without a background texture there is nothing to read: glyphs then keep full brightness.
  ComRef<IDirect3DTexture9> copy;
  CopyTexture(background.imageInfo.texture, copy.out(), kLuminanceSize, kLuminanceSize, D3DFMT_R8G8B8);
  D3DLOCKED_RECT locked{};
  if (!copy || FAILED(copy->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)) || !locked.pBits) return;
  luminance.resize(kLuminanceSize * kLuminanceSize);
  for (int y = 0; y < kLuminanceSize; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(locked.pBits) + static_cast<std::ptrdiff_t>(y) * locked.Pitch;
    for (int x = 0; x < kLuminanceSize; ++x) {
      const std::uint8_t* p = row + 4 * x;
      luminance[static_cast<std::size_t>(y * kLuminanceSize + x)] =
          0.299f * p[2] / 255.0f + 0.587f * p[1] / 255.0f + 0.114f * p[0] / 255.0f;
    }
  }
  copy->UnlockRect(0);
}

void DS_MatrixCodeLight::SetMode(int fitMode) {
  DS_2D_Light::SetMode(fitMode);
  RebuildRain();
  RebuildMeshes();
}

void DS_MatrixCodeLight::OnImageChanged() {
  DS_2D_Light::OnImageChanged();
  RebuildLuminanceMap();
  RebuildRain();
  RebuildMeshes();
}

// ---- Per frame ------------------------------------------------------------------------------

D3DCOLOR DS_MatrixCodeLight::QuadColor(const GlyphQuad& quad) const {
  // Above 100 % the brightness would turn negative and wrap the alpha byte.
  const float brightness = std::max(transparency.scaled, 0.0f);
  float b = quad.kind == 0 ? brightness * 0.5f : brightness;
  if (colorMode.value == 1 && quad.kind != 2 && !luminance.empty() && rain) {
    const int ly = std::min(kLuminanceSize * quad.row / rain->rows, kLuminanceSize - 1);
    const int lx = std::min(kLuminanceSize * quad.column / rain->columns, kLuminanceSize - 1);
    b = luminance[static_cast<std::size_t>(ly * kLuminanceSize + lx)] * brightness;
  } else if (colorMode.value == 1 && quad.kind != 2) {
    b = brightness;
  }
  const COLORREF c = quad.kind == 2 ? highlightColor.value : glyphColor.value;
  const std::uint32_t alpha = static_cast<std::uint32_t>(static_cast<std::int32_t>(b * 255.0f)) & 0xFFu;
  const D3DCOLOR color = (alpha << 24) | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
  return color & quad.colorMask;
}

void DS_MatrixCodeLight::StepRain() {
  camera.Update(time);
  if (!rain || !cursor) return;
  cursor->Reset();
  rain->StepColumns(cursor->previousCount, capacity);
  rain->SpawnDrops();
  std::vector<QuadMeshLayer::Vertex*>& locked = lockedMeshes;
  locked.assign(meshes.size(), nullptr);
  for (std::size_t k = 0; k < meshes.size(); ++k) {
    void* data = nullptr;
    if (meshes[k].vertexBuffer && SUCCEEDED(meshes[k].vertexBuffer->Lock(0, 0, &data, 0)))
      locked[k] = static_cast<QuadMeshLayer::Vertex*>(data);
  }
  GlyphQuad quad;
  for (std::int64_t i = 0; i < capacity; ++i) {
    cursor->Next(quad);
    const auto k = static_cast<std::size_t>(i / kQuadsPerMesh);
    QuadMeshLayer::Vertex* v = locked[k];
    // A mesh that could not be made whole holds fewer quads than the grid asks of it.
    if (!v || static_cast<UINT>(4 * (i % kQuadsPerMesh)) + 4 > meshes[k].vertexCount) continue;
    v += 4 * (i % kQuadsPerMesh);
    const D3DCOLOR color = QuadColor(quad);
    const float l = quad.x - quad.halfWidth, r = quad.x + quad.halfWidth;
    const float t = quad.y - quad.halfHeight, b = quad.y + quad.halfHeight;
    v[0] = {l, b, quad.z, color, quad.uLeft, quad.vBottom};
    v[1] = {l, t, quad.z, color, quad.uLeft, quad.vTop};
    v[2] = {r, b, quad.z, color, quad.uRight, quad.vBottom};
    v[3] = {r, t, quad.z, color, quad.uRight, quad.vTop};
  }
  for (std::size_t k = 0; k < meshes.size(); ++k)
    if (locked[k]) meshes[k].vertexBuffer->Unlock();
}

void DS_MatrixCodeLight::DrawGlyphs() {
  IDirect3DDevice9* device = GetPlayerDevice();
  RenderContext* context = RenderContext::Current();
  if (!device || !context) return;
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  SetContextTransforms();
  context->SetWorldTransform(background.world);
  std::int64_t left = capacity;
  for (QuadMeshLayer& mesh : meshes) {
    const auto wanted = static_cast<UINT>(std::min(left, kQuadsPerMesh));
    left -= wanted;
    const UINT quads = std::min(wanted, mesh.vertexCount / 4);
    if (!mesh.vertexBuffer || !mesh.indexBuffer || quads == 0) continue;
    device->SetTexture(0, glyphTexture.get());
    device->SetIndices(mesh.indexBuffer);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    device->SetStreamSource(0, mesh.vertexBuffer, 0, sizeof(QuadMeshLayer::Vertex));
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4 * quads, 0, 2 * quads);
  }
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

void DS_MatrixCodeLight::RenderBackground(const RenderPass* pass) {
  StepRain();
  if (colorMode.value == 0) {
    DS_2D_Light::RenderBackground(pass);
  } else if (colorMode.value == 1) {
    if (IDirect3DDevice9* device = GetPlayerDevice()) device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
  }
  if (inFront.value == 0) DrawGlyphs();
}

void DS_MatrixCodeLight::RenderFinal(const RenderPass* pass) {
  if (inFront.value == 1) DrawGlyphs();
  DS_2D_Light::RenderFinal(pass);
}

void DS_MatrixCodeLight::DrawTexturedQuad(ScreenQuad* quad) {
  DS_2D_Light::DrawTexturedQuad(quad);
  if (IDirect3DDevice9* device = GetPlayerDevice()) device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
}
