// JSON text for the packet tool's --json output (strings: common/json_text.h).
#ifndef NETMAIL_TOOLS_NETPKT_JSON_TEXT_H_
#define NETMAIL_TOOLS_NETPKT_JSON_TEXT_H_

#include <cstdint>
#include <string>

#include "common/json_text.h"

// "1995-07-01 08:56:43 UTC" for seconds since 1970.
std::string UtcText(uint32_t seconds);

#endif  // NETMAIL_TOOLS_NETPKT_JSON_TEXT_H_
