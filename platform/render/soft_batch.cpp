/*
 * Draw replays the queued copies and fills over ranges of rows, then empties the queue. For a
 * large batch it hands the lower rows to one long-lived worker through job_ and the band fields,
 * guarded by mutex_, and draws the upper rows itself. The queue has no lock of its own, so nothing
 * may be added while Draw runs.
 */
#include "platform/render/soft_batch.h"

#include <algorithm>
#include <cmath>

namespace lumo::render_detail {

SoftBatch::SoftBatch(std::size_t parallel_area) : parallel_area_(parallel_area) {}

SoftBatch::~SoftBatch() {
  if (!worker_.joinable()) return;
  {
    // Without the lock, the flag could change between the worker's check and its sleep, losing the
    // wakeup and hanging join.
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_one();
  worker_.join();
}

void SoftBatch::Add(const SoftPixels& source, const SoftSurface& target, const SoftCopy& copy) {
  items_.push_back(Item{source, target, copy});
  // Only an estimate, ignoring position and clip: a 300x50 copy onto a 200x100 target counts 200 *
  // 50 = 10000.
  const float w = std::min(std::abs(copy.w), static_cast<float>(target.width));
  const float h = std::min(std::abs(copy.h), static_cast<float>(target.height));
  area_ += static_cast<std::size_t>(w * h);
}

void SoftBatch::AddFill(const SoftSurface& target, std::uint32_t pixel) {
  items_.push_back(Item{SoftPixels{}, target, SoftCopy{}, pixel});
  area_ += static_cast<std::size_t>(target.width) * static_cast<std::size_t>(target.height);
}

void SoftBatch::DrawBand(int y0, int y1) const {
  for (const Item& item : items_) {
    if (!item.source.pixels) {
      for (int y = std::max(0, y0); y < std::min(item.target.height, y1); ++y)
        std::fill_n(item.target.pixels + static_cast<std::ptrdiff_t>(y) * item.target.pitch, item.target.width,
                    item.fill);
      continue;
    }
    SoftSurface band = item.target;
    band.band_y0 = y0;
    band.band_y1 = y1;
    SoftDraw(item.source, band, item.copy);
  }
}

void SoftBatch::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return job_ || quit_; });
    if (quit_) return;
    const int y0 = band_y0_;
    const int y1 = band_y1_;
    lock.unlock();
    DrawBand(y0, y1);
    lock.lock();
    job_ = false;
    finished_.notify_one();
  }
}

void SoftBatch::Draw() {
  if (items_.empty()) return;
  static const bool two_cores = std::thread::hardware_concurrency() >= 2;
  const int height = items_.front().target.height;
  if (area_ < parallel_area_ || !two_cores || height < 2) {
    DrawBand(0, height);
  } else {
    if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
    // With height 5 the caller takes rows 0-1 and the worker rows 2-4, so no row is shared.
    const int middle = height / 2;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      band_y0_ = middle;
      band_y1_ = height;
      job_ = true;
    }
    wake_.notify_one();
    DrawBand(0, middle);
    std::unique_lock<std::mutex> lock(mutex_);
    // The worker may still be reading items_, so clearing must wait for job_ to drop.
    finished_.wait(lock, [this] { return !job_; });
  }
  items_.clear();
  area_ = 0;
}

}  // namespace lumo::render_detail
