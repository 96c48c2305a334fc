// The animated introductions of the eight places and the first run, on the simulated clock: the order and
// timing of each step, the skips, the second characters' rules and the hand-over to the toy search.
#include <map>
#include <set>

#include "game/locations/play_animations_lumo.h"
#include "level_fixture.h"
#include "platform/skeleton.h"

namespace game::testing {
namespace {

// The polling loops add this to t for each engine step. There t is only a limit against a stalled
// scene; the times that are compared come from the engine's clock.
constexpr double kFrame = 1.0 / 60;

// A chain waits for the length of its clips, so silence of a chosen length fixes the timing. 1.5 s
// gives 72000 samples.
lumo::ClipPtr Silence(const char* id, double seconds) {
  return lumo::AudioClip::FromSamples(id, std::vector<float>(static_cast<std::size_t>(48000 * seconds), 0.f), 1);
}

// A missing skeleton and an empty track both read as "-", so a whole row can be compared as text
// without null checks.
std::string Anim(lumo::Skeleton* s, int track) {
  if (!s) return "-";
  auto a = s->CurrentAnimation(track);
  return a ? *a : "-";
}

// Opens a place with its introduction still ahead and records what each step set. Tests put in
// clips of known length through Open, may run the clock on, and then let PlayToSearch collect one
// row for each step.
class LocationTest : public LevelTest {
 protected:
  // Every sound asked for by name is counted and answered by a second of silence, so a sound is seen
  // where nothing is mixed.
  void CountSoundsAskedFor() {
    // The hook lives in a shared service and captures this fixture, so it must not outlive the
    // test; TearDown clears it.
    kelo::AudioServices::Get().get_clip = [this](const std::string& name) -> lumo::ClipPtr {
      ++asked[name];
      return lumo::AudioClip::FromSamples(name, std::vector<float>(48000, 0.f), 1);
    };
  }
  void TearDown() override {
    // Cleared before the base tears down the audio and the engine, so that nothing stopping there
    // can still call into this fixture.
    kelo::AudioServices::Get().get_clip = nullptr;
    LevelTest::TearDown();
  }
  // Counts requests by name and is not cleared by itself: a test that opens a place first has to
  // clear it before counting.
  std::map<std::string, int> asked;

  // Opens `location` with its introduction still to play and the given clips in place of the built ones.
  void Open(int location, const std::map<std::string, double>& clips = {}) {
    // The introduction is kept, so the clips below are exchanged while the album is still showing
    // and before a step asks for one.
    OpenPlace(location, {}, Intro::Keep);
    // A failed assertion leaves only this helper; the calling test runs on.
    ASSERT_NE(scene(), nullptr);
    for (const auto& [id, seconds] : clips) scene()->SetClip(id, Silence(id.c_str(), seconds));
  }

 public:
  // One row per step as it starts: when, which, and what it set.
  struct Row {
    // Seconds since PlayToSearch was called, not since the place was opened.
    double at;
    std::string step;
    int namePhrase;
    int skip;
    std::string lumo;
    std::string second;
    std::string clip;
  };

 protected:
  // Steps frame by frame and adds a row whenever the scene has added a label to its list, until
  // the search begins or the limit is reached.
  std::vector<Row> PlayToSearch(double limit = 40) {
    std::vector<Row> rows;
    std::size_t seen = 0;
    // Whatever the test ran before this call is subtracted, so the expected times count from here.
    const double start = lumo::Time::time();
    LocationScene& s = *scene();
    const int track = s.table().track;
    for (double t = 0; t < limit && s.phase != ScenePhase::Search; t += kFrame) {
      engine->Step();
      // A loop, because one frame may start several steps. Each gets its row, but they share the
      // state found after that frame.
      while (seen < s.steps.size()) {
        // In the kid room the second character's "phrase4" animation is read from track 1. The
        // lighthouse has a step of that name too, so a test must set location_ before playing;
        // left at 0, the wrong track would be read there.
        const int second_track = s.steps[seen] == "phrase4" && location_ == 0 ? 1 : track;
        rows.push_back({lumo::Time::time() - start, s.steps[seen], s.NamePhrase, s.skip,
                        Anim(s.CharacterAnimationLumo.get(), track), Anim(s.CharacterAnimation.get(), second_track),
                        s.lastClip});
        ++seen;
      }
    }
    return rows;
  }
  int location_ = 0;
};

void ExpectRows(const std::vector<LocationTest::Row>& got, const std::vector<LocationTest::Row>& want) {
  // Stops here when the counts differ, since the loop below indexes both lists by the length of
  // `want`.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].step);
    EXPECT_NEAR(got[i].at, want[i].at, 0.1);  // each timer ends on a frame
    EXPECT_EQ(got[i].step, want[i].step);
    EXPECT_EQ(got[i].namePhrase, want[i].namePhrase);
    EXPECT_EQ(got[i].skip, want[i].skip);
    EXPECT_EQ(got[i].lumo, want[i].lumo);
    EXPECT_EQ(got[i].second, want[i].second);
    EXPECT_EQ(got[i].clip, want[i].clip);
  }
}

TEST_F(LocationTest, TheKidRoomPlaysItsStepsInOrderOnTheClipsLengthsAndFixedDelays) {
  location_ = 0;
  // The two lengths show up in the rows: "A" at 0.5 plus 2.0 s of lu-3 gives phrase1 at 2.5, and
  // phrase2 at 3.133 plus 1.5 s of lu-4 gives phrase3 at 4.633. The remaining gaps, such as 1.2 s
  // before phrase4, are fixed delays.
  Open(0, {{"lu-3", 2.0}, {"lu-4", 1.5}});
  EXPECT_EQ(scene()->phase, ScenePhase::Album);
  // Runs past the album into the middle of the walk, where the running flag and the sound of the
  // toy car can still be seen.
  engine->RunFor(3.5);
  EXPECT_EQ(scene()->phase, ScenePhase::Walk);
  EXPECT_TRUE(scene()->IsPeppeRun);
  EXPECT_TRUE(kelo::AudioControllerBase::IsSoundPlaying("dzi1")) << "the toy car drives while Lumo walks in";
  const std::vector<Row> rows = PlayToSearch();
  // Times from the walk's middle (3.5 s after the start): the walk ends at 4 s.
  ExpectRows(rows, {
                       {0.5, "A", 0, 1, "SayCycle", "PRPlay", "lu-3"},
                       {2.5, "phrase1", 0, 1, "Idle2", "PRRedCar", "lu-3"},
                       {3.133, "phrase2", 1, 1, "SayCycle", "PRRedCarIdle", "lu-4"},
                       {4.633, "phrase3", 2, 1, "Idle2", "PRRedToGreen", "lu-4"},
                       {5.833, "phrase4", 3, 1, "Idle2", "PRGreenCarIdle", "lu-4"},
                       {7.833, "phrase5", 4, 1, "Idle2", "PRGreenOnFloor", "lu-4"},
                   });
  // The two flags have changed over by the search: running belongs to the walk, playing to what
  // follows.
  EXPECT_TRUE(scene()->IsPeppePlay);
  EXPECT_FALSE(scene()->IsPeppeRun);
  EXPECT_FALSE(scene()->SkipCatcher) << "the catcher goes as the search begins";
}

TEST_F(LocationTest, TheLighthouseKeeperAndLumoTalkInTurn) {
  location_ = 7;
  // Each length sets the start of the next step: 1.8 plus 1.0 gives 2.8, plus 2.0 gives 4.8, plus
  // 1.5 gives 6.3. While one of the two speaks, the other is in an idle animation.
  Open(7, {{"gu-1", 1.0}, {"lu-83", 2.0}, {"gu-2", 1.5}});
  engine->RunFor(4.5);
  const std::vector<Row> rows = PlayToSearch();
  // The album 4 s, hidden 1 s, the walk 1 s: the first step at 6 s, 1.5 s after the clock's start here.
  ExpectRows(rows, {
                       {1.5, "phrase1", 0, 1, "Idle1", "SayStart1", ""},
                       {1.8, "phrase2", 1, 1, "Idle1", "SayMiddle1", "gu-1"},
                       {2.8, "phrase3", 2, 1, "SayCycle", "Idle4", "lu-83"},
                       {4.8, "phrase4", 3, 1, "Idle2", "SayMiddle1", "gu-2"},
                       {6.3, "E", 3, 2, "Idle2", "Idle4", "gu-2"},
                   });
}

// Taps at a step (by its label) and what follows: the step the skip runs, the NamePhrase it leaves and
// the skip once the chain has ended, and whether the tap is logged.
TEST_F(LocationTest, ASkipCutsThePhraseAndContinuesWithTheNextStep) {
  struct Case {
    int location;
    const char* tapAt;
    int namePhrase;  // at the tap
    const char* next;
    int finalSkip;
    bool logs;
  };
  // In the first row the tap comes at phrase1 with NamePhrase still 0, the next frame runs
  // "skip:phrase2", and the chain ends with skip at 1. Both rows of place 2 expect the skip to
  // work without a log line. The row that taps at "skip:phrase2-skip" needs an earlier tap to get
  // there.
  const Case cases[] = {
      {0, "phrase1", 0, "skip:phrase2", 1, true},
      {0, "phrase2", 1, "skip:phrase3", 1, true},
      {0, "phrase3", 2, "skip:phrase4", 1, true},
      {0, "phrase4", 3, "skip:phrase5", 2, true},
      {1, "A", 0, "skip:phrase1-skip", 2, true},
      {2, "phrase1", 0, "skip:phrase2", 2, false},
      {2, "phrase2", 1, "skip:C-skip", 2, false},
      {4, "A", 0, "skip:phrase2-skip", 2, true},
      {4, "skip:phrase2-skip", 1, "skip:end-skip", 2, true},
      {6, "A", 0, "skip:phrase1-skip", 2, true},
      {7, "phrase1", 0, "skip:phrase2", 2, true},
      {7, "phrase3", 2, "skip:phrase4", 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.location) + " at " + c.tapAt);
    lumo::SceneManager::LoadScene("GameMenu");
    engine->Step();
    // Opened anew for each row, because a skip changes the rest of the chain.
    Open(c.location);
    // A tap during the walk-in only logs.
    for (double t = 0; t < 10 && scene()->phase != ScenePhase::Walk; t += kFrame) engine->Step();
    lumo::Log::Reset();
    scene()->OnTouchDown();
    EXPECT_EQ(scene()->phase, ScenePhase::Walk) << "nothing skipped before the introduction";
    // Plays on until the wanted label is the newest. The test for an empty list has to come first,
    // as back() on an empty vector is undefined.
    for (double t = 0; t < 30 && (scene()->steps.empty() || scene()->steps.back() != c.tapAt); t += kFrame) {
      engine->Step();
      // This label exists only after a skip, so the first tap is given here, while the first step
      // is the only one.
      if (c.tapAt == std::string("skip:phrase2-skip") && scene()->steps.size() == 1) scene()->OnTouchDown();
    }
    ASSERT_EQ(scene()->steps.back(), c.tapAt);
    EXPECT_EQ(scene()->NamePhrase, c.namePhrase);
    // Cleared again, so that the line from the tap during the walk does not count for this one.
    lumo::Log::Reset();
    scene()->OnTouchDown();
    EXPECT_EQ(lumo::Log::Contains("Skip to Touch"), c.logs);
    // A single frame: the step that follows the skip must have run by the next one.
    engine->Step();
    EXPECT_EQ(scene()->steps.back(), c.next);
    RunToSearch();
    EXPECT_EQ(scene()->phase, ScenePhase::Search);
    EXPECT_EQ(scene()->skip, c.finalSkip);
    // Time for the table to arrive; a move cut off by the tap and not begun again would leave it
    // short of its place.
    engine->RunFor(1.2);
    EXPECT_EQ(scene()->Table->transform()->position(), kTablePosition) << "the killed table move starts again";
  }
}

TEST_F(LocationTest, EveryPlaceHandsOverToTheSearchWithTheTableInAndTheFirstToyLit) {
  struct Case {
    int location;
    const char* music;  // null: none
    int finalSkip;
    bool catcher;
  };
  // Places 3 and 5 have no catcher, and their skip stays at 0 to the end; the others have one and
  // end at 1 or 2.
  const Case cases[] = {{0, nullptr, 1, true},  {1, nullptr, 1, true},   {2, nullptr, 2, true},
                        {3, nullptr, 0, false}, {4, "fon les", 1, true}, {5, "fon les", 0, false},
                        {6, nullptr, 1, true},  {7, "fon more", 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    lumo::SceneManager::LoadScene("GameMenu");
    engine->Step();
    Open(c.location);
    // Checked right after the opening, so the catcher is there before the introduction begins. The
    // last check of the loop sees it gone again.
    EXPECT_EQ(static_cast<bool>(scene()->SkipCatcher), c.catcher);
    if (c.music) {
      EXPECT_TRUE(kelo::AudioControllerBase::IsSoundPlaying(c.music)) << c.music;
    }
    EXPECT_FALSE(puzzle().PlaceHoldersOnScreen->gameObject()->activeSelf()) << "hidden until the table arrives";
    EXPECT_EQ(toy(0).RunningNamed("Hint"), 0) << "no toy is lit in the introduction";
    RunToSearch();
    ASSERT_EQ(scene()->phase, ScenePhase::Search);
    engine->RunFor(1.2);
    // The table is looked for through the puzzle after 1.2 s, by when its move has to be over.
    EXPECT_EQ(puzzle().Table->position(), kTablePosition);
    EXPECT_TRUE(puzzle().PlaceHoldersOnScreen->gameObject()->activeSelf());
    // An exact 1 matters: a search begun twice would leave two hints running on the first toy.
    EXPECT_EQ(toy(0).RunningNamed("Hint"), 1) << "the search began once";
    EXPECT_EQ(scene()->skip, c.finalSkip);
    EXPECT_FALSE(scene()->SkipCatcher);
  }
}

TEST_F(LocationTest, MissingClipsAndSkeletonsNeverStallTheChain) {
  for (int location : {0, 2, 4, 7}) {
    SCOPED_TRACE(location);
    lumo::SceneManager::LoadScene("GameMenu");
    engine->Step();
    Open(location);
    // Each clip the place lists is taken away. The chain has to live on the length that playSound
    // returns for a missing clip.
    for (const char* id : scene()->table().clips) scene()->SetClip(id, nullptr);
    // A path with no skeleton behind it leaves the character without animations, so a chain that
    // waited for one to end would never go on.
    scene()->CharacterAnimationLumo->SetDataPath("Skeletons/Nobody");
    if (scene()->CharacterAnimation) scene()->CharacterAnimation->SetDataPath("Skeletons/Nobody");
    // These references may be empty, and the steps that use them have to pass over them.
    scene()->finishRun = {};
    scene()->door = {};
    scene()->part = {};
    // The shorter limit turns a stall into a failed phase check after 30 simulated seconds.
    RunToSearch(30);
    EXPECT_EQ(scene()->phase, ScenePhase::Search);
    EXPECT_EQ(toy(0).RunningNamed("Hint"), 1);
  }
}

TEST_F(LocationTest, SaysTalksThenIdlesAndAfterTheLevelAnIntroductionStepIsSilentButWaits) {
  struct Case {
    int location;
    const char* talk;
  };
  // The talking animation differs from place to place, and the track it runs on is taken from the
  // table.
  for (Case c : {Case{0, "Say"}, Case{1, "SayCycle"}, Case{6, "Say"}, Case{7, "SayCycle"}}) {
    SCOPED_TRACE(c.location);
    lumo::SceneManager::LoadScene("GameMenu");
    engine->Step();
    OpenPlace(c.location);
    const int track = scene()->table().track;
    scene()->Says(Silence("hello", 0.5));
    engine->Step();
    EXPECT_EQ(Anim(scene()->CharacterAnimationLumo.get(), track), c.talk);
    EXPECT_EQ(puzzle().audioSound->source().Clip()->Name(), "hello");
    // The clip lasts 0.5 s, so 0.6 s is just enough for the talk to end and the idle animation to
    // return.
    engine->RunFor(0.6);
    EXPECT_EQ(Anim(scene()->CharacterAnimationLumo.get(), track), "Idle1");
  }
  // The level complete: a step's clip is not played, yet the chain waits the held clip's length.
  puzzle().LevelComplited = true;
  // The last case left place 7 open with the 0.5 s "hello" still on the source. This clip lasts 3
  // s, so the measured length tells which of the two the step waited for.
  scene()->SetClip("gu-1", Silence("gu-1", 3));
  const std::size_t before = scene()->steps.size();
  // Run directly, as a step that comes late. It is still added to the list and waits 0.5 s, but
  // its own clip never reaches the source.
  scene()->RunStep(1);
  EXPECT_NE(puzzle().audioSound->source().Clip()->Name(), "gu-1");
  EXPECT_NEAR(scene()->lastLength, 0.5, 0.01);
  EXPECT_EQ(scene()->steps.size(), before + 1);
}

TEST_F(LocationTest, TheFirstRunMeetsMamaInFourPhrasesAndOpensTheMapOnce) {
  OpenPlace(8);
  auto* intro = puzzle().Lumo->GetComponent<PlayAnimationsLumo>();
  ASSERT_NE(intro, nullptr);
  // One second each, so the speakers change at whole seconds after the walk and both sides of a
  // change can be checked.
  intro->phrasaLU_1 = Silence("lu-1", 1);
  intro->phrasaMU_1 = Silence("mu-1", 1);
  intro->phrasaLU_2 = Silence("lu-2", 1);
  intro->phrasaMU_2 = Silence("mu-2", 1);
  EXPECT_EQ(intro->phase, "walk");
  engine->RunFor(1.1);
  EXPECT_EQ(intro->phase, "intro");
  EXPECT_EQ(Anim(intro->CharacterAnimationLumo.get(), 1), "SayCycle");
  EXPECT_EQ(Anim(intro->CharacterAnimation.get(), 1), "Cooking");
  engine->RunFor(1);
  EXPECT_EQ(Anim(intro->CharacterAnimation.get(), 1), "SayCycle") << "Mama answers";
  EXPECT_TRUE(intro->go);
  // The end of the introduction changes the scene and may destroy this component. The reference
  // turns empty then, while the plain pointer would be left dangling.
  lumo::Ref<PlayAnimationsLumo> alive(intro);
  std::vector<std::string> steps;
  for (double t = 0; t < 5 && alive && steps.size() < 5; t += kFrame) {
    engine->Step();
    // Tested again after the step, because that very step may have destroyed it. The labels are
    // copied out each time, so the last list outlives the component.
    if (alive) steps = alive->steps;
  }
  EXPECT_EQ(steps, (std::vector<std::string>{"lu-1", "mu-1", "lu-2", "mu-2", "end"}));
  EXPECT_EQ(lumo::Prefs::GetInt(DataManager::kFirstRunKey), 1);
  // Goes through the log from its first entry, so a line written early in the introduction is
  // found too.
  for (const lumo::LogEntry& e : lumo::Log::Since(0))
    EXPECT_EQ(e.text.find("deviceUniqueIdentifier"), std::string::npos) << "nothing identifying is logged";
  engine->RunFor(2);
  EXPECT_EQ(lumo::SceneManager::GetActiveScene().name(), "GameMenu");
}

// The second character's next animation when one ends, by place and flags; the sounds some ends start.
TEST_F(LocationTest, SecondCharactersFollowTheirRulesAtEachEnd) {
  struct Case {
    int location;
    const char* set;
    bool willCandy, peppePlay, sayBaba;
    const char* next;
    const char* sound;  // playing after the end, or null
  };
  // In the kid room PRPlay repeats only while Pip plays and no sweet is awaited; either flag the
  // other way leads to PRPlayToIdle. From there the awaited sweet decides between PRCandyIdle2 and
  // PRIdle.
  const Case cases[] = {
      {0, "PRPlay", false, true, false, "PRPlay", nullptr},
      {0, "PRPlay", true, true, false, "PRPlayToIdle", nullptr},
      {0, "PRPlay", false, false, false, "PRPlayToIdle", nullptr},
      {0, "PRPlayToIdle", false, true, false, "PRIdle", nullptr},
      {0, "PRPlayToIdle", true, true, false, "PRCandyIdle2", nullptr},
      {0, "PRGreenOnFloor", false, true, false, "PRPlayStart", nullptr},
      {0, "PRPlayStart", false, true, false, "PRPlay", nullptr},
      {0, "PRCandyIdle2", true, true, false, "PRCandyIdle", nullptr},
      {0, "PRCandyIdle", true, true, false, "PRCandyIdle", "dzi4"},
      {0, "PRCandyIdle", false, true, false, "PRPlayStart", nullptr},
      {2, "SpeakStart", false, false, false, "SpeakMiddle", nullptr},
      {2, "SpeakMiddle", false, false, false, "SpeakMiddle", nullptr},
      {2, "SpeakMiddle", false, true, false, "SpeakEnd", nullptr},
      {2, "SpeakEnd", false, true, false, "Idle1", "Leo masina"},
      {4, "Say", false, true, true, "Say", nullptr},
      {4, "Say", false, true, false, "Idle4", nullptr},
      {4, "Idle4", false, true, false, "Idle5", nullptr},
      {4, "Idle5", false, true, false, "Idle1", nullptr},
      {7, "SayMiddle1", false, true, false, "Idle4", nullptr},
  };
  CountSoundsAskedFor();
  int open = -1;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.location) + " " + c.set);
    // Rows of one place stand together and share one opening; the three flags are set anew for
    // each row, so nothing carries over from the row before.
    if (open != c.location) {
      lumo::SceneManager::LoadScene("GameMenu");
      engine->Step();
      OpenPlace(c.location);
      open = c.location;
    }
    LocationScene& s = *scene();
    lumo::Skeleton& second = *s.CharacterAnimation;
    // Stopped and uncounted before each row, so a sound left from an earlier row cannot pass for
    // one started by this end.
    kelo::AudioControllerBase::StopSound("Leo masina");
    asked.clear();
    s.IsWillCandy = c.willCandy;
    s.IsPeppePlay = c.peppePlay;
    s.IsSayBaba = c.sayBaba;
    // Not looped, so that it comes to an end and the rule for it is applied.
    auto entry = second.SetAnimation(0, c.set, false);
    ASSERT_TRUE(entry);
    // The entries are compared and not the names, because a rule may choose the same animation
    // again, as PRPlay does; only a new entry shows that. The extra 0.2 s leaves room for the
    // frame on which the end is noticed.
    for (double t = 0; t < entry->duration + 0.2 && second.CurrentEntry(0) == entry; t += kFrame) engine->Step();
    ASSERT_NE(second.CurrentEntry(0), entry) << "the end changed nothing";
    EXPECT_EQ(Anim(&second, 0), c.next);
    if (c.sound) {
      // A sound may start by way of the controller or only be asked for by name, and either is
      // enough.
      EXPECT_TRUE(kelo::AudioControllerBase::IsSoundPlaying(c.sound) || asked[c.sound] > 0) << c.sound;
    }
    if (c.location == 0 && c.next == std::string("PRCandyIdle2")) {
      EXPECT_EQ(puzzle().audioSound->source().Clip()->Name(), "lu-12") << "Lumo asks for the sweet";
    }
    // The watering stops as she begins to speak.
    if (c.location == 4 && c.sayBaba) {
      EXPECT_EQ(s.part->maxParticles, 0);
    }
  }
}

TEST_F(LocationTest, PipsRandomSoundIsNeverThePleaAndRestsBetweenTwoPlays) {
  OpenPlace(0);
  auto& room = dynamic_cast<PlayAnimationsLumoChildrenRoom&>(*scene());
  // A fixed seed makes the 500 draws the same in each run.
  room.random.seed(7);
  std::set<int> drawn;
  for (int i = 0; i < 500; ++i) {
    // Each play starts the pause, which would block the next one, so it is taken away before each
    // draw.
    room.timer = 0;
    room.playRandonSound();
    drawn.insert(room.k);
    EXPECT_EQ(room.timer, PlayAnimationsLumoChildrenRoom::timerPause);
  }
  EXPECT_EQ(drawn, (std::set<int>{1, 2, 3, 4, 5}));
  for (const char* name : PlayAnimationsLumoChildrenRoom::kRandomSounds) EXPECT_STRNE(name, "dzi4");
  // A second end within the pause plays nothing.
  room.k = 0;
  // One second is shorter than the pause begun by the last draw, so the timer is running but not
  // yet at 0.
  engine->RunFor(1);
  room.playRandonSound();
  EXPECT_EQ(room.k, 0);
  EXPECT_GT(room.timer, 0);
  EXPECT_LT(room.timer, PlayAnimationsLumoChildrenRoom::timerPause) << "the pause counts fixed steps";
}

TEST_F(LocationTest, GrannyWatersOnlyBetweenHerStartAndStopEvents) {
  CountSoundsAskedFor();
  OpenPlace(4);
  LocationScene& s = *scene();
  ASSERT_TRUE(s.part);
  // Clears what the opening asked for, so the sound counted below belongs to this animation.
  asked.clear();
  // Her events lie on this animation: 0.6 s in, the start event has passed and the particles are
  // on; 2.1 s later the stop event has turned them off.
  s.CharacterAnimation->SetAnimation(0, "Idle1", true);
  engine->RunFor(0.6);
  EXPECT_EQ(s.part->maxParticles, 100);
  EXPECT_GE(asked["Polivalka"], 1) << "the can is heard as it waters";
  engine->RunFor(2.1);
  EXPECT_EQ(s.part->maxParticles, 0);
}

TEST_F(LocationTest, MamaCooksRoundAndAnswersWithSayWhileSheTalks) {
  struct Case {
    const char* ended;
    bool says;
    const char* next;  // null: nothing
  };
  // Cooking goes round through Eat, Pepper and Salt back to Cooking, while Idle1 is left by no
  // rule. Once she speaks, whatever ends leads to Say, and Say repeats.
  const Case cases[] = {{"Cooking", false, "CookingEat"},
                        {"CookingEat", false, "CookingPepper"},
                        {"CookingPepper", false, "CookingSalt"},
                        {"CookingSalt", false, "Cooking"},
                        {"Say", false, "Idle1"},
                        {"Idle1", false, nullptr},
                        {"Cooking", true, "Say"},
                        {"Say", true, "Say"}};
  // The choice depends only on the flag and the name of the animation that ended, so no engine or
  // skeleton is needed to ask for it.
  PlayAnimationsMama mama;
  for (const Case& c : cases) {
    mama.says = c.says;
    const char* next = mama.Next(c.ended);
    EXPECT_EQ(next ? std::string(next) : "", c.next ? std::string(c.next) : "") << c.ended;
  }
  // In the kitchen she starts cooking at once.
  OpenPlace(1, {}, Intro::Keep);
  lumo::GameObject* kitchen_mama = puzzle().transform()->Find("Mama")->gameObject();
  EXPECT_EQ(Anim(kitchen_mama->GetComponent<lumo::Skeleton>(), 0), "Cooking");
}

// Every animation the tables set exists on the skeleton that plays it, and every voice id of the places is
// there in each language.
TEST_F(LocationTest, EveryAnimationAndVoiceTheScenesAskForExists) {
  for (int location = 0; location < 8; ++location) {
    SCOPED_TRACE(location);
    lumo::SceneManager::LoadScene("GameMenu");
    engine->Step();
    // Only tables and data are read, so the introduction does not have to be played.
    OpenPlace(location, {}, Intro::Keep);
    LocationScene& s = *scene();
    const lumo::SkeletonData* lumo_data = s.CharacterAnimationLumo->data();
    ASSERT_NE(lumo_data, nullptr);
    const lumo::SkeletonData* second = s.CharacterAnimation ? s.CharacterAnimation->data() : nullptr;
    // A null name passes, since a step may leave a character as it is. A name for a character
    // without data fails.
    auto has = [](const lumo::SkeletonData* data, const char* name) {
      return !name || (data && data->FindAnimation(name) != nullptr);
    };
    const LocationTable& t = s.table();
    EXPECT_TRUE(has(lumo_data, "Walk"));
    EXPECT_TRUE(has(lumo_data, t.sayAnimation));
    EXPECT_TRUE(has(second, t.second)) << t.second;
    for (const SceneStep& step : t.steps) {
      EXPECT_TRUE(has(lumo_data, step.lumo)) << step.label << " " << step.lumo;
      EXPECT_TRUE(has(second, step.second)) << step.label << " " << step.second;
    }
    for (const SecondRule& r : t.rules) {
      EXPECT_TRUE(has(second, r.ended)) << r.ended;
      EXPECT_TRUE(has(second, r.next)) << r.next;
    }
    // Each voice id is looked for in all six languages, so a recording missing from one of them is
    // reported with its language and id.
    for (const char* language : {"English", "Russian", "Ukrainian", "German", "Spanish", "French"})
      for (const char* id : t.clips)
        EXPECT_TRUE(lumo::Resources::FindPath(std::string("Sounds/Multilanguage/") + language + "/" + id,
                                              lumo::kSoundExtensions))
            << language << "/" << id;
  }
}

TEST_F(LocationTest, ATapWhileTheScenesChangeSkipsNothing) {
  Open(1);
  // Waits for the moment when a tap would be taken; earlier, the tap would do nothing anyway and
  // the test would prove nothing.
  for (double t = 0; t < 20 && scene()->skip != 1; t += kFrame) engine->Step();
  ASSERT_EQ(scene()->skip, 1);
  const std::vector<std::string> before = scene()->steps;
  // The change has been accepted but no frame has run, so the old scene is still there to receive
  // the tap.
  ASSERT_TRUE(progress_services::SwitchToScene("GameMenu"));
  scene()->OnTouchDown();
  EXPECT_EQ(scene()->steps, before);
  EXPECT_FALSE(lumo::Log::Contains("Skip to Touch"));
}

}  // namespace
}  // namespace game::testing
