// The set-up of the tests that load the game's own skeletons: the source and built assets as resource
// roots, empty skeleton and picture caches and a fresh engine; all of it undone afterwards.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/app.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/skeleton.h"

namespace lumo {

class ShippedSkeletonsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::Reset();
    Log::SetStderr(false);
    Resources::SetRoots({std::string(LUMO_SOURCE_DIR) + "/assets", std::string(LUMO_BINARY_DIR) + "/assets"});
    SkeletonData::Reset();
    Pictures::Reset();
    engine = std::make_unique<Engine>();
  }
  void TearDown() override {
    engine.reset();
    SkeletonData::Reset();
    Pictures::Reset();
    Resources::Reset();
  }

  std::unique_ptr<Engine> engine;
};

}  // namespace lumo
