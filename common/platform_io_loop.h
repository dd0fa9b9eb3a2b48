// The loop shared by the platform layer's reads and writes: repeats a
// system call until count bytes have moved, the call reports the end of the
// file (0) or it fails with anything but an interruption. Used only inside
// the platform layer.
#ifndef NETMAIL_COMMON_PLATFORM_IO_LOOP_H_
#define NETMAIL_COMMON_PLATFORM_IO_LOOP_H_

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "common/platform_faults.h"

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

// A write of count bytes on descriptor fd through the fault seam
// (platform_faults.h): MoveAllBytes unless the seam fails it. offset is
// where the write lands, or -1 for the descriptor's position (the end of
// the file for an append).
template <typename Call>
int64_t WriteThroughFaultSeam(int fd, int64_t offset, size_t count, Call call) {
  bool grows = false;
  if (DiskFullActive()) {
    struct stat st;
    if (::fstat(fd, &st) == 0) {
      int64_t at = offset;
      if (at < 0) {
        at = (::fcntl(fd, F_GETFL) & O_APPEND) != 0 ? st.st_size : ::lseek(fd, 0, SEEK_CUR);
      }
      grows = at + static_cast<int64_t>(count) > st.st_size;
    }
  }
  const int fault = TakeFaultTurn(FaultKind::kWrite, grows);
  const size_t part = fault == 0 ? count : FailingWriteIsTorn() ? count / 2 : 0;
  const int64_t moved =
      part > 0 ? MoveAllBytes(part, [&](size_t done) { return call(done, part); }) : 0;
  if (fault == 0) return moved;
  errno = fault;
  return moved > 0 ? moved : -1;
}

#endif  // NETMAIL_COMMON_PLATFORM_IO_LOOP_H_
