#include "framework/localization/localization_text.h"

#include <exception>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "framework/localization/csv_reader.h"
#include "platform/app.h"

namespace kelo {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

TextParseResult Fail(std::string error) { return TextParseResult{std::nullopt, std::move(error)}; }

TextParseResult Succeed(std::vector<LocalTextData> entries, std::string_view form) {
  // A table without entries would only answer "####" for every key; refusing it lets the caller keep
  // the table it has (or fall back to the main language) instead of blanking every label.
  if (entries.empty()) return Fail(std::string(form) + ": the table has no entries");
  LocalizationText table;
  table.data = std::move(entries);
  return TextParseResult{std::move(table), {}};
}

TextParseResult ParseJson(std::string_view content) {
  nlohmann::json root;
  try {
    root = nlohmann::json::parse(content.begin(), content.end());
  } catch (const std::exception& e) {
    return Fail(std::string("JSON: ") + e.what());
  }
  if (!root.is_object()) return Fail("JSON: the root is not an object");
  auto data = root.find("data");
  if (data == root.end()) return Fail("JSON: no \"data\" member");
  if (!data->is_array()) return Fail("JSON: \"data\" is not an array");
  std::vector<LocalTextData> entries;
  entries.reserve(data->size());
  std::size_t index = 0;
  for (const nlohmann::json& item : *data) {
    // Unknown members are ignored; a missing or non-string key or text refuses the whole table rather
    // than showing an empty or wrong label.
    std::string where = "JSON: entry " + std::to_string(index++) + " of \"data\"";
    if (!item.is_object()) return Fail(where + " is not an object");
    auto key = item.find("key");
    auto text = item.find("text");
    if (key == item.end() || !key->is_string()) return Fail(where + " has no string \"key\"");
    if (text == item.end() || !text->is_string()) return Fail(where + " has no string \"text\"");
    entries.push_back({key->get<std::string>(), text->get<std::string>()});
  }
  return Succeed(std::move(entries), "JSON");
}

TextParseResult ParseXml(std::string_view content) {
  pugi::xml_document document;
  pugi::xml_parse_result parsed = document.load_buffer(content.data(), content.size());
  if (!parsed) {
    return Fail(std::string("XML: ") + parsed.description() + " at offset " + std::to_string(parsed.offset));
  }
  pugi::xml_node root = document.document_element();
  if (std::string_view(root.name()) != "LocalizationText") {
    return Fail("XML: the root element is <" + std::string(root.name()) + ">, not <LocalizationText>");
  }
  pugi::xml_node data = root.child("data");
  if (!data) return Fail("XML: no <data> element");
  std::vector<LocalTextData> entries;
  std::size_t index = 0;
  for (pugi::xml_node item : data.children("String")) {
    std::string where = "XML: <String> " + std::to_string(index++);
    pugi::xml_attribute key = item.attribute("key");
    pugi::xml_attribute text = item.attribute("text");
    if (!key) return Fail(where + " has no key attribute");
    if (!text) return Fail(where + " has no text attribute");
    entries.push_back({key.value(), text.value()});
  }
  return Succeed(std::move(entries), "XML");
}

std::string_view TrimWhite(std::string_view s) {
  auto white = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!s.empty() && white(s.front())) s.remove_prefix(1);
  while (!s.empty() && white(s.back())) s.remove_suffix(1);
  return s;
}

TextParseResult ParseCsv(std::string_view content, std::string_view lang_key) {
  CsvTable table = CSVReader::ReadTable(content);
  if (table.columns.empty()) return Fail("CSV: no header line and data line");
  auto has_column = [&](std::string_view name) {
    for (const std::string& column : table.columns) {
      if (column == name) return true;
    }
    return false;
  };
  // The header decides (not the first data row, which may be short): a table without the language's
  // column is refused, and so is one without keys.
  if (lang_key.empty() || !has_column(lang_key)) {
    return Fail("CSV: no column \"" + std::string(lang_key) + "\" in the header");
  }
  if (!has_column("Keys")) return Fail("CSV: no column \"Keys\" in the header");
  if (table.rows.empty()) return Fail("CSV: no data rows");
  std::vector<LocalTextData> entries;
  entries.reserve(table.rows.size());
  for (const CsvTextRow& row : table.rows) {
    // Cells are taken as written: "007" stays "007" and "1.50" stays "1.50". A row too short to reach
    // the key or the language's cell has no text for it and adds no entry, so the look-up reports the
    // key as missing instead of showing an empty text.
    auto key = row.find("Keys");
    auto text = row.find(std::string(lang_key));
    if (key == row.end() || text == row.end()) continue;
    entries.push_back({std::string(TrimWhite(key->second)), std::string(TrimWhite(text->second))});
  }
  return Succeed(std::move(entries), "CSV");
}

}  // namespace

std::string_view TextFormatExtension(TextFormat format) {
  switch (format) {
    case TextFormat::JsonSingleRoot:
    case TextFormat::JsonSeveralRoot: return ".json";
    case TextFormat::XmlSingleRoot:
    case TextFormat::XmlSeveralRoot: return ".xml";
    default: return "";
  }
}

const LocalTextData* LocalizationText::Find(std::string_view key) const {
  for (const LocalTextData& entry : data) {
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

std::string LocalizationText::Get(std::string_view key, std::string_view defVal) const {
  if (const LocalTextData* entry = Find(key)) return entry->text;
  if (!defVal.empty()) return std::string(defVal);
  lumo::Log::Error("Text with key '" + std::string(key) + "'  does not exist .");
  return std::string(empty);
}

TextParseResult LocalizationText::Parse(std::string_view content, TextFormat format, std::string_view lang_key) {
  if (content.starts_with(kUtf8Bom)) content.remove_prefix(kUtf8Bom.size());
  switch (format) {
    case TextFormat::JsonSingleRoot:
    case TextFormat::JsonSeveralRoot: return ParseJson(content);
    case TextFormat::XmlSingleRoot:
    case TextFormat::XmlSeveralRoot: return ParseXml(content);
    case TextFormat::Obsolete: return ParseCsv(content, lang_key);
    default:
      // Spelled out here rather than through the settings record's names, so the readers stay free of it.
      return Fail("no text table format " +
                  (format == TextFormat::none ? std::string("none") : std::to_string(static_cast<unsigned>(format))));
  }
}

bool LocalizationText::TryParse(std::string_view content, TextFormat format, std::optional<LocalizationText>& result,
                                std::string_view lang_key, std::string* error) {
  TextParseResult parsed = Parse(content, format, lang_key);
  result = std::move(parsed.table);
  if (error) *error = std::move(parsed.error);
  return result.has_value();
}

}  // namespace kelo
