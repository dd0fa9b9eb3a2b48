/*
 * Checks tick-to-text conversion at field edges: 18 ticks are 0.989 s and still read 00:00:00,
 * while 19 ticks are 1.044 s and read 00:00:01.
 */
#include "meshcalc/time_of_day.h"

#include <gtest/gtest.h>

TEST(TimeOfDayTest, TicksBecomeHoursMinutesSeconds) {
  const struct {
    uint32_t ticks;
    const char* text;
  } cases[] = {
      {0, "00:00:00"},       {18, "00:00:00"},      {19, "00:00:01"},
      {65543, "00:59:59"},   {65544, "01:00:00"},   {824690, "12:34:56"},
      {1573039, "23:59:59"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatTimeOfDay(c.ticks), c.text) << c.ticks;
  EXPECT_EQ(TimeOfDayText().size(), 8u);
}
