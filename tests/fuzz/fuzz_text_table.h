// Shared checks of the text-table fuzz targets: whatever the input, a read either gives a table with
// entries and no error, or no table and a one-line reason; look-ups of what was read find it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "framework/localization/localization_text.h"

inline void CheckTextTable(const std::uint8_t* bytes, std::size_t size, kelo::TextFormat format,
                           std::string_view lang_key) {
  std::string_view content(reinterpret_cast<const char*>(bytes), size);
  kelo::TextParseResult parsed = kelo::LocalizationText::Parse(content, format, lang_key);
  if (parsed) {
    if (!parsed.error.empty() || parsed.table->data.empty()) std::abort();
    const kelo::LocalTextData& first = parsed.table->data.front();
    if (parsed.table->Get(first.key, "x") != first.text) std::abort();
  } else {
    if (parsed.error.empty() || parsed.error.find('\n') != std::string::npos) std::abort();
  }
}
