// Plain copies gathered between two uses of SDL and drawn together: a large batch is drawn in two bands of
// rows on two threads. Each pixel still meets the copies in the order they came, so the frame is the same.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/render/soft_copy.h"

namespace lumo::render_detail {

class SoftBatch {
 public:
  // Batches covering at least `parallel_area` destination pixels are shared with a second thread (when the
  // machine has a second core).
  explicit SoftBatch(std::size_t parallel_area = 256 * 1024);
  ~SoftBatch();
  SoftBatch(const SoftBatch&) = delete;
  SoftBatch& operator=(const SoftBatch&) = delete;

  // Queues a copy SoftDraws takes; the pixels it reads and writes must stay until Draw.
  void Add(const SoftPixels& source, const SoftSurface& target, const SoftCopy& copy);
  // Queues filling the whole of `target` with `pixel` (a clear, which ignores the clip).
  void AddFill(const SoftSurface& target, std::uint32_t pixel);
  bool empty() const { return items_.empty(); }
  // Draws what was queued, in order, and forgets it.
  void Draw();

 private:
  struct Item {
    SoftPixels source;  // no pixels: a fill with `fill`
    SoftSurface target;
    SoftCopy copy;
    std::uint32_t fill = 0;
  };
  void DrawBand(int y0, int y1) const;
  void Work();

  std::vector<Item> items_;
  std::size_t area_ = 0;
  std::size_t parallel_area_;
  // The second thread: made at the first large batch; draws the lower band while the caller draws the upper.
  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  bool job_ = false;
  bool quit_ = false;
  int band_y0_ = 0;
  int band_y1_ = 0;
};

}  // namespace lumo::render_detail
