// The warning panel's first form: the no-connection message a scene change shows above the fade when the
// first scene cannot be loaded. The dialogue toolkit grows it into the full message box.
#pragma once

#include <string>
#include <string_view>

#include "framework/foundation/agent_object.h"
#include "platform/engine.h"

namespace kelo {

// An agent (AgentObject) that always points at the panel shown last: each Show forgets the previous panel
// (it stays on screen) and makes a new one from the template under the service canvas. A panel placed by
// hand while one is shown destroys itself.
class WarningPanel final : public AgentObject<WarningPanel> {
 public:
  // Resource path of the panel's template; without it (the missing-template warning is logged) a plain
  // built-in panel is shown.
  static constexpr std::string_view prefab_path = "WarningPanel";

  std::string_view TypeName() const override { return "WarningPanel"; }

  // Where a panel goes among the service views: above the fade (last among them) or beneath every one
  // (first among them).
  enum class Layer { BeneathServiceViews, AboveFade };
  // Whether the panel would join the ordered-views stack (the first form of the panel never does).
  enum class OrderedView { No, Yes };

  // Shows the no-connection message at `layer`.
  static WarningPanel* ShowNoConnection(Layer layer = Layer::AboveFade, OrderedView ordered_view = OrderedView::Yes);
  // The panel shown last, or none.
  static WarningPanel* Current();

  // The panel's message text.
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

}  // namespace kelo
