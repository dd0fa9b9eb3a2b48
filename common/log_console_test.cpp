/*
 * Checks the cron filter of ConsoleWrite without touching the terminal, by capturing what the
 * console would show. Each case's writes are replayed twice. With the filter off, the capture must
 * equal the writes joined as they stand. With it on, it must equal the expected text, without the
 * pieces that end in CR and without the lines that hold only blanks.
 */
#include "common/log_console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the console shows for a run's texts, written one ConsoleWrite each.
std::string Shown(const std::vector<std::string>& writes, bool for_cron) {
  std::string shown;
  // Capture goes in before the filter and comes out after it, so every write of the case lands in
  // shown. The filter is turned off again before returning, so the next replay and later tests
  // start with it off.
  SetConsoleCapture(&shown);
  SetConsoleForCron(for_cron);
  for (const std::string& text : writes) ConsoleWrite(text);
  SetConsoleForCron(false);
  SetConsoleCapture(nullptr);
  return shown;
}

TEST(ConsoleForCron, LeavesOutProgressLinesAndBlankLines) {
  // A line written in pieces stays whole, and "net35: " followed by "\n" is kept because that line
  // holds text. The leading "\n\n" of a run are blank lines and are dropped.
  const struct {
    const char* what;
    std::vector<std::string> writes;
    std::string for_cron;
  } cases[] = {
      {"an empty run", {"\n\nnet35: ", "Unpacking DEMONET local mail...\n", "\n"},
       "net35: Unpacking DEMONET local mail...\n"},
      {"progress lines",
       {"\n\nnet35: ", "Unpacking X local mail...\n", "  Analyzing #1/2,  Type=2/0          \r",
        "  Analyzing #2/2,  Type=4/0          \r", "\n"},
       "net35: Unpacking X local mail...\n"},
      {"a line between progress lines",
       {"Unpacking X local mail...\n", "  Analyzing #1/2,  Type=2/0          \r",
        "! Left type 2/0 from #5 @10 for the next run: cause\n",
        "  Analyzing #2/2,  Type=2/0          \r", "\n"},
       "Unpacking X local mail...\n! Left type 2/0 from #5 @10 for the next run: cause\n"},
      {"a line in pieces",
       {"Unpacking X local mail...\n", "  Attempting recovery @24...", "  Success (skipped 5 bytes)\n"},
       "Unpacking X local mail...\n  Attempting recovery @24...  Success (skipped 5 bytes)\n"},
      {"meshcalc's run",
       {"\n\nnet35: ", "Analyzing DEMONET connections...\n\n",
        "Sending feedback...                   \r", "                                 \n\n"},
       "net35: Analyzing DEMONET connections...\n"},
      {"blank lines inside a text", {"a\n\n\nb\n", "\n", "c"}, "a\nb\nc"},
      {"a line end after text", {"net35: ", "\n"}, "net35: \n"},
  };
  for (const auto& c : cases) {
    std::string as_written;
    for (const std::string& text : c.writes) as_written += text;
    // With the filter off, nothing is left out: CR pieces and blank lines come through exactly as
    // written.
    EXPECT_EQ(Shown(c.writes, false), as_written) << c.what;
    // In "blank lines inside a text", "a\n\n\nb\n", "\n", "c" shows as "a\nb\nc": blank lines go
    // both inside one write and across writes.
    EXPECT_EQ(Shown(c.writes, true), c.for_cron) << c.what;
  }
}

}  // namespace
