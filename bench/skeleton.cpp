// Cost of a skeleton's frame: advancing its tracks and making the pose (keys sampled, bones placed in the
// world), per bone, for ten skeletons of thirty bones each with every bone keyed.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/json.h"
#include "platform/skeleton.h"

namespace {

constexpr int kSkeletons = 10;
constexpr int kBones = 30;

// A tree of 30 bones (a backbone of ten with two short branches each), a slot per bone, and a 1.2 s loop that
// turns, moves and scales every bone through eased and bezier keys.
std::string RigJson() {
  lumo::Json bones = lumo::Json::array({{{"name", "b0"}}});
  lumo::Json slots = lumo::Json::array();
  lumo::Json keyed = lumo::Json::object();
  for (int i = 1; i < kBones; ++i) {
    const int parent = i < 10 ? i - 1 : (i - 10) / 2;
    bones.push_back(
        {{"name", "b" + std::to_string(i)}, {"parent", "b" + std::to_string(parent)}, {"x", 0.3}, {"y", 0.1}});
  }
  for (int i = 0; i < kBones; ++i) {
    const std::string name = "b" + std::to_string(i);
    slots.push_back({{"name", name},
                     {"bone", name},
                     {"attachment", "part"},
                     {"attachments", lumo::Json::array({{{"name", "part"}, {"size", {0.3, 0.1}}}})}});
    keyed[name] = {
        {"rotate", lumo::Json::array({{{"time", 0}, {"value", -10}, {"curve", "InOutSine"}},
                                      {{"time", 0.6}, {"value", 10}, {"curve", lumo::Json::array({0.3, 0, 0.7, 1})}},
                                      {{"time", 1.2}, {"value", -10}}})},
        {"translate", lumo::Json::array({{{"time", 0}, {"x", 0}, {"y", 0}},
                                         {{"time", 0.6}, {"x", 0.05}, {"y", 0.02}},
                                         {{"time", 1.2}, {"x", 0}, {"y", 0}}})},
        {"scale", lumo::Json::array({{{"time", 0}, {"x", 1}, {"y", 1}}, {{"time", 1.2}, {"x", 1.1}, {"y", 0.9}}})}};
  }
  lumo::Json rig = {{"version", 1},
                    {"bones", bones},
                    {"slots", slots},
                    {"animations", lumo::Json::array({{{"name", "Move"}, {"duration", 1.2}, {"bones", keyed}}})}};
  return rig.dump();
}

void BM_SkeletonAdvanceAndPose(benchmark::State& state) {
  lumo::Log::SetStderr(false);
  lumo::Engine engine;
  auto loaded = lumo::SkeletonData::Parse(RigJson(), "Bench/Rig");
  if (!loaded) {
    state.SkipWithError(loaded.error.c_str());
    return;
  }
  std::vector<lumo::Skeleton*> skeletons;
  for (int i = 0; i < kSkeletons; ++i) {
    auto* s = lumo::GameObject::Create("Rig" + std::to_string(i))->AddComponent<lumo::Skeleton>();
    s->SetData(loaded.data);
    s->SetAnimation(0, "Move", true);
    s->Advance(0.1 * i);  // out of step with each other
    skeletons.push_back(s);
  }
  for (auto _ : state) {
    for (lumo::Skeleton* s : skeletons) s->Advance(1.0 / 60);
    benchmark::DoNotOptimize(skeletons.back()->BoneWorldPosition("b29"));
  }
  state.counters["ns_per_bone"] = benchmark::Counter(static_cast<double>(state.iterations() * kSkeletons * kBones),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SkeletonAdvanceAndPose);

}  // namespace
