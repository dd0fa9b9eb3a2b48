/*
 * Runs the mailsort and meshcalc binaries against a test installation and checks their output and
 * exit status. The cases cover how the network index is chosen and what a short or missing network
 * table gives. They also cover which missing files stop a run and with what text, that the
 * configuration is found under another letter case, and that a held STATUS.DAT only delays
 * mailsort.
 */
#include "common/install_config.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>

#include "common/byte_order.h"
#include "common/platform_clock.h"
#include "common/platform_files.h"
#include "common/platform_process.h"
#include "common/startup.h"
#include "common/testing/installation.h"

using testing_support::Installation;
using testing_support::RunBinary;
using testing_support::WriteWholeFile;

namespace {

std::string UnpackingLine(const std::string& name) {
  return "Unpacking " + name + " local mail...\n";
}

class StartupTest : public ::testing::Test {
 protected:
  StartupTest() : inst_(3) {}
  testing_support::ProgramResult Mailsort(std::vector<std::string> args,
                                          std::vector<std::string> env = {},
                                          std::string cwd = "") {
    // Every run gets the installation's configuration through the "!" argument. The working
    // directory defaults to the root, where VARN_NET.DAT is looked for.
    args.insert(args.begin(), "!" + inst_.config_path);
    return RunBinary("mailsort", args, cwd.empty() ? inst_.root : cwd, env);
  }
  Installation inst_;
};

TEST_F(StartupTest, NetworkSelection) {
  // The expected names NET1..NET3 stand for indexes 0..2, so ".2" selects NET3.
  struct Case {
    const char* description;
    std::vector<std::string> args;
    std::vector<std::string> env;
    const char* varn_net_dat;  // nullptr: no file
    const char* expected;
  } cases[] = {
      {"no source", {}, {}, nullptr, "NET1"},
      {"argument", {".2"}, {}, nullptr, "NET3"},
      {"later argument wins", {".2", ".1"}, {}, nullptr, "NET2"},
      {"point without digit ignored", {".x"}, {"VARN_NET=2"}, nullptr, "NET3"},
      {"argument out of range falls to VARN_NET", {".5"}, {"VARN_NET=1"}, nullptr, "NET2"},
      {"VARN_NET out of range gives 0, file not read", {}, {"VARN_NET=7"}, "2\r\n", "NET1"},
      {"VARN_NET.DAT", {}, {}, "2\r\n", "NET3"},
      {"VARN_NET.DAT out of range", {}, {}, "9", "NET1"},
  };
  for (const Case& c : cases) {
    // Each case writes or deletes the file, so no case sees another case's VARN_NET.DAT.
    const std::string dat = inst_.root + "VARN_NET.DAT";
    if (c.varn_net_dat != nullptr) {
      WriteWholeFile(dat, c.varn_net_dat);
    } else {
      PlatformDelete(dat);
    }
    const auto result = Mailsort(c.args, c.env);
    EXPECT_EQ(result.status, 0) << c.description;
    // An argument the program does not take is named on stderr and ignored.
    std::string ignored;
    for (const std::string& a : c.args) {
      // An argument that starts with a point but has no digit after it is reported as ignored.
      if (a.rfind(".", 0) == 0 && (a.size() < 2 || a[1] < '0' || a[1] > '9')) {
        ignored += "mailsort: argument '" + a + "' ignored\n";
      }
    }
    // In the expected text, the ignored-argument lines come before the banner.
    EXPECT_EQ(result.output, ignored + "\n\nnet35: " + UnpackingLine(c.expected) + "\n")
        << c.description;
  }
}

TEST_F(StartupTest, ShortNetworkTableKeepsWholeRecords) {
  std::string bytes = testing_support::ReadWholeFile(inst_.data_dir + "NETWORKS.DAT");
  // 250 bytes hold two whole records and half of a third, and the half is dropped. So index 1
  // gives NET2, while index 2 is out of range and falls back to NET1.
  WriteWholeFile(inst_.data_dir + "NETWORKS.DAT", bytes.substr(0, 250));
  EXPECT_NE(Mailsort({".1"}).output.find(UnpackingLine("NET2")), std::string::npos);
  EXPECT_NE(Mailsort({".2"}).output.find(UnpackingLine("NET1")), std::string::npos);
}

TEST_F(StartupTest, MissingOrShortNetworkTableGivesTheBuiltInNetwork) {
  // 99 bytes hold no whole record, so the built-in VARNnet network is used.
  WriteWholeFile(inst_.data_dir + "NETWORKS.DAT", std::string(99, 'x'));
  EXPECT_NE(Mailsort({}).output.find(UnpackingLine("VARNnet")), std::string::npos);
  PlatformDelete(inst_.data_dir + "NETWORKS.DAT");
  // With the file gone, index 1 still yields the built-in network.
  EXPECT_NE(Mailsort({".1"}).output.find(UnpackingLine("VARNnet")), std::string::npos);

  InstallConfig config;
  const std::string data = "/board/data/";
  // The data directory and system number go at the offsets BuiltInNetworkRecord reads, 204 and
  // 954.
  memcpy(config.image.data() + 204, data.c_str(), data.size() + 1);
  PutU16(config.image.data() + 954, 4321);
  const NetworkRecord r = BuiltInNetworkRecord(config);
  EXPECT_EQ(r.net_name, "VARNnet");
  EXPECT_EQ(r.net_directory, data);
  EXPECT_EQ(r.net_system, 4321);
  EXPECT_EQ(r.net_type, 0);
}

TEST_F(StartupTest, StopsWithTheirTextsAndStatuses) {
  PlatformDelete(inst_.data_dir + "SUBS.DAT");
  // A stop is a run that could not do its job: status 2, and a line on
  // stderr (after the console text) naming the file.
  auto result = Mailsort({});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.output, "\n\nnet35: \n" + inst_.data_dir + "SUBS.DAT NOT FOUND.\n" +
                               "mailsort: " + inst_.data_dir + "SUBS.DAT not found\n");

  // SUBS.DAT stays deleted, yet the stop names STATUS.DAT, so STATUS.DAT is checked first.
  PlatformDelete(inst_.data_dir + "STATUS.DAT");
  result = Mailsort({});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.output, "\n\nnet35: \n" + inst_.data_dir + "STATUS.DAT NOT FOUND.\n" +
                               "mailsort: " + inst_.data_dir + "STATUS.DAT not found\n");

  result = RunBinary("mailsort", {"!" + inst_.root + "none.dat"}, inst_.root);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.output, "\n\nnet35: CONFIGURATION FILE '" + inst_.root + "none.dat' NOT FOUND.\n" +
                               "mailsort: configuration file " + inst_.root + "none.dat not found\n");
  // Without a "!" argument, the program looks for CONFIG.DAT in the current directory.
  result = RunBinary("mailsort", {}, inst_.data_dir);
  EXPECT_EQ(result.output, "\n\nnet35: CONFIGURATION FILE 'CONFIG.DAT' NOT FOUND.\n"
                           "mailsort: configuration file CONFIG.DAT not found\n")
      << "default configuration path is relative to the current directory";
  result = RunBinary("mailsort", {}, inst_.root);
  // From the root the default configuration is found, and the run stops at the STATUS.DAT deleted
  // above.
  EXPECT_NE(result.output.find(inst_.data_dir + "STATUS.DAT NOT FOUND"), std::string::npos);

  result = RunBinary("meshcalc", {"!" + inst_.root + "none.dat"}, inst_.root);
  // meshcalc stops with status 255 where mailsort gives 2.
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.output, "\n\nnet35: CONFIGURATION FILE '" + inst_.root + "none.dat' NOT FOUND.\n" +
                               "meshcalc: configuration file " + inst_.root + "none.dat not found\n");
  result = RunBinary("meshcalc", {"!" + inst_.config_path}, inst_.root);
  EXPECT_EQ(result.status, 255);
  // meshcalc names the file in lower case.
  EXPECT_NE(result.output.find(inst_.data_dir + "status.dat NOT FOUND.\n"), std::string::npos);
}

TEST_F(StartupTest, ConfigurationFoundUnderAnotherSpelling) {
  // The lower-case name still reaches the installation's configuration.
  const auto result = RunBinary("mailsort", {"!config.dat"}, inst_.root);
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.output.find(UnpackingLine("NET1")), std::string::npos);
}

TEST_F(StartupTest, LockedStatusRecordDelaysTheRunInsteadOfStoppingIt) {
  const int holder = StartChild(testing_support::BinaryPath("file_tool"),
                                {"file_tool", "hold", inst_.data_dir + "STATUS.DAT", "all",
                                 "1000", inst_.root + "ready"},
                                {});
  // Waits up to 500 pauses of 10 ms for the holder's ready file before starting mailsort.
  for (int i = 0; i < 500 && !PlatformFileExists(inst_.root + "ready"); ++i) SleepMilliseconds(10);
  const auto result = Mailsort({});
  EXPECT_EQ(WaitChild(holder), 0);
  // The run still succeeds while the status record is held.
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.output.find(UnpackingLine("NET1")), std::string::npos) << result.output;
}

}  // namespace
