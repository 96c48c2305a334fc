// The service message: one shared line of status text over everything (the download message of scene
// changes uses it). A small first form: show, hide, text, place and alignment; the dialogue toolkit grows it.
#pragma once

#include <string>
#include <string_view>

#include "framework/foundation/agent_object.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace kelo {

// An agent (AgentObject): made from the template as the service canvas's last child; a second instance
// destroys itself; when it is destroyed the next Show makes a new one.
class ServiceMessage final : public AgentObject<ServiceMessage> {
 public:
  // Resource path of its template (a text on the service canvas, drawn above the other service views).
  static constexpr std::string_view prefab_path = "ServiceMessage";

  std::string_view TypeName() const override { return "ServiceMessage"; }

  // Shows `message`; hides after `duration` seconds of game time when `duration` > 0. Without the template
  // (the missing-template warning is logged once) an inert agent answers and every call on it does nothing.
  static ServiceMessage* Show(const std::string& message, double duration);
  // Hides now, or after `delay` seconds of game time when `delay` > 0.
  static void Hide(double delay);
  // Chainable setters. `anchor` is a nine-way anchor: 0 upper left ... 4 centre ... 8 lower right.
  ServiceMessage& SetMessage(const std::string& message);
  ServiceMessage& SetPosition(int anchor);
  ServiceMessage& SetAlligment(int anchor);

  // The shown text ("" for an inert agent).
  std::string text() const;
  bool is_empty_prefab() const { return is_empty_prefab_; }

  // Finds the text and hides the message until it is shown.
  void AgentAwake() override;

 private:
  lumo::Ref<lumo::Text> message_;
  bool is_empty_prefab_ = false;
};

// Registers the template "ServiceMessage": a text with a soft dark backing, lower centre by default.
void RegisterServiceMessageTemplate();

}  // namespace kelo
