// The rows the bot rubs a painting area along: close enough that the brush leaves no layer row untouched.
#pragma once

#include <algorithm>
#include <vector>

namespace app {

// Screen heights of the rub rows over an area `area_y`, `area_h` (screen pixels) that shows a layer
// `layer_h` pixels tall, for a round brush `brush` layer pixels across. Neighbouring rows are half a brush
// apart, the first and last a quarter brush inside the edges, so every layer row lies within a quarter brush
// of one of them: the other quarter is slack for a point rounded to the screen's pixels. None for an empty
// area or layer; a brush of 1 pixel or less rubs every row.
inline std::vector<double> RubRows(double area_y, double area_h, int layer_h, double brush) {
  std::vector<double> rows;
  if (area_h <= 0 || layer_h <= 0) return rows;
  const double quarter = std::max(brush, 1.0) / 4;
  const double step = std::max(brush / 2, 1.0);
  const double last = std::max(layer_h - quarter, 0.0);
  for (double y = std::min(quarter, last);; y += step) {
    y = std::min(y, last);
    rows.push_back(area_y + y / layer_h * area_h);
    if (y >= last) break;
  }
  return rows;
}

// The layer row a screen height of the area falls on (the inverse of RubRows' mapping).
inline double LayerRowOf(double screen_y, double area_y, double area_h, int layer_h) {
  return (screen_y - area_y) / area_h * layer_h;
}

}  // namespace app
