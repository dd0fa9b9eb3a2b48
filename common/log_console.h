// The activity log NETDAT0.LOG, console progress lines and the date texts.
#ifndef NETMAIL_COMMON_LOG_CONSOLE_H_
#define NETMAIL_COMMON_LOG_CONSOLE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "common/platform_clock.h"

// Directory of NETDAT0.LOG (with its trailing separator).
void SetLogDirectory(const std::string& directory);

// Appends text (which already ends in CR LF) to NETDAT0.LOG. Every line
// opens the log, locks it (deny-all), writes the whole line in one write at
// the end of the file and closes it, so the log is never held between lines
// and lines of several programs never mix. While another program holds the
// log, the line waits (mailsort up to about 50 s, meshcalc about a second);
// a line that still cannot be written is dropped.
void LogLine(const std::string& text);

// Appends text as one line to the file at path with the log's sharing and
// waits (created when missing): the line is written whole or not at all.
// False when it was not written.
bool AppendWholeLine(const std::string& path, const std::string& text);

// Nothing is held between lines, so there is nothing to close; kept for the
// places that hand the log over (end of run, child programs).
void LogClose();

// Attempts the last LogLine made to open the log (1 when it did not wait).
int LastLogAttempts();

// printf-style formatting into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes text to the console (standard output) as it stands; for cron (see
// SetConsoleForCron) without its progress lines and blank lines.
void ConsoleWrite(const std::string& text);

// Console output for a scheduler's mail: with on, every text written by
// ConsoleWrite leaves out the pieces that end in CR (the progress lines)
// and the lines that hold nothing but blanks (the run's blank lines), so
// that what remains is only what a sysop must read. Off by default; both
// programs set it from NETMAIL_QUIET (ConsoleForCronFromEnvironment).
void SetConsoleForCron(bool on);

// While capture is set, console text is appended to it instead of being
// written out (the packet tool tries a repair on a copy of a packet and
// shows the texts the repair printed its own way); nullptr ends it.
void SetConsoleCapture(std::string* capture);

// True once a log line could not be written (the log directory missing or
// not writable, the log locked past its wait, a failed write).
bool LogLineFailed();

// Writes one line to standard error, for a scheduler's mail: why a run ended
// with a status other than 0. The console text is written out first, so
// that the two stay in order on a terminal.
void ErrorLine(const std::string& line);

// While capture is set, ErrorLine appends its lines to it instead of
// writing them (mailsort's dry run names the board's paths in place of its
// copy's); nullptr ends it.
void SetErrorLineCapture(std::vector<std::string>* capture);

// Writes out console text still held in the buffer.
void FlushConsole();

// Today's date as "%02d/%02d/%02d" of month, day and year - 1900 (so 101 in
// 2001). FormatDateText does the same for a given time.
std::string DateText();
std::string FormatDateText(const LocalTime& t);

// A time as "Www Mmm DD hh:mm:ss yyyy" with English names ("Sat Jul 01
// 08:56:43 1995"): the time line of returned mail and of the analysis report.
std::string FullDateText(const LocalTime& t);

// meshcalc's quiet flag: progress lines are not shown while it is set.
void SetQuiet(bool quiet);
bool IsQuiet();

// Unless quiet, prints "%s...                   \r".
void ProgressLine(const std::string& text);

// Stops the program with "\n\nNOT ENOUGH MEMORY.\n\n" and status 1 when ok is
// false.
void RequireMemory(bool ok);

// Timer ticks (about 18.2 a second) since local midnight.
uint32_t TickCount();

// Build date "Mmm dd yyyy" and time "hh:mm:ss" of the program.
std::string BuildDate();
std::string BuildTime();

// The program's version number, shown in banners and start lines.
inline constexpr int kVersion = 35;

#endif  // NETMAIL_COMMON_LOG_CONSOLE_H_
