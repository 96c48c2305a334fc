/*
 * Runs pieces of deferred work and lets scene transitions wait for them. A loadable reaches a
 * transition either directly, through the scene loader's registry, or through the offer list,
 * where TryShow registers it if the target scene needs it. The transition then asks GetEnumerator
 * for a routine: the work itself when nothing has started it yet, otherwise a wait for the run
 * already under way. loadPrepared_ and isDone_ carry that decision between the two paths.
 * LoadableAsyncOperation brings an engine operation into the same registry and serves as its own
 * wait.
 */
#include "framework/scenes/loadable.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

#include "framework/scenes/scene_loader_base.h"
#include "framework/scenes/scene_services.h"
#include "platform/json.h"

namespace kelo {

// ---------------------------------------------------------------------------------------------------------
// LoadableObject
// ---------------------------------------------------------------------------------------------------------

LoadableObject::LoadableObject(std::string identifier) : identifier_(std::move(identifier)) {}

LoadableObject& LoadableObject::LoadForNextScene() {
  if (isDone()) {
    lumo::Log::Error("LoadableObject already loaded, but you try call LoadForNextScene().");
    return *this;
  }
  // shared_from_this throws std::bad_weak_ptr when no shared_ptr owns the object, so a loadable on
  // the stack cannot register.
  SceneLoaderBase::AddLoadable(shared_from_this());
  return *this;
}

LoadableObject& LoadableObject::LoadAsync() {
  // loadPrepared_ stays set once the loader has begun, so a repeated call does not start the work
  // a second time.
  if (isDone() || loadPrepared_) return *this;
  loadMode_ = modeLoadAsync;
  scene_services::StartPersistent(DefaultLoader(shared_from_this()));
  return *this;
}

LoadableObject& LoadableObject::LoadOnZeroScene() {
  if (isDone()) {
    lumo::Log::Error("LoadableObject already loaded, but you try call LoadOnZeroScene().");
    return *this;
  }
  // In the boot scene the work waits for the transition out of it, so it does not compete with start-up.
  if (!loadPrepared_ && SceneLoaderBase::GetCurrentSceneName() != SceneLoaderBase::zero_scene) LoadAsync();
  // Registered even when LoadAsync has just started the work: the transition then finds
  // loadPrepared_ set and only waits for the end. AddLoadable ignores it if it is already done.
  SceneLoaderBase::AddLoadable(shared_from_this());
  return *this;
}

bool LoadableObject::ContainsScene(const std::string& scene) const {
  // No list and an empty list both give false here, so a caller for whom empty means every scene
  // must test for that first, as TryShow does.
  if (!dependent_scenes_) return false;
  return std::find(dependent_scenes_->begin(), dependent_scenes_->end(), scene) != dependent_scenes_->end();
}

LoadableObject& LoadableObject::SetNecessaryFor(std::vector<std::string> necessary_for_scenes) {
  if (isDone()) return *this;
  // Read before the new list is stored below, because afterwards has_value() would be true on
  // every call. With no transition running, only the first declaration adds an offer; a later one
  // just replaces the scene list.
  bool had_dependents = dependent_scenes_.has_value();
  if (SceneLoaderBase::IsLoadingLevel()) {
    std::string target = SceneLoaderBase::GetTargetSceneName();
    bool needed = necessary_for_scenes.empty() || std::find(necessary_for_scenes.begin(), necessary_for_scenes.end(),
                                                            target) != necessary_for_scenes.end();
    // The running transition needs this work now, so it goes straight into the registry instead of
    // waiting for an offer check.
    if (needed) {
      SceneLoaderBase::AddLoadable(shared_from_this());
      if (had_dependents) SceneLoaderBase::RemoveOffer(this);
    } else if (!had_dependents) {
      SceneLoaderBase::AddOffer(shared_from_this());
    }
  } else if (!had_dependents) {
    SceneLoaderBase::AddOffer(shared_from_this());
  }
  dependent_scenes_ = std::move(necessary_for_scenes);
  return *this;
}

LoadableObject& LoadableObject::ClearNecessaryAll() {
  if (isDone()) return *this;
  SceneLoaderBase::RemoveOffer(this);
  auto& list = SceneLoaderBase::loaddable_list();
  // Compares object identity. RemoveLoadable would go by identifier, dispose the work and also
  // drop other entries of the same name; here the work stays usable and can be registered again.
  list.remove_if([this](const std::shared_ptr<ILoadable>& l) { return l.get() == this; });
  dependent_scenes_.reset();
  return *this;
}

std::optional<std::string> LoadableObject::GetProgressBytesString() const {
  if (content_length_ <= 0) return std::string();
  // Derived from the progress fraction, not from a byte counter: progress 0.5 of 3072 bytes gives
  // 1536, shown as "1.5/3 Kb".
  auto current = static_cast<std::int64_t>(static_cast<double>(progress()) * static_cast<double>(content_length_));
  return BytesToString(current, content_length_);
}

std::shared_ptr<lumo::Enumerator> LoadableObject::GetEnumerator() {
  loadMode_ = modeLoadForNextScene;
  // Work that has already started gets a wait instead of a second loader, which would run
  // GetInstruction again beside the first.
  if (!loadPrepared_) return std::make_shared<lumo::Routine>(DefaultLoader(shared_from_this()));
  return std::make_shared<WaitUntilDone>(shared_from_this());
}

// Takes the shared_ptr by value, so the coroutine itself keeps the loadable alive until the work
// ends, even if the registry lets go of it earlier.
lumo::Routine LoadableObject::DefaultLoader(std::shared_ptr<LoadableObject> self) {
  self->isDone_ = false;
  self->loadPrepared_ = true;
  co_yield self->GetInstruction();
  if (self->loadPrepared_) self->isDone_ = true;
}

namespace {

// Rounds to two decimals with ties to even, on the decimal value (so 0.125 goes to 0.12).
double RoundTwoDecimals(double value) {
  double scaled = value * 100.0;
  double floor_part = std::floor(scaled);
  double frac = scaled - floor_part;
  const double eps = 1e-9;
  // The tolerance catches ties that binary fractions miss: 1.005 * 100 comes out slightly below
  // 100.5, yet counts as a tie and goes to the even 100, giving 1. With 0.375 the floor 37 is odd,
  // so the result is 0.38.
  if (std::fabs(frac - 0.5) < eps) return (std::fmod(floor_part, 2.0) == 0 ? floor_part : floor_part + 1) / 100.0;
  return std::round(scaled) / 100.0;
}

}  // namespace

std::string LoadableObject::BytesToString(std::int64_t current, std::int64_t total) {
  int e = 0;
  if (total > 0) {
    double t = static_cast<double>(total);
    // The total alone picks the unit, and both numbers use it: 524288 of 2097152 bytes divides
    // twice and gives "0.5/2 Mb". Stopping at 3 keeps e inside kUnits. A total of zero or less
    // stays in bytes.
    while (e < 3 && t >= 1024.0) {
      t /= 1024.0;
      ++e;
    }
  }
  // Beyond Gb the count stays in Gb: totals that large are not expected.
  double divisor = std::pow(1024.0, e);
  double c = RoundTwoDecimals(static_cast<double>(current) / divisor);
  double t = RoundTwoDecimals(static_cast<double>(total) / divisor);
  static constexpr const char* kUnits[] = {"b", "Kb", "Mb", "Gb"};
  return lumo::FormatNumber(c) + "/" + lumo::FormatNumber(t) + " " + kUnits[e];
}

bool LoadableObject::IsValidURL() const {
  // https://host[:port][/path][?query][#fragment], written as a well-formed address: no spaces or control
  // characters, a host of letters, digits, dots and hyphens.
  try {
    const std::string& s = identifier_;
    const std::string scheme = "https://";
    if (s.size() <= scheme.size()) return false;
    // The scheme matches in either letter case. The cast to unsigned char matters, since tolower
    // is undefined for negative char values.
    for (std::size_t i = 0; i < scheme.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(s[i])) != scheme[i]) return false;
    for (unsigned char ch : s)
      if (ch <= 0x20 || ch == 0x7f || ch == '\\' || ch == '"' || ch == '<' || ch == '>') return false;
    std::size_t host_begin = scheme.size();
    std::size_t host_end = s.find_first_of("/?#", host_begin);
    std::string authority =
        s.substr(host_begin, host_end == std::string::npos ? std::string::npos : host_end - host_begin);
    // Drops a user part before the last '@', so only the host and port are checked below.
    if (authority.find('@') != std::string::npos) authority = authority.substr(authority.rfind('@') + 1);
    std::string host = authority;
    if (auto colon = authority.rfind(':'); colon != std::string::npos) {
      std::string port = authority.substr(colon + 1);
      host = authority.substr(0, colon);
      // Five characters at most, and only digits, keep std::stoi from throwing or overflowing;
      // 65535 passes and 65536 is refused.
      if (port.empty() || port.size() > 5) return false;
      for (char ch : port)
        if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
      if (std::stoi(port) > 65535) return false;
    }
    if (host.empty() || host.front() == '.' || host.back() == '.' || host.find("..") != std::string::npos) return false;
    for (char ch : host)
      if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '.' && ch != '-') return false;
    return true;
  } catch (...) {
    return false;
  }
}

// Once the work is done this turns false, and the next CheckAllOffers that reaches the offer drops
// it from the list.
bool LoadableObject::IsValid() { return !isDone() && dependent_scenes_.has_value(); }

OfferReply LoadableObject::TryShow(const std::string& current_scene, const std::string& target_scene) {
  // A reload of the same scene does not count as a transition towards it. The answer is Skipped
  // even after registering, so offers of lower priority are still asked.
  if (current_scene != target_scene && dependent_scenes_ && (dependent_scenes_->empty() || ContainsScene(target_scene)))
    SceneLoaderBase::AddLoadable(shared_from_this());
  return OfferReply::Skipped;
}

std::vector<std::string> LoadableObject::ScenesList() { return dependent_scenes_.value_or(std::vector<std::string>{}); }

float LoadableObject::LoadableEnumerator::progress() const {
  // Climbs by 0.3 per second of game time and falls back to 0 about every 3.3 seconds: at 5
  // seconds t is 1.5 and the progress 0.5.
  double t = lumo::Time::time() * 0.3;
  double f = t - std::floor(t);
  return static_cast<float>(std::clamp(f, 0.0, 1.0));
}

// ---------------------------------------------------------------------------------------------------------
// LoadableAsyncOperation
// ---------------------------------------------------------------------------------------------------------

LoadableAsyncOperation::LoadableAsyncOperation(std::shared_ptr<lumo::AsyncOperation> operation)
    : operation_(std::move(operation)) {
  // Without an operation the loadable counts as done from the start, so AddLoadable ignores it.
  if (!operation_) {
    disposed_ = true;
    return;
  }
  // The operation's identity in decimal: stable for its life, unique among live operations.
  hashCode_ = std::to_string(reinterpret_cast<std::uintptr_t>(operation_.get()));
}

LoadableAsyncOperation& LoadableAsyncOperation::OnComplete(Callback onComplete) {
  if (!onComplete) throw std::invalid_argument("Value cannot be null. (Parameter 'onComplete')");
  // After disposal the callback runs at once, even if the operation is still going; without an
  // operation there is nothing to pass, and it is not called.
  if (disposed_) {
    if (operation_) onComplete(*operation_);
    return *this;
  }
  operation_->OnCompleted(std::move(onComplete));
  return *this;
}

LoadableAsyncOperation& LoadableAsyncOperation::LoadForNextScene() {
  SceneLoaderBase::AddLoadable(shared_from_this());
  return *this;
}

// The null test still matters beside disposed_: Reset clears disposed_, and MoveNext would
// otherwise reach through an absent operation.
bool LoadableAsyncOperation::isDone() const { return disposed_ || !operation_ || operation_->isDone(); }

float LoadableAsyncOperation::progress() const { return operation_ ? operation_->progress() : 1.0f; }

std::shared_ptr<LoadableAsyncOperation> LoadableExtensions::OnComplete(std::shared_ptr<lumo::AsyncOperation> operation,
                                                                       LoadableAsyncOperation::Callback callback) {
  auto loadable = std::make_shared<LoadableAsyncOperation>(std::move(operation));
  loadable->OnComplete(std::move(callback));
  return loadable;
}

}  // namespace kelo
