// Text setting for the renderer: fonts by weight and size, the rich-text subset, line breaking, alignment,
// best fit, and a cache of rendered runs. Private to platform/render.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/render.h"

typedef struct _TTF_Font TTF_Font;

namespace lumo {

class TextEngine {
 public:
  TextEngine(Renderer& renderer, std::string regular_font, std::string bold_font);
  ~TextEngine();

  Renderer::TextLayout Measure(std::string_view text, const Renderer::TextStyle& style, const Rect& box);
  Renderer::TextLayout Draw(std::string_view text, const Renderer::TextStyle& style, const Rect& box, float alpha);
  // Drops rendered runs unused for a while; called once per presented frame.
  void EndFrame();
  // Drops every rendered run (the SDL renderer is being replaced).
  void ForgetTextures();
  std::size_t cached_count() const { return cache_.size(); }

  // One piece of a line: text in one face and colour, at an x offset from the line start.
  struct Piece {
    std::string text;
    Renderer::FontWeight weight = Renderer::FontWeight::Regular;
    Color32 color;
    bool space = false;
    float x = 0.0f;
    float width = 0.0f;
  };
  struct Line {
    std::vector<Piece> pieces;
    float width = 0.0f;
  };
  struct Laid {
    int font_size = 0;
    std::vector<Line> lines;
    float line_height = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
  };
  // Lays out at a fixed size; `max_width` < 0 means no wrapping.
  Laid LayoutAt(std::string_view text, const Renderer::TextStyle& style, int size, float max_width);
  // Lays out with best fit when the style asks for it.
  Laid Layout(std::string_view text, const Renderer::TextStyle& style, const Rect& box);

 private:
  struct Rendered {
    SDL_Texture* texture = nullptr;
    int w = 0;
    int h = 0;
    std::uint64_t used = 0;
  };

  TTF_Font* Font(Renderer::FontWeight weight, int size);
  float Width(Renderer::FontWeight weight, int size, std::string_view text);
  const Rendered* Render(Renderer::FontWeight weight, int size, const std::string& text);

  Renderer& renderer_;
  std::string paths_[2];
  bool ttf_ready_ = false;
  bool font_error_logged_[2] = {false, false};
  std::map<std::pair<int, int>, TTF_Font*> fonts_;   // (weight, size)
  std::unordered_map<std::string, Rendered> cache_;  // key: weight, size and text
  std::uint64_t frame_ = 1;
};

}  // namespace lumo
