// mailsort's own run state: what its start-up loads beside the values both
// programs share (common/run_values.h), read by the frame and every handler.
// One record per process, reached through CurrentMailsort().
#ifndef NETMAIL_MAILSORT_CORE_MAILSORT_STATE_H_
#define NETMAIL_MAILSORT_CORE_MAILSORT_STATE_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/run_values.h"
#include "mailsort/core/sub_tables.h"


// One line of EPROGS.NET: a program that takes main type 27 messages whose
// minor_type lies in lowest..highest. Its table position i names TEMPi.NET.
struct ExternalProgram {
  std::string name;  // at most 8 characters
  bool pending = false;
  uint16_t lowest = 0;
  uint16_t highest = 0;
};

// One line of KILL.NET: messages from this user at this system are dropped.
struct KillEntry {
  uint16_t user = 0;
  uint16_t system = 0;
};

struct MailsortState {
  bool multi_instance = false;
  std::vector<uint8_t> user_buffer;
  StatusImage status{};
  std::vector<uint8_t> subboards;  // SUBS.DAT as read, 63 bytes a sub
  uint32_t subboard_count = 0;
  // The network sub table: one extension per sub (empty after a memory
  // failure) and the entries of all subs, each sub's entries together.
  std::vector<SubExtension> sub_extensions;
  std::vector<NetSubEntry> net_sub_entries;
  std::vector<ExternalProgram> external_programs;
  std::vector<KillEntry> kill_list;
  std::string handshake_argument;  // passed to method-1 decoders
  uint64_t message_offset = 0;     // where the message in hand lies in LOCAL.NET
};

MailsortState& CurrentMailsort();

// Puts the state back as a new process has it (tests run many cases in one
// process).
void ResetMailsortState();

#endif  // NETMAIL_MAILSORT_CORE_MAILSORT_STATE_H_
