/*
 * Builds the objects that scenes and panels are assembled from, out of a few layered helpers.
 * Place and FullImage create an object with its rectangle, Picture puts an image on a placed
 * object, and PictureButton adds a button to that picture. A canvas comes first, then a stage or
 * safe area on it, then the pieces. Callers give positions with y down, and Place and Pin turn
 * them into the engine's y-up coordinates.
 */
#include "framework/interface/ui_kit.h"

#include "framework/interface/screen_fitting.h"

namespace kelo {

lumo::GameObject* MakeCanvas(const std::string& name) {
  lumo::GameObject* go = lumo::GameObject::CreateUI(name);
  go->AddComponent<lumo::Canvas>();
  auto* scaler = go->AddComponent<lumo::CanvasScaler>();
  scaler->uiScaleMode = lumo::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {kReferenceWidth, kReferenceHeight};
  scaler->screenMatchMode = lumo::ScreenMatchMode::Expand;  // the whole area shows; wider screens get margins
  go->AddComponent<lumo::GraphicRaycaster>();
  return go;
}

lumo::GameObject* MakeStage(lumo::ParentRef canvas) {
  lumo::GameObject* go = lumo::GameObject::CreateUI("Stage", canvas);
  go->rectTransform()->SetSizeDelta({kReferenceWidth, kReferenceHeight});
  return go;
}

lumo::Image* Backdrop(const std::string& name, lumo::ParentRef canvas, lumo::Color color) {
  // The empty name makes FullImage skip loading a sprite, so the colour alone fills the canvas.
  lumo::Image* img = FullImage(name, canvas, "");
  img->color = color;
  img->raycastTarget = false;
  return img;
}

lumo::Image* StageBackground(const std::string& name, lumo::ParentRef stage, std::string_view picture) {
  // Centred at (960, 540), the 2560 x 1440 picture runs from -320 to 2240 across and from -180 to
  // 1260 down, past the stage on all four sides.
  lumo::Image* img =
      Picture(name, stage, {kReferenceWidth / 2, kReferenceHeight / 2}, {kBleedWidth, kBleedHeight}, picture);
  // Drawn at its own shape: a picture of another aspect is fitted inside rather than stretched.
  img->preserveAspect = true;
  return img;
}

lumo::GameObject* MakeSafeArea(lumo::ParentRef canvas) {
  lumo::GameObject* go = lumo::GameObject::CreateUI("SafeArea", canvas);
  lumo::StretchToParent(go->rectTransform());
  // The container sets anchors that are fractions of the screen, so they only land right if
  // `canvas` spans the whole screen.
  go->AddComponent<SafeAreaContainer>();
  return go;
}

void Pin(lumo::GameObject* object, lumo::Vector2 anchor, lumo::Vector2 offset) {
  lumo::RectTransform* rt = object->rectTransform();
  if (!rt) return;
  // Anchors count y from the bottom: (1, 0), the top right for callers, becomes (1, 1). An offset
  // of (-80, 60) likewise becomes (-80, -60).
  const lumo::Vector2 a{anchor.x, 1 - anchor.y};
  rt->SetAnchorMin(a);
  rt->SetAnchorMax(a);
  rt->SetAnchoredPosition({offset.x, -offset.y});
}

lumo::GameObject* Place(const std::string& name, lumo::ParentRef parent, lumo::Vector2 centre, lumo::Vector2 size) {
  lumo::GameObject* go = lumo::GameObject::CreateUI(name, parent);
  lumo::RectTransform* rt = go->rectTransform();
  // Anchored at the parent's top-left corner, so a place means the same in a panel as on the stage.
  rt->SetAnchorMin({0, 1});
  rt->SetAnchorMax({0, 1});
  // Below the top-left anchor y is negative, so a centre of (960, 540) becomes (960, -540).
  rt->SetAnchoredPosition({centre.x, -centre.y});
  rt->SetSizeDelta(size);
  return go;
}

lumo::GameObject* Layer(const std::string& name, lumo::ParentRef parent) {
  lumo::GameObject* go = lumo::GameObject::CreateUI(name, parent);
  lumo::StretchToParent(go->rectTransform());
  return go;
}

lumo::Image* FullImage(const std::string& name, lumo::ParentRef parent, std::string_view picture) {
  lumo::GameObject* go = lumo::GameObject::CreateUI(name, parent);
  lumo::StretchToParent(go->rectTransform());
  auto* img = go->AddComponent<lumo::Image>();
  if (!picture.empty()) img->sprite = lumo::Pictures::Load(picture);
  return img;
}

lumo::Image* Picture(const std::string& name, lumo::ParentRef parent, lumo::Vector2 centre, lumo::Vector2 size,
                     std::string_view picture, Presses presses) {
  auto* img = Place(name, parent, centre, size)->AddComponent<lumo::Image>();
  img->sprite = lumo::Pictures::Load(picture);
  // Set in both cases, so the component's own default never decides.
  img->raycastTarget = presses == Presses::Take;
  return img;
}

lumo::Button* PictureButton(const std::string& name, lumo::ParentRef parent, lumo::Vector2 centre, lumo::Vector2 size,
                            std::string_view picture) {
  // The button is pressed through the image on its own object, so the PassThrough default would
  // leave it deaf to taps.
  lumo::Image* img = Picture(name, parent, centre, size, picture, Presses::Take);
  auto* button = img->gameObject()->AddComponent<lumo::Button>();
  button->transition = lumo::Transition::Scale;
  return button;
}

lumo::Text* Label(const std::string& name, lumo::ParentRef parent, std::string_view text, int size, lumo::Color color,
                  lumo::FontStyle style, lumo::Vector2 inset) {
  lumo::GameObject* go = lumo::GameObject::CreateUI(name, parent);
  lumo::StretchToParent(go->rectTransform(), inset);
  auto* t = go->AddComponent<lumo::Text>();
  t->text = std::string(text);
  t->fontSize = size;
  t->fontStyle = style;
  t->alignment = lumo::TextAnchor::MiddleCenter;
  t->color = color;
  // Otherwise a label laid over a button would take the taps meant for it.
  t->raycastTarget = false;
  return t;
}

}  // namespace kelo
