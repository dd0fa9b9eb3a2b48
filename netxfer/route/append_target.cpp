/*
 * Opens the packet files that routed messages are appended to, and keeps each append
 * all-or-nothing. OpenAppendTarget takes the deny-all open, repeats it while the path names
 * another file, and cuts off a message left short at the end. It then records the whole-message
 * length in AppendTarget. AppendWhole writes at that recorded length and advances it, CutBack
 * moves it back, and SyncAndClose or CloseTarget releases the handle. Writes here use the recorded
 * length rather than the file's end, so it must be changed only through these functions.
 */
#include "netxfer/route/append_target.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <vector>

#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/net_message.h"
#include "common/packet_walk.h"
#include "common/platform_files.h"
#include "common/platform_positioned_io.h"

namespace {

// Opens made again when the name moved to another file under the lock.
constexpr int kReopenAttempts = 20;

// Bytes read at once while walking a packet's headers.
constexpr int64_t kWalkBlock = 1 << 20;

// The end of the last whole, plausible message walking from offset 0, when
// the walk stops only because the last message is cut short; length itself
// otherwise (a packet damaged elsewhere is left to its reader's repair).
int64_t WholeMessagesEnd(int handle, int64_t length) {
  // One block of up to 1 MiB is cached. It is reread, starting at the current offset, whenever the
  // next header does not lie wholly inside it.
  std::vector<uint8_t> block;
  int64_t block_start = 0;
  int64_t offset = 0;
  while (offset < length) {
    // Fewer bytes left than a header takes means the last header was cut short, so the packet ends
    // at offset.
    if (length - offset < static_cast<int64_t>(kHeaderSize)) return offset;
    if (offset < block_start || offset + static_cast<int64_t>(kHeaderSize) >
                                    block_start + static_cast<int64_t>(block.size())) {
      block.resize(static_cast<size_t>(std::min(kWalkBlock, length - offset)));
      block_start = offset;
      if (PlatformReadAt(handle, offset, block.data(), block.size()) !=
          static_cast<int64_t>(block.size())) {
        // A failed or short read leaves the packet as it is, by reporting its full length.
        return length;
      }
    }
    const NetMessageHeader header = DecodeHeader(block.data() + (offset - block_start));
    // A bad header means damage other than a cut-short tail. The full length is returned, so
    // nothing is cut.
    if (!IsHeaderValid(header)) return length;
    // For example, in a 300-byte file, a message at 120 spanning 200 bytes ends at 320, which is
    // past 300. So 120 is returned and the last 180 bytes are cut off.
    const int64_t end = offset + MessageSpan(header);
    if (end > length) return offset;
    offset = end;
  }
  return length;
}

}  // namespace

bool OpenAppendTarget(const std::string& path, AppendTarget* target, std::string* failure) {
  target->path = path;
  for (int attempt = 0; attempt < kReopenAttempts; ++attempt) {
    const int handle = ShareOpen(path, ShareExtra::kCreate);
    // Handles below 1 count as failure. A denied open means another program holds the lock; any
    // other failure reports errno's text.
    if (handle < 1) {
      *failure = path + (LastOpenError() == OpenError::kDenied
                             ? ": locked by another program"
                             : ": cannot be opened (" + std::string(strerror(errno)) + ")");
      return false;
    }
    FileIdentity open_identity;
    FileIdentity path_identity;
    // A failed identity lookup counts the same as a device or inode mismatch. The handle is closed
    // and the open is made again, up to 20 times, before giving up.
    if (!PlatformIdentifyOpen(handle, &open_identity) ||
        !PlatformIdentifyPath(path, &path_identity) ||
        open_identity.device != path_identity.device ||
        open_identity.inode != path_identity.inode) {
      CloseFile(handle);
      continue;
    }
    const int64_t length = PlatformLength(handle);
    if (length < 0) {
      CloseFile(handle);
      *failure = path + ": length cannot be read";
      return false;
    }
    const int64_t whole = WholeMessagesEnd(handle, length);
    // The file is truncated only when a cut-short tail was found. A failed truncation gives up the
    // open rather than appending after a broken message.
    if (whole != length && !PlatformTruncate(handle, whole)) {
      CloseFile(handle);
      *failure = path + ": a message cut short at its end cannot be cut off";
      return false;
    }
    target->handle = handle;
    // Appends start at the end of the last whole message, which is the file's new end after any
    // truncation.
    target->length = whole;
    return true;
  }
  *failure = path + ": replaced again and again while being opened";
  return false;
}

bool OpenLocalHandOff(const std::string& directory, AppendTarget* target, std::string* failure) {
  return OpenAppendTarget(InboundPacketName(directory), target, failure);
}

bool AppendWhole(AppendTarget* target, const std::string& bytes) {
  // The write goes to the recorded length, not to the file's current end.
  const int64_t written = PlatformWriteAt(target->handle, target->length, bytes.data(), bytes.size());
  if (written != static_cast<int64_t>(bytes.size())) {
    // A short or failed write is cut back to the old length, so a partial message never stays. The
    // length field is left unchanged.
    PlatformTruncate(target->handle, target->length);
    return false;
  }
  target->length += written;
  return true;
}

bool CutBack(AppendTarget* target, int64_t length) {
  if (!PlatformTruncate(target->handle, length)) return false;
  target->length = length;
  return true;
}

bool SyncAndClose(AppendTarget* target) {
  // The flush comes first, since the handle is gone after CloseTarget. The target is closed
  // whether or not the flush succeeded.
  const bool synced = PlatformFlushToDisk(target->handle);
  CloseTarget(target);
  return synced;
}

// CloseFile's return value becomes the stored handle.
void CloseTarget(AppendTarget* target) { target->handle = CloseFile(target->handle); }
