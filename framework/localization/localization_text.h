// A language's text table and the readers of its three file forms (JSON, XML, comma-separated).
//
// Sections
//   1. Formats - TextFormat and its file extension and name.
//   2. Table   - LocalizationText: the entries, the look-up by key, parsing.
//
// File forms (one file per language, except the comma-separated form which holds every language):
//   JSON  {"data": [{"key": "hello", "text": "Hello"}, ...]}
//   XML   <LocalizationText><data><String key="hello" text="Hello"/>...</data></LocalizationText>
//   CSV   Keys,English,Russian            (a column per language, headed by the language's member name)
//         hello,Hello,Привет
//
// Parsing is pure: no engine, no resources, no log. It never throws; a table that cannot be read, or
// that reads to no entry at all, is a failure with a one-line reason, so the caller can log it and keep
// the table it already has. The callers (the localization manager and its loadables) decide where the
// text comes from and what to do on failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/foundation/kelo_settings.h"
#include "framework/localization/local_text_data.h"

namespace kelo {

// ---------------------------------------------------------------------------------------------------------
// 1. Formats
// ---------------------------------------------------------------------------------------------------------

// TextFormat and TextFormatName live with the project settings record (kelo_settings.h), which stores
// the project's format; this header adds the file extension.

// ".json" for the JSON forms, ".xml" for the XML forms, "" for every other value.
std::string_view TextFormatExtension(TextFormat format);

// ---------------------------------------------------------------------------------------------------------
// 2. Table
// ---------------------------------------------------------------------------------------------------------

struct TextParseResult;

// The text table of one language: entries in file order, looked up by exact key.
class LocalizationText {
 public:
  // The text shown for a missing key.
  static constexpr std::string_view empty = "####";

  // The entries, in file order. A key may repeat; the first entry wins a look-up.
  std::vector<LocalTextData> data;

  // The table's language as its 32-bit `Language` value (0 = None); set by whoever loaded the table,
  // never read from or written to a file.
  std::int32_t loaded_lang = 0;

  // The text of the first entry whose key equals `key`. No entry: `defVal` when it is not empty;
  // otherwise logs the error "Text with key '<key>'  does not exist ." and returns "####".
  std::string Get(std::string_view key, std::string_view defVal = {}) const;

  // The first entry with this key, or null. Quiet.
  const LocalTextData* Find(std::string_view key) const;

  // Reads `content` in `format`. `lang_key` is the member name of the wanted language; only the
  // comma-separated form needs it (the column to take). A leading UTF-8 byte-order mark is ignored.
  static TextParseResult Parse(std::string_view content, TextFormat format, std::string_view lang_key = {});

  // Parse in the classic shape: true and `result` set on success; false, `result` emptied and `error`
  // (when given) set to the reason on failure. Never throws.
  static bool TryParse(std::string_view content, TextFormat format, std::optional<LocalizationText>& result,
                       std::string_view lang_key = {}, std::string* error = nullptr);
};

// Outcome of reading a text table: a table with at least one entry, or the reason there is none.
struct TextParseResult {
  std::optional<LocalizationText> table;  // set on success
  std::string error;                      // empty on success; one line, e.g. "XML: no <data> element"

  // True when a table was read.
  explicit operator bool() const { return table.has_value(); }
};

}  // namespace kelo
