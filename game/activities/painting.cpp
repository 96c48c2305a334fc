/*
 * Pointer input becomes a pixel of a transparent layer, and the brush at that pixel uncovers a
 * reference picture of the same size. Start calls StartPaint, which measures the area and prepares
 * both textures; after that PaintAt runs BrushPosition before handing over to the drawing method
 * of the current mode. Those methods share x, y and the running counts, which StartPaint resets
 * for a new page. In easy mode DrawEasy ends the page through Complete, and the NextPage coroutine
 * turns the album and calls StartPaint again. isActive is off in between, so one page cannot
 * finish twice.
 */
#include "game/activities/painting.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/core/audio_controller.h"
#include "game/core/pointer_world.h"
#include "game/locations/album.h"
#include "game/progress/progress_services.h"
#include "platform/app.h"

namespace Test {

namespace {

// Stored in a hard-mode quadrant's reference count to mark that quadrant as done. Code reading
// such a count has to test for this value first, or it would pass for a real number of pixels.
constexpr int kFinished = std::numeric_limits<int>::max();
// The plain field painted without a reference picture: the sky of the album's pages.
constexpr lumo::Color32 kPlainField{143, 211, 255, 255};

// A zero or negative total gives 0, so a page without a count cannot pass a positive completion
// threshold.
double Fraction(long long part, long long whole) {
  return whole > 0 ? static_cast<double>(part) / static_cast<double>(whole) : 0.0;
}

}  // namespace

const char* ModeName(TypeMode mode) {
  switch (mode) {
    case TypeMode::easy: return "easy";
    case TypeMode::normal: return "normal";
    case TypeMode::hard: return "hard";
  }
  // Reached only by a number cast to TypeMode that is none of its named values.
  return "easy";
}

std::string Point::ToString() const { return std::to_string(x) + " " + std::to_string(y); }

float Test2::Distance(Point p1, Point p2) {
  // Widened to double before subtracting, so points far apart cannot overflow int.
  const double dx = static_cast<double>(p1.x) - p2.x;
  const double dy = static_cast<double>(p1.y) - p2.y;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

void Test2::Awake() {
  // Either lookup may give null: StartPaint then leaves the area without a size, and MakeLayer
  // leaves the sprite alone.
  m_collider2D = GetComponent<lumo::BoxCollider2D>();
  m_SpriteRenderer = GetComponent<lumo::SpriteRenderer>();
}

void Test2::Start() {
  game::AudioController::Release(game::StreamGroup::MUSIC);
  game::AudioController::PlaySound("GameBackground", game::StreamGroup::MUSIC, 1, false);
  // Page 0 means that no page has been opened yet. The number goes to 1 even without an album to
  // animate, while a page set beforehand is kept and its opening animation skipped.
  if (page == 0) {
    if (auto* album = AlbomSkeleton ? AlbomSkeleton->GetComponent<game::PlayAnimationAlbum>() : nullptr)
      album->PlayNextAnimation("1Fill");
    page = 1;
  }
  StartPaint();
}

void Test2::OnDestroy() {
  // On quit the music's own source goes with everything else.
  if (lumo::Engine* engine = lumo::Engine::Current(); !engine || engine->QuitRequested()) return;
  game::AudioController::Release(game::StreamGroup::MUSIC);
}

void Test2::OnMouseDown() {
  // A press does not touch the previous point, which Release has emptied, so it draws a lone disc
  // and is not joined to an earlier stroke.
  if (auto world = game::PointerWorld()) PaintAt({world->x, world->y}, false);
}

void Test2::OnMouseDrag() {
  if (auto world = game::PointerWorld()) PaintAt({world->x, world->y}, true);
}

void Test2::OnMouseUp() { Release(); }

// Not-a-number and infinity become 0, because clamp would let NaN through to the rounding. An Alf
// of 0.5 gives 127.5, which rounds to 128.
std::uint8_t Test2::alpha8() const {
  const float a = std::isfinite(Alf) ? std::clamp(Alf, 0.0f, 1.0f) : 0.0f;
  return static_cast<std::uint8_t>(std::lround(a * 255.0f));
}

// Hard mode keeps separate counts for its quadrants and leaves countResultPixels at 0, so this
// returns 0 there.
double Test2::Painted() const { return Fraction(currentResultPixels, countResultPixels); }

// ---------------------------------------------------------------------------------------------------------
// Pages
// ---------------------------------------------------------------------------------------------------------

void Test2::MakeLayer() {
  // The reference is copied from Fon once and kept for later pages, so replacing Fon after the
  // first StartPaint has no effect.
  if (!m_ExampleTexture) {
    if (Fon) {
      m_ExampleTexture = std::make_shared<lumo::Texture>(Fon->width(), Fon->height());
      m_ExampleTexture->SetPixels32(Fon->GetPixels32());
    } else {
      lumo::Log::Warning("Painting: no picture to paint (Pictures/Painting/Fon); a plain field is painted");
      m_ExampleTexture = std::make_shared<lumo::Texture>(kFieldWidth, kFieldHeight);
      m_ExampleTexture->Fill(kPlainField);
    }
    m_ExampleTexture->name = "PaintingReference";
  }
  if (!texture) {
    // The layer takes the reference's size, which lets Put, Soften and ViewResult use one pair of
    // coordinates for both textures.
    texture = std::make_shared<lumo::Texture>(m_ExampleTexture->width(), m_ExampleTexture->height());
    texture->name = "PaintingLayer";
    texture->smooth = true;  // the enlarged brush discs show soft edges, not blocks
  } else {
    texture->Fill({0, 0, 0, 0});  // what a new layer holds
  }
  // The same layer serves page after page, so a sprite already showing it is kept.
  if (m_SpriteRenderer && (!m_SpriteRenderer->sprite || m_SpriteRenderer->sprite->texture != texture))
    m_SpriteRenderer->sprite = lumo::Sprite::Create(texture);
}

void Test2::StartPaint() {
  isActive = true;
  complete_ = false;
  // Zeroed first, so that without a collider the area has no size and BrushPosition refuses input.
  width = height = left = right = top = bot = 0;
  if (m_collider2D) {
    const lumo::Transform* t = transform();
    float sx = t->localScale().x;
    float sy = t->localScale().y;
    if (const lumo::Transform* parent = t->parent()) {
      sx *= parent->localScale().x;
      sy *= parent->localScale().y;
    }
    width = m_collider2D->size().x * sx;
    height = m_collider2D->size().y * sy;
    // The collider's centre in world space gives the four edges. A 2.56 by 1.92 collider without
    // offset, at scale 3.75 and centred on (0, -0.85), gives left -4.8, right 4.8, top 2.75 and
    // bot -4.45.
    const lumo::Vector3 centre = t->TransformPoint({m_collider2D->offset().x, m_collider2D->offset().y, 0});
    left = centre.x - width / 2;
    right = centre.x + width / 2;
    top = centre.y + height / 2;
    bot = centre.y - height / 2;
  }
  // Phrased as a negation so that NaN also counts as no size. Setup still goes on after the
  // warning, and BrushPosition repeats the test to drop the input.
  if (!(std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0)) {
    lumo::Log::Warning("Painting: the area " + std::string(gameObject()->name()) +
                       " has no size (its collider); nothing is painted");
  }
  MakeLayer();
  countResultPixels = 0;
  currentResultPixels = 0;
  mousePreviousClickPositonPoint.reset();
  if (mode == TypeMode::hard) {
    part1 = lumo::Random::Range(1, 5);
    const int pick = lumo::Random::Range(0, 3);
    // Takes the quadrant at position `pick` among the three that are not part1, so the two always
    // differ for a pick of 0 to 2. With part1 = 2 and pick = 1 the loop passes 1, skips 2 and
    // settles on 3.
    part2 = 0;
    for (int k = 1, n = 0; k <= 4; ++k)
      if (k != part1 && n++ == pick) part2 = k;
    countResultPixelsPart1 = QuadrantReference(part1);
    countResultPixelsPart2 = QuadrantReference(part2);
    currentResultPixelsPart1 = currentResultPixelsPart2 = 0;
    lumo::Log::Info(std::to_string(countResultPixelsPart1) + "  |  " + std::to_string(countResultPixelsPart2));
  } else {
    countResultPixels = texture->width() * texture->height();
    lumo::Log::Info("Painting: page " + std::to_string(page) + ", " + std::to_string(countResultPixels) + " pixels");
  }
  texture->Apply();
}

void Test2::ViewResult() {
  if (!texture || !m_ExampleTexture) return;
  const std::uint8_t a = alpha8();
  // A local copy, so the reference keeps its own alpha. On the layer each pixel gets the alpha of
  // Alf, even where the picture is transparent, and the painted counts do not change.
  std::vector<lumo::Color32> pixels = m_ExampleTexture->GetPixels32();
  for (lumo::Color32& p : pixels) p.a = a;
  texture->SetPixels32(pixels);
  texture->Apply();
}

void Test2::Complete() {
  ViewResult();
  // Painting stops before the burst starts; a further drag would otherwise complete the page again
  // and start a second NextPage.
  isActive = false;
  complete_ = true;
  if (leaving_) return;  // the final scene is on its way
  ShowStars();
}

void Test2::ShowStars() {
  if (!Stars.empty() && Stars[0])
    Stars[0]->Play();
  else
    lumo::Log::Warning("Painting: no stars to burst; the next page comes all the same");
  // Started whether or not a burst played, so the page turn does not depend on the particles.
  StartCoroutine(NextPage());
}

lumo::Routine Test2::NextPage() {
  co_await lumo::WaitForSeconds{kPageSeconds};
  // Page 3 plays "4_Lak" and then becomes 4. The number rises even without an album, and
  // PageLineArt watches it to change the line art.
  if (page >= 1 && page <= 7) {
    if (auto* album = AlbomSkeleton ? AlbomSkeleton->GetComponent<game::PlayAnimationAlbum>() : nullptr)
      album->PlayNextAnimation(std::to_string(page + 1) + "_Lak");
    ++page;
  } else {
    // Set before the switch and not cleared again. StartPaint below accepts painting once more
    // while the scene still lives, and this flag keeps a page finished then from starting another
    // NextPage.
    leaving_ = true;
    // A switch already running refuses this one: try again until the final scene is on its way.
    while (!game::progress_services::SwitchToScene("LastScene")) co_await lumo::NextFrame{};
  }
  ViewResult();
  StartPaint();
}

// ---------------------------------------------------------------------------------------------------------
// Brush
// ---------------------------------------------------------------------------------------------------------

bool Test2::BrushPosition(lumo::Vector2 world, bool drag) {
  // A false return leaves x, y and the click points as they were, and PaintAt then draws nothing.
  if (!texture) return false;
  if (!(std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0)) return false;
  const int w = texture->width();
  const int h = texture->height();
  // Halves round to even (the default rounding mode).
  const double fx = std::nearbyint(static_cast<double>(w) / (right - left) * (world.x - left)) - 1;
  // Maps the world rectangle to pixels, less one. With w = 256, left = -4.8 and right = 4.8, a
  // world x of 0 gives 128 - 1 = 127; the left edge gives -1, which the clamping below brings to
  // 0, and the right edge gives 255.
  const double fy = std::nearbyint(static_cast<double>(h) / (top - bot) * (world.y - bot)) - 1;
  if (!std::isfinite(fx) || !std::isfinite(fy)) return false;
  // Far outside the layer the point only matters as "outside": keep it well inside int.
  const double limit = 1 << 24;
  x = static_cast<int>(std::clamp(fx, -limit, limit));
  y = static_cast<int>(std::clamp(fy, -limit, limit));
  if (mode != TypeMode::normal) {
    // The last click point must move to the previous one before it is overwritten. Both are
    // recorded before x and y are clamped, so a band towards a point beyond the edge keeps its
    // true slope.
    if (drag) mousePreviousClickPositonPoint = mouseClickPositonPoint;
    mouseClickPositonPoint = Point(x, y);
  }
  if (mode == TypeMode::normal) {
    // Keeps the brush a full radius right of the middle: with w = 256 and value = 20, x stays
    // within 148 to 255. The min/max pair is needed because a large brush can push the lower bound
    // above w - 1, which std::clamp does not allow.
    x = std::min(std::max(x, value + w / 2), w - 1);
    y = std::clamp(y, 0, h - 1);
  } else {
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
  }
  return true;
}

void Test2::PaintAt(lumo::Vector2 world, bool drag) {
  if (!isActive) return;
  // Has to come before the drawing methods, as they take the brush centre from x and y and rely on
  // it being inside the layer.
  if (!BrushPosition(world, drag)) return;
  switch (mode) {
    case TypeMode::easy: DrawEasy(); break;
    case TypeMode::normal: DrawNormal(); break;
    case TypeMode::hard: DrawHard(); break;
  }
}

void Test2::Put(int i, int j, int& counter) {
  lumo::Color32 colour = m_ExampleTexture->GetPixel32(i, j);
  colour.a = alpha8();
  // Read before the write, because the counter moves only when this pixel changes between
  // transparent and visible. Rubbing the same place again adds nothing.
  const std::uint8_t before = texture->GetPixel32(i, j).a;
  texture->SetPixel32(i, j, colour);
  if (before == 0 && colour.a > 0) ++counter;
  if (before > 0 && colour.a == 0) --counter;
}

void Test2::DrawEasy() {
  const int w = texture->width();
  const int h = texture->height();
  // Discs a radius or less apart already overlap, so only a longer jump needs a band. With value =
  // 20, going from (100, 50) to (130, 50) is a jump of 30 and gets one.
  if (mousePreviousClickPositonPoint && Distance(mouseClickPositonPoint, *mousePreviousClickPositonPoint) > value)
    StrokeFill(mouseClickPositonPoint, *mousePreviousClickPositonPoint);
  // The square around the brush; its upper ends are exclusive and stop at the layer's edge.
  startX = std::max(x - value, 0);
  startY = std::max(y - value, 0);
  finishX = std::min(x + value, w);
  finishY = std::min(y + value, h);
  // One visible reference pixel anywhere in the square is enough to draw the disc; where the
  // picture is fully transparent the disc is left out. The search stops at the first hit.
  bool visible = false;
  for (int j = startY; j < finishY && !visible; ++j)
    for (int i = startX; i < finishX && !visible; ++i) visible = m_ExampleTexture->GetPixel32(i, j).a > 0;
  if (visible && alpha8() > 0) {
    // Compares squared distances in 64 bits, avoiding both a root and an overflow. For value = 20
    // the limit is 400: an offset of (12, 16) gives exactly 400 and is painted, (15, 14) gives 421
    // and is not.
    const long long r2 = static_cast<long long>(value) * value;
    for (int j = startY; j < finishY; ++j)
      for (int i = startX; i < finishX; ++i) {
        const long long di = i - x, dj = j - y;
        if (di * di + dj * dj <= r2) Put(i, j, currentResultPixels);
      }
    // Runs after the disc, one pixel wider on each side. The bounds may lie outside the layer
    // here, since Soften trims them.
    Soften(startX - 1, startY - 1, finishX + 1, finishY + 1);
  }
  texture->Apply();
  // The comparison is strict. A layer of 256 by 192 has 49152 pixels, so at 0.95 the page
  // completes with pixel 46695.
  if (Painted() > procentPexels) Complete();
}

void Test2::StrokeFill(Point p, Point q) {
  const int w = texture->width();
  const int h = texture->height();
  if (p.x == q.x || p.y == q.y) {
    // Along a row or a column: a straight band as wide as the brush.
    const bool row = p.y == q.y;
    // The band leaves out the end points, which the brush discs cover. From (100, 50) to (130, 50)
    // with value = 20 the bounds are 101 to 129 and 31 to 69, upper ends exclusive, so columns 101
    // to 128 and rows 31 to 68 are filled.
    const int along0 = (row ? std::min(p.x, q.x) : std::min(p.y, q.y)) + 1;
    const int along1 = (row ? std::max(p.x, q.x) : std::max(p.y, q.y)) - 1;
    const int c = row ? p.y : p.x;
    const int across0 = c - value + 1;
    const int across1 = c + value - 1;
    minX = std::max(row ? along0 : across0, 0);
    maxX = std::min(row ? along1 : across1, w);
    minY = std::max(row ? across0 : along0, 0);
    maxY = std::min(row ? across1 : along1, h);
    for (int j = minY; j < maxY; ++j)
      for (int i = minX; i < maxX; ++i) Put(i, j, currentResultPixels);
    if (alpha8() > 0) Soften(minX - 1, minY - 1, maxX + 1, maxY + 1);
    return;
  }
  // A rising stroke from a to b; the rotated rectangle of corners `value` away on either side of each end.
  const Point a = p.y < q.y ? p : q;
  const Point b = p.y < q.y ? q : p;
  const double dx = static_cast<double>(b.x) - a.x;
  const double dy = static_cast<double>(b.y) - a.y;
  // Not zero here: the branch above has taken the strokes in which either coordinate is equal, so
  // the divisions below are defined.
  const double len = std::sqrt(dx * dx + dy * dy);
  // The stroke's direction turned by a quarter and stretched to the brush radius. From (100, 50)
  // to (130, 90) the length is 50, so value = 20 gives nx = -16 and ny = 12, and the corners at
  // the lower end are (84, 62) and (116, 38).
  const double nx = -dy / len * value;
  const double ny = dx / len * value;
  const auto corner = [](double cx, double cy) {
    return Point(static_cast<int>(std::trunc(cx)), static_cast<int>(std::trunc(cy)));
  };
  const Point corners[4] = {corner(a.x + nx, a.y + ny), corner(a.x - nx, a.y - ny), corner(b.x + nx, b.y + ny),
                            corner(b.x - nx, b.y - ny)};
  minX = maxX = corners[0].x;
  minY = maxY = corners[0].y;
  for (const Point& c : corners) {
    minX = std::min(minX, c.x);
    maxX = std::max(maxX, c.x);
    minY = std::min(minY, c.y);
    maxY = std::max(maxY, c.y);
  }
  // The corners in turn around the band (top, right, bottom, left), so a pixel is inside when it is on the
  // inner side of every edge: on or below the upper edges, on or above the lower ones.
  const double mx = (minX + maxX) / 2.0, my = (minY + maxY) / 2.0;
  Point ring[4] = {corners[0], corners[1], corners[2], corners[3]};
  std::sort(std::begin(ring), std::end(ring), [&](const Point& u, const Point& v) {
    return std::atan2(u.y - my, u.x - mx) > std::atan2(v.y - my, v.x - mx);  // clockwise
  });
  // One pixel wider than the band, so that the Soften call below also reaches its rim; the extra
  // pixels fail the edge test and are not painted.
  const int x0 = std::max(minX - 1, 0), y0 = std::max(minY - 1, 0);
  const int x1 = std::min(maxX + 1, w), y1 = std::min(maxY + 1, h);
  for (int j = y0; j < y1; ++j)
    for (int i = x0; i < x1; ++i) {
      bool inside = true;
      for (int e = 0; e < 4 && inside; ++e) {
        const Point& u = ring[e];
        const Point& v = ring[(e + 1) % 4];
        if (u == v) continue;
        // With the corners clockwise and y pointing up, the inside lies where this is zero or
        // negative, so pixels on an edge count as inside. For the edge (114, 102) to (146, 78),
        // pixel (115, 70) gives 32 * -32 + 24 * 1 = -1000 and passes.
        const long long cross =
            static_cast<long long>(v.x - u.x) * (j - u.y) - static_cast<long long>(v.y - u.y) * (i - u.x);
        inside = cross <= 0;
      }
      if (inside) Put(i, j, currentResultPixels);
    }
  if (alpha8() > 0) Soften(x0, y0, x1, y1);
}

void Test2::Soften(int x0, int y0, int x1, int y1) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, texture->width());
  y1 = std::min(y1, texture->height());
  for (int j = y0; j < y1; ++j)
    for (int i = x0; i < x1; ++i) {
      // Painted pixels keep their colour and alpha. The others stay at alpha 0, so the
      // visible-pixel counts remain right.
      if (texture->GetPixel32(i, j).a != 0) continue;
      lumo::Color32 colour = m_ExampleTexture->GetPixel32(i, j);
      colour.a = 0;
      texture->SetPixel32(i, j, colour);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Normal and hard modes
// ---------------------------------------------------------------------------------------------------------

void Test2::QuadrantRange(int quadrant, int& x0, int& y0, int& x1, int& y1) const {
  // Quadrants run clockwise from the upper left: 1 upper left, 2 upper right, 3 lower right; any
  // other number falls to the lower left. The upper ends are exclusive and both halves use the
  // same w / 2, so an odd width of 5 splits into columns 0 to 1 and 2 to 4 with no gap or overlap.
  const int w = texture->width();
  const int h = texture->height();
  const bool rightHalf = quadrant == 2 || quadrant == 3;
  const bool upper = quadrant == 1 || quadrant == 2;
  x0 = rightHalf ? w / 2 : 0;
  x1 = rightHalf ? w : w / 2;
  y0 = upper ? h / 2 : 0;
  y1 = upper ? h : h / 2;
}

int Test2::QuadrantReference(int quadrant) {
  int x0, y0, x1, y1;
  QuadrantRange(quadrant, x0, y0, x1, y1);
  int count = 0;
  for (int j = y0; j < y1; ++j)
    for (int i = x0; i < x1; ++i) {
      if (texture->GetPixel32(i, j).a > 0) ++count;
      texture->SetPixel32(i, j, {0, 0, 0, 0});
    }
  return count;
}

// Lays the brush disc in opaque red, clipped to one quadrant, and returns just the newly covered
// pixels for the caller to add to its total. A disc wholly outside the quadrant leaves an empty
// range and returns 0.
int Test2::QuadrantBrush(int quadrant) {
  int qx0, qy0, qx1, qy1;
  QuadrantRange(quadrant, qx0, qy0, qx1, qy1);
  const int x0 = std::max(x - value, qx0), y0 = std::max(y - value, qy0);
  const int x1 = std::min(x + value, qx1), y1 = std::min(y + value, qy1);
  const long long r2 = static_cast<long long>(value) * value;
  int count = 0;
  for (int j = y0; j < y1; ++j)
    for (int i = x0; i < x1; ++i) {
      const long long di = i - x, dj = j - y;
      if (di * di + dj * dj > r2 || texture->GetPixel32(i, j).a != 0) continue;
      texture->SetPixel32(i, j, {255, 0, 0, 255});
      ++count;
    }
  return count;
}

void Test2::DrawNormal() {
  // Together these two quadrants are the right half. They share no pixel, so a disc across the
  // middle row is not counted twice.
  currentResultPixels += QuadrantBrush(2);
  currentResultPixels += QuadrantBrush(3);
  texture->Apply();
}

void Test2::DrawHard() {
  if (countResultPixelsPart1 != kFinished) currentResultPixelsPart1 += QuadrantBrush(part1);
  if (countResultPixelsPart2 != kFinished) currentResultPixelsPart2 += QuadrantBrush(part2);
  if (mousePreviousClickPositonPoint && Distance(mouseClickPositonPoint, *mousePreviousClickPositonPoint) > value)
    StrokeFill(mouseClickPositonPoint, *mousePreviousClickPositonPoint);
  texture->Apply();
  const auto over = [&](int count, int current) {
    // Multiplied in double, so a large count cannot overflow int; a quadrant marked kFinished asks
    // for no check.
    return count != kFinished && static_cast<double>(border) * count < current;
  };
  if (over(countResultPixelsPart1, currentResultPixelsPart1) || over(countResultPixelsPart2, currentResultPixelsPart2))
    QuadrantCheck();
}

void Test2::Release() {
  // Cleared even while painting is off, so a stroke that ends after its page was completed leaves
  // no point for a later stroke to join.
  mousePreviousClickPositonPoint.reset();
  if (!isActive || !texture) return;
  if (mode == TypeMode::hard)
    QuadrantCheck();
  else
    ReleaseCheck();
}

void Test2::ReleaseCheck() {
  if (currentResultPixels <= countResultPixels) return;
  const int w = texture->width();
  const int h = texture->height();
  long long both = 0;
  for (int j = 0; j < h; ++j)
    for (int i = w / 2; i < w; ++i)
      if (texture->GetPixel32(i, j).a > 0 && m_ExampleTexture->GetPixel32(i, j).a > 0) ++both;
  const double fraction = Fraction(both, countResultPixels);
  lumo::Log::Info("Painting: " + std::to_string(both) + " pixels, " + std::to_string(fraction));
  if (fraction > procentPexels) {
    Complete();
    return;
  }
  for (int j = 0; j < h; ++j)
    for (int i = w / 2; i < w; ++i) texture->SetPixel32(i, j, {0, 0, 0, 0});
  currentResultPixels = 0;
  texture->Apply();
}

void Test2::CheckQuadrant(int quadrant, int& count, int& current) {
  if (count == kFinished || current <= count) return;
  int x0, y0, x1, y1;
  QuadrantRange(quadrant, x0, y0, x1, y1);
  long long both = 0;
  for (int j = y0; j < y1; ++j)
    for (int i = x0; i < x1; ++i)
      if (texture->GetPixel32(i, j).a > 0 && m_ExampleTexture->GetPixel32(i, j).a > 0) ++both;
  if (Fraction(both, count) > procentPexels) {
    ViewResult();
    count = kFinished;
    return;
  }
  for (int j = y0; j < y1; ++j)
    for (int i = x0; i < x1; ++i) texture->SetPixel32(i, j, {0, 0, 0, 0});
  current = 0;
  texture->Apply();
}

void Test2::QuadrantCheck() {
  // The counts go in by reference, so marking or resetting one quadrant leaves the other's numbers
  // alone.
  CheckQuadrant(part1, countResultPixelsPart1, currentResultPixelsPart1);
  CheckQuadrant(part2, countResultPixelsPart2, currentResultPixelsPart2);
  if (countResultPixelsPart1 == kFinished && countResultPixelsPart2 == kFinished && isActive) {
    isActive = false;
    complete_ = true;
    if (!leaving_) ShowStars();
  }
}

}  // namespace Test
