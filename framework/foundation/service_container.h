// The persistent host of every framework service, and its overlay canvas for service views.
//
// The host object "ServiceContainer" is made on first use and kept across every scene change; the canvas
// "ServiceCanvas" is its child: a screen-space overlay at sorting order 32766 (above every scene canvas),
// with a pointer raycaster and a scaler that scales with the screen size and matches by expanding. Making
// the canvas also makes an input event system when the scene has none.
//
// Both are held by weak handles: when they are destroyed (or the engine they lived in goes, as between
// tests) the next use makes new ones.
#pragma once

#include "platform/engine.h"

namespace kelo {

class ServiceContainer {
 public:
  // Names of the host object and of the canvas object.
  static constexpr std::string_view container_name = "ServiceContainer";
  static constexpr std::string_view canvas_name = "ServiceCanvas";
  // Sorting order of the service canvas.
  static constexpr int canvas_sorting_order = 32766;

  // The host object, made if missing.
  static lumo::GameObject* container();
  // The service canvas rectangle, made if missing (with the host object first if needed).
  static lumo::RectTransform* canvas();
  // True when the host object / the canvas exists now (does not make them).
  static bool HasContainer();
  static bool HasCanvas();

  // Adds a T to the host object and returns it.
  template <class T, class... A>
  static T* AddComponent(A&&... args) {
    return container()->AddComponent<T>(std::forward<A>(args)...);
  }
  // Adds a T to the service canvas object and returns it.
  template <class T, class... A>
  static T* AddComponentUI(A&&... args) {
    return canvas()->gameObject()->AddComponent<T>(std::forward<A>(args)...);
  }
  // Instantiates a template under the host object (local placement kept); nullptr for an empty template.
  static lumo::GameObject* Instantiate(const lumo::Template& original);
  // Instantiates a template under the service canvas (local placement and anchored position kept); first
  // among the canvas children when `add_beginning` (it then draws beneath the other service views).
  static lumo::GameObject* InstantiateUI(const lumo::Template& original, bool add_beginning);

  // Tests: forget the host and canvas (a new engine makes new ones anyway).
  static void ResetForTests();
};

}  // namespace kelo
