// A full disk for tests: while a FileSizeLimit lives, no file of this
// process can grow beyond the given size. A write that would cross it moves
// only the bytes below the limit (a short write) or fails, as on a disk that
// has filled up; the signal the system sends for it is ignored meanwhile.
#ifndef NETMAIL_COMMON_TESTING_FILE_SIZE_LIMIT_H_
#define NETMAIL_COMMON_TESTING_FILE_SIZE_LIMIT_H_

#include <cstdint>

namespace testing_support {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  bool active() const { return active_; }

 private:
  bool active_ = false;
  uint64_t old_soft_ = 0;
  void (*old_handler_)(int) = nullptr;
};

}  // namespace testing_support

#endif  // NETMAIL_COMMON_TESTING_FILE_SIZE_LIMIT_H_
