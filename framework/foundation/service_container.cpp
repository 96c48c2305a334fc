/*
 * Creates and caches one persistent host object and one overlay canvas beneath it, and places
 * service instances under either. Both getters build on demand and go through a handle that is
 * tested on every call, so callers should ask again rather than keep the raw pointer. Asking for
 * the canvas may create the host too, never the other way round.
 */
#include "framework/foundation/service_container.h"

#include "platform/ui.h"

namespace kelo {

namespace {
lumo::Ref<lumo::GameObject> g_container;
lumo::Ref<lumo::RectTransform> g_canvas;
}  // namespace

lumo::GameObject* ServiceContainer::container() {
  if (!g_container) {
    lumo::GameObject* host = lumo::GameObject::Create(std::string(container_name));
    lumo::DontDestroyOnLoad(host);
    g_container = host;
  }
  return g_container.get();
}

lumo::RectTransform* ServiceContainer::canvas() {
  // The canvas is checked apart from the host: if only the canvas was destroyed, a new one is made
  // under the existing host.
  if (!g_canvas) {
    lumo::GameObject* host = container();
    lumo::GameObject* object = lumo::GameObject::CreateUI(std::string(canvas_name), host);
    auto* c = object->AddComponent<lumo::Canvas>();
    c->renderMode = lumo::RenderMode::ScreenSpaceOverlay;
    c->sortingOrder = canvas_sorting_order;
    auto* scaler = object->AddComponent<lumo::CanvasScaler>();
    scaler->uiScaleMode = lumo::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1920, 1080};  // the game's design size: service views keep theirs
    scaler->screenMatchMode = lumo::ScreenMatchMode::Expand;
    object->AddComponent<lumo::GraphicRaycaster>();
    lumo::EventSystem::CreateIfMissing();
    g_canvas = object->rectTransform();
  }
  return g_canvas.get();
}

bool ServiceContainer::HasContainer() { return static_cast<bool>(g_container); }
bool ServiceContainer::HasCanvas() { return static_cast<bool>(g_canvas); }

lumo::GameObject* ServiceContainer::Instantiate(const lumo::Template& original) {
  if (!original) return nullptr;
  return lumo::Instantiate(original, container());
}

lumo::GameObject* ServiceContainer::InstantiateUI(const lumo::Template& original, bool add_beginning) {
  // Tested before canvas() is called, so an empty template does not create the canvas as a side
  // effect.
  if (!original) return nullptr;
  // The builder places the instance's rectangle; instantiating under the canvas keeps that local placement,
  // so the template's anchored position carries over as it is.
  lumo::GameObject* object = lumo::Instantiate(original, canvas());
  if (object && add_beginning) object->transform()->SetAsFirstSibling();
  return object;
}

void ServiceContainer::ResetForTests() {
  g_container.Reset();
  g_canvas.Reset();
}

}  // namespace kelo
