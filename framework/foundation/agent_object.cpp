/*
 * Holds the parts of AgentObject that need no template: its two log lines and the guarded
 * destruction.
 */
#include "framework/foundation/agent_object.h"

namespace kelo::agent_detail {

void WarnMissingTemplate(const std::string& type_name, std::string_view path) {
  lumo::Log::Warning(type_name + ": Prefab not found to path " + std::string(path));
}

void WarnTemplateWithoutAgent(const std::string& type_name, std::string_view path) {
  lumo::Log::Warning(type_name + ": Prefab not found to path " + std::string(path) + " (the template has no " +
                     type_name + ")");
}

void DestroyUnlessHost(lumo::Object* obj, double delay) {
  if (!obj) return;
  // Only the host object itself is refused. HasContainer is asked first, so container() is called
  // only when there is a host.
  if (ServiceContainer::HasContainer() && obj == static_cast<lumo::Object*>(ServiceContainer::container())) {
    lumo::Log::Error("It is impossible to destroy a service container!");
    return;
  }
  lumo::Destroy(obj, delay);
}

}  // namespace kelo::agent_detail
