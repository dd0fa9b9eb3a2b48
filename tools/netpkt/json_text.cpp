/*
 * Formats seconds since 1970 as "YYYY-MM-DD hh:mm:ss UTC" by turning whole days into a civil date
 * and the remainder into hours, minutes and seconds.
 */
#include "tools/netpkt/json_text.h"

#include "common/log_console.h"

std::string UtcText(uint32_t seconds) {
  // Days since 1970 to a civil date (proleptic Gregorian calendar).
  const int64_t days = seconds / 86400;
  const uint32_t rest = seconds % 86400;
  const int64_t z = days + 719468;
  const int64_t era = z / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  // Example: 0 seconds gives era 4, doe 135080, yoe 369, doy 306, mp 10, so month 1, day 1, year
  // 369 + 1600 + 1 = 1970.
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return Format("%04ld-%02ld-%02ld %02u:%02u:%02u UTC", static_cast<long>(year),
                static_cast<long>(month), static_cast<long>(day), rest / 3600, rest / 60 % 60,
                rest % 60);
}
