// The family's skeletons as the location scenes play them: every animation a scene sets is there with the
// length the scenes count on, and only Granny's watering sends events.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/skeleton.h"
#include "shipped_skeletons_fixture.h"

namespace lumo {
namespace {

class CastTest : public ShippedSkeletonsTest {};

struct Event {
  float time;
  const char* name;
};

// One expected animation. Equal bounds ask for an exact length, as with 0.5 and 0.5 for "Say";
// different ones, as for "SpeakMiddle", allow a range. An empty event list means that the
// animation must send none.
struct Row {
  const char* path;
  const char* animation;
  float shortest;  // seconds; 0 with `longest` 0: any length the artist chose
  float longest;
  std::vector<Event> events;
};

TEST_F(CastTest, EveryAnimationTheScenesSetIsThereWithItsLengthAndEvents) {
  const Row rows[] = {
      {"Skeletons/Lumo", "Walk", 0, 0, {}},
      {"Skeletons/Lumo", "SayCycle", 0, 0, {}},
      {"Skeletons/Lumo", "Idle1", 0, 0, {}},
      {"Skeletons/Lumo", "Say", 0.5f, 0.5f, {}},
      {"Skeletons/Lumo", "Idle2", 2.4f, 2.4f, {}},
      {"Skeletons/Mama", "Cooking", 3, 3, {}},
      {"Skeletons/Mama", "SayCycle", 0, 0, {}},
      {"Skeletons/Mama", "Idle1", 0, 0, {}},
      {"Skeletons/Mama", "CookingEat", 2, 2, {}},
      {"Skeletons/Mama", "CookingPepper", 2, 2, {}},
      {"Skeletons/Mama", "CookingSalt", 2, 2, {}},
      {"Skeletons/Mama", "Say", 1, 1, {}},
      {"Skeletons/Tato", "Idle1", 2.5f, 2.5f, {}},
      {"Skeletons/Tato", "SpeakStart", 0.4f, 0.4f, {}},
      {"Skeletons/Tato", "SpeakMiddle", 0.5f, 1, {}},
      {"Skeletons/Tato", "SpeakEnd", 0.5f, 0.5f, {}},
      {"Skeletons/Granny", "Idle1", 4, 4, {{0.5f, "OnStart"}, {2.5f, "OnStop"}}},
      {"Skeletons/Granny", "Say", 1, 1, {}},
      {"Skeletons/Granny", "Idle4", 1, 1, {}},
      {"Skeletons/Granny", "Idle5", 1, 1, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.path) + " " + r.animation);
    auto loaded = SkeletonData::Load(r.path);
    ASSERT_TRUE(loaded) << loaded.error;
    const AnimationData* a = loaded.data->FindAnimation(r.animation);
    ASSERT_NE(a, nullptr);
    // A row without bounds still needs more than 0.1 seconds, so an animation that exists but is
    // practically empty fails.
    if (r.longest > 0) {
      // The small margin allows for float rounding: an expected 2.4 passes from 2.39999 to
      // 2.40001.
      EXPECT_GE(a->duration, r.shortest - 1e-5f);
      EXPECT_LE(a->duration, r.longest + 1e-5f);
    } else {
      EXPECT_GT(a->duration, 0.1f);
    }
    // Equal counts are required before the loop indexes both lists; events are then compared in
    // order, by time and by name.
    ASSERT_EQ(a->events.size(), r.events.size());
    for (size_t i = 0; i < r.events.size(); ++i) {
      EXPECT_FLOAT_EQ(a->events[i].time, r.events[i].time);
      EXPECT_EQ(a->events[i].name, r.events[i].name);
    }
  }
  // The garden listens for Granny's watering alone: none of her other animations may send anything.
  for (const AnimationData& a : SkeletonData::Load("Skeletons/Granny").data->animations)
    if (a.name != "Idle1") {
      EXPECT_TRUE(a.events.empty()) << a.name;
    }
}

TEST_F(CastTest, EveryPartPictureOfTheFamilyIsDrawnAndTalkingOpensTheMouth) {
  for (const char* path : {"Skeletons/Mama", "Skeletons/Tato", "Skeletons/Granny"}) {
    SCOPED_TRACE(path);
    auto loaded = SkeletonData::Load(path);
    ASSERT_TRUE(loaded) << loaded.error;
    // Goes through every attachment of every slot, not only those shown in the setup pose, so a
    // picture used in the middle of an animation is checked too.
    for (const SlotData& slot : loaded.data->slots)
      for (const AttachmentData& a : slot.attachments) {
        SCOPED_TRACE(a.picture);
        EXPECT_FALSE(Pictures::IsPlaceholder(a.sprite.get()));
      }
    // A mouth with both shapes, so talking shows.
    const int mouth = loaded.data->FindSlot("mouth");
    // A negative index means the slot was not found; stopping here keeps it from being used as an
    // index below.
    ASSERT_GE(mouth, 0);
    std::vector<std::string> shapes;
    for (const AttachmentData& a : loaded.data->slots[mouth].attachments) shapes.push_back(a.name);
    // The comparison is exact: two shapes, with "closed" before "open". A third shape or the
    // reverse order fails.
    EXPECT_EQ(shapes, (std::vector<std::string>{"closed", "open"}));
  }
  // One log entry is enough to fail the test, even when all the checks above have passed.
  EXPECT_EQ(Log::Since(0).size(), 0u);
}

}  // namespace
}  // namespace lumo
