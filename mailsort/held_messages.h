// Messages that stay unmarked run after run (a file that stays locked, a
// body too large for memory) are set aside into the hold packet LOCAL.HLD
// of the network directory once kRunsBeforeHold successive runs have left
// them, so that LOCAL.NET can be done with and deleted. A sysop puts a held
// message back by appending LOCAL.HLD to LOCAL.NET.
//
// The count of runs is kept in LOCAL.CNT in the network directory, a text
// file with one line per message the last run left unmarked:
//   HASH ORDINAL RUNS
// HASH: FNV-1a (64 bits, hexadecimal) of the message's 24 header bytes,
// which hold its sender, recipient, types, time and length; ORDINAL: 0 for
// the first kept message with that hash in packet order, 1 for the next;
// RUNS: the successive runs that have left it. The file is written only when
// a run leaves a message unmarked and deleted by a run that leaves none, so
// a normal run creates no file. A message is known across runs by hash and
// ordinal, not by offset, so that holding one message does not restart the
// counts of those after it.
#ifndef NETMAIL_MAILSORT_HELD_MESSAGES_H_
#define NETMAIL_MAILSORT_HELD_MESSAGES_H_

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "mailsort/local_packet.h"

inline constexpr uint32_t kRunsBeforeHold = 3;

// Counts this run for every kept message of the open packet in directory's
// LOCAL.CNT, and moves each that has now been left kRunsBeforeHold times to
// the end of LOCAL.HLD (created when missing), marking it in the packet,
// with "! Held type m/k from #u @s in LOCAL.HLD after N runs" in the log and
// on the console. A message that cannot be appended whole or marked stays
// as it is and is counted on. Returns true when every kept message was held
// (the packet then holds no unmarked message); *held (when given) counts
// the messages held.
bool HoldLongKeptMessages(int handle, const std::string& directory,
                          const std::vector<KeptMessage>& kept, uint32_t* held = nullptr);

// The identity of a message across runs and the count file's lines, for
// tests and for the code above.
using KeptKey = std::pair<uint64_t, uint32_t>;  // hash, ordinal
uint64_t HeaderHash(const NetMessageHeader& header);
std::map<KeptKey, uint32_t> ParseKeptRuns(const std::string& text);
std::string FormatKeptRuns(const std::map<KeptKey, uint32_t>& runs);

#endif  // NETMAIL_MAILSORT_HELD_MESSAGES_H_
