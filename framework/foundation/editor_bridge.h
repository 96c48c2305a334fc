// The one seam through which framework code asks about the editor. This program is always a player, so
// every answer is the player's: not the editor, always playing, defaults passed through, nothing done.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/app.h"
#include "platform/engine.h"

namespace kelo {

class EditorBridge {
 public:
  // False: this is a player.
  static bool isEditor() { return false; }
  // True: a player is always playing.
  static bool isPlaying() { return true; }
  // `defValue`: the player has no editor preferences.
  static bool GetBoolEditorPrefs(std::string_view key, bool defValue) {
    (void)key;
    return defValue;
  }
  // False: the caller makes the call itself.
  static bool DelayCallIfNotPlaying(const std::function<void()>& action) {
    (void)action;
    return false;
  }
  // False: the caller runs the routine itself.
  static bool StartCoroutineIfNotPlaying(const std::shared_ptr<lumo::Enumerator>& routine) {
    (void)routine;
    return false;
  }
  // False: no dialog in the player.
  static bool DisplayDialog(std::string_view title, std::string_view message, std::string_view ok,
                            std::string_view cancel) {
    (void)title, (void)message, (void)ok, (void)cancel;
    return false;
  }
  // Does nothing in the player.
  static void SaveAsset(const void* asset, std::string_view path) { (void)asset, (void)path; }
  // The platform the program runs on.
  static lumo::RuntimePlatform GetTargetPlatform() { return lumo::Application::Platform(); }
  // The application identifier.
  static std::string GetApplicationBundle(lumo::RuntimePlatform platform) {
    (void)platform;
    return lumo::Application::BundleId();
  }
  // None in the player.
  static const void* LoadAssetAtPathOrFindType(std::string_view path) {
    (void)path;
    return nullptr;
  }
  static const void* TryReplaceScriptLinkInAsset(std::string_view path, std::string_view scriptInfo) {
    (void)path, (void)scriptInfo;
    return nullptr;
  }
};

}  // namespace kelo
