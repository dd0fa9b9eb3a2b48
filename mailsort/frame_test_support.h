// A scratch network directory for in-process tests of the frame's pieces:
// the run values point at it, the log is written there, and the buffer
// limit is restored afterwards.
#ifndef NETMAIL_MAILSORT_FRAME_TEST_SUPPORT_H_
#define NETMAIL_MAILSORT_FRAME_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <string>

#include "common/log_console.h"
#include "common/platform_files.h"
#include "common/run_values.h"
#include "common/testing/installation.h"
#include "mailsort/core/mailsort_state.h"
#include "mailsort/core/memory_budget.h"

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = PlatformMakeTempDirectory();
    RunValues& run = CurrentRun();
    run = RunValues{};
    run.network_directory = dir_;
    run.this_system = 1;
    ResetMailsortState();
    CurrentMailsort().handshake_argument = "!5A38C35A";
    SetLogDirectory(dir_);
  }
  void TearDown() override {
    LogClose();
    SetBufferLimitForTesting(kDefaultBufferLimit);
    PlatformRemoveTree(dir_);
  }

  // The log so far (the handle is closed first so that all is on disk).
  std::string Log() {
    LogClose();
    return testing_support::ReadWholeFile(dir_ + "NETDAT0.LOG");
  }

  std::string dir_;
};

#endif  // NETMAIL_MAILSORT_FRAME_TEST_SUPPORT_H_
