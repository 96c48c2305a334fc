#include "framework/scenes/warning_panel.h"

#include "framework/scenes/scene_services.h"
#include "platform/app.h"
#include "platform/ui.h"

namespace kelo {
namespace {

lumo::Ref<WarningPanel> g_current;

// The built-in panel when the template is missing: a rounded-looking card with the message.
void BuildPlainPanel(lumo::GameObject& root, const std::string& message) {
  lumo::RectTransform* rect = root.rectTransform() ? root.rectTransform() : root.AddRectTransform();
  rect->SetAnchorMin({0, 0});
  rect->SetAnchorMax({1, 1});
  rect->SetSizeDelta({0, 0});
  auto* shade = root.AddComponent<lumo::Image>();
  shade->color = lumo::Color{0, 0, 0, 0.35f};
  lumo::GameObject* card = lumo::GameObject::CreateUI("Panel", &root);
  card->rectTransform()->SetSizeDelta({900, 360});
  card->AddComponent<lumo::Image>()->color = lumo::Color{0.98f, 0.95f, 0.88f, 1};
  lumo::GameObject* label = lumo::GameObject::CreateUI("Message", card);
  lumo::RectTransform* l = label->rectTransform();
  l->SetAnchorMin({0, 0});
  l->SetAnchorMax({1, 1});
  l->SetSizeDelta({-60, -60});
  auto* text = label->AddComponent<lumo::Text>();
  text->text = message;
  text->fontSize = 48;
  text->alignment = lumo::TextAnchor::MiddleCenter;
  text->raycastTarget = false;
}

}  // namespace

WarningPanel* WarningPanel::Current() { return g_current.get(); }

WarningPanel* WarningPanel::ShowNoConnection(bool layer_above_fade, bool) {
  bool russian = scene_services::LanguageIsRussian();
  std::string message = russian ? "Нет подключения к интернету" : "No internet connection";
  lumo::GameObject* object = nullptr;
  if (lumo::Template t = lumo::Templates::Load(prefab_path)) {
    object = scene_services::InstantiateUI(t, !layer_above_fade);
  } else {
    object = lumo::GameObject::CreateUI("WarningPanel", scene_services::ServiceCanvas());
    BuildPlainPanel(*object, message);
  }
  if (!object) return nullptr;
  // Above the fade: the last service view draws over the cover, which is the first.
  if (layer_above_fade) object->transform()->SetAsLastSibling();
  WarningPanel* panel = object->GetComponent<WarningPanel>();
  if (!panel) panel = object->AddComponent<WarningPanel>();
  panel->message_ = message;
  if (lumo::Text* text = object->GetComponentInChildren<lumo::Text>()) text->text = message;
  g_current = panel;
  lumo::Log::Info("WarningPanel: " + message);
  return panel;
}

}  // namespace kelo
