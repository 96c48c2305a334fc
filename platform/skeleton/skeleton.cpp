// The skeleton component: tracks, callbacks, the pose and its drawing.
#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/app.h"
#include "platform/json.h"
#include "platform/skeleton.h"

namespace lumo {

namespace {

// Radians in one degree. Rotations are held in degrees, so they are multiplied by this before cos
// and sin, and DrawWorld divides by it to bring an atan2 result back to degrees.
constexpr float kDegrees = 3.14159265358979f / 180.0f;
// A chain of calls made from handlers deeper than this is refused: a handler that always sets a new
// animation from an end would otherwise recurse without bound.
constexpr int kMaxCallDepth = 32;
// Queued entries one track may start within one advance; the rest start on the next one (zero-length
// chains cannot hang a frame).
constexpr int kMaxStartsPerAdvance = 32;
// Frame times add up in steps like 1/60 that binary numbers cannot hold exactly: an end reached within
// this much counts as reached, so a 0.3 s one-shot ends after exactly 18 frames at 60 fps.
constexpr double kTimeSlack = 1e-6;

// The values double as indexes into kKindNames, which Notify uses for its log lines, so both lists
// must keep the same order. The enum is unscoped so that a kind passes as a plain int.
enum ListenerKind { kStart = 0, kComplete = 1, kEnd = 2, kEvent = 3 };
const char* const kKindNames[] = {"start", "complete", "end", "event"};

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// Picks the blend by value type at compile time: floats, vectors and colours blend per component.
// Other types, such as the attachment indexes of slots, cannot be mixed, so they hold `a` until t
// reaches 1.
template <class V>
V LerpValue(const V& a, const V& b, float t) {
  if constexpr (std::is_same_v<V, float>) {
    return Lerp(a, b, t);
  } else if constexpr (std::is_same_v<V, Vector2>) {
    return Vector2(Lerp(a.x, b.x, t), Lerp(a.y, b.y, t));
  } else if constexpr (std::is_same_v<V, Color>) {
    return Color(Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t));
  } else {
    return t < 1.0f ? a : b;
  }
}

// The value of a key list at `time` (keys hold before the first and after the last).
template <class V>
V Sample(const std::vector<SkeletonKey<V>>& keys, float time) {
  // The list must not be empty, which is why ApplyAnimation tests each one before it samples. Keys
  // must also be sorted by time, because the search below is binary.
  if (time <= keys.front().time) return keys.front().value;
  if (time >= keys.back().time) return keys.back().value;
  // Finds the first key strictly later than `time`. The two returns above leave only times
  // strictly between the first and last key, so `next` is neither begin() nor end() and `next - 1`
  // exists. With keys at 0, 1, 1 and 2 and time 1, k0 is the second key at 1 and k1 the one at 2.
  auto next =
      std::upper_bound(keys.begin(), keys.end(), time, [](float t, const SkeletonKey<V>& k) { return t < k.time; });
  const SkeletonKey<V>& k1 = *next;
  const SkeletonKey<V>& k0 = *(next - 1);
  const float span = k1.time - k0.time;
  // Keeps the division below from running on a zero span.
  if (span <= 0) return k1.value;
  // The curve belongs to the key that opens the span; the last key's curve is not used.
  const float p = k0.curve.Apply((time - k0.time) / span);
  return LerpValue(k0.value, k1.value, p);
}

// Counts whole cycles with the same slack that AdvanceEntry uses for its own counts. With a
// duration of 0.3 and a time of 0.2999999 the quotient comes just above 1, so the cycle counts as
// ended.
double cycles_now_of(double time, double duration) { return std::floor((time + kTimeSlack) / duration); }

// One coordinate of a cubic Bezier whose end points are 0 and 1. The term of the first point is
// zero and drops out, and the last one is u cubed alone.
float CubicAt(float p1, float p2, float u) {
  const float v = 1 - u;
  return 3 * v * v * u * p1 + 3 * v * u * u * p2 + u * u * u;
}

}  // namespace

// Maps progress through a key span to a blend amount. Input is clamped to 0..1, but the result is
// not, so Bezier handles outside that range can overshoot the keys.
float SkeletonCurve::Apply(float t) const {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (kind) {
    case Kind::Linear: return t;
    case Kind::Stepped: return t >= 1.0f ? 1.0f : 0.0f;
    case Kind::Eased: return static_cast<float>(EaseValue(ease, t));
    // Reads the table that Prepare must have filled beforehand, blending between neighbours. For t
    // = 0.5, `at` is 8 and the result is table[8]. For t = 1, `at` is 16, but the index is held at
    // 15 so that table[i + 1] stays on the last entry, table[16]; the fraction is then 1.
    case Kind::Bezier: {
      const float at = t * 16.0f;
      const int i = std::min(15, static_cast<int>(at));
      return table[i] + (table[i + 1] - table[i]) * (at - static_cast<float>(i));
    }
  }
  return t;
}

// Tabulates the curve at 17 evenly spaced times so that Apply needs no root search. bezier[0] and
// bezier[2] are the time handles, bezier[1] and bezier[3] the value handles. It must run again
// whenever the handles change.
void SkeletonCurve::Prepare() {
  for (int k = 0; k <= 16; ++k) {
    const float t = static_cast<float>(k) / 16.0f;
    // x(u) rises monotonically for time handles in 0..1: find u with x(u) = t by halving.
    float lo = 0, hi = 1;
    // Thirty halvings narrow u to an interval of about one billionth, finer than a float needs
    // here.
    for (int i = 0; i < 30; ++i) {
      const float u = (lo + hi) * 0.5f;
      if (CubicAt(bezier[0], bezier[2], u) < t)
        lo = u;
      else
        hi = u;
    }
    table[k] = CubicAt(bezier[1], bezier[3], (lo + hi) * 0.5f);
  }
}

// Turns the entry's running time, which keeps growing past the end, into a position within the
// animation. With a duration of 1, a time of 2.5 gives 0.5 when looping and 1 otherwise. The early
// return for no length also keeps fmod from dividing by zero.
double TrackEntry::AnimationTime() const {
  if (duration <= 0) return 0;
  if (!loop) return std::min(time, static_cast<double>(duration));
  return std::fmod(time, static_cast<double>(duration));
}

// ---------------------------------------------------------------------------------------------------------
// Data, set-up and lifecycle
// ---------------------------------------------------------------------------------------------------------

Skeleton::Skeleton() = default;

// The hook is removed only while the engine it was added to is still the current one; otherwise
// hook_engine_ may point to an engine that no longer exists.
Skeleton::~Skeleton() {
  if (hook_ && hook_engine_ && Engine::Current() == hook_engine_) hook_engine_->RemoveHook(hook_);
}

bool Skeleton::SetDataPath(std::string_view resource_path) {
  // The copy is taken first because SetData overwrites data_path_, and the view passed in may
  // refer to that very string. Restoring it afterwards keeps the path as it was asked for, even
  // when loading gave no data.
  const std::string path(resource_path);
  const bool shown = SetData(SkeletonData::Load(resource_path).data);
  data_path_ = path;
  return shown;
}

// Setting the same data again leaves the tracks and pose as they are. Different data empties the
// tracks without any end callbacks. Entries hold raw pointers into the data, so the tracks are
// reset before data_ lets go of the old one. The result tells whether there is data now.
bool Skeleton::SetData(std::shared_ptr<const SkeletonData> data) {
  data_path_ = data ? data->path : std::string();
  if (data != data_) {
    // Entries of other data would name animations this data may not have.
    for (Track& t : tracks_) t = Track{};
    data_ = std::move(data);
    built_for_.reset();
  }
  Initialize(Rebuild::IfNeeded);
  return data_ != nullptr;
}

// Brings the buffers and the pose in line with data_. IfNeeded does nothing when they were already
// built for this data; any other value rebuilds them. Tracks are not touched, so a forced rebuild
// ends up showing the animations that are playing.
bool Skeleton::Initialize(Rebuild rebuild) {
  if (!data_) {
    locals_.clear();
    world_.clear();
    slots_.clear();
    pose_valid_ = false;
    world_valid_ = false;
    return false;
  }
  if (rebuild == Rebuild::IfNeeded && built_for_ == data_) return true;
  built_for_ = data_;
  // SetupPose has to come first: it sizes the bone and slot buffers that MakePose writes by index,
  // and clears pose_valid_ so that MakePose does not take its early return.
  SetupPose();
  MakePose();
  return true;
}

// Puts bones and slots in their resting state and computes the world poses from it. Both valid
// flags are cleared because the comparisons in MakePose and WorldBones would otherwise run against
// values from other data.
void Skeleton::SetupPose() {
  const SkeletonData& d = *data_;
  locals_.resize(d.bones.size());
  for (std::size_t i = 0; i < d.bones.size(); ++i) {
    const BoneData& b = d.bones[i];
    locals_[i] = Local{b.x, b.y, b.rotation, b.scaleX, b.scaleY};
  }
  slots_.resize(d.slots.size());
  for (std::size_t i = 0; i < d.slots.size(); ++i) slots_[i] = SlotState{d.slots[i].attachment, d.slots[i].color};
  world_.assign(d.bones.size(), BonePose{});
  pose_valid_ = false;
  world_valid_ = false;
  WorldBones();
}

// Registers a per-frame call to Advance. The hook holds a Ref instead of a bare pointer and tests
// it on each call, so a skeleton that has gone is skipped. A hook already held makes this return
// early, which prevents two advances per frame.
void Skeleton::OnEnable() {
  Engine* engine = Engine::Current();
  if (!engine || hook_) return;
  hook_engine_ = engine;
  hook_ = engine->AddHook(FramePhase::PostLateUpdate, [self = Ref<Skeleton>(this)] {
    if (Skeleton* s = self.get(); s && s->isActiveAndEnabled()) s->Advance(Time::deltaTime());
  });
}

void Skeleton::OnDisable() {
  if (hook_ && hook_engine_ && Engine::Current() == hook_engine_) hook_engine_->RemoveHook(hook_);
  // Cleared even when no removal took place, so that the next OnEnable registers a hook again.
  hook_ = 0;
  hook_engine_ = nullptr;
}

// Zero is accepted and freezes playback, while negative and non-finite values are refused and
// leave the old scale in force. Advance multiplies it into each step.
bool Skeleton::SetTimeScale(double scale) {
  if (!std::isfinite(scale) || scale < 0) {
    Log::Warning("Skeleton " + name() + ": time scale " + FormatNumber(scale) + " refused");
    return false;
  }
  time_scale_ = scale;
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// Tracks
// ---------------------------------------------------------------------------------------------------------

bool Skeleton::CheckTrack(int track, std::string_view what) const {
  if (track >= 0 && track < kTrackCount) return true;
  Log::Warning("Skeleton " + name() + ": " + std::string(what) + " on track " + std::to_string(track) +
               " refused (tracks are 0.." + std::to_string(kTrackCount - 1) + ")");
  return false;
}

const AnimationData* Skeleton::Animation(std::string_view animation, std::string_view what) const {
  if (!data_) return nullptr;
  const AnimationData* a = data_->FindAnimation(animation);
  if (!a && data_->FirstAskForUnknown(animation)) {
    Log::Warning("Skeleton " + name() + ": " + std::string(what) + ": \"" + data_->path + "\" has no animation \"" +
                 std::string(animation) + "\"");
  }
  return a;
}

// The entry keeps a raw pointer to the animation, which is owned by data_. That is why SetData
// empties the tracks and why Advance holds on to the data while it walks them.
std::shared_ptr<TrackEntry> Skeleton::MakeEntry(int track, const AnimationData& animation, bool loop) const {
  auto entry = std::make_shared<TrackEntry>();
  entry->track = track;
  entry->animation = animation.name;
  entry->loop = loop;
  entry->duration = animation.duration;
  entry->data = &animation;
  return entry;
}

// Replaces what the track plays and drops its queue. Callbacks run before this returns, in the
// order: end of the old entry, start of the new one, end of each dropped entry. The pose does not
// change here but at the next MakePose, normally from Advance. A handler may already have replaced
// the returned entry.
std::shared_ptr<const TrackEntry> Skeleton::SetAnimation(int track, std::string_view animation, bool loop) {
  if (!data_ || !CheckTrack(track, "SetAnimation")) return nullptr;
  const AnimationData* a = Animation(animation, "SetAnimation");
  if (!a) return nullptr;
  if (call_depth_ >= kMaxCallDepth) {
    Log::Warning("Skeleton " + name() + ": SetAnimation \"" + std::string(animation) +
                 "\" refused: handlers keep setting animations from their own callbacks");
    return nullptr;
  }
  // Counts nested calls: a handler that calls SetAnimation again re-enters here before the
  // matching decrement, and the call at depth 32 is refused.
  ++call_depth_;
  Track& t = tracks_[track];
  auto entry = MakeEntry(track, *a, loop);
  // The queue is taken away before StartEntry, which would otherwise treat its front as the
  // follower of the new entry. Whatever handlers queue meanwhile goes into the emptied queue and
  // is kept.
  std::vector<std::shared_ptr<TrackEntry>> dropped = std::move(t.queue);
  t.queue.clear();
  StartEntry(track, entry, -1);
  for (auto& q : dropped) {
    q->ended = true;
    Notify(kEnd, *q);
  }
  --call_depth_;
  return entry;
}

// Appends an entry that starts `delay` seconds after the one before it ends. For a looping
// predecessor that is the end of a cycle. The delay counts on the track's clock, which already
// includes the time scale.
std::shared_ptr<const TrackEntry> Skeleton::QueueAnimation(int track, std::string_view animation, bool loop,
                                                           double delay) {
  if (!data_ || !CheckTrack(track, "QueueAnimation")) return nullptr;
  if (!std::isfinite(delay) || delay < 0) {
    Log::Warning("Skeleton " + name() + ": QueueAnimation \"" + std::string(animation) + "\" with delay " +
                 FormatNumber(delay) + " refused");
    return nullptr;
  }
  const AnimationData* a = Animation(animation, "QueueAnimation");
  if (!a) return nullptr;
  Track& t = tracks_[track];
  auto entry = MakeEntry(track, *a, loop);
  entry->delay = delay;
  t.queue.push_back(entry);
  // Only the front entry has a start moment, in queue_start; -1 means that its predecessor has yet
  // to end. Later entries get theirs when they reach the front. At clock 5 with a delay of 0.5 on
  // an empty track, the moment is 5.5.
  if (t.queue.size() == 1) {
    // Nothing playing, or a one-shot already at its end: the wait starts now.
    if (!t.current || (t.current->IsComplete() && !t.fresh))
      t.queue_start = t.clock + delay;
    else
      t.queue_start = -1;
  }
  // An empty track with no wait starts at once.
  if (t.queue.size() == 1 && !t.current && delay == 0) {
    // Taken off before the start, so that StartEntry does not see the entry as its own follower.
    t.queue.erase(t.queue.begin());
    StartEntry(track, entry, -1);
  }
  return entry;
}

// Makes `entry` the current one and begins the blend from the old one. `carried` is the time by
// which an advance has overrun the start moment; a negative value means there is none, and the
// entry begins fresh at time 0. The track is fully updated before any handler runs, so handlers
// see the new entry as current.
void Skeleton::StartEntry(int track, std::shared_ptr<TrackEntry> entry, double carried) {
  Track& t = tracks_[track];
  std::shared_ptr<TrackEntry> old = std::move(t.current);
  t.current = entry;
  t.fresh = carried < 0;
  // Set from outside an advance it is first shown at its time 0; set during one (from a handler) it has
  // been shown at 0 by that advance and moves from the next.
  t.hold = t.fresh && !advancing_;
  t.queue_start = -1;
  // An entry that is complete from the outset has no later end to wait for, so its follower's wait
  // begins right away.
  if (!t.queue.empty() && entry->IsComplete()) t.queue_start = t.clock + t.queue.front()->delay;
  // Only one outgoing animation is kept: a switch in the middle of a blend drops the older one and
  // blends from the entry that was current.
  t.from.reset();
  if (old) {
    const float mix = data_->MixTime(old->animation, entry->animation);
    if (mix > 0) {
      t.from = old;
      t.mix_time = 0;
      t.mix_duration = mix;
    }
    old->ended = true;
    Notify(kEnd, *old);
  }
  if (t.current != entry) return;  // an end handler replaced it already
  entry->started = true;
  Notify(kStart, *entry);
  // Spends the overrun at once so that chained animations keep their timing. If the start moment
  // was 1.00 and the clock reads 1.01, the entry moves to 0.01. from_start lets events keyed at
  // time 0 fire too.
  if (t.current == entry && carried > 0) AdvanceEntry(track, carried, /*from_start=*/true);
}

// Empties the track before it tells any handler, so an animation that a handler starts from an end
// callback is not wiped by the rest of this call. The track's clock runs on, and no blend back to
// the setup pose takes place.
void Skeleton::ClearTrack(int track) {
  if (!CheckTrack(track, "ClearTrack")) return;
  Track& t = tracks_[track];
  std::shared_ptr<TrackEntry> current = std::move(t.current);
  std::vector<std::shared_ptr<TrackEntry>> queue = std::move(t.queue);
  t.current.reset();
  t.queue.clear();
  t.from.reset();
  t.fresh = false;
  t.queue_start = -1;
  if (current) {
    current->ended = true;
    Notify(kEnd, *current);
  }
  for (auto& q : queue) {
    q->ended = true;
    Notify(kEnd, *q);
  }
}

void Skeleton::ClearTracks() {
  for (int i = 0; i < kTrackCount; ++i) ClearTrack(i);
}

std::shared_ptr<const TrackEntry> Skeleton::CurrentEntry(int track) const {
  if (!data_ || track < 0 || track >= kTrackCount) return nullptr;
  return tracks_[track].current;
}

// Gives the name of the current entry, or nullopt for an empty track, a track out of range or a
// skeleton without data.
std::optional<std::string> Skeleton::CurrentAnimation(int track) const {
  auto entry = CurrentEntry(track);
  if (!entry) return std::nullopt;
  return entry->animation;
}

// ---------------------------------------------------------------------------------------------------------
// Advancing
// ---------------------------------------------------------------------------------------------------------

void Skeleton::Advance(double seconds) {
  if (!data_) return;
  // A handler may give the skeleton other data meanwhile; the animations being walked must stay alive.
  const std::shared_ptr<const SkeletonData> keep = data_;
  if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
  // However fast it is asked to play, one advance moves at most a day on, so times stay finite.
  const double dt = std::min(seconds * time_scale_, 86400.0);
  // A handler may call Advance again; only the outermost call clears the flag, since StartEntry
  // relies on it to tell whether an advance is under way.
  const bool outer = !advancing_;
  advancing_ = true;
  for (int i = 0; i < kTrackCount; ++i) {
    Track& t = tracks_[static_cast<std::size_t>(i)];
    if (!t.current && !t.from && t.queue.empty()) {
      t.clock += dt;  // an empty track only keeps time
      continue;
    }
    AdvanceTrack(i, dt);
  }
  if (outer) advancing_ = false;
  MakePose();
}

void Skeleton::AdvanceTrack(int track, double dt) {
  Track& t = tracks_[track];
  t.clock += dt;
  // The outgoing animation keeps playing while it fades, and is let go once the blend time is used
  // up.
  if (t.from) {
    t.from->time += dt;
    t.mix_time += dt;
    if (t.mix_time >= t.mix_duration) t.from.reset();
  }
  if (t.current) {
    // This reference keeps the entry alive and lets the code below tell whether a handler has
    // replaced it.
    std::shared_ptr<TrackEntry> entry = t.current;
    // The first advance of a fresh entry includes events at its time 0. A held entry moves by 0,
    // so it is shown at its beginning for one advance; the others move by the whole step.
    if (t.fresh) {
      t.fresh = false;
      const bool hold = t.hold;
      t.hold = false;
      AdvanceEntry(track, hold ? 0 : dt, /*from_start=*/true);
      if (t.current == entry && !t.queue.empty() && entry->IsComplete() && t.queue_start < 0)
        t.queue_start = t.clock + t.queue.front()->delay;
    } else {
      AdvanceEntry(track, dt, /*from_start=*/false);
    }
  }
  // Queued entries whose moment has come.
  for (int starts = 0;
       starts < kMaxStartsPerAdvance && !t.queue.empty() && t.queue_start >= 0 && t.clock >= t.queue_start; ++starts) {
    std::shared_ptr<TrackEntry> next = t.queue.front();
    // Removed before StartEntry, which reads the front of the queue as the follower of the entry
    // it starts.
    t.queue.erase(t.queue.begin());
    const double carried = t.clock - t.queue_start;
    StartEntry(track, next, carried > 0 ? carried : -1);
  }
}

// Moves the current entry on, fires the events it passed and then reports completion. Each
// callback may replace the entry or clear the track, so `t.current != entry` is tested after each
// round and the rest is abandoned if it holds.
void Skeleton::AdvanceEntry(int track, double dt, bool from_start) {
  Track& t = tracks_[track];
  std::shared_ptr<TrackEntry> entry = t.current;
  const AnimationData* animation = entry->data;
  if (!animation) return;
  const double duration = entry->duration;
  const double before = entry->time;
  entry->time += dt;
  const double now = entry->time;
  bool completed_now = false;
  double end_moment = 0;  // track clock of the cycle end passed, for the queue

  if (!entry->loop) {
    // The time of a one-shot grows past its end, so the window stops at the duration. Once
    // `before` lies beyond that, the window is empty and no event repeats.
    FireEvents(track, *entry, *animation, before, std::min(now, duration), from_start);
    if (t.current != entry) return;
    // completions is still 0 only the first time, so a one-shot completes once however long it
    // stays on the track. With a duration of 0.3, a time of 0.31 and the clock at 5, the end
    // moment is 4.99.
    if (entry->completions == 0 && now + kTimeSlack >= duration) {
      completed_now = true;
      end_moment = t.clock - (now - duration);
    }
  } else if (duration <= 0) {
    // A loop of no length ends a cycle at every advance, and only once per advance.
    FireEvents(track, *entry, *animation, 0, 0, true);
    if (t.current != entry) return;
    completed_now = true;
    end_moment = t.clock;
  } else {
    const double cycles_before = std::floor((before + kTimeSlack) / duration);
    const double cycles_now = std::floor((now + kTimeSlack) / duration);
    // The slack can count a time just short of a cycle's end as part of the next cycle, which
    // makes the difference slightly negative; it is raised to 0.
    const double in_cycle_before = std::max(0.0, before - cycles_before * duration);
    // A long step may pass several ends but reports one completion. With a duration of 1 and a
    // move from 0.8 to 2.3, events after 0.8 up to 1 fire here, complete fires once, and events
    // from 0 to 0.3 follow below; the whole cycle between them fires none. The end moment is that
    // of the first end passed, 1.3 before the clock.
    if (cycles_now > cycles_before) {
      FireEvents(track, *entry, *animation, in_cycle_before, duration, from_start);
      if (t.current != entry) return;
      completed_now = true;
      end_moment = t.clock - (now - (cycles_before + 1) * duration);
    } else {
      FireEvents(track, *entry, *animation, in_cycle_before, std::max(0.0, now - cycles_now * duration), from_start);
      if (t.current != entry) return;
    }
  }

  if (completed_now) {
    ++entry->completions;
    // Set before the handlers run, and from the exact end instead of the current clock, so the
    // follower inherits the overrun. A moment that is already set is kept.
    if (!t.queue.empty() && t.queue_start < 0) t.queue_start = end_moment + t.queue.front()->delay;
    Notify(kComplete, *entry);
    if (t.current != entry) return;
    // The new cycle's events up to now (a loop that went round).
    if (entry->loop && duration > 0) {
      const double in_cycle = std::max(0.0, now - cycles_now_of(now, duration) * duration);
      FireEvents(track, *entry, *animation, 0, in_cycle, true);
    }
  }
}

// Fires the events in the window after `from` up to and including `to`. Excluding `from` keeps
// neighbouring advances from firing an event twice: one at 0.5 fires in the advance that ends at
// 0.5 and not in the one that begins there. include_from is for the start of an entry or cycle,
// where events at 0 are still due.
void Skeleton::FireEvents(int track, const TrackEntry& entry, const AnimationData& animation, double from, double to,
                          bool include_from) {
  for (const SkeletonEventKey& e : animation.events) {
    const bool after = include_from ? e.time >= from : e.time > from;
    if (!after || e.time > to) continue;
    Notify(kEvent, entry, e.name);
    // Stops as soon as a handler has switched the track, so the remaining events of a replaced
    // entry do not fire.
    if (tracks_[track].current.get() != &entry) return;
  }
}

// ---------------------------------------------------------------------------------------------------------
// Callbacks
// ---------------------------------------------------------------------------------------------------------

int Skeleton::AddListener(int kind, EntryHandler entry, EventHandler event, const Behaviour* owner) {
  Listener l;
  l.id = next_listener_++;
  l.kind = kind;
  l.entry = std::move(entry);
  l.event = std::move(event);
  // Tells a listener that had no owner from one whose owner has gone: the owner Ref is empty in
  // both cases, but only the second must be dropped.
  l.bound = owner != nullptr;
  l.owner = Ref<Behaviour>(const_cast<Behaviour*>(owner));
  listeners_.push_back(std::move(l));
  return listeners_.back().id;
}

// An empty handler is refused with std::invalid_argument at registration, since it would otherwise
// only fail when called. The three methods below follow the same rule.
int Skeleton::AddStartListener(EntryHandler handler, const Behaviour* owner) {
  if (!handler) throw std::invalid_argument("Skeleton::AddStartListener: no handler");
  return AddListener(kStart, std::move(handler), nullptr, owner);
}
int Skeleton::AddCompleteListener(EntryHandler handler, const Behaviour* owner) {
  if (!handler) throw std::invalid_argument("Skeleton::AddCompleteListener: no handler");
  return AddListener(kComplete, std::move(handler), nullptr, owner);
}
int Skeleton::AddEndListener(EntryHandler handler, const Behaviour* owner) {
  if (!handler) throw std::invalid_argument("Skeleton::AddEndListener: no handler");
  return AddListener(kEnd, std::move(handler), nullptr, owner);
}
int Skeleton::AddEventListener(EventHandler handler, const Behaviour* owner) {
  if (!handler) throw std::invalid_argument("Skeleton::AddEventListener: no handler");
  return AddListener(kEvent, nullptr, std::move(handler), owner);
}

// Marks the listener with id 0 instead of erasing it, because a handler may call this while Notify
// walks the list by index. Notify erases marked entries later. The `id != 0` test keeps a call
// with 0 from matching one of them.
bool Skeleton::RemoveListener(int id) {
  for (Listener& l : listeners_) {
    if (l.id == id && id != 0) {
      l.id = 0;  // removed; compacted once no dispatch walks the list
      l.entry = nullptr;
      l.event = nullptr;
      return true;
    }
  }
  return false;
}

// Skips removed listeners and those whose owner has gone, which can still be in the list until a
// dispatch clears them out.
int Skeleton::ListenerCount() const {
  int n = 0;
  for (const Listener& l : listeners_)
    if (l.id != 0 && (!l.bound || l.owner)) ++n;
  return n;
}

// Calls the listeners of one kind in the order they were added. Dispatches nest when a handler
// changes tracks, hence the depth counter.
void Skeleton::Notify(int kind, const TrackEntry& entry, std::string_view event) {
  ++dispatch_depth_;
  // Handlers added meanwhile hear from the next dispatch on.
  const std::size_t count = listeners_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Listener& l = listeners_[i];
    if (l.id == 0 || l.kind != kind) continue;
    if (l.bound && !l.owner) {
      l.id = 0;  // its owner is gone: dropped, never called
      l.entry = nullptr;
      l.event = nullptr;
      continue;
    }
    // Copy: the handler may remove itself (or others) while it runs.
    const int id = l.id;
    // The handler runs from a copy because RemoveListener empties the stored one. After the call
    // nothing reads `l` again, and the log lines use the copied id. Catching everything lets the
    // remaining listeners run and makes sure the depth is counted down again.
    try {
      if (kind == kEvent) {
        EventHandler handler = l.event;
        handler(entry, event);
      } else {
        EntryHandler handler = l.entry;
        handler(entry);
      }
    } catch (const std::exception& e) {
      Log::Exception("Skeleton " + name() + ": " + kKindNames[kind] + " handler " + std::to_string(id) + " of \"" +
                     entry.animation + "\" failed: " + e.what());
    } catch (...) {
      Log::Exception("Skeleton " + name() + ": " + kKindNames[kind] + " handler " + std::to_string(id) + " of \"" +
                     entry.animation + "\" failed");
    }
  }
  --dispatch_depth_;
  // Erasing shifts the indexes, so it waits until no outer dispatch is still counting through the
  // list.
  if (dispatch_depth_ == 0) {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [](const Listener& l) { return l.id == 0; }),
                     listeners_.end());
  }
}

// ---------------------------------------------------------------------------------------------------------
// Pose
// ---------------------------------------------------------------------------------------------------------

namespace {
// One bit per keyed channel of a bone: a bone with turn and scale keys gets 5. MakePose only tests
// whether the mask is zero.
constexpr std::uint8_t kRotate = 1, kTranslate = 2, kScale = 4;
}

// Writes one animation's state at `time` over the given bones and slots. Channels without keys are
// left alone, so what lower tracks put there shows through. `animation` must belong to data_, as
// its bone and slot indexes are used directly.
void Skeleton::ApplyAnimation(const AnimationData& animation, double time, std::vector<Local>& locals,
                              std::vector<SlotState>& slots, std::vector<std::uint8_t>* keyed) const {
  const SkeletonData& d = *data_;
  const float at = static_cast<float>(time);
  for (const BoneTimeline& tl : animation.bones) {
    const BoneData& setup = d.bones[tl.bone];
    Local& l = locals[tl.bone];
    // Bone keys are relative to the setup pose, not to the value already in `locals`. A setup turn
    // of 30 and a key of 15 give 45 whatever a lower track wrote. Translation adds in the same
    // way, while scale multiplies.
    if (!tl.rotate.empty()) l.rotation = setup.rotation + Sample(tl.rotate, at);
    if (!tl.translate.empty()) {
      const Vector2 v = Sample(tl.translate, at);
      l.x = setup.x + v.x;
      l.y = setup.y + v.y;
    }
    if (!tl.scale.empty()) {
      const Vector2 v = Sample(tl.scale, at);
      l.scaleX = setup.scaleX * v.x;
      l.scaleY = setup.scaleY * v.y;
    }
    if (keyed) {
      (*keyed)[tl.bone] |=
          static_cast<std::uint8_t>((tl.rotate.empty() ? 0 : kRotate) | (tl.translate.empty() ? 0 : kTranslate) |
                                    (tl.scale.empty() ? 0 : kScale));
    }
  }
  for (const SlotTimeline& tl : animation.slots) {
    SlotState& s = slots[tl.slot];
    // Slot keys are absolute: they replace the attachment and the colour outright.
    if (!tl.attachment.empty()) s.attachment = Sample(tl.attachment, at);
    if (!tl.color.empty()) s.color = Sample(tl.color, at);
  }
}

// Rebuilds the pose from all tracks, later ones over earlier ones. It first collects what the pose
// depends on (animations, times, blend amounts) and stops if nothing differs from the last build.
// A finished one-shot has a fixed animation time, so it costs no rebuild.
void Skeleton::MakePose() {
  if (!data_) return;
  const SkeletonData& d = *data_;
  bool same = pose_valid_;
  for (int i = 0; i < kTrackCount; ++i) {
    const Track& t = tracks_[static_cast<std::size_t>(i)];
    PoseInput in;
    if (t.current && t.current->data) {
      in.to = t.current->data;
      in.to_time = std::bit_cast<std::uint64_t>(t.current->AnimationTime());
      if (t.from && t.from->data && !(t.mix_duration <= 0)) {
        in.from = t.from->data;
        in.from_time = std::bit_cast<std::uint64_t>(t.from->AnimationTime());
        in.alpha = std::bit_cast<std::uint32_t>(static_cast<float>(std::clamp(t.mix_time / t.mix_duration, 0.0, 1.0)));
      }
    }
    PoseInput& was = pose_input_[static_cast<std::size_t>(i)];
    // The loop does not stop at the first difference, because each track's stored input must be
    // brought up to date for the build below and the next comparison.
    if (!(in == was)) {
      same = false;
      was = in;
    }
  }
  if (same) return;
  pose_valid_ = true;
  // Starts over from the setup pose, since animations write only their keyed channels; values from
  // an earlier pose would otherwise stay behind.
  for (std::size_t i = 0; i < d.bones.size(); ++i) {
    const BoneData& b = d.bones[i];
    locals_[i] = Local{b.x, b.y, b.rotation, b.scaleX, b.scaleY};
  }
  for (std::size_t i = 0; i < d.slots.size(); ++i) slots_[i] = SlotState{d.slots[i].attachment, d.slots[i].color};

  // The times and blends were just read into the pose's input.
  for (const PoseInput& in : pose_input_) {
    if (!in.to) continue;
    if (!in.from) {
      ApplyAnimation(*in.to, std::bit_cast<double>(in.to_time), locals_, slots_, nullptr);
      continue;
    }
    // A switch blending in: both over what the lower tracks made, then part of the way between them.
    const float alpha = std::bit_cast<float>(in.alpha);
    // Two copies of the same base receive one animation each. A bone keyed by only one of them
    // keeps the base in the other copy, so it fades to or from what the lower tracks made. With
    // alpha 0.25, a turn of 10 going to 50 gives 20.
    scratch_from_ = locals_;
    scratch_to_ = locals_;
    keyed_.assign(locals_.size(), 0);
    // Slots share one copy and are not blended: the incoming animation is applied last, so its
    // attachments and colours win from the first moment. Slots keyed only by the outgoing
    // animation keep its values until the blend ends.
    scratch_slots_ = slots_;
    ApplyAnimation(*in.from, std::bit_cast<double>(in.from_time), scratch_from_, scratch_slots_, &keyed_);
    ApplyAnimation(*in.to, std::bit_cast<double>(in.to_time), scratch_to_, scratch_slots_, &keyed_);
    for (std::size_t i = 0; i < locals_.size(); ++i) {
      if (!keyed_[i]) continue;
      const Local& a = scratch_from_[i];
      const Local& b = scratch_to_[i];
      locals_[i] = Local{Lerp(a.x, b.x, alpha), Lerp(a.y, b.y, alpha), Lerp(a.rotation, b.rotation, alpha),
                         Lerp(a.scaleX, b.scaleX, alpha), Lerp(a.scaleY, b.scaleY, alpha)};
    }
    slots_ = scratch_slots_;
  }
  WorldBones();
}

namespace {
bool SameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }
}  // namespace

// Turns the local values into poses relative to the skeleton's object, redoing only bones that
// changed or whose parent did. Parents must come before their children in the data, because each
// bone reads its parent's flag and pose from this same pass.
void Skeleton::WorldBones() {
  const SkeletonData& d = *data_;
  const std::size_t count = d.bones.size();
  if (!world_valid_) {
    world_from_.assign(count, Local{});
    bone_moved_.assign(count, 1);
    bone_turn_.assign(count, Turn{});
  }
  for (std::size_t i = 0; i < count; ++i) {
    const Local& l = locals_[i];
    const int p = d.bones[i].parent;
    Local& was = world_from_[i];
    // Values are compared by their bits, so even a NaN equals itself and does not force the bone
    // to be redone each time.
    const bool moved = !world_valid_ || (p >= 0 && bone_moved_[static_cast<std::size_t>(p)]) || !SameBits(l.x, was.x) ||
                       !SameBits(l.y, was.y) || !SameBits(l.rotation, was.rotation) ||
                       !SameBits(l.scaleX, was.scaleX) || !SameBits(l.scaleY, was.scaleY);
    bone_moved_[i] = moved ? 1 : 0;
    if (!moved) continue;
    // A bone that only moves or stretches keeps the turn it had.
    Turn& turn = bone_turn_[i];
    if (!world_valid_ || !SameBits(l.rotation, was.rotation)) {
      const float r = l.rotation * kDegrees;
      turn = Turn{std::cos(r), std::sin(r)};
    }
    was = l;
    const float cs = turn.cos, sn = turn.sin;
    // The local matrix is turn times scale: (la, lc) is the bone's x axis and (lb, ld) its y axis.
    // A turn of 90 with scales 2 and 1 gives the axes (0, 2) and (-1, 0).
    const float la = cs * l.scaleX, lb = -sn * l.scaleY, lc = sn * l.scaleX, ld = cs * l.scaleY;
    BonePose& w = world_[i];
    if (p < 0) {
      w = BonePose{la, lb, lc, ld, l.x, l.y};
    } else {
      const BonePose& pw = world_[p];
      // Parent matrix times local matrix; the offset goes through the parent's axes as well, so
      // turning a parent swings its children round.
      w.a = pw.a * la + pw.b * lc;
      w.b = pw.a * lb + pw.b * ld;
      w.c = pw.c * la + pw.d * lc;
      w.d = pw.c * lb + pw.d * ld;
      w.x = pw.a * l.x + pw.b * l.y + pw.x;
      w.y = pw.c * l.x + pw.d * l.y + pw.y;
    }
  }
  world_valid_ = true;
}

// ---------------------------------------------------------------------------------------------------------
// World placement, drawing, bounds
// ---------------------------------------------------------------------------------------------------------

void Skeleton::ObjectAxes(float& a, float& b, float& c, float& d, float& x, float& y, float& z) const {
  const Transform* t = transform();
  const Vector3 o = t->TransformPoint(Vector3(0, 0, 0));
  const Vector3 ax = t->TransformPoint(Vector3(1, 0, 0)) - o;
  const Vector3 ay = t->TransformPoint(Vector3(0, 1, 0)) - o;
  a = ax.x;
  c = ax.y;
  b = ay.x;
  d = ay.y;
  x = o.x;
  y = o.y;
  z = o.z;
}

namespace {
// A bone's pose in the world: object * bone.
Skeleton::BonePose Combine(float oa, float ob, float oc, float od, float ox, float oy, const Skeleton::BonePose& w) {
  return Skeleton::BonePose{oa * w.a + ob * w.c, oa * w.b + ob * w.d,      oc * w.a + od * w.c,
                            oc * w.b + od * w.d, oa * w.x + ob * w.y + ox, oc * w.x + od * w.y + oy};
}

// An attachment's pose in the world: bone * offset * turn * scale.
Skeleton::BonePose AttachmentPose(const Skeleton::BonePose& bone, const AttachmentData& att) {
  const float r = att.rotation * kDegrees;
  const float cs = std::cos(r), sn = std::sin(r);
  const float la = cs * att.scaleX, lb = -sn * att.scaleY, lc = sn * att.scaleX, ld = cs * att.scaleY;
  return Skeleton::BonePose{bone.a * la + bone.b * lc,
                            bone.a * lb + bone.b * ld,
                            bone.c * la + bone.d * lc,
                            bone.c * lb + bone.d * ld,
                            bone.a * att.x + bone.b * att.y + bone.x,
                            bone.c * att.x + bone.d * att.y + bone.y};
}
}  // namespace

// Uses the bone poses of the last MakePose but the object's transform as it is now. Without data
// or for an unknown bone the answer is nullopt.
std::optional<Vector3> Skeleton::BoneWorldPosition(std::string_view bone) const {
  if (!data_) return std::nullopt;
  const int i = data_->FindBone(bone);
  if (i < 0) return std::nullopt;
  float a, b, c, d, x, y, z;
  ObjectAxes(a, b, c, d, x, y, z);
  const BonePose w = Combine(a, b, c, d, x, y, world_[i]);
  return Vector3(w.x, w.y, z);
}

std::optional<Vector3> Skeleton::BoneTipWorldPosition(std::string_view bone) const {
  if (!data_) return std::nullopt;
  const int i = data_->FindBone(bone);
  if (i < 0) return std::nullopt;
  float a, b, c, d, x, y, z;
  ObjectAxes(a, b, c, d, x, y, z);
  const BonePose w = Combine(a, b, c, d, x, y, world_[i]);
  const float len = data_->bones[i].length;
  // The tip lies `length` along the bone's own x axis, so the point (len, 0) goes through the
  // matrix and the y axis drops out. With length 2 and an x axis of (0, 1), it is 2 above the
  // bone's origin.
  return Vector3(w.a * len + w.x, w.c * len + w.y, z);
}

// Nullopt means there is no data or no such slot; an empty string means the slot exists but shows
// nothing at the moment.
std::optional<std::string> Skeleton::SlotAttachment(std::string_view slot) const {
  if (!data_) return std::nullopt;
  const int i = data_->FindSlot(slot);
  if (i < 0) return std::nullopt;
  const int a = slots_[i].attachment;
  return a < 0 ? std::string() : data_->slots[i].attachments[a].name;
}

std::optional<Color> Skeleton::SlotColor(std::string_view slot) const {
  if (!data_) return std::nullopt;
  const int i = data_->FindSlot(slot);
  if (i < 0) return std::nullopt;
  return slots_[i].color;
}

// Draws one quad for each visible slot, in the order of the data. Attachments are placed through
// attachment, bone and object in turn, and then broken down into the rectangle and angle that a
// quad takes.
void Skeleton::DrawWorld(RenderSystem& system, const Camera& camera) const {
  if (!data_) return;
  float oa, ob, oc, od, ox, oy, oz;
  ObjectAxes(oa, ob, oc, od, ox, oy, oz);
  const float ppu = camera.PixelsPerUnit();
  Renderer& renderer = system.renderer();
  for (std::size_t i = 0; i < data_->slots.size(); ++i) {
    const SlotState& state = slots_[i];
    // Written as `!(a > 0)` so that a NaN alpha is skipped too.
    if (state.attachment < 0 || !(state.color.a > 0)) continue;
    const SlotData& slot = data_->slots[i];
    const AttachmentData& att = slot.attachments[state.attachment];
    const BonePose m = AttachmentPose(Combine(oa, ob, oc, od, ox, oy, world_[slot.bone]), att);
    // Turn and scale of the attachment's axes; a mirrored placement shows as a negative height.
    const float sx = std::hypot(m.a, m.c);
    if (sx <= 0) continue;
    const float det = m.a * m.d - m.b * m.c;
    const float sy = det / sx;
    const float angle = std::atan2(m.c, m.a) / kDegrees;
    const float w = att.size.x * sx * ppu;
    const float h = att.size.y * sy * ppu;
    const Vector3 at = camera.WorldToScreenPoint(Vector3(m.x, m.y, oz));
    Renderer::Quad quad;
    quad.sprite = att.sprite.get();
    // The attachment's pivot counts up from the bottom edge, as bounds() also reads it, while the
    // quad's counts from the opposite edge. With pivot.y 0.25 and h 100, the rectangle begins 75
    // before the pivot point.
    quad.pivot = Vector2(att.pivot.x, 1.0f - att.pivot.y);
    quad.rect = Rect(at.x - quad.pivot.x * w, at.y - quad.pivot.y * h, w, h);
    quad.angle = angle;
    quad.color = state.color;
    renderer.DrawQuad(quad);
  }
}

// Encloses the four transformed corners of each visible attachment, using the same visibility test
// as DrawWorld. If nothing is visible, the box keeps the object's position as its centre and its
// default size.
Bounds Skeleton::bounds() const {
  Bounds box;
  box.center = transform()->position();
  if (!data_) return box;
  float oa, ob, oc, od, ox, oy, oz;
  ObjectAxes(oa, ob, oc, od, ox, oy, oz);
  float lo_x = 1e30f, lo_y = 1e30f, hi_x = -1e30f, hi_y = -1e30f;
  bool any = false;
  for (std::size_t i = 0; i < data_->slots.size(); ++i) {
    const SlotState& state = slots_[i];
    if (state.attachment < 0 || !(state.color.a > 0)) continue;
    const SlotData& slot = data_->slots[i];
    const AttachmentData& att = slot.attachments[state.attachment];
    const BonePose m = AttachmentPose(Combine(oa, ob, oc, od, ox, oy, world_[slot.bone]), att);
    // Corners are relative to the pivot: a size of 2 by 4 with pivot (0.5, 0.25) spans -1..1
    // across and -1..3 up.
    const float left = -att.pivot.x * att.size.x, bottom = -att.pivot.y * att.size.y;
    const float xs[2] = {left, left + att.size.x}, ys[2] = {bottom, bottom + att.size.y};
    for (float px : xs)
      for (float py : ys) {
        const float wx = m.a * px + m.b * py + m.x, wy = m.c * px + m.d * py + m.y;
        lo_x = std::min(lo_x, wx);
        lo_y = std::min(lo_y, wy);
        hi_x = std::max(hi_x, wx);
        hi_y = std::max(hi_y, wy);
        any = true;
      }
  }
  if (!any) return box;
  box.center = Vector3((lo_x + hi_x) * 0.5f, (lo_y + hi_y) * 0.5f, oz);
  box.size = Vector3(hi_x - lo_x, hi_y - lo_y, 0);
  return box;
}

}  // namespace lumo
