#include "framework/foundation/next_frame_call.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/foundation/utils.h"
#include "platform/prefs.h"

namespace kelo {

namespace {

std::mutex g_lock;
// Guarded by g_lock. Reused from frame to frame (cleared, not reallocated).
std::vector<Action>& QueueStore() {
  static std::vector<Action> q = [] {
    std::vector<Action> v;
    v.reserve(8);
    return v;
  }();
  return q;
}
// Main thread only.
std::vector<Action>& Buffer() {
  static std::vector<Action> b = [] {
    std::vector<Action> v;
    v.reserve(8);
    return v;
  }();
  return b;
}
// Set under the lock; read without it for the cheap "nothing to do" answer.
std::atomic<bool> g_pending{false};
// The main thread: the one that ran static initialisation, unless RegisterFoundation says otherwise.
std::atomic<std::thread::id> g_main_thread{std::this_thread::get_id()};

bool OnMainThread() { return std::this_thread::get_id() == g_main_thread.load(); }

void WritePrefs() { lumo::Prefs::Save(); }

}  // namespace

bool NextFrameCall::debugMode = false;

bool NextFrameCall::pending() { return g_pending.load(); }

void NextFrameCall::SetMainThread() { g_main_thread.store(std::this_thread::get_id()); }

void NextFrameCall::Queue(Action action, bool one_time) {
  if (!action) {
    lumo::Log::Error("NextFrameCall Please remove call to empty Action");
    return;
  }
  {
    std::lock_guard lock(g_lock);
    bool present = false;
    if (one_time)
      for (const Action& a : QueueStore())
        if (a == action) present = true;
    if (!present) {
      QueueStore().push_back(std::move(action));
      g_pending.store(true);
    }
  }
  // The agent is made on the main thread only; from elsewhere the action waits for the frame hook.
  if (!OnMainThread() || !lumo::Engine::Current()) return;
  try {
    CheckAgent();
  } catch (...) {
    Utils::LogException(std::current_exception(), "NextFrameCall");
  }
}

void NextFrameCall::Add(Action action) { Queue(std::move(action), false); }

void NextFrameCall::AddOneTimeCall(Action action) { Queue(std::move(action), true); }

bool NextFrameCall::Contains(const Action& action) {
  std::lock_guard lock(g_lock);
  for (const Action& a : QueueStore())
    if (a == action) return true;
  return false;
}

void NextFrameCall::SavePrefs() { AddOneTimeCall(Action::Of(&WritePrefs)); }

void NextFrameCall::EnsureAgentForPending() {
  if (!g_pending.load() || HasAgent() || !lumo::Engine::Current()) return;
  try {
    CheckAgent();
  } catch (...) {
    Utils::LogException(std::current_exception(), "NextFrameCall");
  }
}

void NextFrameCall::Update() {
  if (!g_pending.load()) return;
  std::vector<Action>& buffer = Buffer();
  {
    std::lock_guard lock(g_lock);
    std::vector<Action>& queue = QueueStore();
    if (queue.empty()) return;
    for (Action& a : queue) buffer.push_back(std::move(a));
    queue.clear();
    g_pending.store(false);
  }
  for (const Action& a : buffer) {
    try {
      a();
    } catch (...) {
      Utils::LogException(std::current_exception(), "NextFrameCall");
    }
  }
  buffer.clear();
}

void NextFrameCall::ResetForTests() {
  {
    std::lock_guard lock(g_lock);
    QueueStore().clear();
    g_pending.store(false);
  }
  Buffer().clear();
  ResetAgentForTests();
}

}  // namespace kelo
