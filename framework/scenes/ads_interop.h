// The seam between scene changes and full-screen ads: whether an ad covers the screen, and who hears when
// that changes. The ads subsystem reports through SetFullscreenAdVisible; until it exists nothing does, so
// transitions never wait for an ad. Every ad the ads service starts must later report that it is gone; a
// transition that waits for one does not count on it: an ad on screen is waited for at most the settings'
// fullscreen_ad_wait_limit, and when the app comes back into focus (the player left the ad's page) and no
// close arrives within close_after_focus seconds, the ad counts as closed once (SetFullscreenAdVisible(false)
// is called for it).
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace kelo {

class AdsInterop {
 public:
  using Handler = std::function<void(bool visible)>;

  // Seconds after the app's return to focus within which an ad on screen must report its close.
  static constexpr double close_after_focus = 3.0;

  // True while a full-screen ad is on screen.
  static bool IsFullscreenAdVisible() { return visible_; }
  // Called by the ads service when a full-screen ad appears (true) or is gone (false); tells every
  // subscriber in order (a snapshot: subscribers may unsubscribe while being told).
  static void SetFullscreenAdVisible(bool visible) {
    visible_ = visible;
    auto snapshot = handlers_;
    for (auto& [id, fn] : snapshot)
      if (fn) fn(visible);
  }
  // Adds a visibility handler; the id answers the matching removal.
  static int SubscribeFullscreenVisibility(Handler handler) {
    handlers_.emplace_back(++next_id_, std::move(handler));
    return next_id_;
  }
  static void UnsubscribeFullscreenVisibility(int id) {
    std::erase_if(handlers_, [id](const auto& entry) { return entry.first == id; });
  }
  // No ad, no subscribers (tests).
  static void ResetForTests() {
    visible_ = false;
    handlers_.clear();
  }

 private:
  static inline bool visible_ = false;
  static inline int next_id_ = 0;
  static inline std::vector<std::pair<int, Handler>> handlers_;
};

}  // namespace kelo
