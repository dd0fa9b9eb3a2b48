// The network sub table: which networks carry each local sub, under which
// sub type, who hosts it there and how it may be joined. Built once at
// start-up from SUBS.XTR (data directory), or without it from SUBS.DAT, and
// from the small files of each network's directory:
//   ALLOW.NET   sub type numbers whose requests are handled automatically
//   SUBS.PUB    sub type numbers listed in subs information
//   NNALL.NET   lines "type host": the host of that sub type
//   NN<type>.NET  the host's number, for an entry still hosted here
// SUBS.XTR lines: "!" sub number, "@" description, "#" extra flags, "$"
// network name, sub type, flags, host, category.
#ifndef NETMAIL_MAILSORT_SUBS_NET_SUB_TABLE_H_
#define NETMAIL_MAILSORT_SUBS_NET_SUB_TABLE_H_

#include <cstdint>
#include <string>

#include "common/run_values.h"
#include "mailsort/core/mailsort_state.h"

// Fills state->sub_extensions and state->net_sub_entries for the subs of
// state->subboards. Returns 1 after a memory failure (with its console
// text), else 0. A sub's entries come out together, in the order of its
// "$" lines, even when its lines are spread over the file.
int LoadNetSubTable(const RunValues& run, MailsortState* state);

// The first sub, in sub order, with an entry of network that matches the
// numeric sub type (when not 0) or the sub type string (when not empty,
// ASCII case ignored). Returns the sub number and sets *entry and *list_path
// (the entry's subscriber list file); -1, nullptr and "" when none matches.
int FindLocalSub(int network, uint16_t type_number, const std::string& type_string,
                 const NetSubEntry** entry, std::string* list_path);

// The first entry of network with that type number; nullptr for type 0.
NetSubEntry* FindNetSubEntry(int network, uint16_t type_number);

#endif  // NETMAIL_MAILSORT_SUBS_NET_SUB_TABLE_H_
