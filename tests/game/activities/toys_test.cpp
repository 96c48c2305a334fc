// The toys and their placement rules, in a level opened as the map opens it.
#include <set>

#include "level_fixture.h"

namespace game::testing {
namespace {

// The box around the target reaches 1.5 widths to each side, 1.5 heights down and `up` heights
// upwards. With a 2 by 1 silhouette at the origin that is x from -3 to 3 and y from -1.5 to 1.5 or
// 5.5, and the bounds themselves are refused: 2.9 is in, 3 is out.
TEST(PlacementBoxes, EdgesAreOutsideAndLumoAndAlbumReachHigher) {
  const lumo::Vector2 size{2, 1};
  const lumo::Vector3 t{0, 0, 0};
  struct Case {
    const char* what;
    lumo::Vector3 p;
    // Upward reach in silhouette heights, not world units; the other three sides don't depend on
    // it.
    float up;
    bool in;
  };
  const Case cases[] = {
      {"inside", {2.9f, 1.4f, 0}, 1.5f, true},
      {"right edge", {3, 0, 0}, 1.5f, false},
      {"left edge", {-3, 0, 0}, 1.5f, false},
      {"bottom edge", {0, -1.5f, 0}, 1.5f, false},
      {"five heights up, silhouette", {0, 5, 0}, 1.5f, false},
      {"five heights up, Lumo and album", {0, 5, 0}, 5.5f, true},
      {"top edge, Lumo and album", {0, 5.5f, 0}, 5.5f, false},
      {"z is ignored", {0, 0, 40}, 1.5f, true},
  };
  for (const Case& c : cases) EXPECT_EQ(Toy::InBox(c.p, t, size, c.up), c.in) << c.what;
  // With a zero size all four bounds fall on the centre, and because edges are outside, even a
  // drop exactly there is refused.
  EXPECT_FALSE(Toy::InBox({0, 0, 0}, t, {0, 0}, 5.5f)) << "a silhouette without a renderer has no box";
}

using ToyTest = LevelTest;

// Both drop checks take their box from the silhouette's size, so losing its renderer must close
// the silhouette and Lumo alike. The picture is first accepted at the same spot, which proves that
// the later refusal comes from the size and not from the position.
TEST_F(ToyTest, ASilhouetteWithoutARendererAcceptsNothing) {
  OpenPlace(3);
  Toy& hammer = toy(0);
  picture(0).transform()->SetPosition(hammer.ToyOnScreen->GetPosition());
  EXPECT_TRUE(hammer.IsOverShadow());
  lumo::DestroyImmediate(hammer.ToyOnScreen->GetComponent<lumo::SpriteRenderer>());
  EXPECT_EQ(hammer.ToyOnScreen->GetSize(), (lumo::Vector2{0, 0}));
  EXPECT_FALSE(hammer.IsOverShadow());
  picture(0).transform()->SetPosition(kLumoPoint);
  EXPECT_FALSE(hammer.IsOverShadowInLumo());
}

TEST_F(ToyTest, ALumoDropIsAcceptedFiveHeightsUpWhereASilhouetteDropIsNot) {
  OpenPlace(3);
  Toy& hammer = toy(0);
  const float h = hammer.ToyOnScreen->GetSize().y;
  // Five heights up lies between the two reaches, 1.5 and 5.5, so this one point tells the two
  // rules apart.
  picture(0).transform()->SetPosition({kLumoPoint.x, kLumoPoint.y + 5 * h, 0});
  EXPECT_TRUE(hammer.IsOverShadowInLumo());
  EXPECT_FALSE(Toy::InBox(picture(0).GetPosition(), kLumoPoint, hammer.ToyOnScreen->GetSize(), 1.5f));
}

// Enabling a picture subscribes one touch handler in tap mode and three in drag mode. The mode is
// flipped before disabling, so removal has to go by what was really subscribed: going by the
// current mode would leave handlers behind or miss some.
TEST_F(ToyTest, TouchSubscriptionsAreRemovedExactlyWhateverTheModeBecameMeanwhile) {
  OpenPlace(0);
  int other = lumo::TouchGestures::SubscribeEnd([](const lumo::Gesture&) {});
  ToyScript& ball = picture(0);
  ball.SetEnabled(false);
  // Counted with the ball disabled, so the baseline holds the foreign subscription and whatever
  // else the level listens with.
  const int without = lumo::TouchGestures::SubscriptionCount();
  for (bool tap_first : {true, false}) {
    SCOPED_TRACE(tap_first ? "tap, then drag" : "drag, then tap");
    DataManager::SetDifficultyValue(tap_first);
    ball.SetEnabled(true);
    EXPECT_EQ(lumo::TouchGestures::SubscriptionCount(), without + (tap_first ? 1 : 3));
    DataManager::SetDifficultyValue(!tap_first);
    ball.SetEnabled(false);
    EXPECT_EQ(lumo::TouchGestures::SubscriptionCount(), without) << "the ball's own are gone, the other stays";
  }
  EXPECT_TRUE(lumo::TouchGestures::Remove(other));
}

// The order goes base, +1 raise when touched, base again at home, +1 when touched and left there
// by the placement, +2 when lifted in the album, and back to +1. A second touch during a move must
// not add another raise, or the picture would come to rest too high.
TEST_F(ToyTest, SortingRisesOnceWhileMovingAndRestsWhereThePlacementLeftIt) {
  OpenPlace(1);  // the kitchen: no wrapped sweet
  EXPECT_EQ(order(0), kPictureOrder);
  lumo::Gesture press;
  press.touchedObject = picture(0).gameObject();
  DataManager::SetDifficultyValue(false);  // no flight: the touch only lifts the picture
  picture(0).OnTouchDown(press);
  picture(0).OnTouchDown(press);  // an interrupted move, touched again
  EXPECT_EQ(order(0), kPictureOrder + kRaise);
  DropAt(0, {-8, -4, 0});  // in the open: it swims home
  // The swim home has to finish first, since the order drops back only at rest.
  Run(1.1);
  EXPECT_EQ(order(0), kPictureOrder);
  picture(0).OnTouchDown(press);
  DropOnSilhouette(0);
  EXPECT_EQ(order(0), kPictureOrder + kRaise) << "placed toys lie above the album";
  // In the album a released picture swims back to its silhouette and rests there again.
  for (int i = 1; i < 3; ++i) DropOnSilhouette(i);
  // A placed picture reacts to touches only once the album is out, so all three toys must be
  // placed before the next touch means anything.
  ASSERT_TRUE(level().AlbumIsShowed);
  picture(0).OnTouchDown(press);
  EXPECT_EQ(order(0), kPictureOrder + 2 * kRaise);
  DropAt(0, {-8, -4, 0});
  Run(1.1);
  EXPECT_EQ(order(0), kPictureOrder + kRaise);
  // The picture is now a child of its silhouette, so a local position of zero means that it lies
  // exactly on it.
  EXPECT_EQ(picture(0).transform()->localPosition(), (lumo::Vector3{0, 0, 0}));
  EXPECT_EQ(picture(0).transform()->parent(), toy(0).ToyOnScreen->transform());
}

TEST_F(ToyTest, APlacedPictureIgnoresTouchesUntilTheWin) {
  OpenPlace(0);
  DropOnSilhouette(0);
  ASSERT_TRUE(picture(0).winner);
  lumo::Gesture press;
  press.touchedObject = picture(0).gameObject();
  picture(0).OnTouchDown(press);
  // DropOnSilhouette places the toy without a touch, so here the order is still the plain base and
  // any raise would have come from the ignored touch.
  EXPECT_EQ(order(0), kPictureOrder) << "not lifted";
  EXPECT_FALSE(picture(0).focus);
  EXPECT_FALSE(lumo::Tweens::IsTweening(picture(0).transform())) << "no flight";
}

TEST_F(ToyTest, WinAnimFadesTheGlowFiveTimesAndScalesThePictureUpAndBackOnce) {
  OpenPlace(0);
  Toy& ball = toy(0);
  ball.Light->gameObject()->SetActive(true);
  ball.Light->color.a = 1;
  ball.WinAnim(0.5f, 0.25f);
  struct Sample {
    double at;
    float alpha;
    float scale;
  };
  // Glow: out, in, out, in, out (0.5 s each after 0.25 s); picture: up, back.
  const Sample samples[] = {{0.75, 0, 1.5f}, {1.25, 1, 1}, {1.75, 0, 1}, {2.25, 1, 1}, {2.75, 0, 1}, {3.5, 0, 1}};
  double now = 0;
  for (const Sample& s : samples) {
    // Samples hold absolute times while Run takes a span, so the second one runs 1.25 - 0.75 = 0.5
    // s.
    Run(s.at - now);
    now = s.at;
    EXPECT_NEAR(ball.Light->color.a, s.alpha, 0.05f) << "at " << s.at;
    EXPECT_NEAR(picture(0).transform()->localScale().x, s.scale, 0.05f) << "at " << s.at;
  }
}

TEST_F(ToyTest, AMissingVoiceClipIsToldOnceWithItsLanguageAndLeavesThePhraseEmpty) {
  OpenPlace(0);
  Toy& ball = toy(0);
  ball.phraseHelp = Toy::VoiceId("lu-kid-nothing");
  ball.initSounds();
  // The missing id is put back so that the second call has the same clip to look for; the log must
  // still mention it once.
  ball.phraseHelp = Toy::VoiceId("lu-kid-nothing");
  ball.initSounds();
  EXPECT_EQ(ball.phraseHelp, nullptr);
  int told = 0;
  for (const lumo::LogEntry& e : lumo::Log::Since(0))
    if (e.text.find("lu-kid-nothing") != std::string::npos) {
      ++told;
      EXPECT_NE(e.text.find("English"), std::string::npos) << e.text;
    }
  EXPECT_EQ(told, 1);
}

// Hints are coroutines counted by name, and starting one by hand adds to the one already running
// instead of replacing it. Placement therefore has to stop every one of that name, or a found toy
// would go on giving hints.
TEST_F(ToyTest, HintsStartByNameAndPlacementStopsThemAll) {
  OpenPlace(0);
  Toy& ball = toy(0);
  EXPECT_EQ(ball.RunningNamed("Hint"), 1) << "lit as the search begins";
  ball.StartCorutineSoundHelp();
  EXPECT_EQ(ball.RunningNamed("Hint"), 2);
  DropOnSilhouette(0);
  EXPECT_EQ(ball.RunningNamed("Hint"), 0);
  EXPECT_EQ(toy(1).RunningNamed("Hint"), 1) << "the next toy's hint runs";
}

}  // namespace
}  // namespace game::testing
