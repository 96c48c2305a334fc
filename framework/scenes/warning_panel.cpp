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

WarningPanel* WarningPanel::ShowNoConnection(bool layer_above_fade, bool) {
  bool russian = scene_services::LanguageIsRussian();
  std::string message = russian ? "Нет подключения к интернету" : "No internet connection";
  // A new panel each time: the one shown before stays on screen but is no longer the agent.
  agent().Reset();
  const bool add_beginning = !layer_above_fade;
  lumo::GameObject* object = nullptr;
  lumo::RectTransform* canvas = ServiceContainer::canvas();
  if (CheckUIAgent(prefab_path, add_beginning)) {
    if (WarningPanel* made = Instance()) {
      object = made->gameObject();
    } else if (canvas->childCount() > 0) {
      // A template without the component: the new object sits where it was placed.
      object = canvas->GetChild(add_beginning ? 0 : canvas->childCount() - 1)->gameObject();
    }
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
