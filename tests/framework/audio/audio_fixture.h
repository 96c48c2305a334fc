// The shared engine set-up with the mixer advancing on the engine's frames, clips made in memory by name, and
// the audio controller, its services and the foundation's class-level stores reset around every test.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/audio/audio_controller_base.h"
#include "framework/audio/audio_runtime.h"
#include "framework/audio/audio_services.h"
#include "framework/foundation/kelo_boot.h"
#include "framework/foundation/kelo_debug.h"
#include "platform/app.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "support/engine_fixture.h"

namespace kelo::testing {

class AudioFixture : public lumo::testing::EngineFixture {
 protected:
  static constexpr double kDt = 1.0 / 60.0;

  void SetUp() override {
    EngineFixture::SetUp();
    lumo::AudioSystem::Reset();
    ResetFoundationForTests();
    engine_ = std::make_unique<lumo::Engine>();
    AudioRuntime::Install(*engine_, {});
    AudioServices::Reset();
    auto& hooks = AudioServices::Get();
    hooks.get_clip = [this](const std::string& name) -> lumo::ClipPtr {
      auto it = clips_.find(name);
      return it == clips_.end() ? nullptr : it->second;
    };
    hooks.is_editor = [] { return true; };
    KeloDebugExtensions::SetEnabled(KeloDebug::Audio, true);
    hooks.is_loading_level = [this] { return loading_; };
    hooks.mute_ads_sounds = [this](bool mute) { ads_muted_.push_back(mute); };
  }

  void TearDown() override {
    AudioControllerBase::ResetForTests();
    AudioRuntime::Uninstall();
    AudioServices::Reset();
    engine_.reset();
    ResetFoundationForTests();
    lumo::AudioSystem::Reset();
    EngineFixture::TearDown();
  }

  // A clip of a quiet tone that lasts `seconds`, known to the lookup as `name`.
  lumo::ClipPtr AddClip(const std::string& name, double seconds) {
    std::vector<float> samples(static_cast<std::size_t>(seconds * lumo::kMixRate), 0.25f);
    auto clip = lumo::AudioClip::FromSamples(name, std::move(samples), 1);
    clips_[name] = clip;
    return clip;
  }

  // Runs frames until `seconds` of real time have passed.
  void Run(double seconds) {
    long long frames = static_cast<long long>(seconds / kDt + 0.5);
    for (long long i = 0; i < frames; ++i) engine_->Step(kDt);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine_->Step(kDt);
  }
  double Now() const { return lumo::Time::realtimeSinceStartup(); }

  // Restarts the controller as a new run would: the preferences written, forgotten and read again.
  void Restart() {
    AudioControllerBase::ResetForTests();
    lumo::Prefs::Save();
    lumo::Prefs::Reset();
    lumo::Prefs::SetFolder(folder());
    AudioControllerBase::Init();
  }

  std::unique_ptr<lumo::Engine> engine_;
  std::map<std::string, lumo::ClipPtr> clips_;
  bool loading_ = false;
  std::vector<bool> ads_muted_;
};

}  // namespace kelo::testing
