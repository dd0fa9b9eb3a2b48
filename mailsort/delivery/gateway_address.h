// Addresses that lead into another network the board belongs to, as they
// appear as the recipient name of mail addressed by name:
//   form 1: NETWORK <user name or #number> AT <system>   (AT in any case)
//   form 2: <user name, number or #number>@<system>.NETWORK
// Either may open with a quoted part: two backquotes at the very start, and
// everything up to and including the last pair of backquotes is skipped.
//
// Called by e-mail delivery by name.
#ifndef NETMAIL_MAILSORT_DELIVERY_GATEWAY_ADDRESS_H_
#define NETMAIL_MAILSORT_DELIVERY_GATEWAY_ADDRESS_H_

#include <cstdint>
#include <string>

struct GatewayAddress {
  bool ok = false;
  int network = -1;      // index into the network table
  uint16_t system = 0;
  uint16_t user = 0;     // 0 when a name is given
  std::string name;      // empty when a number is given
};

// Parses text against the configured networks (CurrentRun().networks;
// names compare ignoring the case of a-z).
GatewayAddress ParseGatewayAddress(const std::string& text);

#endif  // NETMAIL_MAILSORT_DELIVERY_GATEWAY_ADDRESS_H_
