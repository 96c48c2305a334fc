/*
 * Keeps one switch per log category and builds the tagged lines that go to the platform log.
 * Information lines first ask IsEnabled, which takes the switch if one is set and otherwise works
 * out a default; warnings, errors and exceptions skip that question. Asking about Audio or
 * SceneLoader while unswitched can load the settings record on the way.
 */
#include "framework/foundation/kelo_debug.h"

#include <array>

#include "framework/foundation/catched_exception.h"
#include "framework/foundation/kelo_settings.h"
#include "platform/app.h"

namespace kelo {

namespace {
// Indexed by category value, so it must stay above the highest one (Localization, 7); slot 5
// belongs to no category.
constexpr int kCategorySlots = 8;
// One switch per category value; only touched on the main thread.
std::array<KeloDebugExtensions::Mode, kCategorySlots> g_modes{};

// Returns a reference so callers can read or write the switch. A value outside 0 to 7 gets a dummy
// that is cleared on every such call: after SetEnabled on value 9, GetMode on 9 still gives
// NotSet.
KeloDebugExtensions::Mode& Slot(KeloDebug type) {
  static KeloDebugExtensions::Mode dummy = KeloDebugExtensions::Mode::NotSet;
  int i = static_cast<int>(type);
  if (i < 0 || i >= kCategorySlots) return dummy = KeloDebugExtensions::Mode::NotSet;
  return g_modes[static_cast<std::size_t>(i)];
}

// The categories SetDebugToggle reaches; a new category must be added here too.
constexpr KeloDebug kAll[] = {KeloDebug::Game,        KeloDebug::ADS,          KeloDebug::Audio,
                              KeloDebug::Analytics,   KeloDebug::AssetBundles, KeloDebug::SceneLoader,
                              KeloDebug::Localization};
}  // namespace

std::string_view KeloDebugName(KeloDebug type) {
  switch (type) {
    case KeloDebug::Game: return "Game";
    case KeloDebug::ADS: return "ADS";
    case KeloDebug::Audio: return "Audio";
    case KeloDebug::Analytics: return "Analytics";
    case KeloDebug::AssetBundles: return "AssetBundles";
    case KeloDebug::SceneLoader: return "SceneLoader";
    case KeloDebug::Localization: return "Localization";
  }
  return "";
}

// An explicit switch wins over the default: Audio set to Off stays silent even when
// audio_controller_debug is true.
bool KeloDebugExtensions::IsEnabled(KeloDebug type) {
  switch (Slot(type)) {
    case Mode::On: return true;
    case Mode::Off: return false;
    case Mode::NotSet: break;
  }
  switch (type) {
    case KeloDebug::Audio: return KeloSettings::settings().audio_controller_debug;
    case KeloDebug::SceneLoader: return KeloSettings::settings().scene_loader_debug;
    case KeloDebug::Analytics: return false;  // an editor preference; the player has none
    default: return lumo::Application::IsDevelopmentBuild();
  }
}

void KeloDebugExtensions::SetEnabled(KeloDebug type, bool debugLogMode) {
  Slot(type) = debugLogMode ? Mode::On : Mode::Off;
}

KeloDebugExtensions::Mode KeloDebugExtensions::GetMode(KeloDebug type) { return Slot(type); }

// A value without a name still gets a tag, with two spaces before the arrow.
std::string KeloDebugExtensions::GetTag(KeloDebug type) {
  return "Kelo " + std::string(KeloDebugName(type)) + " \u25BA ";
}

void KeloDebugExtensions::Log(KeloDebug type, std::string_view message) {
  if (IsEnabled(type)) lumo::Log::Info(GetTag(type) + std::string(message));
}

// Does not check the switch itself, as the Log template has already done so.
void KeloDebugExtensions::LogTyped(KeloDebug type, const std::type_info& target, std::string_view message) {
  lumo::Log::Info(GetTag(type) + ShortTypeName(target) + std::string(message));
}

void KeloDebugExtensions::Warning(KeloDebug type, std::string_view message) {
  lumo::Log::Warning(GetTag(type) + std::string(message));
}

void KeloDebugExtensions::Error(KeloDebug type, std::string_view message) {
  lumo::Log::Error(GetTag(type) + std::string(message));
}

void KeloDebugExtensions::Exception(KeloDebug type, std::string_view message, std::exception_ptr e) {
  CatchedException wrapped(GetTag(type) + std::string(message), e);
  lumo::Log::Exception(wrapped.what(), wrapped.StackTrace());
}

void KeloDebugExtensions::Exception(KeloDebug type, std::string_view message, const std::exception& e) {
  CatchedException wrapped(GetTag(type) + std::string(message), e);
  lumo::Log::Exception(wrapped.what(), wrapped.StackTrace());
}

bool KeloDebugExtensions::DebugToggleState() { return Slot(KeloDebug::Game) == Mode::On; }

// Switching off also discards single choices made through SetEnabled: an Audio switch set to Off
// becomes NotSet and follows the settings again.
void KeloDebugExtensions::SetDebugToggle(bool on) {
  for (KeloDebug c : kAll) Slot(c) = on ? Mode::On : Mode::NotSet;
}

void KeloDebugExtensions::ResetForTests() { g_modes.fill(Mode::NotSet); }

}  // namespace kelo
