// The picture painting game: the child rubs a finger over the open album page and a transparent layer over
// it takes, under the finger, the colours of a reference picture. Enough of it painted, the whole picture
// shows, stars burst, and 2.5 s later the album turns to the next page; after the eighth the final scene.
//
// Sections
//   1. TypeMode, Point - the painting rules and a brush point.
//   2. Test2           - the painting component on the picture area.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/particles.h"
#include "platform/render.h"
#include "platform/texture.h"
#include "platform/touch.h"

namespace Test {

// ---------------------------------------------------------------------------------------------------------
// 1. TypeMode, Point
// ---------------------------------------------------------------------------------------------------------

// easy: the whole picture, done above `procentPexels`; normal: the right half in red; hard: two quadrants.
enum class TypeMode : std::int32_t { easy = 0, normal = 1, hard = 2 };

const char* ModeName(TypeMode mode);

// A pixel of the layer (x from the left, y from the bottom).
struct Point {
  int x = 0;
  int y = 0;
  Point() = default;
  Point(int px, int py) : x(px), y(py) {}
  Point(const Point& other) = default;
  Point& operator=(const Point& other) = default;
  friend bool operator==(const Point&, const Point&) = default;
  // "x y".
  std::string ToString() const;
};

// ---------------------------------------------------------------------------------------------------------
// 2. Test2
// ---------------------------------------------------------------------------------------------------------

class Test2 final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "Test2"; }

  int value = 20;  // brush radius in layer pixels; a drag gap above it is filled as a band
  TypeMode mode = TypeMode::easy;
  float border = 1.4f;  // hard mode: how far past its reference count a quadrant may go before a check
  float Alf = 1.0f;     // alpha of painted pixels; 0 paints nothing
  float procentPexels = 0.95f;
  std::vector<lumo::Ref<lumo::ParticleSystem>> Stars;
  lumo::Ref<lumo::GameObject> AlbomSkeleton;  // carries PlayAnimationAlbum

  bool isActive = false;
  std::shared_ptr<lumo::Texture> texture;           // the layer
  std::shared_ptr<lumo::Texture> m_ExampleTexture;  // the reference picture's pixels
  lumo::Ref<lumo::BoxCollider2D> m_collider2D;
  lumo::Ref<lumo::SpriteRenderer> m_SpriteRenderer;
  float width = 0, height = 0, left = 0, right = 0, top = 0, bot = 0;
  int x = 0, y = 0;
  int countResultPixels = 0;
  int currentResultPixels = 0;
  std::shared_ptr<lumo::Texture> Fon;  // the reference picture, the same for every page
  int page = 0;
  int part1 = 0, part2 = 0;
  int countResultPixelsPart1 = 0, countResultPixelsPart2 = 0;
  int currentResultPixelsPart1 = 0, currentResultPixelsPart2 = 0;
  Point mouseClickPositonPoint;
  std::optional<Point> mousePreviousClickPositonPoint;  // none between strokes
  int startX = 0, startY = 0, finishX = 0, finishY = 0, minX = 0, minY = 0, maxX = 0, maxY = 0;

  // The size of the plain field painted when there is no reference picture.
  static constexpr int kFieldWidth = 256;
  static constexpr int kFieldHeight = 192;
  // Seconds between a completed page and the next one.
  static constexpr double kPageSeconds = 2.5;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void OnMouseDown() override;
  void OnMouseDrag() override;
  void OnMouseUp() override;

  // Sets up one page: the layer cleared, the counts reset, painting accepted.
  void StartPaint();
  // The whole reference picture on the layer.
  void ViewResult();
  // The burst, then the next page.
  void ShowStars();
  // Waits, turns the album to the next page and starts it; after the eighth, the final scene.
  lumo::Routine NextPage();

  static float Distance(Point p1, Point p2);

  // A press or drag at a world point, as the pointer messages give it (tests call it directly).
  void PaintAt(lumo::Vector2 world, bool drag);
  // The end of a stroke.
  void Release();

  // Painted fraction of the page (0 without a count).
  double Painted() const;
  // True from the page's completion until the next page is set up.
  bool complete() const { return complete_; }

 private:
  bool BrushPosition(lumo::Vector2 world, bool drag);
  void DrawEasy();
  void DrawNormal();
  void DrawHard();
  void StrokeFill(Point p, Point q);
  // Writes the reference colour at alpha Alf; a pixel turning visible counts once (and uncounts on going
  // transparent again), so the counts are the visible pixels.
  void Put(int i, int j, int& counter);
  // Unpainted pixels around a stroke take the picture's colour, still fully transparent: the smooth filter
  // then fades a stroke's edge into the paper instead of through a dark rim.
  void Soften(int x0, int y0, int x1, int y1);
  int QuadrantBrush(int quadrant);
  void QuadrantRange(int quadrant, int& x0, int& y0, int& x1, int& y1) const;
  int QuadrantReference(int quadrant);
  void ReleaseCheck();
  void QuadrantCheck();
  void CheckQuadrant(int quadrant, int& count, int& current);
  void Complete();
  void MakeLayer();

  std::uint8_t alpha8() const;
  bool complete_ = false;
  bool leaving_ = false;
  bool logged_zero_ = false;
};

}  // namespace Test
