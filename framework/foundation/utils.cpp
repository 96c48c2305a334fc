/*
 * A collection of independent helpers: exception logging, aspect and speed arithmetic, a stored
 * player id, MD5 text, timestamps in preferences, animation lengths, text clean-up and a canvas
 * fade. The time helpers work as a pair: SetCurrentTimeToPref writes UTC milliseconds as text, and
 * HasTimePassed reads them back through ReadStoredTime. Editor and platform questions are passed
 * on to EditorBridge.
 */
#include "framework/foundation/utils.h"

#include <openssl/evp.h>

#include <cmath>
#include <memory>

#include "framework/foundation/catched_exception.h"
#include "framework/foundation/editor_bridge.h"
#include "framework/foundation/next_frame_call.h"
#include "platform/json.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace kelo {

void Utils::LogException(std::exception_ptr e, std::string_view prefix) {
  CatchedException wrapped(prefix, e);
  lumo::Log::Exception(wrapped.what(), wrapped.StackTrace());
}

void Utils::LogException(const std::exception& e, std::string_view prefix) {
  CatchedException wrapped(prefix, e);
  lumo::Log::Exception(wrapped.what(), wrapped.StackTrace());
}

bool Utils::RandomBool() { return lumo::Random::value() > 0.5f; }

float Utils::CalcMultiplier(float current, float target, float duration) {
  // Speed in units per second needed to cover the distance in the given time; a zero duration
  // answers 0 instead of dividing by it.
  return duration == 0 ? 0.0f : std::fabs(target - current) / duration;
}

float Utils::CalcMultiplier(lumo::Vector3 current, lumo::Vector3 target, float duration) {
  if (duration == 0) return 0.0f;
  float dx = target.x - current.x, dy = target.y - current.y, dz = target.z - current.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz) / duration;
}

float Utils::AspectDelta(float aspect, float min_aspect, float max_aspect) {
  float lo = std::min(min_aspect, max_aspect), hi = std::max(min_aspect, max_aspect);
  // Equal bounds would make the divisor below zero, and a non-positive upper bound cannot be
  // divided by.
  if (hi <= 0 || lo == hi) return 0.0f;
  float a = std::clamp(aspect, lo, hi);
  // Position of the aspect between the bounds, from 0 to 1. For bounds 1.5 and 2 and aspect 1.75:
  // (0.875 − 0.75) / (1 − 0.75) = 0.5.
  return (a / hi - lo / hi) / (1.0f - lo / hi);
}

float Utils::GetAspectDelta(float min_aspect, float max_aspect) {
  lumo::Camera* camera = lumo::Camera::main();
  // Without a main camera the answer is 0, the same as at the lower bound.
  if (!camera) return 0.0f;
  return AspectDelta(camera->aspect(), min_aspect, max_aspect);
}

std::string Utils::GetUID() {
  static constexpr std::string_view kKey = "UID";
  // A stored id wins, so a new one is generated only while the key is absent.
  if (lumo::Prefs::HasKey(kKey)) return lumo::Prefs::GetString(kKey);
  std::string uid = lumo::Random::Guid();
  lumo::Prefs::SetString(kKey, uid);
  NextFrameCall::SavePrefs();
  return uid;
}

std::string Utils::Md5Sum(std::string_view strToEncrypt) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), strToEncrypt.data(), strToEncrypt.size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) {
    lumo::Log::Error("Utils: Md5Sum: the digest could not be computed");
    return "";
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    // High four bits first, then the low four, so byte 0x3f becomes "3f" and the 16-byte MD5
    // digest gives 32 characters.
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

namespace {
std::int64_t NowMillis() { return static_cast<std::int64_t>(std::floor(lumo::Clock::UtcNow().unixSeconds * 1000.0)); }
}  // namespace

void Utils::SetCurrentTimeToPref(std::string_view prefKey) {
  lumo::Prefs::SetString(prefKey, std::to_string(NowMillis()));
  NextFrameCall::SavePrefs();
}

std::optional<std::int64_t> Utils::ReadStoredTime(std::string_view prefKey) {
  if (!lumo::Prefs::HasKey(prefKey)) return std::nullopt;
  std::string text = lumo::Prefs::GetString(prefKey);
  return lumo::ParseInteger(text);
}

bool Utils::HasTimePassed(std::string_view prefKey, int days, bool defVal) {
  // Multiplying by a double keeps large day counts from overflowing int.
  return HasTimePassed(prefKey, std::chrono::duration<double>(days * 86400.0), defVal);
}

bool Utils::HasTimePassed(std::string_view prefKey, std::chrono::duration<double> delay, bool defVal) {
  std::optional<std::int64_t> stored = ReadStoredTime(prefKey);
  if (!stored) return defVal;
  // The delay is in seconds and the stored time in milliseconds. Stored 1000000 with a 5 second
  // delay is due at 1005000; the comparison is strict, so that exact millisecond still answers
  // false.
  double due = static_cast<double>(*stored) + delay.count() * 1000.0;
  return due < static_cast<double>(NowMillis());
}

double Utils::GetClipLength(const lumo::Animator* animator, std::string_view clipName) {
  double length = animator ? animator->GetClipLength(clipName) : 0.0;
  // A null animator and a clip of zero length both end here, are logged and answer 0.
  if (length <= 0) {
    lumo::Log::Error("Animator [" + (animator ? animator->name() : std::string("null")) +
                     "] have no clip with name: " + std::string(clipName));
    return 0.0;
  }
  return length;
}

std::string Utils::UnencodeHtml(std::string_view str) {
  std::string out;
  std::size_t i = 0;
  while (i < str.size()) {
    // Everything from "&#" through the next semicolon is left out of the result, so "a&#39;b"
    // becomes "ab". Without a closing semicolon the ampersand is copied like other characters.
    if (str[i] == '&' && i + 1 < str.size() && str[i + 1] == '#') {
      std::size_t end = str.find(';', i + 2);
      if (end != std::string_view::npos) {
        i = end + 1;
        continue;
      }
    }
    out += str[i++];
  }
  return out;
}

lumo::Routine Utils::FadeAction(lumo::CanvasGroup* group_ptr, float target, float duration,
                                std::function<void()> callback, ToggleObject toggle_object) {
  // The routine outlives single frames, so the group is held by a handle and tested again after
  // each wait; it may be destroyed in between.
  lumo::Ref<lumo::CanvasGroup> group(group_ptr);
  target = std::clamp(target, 0.0f, 1.0f);
  if (group && toggle_object == ToggleObject::Yes && target > 0.99f) group->gameObject()->SetActive(true);
  if (group) {
    if (duration <= 0) {
      group->alpha = target;
    } else {
      // The speed is fixed from the starting distance: from alpha 0.5 to 1 over 2 seconds it is
      // 0.25 per second. Steps use unscaled time, so the fade also advances while the time scale
      // is 0.
      float speed = std::fabs(target - group->alpha) / duration;
      while (group && group->alpha != target) {
        float step = static_cast<float>(lumo::Time::unscaledDeltaTime()) * speed;
        float left = target - group->alpha;
        // Landing exactly on the target avoids overshoot and lets the loop's equality test end it.
        if (std::fabs(left) <= step)
          group->alpha = target;
        else
          group->alpha += left > 0 ? step : -step;
        // No wait follows the last step, so deactivation and the callback happen in the same frame
        // the target is reached.
        if (group->alpha != target) co_await lumo::NextFrame{};
      }
    }
  }
  if (group && toggle_object == ToggleObject::Yes && target < 0.01f) group->gameObject()->SetActive(false);
  // Runs even when the group was null or was destroyed during the fade, so a caller waiting for
  // the end is still told.
  if (callback) callback();
}

bool Utils::isEditor() { return EditorBridge::isEditor(); }
lumo::RuntimePlatform Utils::GetTargetPlatform() { return EditorBridge::GetTargetPlatform(); }
std::string Utils::GetApplicationBundle(lumo::RuntimePlatform platform) {
  return EditorBridge::GetApplicationBundle(platform);
}

bool Utils::EqualsIgnoreCase(std::string_view a, std::string_view b) { return lumo::EqualsIgnoreCase(a, b); }

}  // namespace kelo
