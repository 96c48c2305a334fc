// Skeletal animation: characters and props drawn from separate part pictures hung on a tree of bones, moved
// by named animations played on tracks.
//
// Sections
//   1. Data      - SkeletonData: bones, slots, attachments, animations with their keys and events, loaded
//                  by resource path ("Skeletons/Lumo") from our own JSON format (platform/skeleton/FORMAT.md)
//                  and shared by every skeleton that shows it.
//   2. Tracks    - TrackEntry: one animation playing (or waiting) on a track.
//   3. Skeleton  - the world renderer component: tracks 0..7, set / queue / clear, time scale, callbacks,
//                  Initialize, pose, drawing and bounds.
//
// How a frame goes. Every enabled skeleton of an active object advances by the frame's game time (times its
// own timeScale) at the engine's PostLateUpdate hook, after every component's LateUpdate: each track moves
// its current entry on, fires its events, completes cycles and starts queued entries; then the pose is
// made (setup pose, then tracks 0..7 in rising order, each overriding only what its animation keys) and
// the world pass draws it later in the frame. An entry set during a frame is shown at its time 0 that
// frame and starts moving from the next one, so an animation of length L set at time T completes at T + L.
//
// Callbacks. start (an entry begins, after its delay), complete (each natural end of a cycle: once for a
// one-shot, every cycle of a loop, at most once per entry per advance, never on replacement or clearing;
// what the location scenes call an animation's end),
// end (an entry is replaced or cleared; it will never play again) and event (a named key of the playing
// animation was passed). Subscriptions answer ids and are removed exactly; one bound to an owner component
// is dropped, never called, once the owner is destroyed. A handler added during a dispatch hears from the
// next one; one removed during a dispatch is not called any more. A throwing handler is logged as a
// component failure and the others still run. Calls made from a handler act at once: a SetAnimation from a
// complete handler shows the new animation in the same frame.
//
// Bad input never stops the game: missing or damaged data is one error in the log (with the path and the
// first fault), such a skeleton draws nothing and its calls answer none. An unknown animation name is one
// warning per data and name and leaves the track as it was; a bad track number, delay or time scale is a
// warning and refused.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"
#include "platform/tween.h"

namespace lumo {

// ---------------------------------------------------------------------------------------------------------
// 1. Data
// ---------------------------------------------------------------------------------------------------------

// The shape of the change from one key to the next.
struct SkeletonCurve {
  enum class Kind : std::uint8_t { Linear, Stepped, Bezier, Eased };
  Kind kind = Kind::Linear;
  Ease ease = Ease::Linear;                 // Eased: a tween ease by name ("InOutSine")
  std::array<float, 4> bezier{0, 0, 1, 1};  // Bezier: cx1, cy1, cx2, cy2 over progress 0..1
  // Bezier: the curve's value at progress 0, 1/16, ..., 1, solved once when the data loads (Prepare), so a
  // frame reads a table instead of solving the cubic.
  std::array<float, 17> table{};

  // Eased progress at progress t in [0, 1].
  float Apply(float t) const;
  // Fills the bezier table from the handles.
  void Prepare();
};

// A bone of the setup pose: placed relative to its parent (angles in degrees, counter-clockwise).
struct BoneData {
  std::string name;
  int parent = -1;  // index of the parent bone; -1 for a root; always lower than the bone's own index
  float x = 0, y = 0;
  float rotation = 0;
  float scaleX = 1, scaleY = 1;
  float length = 0;  // world length along the bone's x axis (tips, tests)
};

// One picture a slot can show: placed on the slot's bone by offset, turn and scale, sized by its picture
// (100 pixels per unit) or by `size`, turning about `pivot` (a fraction of the picture from its lower-left
// corner). Without a picture it is a solid quad of `size` in the slot's colour.
struct AttachmentData {
  std::string name;
  std::string picture;             // resource path, "" for a solid quad
  std::shared_ptr<Sprite> sprite;  // the picture (the missing-picture placeholder when it is missing)
  float x = 0, y = 0;
  float rotation = 0;
  float scaleX = 1, scaleY = 1;
  Vector2 pivot{0.5f, 0.5f};
  Vector2 size{0, 0};  // world units before scale; from the picture unless given
};

// A slot: one place in the draw order, on a bone, showing at most one of its attachments, tinted.
struct SlotData {
  std::string name;
  int bone = 0;
  int attachment = -1;  // index into attachments shown in the setup pose; -1 for none
  Color color{1, 1, 1, 1};
  std::vector<AttachmentData> attachments;
  // Index of the attachment called `name`, or -1.
  int FindAttachment(std::string_view name) const;
};

// Keys of one value over time, sorted by time; the curve of a key leads to the next key.
template <class V>
struct SkeletonKey {
  float time = 0;
  V value{};
  SkeletonCurve curve;
};

// Keys of one bone: rotate and translate keys add to the setup pose, scale keys multiply it.
struct BoneTimeline {
  int bone = 0;
  std::vector<SkeletonKey<float>> rotate;
  std::vector<SkeletonKey<Vector2>> translate;
  std::vector<SkeletonKey<Vector2>> scale;
};

// Keys of one slot: which attachment it shows (-1: none; always stepped) and its colour with alpha.
struct SlotTimeline {
  int slot = 0;
  std::vector<SkeletonKey<int>> attachment;
  std::vector<SkeletonKey<Color>> color;
};

// A named moment of an animation.
struct SkeletonEventKey {
  float time = 0;
  std::string name;
};

// A named animation. Its length is `duration` when the data gives one, else its last key or event.
struct AnimationData {
  std::string name;
  float duration = 0;
  std::vector<BoneTimeline> bones;
  std::vector<SlotTimeline> slots;
  std::vector<SkeletonEventKey> events;  // sorted by time
};

// The loaded form of one skeleton file. Immutable once loaded; shared by every Skeleton showing it.
class SkeletonData {
 public:
  std::string path;  // the resource path it was loaded from
  std::vector<BoneData> bones;
  std::vector<SlotData> slots;  // in draw order, back to front
  std::vector<AnimationData> animations;
  float defaultMix = 0;  // seconds over which a switch of animation on a track blends
  struct Mix {
    std::string from, to;
    float duration = 0;
  };
  std::vector<Mix> mixes;  // blend times of particular switches, over defaultMix

  // Index of the bone / slot / animation called `name` (exact names), or -1.
  int FindBone(std::string_view name) const;
  int FindSlot(std::string_view name) const;
  const AnimationData* FindAnimation(std::string_view name) const;
  // Blend time from one animation to another.
  float MixTime(std::string_view from, std::string_view to) const;

  // A load's answer: the data, or the first fault in words ("bone \"lower\": unknown parent \"uper\"").
  struct Loaded {
    std::shared_ptr<const SkeletonData> data;
    std::string error;
    explicit operator bool() const { return data != nullptr; }
  };
  // The data at a resource path (case-insensitive, a .json text resource). Loaded once per path and kept
  // until Reset; a failure is kept too, so it is logged once (an error naming the path and the fault).
  [[nodiscard]] static Loaded Load(std::string_view resource_path);
  // Reads data from JSON text; `path` names it in faults. Pictures load through Pictures.
  [[nodiscard]] static Loaded Parse(std::string_view json_text, std::string_view path);
  // Forgets every loaded data and every warning given (tests).
  static void Reset();

  // True the first time an unknown animation `name` is asked of this data (one warning each).
  bool FirstAskForUnknown(std::string_view name) const;

 private:
  mutable std::vector<std::string> unknown_asked_;
};

// ---------------------------------------------------------------------------------------------------------
// 2. Tracks
// ---------------------------------------------------------------------------------------------------------

// One animation on a track: playing (current) or waiting (queued). Shared handles: an entry stays readable
// after it has ended (`ended` is then true).
struct TrackEntry {
  int track = 0;
  std::string animation;  // the animation's name
  bool loop = false;      // from the call that set or queued it, never from the data
  float duration = 0;     // length of one cycle
  double delay = 0;       // queued: seconds after the previous entry's end (or after queueing, on an empty track)
  double time = 0;        // seconds played since it started (grows past duration; the pose holds its end)
  bool started = false;   // start was reported
  bool ended = false;     // end was reported (replaced or cleared)
  int completions = 0;    // natural ends of cycles so far
  const AnimationData* data = nullptr;  // the animation in the skeleton's data (valid while it shows that data)

  // Time inside the current cycle, in [0, duration] (a finished one-shot reads its duration).
  double AnimationTime() const;
  // True once a one-shot has played to its end (it stays current, holding its last pose).
  bool IsComplete() const { return !loop && time + 1e-6 >= duration; }
};

// ---------------------------------------------------------------------------------------------------------
// 3. Skeleton
// ---------------------------------------------------------------------------------------------------------

// What Initialize does with a skeleton that is already built.
enum class Rebuild {
  IfNeeded,  // build the pose only when it has not been built for the current data
  Always,    // rebuild the pose from the setup pose (tracks, entries and subscriptions stay)
};

// The skeleton component: shows SkeletonData at its object's place in the world (the object's transform,
// its parents' scales and a negative x scale for mirroring included) and plays animations on tracks 0..7.
class Skeleton : public WorldRenderer {
 public:
  static constexpr int kTrackCount = 8;

  using EntryHandler = std::function<void(const TrackEntry& entry)>;
  using EventHandler = std::function<void(const TrackEntry& entry, std::string_view event)>;

  Skeleton();
  ~Skeleton() override;

  std::string_view TypeName() const override { return "Skeleton"; }

  // Data by resource path. Assigning loads it at once (a failure is logged; the skeleton then shows nothing
  // and every call answers none). Clears the tracks when the data changes.
  bool SetDataPath(std::string_view resource_path);
  // Shows data made elsewhere (SkeletonData::Parse; tests, tools and benchmarks). Null shows nothing.
  bool SetData(std::shared_ptr<const SkeletonData> data);
  const std::string& dataPath() const { return data_path_; }
  const SkeletonData* data() const { return data_.get(); }
  bool valid() const { return data_ != nullptr; }

  // Builds the pose (see Rebuild). False without valid data.
  bool Initialize(Rebuild rebuild = Rebuild::IfNeeded);

  // Starts `name` on `track` now, replacing the current entry (end is reported for it, never complete)
  // and dropping whatever was queued there. Answers the new entry; none when refused.
  std::shared_ptr<const TrackEntry> SetAnimation(int track, std::string_view name, bool loop);
  // Queues `name` to start when the track's last entry ends (a one-shot at its end, a loop at the end of its
  // current cycle) plus `delay`, or after `delay` on an empty track. Answers the entry; none when refused.
  std::shared_ptr<const TrackEntry> QueueAnimation(int track, std::string_view name, bool loop, double delay = 0);
  // Ends the track's current and queued entries (end for each; no complete). From then on the lower tracks
  // (or the setup pose) show what this track keyed.
  void ClearTrack(int track);
  void ClearTracks();
  // The track's current entry (a finished one-shot included), or none.
  std::shared_ptr<const TrackEntry> CurrentEntry(int track) const;
  // The name of the track's current animation, or none.
  std::optional<std::string> CurrentAnimation(int track) const;

  // Multiplies the game time the skeleton plays by; refused (false, a warning) when negative or not finite.
  double timeScale() const { return time_scale_; }
  bool SetTimeScale(double scale);

  // Moves every track on by `seconds` of game time (before timeScale), fires callbacks and makes the pose.
  // The engine's PostLateUpdate hook calls this once per frame; tests and tools may call it directly.
  void Advance(double seconds);

  // Subscriptions; each answers an id for RemoveListener. With an owner, the handler is dropped once the
  // owner component is destroyed.
  int AddStartListener(EntryHandler handler, const Behaviour* owner = nullptr);
  int AddCompleteListener(EntryHandler handler, const Behaviour* owner = nullptr);
  int AddEndListener(EntryHandler handler, const Behaviour* owner = nullptr);
  int AddEventListener(EventHandler handler, const Behaviour* owner = nullptr);
  // Removes one subscription (false when there is no such id).
  bool RemoveListener(int id);
  // Live subscriptions (tests).
  int ListenerCount() const;

  // The pose: world placement of a bone in the skeleton's own space (before the object's transform).
  struct BonePose {
    float a = 1, b = 0, c = 0, d = 1;  // x axis (a, c), y axis (b, d)
    float x = 0, y = 0;
  };
  // A bone's origin and the tip of its length in world space; none for an unknown bone or no data.
  std::optional<Vector3> BoneWorldPosition(std::string_view bone) const;
  std::optional<Vector3> BoneTipWorldPosition(std::string_view bone) const;
  // The attachment a slot shows now ("" for none) and its colour; none for an unknown slot.
  std::optional<std::string> SlotAttachment(std::string_view slot) const;
  std::optional<Color> SlotColor(std::string_view slot) const;

  // World renderer.
  std::string_view worldKind() const override { return "skeleton"; }
  bool HasSomethingToDraw() const override { return data_ != nullptr && !slots_.empty(); }
  void DrawWorld(RenderSystem& system, const Camera& camera) const override;
  Bounds bounds() const override;
  std::string pictureName() const override { return data_path_; }

  // Lifecycle: advancing follows the component's enabled state.
  void OnEnable() override;
  void OnDisable() override;

 private:
  struct Local {
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
  };
  struct SlotState {
    int attachment = -1;
    Color color{1, 1, 1, 1};
  };
  struct Track {
    std::shared_ptr<TrackEntry> current;
    std::vector<std::shared_ptr<TrackEntry>> queue;
    // The entry the current one blends from, with the blend's progress.
    std::shared_ptr<TrackEntry> from;
    double mix_time = 0, mix_duration = 0;
    bool fresh = false;       // current has not fired its time-0 events yet
    bool hold = false;        // current was set outside an advance: the next one shows its time 0
    double clock = 0;         // seconds the track has advanced
    double queue_start = -1;  // track clock at which the first queued entry starts; -1 while unknown
  };
  struct Listener {
    int id = 0;
    int kind = 0;
    EntryHandler entry;
    EventHandler event;
    bool bound = false;
    Ref<Behaviour> owner;
  };

  bool CheckTrack(int track, std::string_view what) const;
  const AnimationData* Animation(std::string_view name, std::string_view what) const;
  std::shared_ptr<TrackEntry> MakeEntry(int track, const AnimationData& animation, bool loop) const;
  void StartEntry(int track, std::shared_ptr<TrackEntry> entry, double carried);
  void AdvanceTrack(int track, double dt);
  void AdvanceEntry(int track, double dt, bool from_start);
  int AddListener(int kind, EntryHandler entry, EventHandler event, const Behaviour* owner);
  void Notify(int kind, const TrackEntry& entry, std::string_view event = {});
  void FireEvents(int track, const TrackEntry& entry, const AnimationData& animation, double from, double to,
                  bool include_from);
  void SetupPose();
  void ApplyAnimation(const AnimationData& animation, double time, std::vector<Local>& locals,
                      std::vector<SlotState>& slots, std::vector<std::uint8_t>* keyed) const;
  void MakePose();
  void WorldBones();
  void ObjectAxes(float& a, float& b, float& c, float& d, float& x, float& y, float& z) const;

  std::string data_path_;
  std::shared_ptr<const SkeletonData> data_;
  std::shared_ptr<const SkeletonData> built_for_;
  std::array<Track, kTrackCount> tracks_;
  std::vector<Local> locals_;
  std::vector<BonePose> world_;
  std::vector<SlotState> slots_;
  std::vector<Local> scratch_from_, scratch_to_;
  std::vector<SlotState> scratch_slots_;
  std::vector<std::uint8_t> keyed_;
  // What the pose was last made from, per track (times and blend as bits): a pose made from the same
  // again is the same, so a held or finished animation costs nothing.
  struct PoseInput {
    const AnimationData* to = nullptr;
    const AnimationData* from = nullptr;
    std::uint64_t to_time = 0, from_time = 0;
    std::uint32_t alpha = 0;
    bool operator==(const PoseInput&) const = default;
  };
  std::array<PoseInput, kTrackCount> pose_input_{};
  bool pose_valid_ = false;
  // The locals each bone's world pose was last worked out from, and the bones that moved in this pass:
  // a bone whose own local and parent are as they were keeps its world pose.
  std::vector<Local> world_from_;
  std::vector<std::uint8_t> bone_moved_;
  struct Turn {
    float cos = 1, sin = 0;
  };
  std::vector<Turn> bone_turn_;  // cos and sin of each bone's rotation in `world_from_`
  bool world_valid_ = false;
  double time_scale_ = 1;
  std::vector<Listener> listeners_;
  int next_listener_ = 1;
  int dispatch_depth_ = 0;  // dispatches running (removed listeners are compacted when none is)
  int call_depth_ = 0;      // SetAnimation calls nested through handlers
  bool advancing_ = false;  // inside Advance
  int hook_ = 0;
  Engine* hook_engine_ = nullptr;
};

}  // namespace lumo
