// SavePrefs: whether a change of a player setting (a volume, a mute, the vibration switch, the language)
// is also written to the persistent preferences, or holds for this run only. One enumeration for every
// such call, so a call site reads `SetVolume(0.5f, SavePrefs::Yes)` rather than `SetVolume(0.5f, true)`.
#pragma once

namespace kelo {

enum class SavePrefs { No, Yes };

}  // namespace kelo
