// Reading a language's text table in each form, and looking keys up in it.

#include <string>

#include <benchmark/benchmark.h>

#include "framework/localization/localization_text.h"

namespace {

// Synthetic tables are built in memory, one layout per text format, and the benchmarks time how
// long they take to parse and how long a key takes to find in the parsed result. Tables and keys
// are made before the timed loops, so string building is not measured. Numbering the keys from 0
// keeps them distinct.
std::string Key(int i) { return "label_" + std::to_string(i); }
std::string Text(int i) { return "Some text of a label, number " + std::to_string(i); }

// Nothing is escaped here, so keys and texts must stay free of quotes and markup characters. The
// comma inside each text is why the CSV fields are quoted.
std::string Table(kelo::TextFormat format, int entries) {
  std::string out;
  switch (format) {
    case kelo::TextFormat::JsonSingleRoot:
      out = "{\"data\":[";
      for (int i = 0; i < entries; ++i) {
        out += (i ? ",{\"key\":\"" : "{\"key\":\"") + Key(i) + "\",\"text\":\"" + Text(i) + "\"}";
      }
      return out + "]}";
    case kelo::TextFormat::XmlSingleRoot:
      out = "<LocalizationText><data>";
      for (int i = 0; i < entries; ++i) out += "<String key=\"" + Key(i) + "\" text=\"" + Text(i) + "\"/>";
      return out + "</data></LocalizationText>";
    default:
      out = "Keys,English,Russian\r\n";
      for (int i = 0; i < entries; ++i) out += Key(i) + ",\"" + Text(i) + "\",\"" + Text(i) + "\"\r\n";
      return out;
  }
}

void BM_Parse(benchmark::State& state, kelo::TextFormat format) {
  std::string content = Table(format, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    kelo::TextParseResult parsed = kelo::LocalizationText::Parse(content, format, "English");
    benchmark::DoNotOptimize(parsed);
  }
  // Throughput counts the whole table per pass; a CSV row carries its text twice, once per
  // language column.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * content.size()));
}
BENCHMARK_CAPTURE(BM_Parse, json, kelo::TextFormat::JsonSingleRoot)->Arg(2000);
BENCHMARK_CAPTURE(BM_Parse, xml, kelo::TextFormat::XmlSingleRoot)->Arg(2000);
BENCHMARK_CAPTURE(BM_Parse, csv, kelo::TextFormat::Obsolete)->Arg(2000);

// A look-up scans the entries in order (the first entry of a key wins); this shows what a late key costs.
void BM_LookUpLastKey(benchmark::State& state) {
  int entries = static_cast<int>(state.range(0));
  kelo::LocalizationText table =
      *kelo::LocalizationText::Parse(Table(kelo::TextFormat::JsonSingleRoot, entries), kelo::TextFormat::JsonSingleRoot)
           .table;
  // With 100 entries this is label_99, behind 99 others.
  std::string key = Key(entries - 1);
  for (auto _ : state) benchmark::DoNotOptimize(table.Get(key));
}
BENCHMARK(BM_LookUpLastKey)->Arg(100)->Arg(2000);

}  // namespace
