// Scene offers: things that may step into a scene change while the screen is covered (a full-screen ad, a
// detour through an offer scene, work the target scene needs).
//
// Sections
//   1. OfferReply  - what an asked offer did.
//   2. ISceneOffer - the contract the scene loader asks at every transition.
//
// The scene loader keeps offers in a list sorted by priority and asks them, highest first, right after the
// screen is obscured; the first one that acts ends the check (SceneLoaderBase::CheckAllOffers).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelo {

// ---------------------------------------------------------------------------------------------------------
// 1. OfferReply
// ---------------------------------------------------------------------------------------------------------

// What an offer did when asked.
enum class OfferReply : std::uint8_t {
  Skipped = 0,      // nothing; the check goes on with the next offer
  ShownNoAds = 1,   // redirected the running transition to the offer's own scene
  ShowWithAds = 2,  // started a full-screen ad; the transition waits until it is no longer visible
};

// ---------------------------------------------------------------------------------------------------------
// 2. ISceneOffer
// ---------------------------------------------------------------------------------------------------------

// An offer, asked by the scene loader at every transition.
class ISceneOffer {
 public:
  virtual ~ISceneOffer() = default;
  // True when the offer has nothing to do in this app and is not kept.
  virtual bool IsEmpty() = 0;
  // False once the offer may no longer be asked; it is dropped at the next check.
  virtual bool IsValid() = 0;
  // Higher is asked first.
  virtual int priority() = 0;
  // Asked while the screen is covered, on the way from `current_scene` to `target_scene`.
  virtual OfferReply TryShow(const std::string& current_scene, const std::string& target_scene) = 0;
  // Scene names; their meaning is the offer's own.
  virtual std::vector<std::string> ScenesList() = 0;
  // The offer's own scene, or none.
  virtual std::optional<std::string> OfferScene() = 0;
};

}  // namespace kelo
