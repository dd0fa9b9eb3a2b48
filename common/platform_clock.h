// Clock, environment and memory services of the operating system.
#ifndef NETMAIL_COMMON_PLATFORM_CLOCK_H_
#define NETMAIL_COMMON_PLATFORM_CLOCK_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Seconds since 1970-01-01 00:00:00 UTC.
int64_t NowSeconds();

// Broken-down local time, with English names (never the locale's).
struct LocalTime {
  int year = 1970;  // full year
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int weekday = 0;  // 0 = Sunday
  int64_t nanoseconds = 0;
  int utc_offset_seconds = 0;  // local time minus UTC (east of Greenwich positive)
};
LocalTime ToLocalTime(int64_t seconds);
LocalTime LocalNow();  // with the fraction of the current second

const char* DayName(int weekday);       // "Sunday" .. "Saturday"
const char* DayAbbreviation(int weekday);  // "Sun" .. "Sat"
const char* MonthName(int month);       // "January" .. "December"
const char* MonthAbbreviation(int month);  // "Jan" .. "Dec"

// Ticks of 65536 / 1193180 s counted from local midnight (about 18.2 a
// second), as the PC timer counts them.
uint32_t TicksSinceMidnight(const LocalTime& t);

// Suspends the process for the given milliseconds.
void SleepMilliseconds(int milliseconds);

// Microseconds of a clock that only moves forward (for measuring spans).
int64_t MonotonicMicroseconds();

// The value of an environment variable, or nothing when it is not set.
std::optional<std::string> GetEnvironment(const std::string& name);

// True when standard output is a terminal.
bool StandardOutputIsTerminal();

// Available physical memory in kilobytes (0 when unknown).
uint64_t AvailableMemoryKb();

// For a program that builds tables of many megabytes at once: tables up to
// 32 MB come from the heap instead of mappings of their own, the heap grows
// by `bytes` at a time and is not given back while the program runs, and
// the part it has grown to is marked for huge pages where the system offers
// them. Far fewer page faults; memory is taken in 2 MB pieces.
void PrepareLargeHeap(size_t bytes);

#endif  // NETMAIL_COMMON_PLATFORM_CLOCK_H_
