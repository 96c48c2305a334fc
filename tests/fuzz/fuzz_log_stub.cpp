// The fuzz targets link only the text-table readers; their one log call goes nowhere.
#include "platform/app.h"

namespace lumo {
void Log::Error(std::string_view) {}
}  // namespace lumo
