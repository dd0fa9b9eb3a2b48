#include "meshcalc/model/list_file.h"

#include "common/file_routines.h"

std::optional<std::string> ReadListFile(const std::string& path) {
  const int handle = ReadOnlyOpen(path);
  if (handle < 1) return std::nullopt;
  std::string text;
  const int64_t length = PlatformLength(handle);
  if (length > 0) text.reserve(static_cast<size_t>(length));
  char chunk[65536];
  for (;;) {
    const int64_t got = PlatformRead(handle, chunk, sizeof chunk);
    if (got <= 0) break;
    text.append(chunk, static_cast<size_t>(got));
  }
  CloseFile(handle);
  return text;
}

int32_t ListNumber(const char* text) { return ReadDecimal(text); }
