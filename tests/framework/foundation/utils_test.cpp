/*
 * Exercises the foundation helpers area by area: text and hashing, preferences and stored times,
 * random picks, keyed storage, array helpers and small scene components. Where time matters, a
 * test moves the fixture's engine or a simulated clock by hand, so delays and fades are asserted
 * at known moments. Random results are compared as sets, ranges or rough counts instead of fixed
 * sequences. Preferences and the BufferManager table are reached through static calls, so those
 * tests work on shared state and the order of their calls matters.
 */
#include <set>

#include "foundation_fixture.h"
#include "framework/foundation/buffer_manager.h"
#include "framework/foundation/multi_key_dictionary.h"
#include "framework/foundation/random_list.h"
#include "framework/foundation/rect_transform_utils.h"
#include "framework/foundation/scene_components.h"
#include "framework/foundation/utils.h"
#include "framework/foundation/weighted_random.h"
#include "platform/ui.h"

namespace foundation_test {
namespace {

using kelo::Utils;

TEST_F(FoundationTest, Md5SumAndUnencodeHtml) {
  const std::pair<const char*, const char*> digests[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
      {"\xD0\x9B\xD1\x83\xD0\xBC\xD0\xBE", nullptr}};
  // A null digest means that only the length is checked: 16 bytes written as 32 hex digits, also
  // for input outside ASCII.
  for (auto& [text, md5] : digests) {
    std::string d = Utils::Md5Sum(text);
    EXPECT_EQ(d.size(), 32u);
    if (md5) {
      EXPECT_EQ(d, md5);
    }
  }
  // Numeric references are dropped, not decoded: the apostrophe that &#39; stands for does not
  // appear in the result.
  EXPECT_EQ(Utils::UnencodeHtml("a&#39;b"), "ab");
  EXPECT_EQ(Utils::UnencodeHtml("x&#1;y&#22;z"), "xyz");
  EXPECT_EQ(Utils::UnencodeHtml("plain & simple #1"), "plain & simple #1");
  // Without the closing semicolon the text is not a reference, so it stays as it is.
  EXPECT_EQ(Utils::UnencodeHtml("open &#12 end"), "open &#12 end");
}

TEST_F(FoundationTest, InstallationIdIsMadeOnceAndSaved) {
  std::string uid = Utils::GetUID();
  EXPECT_EQ(uid.size(), 36u);
  EXPECT_EQ(Utils::GetUID(), uid);
  engine.Step();  // the requested write
  // Resetting the preferences and pointing them at the same folder again makes the last check
  // depend on what was saved, not on the value held in memory.
  lumo::Prefs::Reset();
  lumo::Prefs::SetFolder(data_dir);
  EXPECT_EQ(lumo::Prefs::GetString("UID"), uid);
}

TEST_F(FoundationTest, StoredTimeRoundTripsAndAnswersHasTimePassed) {
  engine.SetClock(std::make_unique<lumo::SimulatedClock>(1'700'000'000.0, 3 * 3600));
  EXPECT_TRUE(Utils::HasTimePassed("Stamp", 1));  // nothing stored: the default
  EXPECT_FALSE(Utils::HasTimePassed("Stamp", 1, false));
  Utils::SetCurrentTimeToPref("Stamp");
  auto stored = Utils::ReadStoredTime("Stamp");
  ASSERT_TRUE(stored);
  // The stamp counts milliseconds, 1'700'000'000 s x 1000, and the clock's second argument does
  // not shift it.
  EXPECT_EQ(*stored, 1'700'000'000'000LL);
  EXPECT_FALSE(Utils::HasTimePassed("Stamp", 1));
  EXPECT_FALSE(Utils::HasTimePassed("Stamp", std::chrono::duration<double>(10)));
  auto& clock = static_cast<lumo::SimulatedClock&>(engine.clock());
  clock.Advance(11);
  EXPECT_TRUE(Utils::HasTimePassed("Stamp", std::chrono::duration<double>(10)));
  // The two overloads use different units. After 11 s the 10 s duration has passed but the plain 1
  // has not; it has passed once the clock is a further 86400 s on.
  EXPECT_FALSE(Utils::HasTimePassed("Stamp", 1));
  clock.Advance(86400);
  EXPECT_TRUE(Utils::HasTimePassed("Stamp", 1));
  // A stamp that cannot be parsed is treated like a missing one: the third argument decides the
  // answer.
  lumo::Prefs::SetString("Stamp", "not a time");
  EXPECT_TRUE(Utils::HasTimePassed("Stamp", 1, true));
  EXPECT_FALSE(Utils::HasTimePassed("Stamp", 1, false));
}

TEST_F(FoundationTest, RandomListCyclesAndReshufflesOnlyOnBigChanges) {
  lumo::Random::InitState(7);
  kelo::RandomList<int> list(std::vector<int>{1, 2, 3});
  std::multiset<int> cycle;
  for (int i = 0; i < 3; ++i) cycle.insert(list.Get());
  EXPECT_EQ(cycle, (std::multiset<int>{1, 2, 3}));
  // The order is taken after a full cycle, so the checks below can tell whether the next Get kept
  // the first three items in place.
  std::vector<int> order = list.items;
  list.Add(4);  // count changes by one: no reshuffle
  list.Get();
  EXPECT_EQ(std::vector<int>(list.items.begin(), list.items.begin() + 3), order);
  EXPECT_EQ(list.last_shuffled, 3);
  list.Add(5);  // now five against three: reshuffle
  list.Get();
  EXPECT_EQ(list.last_shuffled, 5);
  // The reshuffle starts a new walk through the list, and the Get that caused it has already used
  // the first place.
  EXPECT_EQ(list.index, 1);
  // An empty list answers a default-made item, which is 0 for int, instead of reading past its
  // end.
  EXPECT_EQ(kelo::RandomList<int>().Get(), 0);
}

TEST_F(FoundationTest, WeightedRandomLookups) {
  // Each lookup is the running sum of the weights over their total: 1/4, then 2/4, then 4/4.
  auto lookups = kelo::WeightedRandom::CalcLookups({1, 1, 2});
  ASSERT_EQ(lookups.size(), 3u);
  EXPECT_FLOAT_EQ(lookups[0], 0.25f);
  EXPECT_FLOAT_EQ(lookups[1], 0.5f);
  EXPECT_FLOAT_EQ(lookups[2], 1.0f);
  // The answer is the first entry that is not below the value: 0.3 is above 0.25 but not above
  // 0.5, so the index is 1. An exact hit belongs to its own entry, as the 0.5 case shows.
  EXPECT_EQ(kelo::WeightedRandom::BinarySearch(0.3f, lookups), 1);
  EXPECT_EQ(kelo::WeightedRandom::BinarySearch(0.9f, lookups), 2);
  EXPECT_EQ(kelo::WeightedRandom::BinarySearch(0.1f, lookups), 0);
  EXPECT_EQ(kelo::WeightedRandom::BinarySearch(0.5f, {0.5f}), 0);
  EXPECT_EQ(kelo::WeightedRandom::PrecalculatedRandomW({}), -1);
  int counts[3] = {};
  // The expected split of 400 draws is about 100, 100 and 200, so these loose comparisons hold
  // without a fixed seed.
  for (int i = 0; i < 400; ++i) ++counts[kelo::WeightedRandom::RandomW({1, 1, 2})];
  EXPECT_GT(counts[2], counts[0]);
  EXPECT_GT(counts[0], 0);
}

TEST_F(FoundationTest, WeightedRandomNeverPicksOutsideTheTable) {
  // Weights whose running sum of rounded shares ends just under or over 1: the last lookup is exactly 1.
  const std::vector<float> sums[] = {
      {0.1f, 0.2f, 0.3f, 0.4f}, {1, 1, 1}, std::vector<float>(10, 0.1f), {3, 7, 11, 13, 17}, {1e-30f, 1e-30f}};
  for (const auto& weights : sums) {
    auto lookups = kelo::WeightedRandom::CalcLookups(weights);
    EXPECT_EQ(lookups.back(), 1.0f);
    // 1.0 is the top of the range. If rounding left the last lookup a little under it, the search
    // would have no entry to land on.
    EXPECT_LT(kelo::WeightedRandom::BinarySearch(1.0f, lookups), static_cast<int>(weights.size()));
  }
  // A table that ends under 1 (made by hand) still answers an index inside it.
  for (int i = 0; i < 200; ++i) {
    // A draw between 0.6 and 1 is above both entries and must still come back as the last index,
    // 1.
    int at = kelo::WeightedRandom::PrecalculatedRandomW({0.3f, 0.6f});
    ASSERT_TRUE(at == 0 || at == 1) << at;
  }
  // Nothing to pick from.
  const std::vector<float> empty_weights[] = {{}, {0, 0}, {-1, 1}, {-2, 1}, {std::nanf("")}};
  // The sums here are 0, 0, 0, -1 and NaN. None of them can be divided into shares, so the pick is
  // refused with -1.
  for (const auto& weights : empty_weights) EXPECT_EQ(kelo::WeightedRandom::RandomW(weights), -1);
}

TEST_F(FoundationTest, BufferManagerAndMultiKeyDictionary) {
  // The enumerator has the same number as the int key used below, which proves that the type of a
  // key counts as well as its value.
  enum class Slot { One = 1 };
  kelo::BufferManager::SetVar(Slot::One, std::string("enum"));
  kelo::BufferManager::SetVar(1, 42);
  kelo::BufferManager::SetVar("name", 2.5);
  EXPECT_EQ(kelo::BufferManager::GetVar<std::string>(Slot::One), "enum");
  EXPECT_EQ(kelo::BufferManager::GetVar<int>(1), 42);
  EXPECT_EQ(kelo::BufferManager::GetVar<int>("name", -1), -1);  // stored value of another type
  EXPECT_EQ(kelo::BufferManager::GetVar<double>(std::string("name")), 2.5);
  kelo::BufferManager::RemoveVar(Slot::One);
  kelo::BufferManager::RemoveVar(1);
  // The entry under "name" still keeps the table alive. Removing the last entry drops the table,
  // reads then give the fallback, and the next SetVar makes a table again.
  EXPECT_TRUE(kelo::BufferManager::HasTable());
  kelo::BufferManager::RemoveVar("name");
  EXPECT_FALSE(kelo::BufferManager::HasTable());
  EXPECT_EQ(kelo::BufferManager::GetVar<int>(1, 7), 7);
  kelo::BufferManager::SetVar(1, 3);
  EXPECT_EQ(kelo::BufferManager::GetVar<int>(1), 3);

  kelo::MultiKeyDictionary<std::string, int, float> d;
  EXPECT_FALSE(d.ContainsKey("a", 1));
  d["a"][1] = 0.5f;
  EXPECT_TRUE(d.ContainsKey("a", 1));
  EXPECT_FALSE(d.ContainsKey("a", 2));
  // Reading d["b"] creates the outer entry with an empty inner map, which is why ContainsKey("b")
  // is true on the next line.
  EXPECT_TRUE(d["b"].empty());
  EXPECT_TRUE(d.ContainsKey("b"));
}

TEST_F(FoundationTest, ArrayHelpersAndRandomPicks) {
  std::vector<int> v{1, 2, 3};
  EXPECT_EQ(Utils::CopyAndAddToEnd(v, 4), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(Utils::CopyAndAddToEnd(std::vector<int>{}, 9), (std::vector<int>{9}));
  EXPECT_EQ(Utils::CopyAndRemoveAt(v, 1), (std::vector<int>{1, 3}));
  EXPECT_EQ(Utils::CopyAndRemoveAt(v, 5), v);
  // The index refers to the whole vector, not to the matching items alone: 3 is the only match and
  // stands at index 2.
  EXPECT_EQ(Utils::GetRandomIndex(v, [](int x) { return x == 3; }), 2);
  EXPECT_EQ(Utils::GetRandomIndex(v, [](int) { return false; }), -1);
  // The two pickers report a failed search differently: GetRandomIndex answers -1, while
  // GetRandomElement has no spare value to return and throws. An empty vector makes both throw,
  // with different exception types.
  EXPECT_THROW(Utils::GetRandomElement(v, [](int) { return false; }), std::out_of_range);
  EXPECT_EQ(Utils::GetRandomElement(v, [](int x) { return x > 2; }), 3);
  EXPECT_THROW(Utils::GetRandomIndex(std::vector<int>{}, [](int) { return true; }), std::invalid_argument);
  EXPECT_THROW(Utils::GetRandomElement(std::vector<int>{}), std::out_of_range);
  std::vector<int> shuffled = Utils::Shuffle(v);
  EXPECT_EQ(std::multiset<int>(shuffled.begin(), shuffled.end()), std::multiset<int>(v.begin(), v.end()));
  EXPECT_EQ(Utils::ConvertToString(v), "Length = 3\n0:\t1\n1:\t2\n2:\t3");
  EXPECT_EQ(Utils::EnumerableToString(v), "0:\t1\n1:\t2\n2:\t3");
  enum class Color { Red, Green };
  Utils::EnumNames<Color> names{{"Red", Color::Red}, {"Green", Color::Green}};
  // Names match without regard to case, and an unknown name gives the fallback.
  EXPECT_EQ(Utils::ToEnum("green", Color::Red, names), Color::Green);
  EXPECT_EQ(Utils::ToEnum("blue", Color::Red, names), Color::Red);
  EXPECT_FLOAT_EQ(Utils::AspectDelta(4.0f / 3, 1.3333334f, 1.7777778f), 0.0f);
  EXPECT_FLOAT_EQ(Utils::AspectDelta(16.0f / 9, 1.3333334f, 1.7777778f), 1.0f);
  // The bounds may come in either order, and the result stops at 1. Taken unsorted, (3 - 1.78) /
  // (1.33 - 1.78) would be about -2.75, on the wrong side of the range.
  EXPECT_FLOAT_EQ(Utils::AspectDelta(3.0f, 1.7777778f, 1.3333334f), 1.0f);
  EXPECT_FLOAT_EQ(Utils::CalcMultiplier(2, 10, 4), 2.0f);
  EXPECT_FLOAT_EQ(Utils::CalcMultiplier(2, 10, 0), 0.0f);
}

TEST_F(FoundationTest, SmallSceneComponents) {
  lumo::GameObject* ui = lumo::GameObject::CreateUI("Panel");
  lumo::RectTransform* rt = ui->rectTransform();
  rt->SetSizeDelta({200, 100});
  rt->SetPivot({0, 1});
  // The scale makes the case harder: moving the pivot by half of 200 shifts the panel by 100 in
  // its own units but by 200 in its parent's, and the position must make up for that.
  rt->SetLocalScale({2, 1, 1});
  lumo::Vector3 before[4];
  rt->GetWorldCorners(before);
  kelo::RectTransformUtils::CenterPivot(rt);
  lumo::Vector3 after[4];
  rt->GetWorldCorners(after);
  EXPECT_EQ(rt->pivot().x, 0.5f);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(after[i].x, before[i].x, 1e-3);
    EXPECT_NEAR(after[i].y, before[i].y, 1e-3);
  }

  lumo::GameObject* spinner = lumo::GameObject::Create("Spinner");
  spinner->AddComponent<kelo::EndlessRotation>(lumo::Vector3{0, 0, 10});
  engine.RunFrames(3);
  // The rotation is applied per frame, not per second: 3 frames x 10 degrees.
  EXPECT_NEAR(spinner->transform()->localEulerAngles().z, 30, 1e-3);

  lumo::GameObject* temp = lumo::GameObject::Create("Temp");
  temp->AddComponent<kelo::DestroyWithDelay>(0.5);
  // The Ref turns false once its object is destroyed, so it can be tested after the delay, where
  // the raw pointer could not.
  lumo::Ref<lumo::GameObject> temp_ref(temp);
  engine.RunFor(0.4);
  EXPECT_TRUE(temp_ref);
  engine.RunFor(0.2);
  EXPECT_FALSE(temp_ref);

  lumo::SceneManager::LoadScene("A");
  lumo::GameObject* old = lumo::GameObject::Create("OldThing");
  old->AddComponent<kelo::ObsoletedPrefabComponent>("use NewThing");
  engine.Step();
  EXPECT_FALSE(old->activeSelf());
  EXPECT_EQ(CountLogged("Game object OldThing on scene A are obsoleted: use NewThing"), 1);
}

TEST_F(FoundationTest, FadeActionMovesAlphaInRealTimeAndTogglesTheObject) {
  lumo::GameObject* panel = lumo::GameObject::CreateUI("Fade");
  auto* group = panel->AddComponent<lumo::CanvasGroup>();
  group->alpha = 1;
  lumo::Time::SetTimeScale(0);  // real time: works while the game is paused
  int done = 0;
  lumo::GameObject* host = lumo::GameObject::Create("Host");
  // The coroutine runs on a separate host, so it does not depend on the panel that the fade
  // switches off at its end.
  auto* runner = host->AddComponent<lumo::Behaviour>();
  runner->StartCoroutine(Utils::FadeAction(group, 0, 0.5f, [&] { ++done; }));
  engine.RunFor(0.25);
  // Half of the 0.5 s has gone, so alpha is half way from 1 to 0; the tolerance allows for whole
  // frames.
  EXPECT_NEAR(group->alpha, 0.5f, 0.05f);
  EXPECT_TRUE(panel->activeSelf());
  engine.RunFor(0.3);
  // After 0.55 s the fade is over, and alpha must be exactly the target, with no remainder from
  // the last frame's step.
  EXPECT_EQ(group->alpha, 0.0f);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_EQ(done, 1);
}

}  // namespace
}  // namespace foundation_test
