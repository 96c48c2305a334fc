/*
 * Feeds one arbitrary input to the shared table checks, then to both CSV readers, aborting if a
 * parsed row breaks the table's shape.
 */
#include <cstdlib>

#include "framework/localization/csv_reader.h"
#include "fuzz_text_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckTextTable(data, size, kelo::TextFormat::Obsolete, "English");
  std::string_view text(reinterpret_cast<const char*>(data), size);
  kelo::CsvTable table = kelo::CSVReader::ReadTable(text);
  for (const kelo::CsvTextRow& row : table.rows) {
    // A row may have fewer cells than there are columns, never more or none.
    if (row.empty() || row.size() > table.columns.size()) std::abort();
  }
  for (const kelo::CsvRow& row : kelo::CSVReader::Read(text)) {
    // The result is dropped; converting each value just must not crash.
    for (const auto& [name, value] : row) (void)kelo::CSVReader::ValueText(value);
  }
  return 0;
}
