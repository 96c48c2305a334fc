// The shipped skeletons of the hiding places (the toy chest, the toy box, the toolbox) and the yard's snail:
// the animations the props play exist with the lengths the props allow, a prop opens and stays open and
// closes back to its shut setup pose, and the snail stays in its shell until it is shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "platform/app.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/skeleton.h"
#include "shipped_skeletons_fixture.h"

namespace lumo {
namespace {

class PropsSkeletonTest : public ShippedSkeletonsTest {};

constexpr const char* kProps[] = {"Skeletons/ToyChest", "Skeletons/ToyBox", "Skeletons/Toolbox"};

TEST_F(PropsSkeletonTest, EachAnimationThePropsPlayExistsWithItsLength) {
  struct Row {
    const char* path;
    const char* animation;
    float min, max;
  } rows[] = {
      {"Skeletons/ToyChest", "Idle", 0.1f, 5.0f},  {"Skeletons/ToyChest", "Open", 0.1f, 0.6f},
      {"Skeletons/ToyChest", "Close", 0.1f, 0.6f}, {"Skeletons/ToyBox", "Idle", 0.1f, 5.0f},
      {"Skeletons/ToyBox", "Open", 0.1f, 0.6f},    {"Skeletons/ToyBox", "Close", 0.1f, 0.6f},
      {"Skeletons/Toolbox", "Idle", 0.1f, 5.0f},   {"Skeletons/Toolbox", "Open", 0.1f, 0.6f},
      {"Skeletons/Toolbox", "Close", 0.1f, 0.6f},  {"Skeletons/Snail", "Idle", 0.1f, 5.0f},
      {"Skeletons/Snail", "Show", 0.8f, 1.2f},     {"Skeletons/Snail", "Move", 0.5f, 3.0f},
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
  for (const char* path : {"Skeletons/ToyChest", "Skeletons/ToyBox", "Skeletons/Toolbox", "Skeletons/Snail"})
    for (const SlotData& slot : SkeletonData::Load(path).data->slots)
      for (const AttachmentData& a : slot.attachments) {
        SCOPED_TRACE(a.picture);
        EXPECT_FALSE(Pictures::IsPlaceholder(a.sprite.get()));
      }
  EXPECT_EQ(Log::Since(0).size(), 0u) << Log::Since(0).front().text;
}

bool IsSetup(const BoneTimeline& t, bool last) {
  auto near = [](float a, float b) { return std::fabs(a - b) < 1e-4f; };
  if (!t.rotate.empty() && !near((last ? t.rotate.back() : t.rotate.front()).value, 0)) return false;
  if (!t.translate.empty()) {
    const Vector2 v = (last ? t.translate.back() : t.translate.front()).value;
    if (!near(v.x, 0) || !near(v.y, 0)) return false;
  }
  if (!t.scale.empty()) {
    const Vector2 v = (last ? t.scale.back() : t.scale.front()).value;
    if (!near(v.x, 1) || !near(v.y, 1)) return false;
  }
  return true;
}

// "Idle" is shut and still; "Open" ends away from the shut pose (a finished one-shot holds its end, so the
// prop stays open) and "Close" starts from where "Open" ended for everything it moved and ends shut again.
TEST_F(PropsSkeletonTest, APropStaysOpenAfterOpenAndCloseBringsItBackShut) {
  for (const char* path : kProps) {
    SCOPED_TRACE(path);
    auto loaded = SkeletonData::Load(path);
    ASSERT_TRUE(loaded) << loaded.error;
    const SkeletonData& d = *loaded.data;
    const AnimationData* idle = d.FindAnimation("Idle");
    const AnimationData* open = d.FindAnimation("Open");
    const AnimationData* close = d.FindAnimation("Close");
    ASSERT_TRUE(idle && open && close);
    for (const BoneTimeline& t : idle->bones)
      EXPECT_TRUE(IsSetup(t, false) && IsSetup(t, true)) << d.bones[t.bone].name;
    bool opened = false;
    for (const BoneTimeline& t : open->bones) {
      opened = opened || !IsSetup(t, true);
      const auto same = std::find_if(close->bones.begin(), close->bones.end(),
                                     [&](const BoneTimeline& c) { return c.bone == t.bone; });
      EXPECT_NE(same, close->bones.end()) << "Close leaves " << d.bones[t.bone].name << " where Open put it";
    }
    EXPECT_TRUE(opened);
    for (const BoneTimeline& t : close->bones) EXPECT_TRUE(IsSetup(t, true)) << d.bones[t.bone].name;
    for (const SlotTimeline& t : close->slots)
      if (!t.attachment.empty()) {
        EXPECT_EQ(t.attachment.back().value, d.slots[t.slot].attachment);
      }
  }
}

// The snail hides in its shell in the setup pose (a snail nobody has touched shows only its shell), comes
// out with "Show" and stays out while "Move" loops after it; "Move" joins its own start without a jump.
TEST_F(PropsSkeletonTest, TheSnailStaysInItsShellUntilShownAndCrawlsOutsideIt) {
  GameObject* object = GameObject::Create("Snail");
  Skeleton* snail = object->AddComponent<Skeleton>();
  ASSERT_TRUE(snail->SetDataPath("Skeletons/Snail"));
  snail->Advance(0.1);
  const float hidden_x = snail->BoneWorldPosition("body")->x;
  for (const char* slot : {"body", "stalk_l", "stalk_r"}) EXPECT_FLOAT_EQ(snail->SlotColor(slot)->a, 0) << slot;

  ASSERT_NE(snail->SetAnimation(0, "Show", false), nullptr);
  for (int i = 0; i < 25; ++i) snail->Advance(0.05);
  const float shown_x = snail->BoneWorldPosition("body")->x;
  EXPECT_GT(shown_x, hidden_x + 0.3f);
  ASSERT_NE(snail->SetAnimation(0, "Move", true), nullptr);
  for (int i = 0; i < 70; ++i) {
    snail->Advance(0.05);
    for (const char* slot : {"body", "stalk_l", "stalk_r"}) ASSERT_FLOAT_EQ(snail->SlotColor(slot)->a, 1) << slot;
    ASSERT_NEAR(snail->BoneWorldPosition("body")->x, shown_x, 0.05f);
  }

  const AnimationData* move = snail->data()->FindAnimation("Move");
  for (const BoneTimeline& t : move->bones) {
    SCOPED_TRACE(snail->data()->bones[t.bone].name);
    if (!t.rotate.empty()) {
      EXPECT_FLOAT_EQ(t.rotate.front().value, t.rotate.back().value);
    }
    if (!t.scale.empty()) {
      EXPECT_FLOAT_EQ(t.scale.front().value.x, t.scale.back().value.x);
    }
    if (!t.translate.empty()) {
      EXPECT_FLOAT_EQ(t.translate.front().value.y, t.translate.back().value.y);
    }
  }
}

}  // namespace
}  // namespace lumo
