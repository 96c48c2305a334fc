// A facade for settings screens over the sound groups, vibration and language. It keeps no state of its
// own: every answer comes from the service behind it.
//
// Sections
//   1. Events    - volume changes, the vibration switch, and two events that are never raised.
//   2. Switches  - vibration, sounds, music.
//   3. Volumes   - the music and effects groups.
//   4. Language  - the current language.
#pragma once

#include <functional>
#include <string>

namespace game {

class GameSettings {
 public:
  GameSettings() = delete;

  // -------------------------------------------------------------------------------------------------------
  // 1. Events
  // -------------------------------------------------------------------------------------------------------

  // Volume of the music group changed (through this facade). Answers an id for the matching remove.
  static int AddMusicVolumeChanged(std::function<void(float)> handler);
  static void RemoveMusicVolumeChanged(int id);
  // Volume of the effects group changed.
  static int AddSoundsVolumeChanged(std::function<void(float)> handler);
  static void RemoveSoundsVolumeChanged(int id);
  // The vibration switch changed (forwarded to the vibration service's event).
  static int AddVibroEnabled(std::function<void(bool)> handler);
  static void RemoveVibroEnabled(int id);
  // Accepted and dropped: these are never raised.
  static int AddSoundsEnabled(std::function<void(bool)> handler);
  static int AddMusicEnabled(std::function<void(bool)> handler);

  // -------------------------------------------------------------------------------------------------------
  // 2. Switches
  // -------------------------------------------------------------------------------------------------------

  static bool IsVibroEnabled();
  // Sets the vibration switch and saves it.
  static void EnableVibro(bool param);
  // True when the effects group is not muted; music answers the same.
  static bool IsSoundsEnabled();
  static bool IsMusicEnabled();
  // Mutes or unmutes every stream (music and effects together).
  static void EnableSounds(bool param);
  static void EnableMusic(bool param);

  // -------------------------------------------------------------------------------------------------------
  // 3. Volumes
  // -------------------------------------------------------------------------------------------------------

  static float GetMusicVol();
  static void SetMusicVol(float param);
  static float GetSoundsVol();
  static void SetSoundsVol(float param);

  // -------------------------------------------------------------------------------------------------------
  // 4. Language
  // -------------------------------------------------------------------------------------------------------

  // The current language's name.
  static std::string GetCurrentLang();
  // Does nothing: the language is chosen by the language picker.
  static void SetCurrentLang(const std::string& lang);

  // Forgets the subscribers and the mute state (tests).
  static void ResetForTests();
};

}  // namespace game
