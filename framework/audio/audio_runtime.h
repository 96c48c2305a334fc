// The mixer inside the running program: where its output goes, how it keeps pace with the frame loop, and
// how the test driver sees what plays.
//
// Sections
//   1. Options  - what the command line chose for sound.
//   2. Install  - starting the mixer and tying it to an engine's frames; the driver's "sounds" command.
//
// Pace. Headless, the mixer is advanced at the end of every frame by exactly that frame's real duration, so
// a sound started in frame N has played one frame's worth when frame N+1 runs, and "is it still playing"
// and "where is it" are exact on the simulated clock. With a sound device the device's callback sets the
// pace and the frame hook only does the main thread's housekeeping (freeing retired clips, writing the
// captured output file).
#pragma once

#include <string>

#include "platform/audio.h"

namespace lumo {
class Engine;
}

namespace kelo {

// ---------------------------------------------------------------------------------------------------------
// 1. Options
// ---------------------------------------------------------------------------------------------------------

// What the program asks of the sound output.
struct AudioRunOptions {
  // Headless mixes on the simulated clock; Device plays through the sound card (falling back to headless
  // when there is none).
  lumo::AudioOutput output = lumo::AudioOutput::Headless;
  // Also write everything mixed to this WAV file (empty: no file).
  std::string output_file;
};

// ---------------------------------------------------------------------------------------------------------
// 2. Install
// ---------------------------------------------------------------------------------------------------------

class AudioRuntime {
 public:
  // Starts the mixer as `options` say, advances it at the end of every frame of `engine`, shuts it down in
  // the engine's quit phase, and registers the driver command "sounds". An output file that cannot be
  // opened is logged and the program goes on without it. Installing again replaces the earlier install.
  // Returns the output actually used.
  static lumo::AudioOutput Install(lumo::Engine& engine, const AudioRunOptions& options);
  // Removes the frame hooks and the driver command and shuts the mixer down (tests).
  static void Uninstall();
  // True between Install and Uninstall.
  static bool Installed();
};

}  // namespace kelo
