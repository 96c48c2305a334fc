// Transforms and the tree, rectangle layout, rotations, the random source and the clock.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "platform/app.h"
#include "platform/engine.h"

using namespace lumo;

namespace {

// The engine is a plain member, so gtest builds it anew with the fixture for each test, and
// objects from one test can't shift the root order that another one checks. It is built before
// SetUp runs.
class TransformTest : public ::testing::Test {
 protected:
  void SetUp() override { Log::SetStderr(false); }
  Engine engine;
};

// The parent sits at (10, 0), is scaled by 2 and turned a quarter turn, so its local x axis points
// along world y. This makes a mix-up of scale, turn and offset show in the numbers.
TEST_F(TransformTest, SetParentKeepsWorldOrLocalPlacement) {
  GameObject* parent = GameObject::Create("p");
  parent->transform()->SetPosition({10, 0, 0});
  parent->transform()->SetLocalScale({2, 2, 1});
  parent->transform()->SetLocalEulerAngles({0, 0, 90});
  GameObject* a = GameObject::Create("a");
  a->transform()->SetPosition({10, 4, 0});
  // KeepWorld solves for the local values. The offset (10, 4) - (10, 0) = (0, 4) turns back by 90
  // degrees to (4, 0), and dividing by the scale gives (2, 0). The local scale becomes 1 / 2 =
  // 0.5, so the world size stays as it was.
  a->transform()->SetParent(parent->transform(), ParentMode::KeepWorld);
  EXPECT_EQ(a->transform()->position(), Vector3(10, 4, 0));
  EXPECT_EQ(a->transform()->localPosition(), Vector3(2, 0, 0));
  EXPECT_EQ(a->transform()->localScale(), Vector3(0.5f, 0.5f, 1));
  EXPECT_EQ(parent->transform()->InverseTransformPoint(parent->transform()->TransformPoint({3, 1, 0})),
            Vector3(3, 1, 0));

  GameObject* b = GameObject::Create("b");
  b->transform()->SetLocalPosition({1, 0, 0});
  // KeepLocal leaves the local values alone and lets the object move in the world: (1, 0) is
  // scaled to (2, 0), turned to (0, 2) and offset to (10, 2).
  b->transform()->SetParent(parent->transform(), ParentMode::KeepLocal);
  EXPECT_EQ(b->transform()->localPosition(), Vector3(1, 0, 0));
  EXPECT_EQ(b->transform()->position(), Vector3(10, 2, 0));
  // b is already a child of parent, so this would close a loop in the tree. It has to throw and
  // leave the tree as it was, since the checks below still use it.
  EXPECT_THROW(parent->transform()->SetParent(b->transform()), std::invalid_argument);

  // No mode is given here, and the unchanged world position shows that the default is KeepWorld.
  // Only a is left under the parent.
  b->transform()->SetParent(nullptr);
  EXPECT_EQ(b->transform()->position(), Vector3(10, 2, 0));
  EXPECT_EQ(parent->transform()->childCount(), 1);
}

TEST_F(TransformTest, SiblingOrderAndLookup) {
  GameObject* root = GameObject::Create("root");
  GameObject* a = GameObject::Create("a", root);
  GameObject* b = GameObject::Create("b", root);
  GameObject* c = GameObject::Create("c", root);
  GameObject* deep = GameObject::Create("deep", b);
  // The order goes from a, b, c to c, a, b, which puts a at index 1.
  c->transform()->SetAsFirstSibling();
  EXPECT_EQ(root->transform()->GetChild(0), c->transform());
  EXPECT_EQ(a->transform()->GetSiblingIndex(), 1);
  // Moving c to the end gives a, b, c again. Setting a to index 1 then counts the place after a
  // has been taken out, so the result is b, a, c.
  c->transform()->SetAsLastSibling();
  a->transform()->SetSiblingIndex(1);
  EXPECT_EQ(root->transform()->GetChild(0), b->transform());
  EXPECT_EQ(root->transform()->GetChild(1), a->transform());
  // Three children have the indices 0 to 2, so 3 is the first one out of range.
  EXPECT_THROW(root->transform()->GetChild(3), std::out_of_range);
  EXPECT_EQ(root->transform()->Find("b/deep"), deep->transform());
  EXPECT_EQ(root->transform()->Find("deep"), nullptr) << "Find looks at direct children";
  EXPECT_EQ(root->transform()->FindDescendant("deep"), deep->transform());
  GameObject* other = GameObject::Create("other");
  EXPECT_EQ(other->transform()->GetSiblingIndex(), 1) << "roots are ordered in their scene";
  other->transform()->SetAsFirstSibling();
  EXPECT_EQ(SceneManager::GetActiveScene().GetRootGameObjects()[0], other);
}

TEST_F(TransformTest, RectangleLayout) {
  GameObject* canvas = GameObject::CreateUI("canvas");
  RectTransform* c = canvas->rectTransform();
  ASSERT_NE(c, nullptr);
  c->SetAnchorMin({0, 0});
  // With both anchors on the same point the size delta is the whole size. The pivot at (0, 0)
  // makes the rectangle start at the origin.
  c->SetAnchorMax({0, 0});
  c->SetPivot({0, 0});
  c->SetSizeDelta({800, 600});
  EXPECT_EQ(c->rect(), Rect(0, 0, 800, 600));

  // Stretched over the right half with a 10 px margin.
  RectTransform* panel = GameObject::CreateUI("panel", canvas)->rectTransform();
  panel->SetAnchorMin({0.5f, 0});
  panel->SetAnchorMax({1, 1});
  // The anchors span x 400 to 800 and y 0 to 600 on the canvas. The offsets move these edges
  // inwards to 410 to 790 and 10 to 590, which gives 380 by 580 with its centre at (600, 300).
  panel->SetOffsetMin({10, 10});
  panel->SetOffsetMax({-10, -10});
  EXPECT_EQ(panel->rect().size(), Vector2(380, 580));
  EXPECT_EQ(Vector2(panel->position()), Vector2(600, 300));

  // A fixed-size child anchored to the top-left of the panel.
  RectTransform* icon = GameObject::CreateUI("icon", panel)->rectTransform();
  icon->SetAnchorMin({0, 1});
  icon->SetAnchorMax({0, 1});
  icon->SetPivot({0, 1});
  icon->SetSizeDelta({50, 40});
  // The panel's top-left corner is (410, 590), and adding (5, -5) puts the icon's pivot at (415,
  // 585). As the pivot is the icon's own top-left, corner 1 lies there and corner 3, the
  // bottom-right, is 50 further right and 40 lower.
  icon->SetAnchoredPosition({5, -5});
  Vector3 corners[4];
  icon->GetWorldCorners(corners);
  EXPECT_EQ(corners[1], Vector3(415, 585, 0));
  EXPECT_EQ(corners[3], Vector3(465, 545, 0));

  // The anchored position stays when the parent's rectangle changes.
  c->SetSizeDelta({1000, 600});
  // The wider canvas moves the panel's left anchor from 400 to 500, so its edge is at 510 and the
  // icon lands at 510 + 5 = 515. The world position is derived anew while the anchored one is
  // kept.
  EXPECT_EQ(icon->anchoredPosition(), Vector2(5, -5));
  EXPECT_EQ(Vector2(icon->position()), Vector2(515, 585));

  // A plain object can be turned into a UI object, keeping its place.
  GameObject* plain = GameObject::Create("plain", canvas);
  plain->transform()->SetLocalPosition({7, 8, 0});
  // The canvas must list the returned RectTransform in the same sibling slot, index 1 behind the
  // panel, or the tree would disagree with the object.
  RectTransform* r = plain->AddRectTransform();
  EXPECT_EQ(r, plain->rectTransform());
  EXPECT_EQ(r->localPosition(), Vector3(7, 8, 0));
  EXPECT_EQ(canvas->transform()->GetChild(1), r);
}

TEST(Rotation, EulerAnglesRoundTrip) {
  // The case of 270 degrees checks that the angle is not handed back as -90, which is the same
  // rotation but a different number.
  const Vector3 cases[] = {{0, 0, 90}, {30, 0, 0}, {0, 45, 0}, {10, 20, 30}, {0, 0, 270}};
  for (Vector3 e : cases) {
    Quaternion q = Quaternion::Euler(e);
    EXPECT_EQ(q.eulerAngles(), e) << e.x << " " << e.y << " " << e.z;
  }
  // A positive turn about z is counter-clockwise, so it takes the x axis to the y axis.
  Vector3 v = Quaternion::Euler(0, 0, 90) * Vector3(1, 0, 0);
  EXPECT_EQ(v, Vector3(0, 1, 0));
}

TEST(RandomAndClock, SeededDrawsRepeatAndStayInRange) {
  std::vector<int> first, second;
  for (int run = 0; run < 2; ++run) {
    // The engine lives for one pass of the loop, so the second pass starts again from seed 42 and
    // must repeat the same draws.
    Engine e(EngineOptions{.seed = 42});
    auto& out = run == 0 ? first : second;
    for (int i = 0; i < 200; ++i) {
      // The upper bound of the integer range is excluded, so 3 to 7 yields 3, 4, 5 and 6. That is
      // why the set at the end holds four values. The float draw may reach both of its ends.
      int v = Random::Range(3, 7);
      ASSERT_GE(v, 3);
      ASSERT_LT(v, 7);
      out.push_back(v);
      float f = Random::value();
      ASSERT_GE(f, 0.0f);
      ASSERT_LE(f, 1.0f);
    }
    // An empty range answers its lower bound instead of failing.
    EXPECT_EQ(Random::Range(5, 5), 5);
    // The fixed 4 and the digit out of 8, 9, a and b are the version and variant marks of a random
    // UUID.
    EXPECT_TRUE(std::regex_match(Random::Guid(),
                                 std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
  }
  EXPECT_EQ(first, second);
  EXPECT_EQ(std::set<int>(first.begin(), first.end()).size(), 4u) << "every value of the range comes out";
}

TEST(RandomAndClock, SimulatedClockFollowsRealTime) {
  Engine e;
  // 2024-02-29 23:59:30 UTC, shown at UTC+01:00.
  e.SetClock(std::make_unique<SimulatedClock>(1709251170.0, 3600));
  EXPECT_EQ(Clock::UtcNow().ToIsoString(), "2024-02-29T23:59:30");
  EXPECT_EQ(Clock::Now().ToIsoString(), "2024-03-01T00:59:30");
  // Stepping 45 s from 23:59:30 crosses midnight, and as 2024 is a leap year the 29th of February
  // is followed by the 1st of March. The simulated clock moves by exactly the stepped time:
  // 1709251170 + 45 = 1709251215.
  e.Step(45);
  DateTime t = Clock::UtcNow();
  EXPECT_EQ(t.ToIsoString(), "2024-03-01T00:00:15");
  EXPECT_DOUBLE_EQ(t.unixSeconds, 1709251215.0);
}

}  // namespace
