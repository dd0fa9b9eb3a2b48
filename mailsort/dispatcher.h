// The dispatcher: acts on one message of LOCAL.NET by its main type, after
// decoding an encoded body and applying the too-much-mail rule. Every
// refusal is one numbered line in the log (refusal_log.h).
#ifndef NETMAIL_MAILSORT_DISPATCHER_H_
#define NETMAIL_MAILSORT_DISPATCHER_H_

#include <cstdint>
#include <string>

#include "common/net_message.h"
#include "mailsort/core/burst_tracker.h"
#include "mailsort/core/dispatch_result.h"
#include "mailsort/flood_packet.h"

// Counters and tracker of one run, kept by the frame.
struct DispatchState {
  uint32_t messages_total = 0;  // unprocessed messages the first pass found
  uint32_t messages_done = 0;   // messages handed to Dispatch so far
  BurstTracker tracker;         // complete before the second pass starts
  // The message in hand as it stands in LOCAL.NET, set by the frame for an
  // e-mail of a blocked sender: the copy the too-much-mail rule keeps.
  const ReceivedMessage* as_received = nullptr;
};

// Handles one message. header is the frame's copy (the dispatcher may change
// it); body holds exactly header->length bytes and may be replaced. Returns
// the handler's outcome, which tells the frame whether to mark the message
// processed. Messages already marked (main_type 0xFFFF) return kDone at once.
// An e-mail of a blocked sender is refused (code 9) once state->as_received
// is kept in LOCAL.FLD; when it cannot be kept there it is left for the next
// run with its "!" line.
DispatchResult Dispatch(DispatchState* state, NetMessageHeader* header, std::string* body);

// The text of a short message as logged and stored: up to the first NUL of
// the body, at most 80 characters.
std::string ShortMessageText(const std::string& body);

// The console's progress line for a message: "  Analyzing #done/total,
// Type=main/minor" and the blanks and CR that let the next one overwrite it.
std::string AnalyzingLine(uint32_t done, uint32_t total, uint32_t main_type, uint32_t minor_type);

#endif  // NETMAIL_MAILSORT_DISPATCHER_H_
