#include "framework/foundation/safe_event.h"

#include "framework/foundation/utils.h"
#include "platform/app.h"

namespace kelo::safe_event_detail {

void LogHandlerFailure(std::exception_ptr e, bool clearing) {
  // A failure that wraps another (std::nested_exception) is logged by its inner failure; a wrapper without
  // one gets an information line, as a broken invocation wrapper would.
  try {
    std::rethrow_exception(e);
  } catch (const std::nested_exception& wrapper) {
    if (std::exception_ptr inner = wrapper.nested_ptr()) {
      Utils::LogException(inner, "SafeEvent");
    } else {
      std::string message;
      if (auto ex = dynamic_cast<const std::exception*>(&wrapper)) message = ex->what();
      lumo::Log::Info(std::string(clearing ? "SafeEvent TargetInvocationException: "
                                           : "SafeEvent remove with TargetInvocationException: ") +
                      message);
    }
  } catch (...) {
    Utils::LogException(e, "SafeEvent");
  }
}

}  // namespace kelo::safe_event_detail
