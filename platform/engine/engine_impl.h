// Internal state of an Engine, shared by the sources of this folder. Not part of the public header.
#pragma once

#include "platform/text.h"

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/app.h"
#include "platform/engine.h"

namespace lumo {

// One routine on the runner: a stack of enumerators (the bottom one is what was started; nested ones are
// pushed as they are yielded) and what the top one waits for.
struct RoutineHandle::Record {
  enum class Wait { None, NextFrame, Seconds, Realtime, EndOfFrame, Fixed, Operation, Routine };

  Behaviour* host = nullptr;
  std::shared_ptr<detail::Life> hostLife;
  std::vector<std::shared_ptr<Enumerator>> stack;
  Wait wait = Wait::None;
  double until = 0;         // Seconds: scaled time; Realtime: real time
  long long frame = 0;      // frame in which the wait began
  long long fixedStep = 0;  // Fixed: fixed step count when the wait began
  std::shared_ptr<AsyncOperation> operation;
  std::shared_ptr<Record> other;  // Routine: the routine waited for
  std::vector<std::weak_ptr<Record>> waiters;
  bool finished = false;  // ended, failed or stopped
  bool stepping = false;  // a step of it is running
};

// Calls `f`, logging a failure as an exception entry with `context` (text, or a function making it, so the
// text is only built when something failed); returns false on failure.
template <class F, class C>
bool Guarded(F&& f, C&& context) {
  auto text = [&]() -> std::string {
    if constexpr (std::is_invocable_v<C>)
      return context();
    else
      return std::string(context);
  };
  try {
    f();
    return true;
  } catch (const std::exception& e) {
    Log::Exception(e.what(), text());
  } catch (...) {
    Log::Exception("unknown failure", text());
  }
  return false;
}

struct SceneData {
  int id = 0;
  std::string name;
  int buildIndex = -1;
  bool loaded = true;
  bool persistent = false;
  std::vector<GameObject*> roots;
  double loadTime = 0;
};

struct Engine::Impl {
  using Record = RoutineHandle::Record;

  explicit Impl(Engine& e) : engine(e) {}
  Engine& engine;

  // Time.
  double realtime = 0, unscaledTime = 0, time = 0, deltaTime = 0, unscaledDeltaTime = 0;
  double timeScale = 1, fixedDeltaTime = 0.02, fixedTime = 0;
  long long frame = 0, fixedSteps = 0;
  bool inFixed = false;

  // Scenes.
  std::vector<std::unique_ptr<SceneData>> scenes;  // id = index + 1
  int activeScene = 0;
  int persistentScene = 0;
  int buildingScene = 0;
  std::vector<std::pair<std::string, SceneBuilder>> build;
  int nextEventId = 1;
  std::map<int, std::function<void(Scene, Scene)>> activeChanged;
  std::map<int, std::function<void(Scene, LoadSceneMode)>> sceneLoaded;
  std::map<int, std::function<void(Scene)>> sceneUnloaded;
  struct SceneOp {
    enum class Kind { Load, Unload } kind = Kind::Load;
    std::string name;
    LoadSceneMode mode = LoadSceneMode::Single;
    int sceneId = 0;
    std::shared_ptr<AsyncOperation> op;
    long long createdFrame = 0;
    int frames = 0;
  };
  std::deque<SceneOp> sceneOps;
  std::vector<std::pair<std::string, LoadSceneMode>> pendingLoads;
  bool booted = false;

  // Objects.
  std::vector<Behaviour*> behaviours;  // creation order; holes are nullptr
  std::size_t behaviourHoles = 0;
  std::uint64_t behaviourSlots = 1;  // changes when a behaviour is added or the list is compacted
  // Per frame callback (fixed update, update, late update): the slots of the behaviours not known to lack
  // it, in creation order, so a frame passes by the many that have none without touching them.
  struct PhaseList {
    std::vector<std::size_t> slots;
    std::uint64_t builtFor = 0;  // behaviourSlots when built
    bool stale = false;          // a behaviour on it turned out to lack the callback
    // The places in `slots` of the behaviours that were started, enabled and active when it was built:
    // most of a scene sleeps (hidden panels, idle props), and only a wake can add to these.
    std::vector<std::size_t> awake;
    std::uint64_t awakeFor = 0;  // wakes when built
  };
  PhaseList phaseLists[3];
  // Counts the moments a behaviour may have begun to take frame callbacks: it started, was enabled, or its
  // object became active.
  std::uint64_t wakes = 1;
  std::vector<Behaviour*> pendingStart;
  int building = 0;
  std::vector<GameObject*> constructed;  // objects made by the running builds
  std::vector<std::unique_ptr<GameObject>> graveyard;
  std::vector<std::unique_ptr<Component>> componentGraveyard;
  struct DestroyRequest {
    Object* target = nullptr;
    std::shared_ptr<detail::Life> life;
    double due = 0;
  };
  std::vector<DestroyRequest> destroyQueue;

  // Routines and invokes.
  std::vector<std::shared_ptr<Record>> routines;
  std::unordered_map<const Behaviour*, std::vector<std::shared_ptr<Record>>> hosted;
  struct InvokeEntry {
    Behaviour* host = nullptr;
    std::shared_ptr<detail::Life> life;
    std::function<void()> fn;
    double due = 0;
    double rate = 0;  // 0: once
    long long frame = 0;
    bool cancelled = false;
  };
  std::vector<InvokeEntry> invokes;

  // Hooks, posted jobs, start-up.
  struct Hook {
    int id = 0;
    FramePhase phase = FramePhase::Input;
    int order = 0;
    std::function<void()> fn;
    bool removed = false;
  };
  std::vector<std::shared_ptr<Hook>> hooks;
  int nextHookId = 1;
  std::uint64_t hooksVersion = 1;  // changes when a hook is added or the removed ones are dropped
  // Each phase's hooks in order, built again only when the hooks changed; a phase runs on its own copy of
  // the pointer, so one added meanwhile cannot shift the list under it.
  struct PhaseHooks {
    std::shared_ptr<const std::vector<std::shared_ptr<Hook>>> list;
    std::uint64_t builtFor = 0;
  };
  PhaseHooks phaseHooks[static_cast<int>(FramePhase::Quit) + 1];
  std::mutex postMutex;
  std::vector<std::function<void()>> posted;
  std::atomic<bool> anyPosted{false};  // set with `posted` under the lock; a frame with none takes no lock
  struct Startup {
    StartupPhase phase;
    std::string name;
    std::function<void()> fn;
  };
  std::vector<Startup> startups;

  // Services.
  std::map<std::string, Template> templates;  // key: lower-case path
  std::unique_ptr<RandomSource> random;
  std::unique_ptr<ClockSource> clock;

  // --- helpers (engine.cpp) ---
  SceneData* SceneById(int id) const {
    return id >= 1 && id <= static_cast<int>(scenes.size()) ? scenes[id - 1].get() : nullptr;
  }
  SceneData& NewScene(std::string name, int buildIndex);
  int TargetSceneId() const { return buildingScene ? buildingScene : activeScene; }

  GameObject* NewObject(std::string name, Transform* parent, bool ui);
  void Register(Behaviour* b);
  void Activate(Behaviour* b);
  void CallDisable(Behaviour* b);
  void EnableNow(Behaviour* b);
  void RefreshActive(GameObject* g);
  void FinishBuild();
  void FlushStarts();

  void DestroyNow(Object* target);
  void DestroyObjectNow(GameObject* g);
  void DestroyComponentNow(Component* c);
  void Unregister(Behaviour* b);
  void ProcessDestroys();
  void FreeGraveyard();

  void SetSceneOfTree(GameObject* g, int sceneId);
  void DetachFromPlace(GameObject* g);
  void LoadNow(const std::string& name, LoadSceneMode mode, bool startNow);
  void UnloadNow(int sceneId);
  void DestroySceneObjects(SceneData& s);
  void NotifyActiveChanged(Scene previous, Scene now);
  void AdvanceSceneOps();

  void StepRoutine(const std::shared_ptr<Record>& r);
  void SetWait(Record& r, const Yield& y, const std::shared_ptr<Record>& self);
  void FinishRoutine(const std::shared_ptr<Record>& r, bool resumeWaiters);
  void StopHosted(const Behaviour* host);
  void ResumeRoutines();
  void ResumeFixedWaits();
  void ResumeEndOfFrame();
  void RunInvokes();
  void RunPosted();
  void RunHooks(FramePhase phase);
  void Cleanup();
  std::string Context(const Behaviour* b, const char* what) const;
};

// Lower-case copy (ASCII folding only).
std::string FoldCase(std::string_view s);

}  // namespace lumo
