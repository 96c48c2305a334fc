#include "framework/audio/audio_core_bridge.h"

#include "framework/audio/audio_controller_base.h"

namespace kelo {

// The menu that calls this lives in a module that must not need the audio groups to build; in C++ the
// link-time dependency is this one function, so it is a direct call guarded against every failure.
void AudioCoreBridge::ChangeHandleTimeScaleForAudio(bool handle) {
  try {
    for (AudioStreamContainer* group : AudioControllerBase::GetGroups()) group->HandleTimeScale(handle);
  } catch (...) {
  }
}

}  // namespace kelo
