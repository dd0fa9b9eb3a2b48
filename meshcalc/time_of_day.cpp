/*
 * Turns a timer tick count into meshcalc's hh:mm:ss log text: seconds = ticks × 65536 ×
 * 0.0000008380955, and each field is truncated, not rounded.
 */
#include "meshcalc/time_of_day.h"

#include "common/log_console.h"

std::string FormatTimeOfDay(uint32_t ticks) {
  const double seconds = ticks * 65536.0 * 0.0000008380955;
  const int hours = static_cast<int>(seconds / 3600);
  const int minutes = static_cast<int>((seconds - hours * 3600) / 60);
  const int secs = static_cast<int>(seconds - hours * 3600 - minutes * 60);
  return Format("%02d:%02d:%02d", hours, minutes, secs);
}

std::string TimeOfDayText() { return FormatTimeOfDay(TickCount()); }
