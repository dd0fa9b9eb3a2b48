#include "common/log_console.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/file_names.h"
#include "common/file_routines.h"

namespace {

bool g_log_failed = false;  // a log line could not be written

std::string g_log_directory;
bool g_quiet = false;
std::string* g_console_capture = nullptr;
std::vector<std::string>* g_error_capture = nullptr;
int g_last_log_attempts = 0;
bool g_console_for_cron = false;
bool g_console_at_line_start = true;  // what the console shows ends in a line end

// The console text for a scheduler's mail: pieces that end in CR (progress
// lines, each overwritten by the next) are left out, and so are lines that
// would show nothing but blanks where a new line starts.
std::string ForCron(const std::string& text) {
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      out.append(text, start, std::string::npos);
      g_console_at_line_start = false;
      break;
    }
    const bool blank = text.find_first_not_of(' ', start) >= end;
    if (text[end] == '\n' && !(blank && g_console_at_line_start)) {
      out.append(text, start, end + 1 - start);
      g_console_at_line_start = true;
    }
    start = end + 1;
  }
  return out;
}

// How long a line waits for the log while another program writes to it:
// mailsort as long as ShareOpen would (501 attempts 100 ms apart), meshcalc
// about a second. Nobody holds the log longer than one line takes, so the
// first pause nearly always suffices.
constexpr int kMailsortLogWaitMs = 50100;
constexpr int kMeshcalcLogWaitMs = 1000;
// Pauses start short and double up to this, so that a wait behind another
// line costs a millisecond or two, and a long wait costs few attempts.
constexpr int kLongestPauseMs = 100;

// Opens NETDAT0.LOG for appending one line, with deny-all sharing, waiting
// while another writer holds it. Returns a handle or a negative value.
int OpenLogForOneLine(const std::string& path) {
  OpenRequest request;
  request.access = Access::kReadWrite;
  request.sharing = Sharing::kDenyAll;
  request.create = true;
  request.append = true;
  const int limit_ms =
      CurrentProgram() == ProgramKind::kMeshcalc ? kMeshcalcLogWaitMs : kMailsortLogWaitMs;
  int waited_ms = 0;
  int pause_ms = 1;
  for (g_last_log_attempts = 1;; ++g_last_log_attempts) {
    OpenError error = OpenError::kNone;
    const int handle = PlatformOpen(path, request, &error);
    if (handle >= 1) return handle;
    if (error != OpenError::kDenied || waited_ms >= limit_ms) return -1;
    SleepMilliseconds(pause_ms);
    waited_ms += pause_ms;
    pause_ms = pause_ms * 2 > kLongestPauseMs ? kLongestPauseMs : pause_ms * 2;
  }
}

// Console text to the capture when one is set, else to standard output.
void WriteOut(const std::string& text) {
  if (g_console_capture != nullptr) {
    g_console_capture->append(text);
    return;
  }
  if (text.empty()) return;
  std::fwrite(text.data(), 1, text.size(), stdout);
  // A person watching sees every line at once; output into a file or pipe
  // is written in blocks (FlushConsole runs before child programs and at
  // the end of the run, so the order of texts is kept).
  static const bool interactive = StandardOutputIsTerminal();
  if (interactive) std::fflush(stdout);
}

}  // namespace

void SetLogDirectory(const std::string& directory) { g_log_directory = directory; }

void LogLine(const std::string& text) {
  const int handle = OpenLogForOneLine(NetworkLogName(g_log_directory));
  if (handle < 1) {
    g_log_failed = true;
    return;
  }
  // One write per line at the end of the file: lines of several programs
  // follow each other whole.
  if (PlatformWrite(handle, text.data(), text.size()) != static_cast<int64_t>(text.size())) {
    g_log_failed = true;
  }
  CloseFile(handle);
}

bool AppendWholeLine(const std::string& path, const std::string& text) {
  const int handle = OpenLogForOneLine(path);
  if (handle < 1) return false;
  const int64_t before = PlatformLength(handle);
  const bool whole = before >= 0 && PlatformWrite(handle, text.data(), text.size()) ==
                                  static_cast<int64_t>(text.size());
  // A part of the line (a full disk) is cut off again: a reader never meets
  // half a line, and the next line starts where this one would have.
  if (!whole && before >= 0 && PlatformLength(handle) != before) {
    PlatformTruncate(handle, before);
  }
  CloseFile(handle);
  return whole;
}

bool LogLineFailed() { return g_log_failed; }

void LogClose() {}

int LastLogAttempts() { return g_last_log_attempts; }

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // Most texts fit the buffer on the stack and are formatted once.
  char small[256];
  const int needed = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  std::string out;
  if (needed > 0 && static_cast<size_t>(needed) < sizeof small) {
    out.assign(small, static_cast<size_t>(needed));
  } else if (needed > 0) {
    out.resize(static_cast<size_t>(needed));
    std::vsnprintf(out.data(), out.size() + 1, format, copy);
  }
  va_end(copy);
  return out;
}

void SetConsoleCapture(std::string* capture) { g_console_capture = capture; }

void SetErrorLineCapture(std::vector<std::string>* capture) { g_error_capture = capture; }

void ErrorLine(const std::string& line) {
  if (g_error_capture != nullptr) {
    g_error_capture->push_back(line);
    return;
  }
  FlushConsole();
  std::fputs((line + "\n").c_str(), stderr);
  std::fflush(stderr);
}

void SetConsoleForCron(bool on) {
  g_console_for_cron = on;
  g_console_at_line_start = true;
}

void ConsoleWrite(const std::string& text) {
  if (g_console_for_cron) {
    WriteOut(ForCron(text));
  } else {
    WriteOut(text);
  }
}

void FlushConsole() { std::fflush(stdout); }

std::string FormatDateText(const LocalTime& t) {
  return Format("%02d/%02d/%02d", t.month, t.day, t.year - 1900);
}

std::string DateText() { return FormatDateText(LocalNow()); }

std::string FullDateText(const LocalTime& t) {
  return Format("%s %s %02d %02d:%02d:%02d %d", DayAbbreviation(t.weekday),
                MonthAbbreviation(t.month), t.day, t.hour, t.minute, t.second, t.year);
}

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
