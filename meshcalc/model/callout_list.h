// CALLOUT.NET, this system's list of the systems it exchanges mail with.
//
// Text format: "@n" starts an entry; the token characters '&' '-' '=' '+'
// '~' ';' '^' set flag bits, '!' sets a bit and takes a number (0 stored as
// 1), '%' '/' '#' '(' ')' take a number (low 8 bits), and a double-quoted
// text (19 characters kept) is the entry's text. Every other character is
// skipped, and tokens before the first '@' change nothing.
#ifndef NETMAIL_MESHCALC_MODEL_CALLOUT_LIST_H_
#define NETMAIL_MESHCALC_MODEL_CALLOUT_LIST_H_

#include <string>
#include <vector>

#include "meshcalc/model/network_model.h"

// The entries of a CALLOUT.NET text, in file order.
std::vector<CalloutEntry> ParseCalloutNet(const std::string& text);

// Shows "Reading CALLOUT.NET" and reads it from the network directory into
// callout_table. When it cannot be read: no callout table and
// "No CALLOUT.NET".
void ReadCalloutNet(NetworkModel* model);

#endif  // NETMAIL_MESHCALC_MODEL_CALLOUT_LIST_H_
