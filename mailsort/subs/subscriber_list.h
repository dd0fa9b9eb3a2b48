// Subscriber lists of the subs hosted here: one file per sub and network,
// N<type>.NET in the network's directory, any text in which every run of
// digits is one system number. Written as one number a line ("%u\r\n"),
// ascending, without duplicates. DISALLOW.NET has the same form.
#ifndef NETMAIL_MAILSORT_SUBS_SUBSCRIBER_LIST_H_
#define NETMAIL_MAILSORT_SUBS_SUBSCRIBER_LIST_H_

#include <cstdint>
#include <string>
#include <vector>

#include "mailsort/core/number_list.h"

struct SubscriberList {
  std::vector<uint16_t> systems;  // ascending, no duplicates, never `system`
  uint16_t system = 0;            // the system looked for
  uint32_t hits = 0;              // its occurrences in the file
};

// Empties the list and reads the file: every number but system is added,
// every occurrence of system counted. A missing file gives an empty list
// (kMissing); kUnreadable when the file is there but cannot be read now,
// and the list must then not be written back.
NumberListRead LoadSubscribers(const std::string& path, uint16_t system, SubscriberList* list);

// Inserts in order; nothing when present.
void AddSubscriber(SubscriberList* list, uint16_t system);

// Writes the list beside the file and then puts it in the file's place, so
// that a failed write leaves the old list as it was. False on failure.
bool SaveSubscribers(const std::string& path, const SubscriberList& list);

void FreeSubscribers(SubscriberList* list);

#endif  // NETMAIL_MAILSORT_SUBS_SUBSCRIBER_LIST_H_
