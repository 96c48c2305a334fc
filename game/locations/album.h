// The picture album: one page per location with an empty outline per toy, flown in at the start of a
// location and again when every toy is found, so the child drops each toy into its slot.
//
// Sections
//   1. PositionInAlbum    - the slot objects of each page.
//   2. PlayAnimationAlbum - showing and hiding the album.
//   3. Building           - the album object the level scene carries.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"
#include "platform/skeleton.h"

namespace game {

// ---------------------------------------------------------------------------------------------------------
// 1. PositionInAlbum
// ---------------------------------------------------------------------------------------------------------

// Page n (1..8) holds 2·k objects for k toys: the k empty outlines, then the k pictures (hidden), in toy order.
class PositionInAlbum final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "PositionInAlbum"; }
  std::vector<lumo::Ref<lumo::GameObject>> Scene1, Scene2, Scene3, Scene4, Scene5, Scene6, Scene7, Scene8;
  std::vector<std::shared_ptr<lumo::Sprite>> SpritesScene1, SpritesScene2, SpritesScene3, SpritesScene4, SpritesScene5,
      SpritesScene6, SpritesScene7, SpritesScene8;

  // The list of page `page` (1..8); null outside.
  std::vector<lumo::Ref<lumo::GameObject>>* Page(int page);
};

// ---------------------------------------------------------------------------------------------------------
// 2. PlayAnimationAlbum
// ---------------------------------------------------------------------------------------------------------

// Where the album rests while hidden, and its scale there; shown, it scales to kShownScale. At -1200 units
// it is off every screen shape, the widest included.
inline constexpr lumo::Vector3 kAlbumHiddenPosition{-1200, -25, -10};
inline constexpr float kAlbumHiddenScale = 35;
inline constexpr float kAlbumShownScale = 50;

// Page of each location (by the level's location number 0..8; 8 the introduction, which shows page "1").
struct AlbumPage {
  const char* animation;  // the page animation
  int highlight;          // entry of `Scenes`
  int list;               // PositionInAlbum list 1..8 (0: none)
  const char* fillIdle;   // the fill animation at level start ("" none)
};
inline constexpr std::array<AlbumPage, 9> kAlbumPages = {{
    {"1", 0, 1, ""},
    {"2", 1, 2, "1_FillIdle"},
    {"3", 2, 3, "2_FillIdle"},
    {"4", 5, 6, "3_FillIdle"},
    {"6", 3, 4, "5_FillIdle"},
    {"5", 4, 5, "4_FillIdle"},
    {"7", 6, 7, "6_FillIdle"},
    {"8", 7, 8, "7_FillIdle"},
    {"1", 0, 0, ""},
}};

class PlayAnimationAlbum final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "PlayAnimationAlbum"; }

  lumo::Ref<lumo::Transform> FinishRun;
  lumo::Ref<lumo::GameObject> StartRun;
  std::vector<lumo::Ref<lumo::GameObject>> Scenes;
  // The page skeleton whose page turns end on their resting page.
  lumo::Ref<lumo::Skeleton> AlbomSkeleton;
  bool isStarted = false;

  // The level's location (0..8), set by the level; -1 while no level owns the album (the painting game,
  // the final scene): then the level's part of showing and hiding is skipped.
  int location = -1;
  // Called by HideAlbum: the level clears its album flag (a handle that knows when the level is gone).
  std::function<void()> onHidden;

  void Awake() override;

  // Queues the location's fill animation (nothing for the kid room and the introduction).
  void PlayAnimationAll();
  // Flies to FinishRun in 1 s, then PlayAnimation.
  void ShowAlbum();
  // The first showing turns to the location's page with the page sound; every showing scales up.
  void PlayAnimation();
  // Off-screen at once, at the hidden scale; the level's album flag is cleared.
  void HideAlbum();
  // Queues an animation on the album's own skeleton, track 0, once (an empty name does nothing); with
  // onEndBool the level's page lights up when it ends. Without a skeleton or that animation the page lights
  // up at once, so the toys still find their slots.
  void PlayAnim(const std::string& nameAnimation, bool onEndBool);
  // The painting game's page turn, with the page sound.
  void PlayNextAnimation(const std::string& name);
  // A watched animation ended: the level's page lights up.
  void OnEnd(const lumo::TrackEntry& trackEntry);
  // Shows the highlight of the level's page.
  void ShowSprite();
  // A page turn "1".."8" ended on the page skeleton: the page rests on its background.
  void EndAnimation(const lumo::TrackEntry& trackEntry);

 private:
  const AlbumPage* Page() const;
  lumo::Skeleton* OwnSkeleton() const;

  // Each subscription is made once: a second showing adds nothing that would act twice.
  bool onEndSubscribed_ = false;
  bool endAnimationSubscribed_ = false;
  // The animations played with onEndBool whose end lights the page.
  std::vector<std::string> awaited_;
};

// ---------------------------------------------------------------------------------------------------------
// 3. Building
// ---------------------------------------------------------------------------------------------------------

// The page skeleton of the album (both the level and the painting game show it).
inline constexpr const char* kAlbumSkeleton = "Skeletons/Album";

// The open book is laid out in book units; shown, one book unit is kAlbumBookScale world units, so the whole
// book (15.6 x 9 book units) fits the narrowest screen, 4:3 (14.4 world units wide).
inline constexpr float kAlbumBookScale = 0.87f;

// Where a page's picture lies on the open album, in book units from the album's centre: the page being
// played is always the right-hand one, the page before it rests on the left.
inline constexpr lumo::Vector2 kAlbumPageCentre{3.6f, 0.45f};
inline constexpr lumo::Vector2 kAlbumPageSize{6.4f, 4.8f};

// The album "Album": the page skeleton, hidden off-screen, with its highlights "Scenes0".."Scenes7" and the
// slots "Scene<N>_<i>" of each list N under the highlight of its page. `toys[N-1]` names the toy pictures
// of list N (resource paths), so the filled slots show them; empty lists make pages without slots.
lumo::GameObject* BuildAlbum(const std::array<std::vector<std::string>, 8>& toys);

}  // namespace game
