// The main thread's side of audio: the system (device or headless clock), sources, groups, the listener and
// output capture. See platform/audio/mixer.h for the mixing side and the hand-over between the two.
#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "platform/app.h"
#include "platform/audio.h"
#include "platform/audio/mixer.h"
#include "platform/files.h"

namespace lumo {
namespace {

using audio_detail::Command;
using audio_detail::kBlockFrames;
using audio_detail::kMaxGroups;
using audio_detail::kMaxVoices;
using audio_detail::kRampFrames;
using audio_detail::Mixer;
using audio_detail::SpscQueue;
using audio_detail::VoiceState;

// Appends 32-bit float stereo frames to a WAV file and keeps its header right after every Flush.
class WavWriter {
 public:
  // Closing here rewrites the header, so a file still open when the writer goes away ends with the
  // right length.
  ~WavWriter() { Close(); }
  // False with the reason in `error` when the file cannot be made (or something other than a file is there).
  bool Open(const std::string& path, std::string& error) {
    // Any earlier file is finished first, because its header is written from bytes_, which is set
    // back to zero below.
    Close();
    if (FileResult target = Files::CheckWriteTarget(path); !target) {
      error = target.error();
      return false;
    }
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
      error = "cannot write " + path + ": " + std::strerror(errno);
      return false;
    }
    path_ = path;
    bytes_ = 0;
    // Takes up the first 44 bytes with a header for no data, so the samples that follow start at
    // their proper place.
    WriteHeader();
    return true;
  }
  bool IsOpen() const { return file_ != nullptr; }
  void Write(const float* samples, std::size_t count) {
    if (file_ == nullptr || count == 0) return;
    // The count is in floats, not frames: one stereo frame is two.
    std::size_t written = std::fwrite(samples, sizeof(float), count, file_);
    // A short write still counts what reached the file, so the header written by Close covers
    // exactly that much.
    bytes_ += written * sizeof(float);
    if (written < count) {
      // Once, not every block: the file keeps what was written, with its header right.
      Log::Error("Audio output file " + path_ + ": " + std::strerror(errno) + "; the rest of the sound is not written");
      Close();
    }
  }
  void Flush() {
    if (file_ == nullptr) return;
    WriteHeader();
    // WriteHeader leaves the position just behind the header; without this seek the next Write
    // would overwrite the first samples.
    std::fseek(file_, 0, SEEK_END);
    std::fflush(file_);
  }
  void Close() {
    if (file_ == nullptr) return;
    Flush();
    std::fclose(file_);
    file_ = nullptr;
  }

 private:
  // Rewrites the whole 44-byte header from bytes_. The lambdas store numbers lowest byte first, as
  // RIFF wants, whatever the byte order of the machine. The file position is left at 44, so a
  // caller that goes on writing samples must seek to the end.
  void WriteHeader() {
    auto u32 = [](std::uint8_t* p, std::uint32_t v) {
      for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    auto u16 = [](std::uint8_t* p, std::uint16_t v) {
      p[0] = static_cast<std::uint8_t>(v);
      p[1] = static_cast<std::uint8_t>(v >> 8);
    };
    std::uint8_t h[44] = {};
    // The RIFF size below is 36 + data and has to fit in 32 bits, so data stops 36 short of the
    // largest value. Beyond that samples are still written, but the header no longer counts them.
    const std::uint32_t data = static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes_, 0xFFFFFFFFull - 36));
    std::memcpy(h, "RIFF", 4);
    u32(h + 4, 36 + data);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    u32(h + 16, 16);
    u16(h + 20, 3);  // IEEE float
    u16(h + 22, kMixChannels);
    u32(h + 24, kMixRate);
    // Bytes per second: at 48000 Hz, two channels and 4 bytes per sample this is 384000.
    u32(h + 28, kMixRate * kMixChannels * 4);
    u16(h + 32, kMixChannels * 4);
    u16(h + 34, 32);
    std::memcpy(h + 36, "data", 4);
    u32(h + 40, data);
    std::fseek(file_, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, file_);
  }

  std::FILE* file_ = nullptr;
  std::string path_;
  std::uint64_t bytes_ = 0;
};

// Something the mixer may still read: freed once it has applied command `seq` and a fade has played out.
struct Retired {
  // Holds a reference because the mixer is given only a raw pointer to the clip.
  ClipPtr clip;
  // The voice to give back with the clip, or -1 when the source keeps its voice and only the clip
  // goes.
  int slot = -1;
  std::uint64_t seq = 0;
  // Frames mixed when the command was first seen as applied; -1 until then.
  std::int64_t frameMark = -1;
};

// Mixed output on its way from the audio thread to the capture file (device mode): 2 s of stereo.
using CaptureRing = SpscQueue<float, 262144>;

// Groups are only appended, and removed all at once in Reset, so an id keeps naming the same group
// in between.
struct Group {
  std::string name;
  float volume = 1.0f;
};

// The class-level store of the audio system.
struct SystemState {
  bool running = false;
  AudioOutput output = AudioOutput::Headless;
  std::uint64_t run = 0;  // counts starts; a source's slot is valid only for the run it was taken in
  std::unique_ptr<Mixer> mixer;
  std::uint64_t nextSeq = 1;
  // Used as a stack: the slot given back last is handed out first.
  std::vector<int> freeSlots;
  // Not owning. A source clears its entry when it is destroyed, so Shutdown can reach every source
  // that still holds a voice.
  std::vector<AudioSource*> owners = std::vector<AudioSource*>(kMaxVoices, nullptr);
  std::vector<Retired> retired;
  bool warnedFull = false;
  // Headless clock: seconds asked for since Start, and frames mixed for them.
  double headlessSeconds = 0.0;
  std::int64_t headlessFrames = 0;
  std::vector<float> block = std::vector<float>(kBlockFrames * kMixChannels);
  // Zero means no device is open, and then no locking is needed around the mixer.
  SDL_AudioDeviceID device = 0;
  WavWriter writer;
  std::unique_ptr<CaptureRing> capture;
  // Raised by the audio thread and read by the main thread. It only grows; captureDroppedLogged
  // remembers how much was already reported.
  std::atomic<std::uint64_t> captureDropped{0};
  std::uint64_t captureDroppedLogged = 0;
  // Settings that outlive a run.
  std::vector<Group> groups;  // index = id - 1
  float listenerVolume = 1.0f;
  bool listenerPaused = false;
};

SystemState& S() {
  static SystemState state;
  return state;
}

// NaN and both infinities become 0, so plus infinity is silence, not full volume.
float Clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

// Hands a command to the mixer. When the queue is full the main thread applies the backlog itself: directly
// when it owns the mix (headless), under the device lock otherwise (the callback is not running then).
void Post(Command c) {
  SystemState& s = S();
  // Without a run the command is dropped. Nothing is lost for groups and the listener, whose
  // settings stay in SystemState and are sent again by Start.
  if (!s.running) return;
  c.seq = s.nextSeq++;
  if (s.mixer->Push(c)) return;
  if (s.device != 0) SDL_LockAudioDevice(s.device);
  s.mixer->ApplyCommands();
  if (s.device != 0) SDL_UnlockAudioDevice(s.device);
  // The command keeps the number it got above, so numbers still rise in the order the mixer
  // receives them.
  s.mixer->Push(c);
}

// Number of the command posted last, 0 when there was none in this run. Callers read it straight
// after Post to remember that very command.
std::uint64_t LastSeq() { return S().nextSeq - 1; }

// Frees what the mixer has finished with, packing the entries that must stay towards the front. An
// entry usually needs two visits: one sees its command applied and notes the frame count, a later
// one finds that kRampFrames more have been mixed.
void CollectRetired() {
  SystemState& s = S();
  if (!s.running) return;
  // Read before the frame count: a count taken first could date from before the command was
  // applied, and the fade would seem over too early.
  const std::uint64_t done = s.mixer->ProcessedSeq();
  const std::int64_t mixed = s.mixer->MixedFrames();
  auto keep = s.retired.begin();
  for (auto it = s.retired.begin(); it != s.retired.end(); ++it) {
    if (it->frameMark < 0 && done >= it->seq) it->frameMark = mixed;
    // A tail made by that command lasts at most one fade, counted from when we saw the command applied.
    if (it->frameMark >= 0 && mixed >= it->frameMark + kRampFrames) {
      if (it->slot >= 0) s.freeSlots.push_back(it->slot);
      continue;
    }
    if (keep != it) *keep = std::move(*it);
    ++keep;
  }
  // Clip references are dropped here on the main thread, so freeing a large sample buffer does not
  // hold up the audio thread.
  s.retired.erase(keep, s.retired.end());
}

// Call this only after posting the command that makes the mixer let go of the clip, since the
// entry waits for the latest command number. Without a run nobody reads the clip, and the
// reference simply ends here.
void Retire(ClipPtr clip, int slot) {
  if (!S().running) return;
  S().retired.push_back(Retired{std::move(clip), slot, LastSeq(), -1});
}

void PostListener() {
  Command c;
  c.kind = Command::Kind::SetListener;
  c.volume = S().listenerVolume;
  c.paused = S().listenerPaused;
  Post(c);
}

// Moves everything waiting in the ring to the file, in pieces of up to 4096 floats. File writing
// stays on the main thread this way, and the callback never waits for the disk.
void DrainCapture() {
  SystemState& s = S();
  if (!s.capture) return;
  float buffer[4096];
  std::size_t n;
  while ((n = s.capture->PopMany(buffer, std::size(buffer))) > 0) s.writer.Write(buffer, n);
  // The counter guards no other data, so relaxed order is enough. With 3000 lost in total and 1000
  // reported before, the warning names 2000.
  const std::uint64_t dropped = s.captureDropped.load(std::memory_order_relaxed);
  if (dropped != s.captureDroppedLogged) {
    Log::Warning("Audio output file: " + std::to_string(dropped - s.captureDroppedLogged) +
                 " samples were lost (the main thread drained too late)");
    s.captureDroppedLogged = dropped;
  }
  s.writer.Flush();
}

// Runs on SDL's audio thread. SDL holds the device lock during the call, which is why Post can
// apply commands itself once it has taken that lock.
void DeviceCallback(void*, Uint8* stream, int len) {
  SystemState& s = S();
  // SDL gives the length in bytes: 8192 bytes of stereo float are 1024 frames.
  const int frames = len / static_cast<int>(sizeof(float) * kMixChannels);
  float* out = reinterpret_cast<float*>(stream);
  s.mixer->Mix(out, frames);
  if (CaptureRing* ring = s.capture.get()) {
    const std::size_t count = static_cast<std::size_t>(frames) * kMixChannels;
    const std::size_t pushed = ring->PushMany(out, count);
    // Samples that do not fit are counted and given up, because waiting for room would interrupt
    // the sound.
    if (pushed < count) s.captureDropped.fetch_add(count - pushed, std::memory_order_relaxed);
  }
}

bool OpenDevice() {
  SystemState& s = S();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Warning(std::string("Audio device unavailable (") + SDL_GetError() + "); mixing headless");
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = kMixRate;
  want.format = AUDIO_F32SYS;
  want.channels = kMixChannels;
  want.samples = 1024;
  want.callback = DeviceCallback;
  SDL_AudioSpec have{};
  // The 0 for allowed changes makes SDL convert to the hardware's format itself, so the callback
  // gets the rate, format and channels asked for and `have` needs no check.
  s.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (s.device == 0) {
    Log::Warning(std::string("Audio device cannot be opened (") + SDL_GetError() + "); mixing headless");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  // SDL opens devices paused. The callback may run from here on, so the mixer must exist before
  // this function is called.
  SDL_PauseAudioDevice(s.device, 0);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// System
// ---------------------------------------------------------------------------------------------------------

AudioOutput AudioSystem::Start(AudioOutput output) {
  // Ends a run in progress, which also closes its output file. With nothing running, a file chosen
  // beforehand stays open for the new run.
  Shutdown();
  SystemState& s = S();
  s.mixer = std::make_unique<Mixer>();
  // Must be set before the commands below, since Post drops them while it is false.
  s.running = true;
  // Makes slots that sources kept from an earlier run invalid; they take a new one at their next
  // Send.
  ++s.run;
  s.nextSeq = 1;
  s.freeSlots.clear();
  // Filled from the top down so that slot 0 lies at the back and is taken first.
  for (int i = kMaxVoices - 1; i >= 0; --i) s.freeSlots.push_back(i);
  s.headlessSeconds = 0.0;
  s.headlessFrames = 0;
  s.warnedFull = false;
  // Settings made before the start reach the new mixer first.
  for (std::size_t i = 0; i < s.groups.size(); ++i) {
    Command c;
    c.kind = Command::Kind::SetGroup;
    c.slot = static_cast<int>(i) + 1;
    c.volume = s.groups[i].volume;
    Post(c);
  }
  PostListener();
  s.output = AudioOutput::Headless;
  if (output == AudioOutput::Device && OpenDevice()) s.output = AudioOutput::Device;
  if (s.writer.IsOpen() && s.output == AudioOutput::Device) s.capture = std::make_unique<CaptureRing>();
  return s.output;
}

void AudioSystem::Shutdown() {
  SystemState& s = S();
  if (!s.running) return;
  // The device goes first: closing it waits for a running callback, so afterwards nothing else
  // uses the mixer or the ring.
  if (s.device != 0) {
    SDL_CloseAudioDevice(s.device);
    s.device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  // Fetches the last mixed samples while both the ring and the file are still there.
  DrainCapture();
  s.capture.reset();
  s.writer.Close();
  // Sources may outlive the run. They keep their clip and settings but fall back to stopped at the
  // start.
  for (AudioSource*& owner : s.owners) {
    if (owner != nullptr) {
      owner->state_ = AudioSource::State::Stopped;
      owner->cursor_ = 0.0;
      owner->slot_ = -1;
    }
    owner = nullptr;
  }
  // No fade needs waiting for now, as nothing mixes any more.
  s.retired.clear();
  s.mixer.reset();
  s.running = false;
  s.output = AudioOutput::Headless;
}

bool AudioSystem::Running() { return S().running; }
AudioOutput AudioSystem::Output() { return S().output; }

void AudioSystem::Advance(double realSeconds) {
  // Written as a negated comparison so that NaN, which fails every comparison, is refused too.
  if (!(realSeconds >= 0.0) || !std::isfinite(realSeconds))
    throw std::invalid_argument("AudioSystem::Advance: seconds must be finite and not negative");
  SystemState& s = S();
  if (!s.running) return;
  if (s.output == AudioOutput::Headless) {
    // Frames are counted from the sum of all steps, so 60 steps of 1/60 s are exactly 48000 frames.
    s.headlessSeconds += realSeconds;
    // Rounding the running total keeps errors from adding up. At 48000 Hz, steps of 1/144 s reach
    // 333, 667 and 1000 frames, so they mix 333, 334 and 333.
    const std::int64_t target = static_cast<std::int64_t>(std::llround(s.headlessSeconds * kMixRate));
    std::int64_t left = target - s.headlessFrames;
    if (left <= 0) s.mixer->ApplyCommands();
    // Nobody hears a headless run unless it is written: then the voices only move on, block by block as
    // the mix would go, so every position, loop and end falls on the same frame.
    const bool heard = s.writer.IsOpen();
    while (left > 0) {
      const int n = static_cast<int>(std::min<std::int64_t>(left, kBlockFrames));
      if (heard) {
        s.mixer->Mix(s.block.data(), n);
        s.writer.Write(s.block.data(), static_cast<std::size_t>(n) * kMixChannels);
      } else {
        s.mixer->Skip(n);
      }
      left -= n;
      s.headlessFrames += n;
    }
    if (heard) s.writer.Flush();
  } else {
    // With a device the callback sets the pace, so the seconds passed in are not used; only the
    // captured sound is fetched.
    DrainCapture();
  }
  // Comes after the mixing so that the frames just mixed count towards the fades being waited for.
  CollectRetired();
}

std::int64_t AudioSystem::MixedFrames() { return S().running ? S().mixer->MixedFrames() : 0; }

// The buffer must hold frames * kMixChannels floats; without a run it is filled with silence.
void AudioSystem::MixInto(float* out, int frames) {
  if (!S().running) {
    std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * kMixChannels, 0.0f);
    return;
  }
  S().mixer->Mix(out, frames);
}

bool AudioSystem::SetOutputFile(const std::string& path) {
  SystemState& s = S();
  // The capture ring must not change under a running callback.
  if (s.device != 0) SDL_LockAudioDevice(s.device);
  s.capture.reset();
  if (s.device != 0) SDL_UnlockAudioDevice(s.device);
  s.writer.Close();
  if (path.empty()) return true;
  if (std::string why; !s.writer.Open(path, why)) {
    Log::Error("Audio output file: " + why + "; sound goes on without it");
    return false;
  }
  // Only a device needs the ring, as a headless run writes from Advance directly. It is allocated
  // before the lock, so the callback is held up just for the pointer move.
  if (s.device != 0) {
    auto ring = std::make_unique<CaptureRing>();
    SDL_LockAudioDevice(s.device);
    s.capture = std::move(ring);
    SDL_UnlockAudioDevice(s.device);
  }
  return true;
}

// Lists in slot order. IsPlaying first takes over the mixer's latest state, so a voice the mixer
// has reported as stopped is left out.
std::vector<PlayingSoundInfo> AudioSystem::PlayingSounds() {
  std::vector<PlayingSoundInfo> list;
  for (AudioSource* src : S().owners) {
    if (src == nullptr || !src->IsPlaying()) continue;
    list.push_back(PlayingSoundInfo{src->Group().Name(), src->Clip() ? src->Clip()->Name() : std::string(),
                                    src->Volume(), src->Loop(), src->Time()});
  }
  return list;
}

void AudioSystem::Reset() {
  Shutdown();
  // Shutdown returns early when nothing runs, so a file opened without a run has to be closed
  // here.
  S().writer.Close();
  // Numbering starts again from 1, so AudioGroup values from before must not be used afterwards.
  S().groups.clear();
  S().listenerVolume = 1.0f;
  S().listenerPaused = false;
}

// ---------------------------------------------------------------------------------------------------------
// Groups and listener
// ---------------------------------------------------------------------------------------------------------

AudioGroup AudioGroup::Named(const std::string& name) {
  if (name.empty()) return AudioGroup();
  auto& groups = S().groups;
  for (std::size_t i = 0; i < groups.size(); ++i)
    if (groups[i].name == name) return AudioGroup(static_cast<int>(i) + 1);
  // Ids stay below kMaxGroups. If that were 8, ids 1 to 7 would be given out and the next new name
  // refused.
  if (static_cast<int>(groups.size()) + 1 >= kMaxGroups) {
    Log::Error("Audio group \"" + name + "\" cannot be made: too many groups; using the master output");
    return AudioGroup();
  }
  groups.push_back(Group{name, 1.0f});
  return AudioGroup(static_cast<int>(groups.size()));
}

std::string AudioGroup::Name() const {
  return Valid() && id_ <= static_cast<int>(S().groups.size()) ? S().groups[static_cast<std::size_t>(id_ - 1)].name
                                                               : std::string();
}

void AudioGroup::SetVolume(float volume) const {
  if (!Valid() || id_ > static_cast<int>(S().groups.size())) return;
  // Stored even when nothing runs, so that Start can hand it to the next mixer.
  S().groups[static_cast<std::size_t>(id_ - 1)].volume = Clamp01(volume);
  Command c;
  c.kind = Command::Kind::SetGroup;
  c.slot = id_;
  c.volume = Clamp01(volume);
  Post(c);
}

float AudioGroup::Volume() const {
  return Valid() && id_ <= static_cast<int>(S().groups.size()) ? S().groups[static_cast<std::size_t>(id_ - 1)].volume
                                                               : 1.0f;
}

void AudioListener::SetVolume(float volume) {
  S().listenerVolume = Clamp01(volume);
  PostListener();
}
float AudioListener::Volume() { return S().listenerVolume; }
void AudioListener::SetPause(bool paused) {
  S().listenerPaused = paused;
  PostListener();
}
bool AudioListener::Paused() { return S().listenerPaused; }

// ---------------------------------------------------------------------------------------------------------
// Sources
// ---------------------------------------------------------------------------------------------------------

AudioSource::AudioSource() = default;

AudioSource::~AudioSource() {
  SystemState& s = S();
  // A slot number from an earlier run may belong to another source by now and must not be
  // released.
  if (!s.running || slot_ < 0 || systemRun_ != s.run) return;
  Command c;
  c.kind = Command::Kind::ReleaseVoice;
  c.slot = slot_;
  Post(c);
  s.owners[static_cast<std::size_t>(slot_)] = nullptr;
  // Comes after Post, so the entry waits for the release command. The slot returns to freeSlots
  // only once the voice's fade is over, which keeps a new source from cutting into it.
  Retire(std::move(clip_), slot_);
}

// Makes sure the source holds a voice of the current run; repeated calls cost nothing. When it
// fails, the source still keeps its settings, and the next Send tries again.
bool AudioSource::Attach() {
  SystemState& s = S();
  if (!s.running) return false;
  if (slot_ >= 0 && systemRun_ == s.run) return true;
  // Fades may have ended since the last Advance, so finished slots are gathered before giving up.
  if (s.freeSlots.empty()) CollectRetired();
  if (s.freeSlots.empty()) {
    if (!s.warnedFull)
      Log::Warning("Audio: all " + std::to_string(kMaxVoices) + " voices are in use; a source stays silent");
    s.warnedFull = true;
    slot_ = -1;
    return false;
  }
  slot_ = s.freeSlots.back();
  s.freeSlots.pop_back();
  systemRun_ = s.run;
  s.owners[static_cast<std::size_t>(slot_)] = this;
  return true;
}

// Sends all settings every time; `change` tells the mixer whether to take the state and the
// position as well. A mere volume change must not do so, as the mixer has moved on since cursor_
// was last read. Any setting, not just Play, takes a voice.
void AudioSource::Send(Change change) {
  if (!Attach()) return;
  Command c;
  c.kind = Command::Kind::SetVoice;
  c.slot = slot_;
  // A raw pointer: clip_ keeps the clip alive, and after that its Retired entry does.
  c.clip = clip_.get();
  // The cast relies on State and VoiceState giving the same numbers to the same states.
  c.state = static_cast<VoiceState>(state_);
  c.changeState = change == Change::State || change == Change::StateAndSeek;
  c.seek = change == Change::Seek || change == Change::StateAndSeek;
  c.loop = loop_;
  c.mute = mute_;
  c.ignorePause = pauseMode_ == ListenerPause::Ignore;
  c.volume = volume_;
  c.pitch = pitch_;
  c.group = group_.Id();
  c.cursor = cursor_;
  Post(c);
  // Lets Sync tell snapshots taken before this command from those that include it.
  sentSeq_ = LastSeq();
}

// Takes over the state and position the mixer last published, so a voice that ended by itself is
// noticed. Without a voice in this run the source's own values stand.
void AudioSource::Sync() const {
  const SystemState& s = S();
  if (!s.running || slot_ < 0 || systemRun_ != s.run) return;
  const auto& v = s.mixer->VoiceAt(slot_);
  // Until the mixer has applied our last command, what we asked for is the answer.
  if (v.snapSeq.load(std::memory_order_acquire) < sentSeq_) return;
  state_ = static_cast<State>(v.snapState.load(std::memory_order_relaxed));
  cursor_ = v.snapCursor.load(std::memory_order_relaxed);
}

void AudioSource::SetClip(ClipPtr clip) {
  // Setting the same clip again changes nothing, so a playing source plays on.
  if (clip == clip_) return;
  ClipPtr old = std::move(clip_);
  clip_ = std::move(clip);
  state_ = State::Stopped;
  cursor_ = 0.0;
  Send(Change::StateAndSeek);
  // Retired only after Send, so the old clip waits for the command that replaces it. The slot is
  // -1 because the voice stays with this source.
  if (old) Retire(std::move(old), -1);
}

void AudioSource::Play() {
  if (!clip_ || !Attach()) return;
  Sync();
  const double frames = static_cast<double>(clip_->Samples());
  // Playing or paused sources start over, while a stopped one starts where SetTimeSamples left it.
  if (state_ != State::Stopped) cursor_ = 0.0;
  // Backwards from the start means from the end.
  if (pitch_ < 0.0f && cursor_ <= 0.0) cursor_ = std::max(0.0, frames - 1.0);
  state_ = State::Playing;
  Send(Change::StateAndSeek);
}

void AudioSource::Pause() {
  Sync();
  if (state_ != State::Playing) return;
  state_ = State::Paused;
  // Sends no position: the mixer is further on than cursor_, and a seek would jump back.
  Send(Change::State);
}

void AudioSource::UnPause() {
  Sync();
  if (state_ != State::Paused) return;
  state_ = State::Playing;
  Send(Change::State);
}

void AudioSource::Stop() {
  Sync();
  state_ = State::Stopped;
  cursor_ = 0.0;
  Send(Change::StateAndSeek);
}

bool AudioSource::IsPlaying() const {
  Sync();
  return state_ == State::Playing;
}

bool AudioSource::IsPaused() const {
  Sync();
  return state_ == State::Paused;
}

void AudioSource::SetLoop(bool loop) {
  loop_ = loop;
  Send(Change::Settings);
}

void AudioSource::SetVolume(float volume) {
  volume_ = Clamp01(volume);
  Send(Change::Settings);
}

void AudioSource::SetPitch(float pitch) {
  // Negative pitch plays backwards. A value of -5 becomes -3, and NaN or infinity gives normal
  // speed.
  pitch_ = std::isfinite(pitch) ? std::clamp(pitch, -3.0f, 3.0f) : 1.0f;
  Send(Change::Settings);
}

void AudioSource::SetMute(bool mute) {
  mute_ = mute;
  Send(Change::Settings);
}

void AudioSource::SetListenerPause(ListenerPause mode) {
  pauseMode_ = mode;
  Send(Change::Settings);
}

void AudioSource::SetGroup(AudioGroup group) {
  group_ = group;
  Send(Change::Settings);
}

double AudioSource::Time() const {
  Sync();
  // Position within the clip, not time spent playing: frame 72000 is 1.5 s at 48000 Hz, whatever
  // the pitch.
  return cursor_ / kMixRate;
}

std::int64_t AudioSource::TimeSamples() const {
  Sync();
  // The cursor can lie between two frames when the pitch is not 1; the frame it has reached
  // counts.
  return static_cast<std::int64_t>(std::floor(cursor_));
}

void AudioSource::SetTime(double seconds) {
  if (!std::isfinite(seconds)) seconds = 0.0;
  SetTimeSamples(static_cast<std::int64_t>(std::llround(seconds * kMixRate)));
}

void AudioSource::SetTimeSamples(std::int64_t samples) {
  // Refreshes state_ first, because once the seek is sent Sync ignores the mixer until it has
  // applied it.
  Sync();
  // For a clip of 100 frames a request for 250 becomes 99; without a clip the position is 0.
  const std::int64_t frames = clip_ ? clip_->Samples() : 0;
  // The last valid position is the last frame; a position at or past the end of a clip means nothing.
  cursor_ = static_cast<double>(std::clamp<std::int64_t>(samples, 0, std::max<std::int64_t>(0, frames - 1)));
  Send(Change::Seek);
}

}  // namespace lumo
