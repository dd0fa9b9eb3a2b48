// E-mail for the board's own users and short notices.
//
// E-mail index EMAIL.DAT (data directory): 100-byte header records
// (header_record.h, e-mail layout); a record whose destination system and
// destination user are both 0 is free. New records go into the first slot
// after the last record in use: free records at the end are reused, free
// records in the middle are not. The text goes to the "EMAIL" area's block
// file.
//
// SMW.DAT (data directory): 85-byte notice records, free when destination
// system and user are both 0:
//   0   81 bytes  notice text, at most 80 characters, NUL-padded
//   81  u16       destination system (always 0)
//   83  u16       destination user
//
// Called by the dispatcher: DeliverMail for main type 2 (to_user), for mail
// to all sysops (main type 1 minor 0 and main type 14, user 1);
// DeliverMailByName for main type 7 once the name index is loaded;
// LeaveNotice for short messages (main type 15) and the dispatcher's own
// notices. The subscription handlers use DeliverMail and LeaveNotice for
// user 1 as well.
#ifndef NETMAIL_MAILSORT_DELIVERY_EMAIL_DELIVERY_H_
#define NETMAIL_MAILSORT_DELIVERY_EMAIL_DELIVERY_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/net_message.h"
#include "mailsort/core/dispatch_result.h"
#include "mailsort/records/notice_file.h"

// Stores the e-mail in *body (size() is its length) for user: kill list
// (refusal code 10, kRefused), unknown or deleted user other than #1 (return
// to the sender and refusal code 1, kRefused), else text, index record, the
// user's waiting-mail count and the board's mail_count (feedback_count for
// user 1), kDone. A Ctrl-Z is appended to a body that does not end with one.
// kNotNow (with its "!" line) when USER.LST cannot be read now, or the text
// or its index record cannot be written: nothing then refers to the text and
// nothing is counted. A failure after the index record is written (the
// waiting-mail count, the counter) is noted with a "!" line; the result is
// still kDone.
DispatchResult DeliverMail(uint16_t user, const NetMessageHeader& header, std::string* body);

// Main type 7: *body opens with the recipient's name and a NUL. Delivers to
// the local user of that name (or "#number"), forwards to a gateway address
// in another network, delivers to a leading user number, or returns the mail
// with refusal code 1 (kRefused). A name without its NUL within 200 bytes is
// dropped without a log line (kDone).
DispatchResult DeliverMailByName(const NetMessageHeader& header, std::string* body);

// WriteNotice (mailsort/records/notice_file.h) for the message header asks for it: kDone, or kNotNow with
// the "!" line naming header's message.
DispatchResult LeaveNotice(uint16_t user, uint16_t system, const std::string& text,
                           const NetMessageHeader& header);

// Closes the board's files that delivery keeps open through the run
// (USER.LST, the block files, the e-mail index, SMW.DAT).
void CloseBoardFiles();

#endif  // NETMAIL_MAILSORT_DELIVERY_EMAIL_DELIVERY_H_
