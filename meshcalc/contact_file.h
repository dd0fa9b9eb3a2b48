// Upkeep of CONTACT.NET in the network directory: one record per system
// that this system calls. Records are 34 bytes, little-endian, no header:
//
//   offset width  field
//   0      u16    system of the called system
//   2      32     kept for the transfer program; zeros in a record added
//                 here, never touched otherwise
//
// Bytes beyond the last whole record are ignored and kept. The file is never
// rewritten: new records are appended at its end.
#ifndef NETMAIL_MESHCALC_CONTACT_FILE_H_
#define NETMAIL_MESHCALC_CONTACT_FILE_H_

#include "meshcalc/model/network_model.h"

inline constexpr int kContactRecordSize = 34;

// Appends a record for every callout_table entry (in table order) whose
// system had no record in CONTACT.NET before the call, so a system listed
// twice in CALLOUT.NET gets two. A file that cannot be opened for writing
// gets nothing; one that cannot be read counts as empty.
void UpdateContactFile(NetworkModel* model);

#endif  // NETMAIL_MESHCALC_CONTACT_FILE_H_
