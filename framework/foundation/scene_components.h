// Small scene components of the framework: an endless rotation, a delayed self-destroy and the marker of
// obsolete objects.
#pragma once

#include <string>

#include "platform/engine.h"

namespace kelo {

// Turns its object every frame by a fixed rotation (frame time does not matter).
class EndlessRotation : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "EndlessRotation"; }
  // Degrees per frame around x, y and z; (0, 0, 1) by default.
  explicit EndlessRotation(lumo::Vector3 speed = {0, 0, 1}) { SetSpeed(speed); }
  lumo::Vector3 speed() const { return current_speed; }
  // Sets the rotation applied every frame.
  void SetSpeed(lumo::Vector3 speed);
  void Update() override;

  lumo::Vector3 current_speed{0, 0, 1};
  lumo::Quaternion rotate_per_frame{};
};

// Destroys its object `seconds` after it starts.
class DestroyWithDelay : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "DestroyWithDelay"; }
  explicit DestroyWithDelay(double seconds_ = 3) : seconds(seconds_) {}
  void Start() override { OnStart(); }
  void OnStart();
  double seconds = 3;
};

// Marks an object as obsolete: when the scene starts it logs "Game object <name> on scene <scene> are
// obsoleted: <comment>" and deactivates its object.
class ObsoletedPrefabComponent : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "ObsoletedPrefabComponent"; }
  explicit ObsoletedPrefabComponent(std::string comment_ = {}) : comment(std::move(comment_)) {}
  void Start() override;
  std::string comment;
};

}  // namespace kelo
