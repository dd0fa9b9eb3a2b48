/*
 * Reads a list file whole into a string, keeping any bytes added while it is being read.
 */
#include "meshcalc/model/list_file.h"

#include "common/file_routines.h"

std::optional<std::string> ReadListFile(const std::string& path) {
  const int handle = ReadOnlyOpen(path);
  // A handle below 1 is treated as a failed open.
  if (handle < 1) return std::nullopt;
  std::string text = ReadOpenListFile(handle);
  CloseFile(handle);
  return text;
}

std::string ReadOpenListFile(int handle) {
  // The length the file has now, read straight into the text; then
  // whatever it has grown by since.
  const int64_t length = PlatformLength(handle);
  // A length of zero or less leaves the first pass empty, so everything comes through the chunk
  // loop.
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  size_t held = 0;
  while (held < text.size()) {
    const int64_t got = PlatformRead(handle, text.data() + held, text.size() - held);
    // A short count at zero or below ends the pass, and resize drops the unread tail.
    if (got <= 0) break;
    held += static_cast<size_t>(got);
  }
  text.resize(held);
  char chunk[4096];
  // Reads on to end of file, picking up any growth past the length taken at the start.
  for (;;) {
    const int64_t got = PlatformRead(handle, chunk, sizeof chunk);
    if (got <= 0) break;
    text.append(chunk, static_cast<size_t>(got));
  }
  return text;
}

// The text must end in a NUL, since the number reader may look past the digits.
int32_t ListNumber(const char* text) { return ReadDecimal(text); }
