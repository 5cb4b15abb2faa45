// The device's video memory: a budget for default-pool images, and the pool of released ones.
#include "platform/d3d9/device.h"
#include "platform/d3d9/gl.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace d3d9 {

std::uint64_t DefaultVideoMemoryBudget() {
  if (const char* text = std::getenv("SCENE_VIDEO_MEMORY_MB")) {
    char* end = nullptr;
    const unsigned long long mb = std::strtoull(text, &end, 10);
    if (end != text && *end == '\0' && mb > 0 && mb <= (1ull << 24)) return mb << 20;
  }
  std::uint64_t budget = 1ull << 30;
  const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGE_SIZE);
  if (pages > 0 && pageSize > 0) budget = std::min(budget, std::uint64_t(pages) * std::uint64_t(pageSize) / 4);
  return budget;
}

void KeepFreedBlocksInHeap() {
  static const bool done = [] {
    mallopt(M_MMAP_THRESHOLD, 8 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    return true;
  }();
  (void)done;
}

std::uint64_t ImageBytes(const ImageKey& key) {
  std::uint64_t bytes = 0;
  for (UINT level = 0; level < key.levels; ++level) {
    const UINT w = std::max(1u, key.width >> level), h = std::max(1u, key.height >> level);
    bytes += std::uint64_t(RowPitch(*key.info, w)) * RowCount(*key.info, h);
  }
  return bytes;
}

UINT Device::GetAvailableTextureMem() {
  const std::uint64_t used = videoMemoryInUse();
  const std::uint64_t free = budget_ > used ? budget_ - used : 0;
  return static_cast<UINT>(std::min<std::uint64_t>(free, 0xFFF00000u));  // whole megabytes, as drivers answer
}

HRESULT Device::EvictManagedResources() {
  ClearPool();
  return D3D_OK;
}

void Device::set_video_memory_budget(std::uint64_t bytes) {
  budget_ = bytes;
  while (charged_ > budget_ && !pool_.empty()) EvictPooled(0);
}

bool Device::ChargeVideoMemory(std::uint64_t bytes, bool force) {
  while (charged_ + bytes > budget_ && !pool_.empty()) EvictPooled(0);
  if (charged_ + bytes > budget_ && !force) return false;
  charged_ += bytes;
  return true;
}

void Device::RefundVideoMemory(std::uint64_t bytes) { charged_ -= std::min(bytes, charged_); }

std::unique_ptr<ImageStorage> Device::NewDefaultImage(const ImageKey& key, HRESULT* result) {
  *result = D3D_OK;
  if (key.usage & D3DUSAGE_RENDERTARGET) ++counters_.renderTargetsMade;
  // The most recently released image of the key that has its GL texture (its memory the likeliest still in the
  // caches), else the most recently released one.
  std::size_t found = pool_.size();
  for (std::size_t i = pool_.size(); i-- > 0;) {
    if (!(pool_[i].key == key)) continue;
    if (found == pool_.size()) found = i;
    if (pool_[i].image->HasGlTexture()) {
      found = i;
      break;
    }
  }
  if (found != pool_.size()) {
    const std::size_t i = found;
    std::unique_ptr<ImageStorage> image = std::move(pool_[i].image);
    pooledBytes_ -= pool_[i].bytes;
    pool_.erase(pool_.begin() + static_cast<std::ptrdiff_t>(i));
    image->Reuse();
    ++counters_.pooledReuses;
    return image;
  }
  if (!MakeCurrent()) {
    *result = D3DERR_DEVICELOST;
    return nullptr;
  }
  const std::uint64_t bytes = ImageBytes(key);
  if (!ChargeVideoMemory(bytes, false)) {
    *result = D3DERR_OUTOFVIDEOMEMORY;
    return nullptr;
  }
  auto image = std::make_unique<ImageStorage>(this, *key.info, key.width, key.height, key.levels, true);
  image->set_charge(bytes);
  return image;
}

void Device::RecycleImage(std::unique_ptr<ImageStorage> image, DWORD usage) {
  // Block formats cannot be cleared for their next user; they are simply freed.
  if (!image || image->info().compressed) return;
  PooledImage entry;
  entry.key = {&image->info(), image->Width(0), image->Height(0), image->levels(), usage};
  entry.bytes = ImageBytes(entry.key);
  entry.releasedAt = presents_;
  entry.image = std::move(image);
  pooledBytes_ += entry.bytes;
  pool_.push_back(std::move(entry));
}

void Device::EvictPooled(std::size_t index) {
  pooledBytes_ -= pool_[index].bytes;
  std::unique_ptr<ImageStorage> image = std::move(pool_[index].image);
  pool_.erase(pool_.begin() + static_cast<std::ptrdiff_t>(index));
  image.reset();  // refunds its bytes
}

void Device::ClearPool() {
  while (!pool_.empty()) EvictPooled(pool_.size() - 1);
}

void Device::AgePool() {
  ++presents_;
  const std::uint64_t screen = std::uint64_t(params_.BackBufferWidth) * params_.BackBufferHeight * 4;
  while (!pool_.empty() && pooledBytes_ > kPoolScreens * screen && presents_ - pool_.front().releasedAt > kPoolPresents)
    EvictPooled(0);
}

// ---- ImageStorage -------------------------------------------------------------------------------------------------------------

void ImageStorage::Reuse() {
  for (auto& shadow : shadows_) ShadowBytes().swap(shadow);
  std::fill(shadowNewer_.begin(), shadowNewer_.end(), false);
  std::fill(gpuNewer_.begin(), gpuNewer_.end(), false);
  std::fill(lockedLevels_.begin(), lockedLevels_.end(), false);
  releaseAfterUpload_ = autoGenerate_ = topDrawn_ = false;
  // Cleared at the next use, unless that use writes it whole (a slide's pre-pass targets are cleared by the slide
  // first); a texture never made holds nothing to clear, as it is made with zeros.
  clearPending_ = texture_ != 0;
}

}  // namespace d3d9
