// AudioStreamContainer: one audio group (FX, VOICE, MUSIC, ...) with its pool of streams, its volume and
// mute (remembered in the preferences), the SOLO rule and the link of pitch to the time scale.
//
// Sections
//   1. Events and keys  - counter callbacks of outside players; preference key prefixes.
//   2. Sounds           - stop, query, handles, the pool, the SOLO rule.
//   3. Volume and mute  - saved settings, fades, time scale.
//
// The group owns its streams and its holder object "[" + name + "] AudioSources", which survives scene
// changes and carries the pooled sources. Streams on a caller's own source belong to the group only while
// they play. The pool only grows: a source is added only when every pooled one is busy, and none is ever
// destroyed, so steady play makes no engine objects. Failures of subscribers never escape a group
// operation; they are logged with "Audio group " + name.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/audio/audio_services.h"
#include "framework/audio/audio_stream.h"
#include "framework/audio/playing_sound.h"
#include "framework/foundation/save_prefs.h"
#include "platform/engine.h"

namespace kelo {

class AudioStreamContainer;

// Runs the routines of a group's streams; sits on the group's holder object. Each frame it also lets the
// group end sounds whose source went away with a caller's object.
class AudioRoutineHost final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "AudioRoutineHost"; }
  void Update() override;

  // The group it serves (cleared when the group goes).
  AudioStreamContainer* group = nullptr;
};

class AudioStreamContainer {
 public:
  // ---------------------------------------------------------------------------------------------------------
  // 1. Events and keys
  // ---------------------------------------------------------------------------------------------------------

  // Asks or tells outside players about a sound (`snd_name` absent: all sounds); they may raise `counter`.
  using CounterCallback = std::function<void(const std::optional<std::string>& snd_name, int& counter)>;

  // Preference key prefixes; the key is the prefix followed directly by the group name.
  static constexpr std::string_view settings_volume_pref = "kelogroupvolume";
  static constexpr std::string_view settings_muted_pref = "kelogroupmuted";

  // Reads volume and mute from the preferences and makes the holder object (kept across scene changes).
  AudioStreamContainer(AudioGroupSettings group_settings, std::string name);
  ~AudioStreamContainer();
  AudioStreamContainer(const AudioStreamContainer&) = delete;
  AudioStreamContainer& operator=(const AudioStreamContainer&) = delete;

  // ---------------------------------------------------------------------------------------------------------
  // 2. Sounds
  // ---------------------------------------------------------------------------------------------------------

  // Stops (with the fade) every stream playing that name, in a single clip or anywhere in a sequence;
  // the count, after OnStopSound subscribers may have added to it. 0 for an empty name.
  int StopSound(std::string_view snd_name, float fade_duration);
  // Stops every stream with the fade.
  void StopSounds(float fade_duration);
  // StopSounds(0).
  void Release();
  // True when a stream plays that clip, or an outside player says so.
  bool IsSoundPlaying(std::string_view snd_name, bool searchInWholeSequence);
  // True when any stream plays, or an outside player says so.
  bool IsSoundPlayingAny();
  // A new handle on the first stream playing that name (whole sequences searched); none when none.
  std::optional<PlayingSound> GetPlaying(std::string_view snd_name);
  // A handle for each playing stream, in list order.
  std::vector<PlayingSound> GetAllPlaying();
  // An idle pooled stream, or a new one on a new source of the holder.
  std::shared_ptr<AudioStream> GetEmpty();
  // The SOLO rule, before every new sound of the group.
  void OnPrepareNewSound();
  void BindStream(std::shared_ptr<AudioStream> stream);
  void UnbindStream(const AudioStream* stream);
  // Stops the streams still in use whose source is gone (a caller's object was destroyed under a looping
  // sound or a sequence, which nothing else would notice): their stop callbacks run and the group lets go.
  void StopStreamsWithoutSource();

  // ---------------------------------------------------------------------------------------------------------
  // 3. Volume and mute
  // ---------------------------------------------------------------------------------------------------------

  // Mutes or unmutes every stream (except those muted by their caller); with `save_prefs` remembers it.
  void Mute(bool param, SavePrefs save_prefs);
  bool IsMuted() const { return mute; }
  bool IsMusicLike() const { return group_settings.isMusicLike; }
  // The group volume (writing does not save).
  float Volume() const { return volume; }
  void Volume(float value) { SetVolume(value, SavePrefs::No); }
  // Sets the group volume at once; with `save_prefs` remembers it.
  void SetVolume(float new_volume, SavePrefs save_prefs);
  // Fades the group volume over `duration` seconds of real time in steps of 0.2 s.
  void SetVolume(float new_volume, float duration, SavePrefs save_prefs);
  // volume x volume_multiplier.
  float VolumeMultiplierForStreams() const { return volume * group_settings.volume_multiplier; }
  // The SOLO rule is on.
  bool Solo() const { return solo_playing; }
  // Pitch follows the game's time scale.
  bool HandleTimeScale() const { return handle_time_scale; }
  void HandleTimeScale(bool handle);

  // The holder object's routine host (runs the streams' routines).
  AudioRoutineHost* Host() const { return host_.get(); }
  // The streams (tests and the driver listing).
  const std::vector<std::shared_ptr<AudioStream>>& Elements() const { return elements; }

  // Fields of the design.
  std::string stream_type_name;
  AudioGroupSettings group_settings;
  lumo::Ref<lumo::GameObject> src_parent;
  std::vector<std::shared_ptr<AudioStream>> elements;
  float volume = 1.0f;
  bool handle_time_scale = false;
  bool mute = false;
  bool solo_playing = false;
  lumo::RoutineHandle fadeVolumeAction;
  AudioEvent<const std::optional<std::string>&, int&> OnSoundPlayingRequest;
  AudioEvent<const std::optional<std::string>&, int&> OnStopSound;
  AudioEvent<float> OnGroupVolumeChanged;
  // Raised with the new mute state (the event the design calls OnGroupMuted).
  AudioEvent<bool> groupMuted;
  AudioEvent<bool>& OnGroupMuted() { return groupMuted; }

 private:
  // Sets the volume on every source and raises OnGroupVolumeChanged.
  void ApplyVolume(float new_volume);
  lumo::Routine FadeRoutine(float target, float step);
  // Ends a running group fade where it stands.
  void StopFade();
  std::string ExceptionPrefix() const { return "Audio group " + stream_type_name; }

  lumo::Ref<AudioRoutineHost> host_;
};

}  // namespace kelo
