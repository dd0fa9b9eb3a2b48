/*
 * Positioned transfers on handles that are descriptors plus one: reads loop pread through
 * MoveAllBytes, writes loop pwrite through the fault seam, and each retry's offset and buffer
 * advance by the bytes already moved, so a short transfer resumes where it stopped.
 */
#include "common/platform_positioned_io.h"

#include <unistd.h>

#include "common/platform_io_loop.h"

int64_t PlatformReadAt(int handle, int64_t offset, void* buffer, size_t count) {
  if (handle < 1) return -1;
  char* out = static_cast<char*>(buffer);
  return MoveAllBytes(count, [&](size_t done) {
    return ::pread(handle - 1, out + done, count - done,
                   static_cast<off_t>(offset + static_cast<int64_t>(done)));
  });
}

int64_t PlatformWriteAt(int handle, int64_t offset, const void* buffer, size_t count) {
  if (handle < 1) return -1;
  const char* in = static_cast<const char*>(buffer);
  return WriteThroughFaultSeam(handle - 1, offset, count, [&](size_t done, size_t total) {
    return ::pwrite(handle - 1, in + done, total - done,
                    static_cast<off_t>(offset + static_cast<int64_t>(done)));
  });
}
