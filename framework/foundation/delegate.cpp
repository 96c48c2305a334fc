/*
 * Counts up from 1, because token 0 marks delegates without one.
 */
#include "framework/foundation/delegate.h"

namespace kelo::delegate_detail {

std::uint64_t NextToken() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace kelo::delegate_detail
