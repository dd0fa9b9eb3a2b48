// JSON text for the packet tool's --json output.
#ifndef NETMAIL_TOOLS_NETPKT_JSON_TEXT_H_
#define NETMAIL_TOOLS_NETPKT_JSON_TEXT_H_

#include <cstdint>
#include <string>

// A JSON string literal of 8-bit bytes: each byte becomes the character of
// the same number (bytes 0x80 and above as \u0080..\u00FF), so that any
// body gives valid JSON and its bytes can be recovered.
std::string JsonString(const std::string& bytes);

// "1995-07-01 08:56:43 UTC" for seconds since 1970.
std::string UtcText(uint32_t seconds);

#endif  // NETMAIL_TOOLS_NETPKT_JSON_TEXT_H_
