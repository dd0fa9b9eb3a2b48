// End-to-end runs of the meshcalc binary in a temporary installation.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "common/byte_order.h"
#include "common/file_routines.h"
#include "common/platform_clock.h"
#include "common/platform_files.h"
#include "common/platform_process.h"
#include "common/testing/installation.h"

namespace {

using testing_support::Installation;
using testing_support::ProgramResult;
using testing_support::ReadWholeFile;
using testing_support::RunBinary;
using testing_support::WriteWholeFile;

// Each test gets a fresh Installation. The helpers write list files into its first network
// directory, run the meshcalc binary with the installation's configuration, and read back the
// status record.
class MeshcalcRunTest : public testing::Test {
 protected:
  void WriteNet(const std::string& name, const std::string& text) {
    WriteWholeFile(inst_.NetDir(0) + name, text);
  }
  bool NetHas(const std::string& name) { return PlatformFileExists(inst_.NetDir(0) + name); }
  // A small cost-mode network: this system 1 calls 2 and 3 directly.
  void WriteNetwork(const std::string& callout = "@2\r\n@3\r\n") {
    // System 1 connects to 2 and 3, 2 connects on to 4, and 5 has no connections, so three systems
    // other than 1 can be routed.
    WriteNet("BBSLIST.NET", "@1 #2400\r\n@2 #2400\r\n@3 #2400\r\n@4 #2400\r\n@5\r\n");
    WriteNet("CONNECT.NET", "@1 2=1 3=1\r\n@2 4=1 1=1\r\n@3 1=1\r\n");
    WriteNet("CALLOUT.NET", callout);
  }
  ProgramResult Run(std::vector<std::string> args = {}) {
    // The configuration goes first as a '!' argument, ahead of any test arguments.
    args.insert(args.begin(), "!" + inst_.config_path);
    return RunBinary("meshcalc", args, inst_.root);
  }
  std::array<uint8_t, kStatusRecordSize> Status() {
    const std::string bytes = ReadWholeFile(inst_.data_dir + "STATUS.DAT");
    // A file shorter than the record leaves the remaining bytes zero.
    std::array<uint8_t, kStatusRecordSize> out{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), out.size()), out.begin());
    return out;
  }
  Installation inst_;
};

TEST_F(MeshcalcRunTest, FullRunLogsCountsAndEndsWithZero) {
  WriteNetwork();
  // Byte 66 goes from 41 to 42, because a completed run adds one to it, while the stopped runs
  // below leave it at 0.
  inst_.status[66] = 41;
  inst_.WriteStatus();
  const ProgramResult result = Run();
  EXPECT_EQ(result.status, 0) << result.output;
  // rfind at 0 requires the banner to be the very first output. Without a quiet argument no
  // connection listing is printed.
  EXPECT_EQ(result.output.rfind("\n\nnet35: Analyzing NET1 connections...\n\n", 0), 0u)
      << result.output;
  EXPECT_NE(result.output.find("Analyzing Pass 1...                   \r"), std::string::npos);
  EXPECT_NE(result.output.find("                                 \n\n"), std::string::npos);
  EXPECT_EQ(result.output.find("@1     "), std::string::npos);  // no listing unless quiet
  const std::string log = inst_.LogText();
  // Start line with build date and time, end line with date, time of day
  // and the routed systems other than this one.
  const std::string start = "\r\n#meshcalc.exe: net35 (";
  ASSERT_EQ(log.rfind(start, 0), 0u) << log;
  const size_t start_end = log.find(") [NET1]\r\n");
  ASSERT_NE(start_end, std::string::npos) << log;
  // Between "(" and ") [NET1]" lies a build date and time of fixed width, which is measured by the
  // length of a sample of the same form.
  EXPECT_EQ(start_end, start.size() + std::string("Jul  1 1995, 12:00:00").size());
  const std::string end_line = log.substr(start_end + std::string(") [NET1]\r\n").size());
  ASSERT_EQ(end_line.rfind("#meshcalc.exe: AT  ", 0), 0u) << log;
  // The systems other than this one that got a route are 2 and 3 directly and 4 through 2, giving
  // 3; 5 has no connection.
  const std::string tail = ",  NET1 @1:  3 systems\r\n\r\n";
  ASSERT_GE(end_line.size(), tail.size());
  EXPECT_EQ(end_line.substr(end_line.size() - tail.size()), tail);
  // The stamp lies after the 19 characters of "#meshcalc.exe: AT  " and before the tail. It is one
  // character longer than a two-digit-year sample, so in MM/DD/1YY HH:MM:SS the slashes fall at 2
  // and 5, the space at 9, and the colons at 12 and 15.
  const std::string stamp = end_line.substr(19, end_line.size() - 19 - tail.size());
  ASSERT_EQ(stamp.size(), std::string("12/31/95 23:59:59").size() + 1) << stamp;  // year 1xx
  EXPECT_EQ(stamp[2], '/');
  EXPECT_EQ(stamp[5], '/');
  EXPECT_EQ(stamp[9], ' ');
  EXPECT_EQ(stamp[12], ':');
  EXPECT_EQ(stamp[15], ':');
  EXPECT_EQ(Status()[66], 42);
}

TEST_F(MeshcalcRunTest, QuietRunPrintsTheConnectionListingOnly) {
  WriteNetwork();
  // With 'd' the run is quiet, and '.x' is reported and skipped. Each listing line gives a
  // system's neighbours in ascending order, so @2's "4=1 1=1" prints as 1 then 4.
  const ProgramResult result = Run({"d", ".x"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output,
            "meshcalc: argument '.x' ignored\n"
            "@1      2     3    \n"
            "@2      1     4    \n"
            "@3      1    \n");
}

TEST_F(MeshcalcRunTest, QuietGroupModeHasNoListing) {
  // bbslist.0 points at part 3 in BBSLIST.3 and the connections come from CONNECT.0. Under 'Dfoo'
  // nothing is printed, and only system 2 is routed.
  WriteNet("bbslist.0", ":\r\n3\r\n");
  WriteNet("BBSLIST.3", "@1\r\n@2\r\n");
  WriteNet("CONNECT.0", "@1 2\r\n");
  WriteNet("CALLOUT.NET", "@2\r\n");
  const ProgramResult result = Run({"Dfoo"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "");
  EXPECT_NE(inst_.LogText().find("NET1 @1:  1 systems"), std::string::npos);
}

TEST_F(MeshcalcRunTest, StopsWithTheirStatuses) {
  // Nothing to analyze: start line, no end line, counter unchanged.
  ProgramResult result = Run();
  EXPECT_EQ(result.status, 255);
  EXPECT_NE(result.output.find("No BBSLIST.NET or BBSLIST.0..."), std::string::npos);
  EXPECT_NE(result.output.find("\nAborting.\n"), std::string::npos);
  EXPECT_NE(inst_.LogText().find("#meshcalc.exe: net35"), std::string::npos);
  EXPECT_EQ(inst_.LogText().find("AT  "), std::string::npos);
  EXPECT_EQ(Status()[66], 0);

  // Without CALLOUT.NET the lists load but nothing can be analyzed, and the quiet run prints only
  // the abort line and the summary.
  WriteNetwork();
  PlatformDelete(inst_.NetDir(0) + "CALLOUT.NET");
  result = Run({"D"});
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.output, "\nAborting.\nmeshcalc: nothing could be analyzed in " +
                               inst_.NetDir(0) + " (see the lines above)\n");

  // Without STATUS.DAT the run stops, and the message spells the name in lower case.
  PlatformDelete(inst_.data_dir + "STATUS.DAT");
  result = Run({"D"});
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.output, inst_.data_dir + "status.dat NOT FOUND.\nmeshcalc: " +
                               inst_.data_dir + "status.dat not found\n");

  // The configuration argument may follow 'D', and a missing configuration also ends the run with
  // 255.
  result = RunBinary("meshcalc", {"D", "!" + inst_.root + "NOPE.DAT"}, inst_.root);
  EXPECT_EQ(result.status, 255);
  EXPECT_NE(result.output.find("CONFIGURATION FILE '" + inst_.root + "NOPE.DAT' NOT FOUND.\n"),
            std::string::npos);
}

// A list file that another program holds locked while rewriting it is
// waited for, not taken for a missing one.
TEST_F(MeshcalcRunTest, ListFilesHeldByAWriterAreWaitedFor) {
  const struct {
    const char* held;
    bool with_index;
    const char* missing_text;
  } cases[] = {{"BBSLIST.NET", false, "No BBSLIST.NET or BBSLIST.0"},
               {"CONNECT.NET", true, "No CONNECT.NET"}};
  for (const auto& c : cases) {
    WriteNetwork();
    // bbslist.0 is removed at the start of each round. The first round therefore reads the held
    // BBSLIST.NET, and the second writes a fresh index so that the systems come from BBSLIST.3
    // while CONNECT.NET is held.
    PlatformDelete(inst_.NetDir(0) + "bbslist.0");
    if (c.with_index) {
      WriteNet("bbslist.0", "~5\r\n3\r\n");
      WriteNet("BBSLIST.3", "@1 #2400\r\n@2 #2400\r\n@3 #2400\r\n@4 #2400\r\n@5\r\n");
    }
    const std::string ready = inst_.root + "ready";
    PlatformDelete(ready);
    // The run starts only after the ready path handed to file_tool exists, with up to 500 × 10 ms
    // = 5 s of waiting.
    const int holder = StartChild(testing_support::BinaryPath("file_tool"),
                                  {"file_tool", "hold", inst_.NetDir(0) + c.held, "all", "1000",
                                   ready},
                                  {});
    for (int i = 0; i < 500 && !PlatformFileExists(ready); ++i) SleepMilliseconds(10);
    ASSERT_TRUE(PlatformFileExists(ready));
    const ProgramResult result = Run({"D"});
    // The holder has to end with 0, and the run has to succeed without the missing-list text,
    // which shows that the lock was waited out.
    EXPECT_EQ(WaitChild(holder), 0);
    EXPECT_EQ(result.status, 0) << c.held << ": " << result.output;
    EXPECT_EQ(result.output.find(c.missing_text), std::string::npos) << result.output;
  }
}

TEST_F(MeshcalcRunTest, StatusRecordUpgradeAndBiasArgument) {
  WriteNetwork();
  const struct {
    uint16_t version;
    float stored_bias;
    float expected_bias;
    bool stamps_cleared;
  } cases[] = {{35, 0.002f, 0.002f, false}, {20, 0.002f, 0.5f, true}, {40, 0.002f, 0.002f, false}};
  for (const auto& c : cases) {
    // The record is rewritten each round, so no case sees the previous case's upgrade.
    PutU16(inst_.status.data() + 102, c.version);
    PutF32(inst_.status.data() + 104, c.stored_bias);
    PutU32(inst_.status.data() + 108, 0x11111111);
    PutU32(inst_.status.data() + 112, 0x22222222);
    PutU32(inst_.status.data() + 116, 0x33333333);
    inst_.WriteStatus();
    ASSERT_EQ(Run({"B0.5", "D"}).status, 0);
    const auto s = Status();
    EXPECT_EQ(GetU16(s.data() + 102), 35);
    EXPECT_EQ(GetF32(s.data() + 104), c.expected_bias) << c.version;
    EXPECT_EQ(GetU32(s.data() + 108), c.stamps_cleared ? 0u : 0x11111111u) << c.version;
    EXPECT_EQ(GetU32(s.data() + 112), c.stamps_cleared ? 0u : 0x22222222u);
    EXPECT_EQ(GetU32(s.data() + 116), c.version == 35 ? 0x33333333u : 0x40400000u);
  }
}

TEST_F(MeshcalcRunTest, StoredBiasSteersTheRoutes) {
  // 4 is reached through 2 (cost 2 units, 2 hops) or directly (2.4 units).
  WriteNet("BBSLIST.NET", "@1 #2400\r\n@2 #2400\r\n@4 #2400\r\n");
  WriteNet("CONNECT.NET", "@1 2=1 4=2.4\r\n@2 4=1\r\n");
  WriteNet("CALLOUT.NET", "@4\r\n@2\r\n");
  WriteNet("S4.NET", "packet");
  // The bias sits at offset 104. With 0.001, the two-hop route through 2 (cost 2) beats the direct
  // one (2.4), so S4.NET is moved out of the directory.
  PutF32(inst_.status.data() + 104, 0.001f);
  inst_.WriteStatus();
  ASSERT_EQ(Run({"D"}).status, 0);
  EXPECT_FALSE(NetHas("S4.NET"));  // routed through 2: no longer one hop

  WriteNet("S4.NET", "packet");
  // With 0.1, the extra hop outweighs the 0.4 it saves, so 4 stays a direct call and S4.NET stays.
  PutF32(inst_.status.data() + 104, 0.1f);
  inst_.WriteStatus();
  ASSERT_EQ(Run({"D"}).status, 0);
  EXPECT_TRUE(NetHas("S4.NET"));  // the extra hop costs more than it saves
}

TEST_F(MeshcalcRunTest, OutboundPacketsAreHandedBack) {
  WriteNetwork("@2\r\n@3 ;\r\n");
  // S.NET and SX.NET name no system, S2.NET belongs to the direct call 2, and Z3.NET is kept.
  // DEAD.NET, Z2.NET, S3.NET, S4.NET and S77.NET are moved out.
  for (const char* name : {"DEAD.NET", "S.NET", "SX.NET", "S2.NET", "Z2.NET", "S3.NET",
                           "Z3.NET", "S4.NET", "S77.NET"}) {
    WriteNet(name, name);
  }
  ASSERT_EQ(Run({"D"}).status, 0);
  for (const char* kept : {"S.NET", "SX.NET", "S2.NET", "Z3.NET"}) EXPECT_TRUE(NetHas(kept)) << kept;
  for (const char* gone : {"DEAD.NET", "Z2.NET", "S3.NET", "S4.NET", "S77.NET"}) {
    EXPECT_FALSE(NetHas(gone)) << gone;
  }
  const std::string dir = inst_.NetDir(0);
  // The moved files are renamed P1-3-0 to P1-3-4 in ascending name order: DEAD, S3, S4, S77, Z2.
  EXPECT_EQ(ReadWholeFile(dir + "P1-3-0.NET"), "DEAD.NET");
  EXPECT_EQ(ReadWholeFile(dir + "P1-3-1.NET"), "S3.NET");
  EXPECT_EQ(ReadWholeFile(dir + "P1-3-2.NET"), "S4.NET");
  EXPECT_EQ(ReadWholeFile(dir + "P1-3-3.NET"), "S77.NET");
  EXPECT_EQ(ReadWholeFile(dir + "P1-3-4.NET"), "Z2.NET");
}

TEST_F(MeshcalcRunTest, DeltaIsMergedIntoItsPart) {
  // bbslist.0 points at part 7, which is read from BBSLIST.A07. BBSLIST.519 is merged into the
  // part and then deleted.
  WriteNet("bbslist.0", "~9\r\n7\r\n");
  WriteNet("BBSLIST.A07", "~1234\r\n@1 *206-1 \"Me\"\r\n@2 *206-2 \"Two\"\r\n");
  WriteNet("BBSLIST.519", "@2 .\r\n@3 *415-3 #115200 \"Three\"\r\n");
  WriteNet("CONNECT.NET", "@1 3=1\r\n");
  WriteNet("CALLOUT.NET", "@3\r\n");
  ASSERT_EQ(Run({"D"}).status, 0);
  EXPECT_FALSE(NetHas("BBSLIST.519"));
  // The merged part keeps the "~1234" header, drops 2 because of its "@2 ." line, and adds 3 from
  // BBSLIST.519. Each system gets a padded line after a blank one, and 1, given no speed, is
  // written with #00300.
  EXPECT_EQ(ReadWholeFile(inst_.NetDir(0) + "BBSLIST.7"),
            "~1234\r\n"
            "\r\n"
            "@1         *206-1 #00300               \"Me\"\r\n"
            "\r\n"
            "@3         *415-3 #115200              \"Three\"\r\n");
  // BBSLIST.NET is left holding only a line break.
  EXPECT_EQ(ReadWholeFile(inst_.NetDir(0) + "BBSLIST.NET"), "\r\n");
  EXPECT_NE(inst_.LogText().find("NET1 @1:  1 systems"), std::string::npos);
}

// Bytes of no meaning, the same for the same seed.
std::string RandomBytes(size_t count, unsigned seed) {
  // A fixed seed gives the same bytes on every run, so a failing case repeats exactly.
  std::mt19937 random(seed);
  std::string out(count, '\0');
  for (char& c : out) c = static_cast<char>(random() & 0xFF);
  return out;
}

// A garbled list does not replace a good routing database: the database,
// the contact file and the list stamps stay as they were, the run says so
// on the console, in a "!" log line and on stderr, and ends with 2. A
// network that shrinks by less than half is written as usual, and so is
// the garbled one once the sysop deletes BBSDATA.NET.
TEST_F(MeshcalcRunTest, AGarbledListKeepsAGoodRoutingDatabase) {
  const std::vector<std::string> outputs = {"BBSDATA.NET", "BBSDATA.IND", "BBSDATA.ROU",
                                            "CONTACT.NET"};
  struct Case {
    const char* what;
    std::function<void()> garble;
    bool kept;
    const char* why;
  } cases[] = {
      {"random system list", [&] { WriteNet("BBSLIST.NET", RandomBytes(3000, 7)); }, true,
       "the new analysis has no record of @1"},
      {"random callout list", [&] { WriteNet("CALLOUT.NET", RandomBytes(400, 11)); }, true,
       "the new analysis routes 1 of the 4 systems it routes"},
      {"half the routes left", [&] { WriteNet("CONNECT.NET", "@1 2=1\r\n@2 1=1\r\n"); }, false,
       ""},
  };
  // Traced through CheckRoutingSafeguard with 4 old routed records: a random system list loses @1,
  // so the old database is kept. A random callout list leaves only 1 routed, and 2 × 1 < 4 keeps
  // the old database. Two connections leave 1 and 2 routed, and 2 × 2 is not below 4, so the new
  // analysis is written.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Outputs are deleted first so that the good run writes a fresh database of 5 records (340
    // bytes) with 1 to 4 routed.
    for (const std::string& name : outputs) PlatformDelete(inst_.NetDir(0) + name);
    WriteNetwork();
    ASSERT_EQ(Run().status, 0);
    std::map<std::string, std::string> before;
    for (const std::string& name : outputs) before[name] = ReadWholeFile(inst_.NetDir(0) + name);
    ASSERT_EQ(before["BBSDATA.NET"].size(), 5u * 68);
    // The list the case does not touch shows whether the stamps were set.
    const std::string untouched = std::string(c.what).find("system list") != std::string::npos
                                      ? "CONNECT.NET"
                                      : "BBSLIST.NET";
    FileStamp old_stamp;
    ASSERT_TRUE(PlatformGetStamp(inst_.NetDir(0) + untouched, &old_stamp));
    SleepMilliseconds(20);  // a new stamp would differ
    c.garble();
    const std::string log_before = inst_.LogText();
    const ProgramResult result = Run();
    // Only the log text that this run appended is searched.
    const std::string log = inst_.LogText().substr(log_before.size());
    FileStamp data_stamp, list_stamp;
    ASSERT_TRUE(PlatformGetStamp(inst_.NetDir(0) + "BBSDATA.NET", &data_stamp));
    ASSERT_TRUE(PlatformGetStamp(inst_.NetDir(0) + untouched, &list_stamp));
    if (c.kept) {
      EXPECT_EQ(result.status, 2) << result.output;
      for (const std::string& name : outputs) {
        EXPECT_EQ(ReadWholeFile(inst_.NetDir(0) + name), before[name]) << name;
      }
      const std::string line = "! " + inst_.NetDir(0) + "BBSDATA.NET kept: " + c.why + "\r\n";
      EXPECT_NE(log.find(line), std::string::npos) << log;
      EXPECT_NE(result.output.find(std::string("Routing database kept: ") + c.why + ".\n"),
                std::string::npos)
          << result.output;
      EXPECT_NE(result.output.find("meshcalc: routing database " + inst_.NetDir(0) +
                                   "BBSDATA.NET kept: " + c.why),
                std::string::npos)
          << result.output;
      EXPECT_TRUE(list_stamp.seconds == old_stamp.seconds &&
                  list_stamp.nanoseconds == old_stamp.nanoseconds)
          << "the list stamps were set";
      // Deleting the database accepts the new analysis.
      PlatformDelete(inst_.NetDir(0) + "BBSDATA.NET");
      // With BBSDATA.NET gone, OldRoutedRecords returns -1 and keep_old is false, so the garbled
      // analysis is written and the run ends with 0.
      EXPECT_EQ(Run().status, 0);
      EXPECT_TRUE(NetHas("BBSDATA.NET"));
      EXPECT_NE(ReadWholeFile(inst_.NetDir(0) + "BBSDATA.IND"), before["BBSDATA.IND"]);
    } else {
      EXPECT_EQ(result.status, 0) << result.output;
      EXPECT_EQ(log.find("kept"), std::string::npos) << log;
      EXPECT_NE(ReadWholeFile(inst_.NetDir(0) + "BBSDATA.IND"), before["BBSDATA.IND"]);
      // The untouched list now carries exactly BBSDATA.NET's stamp, which the 20 ms sleep makes
      // differ from the old one.
      EXPECT_EQ(list_stamp.seconds, data_stamp.seconds);
      EXPECT_EQ(list_stamp.nanoseconds, data_stamp.nanoseconds);
      EXPECT_FALSE(list_stamp.seconds == old_stamp.seconds &&
                   list_stamp.nanoseconds == old_stamp.nanoseconds);
    }
  }
}

// Without a well-formed old database there is nothing to keep: the new
// analysis is written, however small.
TEST_F(MeshcalcRunTest, WithoutAGoodOldDatabaseTheAnalysisIsWritten) {
  struct Case {
    const char* what;
    std::string data;  // BBSDATA.NET before the run ("" none)
  } cases[] = {{"no database", ""},
               {"a cut record", std::string(5 * 68 - 1, '\1')},
               {"an index of the wrong length", std::string(5 * 68, '\1')}};
  // A cut record is 339 bytes, not a multiple of 68. The third case has 5 whole records but an
  // 8-byte index where 10 are needed. In each case OldRoutedRecords gives -1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteNetwork();
    // The garbled system list leaves the new analysis without @1, which would otherwise keep a
    // well-formed database.
    WriteNet("BBSLIST.NET", RandomBytes(3000, 7));
    PlatformDelete(inst_.NetDir(0) + "BBSDATA.NET");
    if (!c.data.empty()) {
      WriteNet("BBSDATA.NET", c.data);
      WriteNet("BBSDATA.IND", std::string(8, '\1'));
      WriteNet("BBSDATA.ROU", std::string(8, '\1'));
    }
    const ProgramResult result = Run();
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(ReadWholeFile(inst_.NetDir(0) + "BBSDATA.NET"), c.data);
  }
}

// A routing database another program holds open through the run is not
// written: its old contents stay whole, the log and stderr name the file
// and the cause, and the run ends with 2 so that a scheduler sees it.
TEST_F(MeshcalcRunTest, ADatabaseThatCannotBeWrittenEndsWithTwo) {
  WriteNetwork();
  ASSERT_EQ(Run().status, 0);
  const std::string path = inst_.NetDir(0) + "BBSDATA.NET";
  const std::string before = ReadWholeFile(path);
  SetProgramKind(ProgramKind::kMeshcalc);  // the holder's open does not wait
  // BBSDATA.NET stays open through the run, so Replacement::Begin fails with "locked by another
  // program" and nothing of BBSDATA.NET is written.
  const int holder = ReadOnlyOpen(path);
  ASSERT_GE(holder, 1);
  const ProgramResult result = Run();
  CloseFile(holder);
  EXPECT_EQ(result.status, 2) << result.output;
  EXPECT_EQ(ReadWholeFile(path), before);
  const std::string cause = path + ": locked by another program";
  EXPECT_NE(result.output.find("meshcalc: routing database not written: " + cause),
            std::string::npos)
      << result.output;
  // The log line carries the same cause followed by ": not written".
  EXPECT_NE(inst_.LogText().find("! " + cause + ": not written\r\n"), std::string::npos)
      << inst_.LogText();
  EXPECT_EQ(Run().status, 0) << "the next run writes it";
}

}  // namespace
