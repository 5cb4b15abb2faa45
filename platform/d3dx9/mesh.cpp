// ID3DXMesh over system-memory vertex, index and attribute arrays.
#include "platform/d3dx9/mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "platform/d3dx9/com_object.h"

namespace d3dx {

bool LayoutOf(DWORD fvf, FvfLayout* l) {
  *l = FvfLayout{};
  UINT off = 0;
  const DWORD pos = fvf & D3DFVF_POSITION_MASK;
  int weights = 0;
  switch (pos) {
    case D3DFVF_XYZ: l->positionSize = 12; break;
    case D3DFVF_XYZRHW: case D3DFVF_XYZW: l->positionSize = 16; break;
    case D3DFVF_XYZB1: case D3DFVF_XYZB2: case D3DFVF_XYZB3: case D3DFVF_XYZB4: case D3DFVF_XYZB5:
      l->positionSize = 12;
      weights = static_cast<int>((pos - D3DFVF_XYZ) / 2);
      break;
    default: return false;
  }
  l->position = 0;
  off = l->positionSize + 4 * weights;
  if (fvf & D3DFVF_NORMAL) l->normal = static_cast<int>(off), off += 12;
  if (fvf & D3DFVF_PSIZE) l->psize = static_cast<int>(off), off += 4;
  if (fvf & D3DFVF_DIFFUSE) l->diffuse = static_cast<int>(off), off += 4;
  if (fvf & D3DFVF_SPECULAR) l->specular = static_cast<int>(off), off += 4;
  const UINT sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  if (sets > 8) return false;
  for (UINT i = 0; i < sets; ++i) {
    static const int kFloats[4] = {2, 3, 4, 1};  // by the two format bits of the set
    l->texcoord[i] = static_cast<int>(off);
    l->texcoordSize[i] = kFloats[(fvf >> (16 + 2 * i)) & 3] * 4;
    off += l->texcoordSize[i];
  }
  l->stride = off;
  return true;
}

namespace {

constexpr DWORD kNoFace = 0xFFFFFFFF;
// Bound on the bytes a mesh may hold, far above any real mesh.
constexpr size_t kMaxMeshBytes = size_t{256} << 20;

class Mesh final : public ComObject<ID3DXMesh> {
 public:
  Mesh(IDirect3DDevice9* device, DWORD options, DWORD fvf, const FvfLayout& layout, DWORD faces, DWORD vertices)
      : options_(options), fvf_(fvf), layout_(layout), faces_(faces), vertices_(vertices),
        vertexData_(static_cast<size_t>(vertices) * layout.stride), indexData_(static_cast<size_t>(faces) * 3 * IndexSize()),
        attributes_(faces, 0) {
    device_ = Ref<IDirect3DDevice9>::Share(device);
  }

  HRESULT DrawSubset(DWORD attribId) override {
    const BYTE* indices = nullptr;
    DWORD count = 0;
    std::vector<BYTE> gathered;
    if (!table_.empty()) {
      for (const auto& r : table_) {
        if (r.AttribId != attribId) continue;
        indices = indexData_.data() + static_cast<size_t>(r.FaceStart) * 3 * IndexSize();
        count = r.FaceCount;
        // With an attribute table a subset is one range of the device's copy: nothing is sent again.
        if (count != 0 && UploadToDevice()) {
          HRESULT hr = device_->SetFVF(fvf_);
          if (SUCCEEDED(hr)) hr = device_->SetStreamSource(0, deviceVertices_.get(), 0, layout_.stride);
          if (SUCCEEDED(hr)) hr = device_->SetIndices(deviceIndices_.get());
          if (FAILED(hr)) return hr;
          return device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, vertices_, r.FaceStart * 3, count);
        }
        break;
      }
    } else {
      const size_t faceBytes = 3 * IndexSize();
      for (DWORD f = 0; f < faces_; ++f)
        if (attributes_[f] == attribId)
          gathered.insert(gathered.end(), indexData_.begin() + f * faceBytes, indexData_.begin() + (f + 1) * faceBytes);
      indices = gathered.data();
      count = static_cast<DWORD>(gathered.size() / faceBytes);
    }
    if (count == 0) return S_OK;
    HRESULT hr = device_->SetFVF(fvf_);
    if (FAILED(hr)) return hr;
    return device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, vertices_, count, indices,
                                           Is32() ? D3DFMT_INDEX32 : D3DFMT_INDEX16, vertexData_.data(), layout_.stride);
  }

  DWORD GetNumFaces() override { return faces_; }
  DWORD GetNumVertices() override { return vertices_; }
  DWORD GetFVF() override { return fvf_; }
  DWORD GetNumBytesPerVertex() override { return layout_.stride; }
  DWORD GetOptions() override { return options_; }
  HRESULT GetDevice(IDirect3DDevice9** device) override {
    if (!device) return D3DERR_INVALIDCALL;
    device_->AddRef();
    *device = device_.get();
    return S_OK;
  }

  HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device, ID3DXMesh** clone) override {
    if (!clone) return D3DERR_INVALIDCALL;
    *clone = nullptr;
    Ref<ID3DXMesh> out;
    HRESULT hr = CreateMesh(faces_, vertices_, options, fvf, device ? device : device_.get(), out.out());
    if (FAILED(hr)) return hr;
    auto* m = static_cast<Mesh*>(out.get());
    CopyVertices(*m);
    for (size_t i = 0; i < static_cast<size_t>(faces_) * 3; ++i) m->SetIndex(i, Index(i));
    m->attributes_ = attributes_;
    m->table_ = table_;
    *clone = out.detach();
    return S_OK;
  }

  // A lock for writing makes the device's copy stale; it is sent again at the next draw.
  HRESULT LockVertexBuffer(DWORD flags, void** data) override {
    if ((flags & D3DLOCK_READONLY) == 0) deviceStale_ = true;
    return Hand(vertexData_.data(), data);
  }
  HRESULT UnlockVertexBuffer() override { return S_OK; }
  HRESULT LockIndexBuffer(DWORD flags, void** data) override {
    if ((flags & D3DLOCK_READONLY) == 0) deviceStale_ = true;
    return Hand(indexData_.data(), data);
  }
  HRESULT UnlockIndexBuffer() override { return S_OK; }
  HRESULT LockAttributeBuffer(DWORD, DWORD** data) override {
    if (!data) return D3DERR_INVALIDCALL;
    *data = attributes_.data();
    return S_OK;
  }
  // Attributes may have changed: subsets are found by scanning until the next optimisation.
  HRESULT UnlockAttributeBuffer() override {
    table_.clear();
    return S_OK;
  }

  HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) override {
    if (!size) return D3DERR_INVALIDCALL;
    if (table) std::copy_n(table_.begin(), std::min<size_t>(*size, table_.size()), table);
    *size = static_cast<DWORD>(table_.size());
    return S_OK;
  }

  HRESULT SetAttributeTable(const D3DXATTRIBUTERANGE* table, DWORD size) override {
    if (!table && size) return D3DERR_INVALIDCALL;
    for (DWORD i = 0; i < size; ++i)
      if (table[i].FaceStart > faces_ || table[i].FaceCount > faces_ - table[i].FaceStart) return D3DERR_INVALIDCALL;
    table_.assign(table, table + size);
    return S_OK;
  }

  HRESULT GenerateAdjacency(float epsilon, DWORD* adjacency) override {
    if (!adjacency) return D3DERR_INVALIDCALL;
    const std::vector<DWORD> rep = PointReps(epsilon);
    std::unordered_multimap<std::uint64_t, DWORD> edges;  // (from, to) -> face * 3 + edge
    auto key = [](DWORD a, DWORD b) { return (static_cast<std::uint64_t>(a) << 32) | b; };
    for (DWORD f = 0; f < faces_; ++f)
      for (int e = 0; e < 3; ++e) edges.emplace(key(rep[Index(f * 3 + e)], rep[Index(f * 3 + (e + 1) % 3)]), f * 3 + e);
    for (DWORD f = 0; f < faces_; ++f) {
      for (int e = 0; e < 3; ++e) {
        DWORD found = kNoFace;
        const DWORD a = rep[Index(f * 3 + e)], b = rep[Index(f * 3 + (e + 1) % 3)];
        auto range = edges.equal_range(key(b, a));  // a neighbour walks the shared edge the other way
        for (auto it = range.first; it != range.second; ++it)
          if (it->second / 3 != f) {
            found = it->second / 3;
            break;
          }
        adjacency[f * 3 + e] = a == b ? kNoFace : found;
      }
    }
    return S_OK;
  }

  HRESULT OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                          ID3DXBuffer** vertexRemap) override {
    deviceStale_ = true;
    // Faces: grouped by attribute (vertex-cache and strip orders imply it), order kept within a group.
    std::vector<DWORD> order(faces_);
    std::iota(order.begin(), order.end(), 0);
    const bool sort = flags & (D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER);
    if (sort) std::stable_sort(order.begin(), order.end(), [&](DWORD a, DWORD b) { return attributes_[a] < attributes_[b]; });
    // Vertices: unused ones dropped when compacting.
    std::vector<DWORD> newOfOld(vertices_), oldOfNew;
    if (flags & D3DXMESHOPT_COMPACT) {
      std::vector<bool> used(vertices_, false);
      for (size_t i = 0; i < static_cast<size_t>(faces_) * 3; ++i) used[Index(i)] = true;
      for (DWORD v = 0; v < vertices_; ++v)
        if (used[v]) newOfOld[v] = static_cast<DWORD>(oldOfNew.size()), oldOfNew.push_back(v);
    } else {
      oldOfNew.resize(vertices_);
      std::iota(oldOfNew.begin(), oldOfNew.end(), 0);
      newOfOld = oldOfNew;
    }
    if (vertexRemap) {
      HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(std::max<size_t>(1, oldOfNew.size()) * sizeof(DWORD)), vertexRemap);
      if (FAILED(hr)) return hr;
      if (!oldOfNew.empty()) std::memcpy((*vertexRemap)->GetBufferPointer(), oldOfNew.data(), oldOfNew.size() * sizeof(DWORD));
    }
    std::vector<DWORD> newFaceOfOld(faces_);
    for (DWORD n = 0; n < faces_; ++n) newFaceOfOld[order[n]] = n;

    std::vector<DWORD> oldIndices(static_cast<size_t>(faces_) * 3);
    for (size_t i = 0; i < oldIndices.size(); ++i) oldIndices[i] = Index(i);
    const std::vector<DWORD> oldAttributes = attributes_;
    std::vector<BYTE> oldVertices = vertexData_;
    vertexData_.assign(oldOfNew.size() * layout_.stride, 0);
    for (size_t n = 0; n < oldOfNew.size(); ++n)
      std::memcpy(&vertexData_[n * layout_.stride], &oldVertices[oldOfNew[n] * layout_.stride], layout_.stride);
    vertices_ = static_cast<DWORD>(oldOfNew.size());
    for (DWORD n = 0; n < faces_; ++n) {
      attributes_[n] = oldAttributes[order[n]];
      for (int c = 0; c < 3; ++c) SetIndex(n * 3 + c, newOfOld[oldIndices[order[n] * 3 + c]]);
    }
    if (faceRemap) std::copy(order.begin(), order.end(), faceRemap);
    if (sort) BuildTable();
    else table_.clear();
    if (adjacencyOut) {
      if (adjacencyIn) {
        std::vector<DWORD> in(adjacencyIn, adjacencyIn + static_cast<size_t>(faces_) * 3);
        for (DWORD n = 0; n < faces_; ++n)
          for (int e = 0; e < 3; ++e) {
            const DWORD old = in[order[n] * 3 + e];
            adjacencyOut[n * 3 + e] = old < faces_ ? newFaceOfOld[old] : kNoFace;
          }
      } else {
        GenerateAdjacency(0.0f, adjacencyOut);
      }
    }
    return S_OK;
  }

  bool Is32() const { return options_ & D3DXMESH_32BIT; }
  size_t IndexSize() const { return Is32() ? 4 : 2; }
  DWORD Index(size_t i) const {
    if (Is32()) {
      DWORD v;
      std::memcpy(&v, &indexData_[i * 4], 4);
      return v;
    }
    return indexData_[i * 2] | (indexData_[i * 2 + 1] << 8);
  }
  void SetIndex(size_t i, DWORD v) {
    if (Is32()) std::memcpy(&indexData_[i * 4], &v, 4);
    else indexData_[i * 2] = BYTE(v), indexData_[i * 2 + 1] = BYTE(v >> 8);
  }

 private:
  // The vertices and indices as managed device buffers, made or refilled when stale; false when the device
  // cannot hold them (the caller then draws from memory).
  bool UploadToDevice() {
    if (!deviceStale_ && deviceVertices_ && deviceIndices_) return true;
    const UINT vertexBytes = static_cast<UINT>(vertexData_.size());
    const UINT indexBytes = static_cast<UINT>(indexData_.size());
    if (vertexBytes == 0 || indexBytes == 0) return false;
    if (!deviceVertices_ &&
        FAILED(device_->CreateVertexBuffer(vertexBytes, D3DUSAGE_WRITEONLY, fvf_, D3DPOOL_MANAGED,
                                           deviceVertices_.out(), nullptr)))
      return false;
    if (!deviceIndices_ &&
        FAILED(device_->CreateIndexBuffer(indexBytes, D3DUSAGE_WRITEONLY, Is32() ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                                          D3DPOOL_MANAGED, deviceIndices_.out(), nullptr)))
      return false;
    void* at = nullptr;
    if (FAILED(deviceVertices_->Lock(0, 0, &at, 0)) || at == nullptr) return false;
    std::memcpy(at, vertexData_.data(), vertexBytes);
    deviceVertices_->Unlock();
    if (FAILED(deviceIndices_->Lock(0, 0, &at, 0)) || at == nullptr) return false;
    std::memcpy(at, indexData_.data(), indexBytes);
    deviceIndices_->Unlock();
    deviceStale_ = false;
    return true;
  }

  static HRESULT Hand(void* p, void** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = p;
    return S_OK;
  }

  const float* Position(DWORD v) const { return reinterpret_cast<const float*>(&vertexData_[v * layout_.stride]); }

  // The first vertex at each vertex's position (within epsilon).
  std::vector<DWORD> PointReps(float epsilon) const {
    std::vector<DWORD> rep(vertices_), byX(vertices_);
    std::iota(rep.begin(), rep.end(), 0);
    std::iota(byX.begin(), byX.end(), 0);
    std::sort(byX.begin(), byX.end(), [&](DWORD a, DWORD b) { return Position(a)[0] < Position(b)[0] || (Position(a)[0] == Position(b)[0] && a < b); });
    for (size_t i = 0; i < byX.size(); ++i) {
      const float* p = Position(byX[i]);
      for (size_t j = i + 1; j < byX.size() && Position(byX[j])[0] - p[0] <= epsilon; ++j) {
        const float* q = Position(byX[j]);
        if (std::fabs(q[1] - p[1]) <= epsilon && std::fabs(q[2] - p[2]) <= epsilon) {
          const DWORD r = std::min(rep[byX[i]], rep[byX[j]]);
          rep[byX[i]] = rep[byX[j]] = r;
        }
      }
    }
    for (DWORD v = 0; v < vertices_; ++v) rep[v] = rep[rep[v]];
    return rep;
  }

  void BuildTable() {
    table_.clear();
    for (DWORD f = 0; f < faces_; ++f) {
      if (table_.empty() || table_.back().AttribId != attributes_[f])
        table_.push_back({attributes_[f], f, 0, vertices_, 0});
      D3DXATTRIBUTERANGE& r = table_.back();
      ++r.FaceCount;
      for (int c = 0; c < 3; ++c) {
        const DWORD v = Index(f * 3 + c);
        const DWORD end = std::max(r.VertexStart + r.VertexCount, v + 1);
        r.VertexStart = std::min(r.VertexStart, v);
        r.VertexCount = end - r.VertexStart;
      }
    }
  }

  void CopyVertices(Mesh& to) const {
    const FvfLayout& a = layout_;
    const FvfLayout& b = to.layout_;
    auto copy = [&](int from, int into, int size) {
      if (from < 0 || into < 0) return;
      for (DWORD v = 0; v < vertices_; ++v)
        std::memcpy(&to.vertexData_[v * b.stride + into], &vertexData_[v * a.stride + from], size);
    };
    copy(a.position, b.position, std::min(a.positionSize, b.positionSize));
    copy(a.normal, b.normal, 12);
    copy(a.psize, b.psize, 4);
    copy(a.diffuse, b.diffuse, 4);
    copy(a.specular, b.specular, 4);
    for (int i = 0; i < 8; ++i) copy(a.texcoord[i], b.texcoord[i], std::min(a.texcoordSize[i], b.texcoordSize[i]));
  }

  Ref<IDirect3DDevice9> device_;
  DWORD options_, fvf_;
  FvfLayout layout_;
  DWORD faces_, vertices_;
  std::vector<BYTE> vertexData_, indexData_;
  std::vector<DWORD> attributes_;
  std::vector<D3DXATTRIBUTERANGE> table_;
  Ref<IDirect3DVertexBuffer9> deviceVertices_;
  Ref<IDirect3DIndexBuffer9> deviceIndices_;
  bool deviceStale_ = true;
};

}  // namespace

HRESULT CreateMesh(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice9* device,
                   ID3DXMesh** mesh) {
  if (!mesh) return D3DERR_INVALIDCALL;
  *mesh = nullptr;
  FvfLayout layout;
  if (!device || numFaces == 0 || numVertices == 0 || !LayoutOf(fvf, &layout)) return D3DERR_INVALIDCALL;
  if (!(options & D3DXMESH_32BIT) && numVertices > 0xFFFF) return D3DERR_INVALIDCALL;
  if (static_cast<size_t>(numVertices) * layout.stride > kMaxMeshBytes || static_cast<size_t>(numFaces) * 12 > kMaxMeshBytes)
    return E_OUTOFMEMORY;
  try {
    *mesh = new Mesh(device, options, fvf, layout, numFaces, numVertices);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

}  // namespace d3dx

UINT D3DXGetFVFVertexSize(DWORD fvf) {
  d3dx::FvfLayout layout;
  return d3dx::LayoutOf(fvf, &layout) ? layout.stride : 0;
}

HRESULT D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice9* device,
                          ID3DXMesh** mesh) {
  return d3dx::CreateMesh(numFaces, numVertices, options, fvf, device, mesh);
}

HRESULT D3DXComputeNormals(ID3DXBaseMesh* mesh, const DWORD* /*adjacency*/) {
  d3dx::FvfLayout layout;
  if (!mesh || !d3dx::LayoutOf(mesh->GetFVF(), &layout) || layout.normal < 0) return D3DERR_INVALIDCALL;
  BYTE* vertices = nullptr;
  void* indexData = nullptr;
  HRESULT hr = mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&vertices));
  if (FAILED(hr)) return hr;
  if (FAILED(hr = mesh->LockIndexBuffer(D3DLOCK_READONLY, &indexData))) {
    mesh->UnlockVertexBuffer();
    return hr;
  }
  const bool wide = mesh->GetOptions() & D3DXMESH_32BIT;
  const DWORD nv = mesh->GetNumVertices(), nf = mesh->GetNumFaces();
  auto index = [&](size_t i) -> DWORD {
    return wide ? static_cast<const DWORD*>(indexData)[i] : static_cast<const WORD*>(indexData)[i];
  };
  auto pos = [&](DWORD v) { return D3DXVECTOR3(reinterpret_cast<const float*>(vertices + v * layout.stride + layout.position)); };
  std::vector<D3DXVECTOR3> sums(nv);
  for (DWORD f = 0; f < nf; ++f) {
    const DWORD a = index(f * 3), b = index(f * 3 + 1), c = index(f * 3 + 2);
    if (a >= nv || b >= nv || c >= nv) continue;
    D3DXVECTOR3 e1 = pos(b) - pos(a), e2 = pos(c) - pos(a), n;
    D3DXVec3Cross(&n, &e1, &e2);  // clockwise faces: the normal points at the viewer
    D3DXVec3Normalize(&n, &n);
    sums[a] += n, sums[b] += n, sums[c] += n;
  }
  for (DWORD v = 0; v < nv; ++v) {
    D3DXVec3Normalize(&sums[v], &sums[v]);
    std::memcpy(vertices + v * layout.stride + layout.normal, &sums[v].x, 12);
  }
  mesh->UnlockIndexBuffer();
  mesh->UnlockVertexBuffer();
  return S_OK;
}

HRESULT D3DXComputeBoundingSphere(const D3DXVECTOR3* first, DWORD numVertices, DWORD stride, D3DXVECTOR3* center,
                                  float* radius) {
  if (!first || !center || !radius || stride < sizeof(float) * 3) return D3DERR_INVALIDCALL;
  auto at = [&](DWORD i) {
    return reinterpret_cast<const D3DXVECTOR3*>(reinterpret_cast<const BYTE*>(first) + static_cast<size_t>(i) * stride);
  };
  D3DXVECTOR3 sum(0, 0, 0);
  for (DWORD i = 0; i < numVertices; ++i) sum += *at(i);
  *center = numVertices ? sum / static_cast<float>(numVertices) : sum;
  float r = 0;
  for (DWORD i = 0; i < numVertices; ++i) {
    const D3DXVECTOR3 d = *at(i) - *center;
    r = std::max(r, D3DXVec3Length(&d));
  }
  *radius = r;
  return S_OK;
}
