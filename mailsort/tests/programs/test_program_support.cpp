#include "mailsort/tests/programs/test_program_support.h"

#include "common/file_routines.h"
#include "common/platform_clock.h"

void RecordCommandLine(int argc, char** argv) {
  const auto record = GetEnvironment("NETMAIL_TEST_RECORD");
  if (!record) return;
  std::string line;
  for (int i = 0; i < argc; ++i) line += "[" + std::string(argv[i]) + "]";
  line += "\n";
  const int handle = ShareOpen(*record, ShareExtra::kCreate);
  if (handle < 1) return;
  PlatformSeek(handle, 0, 2);
  PlatformWrite(handle, line.data(), line.size());
  CloseFile(handle);
}

std::string ReadFileBytes(const std::string& path) {
  const int handle = ShareOpen(path, ShareExtra::kExisting);
  if (handle < 1) return "";
  const int64_t length = PlatformLength(handle);
  std::string bytes(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (!bytes.empty()) PlatformRead(handle, bytes.data(), bytes.size());
  CloseFile(handle);
  return bytes;
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  const int handle = ShareOpen(path, ShareExtra::kCreateTruncate);
  if (handle < 1) return;
  if (!bytes.empty()) PlatformWrite(handle, bytes.data(), bytes.size());
  CloseFile(handle);
}
