/*
 * Keeps a per-network file of list-change marks. MarkListChange appends one length-prefixed
 * record, ListChangedFor scans the records for one equal byte for byte to the request's encoding,
 * and ForgetListChanges deletes the whole file. Writer and reader both build the mark through
 * EncodeMark, so a match needs the same offset, header, body and list path.
 */
#include "mailsort/subs/list_change_mark.h"

#include "common/byte_order.h"
#include "common/file_routines.h"
#include "common/platform_files.h"
#include "common/platform_positioned_io.h"

namespace {

// offset (u32 low, u32 high), the 24 header bytes, the body's length (u32),
// the body, the list's path.
std::string EncodeMark(const ListChangeRequest& request) {
  // Eight bytes of offset, the encoded header, then four bytes of body length. The list path
  // carries no length of its own: it runs to the end of the mark, whose size the record prefix
  // gives.
  uint8_t fixed[8 + kHeaderSize + 4];
  PutU32(fixed, static_cast<uint32_t>(request.packet_offset));
  PutU32(fixed + 4, static_cast<uint32_t>(request.packet_offset >> 32));
  EncodeHeader(request.header, fixed + 8);
  PutU32(fixed + 8 + kHeaderSize, static_cast<uint32_t>(request.body.size()));
  std::string bytes(reinterpret_cast<const char*>(fixed), sizeof fixed);
  bytes += request.body;
  bytes += request.list_path;
  return bytes;
}

}  // namespace

std::string ListChangeMarkPath(const std::string& network_directory) {
  // No separator is added, so network_directory has to end with one already.
  return network_directory + "~SUBREQ.TMP";
}

bool MarkListChange(const std::string& network_directory, const ListChangeRequest& request) {
  const std::string mark = EncodeMark(request);
  uint8_t length[4];
  PutU32(length, static_cast<uint32_t>(mark.size()));
  // Each record is a 4-byte length followed by the mark; the reader walks the file by these
  // lengths.
  const std::string record = std::string(reinterpret_cast<const char*>(length), 4) + mark;
  const int handle = ShareOpen(ListChangeMarkPath(network_directory), ShareExtra::kCreate);
  if (handle < 1) return false;
  // The record goes at the current end, and that end is kept so a failed write can be cut back to
  // it.
  const int64_t end = PlatformLength(handle);
  bool written = end >= 0 && PlatformWriteAt(handle, end, record.data(), record.size()) ==
                                 static_cast<int64_t>(record.size());
  // A record cut short would hide every later one: it goes again.
  if (!written && end >= 0) PlatformTruncate(handle, end);
  CloseFile(handle);
  return written;
}

bool ListChangedFor(const std::string& network_directory, const ListChangeRequest& request) {
  const std::string want = EncodeMark(request);
  const int handle = ReadOnlyOpen(ListChangeMarkPath(network_directory));
  if (handle < 1) return false;
  const int64_t length = PlatformLength(handle);
  std::string marks(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  const bool read = length > 0 && PlatformRead(handle, marks.data(), marks.size()) == length;
  CloseFile(handle);
  if (!read) return false;
  // The loop stops with false once fewer than 4 bytes remain or a stated size runs past the end of
  // the file. Records after that point are never looked at.
  for (size_t at = 0; at + 4 <= marks.size();) {
    const uint32_t size = GetU32(reinterpret_cast<const uint8_t*>(marks.data()) + at);
    at += 4;
    if (size > marks.size() - at) return false;
    // The size is checked first so that compare runs only on a record of the mark's exact length.
    if (size == want.size() && marks.compare(at, size, want) == 0) return true;
    at += size;
  }
  return false;
}

void ForgetListChanges(const std::string& network_directory) {
  PlatformDelete(ListChangeMarkPath(network_directory));
}
