#include "framework/scenes/warning_panel.h"

#include "framework/foundation/service_container.h"
#include "framework/interface/ui_kit.h"
#include "framework/scenes/scene_services.h"
#include "platform/app.h"
#include "platform/ui.h"

namespace kelo {
namespace {

// The built-in panel when the template is missing: a rounded-looking card with the message.
void BuildPlainPanel(lumo::GameObject& root, const std::string& message) {
  lumo::StretchToParent(root.rectTransform() ? root.rectTransform() : root.AddRectTransform());
  auto* shade = root.AddComponent<lumo::Image>();
  shade->color = lumo::Color{0, 0, 0, 0.35f};
  lumo::GameObject* card = lumo::GameObject::CreateUI("Panel", &root);
  card->rectTransform()->SetSizeDelta({900, 360});
  card->AddComponent<lumo::Image>()->color = lumo::Color{0.98f, 0.95f, 0.88f, 1};
  constexpr lumo::Color kTextGrey{0.196f, 0.196f, 0.196f, 1.0f};  // the toolkit's text colour
  Label("Message", card, message, 48, kTextGrey, lumo::FontStyle::Normal, {30, 30});
}

}  // namespace

WarningPanel* WarningPanel::Current() { return Instance(); }

WarningPanel* WarningPanel::ShowNoConnection(Layer layer, OrderedView) {
  const bool layer_above_fade = layer == Layer::AboveFade;
  bool russian = scene_services::LanguageIsRussian();
  return Show(russian ? "Нет подключения к интернету" : "No internet connection", layer_above_fade);
}

WarningPanel* WarningPanel::ShowWarningTryLater(Layer layer, OrderedView, double close_after) {
  const bool layer_above_fade = layer == Layer::AboveFade;
  if (WarningPanel* shown = Instance(); shown && !shown->disposed_) return shown;
  bool russian = scene_services::LanguageIsRussian();
  WarningPanel* panel = Show(russian ? "Ой, что-то сломалось. Пожалуйста, повторите попытку позже."
                                     : "Oh, something broken. Please try again later.",
                             layer_above_fade);
  if (!panel) return nullptr;
  panel->close_on_tap_ = true;
  panel->HideMessage(close_after);
  return panel;
}

void WarningPanel::HideMessage() {
  if (disposed_) return;
  disposed_ = true;
  if (agent().get() == this) agent().Reset();
  lumo::Destroy(gameObject());
}

void WarningPanel::HideMessage(double delay) { close_delay_ = delay; }

void WarningPanel::Update() {
  if (close_delay_ <= -10) return;
  if (close_delay_ < 0) {
    close_delay_ = -20;
    HideMessage();
    return;
  }
  close_delay_ -= lumo::Time::unscaledDeltaTime();
}

void WarningPanel::OnPointerClick(lumo::PointerEventData&) {
  if (close_on_tap_) HideMessage();
}

WarningPanel* WarningPanel::Show(const std::string& message, bool layer_above_fade) {
  // A new panel each time: the one shown before stays on screen but is no longer the agent.
  agent().Reset();
  const bool add_beginning = !layer_above_fade;
  lumo::GameObject* object = nullptr;
  lumo::RectTransform* canvas = ServiceContainer::canvas();
  if (CheckUIAgent(prefab_path, add_beginning)) {
    if (WarningPanel* made = Instance()) object = made->gameObject();
  } else {
    object = lumo::GameObject::CreateUI("WarningPanel", canvas->gameObject());
    BuildPlainPanel(*object, message);
    if (add_beginning) object->transform()->SetAsFirstSibling();
  }
  if (!object) return nullptr;
  // Above the fade: the last service view draws over the cover, which is the first.
  if (layer_above_fade) object->transform()->SetAsLastSibling();
  WarningPanel* panel = object->GetComponent<WarningPanel>();
  if (!panel) panel = object->AddComponent<WarningPanel>();
  panel->message_ = message;
  if (lumo::Text* text = object->GetComponentInChildren<lumo::Text>()) text->text = message;
  lumo::Log::Info("WarningPanel: " + message);
  return panel;
}

}  // namespace kelo
