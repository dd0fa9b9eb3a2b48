#include "mailsort/core/number_list.h"

#include "common/file_routines.h"
#include "mailsort/core/memory_budget.h"

// Every byte but a digit separates, a NUL as well: the text is walked to its
// end rather than to its first NUL.
bool TextContainsNumber(const std::string& text, uint16_t number) {
  const char* const data = text.c_str();
  size_t p = 0;
  while (p < text.size()) {
    if (data[p] < '0' || data[p] > '9') {
      ++p;
      continue;
    }
    if (static_cast<uint16_t>(ReadDecimal(data + p)) == number) return true;
    while (p < text.size() && data[p] >= '0' && data[p] <= '9') ++p;
  }
  return false;
}

bool ListContainsSystem(const std::string& path, uint16_t system) {
  const int handle = ReadOnlyOpen(path);
  if (handle < 1) return false;
  const int64_t length = PlatformLength(handle);
  if (length < 0 || !CanHold(static_cast<uint64_t>(length) + 100)) {
    CloseFile(handle);
    return false;
  }
  std::string text(static_cast<size_t>(length), '\0');
  const int64_t got = text.empty() ? 0 : PlatformRead(handle, text.data(), text.size());
  CloseFile(handle);
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return TextContainsNumber(text, system);
}

std::vector<uint16_t> NumbersInText(const std::string& text) {
  std::vector<uint16_t> numbers;
  size_t p = 0;
  while (p < text.size()) {
    if (text[p] < '0' || text[p] > '9') {
      ++p;
      continue;
    }
    uint32_t value = 0;
    for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p) {
      value = value * 10u + static_cast<uint32_t>(text[p] - '0');
    }
    numbers.push_back(static_cast<uint16_t>(value));
  }
  return numbers;
}

NumberListRead ReadNumberList(const std::string& path, std::vector<uint16_t>* numbers) {
  numbers->clear();
  if (path.empty()) return NumberListRead::kMissing;
  // Only a file that is not there is an empty list. Anything else in its
  // place (a directory, a file locked past the retries or denied to us) is
  // a list that cannot be read now.
  const int handle = ReadOnlyOpen(path);
  if (handle < 1) {
    return LastOpenError() == OpenError::kNotFound ? NumberListRead::kMissing
                                                   : NumberListRead::kUnreadable;
  }
  const int64_t length = PlatformLength(handle);
  if (length < 0 || !CanHold(static_cast<uint64_t>(length) + 100)) {
    CloseFile(handle);
    return NumberListRead::kUnreadable;
  }
  std::string text(static_cast<size_t>(length), '\0');
  const int64_t got = text.empty() ? 0 : PlatformRead(handle, text.data(), text.size());
  CloseFile(handle);
  if (got != length) return NumberListRead::kUnreadable;
  *numbers = NumbersInText(text);
  return NumberListRead::kRead;
}
