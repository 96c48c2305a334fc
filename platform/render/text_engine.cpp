// Text setting with SDL2_ttf. Every run is rendered once in white and tinted when drawn, so a colour or
// alpha change (fades, button tints) reuses the cached run.
#include "platform/render/text_engine.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "platform/app.h"

namespace lumo {

namespace {

// Turns styled text into positioned pieces and draws them as cached textures. ParseRuns cuts the
// text by face and colour, Tokenise cuts that into words, spaces and breaks, and LayoutAt measures
// and wraps them into lines; with best fit on, Layout repeats LayoutAt in a search for the size.
// Measure stops there, while Draw goes on to align the lines and get their textures from Render.
// Fonts and rendered runs are kept in maps filled on demand, and frame_ dates the runs, so old
// ones go only if EndFrame is called as frames pass.
constexpr std::size_t kCacheSoftLimit = 512;  // above this, runs unused for a while are dropped
constexpr std::uint64_t kUnusedFrames = 120;  // "a while"
constexpr int kMaxFontSize = 512;

int Index(Renderer::FontWeight weight) { return weight == Renderer::FontWeight::Bold ? 1 : 0; }

// A run of text in one face and colour, from the markup.
struct Run {
  std::string text;
  Renderer::FontWeight weight;
  Color32 color;
};

// Only the text is lowered before comparing, so `tag` must be given in lower case. `at` must not
// lie past the end of `text`, or the unsigned subtraction wraps and the length test lets it
// through.
bool StartsWithTag(std::string_view text, std::size_t at, std::string_view tag) {
  if (text.size() - at < tag.size()) return false;
  for (std::size_t i = 0; i < tag.size(); ++i) {
    char c = text[at + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != tag[i]) return false;
  }
  return true;
}

// Splits markup into runs. Tags that are not understood, or closing tags without an opening one, stay in the
// text as written, so a stray '<' never swallows words.
std::vector<Run> ParseRuns(std::string_view text, const Renderer::TextStyle& style) {
  const Color32 base = ToColor32(style.color);
  std::vector<Run> runs;
  // A bold style starts the count at 1, and a closing tag is honoured only above that start, so
  // markup cannot switch off the style's own weight.
  int bold_depth = style.weight == Renderer::FontWeight::Bold ? 1 : 0;
  std::vector<Color32> colours{base};
  std::string current;
  // Ends the current run with the weight and colour in force. It has to be called before either
  // changes, or the text gathered so far would take on the new look.
  auto flush = [&] {
    if (current.empty()) return;
    runs.push_back(
        Run{current, bold_depth > 0 ? Renderer::FontWeight::Bold : Renderer::FontWeight::Regular, colours.back()});
    current.clear();
  };
  const bool rich = style.rich_text == Renderer::RichText::On;
  for (std::size_t i = 0; i < text.size();) {
    if (rich && text[i] == '<') {
      if (StartsWithTag(text, i, "<b>")) {
        flush();
        ++bold_depth;
        i += 3;
        continue;
      }
      if (StartsWithTag(text, i, "</b>") && bold_depth > (style.weight == Renderer::FontWeight::Bold ? 1 : 0)) {
        flush();
        --bold_depth;
        i += 4;
        continue;
      }
      if (StartsWithTag(text, i, "<color=")) {
        const std::size_t close = text.find('>', i);
        if (close != std::string_view::npos) {
          std::string_view value = text.substr(i + 7, close - (i + 7));
          if (!value.empty() && (value.front() == '"' || value.front() == '\'')) value.remove_prefix(1);
          if (!value.empty() && (value.back() == '"' || value.back() == '\'')) value.remove_suffix(1);
          // ParseHexColor would also take digits without '#', so the sign is asked for here: a
          // value such as facade leaves the tag in the text.
          if (auto colour = ParseHexColor(value); colour && !value.empty() && value.front() == '#') {
            flush();
            // The tag's alpha is scaled by the style's, not by that of an enclosing tag, so nested
            // colours do not fade twice: 128 under a style alpha of 128 gives 128 * 128 / 255 =
            // 64.
            colour->a = static_cast<std::uint8_t>(colour->a * base.a / 255);
            colours.push_back(*colour);
            i = close + 1;
            continue;
          }
        }
      }
      if (StartsWithTag(text, i, "</color>") && colours.size() > 1) {
        flush();
        colours.pop_back();
        i += 8;
        continue;
      }
    }
    current.push_back(text[i]);
    ++i;
  }
  flush();
  return runs;
}

// Length in bytes of the UTF-8 sequence starting with `lead`.
std::size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  // A stray continuation byte or an invalid lead counts as one byte, so loops that step by this
  // length still move on.
  return 1;
}

// A word (pieces without spaces), a space, or a line break.
struct Token {
  enum Kind { Word, Space, Break } kind = Word;
  std::vector<TextEngine::Piece> pieces;
};

// Takes the longest stretch of spaces or of non-spaces at a time. "pre" followed by a bold "fix"
// gives one Word of two pieces, so a line does not wrap between them unless the word alone is too
// wide.
std::vector<Token> Tokenise(const std::vector<Run>& runs) {
  std::vector<Token> tokens;
  for (const Run& run : runs) {
    for (std::size_t i = 0; i < run.text.size();) {
      const char c = run.text[i];
      if (c == '\n') {
        tokens.push_back(Token{Token::Break, {}});
        ++i;
        continue;
      }
      if (c == '\r') {
        ++i;
        continue;
      }
      const bool space = c == ' ' || c == '\t';
      const Token::Kind kind = space ? Token::Space : Token::Word;
      std::size_t end = i;
      while (end < run.text.size()) {
        const char d = run.text[end];
        const bool d_space = d == ' ' || d == '\t';
        if (d == '\n' || d == '\r' || d_space != space) break;
        end += space ? 1 : Utf8Length(static_cast<unsigned char>(d));
      }
      // A sequence cut short at the end of the run steps past it: a 3-byte lead as the last byte
      // puts `end` 2 too far.
      end = std::min(end, run.text.size());
      std::string part(run.text.substr(i, end - i));
      if (space) std::replace(part.begin(), part.end(), '\t', ' ');
      TextEngine::Piece piece{part, run.weight, run.color, space, 0.0f, 0.0f};
      // A word continues across a change of face or colour.
      if (!tokens.empty() && tokens.back().kind == kind && kind == Token::Word && i == 0) {
        tokens.back().pieces.push_back(piece);
      } else {
        tokens.push_back(Token{kind, {piece}});
      }
      i = end;
    }
  }
  return tokens;
}

}  // namespace

// When TTF_Init fails, ttf_ready_ stays false and Font returns null from then on: widths come out
// as 0 and no text is drawn, but the program carries on.
TextEngine::TextEngine(Renderer& renderer, std::string regular_font, std::string bold_font)
    : renderer_(renderer), paths_{std::move(regular_font), std::move(bold_font)} {
  if (TTF_Init() != 0) {
    Log::Error(std::string("Text: the font engine did not start: ") + TTF_GetError());
    return;
  }
  ttf_ready_ = true;
}

// Fonts are closed before TTF_Quit shuts down the library they belong to; null entries are sizes
// that failed to open. The SDL renderer must still exist here, since destroying it would already
// have freed the textures ForgetTextures destroys.
TextEngine::~TextEngine() {
  ForgetTextures();
  for (auto& [key, font] : fonts_) {
    if (font) TTF_CloseFont(font);
  }
  fonts_.clear();
  if (ttf_ready_) TTF_Quit();
}

TTF_Font* TextEngine::Font(Renderer::FontWeight weight, int size) {
  if (!ttf_ready_) return nullptr;
  size = std::clamp(size, 1, kMaxFontSize);
  const auto key = std::make_pair(Index(weight), size);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  TTF_Font* font = TTF_OpenFont(paths_[Index(weight)].c_str(), size);
  if (!font && !font_error_logged_[Index(weight)]) {
    font_error_logged_[Index(weight)] = true;
    Log::Error("Text: cannot open the font " + paths_[Index(weight)] + ": " + TTF_GetError());
  }
  // A failed open is stored as null too, so the file is not tried again whenever that size is
  // asked for.
  fonts_[key] = font;
  return font;
}

float TextEngine::Width(Renderer::FontWeight weight, int size, std::string_view text) {
  TTF_Font* font = Font(weight, size);
  if (!font || text.empty()) return 0.0f;
  int w = 0;
  int h = 0;
  const std::string copy(text);
  if (TTF_SizeUTF8(font, copy.c_str(), &w, &h) != 0) return 0.0f;
  return static_cast<float>(w);
}

TextEngine::Laid TextEngine::LayoutAt(std::string_view text, const Renderer::TextStyle& style, int size,
                                      float max_width) {
  Laid laid;
  laid.font_size = std::clamp(size, 1, kMaxFontSize);
  TTF_Font* regular = Font(Renderer::FontWeight::Regular, laid.font_size);
  laid.line_height = regular ? static_cast<float>(TTF_FontLineSkip(regular)) * style.line_spacing : 0.0f;
  const std::vector<Token> tokens = Tokenise(ParseRuns(text, style));

  // One line exists from the start, so `lines.back()` is valid throughout and empty text still
  // measures one line high.
  laid.lines.emplace_back();
  bool wrapped_line = false;  // the current line began by wrapping: leading spaces are dropped
  // A line ended by wrapping loses its trailing spaces, so they do not shift centred or
  // right-aligned text; an explicit break keeps them. A reference to a line taken before this call
  // must not be used after it, because emplace_back may move the lines.
  auto new_line = [&](bool by_wrap) {
    Line& line = laid.lines.back();
    while (by_wrap && !line.pieces.empty() && line.pieces.back().space) {
      line.width -= line.pieces.back().width;
      line.pieces.pop_back();
    }
    laid.lines.emplace_back();
    wrapped_line = by_wrap;
  };
  auto append = [&](Piece piece) {
    Line& line = laid.lines.back();
    piece.x = line.width;
    line.width += piece.width;
    line.pieces.push_back(std::move(piece));
  };
  const bool wrap = max_width >= 0.0f;

  for (const Token& token : tokens) {
    if (token.kind == Token::Break) {
      new_line(false);
      continue;
    }
    std::vector<Piece> pieces = token.pieces;
    float width = 0.0f;
    for (Piece& p : pieces) {
      p.width = Width(p.weight, laid.font_size, p.text);
      width += p.width;
    }
    Line& line = laid.lines.back();
    if (token.kind == Token::Space) {
      if (wrap && wrapped_line && line.pieces.empty()) continue;
      for (Piece& p : pieces) append(std::move(p));
      continue;
    }
    // A line holding nothing but spaces is not wrapped, as that would leave a blank line above the
    // word. With room for 100, a line at 60 and a word of 50 make 110, so the word moves to the
    // next line.
    const bool has_content =
        std::any_of(line.pieces.begin(), line.pieces.end(), [](const Piece& p) { return !p.space; });
    if (wrap && has_content && line.width + width > max_width) {
      new_line(true);
    }
    if (wrap && width > max_width && max_width > 0.0f) {
      // A word wider than the box breaks between characters.
      for (const Piece& p : pieces) {
        std::size_t i = 0;
        while (i < p.text.size()) {
          const std::size_t n = Utf8Length(static_cast<unsigned char>(p.text[i]));
          const std::string ch = p.text.substr(i, n);
          const float cw = Width(p.weight, laid.font_size, ch);
          // With room for 25 and characters 10 wide, the third would reach 30 and starts a new
          // line. A character wider than the box still goes on an empty line, so blank lines do
          // not pile up.
          if (laid.lines.back().width + cw > max_width && !laid.lines.back().pieces.empty()) new_line(true);
          Line& target = laid.lines.back();
          if (!target.pieces.empty() && !target.pieces.back().space && target.pieces.back().weight == p.weight &&
              target.pieces.back().color == p.color) {
            target.pieces.back().text += ch;
            target.pieces.back().width += cw;
            target.width += cw;
          } else {
            append(Piece{.text = ch, .weight = p.weight, .color = p.color, .space = false, .x = 0.0f, .width = cw});
          }
          i += n;
        }
      }
      continue;
    }
    for (Piece& p : pieces) append(std::move(p));
  }

  for (const Line& line : laid.lines) laid.width = std::max(laid.width, line.width);
  laid.height = laid.line_height * static_cast<float>(laid.lines.size());
  return laid;
}

TextEngine::Laid TextEngine::Layout(std::string_view text, const Renderer::TextStyle& style, const Rect& box) {
  // A negative box width is raised to 0, since LayoutAt would read it as no wrapping.
  const float max_width = style.wrap == Renderer::TextWrap::Wrap ? std::max(0.0f, box.width) : -1.0f;
  if (!style.best_fit) return LayoutAt(text, style, style.font_size, max_width);
  int lo = std::max(1, std::min(style.best_fit_min, style.best_fit_max));
  int hi = std::max(lo, style.best_fit_max);
  auto fits = [&](const Laid& laid) { return laid.height <= box.height + 0.5f && laid.width <= box.width + 0.5f; };
  Laid best = LayoutAt(text, style, lo, max_width);
  if (!fits(best)) return best;
  // Fitting grows monotonically smaller with the size (near enough), so halve the range.
  while (lo < hi) {
    // Rounding up lets the loop end: with lo = 10 and hi = 11, mid is 11, whereas rounding down
    // would give 10 and leave lo where it is. `best` stays the layout at lo.
    const int mid = lo + (hi - lo + 1) / 2;
    Laid laid = LayoutAt(text, style, mid, max_width);
    if (fits(laid)) {
      lo = mid;
      best = std::move(laid);
    } else {
      hi = mid - 1;
    }
  }
  return best;
}

Renderer::TextLayout TextEngine::Measure(std::string_view text, const Renderer::TextStyle& style, const Rect& box) {
  const Laid laid = Layout(text, style, box);
  return Renderer::TextLayout{laid.font_size, laid.width, laid.height, static_cast<int>(laid.lines.size())};
}

// Finds or makes the white texture of a run. Bold "Play" at 24 has the key "124|Play"; colour is
// left out because Draw tints. The pointer stays good until EndFrame or ForgetTextures removes the
// entry, as unordered_map does not move its elements. Null means no font or a failed render, which
// is not cached and so is tried again.
const TextEngine::Rendered* TextEngine::Render(Renderer::FontWeight weight, int size, const std::string& text) {
  std::string key;
  key.reserve(text.size() + 8);
  key += static_cast<char>('0' + Index(weight));
  key += std::to_string(size);
  key += '|';
  key += text;
  if (auto it = cache_.find(key); it != cache_.end()) {
    it->second.used = frame_;
    return &it->second;
  }
  TTF_Font* font = Font(weight, size);
  if (!font) return nullptr;
  SDL_Surface* surface = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
  if (!surface) return nullptr;
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_.device(), surface);
  Rendered rendered{texture, surface->w, surface->h, frame_};
  SDL_FreeSurface(surface);
  if (!texture) return nullptr;
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  return &cache_.emplace(std::move(key), rendered).first->second;
}

Renderer::TextLayout TextEngine::Draw(std::string_view text, const Renderer::TextStyle& style, const Rect& box,
                                      float alpha) {
  const Laid laid = Layout(text, style, box);
  const Renderer::TextLayout result{laid.font_size, laid.width, laid.height, static_cast<int>(laid.lines.size())};
  // The alignment's value counts row by row from the upper left: 5 gives column 2 and row 1,
  // middle right.
  const int anchor = static_cast<int>(style.alignment);
  const int column = anchor % 3;  // 0 left, 1 centre, 2 right
  const int row = anchor / 3;     // 0 upper, 1 middle, 2 lower
  float y = box.y;
  if (row == 1) y = box.y + (box.height - laid.height) * 0.5f;
  if (row == 2) y = box.y + box.height - laid.height;
  alpha = std::clamp(alpha, 0.0f, 1.0f);

  for (const Line& line : laid.lines) {
    float x = box.x;
    if (column == 1) x = box.x + (box.width - line.width) * 0.5f;
    if (column == 2) x = box.x + box.width - line.width;
    // Neighbouring pieces of one face and colour render as one run.
    std::size_t i = 0;
    while (i < line.pieces.size()) {
      std::size_t j = i;
      std::string merged;
      // Spaces join in too, so a stretch of one look becomes one texture placed at its first
      // piece's x. The first pass compares a piece with itself, so j moves past i and the outer
      // loop advances.
      while (j < line.pieces.size() && line.pieces[j].weight == line.pieces[i].weight &&
             line.pieces[j].color == line.pieces[i].color) {
        merged += line.pieces[j].text;
        ++j;
      }
      const Piece& first = line.pieces[i];
      const bool blank = merged.find_first_not_of(' ') == std::string::npos;
      if (!blank) {
        const Rendered* run = Render(first.weight, laid.font_size, merged);
        const std::uint8_t a = static_cast<std::uint8_t>(std::lround(first.color.a * alpha));
        if (run && run->texture && a > 0) {
          // Tint and alpha stay on the shared texture, so they are set again before each copy; the
          // same run may last have been drawn in another colour.
          SDL_SetTextureColorMod(run->texture, first.color.r, first.color.g, first.color.b);
          SDL_SetTextureAlphaMod(run->texture, a);
          const SDL_FRect dst{std::round(x + first.x), std::round(y), static_cast<float>(run->w),
                              static_cast<float>(run->h)};
          SDL_RenderCopyF(renderer_.device(), run->texture, nullptr, &dst);
        }
      }
      i = j;
    }
    y += laid.line_height;
  }
  return result;
}

void TextEngine::EndFrame() {
  ++frame_;
  if (cache_.size() <= kCacheSoftLimit) return;
  for (auto it = cache_.begin(); it != cache_.end();) {
    // An entry last used in frame 100 goes when frame_ reaches 221. Up to the soft limit nothing
    // is dropped, however old.
    if (frame_ - it->second.used > kUnusedFrames) {
      SDL_DestroyTexture(it->second.texture);
      it = cache_.erase(it);
    } else {
      ++it;
    }
  }
}

void TextEngine::ForgetTextures() {
  for (auto& [key, rendered] : cache_) {
    if (rendered.texture) SDL_DestroyTexture(rendered.texture);
  }
  cache_.clear();
}

}  // namespace lumo
