// Shared pieces of the fuzz harnesses: a scratch directory that lives as
// long as the fuzzing process, a reader that splits one input into the
// values a harness needs, and the check that stops the run on a broken
// invariant (libFuzzer keeps the input that did it).
#ifndef NETMAIL_FUZZ_FUZZ_SUPPORT_H_
#define NETMAIL_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzing {

// A fresh directory (with its trailing '/') made on first use and removed
// when the process ends. Console text is captured and dropped from then on,
// so that a long run does not spend its time printing.
const std::string& ScratchDirectory();

// Writes bytes as the file name in the scratch directory; returns its path.
std::string WriteScratchFile(const std::string& name, const std::string& bytes);

// Removes the file name of the scratch directory when it is there.
void RemoveScratchFile(const std::string& name);

// Console text written since the last call (and forgets it).
std::string TakeConsoleText();

// Prints what failed and aborts when ok is false.
void Check(bool ok, const char* what);

// Takes values off the front of an input; what is left is the rest.
class InputReader {
 public:
  InputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return size_ > 0 ? (--size_, *data_++) : 0; }
  uint16_t Word() {
    const uint16_t low = Byte();
    return static_cast<uint16_t>(low | (Byte() << 8));
  }
  // Up to count bytes as a string.
  std::string Bytes(size_t count) {
    if (count > size_) count = size_;
    std::string out(reinterpret_cast<const char*>(data_), count);
    data_ += count;
    size_ -= count;
    return out;
  }
  std::string Rest() { return Bytes(size_); }
  size_t Left() const { return size_; }

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace fuzzing

#endif  // NETMAIL_FUZZ_FUZZ_SUPPORT_H_
