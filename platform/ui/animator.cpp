// The small state animator: named states with clips, parameters, transitions and clip-end callbacks.
#include <algorithm>
#include <cmath>

#include "platform/ui/ui_internal.h"

namespace lumo {

// Returns the first clip with this name, so a later duplicate is never reached. The pointer aims
// into clips and must not outlive changes to that container.
const AnimatorClip* AnimatorController::FindClip(std::string_view clipName) const {
  for (auto& c : clips)
    if (c.name == clipName) return &c;
  return nullptr;
}

const AnimatorState* AnimatorController::FindState(std::string_view stateName) const {
  for (auto& s : states)
    if (s.name == stateName) return &s;
  return nullptr;
}

// Don't hold the returned pointer across a push_back to params_ or the clear() in OnEnable.
Animator::Param* Animator::FindParam(std::string_view name) {
  for (auto& p : params_)
    if (p.name == name) return &p;
  return nullptr;
}

const Animator::Param* Animator::FindParam(std::string_view name) const {
  for (auto& p : params_)
    if (p.name == name) return &p;
  return nullptr;
}

// Creates the parameter on first use. Setting an already set trigger changes nothing, so two calls
// before a transition fires count as one.
void Animator::SetTrigger(std::string_view name) {
  if (Param* p = FindParam(name)) {
    p->value = 1;
    p->trigger = true;
    return;
  }
  params_.push_back({.name = std::string(name), .value = 1, .trigger = true});
}

void Animator::ResetTrigger(std::string_view name) {
  if (Param* p = FindParam(name)) p->value = 0;
}

bool Animator::GetTrigger(std::string_view name) const {
  const Param* p = FindParam(name);
  return p && p->value != 0;
}

void Animator::SetBool(std::string_view name, bool value) { SetInteger(name, value ? 1 : 0); }
bool Animator::GetBool(std::string_view name) const { return GetTrigger(name); }

// An existing entry keeps its trigger flag; only the value changes.
void Animator::SetInteger(std::string_view name, int value) {
  if (Param* p = FindParam(name)) {
    p->value = value;
    return;
  }
  params_.push_back({.name = std::string(name), .value = value, .trigger = false});
}

int Animator::GetInteger(std::string_view name) const {
  const Param* p = FindParam(name);
  // An unset parameter reads as 0, so IfNot holds and If fails for a name nobody has set.
  return p ? p->value : 0;
}

const AnimatorClip* Animator::CurrentClip() const {
  if (!controller) return nullptr;
  const AnimatorState* st = controller->FindState(state_);
  if (!st) return nullptr;
  // A state without a clip name plays the clip that shares the state's own name.
  return controller->FindClip(st->clip.empty() ? st->name : st->clip);
}

// Not wrapped for loops: 2.5 means halfway through the third round. A clip of zero length counts
// as finished and gives 1.
double Animator::normalizedTime() const {
  const AnimatorClip* clip = CurrentClip();
  if (!clip) return 0;
  if (clip->length <= 0) return 1;
  return time_ / clip->length;
}

bool Animator::IsInState(std::string_view stateName) const { return !state_.empty() && state_ == stateName; }

double Animator::GetClipLength(std::string_view clipName) const {
  if (!controller) return 0;
  const AnimatorClip* c = controller->FindClip(clipName);
  return c ? c->length : 0;
}

// An unknown state leaves the current one running. Naming the current state restarts it.
void Animator::Play(std::string_view stateName, float normalizedTime) {
  if (!controller || !controller->FindState(stateName)) {
    Log::Warning("Animator [" + gameObject()->name() + "] has no state: " + std::string(stateName));
    return;
  }
  Enter(std::string(stateName), std::isfinite(normalizedTime) ? normalizedTime : 0.0);
}

// state_ must be set before CurrentClip(), which looks the clip up through it. Sampling at once
// applies the new state's first values without waiting for the next Advance.
void Animator::Enter(const std::string& state, double normalized) {
  state_ = state;
  ended_ = false;
  const AnimatorClip* clip = CurrentClip();
  time_ = clip && clip->length > 0 ? normalized * clip->length : 0;
  Sample();
}

void Animator::Sample() {
  const AnimatorClip* clip = CurrentClip();
  if (!clip || clip->tracks.empty()) return;
  double nt = normalizedTime();
  // Keeps only the fraction of the current round, so 2.25 samples at 0.25 and exactly 1 samples at
  // the start again. A clip that doesn't loop is held at its last value by the clamp below.
  if (clip->loop && nt >= 1) nt -= std::floor(nt);
  float t = static_cast<float>(std::clamp(nt, 0.0, 1.0));
  for (const AnimatedTrack& tr : clip->tracks) {
    float v = tr.from + (tr.to - tr.from) * t;
    switch (tr.property) {
      case AnimatedProperty::CanvasGroupAlpha: {
        CanvasGroup* g = GetComponent<CanvasGroup>();
        if (!g) g = gameObject()->AddComponent<CanvasGroup>();
        g->alpha = v;
        break;
      }
      case AnimatedProperty::UniformScale: {
        Vector3 s = transform()->localScale();
        transform()->SetLocalScale({v, v, s.z});
        break;
      }
      case AnimatedProperty::GraphicAlpha:
        if (Graphic* g = GetComponent<Graphic>()) g->color.a = v;
        break;
    }
  }
}

bool Animator::TryTransitions() {
  if (!controller) return false;
  double nt = normalizedTime();
  // All conditions must hold. Exit time is compared with the unwrapped time, so on a looping clip
  // an exitTime of 0.9 stays satisfied from 0.9 of the first round onwards.
  auto holds = [&](const AnimatorTransition& tr) {
    if (tr.hasExitTime && nt < tr.exitTime) return false;
    if (tr.conditions.empty() && !tr.hasExitTime) return false;  // would fire every update
    for (const AnimatorCondition& c : tr.conditions) {
      int v = GetInteger(c.parameter);
      bool ok = false;
      switch (c.mode) {
        case ConditionMode::If: ok = v != 0; break;
        case ConditionMode::IfNot: ok = v == 0; break;
        case ConditionMode::Equals: ok = v == c.threshold; break;
        case ConditionMode::NotEqual: ok = v != c.threshold; break;
        case ConditionMode::Greater: ok = v > c.threshold; break;
        case ConditionMode::Less: ok = v < c.threshold; break;
      }
      if (!ok) return false;
    }
    return true;
  };
  auto fire = [&](const AnimatorTransition& tr) {
    // The target is checked before any trigger is consumed, so a transition to a missing state
    // leaves the triggers set and the search goes on to the next transition.
    if (!controller->FindState(tr.to)) {
      Log::Warning("Animator [" + gameObject()->name() + "] has no state: " + tr.to);
      return false;
    }
    // Triggers are the parameters an If condition reads; a firing transition consumes them. Bools read by
    // If stay: they are reset only by the caller, which is why Show/Hide panels use triggers.
    for (const AnimatorCondition& c : tr.conditions)
      if (c.mode == ConditionMode::If)
        if (Param* p = FindParam(c.parameter); p && p->trigger) p->value = 0;
    Enter(tr.to, 0);
    return true;
  };
  // The first pass takes transitions with an empty from, which apply in any state, and the second
  // those leaving the current state. Within a pass, list order decides, and at most one transition
  // fires per call.
  for (int pass = 0; pass < 2; ++pass) {
    for (const AnimatorTransition& tr : controller->transitions) {
      bool any = tr.from.empty();
      if (pass == 0 ? !any : (any || tr.from != state_)) continue;
      if (any && tr.to == state_ && !tr.canTransitionToSelf) continue;
      if (holds(tr) && fire(tr)) return true;
    }
  }
  return false;
}

void Animator::Advance(double seconds) {
  if (!controller) return;
  if (state_.empty()) EnterDefault();
  const AnimatorState* st = controller->FindState(state_);
  const AnimatorClip* clip = CurrentClip();
  double before = time_;
  // Negative or non-finite seconds add nothing, and the clamp below stops a negative speed from
  // running time backwards. Sampling and transition checks still happen on a zero step.
  double step = std::isfinite(seconds) && seconds > 0 ? seconds * speed * (st ? st->speed : 1.0f) : 0.0;
  time_ += std::max(0.0, step);
  // Copied because an onClipEnd listener may call Play and change state_, while the remaining
  // calls must still report the state whose clip ended.
  std::string entered = state_;
  if (clip) {
    int ends = 0;
    if (clip->length <= 0) {
      // A clip without length has no end to cross, so ended_ limits it to one callback per Enter.
      ends = ended_ ? 0 : 1;
    } else if (clip->loop) {
      // Counts the round boundaries crossed in this step: with length 1, going from 0.9 to 3.2
      // gives 3 ends. The cap bounds the callbacks after a very long step.
      ends = static_cast<int>(std::min(100.0, std::floor(time_ / clip->length) - std::floor(before / clip->length)));
    } else {
      ends = (before < clip->length && time_ >= clip->length) ? 1 : 0;
    }
    if (ends > 0) ended_ = true;
    Sample();
    for (int i = 0; i < ends; ++i) onClipEnd.Invoke(entered);
  }
  // Skipped when a listener has moved to another state, so that choice isn't overridden in the
  // same step.
  if (state_ == entered) TryTransitions();
}

void Animator::EnterDefault() {
  if (!controller) return;
  std::string name = controller->defaultState;
  // The first state is used only when no default is named; a default name that isn't found enters
  // nothing.
  if (name.empty() && !controller->states.empty()) name = controller->states.front().name;
  if (name.empty() || !controller->FindState(name)) return;
  Enter(name, 0);
}

void Animator::Awake() {
  if (state_.empty()) EnterDefault();
}

void Animator::OnEnable() {
  // False on the first enable, so the state entered in Awake and parameters set before then
  // survive. On later enables everything restarts from the default unless keepStateOnDisable is
  // set.
  if (was_disabled_ && !keepStateOnDisable) {
    params_.clear();
    state_.clear();
    EnterDefault();
  }
  was_disabled_ = false;
}

void Animator::OnDisable() { was_disabled_ = true; }

void Animator::Update() {
  Advance(updateMode == AnimatorUpdateMode::UnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
}

}  // namespace lumo
