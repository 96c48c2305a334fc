// The hiding places and small interactions of the places, on the simulated clock: the boxes that open, the
// things toys fall out of, the covers that slide, the snail of the yard and the win table's stars.
#include "framework/audio/audio_services.h"
#include "game/activities/small_interactions.h"
#include "game/locations/play_animation_prop.h"
#include "game/locations/snail.h"
#include "level_fixture.h"
#include "platform/render.h"
#include "platform/skeleton.h"

namespace game::testing {
namespace {

// A stand-in for the props' skeletons: one box, and each animation a short turn of it.
constexpr const char* kStandIn = R"({
  "version": 1,
  "bones": [{"name": "root"}, {"name": "lid", "parent": "root"}],
  "slots": [{"name": "lid", "bone": "lid", "attachment": "box", "attachments": [{"name": "box", "size": [2, 1.5]}]}],
  "animations": [
    {"name": "Idle", "duration": 0.5, "bones": {"lid": {"rotate": [{"time": 0, "value": 0}]}}},
    {"name": "Open", "duration": 0.5, "bones": {"lid": {"rotate": [{"time": 0, "value": 0}, {"time": 0.5, "value": 60}]}}},
    {"name": "Close", "duration": 0.5, "bones": {"lid": {"rotate": [{"time": 0, "value": 60}, {"time": 0.5, "value": 0}]}}},
    {"name": "Show", "duration": 1, "bones": {"lid": {"rotate": [{"time": 0, "value": 0}, {"time": 1, "value": 10}]}}},
    {"name": "Move", "duration": 1, "bones": {"lid": {"rotate": [{"time": 0, "value": 0}, {"time": 1, "value": 5}]}}}
  ]
})";

// Parses the text anew on each call. A parse error fails the test with the parser's message, but
// the function still returns.
std::shared_ptr<const lumo::SkeletonData> StandIn() {
  auto loaded = lumo::SkeletonData::Parse(kStandIn, "StandInProp");
  EXPECT_TRUE(loaded) << loaded.error;
  return loaded.data;
}

// A stand-in skeleton on `host`'s object, in place of whatever it had.
lumo::Skeleton* StandInOn(lumo::Behaviour& host) {
  // An existing skeleton is reused and only its data replaced, so the object does not end up with
  // two.
  auto* s = host.GetComponent<lumo::Skeleton>();
  if (!s) s = host.gameObject()->AddComponent<lumo::Skeleton>();
  s->SetData(StandIn());
  s->sortingOrder = kHidingOrder;
  return s;
}

lumo::ClipPtr Silence(const char* id, double seconds) {
  // At 48000 samples a second, 0.2 seconds becomes 9600 zeros. The id matters more than the sound,
  // as tests recognise a clip by its name.
  return lumo::AudioClip::FromSamples(id, std::vector<float>(static_cast<std::size_t>(48000 * seconds), 0.f), 1);
}

class PropsTest : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    // Every sound asked for is counted (the sounds themselves come from the sound pipeline).
    kelo::AudioServices::Get().get_clip = [this](const std::string& name) {
      // Counts requests, not playback. A name that was never asked for reads as 0, which is what
      // the checks for silence rely on.
      ++asked[name];
      return Silence(name.c_str(), 0.2);
    };
  }
  void TearDown() override {
    // The hook holds a pointer to this fixture and the audio services outlive it, so it is cleared
    // before the test object goes away.
    kelo::AudioServices::Get().get_clip = nullptr;
    LevelTest::TearDown();
  }

  // The object must exist and carry a T, since the result is a reference. The two checks put the
  // object's name into the failure message.
  template <class T>
  T& In(const char* object) {
    lumo::GameObject* g = engine->FindObject(object);
    EXPECT_NE(g, nullptr) << object;
    T* c = g ? g->GetComponent<T>() : nullptr;
    EXPECT_NE(c, nullptr) << object;
    return *c;
  }
  // A finger on the world point, lifted in the next frame.
  void TapAt(lumo::Vector3 world) {
    // Input arrives in screen points, so the world point goes through the camera as it stands at
    // the moment of the tap.
    const lumo::Vector3 p = lumo::Camera::main()->WorldToScreenPoint(world);
    lumo::Input::FeedPointerMove(p.x, p.y);
    lumo::Input::FeedPointerButton(0, lumo::Press::Down);
    engine->Step();
    lumo::Input::FeedPointerButton(0, lumo::Press::Up);
    engine->Step();
  }
  // Sends a real touch to the object's position instead of calling its handler, so whatever lies
  // over it can take the tap, as the introduction's catcher does.
  void Tap(const char* object) { TapAt(engine->FindObject(object)->transform()->position()); }
  // A toy's picture is enabled exactly when the child may move it, so this is how the tests see
  // that a hiding place has let go of its toy.
  bool Free(int i) { return picture(i).enabled(); }

  // Sound requests by name, over the whole test. Loading another scene does not reset them.
  std::map<std::string, int> asked;
};

TEST_F(PropsTest, AnOpenPropNeitherReopensNorReplaysItsSoundAndClosesOnlyOnCloseOnceOpen) {
  OpenPlace(0);
  PlayAnimation& chest = In<PlayAnimation>("ToyChest");
  // Gives the chest animations of known length: Open and Close last 0.5 seconds each, so Run(0.7)
  // always goes past their end.
  chest.skeleton = StandInOn(chest);
  ASSERT_TRUE(chest.isClicked) << "the search arms the chest";
  EXPECT_FALSE(Free(1)) << "Teddy waits inside";
  // Closing a prop that never opened does nothing.
  chest.PlayAnimClose("Close");
  EXPECT_EQ(chest.skeletonAnimationName, PlayAnimation::skeletonAnimationNames::None);

  Tap("ToyChest");
  EXPECT_EQ(chest.skeletonAnimationName, PlayAnimation::skeletonAnimationNames::Open);
  EXPECT_FALSE(chest.isClicked);
  EXPECT_EQ(asked["PropOpen"], 1);
  Run(0.7);
  EXPECT_TRUE(Free(1)) << "Teddy can be moved once the chest is open";
  EXPECT_EQ(order(1), kPictureOrder + kFreedLift) << "and is drawn over it";

  chest.isClicked = true;  // armed again by a later search step
  // Both ways to open are tried on the open chest, the touch and the direct call. Arming it again
  // must not be enough to replay the opening.
  chest.OnMouseDown();
  chest.PlayAnim("Open");
  Run(0.7);
  EXPECT_EQ(asked["PropOpen"], 1) << "no second opening";
  EXPECT_EQ(*chest.skeleton->CurrentAnimation(0), "Open");

  // The name has to match exactly: "close" in lower case does nothing, and neither does "Open".
  for (const char* other : {"close", "Open", ""}) chest.PlayAnimClose(other);
  EXPECT_EQ(chest.skeletonAnimationName, PlayAnimation::skeletonAnimationNames::Open);
  EXPECT_EQ(asked["PropClose"], 0);
  // Found: the chest closes, once.
  DropOnSilhouette(1);
  EXPECT_TRUE(toy(1).Marked);
  EXPECT_EQ(chest.skeletonAnimationName, PlayAnimation::skeletonAnimationNames::Close);
  // The chest is already closing, so this second request may not play the sound again.
  chest.PlayAnimClose("Close");
  EXPECT_EQ(asked["PropClose"], 1);
  Run(0.7);
  EXPECT_EQ(*chest.skeleton->CurrentAnimation(0), "Close");
}

TEST_F(PropsTest, APropWithoutSkeletonOrOpenAnimationFreesItsToyOnTheTap) {
  // The first case has no skeleton at all, the second has one with a single bone and no
  // animations. In both there is no opening to wait for.
  for (const char* how : {"no skeleton", "no Open"}) {
    SCOPED_TRACE(how);
    lumo::SceneManager::LoadScene("GameMenu");
    engine->Step();
    OpenPlace(2);  // the work room's toy box
    PlayAnimation& box = In<PlayAnimation>("ToyBox");
    if (std::string(how) == "no skeleton")
      box.skeleton = {};
    else
      (box.skeleton = StandInOn(box))
          ->SetData(lumo::SkeletonData::Parse(R"({"version": 1, "bones": [{"name": "root"}]})", "Bare").data);
    Tap("ToyBox");
    // Checked right after the tap, with no time run in between, because the toy must not wait for
    // an animation that will never end.
    EXPECT_TRUE(Free(2));
    EXPECT_EQ(box.skeletonAnimationName, PlayAnimation::skeletonAnimationNames::Open);
  }
}

TEST_F(PropsTest, TheDoorsOpenAsLumoStartsWalkingIn) {
  for (int location : {2, 3}) {
    SCOPED_TRACE(location);
    lumo::SceneManager::LoadScene("GameMenu");
    engine->Step();
    // The introduction is kept, because the door opens during it.
    OpenPlace(location, {}, Intro::Keep);
    PlayAnimation& door = In<PlayAnimation>("door");
    EXPECT_EQ(door.skeletonAnimationName, PlayAnimation::skeletonAnimationNames::None);
    // Steps until the walk begins, for 8 seconds at most, so the door is looked at within 0.1
    // seconds of the phase change.
    for (double t = 0; t < 8 && scene()->phase != ScenePhase::Walk; t += 0.1) Run(0.1);
    ASSERT_EQ(scene()->phase, ScenePhase::Walk);
    EXPECT_EQ(door.skeletonAnimationName, PlayAnimation::skeletonAnimationNames::Open);
    // The counts carry over from the first pass, so the second door brings the total to 2.
    EXPECT_EQ(asked["PropOpen"], location == 2 ? 1 : 2);
    EXPECT_FALSE(door.isClicked) << "the child never opens a door";
  }
}

TEST_F(PropsTest, TheSnailTappedTwiceMakesLumoSpeakOnceAndCrawlsToItsFinish) {
  OpenPlace(6);
  PlayAnimationRavluk& snail = In<PlayAnimationRavluk>("Snail");
  snail.CharacterAnimation = StandInOn(snail);
  snail.phratheClick = Silence("lu-73", 2);
  lumo::AudioSource& voice = puzzle().audioSound->source();

  // Handed straight to the handler: the snail has to compare the touched object with itself and
  // ignore the bush.
  lumo::Gesture elsewhere;
  elsewhere.touchedObject = engine->FindObject("Bush");
  snail.OnTouchDown(elsewhere);
  EXPECT_FALSE(snail.clicked) << "a tap on something else";

  Tap("Snail");
  EXPECT_TRUE(snail.clicked);
  ASSERT_TRUE(voice.Clip());
  EXPECT_EQ(voice.Clip()->Name(), "lu-73");
  EXPECT_EQ(*snail.CharacterAnimation->CurrentAnimation(0), "Show");
  // Puts a different clip into the voice as a marker. If the second tap made Lumo speak again, the
  // name would change back to "lu-73".
  voice.SetClip(Silence("other", 1));
  Tap("Snail");
  EXPECT_EQ(voice.Clip()->Name(), "other") << "Lumo greets it once";

  // Show lasts one second, so after 1.2 the snail must have gone over to Move by itself.
  Run(1.2);
  EXPECT_EQ(*snail.CharacterAnimation->CurrentAnimation(0), "Move");
  Run(15);
  const lumo::Vector3 at = snail.transform()->position(), goal = snail.finish->position();
  EXPECT_NEAR(at.x, goal.x, 1e-3);
  EXPECT_NEAR(at.y, goal.y, 1e-3);
  // A negative x scale mirrors the snail, which is how it faces the way it crawls.
  EXPECT_LT(snail.transform()->localScale().x, 0) << "it crawls head first, to the left";
}

TEST_F(PropsTest, AClickToDropNotYetDueIgnoresTapsAndDueItDropsTheToyOnce) {
  OpenPlace(1, {}, Intro::Keep);  // the kitchen, its introduction still to come
  ClickToDrop& shelf = In<ClickToDrop>("Shelf");
  // Disabled and not listening are checked apart, since a handler left subscribed would still
  // receive touches.
  EXPECT_FALSE(shelf.enabled());
  EXPECT_FALSE(shelf.listening());
  const lumo::Vector3 on_shelf = picture(2).transform()->position();
  scene()->SkipCatcher->SetActive(false);  // the introduction's catcher would take the tap
  Tap("Shelf");
  Run(1.5);
  EXPECT_EQ(picture(2).transform()->position(), on_shelf);
  EXPECT_EQ(asked["PropTap"], 0);

  scene()->SkipCatcher->SetActive(true);
  RunToSearch();
  ASSERT_TRUE(shelf.Armed());
  Tap("Shelf");
  // The fall in order: the tap sound comes at once, "padaet" within half a second, and the toy is
  // free by 1.1 seconds, when it has landed at pos.
  EXPECT_EQ(asked["PropTap"], 1);
  EXPECT_FALSE(Free(2)) << "not while it falls";
  Run(0.5);
  EXPECT_EQ(asked["padaet"], 1);
  Run(0.6);
  EXPECT_TRUE(Free(2));
  EXPECT_FALSE(shelf.enabled());
  const lumo::Vector3 landed = picture(2).transform()->position(), pos = shelf.pos->position();
  EXPECT_NEAR(landed.x, pos.x, 1e-4);
  EXPECT_NEAR(landed.y, pos.y, 1e-4);
  EXPECT_EQ(picture(2).transform()->localScale(), (lumo::Vector3{1, 1, 1})) << "full size once out";
  // Enabled again by the search, it still drops nothing more.
  puzzle().ChangeShine();
  // The counts below stay at 1, so being enabled is not enough for another drop: the shelf has to
  // remember that its toy is out.
  Tap("Shelf");
  Run(1.2);
  EXPECT_EQ(asked["PropTap"], 1);
  EXPECT_EQ(asked["padaet"], 1);
}

TEST_F(PropsTest, ADroppedToyLetGoOffItsSilhouetteSwimsBackToWhereItFell) {
  OpenPlace(7);  // the lighthouse: the shell in the crate
  ClickToDrop& crate = In<ClickToDrop>("Crate");
  // The landing place becomes the toy's new home. A toy that still remembered the crate would swim
  // back into it and fail the checks below.
  const lumo::Vector3 fell = crate.pos->position();
  Tap("Crate");
  Run(1.2);
  ASSERT_TRUE(Free(0));
  DropAt(0, {0, -1, 0});
  Run(1.2);
  const lumo::Vector3 back = picture(0).transform()->position();
  EXPECT_NEAR(back.x, fell.x, 1e-3);
  EXPECT_NEAR(back.y, fell.y, 1e-3);
  EXPECT_FALSE(toy(0).Marked);
}

TEST_F(PropsTest, AClickToDropWithoutALandingPlaceFreesTheToyWhereItIs) {
  OpenPlace(5);  // the town: the kite in the tree
  ClickToDrop& tree = In<ClickToDrop>("Tree");
  tree.pos = {};
  const lumo::Vector3 in_tree = picture(2).transform()->position();
  Tap("Tree");
  // With nowhere to fall to, the toy is free on the tap itself, so no time is run before this
  // check.
  EXPECT_TRUE(Free(2));
  EXPECT_EQ(picture(2).transform()->position(), in_tree);
}

TEST_F(PropsTest, CoversSlideOffTheirToysAndOneWithoutFinishIsNudgedRightLeftRight) {
  OpenPlace(4);  // the garden's cabbage leaf
  MoveObjToVector3& leaf = In<MoveObjToVector3>("CabbageLeaf");
  const float start = leaf.transform()->position().x;
  Tap("CabbageLeaf");
  EXPECT_TRUE(Free(2));
  EXPECT_EQ(asked["kapystaShpenatLustok"], 1);
  Run(1.1);
  EXPECT_NEAR(leaf.transform()->position().x, start + 1, 1e-4);
  // Two more taps, the second before the first has finished.
  TapAt(leaf.transform()->position());
  // Shorter than the slide, so the next tap arrives while the leaf is still moving.
  Run(0.3);
  TapAt(leaf.transform()->position());
  Run(1.1);
  // Each tap ends one unit from the first position, not from the current one. If the moves added
  // up, three taps would leave the leaf at start + 3.
  EXPECT_NEAR(leaf.transform()->position().x, start + 1, 1e-4);
  EXPECT_EQ(leaf.taps(), 3);

  lumo::SceneManager::LoadScene("GameMenu");
  engine->Step();
  OpenPlace(6);  // the yard's bush slides to its finish
  MoveObjToVector3& bush = In<MoveObjToVector3>("Bush");
  Tap("Bush");
  Run(5.1);
  // With a finish set, the cover goes to that point instead of one unit to the right.
  EXPECT_NEAR(bush.transform()->position().x, bush.finish->position().x, 1e-4);
  EXPECT_TRUE(Free(2));
}

TEST_F(PropsTest, TheDueHidingPlaceGlowsAndTheLampLightsUp) {
  OpenPlace(7);
  ClickToDrop& crate = In<ClickToDrop>("Crate");
  EXPECT_TRUE(crate.shine->activeSelf()) << "the shell is looked for first";
  Tap("Crate");
  // The glow goes out on the tap, before the shell has landed.
  EXPECT_FALSE(crate.shine->activeSelf());

  ClickSwapShine& lamp = In<ClickSwapShine>("Lamp");
  EXPECT_EQ(lamp.SRender->sprite, nullptr);
  Tap("Lamp");
  EXPECT_EQ(lamp.SRender->sprite, lamp.newShine);
}

TEST_F(PropsTest, TouchHandlersComeWithEnablingAndGoWithDisablingAndDestroying) {
  OpenPlace(4);
  MoveObjToVector3& leaf = In<MoveObjToVector3>("CabbageLeaf");
  // Other objects of the place subscribe as well, so the test compares with this count instead of
  // a fixed number.
  const int with = lumo::TouchGestures::SubscriptionCount();
  leaf.SetEnabled(false);
  EXPECT_EQ(lumo::TouchGestures::SubscriptionCount(), with - 1);
  leaf.SetEnabled(true);
  // Exactly the old count: enabling again may not leave the leaf subscribed twice, or one touch
  // would reach it two times.
  EXPECT_EQ(lumo::TouchGestures::SubscriptionCount(), with);
  lumo::GameObject::Destroy(leaf.gameObject());
  // The count is read after a frame, so that the destruction has taken effect.
  engine->Step();
  EXPECT_EQ(lumo::TouchGestures::SubscriptionCount(), with - 1);
}

TEST_F(PropsTest, TheFullAlbumOpensTheWinTableWhoseStarsFill) {
  OpenPlace(1);
  for (int i = 0; i < 3; ++i) {
    // The third toy lies on the shelf and can't be moved until it has fallen, so it is tapped down
    // first.
    if (i == 2) {
      Tap("Shelf");
      Run(1.2);
    }
    DropOnSilhouette(i);
  }
  ASSERT_TRUE(level().AlbumIsShowed);
  // Finding all the toys only brings up the album. The level is over once the three pictures are
  // placed in it as well.
  EXPECT_FALSE(level().isGameOver);
  Run(2);
  for (int i = 0; i < 3; ++i) DropAt(i, level().GetPosition(i));
  EXPECT_TRUE(level().isGameOver);
  // The table comes in over a second, then the stars fill half a second apart, before the level leaves.
  Run(2.3);
  // The stars start at about 1, 1.5 and 2 seconds, so at 2.3 all three have been started and have
  // asked for their sound, but the last is only 0.3 seconds into filling.
  ASSERT_EQ(level().starsShown, 3);
  auto fill = [&](int i) { return level().StarsImg[static_cast<std::size_t>(i)]->Img->fillAmount(); };
  EXPECT_FLOAT_EQ(fill(0), 1);
  EXPECT_FLOAT_EQ(fill(1), 1);
  EXPECT_LT(fill(2), 1);
  EXPECT_EQ(asked["star"], 3);
}

}  // namespace
}  // namespace game::testing
