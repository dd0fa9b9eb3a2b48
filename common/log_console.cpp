#include "common/file_names.h"
#include "common/log_console.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/file_routines.h"

namespace {

std::string g_log_directory;
int g_log_handle = 0;  // mailsort's open log; 0 while closed
bool g_quiet = false;
std::string* g_console_capture = nullptr;

void WriteAtEnd(int handle, const std::string& text) {
  PlatformSeek(handle, 0, 2);
  PlatformWrite(handle, text.data(), text.size());
}

}  // namespace

void SetLogDirectory(const std::string& directory) { g_log_directory = directory; }

void LogLine(const std::string& text) {
  const std::string path = NetworkLogName(g_log_directory);
  if (CurrentProgram() == ProgramKind::kMeshcalc) {
    const int handle = ShareOpen(path, ShareExtra::kCreate);
    if (handle < 1) return;
    WriteAtEnd(handle, text);
    CloseFile(handle);
    return;
  }
  if (g_log_handle < 1) {
    g_log_handle = ShareOpen(path, ShareExtra::kCreate);
    if (g_log_handle < 1) {
      g_log_handle = 0;
      return;
    }
  }
  WriteAtEnd(g_log_handle, text);
}

void LogClose() {
  if (g_log_handle >= 1) CloseFile(g_log_handle);
  g_log_handle = 0;
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (needed > 0) {
    std::vector<char> buffer(static_cast<size_t>(needed) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    out.assign(buffer.data(), static_cast<size_t>(needed));
  }
  va_end(args);
  return out;
}

void SetConsoleCapture(std::string* capture) { g_console_capture = capture; }

void ConsoleWrite(const std::string& text) {
  if (g_console_capture != nullptr) {
    g_console_capture->append(text);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  // A person watching sees every line at once; output into a file or pipe
  // is written in blocks (FlushConsole runs before child programs and at
  // the end of the run, so the order of texts is kept).
  static const bool interactive = StandardOutputIsTerminal();
  if (interactive) std::fflush(stdout);
}

void FlushConsole() { std::fflush(stdout); }

std::string FormatDateText(const LocalTime& t) {
  return Format("%02d/%02d/%02d", t.month, t.day, t.year - 1900);
}

std::string DateText() { return FormatDateText(LocalNow()); }

void SetQuiet(bool quiet) { g_quiet = quiet; }
bool IsQuiet() { return g_quiet; }

void ProgressLine(const std::string& text) {
  if (!g_quiet) ConsoleWrite(text + "...                   \r");
}

void RequireMemory(bool ok) {
  if (ok) return;
  ConsoleWrite("\n\nNOT ENOUGH MEMORY.\n\n");
  std::exit(1);
}

uint32_t TickCount() { return TicksSinceMidnight(LocalNow()); }

std::string BuildDate() { return __DATE__; }
std::string BuildTime() { return __TIME__; }
