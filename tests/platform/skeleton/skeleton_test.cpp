// Skeletons: the data format and its faults, the pose, and tracks with their callbacks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/skeleton.h"

namespace lumo {
namespace {

// Checks skeletons from their data files to the drawn picture, running everything inside a fresh
// engine with emptied caches. A test makes a skeleton from a data path, sets or queues animations
// on its tracks, then moves time on, either directly with Advance or by whole engine frames with
// Run. Results are read back as bone positions, slot states, recorded callbacks, captured pixels
// or counted log entries. The log, resource roots and caches are shared static state, so set-up
// resets them before the engine is built and tear-down drops the engine before it empties them.
class SkeletonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::Reset();
    Log::SetStderr(false);
    // The fixtures root is listed ahead of the source and built assets, so one test class can load
    // both the rigs made for testing and the shipped skeletons.
    Resources::SetRoots({std::string(LUMO_SOURCE_DIR) + "/tests/fixtures", std::string(LUMO_SOURCE_DIR) + "/assets",
                         std::string(LUMO_BINARY_DIR) + "/assets"});
    // The caches must be empty at the start: a load error is reported once per data, so data
    // remembered from another test would swallow the error that this one counts.
    SkeletonData::Reset();
    Pictures::Reset();
    engine = std::make_unique<Engine>();
  }
  void TearDown() override {
    // The engine goes before the caches, so its skeletons are gone by the time the data and
    // pictures they use are dropped.
    engine.reset();
    SkeletonData::Reset();
    Pictures::Reset();
    Resources::Reset();
  }

  // Relies on the engine from SetUp. Setting the path loads the data at once: the tests count load
  // errors and read slots right after this call, without running a frame.
  Skeleton* Make(const char* path, const char* name = "Rig") {
    GameObject* object = GameObject::Create(name);
    Skeleton* s = object->AddComponent<Skeleton>();
    s->SetDataPath(path);
    return s;
  }

 public:
  // Runs frames of `dt` seconds (the table's scripts call it).
  void Run(int frames, double dt) {
    for (int i = 0; i < frames; ++i) engine->Step(dt);
  }

 protected:
  // Searches the whole log since its last reset, not just the newest entries. The match is a plain
  // substring, and an empty text matches each entry of the type, because find returns position 0
  // for it.
  static int Count(LogType type, const std::string& text) {
    int n = 0;
    for (const LogEntry& e : Log::Since(0))
      if (e.type == type && e.text.find(text) != std::string::npos) ++n;
    return n;
  }

  std::unique_ptr<Engine> engine;
};

// ---------------------------------------------------------------------------------------------------------
// Format
// ---------------------------------------------------------------------------------------------------------

TEST_F(SkeletonTest, DamagedDataIsOneErrorWithThePathAndTheFirstFaultAndDrawsNothing) {
  // Each row pairs a damaged file with a part of the message it must cause. The fragments name the
  // bone, slot or animation at fault, so a vague error would fail the row.
  struct Case {
    const char* file;
    const char* fault;
  } cases[] = {
      {"NotJson", "not JSON"},
      {"NotAnObject", "skeleton: expected an object"},
      {"NoVersion", "missing \"version\""},
      {"WrongVersion", "unsupported version 2"},
      {"UnknownParent", "bone \"lower\": unknown parent \"uper\""},
      {"Cycle", "bone \"a\": its parents make a cycle"},
      {"SlotOnNoBone", "slot \"arm\": on no bone"},
      {"SlotOnUnknownBone", "slot \"arm\": unknown bone \"elbow\""},
      {"UnknownAttachment", "slot \"arm\": unknown attachment \"hand\""},
      {"KeysOutOfOrder", "animation \"Wave\" bone \"upper\" rotate: key times out of order (0.4 after 0.8)"},
      {"UnknownCurve", "unknown curve \"Wobbly\""},
      {"EventAfterEnd", "lies after its duration 0.5"},
      {"HugeNumber", "bone \"root\": \"x\" is not finite or beyond 1e9"},
      {"Overflow", "not JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Clearing the log per row makes the count of one below apply to this file alone.
    Log::Reset();
    Log::SetStderr(false);
    const std::string path = std::string("Skeletons/") + c.file;
    Skeleton* s = Make(path.c_str());
    // A second skeleton on the same damaged path must not report the fault again, yet must be just
    // as empty as the first.
    Skeleton* again = Make(path.c_str());
    // Stops the test unless there is exactly one error, which also makes the back() on the next
    // line valid.
    ASSERT_EQ(Count(LogType::Error, ""), 1);
    const std::string error = Log::Since(0).back().text;
    EXPECT_NE(error.find("\"" + path + "\""), std::string::npos) << error;
    EXPECT_NE(error.find(c.fault), std::string::npos) << error;
    // Calls on a skeleton without data must answer with null or nullopt instead of failing, both
    // for the one that met the fault and for the one that came after it.
    for (Skeleton* k : {s, again}) {
      EXPECT_FALSE(k->valid());
      EXPECT_FALSE(k->HasSomethingToDraw());
      EXPECT_EQ(k->SetAnimation(0, "Wave", true), nullptr);
      EXPECT_EQ(k->QueueAnimation(0, "Wave", true, 0), nullptr);
      EXPECT_EQ(k->CurrentAnimation(0), std::nullopt);
      EXPECT_EQ(k->BoneWorldPosition("root"), std::nullopt);
    }
    Run(2, 0.1);  // advancing data-less skeletons is harmless
  }
}

TEST_F(SkeletonTest, MissingDataIsOneErrorWithThePath) {
  Skeleton* a = Make("Skeletons/Nobody");
  // The same path in lower case. Only one error is expected for the two, with the first spelling
  // in it, so a difference in case must not count as different data.
  Make("skeletons/nobody");
  EXPECT_EQ(Count(LogType::Error, "Skeleton data \"Skeletons/Nobody\" is missing"), 1);
  EXPECT_EQ(Count(LogType::Error, ""), 1);
  EXPECT_FALSE(a->valid());
  // Bounds can be asked for without data and have no width.
  EXPECT_EQ(a->bounds().size.x, 0);
}

// Pins the names, lengths and events that shipped animations must keep. A renamed animation or a
// changed duration in the assets fails here.
TEST_F(SkeletonTest, ShippedSkeletonsLoadWithTheirAnimations) {
  struct Row {
    const char* path;
    const char* animation;
    float duration;
    const char* event;  // "" for none
  } rows[] = {
      {"Skeletons/Lumo", "Idle1", 2.0f, ""},       {"Skeletons/Lumo", "Walk", 0.6f, ""},
      {"Skeletons/Lumo", "SayCycle", 0.8f, ""},    {"Skeletons/Lumo", "Happy", 1.2f, "Hop"},
      {"Skeletons/TestArm", "Wave", 1.6f, "Tick"}, {"Skeletons/TestArm", "Bend", 0.5f, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.path) + " " + r.animation);
    auto loaded = SkeletonData::Load(r.path);
    // Ends the test with the loader's own error text, before loaded.data is used below.
    ASSERT_TRUE(loaded) << loaded.error;
    const AnimationData* a = loaded.data->FindAnimation(r.animation);
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->duration, r.duration);
    // Tests the first character, so a row without an event name skips the check; it does not
    // assert that the animation has no events.
    if (*r.event) {
      ASSERT_EQ(a->events.size(), 1u);
      EXPECT_EQ(a->events[0].name, r.event);
    }
  }
  auto arm = SkeletonData::Load("Skeletons/TestArm");
  EXPECT_FLOAT_EQ(arm.data->bones[arm.data->FindBone("upper")].length, 1.5f);
  EXPECT_FLOAT_EQ(arm.data->bones[arm.data->FindBone("lower")].length, 1.2f);
  // Every part picture of the shipped skeletons exists.
  for (const char* path : {"Skeletons/Lumo", "Skeletons/TestArm"})
    for (const SlotData& slot : SkeletonData::Load(path).data->slots)
      for (const AttachmentData& a : slot.attachments) {
        SCOPED_TRACE(a.picture);
        // A picture that could not be found is stood in for by a placeholder, so a non-null sprite
        // alone would prove nothing.
        EXPECT_FALSE(Pictures::IsPlaceholder(a.sprite.get()));
      }
  // Covers the whole test, so loading the shipped data must not warn about anything either.
  EXPECT_EQ(Count(LogType::Warning, ""), 0);
}

// ---------------------------------------------------------------------------------------------------------
// Pose
// ---------------------------------------------------------------------------------------------------------

// The arm's tip for an upper bone turned by `degrees` with the lower bone straight.
Vector3 Tip(float degrees, float scale = 1, Vector3 at = {}) {
  // Degrees to radians for cos and sin. The reach of 2.7 below is the upper bone's 1.5 plus the
  // lower bone's 1.2; at 45 degrees the tip is at about (1.909, 1.909).
  const float r = degrees * 3.14159265f / 180.0f;
  return Vector3(at.x + 2.7f * scale * std::cos(r), at.y + 2.7f * scale * std::sin(r), at.z);
}

// Compares x and y only; a difference in z goes unnoticed. The tolerance of 0.001 units absorbs
// float rounding in the sines.
void ExpectNear(Vector3 got, Vector3 want) {
  EXPECT_NEAR(got.x, want.x, 1e-3f);
  EXPECT_NEAR(got.y, want.y, 1e-3f);
}

// The rows turn the upper bone from 0 to 90 degrees within one second. Linear at 0.25 gives 90 x
// 0.25 = 22.5, Eased at 0.5 gives 90 x 0.25 = 22.5 and at 0.25 gives 90 x 0.0625 = 5.625. Stepped
// still shows 0 at 0.99 and jumps at 1.0.
TEST_F(SkeletonTest, TheArmsTipFollowsEachCurveKind) {
  struct Row {
    const char* animation;
    double time;
    float degrees;
  } rows[] = {
      {"Linear", 0.25, 22.5f}, {"Linear", 0.5, 45.0f},  {"Linear", 1.0, 90.0f},
      {"Stepped", 0.5, 0.0f},  {"Stepped", 0.99, 0.0f}, {"Stepped", 1.0, 90.0f},
      {"Bezier", 0.5, 45.0f},  {"Bezier", 0.1, 0.0f},    // an ease-in-out handle pair starts slowly
      {"Eased", 0.5, 22.5f},   {"Eased", 0.25, 5.625f},  // InQuad: t squared
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.animation) + " at " + std::to_string(r.time));
    Skeleton* s = Make("Skeletons/Rig");
    ASSERT_NE(s->SetAnimation(0, r.animation, false), nullptr);
    s->Advance(0);  // shows time 0
    // A new entry's first advance is spent on time 0, so this second one lands exactly on the
    // row's time.
    s->Advance(r.time);
    const Vector3 tip = *s->BoneTipWorldPosition("lower");
    // Comparing doubles with == is sound here, because both sides come from the same literal 0.1.
    // This row has no exact angle to expect, only a range.
    if (std::string(r.animation) == "Bezier" && r.time == 0.1) {
      // With the lower bone straight and the root at the origin, the direction to the tip is the
      // upper bone's angle.
      const float degrees = std::atan2(tip.y, tip.x) * 180.0f / 3.14159265f;
      EXPECT_LT(degrees, 9.0f * 0.5f);  // well below the linear 9 degrees
      EXPECT_GT(degrees, 0.0f);
    } else {
      ExpectNear(tip, Tip(r.degrees));
    }
    Object::DestroyImmediate(s->gameObject());
  }
}

TEST_F(SkeletonTest, ThePoseFollowsTheObjectScaledMirroredAndNested) {
  // x50 under x0.015 is x0.75; a negative x scale mirrors; both also move the drawn box.
  GameObject* holder = GameObject::Create("Holder");
  holder->transform()->SetLocalScale(Vector3(0.015f, 0.015f, 1));
  holder->transform()->SetPosition(Vector3(1, 2, 0));
  Skeleton* big = Make("Skeletons/Rig", "Big");
  // KeepLocal leaves the local scale and position as they are, so the holder's 0.015 multiplies
  // the 50 set next and the arm starts at the holder's (1, 2).
  big->transform()->SetParent(holder->transform(), ParentMode::KeepLocal);
  big->transform()->SetLocalScale(Vector3(50, 50, 1));
  Skeleton* mirrored = Make("Skeletons/Rig", "Mirrored");
  mirrored->transform()->SetLocalScale(Vector3(-1, 1, 1));
  Skeleton* plain_one = Make("Skeletons/Rig", "Plain");
  for (Skeleton* s : {big, mirrored, plain_one}) {
    s->SetAnimation(0, "Linear", false);
    s->Advance(0);
    s->Advance(0.5);
  }
  // The reach becomes 2.7 x 0.75 = 2.025, measured from the holder's position.
  ExpectNear(*big->BoneTipWorldPosition("lower"), Tip(45, 0.75f, Vector3(1, 2, 0)));
  const Vector3 plain = Tip(45);
  ExpectNear(*mirrored->BoneTipWorldPosition("lower"), Vector3(-plain.x, plain.y, 0));
  const Bounds box = mirrored->bounds();
  const Bounds plain_box = plain_one->bounds();
  // Mirroring swaps the sides: the left edge of the mirrored box is the negated right edge of the
  // plain one, and the other way round.
  EXPECT_NEAR(box.min().x, -plain_box.max().x, 1e-4f);
  EXPECT_NEAR(box.max().x, -plain_box.min().x, 1e-4f);
  // The bar reaches 0.1 to either side of the bone. Turned by 45 degrees, its lower end corner
  // lies 0.1 x sin 45 = 0.071 to the right of the tip, so the box ends at about 1.980.
  EXPECT_NEAR(plain_box.max().x, plain.x + 0.1f * std::sin(45 * 3.14159265f / 180), 1e-3f);
  EXPECT_NEAR(big->bounds().size.y, plain_box.size.y * 0.75f, 1e-3f);
}

TEST_F(SkeletonTest, SlotsSwitchAttachmentsAndFadeByTheirKeys) {
  Skeleton* s = Make("Skeletons/Rig");
  // Before any animation is set, the slots show the data's own set-up: a closed mouth and an empty
  // hand.
  EXPECT_EQ(s->SlotAttachment("mouth"), "closed");
  EXPECT_EQ(s->SlotAttachment("hand"), "");
  s->SetAnimation(0, "Talk", true);
  s->Advance(0);
  EXPECT_EQ(s->SlotAttachment("mouth"), "open");
  EXPECT_EQ(s->SlotAttachment("hand"), "car");
  // Time is now 0.4; the next advance by 0.3 makes it 0.7, where the hand has let go of its
  // attachment.
  s->Advance(0.4);
  EXPECT_EQ(s->SlotAttachment("mouth"), "closed");
  EXPECT_NEAR(s->SlotColor("upper")->a, 0.5f, 1e-3f);
  s->Advance(0.3);
  EXPECT_EQ(s->SlotAttachment("hand"), "");
  // Eight pages on one slot, one per second.
  s->SetAnimation(0, "Pages", false);
  s->Advance(0);
  // Page n is checked at time n - 1, as the advance comes after the check. The loop leaves the
  // animation at 8 seconds, past the start of the last page.
  for (int page = 1; page <= 8; ++page) {
    EXPECT_EQ(s->SlotAttachment("page"), std::to_string(page));
    s->Advance(1);
  }
  EXPECT_EQ(s->SlotAttachment("page"), "8");  // a finished one-shot holds its last pose
}

TEST_F(SkeletonTest, DrawingShowsThePartsWhereThePoseSaysAndNothingWithoutData) {
  RenderSystem system(*engine, RendererOptions{RenderOutput::Offscreen, 200, 200});
  system.SetSchedule(RenderSchedule::OnRequest);
  GameObject* camera_object = GameObject::Create("Main Camera");
  camera_object->SetTag("MainCamera");
  camera_object->transform()->SetPosition(Vector3(0, 0, -10));
  Camera* camera = camera_object->AddComponent<Camera>();
  camera->orthographicSize = 3;  // 200 px for 6 units
  camera->backgroundColor = Color(0, 0, 0, 1);
  Skeleton* s = Make("Skeletons/Rig");
  Make("Skeletons/Nobody", "Missing");
  s->SetAnimation(0, "Linear", false);
  Skeleton* mirrored = Make("Skeletons/Rig", "Mirrored");
  mirrored->transform()->SetPosition(Vector3(0, -1.5f, 0));
  mirrored->transform()->SetLocalScale(Vector3(-1, 1, 1));
  // A frame of zero length applies the animation at time 0, so the arm lies flat along x when it
  // is drawn.
  Run(1, 0.0);
  system.RenderFrame();
  auto frame = system.renderer().CaptureFrame();
  auto pixel = [&](Vector3 world) {
    const Vector3 p = camera->WorldToScreenPoint(world);
    // The screen point and the captured picture count y from opposite ends, hence the flip: in a
    // picture 200 high, y 100 is read from row 99.
    return frame->GetPixel32(static_cast<int>(p.x), frame->height() - 1 - static_cast<int>(p.y));
  };
  // The probed points are the middles of the bars: 0.75 is half of the upper 1.5, and 2.1 is 1.5
  // plus half of the lower 1.2.
  EXPECT_EQ(pixel(Vector3(0.75f, 0, 0)).b, 0xE0);       // upper bar, blue
  EXPECT_EQ(pixel(Vector3(2.1f, 0, 0)).r, 0xFF);        // lower bar, yellow
  EXPECT_EQ(pixel(Vector3(0.75f, 0.6f, 0)).b, 0);       // nothing above the arm
  EXPECT_EQ(pixel(Vector3(-0.75f, -1.5f, 0)).b, 0xE0);  // mirrored: the arm points the other way
  EXPECT_EQ(pixel(Vector3(-2.1f, -1.5f, 0)).r, 0xFF);
  EXPECT_EQ(pixel(Vector3(0.75f, -1.5f, 0)).b, 0);
  ASSERT_EQ(system.lastDrawnWorld().size(), 2u);  // the skeleton without data is not drawn
  EXPECT_EQ(system.lastDrawnWorld()[0]->worldKind(), "skeleton");
  EXPECT_EQ(system.lastDrawnWorld()[0]->pictureName(), "Skeletons/Rig");
}

// ---------------------------------------------------------------------------------------------------------
// Tracks
// ---------------------------------------------------------------------------------------------------------

// Writes every callback of a skeleton as a line: "start Shot", "complete Shot", "end Shot", "event Shot Mid".
struct Recorder {
  std::vector<std::string> lines;
  // The callbacks hold a pointer to this recorder, so it must stay in place and alive for as long
  // as the skeleton may still call them.
  void Listen(Skeleton& s, const Behaviour* owner = nullptr) {
    s.AddStartListener([this](const TrackEntry& e) { lines.push_back("start " + e.animation); }, owner);
    s.AddCompleteListener([this](const TrackEntry& e) { lines.push_back("complete " + e.animation); }, owner);
    s.AddEndListener([this](const TrackEntry& e) { lines.push_back("end " + e.animation); }, owner);
    s.AddEventListener(
        [this](const TrackEntry& e, std::string_view name) {
          // The name arrives as a view, so it is copied into a string before it is joined and
          // kept.
          lines.push_back("event " + e.animation + " " + std::string(name));
        },
        owner);
  }
};

using Lines = std::vector<std::string>;

TEST_F(SkeletonTest, TracksSetQueueCompleteAndEndAsTheCallsSay) {
  // Frames of 0.125 s through the engine's hook; the script runs before the first frame.
  struct Case {
    const char* name;
    // The script gets the fixture as SkeletonTest&. Through that base type a lambda in a test body
    // can reach public members such as Run, but not the protected ones.
    std::function<void(Skeleton&, SkeletonTest&)> script;
    // Frames to run after the script returns; those the script runs itself come on top.
    int frames;
    Lines expected;
    const char* current_after;  // "" for none
  } cases[] = {
      {"a one-shot completes once and stays current",
       [](Skeleton& s, SkeletonTest&) { s.SetAnimation(0, "Shot", false); },
       8,
       {"start Shot", "event Shot Mid", "event Shot End", "complete Shot"},
       "Shot"},
      {"set replaces: end, never complete",
       [](Skeleton& s, SkeletonTest& t) {
         s.SetAnimation(0, "Shot", false);
         // The first of these frames shows time 0, so Shot gets to 0.125 s only, which is before
         // its Mid event; the expected lines therefore hold no event.
         t.Run(2, 0.125);
         s.SetAnimation(0, "Short", false);
       },
       0,
       {"start Shot", "end Shot", "start Short"},
       "Short"},
      {"set drops what was queued",
       [](Skeleton& s, SkeletonTest&) {
         s.SetAnimation(0, "Shot", false);
         // This entry never starts, yet the list expects "end Short" for it, after "start Close":
         // a dropped entry is ended too, without a start or a complete.
         s.QueueAnimation(0, "Short", false, 0);
         s.SetAnimation(0, "Close", false);
       },
       8,
       {"start Shot", "end Shot", "start Close", "end Short", "complete Close"},
       "Close"},
      {"queue after a one-shot starts at its end",
       [](Skeleton& s, SkeletonTest&) {
         s.SetAnimation(0, "Short", false);
         s.QueueAnimation(0, "Close", false, 0);
       },
       3,
       {"start Short", "complete Short", "end Short", "start Close"},
       "Close"},
      {"queue after a loop starts at its cycle's end, after the delay",
       [](Skeleton& s, SkeletonTest& t) {
         s.SetAnimation(0, "Short", true);
         t.Run(1, 0.125);
         // The delay counts from the end of the running cycle. Short goes on looping during the
         // 0.25 s, which is why it completes a second time before Close takes over.
         s.QueueAnimation(0, "Close", false, 0.25);
       },
       4,
       {"start Short", "complete Short", "complete Short", "end Short", "start Close"},
       "Close"},
      {"queue on an empty track waits its delay",
       [](Skeleton& s, SkeletonTest& t) {
         // With nothing to wait for, the delay runs from the call: the frame below brings 0.125 s,
         // and the one after the script makes it 0.25 and starts Short.
         s.QueueAnimation(0, "Short", false, 0.25);
         t.Run(1, 0.125);
         EXPECT_EQ(s.CurrentAnimation(0), std::nullopt);
       },
       1,
       {"start Short"},
       "Short"},
      {"a loop completes each cycle with its events in order",
       [](Skeleton& s, SkeletonTest&) { s.SetAnimation(0, "Loop", true); },
       65,
       {"start Loop", "event Loop OnStart", "event Loop OnStop", "complete Loop", "event Loop OnStart",
        "event Loop OnStop", "complete Loop"},
       "Loop"},
      {"a long one-shot sends its eight events in order, then completes",
       [](Skeleton& s, SkeletonTest&) { s.SetAnimation(0, "Finale", false); },
       100,
       {"start Finale", "event Finale E1", "event Finale E2", "event Finale E3", "event Finale E4", "event Finale E5",
        "event Finale E6", "event Finale E7", "event Finale E8", "complete Finale"},
       "Finale"},
      {"clear ends current and queued, no complete",
       [](Skeleton& s, SkeletonTest& t) {
         s.SetAnimation(0, "Shot", false);
         s.QueueAnimation(0, "Short", false, 0);
         t.Run(1, 0.125);
         // Both the running and the waiting entry get their end, in that order, and the four
         // frames afterwards must add nothing.
         s.ClearTrack(0);
       },
       4,
       {"start Shot", "end Shot", "end Short"},
       ""},
      {"a chain run from complete",
       [](Skeleton& s, SkeletonTest&) {
         // Sets the next animation from inside the dispatch that reports the last one. After
         // CookingSalt the choice falls through to Cooking, so the chain goes round; eleven frames
         // hold five completions.
         s.AddCompleteListener([&s](const TrackEntry& e) {
           const std::string next = e.animation == "Cooking"         ? "CookingEat"
                                    : e.animation == "CookingEat"    ? "CookingPepper"
                                    : e.animation == "CookingPepper" ? "CookingSalt"
                                                                     : "Cooking";
           s.SetAnimation(0, next, false);
           EXPECT_EQ(s.CurrentAnimation(0), next);  // calls from callbacks act at once
         });
         s.SetAnimation(0, "Cooking", false);
       },
       11,
       {"start Cooking", "complete Cooking", "end Cooking", "start CookingEat", "complete CookingEat", "end CookingEat",
        "start CookingPepper", "complete CookingPepper", "end CookingPepper", "start CookingSalt",
        "complete CookingSalt", "end CookingSalt", "start Cooking", "complete Cooking", "end Cooking",
        "start CookingEat"},
       "CookingEat"},
      {"a zero-length loop completes once per frame",
       [](Skeleton& s, SkeletonTest&) { s.SetAnimation(0, "Zero", true); },
       3,
       {"start Zero", "complete Zero", "complete Zero", "complete Zero"},
       "Zero"},
      {"a zero-length one-shot chained to itself completes once per frame and never hangs",
       [](Skeleton& s, SkeletonTest&) {
         // Each completion starts the same zero-length animation again. The new entry must wait
         // for the next frame to complete, otherwise a single frame would loop without end.
         s.AddCompleteListener([&s](const TrackEntry&) { s.SetAnimation(0, "Zero", false); });
         s.SetAnimation(0, "Zero", false);
       },
       2,
       {"start Zero", "complete Zero", "end Zero", "start Zero", "complete Zero", "end Zero", "start Zero"},
       "Zero"},
      {"time scale 0 stops, 2 doubles",
       [](Skeleton& s, SkeletonTest& t) {
         s.SetAnimation(0, "Shot", false);
         ASSERT_TRUE(s.SetTimeScale(0));
         t.Run(10, 0.125);
         // Ten frames at scale 0 add no time, so no event can have been sent yet.
         EXPECT_EQ(s.CurrentEntry(0)->time, 0);
         // The two remaining frames count double, 2 x 0.125 x 2 = 0.5 s, which is enough for Shot
         // to send both events and complete.
         ASSERT_TRUE(s.SetTimeScale(2));
       },
       2,
       {"start Shot", "event Shot Mid", "event Shot End", "complete Shot"},
       "Shot"},
      {"unknown names leave the track as it was",
       [](Skeleton& s, SkeletonTest&) {
         s.SetAnimation(0, "Shot", true);
         // A refused call must leave Shot running and send no callback, so "start Shot" stays the
         // only line.
         EXPECT_EQ(s.SetAnimation(0, "Nope", false), nullptr);
         EXPECT_EQ(s.QueueAnimation(0, "Nope", false, 0), nullptr);
       },
       1,
       {"start Shot"},
       "Shot"},
      {"bad tracks, delays and time scales are refused",
       [](Skeleton& s, SkeletonTest&) {
         EXPECT_EQ(s.SetAnimation(8, "Shot", false), nullptr);
         EXPECT_EQ(s.SetAnimation(-1, "Shot", false), nullptr);
         EXPECT_EQ(s.QueueAnimation(0, "Shot", false, -1), nullptr);
         // NaN passes a plain "less than zero" test, because every ordered comparison with it is
         // false, so it needs a case of its own beside -1.
         EXPECT_EQ(s.QueueAnimation(0, "Shot", false, std::nan("")), nullptr);
         EXPECT_FALSE(s.SetTimeScale(-1));
         EXPECT_FALSE(s.SetTimeScale(INFINITY));
         EXPECT_EQ(s.timeScale(), 1);
         // Absurd frames leave the pose finite.
         s.SetAnimation(0, "Loop", true);
         ASSERT_TRUE(s.SetTimeScale(1e300));
         s.Advance(0);
         // The scaled step is 1e300 x 1e300, which overflows a double to infinity. The list
         // expects one round of events and one completion from it, not one for each cycle that
         // would fit.
         s.Advance(1e300);
         s.Advance(std::nan(""));
         EXPECT_TRUE(std::isfinite(s.BoneTipWorldPosition("lower")->x));
         s.SetTimeScale(1);
         s.ClearTrack(0);
       },
       1,
       {"start Loop", "event Loop OnStart", "event Loop OnStop", "complete Loop", "end Loop"},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Skeleton* s = Make("Skeletons/Rig");
    Recorder r;
    r.Listen(*s);
    c.script(*s, *this);
    Run(c.frames, 0.125);
    EXPECT_EQ(r.lines, c.expected);
    // Rows that end on an empty track have an empty name here and are compared with nullopt
    // instead.
    if (*c.current_after)
      EXPECT_EQ(s->CurrentAnimation(0), c.current_after);
    else
      EXPECT_EQ(s->CurrentAnimation(0), std::nullopt);
    // Takes the skeleton away while its recorder still exists, and keeps it from running on
    // through the next row's frames.
    Object::DestroyImmediate(s->gameObject());
  }
  // One warning per data and name; refusals each warn.
  EXPECT_EQ(Count(LogType::Warning, "has no animation \"Nope\""), 1);
  EXPECT_EQ(Count(LogType::Warning, "on track 8 refused"), 1);
  EXPECT_EQ(Count(LogType::Warning, "time scale"), 2);
}

// Guards against a one-shot ending a frame early or late through summed rounding errors. 0.3 s is
// 18 frames of 1/60, 1.2 s is 72 and 2 s is 120.
TEST_F(SkeletonTest, OneShotsLastExactlyTheirLengthAtSixtyFrames) {
  struct Row {
    const char* animation;
    int frames;  // frames after the one that sets it
  } rows[] = {{"Exact0.3", 18}, {"Exact0.633", 38}, {"Exact1.2", 72}, {"Exact2", 120}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.animation);
    Skeleton* s = Make("Skeletons/Rig");
    int completed_at = -1;
    int frame = 0;
    s->AddCompleteListener([&](const TrackEntry&) { completed_at = frame; });
    s->SetAnimation(0, row.animation, false);
    // The listener reads the counter by reference, so it notes the frame in progress. Frame 0
    // shows time 0, which puts the end of 0.3 s at frame 18; five spare frames let a late
    // completion show up as a wrong number.
    for (frame = 0; frame <= row.frames + 5; ++frame) engine->Step(1.0 / 60);
    EXPECT_EQ(completed_at, row.frames);
    Object::DestroyImmediate(s->gameObject());
  }
}

TEST_F(SkeletonTest, HigherTracksOverrideOnlyWhatTheyKey) {
  Skeleton* s = Make("Skeletons/Rig");
  s->SetAnimation(0, "Linear", false);
  s->SetAnimation(1, "Point", false);  // keys the lower bone only
  Run(1, 0.0);
  s->Advance(0.5);
  const Vector3 elbow = *s->BoneTipWorldPosition("upper");
  // Track 1 does not key the upper bone, so track 0's 45 degrees remain; 0.785398 is 45 degrees in
  // radians and the elbow is at about (1.061, 1.061).
  ExpectNear(elbow, Vector3(1.5f * std::cos(0.785398f), 1.5f * std::sin(0.785398f), 0));  // track 0: 45 degrees
  const Vector3 tip = *s->BoneTipWorldPosition("lower");
  ExpectNear(tip, Vector3(elbow.x + 1.2f, elbow.y, 0));  // track 1: lower turned back by 45
  s->ClearTrack(1);
  // Advancing by nothing works out the pose again without moving track 0, so the lower bone goes
  // back to what track 0 says.
  s->Advance(0);
  ExpectNear(*s->BoneTipWorldPosition("lower"), Tip(45));
}

TEST_F(SkeletonTest, SwitchesBlendOverTheMixTime) {
  Skeleton* s = Make("Skeletons/Mixed");
  s->SetAnimation(0, "Stepped", false);  // upper at 0 until its end
  s->Advance(0);
  s->SetAnimation(0, "Linear", false);  // default mix 0.5 s
  s->Advance(0);
  ExpectNear(*s->BoneTipWorldPosition("lower"), Tip(0));
  s->Advance(0.25);  // half way through the blend: between 0 and Linear's 22.5
  // Linear alone would be at 90 x 0.25 = 22.5 degrees. Half of the 0.5 s mix has passed, so half
  // of the way from 0 is expected: 11.25.
  ExpectNear(*s->BoneTipWorldPosition("lower"), Tip(11.25f));
  s->Advance(0.25);
  // At 0.5 s the mix is over and nothing of the old animation may remain: Linear's full 45
  // degrees.
  ExpectNear(*s->BoneTipWorldPosition("lower"), Tip(45));
  s->SetAnimation(0, "Stepped", false);  // this switch has its own mix time of 0
  s->Advance(0);
  ExpectNear(*s->BoneTipWorldPosition("lower"), Tip(0));
}

TEST_F(SkeletonTest, APoseKeptFromFrameToFrameIsTheOneBuiltAfresh) {
  // Bones and poses that did not change are kept between frames; a rebuild works everything out again
  // from the tracks, and both must agree to the last bit: while one track moves a parent under a still
  // child, while another holds a finished one-shot, through a blend and after a track is cleared.
  Skeleton* s = Make("Skeletons/Mixed");
  s->SetAnimation(0, "Stepped", false);
  s->SetAnimation(1, "Linear", true);
  s->Advance(0);
  auto pose = [&] {
    std::vector<float> out;
    // Collects twelve floats, the x and y of the origin and the tip of three bones, so a stale
    // parent as well as a stale child shows up.
    for (const char* bone : {"root", "upper", "lower"}) {
      const Vector3 at = *s->BoneWorldPosition(bone), tip = *s->BoneTipWorldPosition(bone);
      out.insert(out.end(), {at.x, at.y, tip.x, tip.y});
    }
    return out;
  };
  // 150 frames make 2.5 s. The switch at frame 40 comes after about 0.67 s and the clearing at
  // frame 100 after about 1.67 s, so both happen with animations in progress.
  for (int frame = 0; frame < 150; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    if (frame == 40) s->SetAnimation(0, "Linear", false);  // a blend over the default mix
    if (frame == 100) s->ClearTrack(1);
    s->Advance(1.0 / 60.0);
    const std::vector<float> kept = pose();
    // The kept pose must be read before this call, which throws away what was kept and builds the
    // pose again at the same track times.
    ASSERT_TRUE(s->Initialize(Rebuild::Always));
    // Vector equality compares the floats exactly; a tolerance would hide small drift between the
    // two ways of getting the pose.
    EXPECT_EQ(kept, pose());
  }
}

TEST_F(SkeletonTest, RebuildAlwaysKeepsTracksAndSubscriptions) {
  // A prop showing "Open" still reports it after a rebuild, and its handlers still hear.
  Skeleton* s = Make("Skeletons/Rig");
  Recorder r;
  r.Listen(*s);
  s->QueueAnimation(0, "Open", false, 0);
  Run(5, 0.125);
  ASSERT_EQ(s->CurrentAnimation(0), "Open");
  EXPECT_TRUE(s->Initialize(Rebuild::Always));
  EXPECT_EQ(s->CurrentAnimation(0), "Open");
  // The four are the recorder's start, complete, end and event listeners; a rebuild must neither
  // lose nor double them.
  EXPECT_EQ(s->ListenerCount(), 4);
  ExpectNear(*s->BoneWorldPosition("upper"), Vector3(0, 1, 0));  // the pose rebuilt from the tracks
  Run(1, 0.125);
  ExpectNear(*s->BoneWorldPosition("upper"), Vector3(0, 1, 0));  // a finished one-shot holds its end
  s->QueueAnimation(0, "Close", false, 0);
  Run(1, 0.125);
  // Open had finished already, so the queued Close begins within the one frame run after it. The
  // rebuild itself adds no line, neither a second start nor a second complete.
  EXPECT_EQ(r.lines, (Lines{"start Open", "complete Open", "end Open", "start Close"}));
  EXPECT_TRUE(s->Initialize(Rebuild::IfNeeded));
}

TEST_F(SkeletonTest, HandlersAreRemovedExactlyDroppedWithTheirOwnerAndIsolated) {
  Skeleton* s = Make("Skeletons/Rig");
  GameObject* owner_object = GameObject::Create("Owner");
  Behaviour* owner = owner_object->AddComponent<Behaviour>();
  Lines heard;
  const int a = s->AddStartListener([&](const TrackEntry& e) { heard.push_back("a " + e.animation); });
  // Subscribed between two good handlers, so the later ones are heard only if the exception is
  // caught for each handler separately.
  s->AddStartListener([&](const TrackEntry&) { throw std::runtime_error("broken toy"); });
  s->AddStartListener([&](const TrackEntry& e) { heard.push_back("owned " + e.animation); }, owner);
  // Holds the id of the handler added below and doubles as a flag, so that the second dispatch
  // does not add another.
  int late = 0;
  s->AddStartListener([&](const TrackEntry& e) {
    heard.push_back("c " + e.animation);
    // Added during a dispatch: hears from the next one.
    if (!late) late = s->AddStartListener([&](const TrackEntry& e2) { heard.push_back("late " + e2.animation); });
  });
  s->SetAnimation(0, "Shot", false);
  EXPECT_EQ(heard, (Lines{"a Shot", "owned Shot", "c Shot"}));
  EXPECT_EQ(Count(LogType::Exception, "broken toy"), 1);

  EXPECT_TRUE(s->RemoveListener(a));
  EXPECT_FALSE(s->RemoveListener(a));
  // Destroying the owner is all that is done for its handler; no call removes it by id.
  Object::DestroyImmediate(owner_object);
  heard.clear();
  s->SetAnimation(0, "Short", false);
  EXPECT_EQ(heard, (Lines{"c Short", "late Short"}));
  // Left are the throwing handler, "c" and "late"; "a" was removed by its id and "owned" went with
  // its owner.
  EXPECT_EQ(s->ListenerCount(), 3);
}

}  // namespace
}  // namespace lumo
