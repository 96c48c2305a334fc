// Text: measuring, wrapping, best fit, alignment, the rich-text subset, Cyrillic, and the run cache.
#include "render_fixture.h"

namespace lumo {
namespace {

using testing::kBlack;
using testing::PixelAt;
using testing::RenderTest;

using RendererText = RenderTest;

// Style for the measurements and ink checks: white shows on the black frame, and fields not set
// here keep their defaults.
Renderer::TextStyle White(int size = 24) {
  Renderer::TextStyle style;
  style.font_size = size;
  style.color = Color(1, 1, 1, 1);
  return style;
}

// Bounding box (pixel space) of the pixels that are not black; width 0 when there are none.
Rect InkBox(const Texture& frame) {
  // The start values lie outside the frame on the wrong side, so the first inked pixel sets all
  // four bounds, and x1 stays -1 if there is none.
  int x0 = frame.width(), y0 = frame.height(), x1 = -1, y1 = -1;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x)
      if (!(PixelAt(frame, x, y) == kBlack)) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
  if (x1 < 0) return Rect();
  // The bounds include their last pixel, hence the + 1: ink from x 3 to 5 is 3 wide.
  return Rect(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0 + 1),
              static_cast<float>(y1 - y0 + 1));
}

TEST_F(RendererText, LongerOrBiggerOrBolderTextMeasuresWider) {
  const Vector2 short_text = renderer->MeasureText("Lumo", White());
  const Vector2 long_text = renderer->MeasureText("Lumo finds toys", White());
  const Vector2 big = renderer->MeasureText("Lumo", White(48));
  Renderer::TextStyle bold = White();
  bold.weight = Renderer::FontWeight::Bold;
  EXPECT_GT(short_text.x, 0.0f);
  EXPECT_GT(short_text.y, 0.0f);
  EXPECT_GT(long_text.x, short_text.x);
  // The height comes from the number of lines and the font size, not from how much text a line
  // holds.
  EXPECT_FLOAT_EQ(long_text.y, short_text.y);
  // Double the size need not give exactly double the width, so 1.5 leaves room for rounding.
  EXPECT_GT(big.x, short_text.x * 1.5f);
  EXPECT_GT(renderer->MeasureText("Lumo", bold).x, short_text.x);
  EXPECT_GT(renderer->MeasureText("<b>Lumo</b>", White()).x, short_text.x);  // markup is not measured as text
  EXPECT_FLOAT_EQ(renderer->MeasureText("<b>Lumo</b>", White()).x, renderer->MeasureText("Lumo", bold).x);
  // Two lines are twice as high.
  EXPECT_FLOAT_EQ(renderer->MeasureText("Lumo\nLumo", White()).y, 2 * short_text.y);
}

TEST_F(RendererText, WrappingBreaksAtSpacesAndSplitsWordsThatCannotFit) {
  // The box is far taller than needed, so its width is what shapes the lines.
  const Rect narrow(0, 0, 120, 500);
  const auto wrapped = renderer->MeasureText("one two three four five six", White(), narrow);
  EXPECT_GT(wrapped.lines, 1);
  EXPECT_LE(wrapped.width, 120.0f);
  Renderer::TextStyle overflow = White();
  overflow.wrap = Renderer::TextWrap::Overflow;
  const auto single = renderer->MeasureText("one two three four five six", overflow, narrow);
  EXPECT_EQ(single.lines, 1);
  EXPECT_GT(single.width, 120.0f);

  // With no space to break at, the word itself must be cut for the lines to stay within 60 pixels.
  const auto word = renderer->MeasureText("Supercalifragilistic", White(), Rect(0, 0, 60, 500));
  EXPECT_GT(word.lines, 2);
  EXPECT_LE(word.width, 60.0f);
}

// With best_fit on, the measured font_size is the one chosen between the minimum and maximum, and
// the box limits both width and height.
TEST_F(RendererText, BestFitPicksTheLargestSizeThatFits) {
  Renderer::TextStyle style = White();
  style.best_fit = true;
  style.best_fit_min = 8;
  style.best_fit_max = 60;
  const auto small_box = renderer->MeasureText("Hello there", style, Rect(0, 0, 100, 30));
  const auto big_box = renderer->MeasureText("Hello there", style, Rect(0, 0, 400, 200));
  EXPECT_GE(small_box.font_size, 8);
  EXPECT_LT(small_box.font_size, big_box.font_size);
  EXPECT_EQ(big_box.font_size, 60);  // capped by the maximum
  EXPECT_LE(small_box.height, 30.0f);
  // One size more would not have fitted.
  Renderer::TextStyle bigger = White(small_box.font_size + 1);
  const auto over = renderer->MeasureText("Hello there", bigger, Rect(0, 0, 100, 30));
  EXPECT_TRUE(over.height > 30.0f || over.width > 100.0f);
  // Nothing fits: the minimum.
  EXPECT_EQ(renderer->MeasureText("Hello there", style, Rect(0, 0, 5, 5)).font_size, 8);
}

TEST_F(RendererText, AlignmentPlacesTheInkInTheBox) {
  struct Case {
    Renderer::TextAnchor anchor;
    bool right;   // ink in the right half
    bool bottom;  // ink in the lower half
  };
  const Case cases[] = {
      {Renderer::TextAnchor::UpperLeft, false, false},
      {Renderer::TextAnchor::UpperRight, true, false},
      {Renderer::TextAnchor::LowerLeft, false, true},
      {Renderer::TextAnchor::LowerRight, true, true},
  };
  for (const Case& c : cases) {
    // Ink from the previous case would widen the box found by InkBox.
    renderer->Clear(Color(0, 0, 0, 1));
    Renderer::TextStyle style = White(20);
    style.alignment = c.anchor;
    renderer->DrawText("ab", style, Rect(0, 0, 200, 100));
    const Rect ink = InkBox(*Frame());
    // Stop if there is no ink: the empty Rect says nothing about placement and might pass for
    // upper left.
    ASSERT_GT(ink.width, 0.0f);
    EXPECT_EQ(ink.center().x > 100, c.right) << static_cast<int>(c.anchor);
    EXPECT_EQ(ink.center().y > 50, c.bottom) << static_cast<int>(c.anchor);
  }
  renderer->Clear(Color(0, 0, 0, 1));
  Renderer::TextStyle centred = White(20);
  centred.alignment = Renderer::TextAnchor::MiddleCenter;
  renderer->DrawText("ab", centred, Rect(0, 0, 200, 100));
  const Rect ink = InkBox(*Frame());
  // The ink is not centred in its line as exactly as the line is in the box: "ab" has a tall
  // letter but none that reaches below the baseline. So the vertical tolerance is larger.
  EXPECT_NEAR(ink.center().x, 100, 4);
  EXPECT_NEAR(ink.center().y, 50, 6);
}

TEST_F(RendererText, CyrillicGlyphsRender) {
  renderer->DrawText("Привет, Люмо!", White(28), Rect(0, 0, 200, 100));
  const Rect ink = InkBox(*Frame());
  // The lower bounds ask for a string of real width and height, so a few stray pixels do not pass.
  EXPECT_GT(ink.width, 100.0f);
  EXPECT_GT(ink.height, 10.0f);
  EXPECT_GT(renderer->MeasureText("Ж", White()).x, 0.0f);
}

TEST_F(RendererText, ColourMarkupTintsItsRunAndStrayMarkupStaysText) {
  Renderer::TextStyle style = White(40);
  // The full block character fills its cell, so a sample in the middle of a run meets solid colour
  // and no soft glyph edge.
  renderer->DrawText("<color=#FF0000>██</color>██", style, Rect(0, 0, 200, 100));
  auto frame = Frame();
  // The solid blocks: the first pair red, the second white.
  const float block = renderer->MeasureText("█", style).x;
  const int y = static_cast<int>(renderer->MeasureText("█", style).y / 2);
  // One block width is the middle of the red pair and three are the middle of the white one: with
  // blocks 24 wide, x = 24 and x = 72 in a text of 96.
  EXPECT_EQ(PixelAt(*frame, static_cast<int>(block), y), (Color32{255, 0, 0, 255}));
  EXPECT_EQ(PixelAt(*frame, static_cast<int>(block * 3), y), (Color32{255, 255, 255, 255}));

  // Not understood, or closing without opening: shown as written.
  const char* literal[] = {"a<b", "</color>x", "<color=red>x", "x</b>"};
  for (const char* text : literal) {
    // The same string with markup off is the reference: equal widths mean that the tags were
    // measured as ordinary letters.
    Renderer::TextStyle plain = White();
    plain.rich_text = Renderer::RichText::Off;
    EXPECT_FLOAT_EQ(renderer->MeasureText(text, White()).x, renderer->MeasureText(text, plain).x) << text;
  }
}

TEST_F(RendererText, RenderedRunsAreReusedAcrossFramesAndColours) {
  Renderer::TextStyle style = White();
  renderer->DrawText("Hello", style, Rect(0, 0, 200, 100));
  renderer->Present();
  const std::size_t cached = renderer->cached_text_count();
  EXPECT_GE(cached, 1u);
  // The same text at the same size, in another colour and with 0.5 as the last argument, must add
  // no new entry. The colour therefore has to be applied when a run is drawn and cannot be part of
  // what tells cached runs apart.
  style.color = Color(1, 0, 0, 1);
  renderer->DrawText("Hello", style, Rect(0, 0, 200, 100), 0.5f);
  renderer->Present();
  EXPECT_EQ(renderer->cached_text_count(), cached);
}

TEST(RendererFonts, MissingFontDrawsNothingAndSaysSoOnce) {
  // This test builds its own renderer and does not use the fixture, so it has to quiet the log
  // itself.
  Log::SetStderr(false);
  RendererOptions options;
  options.width = 64;
  options.height = 32;
  options.regular_font = "/nonexistent/font.ttf";
  Renderer renderer(options);
  // Taken after the renderer is built, so the one error counted below has to come from using the
  // font.
  const std::size_t since = Log::NextIndex();
  Renderer::TextStyle style = White();
  EXPECT_EQ(renderer.MeasureText("abc", style).x, 0.0f);
  renderer.Clear(Color(0, 0, 0, 1));
  renderer.DrawText("abc", style, Rect(0, 0, 64, 32));
  // A second size of the same missing font: the failure must be remembered for the font as a
  // whole, or this would log again.
  renderer.DrawText("abc", White(12), Rect(0, 0, 64, 32));
  EXPECT_EQ(InkBox(*renderer.CaptureFrame()).width, 0.0f);
  int errors = 0;
  // Each comparison adds 0 or 1, so entries of other types do not count.
  for (const auto& e : Log::Since(since)) errors += e.type == LogType::Error;
  EXPECT_EQ(errors, 1);
}

}  // namespace
}  // namespace lumo
