#include "mailsort/delivery/gateway_address.h"

#include "common/file_routines.h"
#include "common/platform_files.h"
#include "common/run_values.h"

namespace {

// Returns the index of the first network whose name matches, or −1.
int FindNetwork(const std::string& name) {
  const std::vector<NetworkRecord>& networks = CurrentRun().networks;
  for (size_t i = 0; i < networks.size(); ++i) {
    if (EqualsIgnoreCase(networks[i].net_name, name)) return static_cast<int>(i);
  }
  return -1;
}

// Past the end of the text this gives 0, which callers treat as no number.
uint16_t Number(const std::string& text, size_t from) {
  return from < text.size() ? static_cast<uint16_t>(ReadDecimal(text.c_str() + from)) : 0;
}

std::string DropTrailingBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

bool IsA(char c) { return c == 'a' || c == 'A'; }
bool IsT(char c) { return c == 't' || c == 'T'; }

// Form 1 on the text after the network's name.
bool ParseFormOne(const std::string& rest, GatewayAddress* out) {
  if (rest.size() < 2) return false;
  size_t pair = std::string::npos;
  for (size_t i = rest.size() - 1; i-- > 0;) {
    if (IsA(rest[i]) && IsT(rest[i + 1])) {
      pair = i;
      break;
    }
  }
  if (pair == std::string::npos) return false;
  const std::string name = DropTrailingBlanks(rest.substr(0, pair));
  const uint16_t system = Number(rest, pair + 2);
  if (system == 0 || name.empty()) return false;
  if (name[0] != '#') {
    out->system = system;
    out->name = name;
    return true;
  }
  const uint16_t user = Number(name, 1);
  if (user == 0) return false;
  out->system = system;
  out->user = user;
  return true;
}

bool ParseFormTwo(const std::string& text, GatewayAddress* out) {
  // The last '@' starts the address. The network name is everything after the first dot following
  // it and must match whole, so a trailing blank makes the match fail.
  const size_t at = text.rfind('@');
  if (at == std::string::npos) return false;
  const size_t dot = text.find('.', at);
  if (dot == std::string::npos) return false;
  const int network = FindNetwork(text.substr(dot + 1));
  if (network < 0) return false;
  const uint16_t system = Number(text, at + 1);
  if (system == 0) return false;
  const std::string user_part = DropTrailingBlanks(text.substr(0, at));
  if (user_part.empty()) return false;
  out->network = network;
  out->system = system;
  // A user part that itself contains '@' is never read as a number. It falls through to "#number"
  // and then to a name, as with "Jo@Ann".
  if (user_part.find('@') == std::string::npos) {
    out->user = Number(user_part, 0);
    if (out->user != 0) return true;
  }
  if (user_part[0] == '#') {
    out->user = Number(user_part, 1);
    if (out->user != 0) return true;
  }
  out->name = user_part;
  return true;
}

}  // namespace

GatewayAddress ParseGatewayAddress(const std::string& input) {
  GatewayAddress result;
  std::string text = input;
  // When only the opening pair exists, rfind finds position 0, so only those two characters are
  // dropped.
  if (text.compare(0, 2, "``") == 0) text = text.substr(text.rfind("``") + 2);
  text.erase(0, text.find_first_not_of(' ') == std::string::npos ? text.size()
                                                                    : text.find_first_not_of(' '));

  const size_t blank = text.find(' ');
  if (blank != std::string::npos) {
    const std::string first_word = text.substr(0, blank);
    const int network = FindNetwork(first_word);
    if (network >= 0) {
      GatewayAddress form_one;
      if (ParseFormOne(text.substr(blank + 1), &form_one)) {
        form_one.network = network;
        form_one.ok = true;
        return form_one;
      }
      text = first_word;  // the cut stays: form 2 sees the first word alone
    }
  }
  result.ok = ParseFormTwo(text, &result);
  // Resetting clears fields that ParseFormTwo filled in before it failed.
  if (!result.ok) result = GatewayAddress{};
  return result;
}
