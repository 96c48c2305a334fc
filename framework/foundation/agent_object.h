// AgentObject<T>: base of the single-instance service components that live on the service host.
//
// The agent of T is the one live instance, held by a weak handle. The first T to wake becomes the agent;
// a second one (say, one placed in a scene by hand) destroys itself when it wakes. When the agent is
// destroyed the slot empties, and the next CheckAgent makes a new one. Subclasses put their start-up work
// in AgentAwake / their clean-up in AgentDestroy: those run only for the instance that is the agent, so a
// duplicate never touches the shared state.
#pragma once

#include <string>
#include <string_view>

#include "framework/foundation/catched_exception.h"
#include "framework/foundation/service_container.h"
#include "platform/app.h"
#include "platform/engine.h"

namespace kelo {

namespace agent_detail {
// "<type>: Prefab not found to path <path>".
void WarnMissingTemplate(const std::string& type_name, std::string_view path);
// "<type>: Prefab not found to path <path> (the template has no <type>)".
void WarnTemplateWithoutAgent(const std::string& type_name, std::string_view path);
// Destroys `obj` after `delay` seconds unless it is the service host ("It is impossible to destroy a
// service container!").
void DestroyUnlessHost(lumo::Object* obj, double delay);
}  // namespace agent_detail

template <class T>
class AgentObject : public lumo::Behaviour {
 public:
  // The one live instance, or nullptr.
  static T* Instance() { return agent().get(); }
  // True while there is a live instance.
  static bool HasAgent() { return static_cast<bool>(agent()); }

  // Adds a T to the host object when there is no agent.
  static void CheckAgent() {
    if (agent()) return;
    T* made = ServiceContainer::AddComponent<T>();
    // Inside a scene build Awake comes later; the new component is the agent from now on either way.
    if (!agent() && made && made->IsAlive()) agent() = made;
  }
  // True when there is an agent; otherwise instantiates the template at `path` under the host object and
  // answers whether that made the agent. A missing template warns "<full type name of T>: Prefab not found
  // to path <path>"; a template without a T warns the same with " (the template has no <type>)" added, and
  // its stray object is destroyed. Either way false.
  static bool CheckAgent(std::string_view path) {
    if (agent()) return true;
    lumo::Template t = lumo::Templates::Load(path);
    if (!t) {
      agent_detail::WarnMissingTemplate(FullTypeName<T>(), path);
      return false;
    }
    return Adopt(ServiceContainer::Instantiate(t), path);
  }
  // The same, instantiating under the service canvas (first among its children when `add_beginning`).
  static bool CheckUIAgent(std::string_view path, bool add_beginning) {
    if (agent()) return true;
    lumo::Template t = lumo::Templates::Load(path);
    if (!t) {
      agent_detail::WarnMissingTemplate(FullTypeName<T>(), path);
      return false;
    }
    return Adopt(ServiceContainer::InstantiateUI(t, add_beginning), path);
  }
  // Destroys `obj` (after `delay` seconds of game time), refusing the service host itself.
  static void Destroy(lumo::Object* obj, double delay = 0) { agent_detail::DestroyUnlessHost(obj, delay); }

  // Tests: forget the agent.
  static void ResetAgentForTests() { agent().Reset(); }

  void Awake() final {
    if (agent() && agent().get() != static_cast<T*>(this)) {
      lumo::Destroy(this);
      return;
    }
    agent() = static_cast<T*>(this);
    AgentAwake();
  }
  void OnDestroy() final {
    if (agent().get() == static_cast<T*>(this)) {
      AgentDestroy();
      agent().Reset();
    }
  }

 protected:
  // Start-up of the agent (not called for a duplicate).
  virtual void AgentAwake() {}
  // Clean-up of the agent when it is destroyed.
  virtual void AgentDestroy() {}

  // After instantiating a template: true when it made the agent (an inactive instance wakes later, so its
  // T is taken as the agent now); otherwise the stray object goes and the warning is logged.
  static bool Adopt(lumo::GameObject* made, std::string_view path) {
    if (agent()) return true;
    if (made) {
      if (T* found = made->GetComponentInChildren<T>(lumo::Inactive::Include)) {
        agent() = found;
        return true;
      }
      lumo::DestroyImmediate(made);
    }
    agent_detail::WarnTemplateWithoutAgent(FullTypeName<T>(), path);
    return false;
  }

  // The class-level slot of T's agent.
  static lumo::Ref<T>& agent() {
    static lumo::Ref<T> slot;
    return slot;
  }
};

}  // namespace kelo
