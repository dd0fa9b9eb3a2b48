// End-to-end runs of mailsort with real decoder programs as children.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "common/platform_clock.h"
#include "common/platform_files.h"
#include "common/platform_process.h"
#include "common/testing/file_size_limit.h"

#include "mailsort/tests/mailsort_e2e_support.h"

namespace mailsort_e2e {
namespace {

// Every encoded test message goes to user 4 from user 8 on system 30, which is why each expected
// line reads "from #8 @30" and "to #4". The method picks the decoder program named DE<method>, so
// it must match the name the test installs.
PacketMessage Encoded(uint16_t main_type, uint16_t minor_type, const std::string& body,
                      uint16_t method) {
  PacketMessage m = MakeMessage(main_type, minor_type, body, 4, 30, 8);
  m.header.method = method;
  return m;
}

// Method 1 bodies are sent reversed, so readable text in the log or in SUBS.LST shows that the
// handler got handshake_decoder's output and not the raw body.
std::string Reversed(std::string text) {
  std::reverse(text.begin(), text.end());
  return text;
}

struct DecodingRun {
  ProgramResult result;
  std::vector<std::string> log;
  std::vector<uint16_t> main_types_after;  // empty when LOCAL.NET was deleted
};

DecodingRun RunOn(const Installation& inst, const std::vector<PacketMessage>& messages,
                  const std::vector<std::string>& env = {}) {
  WriteLocalNet(inst, BuildPacket(messages));
  DecodingRun run;
  run.result = RunMailsort(inst, env);
  run.log = LogBody(inst);
  // The well-formed flag is not checked. A deleted LOCAL.NET leaves main_types_after empty, which
  // is how the failure cases see that the packet was removed.
  bool well_formed = false;
  for (const PacketMessage& m : LocalMessages(inst, &well_formed)) {
    run.main_types_after.push_back(m.header.main_type);
  }
  // Every run, whatever its outcome, must leave neither the work file nor the handshake file in
  // the network directory.
  EXPECT_FALSE(PathExists(inst.NetDir(0) + "tempde.xxx"));
  EXPECT_FALSE(PathExists(inst.NetDir(0) + "tempde.hsk"));
  return run;
}

TEST(DecodingE2eTest, HandshakeDecoderGivesTheDecodedBodyToTheHandler) {
  Installation inst;
  // The decoder is installed in lower case with an .exe ending, unlike DE1 in the later tests, yet
  // it is still found and recorded as DE1.
  InstallProgram("handshake_decoder", inst.NetDir(0) + "de1.exe");
  const DecodingRun run = RunOn(inst, {Encoded(15, 0, Reversed("hello sysop"), 1)});
  EXPECT_EQ(run.log, std::vector<std::string>{"M: From #8 @30 to #4: 'hello sysop'"});
  // The recorded line holds the program name and the work file path, and for method 1 a handshake
  // value. This value is the one a run without VARN_HANDSHAKE passes.
  EXPECT_EQ(RecordedLines(inst),
            std::vector<std::string>{"[DE1][" + inst.NetDir(0) + "tempde.xxx][!5A38C35A]"});
}

TEST(DecodingE2eTest, HandshakeValuesComeFromTheSetting) {
  Installation inst;
  InstallProgram("handshake_decoder", inst.NetDir(0) + "DE1");
  const DecodingRun run = RunOn(inst, {Encoded(15, 0, Reversed("set"), 1)},
                                {"VARN_HANDSHAKE=ABC:Q:1111:2222:3333"});
  EXPECT_EQ(run.log, std::vector<std::string>{"M: From #8 @30 to #4: 'set'"});
  EXPECT_EQ(RecordedLines(inst),
            std::vector<std::string>{"[DE1][" + inst.NetDir(0) + "tempde.xxx][!11152222]"});
}

TEST(DecodingE2eTest, OtherMethodsRunTheirDecoderWithoutHandshake) {
  Installation inst;
  InstallProgram("upcase_decoder", inst.NetDir(0) + "DE2");
  // The method 2 body is sent as written. The upper-cased log text shows that the handler saw the
  // decoder's output, and the recorded line carries no handshake value.
  const DecodingRun run = RunOn(inst, {Encoded(15, 0, "quiet words", 2)});
  EXPECT_EQ(run.log, std::vector<std::string>{"M: From #8 @30 to #4: 'QUIET WORDS'"});
  EXPECT_EQ(RecordedLines(inst),
            std::vector<std::string>{"[DE2][" + inst.NetDir(0) + "tempde.xxx]"});
}

TEST(DecodingE2eTest, DecodingFailuresAreRefusedAndMarked) {
  struct Case {
    const char* decoder;  // installed as DE<method>, or nullptr
    uint16_t method;
    std::vector<std::string> env;
    std::string line;
  } cases[] = {
      {"silent_decoder", 1, {}, "3 Bad method de1 for type 15/0 from #8 @30"},
      {nullptr, 7, {}, "2 Couldn't run de7 for type 15/0 from #8 @30"},
      {"upcase_decoder", 3, {"NETMAIL_TEST_DECODED_BYTES=17000000"},
       "8 Out of memory for type 15/0 from #8 @30"},
  };
  // Each failure leaves exactly one numbered log line. Unlike the write failures further down, it
  // does not keep the message: the packet is deleted and the run still ends with status 0.
  for (const Case& c : cases) {
    Installation inst;
    if (c.decoder != nullptr) {
      InstallProgram(c.decoder, inst.NetDir(0) + "DE" + std::to_string(c.method));
    }
    const DecodingRun run = RunOn(inst, {Encoded(15, 0, "text", c.method)}, c.env);
    EXPECT_EQ(run.log, std::vector<std::string>{c.line});
    EXPECT_TRUE(run.main_types_after.empty()) << c.line << ": packet deleted";
    EXPECT_EQ(run.result.status, 0);
  }
}

TEST(DecodingE2eTest, MethodChecksUseTheMethodAsReceived) {
  Installation inst;
  InstallProgram("handshake_decoder", inst.NetDir(0) + "DE1");
  InstallProgram("upcase_decoder", inst.NetDir(0) + "DE256");
  InstallProgram("upcase_decoder", inst.NetDir(0) + "DE300");
  // Type 14/0 with method 256 is refused even though DE256 is installed, while method 300 is
  // accepted for the same type. Types 1/12 and 14/1 are logged as unknown.
  const DecodingRun run =
      RunOn(inst, {Encoded(1, 12, "x", 1), Encoded(14, 0, "group", 256),
                   Encoded(14, 0, "group", 300), Encoded(14, 1, "group", 300),
                   Encoded(1, 0, "all sysops", 1), Encoded(1, 3, "subs", 1)});
  EXPECT_EQ(run.log, (std::vector<std::string>{
                         "4 Unknown message type 1/12 to #4 from #8 @30",
                         "3 Bad method de256 for type 14/0 from #8 @30",
                         "+Got mail-to-all-group-sysops",
                         "4 Unknown message type 14/1 to #4 from #8 @30",
                         "+Got mail-to-all-sysops",
                         "+Got SUBS.LST",
                     }));
  EXPECT_TRUE(run.main_types_after.empty());
  // handshake_decoder turned the body "subs" into "sbus", so the file holds the decoded body.
  EXPECT_EQ(testing_support::ReadWholeFile(inst.NetDir(0) + "SUBS.LST"), "sbus");
  // Six messages give six recorded lines: the decoder ran even for the messages that were then
  // refused as unknown or bad.
  EXPECT_EQ(RecordedLines(inst).size(), 6u) << "every encoded message ran its decoder";
}

TEST(DecodingE2eTest, DecoderFoundInTheCurrentDirectory) {
  Installation inst;
  InstallProgram("upcase_decoder", inst.root + "DE2");
  const DecodingRun run = RunOn(inst, {Encoded(15, 0, "from root", 2)});
  EXPECT_EQ(run.log, std::vector<std::string>{"M: From #8 @30 to #4: 'FROM ROOT'"});
}

// A body that cannot be handed to its decoder (the work file or the
// handshake file cannot be written: a full disk, a directory in the file's
// place) is not refused: the message stays unmarked with a "!" line, the
// decoder is not run, and the next run, with room on the disk, takes it.
TEST(DecodingE2eTest, BodyThatCannotBeHandedToItsDecoderWaitsForTheNextRun) {
  // The list is a "~5" line followed by 6000 bytes, too much for the 4096-byte size limit of the
  // full-disk case.
  const std::string list = "~5\r\n" + std::string(6000, '@') + "\r\n";
  struct Case {
    const char* what;
    uint64_t file_size_limit;  // 0: none
    const char* blocked;       // a directory in this file's place, or nullptr
    const char* cause;
  } cases[] = {
      {"full disk", 4096, nullptr, "cannot write tempde.xxx"},
      {"work file", 0, "tempde.xxx", "cannot open tempde.xxx"},
      {"handshake file", 0, "tempde.hsk", "cannot open tempde.hsk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Installation inst;
    InstallProgram("handshake_decoder", inst.NetDir(0) + "DE1");
    if (c.blocked != nullptr) {
      ASSERT_TRUE(PlatformMakeDirectory(inst.NetDir(0) + c.blocked));
    }
    const PacketMessage update = Encoded(1, 1, Reversed(list), 1);
    WriteLocalNet(inst, BuildPacket({update}));
    ProgramResult first;
    {
      // The limit lives only inside this block, so it is lifted before the rerun. active() is
      // checked so that the full-disk case cannot pass without a limit in force.
      std::optional<testing_support::FileSizeLimit> full_disk;
      if (c.file_size_limit != 0) {
        full_disk.emplace(c.file_size_limit);
        ASSERT_TRUE(full_disk->active());
      }
      first = RunMailsort(inst);
    }
    EXPECT_EQ(first.status, 1) << "the message waits for the next run\n" << first.output;
    EXPECT_EQ(LogBody(inst),
              (std::vector<std::string>{
                  std::string("! Left type 1/1 from #8 @30 for the next run: ") + c.cause,
                  "! 1 message(s) left in LOCAL.NET for the next run"}));
    bool well_formed = false;
    const std::vector<PacketMessage> left = LocalMessages(inst, &well_formed);
    ASSERT_EQ(left.size(), 1u);
    // Main type 1 is the type as sent, which means the message was not marked as done.
    EXPECT_EQ(left[0].header.main_type, 1) << "unmarked";
    EXPECT_TRUE(RecordedLines(inst).empty()) << "the decoder did not run";
    EXPECT_FALSE(PathExists(inst.NetDir(0) + "BBSLIST.NET"));
    // In the blocked cases tempde.xxx may itself be the directory put in its place, so its absence
    // is only checked when nothing was blocked.
    if (c.blocked == nullptr) {
      EXPECT_FALSE(PathExists(inst.NetDir(0) + "tempde.xxx"));
    }

    // The blocker and the first run's log are removed so that LogBody shows only the second run's
    // line.
    if (c.blocked != nullptr) PlatformRemoveTree(inst.NetDir(0) + c.blocked);
    PlatformDelete(inst.log_dir + "NETDAT0.LOG");
    const ProgramResult second = RunMailsort(inst);
    EXPECT_EQ(second.status, 0) << second.output;
    EXPECT_EQ(LogBody(inst), std::vector<std::string>{"+Got BBSLIST.NET"});
    EXPECT_FALSE(PathExists(LocalNetPath(inst)));
    EXPECT_EQ(ReadWholeFile(inst.NetDir(0) + "BBSLIST.NET"), list);
    EXPECT_FALSE(PathExists(inst.NetDir(0) + "tempde.xxx"));
    EXPECT_FALSE(PathExists(inst.NetDir(0) + "tempde.hsk"));
  }
}

// A decoder must not outlive a run that is killed while it works: it would
// go on rewriting the body file that the next run writes and decodes anew.
TEST(DecodingE2eTest, DecoderDiesWithAKilledRun) {
  Installation inst;
  InstallProgram("upcase_decoder", inst.NetDir(0) + "DE2");
  WriteLocalNet(inst, BuildPacket({Encoded(15, 0, "quiet words", 2)}));
  const std::string body_file = inst.NetDir(0) + "tempde.xxx";

  ChildOptions options;
  options.working_directory = inst.root;
  options.unset_environment = {"VARN_NET", "VARN_INSTANCE", "VARN_NODE"};
  // The 300 ms delay keeps the decoder busy long enough for the test to kill the run while the
  // decoder is still working.
  options.set_environment = {"NETMAIL_TEST_RECORD=" + RecordPath(inst),
                             "NETMAIL_TEST_DECODER_DELAY_MS=300"};
  options.output_path = inst.root + "killed_run.txt";
  const int pid = StartChild(testing_support::BinaryPath("mailsort"),
                             {"mailsort", "!" + inst.config_path}, options);
  ASSERT_GT(pid, 0);
  // The decoder records its command line as it starts.
  for (int waited = 0; waited < 10000 && RecordedLines(inst).empty(); waited += 5) {
    SleepMilliseconds(5);
  }
  // After polling every 5 ms for at most 10 s, exactly one line must be there, meaning the decoder
  // started and is still inside its delay.
  ASSERT_EQ(RecordedLines(inst).size(), 1u);
  KillChild(pid);
  // 128 + 9 is the status expected for a child ended by signal 9.
  EXPECT_EQ(WaitChild(pid), 128 + 9);
  // Past the decoder's delay: had it lived on, it would have rewritten the
  // body file in upper case by now.
  SleepMilliseconds(900);
  const std::string left = ReadWholeFile(body_file);
  EXPECT_NE(left.find("quiet words"), std::string::npos) << left;
  EXPECT_EQ(left.find("QUIET WORDS"), std::string::npos) << left;

  // The rerun writes the body file anew and decodes it, so the message is delivered once, in upper
  // case.
  const ProgramResult rerun = RunMailsort(inst);
  EXPECT_EQ(rerun.status, 0);
  EXPECT_EQ(LogBody(inst), std::vector<std::string>{"M: From #8 @30 to #4: 'QUIET WORDS'"});
  EXPECT_FALSE(PathExists(body_file));
}

}  // namespace
}  // namespace mailsort_e2e
