#include <stdexcept>

#include "foundation_fixture.h"
#include "framework/foundation/safe_event.h"

namespace foundation_test {
namespace {

using kelo::Delegate;
using kelo::SafeEvent;

struct Listener {
  int calls = 0;
  void OnValue(int v) { calls += v; }
  void Other(int) { calls += 100; }
};

TEST_F(FoundationTest, SafeEventHoldsEachHandlerOnceAndRemovesByIdentity) {
  SafeEvent<void(int)> e;
  Listener a, b;
  e.Add(&a, &Listener::OnValue);
  e.Add(&a, &Listener::OnValue);  // same method on the same object: held once
  e.Add(&b, &Listener::OnValue);  // same method, another object: another handler
  e.Add(&a, &Listener::Other);    // another method on the same object: another handler
  int lambda_calls = 0;
  std::uint64_t token = e.Add([&](int) { ++lambda_calls; });
  e.Add(nullptr);  // absent: ignored
  EXPECT_EQ(e.Count(), 4u);

  e.Invoke(1);
  EXPECT_EQ(a.calls, 101);
  EXPECT_EQ(b.calls, 1);
  EXPECT_EQ(lambda_calls, 1);

  e.Remove(&a, &Listener::OnValue);
  e.Remove(&a, &Listener::OnValue);  // absent now: no change
  e.Remove(token);
  EXPECT_EQ(e.Count(), 2u);
  e.Invoke(1);
  EXPECT_EQ(a.calls, 201);
  EXPECT_EQ(b.calls, 2);
  EXPECT_EQ(lambda_calls, 1);

  // A kept lambda delegate is the same handler however often it is added.
  auto d = Delegate<void(int)>::Lambda([&](int) { ++lambda_calls; });
  e += d;
  e += d;
  EXPECT_EQ(e.Count(), 3u);
  e -= d;
  EXPECT_FALSE(e.Contains(d));
}

TEST_F(FoundationTest, SafeEventDropsAFailingHandlerAfterLoggingIt) {
  SafeEvent<void()> e;
  int bad = 0, good = 0;
  e.Add([&] {
    ++bad;
    throw std::runtime_error("boom");
  });
  e.Add([&] { ++good; });
  e.Invoke();
  e.Invoke();
  EXPECT_EQ(bad, 1);
  EXPECT_EQ(good, 2);
  EXPECT_EQ(e.Count(), 1u);
  EXPECT_EQ(CountLogged("SafeEvent runtime_error - boom"), 1);
  EXPECT_EQ(lumo::Log::Since(0).back().type, lumo::LogType::Exception);
}

TEST_F(FoundationTest, SafeEventPassRulesForHandlersChangingTheList) {
  // Removing a later handler during the pass: it is not called, the pass goes on with the rest.
  {
    SafeEvent<void()> e;
    std::string order;
    auto c = Delegate<void()>::Lambda([&] { order += "c"; });
    e.Add([&] {
      order += "a";
      e.Remove(c);
    });
    e.Add(c);
    e.Add([&] { order += "d"; });
    e.Invoke();
    EXPECT_EQ(order, "ad");
  }
  // A handler removing itself, then the next one: the pass continues after both.
  {
    SafeEvent<void()> e;
    std::string order;
    auto b = Delegate<void()>::Lambda([&] { order += "b"; });
    auto a = Delegate<void()>::Lambda([] {});
    a = Delegate<void()>::Lambda([&] {
      order += "a";
      e.Remove(a);
      e.Remove(b);
    });
    e.Add(a);
    e.Add(b);
    e.Add([&] { order += "c"; });
    e.Invoke();
    EXPECT_EQ(order, "ac");
    EXPECT_EQ(e.Count(), 1u);
  }
  // Appended while a handler other than the last runs: called in the same pass. Appended by the last
  // handler: first called in the next pass.
  {
    SafeEvent<void()> e;
    std::string order;
    bool added = false;
    e.Add([&] {
      order += "a";
      if (!added) {
        added = true;
        e.Add([&] { order += "x"; });
      }
    });
    e.Add([&] { order += "b"; });
    e.Invoke();
    EXPECT_EQ(order, "abx");
  }
  {
    SafeEvent<void()> e;
    std::string order;
    bool added = false;
    e.Add([&] { order += "a"; });
    e.Add([&] {
      order += "b";
      if (!added) {
        added = true;
        e.Add([&] { order += "y"; });
      }
    });
    e.Invoke();
    EXPECT_EQ(order, "ab");
    e.Invoke();
    EXPECT_EQ(order, "ababy");
  }
}

TEST_F(FoundationTest, SafeEventInvokeAndClearRunsOnceAndKeepsNewSubscriptionsForNextPass) {
  SafeEvent<void(int)> e;
  int calls = 0;
  std::function<void(int)> again;
  auto self = Delegate<void(int)>::Lambda([&](int v) {
    calls += v;
    e.Add(Delegate<void(int)>::Lambda(again));
  });
  again = [&](int v) { calls += 10 * v; };
  e.Add(self);
  e.Add([](int) { throw std::logic_error("bad"); });
  e.InvokeAndClear(1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(e.Count(), 1u);  // the one subscribed during the pass
  EXPECT_EQ(CountLogged("SafeEvent logic_error - bad"), 1);
  e.InvokeAndClear(1);
  EXPECT_EQ(calls, 11);
  EXPECT_EQ(e.Count(), 0u);
  EXPECT_FALSE(e);
}

TEST_F(FoundationTest, SafeEventDropsHandlersOfDestroyedObjects) {
  struct Probe : lumo::Behaviour {
    int calls = 0;
    void Hit() { ++calls; }
  };
  lumo::GameObject* go = lumo::GameObject::Create("probe");
  Probe* p = go->AddComponent<Probe>();
  SafeEvent<void()> e;
  e.Add(p, &Probe::Hit);
  e.Invoke();
  EXPECT_EQ(p->calls, 1);
  lumo::DestroyImmediate(go);
  e.Invoke();  // must not touch the destroyed component
  EXPECT_EQ(e.Count(), 0u);
}

TEST_F(FoundationTest, SafeEventWrapperFailureLogsItsInnerFailure) {
  SafeEvent<void()> e;
  e.Add([] {
    try {
      throw std::out_of_range("inner text");
    } catch (...) {
      std::throw_with_nested(std::runtime_error("wrapper"));
    }
  });
  e.Invoke();
  EXPECT_EQ(CountLogged("SafeEvent out_of_range - inner text"), 1);
  EXPECT_EQ(e.Count(), 0u);
}

}  // namespace
}  // namespace foundation_test
