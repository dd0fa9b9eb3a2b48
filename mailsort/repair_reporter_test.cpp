// What mailsort makes of a repair's reports: the console texts and log lines
// exactly as the sysop's guide lists them, LOCAL.BAD, and nothing at all
// beyond the attempt when the scan window cannot be held.
#include "mailsort/repair_reporter.h"

#include "common/file_routines.h"
#include "common/packet_bytes.h"
#include "mailsort/frame_test_support.h"
#include "mailsort/skipped_copy.h"

namespace {

using testing_support::BuildPacket;
using testing_support::MakeMessage;
using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;

// LOCAL.NET whose writes all fail, as on a disk that has gone bad under it.
class UnwritablePacket final : public PacketBytes {
 public:
  // Reads and length come from the real LOCAL.NET through the same handle; only writes are refused
  // and counted.
  explicit UnwritablePacket(int handle) : file_(handle) {}
  uint64_t Length() override { return file_.Length(); }
  int64_t ReadAt(uint64_t offset, void* buffer, size_t count) override {
    return file_.ReadAt(offset, buffer, count);
  }
  // Refusing every write makes the repair stop at the filler, which is the kFillerNotWritten path.
  bool WriteAt(uint64_t, const void*, size_t) override {
    ++writes;
    return false;
  }
  int writes = 0;

 private:
  HandlePacket file_;
};

class RepairReporterTest : public FrameTest {
 protected:
  // Repairs bytes written as LOCAL.NET at offset with mailsort's hooks;
  // returns the file afterwards, the console text in *console.
  std::string Repair(const std::string& bytes, uint64_t offset, RepairStage* stage,
                     std::string* console, bool writable = true) {
    const std::string path = dir_ + "LOCAL.NET";
    WriteWholeFile(path, bytes);
    const int handle = ShareOpen(path);
    HandlePacket file(handle);
    // Both views share one handle, the same one given to MailsortRepairHooks, so a made repair
    // copies its skipped bytes from the file it just changed.
    UnwritablePacket unwritable(handle);
    console->clear();
    // Capture covers only the repair, so the console text compared is exactly what the hooks
    // printed.
    SetConsoleCapture(console);
    *stage = RepairPacketAt(writable ? static_cast<PacketBytes*>(&file) : &unwritable, offset,
                            MailsortRepairHooks(handle));
    SetConsoleCapture(nullptr);
    if (!writable) {
      EXPECT_EQ(unwritable.writes, 2) << "the filler is tried twice";
    }
    CloseFile(handle);
    return ReadWholeFile(path);
  }
  std::vector<SkippedRecord> Records() {
    return ParseSkippedCopies(ReadWholeFile(dir_ + kSkippedCopyName));
  }
};

TEST_F(RepairReporterTest, RepairsMadeGiveTheConsoleTextsAndLogLines) {
  const std::string first = BuildPacket({MakeMessage(2, 0, "")});
  const std::string intact = BuildPacket({MakeMessage(2, 0, "intact after the damage")});
  struct Case {
    const char* name;
    std::string bytes;
    const char* console;
    const char* log;
  } cases[] = {
      {"found", first + std::string(100, '\xFF') + intact,
       "  Attempting recovery @24...  Success (skipped 100 bytes)\n",
       "! Recovered local net packet by skipping 100 bytes.\r\n"},
      {"to the end", first + std::string(300, '\xFF'),
       "  Attempting recovery @24...  Success (skipped last 300 bytes)\n",
       "! Recovered local net packet by skipping last 300 bytes.\r\n"},
  };
  for (const Case& c : cases) {
    // LOCAL.BAD starts empty for each case, so the single record counted below is this case's own.
    PlatformDelete(dir_ + kSkippedCopyName);
    RepairStage stage = RepairStage::kAttempting;
    std::string console;
    Repair(c.bytes, 0, &stage, &console);
    EXPECT_EQ(stage, RepairStage::kRepaired) << c.name;
    EXPECT_EQ(console, c.console) << c.name;
    EXPECT_EQ(Log(), c.log) << c.name;
    // Removing the log after each case keeps the next case's Log() to its own line.
    PlatformDelete(dir_ + "NETDAT0.LOG");
    EXPECT_EQ(Records().size(), 1u) << c.name;
  }
}

TEST_F(RepairReporterTest, ScanBufferThatCannotBeHeldChangesNothing) {
  // With a 1000-byte limit the can_hold hook refuses the scan window needed for 5000 bytes of
  // damage, so the repair ends at kScanNotHeld.
  SetBufferLimitForTesting(1000);
  const std::string bytes = BuildPacket({MakeMessage(2, 0, "")}) + std::string(5000, '\xFF');
  RepairStage stage = RepairStage::kRepaired;
  std::string console;
  // The file comes back byte for byte, no newline follows the attempt text, nothing is logged and
  // LOCAL.BAD is never created.
  EXPECT_EQ(Repair(bytes, 0, &stage, &console), bytes);
  EXPECT_EQ(stage, RepairStage::kScanNotHeld);
  EXPECT_EQ(console, "  Attempting recovery @24...");
  EXPECT_EQ(Log(), "");
  EXPECT_FALSE(testing_support::PathExists(dir_ + kSkippedCopyName));
}

TEST_F(RepairReporterTest, FillerThatCannotBeWrittenIsSaidOnceAndNothingIsKept) {
  const std::string head = BuildPacket({MakeMessage(2, 0, "before")});
  const std::string bytes = head + BuildPacket({MakeMessage(2, 0, "x")}) +
                            std::string(30, '\xFF') + BuildPacket({MakeMessage(2, 0, "next")});
  RepairStage stage = RepairStage::kRepaired;
  std::string console;
  EXPECT_EQ(Repair(bytes, head.size(), &stage, &console, false), bytes);
  EXPECT_EQ(stage, RepairStage::kFillerNotWritten);
  // head is a 24-byte header plus the 6 bytes of "before", 30 in all, so the filler would go at
  // offset 30 and the attempt is reported at 54, just past the header there.
  const std::string line = "! " + dir_ +
                           "LOCAL.NET cannot be repaired: the filler header at offset 30 "
                           "cannot be written; LOCAL.NET left for the next run";
  EXPECT_EQ(console, "  Attempting recovery @54...\n" + line + "\n");
  EXPECT_EQ(Log(), line + "\r\n");
  // Only a kRepaired report copies bytes, so a filler that could not be written leaves LOCAL.BAD
  // untouched.
  EXPECT_FALSE(testing_support::PathExists(dir_ + kSkippedCopyName));
}

}  // namespace
