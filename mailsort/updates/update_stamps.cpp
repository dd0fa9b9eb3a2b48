/*
 * Reads the "~number" stamp that heads a list file or a message body and compares the two to
 * decide whether a received list is older than the stored one. Accepted stamps are written into
 * the status record under its lock.
 */
#include "mailsort/updates/update_stamps.h"

#include "common/file_routines.h"
#include "mailsort/records/status_record.h"

namespace {

constexpr uint32_t kStampBytes = 40;

}  // namespace

uint32_t ReadFileStamp(const std::string& path) {
  int handle = ReadOnlyOpen(path);
  if (handle < 1) return 0;
  char head[kStampBytes + 1] = {};
  const uint32_t got = BlockTransfer(handle, head, 1, kStampBytes, false);
  CloseFile(handle);
  // head holds one byte more than the 40 requested, which leaves room for the terminator so
  // ReadDecimal stops at the bytes read.
  head[got] = '\0';
  if (got == 0 || head[0] != '~') return 0;
  return static_cast<uint32_t>(ReadDecimal(head + 1));
}

bool BodyStamp(const std::string& body, int32_t* stamp) {
  if (body.empty() || body[0] != '~') return false;
  *stamp = ReadDecimal(body.c_str() + 1);
  return true;
}

bool IsOutdated(const std::string& path, const std::string& body) {
  int32_t stamp = 0;
  if (!BodyStamp(body, &stamp)) return true;
  return stamp < static_cast<int32_t>(ReadFileStamp(path));
}

void StoreUpdateStamp(U32Field field, int32_t stamp) {
  LockStatus();
  SetStatusU32(field, static_cast<uint32_t>(stamp));
  UnlockStatus();
}
