// Walking a packet file for the packet tool: every message with its header,
// what its type is called, and what mailsort does with it.
#ifndef NETMAIL_TOOLS_NETPKT_PACKET_WALK_H_
#define NETMAIL_TOOLS_NETPKT_PACKET_WALK_H_

#include <cstdint>
#include <string>
#include <vector>

#include "common/net_message.h"
#include "mailsort/core/message_outcome.h"

// What mailsort's dispatcher does with a message, judged from its header
// (and, for e-mail, the too-much-mail rule over the whole packet): kTake,
// kRefuse or kSkip, in the words mailsort's dry run uses. The board's files
// and the kill list can still turn a "take" into a refusal.
using Verdict = MessageOutcome;

struct WalkedMessage {
  uint64_t offset = 0;
  NetMessageHeader header;
  std::vector<uint16_t> list;  // the destination list as far as the file holds it
  std::string body;            // the body as far as the file holds it
  bool plausible = true;       // the header passes mailsort's plausibility test
  bool complete = true;        // header, list and body lie wholly in the file
};

// Name of a main type ("e-mail by number", ...), with the minor type where
// it names the file or request ("network update: BBSLIST.NET").
std::string TypeName(const NetMessageHeader& header);

Verdict Judge(const NetMessageHeader& header);

// Judge, with the too-much-mail rule applied as mailsort applies it once its
// first pass has fed every header of the packet to the tracker.
Verdict Judge(const NetMessageHeader& header, const BurstTracker& tracker);

// "take", "refuse 4", "skip".
std::string VerdictWord(const Verdict& verdict);

// Every message from offset 0 by the lengths of the headers, up to the end
// of the bytes; the last one may be incomplete. *ends_exactly (when given)
// tells whether the walk lands exactly on the end.
std::vector<WalkedMessage> WalkPacket(const std::string& bytes, bool* ends_exactly = nullptr);

// The tracker fed with every sound message of the packet (whole, plausible,
// within the file), in file order, as mailsort's first pass feeds it.
BurstTracker TrackBursts(const std::vector<WalkedMessage>& messages);

// At most `limit` bytes of text shown with C escapes (\0 \r \n \\ \xHH), so
// that titles, sender lines and binary bodies all read unambiguously.
std::string Preview(const std::string& bytes, size_t limit);

#endif  // NETMAIL_TOOLS_NETPKT_PACKET_WALK_H_
