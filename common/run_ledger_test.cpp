/*
 * Tests the run ledger, from its text forms to its file. IsoTimeText is checked against fixed
 * times with offsets east and west, half-hour offsets and a zero hour part. LedgerLine is checked
 * against exact expected lines, against empty counts, and against names holding quotes, control
 * bytes and 8-bit bytes, which are read back through ParseJson. The RecordRunTest fixture points
 * CurrentRun() at a temporary directory and restores it afterwards. That lets RecordRunInLedger be
 * checked for appending, for starting a new ledger after a rename, for writing nothing before
 * configuration and, through a FaultDoor, for leaving no partial line when a write fails.
 */
#include "common/run_ledger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "common/file_names.h"
#include "common/log_console.h"
#include "common/platform_files.h"
#include "common/run_values.h"
#include "common/testing/fault_door.h"
#include "common/testing/installation.h"
#include "common/testing/json_value.h"

namespace {

using testing_support::DoorInUse;
using testing_support::FaultDoor;
using testing_support::FaultKind;
using testing_support::FaultPlan;
using testing_support::ParseJson;
using testing_support::PathExists;
using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;

// Builds a LocalTime field by field; offset goes into utc_offset_seconds, so -5 * 3600 shows as
// -05:00.
LocalTime At(int year, int month, int day, int hour, int minute, int second, int offset) {
  LocalTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  t.utc_offset_seconds = offset;
  return t;
}

// The offset is signed, in hours and minutes, and never dropped; fields are
// zero-padded.
TEST(IsoTimeText, ExtendedFormWithSecondsAndOffset) {
  // Covers a zero offset, whole hours either side, half hours either side and a 45-minute offset.
  // The last case, -00:30, has a zero hour part, so only the sign shows that the offset is
  // negative.
  const struct {
    LocalTime t;
    const char* text;
  } cases[] = {
      {At(2026, 12, 14, 11, 32, 34, 0), "2026-12-14T11:32:34+00:00"},
      {At(2026, 1, 2, 3, 4, 5, 3600), "2026-01-02T03:04:05+01:00"},
      {At(1995, 7, 1, 23, 59, 59, -5 * 3600), "1995-07-01T23:59:59-05:00"},
      {At(2026, 6, 30, 0, 0, 0, 5 * 3600 + 1800), "2026-06-30T00:00:00+05:30"},
      {At(2026, 3, 9, 8, 7, 6, -(3 * 3600 + 1800)), "2026-03-09T08:07:06-03:30"},
      {At(2026, 10, 31, 12, 0, 9, 12 * 3600 + 45 * 60), "2026-10-31T12:00:09+12:45"},
      {At(2026, 10, 31, 12, 0, 9, -30 * 60), "2026-10-31T12:00:09-00:30"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsoTimeText(c.t), c.text);
  }
}

// Every field except the counts differs from its default (instance 3, exit_status 1, a one-hour
// offset), so each one visibly reaches the line; the counts stay zero.
LedgerEntry SampleEntry() {
  LedgerEntry e;
  e.program = "mailsort";
  e.version = 35;
  e.network = "DEMONET";
  e.instance = 3;
  e.start = At(2026, 12, 14, 11, 32, 34, 3600);
  e.end = At(2026, 12, 14, 11, 32, 36, 3600);
  e.exit_status = 1;
  return e;
}

TEST(LedgerLine, EveryFieldInOneLineWithCountObjects) {
  LedgerEntry e = SampleEntry();
  e.counts.emails_delivered = 4;
  e.counts.notices = 1;
  // Keys are inserted out of order, and the expected line lists them in map order: GENERAL before
  // RETRO, and refusal codes 1, 9, 10 numerically rather than as text.
  e.counts.posts_stored = {{"RETRO", 2}, {"GENERAL", 7}};
  e.counts.refused = {{10, 1}, {9, 16}, {1, 2}};
  e.counts.returned = 2;
  e.counts.forwarded = {{"OTHERNET", 3}};
  e.counts.received_files = 5;
  e.counts.left_for_next_run = 6;
  e.counts.held = 8;
  e.counts.repairs = 9;
  // Five billion exceeds 32 bits, so the expected text shows that bytes_skipped is printed as a
  // 64-bit value.
  e.counts.bytes_skipped = 5000000000ull;
  e.counts.outbound_packets = 11;
  EXPECT_EQ(LedgerLine(e),
            "{\"program\": \"mailsort\", \"version\": 35, \"network\": \"DEMONET\", "
            "\"instance\": 3, \"start\": \"2026-12-14T11:32:34+01:00\", "
            "\"end\": \"2026-12-14T11:32:36+01:00\", \"exit_status\": 1, \"counts\": "
            "{\"emails_delivered\": 4, \"notices\": 1, "
            "\"posts_stored\": {\"GENERAL\": 7, \"RETRO\": 2}, "
            "\"refused\": {\"1\": 2, \"9\": 16, \"10\": 1}, \"returned\": 2, "
            "\"forwarded\": {\"OTHERNET\": 3}, \"received_files\": 5, "
            "\"left_for_next_run\": 6, \"held\": 8, \"repairs\": 9, "
            "\"bytes_skipped\": 5000000000, \"outbound_packets\": 11}}\n");
}

// Default counts still produce every key, as zeros and empty objects, with no field left out.
TEST(LedgerLine, EmptyCountsAreZerosAndEmptyObjects) {
  EXPECT_EQ(LedgerLine(SampleEntry()),
            "{\"program\": \"mailsort\", \"version\": 35, \"network\": \"DEMONET\", "
            "\"instance\": 3, \"start\": \"2026-12-14T11:32:34+01:00\", "
            "\"end\": \"2026-12-14T11:32:36+01:00\", \"exit_status\": 1, \"counts\": "
            "{\"emails_delivered\": 0, \"notices\": 0, \"posts_stored\": {}, "
            "\"refused\": {}, \"returned\": 0, \"forwarded\": {}, \"received_files\": 0, "
            "\"left_for_next_run\": 0, \"held\": 0, \"repairs\": 0, \"bytes_skipped\": 0, "
            "\"outbound_packets\": 0}}\n");
}

// Names come from the board's files as 8-bit text: whatever they hold, the
// line stays one line of valid JSON.
TEST(LedgerLine, NamesAreEscaped) {
  // Each name is placed in the network field and as a key of two string-keyed count maps, so all
  // three escaped forms are checked.
  const struct {
    std::string name;
    const char* json;
  } cases[] = {
      {"A\"B", "\"A\\\"B\""},
      {"C:\\NET\\", "\"C:\\\\NET\\\\\""},
      {"two\r\nlines", "\"two\\r\\nlines\""},
      {"tab\there", "\"tab\\there\""},
      {std::string("nul\0x", 5), "\"nul\\u0000x\""},
      {"\x1A\x7F", "\"\\u001A\\u007F\""},
      {"caf\xE9", "\"caf\\u00E9\""},
  };
  for (const auto& c : cases) {
    LedgerEntry e = SampleEntry();
    e.network = c.name;
    e.counts.posts_stored[c.name] = 1;
    e.counts.forwarded[c.name] = 2;
    const std::string line = LedgerLine(e);
    EXPECT_NE(line.find(std::string("\"network\": ") + c.json + ","), std::string::npos) << line;
    EXPECT_NE(line.find(std::string("\"posts_stored\": {") + c.json + ": 1}"), std::string::npos)
        << line;
    EXPECT_NE(line.find(std::string("\"forwarded\": {") + c.json + ": 2}"), std::string::npos)
        << line;
    // The only LF is the last byte, so an escaped CR LF inside a name cannot split the ledger
    // line.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    // Read back, the name is the bytes it was.
    const auto parsed = ParseJson(line);
    ASSERT_TRUE(parsed.has_value()) << line;
    EXPECT_EQ(parsed->Find("network")->text, c.name);
  }
}

// Each test runs against a fresh temporary directory set as the log directory, with CurrentRun()
// configured for TESTNET, instance 7 and two e-mails delivered. The whole RunValues is saved first
// and put back after, because it is one record shared by the whole process.
class RecordRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = PlatformMakeTempDirectory();
    saved_ = CurrentRun();
    RunValues& run = CurrentRun();
    run.configured = true;
    run.log_directory = dir_;
    run.network_name = "TESTNET";
    run.instance = 7;
    // Counts are reset so that counts left in the shared record by earlier tests do not reach the
    // lines checked here.
    run.counts = RunCounts{};
    run.counts.emails_delivered = 2;
  }
  void TearDown() override {
    CurrentRun() = saved_;
    PlatformRemoveTree(dir_);
  }
  // Reads the ledger at the path RecordRunInLedger writes to, built from the same directory.
  std::string Ledger() const { return ReadWholeFile(RunLedgerName(dir_)); }

  std::string dir_;
  RunValues saved_;
};

// Two calls give two lines in call order: the first starts at byte 0, the second right after the
// first LF, and the final byte is the only other LF.
TEST_F(RecordRunTest, AppendsOneLinePerRun) {
  EXPECT_TRUE(RecordRunInLedger("mailsort", LocalNow(), 0));
  EXPECT_TRUE(RecordRunInLedger("meshcalc", LocalNow(), 2));
  const std::string text = Ledger();
  const size_t first_end = text.find('\n');
  ASSERT_NE(first_end, std::string::npos);
  EXPECT_EQ(text.find("{\"program\": \"mailsort\", \"version\": 35, \"network\": \"TESTNET\", "
                      "\"instance\": 7, \"start\": \""),
            0u);
  // The fixture's two delivered e-mails show that the counts are taken from CurrentRun().
  EXPECT_NE(text.find("\"exit_status\": 0, \"counts\": {\"emails_delivered\": 2,"), std::string::npos);
  EXPECT_EQ(text.find("{\"program\": \"meshcalc\"", first_end + 1), first_end + 1);
  EXPECT_NE(text.find("\"exit_status\": 2,", first_end), std::string::npos);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find('\n', first_end + 1), text.size() - 1);
}

// Log rotation renames the ledger away: the next run starts a new one, and
// the renamed file keeps what it had.
TEST_F(RecordRunTest, ARenamedLedgerIsStartedAgain) {
  RecordRunInLedger("mailsort", LocalNow(), 0);
  const std::string first = Ledger();
  // Renames the ledger as log rotation would, so the next run finds no ledger and has to create
  // one.
  ASSERT_TRUE(PlatformRenameReplace(RunLedgerName(dir_), dir_ + "netmail-runs.jsonl.1"));
  RecordRunInLedger("mailsort", LocalNow(), 1);
  EXPECT_EQ(ReadWholeFile(dir_ + "netmail-runs.jsonl.1"), first);
  const std::string second = Ledger();
  // Exactly one LF shows that the new ledger holds only the second run's line.
  EXPECT_EQ(std::count(second.begin(), second.end(), '\n'), 1);
  EXPECT_NE(second.find("\"exit_status\": 1,"), std::string::npos);
}

// With configured false no file is created, not even an empty one, yet the call still reports
// success.
TEST_F(RecordRunTest, NoLineBeforeTheConfigurationIsRead) {
  CurrentRun().configured = false;
  EXPECT_TRUE(RecordRunInLedger("mailsort", LocalNow(), 2)) << "nothing to write is no failure";
  EXPECT_FALSE(PathExists(RunLedgerName(dir_)));
}

// A write cut short (a failing or full disk) leaves no half line: the
// ledger is as it was, and the next run's line follows the earlier ones.
TEST_F(RecordRunTest, ALineIsWrittenWholeOrNotAtAll) {
  // Writes a first line before any fault, which every failed attempt below must leave untouched.
  RecordRunInLedger("mailsort", LocalNow(), 0);
  const std::string before = Ledger();
  // While DoorInUse is alive, the FaultDoor wrapping the system door is the door in use, and it
  // injects the fault its plan describes.
  FaultDoor faults(&SystemDoor());
  {
    DoorInUse in_use(&faults);
    // Tries the kWrite fault with torn set and unset. In both, the first write fails with ENOSPC,
    // exactly one fault is injected and the ledger stays byte for byte as it was.
    for (const bool torn : {true, false}) {
      FaultPlan plan;
      plan.kind = FaultKind::kWrite;
      plan.nth = 1;
      plan.error = ENOSPC;
      plan.torn = torn;
      faults.SetPlan(plan);
      EXPECT_FALSE(RecordRunInLedger("mailsort", LocalNow(), 0));
      EXPECT_EQ(faults.Injected(), 1u);
      EXPECT_EQ(Ledger(), before);
    }
    // Tries a full disk the same way, through disk_full instead of a write error.
    FaultPlan full;
    full.disk_full = true;
    full.nth = 1;
    faults.SetPlan(full);
    EXPECT_FALSE(RecordRunInLedger("mailsort", LocalNow(), 0));
    EXPECT_EQ(Ledger(), before);
  }
  // Once the door scope has ended, the next run appends normally. The old content stays an
  // unchanged prefix, the new line starts right after it, and the ledger holds two lines in all.
  RecordRunInLedger("mailsort", LocalNow(), 1);
  const std::string after = Ledger();
  ASSERT_EQ(after.compare(0, before.size(), before), 0);
  EXPECT_EQ(after.find("{\"program\": \"mailsort\"", before.size()), before.size());
  EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 2);
}

}  // namespace
