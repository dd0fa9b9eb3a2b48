// A small JSON reader for tests that check what the programs and tools
// write as JSON: it takes exactly the grammar of RFC 8259 and nothing more,
// so a test that parses a line also proves that the line is valid JSON.
#ifndef NETMAIL_COMMON_TESTING_JSON_VALUE_H_
#define NETMAIL_COMMON_TESTING_JSON_VALUE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct JsonMember;

struct JsonValue {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool boolean = false;
  // Numbers: whole is set for a number without fraction or exponent that
  // fits 64 bits (its value in integer); number holds every number.
  bool whole = false;
  int64_t integer = 0;
  double number = 0;
  // Strings: \u escapes below 0x100 become the byte of that number (the
  // inverse of JsonString), others UTF-8.
  std::string text;
  std::vector<JsonValue> items;
  std::vector<JsonMember> members;  // in order, as written

  // The member named key, or nullptr (also for a value that is no object).
  const JsonValue* Find(const std::string& key) const;
  bool IsWholeNumber() const { return kind == Kind::kNumber && whole; }
};

// One member of an object: its key and its value.
struct JsonMember {
  std::string key;
  JsonValue value;
};

// Parses text as one JSON value with optional white space around it;
// nothing when it is not valid JSON (a duplicate key in an object counts as
// invalid here too).
std::optional<JsonValue> ParseJson(const std::string& text);

}  // namespace testing_support

#endif  // NETMAIL_COMMON_TESTING_JSON_VALUE_H_
