// OrientationMonitor: landscape/portrait changes of the screen, delivered as a safe event.
#pragma once

#include "framework/foundation/agent_object.h"
#include "framework/foundation/safe_event.h"

namespace kelo {

// OrientationMonitor: landscape/portrait changes as a safe event.
//
// Handlers are taken only when the app may rotate both to a landscape and to a portrait orientation (this
// build's game is landscape-only, so by default they are ignored; SetRotationAllowed changes that).
class OrientationMonitor : public AgentObject<OrientationMonitor> {
 public:
  std::string_view TypeName() const override { return "OrientationMonitor"; }

  static SafeEvent<void()>& changed();
  // Adds a handler (making and enabling the agent) when the app may rotate both ways.
  static std::uint64_t AddOnOrientationChanged(Action handler);
  static void RemoveOnOrientationChanged(const Action& handler);
  // The orientation last seen by the agent (making it if needed).
  static bool IsLandscape();
  // Whether the screen is now in landscape left or right.
  static bool CheckLandscapeOrientation();
  // Which orientations the app may rotate to.
  static void SetRotationAllowed(bool to_landscape, bool to_portrait);

  bool landscape = true;

  void Update() override;

  static void ResetForTests();

 protected:
  void AgentAwake() override;
};

}  // namespace kelo
