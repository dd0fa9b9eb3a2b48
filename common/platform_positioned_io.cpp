#include "common/platform_positioned_io.h"

#include <unistd.h>

#include <cerrno>

int64_t PlatformReadAt(int handle, int64_t offset, void* buffer, size_t count) {
  if (handle < 1) return -1;
  size_t done = 0;
  char* out = static_cast<char*>(buffer);
  while (done < count) {
    const ssize_t n = ::pread(handle - 1, out + done, count - done,
                              static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (n < 0) {
      if (errno == EINTR) continue;
      return done > 0 ? static_cast<int64_t>(done) : -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

int64_t PlatformWriteAt(int handle, int64_t offset, const void* buffer, size_t count) {
  if (handle < 1) return -1;
  size_t done = 0;
  const char* in = static_cast<const char*>(buffer);
  while (done < count) {
    const ssize_t n = ::pwrite(handle - 1, in + done, count - done,
                               static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (n < 0) {
      if (errno == EINTR) continue;
      return done > 0 ? static_cast<int64_t>(done) : -1;
    }
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}
