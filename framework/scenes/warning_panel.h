// The warning panel's first form: the standard messages a scene change can show (no connection, something
// broke, try later). The dialogue toolkit grows it into the full message box.
#pragma once

#include <string>
#include <string_view>

#include "framework/foundation/agent_object.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace kelo {

// An agent (AgentObject) that always points at the panel shown last: each Show forgets the previous panel
// (it stays on screen) and makes a new one from the template under the service canvas. A panel placed by
// hand while one is shown destroys itself.
//
// A panel that may close (the try-later message) closes on a tap anywhere on it and by itself after a few
// seconds of real time, so it never stands between a child and a working scene for good.
class WarningPanel final : public AgentObject<WarningPanel>, public lumo::IPointerClickHandler {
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
  // Shows "Oh, something broken. Please try again later." (Russian text for a Russian device); it closes on
  // a tap and after `close_after` seconds of real time. If a panel is shown already, that one is answered.
  static WarningPanel* ShowWarningTryLater(Layer layer = Layer::AboveFade, OrderedView ordered_view = OrderedView::Yes,
                                           double close_after = 4.0);
  // The panel shown last, or none.
  static WarningPanel* Current();

  // The panel's message text.
  const std::string& message() const { return message_; }

  // Closes this panel now (destroyed at the end of the frame); a second call does nothing.
  void HideMessage();
  // Closes this panel after `delay` seconds of real time.
  void HideMessage(double delay);

  void Update() override;
  void OnPointerClick(lumo::PointerEventData& data) override;

 private:
  static WarningPanel* Show(const std::string& message, bool layer_above_fade);
  std::string message_;
  bool close_on_tap_ = false;
  bool disposed_ = false;
  double close_delay_ = -20;  // above -10: seconds of real time left before the panel closes
};

}  // namespace kelo
