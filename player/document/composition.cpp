// How the slide renderer composes a slide's objects over its background, and the draw services the
// objects call back while they draw. Objects that read the picture drawn before them make the
// renderer draw into off-screen targets first (the pre-pass) and hand them the picture as the
// source texture; the last reading step returns to the back buffer.
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9effect.h"
#include "player/document/slide_renderer.h"
#include "player/render/device_utils.h"
#include "player/render/grid_mesh.h"
#include "player/render/render_context.h"

namespace {

void Hold(IDirect3DTexture9*& slot, IDirect3DTexture9* texture) {
  if (texture) texture->AddRef();
  SafeRelease(slot);
  slot = texture;
}

}  // namespace

MeshDraw MeshDraw::Of(const GridMesh& mesh) {
  MeshDraw d;
  d.frame = &mesh;
  d.vertexBuffer = mesh.vertices.buffer;
  d.indexBuffer = mesh.indices.buffer;
  d.vertexCount = static_cast<UINT>(mesh.vertices.vertexCount);
  d.primitiveType = mesh.primitiveType;
  d.primitiveCount = mesh.primitiveCount();
  d.indexedPrimitiveCount = static_cast<UINT>(mesh.indices.triangleCount);
  return d;
}

MeshDraw MeshDraw::Of(const QuadMeshLayer& layer) {
  MeshDraw d;
  d.frame = &layer;
  d.vertexBuffer = layer.vertexBuffer;
  d.indexBuffer = layer.indexBuffer;
  d.vertexCount = layer.vertexCount;
  d.primitiveType = layer.primitiveType;
  d.primitiveCount = layer.indexCount / 3;
  d.indexedPrimitiveCount = layer.indexCount / 3;
  return d;
}

MeshDraw MeshDraw::Of(const BackgroundQuad& quad) {
  MeshDraw d;
  d.frame = &quad;
  d.vertexBuffer = quad.vb.buffer;
  d.vertexCount = quad.vb.vertexCount;
  d.primitiveType = quad.vb.primitiveType;
  d.primitiveCount = quad.vb.primitiveCount;
  return d;
}

// ---- Pre-pass -------------------------------------------------------------------------------

void DS_2D_Light::BeginPrePass() {
  savedFitMode = RenderContext::Current() ? RenderContext::Current()->fitMode : RenderContext::kLetterbox;
  // Without targets the frame is composed on the back buffer as if no object read it.
  if (!preTargets.BeginRender()) return;
  savedDests.push_back(destQuad);
  destQuad.SetRect(0.0f, 0.0f, static_cast<float>(preTargets.width), static_cast<float>(preTargets.height));
  camera.SetViewport(destQuad, background.imageInfo, RenderContext::kRaw, false);
}

IDirect3DTexture9** DS_2D_Light::SwapPrePassTarget(bool clear) {
  const int j = (preTargets.index + 1) % 2;
  preTargets.SelectTarget(j);
  IDirect3DDevice9* device = GetPlayerDevice();
  if (clear && device) device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
  return &preTargets.Slot((j + 1) % 2);
}

IDirect3DTexture9** DS_2D_Light::EndPrePass(bool clear) {
  IDirect3DTexture9** slot = preTargets.EndRender(clear);
  if (!savedDests.empty()) {
    destQuad = savedDests.back();
    savedDests.pop_back();
  }
  camera.SetViewport(destQuad, background.imageInfo, savedFitMode, false);
  return slot;
}

void DS_2D_Light::ClosePrePass() {
  if (!preTargets.IsRendering()) return;
  IDirect3DTexture9** slot = EndPrePass(false);
  IDirect3DTexture9* picture = slot ? *slot : nullptr;
  RenderContext* context = RenderContext::Current();
  if (!picture || !context || !GetPlayerDevice()) return;
  // The picture composed so far stands in for the background.
  BackgroundQuad* quad = GetBackgroundQuad();
  if (!quad) return;
  SetContextTransforms();
  context->SetWorldTransform(quad->world);
  quad->Draw(picture);
}

void DS_2D_Light::AdvancePrePass(std::int32_t* remaining, bool nextConsumes) {
  if (PrePassHeld()) return;
  std::int32_t scratch = 0;
  std::int32_t& count = remaining ? *remaining : scratch;
  count -= 1;
  // Without an open pre-pass (no targets) the picture is already on the back buffer.
  if (preTargets.IsRendering()) {
    if (count < 1) {
      IDirect3DTexture9* prev = sourceTexture;  // our reference moves here
      sourceTexture = nullptr;
      IDirect3DTexture9** slot = EndPrePass(true);
      Hold(sourceTexture, slot ? *slot : nullptr);
      BackgroundQuad* quad = GetBackgroundQuad();
      if (!nextConsumes && GetPlayerDevice() && quad) {
        SetContextTransforms();
        if (RenderContext* context = RenderContext::Current()) context->SetWorldTransform(quad->world);
        quad->Draw(prev);
      }
      SafeRelease(prev);
    } else {
      const int j = (preTargets.index + 1) % 2;
      preTargets.SelectTarget(j);
      IDirect3DDevice9* device = GetPlayerDevice();
      if (nextConsumes && device) device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
      Hold(sourceTexture, preTargets.Slot((j + 1) % 2));
    }
  }
  if (nextConsumes)
    renderFlags |= kRenderFlagFreshTarget;
  else
    renderFlags &= ~static_cast<std::uint32_t>(kRenderFlagCapturing);
}

// ---- Composition ----------------------------------------------------------------------------

void DS_2D_Light::RenderItems(const RuntimeObjectList& objects, std::int32_t prePassCount) {
  IDirect3DDevice9* device = GetPlayerDevice();
  RenderContext* context = RenderContext::Current();
  std::int32_t count = prePassCount;
  SafeRelease(sourceTexture);
  GetBackgroundTexture(&sourceTexture);

  // Empty holders are skipped; a group lists its members in its place. The list keeps its room from frame to
  // frame, so a steady slide allocates nothing here.
  RuntimeObjectList& list = drawList;
  list.clear();
  for (const auto& holder : objects) {
    DS_ABObj* object = holder.get();
    if (object == nullptr) continue;
    if (!object->ExpandInto(list)) list.push_back(holder);
  }

  renderFlags = 0;
  bool capturing = false;
  for (std::size_t i = list.size(); i-- > 0;) {
    DS_ABObj* x = list[i].get();
    if (x == nullptr) continue;
    // Does the next object drawn read the layer drawn before it? Disabled layer readers are passed over.
    bool nextConsumes = false;
    for (std::size_t j = i; j-- > 0;) {
      DS_ABObj* other = list[j].get();
      if (other && !other->enabled && other->ReadsLayerOnly()) continue;
      nextConsumes = other ? other->ReadsLayerOnly() : false;
      break;
    }
    const bool consumes = x->ReadsLayerOnly();
    const std::int32_t steps = x->NeedsPrePass();
    if (steps == 0 && nextConsumes && !consumes) {
      if (preTargets.IsRendering()) preTargets.Swap(true);
      renderFlags |= kRenderFlagCapturing;
      capturing = true;
    } else if (capturing && !nextConsumes && consumes) {
      if (preTargets.IsRendering()) {
        IDirect3DTexture9** slot = preTargets.Swap(false);
        Hold(sourceTexture, slot ? *slot : nullptr);
      }
      renderFlags &= ~static_cast<std::uint32_t>(kRenderFlagCapturing);
      capturing = false;
    }
    if (x->enabled) {
      if (consumes) {
        AdvancePrePass(&count, nextConsumes);
        if (renderFlags & kRenderFlagLayerPremultiplied) renderFlags |= kRenderFlagPremultipliedSource;
      }
      if (context) {
        // Depth in percent: 100 moves with the background, 50 twice as far, 0 (unset) not at all.
        const float depth = x->owner ? static_cast<float>(x->owner->depth.value) : 100.0f;
        const float k = depth != 0.0f ? 100.0f / depth - 1.0f : 0.0f;
        D3DXMatrixTranslation(&context->parallaxMatrix, k * context->cameraOffset.x, k * context->cameraOffset.y,
                              k * context->cameraOffset.z);
      }
      x->Render(this, &count);
      if (!nextConsumes)
        renderFlags &= ~static_cast<std::uint32_t>(kRenderFlagLayerPremultiplied);
      else if (consumes || x->DrawsPremultiplied())
        renderFlags |= kRenderFlagLayerPremultiplied;
      else
        renderFlags &= ~static_cast<std::uint32_t>(kRenderFlagLayerPremultiplied);
      renderFlags &= ~static_cast<std::uint32_t>(kRenderFlagFreshTarget | kRenderFlagPremultipliedSource);
    }
    if (!nextConsumes) {
      SafeRelease(sourceTexture);
      GetBackgroundTexture(&sourceTexture);
    }
    if (device) {
      device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
      device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    }
  }
  // Objects that asked for more pre-pass steps than they took leave it open: end it here, unless the
  // one step left is the renderer's own.
  if (!NeedsPrePass() || count != 1) ClosePrePass();
  if (context) D3DXMatrixTranslation(&context->parallaxMatrix, 0.0f, 0.0f, 0.0f);
  renderFlags = 0;
  // The holders go with the frame: a slide left behind keeps no object alive through them.
  list.clear();
}

// ---- Draw services --------------------------------------------------------------------------

namespace {

void SetMeshWorld(const MeshDraw& mesh) {
  RenderContext* context = RenderContext::Current();
  if (!context) return;
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  context->SetWorldTransform(mesh.frame ? mesh.frame->world : identity);
}

ID3DXEffect* EffectOf(ID3DXEffect** effect) { return effect ? *effect : nullptr; }

}  // namespace

void DS_2D_Light::SetReplaceBlend() {
  IDirect3DDevice9* device = GetPlayerDevice();
  if (!device) return;
  if (renderFlags & (kRenderFlagCapturing | kRenderFlagFreshTarget)) {
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  }
  if (renderFlags & kRenderFlagPremultipliedSource) device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
}

template <class Draw>
void DS_2D_Light::RunPasses(ID3DXEffect* effect, bool blend, Draw&& draw) {
  if (!effect) return;
  UINT passes = 0;
  effect->Begin(&passes, 0);
  for (UINT p = 0; p < passes; ++p) {
    effect->BeginPass(p);
    if (blend) SetReplaceBlend();
    draw();
    effect->EndPass();
  }
  effect->End();
}

IDirect3DDevice9* DS_2D_Light::BeginMeshDraw(const MeshDraw& mesh, DWORD fvf, UINT stride) {
  IDirect3DDevice9* device = GetPlayerDevice();
  if (!device || !mesh.vertexBuffer) return nullptr;
  SetContextTransforms();
  SetMeshWorld(mesh);
  device->SetFVF(fvf);
  device->SetStreamSource(0, mesh.vertexBuffer, 0, stride);
  return device;
}

void DS_2D_Light::DrawIndexedTexMesh(const MeshDraw& mesh, ID3DXEffect** effect) {
  IDirect3DDevice9* device = BeginMeshDraw(mesh, D3DFVF_XYZ | D3DFVF_TEX1, 20);
  if (!device) return;
  device->SetIndices(mesh.indexBuffer);
  RunPasses(EffectOf(effect), false, [&] {
    device->DrawIndexedPrimitive(static_cast<D3DPRIMITIVETYPE>(mesh.primitiveType), 0, 0, mesh.vertexCount, 0,
                                 mesh.indexedPrimitiveCount);
  });
}

void DS_2D_Light::DrawTexMesh(const MeshDraw& mesh, ID3DXEffect** effect) {
  IDirect3DDevice9* device = BeginMeshDraw(mesh, D3DFVF_XYZ | D3DFVF_TEX1, 20);
  if (!device) return;
  RunPasses(EffectOf(effect), true, [&] {
    device->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(mesh.primitiveType), 0, mesh.primitiveCount);
  });
}

void DS_2D_Light::DrawQuadRange(const MeshDraw& mesh, ID3DXEffect** effect, int firstQuad, int quadCount) {
  if (firstQuad < 0 || quadCount <= 0) return;
  IDirect3DDevice9* device = BeginMeshDraw(mesh, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, 24);
  if (!device) return;
  device->SetIndices(mesh.indexBuffer);
  auto draw = [&] {
    device->DrawIndexedPrimitive(static_cast<D3DPRIMITIVETYPE>(mesh.primitiveType), 0, 0, mesh.vertexCount,
                                 static_cast<UINT>(6 * firstQuad), static_cast<UINT>(2 * quadCount));
  };
  if (ID3DXEffect* e = EffectOf(effect)) {
    RunPasses(e, false, draw);
    return;
  }
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  draw();
}

void DS_2D_Light::DrawIndexedColorTexMesh(const MeshDraw& mesh, ID3DXEffect** effect) {
  IDirect3DDevice9* device = BeginMeshDraw(mesh, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, 24);
  if (!device) return;
  device->SetIndices(mesh.indexBuffer);
  RunPasses(EffectOf(effect), false, [&] {
    device->DrawIndexedPrimitive(static_cast<D3DPRIMITIVETYPE>(mesh.primitiveType), 0, 0, mesh.vertexCount, 0,
                                 mesh.indexedPrimitiveCount);
  });
}

void DS_2D_Light::DrawMeshTechnique(const MeshDraw& mesh, ID3DXEffect** effect, const char* technique,
                                    int primitiveCount) {
  IDirect3DDevice9* device = GetPlayerDevice();
  ID3DXEffect* e = EffectOf(effect);
  if (!device || !mesh.vertexBuffer || !e || primitiveCount <= 0) return;
  SetContextTransforms();
  SetMeshWorld(mesh);
  e->SetTechnique(technique);
  device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  device->SetStreamSource(0, mesh.vertexBuffer, 0, 24);
  RunPasses(e, true, [&] {
    device->SetIndices(mesh.indexBuffer);
    device->DrawIndexedPrimitive(static_cast<D3DPRIMITIVETYPE>(mesh.primitiveType), 0, 0, mesh.vertexCount, 0,
                                 static_cast<UINT>(primitiveCount));
  });
}

namespace {

void DrawInstances(IDirect3DDevice9* device, const InstancedMesh& mesh, bool flip) {
  RenderContext* context = RenderContext::Current();
  for (const InstancedMesh::Instance& instance : mesh.instances) {
    if (!instance.frame) continue;
    if (context) context->SetWorldTransform(instance.frame->world);
    const bool ccw = instance.mirrored != flip;
    device->SetRenderState(D3DRS_CULLMODE, ccw ? D3DCULL_CCW : D3DCULL_CW);
    device->DrawIndexedPrimitive(static_cast<D3DPRIMITIVETYPE>(mesh.mesh.primitiveType), 0, 0, mesh.mesh.vertexCount,
                                 0, mesh.mesh.indexedPrimitiveCount);
  }
}

void SetInstancedStreams(IDirect3DDevice9* device, const InstancedMesh& mesh) {
  device->SetTexture(0, mesh.texture);
  device->SetIndices(mesh.mesh.indexBuffer);
  device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
  device->SetStreamSource(0, mesh.mesh.vertexBuffer, 0, 32);
}

}  // namespace

void DS_2D_Light::DrawMeshInstances(const InstancedMesh& mesh) {
  IDirect3DDevice9* device = GetPlayerDevice();
  if (!device || !mesh.mesh.vertexBuffer) return;
  SetContextTransforms();
  SetInstancedStreams(device, mesh);
  if (mesh.twoSided) device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  DrawInstances(device, mesh, false);
  if (mesh.twoSided) DrawInstances(device, mesh, true);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

void DS_2D_Light::DrawMeshTwoSided(const InstancedMesh& mesh) {
  IDirect3DDevice9* device = GetPlayerDevice();
  if (!device || !mesh.mesh.vertexBuffer) return;
  SetContextTransforms();
  SetInstancedStreams(device, mesh);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  RenderContext* context = RenderContext::Current();
  for (const InstancedMesh::Instance& instance : mesh.instances) {
    if (!instance.frame) continue;
    if (context) context->SetWorldTransform(instance.frame->world);
    for (D3DCULL cull : {D3DCULL_CCW, D3DCULL_CW}) {
      device->SetRenderState(D3DRS_CULLMODE, cull);
      device->DrawIndexedPrimitive(static_cast<D3DPRIMITIVETYPE>(mesh.mesh.primitiveType), 0, 0,
                                   mesh.mesh.vertexCount, 0, mesh.mesh.indexedPrimitiveCount);
    }
  }
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

void DS_2D_Light::DrawSpriteArray(DS_SpriteArrayObj* sprites) {
  IDirect3DDevice9* device = GetPlayerDevice();
  if (!device || !sprites) return;
  const MeshDraw mesh = sprites->GeometryMesh();
  if (!mesh.vertexBuffer) return;
  const std::int32_t count = sprites->SpriteCount();
  if (count <= 0) return;
  IDirect3DTexture9* glow = sprites->GlowTexture();
  const std::int32_t blendMode = sprites->BlendMode();
  SetContextTransforms();
  SetMeshWorld(mesh);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetRenderState(D3DRS_DESTBLEND, (!glow && blendMode != 0) ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
  SetReplaceBlend();
  device->SetTexture(0, sprites->CurrentFrameTexture());
  device->SetIndices(mesh.indexBuffer);
  device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  device->SetStreamSource(0, mesh.vertexBuffer, 0, 24);
  const UINT primitives = 2u * static_cast<UINT>(count);
  device->DrawIndexedPrimitive(static_cast<D3DPRIMITIVETYPE>(mesh.primitiveType), 0, 0, mesh.vertexCount, 0,
                               primitives);
  if (glow) {
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTexture(0, glow);
    if (blendMode == 1) device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device->DrawIndexedPrimitive(static_cast<D3DPRIMITIVETYPE>(mesh.primitiveType), 0, 0, mesh.vertexCount, 0,
                                 primitives);
  }
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

void DS_2D_Light::DrawPreparedMesh(PreparedMesh* mesh, const RenderPass* pass) {
  IDirect3DDevice9* device = GetPlayerDevice();
  if (!device || !mesh) return;
  SetContextTransforms();
  mesh->Prepare(pass);
  if (!mesh->mesh.vertexBuffer) return;
  device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
  device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetTexture(0, mesh->texture);
  device->SetIndices(mesh->mesh.indexBuffer);
  device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
  device->SetStreamSource(0, mesh->mesh.vertexBuffer, 0, 20);
  device->DrawIndexedPrimitive(static_cast<D3DPRIMITIVETYPE>(mesh->mesh.primitiveType), 0, 0, mesh->mesh.vertexCount,
                               0, mesh->mesh.indexedPrimitiveCount);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
}
