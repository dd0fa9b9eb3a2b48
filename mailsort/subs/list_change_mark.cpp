#include "mailsort/subs/list_change_mark.h"

#include "common/byte_order.h"
#include "common/file_routines.h"
#include "common/platform_files.h"

namespace {

// offset (u32 low, u32 high), the 24 header bytes, the body's length (u32),
// the body, the list's path.
std::string EncodeMark(const ListChangeRequest& request) {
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
  return network_directory + "~SUBREQ.TMP";
}

bool MarkListChange(const std::string& network_directory, const ListChangeRequest& request) {
  const std::string bytes = EncodeMark(request);
  const int handle = ShareOpen(ListChangeMarkPath(network_directory), ShareExtra::kCreateTruncate);
  if (handle < 1) return false;
  const bool written =
      PlatformWrite(handle, bytes.data(), bytes.size()) == static_cast<int64_t>(bytes.size());
  CloseFile(handle);
  return written;
}

bool ListChangedFor(const std::string& network_directory, const ListChangeRequest& request) {
  const std::string want = EncodeMark(request);
  const int handle = ReadOnlyOpen(ListChangeMarkPath(network_directory));
  if (handle < 1) return false;
  const int64_t length = PlatformLength(handle);
  bool same = false;
  if (length == static_cast<int64_t>(want.size())) {
    std::string got(want.size(), '\0');
    same = PlatformRead(handle, got.data(), got.size()) == length && got == want;
  }
  CloseFile(handle);
  return same;
}
