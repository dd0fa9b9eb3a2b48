// The console listing of the connection table printed at the end of a
// quiet run: per entry "@system" and its neighbours in ascending order,
// eleven to a line, a blank line between blocks of 50 system numbers.
#ifndef NETMAIL_MESHCALC_CONNECTION_LISTING_H_
#define NETMAIL_MESHCALC_CONNECTION_LISTING_H_

#include <string>

#include "meshcalc/model/network_model.h"

// The listing text. Sorts each entry's neighbours (and their costs with
// them) in place; nothing reads them afterwards.
std::string FormatConnectionListing(NetworkModel* model);

#endif  // NETMAIL_MESHCALC_CONNECTION_LISTING_H_
