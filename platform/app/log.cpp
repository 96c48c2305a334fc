/*
 * Records log entries in memory, echoes them to stderr and an optional file, and passes them to
 * subscribers. Info, Warning, Error and Exception all funnel into Write, which does this work in
 * that order. Readers look back through Since, NextIndex and Contains, and one mutex guards the
 * shared state.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>

#include "platform/app.h"
#include "platform/files.h"

namespace lumo {
namespace {

struct LogState {
  std::recursive_mutex mutex;
  std::vector<LogEntry> entries;
  std::vector<std::pair<int, Log::Subscriber>> subscribers;
  int next_id = 1;
  bool to_stderr = true;
  std::ofstream file;
};

LogState& State() {
  static LogState state;
  return state;
}

}  // namespace

std::string_view LogTypeName(LogType type) {
  switch (type) {
    case LogType::Info: return "Info";
    case LogType::Warning: return "Warning";
    case LogType::Error: return "Error";
    case LogType::Exception: return "Exception";
  }
  // Reached only by a value outside the enum.
  return "Info";
}

void Log::Info(std::string_view text) { Write(LogType::Info, text); }
void Log::Warning(std::string_view text) { Write(LogType::Warning, text); }
void Log::Error(std::string_view text) { Write(LogType::Error, text); }
void Log::Exception(std::string_view text, std::string_view stack) { Write(LogType::Exception, text, stack); }

void Log::Write(LogType type, std::string_view text, std::string_view stack) {
  auto& s = State();
  std::vector<Subscriber> subscribers;
  LogEntry entry;
  {
    std::lock_guard lock(s.mutex);
    // The index equals the entry's position in the vector, which Since relies on. It starts from 0
    // again after Reset.
    entry.index = s.entries.size();
    entry.type = type;
    entry.text = std::string(text);
    entry.stack = std::string(stack);
    s.entries.push_back(entry);
    if (s.to_stderr) {
      std::fprintf(stderr, "[%s] %s\n", std::string(LogTypeName(type)).c_str(), entry.text.c_str());
      if (!entry.stack.empty()) std::fprintf(stderr, "%s\n", entry.stack.c_str());
    }
    if (s.file.is_open()) {
      s.file << '[' << LogTypeName(type) << "] " << entry.text << '\n';
      if (!entry.stack.empty()) s.file << entry.stack << '\n';
      // Flushed for each entry, so the last lines are not lost in the buffer if the process dies.
      s.file.flush();
    }
    // Copies let a subscriber subscribe or unsubscribe during the calls. One removed meanwhile may
    // still receive this entry.
    for (auto& [id, sub] : s.subscribers) subscribers.push_back(sub);
  }
  // Subscribers run outside the lock so that one may log in turn.
  for (auto& sub : subscribers) {
    try {
      sub(entry);
    } catch (...) {
      // A failing subscriber must not break logging for the others.
    }
  }
}

int Log::Subscribe(Subscriber subscriber) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  int id = s.next_id++;
  s.subscribers.emplace_back(id, std::move(subscriber));
  return id;
}

void Log::Unsubscribe(int id) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  std::erase_if(s.subscribers, [id](const auto& p) { return p.first == id; });
}

std::vector<LogEntry> Log::Since(std::size_t since) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  if (since >= s.entries.size()) return {};
  // With five entries, since = 3 returns entries 3 and 4.
  return {s.entries.begin() + static_cast<std::ptrdiff_t>(since), s.entries.end()};
}

// Take this before an action and pass it to Since afterwards to get just the entries logged in
// between.
std::size_t Log::NextIndex() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  return s.entries.size();
}

bool Log::Contains(std::string_view text) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  // Searches the text, not the stack. An empty search text matches as soon as there is one entry.
  for (const auto& e : s.entries)
    if (e.text.find(text) != std::string::npos) return true;
  return false;
}

void Log::SetStderr(bool on) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.to_stderr = on;
}

bool Log::SetFile(const std::string& path, std::string* error) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  // The old file is closed first, so a failed switch leaves no log file open.
  if (s.file.is_open()) s.file.close();
  // An empty path turns file logging off and counts as success.
  if (path.empty()) return true;
  if (FileResult target = Files::CheckWriteTarget(path); !target) {
    if (error) *error = target.error();
    return false;
  }
  // Cleared so that a stale code from an earlier call is not reported as the reason.
  errno = 0;
  s.file.open(path, std::ios::app);
  if (!s.file.is_open()) {
    if (error) *error = "cannot write " + path + ": " + (errno ? std::strerror(errno) : "cannot be opened");
    return false;
  }
  return true;
}

// Leaves the stderr setting, the open file and next_id alone, so an old subscriber id cannot come
// to mean a new subscriber.
void Log::Reset() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.entries.clear();
  s.subscribers.clear();
}

}  // namespace lumo
