// Screenshots as PNG files, written for tools and tests that read them once.
#pragma once

#include <cstdint>
#include <vector>

namespace lumo::render_detail {

// RGBA rows, top first (`stride` bytes apart), as PNG bytes; empty on failure (logged).
std::vector<std::uint8_t> EncodeRgbaPng(const std::uint8_t* pixels, int width, int height, int stride);

}  // namespace lumo::render_detail
