// Set-up of the UI tests: the shared engine set-up, a headless engine with input and tweens wired in, a
// screen of a chosen size, canvases and pointer gestures fed through the input kind.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/app.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "support/engine_fixture.h"

namespace lumo::testing {

class UITest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    Screen::Reset();
    Screen::SetSize(200, 100);
    engine = MakeEngine();
  }
  void TearDown() override {
    engine.reset();
    Screen::Reset();
    EngineFixture::TearDown();
  }

  // A root canvas with a raycaster; scale factor 1 unless a scaler is added.
  Canvas* MakeCanvas(const char* name = "Canvas", int sortingOrder = 0) {
    GameObject* go = GameObject::CreateUI(name);
    auto* c = go->AddComponent<Canvas>();
    c->sortingOrder = sortingOrder;
    go->AddComponent<GraphicRaycaster>();
    return c;
  }

  // A UI object placed by corner anchors (0, 0)-(0, 0) with its lower-left corner at (x, y), canvas units.
  static GameObject* Box(const char* name, ParentRef parent, float x, float y, float w, float h) {
    GameObject* go = GameObject::CreateUI(name, parent);
    RectTransform* rt = go->rectTransform();
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({0, 0});
    rt->SetPivot({0, 0});
    rt->SetAnchoredPosition({x, y});
    rt->SetSizeDelta({w, h});
    return go;
  }

  static Image* ImageBox(const char* name, ParentRef parent, float x, float y, float w, float h,
                         Color color = Color::white()) {
    auto* img = Box(name, parent, x, y, w, h)->AddComponent<Image>();
    img->color = color;
    return img;
  }

  void Frames(int n = 1) {
    for (int i = 0; i < n; ++i) engine->Step();
  }

  // Press and release at a screen pixel (top-left origin); the input kind spreads them over two frames.
  void Tap(float x, float y) {
    Input::FeedPointerMove(x, y);
    Input::FeedPointerButton(0, Press::Down);
    Input::FeedPointerButton(0, Press::Up);
    Frames(2);
  }

  // Press at `from`, move in `steps` frames to `to`, release.
  void Drag(Vector2 from, Vector2 to, int steps = 4) {
    Input::FeedPointerMove(from.x, from.y);
    Input::FeedPointerButton(0, Press::Down);
    Frames(1);
    for (int i = 1; i <= steps; ++i) {
      float t = static_cast<float>(i) / static_cast<float>(steps);
      Input::FeedPointerMove(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
      Frames(1);
    }
    Input::FeedPointerButton(0, Press::Up);
    Frames(1);
  }

  std::unique_ptr<Engine> engine;
};

}  // namespace lumo::testing
