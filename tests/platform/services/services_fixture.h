// Shared fixture of the services tests: a fresh temporary data folder and class-level stores reset.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/android.h"
#include "platform/app.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/prefs.h"
#include "platform/resources.h"

namespace lumo {

class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::Reset();
    Log::SetStderr(false);
    // mkdtemp replaces the six X characters in place, so the string must be writable and holds the
    // real path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "lumo-services-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // Both stores must point at the new folder before a test writes, or it would touch the user's
    // own data.
    Files::SetDataDir(dir_);
    Prefs::SetFolder(dir_);
    Application::Reset();
    Input::Reset();
    Android::Reset();
    Resources::Reset();
  }
  void TearDown() override {
    // The services let go of the folder before it is deleted.
    Prefs::Reset();
    Files::Reset();
    Resources::Reset();
    Application::Reset();
    // With an error code, a failed removal does not throw out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

}  // namespace lumo
