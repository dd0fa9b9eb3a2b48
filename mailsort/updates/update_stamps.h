// Update stamps of the system list and the connection list: a body that
// begins with "~" and a decimal number carries that number as its stamp. A
// list is taken only when its stamp is not older than the stored file's;
// the last stamps received are kept in the status record.
#ifndef NETMAIL_MAILSORT_UPDATES_UPDATE_STAMPS_H_
#define NETMAIL_MAILSORT_UPDATES_UPDATE_STAMPS_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/status_layout.h"

// The stamp at the start of the file (its first 40 bytes), or 0 when the
// file cannot be read or does not begin with "~".
uint32_t ReadFileStamp(const std::string& path);

// True when body carries no stamp, or a stamp below the stored file's
// (signed 32-bit comparison; a missing file has stamp 0).
bool IsOutdated(const std::string& path, const std::string& body);

// True when body begins with "~"; *stamp then receives the number after it.
bool BodyStamp(const std::string& body, int32_t* stamp);

// Stores stamp in a stamp field of the status record (kStatusSystemListStamp
// or kStatusConnectListStamp) under LockStatus, so that with several
// instances it reaches STATUS.DAT at once.
void StoreUpdateStamp(U32Field field, int32_t stamp);

#endif  // NETMAIL_MAILSORT_UPDATES_UPDATE_STAMPS_H_
