#include "framework/audio/audio_runtime.h"

#include <nlohmann/json.hpp>

#include "platform/app.h"
#include "platform/engine.h"

namespace kelo {
namespace {

struct InstallState {
  lumo::Engine* engine = nullptr;
  int frame_hook = -1;
  int quit_hook = -1;
};

InstallState& State() {
  static InstallState state;
  return state;
}

nlohmann::json ListSounds(const nlohmann::json&) {
  nlohmann::json list = nlohmann::json::array();
  for (const lumo::PlayingSoundInfo& info : lumo::AudioSystem::PlayingSounds()) {
    list.push_back({{"group", info.group},
                    {"clip", info.clip},
                    {"volume", info.volume},
                    {"loop", info.loop},
                    {"time", info.time}});
  }
  return {{"sounds", list}};
}

}  // namespace

lumo::AudioOutput AudioRuntime::Install(lumo::Engine& engine, const AudioRunOptions& options) {
  Uninstall();
  InstallState& s = State();
  // The file is opened before the start: in device mode the capture of what the device plays is set up by
  // the start itself. A file that cannot be written is reported there, once.
  if (!options.output_file.empty()) lumo::AudioSystem::SetOutputFile(options.output_file);
  lumo::AudioOutput used = lumo::AudioSystem::Start(options.output);
  s.engine = &engine;
  // Last in the frame: the frame's sounds have all been started or stopped by now.
  s.frame_hook = engine.AddHook(
      lumo::FramePhase::EndOfFrame, [] { lumo::AudioSystem::Advance(lumo::Time::unscaledDeltaTime()); }, 1000);
  s.quit_hook = engine.AddHook(
      lumo::FramePhase::Quit, [] { lumo::AudioSystem::Shutdown(); }, 1000);
  lumo::DriverProbes::SetCommand("sounds", ListSounds);
  return used;
}

void AudioRuntime::Uninstall() {
  InstallState& s = State();
  if (!s.engine) return;
  if (lumo::Engine::Current() == s.engine) {
    s.engine->RemoveHook(s.frame_hook);
    s.engine->RemoveHook(s.quit_hook);
  }
  lumo::DriverProbes::RemoveCommand("sounds");
  lumo::AudioSystem::Shutdown();
  lumo::AudioSystem::SetOutputFile({});
  s = InstallState{};
}

bool AudioRuntime::Installed() { return State().engine != nullptr; }

}  // namespace kelo
