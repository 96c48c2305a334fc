// The window back-end's mapping of SDL events to the input kind and the app's pause, focus and quit.
// In-process on an off-screen renderer: events are made by hand, no display is needed.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/window_backend.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/render.h"
#include "support/engine_fixture.h"

namespace {

using lumo::KeyCode;

// Remembers the application events it gets.
class AppEvents final : public lumo::Behaviour {
 public:
  // TypeName is the only override that handles no event; the two below store every flag in arrival
  // order, so a test can check both how many events came and their sequence.
  std::string_view TypeName() const override { return "AppEvents"; }
  void OnApplicationPause(bool paused) override { pauses.push_back(paused); }
  void OnApplicationFocus(bool focused) override { focuses.push_back(focused); }
  std::vector<bool> pauses;
  std::vector<bool> focuses;
};

// Holds an engine, an off-screen renderer and the back-end joined to both. The renderer's 200 by
// 100 size is what the finger test's expected pixels are computed from, so changing it changes
// those numbers.
class WindowBackendTest : public lumo::testing::EngineFixture {
 protected:
  void SetUp() override {
    // The base fixture comes up before the engine is made and goes down after it is gone.
    EngineFixture::SetUp();
    engine = std::make_unique<lumo::Engine>();
    renderer = std::make_unique<lumo::Renderer>(lumo::RendererOptions{lumo::RenderOutput::Offscreen, 200, 100});
    backend = std::make_unique<app::WindowBackend>(*engine, *renderer);
  }
  void TearDown() override {
    // The back-end was built on the engine and the renderer by reference, so it goes before either
    // of them.
    backend.reset();
    renderer.reset();
    engine.reset();
    EngineFixture::TearDown();
  }

  // Hands the event straight to the back-end, past SDL's own queue, so its effect can be checked
  // on the next line.
  void Send(SDL_Event event) { backend->Handle(event); }
  static SDL_Event Key(Uint32 type, SDL_Keycode key, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    // SDL sets repeat to non-zero for the extra key-down events of a key that is held.
    e.key.repeat = repeat;
    return e;
  }
  // SDL gives finger positions as fractions of the window, 0 to 1, and not as pixels.
  static SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
  }
  // All window changes share one SDL event type; the byte in window.event tells them apart.
  static SDL_Event Window(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
  }

  std::unique_ptr<lumo::Engine> engine;
  std::unique_ptr<lumo::Renderer> renderer;
  std::unique_ptr<app::WindowBackend> backend;
};

TEST(KeyFromSdl, MapsTheKeysTheGameKnowsAndNothingElse) {
  struct Case {
    SDL_Keycode sdl;
    std::optional<KeyCode> key;
  };
  // Several SDL keys may share one key code: the keypad digits and Enter match the main ones, and
  // Android's back key counts as Escape. The last three rows are keys that must give no code.
  const Case cases[] = {
      {SDLK_a, KeyCode::A},
      {SDLK_z, KeyCode::Z},
      {SDLK_0, KeyCode::Alpha0},
      {SDLK_9, KeyCode::Alpha9},
      {SDLK_KP_0, KeyCode::Alpha0},
      {SDLK_KP_7, KeyCode::Alpha7},
      {SDLK_F1, KeyCode::F1},
      {SDLK_F11, KeyCode::F11},
      {SDLK_F12, KeyCode::F12},
      {SDLK_ESCAPE, KeyCode::Escape},
      {SDLK_AC_BACK, KeyCode::Escape},
      {SDLK_RETURN, KeyCode::Return},
      {SDLK_KP_ENTER, KeyCode::Return},
      {SDLK_SPACE, KeyCode::Space},
      {SDLK_BACKSPACE, KeyCode::Backspace},
      {SDLK_TAB, KeyCode::Tab},
      {SDLK_UP, KeyCode::UpArrow},
      {SDLK_LEFT, KeyCode::LeftArrow},
      {SDLK_LSHIFT, std::nullopt},
      {SDLK_F13, std::nullopt},
      {SDLK_KP_PLUS, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(app::KeyFromSdl(c.sdl), c.key) << SDL_GetKeyName(c.sdl);
}

TEST_F(WindowBackendTest, MouseAndKeysFeedTheInputKindAndRepeatsAreNotPresses) {
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = 30;
  move.motion.y = 40;
  Send(move);
  SDL_Event press{};
  press.type = SDL_MOUSEBUTTONDOWN;
  press.button.button = SDL_BUTTON_RIGHT;
  press.button.x = 31;
  press.button.y = 41;
  Send(press);
  Send(Key(SDL_KEYDOWN, SDLK_ESCAPE));
  lumo::Input::BeginFrame();
  // The press carried its own position, so 31, 41 replaces the 30, 40 of the earlier motion.
  EXPECT_EQ(lumo::Input::MousePosition().x, 31);
  EXPECT_EQ(lumo::Input::MousePosition().y, 41);
  // SDL numbers the right button 3 and the left 1, while the input kind has right as 1 and left as
  // 0.
  EXPECT_TRUE(lumo::Input::GetMouseButtonDown(1));
  EXPECT_FALSE(lumo::Input::GetMouseButton(0));
  EXPECT_TRUE(lumo::Input::GetKeyDown(KeyCode::Escape));

  Send(Key(SDL_KEYDOWN, SDLK_ESCAPE, 1));  // the key held down repeats
  lumo::Input::BeginFrame();
  EXPECT_FALSE(lumo::Input::GetKeyDown(KeyCode::Escape));
  EXPECT_TRUE(lumo::Input::GetKey(KeyCode::Escape));

  // The same struct is sent again with only its type changed, so button and position match the
  // press.
  press.type = SDL_MOUSEBUTTONUP;
  Send(press);
  Send(Key(SDL_KEYUP, SDLK_ESCAPE));
  lumo::Input::BeginFrame();
  EXPECT_TRUE(lumo::Input::GetMouseButtonUp(1));
  EXPECT_TRUE(lumo::Input::GetKeyUp(KeyCode::Escape));
}

TEST_F(WindowBackendTest, FingersBecomeTouchesInPixelsWithSmallReusedIds) {
  // SDL's finger ids can be large numbers. Touches get the lowest small ids instead: 9001 becomes
  // 0 and 77 becomes 1.
  Send(Finger(SDL_FINGERDOWN, 9001, 0.25f, 0.5f));
  Send(Finger(SDL_FINGERDOWN, 77, 0.5f, 0.1f));
  lumo::Input::BeginFrame();
  auto touches = lumo::Input::Touches();
  ASSERT_EQ(touches.size(), 2u);
  EXPECT_EQ(touches[0].id, 0);
  EXPECT_DOUBLE_EQ(touches[0].x, 50);  // a quarter of 200 pixels
  EXPECT_DOUBLE_EQ(touches[0].y, 50);
  EXPECT_EQ(touches[1].id, 1);

  // Lifting 9001 frees id 0 while 77 keeps id 1. The frame begun after this takes in the lift
  // before the new finger comes down.
  Send(Finger(SDL_FINGERUP, 9001, 0.25f, 0.5f));
  Send(Finger(SDL_FINGERMOTION, 77, 0.625f, 0.1f));
  lumo::Input::BeginFrame();
  Send(Finger(SDL_FINGERDOWN, 5, 0.875f, 0.875f));  // a new finger takes the free id
  lumo::Input::BeginFrame();
  bool found_new = false;
  // Touches are looked up by id, not by place in the list. With 200 pixels across, 0.625 gives 125
  // and 0.875 gives 175; these fractions are exact in a float, so the comparison can be strict.
  for (const lumo::Touch& t : lumo::Input::Touches()) {
    if (t.id == 1) {
      EXPECT_DOUBLE_EQ(t.x, 125);
    }
    if (t.id == 0) {
      found_new = true;
      EXPECT_DOUBLE_EQ(t.x, 175);
      EXPECT_EQ(t.phase, lumo::TouchPhase::Began);
    }
  }
  // Without this check the loop would also pass when no touch had id 0.
  EXPECT_TRUE(found_new);
}

TEST_F(WindowBackendTest, MinimiseFocusAndCloseBecomeAppEvents) {
  auto* events = lumo::GameObject::Create("Listener")->AddComponent<AppEvents>();
  // One frame passes with the listener in place before any event is sent.
  engine->Step();

  Send(Window(SDL_WINDOWEVENT_MINIMIZED));
  // No step lies between the event and the check: the pause takes effect inside Handle.
  EXPECT_TRUE(engine->Paused());
  EXPECT_TRUE(lumo::Application::IsPaused());
  Send(Window(SDL_WINDOWEVENT_RESTORED));
  EXPECT_FALSE(engine->Paused());
  Send(Window(SDL_WINDOWEVENT_FOCUS_LOST));
  EXPECT_FALSE(engine->Focused());
  EXPECT_FALSE(lumo::Application::IsFocused());
  Send(Window(SDL_WINDOWEVENT_FOCUS_GAINED));
  // Comparing the whole lists also shows that losing focus adds no pause and minimising adds no
  // focus event.
  EXPECT_EQ(events->pauses, (std::vector<bool>{true, false}));
  EXPECT_EQ(events->focuses, (std::vector<bool>{false, true}));

  // Minimising and losing focus must not count as a request to close; only the quit event below
  // sets it.
  EXPECT_FALSE(backend->CloseRequested());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Send(quit);
  EXPECT_TRUE(backend->CloseRequested());
}

}  // namespace
