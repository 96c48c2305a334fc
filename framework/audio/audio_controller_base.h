// AudioControllerBase: the framework's single entry point for sound (class-level).
//
// Sections
//   1. Requests   - Play by names (queues with pauses) or clips; random picks; music and voice shortcuts.
//   2. Control    - main volume and mute, listener pause, group volumes and mutes, stopping and releasing.
//   3. Groups     - the groups by index, queries.
//   4. Scene seam - what the scene loader tells the controller; play permission.
//
// On first use it restores the main volume ("KeloMainVolume"), unpauses the listener and makes one group
// per entry of the project settings' audio group list. When a transition covers the screen, every group
// that is not music-like is released and new sounds are refused until the next scene is half loaded (or
// loading has ended): a sound asked for behind the cover would belong to neither scene.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/audio/audio_handler.h"
#include "framework/audio/audio_services.h"
#include "framework/audio/audio_stream_container.h"
#include "framework/foundation/save_prefs.h"

namespace kelo {

class AudioControllerBase {
 public:
  // Preferences key of the main volume (a float).
  static constexpr std::string_view main_volume_settings_pref = "KeloMainVolume";
  // Prefix that marks a pause in a queue of sound names ("||0.5").
  static constexpr std::string_view PAUSE = "||";

  // ---------------------------------------------------------------------------------------------------------
  // 1. Requests
  // ---------------------------------------------------------------------------------------------------------

  // A handler for a queue of names: "||" + seconds entries are pauses before the next clip.
  static AudioHandler Play(const std::vector<std::string>& sound);
  // A handler for clips.
  static AudioHandler Play(const std::vector<lumo::ClipPtr>& clip);
  // Play with one uniformly chosen entry.
  static AudioHandler PlayRandom(const std::vector<std::string>& sound);
  static AudioHandler PlayRandom(const std::vector<lumo::ClipPtr>& clip);
  // MUSIC, no duplicates, started.
  static PlayingSound PlayMusic(const std::string& name, float volume, bool loop);
  static PlayingSound PlayMusic(lumo::ClipPtr clip, float volume, bool loop);
  // VOICE, no duplicates, started.
  static PlayingSound PlayVoice(const std::string& snd_name, float volume_override, bool loop);

  // ---------------------------------------------------------------------------------------------------------
  // 2. Control
  // ---------------------------------------------------------------------------------------------------------

  // Main listener volume; saving also tells the ads layer to mute below 0.01.
  static void SetVolume(float volume, SavePrefs save_prefs);
  static float GetVolume();
  static void Mute(bool main_mute, SavePrefs save_prefs);
  static bool IsMuted();
  // Listener pause (sources that ignore it keep playing).
  static void Pause(bool param);
  static bool IsPaused();
  static void SetSoundsVolume(float volume, SavePrefs save_prefs);
  static void SetMusicVolume(float volume, SavePrefs save_prefs);
  static void MuteAllStreams(bool mute, SavePrefs save_prefs);
  static void EnableSounds(bool enable, SavePrefs save_prefs);
  // Stops that name in every group; the sum of the counts.
  static int StopSound(std::string_view snd_name, float fade_duration = 0.0f);
  // true: release all but music-like groups; false: every group.
  static void Release(bool leave_music);
  static void ReleaseLeaveMusic();
  // The automatic release at scene transitions off or back on (on from the start).
  static void ReleaseOnChangeScene(bool enabled);

  // ---------------------------------------------------------------------------------------------------------
  // 3. Groups
  // ---------------------------------------------------------------------------------------------------------

  // The group of that index; throws std::out_of_range for an index outside the list.
  static AudioStreamContainer& GetGroup(int index);
  static std::vector<AudioStreamContainer*> GetGroups();
  // The groups whose isMusicLike equals `music_like`, in order.
  static std::vector<AudioStreamContainer*> GetGroups(bool music_like);
  // The clip of that name (voice of the current language or a common sound).
  static lumo::ClipPtr GetSound(const std::string& snd_name);
  // Main volume not 0 and some group not muted.
  static bool IsEnabledSounds();
  static bool IsSoundPlaying(std::string_view snd_name, bool searchInWholeSequence = false);

  // ---------------------------------------------------------------------------------------------------------
  // 4. Scene seam
  // ---------------------------------------------------------------------------------------------------------

  // A transition covers the screen: non-music sounds stop (unless switched off) and sounds are refused.
  static void ScreenObscured();
  // The next scene's load progress: sounds are allowed again above one half.
  static void LoadProgressChanged(float progress);
  // Sounds may start: turns back to true whenever the loader is not loading a level.
  static bool IsValidPlay();

  // Makes the groups now (first use does it otherwise).
  static void Init();
  // True once the groups exist.
  static bool Initialized();
  // Stops and forgets the groups and every setting (tests; and before an engine goes away).
  static void ResetForTests();
};

}  // namespace kelo
