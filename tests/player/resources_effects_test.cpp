// Compiled effects from modules and stored records, bytes fetched from modules, and meshes.
#include <cstring>

#include "platform/d3dx9/d3dx9.h"
#include "platform/win/windows.h"
#include "player/resources/resource_tables.h"
#include "tests/player/resources_fixture.h"
#include "tools/compiled_effect.h"

namespace {

using namespace resources_test;

std::vector<BYTE> EffectBytes(float value) {
  const std::string text = "effect-text 1\nfloat Value = " + std::to_string(value) +
                           ";\ntechnique T { pass P0 { AlphaBlendEnable = FALSE; } }\n";
  return std::vector<BYTE>(text.begin(), text.end());
}

float ValueOf(ID3DXEffect* effect) {
  float v = -1.0f;
  effect->GetFloat(effect->GetParameterByName(nullptr, "Value"), &v);
  return v;
}

ULONG RefCount(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

TEST_F(StoreTest, SameEffectTwiceWithAReferenceEach) {
  const svi_string module = WriteModule("effects_module.dll", {{u"", 10, 21, EffectBytes(2.0f)}});
  const DS_HLSLEffectFile link(module, 21);
  ID3DXEffect* first = store_->GetEffect(link);
  ASSERT_NE(first, nullptr);
  const ULONG held = RefCount(first);
  ID3DXEffect* second = store_->GetEffect(link);
  EXPECT_EQ(second, first);
  EXPECT_EQ(RefCount(first), held + 1);
  EXPECT_FLOAT_EQ(ValueOf(first), 2.0f);
  second->Release();
  first->Release();
  store_->OnResetDevice();  // forwarded to the effect
}

// A captured picture given to an effect is a render target of the slide on screen: when the show leaves a slide,
// the store's effects let go of their render targets (the picture is freed with its slide), and keep their images.
TEST_F(StoreTest, LeavingASlideTakesItsTargetsFromTheEffects) {
  const std::string text = "effect-text 1\ntexture Background;\ntexture Pattern;\n"
                           "technique T { pass P0 { AlphaBlendEnable = FALSE; } }\n";
  const svi_string module =
      WriteModule("target_effects.dll", {{u"", 10, 22, std::vector<BYTE>(text.begin(), text.end())}});
  ID3DXEffect* effect = store_->GetEffect(DS_HLSLEffectFile(module, 22));
  ASSERT_NE(effect, nullptr);
  IDirect3DTexture9* target = nullptr;
  IDirect3DTexture9* image = nullptr;
  ASSERT_EQ(device_->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                                   nullptr),
            D3D_OK);
  ASSERT_EQ(device_->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &image, nullptr), D3D_OK);
  const ULONG alone = RefCount(target);
  ASSERT_EQ(effect->SetTexture("Background", target), D3D_OK);
  ASSERT_EQ(effect->SetTexture("Pattern", image), D3D_OK);
  EXPECT_EQ(RefCount(target), alone + 1);

  const int slide = 0;
  store_->OnSlideLeft(&slide);
  IDirect3DBaseTexture9* held = nullptr;
  ASSERT_EQ(effect->GetTexture("Background", &held), D3D_OK);
  EXPECT_EQ(held, nullptr);
  EXPECT_EQ(RefCount(target), alone);
  ASSERT_EQ(effect->GetTexture("Pattern", &held), D3D_OK);
  EXPECT_EQ(held, image);
  if (held) held->Release();
  effect->Release();
  image->Release();
  target->Release();
}

// The embedded project's compiled picture effect, from its stored record: valid, its pass sets the blending it
// stores (by the effect compiler's state numbers) and its pixel shader.
TEST_F(StoreTest, TheEmbeddedProjectsCompiledEffectRuns) {
  const std::vector<std::uint8_t> bytes = CompiledPictureEffect();
  StoredResource record;
  record.SetData(bytes.data(), static_cast<DWORD>(bytes.size()));
  const DS_HLSLEffectFile stored(u"no_effects_here.dll", kCompiledPictureEffectId);
  Tables().storedByteRecords[LinkKey(stored)].push_back(record);
  ID3DXEffect* effect = store_->GetEffect(stored);
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->ValidateTechnique("Blend_Normal"), D3D_OK);
  ASSERT_EQ(effect->SetTechnique("Blend_Normal"), D3D_OK);
  device_->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_MAX);
  ASSERT_EQ(effect->Begin(nullptr, 0), D3D_OK);
  ASSERT_EQ(effect->BeginPass(0), D3D_OK);
  DWORD value = 0;
  device_->GetRenderState(D3DRS_BLENDOP, &value);
  EXPECT_EQ(value, DWORD(D3DBLENDOP_ADD));
  device_->GetRenderState(D3DRS_SRCBLEND, &value);
  EXPECT_EQ(value, DWORD(D3DBLEND_SRCALPHA));
  device_->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
  EXPECT_EQ(value, DWORD(TRUE));
  IDirect3DPixelShader9* shader = nullptr;
  ASSERT_EQ(device_->GetPixelShader(&shader), D3D_OK);
  EXPECT_NE(shader, nullptr);
  if (shader) shader->Release();
  effect->EndPass();
  effect->End();
  effect->Release();
}

TEST_F(StoreTest, StoredEffectUsesTheLastRecordAndRetriesFailures) {
  // The project stored two compiled copies: the second is used (no module has the resource).
  StoredResource one, two;
  one.SetData(EffectBytes(1.0f).data(), static_cast<DWORD>(EffectBytes(1.0f).size()));
  two.SetData(EffectBytes(5.0f).data(), static_cast<DWORD>(EffectBytes(5.0f).size()));
  const DS_HLSLEffectFile stored(u"no_effects_here.dll", 30);
  auto& records = Tables().storedByteRecords[LinkKey(stored)];
  records.push_back(one);
  records.push_back(two);
  ID3DXEffect* effect = store_->GetEffect(stored);
  ASSERT_NE(effect, nullptr);
  EXPECT_FLOAT_EQ(ValueOf(effect), 5.0f);
  effect->Release();

  // Nothing stored and no module: no effect, one empty record, and no second record on the retry.
  const DS_HLSLEffectFile missing(u"no_effects_here.dll", 31);
  EXPECT_EQ(store_->GetEffect(missing), nullptr);
  EXPECT_EQ(store_->GetEffect(missing), nullptr);
  ASSERT_EQ(Tables().storedByteRecords[LinkKey(missing)].size(), 1u);
  EXPECT_EQ(Tables().storedByteRecords[LinkKey(missing)][0].size, 0u);
  EXPECT_EQ(Tables().storedByteRecords[LinkKey(missing)][0].resourceId, 31u);
}

TEST_F(StoreTest, RecordsFetchTheirBytesFromModulesDdsFirst) {
  const svi_string module = WriteModule("bytes_module.dll", {{u"DDS", 0, 4, {1, 1}},
                                                             {u"", 10, 4, {2, 2, 2}},
                                                             {u"", 10, 5, {3}}});
  struct Case {
    DWORD id;
    bool found;
    std::vector<BYTE> bytes;
  };
  const Case cases[] = {{4, true, {1, 1}}, {5, true, {3}}, {6, false, {9}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    StoredResource record;
    record.moduleName = module;
    record.resourceId = c.id;
    record.name = u"kept.x";
    record.SetData("\x09", 1);
    EXPECT_EQ(LoadStoredResourceFromModule(record), c.found);
    EXPECT_EQ(std::vector<BYTE>(record.data.get(), record.data.get() + record.size), c.bytes);
    EXPECT_EQ(record.name, u"kept.x");
  }
}

// A single triangle in the X text form.
const char kTriangle[] =
    "xof 0303txt 0032\n"
    "Mesh {\n 3;\n 0.0;0.0;0.0;,\n 1.0;0.0;0.0;,\n 0.0;2.0;0.0;;\n 1;\n 3;0,1,2;;\n}\n";

TEST_F(StoreTest, MeshesAreCachedPerStrideAndConverted) {
  const std::vector<BYTE> x(kTriangle, kTriangle + sizeof kTriangle - 1);
  const svi_string module = WriteModule("mesh_module.dll", {{u"DDS", 0, 40, x}});
  ResourceCache& cache = *store_->cache;
  StoredResource record;
  record.moduleName = module;
  record.resourceId = 40;
  for (UINT stride : {32u, 12u, 48u}) {
    SCOPED_TRACE(stride);
    MeshRecord mesh = cache.GetMesh(record, stride);
    ASSERT_NE(mesh.vertices.get(), nullptr);
    EXPECT_EQ(mesh.vertexCount, 3u);
    EXPECT_EQ(mesh.faceCount, 1u);
    D3DVERTEXBUFFER_DESC desc{};
    mesh.vertices->GetDesc(&desc);
    EXPECT_EQ(desc.Size, 3 * stride);
    void* data = nullptr;
    ASSERT_EQ(mesh.vertices->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    float third[3];
    std::memcpy(third, static_cast<BYTE*>(data) + 2 * stride, sizeof third);
    mesh.vertices->Unlock();
    EXPECT_FLOAT_EQ(third[1], 2.0f);  // positions survive the conversion
    EXPECT_GT(mesh.radius, 0.0f);
    // The same id in another module, with the same stride, is the cached mesh.
    StoredResource other = record;
    other.moduleName = u"other_" + module;
    EXPECT_EQ(cache.GetMesh(other, stride).vertices.get(), mesh.vertices.get());
  }
  // From stored bytes when the module cannot be opened; nothing for bytes that are not a mesh.
  StoredResource stored;
  stored.moduleName = u"no_mesh_module.dll";
  stored.resourceId = 41;
  stored.SetData(x.data(), static_cast<DWORD>(x.size()));
  EXPECT_EQ(cache.GetMesh(stored, 32).vertexCount, 3u);
  stored.resourceId = 42;
  stored.SetData("junk", 4);
  EXPECT_EQ(cache.GetMesh(stored, 32).vertices.get(), nullptr);
  // A record that names no module (a mesh a description stores) takes its own bytes, not the player's
  // resource of its id.
  StoredResource own;
  own.resourceId = 40;
  own.SetData(x.data(), static_cast<DWORD>(x.size()));
  EXPECT_EQ(cache.GetMesh(own, 32).vertexCount, 3u);
}

}  // namespace
