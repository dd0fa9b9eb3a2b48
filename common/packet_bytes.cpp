/*
 * Gives the two packet byte stores their reads and writes. MemoryPacket works on a string owned by
 * the caller and grows it as needed; HandlePacket passes each call on as a positioned read or
 * write on an open handle.
 */
#include "common/packet_bytes.h"

#include <algorithm>
#include <cstring>

#include "common/platform_files.h"
#include "common/platform_positioned_io.h"

uint64_t MemoryPacket::Length() { return bytes_->size(); }

int64_t MemoryPacket::ReadAt(uint64_t offset, void* buffer, size_t count) {
  // Offsets at or past the end read nothing; otherwise the count is clipped to the bytes left, so
  // 10 bytes at offset 8 of a 12-byte string yields 4.
  if (offset >= bytes_->size()) return 0;
  const size_t n = static_cast<size_t>(std::min<uint64_t>(count, bytes_->size() - offset));
  std::memcpy(buffer, bytes_->data() + offset, n);
  return static_cast<int64_t>(n);
}

bool MemoryPacket::WriteAt(uint64_t offset, const void* buffer, size_t count) {
  // Resizing first pads any gap with NULs: a write at offset 20 into a 12-byte string leaves bytes
  // 12 to 19 zero.
  if (offset + count > bytes_->size()) bytes_->resize(static_cast<size_t>(offset + count), '\0');
  if (count > 0) std::memcpy(bytes_->data() + offset, buffer, count);
  return true;
}

uint64_t HandlePacket::Length() {
  const int64_t length = PlatformLength(handle_);
  // A negative length is reported as 0.
  return length > 0 ? static_cast<uint64_t>(length) : 0;
}

int64_t HandlePacket::ReadAt(uint64_t offset, void* buffer, size_t count) {
  return PlatformReadAt(handle_, static_cast<int64_t>(offset), buffer, count);
}

bool HandlePacket::WriteAt(uint64_t offset, const void* buffer, size_t count) {
  // A write that is cut short counts as a failure, just as an error does.
  return PlatformWriteAt(handle_, static_cast<int64_t>(offset), buffer, count) ==
         static_cast<int64_t>(count);
}
