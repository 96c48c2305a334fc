// The final celebration on the simulated clock: which sound each event starts and when, the raccoon boy's
// two draw orders, "Say cheese!", the flash, the photo and the way back to the map; and a celebration whose
// teacher never calls "Say cheese!" still ends on the map.
#include <map>
#include <set>
#include <vector>

#include "framework/audio/audio_runtime.h"
#include "framework/audio/audio_services.h"
#include "game/locations/final_scene.h"
#include "level_fixture.h"
#include "platform/resources.h"
#include "platform/skeleton.h"

namespace game::testing {
namespace {

constexpr double kFrame = 1.0 / 60;

// The sounds the celebration asks for, with their lengths.
const std::map<std::string, double> kClips = {{"lu-93", 0.8}, {"kf-2", 1.0}, {"ovation_1_4s", 1.4},
                                              {"tc-1", 1.2},  {"tc-2", 1.1}, {"applause_1s", 1.0}};

class FinalSceneTest : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    RegisterFinalScene(*engine);
    kelo::AudioRuntime::Install(*engine, {});
    kelo::AudioServices::Get().get_clip = [this](const std::string& name) -> lumo::ClipPtr {
      auto it = kClips.find(name);
      if (it == kClips.end() || missing_ || removed_.count(name)) return nullptr;
      asked_.push_back({lumo::Time::time() - start_, name});
      return lumo::AudioClip::FromSamples(
          name, std::vector<float>(static_cast<std::size_t>(it->second * lumo::kMixRate), 0.f), 1);
    };
  }
  void TearDown() override {
    kelo::AudioControllerBase::ResetForTests();
    kelo::AudioRuntime::Uninstall();
    kelo::AudioServices::Reset();
    LevelTest::TearDown();
  }

  // Loads the scene; `before` may change it before its first frame.
  PlayAnimationsFinalScene& Open(const std::function<void(PlayAnimationsFinalScene&)>& before = {}) {
    lumo::SceneManager::LoadScene("LastScene");
    lumo::GameObject* root = lumo::GameObject::Find("FinalScene");
    PlayAnimationsFinalScene* s = root ? root->GetComponent<PlayAnimationsFinalScene>() : nullptr;
    EXPECT_NE(s, nullptr);
    if (before) before(*s);
    start_ = lumo::Time::time();
    engine->Step();
    return *s;
  }
  // Runs frames until the map is open or `limit` seconds have passed; the seconds it took.
  double RunToMap(double limit = 20) {
    double t = 0;
    for (; t < limit && lumo::SceneManager::GetActiveScene().name() != "GameMenu"; t += kFrame) engine->Step();
    return t;
  }

  struct Asked {
    double at;
    std::string name;
  };
  std::vector<Asked> asked_;
  std::set<std::string> removed_;
  bool missing_ = false;
  double start_ = 0;
};

TEST_F(FinalSceneTest, EachEventStartsItsSoundOnceAndTheRaccoonBoySqueezesBehindThenInFront) {
  PlayAnimationsFinalScene& s = Open();
  for (int i = 0; i < PlayAnimationsFinalScene::kCharacterCount; ++i) {
    lumo::Skeleton* c = s.Character(i);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->valid()) << c->dataPath();
    EXPECT_EQ(c->CurrentAnimation(0),
              PlayAnimationsFinalScene::AnimationName(static_cast<PlayAnimationsFinalScene::NamesAnimations>(i)));
    EXPECT_FALSE(c->CurrentEntry(0)->loop);
    if (i != 2) {  // Lumo keeps his own idles
      EXPECT_NE(c->data()->FindAnimation("Idle"), nullptr) << c->dataPath();
    }
  }
  std::map<double, int> orders;  // the raccoon boy's order at some moments
  std::vector<int> others;       // and everyone else's after his last change
  double flash_at = -1, foto_at = -1;
  for (lumo::Ref<PlayAnimationsFinalScene> scene(&s); scene && lumo::Time::time() - start_ < 12.2;) {
    engine->Step();
    const double now = lumo::Time::time() - start_;
    for (double probe : {3.9, 4.1, 5.9, 6.1})
      if (!orders.count(probe) && now >= probe) orders[probe] = scene->CharacterAnimationRacconBoy->sortingOrder;
    if (flash_at < 0 && scene->m_Flashlight->color.a > 0.9f) flash_at = now;
    if (foto_at < 0 && scene->foto->activeSelf()) foto_at = now;
    if (others.empty() && now > 11)
      for (int i = 0; i < 6; ++i) others.push_back(scene->Character(i)->sortingOrder);
  }
  const std::vector<std::pair<double, std::string>> want = {
      {2.0, "lu-93"}, {3.0, "tc-1"}, {6.5, "tc-2"}, {7.5, "ovation_1_4s"}, {8.5, "applause_1s"}, {10.0, "kf-2"}};
  ASSERT_EQ(asked_.size(), want.size()) << "the dog's hooray is silent; every other cue sounds once";
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(asked_[i].name, want[i].second);
    EXPECT_NEAR(asked_[i].at, want[i].first, 0.05) << want[i].second;
  }
  EXPECT_EQ(orders[3.9], 5);
  EXPECT_EQ(orders[4.1], PlayAnimationsFinalScene::kFirstOrder);
  EXPECT_EQ(orders[5.9], PlayAnimationsFinalScene::kFirstOrder);
  EXPECT_EQ(orders[6.1], PlayAnimationsFinalScene::kSecondOrder);
  ASSERT_EQ(others.size(), 6u);
  for (int order : others) EXPECT_TRUE(order == 4 || order == 5) << order;
  // "Say cheese!" lasts 1 s, then the flash, 0.6 s of fading, the photo and the map a second later.
  EXPECT_NEAR(flash_at, 11.0, 0.05);
  EXPECT_NEAR(foto_at, 11.6, 0.05);
  EXPECT_TRUE(lumo::Log::Contains("OnEnd"));
  EXPECT_FALSE(lumo::Log::Contains("without"));
  const double rest = RunToMap();
  EXPECT_EQ(lumo::SceneManager::GetActiveScene().name(), "GameMenu");
  EXPECT_LT(rest, 3);
}

TEST_F(FinalSceneTest, HoorayFromAnyOtherAnimationAndUnknownEventsDoNothing) {
  PlayAnimationsFinalScene& s = Open();
  lumo::TrackEntry dog;
  dog.animation = "DogAnimation";
  lumo::TrackEntry cat;
  cat.animation = "CatAnimation";
  s.HandleEvent(dog, "HoorayEvent");
  s.HandleEvent(cat, "Hop");
  s.HandleEvent(cat, "cheeseevent");
  EXPECT_TRUE(asked_.empty());
  EXPECT_FALSE(s.cheeseHeard());
  s.HandleEvent(cat, "HoorayEvent");
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].name, "lu-93");
}

// Whatever is broken about the teacher or the sounds, the photo is taken and the map opens.
TEST_F(FinalSceneTest, WithoutSayCheeseThePhotoIsStillTakenAndTheMapOpens) {
  // The teacher's file as shipped, without its "CheeseEvent" key: a damaged copy.
  std::string text = lumo::Resources::LoadText("Skeletons/Teacher").value_or("");
  const std::string key = R"("name": "CheeseEvent")";
  ASSERT_NE(text.find(key), std::string::npos);
  text.replace(text.find(key), key.size(), R"("name": "Shutter")");
  auto damaged = lumo::SkeletonData::Parse(text, "Skeletons/TeacherDamaged");
  ASSERT_TRUE(damaged) << damaged.error;

  struct Case {
    const char* what;
    std::function<void(PlayAnimationsFinalScene&)> breakIt;
    const char* told;
    double atMost;  // seconds from the start to the map
  };
  const Case cases[] = {
      {"no CheeseEvent", [&](auto& s) { s.CharacterAnimationTeacher->SetData(damaged.data); },
       "\"TeacherAnimation\" ended without \"CheeseEvent\"", 14.7},
      {"no teacher", [](auto& s) { s.CharacterAnimationTeacher = {}; }, "the teacher's animation does not play", 14.7},
      {"teacher's skeleton missing", [](auto& s) { s.CharacterAnimationTeacher->SetDataPath("Skeletons/Nobody"); },
       "the teacher's animation does not play", 14.7},
      {"no sounds at all", [this](auto&) { missing_ = true; }, nullptr, 12.7},
      {"no flash, no photo",
       [](auto& s) {
         s.m_Flashlight = {};
         s.foto = {};
       },
       "no flash to show", 12.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lumo::SceneManager::LoadScene("GameMenu");
    engine->Step();
    lumo::Log::Reset();
    missing_ = false;
    Open(c.breakIt);
    const double took = RunToMap(20);
    EXPECT_EQ(lumo::SceneManager::GetActiveScene().name(), "GameMenu");
    EXPECT_LT(took, c.atMost);
    if (c.told) {
      EXPECT_TRUE(lumo::Log::Contains(c.told));
    }
  }
}

}  // namespace
}  // namespace game::testing
