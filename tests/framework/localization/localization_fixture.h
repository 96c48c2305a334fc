// The shared engine set-up with a fresh engine, an empty data folder (preferences and cache), a resource
// root of our own and the project settings of a six-language project with JSON tables; every class-level
// store of the subsystem reset.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/foundation/kelo_debug.h"
#include "framework/foundation/kelo_settings.h"
#include "framework/foundation/next_frame_call.h"
#include "framework/localization/init_localization.h"
#include "framework/localization/languages.h"
#include "framework/localization/loadable_lang_text.h"
#include "framework/localization/localization_manager.h"
#include "framework/scenes/scene_loader_base.h"
#include "platform/android.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "support/engine_fixture.h"

namespace localization_test {

namespace fs = std::filesystem;

class LocalizationTest : public lumo::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    dir = folder();
    fs::create_directories(dir / "res");
    lumo::Files::SetDataDir(dir / "data");
    lumo::Prefs::SetFolder(dir / "data");
    lumo::Resources::SetRoots({dir / "res"});
    kelo::KeloDebugExtensions::ResetForTests();
    kelo::KeloDebugExtensions::SetEnabled(kelo::KeloDebug::Localization, true);
    kelo::LocalizationManager::ResetForTests();
    kelo::LoadableLangText::ResetForTests();
    kelo::InitLocalization::ResetForTests();
    kelo::SceneLoaderBase::ResetForTests();
    settings.available_languages = {"English", "Russian", "Ukrainian", "German", "Spanish", "French"};
    settings.locale_text_format = kelo::TextFormat::JsonSingleRoot;
    settings.localized_text_path = kelo::PathInfo("LanguageText/Text", "");
    ApplySettings();
  }
  void TearDown() override {
    kelo::LoadableLangText::ResetForTests();
    kelo::LocalizationManager::ResetForTests();
    kelo::SceneLoaderBase::ResetForTests();
    kelo::KeloSettings::ResetForTests();
    EngineFixture::TearDown();
  }

  void ApplySettings() { kelo::KeloSettings::SetForTests(settings); }

  // Writes a file under the resource root and re-indexes the roots.
  void WriteResource(const std::string& relative, const std::string& text) {
    fs::path file = dir / "res" / relative;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    lumo::Resources::Refresh();
  }
  // A tiny valid mono 16-bit WAV file.
  void WriteClip(const std::string& relative) {
    const std::uint32_t rate = 44100, frames = 441;
    std::string b;
    auto u32 = [&](std::uint32_t v) {
      for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    auto u16 = [&](std::uint16_t v) {
      b += static_cast<char>(v & 0xff);
      b += static_cast<char>(v >> 8);
    };
    b += "RIFF";
    u32(36 + frames * 2);
    b += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    b += "data";
    u32(frames * 2);
    for (std::uint32_t i = 0; i < frames; ++i) u16(static_cast<std::uint16_t>((i % 50) * 200));
    WriteResource(relative, b);
  }
  // A JSON text table.
  static std::string JsonTable(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string out = "{\"data\":[";
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about "text" + string in release builds.
    for (std::size_t i = 0; i < entries.size(); ++i) {
      out += i ? ",{\"key\":\"" : "{\"key\":\"";
      out += entries[i].first;
      out += "\",\"text\":\"";
      out += entries[i].second;
      out += "\"}";
    }
    return out + "]}";
  }
  static std::size_t Count(const std::string& text) { return static_cast<std::size_t>(CountLogged(text)); }

  fs::path dir;  // the test's folder: data/ and res/
  kelo::KeloSettingsData settings;
  lumo::Engine engine;
};

}  // namespace localization_test
