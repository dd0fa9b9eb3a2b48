// mailsort --dry-run and -n: the installation is left byte for byte as it
// was, no separate program starts, and what the dry run predicts (each
// message's outcome, the log lines) is what the real run then does.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "common/file_names.h"
#include "common/log_console.h"
#include "common/platform_files.h"
#include "common/platform_process.h"
#include "common/testing/tree_snapshot.h"
#include "mailsort/testing/delivery_fixture.h"
#include "mailsort/tests/mailsort_e2e_support.h"

namespace mailsort_e2e {
namespace {

using testing_support::BinaryPath;
using testing_support::SnapshotTree;
using testing_support::TreeDifferences;

// The dry run's report taken apart.
struct DryReport {
  std::vector<std::string> outcomes;   // "@offset m/k from ... : outcome; ..."
  std::vector<std::string> not_run;    // "not run: ..." lines
  std::vector<std::string> log_lines;  // as the log would get them, without CR LF
  int predicted_status = -1;
  bool whole = false;  // every part was there
  std::string output;  // all the dry run printed, standard error included
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The lines a run wrote to standard error ("mailsort: ...").
std::vector<std::string> ErrorLines(const std::string& output) {
  std::vector<std::string> lines;
  for (const std::string& line : Lines(output)) {
    if (line.rfind("mailsort: ", 0) == 0) lines.push_back(line);
  }
  return lines;
}

DryReport ParseReport(const std::string& output) {
  DryReport report;
  const std::string head = "Dry run on a copy; nothing in the installation is changed.\n";
  const size_t at = output.find(head);
  if (at == std::string::npos) return report;
  bool in_log = false;
  for (const std::string& line : Lines(output.substr(at + head.size()))) {
    if (line == "Log lines the run would write:") {
      in_log = true;
    } else if (std::sscanf(line.c_str(), "The run would end with exit status %d.",
                           &report.predicted_status) == 1) {
      report.whole = in_log;
      break;
    } else if (in_log) {
      report.log_lines.push_back(line);
    } else if (line.rfind("not run: ", 0) == 0) {
      report.not_run.push_back(line);
    } else {
      report.outcomes.push_back(line);
    }
  }
  return report;
}

// The outcome part of each message line.
std::vector<std::string> OutcomeTexts(const DryReport& report) {
  std::vector<std::string> texts;
  for (const std::string& line : report.outcomes) {
    const size_t colon = line.find(": ");
    texts.push_back(colon == std::string::npos ? line : line.substr(colon + 2));
  }
  return texts;
}

class DryRunE2eTest : public DeliveryTest {
 protected:
  // Runs the dry run (with the argument given) and checks that the whole
  // installation is as it was and that no program started.
  DryReport DryRun(const std::string& argument = "--dry-run") {
    const auto before = SnapshotTree(board->root);
    const ProgramResult result = RunMailsort(*board, {}, {argument});
    EXPECT_EQ(TreeDifferences(before, SnapshotTree(board->root)), "") << argument;
    EXPECT_FALSE(PathExists(RecordPath(*board))) << "a program was started";
    DryReport report = ParseReport(result.output);
    report.output = result.output;
    EXPECT_TRUE(report.whole) << result.output;
    EXPECT_EQ(result.status, report.predicted_status) << result.output;
    return report;
  }

  // The lines the real run added to the log, its start line included.
  std::vector<std::string> RealRun(int* status, std::string* output = nullptr) {
    const std::string before = board->LogText();
    const ProgramResult result = RunMailsort(*board);
    *status = result.status;
    if (output != nullptr) *output = result.output;
    return Lines(board->LogText().substr(before.size()));
  }

  // E-mail stored per user, from the board's index.
  std::map<uint16_t, int> StoredPerUser() const {
    std::map<uint16_t, int> per_user;
    for (const HeaderRecord& r : EmailIndex()) ++per_user[r.destination_user];
    return per_user;
  }
};

PacketMessage Mail(uint16_t to_user, uint16_t from_user, uint16_t from_system, uint32_t time,
                   const std::string& title = "Hi") {
  PacketMessage m = MakeMessage(2, 0, MailBody(title, "SOMEONE #1 @2", "text"), to_user,
                                from_system, from_user);
  m.header.timestamp = time;
  return m;
}

// A random mix of what a packet brings: e-mail to users the board has and
// to one it lacks (returned and refused), short notices, subs information
// requests, posts for subs the board does not carry, unknown types, a
// network update with a bad method, and a burst of one sender's e-mail.
std::vector<PacketMessage> RandomPacket(unsigned seed) {
  std::mt19937 random(seed);
  const auto pick = [&random](int n) { return static_cast<int>(random() % n); };
  std::vector<PacketMessage> messages;
  uint32_t time = 900000000;
  const int count = 12 + pick(12);
  for (int i = 0; i < count; ++i) {
    time += 1 + pick(120);
    const uint16_t system = static_cast<uint16_t>(20 + pick(5));
    const uint16_t user = static_cast<uint16_t>(1 + pick(9));
    switch (pick(8)) {
      case 0: case 1:
        messages.push_back(Mail(static_cast<uint16_t>(1 + pick(5)), user, system, time));
        break;
      case 2:
        messages.push_back(Mail(40, user, system, time, "Lost"));
        break;
      case 3:
        messages.push_back(MakeMessage(15, 0, "note " + std::to_string(i),
                                       static_cast<uint16_t>(1 + pick(5)), system, user));
        break;
      case 4:
        messages.push_back(MakeMessage(20, 0, "", 0, system, user));
        break;
      case 5:
        messages.push_back(MakeMessage(3, static_cast<uint16_t>(500 + pick(50)), "post", 0,
                                       system, user));
        break;
      case 6:
        messages.push_back(MakeMessage(static_cast<uint16_t>(pick(2) ? 4 : 13), 0, "", 1,
                                       system, user));
        break;
      default:
        messages.push_back(MakeMessage(1, 3, "update", 0, system, user));  // method 0
        break;
    }
  }
  if (pick(2) == 0) {
    const size_t at = static_cast<size_t>(pick(static_cast<int>(messages.size())));
    std::vector<PacketMessage> burst;
    for (int i = 0; i < 16; ++i) burst.push_back(Mail(2, 7, 77, time + 30u * i));
    messages.insert(messages.begin() + static_cast<long>(at), burst.begin(), burst.end());
  }
  return messages;
}

TEST_F(DryRunE2eTest, PredictsTheRealRunOnGeneratedPackets) {
  std::map<std::string, int> seen;  // outcome words over all seeds
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    MakeBoard(1, 5);
    const std::vector<PacketMessage> messages = RandomPacket(seed);
    WriteLocalNet(*board, BuildPacket(messages));
    const DryReport dry = DryRun(seed % 2 ? "--dry-run" : "-n");
    ASSERT_EQ(dry.outcomes.size(), messages.size());
    EXPECT_TRUE(dry.not_run.empty());

    int status = -1;
    const std::vector<std::string> real_log = RealRun(&status);
    EXPECT_EQ(dry.log_lines, real_log);
    EXPECT_EQ(dry.predicted_status, status);
    EXPECT_FALSE(PathExists(LocalNetPath(*board)));

    // Deliveries: each "deliver: to #n" is one record for user n.
    std::map<uint16_t, int> predicted;
    const std::vector<std::string> texts = OutcomeTexts(dry);
    for (const std::string& text : texts) {
      ++seen[text.substr(0, text.find(':'))];
      unsigned user = 0;
      if (std::sscanf(text.c_str(), "deliver: to #%u", &user) == 1) ++predicted[user];
    }
    EXPECT_EQ(predicted, StoredPerUser());
    // Returns: each "return: to #u @s" is one message of the spool packet.
    std::vector<std::string> returned;
    for (const std::string& text : texts) {
      const size_t at = text.find("return: to ");
      if (at != std::string::npos) returned.push_back(text.substr(at + 11, text.find(';') - at - 11));
    }
    std::vector<std::string> spooled;
    for (const PacketMessage& m : ParsePacket(ReadWholeFile(board->NetDir(0) + "P1-2-0.NET"))) {
      if (m.header.main_type == 2) {
        spooled.push_back(Format("#%u @%u", m.header.to_user, m.header.to_system));
      }
    }
    EXPECT_EQ(returned, spooled);
    // Refusals: one numbered log line for each "refuse n" outcome.
    size_t refusal_lines = 0;
    for (const std::string& line : real_log) refusal_lines += !line.empty() && line[0] >= '1' && line[0] <= '9';
    size_t refusals = 0;
    for (const std::string& text : texts) refusals += text.find("refuse ") != std::string::npos;
    EXPECT_EQ(refusals, refusal_lines);
  }
  // The packets brought every kind of outcome the mix can have.
  for (const char* word : {"deliver", "notice", "take", "return", "refuse 1", "refuse 3",
                           "refuse 4", "refuse 9"}) {
    EXPECT_GT(seen[word], 0) << word;
  }
}

// Sixteen e-mails of one sender within ten minutes: the dry run and the
// packet tool both predict sixteen refusals, and the run makes them.
TEST_F(DryRunE2eTest, TooMuchMailIsPredictedByTheDryRunAndThePacketTool) {
  std::vector<PacketMessage> messages;
  for (uint32_t i = 0; i < 16; ++i) messages.push_back(Mail(2, 9, 30, 950000000 + 37 * i));
  WriteLocalNet(*board, BuildPacket(messages));
  const std::string refusal = "9 Too much mail from #9 @30; deleted (to #2)";

  const ProgramResult listed = RunBinary("netpkt", {"list", LocalNetPath(*board)}, board->root);
  EXPECT_EQ(listed.status, 0);
  EXPECT_NE(listed.output.find("mailsort would take 0, refuse 16, skip 0"), std::string::npos)
      << listed.output;
  size_t listed_refusals = 0;
  for (const std::string& line : Lines(listed.output)) {
    listed_refusals += line.find("(2/0)  refuse 9: Too much mail from #9 @30; deleted (to #2)") !=
                       std::string::npos;
  }
  EXPECT_EQ(listed_refusals, 16u) << listed.output;

  const DryReport dry = DryRun();
  ASSERT_EQ(dry.outcomes.size(), 16u);
  for (const std::string& text : OutcomeTexts(dry)) {
    EXPECT_EQ(text, "refuse 9: Too much mail from #9 @30; deleted (to #2)");
  }
  ASSERT_FALSE(dry.log_lines.empty());
  EXPECT_EQ(std::vector<std::string>(dry.log_lines.begin() + 1, dry.log_lines.end()),
            std::vector<std::string>(16, refusal));

  int status = -1;
  EXPECT_EQ(RealRun(&status), dry.log_lines);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(EmailIndex().empty());
}

// Fifteen are let by: the packet tool says "take" and the dry run
// "deliver" for each of them.
TEST_F(DryRunE2eTest, FifteenEmailsOfOneSenderAreDelivered) {
  std::vector<PacketMessage> messages;
  for (uint32_t i = 0; i < 15; ++i) messages.push_back(Mail(3, 9, 30, 950000000 + 37 * i));
  WriteLocalNet(*board, BuildPacket(messages));
  const ProgramResult listed = RunBinary("netpkt", {"list", LocalNetPath(*board)}, board->root);
  EXPECT_NE(listed.output.find("mailsort would take 15, refuse 0, skip 0"), std::string::npos)
      << listed.output;
  const DryReport dry = DryRun("-n");
  EXPECT_EQ(OutcomeTexts(dry), std::vector<std::string>(15, "deliver: to #3"));
  int status = -1;
  RealRun(&status);
  EXPECT_EQ(StoredPerUser(), (std::map<uint16_t, int>{{3, 15}}));
}

// Pre-processors and decoders are named, not run; what follows a decoder
// is not predicted.
TEST_F(DryRunE2eTest, StartsNoProgram) {
  InstallProgram("record_args", board->NetDir(0) + "prep");
  InstallProgram("record_args", board->NetDir(0) + "DE3");
  WriteWholeFile(board->NetDir(0) + "EPREPROC.NET", "prep one\r\n");
  PacketMessage encoded = Mail(2, 4, 20, 960000000);
  encoded.header.method = 3;
  WriteLocalNet(*board, BuildPacket({encoded, Mail(3, 4, 20, 960000100)}));
  const DryReport dry = DryRun();
  EXPECT_EQ(dry.not_run, std::vector<std::string>{"not run: pre-processor prep one"});
  EXPECT_EQ(OutcomeTexts(dry),
            (std::vector<std::string>{
                "not run: decoder DE3; what happens next depends on its output",
                "deliver: to #3"}));
  // The real run does start them.
  int status = -1;
  RealRun(&status);
  EXPECT_FALSE(RecordedLines(*board).empty());
}

// The copy goes when the dry run is done; a board without its
// configuration stops the dry run as it stops the run.
TEST_F(DryRunE2eTest, RemovesItsCopyAndStopsWithoutAConfiguration) {
  const std::string temp = PlatformMakeTempDirectory();
  ASSERT_FALSE(temp.empty());
  WriteLocalNet(*board, BuildPacket({Mail(2, 4, 20, 960000000)}));
  const ProgramResult result =
      RunMailsort(*board, {"TMPDIR=" + temp.substr(0, temp.size() - 1)}, {"-n"});
  EXPECT_TRUE(ParseReport(result.output).whole) << result.output;
  EXPECT_TRUE(PlatformFindDirectories(temp).empty());
  EXPECT_TRUE(PlatformFindFiles(temp, "*").empty());
  PlatformRemoveTree(temp);

  PlatformDelete(board->config_path);
  const auto before = SnapshotTree(board->root);
  const ProgramResult stopped = RunMailsort(*board, {}, {"--dry-run"});
  EXPECT_EQ(stopped.status, 2);
  EXPECT_NE(stopped.output.find("CONFIGURATION FILE '" + board->config_path + "' NOT FOUND.\n"),
            std::string::npos)
      << stopped.output;
  EXPECT_EQ(stopped.output.find("Dry run"), std::string::npos);
  EXPECT_EQ(TreeDifferences(before, SnapshotTree(board->root)), "");
}

// Paths in what the dry run prints are the installation's, not the copy's.
TEST_F(DryRunE2eTest, NamesTheInstallationsPaths) {
  PlatformMakeDirectory(board->text_dir + "EMAIL.DAT");  // no block file can be made
  WriteLocalNet(*board, BuildPacket({Mail(2, 4, 20, 960000000)}));
  const DryReport dry = DryRun();
  ASSERT_EQ(dry.outcomes.size(), 1u);
  EXPECT_NE(dry.outcomes[0].find("leave: for the next run: text not stored in " +
                                 board->text_dir + "EMAIL.DAT"),
            std::string::npos)
      << dry.outcomes[0];
  int status = -1;
  std::string real_output;
  const std::vector<std::string> real_log = RealRun(&status, &real_output);
  EXPECT_EQ(dry.log_lines, real_log);
  EXPECT_EQ(dry.predicted_status, status);
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(ErrorLines(real_output).empty());
  EXPECT_EQ(ErrorLines(dry.output), ErrorLines(real_output));
}

}  // namespace
}  // namespace mailsort_e2e

namespace mailsort_e2e {
namespace {

// The demo's sample board: the dry run leaves the tree byte for byte as it
// was, and the real run afterwards writes the log lines it predicted, but
// for those of the messages whose decoder it did not run; the refusal
// lines are exactly the predicted ones, and each predicted delivery is an
// e-mail the board then holds.
TEST(DryRunDemoE2eTest, PredictsTheSampleBoardsRun) {
  const std::string root = PlatformMakeTempDirectory();
  ASSERT_FALSE(root.empty());
  ChildOptions options;
  options.output_path = root + "make_board.txt";
  ASSERT_EQ(RunChildWithOptions("/bin/bash",
                                {"bash", std::string(NETMAIL_SOURCE_DIR) + "/demo/make_board.sh",
                                 BinaryPath(""), root + "board"},
                                options),
            0)
      << ReadWholeFile(options.output_path);
  const std::string board = root + "board/";
  const std::string config = "!" + board + "CONFIG.DAT";
  const std::string log_path = NetworkLogName(board + "log/");
  ASSERT_TRUE(PathExists(board + "CONFIG.DAT"));

  const auto before = SnapshotTree(board);
  const ProgramResult dry_result = RunBinary("mailsort", {config, "--dry-run"}, board);
  EXPECT_EQ(TreeDifferences(before, SnapshotTree(board)), "");
  const DryReport dry = ParseReport(dry_result.output);
  ASSERT_TRUE(dry.whole) << dry_result.output;
  EXPECT_EQ(dry_result.status, dry.predicted_status);

  const std::string log_before = PathExists(log_path) ? ReadWholeFile(log_path) : "";
  const ProgramResult real = RunBinary("mailsort", {config}, board);
  EXPECT_EQ(real.status, dry.predicted_status) << real.output;
  const std::vector<std::string> real_log = Lines(ReadWholeFile(log_path).substr(log_before.size()));

  // The predicted lines come in the real log in the same order; what else
  // it has is no more than one line for each message a decoder had to read.
  size_t matched = 0;
  for (const std::string& line : real_log) {
    if (matched < dry.log_lines.size() && line == dry.log_lines[matched]) ++matched;
  }
  EXPECT_EQ(matched, dry.log_lines.size());
  const std::vector<std::string> texts = OutcomeTexts(dry);
  size_t decoded = 0;
  for (const std::string& text : texts) decoded += text.rfind("not run: decoder", 0) == 0;
  EXPECT_LE(real_log.size() - dry.log_lines.size(), decoded);
  const auto refusals = [](const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
      if (!line.empty() && line[0] >= '1' && line[0] <= '9') out.push_back(line);
    }
    return out;
  };
  EXPECT_FALSE(refusals(dry.log_lines).empty());
  EXPECT_EQ(refusals(dry.log_lines), refusals(real_log));

  // Each "deliver: to #n" is an e-mail for user n in the board's listing.
  const ProgramResult listing = RunBinary("show_mail", {config, "--titles"}, board);
  for (const std::string& text : texts) {
    unsigned user = 0;
    if (std::sscanf(text.c_str(), "deliver: to #%u", &user) != 1) continue;
    EXPECT_NE(listing.output.find(Format("-- e-mail for #%u ", user)), std::string::npos)
        << text << "\n" << listing.output;
  }
  EXPECT_GE(std::count_if(texts.begin(), texts.end(),
                          [](const std::string& t) { return t.rfind("deliver:", 0) == 0; }),
            2);
  PlatformRemoveTree(root);
}

}  // namespace
}  // namespace mailsort_e2e
