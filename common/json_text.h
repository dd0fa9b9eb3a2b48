// JSON text for the programs' and tools' machine-readable output.
#ifndef NETMAIL_COMMON_JSON_TEXT_H_
#define NETMAIL_COMMON_JSON_TEXT_H_

#include <string>

// A JSON string literal of 8-bit bytes: each byte becomes the character of
// the same number (bytes 0x80 and above as \u0080..\u00FF), so that any
// text gives valid JSON and its bytes can be recovered.
std::string JsonString(const std::string& bytes);

#endif  // NETMAIL_COMMON_JSON_TEXT_H_
