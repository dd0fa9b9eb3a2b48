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
    args.insert(args.begin(), "!" + inst_.config_path);
    return RunBinary("mailsort", args, cwd.empty() ? inst_.root : cwd, env);
  }
  Installation inst_;
};

TEST_F(StartupTest, NetworkSelection) {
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
    const std::string dat = inst_.root + "VARN_NET.DAT";
    if (c.varn_net_dat != nullptr) {
      WriteWholeFile(dat, c.varn_net_dat);
    } else {
      PlatformDelete(dat);
    }
    const auto result = Mailsort(c.args, c.env);
    EXPECT_EQ(result.status, 0) << c.description;
    EXPECT_EQ(result.output, "\n\nnet35: " + UnpackingLine(c.expected) + "\n") << c.description;
  }
}

TEST_F(StartupTest, ShortNetworkTableKeepsWholeRecords) {
  std::string bytes = testing_support::ReadWholeFile(inst_.data_dir + "NETWORKS.DAT");
  WriteWholeFile(inst_.data_dir + "NETWORKS.DAT", bytes.substr(0, 250));
  EXPECT_NE(Mailsort({".1"}).output.find(UnpackingLine("NET2")), std::string::npos);
  EXPECT_NE(Mailsort({".2"}).output.find(UnpackingLine("NET1")), std::string::npos);
}

TEST_F(StartupTest, MissingOrShortNetworkTableGivesTheBuiltInNetwork) {
  WriteWholeFile(inst_.data_dir + "NETWORKS.DAT", std::string(99, 'x'));
  EXPECT_NE(Mailsort({}).output.find(UnpackingLine("VARNnet")), std::string::npos);
  PlatformDelete(inst_.data_dir + "NETWORKS.DAT");
  EXPECT_NE(Mailsort({".1"}).output.find(UnpackingLine("VARNnet")), std::string::npos);

  InstallConfig config;
  const std::string data = "/board/data/";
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
  auto result = Mailsort({});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "\n\nnet35: \n" + inst_.data_dir + "SUBS.DAT NOT FOUND.\n");

  PlatformDelete(inst_.data_dir + "STATUS.DAT");
  result = Mailsort({});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "\n\nnet35: \n" + inst_.data_dir + "STATUS.DAT NOT FOUND.\n");

  result = RunBinary("mailsort", {"!" + inst_.root + "none.dat"}, inst_.root);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "\n\nnet35: CONFIGURATION FILE '" + inst_.root + "none.dat' NOT FOUND.\n");
  result = RunBinary("mailsort", {}, inst_.data_dir);
  EXPECT_EQ(result.output, "\n\nnet35: CONFIGURATION FILE 'CONFIG.DAT' NOT FOUND.\n")
      << "default configuration path is relative to the current directory";
  result = RunBinary("mailsort", {}, inst_.root);
  EXPECT_NE(result.output.find(inst_.data_dir + "STATUS.DAT NOT FOUND"), std::string::npos);

  result = RunBinary("meshcalc", {"!" + inst_.root + "none.dat"}, inst_.root);
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.output, "\n\nnet35: CONFIGURATION FILE '" + inst_.root + "none.dat' NOT FOUND.\n");
  result = RunBinary("meshcalc", {"!" + inst_.config_path}, inst_.root);
  EXPECT_EQ(result.status, 255);
  EXPECT_NE(result.output.find(inst_.data_dir + "status.dat NOT FOUND.\n"), std::string::npos);
}

TEST_F(StartupTest, ConfigurationFoundUnderAnotherSpelling) {
  const auto result = RunBinary("mailsort", {"!config.dat"}, inst_.root);
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.output.find(UnpackingLine("NET1")), std::string::npos);
}

TEST_F(StartupTest, LockedStatusRecordDelaysTheRunInsteadOfStoppingIt) {
  const int holder = StartChild(testing_support::BinaryPath("file_tool"),
                                {"file_tool", "hold", inst_.data_dir + "STATUS.DAT", "all",
                                 "1000", inst_.root + "ready"},
                                {});
  for (int i = 0; i < 500 && !PlatformFileExists(inst_.root + "ready"); ++i) SleepMilliseconds(10);
  const auto result = Mailsort({});
  EXPECT_EQ(WaitChild(holder), 0);
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.output.find(UnpackingLine("NET1")), std::string::npos) << result.output;
}

// In-process start-up: the values later parts rely on.
class StartupValuesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"VARN_NET", "VARN_INSTANCE", "VARN_NODE"}) unsetenv(name);
    args_.config_path = inst_.config_path;
  }
  void TearDown() override {
    for (const char* name : {"VARN_NET", "VARN_INSTANCE", "VARN_NODE"}) unsetenv(name);
  }
  Installation inst_;
  StartupArgs args_;
};

TEST_F(StartupValuesTest, UserRecordLayoutDefaults) {
  RunValues run;
  ASSERT_EQ(MailsortStartup(args_, {}, &run), kContinue);
  EXPECT_EQ(run.user_record_length, 700);
  EXPECT_EQ(run.waiting_mail_offset, 423);
  EXPECT_EQ(run.user_status_offset, 385);
  EXPECT_EQ(run.user_buffer.size(), 700u);
  EXPECT_EQ(run.text_directory, inst_.text_dir);
  EXPECT_EQ(run.log_directory, inst_.log_dir);
  EXPECT_EQ(run.sysop_name, "THE SYSOP");
  EXPECT_EQ(run.subboard_count, 2u);
  EXPECT_FALSE(run.multi_instance);
  EXPECT_EQ(run.instance, 1);

  PutU16(inst_.config.image.data() + 5313, 832);
  PutU16(inst_.config.image.data() + 5315, 10);
  PutU16(inst_.config.image.data() + 5317, 11);
  PutU16(inst_.config.image.data() + 5621, 12);
  inst_.WriteConfig();
  ASSERT_EQ(MailsortStartup(args_, {}, &run), kContinue);
  EXPECT_EQ(run.user_record_length, 832);
  EXPECT_EQ(run.waiting_mail_offset, 10);
  EXPECT_EQ(run.user_status_offset, 11);
  EXPECT_EQ(run.notice_flags_setting, 12);
}

TEST_F(StartupValuesTest, InstanceNumbers) {
  struct Case {
    const char* instance;  // nullptr: unset
    const char* node;
    int expected;
    bool multi;
  } cases[] = {{nullptr, nullptr, 1, false}, {"0", nullptr, 1, true},
               {"1000", nullptr, 1, true},   {"17", nullptr, 17, true},
               {nullptr, "", 1, true},       {"abc", nullptr, 1, true}};
  for (const Case& c : cases) {
    unsetenv("VARN_INSTANCE");
    unsetenv("VARN_NODE");
    if (c.instance != nullptr) setenv("VARN_INSTANCE", c.instance, 1);
    if (c.node != nullptr) setenv("VARN_NODE", c.node, 1);
    RunValues run;
    ASSERT_EQ(MailsortStartup(args_, {}, &run), kContinue);
    EXPECT_EQ(run.instance, c.expected) << (c.instance ? c.instance : "-");
    EXPECT_EQ(run.multi_instance, c.multi) << (c.instance ? c.instance : "-");
  }
}

TEST_F(StartupValuesTest, HooksRunBetweenTheirSteps) {
  std::vector<std::string> order;
  MailsortStartupHooks hooks;
  hooks.build_handshake_argument = [&](RunValues* run) {
    order.push_back("handshake");
    EXPECT_EQ(run->subboard_count, 0u) << "before SUBS.DAT";
  };
  hooks.load_sub_tables = [&](RunValues* run) {
    order.push_back("subs");
    EXPECT_EQ(run->subboard_count, 2u);
    EXPECT_TRUE(run->external_programs.empty()) << "before EPROGS.NET";
  };
  WriteWholeFile(inst_.NetDir(0) + "EPROGS.NET", "PROG 1 2\r\n");
  RunValues run;
  ASSERT_EQ(MailsortStartup(args_, hooks, &run), kContinue);
  EXPECT_EQ(order, (std::vector<std::string>{"handshake", "subs"}));
  EXPECT_EQ(run.external_programs.size(), 1u);
}

TEST(ProgramTablesTest, ExternalPrograms) {
  const auto table = ParseExternalPrograms(
      "  LONGNAME123 10 19\r\n\r\nTWOFIELDS 5\r\nSHORT\t30  49 extra\nlast 1 2");
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0].name, "LONGNAME");
  EXPECT_EQ(table[0].lowest, 10);
  EXPECT_EQ(table[0].highest, 19);
  EXPECT_EQ(table[1].name, "SHORT");
  EXPECT_EQ(table[1].lowest, 30);
  EXPECT_EQ(table[1].highest, 49);
  EXPECT_FALSE(table[1].pending);
  EXPECT_EQ(table[2].name, "last");
}

TEST(ProgramTablesTest, KillList) {
  const auto list = ParseKillList("12 345\r\n   \r\n7\r\n\t3\t4\n70000 2");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].user, 12);
  EXPECT_EQ(list[0].system, 345);
  EXPECT_EQ(list[1].user, 3);
  EXPECT_EQ(list[1].system, 4);
  EXPECT_EQ(list[2].user, static_cast<uint16_t>(70000));
}

}  // namespace
