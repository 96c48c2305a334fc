// Finding components by type: exact types, bases, interfaces beside the component, missing and destroyed
// ones, asked in every order (the answers of a type are kept after the first ask).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/engine.h"

namespace {

using namespace lumo;

struct Speaker {
  virtual ~Speaker() = default;
  virtual std::string Say() const = 0;
};
struct Animal : Behaviour {};
struct Dog : Animal, Speaker {
  std::string Say() const override { return "woof"; }
};
struct Puppy final : Dog {};
struct Stone : Component {};
struct Never : Behaviour {};

TEST(ComponentLookup, ExactBaseInterfaceMissingAndDestroyed) {
  Log::SetStderr(false);
  Engine engine;
  GameObject* g = GameObject::Create("g");
  Stone* stone = g->AddComponent<Stone>();
  Animal* animal = g->AddComponent<Animal>();
  Puppy* puppy = g->AddComponent<Puppy>();
  // The same questions twice: the first answers come from dynamic_cast, the second from the table.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(g->GetComponent<Transform>(), g->transform());
    EXPECT_EQ(g->GetComponent<RectTransform>(), nullptr);
    EXPECT_EQ(g->GetComponent<Stone>(), stone);
    EXPECT_EQ(g->GetComponent<const Stone>(), stone);
    EXPECT_EQ(g->GetComponent<Animal>(), animal);  // the first of two Animals
    EXPECT_EQ(g->GetComponent<Dog>(), puppy);      // a base of the exact type
    EXPECT_EQ(g->GetComponent<Puppy>(), puppy);
    Speaker* speaker = g->GetComponent<Speaker>();  // an interface beside Component
    ASSERT_NE(speaker, nullptr);
    EXPECT_EQ(speaker->Say(), "woof");
    EXPECT_EQ(dynamic_cast<Puppy*>(speaker), puppy);
    EXPECT_EQ(g->GetComponent<Never>(), nullptr);
    EXPECT_EQ(g->GetComponents<Animal>(), (std::vector<Animal*>{animal, puppy}));
    EXPECT_EQ(g->GetComponents<Behaviour>().size(), 2u);
    EXPECT_EQ(g->GetComponents<Component>().size(), 4u);
  }

  // A second object of the same types shares the answers, not the components.
  GameObject* other = GameObject::CreateUI("other", g);
  EXPECT_EQ(other->GetComponent<Puppy>(), nullptr);
  EXPECT_NE(other->GetComponent<RectTransform>(), nullptr);
  EXPECT_EQ(g->GetComponentInChildren<RectTransform>(), other->transform());
  Dog* dog = other->AddComponent<Dog>();
  EXPECT_EQ(other->GetComponent<Animal>(), dog);
  EXPECT_EQ(other->GetComponent<Puppy>(), nullptr);
  EXPECT_EQ(other->GetComponentInParent<Puppy>(), puppy);
  EXPECT_EQ(g->GetComponentsInChildren<Dog>(), (std::vector<Dog*>{puppy, dog}));

  // A destroyed component is gone for every lookup; its type's answers stay right for the others.
  Destroy(puppy);
  engine.Step();
  EXPECT_EQ(g->GetComponent<Puppy>(), nullptr);
  EXPECT_EQ(g->GetComponent<Speaker>(), nullptr);
  EXPECT_EQ(g->GetComponents<Animal>(), (std::vector<Animal*>{animal}));
  EXPECT_EQ(g->GetComponentInChildren<Dog>(), dog);
  EXPECT_EQ(other->GetComponent<Speaker>(), dog);
}

// An object keeps its last answers: every change of its components must reach them. More types than kept
// answers take turns, a miss turns into a hit when the component comes, and a hit goes with its component.
TEST(ComponentLookup, KeptAnswersFollowEveryChangeOfTheComponents) {
  Log::SetStderr(false);
  Engine engine;
  GameObject* g = GameObject::Create("g");
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(g->GetComponent<Animal>(), nullptr);
    EXPECT_EQ(g->GetComponent<Dog>(), nullptr);
    EXPECT_EQ(g->GetComponent<Stone>(), nullptr);
    EXPECT_EQ(g->GetComponent<Never>(), nullptr);
    EXPECT_EQ(g->GetComponent<Speaker>(), nullptr);
    EXPECT_EQ(g->GetComponent<Transform>(), g->transform());
  }
  EXPECT_EQ(g->GetComponent<Dog>(), nullptr);
  Dog* dog = g->AddComponent<Dog>();  // the miss just kept now hits
  EXPECT_EQ(g->GetComponent<Dog>(), dog);
  EXPECT_EQ(g->GetComponent<Stone>(), nullptr);
  Stone* stone = g->AddComponent<Stone>();
  EXPECT_EQ(g->GetComponent<Stone>(), stone);
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(g->GetComponent<Animal>(), dog);
    EXPECT_EQ(g->GetComponent<Dog>(), dog);
    EXPECT_EQ(g->GetComponent<Stone>(), stone);
    EXPECT_EQ(g->GetComponent<Never>(), nullptr);
    EXPECT_EQ(g->GetComponent<Speaker>(), dog);
  }
  Animal* animal = g->AddComponent<Animal>();  // a second Animal after the first: the first still answers
  EXPECT_EQ(g->GetComponent<Animal>(), dog);
  Destroy(dog);  // gone at the end of the frame; the next Animal answers then
  engine.Step();
  EXPECT_EQ(g->GetComponent<Animal>(), animal);
  EXPECT_EQ(g->GetComponent<Stone>(), stone);
  DestroyImmediate(stone);
  engine.Step();  // the engine frees what was destroyed: a kept answer must not point there
  EXPECT_EQ(g->GetComponent<Stone>(), nullptr);
  EXPECT_EQ(g->GetComponent<Dog>(), nullptr);
  EXPECT_EQ(g->GetComponent<Speaker>(), nullptr);
  // A rectangle transform takes the transform's place.
  EXPECT_EQ(g->GetComponent<Transform>(), g->transform());
  RectTransform* rect = g->AddRectTransform();
  engine.Step();
  EXPECT_EQ(g->GetComponent<Transform>(), rect);
  EXPECT_EQ(g->GetComponent<RectTransform>(), rect);
}

}  // namespace
