// A component that writes every lifecycle callback it receives into a shared event list.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace lumo::test {

// Turns lifecycle callbacks into "label.Callback" strings and appends them to one list shared by
// all instances, so a test can compare call order across components. The list outlives engines and
// tests, so a test clears it before it reads or counts.
class Recorder : public Behaviour {
 public:
  explicit Recorder(std::string label = "r") : label_(std::move(label)) {}

  // Every event of every Recorder, "label.Callback", in order.
  static std::vector<std::string>& events() {
    static std::vector<std::string> list;
    return list;
  }
  static int Count(const std::string& event) {
    // Matches the whole string, label included: "boot.Start" does not count "menu.Start", and an
    // event that did not happen gives 0.
    return static_cast<int>(std::count(events().begin(), events().end(), event));
  }

  std::string_view TypeName() const override { return "Recorder"; }
  void Awake() override { Add("Awake"); }
  void OnEnable() override { Add("OnEnable"); }
  void Start() override { Add("Start"); }
  void Update() override { Add("Update"); }
  void FixedUpdate() override { Add("FixedUpdate"); }
  void LateUpdate() override { Add("LateUpdate"); }
  void OnDisable() override { Add("OnDisable"); }
  void OnDestroy() override { Add("OnDestroy"); }
  void OnApplicationPause(bool p) override { Add(std::string("Pause(") + (p ? "1" : "0") + ")"); }
  void OnApplicationFocus(bool f) override { Add(std::string("Focus(") + (f ? "1" : "0") + ")"); }
  void OnApplicationQuit() override { Add("Quit"); }

 private:
  // Appending at the moment of the call is what makes list order equal call order.
  void Add(const std::string& what) { events().push_back(label_ + "." + what); }
  std::string label_;
};

}  // namespace lumo::test
