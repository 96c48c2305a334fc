// A facade for settings screens over the sound groups, vibration and language. It keeps no state of its
// own: every answer comes from the service behind it, and every subscription lives on that service's own
// event, so a settings screen and the rest of the game can never disagree about a switch.
//
// Sections
//   1. Events    - volume changes of the music and effects groups, the vibration switch, and two events
//                  that are never raised.
//   2. Switches  - vibration, sounds, music.
//   3. Volumes   - the music and effects groups.
//   4. Language  - the current language.
//
// The groups are the audio controller's containers by StreamGroup (MUSIC and FX); the first call makes
// them if the audio controller has not yet done so.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace game {

class GameSettings {
 public:
  GameSettings() = delete;

  // -------------------------------------------------------------------------------------------------------
  // 1. Events
  // -------------------------------------------------------------------------------------------------------

  // The MUSIC group's volume changed (its container's event, whoever changed it). Answers an id for the
  // matching remove.
  static std::uint64_t AddMusicVolumeChanged(std::function<void(float)> handler);
  static void RemoveMusicVolumeChanged(std::uint64_t id);
  // The FX group's volume changed.
  static std::uint64_t AddSoundsVolumeChanged(std::function<void(float)> handler);
  static void RemoveSoundsVolumeChanged(std::uint64_t id);
  // The vibration switch changed (the vibration service's OnVibroEnabled).
  static std::uint64_t AddVibroEnabled(std::function<void(bool)> handler);
  static void RemoveVibroEnabled(std::uint64_t id);
  // Accepted and dropped: sounds and music are switched together by EnableSounds, which has no event.
  static std::uint64_t AddSoundsEnabled(std::function<void(bool)> handler);
  static std::uint64_t AddMusicEnabled(std::function<void(bool)> handler);
  static void RemoveSoundsEnabled(std::uint64_t id);
  static void RemoveMusicEnabled(std::uint64_t id);

  // -------------------------------------------------------------------------------------------------------
  // 2. Switches
  // -------------------------------------------------------------------------------------------------------

  // The vibration service's switch.
  static bool IsVibroEnabled();
  // Sets the vibration switch and saves it.
  static void EnableVibro(bool param);
  // True when the FX group is not muted; music answers the same, as both are switched together.
  static bool IsSoundsEnabled();
  static bool IsMusicEnabled();
  // Mutes (false) or unmutes (true) every group and saves it.
  static void EnableSounds(bool param);
  static void EnableMusic(bool param);

  // -------------------------------------------------------------------------------------------------------
  // 3. Volumes
  // -------------------------------------------------------------------------------------------------------

  // The MUSIC group's volume; setting it saves it.
  static float GetMusicVol();
  static void SetMusicVol(float param);
  // The FX group's volume; setting it saves it.
  static float GetSoundsVol();
  static void SetSoundsVol(float param);

  // -------------------------------------------------------------------------------------------------------
  // 4. Language
  // -------------------------------------------------------------------------------------------------------

  // The localization manager's current language, by name ("English").
  static std::string GetCurrentLang();
  // Does nothing: the language is chosen by the language picker.
  static void SetCurrentLang(const std::string& lang);
};

}  // namespace game
