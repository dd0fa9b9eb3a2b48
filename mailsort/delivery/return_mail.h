// Return of e-mail that cannot be delivered here: a message from user #1 of
// this system back to the sender, quoting the undelivered one, appended to
// this run's spool packet.
//
// Called by e-mail delivery for unknown and deleted users; the caller writes
// the refusal line.
#ifndef NETMAIL_MAILSORT_DELIVERY_RETURN_MAIL_H_
#define NETMAIL_MAILSORT_DELIVERY_RETURN_MAIL_H_

#include <optional>
#include <string>

#include "common/net_message.h"
#include "common/platform_clock.h"

// The parts of an undelivered body that the return quotes.
struct QuotedParts {
  std::optional<std::string> title;
  std::optional<std::string> sender;
  std::optional<std::string> date;
  std::string text;  // whatever follows the last part split off
};

// Splits body (without its final Ctrl-Z): a first string of 80 characters or
// more splits nothing off; otherwise the title, then the sender and the date
// lines while each ends with CR within the body and is shorter than 80
// characters (an LF after the CR is skipped).
QuotedParts SplitUndelivered(const std::string& body);

// The body of the return message for the undelivered header and body;
// recipient is the name the mail was addressed to (an empty name stays
// empty: "Your mail to  @1"), or none for "#user @system" from the header. Returns nothing when no return can be made (a
// message from user 0 without a sender line to address it to).
std::optional<std::string> BuildReturnBody(const NetMessageHeader& header,
                                           const std::string& body,
                                           const std::optional<std::string>& recipient,
                                           const LocalTime& now);

// Builds the return message and sends it through SendMessage: to the
// undelivered message's sender, from #1 of this system, main type 2 (7,
// addressed by the sender line, when the sender is user 0). Returns false
// when the return could not be written to the spool packet (nothing of it is
// left there); true when it was, or when no return can be made.
bool ReturnMail(const NetMessageHeader& header, const std::string& body,
                const std::optional<std::string>& recipient = std::nullopt);

#endif  // NETMAIL_MAILSORT_DELIVERY_RETURN_MAIL_H_
