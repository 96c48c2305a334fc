/*
 * Bodies of three small scene behaviours, each acting on its own object through engine callbacks.
 */
#include "framework/foundation/scene_components.h"

#include "platform/app.h"

namespace kelo {

void EndlessRotation::SetSpeed(lumo::Vector3 speed) {
  current_speed = speed;
  // The quaternion is built once here, so Update only multiplies; changing current_speed directly
  // leaves the rotation as it was.
  rotate_per_frame = lumo::Quaternion::Euler(speed);
}

void EndlessRotation::Update() { transform()->MultiplyLocalRotation(rotate_per_frame); }

void DestroyWithDelay::OnStart() { lumo::Destroy(gameObject(), seconds); }

void ObsoletedPrefabComponent::Start() {
  lumo::Log::Error("Game object " + gameObject()->name() + " on scene " + lumo::SceneManager::GetActiveScene().name() +
                   " are obsoleted: " + comment);
  gameObject()->SetActive(false);
}

}  // namespace kelo
