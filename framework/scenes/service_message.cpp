/*
 * Keeps one shared text line on the service canvas and shows, hides, places and aligns it. Agent
 * finds the instance or has it made, and AgentAwake then looks up the text and deactivates the
 * object. Show activates it again and may start a hide timer. An agent without a text is flagged
 * as inert, and calls on it change nothing.
 */
#include "framework/scenes/service_message.h"

#include "framework/foundation/service_container.h"
#include "framework/interface/ui_kit.h"
#include "framework/scenes/scene_services.h"

namespace kelo {
namespace {

// Splits the nine-way anchor into column and row, with y growing upwards: 0 gives (0, 1), 5 gives
// column 2, row 1 and so (1, 0.5), and 7 gives (0.5, 0). The anchor is not range-checked.
lumo::Vector2 AnchorPoint(int anchor) {
  int column = anchor % 3;
  int row = anchor / 3;
  return {0.5f * static_cast<float>(column), 1.0f - 0.5f * static_cast<float>(row)};
}

// A plain cast, so the nine-way numbers must match the order of lumo::TextAnchor.
lumo::TextAnchor ToTextAnchor(int anchor) { return static_cast<lumo::TextAnchor>(anchor); }

ServiceMessage* Agent() {
  if (ServiceMessage* agent = ServiceMessage::Instance()) return agent;
  if (!ServiceMessage::CheckUIAgent(ServiceMessage::prefab_path, false)) {
    // Without a usable template the message is a silent no-op, never an error for the caller.
    lumo::GameObject* inert = lumo::GameObject::CreateUI("ServiceMessage", scene_services::ServiceCanvas());
    // This object gets no text child, so AgentAwake marks the agent as inert.
    return inert->AddComponent<ServiceMessage>();
  }
  return ServiceMessage::Instance();
}

}  // namespace

void ServiceMessage::AgentAwake() {
  message_ = GetComponentInChildren<lumo::Text>(lumo::Inactive::Include);
  is_empty_prefab_ = !message_;
  gameObject()->SetActive(false);  // hidden until shown
}

ServiceMessage* ServiceMessage::Show(const std::string& message, double duration) {
  ServiceMessage* agent = Agent();
  if (!agent || agent->is_empty_prefab_) return agent;
  agent->gameObject()->SetActive(true);
  agent->SetMessage(message);
  // Drops the timer of an earlier Show: after Show(a, 5) and Show(b, 5) three seconds later, b
  // would otherwise vanish after two seconds.
  agent->CancelInvoke();
  if (duration > 0) {
    lumo::Ref<lumo::GameObject> object = agent->gameObject();
    agent->Invoke(
        [object] {
          if (object) object->SetActive(false);
        },
        duration);
  }
  return agent;
}

void ServiceMessage::Hide(double delay) {
  ServiceMessage* agent = Instance();
  // Hide asks for the instance directly, not through Agent(), so hiding does not create a message.
  if (!agent || agent->is_empty_prefab_) return;
  if (delay > 0) {
    lumo::Ref<lumo::GameObject> object = agent->gameObject();
    agent->Invoke(
        [object] {
          if (object) object->SetActive(false);
        },
        delay);
    return;
  }
  agent->CancelInvoke();
  agent->gameObject()->SetActive(false);
}

ServiceMessage& ServiceMessage::SetMessage(const std::string& message) {
  if (message_) message_->text = message;
  return *this;
}

// Pivot and both anchors get the same point, so for anchor 0 the box's own upper left corner is
// tied to the canvas's upper left corner.
ServiceMessage& ServiceMessage::SetPosition(int anchor) {
  if (is_empty_prefab_) return *this;
  if (lumo::RectTransform* rect = gameObject()->rectTransform()) {
    lumo::Vector2 p = AnchorPoint(anchor);
    rect->SetPivot(p);
    rect->SetAnchorMin(p);
    rect->SetAnchorMax(p);
  }
  return *this;
}

ServiceMessage& ServiceMessage::SetAlligment(int anchor) {
  if (message_) message_->alignment = ToTextAnchor(anchor);
  return *this;
}

std::string ServiceMessage::text() const { return message_ ? message_->text : std::string(); }

void RegisterServiceMessageTemplate() {
  lumo::Templates::Register(ServiceMessage::prefab_path, lumo::Template("ServiceMessage", [](lumo::GameObject& root) {
                              lumo::RectTransform* rect =
                                  root.rectTransform() ? root.rectTransform() : root.AddRectTransform();
                              rect->SetSizeDelta({1200, 90});
                              rect->SetAnchorMin({0.5f, 0});
                              rect->SetAnchorMax({0.5f, 0});
                              rect->SetPivot({0.5f, 0});
                              auto* backing = root.AddComponent<lumo::Image>();
                              backing->color = lumo::Color{0.05f, 0.04f, 0.12f, 0.6f};
                              backing->raycastTarget = false;
                              Label("Message", &root, "", 36, lumo::Color::white(), lumo::FontStyle::Normal, {20, 10});
                              // Added after the label, because AgentAwake must find the text;
                              // without it the agent would count as inert.
                              root.AddComponent<ServiceMessage>();
                            }));
}

}  // namespace kelo
