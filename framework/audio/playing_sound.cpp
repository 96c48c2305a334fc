/*
 * Forwards a caller's reads and changes to an audio stream for as long as the stream has not
 * stopped since the handle was made. Getters and setters go through Checked, which asks stream()
 * to compare generations and may log when the sound is gone. Stop, TryGetSource and the wait use
 * stream() without that log. A live stream can still lack a source, so methods that need one test
 * for it separately.
 */
#include "framework/audio/playing_sound.h"

#include "framework/audio/audio_controller_base.h"
#include "framework/audio/audio_source_component.h"
#include "framework/audio/audio_stream.h"
#include "framework/audio/audio_stream_container.h"

namespace kelo {

const PlayingSound PlayingSound::Empty{};

namespace {

// Waits while a handle has its stream, and while sounds are refused.
class PlayingSoundWait final : public lumo::CustomYield {
 public:
  explicit PlayingSoundWait(PlayingSound sound) : sound_(std::move(sound)) {}
  // The second condition holds even for an empty handle, so a wait on a sound that never started
  // lasts until the controller accepts sounds again.
  bool keepWaiting() override { return sound_.HasStream() || !AudioControllerBase::IsValidPlay(); }

 private:
  // A copy, so disposing of the caller's handle does not end the wait.
  PlayingSound sound_;
};

}  // namespace

PlayingSound::PlayingSound(std::shared_ptr<AudioStream> stream, bool allow_warnings)
    : stream_(std::move(stream)), allowWarnings_(allow_warnings) {
  // Uses the member because the parameter has been moved from. A null stream leaves the generation
  // at 0.
  if (stream_) generation_ = stream_->Generation();
}

AudioStream* PlayingSound::stream() const {
  // A handle made at generation 3 reads as empty once a stop moves the stream to 4. The shared
  // pointer keeps the object in memory, so the comparison is valid even after the group dropped
  // it.
  return stream_ && stream_->Generation() == generation_ ? stream_.get() : nullptr;
}

AudioStream* PlayingSound::Checked() const {
  AudioStream* s = stream();
  if (!s && allowWarnings_) AudioServices::LogAudio("Can not access the stream because it is already completed!");
  return s;
}

bool PlayingSound::IsPlaying() const {
  AudioStream* s = Checked();
  return s && s->playing;
}
bool PlayingSound::IsPaused() const {
  AudioStream* s = Checked();
  return s && s->paused;
}
bool PlayingSound::IsSequence() const {
  AudioStream* s = Checked();
  return s && s->IsSequence();
}
bool PlayingSound::Mute() const {
  AudioStream* s = Checked();
  return s && s->mute_self;
}
bool PlayingSound::IgnoreListenerPause() const {
  AudioStream* s = Checked();
  return s && s->Source() && s->Source()->IgnoreListenerPause();
}
float PlayingSound::Volume() const {
  AudioStream* s = Checked();
  return s ? s->volume_self : 1.0f;
}
float PlayingSound::Pitch() const {
  AudioStream* s = Checked();
  return s ? s->pitch_self : 1.0f;
}
bool PlayingSound::Loop() const {
  AudioStream* s = Checked();
  if (!s) return false;
  // A sequence repeats by its own count, where -1 means endless, so the source's loop flag is not
  // consulted.
  if (s->sequence_playing) return s->sequence_playing->repeats == -1;
  return s->Source() && s->Source()->Loop();
}
int PlayingSound::Loops() const {
  AudioStream* s = Checked();
  if (!s) return 0;
  if (s->sequence_playing) return s->sequence_playing->repeats;
  // A single clip knows just two answers, endless (-1) or once (0); finite counts come from
  // sequences.
  return s->Source() && s->Source()->Loop() ? -1 : 0;
}
lumo::ClipPtr PlayingSound::Clip() const {
  AudioStream* s = Checked();
  return s && s->Source() ? s->Source()->Clip() : nullptr;
}
lumo::AudioGroup PlayingSound::MixerGroup() const {
  AudioStream* s = Checked();
  return s && s->Source() ? s->Source()->Group() : lumo::AudioGroup::None();
}
double PlayingSound::Time() const {
  AudioStream* s = Checked();
  return s && s->Source() ? s->Source()->Time() : 0.0;
}
double PlayingSound::Length() const {
  AudioStream* s = Checked();
  return s ? s->GetLength() : 0.1;
}
double PlayingSound::TimeLeft() const {
  AudioStream* s = Checked();
  return s ? s->GetTimeLeft() : 0.1;
}

void PlayingSound::Volume(float volume) {
  if (AudioStream* s = Checked()) s->SetVolume(volume < 0 ? 1.0f : volume);
}
void PlayingSound::Pitch(float pitch) {
  if (AudioStream* s = Checked()) s->SetPitch(pitch);
}
void PlayingSound::Mute(bool mute) {
  if (AudioStream* s = Checked()) s->SetMute(mute);
}
void PlayingSound::Loops(int repetitions) {
  if (AudioStream* s = Checked()) s->SetLoops(repetitions);
}
void PlayingSound::Loop(bool loop) { Loops(loop ? -1 : 0); }
void PlayingSound::MixerGroup(lumo::AudioGroup group) {
  if (AudioStream* s = Checked()) s->SetOutputMixerGroup(group);
}
void PlayingSound::Time(double seconds) {
  if (AudioStream* s = Checked())
    if (s->Source()) s->Source()->SetTime(seconds);
}

void PlayingSound::OnComplete(std::function<void()> action) {
  AudioStream* s = Checked();
  if (!s) return AudioServices::NextFrame(std::move(action));
  // An endless sound does not complete by itself, so the editor reports the subscription; the
  // callback is added all the same.
  if (AudioServices::IsEditor() && Loops() < 0) AudioServices::ErrorAudio(AudioStream::wrongOnCompleteSubscribe);
  s->OnComplete.push_back(std::move(action));
}

void PlayingSound::OnStop(std::function<void()> action) {
  AudioStream* s = Checked();
  if (!s) return AudioServices::NextFrame(std::move(action));
  s->OnStop.Add(std::move(action));
}

void PlayingSound::FadeVolume(float target, float duration, std::function<void()> callback) {
  if (AudioStream* s = Checked()) s->SetSmoothVolume(duration, target, std::move(callback));
}

void PlayingSound::Stop() {
  // Uses stream() rather than Checked(), so stopping a finished sound is a silent no-op.
  if (AudioStream* s = stream()) s->Stop();
}
void PlayingSound::Stop(float fade_duration) {
  if (AudioStream* s = stream()) s->Stop(fade_duration);
}
void PlayingSound::Pause(bool paused) {
  if (AudioStream* s = Checked()) s->Pause(paused);
}

bool PlayingSound::TryGetSource(AudioSourceComponent*& source) const {
  // Cleared first, so a false result never leaves an old pointer with the caller. The container is
  // tested because a stream can be without a group, and a source on a caller's own object is
  // refused.
  source = nullptr;
  AudioStream* s = stream();
  if (!s || !s->container || !s->IsAttachedTo(s->container->src_parent.get())) return false;
  source = s->src.get();
  return source != nullptr;
}

// Affects this handle alone: the sound plays on and copies keep their stream. The warning setting
// stays, so later getters may still log.
void PlayingSound::Dispose() {
  stream_.reset();
  generation_ = 0;
}

std::shared_ptr<lumo::CustomYield> PlayingSound::AsWait() const { return std::make_shared<PlayingSoundWait>(*this); }

}  // namespace kelo
