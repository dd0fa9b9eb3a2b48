// The loop shared by the POSIX door's reads and writes: repeats a
// system call until count bytes have moved, the call reports the end of the
// file (0) or it fails with anything but an interruption. Used only inside
// the POSIX door.
#ifndef NETMAIL_COMMON_POSIX_IO_LOOP_H_
#define NETMAIL_COMMON_POSIX_IO_LOOP_H_

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

// call(done) moves bytes from position done on and returns what the system
// call returned. Returns the bytes moved, or -1 when the first call failed.
template <typename Call>
int64_t MoveAllBytes(size_t count, Call call) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = call(done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return done > 0 ? static_cast<int64_t>(done) : -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

#endif  // NETMAIL_COMMON_POSIX_IO_LOOP_H_
