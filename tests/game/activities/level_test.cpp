// What each release means to the level, the layouts, the star bursts, the win table and the level's start
// with damaged input, in a level opened as the map opens it (and small fixture puzzles where they show it).
#include <set>

#include "level_fixture.h"

namespace game::testing {
namespace {

using PuzzleTest = LevelTest;

// A toy without a light, or whose light sits under a hidden parent, counts as unlit, so the tests
// need no null check of their own.
bool Lit(Toy& t) { return t.Light && t.Light->gameObject()->activeInHierarchy(); }

// All three releases use toy 0 in turn, so each refused drop must also leave it fit to be dropped
// again.
TEST_F(PuzzleTest, SearchPhaseDropsRightWrongAndInTheOpen) {
  OpenPlace(0);
  ASSERT_EQ(puzzle().Toys.size(), 3u);
  ASSERT_TRUE(Lit(toy(0)));
  // Read before the first drop, since DropAt overwrites the picture's position. The later
  // comparisons are exact, so the return has to end on this very point and not merely near it.
  const lumo::Vector3 home = picture(0).GetPosition();

  // Over another toy's silhouette: the wrong place, back home.
  DropAt(0, toy(1).ToyOnScreen->GetPosition());
  EXPECT_FALSE(toy(0).Marked);
  // The way home takes simulated time; the position is compared only after 1.1 s, while the mark
  // is checked at once.
  Run(1.1);
  EXPECT_EQ(picture(0).GetPosition(), home);
  // In the open: back home too.
  DropAt(0, {-8, -4, 0});
  Run(1.1);
  EXPECT_EQ(picture(0).GetPosition(), home);
  // On its silhouette: placed, stars, the next one lit.
  DropOnSilhouette(0);
  EXPECT_TRUE(toy(0).Marked);
  EXPECT_TRUE(picture(0).winner);
  EXPECT_FALSE(Lit(toy(0)));
  EXPECT_TRUE(Lit(toy(1)));
  // One placement uses one star burst: burst 0 plays and the index has already moved on to 1.
  EXPECT_EQ(level().index, 1);
  EXPECT_TRUE(level().Stars[0]->isPlaying());
  // Toy 0 does not carry the highest index, so its placement leaves this flag down; the next test
  // raises it with toy 2 alone.
  EXPECT_FALSE(puzzle().LevelComplited);
  EXPECT_FALSE(level().AlbumIsShowed);
}

// Toy 2 is released while toys 0 and 1 are still out. The flag goes up at once, but the win, seen
// in AlbumIsShowed, still waits for the other two.
TEST_F(PuzzleTest, TheHighestIndexFirstCompletesTheLevelAndSilencesLaterIntroSteps) {
  OpenPlace(1);
  DropOnSilhouette(2);
  EXPECT_TRUE(puzzle().LevelComplited);
  EXPECT_FALSE(level().AlbumIsShowed) << "not won yet";
  EXPECT_TRUE(Lit(toy(0)));
  // At 48000 samples a second, 4800 samples last 0.1 s and 9600 last 0.2 s. The different lengths
  // show which clip a returned duration belongs to.
  lumo::ClipPtr step = lumo::AudioClip::FromSamples("intro", std::vector<float>(4800, 0.f), 1);
  lumo::ClipPtr phrase = lumo::AudioClip::FromSamples("phrase", std::vector<float>(9600, 0.f), 1);
  // With false as second argument the clip gives way once the level is complete. The call then
  // returns the length of the clip still held by the source, not the 0.1 s of `step`, so a caller
  // that waits for the returned time still gets one.
  const float held = puzzle().playSound(step, false);
  EXPECT_NE(puzzle().audioSound->source().Clip(), step) << "an introduction step is not played";
  EXPECT_FLOAT_EQ(held, static_cast<float>(puzzle().audioSound->source().Clip()->Length()));
  // With true the clip plays even in a completed level, and its own 0.2 s comes back.
  EXPECT_FLOAT_EQ(puzzle().playSound(phrase, true), 0.2f);
  EXPECT_EQ(puzzle().audioSound->source().Clip(), phrase);
}

TEST_F(PuzzleTest, TheLastPlacementLightsNothingAndWinsInTheSameCall) {
  struct Case {
    int level;     // stored progress
    int place;     // location played
    int expected;  // progress after the win
  };
  // A win at place 2 with progress 2 opens the next place and stores 3. Replaying place 2 with
  // progress 5 must leave 5: the win may neither add one to it nor pull it back to 3.
  for (Case c : {Case{2, 2, 3}, Case{5, 2, 5}}) {
    SCOPED_TRACE("progress " + std::to_string(c.level) + ", place " + std::to_string(c.place));
    // The menu is loaded and stepped so that the previous case's level is gone before the stored
    // progress is reset under it.
    lumo::SceneManager::LoadScene("GameMenu");
    engine->Step();
    DataManager::ResetForTests();
    // The opening is written out because OpenPlace stores one number both as the chosen place and
    // as the progress, which could not give place 2 with progress 5.
    DataManager::SetLevel(c.place);
    lumo::Prefs::SetInt(DataManager::kLevelKey, c.level);
    lumo::Prefs::SetInt(DataManager::kFirstRunKey, 1);
    lumo::SceneManager::LoadScene("Sample");
    engine->Step();
    DropOnSilhouette(0);
    DropOnSilhouette(1);
    // Read before the last release, when toy 2 is the one being hinted at. A count of 1 here gives
    // the zeros below a meaning: the hint did run and was ended.
    const int hints = toy(2).RunningNamed("Hint");
    DropOnSilhouette(2);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(Lit(toy(i))) << i;
    EXPECT_EQ(hints, 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(toy(i).RunningNamed("Hint"), 0) << "no hint starts after the last";
    // No frame is stepped between the last release and these checks, so the album, the hidden menu
    // button and the new progress must all come from the release call itself.
    EXPECT_TRUE(level().AlbumIsShowed);
    EXPECT_FALSE(level().MenuObj->activeSelf());
    EXPECT_FALSE(level().AdZap->gameObject()->activeSelf());
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(picture(i).winner) << "re-armed for the album";
    EXPECT_EQ(DataManager::Level(), c.expected);
  }
}

// Each toy is placed twice: first on its silhouette, which wins the search, then in its album
// slot, which ends the level.
TEST_F(PuzzleTest, TheAlbumTakesEachToyIntoItsSlotAndTheLevelEndsAfterTwoAndAHalfSeconds) {
  OpenPlace(1);  // the kitchen: no wrapped sweet
  for (int i = 0; i < 3; ++i) DropOnSilhouette(i);
  ASSERT_TRUE(level().AlbumIsShowed);
  Run(2.1);  // the album flies in and grows
  auto& slots = *level().AlbumSlots();
  ASSERT_EQ(slots.size(), 6u);
  // Outside its slot: back onto its silhouette, no win check.
  DropAt(1, {-8, -4, 0});
  Run(1.1);
  // After a miss the picture hangs under its silhouette's transform, so it no longer returns to
  // its home on the table.
  EXPECT_EQ(picture(1).transform()->parent(), toy(1).ToyOnScreen->transform());
  EXPECT_FALSE(toy(1).MarkedCopy);
  for (int i = 0; i < 3; ++i) {
    // The target is asked from the level for each toy, because the slots are where the album has
    // put them after its flight.
    DropAt(i, level().GetPosition(i));
    EXPECT_TRUE(toy(i).MarkedCopy) << i;
    EXPECT_FALSE(picture(i).gameObject()->activeSelf());
    // Six slots serve three toys, in pairs three apart: toy 1 leaves slot 1 inactive and slot 4
    // active.
    EXPECT_FALSE(slots[static_cast<std::size_t>(i)]->activeSelf());
    EXPECT_TRUE(slots[static_cast<std::size_t>(i + 3)]->activeSelf());
  }
  // The two runs bracket the end of the level: after 2.4 s nothing may be logged, after 2.6 s it
  // must be. The logged 2 is the progress that a win at place 1 leads to.
  Run(2.4);
  EXPECT_FALSE(lumo::Log::Contains("DataManager.Level: 2"));
  Run(0.2);
  EXPECT_TRUE(lumo::Log::Contains("DataManager.Level: 2"));
  Run(1.5);
  EXPECT_EQ(lumo::SceneManager::GetActiveScene().name(), "GameMenu");
}

TEST_F(PuzzleTest, TheLayoutIsDrawnBySeedAndASingleLayoutIsAlwaysTheFirst) {
  std::set<int> seen;
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    // The seed is set before the place is opened, because the layout is drawn during the opening.
    // Fixed seeds also make each run draw the same layouts.
    lumo::Random::InitState(seed);
    OpenPlace(4);
    seen.insert(puzzle().layout);
    const int k = puzzle().layout;
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(toy(i).ToyOnScreen->transform()->parent(),
                puzzle().PlaceHolderSettings[static_cast<std::size_t>(k)].Holder[static_cast<std::size_t>(i)].get());
    // With a single layout left, SetToys must come back to 0. Keeping an earlier draw of 1 would
    // index past the end of the shortened list.
    puzzle().PlaceHolderSettings.resize(1);
    puzzle().SetToys();
    EXPECT_EQ(puzzle().layout, 0);
  }
  // Comparing whole sets proves two things: both layouts turn up within twelve seeds, and no index
  // outside the list does.
  EXPECT_EQ(seen, (std::set<int>{0, 1}));
}

TEST_F(PuzzleTest, StarBurstsAreUsedInTurnAndWithoutThemTheSparkleStillSounds) {
  OpenPlace(0);
  std::vector<int> used;
  for (int k = 0; k < 4; ++k) {
    level().ShowStars({static_cast<float>(k), 0, 0});
    // The index has already moved on when it is read, so adding 2 modulo 3 steps back by one:
    // index 1 means burst 0 was used, and index 0 means burst 2.
    used.push_back((level().index + 2) % 3);
  }
  EXPECT_EQ(used, (std::vector<int>{0, 1, 2, 0}));
  // Burst 0 served the calls with k = 0 and k = 3, so it stands where the later one put it.
  EXPECT_EQ(level().Stars[0]->transform()->position().x, 3);
  level().Stars.clear();
  level().ShowStars({0, 0, 0});  // no burst, no failure
  // Four calls left the index at 1, and the call with an empty list must not move it. Wrapping by
  // the size of an empty list would divide by zero.
  EXPECT_EQ(level().index, 1);
}

TEST(WinTable, StarsFollowTheBudgetInThirdsAndFiveSecondsShort) {
  struct Case {
    float timer, step;
    int toys, stars;
  };
  // Ten seconds for each of 3 toys make a budget of 30: three stars below 10, two below 20, one
  // below 25 and none from there. Six seconds for one toy give thirds at 2 and 4, while five
  // seconds short of the end is 1. That limit is already past when the second third ends, so 3.99
  // still earns two stars and 4 earns none, with no one-star range.
  const Case cases[] = {
      {0, 10, 3, 3},      {9.99f, 10, 3, 3}, {10, 10, 3, 2},  {19.99f, 10, 3, 2}, {20, 10, 3, 1},
      {24.99f, 10, 3, 1}, {25, 10, 3, 0},    {0, 6, 1, 3},    {1.99f, 6, 1, 3},   {2, 6, 1, 2},
      {3.99f, 6, 1, 2},   {4, 6, 1, 0},      {0.5f, 6, 1, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PlaygroundController::StarsFor(c.timer, c.step, c.toys), c.stars)
        << c.timer << " s of " << c.step << " x " << c.toys;
}

TEST_F(PuzzleTest, TheWinTableMovesInCountsTheStarsAndShowsThem) {
  OpenPlace(0);
  // The time and the number of toys are set by hand in place of real play; 12 has to fall in the
  // second third of the budget, which gives two stars.
  level().Timer = 12;
  level().Toys4Level = 3;
  level().ShowWinTable(0.5f);
  EXPECT_TRUE(level().WinScreenLable->activeSelf());
  EXPECT_TRUE(level().isGameOver);
  // The count is checked first and the images a second later, since the stars appear only after
  // the table has come in.
  Run(1.6);
  EXPECT_EQ(level().starsShown, 2);
  Run(1);
  EXPECT_TRUE(level().StarsImg[0]->gameObject()->activeSelf());
  EXPECT_TRUE(level().StarsImg[1]->gameObject()->activeSelf());
  EXPECT_FALSE(level().StarsImg[2]->gameObject()->activeSelf());
}

TEST_F(PuzzleTest, AFreshStartPlaysTheIntroductionAndMarksTheFirstRunAtOnce) {
  OpenPlace(8);
  EXPECT_EQ(level().NameScene, PlaygroundController::NamesScenes::Acquaintance);
  // OpenPlace stored 0 under this key and has stepped one frame since, so the mark is written at
  // the start and not when the introduction ends.
  EXPECT_EQ(lumo::Prefs::GetInt(DataManager::kFirstRunKey), 1);
  EXPECT_TRUE(puzzle().Toys.empty());
  // With no toys there is nothing to index, and the origin comes back instead.
  EXPECT_EQ(level().GetPosition(0), (lumo::Vector3{0, 0, 0}));
  level().SetSprite(0);  // nothing to fill
  // The walk and four phrases.
  for (double t = 0; t < 40 && lumo::SceneManager::GetActiveScene().name() == "Sample"; t += 0.5) Run(0.5);
  // The loop above stops at the change of scene or after 40 simulated seconds, so a stalled
  // introduction fails here instead of hanging the test.
  EXPECT_EQ(lumo::SceneManager::GetActiveScene().name(), "GameMenu");
}

TEST_F(PuzzleTest, ADamagedChoiceOfPlacePlaysTheNewestOpenOne) {
  struct Case {
    int stored_level, played;
  };
  // A stored progress of 4 is a valid place and is played as it is. The places run from 0 to 7, so
  // 8 comes down to 7 and -3 comes up to 0.
  for (Case c : {Case{4, 4}, Case{8, 7}, Case{-3, 0}}) {
    SCOPED_TRACE(c.stored_level);
    lumo::SceneManager::LoadScene("GameMenu");
    engine->Step();
    // The cached values are dropped so that the damaged 12 is read from the preferences. OpenPlace
    // is not used, because it would set a valid choice over it.
    DataManager::ResetForTests();
    lumo::Prefs::SetInt(DataManager::kLevelTempKey, 12);
    lumo::Prefs::SetInt(DataManager::kFirstRunKey, 1);
    lumo::Prefs::SetInt(DataManager::kLevelKey, c.stored_level);
    lumo::SceneManager::LoadScene("Sample");
    engine->Step();
    EXPECT_EQ(level().location(), c.played);
    EXPECT_EQ(DataManager::LevelTemp(), c.played);
    // The corrected choice is also written back, so the next start no longer reads the 12.
    EXPECT_EQ(lumo::Prefs::GetInt(DataManager::kLevelTempKey), c.played);
    EXPECT_TRUE(lumo::Log::Contains("\"LEVELTEMP\" holds 12"));
  }
}

TEST_F(PuzzleTest, AMissingClipPlaysNothingLeavesTheSourceAndLetsTheChainGoOn) {
  OpenPlace(0);
  lumo::ClipPtr first = lumo::AudioClip::FromSamples("first", std::vector<float>(9600, 0.f), 1);
  puzzle().playSound(first, true);
  // A missing clip still returns one second, so a chain that waits for the returned length neither
  // stops nor rushes through its steps.
  EXPECT_FLOAT_EQ(puzzle().playSound(nullptr, true), 1.0f);
  EXPECT_EQ(puzzle().audioSound->source().Clip(), first);
  // Without a character scene a phrase goes straight to the voice source.
  lumo::ClipPtr hint = lumo::AudioClip::FromSamples("hint", std::vector<float>(4800, 0.f), 1);
  puzzle().Say(hint);
  EXPECT_EQ(puzzle().audioSound->source().Clip(), hint);
}

TEST_F(PuzzleTest, TheCandyHandedToLumoWithoutAKidRoomSceneDoesNotFail) {
  OpenPlace(0);
  Toy& candy = toy(2);
  // Raised by hand, so that the release at Lumo's point is what clears it; the smaller scale is
  // checked without a frame in between.
  candy.isNotReady = true;
  DropAt(2, kLumoPoint);
  EXPECT_FALSE(candy.isNotReady);
  EXPECT_EQ(picture(2).transform()->localScale(), (lumo::Vector3{0.3f, 0.3f, 1}));
  // Not ready, on its silhouette: Lumo's remark, back home, not placed.
  candy.isNotReady = true;
  DropOnSilhouette(2);
  EXPECT_FALSE(candy.Marked);
}

// A puzzle of the test's own, with `toys` toys, `homes` homes, `places` silhouette places and `layouts` layouts.
lumo::Template FixturePuzzle(int toys, int homes, int places, int layouts) {
  // The name has to be one the level can parse, or the log would gain a line about the name as
  // well. The counts are captured by value, because the template may be built long after this
  // function has returned.
  return lumo::Template("KidRoom", [=](lumo::GameObject& root) {
    auto* puzzle = root.AddComponent<PuzzlesController>();
    // Places, homes and toys are counted separately and never evened out, so a test can ask for
    // fewer places than toys.
    for (int l = 0; l < layouts; ++l) {
      PuzzlesController::Positions p;
      for (int i = 0; i < places; ++i) p.Holder.emplace_back(lumo::GameObject::Create("Place", &root)->transform());
      puzzle->PlaceHolderSettings.push_back(p);
    }
    for (int i = 0; i < homes; ++i)
      puzzle->TablePlaceHolders.emplace_back(lumo::GameObject::Create("Home", &root)->transform());
    for (int i = 0; i < toys; ++i) {
      lumo::GameObject* t = lumo::GameObject::Create("Toy" + std::to_string(i), &root);
      auto* toy = t->AddComponent<Toy>();
      lumo::GameObject* pic = lumo::GameObject::Create("Picture", t);
      pic->transform()->SetLocalPosition({static_cast<float>(i), -2, 0});
      pic->AddComponent<lumo::SpriteRenderer>()->sprite = lumo::Pictures::Load("Pictures/Toys/Ball/Picture");
      toy->ToyOnTable = pic->AddComponent<ToyScript>();
      toy->ToyOnTable->SetEnabled(false);
      lumo::GameObject* sil = lumo::GameObject::Create("Silhouette", t);
      sil->AddComponent<lumo::SpriteRenderer>()->sprite = lumo::Pictures::Load("Pictures/Toys/Ball/Silhouette");
      toy->ToyOnScreen = sil->AddComponent<ToyShadowScript>();
      puzzle->ToysAll.emplace_back(t);
    }
  });
}

TEST_F(PuzzleTest, TooFewPlacesAreToldAndAToyWithoutOneStaysWhereItsTemplatePutIt) {
  struct Case {
    const char* what;
    int homes, places, layouts;
    const char* told;
  };
  // Two toys are built in each row while one kind of place runs short: no layout at all, one home,
  // or one silhouette place.
  const Case cases[] = {
      {"no layout", 2, 2, 0, "has no silhouette layout"},
      {"too few homes", 1, 2, 1, "1 table places for 2 toys"},
      {"too few silhouette places", 2, 1, 1, "too few silhouette places"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lumo::SceneManager::LoadScene("GameMenu");
    engine->Step();
    // Cleared for each row, so that a line told by an earlier row cannot satisfy this one.
    lumo::Log::Reset();
    OpenPlace(0,
              [&](PlaygroundController& l) { l.PuzzlesPrefabs[0] = FixturePuzzle(2, c.homes, c.places, c.layouts); });
    EXPECT_TRUE(lumo::Log::Contains(c.told));
    ASSERT_EQ(puzzle().Toys.size(), 2u);
    // Toy 0 takes the only place at index 0, so toy 1 is the one left without.
    Toy& last = toy(1);
    // Only what is missing keeps its template parent. In the "too few homes" row the picture stays
    // under the toy, while the silhouette has a place and is not checked here.
    if (c.homes < 2) {
      EXPECT_EQ(last.ToyOnTable->transform()->parent(), last.transform());
    }
    if (c.places < 2 || c.layouts == 0) {
      EXPECT_EQ(last.ToyOnScreen->transform()->parent(), last.transform());
    }
    // Dropping it does not index past a list.
    DropAt(1, last.ToyOnScreen->GetPosition());
    EXPECT_TRUE(last.Marked);
  }
}

TEST_F(PuzzleTest, ATemplateNameOutsideTheListIsToldAndTheNameKept) {
  OpenPlace(2, [](PlaygroundController& l) {
    l.PuzzlesPrefabs[2] =
        lumo::Template("Attic", [](lumo::GameObject& root) { root.AddComponent<PuzzlesController>(); });
  });
  // The unknown name changes nothing: the value stays KidRoom although place 2 was opened.
  EXPECT_EQ(level().NameScene, PlaygroundController::NamesScenes::KidRoom);
  EXPECT_TRUE(lumo::Log::Contains("\"Attic\" names no puzzle"));
  level().setNameScene("kitchen");
  EXPECT_EQ(level().NameScene, PlaygroundController::NamesScenes::KidRoom) << "names match exactly";
  level().setNameScene("Kitchen");
  EXPECT_EQ(level().NameScene, PlaygroundController::NamesScenes::Kitchen);
}

TEST_F(PuzzleTest, ADialogueToyWithoutItsLighthouseSceneIsPlacedAsAPlainOne) {
  OpenPlace(7);
  // The flag alone makes this a dialogue toy. With nothing to hold the dialogue, the release must
  // still mark it and light the next, or the level could not be finished.
  toy(0).isDialog = true;
  DropOnSilhouette(0);
  EXPECT_TRUE(toy(0).Marked);
  EXPECT_TRUE(Lit(toy(1)));
}

}  // namespace
}  // namespace game::testing

namespace game::testing {
namespace {

TEST(PuzzleContent, EveryHomeIsInTheRoomApartAndClearOfLumosCorner) {
  for (const PuzzleFacts& p : kPuzzles) {
    SCOPED_TRACE(std::string(p.name));
    // The level finds its scene by the template's name, so each name in the table has to parse.
    EXPECT_TRUE(PlaygroundController::ParseNamesScene(p.name).has_value());
    for (std::size_t i = 0; i < p.homes.size(); ++i) {
      const lumo::Vector2 h = p.homes[i];
      EXPECT_LE(std::abs(h.x), 7) << i;
      EXPECT_LT(h.y, 3) << i;
      // The corner is where both limits hold: a home at x = 4 is fine with y = 0 but not with y =
      // -2.
      EXPECT_FALSE(h.x > 2.5f && h.y < -1) << i << " is in Lumo's corner";
      // Starting below i compares each pair once and never a home with itself. Homes at (0, 0) and
      // (2, 1.5) lie exactly 2.5 apart and just pass.
      for (std::size_t j = 0; j < i; ++j)
        EXPECT_GE(std::hypot(h.x - p.homes[j].x, h.y - p.homes[j].y), 2.5f) << i << " and " << j;
    }
  }
}

}  // namespace
}  // namespace game::testing
