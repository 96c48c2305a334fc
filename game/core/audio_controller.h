// The game's layer over the framework's sound: its group enumeration and the shapes of its calls.
//
// Sections
//   1. StreamGroup             - FX, VOICE, MUSIC: the index of the group in the controller's list.
//   2. AudioController         - group volumes, mutes, stopping, and PlaySound in its four forms.
//   3. Audio::Common           - questions about a group's settings.
//   4. AudioHandlerExtensions  - a handler's group from a StreamGroup.
#pragma once

#include <string>
#include <vector>

#include "framework/audio/audio_controller_base.h"

namespace game {

// ---------------------------------------------------------------------------------------------------------
// 1. StreamGroup
// ---------------------------------------------------------------------------------------------------------

enum class StreamGroup : int { FX = 0, VOICE = 1, MUSIC = 2 };

// ---------------------------------------------------------------------------------------------------------
// 2. AudioController
// ---------------------------------------------------------------------------------------------------------

class AudioController : public kelo::AudioControllerBase {
 public:
  using kelo::AudioControllerBase::GetGroup;
  using kelo::AudioControllerBase::IsSoundPlaying;
  using kelo::AudioControllerBase::Release;
  using kelo::AudioControllerBase::StopSound;

  // The group container.
  static kelo::AudioStreamContainer& GetGroup(StreamGroup group);
  // Group volume, not saved.
  static void SetStreamsVolume(StreamGroup group, float volume);
  static void SetStreamsVolume(float volume, StreamGroup group) { SetStreamsVolume(group, volume); }
  // Music or sounds volume, not saved.
  static void SetStreamsVolume(float volume, bool is_music);
  static void MuteStreams(StreamGroup group, bool param, kelo::SavePrefs save_prefs);
  // MUSIC muted (saved) when `param` is false.
  static void EnableMusic(bool param);
  static float GetGroupVolume(StreamGroup group);
  static float GetStreamVolume(StreamGroup group) { return GetGroupVolume(group); }
  static int StopSound(const std::string& snd_name, StreamGroup group);
  static void Release(StreamGroup group);
  static bool IsSoundPlaying(const std::string& snd_name, StreamGroup group);

  // Started at once; the handle.
  static kelo::PlayingSound PlaySound(const std::string& snd_name, StreamGroup group, float volume_override = 1,
                                      bool loop = false);
  static kelo::PlayingSound PlaySound(lumo::ClipPtr clip, StreamGroup group, float volume_override = 1,
                                      bool loop = false);
  static kelo::PlayingSound PlaySound(const std::vector<lumo::ClipPtr>& clips, StreamGroup group,
                                      std::vector<float> intervals, float volume_override = 1, bool loop = false);
  // Names played one after another; `interval` > 0 adds that pause before each.
  static kelo::PlayingSound PlaySound(const std::vector<std::string>& snd_names, StreamGroup group, float interval,
                                      float volume_override = 1, bool loop = false);
  // The same on the caller's own source, with pitch and a completion action; the time left of the sound.
  static double PlaySound(const std::string& snd_name, StreamGroup group, float volume_override, bool loop,
                          kelo::AudioSourceComponent* custom_src, float pitch, std::function<void()> on_complete);
  static double PlaySound(lumo::ClipPtr clip, StreamGroup group, float volume_override, bool loop,
                          kelo::AudioSourceComponent* custom_src, float pitch, std::function<void()> on_complete);
};

// ---------------------------------------------------------------------------------------------------------
// 3. Audio::Common
// ---------------------------------------------------------------------------------------------------------

namespace Audio {
class Common {
 public:
  static bool IsMusicLikeGroup(StreamGroup group);
  // The MUSIC mute flag for a music-like group, the FX flag otherwise.
  static bool IsGroupSettingsMuted(StreamGroup group);
  static float GetGroupVolume(StreamGroup group);
  static bool IsSoloGroup(StreamGroup group);
};
}  // namespace Audio

// ---------------------------------------------------------------------------------------------------------
// 4. AudioHandlerExtensions
// ---------------------------------------------------------------------------------------------------------

class AudioHandlerExtensions {
 public:
  static kelo::AudioStreamContainer& Container(StreamGroup type);
  static kelo::AudioHandler& Group(kelo::AudioHandler& handler, StreamGroup group);
  static kelo::AudioHandler& SetGroup(kelo::AudioHandler& handler, StreamGroup group) { return Group(handler, group); }
};

}  // namespace game
