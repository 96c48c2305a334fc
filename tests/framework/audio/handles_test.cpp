// Every handle kind answers IsValid() and `explicit operator bool` alike ("names a live thing"), and a call
// through a stale handle does what the engine's handles section says for its kind.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio_fixture.h"
#include "framework/audio/playing_sound.h"
#include "platform/tween.h"

namespace kelo::testing {
namespace {

using Names = std::vector<std::string>;
using HandlesTest = AudioFixture;

struct Host : lumo::Behaviour {};

// One live handle of a kind, seen through type-erased probes.
struct Probe {
  std::function<bool()> is_valid;   // IsValid()
  std::function<bool()> as_bool;    // explicit operator bool
  std::function<void()> end;        // makes the thing go away (the handle stays)
  std::function<void()> stale_use;  // calls through the stale handle, with that kind's expectations
};

// Suspends once per frame and never returns, so its handle cannot go stale by the routine
// finishing; only the StopCoroutine in the probe's end stops it.
lumo::Routine Forever() {
  for (;;) co_await lumo::NextFrame{};
}

// A probe over any handle type H kept in a shared slot, so that the lambdas share one handle.
template <class H>
Probe Over(std::shared_ptr<H> h, std::function<void(H&)> end, std::function<void(H&)> stale_use) {
  // Each lambda copies the shared_ptr, not the handle, so a change that end makes to the handle
  // itself is seen by the later IsValid and bool checks.
  return {[h] { return h->IsValid(); }, [h] { return static_cast<bool>(*h); }, [h, end] { end(*h); },
          [h, stale_use] { stale_use(*h); }};
}

TEST_F(HandlesTest, EveryHandleKindAnswersLiveTheSameWayAndStaleUseIsHarmless) {
  lumo::InstallTweens(*engine_);
  AddClip("a", 5.0);
  lumo::GameObject* holder = lumo::GameObject::Create("RoutineHost");
  Host* host = holder->AddComponent<Host>();
  float value = 0;

  struct Kind {
    const char* name;
    bool default_is_valid;  // what a default-made handle answers (always false)
    std::function<Probe()> make;
  };
  // The default-made answers are worked out while this table is built, but make runs only when the
  // loop reaches its kind, so the live things of later kinds do not exist yet while an earlier one
  // is tested.
  const Kind kinds[] = {
      {"Ref", lumo::Ref<lumo::GameObject>().IsValid(),
       [] {
         return Over<lumo::Ref<lumo::GameObject>>(
             std::make_shared<lumo::Ref<lumo::GameObject>>(lumo::GameObject::Create("Doomed")),
             [](auto& r) { lumo::Object::Destroy(r.get()); },
             [](auto& r) {
               EXPECT_EQ(r.get(), nullptr);
               EXPECT_TRUE(r == nullptr);
               EXPECT_THROW((void)r->name(), std::logic_error);
             });
       }},
      {"RoutineHandle", lumo::RoutineHandle().IsValid(),
       [host] {
         return Over<lumo::RoutineHandle>(
             std::make_shared<lumo::RoutineHandle>(host->StartCoroutine(Forever())),
             [host](auto& h) { host->StopCoroutine(h); },
             [host](auto& h) {
               // A second stop must be accepted quietly. WasStarted stays true after the stop,
               // while IsRunning turns false.
               EXPECT_NO_THROW(host->StopCoroutine(h));
               EXPECT_TRUE(h.WasStarted());
               EXPECT_FALSE(h.IsRunning());
             });
       }},
      {"Scene", lumo::Scene().IsValid(),
       [] {
         return Over<lumo::Scene>(
             std::make_shared<lumo::Scene>(lumo::SceneManager::CreateScene("Extra")),
             [](auto& s) { (void)lumo::SceneManager::UnloadSceneAsync(s); },
             [](auto& s) {
               // An unloaded scene's handle still knows its name, but it has no roots, cannot
               // become active and gives a null operation when unloaded again.
               EXPECT_EQ(s.name(), "Extra");
               EXPECT_FALSE(s.isLoaded());
               EXPECT_TRUE(s.GetRootGameObjects().empty());
               EXPECT_FALSE(lumo::SceneManager::SetActiveScene(s));
               EXPECT_EQ(lumo::SceneManager::UnloadSceneAsync(s), nullptr);
             });
       }},
      {"Tween", lumo::Tween().IsValid(),
       [&value] {
         return Over<lumo::Tween>(
             std::make_shared<lumo::Tween>(
                 lumo::Tween::To([&value] { return value; }, [&value](float v) { value = v; }, 1.0f, 10.0)),
             [](auto& t) { t.Kill(); },
             [&value](auto& t) {
               // Read after the live frames, because the tween may already have moved the value
               // from 0 towards 1; comparing with 0 could fail even when the stale calls do
               // nothing.
               float before = value;
               t.SetEase(lumo::Ease::Linear).SetDelay(1);
               t.Play();
               t.Complete();
               EXPECT_FALSE(t.IsPlaying());
               EXPECT_EQ(t.Elapsed(), 0.0);
               EXPECT_EQ(value, before) << "a killed tween moves nothing";
             });
       }},
      {"PlayingSound", PlayingSound().IsValid(),
       [this] {
         // Shared ownership keeps the counter alive for the OnComplete action, which runs only on
         // a later frame.
         auto later = std::make_shared<int>(0);
         return Over<PlayingSound>(
             std::make_shared<PlayingSound>(AudioControllerBase::Play(Names{"a"}).Start()), [](auto& s) { s.Stop(); },
             [this, later](auto& s) {
               EXPECT_FALSE(s.IsPlaying());
               EXPECT_FLOAT_EQ(s.Volume(), 1.0f);
               s.Volume(0.2f);
               s.Stop();
               s.OnComplete([later] { ++*later; });
               Frames(1);
               EXPECT_EQ(*later, 1) << "the action of a gone sound runs on the next frame";
             });
       }},
  };

  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    EXPECT_FALSE(kind.default_is_valid);
    Probe p = kind.make();
    EXPECT_TRUE(p.is_valid());
    EXPECT_TRUE(p.as_bool());
    // Rules out a handle that is valid only in the frame that made it.
    Frames(1);
    EXPECT_TRUE(p.is_valid()) << "still live a frame later";
    p.end();
    // An ending need not take effect inside the call, as with the asynchronous scene unload, so
    // three frames pass before the handle is expected to be dead.
    Frames(3);
    EXPECT_FALSE(p.is_valid());
    EXPECT_FALSE(p.as_bool());
    p.stale_use();
    EXPECT_FALSE(p.is_valid()) << "a stale call brings nothing back";
  }
  // Clears the tween system while value, which the tween's lambdas hold by reference, is still in
  // scope.
  lumo::Tweens::Reset();
}

}  // namespace
}  // namespace kelo::testing
