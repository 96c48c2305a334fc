// Frame routines: the coroutine type, wait objects, asynchronous operations, and the engine's runner
// with its component-bound delayed invokes.
#include <algorithm>
#include <cmath>

#include "platform/engine/engine_impl.h"

namespace lumo {

namespace {
// Slack for comparing accumulated times with due times. Ten steps of 0.1 add up to
// 0.9999999999999999 in a double, so a wait until 1.0 would come a frame late without it.
constexpr double kTimeEpsilon = 1e-9;
// Deeper nesting than this is a routine that yields itself (or a cycle); it is stopped.
constexpr std::size_t kMaxNesting = 256;
}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Enumerator, Routine, custom waits
// ---------------------------------------------------------------------------------------------------------

void Enumerator::Reset() { throw std::logic_error("this routine cannot be reset"); }

// Destroys the frame it held before taking over the other one. The exchange leaves the source
// empty, so just one Routine destroys a given coroutine frame.
Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (handle_) handle_.destroy();
    handle_ = std::exchange(o.handle_, {});
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

// Runs the coroutine to its next suspension and returns false once it has ended or when there is
// none. An exception kept in the promise is cleared first and then rethrown, so the caller sees it
// once.
bool Routine::MoveNext() {
  if (!handle_ || handle_.done()) return false;
  handle_.resume();
  if (auto failure = handle_.promise().failure) {
    handle_.promise().failure = nullptr;
    std::rethrow_exception(failure);
  }
  return !handle_.done();
}

const Yield& Routine::Current() const {
  // Static because a reference is returned: an empty routine still needs a Yield that outlives the
  // call.
  static const Yield none;
  return handle_ ? handle_.promise().current : none;
}

void Routine::Reset() { throw std::logic_error("a coroutine routine cannot be reset"); }

namespace {
class ConditionWait final : public CustomYield {
 public:
  ConditionWait(std::function<bool()> condition, bool waitWhileTrue)
      : condition_(std::move(condition)), waitWhileTrue_(waitWhileTrue) {}
  bool keepWaiting() override {
    // Calling an empty std::function would throw, so a missing condition simply ends the wait.
    if (!condition_) return false;
    bool c = condition_();
    // WaitUntil passes false for the flag: while the condition is false this returns true and the
    // wait goes on. WaitWhile passes true and gets the condition's own value.
    return waitWhileTrue_ ? c : !c;
  }

 private:
  std::function<bool()> condition_;
  bool waitWhileTrue_;
};
}  // namespace

std::shared_ptr<CustomYield> WaitUntil(std::function<bool()> condition) {
  return std::make_shared<ConditionWait>(std::move(condition), false);
}

std::shared_ptr<CustomYield> WaitWhile(std::function<bool()> condition) {
  return std::make_shared<ConditionWait>(std::move(condition), true);
}

// ---------------------------------------------------------------------------------------------------------
// AsyncOperation, RoutineHandle
// ---------------------------------------------------------------------------------------------------------

void AsyncOperation::OnCompleted(std::function<void(AsyncOperation&)> handler) {
  if (!handler) return;
  // A handler added after completion runs at once, inside this call, since Complete() will not go
  // through the list again.
  if (done_) {
    Guarded([&] { handler(*this); }, "in an operation completion handler");
    return;
  }
  completed_.push_back(std::move(handler));
}

void AsyncOperation::ReportProgress(float p) {
  if (done_) return;
  progress_ = std::clamp(p, 0.0f, 1.0f);
}

void AsyncOperation::Complete() {
  if (done_) return;
  // Set before the handlers run, so a handler that calls OnCompleted gets its callback directly
  // and a nested Complete() returns at once. The list is moved out first, so the loop walks a
  // vector no handler can change.
  done_ = true;
  progress_ = 1;
  auto handlers = std::move(completed_);
  completed_.clear();
  for (auto& h : handlers) Guarded([&] { h(*this); }, "in an operation completion handler");
}

bool RoutineHandle::IsRunning() const { return record_ && !record_->finished; }

// ---------------------------------------------------------------------------------------------------------
// The runner
// ---------------------------------------------------------------------------------------------------------

void Engine::Impl::SetWait(Record& r, const Yield& y, const std::shared_ptr<Record>& self) {
  // The stamp that makes most waits last into a later frame: ResumeRoutines wants frame > r.frame.
  // The references of the previous wait are dropped so they are not kept alive.
  r.frame = frame;
  r.operation.reset();
  r.other.reset();
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, NextFrame>) {
          r.wait = Record::Wait::NextFrame;
        } else if constexpr (std::is_same_v<V, WaitForSeconds>) {
          r.wait = Record::Wait::Seconds;
          r.until = time + (std::isnan(v.seconds) ? 0.0 : v.seconds);  // NaN would never compare as due
        } else if constexpr (std::is_same_v<V, WaitForSecondsRealtime>) {
          r.wait = Record::Wait::Realtime;
          r.until = realtime + (std::isnan(v.seconds) ? 0.0 : v.seconds);
        } else if constexpr (std::is_same_v<V, WaitForEndOfFrame>) {
          r.wait = Record::Wait::EndOfFrame;
        } else if constexpr (std::is_same_v<V, WaitForFixedUpdate>) {
          r.wait = Record::Wait::Fixed;
          // Remembers the step count at the yield. A routine that yields at count 10 goes on when
          // ResumeFixedWaits sees 11 or more.
          r.fixedStep = fixedSteps;
        } else if constexpr (std::is_same_v<V, std::shared_ptr<AsyncOperation>>) {
          r.wait = Record::Wait::Operation;
          r.operation = v;
        } else if constexpr (std::is_same_v<V, RoutineHandle>) {
          if (!v.record_ || v.record_.get() == &r) {
            r.wait = Record::Wait::NextFrame;  // nothing (or itself) to wait for
          } else {
            // A routine that has already finished also lands here. Its waiters list is not run
            // again, so ResumeRoutines wakes this record by seeing other->finished.
            r.wait = Record::Wait::Routine;
            r.other = v.record_;
            v.record_->waiters.push_back(self);
          }
        } else {
          r.wait = Record::Wait::NextFrame;  // nested enumerators never get here
        }
      },
      y.value());
}

// Advances the enumerator on top of the stack until the routine yields a real wait, ends or is
// stopped. Nested enumerators are pushed and popped within the same call, so going in and out of a
// child costs no frame. The stepping flag turns away a second entry while the routine's own code
// is on the call stack.
void Engine::Impl::StepRoutine(const std::shared_ptr<Record>& r) {
  if (r->finished || r->stepping) return;
  r->stepping = true;
  r->wait = Record::Wait::None;
  bool ended = false;
  while (!r->finished) {
    // A reference of its own keeps the enumerator alive to the end of this pass, even after
    // pop_back.
    std::shared_ptr<Enumerator> top = r->stack.back();
    bool more = false;
    bool failed = !Guarded([&] { more = top->MoveNext(); },
                           [&] { return Context(r->hostLife->alive ? r->host : nullptr, "routine"); });
    if (r->finished) break;  // stopped from inside its own step
    // An exception in a nested child ends the whole routine; the parents on the stack are not
    // resumed.
    if (failed) {
      ended = true;
      break;
    }
    if (!more) {
      r->stack.pop_back();
      if (r->stack.empty()) {
        ended = true;
        break;
      }
      continue;  // the parent resumes right after its child's last step
    }
    const Yield& y = top->Current();
    if (Enumerator* nested = y.Nested()) {
      (void)nested;
      // With 256 enumerators on the stack the next nested one is refused, so a routine that yields
      // itself ends with a logged error instead of looping here forever.
      if (r->stack.size() >= kMaxNesting) {
        Log::Error("A routine nested deeper than " + std::to_string(kMaxNesting) + " levels was stopped");
        ended = true;
        break;
      }
      r->stack.push_back(*y.Get<std::shared_ptr<Enumerator>>());
      continue;  // the child's first step runs at once
    }
    SetWait(*r, y, r);
    break;
  }
  // Must be cleared before FinishRoutine, which leaves the stack alone while stepping is set.
  r->stepping = false;
  if (ended) {
    FinishRoutine(r, true);
  } else if (r->finished) {
    // The routine was stopped by its own code. FinishRoutine could not destroy the running
    // enumerators then, so they are released here.
    r->stack.clear();
  }
}

// Marks the record finished, takes it off its host's list and, if asked, steps the routines that
// wait for it. A repeated call only releases what the record still holds. The record stays in
// routines, where the resume loops skip it.
void Engine::Impl::FinishRoutine(const std::shared_ptr<Record>& r, bool resumeWaiters) {
  bool already = r->finished;
  r->finished = true;
  if (!r->stepping) r->stack.clear();
  r->operation.reset();
  r->other.reset();
  if (already) return;
  auto it = hosted.find(r->host);
  if (it != hosted.end()) {
    auto& list = it->second;
    list.erase(std::remove(list.begin(), list.end(), r), list.end());
    if (list.empty()) hosted.erase(it);
  }
  // Moved out before any waiter runs, as the waiters' code may reach this record again.
  auto waiters = std::move(r->waiters);
  r->waiters.clear();
  if (!resumeWaiters) return;  // a stopped routine's waiters go on at the next routine phase
  for (auto& w : waiters) {
    auto waiter = w.lock();
    // Checked for each waiter just before its step: an earlier one may have stopped it, or it may
    // have moved on to another wait.
    if (waiter && !waiter->finished && waiter->wait == Record::Wait::Routine && waiter->other == r) StepRoutine(waiter);
  }
}

void Engine::Impl::StopHosted(const Behaviour* host) {
  auto it = hosted.find(host);
  if (it == hosted.end()) return;
  // The list is taken out of the map first because FinishRoutine erases from the hosted lists,
  // which would upset this loop.
  auto list = std::move(it->second);
  hosted.erase(it);
  for (auto& r : list) FinishRoutine(r, false);
}

void Engine::Impl::ResumeRoutines() {
  // The count is fixed up front, so routines started during the pass are left for the next one.
  // Indexes are used because StartCoroutine may make the vector reallocate.
  for (std::size_t i = 0, n = routines.size(); i < n; ++i) {
    Record& r = *routines[i];
    if (r.finished || r.stepping) continue;
    bool go = false;
    switch (r.wait) {
      case Record::Wait::NextFrame: go = frame > r.frame; break;
      // A wait of 0 seconds still takes until a later frame. A wait of 0.5 set at time 2.0 is due
      // at 2.5.
      case Record::Wait::Seconds: go = frame > r.frame && time + kTimeEpsilon >= r.until; break;
      case Record::Wait::Realtime: go = frame > r.frame && realtime + kTimeEpsilon >= r.until; break;
      case Record::Wait::Operation: go = frame > r.frame && (!r.operation || r.operation->isDone()); break;
      // No frame test here: a waiter can go on in the same frame in which the other routine ended
      // or was stopped.
      case Record::Wait::Routine: go = !r.other || r.other->finished; break;
      default: break;
    }
    if (go) {
      // StepRoutine takes a reference to the pointer, and the vector slot may move while the
      // routine runs, so a local copy is passed.
      std::shared_ptr<Record> keep = routines[i];
      StepRoutine(keep);
    }
  }
}

void Engine::Impl::ResumeFixedWaits() {
  for (std::size_t i = 0, n = routines.size(); i < n; ++i) {
    Record& r = *routines[i];
    if (r.finished || r.stepping || r.wait != Record::Wait::Fixed || fixedSteps <= r.fixedStep) continue;
    std::shared_ptr<Record> keep = routines[i];
    StepRoutine(keep);
  }
}

void Engine::Impl::ResumeEndOfFrame() {
  // Only routines that were waiting when the phase began; one that yields the end of frame again here
  // waits for the next frame's end.
  std::vector<std::shared_ptr<Record>> waiting;
  for (auto& r : routines)
    if (!r->finished && r->wait == Record::Wait::EndOfFrame) waiting.push_back(r);
  // Tested again because a routine stepped earlier in this loop may have stopped this one.
  for (auto& r : waiting)
    if (!r->finished && r->wait == Record::Wait::EndOfFrame) StepRoutine(r);
}

void Engine::Impl::RunInvokes() {
  for (std::size_t i = 0, n = invokes.size(); i < n; ++i) {
    // Refers into the vector, so it must not be used once fn runs: an Invoke from there may
    // reallocate. That is why the entry is updated before the call, and a CancelInvoke made inside
    // fn then stays in force.
    InvokeEntry& entry = invokes[i];
    if (entry.cancelled || !entry.life->alive) continue;
    if (frame <= entry.frame || time + kTimeEpsilon < entry.due) continue;
    std::function<void()> fn = entry.fn;  // the list may grow while it runs
    Behaviour* host = entry.host;
    if (entry.rate > 0) {
      // Counted from the due time, not from now, so the rhythm does not drift: due 1.0 at rate
      // 0.5, run at 1.02, is next due at 1.5. After a long frame the missed calls are made up one
      // per frame.
      entry.due += entry.rate;
      entry.frame = frame;
    } else {
      entry.cancelled = true;
    }
    Guarded(fn, [&] { return Context(host, "Invoke"); });
  }
}

// ---------------------------------------------------------------------------------------------------------
// Behaviour: routines and invokes
// ---------------------------------------------------------------------------------------------------------

RoutineHandle Behaviour::StartCoroutine(Routine routine) {
  return StartCoroutine(std::make_shared<Routine>(std::move(routine)));
}

RoutineHandle Behaviour::StartCoroutine(std::shared_ptr<Enumerator> routine) {
  Engine::Impl& e = Engine::Require().impl();
  if (!routine) {
    Log::Error("StartCoroutine: the routine is missing");
    return {};
  }
  if (!IsAlive() || !gameObject() || !gameObject()->activeInHierarchy()) {
    Log::Error("StartCoroutine: '" + (gameObject() ? gameObject()->name() : std::string()) +
               "' is inactive or destroyed; the routine was not started");
    return {};
  }
  auto r = std::make_shared<RoutineHandle::Record>();
  r->host = this;
  // The shared life flag can be asked after the host is gone, when the host pointer itself must
  // not be followed.
  r->hostLife = life_;
  r->stack.push_back(std::move(routine));
  e.routines.push_back(r);
  e.hosted[this].push_back(r);
  // The first step runs inside this call, so the returned handle may already be finished. The
  // record is registered before that, which lets the first step stop it through StopAllCoroutines.
  e.StepRoutine(r);
  return RoutineHandle(r);
}

void Behaviour::StopCoroutine(const RoutineHandle& handle) {
  // Handles of other hosts are ignored, as are empty and finished ones.
  if (!handle.record_ || handle.record_->host != this || handle.record_->finished) return;
  Engine::Require().impl().FinishRoutine(handle.record_, false);
}

void Behaviour::StopAllCoroutines() {
  if (Engine* e = Engine::Current()) e->impl().StopHosted(this);
}

void Behaviour::Invoke(std::function<void()> fn, double delay) {
  if (!fn) throw std::invalid_argument("Invoke: the function is missing");
  Engine::Impl& e = Engine::Require().impl();
  // Negative, infinite and NaN delays count as 0. Even then the call comes in a later frame, as
  // RunInvokes compares with the frame stored below.
  if (!std::isfinite(delay) || delay < 0) delay = 0;
  e.invokes.push_back({.host = this,
                       .life = life_,
                       .fn = std::move(fn),
                       .due = e.time + delay,
                       .rate = 0,
                       .frame = e.frame,
                       .cancelled = false});
}

void Behaviour::InvokeRepeating(std::function<void()> fn, double delay, double rate) {
  if (!fn) throw std::invalid_argument("InvokeRepeating: the function is missing");
  // Written as !(rate > 0) so that NaN is refused too. A rate of 0 marks a single call in
  // RunInvokes.
  if (!(rate > 0) || !std::isfinite(rate)) throw std::invalid_argument("InvokeRepeating: the rate must be positive");
  Engine::Impl& e = Engine::Require().impl();
  if (!std::isfinite(delay) || delay < 0) delay = 0;
  e.invokes.push_back({.host = this,
                       .life = life_,
                       .fn = std::move(fn),
                       .due = e.time + delay,
                       .rate = rate,
                       .frame = e.frame,
                       .cancelled = false});
}

void Behaviour::CancelInvoke() {
  Engine* engine = Engine::Current();
  if (!engine) return;
  // The life flag is compared as well, because a new component may get the address of a destroyed
  // one. Entries are marked, not erased, since RunInvokes may be walking the list.
  for (auto& i : engine->impl().invokes)
    if (i.host == this && i.life == life_) i.cancelled = true;
}

bool Behaviour::IsInvoking() const {
  Engine* engine = Engine::Current();
  if (!engine) return false;
  for (auto& i : engine->impl().invokes)
    if (i.host == this && i.life == life_ && !i.cancelled) return true;
  return false;
}

}  // namespace lumo
