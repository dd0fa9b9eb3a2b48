#include "mailsort/core/not_now.h"

#include <gtest/gtest.h>

#include "common/log_console.h"
#include "common/platform_files.h"
#include "common/testing/installation.h"

using testing_support::ReadWholeFile;

namespace {

class NotNowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = PlatformMakeTempDirectory();
    SetLogDirectory(dir_);
    ResetMessagesLeftForNextRun();
  }
  void TearDown() override {
    LogClose();
    ResetMessagesLeftForNextRun();
  }
  std::string Log() {
    LogClose();
    return ReadWholeFile(dir_ + "NETDAT0.LOG");
  }
  std::string dir_;
};

TEST_F(NotNowTest, EachLeftMessageIsNamedAndCounted) {
  NetMessageHeader h;
  h.main_type = 2;
  h.minor_type = 0;
  h.from_user = 5;
  h.from_system = 40;
  EXPECT_EQ(NotNow(h, "EMAIL.DAT cannot be written"), DispatchResult::kNotNow);
  h.main_type = 3;
  h.from_user = 0;
  EXPECT_EQ(NotNow(h, "locked"), DispatchResult::kNotNow);
  EXPECT_EQ(MessagesLeftForNextRun(), 2u);
  LogMessagesLeft();
  EXPECT_EQ(Log(),
            "! Left type 2/0 from #5 @40 for the next run: EMAIL.DAT cannot be written\r\n"
            "! Left type 3/0 from #0 @40 for the next run: locked\r\n"
            "! 2 message(s) left in LOCAL.NET for the next run\r\n");
}

TEST_F(NotNowTest, ARunThatLeftNothingWritesNoClosingLine) {
  NetMessageHeader h;
  h.main_type = 2;
  FailedAfterStoring(h, "waiting-mail count not written");
  LogMessagesLeft();
  EXPECT_EQ(MessagesLeftForNextRun(), 0u);
  EXPECT_EQ(Log(), "! After type 2/0 from #0 @0: waiting-mail count not written\r\n");
}

}  // namespace
