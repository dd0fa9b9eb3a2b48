// The board's subs as mailsort sees them: the fields of a SUBS.DAT record it
// uses (laid out as common/sub_board_layout.h describes), and the network sub
// table built at start-up (which networks carry a sub, under which sub type,
// and who hosts it there).
#ifndef NETMAIL_MAILSORT_CORE_SUB_TABLES_H_
#define NETMAIL_MAILSORT_CORE_SUB_TABLES_H_

#include <cstdint>
#include <string>

#include "common/sub_board_layout.h"

// One (sub, network) pair.
struct NetSubEntry {
  uint32_t net_flags = 0;  // bit 0: requests handled automatically; bit 1: public
  uint16_t network = 0;    // index into the network table
  uint16_t type_number = 0;  // 0 when the sub type is a string
  uint16_t host = 0;       // 0: hosted by this system
  uint16_t category = 0;
  std::string type_string;  // at most 7 characters; a number's decimal form
};

inline constexpr uint32_t kNetFlagAutomatic = 0x01;
inline constexpr uint32_t kNetFlagPublic = 0x02;

// One per sub of SUBS.DAT, same index. The sub's entries are
// net_sub_entries[first_entry .. first_entry + entry_count - 1].
struct SubExtension {
  uint32_t extra_flags = 0;
  std::string description;  // at most 60 characters
  uint16_t entry_count = 0;
  uint32_t first_entry = 0;
};

// Fields of sub number sub of the loaded sub-board table (the caller checks
// that sub is below CurrentMailsort().subboard_count).
std::string SubName(uint32_t sub);
std::string SubAreaName(uint32_t sub);
uint8_t SubFlags(uint32_t sub);
uint16_t SubMaximumPosts(uint32_t sub);
uint8_t SubStorageType(uint32_t sub);
uint16_t SubNumericType(uint32_t sub);
// The network index of byte 40 when byte 54 has 0x80, else 0.
int SubNetworkWithoutXtr(uint32_t sub);

// The entries of a sub (none for a sub number outside the tables).
const NetSubEntry* SubEntries(uint32_t sub, uint16_t* count);

// The subscriber list file of an entry: its network's directory + "N" +
// type_string + ".NET"; "" when the type string is not a plain name part
// (IsPlainNamePart) or the network is not configured.
std::string SubscriberListPath(const NetSubEntry& entry);

#endif  // NETMAIL_MAILSORT_CORE_SUB_TABLES_H_
