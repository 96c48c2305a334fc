// The service fade: the full-screen cover every transition fades in and out, on the service canvas beneath
// every other service view.
//
// Sections
//   1. IFadeCallbackReceiver - told when the screen begins to get dark and when it is fully visible again.
//   2. ServiceFade           - the cover (an agent built from the template "FadeScreen"), its fades, its
//                              loading children and its receivers.
//   3. FadeJob               - one running fade (a routine on the persistent runner).
//   4. The FadeScreen look   - the template the framework registers.
//
// At most one fade runs; a new fade interrupts it (logged), calls its callback at once and starts from the
// alpha where it stopped. A callback that fails (at the normal end, on the zero-length path or on
// interruption) is logged with the prefix "Service Fade Callback" and the fade is over all the same. Fades
// count real time. Without the template there is no cover, but receivers and
// callbacks are still served at once, so transitions go on without a visible fade.
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <string_view>

#include "framework/foundation/agent_object.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace kelo {

// ---------------------------------------------------------------------------------------------------------
// 1. IFadeCallbackReceiver
// ---------------------------------------------------------------------------------------------------------

class IFadeCallbackReceiver {
 public:
  virtual ~IFadeCallbackReceiver() = default;
  // A fade towards covered has begun.
  virtual void OnScreenBeganToGetDark() = 0;
  // A fade ended with the screen uncovered.
  virtual void OnScreenBecameFullyVisible() = 0;
};

// ---------------------------------------------------------------------------------------------------------
// 2. ServiceFade
// ---------------------------------------------------------------------------------------------------------

// The single cover is an agent (AgentObject): made from the template under the service canvas as its first
// child; a second instance destroys itself; when the cover is destroyed the next fade makes a new one.
class ServiceFade final : public AgentObject<ServiceFade> {
 public:
  class FadeJob;

  // Resource path of the cover's template.
  static constexpr std::string_view prefab_path = "FadeScreen";

  std::string_view TypeName() const override { return "ServiceFade"; }

  // Fades to `target_alpha` over `duration` real seconds; (0, 0, 0, 0) keeps the template's colour.
  // Answers the running job's handle, or none when the fade ended at once (or there is no cover).
  static lumo::RoutineHandle FadeScreen(float target_alpha, double duration, std::function<void()> callback);
  static lumo::RoutineHandle FadeScreen(float target_alpha, double duration, std::function<void()> callback,
                                        lumo::Color background_color);
  // Finishes the running fade and sets the alpha now (the cover's active state stays).
  static void SetAlpha(float target_alpha);
  // open: fade to 0, else to 1.
  static lumo::RoutineHandle SceneTransition(bool open, std::function<void()> callback, double fade_time);
  // Shows / hides the loading children.
  static void ShowLoadingUI();
  static void HideLoadingUI();

  // Receivers, in order of addition, each held once. The list does not own them: a receiver removes
  // itself before it goes (a component in its OnDestroy).
  static void AddReceiver(IFadeCallbackReceiver* receiver);
  static void RemoveReceiver(const IFadeCallbackReceiver* receiver);
  template <class T>
  static void RemoveReceiver() {
    receivers().remove_if([](IFadeCallbackReceiver* r) { return dynamic_cast<T*>(r) != nullptr; });
  }
  template <class T>
  static T* FindReceiver() {
    for (IFadeCallbackReceiver* r : receivers())
      if (auto t = dynamic_cast<T*>(r)) return t;
    return nullptr;
  }
  static void CallEventBeganToGetDark();
  static void CallEventBecameFullyVisible();

  // Interrupts the running fade: logged; its callback runs at once; it does not reach its alpha.
  static void FinishJob();

  // The cover's current alpha (0 without a cover).
  static float CurrentAlpha();
  // The running job, or none.
  static FadeJob* fadeJob();

  // Forgets receivers, the running job and the agent (tests). The cover object itself lives with its engine.
  static void ResetForTests();

  // Component state.
  lumo::CanvasGroup* fade_group() const { return fade_group_.get(); }
  lumo::Graphic* background() const { return background_.get(); }
  lumo::Color default_color() const { return default_color_; }

  // Records the loading children, the canvas group and the colour, and hides the cover.
  void AgentAwake() override;

 private:
  // The cover, created from the template when missing; none (and the missing-template warning, on every
  // attempt) when the template is missing.
  static ServiceFade* Available();
  static std::list<IFadeCallbackReceiver*>& receivers();
  lumo::RoutineHandle FadeAction(float target_alpha, double duration, std::function<void()> callback,
                                 lumo::Color background_color);

  lumo::Ref<lumo::CanvasGroup> fade_group_;
  lumo::Ref<lumo::Graphic> background_;
  lumo::Color default_color_ = lumo::Color::black();
  std::vector<lumo::Ref<lumo::GameObject>> children_;
};

// ---------------------------------------------------------------------------------------------------------
// 3. FadeJob
// ---------------------------------------------------------------------------------------------------------

// Moves a canvas group's alpha towards a target at a constant speed (real time), then calls back once.
class ServiceFade::FadeJob final : public lumo::Enumerator {
 public:
  FadeJob(lumo::CanvasGroup* target, float alpha, double duration, std::function<void()> callback);

  bool MoveNext() override;
  const lumo::Yield& Current() const override { return current_; }
  void Reset() override {}

  float alpha() const { return alpha_; }
  double multiplier() const { return multiplier_; }

 private:
  friend class ServiceFade;
  lumo::Ref<lumo::CanvasGroup> target_;
  float alpha_ = 0;
  double multiplier_ = 0;
  std::function<void()> callback_;
  lumo::RoutineHandle job_;
  lumo::Yield current_;
};

// ---------------------------------------------------------------------------------------------------------
// 4. The FadeScreen look
// ---------------------------------------------------------------------------------------------------------

// The cover's colour: a deep blue-violet, calmer for children than black.
inline constexpr lumo::Color kFadeScreenColor{0.13f, 0.10f, 0.30f, 1.0f};

// Registers the template "FadeScreen" with the current engine: a full-screen rectangle with a canvas group
// and an image in kFadeScreenColor, and one loading child, "Spinner", that turns while shown.
void RegisterFadeScreenTemplate();

}  // namespace kelo
