/*
 * Reports an object's skeleton to the test driver by walking the track slots once and building
 * both a short track-to-animation map and a detailed track list.
 */
#include "app/skeleton_probes.h"

#include <string>

#include "platform/skeleton.h"

namespace app {

void AddSkeletonFields(const lumo::GameObject& object, lumo::Json& answer) {
  const auto* skeleton = object.GetComponent<lumo::Skeleton>();
  if (!skeleton) return;
  lumo::Json animations = lumo::Json::object();
  lumo::Json tracks = lumo::Json::array();
  for (int track = 0; track < lumo::Skeleton::kTrackCount; ++track) {
    auto entry = skeleton->CurrentEntry(track);
    // An empty track is skipped but keeps its number, so tracks 0 and 2 can appear without 1.
    if (!entry) continue;
    // JSON object keys are strings, so track 0 is stored under "0".
    animations[std::to_string(track)] = entry->animation;
    tracks.push_back({{"track", track}, {"animation", entry->animation}, {"loop", entry->loop}, {"time", entry->time}});
  }
  answer["animations"] = animations;
  answer["skeleton"] = {{"data", skeleton->dataPath()},
                        {"valid", skeleton->valid()},
                        {"layer", skeleton->sortingLayerName},
                        {"order", skeleton->sortingOrder},
                        {"tracks", tracks}};
}

}  // namespace app
