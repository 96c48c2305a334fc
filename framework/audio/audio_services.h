// What the audio framework asks of the rest of the runtime, behind replaceable functions, and the group
// settings record.
//
// Sections
//   1. Group settings  - one record per audio group (FX, VOICE, MUSIC by default).
//   2. Services        - clip lookup, next-frame calls, scene-bound delays, loader state, settings, ads, vibration.
//   3. Logging         - the audio tag, clip log entries and caught failures.
//   4. Callback lists  - the small event type of streams and groups.
//
// Why functions and not direct calls: tests install their own answers (clips made in memory, a loader that
// says it is loading), and the clip lookup belongs to the localization manager, which installs itself here.
// An empty function means the default: clips from the localization manager (from "Sounds/NonLanguage/<name>"
// while it has no storage yet), the foundation's NextFrameCall queue (one preferences write per run of it),
// its scene-bound DelayedCallHandler, the scene loader's state, and the project settings (group list,
// click sound, audio debug).
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/foundation/kelo_settings.h"
#include "platform/audio.h"

namespace kelo {

class AudioSourceComponent;

// ---------------------------------------------------------------------------------------------------------
// 1. Group settings
// ---------------------------------------------------------------------------------------------------------

// The group record itself (isMusicLike, isSoloGroup, volume_multiplier) is the project settings'
// AudioGroupSettings (framework/foundation/kelo_settings.h); these are its indices and names.
struct AudioGroupIndex {
  // Indices of the default groups.
  static constexpr int FX = 0;
  static constexpr int VOICE = 1;
  static constexpr int MUSIC = 2;

  // "FX", "VOICE", "MUSIC" for 0, 1, 2; "Id " + index otherwise.
  static std::string GetDefaultNameGroup(int index);
  // The project's default list: FX (0.8), VOICE (1), MUSIC (music, solo, 0.3).
  static std::vector<AudioGroupSettings> DefaultList();
};

// ---------------------------------------------------------------------------------------------------------
// 2. Services
// ---------------------------------------------------------------------------------------------------------

class AudioServices {
 public:
  struct Hooks {
    // The clip for a sound name (voice of the current language or a common sound); none when unknown.
    std::function<lumo::ClipPtr(const std::string& name)> get_clip;
    // Runs a job on the main thread on the next frame.
    std::function<void(std::function<void()>)> next_frame;
    // Asks for a preferences save on the next frame.
    std::function<void()> save_prefs_next_frame;
    // Runs a job after `seconds` of game time unless the current scene is unloaded first.
    std::function<void(double seconds, std::function<void()>)> delayed_call_in_scene;
    // True while the scene loader is loading a level.
    std::function<bool()> is_loading_level;
    // True in the development environment (extra checks and warnings).
    std::function<bool()> is_editor;
    // The ads layer is told to mute (true) or unmute its own sounds.
    std::function<void(bool)> mute_ads_sounds;
    // A short vibration of this many milliseconds.
    std::function<void(int)> vibrate;
    // The project settings' audio group list.
    std::function<std::vector<AudioGroupSettings>()> group_settings;
    // The project settings' click sound name.
    std::function<std::string()> click_btn_sound;
    // The project setting `audio_controller_debug`: plain clip log entries are written.
    std::function<bool()> audio_controller_debug;
  };

  // The installed answers.
  static Hooks& Get();
  // Back to the defaults (and forgets the clip cache of the default lookup).
  static void Reset();

  // Shortcuts that call the hooks (a hook left empty falls back to its default).
  static lumo::ClipPtr GetClip(const std::string& name);
  static void NextFrame(std::function<void()> job);
  static void SavePrefsNextFrame();
  static void DelayedCallInScene(double seconds, std::function<void()> job);
  static bool IsLoadingLevel();
  static bool IsEditor();
  static void MuteAdsSounds(bool mute);
  static void Vibrate(int milliseconds);
  static std::vector<AudioGroupSettings> GroupSettings();
  static std::string ClickButtonSound();
  static bool AudioControllerDebug();

  // -------------------------------------------------------------------------------------------------------
  // 3. Logging
  // -------------------------------------------------------------------------------------------------------

  // An info line with the audio tag (KeloDebug::Audio), written while that category is enabled.
  static void LogAudio(std::string_view text);
  // An error line with the audio tag, always written.
  static void ErrorAudio(std::string_view text);
  // "Audio: " + source name (or "source is missing") + " [" + clip + "] " + message. Plain entries only
  // with `audio_controller_debug`; error entries always.
  enum class ClipLogKind { Plain, Error };
  static void ClipLog(const AudioSourceComponent* source, std::string_view clip, std::string_view message,
                      ClipLogKind kind = ClipLogKind::Plain);
  // A caught failure, as the framework's exception logger writes it (prefix, type name, message).
  static void LogException(std::string_view prefix, std::exception_ptr failure);
};

// ---------------------------------------------------------------------------------------------------------
// 4. Callback lists
// ---------------------------------------------------------------------------------------------------------

// Callbacks with ids (functions cannot be compared, so Add answers the id that Remove takes). Invoke calls a
// snapshot in the order added; a failure of one is logged with `prefix` and the others still run.
template <class... Args>
class AudioEvent {
 public:
  using Callback = std::function<void(Args...)>;

  // Adds a callback; its id (never 0).
  int Add(Callback fn) {
    entries_.push_back({++next_, std::move(fn)});
    return next_;
  }
  // Removes the callback of this id.
  void Remove(int id) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
      if (it->first == id) {
        entries_.erase(it);
        return;
      }
  }
  void Clear() { entries_.clear(); }
  bool Empty() const { return entries_.empty(); }
  int Count() const { return static_cast<int>(entries_.size()); }

  // Calls every callback with `args` (references stay references, so counters can be raised).
  template <class... A>
  void Invoke(std::string_view prefix, A&&... args) {
    auto snapshot = entries_;
    for (auto& e : snapshot) {
      try {
        if (e.second) e.second(std::forward<A>(args)...);
      } catch (...) {
        AudioServices::LogException(prefix, std::current_exception());
      }
    }
  }
  // Takes the list out, then calls it: callbacks added meanwhile wait for the next raise.
  template <class... A>
  void InvokeAndClear(std::string_view prefix, A&&... args) {
    AudioEvent taken;
    taken.entries_ = std::move(entries_);
    entries_.clear();
    taken.Invoke(prefix, std::forward<A>(args)...);
  }

 private:
  std::vector<std::pair<int, Callback>> entries_;
  int next_ = 0;
};

}  // namespace kelo
