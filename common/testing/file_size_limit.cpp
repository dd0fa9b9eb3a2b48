/*
 * Lowers the soft RLIMIT_FSIZE to the given bytes while ignoring SIGXFSZ, and restores both on
 * destruction only when the limit was set.
 */
#include "common/testing/file_size_limit.h"

#include <sys/resource.h>

#include <csignal>

namespace testing_support {

FileSizeLimit::FileSizeLimit(uint64_t bytes) {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return;
  old_soft_ = limit.rlim_cur;
  // Ignored, SIGXFSZ no longer ends the process; a write past the limit fails instead.
  old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
  limit.rlim_cur = bytes;
  active_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  if (!active_) std::signal(SIGXFSZ, old_handler_);
}

FileSizeLimit::~FileSizeLimit() {
  if (!active_) return;
  rlimit limit{};
  // Rereads the limits so that only the soft one is put back.
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = old_soft_;
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, old_handler_);
}

}  // namespace testing_support
