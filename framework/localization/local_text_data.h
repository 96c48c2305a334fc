// One entry of a language's text table: the key a label asks for and the text it shows.
#pragma once

#include <string>

namespace kelo {

// A key and its text. Keys are matched exactly (case-sensitive); in the XML form both are attributes of a
// "String" element, in the JSON form both are string members of an element of "data".
struct LocalTextData {
  std::string key;   // what callers ask for, e.g. "quit_title"
  std::string text;  // what is shown, already in the table's language

  // Same key and same text.
  friend bool operator==(const LocalTextData&, const LocalTextData&) = default;
};

}  // namespace kelo
