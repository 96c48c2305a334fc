// Application services of the platform: the log stream (this section), and the application facts and
// actions (platform, version, bundle id, system language, device id, quit, ...) further down.
//
// Sections
//   1. Log stream  - info, warning, error and exception entries; subscribers; standard error and a file.
//   2. Application - facts about the running program and the device, and what it can ask of them.
//   3. Driver probes - how other kinds answer the test driver: extra commands, and the screen rectangle,
//                      text and transition state of objects they own.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace lumo {

class GameObject;

// ---------------------------------------------------------------------------------------------------------
// 1. Log stream
// ---------------------------------------------------------------------------------------------------------

// Kind of a log entry, in rising severity.
enum class LogType { Info, Warning, Error, Exception };

// "Info", "Warning", "Error", "Exception".
std::string_view LogTypeName(LogType type);

// One entry of the log stream. `index` counts entries from 0 since the program (or the last Reset) began.
struct LogEntry {
  std::size_t index = 0;
  LogType type = LogType::Info;
  std::string text;
  std::string stack;  // stack text of an exception entry; empty otherwise
};

// The process-wide log stream. Every entry is kept in memory (the test driver reads it back by index),
// handed to each subscriber in order, and written to standard error (unless muted) and to a log file
// when one is set. Calls are safe from any thread; subscribers are called on the thread that logs.
class Log {
 public:
  using Subscriber = std::function<void(const LogEntry&)>;

  static void Info(std::string_view text);
  static void Warning(std::string_view text);
  static void Error(std::string_view text);
  static void Exception(std::string_view text, std::string_view stack = {});
  static void Write(LogType type, std::string_view text, std::string_view stack = {});

  // Adds a subscriber; returns an id for Unsubscribe.
  static int Subscribe(Subscriber subscriber);
  static void Unsubscribe(int id);

  // Entries from `since` on (all of them when `since` is 0), and the index the next entry will get.
  static std::vector<LogEntry> Since(std::size_t since);
  static std::size_t NextIndex();

  // True when some entry so far contains `text`.
  static bool Contains(std::string_view text);

  // Standard error output on or off (the test driver keeps standard output clean; tests mute it).
  static void SetStderr(bool on);
  // Also append every entry to this file (empty path: no file). False, with the reason in `error`, when it
  // cannot be opened for appending or is not a regular file; the log then goes on without a file.
  static bool SetFile(const std::string& path, std::string* error = nullptr);

  // Forgets every entry and subscriber (tests).
  static void Reset();
};

// ---------------------------------------------------------------------------------------------------------
// 2. Application
// ---------------------------------------------------------------------------------------------------------

// Kind of platform the program runs as. The numbers are the codes the platform is reported by; 11 is
// Android. This build is a LinuxPlayer; tests may claim another platform to run mobile-only paths.
enum class RuntimePlatform {
  OSXEditor = 0,
  OSXPlayer = 1,
  WindowsPlayer = 2,
  WindowsEditor = 7,
  IPhonePlayer = 8,
  Android = 11,
  LinuxPlayer = 13,
  LinuxEditor = 16,
};

// "LinuxPlayer", "Android", ... (the enumeration name).
std::string_view RuntimePlatformName(RuntimePlatform platform);

// Device language by its numeric code: 0..39 in alphabetical order of the English names, then 40 Chinese
// Simplified, 41 Chinese Traditional, 42 Unknown.
// One row of names per line reads better than one name per line.
// clang-format off
enum class SystemLanguage {
  Afrikaans = 0, Arabic, Basque, Belarusian, Bulgarian, Catalan, Chinese, Czech, Danish, Dutch,
  English = 10, Estonian, Faroese, Finnish, French, German, Greek, Hebrew, Hungarian, Icelandic,
  Indonesian = 20, Italian, Japanese, Korean, Latvian, Lithuanian, Norwegian, Polish, Portuguese, Romanian,
  Russian = 30, SerboCroatian, Slovak, Slovenian, Spanish, Swedish, Thai, Turkish, Ukrainian, Vietnamese,
  ChineseSimplified = 40, ChineseTraditional = 41, Unknown = 42,
};
// clang-format on

// "English", "SerboCroatian", "ChineseSimplified", "Unknown", ...
std::string_view SystemLanguageName(SystemLanguage language);
// The language of an enumeration name, compared case-insensitively; none for another text.
std::optional<SystemLanguage> SystemLanguageFromName(std::string_view name);
// The language of a POSIX locale name ("ru_RU.UTF-8", "de", "zh_TW", "C"): C and POSIX are English; an empty
// or unknown name is Unknown.
SystemLanguage SystemLanguageFromLocale(std::string_view locale);

// How the internet can be reached.
enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

// Facts about the running program and the device, and the requests it can make of them. Class-level;
// every setter exists for tests and for the command line; Reset() returns to the build's defaults.
class Application {
 public:
  using UrlOpener = std::function<void(const std::string& url)>;

  // Platform kind (LinuxPlayer unless claimed otherwise).
  static RuntimePlatform Platform();
  static void SetPlatform(RuntimePlatform platform);
  // True on Android and iOS.
  static bool IsMobile();

  // Version of the program ("0.1.0") and its bundle id ("com.kelo.lumo"), from the build.
  static std::string Version();
  // The engine under the game and its version: "Lumo engine " + Version().
  static std::string EngineVersion();
  static std::string BundleId();

  // Device language: the forced one if set (--lang), else from LANGUAGE, LC_ALL, LC_MESSAGES, LANG (the first
  // that is set and not empty).
  static lumo::SystemLanguage GetSystemLanguage();
  // Forces the device language; none goes back to the environment.
  static void SetSystemLanguage(std::optional<lumo::SystemLanguage> language);

  // Identifier of this installation: 32 hex digits made once and kept in "device_id" in the data folder.
  // When the folder cannot be written, an identifier lives for this run only (and a warning is logged).
  static std::string DeviceId();

  // True in a development build (a Debug build) or when forced.
  static bool IsDevelopmentBuild();
  static void SetDevelopmentBuild(bool development);

  // How the internet can be reached (settable; LAN by default).
  static NetworkReachability InternetReachability();
  static void SetInternetReachability(NetworkReachability reachability);

  // Opens an address in the user's browser. Always logged; only an address with a scheme ("https:",
  // "mailto:", ...) is passed on. On desktop it is handed to xdg-open as one argument (never through a
  // shell), and only when a real display is present. Tests can install their own opener.
  static void OpenURL(std::string_view url);
  static void SetUrlOpener(UrlOpener opener);

  // Asks the program to quit at the end of the frame; the runner honours it.
  static void Quit();
  static bool QuitRequested();

  // Background and focus state, as the runner reports them.
  static bool IsPaused();
  static bool IsFocused();
  static void SetPaused(bool paused);
  static void SetFocused(bool focused);

  // System clipboard (kept in memory on desktop).
  static std::string Clipboard();
  static void SetClipboard(std::string_view text);

  // Back to the build's defaults (tests).
  static void Reset();
};

// ---------------------------------------------------------------------------------------------------------
// 3. Driver probes
// ---------------------------------------------------------------------------------------------------------
//
// The test driver (lumo --drive) answers questions about things that live in other kinds: what is on the
// screen, which sounds play, the scene loader's state. Those kinds register here; the driver asks here.
// Nothing here depends on the driver, so any kind (render, UI, audio, the framework) can plug in.
//
// Commands: a registered command is tried before the driver's own of the same name, so a kind can take
// over a built-in seam ("screenshot" answers an error and "sounds" an empty list until someone registers
// them). A handler gets the whole request object and returns the answer's fields; the driver adds "ok":
// true unless the handler set "ok" itself. A handler that throws answers {"ok":false,"error":what()}.
// Handlers run on the main thread between frames.

// A driver command: request object in, answer fields out.
using DriverCommand = std::function<nlohmann::json(const nlohmann::json& request)>;
// Screen rectangle of an object: x, y, width, height in pixels, origin top left; none when not on screen.
using ScreenRectProbe = std::function<std::optional<std::array<double, 4>>(const GameObject& object)>;
// Text an object shows; none when it shows none.
using TextProbe = std::function<std::optional<std::string>(const GameObject& object)>;
// True while a scene transition runs.
using TransitionProbe = std::function<bool()>;
// True while something above the scene (a cover, a blocking panel, an advert) takes the pointer.
using PointerBlockProbe = std::function<bool()>;

class DriverProbes {
 public:
  // Adds or replaces the command `name`.
  static void SetCommand(std::string_view name, DriverCommand handler);
  static void RemoveCommand(std::string_view name);
  // The handler of `name`, or an empty function.
  static DriverCommand FindCommand(std::string_view name);
  // Names of the registered commands, sorted.
  static std::vector<std::string> CommandNames();

  // Adds a screen-rectangle probe; probes are asked in the order added and the first answer wins.
  static void AddScreenRectProbe(ScreenRectProbe probe);
  static std::optional<std::array<double, 4>> ScreenRect(const GameObject& object);
  // Adds a text probe; first answer wins.
  static void AddTextProbe(TextProbe probe);
  static std::optional<std::string> Text(const GameObject& object);
  // Sets the transition probe (false when none is set).
  static void SetTransitionProbe(TransitionProbe probe);
  static bool InTransition();
  // Adds a pointer-block probe; the pointer is blocked when any probe says so.
  static void AddPointerBlockProbe(PointerBlockProbe probe);
  static bool PointerBlocked();

  // Forgets every command and probe (tests).
  static void Reset();
};

}  // namespace lumo
