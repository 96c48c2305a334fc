/*
 * Covers the screen by moving the alpha of a CanvasGroup, either at once or over time through a
 * FadeJob on the persistent runner. FadeScreen finds or creates the cover and hands over to
 * FadeAction; with no cover it serves receivers and callback directly, so nobody waits in vain.
 * One timed fade is current at a time, held in g_job, and a new fade or SetAlpha first ends it
 * through FinishJob, which still runs its callback. Receivers hear when darkening begins and when
 * the cover is gone. The template at the end builds the cover's objects.
 */
#include "framework/scenes/service_fade.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "framework/foundation/service_container.h"
#include "framework/interface/ui_kit.h"
#include "framework/scenes/scene_faults.h"
#include "framework/scenes/scene_services.h"

namespace kelo {
namespace {

// The current timed fade, or null. It is cleared before a fade's callback runs, so a callback that
// starts another fade does not find the old one still in place.
std::shared_ptr<ServiceFade::FadeJob> g_job;

// Calls a fade's callback where a fade ends: a failure is logged and the fade is still over, so whatever
// runs next (the next fade, the next transition) finds the cover in order.
void CallFadeCallback(const std::function<void()>& callback) {
  if (!callback) return;
  try {
    callback();
    // Asked after the callback has returned, so an injected failure comes on top of the callback's
    // finished work; without a callback the fault is not taken at all.
    if (SceneFaults::Take(SceneFault::FadeCallbackThrows))
      throw std::runtime_error("injected fault: the fade callback fails");
  } catch (...) {
    scene_services::LogException("Service Fade Callback", std::current_exception());
  }
}

// Alpha counts too: opaque black sums to 1 and is a real colour, while only a colour with all four
// components near zero is taken as clear.
bool IsClearColor(lumo::Color c) { return c.r * c.r + c.g * c.g + c.b * c.b + c.a * c.a < 1e-10f; }

// Turns the loading spinner while it is shown; real time, so a paused game still shows it moving.
class LoadingSpinner final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "LoadingSpinner"; }
  void Update() override {
    // At 240 degrees per second a full turn takes 1.5 seconds; a frame of 0.02 seconds turns it by
    // 4.8 degrees.
    transform()->Rotate({0, 0, static_cast<float>(-degrees_per_second * lumo::Time::unscaledDeltaTime())});
  }
  double degrees_per_second = 240;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// ServiceFade
// ---------------------------------------------------------------------------------------------------------

std::list<IFadeCallbackReceiver*>& ServiceFade::receivers() {
  // The pointers are not owned, so a receiver must take itself out with RemoveReceiver before it
  // is destroyed.
  static std::list<IFadeCallbackReceiver*> list;
  return list;
}

// Gathers what later fades rely on: the group whose alpha moves, the graphic's own colour as the
// default, and the children that the loading calls switch. Children added afterwards are not in
// that list. The cover ends up inactive until a dark fade activates it.
void ServiceFade::AgentAwake() {
  fade_group_ = GetComponent<lumo::CanvasGroup>();
  if (!fade_group_) fade_group_ = gameObject()->AddComponent<lumo::CanvasGroup>();
  background_ = GetComponent<lumo::Graphic>();
  if (background_) default_color_ = background_->color;
  for (lumo::Transform* child : transform()->children()) children_.emplace_back(child->gameObject());
  gameObject()->SetActive(false);
}

ServiceFade* ServiceFade::Available() {
  if (ServiceFade* view = Instance()) return view;
  // A missing template, or one without the component, gives no cover (warned by the agent check).
  if (!CheckUIAgent(prefab_path, true)) return nullptr;
  return Instance();
}

lumo::RoutineHandle ServiceFade::FadeScreen(float target_alpha, double duration, std::function<void()> callback) {
  // Clear stands for no colour of the caller's own; FadeAction replaces it with default_color_.
  return FadeScreen(target_alpha, duration, std::move(callback), lumo::Color::clear());
}

lumo::RoutineHandle ServiceFade::FadeScreen(float target_alpha, double duration, std::function<void()> callback,
                                            lumo::Color background_color) {
  if (ServiceFade* view = Available())
    return view->FadeAction(target_alpha, duration, std::move(callback), background_color);
  // No cover: the receivers and the caller are served at once, so whatever waits on the fade goes on.
  if (target_alpha > 0.99f)
    CallEventBeganToGetDark();
  else if (target_alpha < 0.1f)
    CallEventBecameFullyVisible();
  if (callback) callback();
  return {};
}

lumo::RoutineHandle ServiceFade::FadeAction(float target_alpha, double duration, std::function<void()> callback,
                                            lumo::Color background_color) {
  // The earlier fade is ended before colour or alpha change, so its callback still sees the cover
  // as that fade left it.
  FinishJob();
  lumo::Color color = IsClearColor(background_color) ? default_color_ : background_color;
  if (background_) background_->color = color;
  // Activation depends on the target: a fade to 1 switches the cover on, while one to 0.5 leaves
  // the object active or inactive as it was.
  if (target_alpha > 0.9f) {
    CallEventBeganToGetDark();
    gameObject()->SetActive(true);
  }
  if (duration > 0) {
    auto job = std::make_shared<FadeJob>(fade_group_.get(), target_alpha, duration, std::move(callback));
    g_job = job;
    lumo::RoutineHandle handle = scene_services::StartPersistent(job);
    // An empty answer tells the caller there is no running routine to wait for. The handle is
    // stored only for a live one, because FinishJob stops the fade through it.
    if (!handle.IsRunning()) return {};
    job->job_ = handle;
    return handle;
  }
  if (fade_group_) fade_group_->alpha = std::clamp(target_alpha, 0.0f, 1.0f);
  // At zero alpha the cover's image would still take taps, so the whole object is switched off
  // before the receivers are told that the scene is visible.
  if (target_alpha < 0.01f) {
    gameObject()->SetActive(false);
    CallEventBecameFullyVisible();
  }
  CallFadeCallback(callback);
  return {};
}

void ServiceFade::SetAlpha(float target_alpha) {
  ServiceFade* view = Available();
  if (!view) return;
  // A fade left running would overwrite the new alpha at its next step. Only the alpha is set
  // here: the object's active state stays as it is and receivers hear nothing.
  FinishJob();
  if (view->fade_group_) view->fade_group_->alpha = std::clamp(target_alpha, 0.0f, 1.0f);
}

lumo::RoutineHandle ServiceFade::SceneTransition(bool open, std::function<void()> callback, double fade_time) {
  return FadeScreen(open ? 0.0f : 1.0f, fade_time, std::move(callback));
}

void ServiceFade::ShowLoadingUI() {
  // Uses Instance() rather than Available(), so asking for the loading look does not create a
  // cover.
  if (ServiceFade* view = Instance())
    for (auto& child : view->children_)
      if (child) child->SetActive(true);
}

void ServiceFade::HideLoadingUI() {
  if (ServiceFade* view = Instance())
    for (auto& child : view->children_)
      if (child) child->SetActive(false);
}

void ServiceFade::AddReceiver(IFadeCallbackReceiver* receiver) {
  if (!receiver) return;
  auto& list = receivers();
  // A receiver added twice is kept once, so it gets one call per event.
  if (std::find(list.begin(), list.end(), receiver) != list.end()) return;
  list.push_back(receiver);
}

void ServiceFade::RemoveReceiver(const IFadeCallbackReceiver* receiver) {
  auto& list = receivers();
  auto it = std::find(list.begin(), list.end(), receiver);
  if (it != list.end()) list.erase(it);
}

void ServiceFade::CallEventBeganToGetDark() {
  // Walks a copy, so a handler may add or remove receivers without upsetting the loop. One added
  // meanwhile is first told at the next event; one removed meanwhile is still called in this round
  // and must outlive it.
  auto snapshot = receivers();
  for (IFadeCallbackReceiver* r : snapshot) {
    try {
      r->OnScreenBeganToGetDark();
    } catch (...) {
      scene_services::LogException("ServiceFade", std::current_exception());
    }
  }
}

void ServiceFade::CallEventBecameFullyVisible() {
  auto snapshot = receivers();
  for (IFadeCallbackReceiver* r : snapshot) {
    try {
      r->OnScreenBecameFullyVisible();
    } catch (...) {
      scene_services::LogException("ServiceFade", std::current_exception());
    }
  }
}

// Ends the current fade early without jumping to its target. A fade from 0 to 1 over 2 seconds,
// interrupted after 1 second, leaves the alpha near 0.5, yet its callback runs so that whoever
// waits on it goes on. The fully-visible event is not sent for an interrupted fade.
void ServiceFade::FinishJob() {
  if (!g_job) return;
  scene_services::Warning("ServieFade \u25ba The current dimming operation is interrupted to start a new one.");
  // Forget the job first: its callback may start the next fade.
  std::shared_ptr<FadeJob> job = std::move(g_job);
  g_job.reset();
  job->multiplier_ = 0;
  scene_services::StopPersistent(job->job_);
  job->job_ = {};
  // Moved out before the call, so the job no longer holds the callback and cannot run it a second
  // time.
  std::function<void()> callback = std::move(job->callback_);
  job->callback_ = nullptr;
  CallFadeCallback(callback);
}

float ServiceFade::CurrentAlpha() {
  ServiceFade* view = Instance();
  return view && view->fade_group_ ? view->fade_group_->alpha : 0.0f;
}

// The pointer is borrowed: it is null when no timed fade is current and must not be kept beyond
// the fade's end.
ServiceFade::FadeJob* ServiceFade::fadeJob() { return g_job.get(); }

void ServiceFade::ResetForTests() {
  receivers().clear();
  // The job is dropped without running its callback, unlike in FinishJob.
  g_job.reset();
  ResetAgentForTests();
}

// ---------------------------------------------------------------------------------------------------------
// FadeJob
// ---------------------------------------------------------------------------------------------------------

ServiceFade::FadeJob::FadeJob(lumo::CanvasGroup* target, float alpha, double duration, std::function<void()> callback)
    : target_(target), alpha_(std::clamp(alpha, 0.0f, 1.0f)), callback_(std::move(callback)) {
  float from = target ? target->alpha : 0.0f;
  // Speed in alpha per second, measured from the present alpha so that the fade takes the full
  // duration whatever the start. From 0.25 to 1 in 0.5 seconds gives 1.5, or 0.03 for a frame of
  // 0.02 seconds. Starting at the target gives 0, and the first step ends the job.
  multiplier_ = duration > 0 ? std::fabs(alpha_ - from) / duration : 0.0;
}

// Moves the alpha one frame's worth, in unscaled time so a paused game still fades. The step that
// reaches the target still answers true; the ending below runs at the following step. A vanished
// group or zero speed leads straight to the ending, so the callback is served there too.
bool ServiceFade::FadeJob::MoveNext() {
  lumo::CanvasGroup* group = target_.get();
  if (group && multiplier_ > 0 && group->alpha != alpha_) {
    double step = lumo::Time::unscaledDeltaTime() * multiplier_;
    double distance = static_cast<double>(alpha_) - group->alpha;
    // Landing exactly on the target prevents overshoot and lets the inequality test above end the
    // fade: from 0.98 towards 1 with a step of 0.03, the alpha becomes 1, not 1.01.
    if (std::fabs(distance) <= step)
      group->alpha = alpha_;
    else
      group->alpha = static_cast<float>(group->alpha + (distance > 0 ? step : -step));
    current_ = lumo::NextFrame{};
    return true;
  }
  // Only its own entry is cleared, since a later fade may already have taken the place.
  if (g_job.get() == this) g_job.reset();
  job_ = {};
  if (alpha_ < 0.01f) {
    if (group) group->gameObject()->SetActive(false);
    CallEventBecameFullyVisible();
  }
  std::function<void()> callback = std::move(callback_);
  callback_ = nullptr;
  CallFadeCallback(callback);
  return false;
}

// ---------------------------------------------------------------------------------------------------------
// The FadeScreen look
// ---------------------------------------------------------------------------------------------------------

void RegisterFadeScreenTemplate() {
  // Must run before the first fade, because Available looks the cover up under this path. The
  // builder itself runs when the template is instantiated.
  lumo::Templates::Register(
      ServiceFade::prefab_path, lumo::Template("FadeScreen", [](lumo::GameObject& root) {
        lumo::StretchToParent(root.rectTransform() ? root.rectTransform() : root.AddRectTransform());
        root.AddComponent<lumo::CanvasGroup>()->alpha = 0;  // uncovered until the first fade
        auto* cover = root.AddComponent<lumo::Image>();
        cover->color = kFadeScreenColor;
        cover->raycastTarget = true;  // taps do not reach the scene while it is covered

        // Being a child of the root puts the spinner among the objects that ShowLoadingUI and
        // HideLoadingUI switch.
        lumo::GameObject* spinner = lumo::GameObject::CreateUI("Spinner", &root);
        lumo::RectTransform* s = spinner->rectTransform();
        s->SetAnchorMin({0.5f, 0.5f});
        s->SetAnchorMax({0.5f, 0.5f});
        s->SetSizeDelta({96, 96});
        s->SetAnchoredPosition({0, -160});
        auto* ring = spinner->AddComponent<lumo::Image>();
        ring->color = lumo::Color{1.0f, 0.86f, 0.45f, 0.9f};  // warm yellow, the loading star colour
        ring->type = lumo::ImageType::Filled;
        ring->fillMethod = lumo::FillMethod::Radial360;
        // Three quarters of the ring are drawn; the gap makes the turning visible.
        ring->SetFillAmount(0.75f);
        ring->raycastTarget = false;
        spinner->AddComponent<LoadingSpinner>();
        spinner->SetActive(false);

        // Added last, so the group, the image and the spinner already exist when AgentAwake
        // collects them.
        root.AddComponent<ServiceFade>();
      }));
}

}  // namespace kelo
