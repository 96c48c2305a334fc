// The renderer draws plain copies into the frame itself; through the real program, the menu, the map and a
// location come out pixel for pixel as when SDL draws every copy (LUMO_SDL_COPIES=1).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/json.h"
#include "platform/texture.h"
#include "support/lumo_process.h"

namespace {

using lumo::Json;
namespace fs = std::filesystem;

// Runs one script twice, with and without SDL drawing every copy, and compares the saved
// screenshots in pairs. Shots plays the script in its own subfolder and returns the picture paths
// in script order, which is what lets the test match them by index.
class ScreenshotPixels : public lumo_test::FreshFolderTest {
 protected:
  ScreenshotPixels() : FreshFolderTest("lumo-shot-pixels") {}

  std::vector<fs::path> Shots(const std::string& name, bool through_sdl) {
    const fs::path folder = dir_ / name;
    fs::create_directories(folder);
    std::vector<fs::path> files;
    // Notes the path and builds the command together. Elements of a braced list are evaluated left
    // to right, so the paths end up in the order of the shots.
    auto shot = [&](const char* what) {
      files.push_back(folder / (std::string(what) + ".png"));
      return Json{{"cmd", "screenshot"}, {"file", files.back().string()}};
    };
    const std::vector<Json> script = {
        {{"cmd", "set_pref"}, {"key", "LEVEL"}, {"int", 3}},
        {{"cmd", "set_pref"}, {"key", "FIRSTRUN"}, {"int", 1}},
        {{"cmd", "wait_until"}, {"scene", "MainMenu"}, {"timeout", 10}},
        {{"cmd", "wait"}, {"seconds", 1}},
        shot("menu"),
        {{"cmd", "tap"}, {"at", {960, 640}}},
        {{"cmd", "wait"}, {"seconds", 0.3}},
        shot("fade"),
        {{"cmd", "wait_until"}, {"scene", "GameMenu"}, {"timeout", 10}},
        {{"cmd", "wait"}, {"seconds", 1}},
        shot("map"),
        {{"cmd", "tap"}, {"at", {1680, 450}}},
        {{"cmd", "wait_until"}, {"scene", "Sample"}, {"timeout", 10}},
        {{"cmd", "wait"}, {"seconds", 3}},
        shot("location"),
    };
    // The variable must be settled before the program starts, as the child inherits it. It is
    // cleared otherwise, in case the surrounding environment has it set, and again afterwards so
    // that it does not reach later runs.
    if (through_sdl)
      ::setenv("LUMO_SDL_COPIES", "1", 1);
    else
      ::unsetenv("LUMO_SDL_COPIES");
    lumo_test::DriveSession(folder, script);
    ::unsetenv("LUMO_SDL_COPIES");
    return files;
  }
};

TEST_F(ScreenshotPixels, MenuMapAndALocationEqualTheFramesDrawnThroughSdl) {
  const std::vector<fs::path> direct = Shots("direct", false);
  const std::vector<fs::path> through_sdl = Shots("sdl", true);
  ASSERT_EQ(direct.size(), through_sdl.size());
  for (std::size_t i = 0; i < direct.size(); ++i) {
    auto a = lumo::Texture::LoadFromFile(direct[i].string());
    auto b = lumo::Texture::LoadFromFile(through_sdl[i].string());
    ASSERT_TRUE(a && b) << direct[i];
    ASSERT_EQ(a->width(), 1920);
    // Compared inside EXPECT_TRUE so that a mismatch prints the picture's name and not two whole
    // pixel buffers.
    EXPECT_TRUE(a->GetPixels32() == b->GetPixels32()) << direct[i].filename();
  }
}

}  // namespace
