// Sub lists (main type 9) and the parts of the system list (11) and of the
// connection list (12), stored under the names meshcalc reads them by.
//
// A part's minor type m names its file: 0x101 to 0x1FF give BBSLIST.Axx
// (CONNECT.Axx) with xx = m - 0x100 in upper-case hex, any other m gives
// BBSLIST.m (CONNECT.m) in decimal. System list parts from 0x200 up are the
// deltas of part m - 0x200, appended to as they arrive. Part 0 is the index
// file BBSLIST.0 (the whole list file then starts empty).
#ifndef NETMAIL_MAILSORT_UPDATES_LIST_PARTS_H_
#define NETMAIL_MAILSORT_UPDATES_LIST_PARTS_H_

#include <cstdint>
#include <string>

#include "common/net_message.h"
#include "common/platform_files.h"
#include "mailsort/core/dispatch_result.h"

// Senders of sub lists stamp them with a multiple of this number; a sub list
// whose timestamp is not one is dropped.
inline constexpr uint32_t kSubListCheckModulus = 47;

DispatchResult ReceiveSubList(const NetMessageHeader& header, const std::string& body);

// Main type 11 or 12. A wrong method is refused (code 3), an outdated part
// (code 6); a part A<xx> is acknowledged to its sender by a short message.
DispatchResult ReceiveListPart(const NetMessageHeader& header, const std::string& body);

// File name (without directory) of part m of the system list (main type 11)
// or the connection list (12).
std::string ListPartFileName(uint16_t main_type, uint16_t m);

// Gives the whole list file at path (BBSLIST.NET or CONNECT.NET) the time of
// the newest part written in this run, creating it empty when it is missing.
void TouchListFile(const std::string& path);

// Sends the sender of part header the receipt text
// "<LIST>.<n> received on @<this system>.<network> on <date>" as main type 15.
// False when it could not be appended to the spool packet.
bool ReceiptNotice(const NetMessageHeader& header);

// The time of the last part file written in this run (zero at start).
FileStamp SavedListTime();
void ResetSavedListTime();

#endif  // NETMAIL_MAILSORT_UPDATES_LIST_PARTS_H_
