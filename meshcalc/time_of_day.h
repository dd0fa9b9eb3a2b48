// The time-of-day text of meshcalc's closing log line, taken from the timer
// tick count.
#ifndef NETMAIL_MESHCALC_TIME_OF_DAY_H_
#define NETMAIL_MESHCALC_TIME_OF_DAY_H_

#include <cstdint>
#include <string>

// "hh:mm:ss" of ticks since midnight; one tick lasts 65536 periods of the
// 1.19318 MHz timer clock (0.0000008380955 s each).
std::string FormatTimeOfDay(uint32_t ticks);

// FormatTimeOfDay of the current TickCount.
std::string TimeOfDayText();

#endif  // NETMAIL_MESHCALC_TIME_OF_DAY_H_
