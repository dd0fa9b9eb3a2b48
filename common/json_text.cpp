#include "common/json_text.h"

#include "common/log_console.h"

std::string JsonString(const std::string& bytes) {
  std::string out = "\"";
  for (char ch : bytes) {
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          out += Format("\\u%04X", c);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}
