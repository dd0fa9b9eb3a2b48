// Upkeep of CONTACT.NET: every callout system gets a 34-byte record.
#ifndef NETMAIL_MESHCALC_CONTACT_FILE_H_
#define NETMAIL_MESHCALC_CONTACT_FILE_H_

#include "meshcalc/model/network_model.h"

// Appends a record for every callout system that CONTACT.NET lacks.
void UpdateContactFile(NetworkModel* model);

#endif  // NETMAIL_MESHCALC_CONTACT_FILE_H_
