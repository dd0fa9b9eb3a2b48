// The clock and environment calls, each handed to the door in use, and the
// calendar names and timer ticks, which need no system call.
#include "common/platform_clock.h"

#include "common/os_door.h"

// Each of these calls forwards to Door(), so what it returns depends on the door in use.
int64_t NowSeconds() { return Door().NowSeconds(); }
LocalTime ToLocalTime(int64_t seconds) { return Door().ToLocalTime(seconds); }
LocalTime LocalNow() { return Door().LocalNow(); }
void SleepMilliseconds(int milliseconds) { Door().SleepMilliseconds(milliseconds); }
int64_t MonotonicMicroseconds() { return Door().MonotonicMicroseconds(); }
std::optional<std::string> GetEnvironment(const std::string& name) {
  return Door().GetEnvironment(name);
}
bool StandardOutputIsTerminal() { return Door().StandardOutputIsTerminal(); }
uint64_t AvailableMemoryKb() { return Door().AvailableMemoryKb(); }
void PrepareLargeHeap(size_t bytes) { Door().PrepareLargeHeap(bytes); }

const char* DayName(int weekday) {
  static const char* const kNames[] = {"Sunday",   "Monday", "Tuesday",
                                       "Wednesday", "Thursday", "Friday",
                                       "Saturday"};
  // The double modulo maps any int into 0..6, negatives included: weekday -1 gives ((-1 % 7) + 7)
  // % 7 = 6, which is Saturday.
  return kNames[((weekday % 7) + 7) % 7];
}

const char* DayAbbreviation(int weekday) {
  static const char* const kNames[] = {"Sun", "Mon", "Tue", "Wed",
                                       "Thu", "Fri", "Sat"};
  return kNames[((weekday % 7) + 7) % 7];
}

const char* MonthName(int month) {
  static const char* const kNames[] = {
      "January", "February", "March",     "April",   "May",      "June",
      "July",    "August",   "September", "October", "November", "December"};
  // Months count from 1: month 1 gives index 0 (January), month 0 gives ((-1 % 12) + 12) % 12 = 11
  // (December), and 13 wraps to January.
  return kNames[((month - 1) % 12 + 12) % 12];
}

const char* MonthAbbreviation(int month) {
  static const char* const kNames[] = {"Jan", "Feb", "Mar", "Apr",
                                       "May", "Jun", "Jul", "Aug",
                                       "Sep", "Oct", "Nov", "Dec"};
  return kNames[((month - 1) % 12 + 12) % 12];
}

uint32_t TicksSinceMidnight(const LocalTime& t) {
  const double seconds = t.hour * 3600.0 + t.minute * 60.0 + t.second +
                         static_cast<double>(t.nanoseconds) / 1e9;
  // Seconds are scaled by 1193180 / 65536, about 18.2 ticks a second, and truncated toward zero:
  // 12:00:00 gives 43200 × 1193180 / 65536 ≈ 786520.02, so 786520.
  return static_cast<uint32_t>(seconds * 1193180.0 / 65536.0);
}
