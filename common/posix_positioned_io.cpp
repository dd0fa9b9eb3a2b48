/*
 * Reads and writes at a given offset with pread and pwrite, which leave the file position as it
 * is, and loops through MoveAllBytes like Read and Write.
 */
#include "common/posix_door.h"

#include <unistd.h>

#include "common/posix_io_loop.h"

int64_t PosixDoor::ReadAt(int handle, int64_t offset, void* buffer, size_t count) {
  if (handle < 1) return -1;
  char* out = static_cast<char*>(buffer);
  return MoveAllBytes(count, [&](size_t done) {
    // Each retry moves on past the bytes already done: 4096 bytes at offset 100 that arrive as
    // 1000 and then 3096 are asked for at 100, then at 1100.
    return ::pread(handle - 1, out + done, count - done,
                   static_cast<off_t>(offset + static_cast<int64_t>(done)));
  });
}

int64_t PosixDoor::WriteAt(int handle, int64_t offset, const void* buffer, size_t count) {
  if (handle < 1) return -1;
  const char* in = static_cast<const char*>(buffer);
  return MoveAllBytes(count, [&](size_t done) {
    return ::pwrite(handle - 1, in + done, count - done,
                    static_cast<off_t>(offset + static_cast<int64_t>(done)));
  });
}

