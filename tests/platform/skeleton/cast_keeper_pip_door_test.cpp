// The shipped skeletons of the lighthouse keeper, Pip and the door: the animations the locations play exist
// with the lengths their steps wait on, and their part pictures are all there.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/app.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/skeleton.h"
#include "shipped_skeletons_fixture.h"

namespace lumo {
namespace {

class CastKeeperPipDoorTest : public ShippedSkeletonsTest {};

// The keeper's spoken lines last about 5 s at his slow pace; one talking cycle must outlast the longest, since
// each cycle's end turns him back to his idle.
constexpr float kKeeperLongestLine = 6.0f;

TEST_F(CastKeeperPipDoorTest, EachAnimationTheLocationsPlayExistsWithItsLength) {
  // min == max: the exact length a step waits on; otherwise the range the scene allows.
  struct Row {
    const char* path;
    const char* animation;
    float min, max;
  } rows[] = {
      {"Skeletons/Keeper", "Idle", 1.0f, 10.0f},       {"Skeletons/Keeper", "Idle4", 0.5f, 10.0f},
      {"Skeletons/Keeper", "SayStart1", 0.3f, 0.3f},   {"Skeletons/Keeper", "SayMiddle1", kKeeperLongestLine, 12.0f},
      {"Skeletons/Pip", "PRPlay", 2.0f, 2.0f},         {"Skeletons/Pip", "PRRedCar", 0.633f, 0.633f},
      {"Skeletons/Pip", "PRRedToGreen", 1.2f, 1.2f},   {"Skeletons/Pip", "PRGreenCarIdle", 2.0f, 2.0f},
      {"Skeletons/Pip", "PRGreenOnFloor", 1.0f, 1.0f}, {"Skeletons/Pip", "PRPlayStart", 0.1f, 2.0f},
      {"Skeletons/Pip", "PRPlayToIdle", 0.6f, 0.6f},   {"Skeletons/Pip", "PRCandyIdle2", 1.0f, 1.0f},
      {"Skeletons/Pip", "PRCandyIdle", 1.5f, 1.5f},    {"Skeletons/Pip", "PRRedCarIdle", 0.3f, 5.0f},
      {"Skeletons/Pip", "PRIdle", 0.5f, 5.0f},         {"Skeletons/Door", "Open", 0.1f, 0.6f},
      {"Skeletons/Door", "Close", 0.1f, 0.6f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.path) + " " + r.animation);
    auto loaded = SkeletonData::Load(r.path);
    ASSERT_TRUE(loaded) << loaded.error;
    const AnimationData* a = loaded.data->FindAnimation(r.animation);
    ASSERT_NE(a, nullptr);
    EXPECT_GE(a->duration, r.min - 1e-4f);
    EXPECT_LE(a->duration, r.max + 1e-4f);
  }
  for (const char* path : {"Skeletons/Keeper", "Skeletons/Pip", "Skeletons/Door"})
    for (const SlotData& slot : SkeletonData::Load(path).data->slots)
      for (const AttachmentData& a : slot.attachments) {
        SCOPED_TRACE(a.picture);
        EXPECT_FALSE(Pictures::IsPlaceholder(a.sprite.get()));
      }
  EXPECT_EQ(Log::Since(0).size(), 0u) << Log::Since(0).front().text;
}

// Pip's green-car wiggle plays over his body's track: it may key only the hands and the green car, or it
// would freeze the rest of him while it holds its end.
TEST_F(CastKeeperPipDoorTest, PipsGreenCarWiggleKeysOnlyHandsAndTheGreenCar) {
  auto pip = SkeletonData::Load("Skeletons/Pip");
  ASSERT_TRUE(pip) << pip.error;
  const AnimationData* a = pip.data->FindAnimation("PRGreenCarIdle");
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->bones.empty());
  const std::set<std::string> bones{"hand_l", "hand_r", "car_green"};
  const std::set<std::string> slots{"car_green_floor", "car_green_hand"};
  for (const BoneTimeline& t : a->bones)
    EXPECT_TRUE(bones.count(pip.data->bones[t.bone].name)) << pip.data->bones[t.bone].name;
  for (const SlotTimeline& t : a->slots)
    EXPECT_TRUE(slots.count(pip.data->slots[t.slot].name)) << pip.data->slots[t.slot].name;
  EXPECT_TRUE(a->events.empty());
}

// Where each car is after each of Pip's car moves, played through the runtime on one track as the kid room
// does; a skip may start any of them, so each places both cars itself.
TEST_F(CastKeeperPipDoorTest, PipsCarsEndWhereEachMovePutsThem) {
  struct Row {
    const char* animation;
    const char* red_floor;
    const char* red_hand;
    const char* green_floor;
    const char* green_hand;
  } rows[] = {
      {"PRPlay", "car", "", "car", ""},         {"PRRedCar", "", "car", "car", ""},
      {"PRRedCarIdle", "", "car", "car", ""},   {"PRRedToGreen", "car", "", "", "car"},
      {"PRGreenOnFloor", "car", "", "car", ""}, {"PRCandyIdle", "car", "", "car", ""},
  };
  GameObject* object = GameObject::Create("Pip");
  Skeleton* pip = object->AddComponent<Skeleton>();
  ASSERT_TRUE(pip->SetDataPath("Skeletons/Pip"));
  EXPECT_EQ(pip->SlotAttachment("car_red_floor"), "car");  // the setup pose: both on the floor
  EXPECT_EQ(pip->SlotAttachment("car_green_hand"), "");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.animation);
    ASSERT_NE(pip->SetAnimation(0, r.animation, false), nullptr);
    for (int i = 0; i < 60; ++i) pip->Advance(0.05);
    EXPECT_EQ(pip->SlotAttachment("car_red_floor"), r.red_floor);
    EXPECT_EQ(pip->SlotAttachment("car_red_hand"), r.red_hand);
    EXPECT_EQ(pip->SlotAttachment("car_green_floor"), r.green_floor);
    EXPECT_EQ(pip->SlotAttachment("car_green_hand"), r.green_hand);
  }
}

// The door's setup pose is closed; "Open" leaves the leaf turned away and "Close" ends back at the setup pose.
TEST_F(CastKeeperPipDoorTest, TheDoorStartsClosedAndClosesBackToItsSetupPose) {
  auto door = SkeletonData::Load("Skeletons/Door");
  ASSERT_TRUE(door) << door.error;
  const int leaf = door.data->FindBone("leaf");
  ASSERT_GE(leaf, 0);
  EXPECT_FLOAT_EQ(door.data->bones[leaf].scaleX, 1.0f);
  auto last_width = [&](const char* name) {
    for (const BoneTimeline& t : door.data->FindAnimation(name)->bones)
      if (t.bone == leaf && !t.scale.empty()) return t.scale.back().value.x;
    return 1.0f;
  };
  EXPECT_LT(last_width("Open"), 0.5f);
  EXPECT_FLOAT_EQ(last_width("Close"), 1.0f);
}

}  // namespace
}  // namespace lumo
