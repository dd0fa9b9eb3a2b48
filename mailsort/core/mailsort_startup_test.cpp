#include "mailsort/core/mailsort_startup.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "common/byte_order.h"
#include "common/testing/installation.h"

using testing_support::Installation;
using testing_support::WriteWholeFile;

namespace {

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
  MailsortState ms;
  ASSERT_EQ(MailsortStartup(args_, {}, &run, &ms), kContinue);
  EXPECT_EQ(run.user_record_length, 700);
  EXPECT_EQ(run.waiting_mail_offset, 423);
  EXPECT_EQ(run.user_status_offset, 385);
  EXPECT_EQ(ms.user_buffer.size(), 700u);
  EXPECT_EQ(run.text_directory, inst_.text_dir);
  EXPECT_EQ(run.log_directory, inst_.log_dir);
  EXPECT_EQ(run.sysop_name, "THE SYSOP");
  EXPECT_EQ(ms.subboard_count, 2u);
  EXPECT_FALSE(ms.multi_instance);
  EXPECT_EQ(run.instance, 1);

  PutU16(inst_.config.image.data() + 5313, 832);
  PutU16(inst_.config.image.data() + 5315, 10);
  PutU16(inst_.config.image.data() + 5317, 11);
  PutU16(inst_.config.image.data() + 5621, 12);
  inst_.WriteConfig();
  ASSERT_EQ(MailsortStartup(args_, {}, &run, &ms), kContinue);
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
    MailsortState ms;
    ASSERT_EQ(MailsortStartup(args_, {}, &run, &ms), kContinue);
    EXPECT_EQ(run.instance, c.expected) << (c.instance ? c.instance : "-");
    EXPECT_EQ(ms.multi_instance, c.multi) << (c.instance ? c.instance : "-");
  }
}

TEST_F(StartupValuesTest, HooksRunBetweenTheirSteps) {
  std::vector<std::string> order;
  MailsortStartupHooks hooks;
  hooks.build_handshake_argument = [&](const RunValues&, MailsortState* state) {
    order.push_back("handshake");
    EXPECT_EQ(state->subboard_count, 0u) << "before SUBS.DAT";
  };
  hooks.load_sub_tables = [&](const RunValues&, MailsortState* state) {
    order.push_back("subs");
    EXPECT_EQ(state->subboard_count, 2u);
    EXPECT_TRUE(state->external_programs.empty()) << "before EPROGS.NET";
  };
  WriteWholeFile(inst_.NetDir(0) + "EPROGS.NET", "PROG 1 2\r\n");
  RunValues run;
  MailsortState ms;
  ASSERT_EQ(MailsortStartup(args_, hooks, &run, &ms), kContinue);
  EXPECT_EQ(order, (std::vector<std::string>{"handshake", "subs"}));
  EXPECT_EQ(ms.external_programs.size(), 1u);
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
