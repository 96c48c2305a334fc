// The switch of the developer menu's time-scale slider: from the first change of the time scale on, every
// audio group follows it with its pitch.
#pragma once

namespace kelo {

class AudioCoreBridge {
 public:
  // Sets HandleTimeScale on every group. Never fails: a group list that cannot be had is ignored.
  static void ChangeHandleTimeScaleForAudio(bool handle);
};

}  // namespace kelo
