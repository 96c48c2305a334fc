// Keys, pointer and touches as the input kind rolls them from frame to frame.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/input.h"
#include "support/engine_fixture.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;

class InputTest : public testing::EngineFixture {};

// Fed events wait in a queue until BeginFrame applies them. The down and up answers hold for the
// one frame in which the change was applied, while GetKey stays true for as long as the key is
// held.
TEST_F(InputTest, KeysRollPerFrame) {
  Input::FeedKey(KeyCode::Escape, Press::Down);
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));  // nothing changes inside a frame
  Input::BeginFrame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
  EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
  EXPECT_TRUE(Input::AnyKeyDown());
  // A frame without new events still matters: it clears the down mark of the frame before.
  Input::BeginFrame();
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
  EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
  Input::FeedKey(KeyCode::Escape, Press::Up);
  Input::BeginFrame();
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
  EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
  Input::BeginFrame();
  EXPECT_FALSE(Input::GetKeyUp(KeyCode::Escape));
}

TEST_F(InputTest, QuickTapSpreadsOverTwoFramesInOrder) {
  // The queue holds move, press, move, release and Space. The first frame applies it up to the
  // release and stops there, because a press and release of one button in the same frame would
  // hide the tap. The release and all that follows wait for the next frame, which keeps the order.
  Input::FeedPointerMove(10, 20);
  Input::FeedPointerButton(0, Press::Down);
  Input::FeedPointerMove(30, 40);
  Input::FeedPointerButton(0, Press::Up);
  Input::FeedKey(KeyCode::Space, Press::Down);
  Input::BeginFrame();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::MousePosition().x, 30);          // the move before the release is not held back
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space));  // after the release: waits with it
  Input::BeginFrame();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
  // Asking for a button that doesn't exist answers false instead of reading past the known ones.
  EXPECT_FALSE(Input::GetMouseButton(7));  // out of range buttons are never pressed
}

TEST_F(InputTest, TouchesBeginMoveAndEnd) {
  Input::FeedTouch(1, TouchPhase::Began, 5, 5);
  Input::BeginFrame();
  ASSERT_EQ(Input::TouchCount(), 1);
  EXPECT_EQ(Input::Touches()[0].phase, TouchPhase::Began);
  Input::FeedTouch(1, TouchPhase::Moved, 6, 7);
  Input::BeginFrame();
  EXPECT_EQ(Input::Touches()[0].phase, TouchPhase::Moved);
  EXPECT_EQ(Input::Touches()[0].y, 7);
  // No event came for the finger in this frame, so its phase falls back to Stationary while it
  // stays in the list.
  Input::BeginFrame();
  EXPECT_EQ(Input::Touches()[0].phase, TouchPhase::Stationary);
  Input::FeedTouch(1, TouchPhase::Ended, 6, 7);
  Input::FeedTouch(2, TouchPhase::Ended, 0, 0);  // a finger that never came down
  Input::BeginFrame();
  // The one entry is finger 1, which stays listed for the frame in which it ended so that callers
  // can see the lift. Finger 2 had no beginning, so its end adds nothing. The next frame drops the
  // ended finger.
  ASSERT_EQ(Input::TouchCount(), 1);
  EXPECT_EQ(Input::Touches()[0].phase, TouchPhase::Ended);
  Input::BeginFrame();
  EXPECT_EQ(Input::TouchCount(), 0);
}

TEST_F(InputTest, AMoveAfterALiftInOneFrameDoesNotPutTheFingerBack) {
  Input::FeedTouch(3, TouchPhase::Began, 5, 5);
  Input::BeginFrame();
  // A stray move of the lifted finger arrives behind its lift.
  Input::FeedTouch(3, TouchPhase::Ended, 8, 8);
  // The finger has already ended in this frame, so the move is dropped: the phase stays Ended and
  // x stays 8 instead of 9. Taking it would turn the phase back to Moved, and no further end would
  // come to remove the finger.
  Input::FeedTouch(3, TouchPhase::Moved, 9, 9);
  Input::BeginFrame();
  ASSERT_EQ(Input::TouchCount(), 1);
  EXPECT_EQ(Input::Touches()[0].phase, TouchPhase::Ended);
  EXPECT_EQ(Input::Touches()[0].x, 8);
  Input::BeginFrame();
  EXPECT_EQ(Input::TouchCount(), 0) << "the finger stays on the screen forever";
}

TEST_F(InputTest, KeyNames) {
  // The first entry spells out std::pair to fix the element type of the list; the bare braces
  // after it depend on that. The names ignore case, and several names may lead to one key, such as
  // Back and Escape.
  for (auto [name, key] : {std::pair{"Escape", KeyCode::Escape},
                           {"escape", KeyCode::Escape},
                           {"Back", KeyCode::Escape},
                           {"F11", KeyCode::F11},
                           {"space", KeyCode::Space},
                           {"Return", KeyCode::Return},
                           {"Enter", KeyCode::Return},
                           {"7", KeyCode::Alpha7},
                           {"Alpha0", KeyCode::Alpha0},
                           {"left", KeyCode::LeftArrow},
                           {"UpArrow", KeyCode::UpArrow},
                           {"q", KeyCode::Q}}) {
    EXPECT_EQ(KeyFromName(name), key) << name;
  }
  EXPECT_FALSE(KeyFromName("Hyper").has_value());
  // None is refused like an unknown name, so a caller can't get a key that stands for no key.
  EXPECT_FALSE(KeyFromName("None").has_value());
  EXPECT_EQ(KeyName(KeyCode::F11), "F11");
}

}  // namespace
}  // namespace lumo
