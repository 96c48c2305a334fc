/*
 * Keeps a registry of callbacks through which other code answers questions about the running game:
 * named commands, screen rectangles, texts, transitions and blocked pointers. Registration and
 * lookup share one mutex. Queries take a copy or snapshot under the lock and run the callbacks
 * after releasing it, so a callback may itself use the registry. Where several probes are
 * registered, they are asked in the order they were added until one gives an answer.
 */
#include <map>
#include <memory>
#include <mutex>

#include "platform/app.h"
#include "platform/json.h"

namespace lumo {
namespace {

struct Probes {
  std::mutex mutex;
  // The transparent std::less<> lets find take a string_view without building a string.
  std::map<std::string, DriverCommand, std::less<>> commands;
  // Rectangle probes are asked many times a frame: callers take the list as it is (a shared snapshot, so a
  // probe added meanwhile does not change a list in use) instead of copying it each time.
  std::shared_ptr<const std::vector<ScreenRectProbe>> rects = std::make_shared<std::vector<ScreenRectProbe>>();
  std::vector<TextProbe> texts;
  TransitionProbe transition;
  std::vector<PointerBlockProbe> blockers;
};

Probes& TheProbes() {
  static Probes probes;
  return probes;
}

}  // namespace

void DriverProbes::SetCommand(std::string_view name, DriverCommand handler) {
  std::lock_guard lock(TheProbes().mutex);
  // A second handler under the same name replaces the first.
  TheProbes().commands[std::string(name)] = std::move(handler);
}

void DriverProbes::RemoveCommand(std::string_view name) {
  std::lock_guard lock(TheProbes().mutex);
  if (auto it = TheProbes().commands.find(name); it != TheProbes().commands.end()) TheProbes().commands.erase(it);
}

DriverCommand DriverProbes::FindCommand(std::string_view name) {
  std::lock_guard lock(TheProbes().mutex);
  auto it = TheProbes().commands.find(name);
  // An unknown name gives an empty command, so test the result before calling it. A found one is a
  // copy and outlives RemoveCommand.
  return it == TheProbes().commands.end() ? DriverCommand() : it->second;
}

std::vector<std::string> DriverProbes::CommandNames() {
  std::lock_guard lock(TheProbes().mutex);
  std::vector<std::string> out;
  // The map keeps its keys sorted, so the names come out in order.
  for (const auto& [name, handler] : TheProbes().commands) out.push_back(name);
  return out;
}

void DriverProbes::AddScreenRectProbe(ScreenRectProbe probe) {
  std::lock_guard lock(TheProbes().mutex);
  // Never append to the current list in place: a ScreenRect call on another thread may be walking
  // it.
  auto rects = std::make_shared<std::vector<ScreenRectProbe>>(*TheProbes().rects);
  rects->push_back(std::move(probe));
  TheProbes().rects = std::move(rects);
}

std::optional<std::array<double, 4>> DriverProbes::ScreenRect(const GameObject& object) {
  std::shared_ptr<const std::vector<ScreenRectProbe>> probes;
  {
    std::lock_guard lock(TheProbes().mutex);
    probes = TheProbes().rects;
  }
  for (const auto& probe : *probes)
    if (auto rect = probe(object)) return rect;
  return std::nullopt;
}

void DriverProbes::AddTextProbe(TextProbe probe) {
  std::lock_guard lock(TheProbes().mutex);
  TheProbes().texts.push_back(std::move(probe));
}

std::optional<std::string> DriverProbes::Text(const GameObject& object) {
  std::vector<TextProbe> probes;
  {
    std::lock_guard lock(TheProbes().mutex);
    probes = TheProbes().texts;
  }
  for (auto& probe : probes)
    if (auto text = probe(object)) return text;
  return std::nullopt;
}

void DriverProbes::SetTransitionProbe(TransitionProbe probe) {
  std::lock_guard lock(TheProbes().mutex);
  TheProbes().transition = std::move(probe);
}

bool DriverProbes::InTransition() {
  TransitionProbe probe;
  {
    std::lock_guard lock(TheProbes().mutex);
    probe = TheProbes().transition;
  }
  // With no probe installed, nothing counts as in transition.
  return probe ? probe() : false;
}

void DriverProbes::AddPointerBlockProbe(PointerBlockProbe probe) {
  // PointerBlocked calls its entries without testing them, so empty ones must be kept out here.
  if (!probe) return;
  std::lock_guard lock(TheProbes().mutex);
  TheProbes().blockers.push_back(std::move(probe));
}

bool DriverProbes::PointerBlocked() {
  std::vector<PointerBlockProbe> blockers;
  {
    std::lock_guard lock(TheProbes().mutex);
    blockers = TheProbes().blockers;
  }
  for (auto& probe : blockers)
    if (probe()) return true;
  return false;
}

void DriverProbes::Reset() {
  std::lock_guard lock(TheProbes().mutex);
  TheProbes().blockers.clear();
  TheProbes().commands.clear();
  // A fresh empty list, not null: ScreenRect and AddScreenRectProbe dereference this pointer
  // unchecked.
  TheProbes().rects = std::make_shared<std::vector<ScreenRectProbe>>();
  TheProbes().texts.clear();
  TheProbes().transition = nullptr;
}

}  // namespace lumo
