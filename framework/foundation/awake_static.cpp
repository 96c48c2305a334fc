#include "framework/foundation/awake_static.h"

#include "framework/foundation/kelo_settings.h"

namespace kelo {

namespace {
bool g_enabled = true;
}

bool AwakeStatic::enabled() {
  KeloSettings::settings();  // the first read of the switch loads the record, which sets it
  return g_enabled;
}

void AwakeStatic::SetEnabled(bool on) { g_enabled = on; }

void AwakeStatic::Done(const std::type_info& target) {
  (void)target;
  if (!enabled()) throw SkipAwakeStatic();
}

void AwakeStatic::ResetForTests() { g_enabled = true; }

}  // namespace kelo
