// The album: each place turns to its own page and lights it once the page has turned, the page rests on its
// background, a second showing only flies in, and a missing or damaged page skeleton never costs the child
// the toy drop.
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/audio/audio_services.h"
#include "game/activities/level_fixture.h"
#include "game/core/audio_controller.h"
#include "game/locations/album.h"
#include "platform/resources.h"
#include "platform/skeleton.h"

namespace game::testing {
namespace {

bool PictureExists(const std::string& path) {
  static constexpr std::string_view kPng[] = {".png"};
  return lumo::Resources::FindPath(path, kPng).has_value();
}

std::string Track0(lumo::Skeleton& s) {
  auto a = s.CurrentAnimation(0);
  return a ? *a : "-";
}

std::vector<int> LitHighlights(const PlayAnimationAlbum& album) {
  std::vector<int> lit;
  for (std::size_t i = 0; i < album.Scenes.size(); ++i)
    if (album.Scenes[i] && album.Scenes[i]->activeSelf()) lit.push_back(static_cast<int>(i));
  return lit;
}

// Three toys on every list, as the level gives them.
std::array<std::vector<std::string>, 8> ThreeToysEach() {
  std::array<std::vector<std::string>, 8> toys;
  for (auto& list : toys)
    list = {"Pictures/Toys/Ball/Picture", "Pictures/Toys/Cup/Picture", "Pictures/Toys/Duck/Picture"};
  return toys;
}

class AlbumTest : public LevelTest {
 protected:
  // Every sound asked for by name is counted (and answered by silence), so a page sound is seen even where
  // nothing is mixed.
  void SetUp() override {
    LevelTest::SetUp();
    kelo::AudioServices::Get().get_clip = [this](const std::string& name) -> lumo::ClipPtr {
      ++asked_[name];
      return lumo::AudioClip::FromSamples(name, std::vector<float>(4800, 0.f), 1);
    };
  }
  void TearDown() override {
    kelo::AudioServices::Get().get_clip = nullptr;
    LevelTest::TearDown();
  }
  int PageSounds() { return asked_["List per"]; }

  // A scene holding only an album, as the painting game builds it, owned by no level unless told.
  PlayAnimationAlbum& Alone(const std::array<std::vector<std::string>, 8>& toys = {}) {
    engine->AddScene("AlbumAlone", [this, toys] { built_ = BuildAlbum(toys); });
    lumo::SceneManager::LoadScene("AlbumAlone");
    engine->Step();
    return *built_->GetComponent<PlayAnimationAlbum>();
  }
  PlayAnimationAlbum& LevelAlbum() { return *level().Album->GetComponent<PlayAnimationAlbum>(); }
  lumo::Skeleton& Book(PlayAnimationAlbum& album) { return *album.gameObject()->GetComponent<lumo::Skeleton>(); }

  lumo::GameObject* built_ = nullptr;
  std::map<std::string, int> asked_;
};

TEST_F(AlbumTest, EachPlaceTurnsToItsOwnPageAndLightsItOnceTheTurnHasEnded) {
  struct Case {
    int location;
    const char* name;
    const char* turn;
    int highlight;
    int list;  // PositionInAlbum list, 0 none
    const char* fill;
  };
  const Case cases[] = {
      {0, "KidRoom", "1", 0, 1, "-"},           {1, "Kitchen", "2", 1, 2, "1_FillIdle"},
      {2, "WorkRoom", "3", 2, 3, "2_FillIdle"}, {3, "ToolsHouse", "4", 5, 6, "3_FillIdle"},
      {4, "Garden", "6", 3, 4, "5_FillIdle"},   {5, "Gorod", "5", 4, 5, "4_FillIdle"},
      {6, "Yard", "7", 6, 7, "6_FillIdle"},     {7, "Mayak", "8", 7, 8, "7_FillIdle"},
      {8, "Acquaintance", "1", 0, 0, "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lumo::SceneManager::LoadScene("GameMenu");
    engine->Step();
    asked_.clear();
    OpenPlace(c.location, {}, Intro::Keep);
    PlayAnimationAlbum& album = LevelAlbum();
    lumo::Skeleton& book = Book(album);
    ASSERT_TRUE(book.valid());
    ASSERT_EQ(album.AlbomSkeleton.get(), &book);
    EXPECT_EQ(Track0(book), c.fill) << "the fill at level start";
    EXPECT_TRUE(LitHighlights(album).empty());

    // Flown in (the introduction shows it with Mama's first phrase): the page turns.
    for (double t = 0; t < 30 && !album.isStarted; t += 1.0 / 60) engine->Step();
    EXPECT_EQ(Track0(book), c.turn);
    EXPECT_TRUE(LitHighlights(album).empty()) << "not before the page has turned";
    Run(1.5);
    EXPECT_EQ(Track0(book), std::string(c.turn) + "_Background");
    EXPECT_EQ(LitHighlights(album), std::vector<int>{c.highlight});

    // The place's slots hang under its highlight: outlines shown, pictures hidden.
    auto& slots = *album.gameObject()->GetComponent<PositionInAlbum>()->Page(c.list == 0 ? 1 : c.list);
    if (c.list != 0) {
      ASSERT_EQ(level().AlbumSlots(), &slots);
      ASSERT_EQ(slots.size(), 6u);
      for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(slots[i]->name(), "Scene" + std::to_string(c.list) + "_" + std::to_string(i));
        EXPECT_EQ(slots[i]->transform()->parent(), album.Scenes[static_cast<std::size_t>(c.highlight)]->transform());
        EXPECT_EQ(slots[i]->activeSelf(), i < 3) << i;
      }
    } else {
      EXPECT_EQ(level().AlbumSlots(), nullptr);
    }
  }
}

TEST_F(AlbumTest, ASecondShowingOnlyFliesInAndGrows) {
  OpenPlace(2);  // the introduction showed the album once and hid it again
  PlayAnimationAlbum& album = LevelAlbum();
  lumo::Skeleton& book = Book(album);
  ASSERT_TRUE(album.isStarted);
  ASSERT_EQ(Track0(book), "3_Background");
  const auto resting = book.CurrentEntry(0);
  EXPECT_EQ(album.transform()->localScale().x, kAlbumHiddenScale);
  EXPECT_EQ(album.transform()->localPosition(), kAlbumHiddenPosition);

  ASSERT_EQ(PageSounds(), 1) << "the first showing turned the page";
  album.ShowAlbum();
  Run(1.02);
  EXPECT_EQ(PageSounds(), 1) << "no page sound";
  EXPECT_EQ(book.CurrentEntry(0), resting) << "no page turn";
  Run(1.1);
  EXPECT_EQ(book.CurrentEntry(0), resting);
  EXPECT_EQ(album.transform()->localScale().x, kAlbumShownScale);
  EXPECT_EQ(LitHighlights(album), std::vector<int>{2});
  // The painting game's turn, by contrast, plays the page sound and turns.
  album.PlayNextAnimation("4_Lak");
  EXPECT_EQ(PageSounds(), 2);
  Run(0.1);
  EXPECT_EQ(Track0(book), "4_Lak");
}

TEST_F(AlbumTest, OnlyAPageTurnEndingSetsItsBackground) {
  PlayAnimationAlbum& album = Alone();
  lumo::Skeleton& book = Book(album);
  ASSERT_TRUE(book.valid());
  album.PlayAnimation();  // watches the page skeleton's ends
  // A real turn to page 7 rests on its background.
  book.SetAnimation(0, "7", false);
  Run(1.6);
  EXPECT_EQ(Track0(book), "7_Background");
  // Ends that are not page turns change nothing.
  for (const char* other : {"9", "1_FillIdle", "7_Background", "2_Lak", "1Fill", ""}) {
    SCOPED_TRACE(other);
    book.SetAnimation(0, "3_FillIdle", false);
    lumo::TrackEntry ended;
    ended.animation = other;
    album.EndAnimation(ended);
    EXPECT_EQ(Track0(book), "3_FillIdle");
  }
  // Without a level nothing lights, whatever ends.
  album.PlayNextAnimation("2_Lak");
  Run(1.6);
  EXPECT_TRUE(LitHighlights(album).empty());
}

TEST_F(AlbumTest, WithoutItsSkeletonOrAnAnimationThePageStillLightsAndTheLevelIsPlayedToTheEnd) {
  struct Case {
    const char* what;
    std::function<void(lumo::Skeleton&)> breakIt;
    const char* logged;
  };
  const Case cases[] = {
      {"missing", [](lumo::Skeleton& s) { s.SetDataPath("Skeletons/NoSuchAlbum"); }, "Skeletons/NoSuchAlbum"},
      // A damaged file in place of the album's own: found first, refused as a whole.
      {"damaged", [](lumo::Skeleton&) {}, "\"Skeletons/Album\" is damaged"},
      {"without the page turn",
       [](lumo::Skeleton& s) {
         auto loaded = lumo::SkeletonData::Parse(
             R"({"version": 1, "bones": [{"name": "root"}], "slots": [], "animations": [{"name": "1", "duration": 1}]})",
             "Skeletons/AlbumWithPageOneOnly");
         ASSERT_TRUE(loaded);
         s.SetData(loaded.data);
       },
       "has no animation \"2\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lumo::SceneManager::LoadScene("GameMenu");
    engine->Step();
    lumo::Log::Reset();
    lumo::SkeletonData::Reset();
    if (std::string(c.what) == "damaged") {
      std::filesystem::create_directories(dir_ / "damaged/Skeletons");
      std::ofstream(dir_ / "damaged/Skeletons/Album.json") << "{\"version\": 1, \"bones\": [";
      lumo::Resources::SetRoots(
          {dir_ / "damaged", std::string(LUMO_SOURCE_DIR) + "/assets", std::string(LUMO_BINARY_DIR) + "/assets"});
    } else {
      lumo::Resources::Reset();
    }
    OpenPlace(
        1,
        [&](PlaygroundController& l) {
          auto* book = l.Album->GetComponent<lumo::Skeleton>();
          c.breakIt(*book);
        },
        Intro::Keep);
    PlayAnimationAlbum& album = LevelAlbum();
    Run(1.05);
    EXPECT_EQ(LitHighlights(album), std::vector<int>{1}) << "lit at once: nothing will end";
    EXPECT_TRUE(lumo::Log::Contains(c.logged));
    RunToSearch();
    for (int i = 0; i < 3; ++i) DropOnSilhouette(i);
    ASSERT_TRUE(level().AlbumIsShowed);
    Run(2.1);
    for (int i = 0; i < 3; ++i) {
      DropAt(i, level().GetPosition(i));
      EXPECT_TRUE(toy(i).MarkedCopy) << i;
    }
    Run(4.5);
    EXPECT_EQ(lumo::SceneManager::GetActiveScene().name(), "GameMenu");
  }
  lumo::Resources::Reset();
  lumo::SkeletonData::Reset();
}

TEST_F(AlbumTest, TooFewHighlightsAreToldAndNeverIndexed) {
  PlayAnimationAlbum& album = Alone(ThreeToysEach());
  album.Scenes.resize(3);
  album.Awake();
  EXPECT_TRUE(lumo::Log::Contains("3 of 8 page highlights"));
  album.location = 3;  // the tool house lights entry 5
  album.ShowSprite();
  EXPECT_TRUE(lumo::Log::Contains("no page highlight 5"));
  EXPECT_TRUE(LitHighlights(album).empty());
  album.location = 1;
  album.ShowSprite();
  EXPECT_EQ(LitHighlights(album), std::vector<int>{1});
}

// The album's own content: every animation the game and the painting ask for, short enough that a page has
// turned before the album hides (3 s in the kid room, after a 1 s flight), every part picture drawn, and the
// hidden album off the widest screen.
TEST_F(AlbumTest, TheSkeletonHoldsEveryPageAnimationAndEveryPicture) {
  PlayAnimationAlbum& album = Alone(ThreeToysEach());
  lumo::Skeleton& book = Book(album);
  ASSERT_TRUE(book.valid());
  const lumo::SkeletonData& data = *book.data();
  struct Limit {
    std::string name;
    float max;
  };
  std::vector<Limit> wanted;
  for (int n = 1; n <= 8; ++n) {
    wanted.push_back({std::to_string(n), 1.8f});
    wanted.push_back({std::to_string(n) + "_Background", 1.0f});
  }
  for (int n = 1; n <= 7; ++n) wanted.push_back({std::to_string(n) + "_FillIdle", 0.5f});
  wanted.push_back({"1Fill", 1.5f});
  for (int n = 2; n <= 8; ++n) wanted.push_back({std::to_string(n) + "_Lak", 1.5f});
  ASSERT_EQ(wanted.size(), 31u);
  EXPECT_EQ(data.animations.size(), 31u);
  for (const Limit& w : wanted) {
    SCOPED_TRACE(w.name);
    const lumo::AnimationData* a = data.FindAnimation(w.name);
    ASSERT_NE(a, nullptr);
    EXPECT_GT(a->duration, 0);
    EXPECT_LE(a->duration, w.max);
  }
  for (int n = 1; n <= 8; ++n)
    EXPECT_NEAR(data.FindAnimation(std::to_string(n))->duration, 1.5f, 0.25f) << "page turn " << n;
  for (const lumo::SlotData& slot : data.slots)
    for (const lumo::AttachmentData& a : slot.attachments) {
      SCOPED_TRACE(slot.name + "/" + a.name);
      EXPECT_TRUE(a.picture.empty() || PictureExists(a.picture));
    }
  EXPECT_FALSE(lumo::Log::Contains("Picture not found"));
  // Hidden: at (-1200, -25, -10), far beyond the left edge of a 21:9 view (about 12.6 units from the centre).
  book.Advance(0);
  EXPECT_LT(book.bounds().max().x, -100);
  // Shown, the open book fits the narrowest screen, 4:3 (14.4 units wide, 10.8 high).
  album.transform()->SetLocalPosition(album.FinishRun->position());
  album.transform()->SetLocalScale(lumo::Vector3(kAlbumShownScale, kAlbumShownScale, 1));
  book.Advance(0);
  EXPECT_LT(book.bounds().size.x, 14.2f);
  EXPECT_GT(book.bounds().min().y, -5.4f);
  for (int n = 1; n <= 8; ++n) {
    SCOPED_TRACE(n);
    for (const char* kind : {"Page", "Line"})
      EXPECT_TRUE(PictureExists("Pictures/Album/Pages/" + std::string(kind) + std::to_string(n)));
  }
}

}  // namespace
}  // namespace game::testing
