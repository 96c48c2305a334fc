/*
 * Runs the shared table checks on arbitrary bytes read as single-root JSON, with an empty language
 * key.
 */
#include "fuzz_text_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckTextTable(data, size, kelo::TextFormat::JsonSingleRoot, {});
  return 0;
}
