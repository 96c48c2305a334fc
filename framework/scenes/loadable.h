// Loadables: units of deferred work (download a text table, refresh remote values, wait for an update) that
// the next scene transition finishes while the screen is covered.
//
// Sections
//   1. ILoadable              - the contract the scene loader's runner works with.
//   2. LoadableObject         - the base of framework loadables (with LoadableEnumerator, WaitUntilDone).
//   3. LoadableAsyncOperation - an engine asynchronous operation as a loadable.
//   4. LoadableExtensions     - OnComplete on a bare operation.
//
// Ownership. Loadables are shared objects: make them with std::make_shared. The registry of the scene
// loader (SceneLoaderBase::AddLoadable) holds them until the next run of its runner ends; a loadable that
// registers itself (LoadForNextScene, SetNecessaryFor, ...) must therefore already be owned by a shared_ptr.
// All of this belongs to the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/scenes/scene_offer.h"
#include "platform/engine.h"

namespace kelo {

// ---------------------------------------------------------------------------------------------------------
// 1. ILoadable
// ---------------------------------------------------------------------------------------------------------

// A unit of work the next transition finishes behind the fade.
class ILoadable {
 public:
  virtual ~ILoadable() = default;
  // Names the work (used for removal and in log lines).
  virtual std::string identifier() const = 0;
  // True once the work is finished or abandoned.
  virtual bool isDone() const = 0;
  // Progress in [0, 1].
  virtual float progress() const = 0;
  // A byte-progress text ("1.5/3 Kb"); empty or none when there is no byte progress.
  virtual std::optional<std::string> GetProgressBytesString() const = 0;
  // The frame routine that performs the work.
  virtual std::shared_ptr<lumo::Enumerator> GetEnumerator() = 0;
  // Abandons the work and marks it done.
  virtual void Dispose() = 0;
};

// ---------------------------------------------------------------------------------------------------------
// 2. LoadableObject
// ---------------------------------------------------------------------------------------------------------

// The base of framework loadables. It can run its work at once in the background (LoadAsync), only during
// the next transition (LoadForNextScene), or during every transition towards some scenes (SetNecessaryFor,
// through the scene-offer list). Subclasses give the work's routine (GetInstruction) and its progress.
class LoadableObject : public ILoadable, public ISceneOffer, public std::enable_shared_from_this<LoadableObject> {
 public:
  // How the work was last started.
  static constexpr std::uint8_t modeNotLoad = 0;
  static constexpr std::uint8_t modeLoadAsync = 1;
  static constexpr std::uint8_t modeLoadForNextScene = 2;

  class LoadableEnumerator;
  class WaitUntilDone;

  explicit LoadableObject(std::string identifier);

  // Registers for the next transition; a done loadable only logs an error.
  LoadableObject& LoadForNextScene();
  // Both are LoadForNextScene.
  LoadableObject& Preload() { return LoadForNextScene(); }
  LoadableObject& SetNecessaryAll() { return LoadForNextScene(); }
  // Starts the work now in the background on the persistent runner (once).
  LoadableObject& LoadAsync();
  // Registers for the next transition; outside the boot scene the work also starts at once.
  LoadableObject& LoadOnZeroScene();
  // Declares the scenes that need this work (empty: every scene); see the offer side below.
  LoadableObject& SetNecessaryFor(std::vector<std::string> necessary_for_scenes);
  // Withdraws from the offer list and the registry and forgets the dependent scenes.
  LoadableObject& ClearNecessaryAll();

  // ILoadable.
  std::string identifier() const override { return identifier_; }
  bool isDone() const override { return isDone_.load(); }
  std::optional<std::string> GetProgressBytesString() const override;
  // Marks loadMode 2; the default loader when not started yet, else a wait until done.
  std::shared_ptr<lumo::Enumerator> GetEnumerator() override;
  void Dispose() override { isDone_ = true; }

  // "current/total unit" with two decimals at most: 1536 of 3072 bytes gives "1.5/3 Kb".
  static std::string BytesToString(std::int64_t current, std::int64_t total);
  // True when the identifier is a well-formed absolute https address.
  bool IsValidURL() const;

  std::uint8_t loadMode() const { return loadMode_; }
  bool loadPrepared() const { return loadPrepared_; }
  const std::optional<std::vector<std::string>>& dependent_scenes() const { return dependent_scenes_; }
  std::int64_t content_length() const { return content_length_; }

  // ISceneOffer: priority 40, never empty, valid while not done and dependent scenes are set; registers
  // the loadable for a transition towards one of its scenes and always answers Skipped.
  bool IsEmpty() override { return false; }
  bool IsValid() override;
  int priority() override { return 40; }
  OfferReply TryShow(const std::string& current_scene, const std::string& target_scene) override;
  std::vector<std::string> ScenesList() override;
  std::optional<std::string> OfferScene() override { return std::nullopt; }

 protected:
  // The routine that does the work.
  virtual std::shared_ptr<lumo::Enumerator> GetInstruction() = 0;

  // Total bytes of the work (downloads set it); 0: no byte total.
  std::int64_t content_length_ = 0;
  // Done may be set from another thread by work that completes there.
  std::atomic<bool> isDone_ = false;

 private:
  // The default loader: run GetInstruction() nested, then mark done.
  static lumo::Routine DefaultLoader(std::shared_ptr<LoadableObject> self);
  bool ContainsScene(const std::string& scene) const;

  std::string identifier_;
  std::uint8_t loadMode_ = modeNotLoad;
  bool loadPrepared_ = false;
  std::optional<std::vector<std::string>> dependent_scenes_;
};

// A loadable wrapping a given routine; its progress is a sawtooth (fraction of game time x 0.3), since the
// routine itself reports none.
class LoadableObject::LoadableEnumerator final : public LoadableObject {
 public:
  LoadableEnumerator(std::string identifier, std::shared_ptr<lumo::Enumerator> instruction)
      : LoadableObject(std::move(identifier)), instruction_(std::move(instruction)) {}
  float progress() const override;

 protected:
  std::shared_ptr<lumo::Enumerator> GetInstruction() override { return instruction_; }

 private:
  std::shared_ptr<lumo::Enumerator> instruction_;
};

// A routine that waits (a frame at a time) until the loadable is done.
class LoadableObject::WaitUntilDone final : public lumo::CustomYield {
 public:
  explicit WaitUntilDone(std::shared_ptr<ILoadable> loadable) : loadable_(std::move(loadable)) {}
  bool keepWaiting() override { return loadable_ && !loadable_->isDone(); }

 private:
  std::shared_ptr<ILoadable> loadable_;
};

// ---------------------------------------------------------------------------------------------------------
// 3. LoadableAsyncOperation
// ---------------------------------------------------------------------------------------------------------

// An engine asynchronous operation as a loadable; it is its own routine (waits until the operation is done).
class LoadableAsyncOperation final : public ILoadable,
                                     public lumo::Enumerator,
                                     public std::enable_shared_from_this<LoadableAsyncOperation> {
 public:
  using Callback = std::function<void(lumo::AsyncOperation&)>;

  // Without an operation it starts disposed with the identifier "".
  explicit LoadableAsyncOperation(std::shared_ptr<lumo::AsyncOperation> operation);

  // Calls `onComplete` when the operation completes (at once when disposed). Throws std::invalid_argument
  // naming "onComplete" for an absent callback.
  LoadableAsyncOperation& OnComplete(Callback onComplete);
  // Registers for the next transition.
  LoadableAsyncOperation& LoadForNextScene();

  // ILoadable.
  std::string identifier() const override { return hashCode_; }
  bool isDone() const override;
  float progress() const override;
  std::optional<std::string> GetProgressBytesString() const override { return std::nullopt; }
  std::shared_ptr<lumo::Enumerator> GetEnumerator() override { return shared_from_this(); }
  void Dispose() override { disposed_ = true; }

  // Enumerator: continues while not disposed and the operation is not done.
  bool MoveNext() override { return !isDone(); }
  const lumo::Yield& Current() const override { return current_; }
  void Reset() override { disposed_ = false; }

  const std::shared_ptr<lumo::AsyncOperation>& operation() const { return operation_; }
  bool disposed() const { return disposed_; }

 private:
  std::shared_ptr<lumo::AsyncOperation> operation_;
  bool disposed_ = false;
  std::string hashCode_;
  lumo::Yield current_;
};

// ---------------------------------------------------------------------------------------------------------
// 4. LoadableExtensions
// ---------------------------------------------------------------------------------------------------------

struct LoadableExtensions {
  // LoadableAsyncOperation(operation).OnComplete(callback).
  static std::shared_ptr<LoadableAsyncOperation> OnComplete(std::shared_ptr<lumo::AsyncOperation> operation,
                                                            LoadableAsyncOperation::Callback callback);
};

}  // namespace kelo
