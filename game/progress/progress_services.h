// What the map and the main menu ask of the layers below, in one place: scene changes and the background
// music. Keeping the calls here keeps the controllers readable and lets the scene loader and the audio
// controller take over behind the same few functions.
//
// Sections
//   1. Scene changes - switch with the default fade, "is a switch running".
//   2. Music         - play the background music, release streams, set the music volume.
#pragma once

#include <string>
#include <string_view>

#include "framework/foundation/save_prefs.h"

namespace game::progress_services {

// ---------------------------------------------------------------------------------------------------------
// 1. Scene changes
// ---------------------------------------------------------------------------------------------------------

// Starts a switch to the scene `name` with the default fade. Refused (false) while another switch runs, so
// two requests in a row can never land in the second one's scene, and when the loader turns the change down.
bool SwitchToScene(std::string_view name);
// True while a switch runs.
bool IsSwitching();

// ---------------------------------------------------------------------------------------------------------
// 2. Music
// ---------------------------------------------------------------------------------------------------------

// Whether Release keeps the music playing.
enum class LeaveMusic { No, Yes };
// Whether a volume change is written to the preferences.
using kelo::SavePrefs;

// Plays the music clip `name` (from the "Sounds" resources) on the music stream; the same clip already
// playing goes on without a restart.
void PlayMusic(std::string_view name, float volume, bool loop);
// Stops every stream of the scene; the music too unless LeaveMusic::Yes.
void Release(LeaveMusic leave_music);
// Volume of the music group.
void SetMusicVolume(float volume, SavePrefs save_prefs);
// Name of the music clip playing ("" for none).
std::string PlayingMusic();

// Forgets every stream and the running switch (tests).
void ResetForTests();

}  // namespace game::progress_services
