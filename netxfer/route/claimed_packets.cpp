/*
 * Recognizes outbound packet names, P<digits>-<digits>-<digits>.NET, and claimed packet names,
 * XFER-<digits>.CLM. It builds claimed (.CLM) and damaged (.BAD) names from a number, and lists a
 * directory's outbound and claimed packets. Listing first narrows by wildcard and then keeps only
 * names the exact matcher accepts. So P1-x-2.NET, which fits P*-*-*.NET, is dropped.
 */
#include "netxfer/route/claimed_packets.h"

#include <cctype>

#include "common/log_console.h"
#include "common/platform_files.h"

namespace {

// Reads one or more digits at name[*at]; false when there are none.
bool SkipDigits(const std::string& name, size_t* at) {
  const size_t start = *at;
  while (*at < name.size() && std::isdigit(static_cast<unsigned char>(name[*at]))) ++*at;
  // True only when at least one digit was consumed, so "P-2-3.NET" fails at its first number.
  return *at > start;
}

bool SkipText(const std::string& name, size_t* at, const std::string& text) {
  // The size check comes before substr, so no text past the end is compared. Matching ignores
  // case, so p1-2-3.net is accepted.
  if (name.size() - *at < text.size()) return false;
  if (!EqualsIgnoreCase(name.substr(*at, text.size()), text)) return false;
  *at += text.size();
  return true;
}

}  // namespace

bool IsOutboundPacketName(const std::string& name) {
  size_t at = 0;
  // The final check against name.size() rejects names with anything after .NET, such as
  // P1-2-3.NET.OLD.
  return SkipText(name, &at, "P") && SkipDigits(name, &at) && SkipText(name, &at, "-") &&
         SkipDigits(name, &at) && SkipText(name, &at, "-") && SkipDigits(name, &at) &&
         SkipText(name, &at, ".NET") && at == name.size();
}

bool IsClaimedPacketName(const std::string& name) {
  size_t at = 0;
  // For example, XFER-17.CLM matches, while XFER-.CLM fails because it has no digits.
  return SkipText(name, &at, "XFER-") && SkipDigits(name, &at) && SkipText(name, &at, ".CLM") &&
         at == name.size();
}

std::string ClaimedPacketName(const std::string& directory, unsigned k) {
  return directory + Format("XFER-%u.CLM", k);
}

std::string DamagedPacketName(const std::string& directory, unsigned k) {
  return directory + Format("XFER-%u.BAD", k);
}

std::vector<std::string> OutboundPackets(const std::string& directory) {
  std::vector<std::string> names;
  for (const std::string& name : PlatformFindFiles(directory, "P*-*-*.NET")) {
    if (IsOutboundPacketName(name)) names.push_back(name);
  }
  return names;
}

std::vector<std::string> ClaimedPackets(const std::string& directory) {
  std::vector<std::string> names;
  for (const std::string& name : PlatformFindFiles(directory, "XFER-*.CLM")) {
    if (IsClaimedPacketName(name)) names.push_back(name);
  }
  return names;
}
