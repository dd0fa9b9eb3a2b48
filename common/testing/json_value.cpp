/*
 * Parses JSON text by recursive descent over the borrowed string, keeping a single cursor.
 * Document parses one value, then demands that only white space remains. Value dispatches on the
 * next character to Object, Array, String, the three literal words or Number, passing a depth
 * counter that limits nesting. Objects reject repeated keys by searching the members already read,
 * and both containers keep their entries in the order written. A failure anywhere returns false up
 * the call chain, and ParseJson turns that into an empty optional.
 */
#include "common/testing/json_value.h"

#include <cerrno>
#include <cstdlib>

namespace testing_support {

namespace {

class Parser {
 public:
  // Keeps only a reference, so the text must outlive the parser; ParseJson meets this by using the
  // parser within one expression.
  explicit Parser(const std::string& text) : s_(text) {}

  std::optional<JsonValue> Document() {
    JsonValue v;
    SkipSpace();
    if (!Value(&v, 0)) return std::nullopt;
    SkipSpace();
    // Catches anything after the value, such as "{} x" or the second digit of "01".
    if (at_ != s_.size()) return std::nullopt;
    return v;
  }

 private:
  // The top value has depth 0 and any value at depth 65 is rejected, which bounds the recursion on
  // deeply nested input.
  static constexpr int kDeepest = 64;

  // Only space, tab, newline and carriage return count as white space.
  void SkipSpace() {
    while (at_ < s_.size() &&
           (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r')) {
      ++at_;
    }
  }
  bool Take(char c) {
    if (at_ < s_.size() && s_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool Word(const char* word) {
    const std::string w(word);
    // Fails on a partial match such as "tru", which then also fails as a number.
    if (s_.compare(at_, w.size(), w) != 0) return false;
    at_ += w.size();
    return true;
  }

  bool Value(JsonValue* v, int depth) {
    // A value can't be empty, so reaching the end of the text here is an error.
    if (depth > kDeepest || at_ >= s_.size()) return false;
    const char c = s_[at_];
    if (c == '{') return Object(v, depth);
    if (c == '[') return Array(v, depth);
    if (c == '"') {
      v->kind = JsonValue::Kind::kString;
      return String(&v->text);
    }
    if (Word("true")) {
      v->kind = JsonValue::Kind::kBool;
      v->boolean = true;
      return true;
    }
    if (Word("false")) {
      v->kind = JsonValue::Kind::kBool;
      return true;
    }
    // Relies on v being freshly default-constructed, whose kind is already kNull; "false" likewise
    // relies on boolean starting false.
    if (Word("null")) return true;
    return Number(v);
  }

  bool Object(JsonValue* v, int depth) {
    v->kind = JsonValue::Kind::kObject;
    // Skips the '{' that Value already matched.
    ++at_;
    SkipSpace();
    if (Take('}')) return true;
    for (;;) {
      SkipSpace();
      std::string key;
      if (at_ >= s_.size() || s_[at_] != '"' || !String(&key)) return false;
      // The search is linear over the members read so far, so a repeated key fails the whole
      // parse.
      if (v->Find(key) != nullptr) return false;
      SkipSpace();
      if (!Take(':')) return false;
      SkipSpace();
      JsonValue member;
      if (!Value(&member, depth + 1)) return false;
      // Keeps members in the order written.
      v->members.push_back(JsonMember{key, std::move(member)});
      SkipSpace();
      if (Take('}')) return true;
      if (!Take(',')) return false;
    }
  }

  bool Array(JsonValue* v, int depth) {
    v->kind = JsonValue::Kind::kArray;
    // Skips the '[' that Value already matched.
    ++at_;
    SkipSpace();
    if (Take(']')) return true;
    for (;;) {
      SkipSpace();
      JsonValue item;
      if (!Value(&item, depth + 1)) return false;
      v->items.push_back(std::move(item));
      SkipSpace();
      if (Take(']')) return true;
      if (!Take(',')) return false;
    }
  }

  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Needs exactly four hex digits and moves the cursor only when all four are valid.
  bool Hex4(uint32_t* out) {
    if (at_ + 4 > s_.size()) return false;
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const int d = HexDigit(s_[at_ + i]);
      if (d < 0) return false;
      value = value * 16 + static_cast<uint32_t>(d);
    }
    at_ += 4;
    *out = value;
    return true;
  }

  // Code points below 0x100 become one raw byte rather than UTF-8: 0xE9 gives the byte 0xE9, while
  // 0x100 gives 0xC4 0x80.
  static void Put(uint32_t cp, std::string* out) {
    if (cp < 0x100) {
      out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }

  bool String(std::string* out) {
    ++at_;  // the opening quote
    while (at_ < s_.size()) {
      const unsigned char c = static_cast<unsigned char>(s_[at_++]);
      if (c == '"') return true;
      // Other bytes of 0x20 and above are copied as they are, with no check that they form valid
      // UTF-8.
      if (c < 0x20) return false;  // control characters must be escaped
      if (c != '\\') {
        out->push_back(static_cast<char>(c));
        continue;
      }
      if (at_ >= s_.size()) return false;
      const char e = s_[at_++];
      switch (e) {
        case '"': out->push_back('"'); break;
        case '\\': out->push_back('\\'); break;
        case '/': out->push_back('/'); break;
        case 'b': out->push_back('\b'); break;
        case 'f': out->push_back('\f'); break;
        case 'n': out->push_back('\n'); break;
        case 'r': out->push_back('\r'); break;
        case 't': out->push_back('\t'); break;
        case 'u': {
          uint32_t cp = 0;
          if (!Hex4(&cp)) return false;
          if (cp >= 0xD800 && cp < 0xDC00) {
            uint32_t low = 0;
            if (!Word("\\u") || !Hex4(&low) || low < 0xDC00 || low >= 0xE000) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xDC00 && cp < 0xE000) {
            return false;
          }
          Put(cp, out);
          break;
        }
        default:
          // Any other escape letter, such as \x, is invalid.
          return false;
      }
    }
    return false;
  }

  bool Digits() {
    const size_t from = at_;
    while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9') ++at_;
    return at_ > from;
  }

  // Follows the JSON number grammar: a leading '+' fails, and "1." or "1e" fail for missing
  // digits.
  bool Number(JsonValue* v) {
    const size_t from = at_;
    Take('-');
    if (at_ >= s_.size()) return false;
    // A leading zero ends the integer part, so in "01" the '1' is left over and Document rejects
    // it.
    if (s_[at_] == '0') {
      ++at_;
    } else if (!Digits()) {
      return false;
    }
    bool whole = true;
    if (Take('.')) {
      whole = false;
      if (!Digits()) return false;
    }
    if (at_ < s_.size() && (s_[at_] == 'e' || s_[at_] == 'E')) {
      whole = false;
      ++at_;
      if (!Take('+')) Take('-');
      if (!Digits()) return false;
    }
    const std::string literal = s_.substr(from, at_ - from);
    v->kind = JsonValue::Kind::kNumber;
    // strtod reads the literal that the grammar above already accepted; number is filled in for
    // every number, whole or not.
    v->number = std::strtod(literal.c_str(), nullptr);
    if (whole) {
      // strtoll reports overflow through errno. Clearing errno first means 5000000000 is marked
      // whole, but a value beyond 64 bits stays a double only.
      errno = 0;
      const long long n = std::strtoll(literal.c_str(), nullptr, 10);
      v->whole = errno == 0;
      v->integer = n;
    }
    return true;
  }

  const std::string& s_;
  size_t at_ = 0;
};

}  // namespace

// A value that is not an object has no members, so the result is nullptr; with repeated keys the
// first match would win.
const JsonValue* JsonValue::Find(const std::string& key) const {
  for (const auto& [name, value] : members) {
    if (name == key) return &value;
  }
  return nullptr;
}

std::optional<JsonValue> ParseJson(const std::string& text) { return Parser(text).Document(); }

}  // namespace testing_support
