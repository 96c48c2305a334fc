/*
 * Holds process-wide facts about the running application in one mutex-guarded state object and
 * answers questions about them. Setters override what would otherwise be a built-in default or,
 * for the language, a reading of the environment; Reset puts the defaults back. The device id
 * comes from a file in the data folder and is made there when no valid one is found. OpenURL
 * checks the form of an address, then gives it to the installed opener or, with a display present,
 * to xdg-open. Quit, pause and focus are plain flags that other code has to poll.
 */
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>

#include "platform/app.h"
#include "platform/files.h"
#include "platform/text.h"

extern char** environ;

namespace lumo {
namespace {

// The index of a name is the numeric value of its SystemLanguage: the two lookups below cast
// between them. Keep the order in step with the enum; "Unknown" sits last, at index 42.
constexpr std::array<std::string_view, 43> kLanguageNames = {
    "Afrikaans",  "Arabic",   "Basque",  "Belarusian",    "Bulgarian",  "Catalan",           "Chinese",
    "Czech",      "Danish",   "Dutch",   "English",       "Estonian",   "Faroese",           "Finnish",
    "French",     "German",   "Greek",   "Hebrew",        "Hungarian",  "Icelandic",         "Indonesian",
    "Italian",    "Japanese", "Korean",  "Latvian",       "Lithuanian", "Norwegian",         "Polish",
    "Portuguese", "Romanian", "Russian", "SerboCroatian", "Slovak",     "Slovenian",         "Spanish",
    "Swedish",    "Thai",     "Turkish", "Ukrainian",     "Vietnamese", "ChineseSimplified", "ChineseTraditional",
    "Unknown"};

// ISO 639 codes (two letters, a few three-letter and old ones) to languages.
struct CodeLanguage {
  std::string_view code;
  SystemLanguage language;
};
// Several codes may lead to one language, as "he" and "iw" do. Chinese is absent because its code
// alone does not settle the script; SystemLanguageFromLocale handles "zh" before it searches here.
constexpr CodeLanguage kCodes[] = {
    {"af", SystemLanguage::Afrikaans},     {"ar", SystemLanguage::Arabic},        {"eu", SystemLanguage::Basque},
    {"be", SystemLanguage::Belarusian},    {"bg", SystemLanguage::Bulgarian},     {"ca", SystemLanguage::Catalan},
    {"cs", SystemLanguage::Czech},         {"da", SystemLanguage::Danish},        {"nl", SystemLanguage::Dutch},
    {"en", SystemLanguage::English},       {"et", SystemLanguage::Estonian},      {"fo", SystemLanguage::Faroese},
    {"fi", SystemLanguage::Finnish},       {"fr", SystemLanguage::French},        {"de", SystemLanguage::German},
    {"el", SystemLanguage::Greek},         {"he", SystemLanguage::Hebrew},        {"iw", SystemLanguage::Hebrew},
    {"hu", SystemLanguage::Hungarian},     {"is", SystemLanguage::Icelandic},     {"id", SystemLanguage::Indonesian},
    {"in", SystemLanguage::Indonesian},    {"it", SystemLanguage::Italian},       {"ja", SystemLanguage::Japanese},
    {"ko", SystemLanguage::Korean},        {"lv", SystemLanguage::Latvian},       {"lt", SystemLanguage::Lithuanian},
    {"no", SystemLanguage::Norwegian},     {"nb", SystemLanguage::Norwegian},     {"nn", SystemLanguage::Norwegian},
    {"pl", SystemLanguage::Polish},        {"pt", SystemLanguage::Portuguese},    {"ro", SystemLanguage::Romanian},
    {"ru", SystemLanguage::Russian},       {"sh", SystemLanguage::SerboCroatian}, {"sr", SystemLanguage::SerboCroatian},
    {"hr", SystemLanguage::SerboCroatian}, {"bs", SystemLanguage::SerboCroatian}, {"sk", SystemLanguage::Slovak},
    {"sl", SystemLanguage::Slovenian},     {"es", SystemLanguage::Spanish},       {"sv", SystemLanguage::Swedish},
    {"th", SystemLanguage::Thai},          {"tr", SystemLanguage::Turkish},       {"uk", SystemLanguage::Ukrainian},
    {"vi", SystemLanguage::Vietnamese},
};

// Runs parallel to kPlatforms: the same index must mean the same platform in both, so add or move
// entries in pairs.
constexpr std::string_view kPlatformNames[] = {"OSXEditor",    "OSXPlayer", "WindowsPlayer", "WindowsEditor",
                                               "IPhonePlayer", "Android",   "LinuxPlayer",   "LinuxEditor"};
constexpr RuntimePlatform kPlatforms[] = {RuntimePlatform::OSXEditor,     RuntimePlatform::OSXPlayer,
                                          RuntimePlatform::WindowsPlayer, RuntimePlatform::WindowsEditor,
                                          RuntimePlatform::IPhonePlayer,  RuntimePlatform::Android,
                                          RuntimePlatform::LinuxPlayer,   RuntimePlatform::LinuxEditor};

// The mutex guards every other field. Reset repeats these initial values by hand, so a new field
// or a changed default has to be entered there too.
struct AppState {
  std::mutex mutex;
  RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
  // Empty means that no override is set and the environment decides.
  std::optional<SystemLanguage> language;
  std::string device_id;
  std::string device_id_folder;  // the data folder the id was read for
  bool development = LUMO_DEVELOPMENT != 0;
  NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
  Application::UrlOpener opener;
  bool quit = false;
  bool paused = false;
  bool focused = true;
  std::string clipboard;
};

AppState& State() {
  // Built on first use, so a call made while other static objects are still being constructed
  // finds it ready.
  static AppState state;
  return state;
}

// A real display is one an X or Wayland server answers on; SDL's dummy driver and --headless runs have none.
bool HasRealDisplay() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  // The dummy driver wins even when DISPLAY is set, so a test run on a desktop opens no browser.
  if (driver && std::string_view(driver) == "dummy") return false;
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as no display.
  return (x && *x) || (wayland && *wayland);
}

// The address goes to xdg-open as a single argv item: no shell ever sees it.
void SpawnXdgOpen(const std::string& url) {
  std::string program = "xdg-open";
  // The argument list wants writable char pointers, hence the local string for the program name
  // and the cast for the address. The null entry ends the list.
  char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  // The "p" variant searches PATH. Failure comes back as the return value, not through errno.
  int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
  if (rc != 0) {
    Log::Warning("OpenURL: xdg-open could not be started");
    return;
  }
  // Some openers only return when the browser closes: reap it on the side so the frame never waits and
  // no zombie stays behind.
  std::thread([pid] {
    // The pid is captured by value because this thread outlives the call that started it.
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
}

// "scheme:" with a letter first, then letters, digits, "+", "-", ".". This also keeps an address from
// reading as an option ("-x") to the opener.
bool HasScheme(std::string_view url) {
  auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!letter(url[0])) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    char c = url[i];
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  // Control characters are refused in the whole address, not just the scheme. The cast matters
  // where char is signed: a UTF-8 byte such as 0xC3 would be negative and wrongly count as below
  // 0x20.
  for (char c : url)
    if (static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

// Eight draws give four hex digits each, 32 in all, the length IsDeviceId demands. Only the low 16
// bits of a draw are used, lowest digit first: 0x1234 adds "4321".
std::string NewDeviceId() {
  std::random_device device;
  std::string out;
  const char* hex = "0123456789abcdef";
  for (int i = 0; i < 8; ++i) {
    unsigned value = device();
    for (int j = 0; j < 4; ++j) out += hex[(value >> (j * 4)) & 0xF];
  }
  return out;
}

// Accepts just the form NewDeviceId writes. Upper-case digits fail, and DeviceId then replaces the
// stored id with a new one.
bool IsDeviceId(std::string_view text) {
  if (text.size() != 32) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

std::string_view RuntimePlatformName(RuntimePlatform platform) {
  for (std::size_t i = 0; i < std::size(kPlatforms); ++i)
    if (kPlatforms[i] == platform) return kPlatformNames[i];
  return "Unknown";
}

std::string_view SystemLanguageName(SystemLanguage language) {
  auto i = static_cast<std::size_t>(language);
  // The bounds check also catches a negative enum value, which the cast turns into a huge index.
  return i < kLanguageNames.size() ? kLanguageNames[i] : "Unknown";
}

// Ignores case. The name "unknown" is itself a match and gives the language at index 42; nullopt
// is left for names that are not in the table.
std::optional<SystemLanguage> SystemLanguageFromName(std::string_view name) {
  for (std::size_t i = 0; i < kLanguageNames.size(); ++i)
    if (EqualsIgnoreCase(kLanguageNames[i], name)) return static_cast<SystemLanguage>(i);
  return std::nullopt;
}

// Cuts the locale down in steps: "de_DE.UTF-8" becomes "de_DE", then code "de" and country "DE",
// which gives German. An empty or unlisted code gives Unknown.
SystemLanguage SystemLanguageFromLocale(std::string_view locale) {
  // "ll_CC.codeset@modifier"
  std::string_view base = locale.substr(0, locale.find_first_of(".@"));
  // Tested after the codeset is cut off, so "C.UTF-8" counts as English too.
  if (base == "C" || base == "POSIX") return SystemLanguage::English;
  std::string_view code = base.substr(0, base.find_first_of("_-"));
  // Without a separator the code is the whole base, and taking substr one past its end would
  // throw: "zh" has size 2 and the call would ask for position 3.
  std::string_view country = code.size() < base.size() ? base.substr(code.size() + 1) : std::string_view();
  if (EqualsIgnoreCase(code, "zh")) {
    if (EqualsIgnoreCase(country, "TW") || EqualsIgnoreCase(country, "HK") || EqualsIgnoreCase(country, "MO") ||
        EqualsIgnoreCase(country, "Hant"))
      return SystemLanguage::ChineseTraditional;
    // Bare "zh" and any country not listed above end up here.
    return SystemLanguage::ChineseSimplified;
  }
  for (const auto& entry : kCodes)
    if (EqualsIgnoreCase(entry.code, code)) return entry.language;
  return SystemLanguage::Unknown;
}

RuntimePlatform Application::Platform() {
  std::lock_guard lock(State().mutex);
  return State().platform;
}

void Application::SetPlatform(RuntimePlatform platform) {
  std::lock_guard lock(State().mutex);
  State().platform = platform;
}

bool Application::IsMobile() {
  // Asks Platform() rather than the build target, so a platform set through SetPlatform changes
  // this answer as well.
  auto p = Platform();
  return p == RuntimePlatform::Android || p == RuntimePlatform::IPhonePlayer;
}

std::string Application::Version() { return LUMO_VERSION; }
std::string Application::EngineVersion() { return std::string("Lumo engine ") + LUMO_VERSION; }
std::string Application::BundleId() { return LUMO_BUNDLE_ID; }

// An override from SetSystemLanguage wins. Otherwise the first non-empty variable decides alone:
// with LANGUAGE "xx" and LANG "de_DE" the result is Unknown, not German.
SystemLanguage Application::GetSystemLanguage() {
  {
    std::lock_guard lock(State().mutex);
    if (State().language) return *State().language;
  }
  // LANGUAGE may list several ("de:en"); the first one is the user's choice.
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    std::string_view text(value);
    return SystemLanguageFromLocale(text.substr(0, text.find(':')));
  }
  return SystemLanguage::Unknown;
}

// Passing nullopt drops the override and returns the choice to the environment.
void Application::SetSystemLanguage(std::optional<lumo::SystemLanguage> language) {
  std::lock_guard lock(State().mutex);
  State().language = language;
}

std::string Application::DeviceId() {
  auto& s = State();
  // Held through the file read and write, so two threads asking at once cannot each make an id.
  std::lock_guard lock(s.mutex);
  auto folder = Files::DataPath();
  // The cached id counts only for the folder it was read for; after a change of data folder the
  // file there is consulted.
  if (!s.device_id.empty() && s.device_id_folder == folder.string()) return s.device_id;
  auto file = folder / "device_id";
  std::string id;
  if (auto text = Files::ReadText(file)) {
    // The id is stored with a newline, so a 33-byte file must shrink to 32 characters before the
    // check.
    std::string_view t(*text);
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r' || t.back() == ' ')) t.remove_suffix(1);
    if (IsDeviceId(t)) id = std::string(t);
  }
  // A missing, unreadable or malformed file all lead here, and the write replaces whatever was
  // stored.
  if (id.empty()) {
    id = NewDeviceId();
    if (FileResult written = Files::WriteText(file, id + "\n"); !written)
      Log::Warning("Application: the device id is kept for this run only: " + written.error());
  }
  // Cached even when the write failed, so the id stays the same for later calls in this run.
  s.device_id = id;
  s.device_id_folder = folder.string();
  return id;
}

bool Application::IsDevelopmentBuild() {
  std::lock_guard lock(State().mutex);
  return State().development;
}

void Application::SetDevelopmentBuild(bool development) {
  std::lock_guard lock(State().mutex);
  State().development = development;
}

NetworkReachability Application::InternetReachability() {
  std::lock_guard lock(State().mutex);
  return State().reachability;
}

void Application::SetInternetReachability(NetworkReachability reachability) {
  std::lock_guard lock(State().mutex);
  State().reachability = reachability;
}

void Application::OpenURL(std::string_view url) {
  std::string address(url);
  // Logged before the check, so refused addresses show up in the log too.
  Log::Info("OpenURL: " + address);
  if (!HasScheme(address)) {
    Log::Warning("OpenURL: not an address with a scheme; not opened");
    return;
  }
  UrlOpener opener;
  {
    std::lock_guard lock(State().mutex);
    // Copied under the lock and called after its release: the mutex is not recursive, so an opener
    // that called back into Application would otherwise deadlock.
    opener = State().opener;
  }
  if (opener) {
    opener(address);
    return;
  }
  // With neither an opener nor a display, the log line above is the only effect.
  if (HasRealDisplay()) SpawnXdgOpen(address);
}

// An empty opener brings back the xdg-open route.
void Application::SetUrlOpener(UrlOpener opener) {
  std::lock_guard lock(State().mutex);
  State().opener = std::move(opener);
}

// Only raises a flag; the loop that polls QuitRequested has to do the stopping. The flag stays up
// until Reset.
void Application::Quit() {
  std::lock_guard lock(State().mutex);
  State().quit = true;
}

bool Application::QuitRequested() {
  std::lock_guard lock(State().mutex);
  return State().quit;
}

bool Application::IsPaused() {
  std::lock_guard lock(State().mutex);
  return State().paused;
}

bool Application::IsFocused() {
  std::lock_guard lock(State().mutex);
  return State().focused;
}

void Application::SetPaused(bool paused) {
  std::lock_guard lock(State().mutex);
  State().paused = paused;
}

void Application::SetFocused(bool focused) {
  std::lock_guard lock(State().mutex);
  State().focused = focused;
}

// This text lives in the process only; the desktop's clipboard is neither read nor written.
std::string Application::Clipboard() {
  std::lock_guard lock(State().mutex);
  return State().clipboard;
}

void Application::SetClipboard(std::string_view text) {
  std::lock_guard lock(State().mutex);
  State().clipboard = std::string(text);
}

// Fields are set one by one because a struct holding a mutex cannot be assigned. The id file stays
// on disk, so the next DeviceId call reads the same id back.
void Application::Reset() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.platform = RuntimePlatform::LinuxPlayer;
  s.language.reset();
  s.device_id.clear();
  s.device_id_folder.clear();
  s.development = LUMO_DEVELOPMENT != 0;
  s.reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
  s.opener = nullptr;
  s.quit = false;
  s.paused = false;
  s.focused = true;
  s.clipboard.clear();
}

}  // namespace lumo
