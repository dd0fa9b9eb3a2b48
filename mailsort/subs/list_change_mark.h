// The mark a subscription request leaves before it rewrites a subscriber
// list, so that a run stopped between the rewrite and the request's
// processed mark in LOCAL.NET is finished as it began.
//
// Without it the replay would read its own change as the state it found
// ("already in the sub", "not listed"), answer something else and leave
// out the sysop notice. With it the replay sees that the list already
// holds the change this very request set out to make, and answers and
// notices as the first attempt would have.
//
// The marks are kept in ~SUBREQ.TMP in the network directory (one run
// works on a network's LOCAL.NET at a time), one record per list change:
// the request's place in LOCAL.NET, its header, its body and the list's
// path. A record is appended before the list is written; one cut short is
// cut off again. The file goes once LOCAL.NET is done with: a later packet
// may hold other messages at the same places.
#ifndef NETMAIL_MAILSORT_SUBS_LIST_CHANGE_MARK_H_
#define NETMAIL_MAILSORT_SUBS_LIST_CHANGE_MARK_H_

#include <cstdint>
#include <string>

#include "common/net_message.h"

// The request a list change is made for.
struct ListChangeRequest {
  uint64_t packet_offset = 0;  // where its header lies in LOCAL.NET
  NetMessageHeader header;
  std::string body;
  std::string list_path;
};

std::string ListChangeMarkPath(const std::string& network_directory);

// Appends the mark for request; false when it could not be written whole
// (the marks before it stay as they were).
bool MarkListChange(const std::string& network_directory, const ListChangeRequest& request);

// True when a mark names this very request (same place, header, body and
// list): its list change was made by an earlier run that was stopped.
bool ListChangedFor(const std::string& network_directory, const ListChangeRequest& request);

// Deletes every mark: LOCAL.NET is done with.
void ForgetListChanges(const std::string& network_directory);

#endif  // NETMAIL_MAILSORT_SUBS_LIST_CHANGE_MARK_H_
