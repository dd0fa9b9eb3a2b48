// The run ledger as a sysop's tools read it: every run of either program on
// a copy of the demo board leaves one line of JSON in netmail-runs.jsonl
// with every documented field, and its counts are what the run did.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>

#include "common/file_names.h"
#include "common/platform_clock.h"
#include "common/platform_files.h"
#include "common/platform_process.h"
#include "common/testing/json_value.h"
#include "mailsort/testing/delivery_fixture.h"
#include "mailsort/tests/demo_board.h"
#include "mailsort/tests/mailsort_e2e_support.h"

namespace mailsort_e2e {
namespace {

using testing_support::JsonValue;
using testing_support::ParseJson;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));  // a line without its LF: a fault
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Every documented field, of its type and no other field; the counts with
// every documented key, each a whole number or an object of whole numbers.
void ExpectDocumentedFields(const JsonValue& line) {
  ASSERT_EQ(line.kind, JsonValue::Kind::kObject);
  const struct {
    const char* name;
    JsonValue::Kind kind;
  } fields[] = {
      {"program", JsonValue::Kind::kString},  {"version", JsonValue::Kind::kNumber},
      {"network", JsonValue::Kind::kString},  {"instance", JsonValue::Kind::kNumber},
      {"start", JsonValue::Kind::kString},    {"end", JsonValue::Kind::kString},
      {"exit_status", JsonValue::Kind::kNumber}, {"counts", JsonValue::Kind::kObject},
  };
  EXPECT_EQ(line.members.size(), std::size(fields));
  for (const auto& f : fields) {
    const JsonValue* v = line.Find(f.name);
    ASSERT_NE(v, nullptr) << f.name;
    EXPECT_EQ(v->kind, f.kind) << f.name;
    if (f.kind == JsonValue::Kind::kNumber) {
      EXPECT_TRUE(v->IsWholeNumber()) << f.name;
    }
  }
  EXPECT_EQ(line.Find("version")->integer, 35);
  const std::regex iso(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}[+-]\d{2}:\d{2})");
  const std::string start = line.Find("start")->text;
  const std::string end = line.Find("end")->text;
  ASSERT_TRUE(std::regex_match(start, iso)) << start;
  ASSERT_TRUE(std::regex_match(end, iso)) << end;
  // With the same offset, the texts compare as the times do.
  if (start.substr(19) == end.substr(19)) {
    EXPECT_LE(start, end);
  }

  const struct {
    const char* name;
    bool per_key;
  } counts[] = {
      {"emails_delivered", false}, {"notices", false},        {"posts_stored", true},
      {"refused", true},           {"returned", false},       {"forwarded", true},
      {"received_files", false},   {"left_for_next_run", false}, {"held", false},
      {"repairs", false},          {"bytes_skipped", false},  {"outbound_packets", false},
  };
  const JsonValue& c = *line.Find("counts");
  EXPECT_EQ(c.members.size(), std::size(counts));
  for (const auto& k : counts) {
    const JsonValue* v = c.Find(k.name);
    ASSERT_NE(v, nullptr) << k.name;
    if (!k.per_key) {
      EXPECT_TRUE(v->IsWholeNumber() && v->integer >= 0) << k.name;
      continue;
    }
    ASSERT_EQ(v->kind, JsonValue::Kind::kObject) << k.name;
    for (const auto& [key, n] : v->members) {
      EXPECT_TRUE(n.IsWholeNumber() && n.integer > 0) << k.name << " " << key;
    }
  }
}

// The ledger's lines, each parsed and checked against the documented
// fields.
std::vector<JsonValue> LedgerLines(const std::string& path) {
  std::vector<JsonValue> out;
  const std::string text = ReadWholeFile(path);
  EXPECT_TRUE(text.empty() || text.back() == '\n') << "the last line is not whole";
  for (const std::string& line : Lines(text)) {
    const auto parsed = ParseJson(line);
    EXPECT_TRUE(parsed.has_value()) << "not JSON: " << line;
    if (!parsed) continue;
    ExpectDocumentedFields(*parsed);
    out.push_back(*parsed);
  }
  return out;
}

int64_t Count(const JsonValue& line, const char* name) {
  return line.Find("counts")->Find(name)->integer;
}

std::map<std::string, int64_t> CountsByKey(const JsonValue& line, const char* name) {
  std::map<std::string, int64_t> out;
  for (const auto& [key, n] : line.Find("counts")->Find(name)->members) out[key] = n.integer;
  return out;
}

// What the log says a run did, read from its lines: refusal lines by code,
// "+Got" lines for files, and the bytes the repairs skipped.
struct LogAccount {
  std::map<std::string, int64_t> refused;
  int64_t received_files = 0;
  int64_t repairs = 0;
  int64_t bytes_skipped = 0;
};

LogAccount ReadLogAccount(const std::string& log_text) {
  LogAccount account;
  const std::regex refusal(R"((\d+) .*)");
  const std::regex repair(R"(! Recovered local net packet by skipping (last )?(\d+) bytes\.)");
  for (std::string line : Lines(log_text)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::smatch m;
    if (std::regex_match(line, m, refusal)) {
      ++account.refused[m[1]];
    } else if (std::regex_match(line, m, repair)) {
      ++account.repairs;
      account.bytes_skipped += std::stoll(m[2]);
    } else if (line.rfind("+Got ", 0) == 0 && line.find("mail-to-all") == std::string::npos) {
      ++account.received_files;
    }
  }
  return account;
}

size_t OutboundPackets(const std::string& dir) {
  return PlatformFindFiles(dir, "P1-2-*.NET").size();
}

std::string LedgerOf(const DemoBoard& board) { return RunLedgerName(board.log_dir()); }

TEST(RunLedgerE2eTest, EveryDemoRunLeavesALineWithWhatItDid) {
  const DemoBoard board;
  ASSERT_TRUE(board.built()) << board.make_output;

  // The night's packet: a damaged e-mail, two e-mails delivered, one
  // returned, a notice, a post in each sub (General's also forwarded into
  // OTHERNET), a list part and news stored, one type refused.
  const ProgramResult first = board.Run("mailsort");
  const std::string log_after_first = ReadWholeFile(NetworkLogName(board.log_dir()));
  const ProgramResult analysis = board.Run("meshcalc", {"Y"});
  const size_t log_before_second = ReadWholeFile(NetworkLogName(board.log_dir())).size();
  // The second run delivers meshcalc's report.
  const ProgramResult second = board.Run("mailsort");
  const std::string log_of_second =
      ReadWholeFile(NetworkLogName(board.log_dir())).substr(log_before_second);

  const std::vector<JsonValue> lines = LedgerLines(LedgerOf(board));
  ASSERT_EQ(lines.size(), 3u);
  const JsonValue& m1 = lines[0];
  const JsonValue& mc = lines[1];
  const JsonValue& m2 = lines[2];

  const struct {
    const JsonValue& line;
    const char* program;
    int status;
  } runs[] = {{m1, "mailsort", first.status}, {mc, "meshcalc", analysis.status},
              {m2, "mailsort", second.status}};
  for (const auto& r : runs) {
    EXPECT_EQ(r.line.Find("program")->text, r.program);
    EXPECT_EQ(r.line.Find("network")->text, "DEMONET");
    EXPECT_EQ(r.line.Find("instance")->integer, 1);
    EXPECT_EQ(r.line.Find("exit_status")->integer, r.status);
  }
  EXPECT_EQ(first.status, 0) << first.output;
  EXPECT_EQ(analysis.status, 0) << analysis.output;
  EXPECT_EQ(second.status, 0) << second.output;

  // The first run, by the demo's packet and by its own log.
  const LogAccount log1 = ReadLogAccount(log_after_first);
  EXPECT_EQ(Count(m1, "emails_delivered"), 2);
  EXPECT_EQ(Count(m1, "notices"), 1);
  EXPECT_EQ(CountsByKey(m1, "posts_stored"),
            (std::map<std::string, int64_t>{{"GENERAL", 1}, {"RETRO", 1}}));
  EXPECT_EQ(CountsByKey(m1, "refused"), (std::map<std::string, int64_t>{{"1", 1}, {"4", 1}}));
  EXPECT_EQ(CountsByKey(m1, "refused"), log1.refused);
  EXPECT_EQ(Count(m1, "returned"), 1);
  EXPECT_EQ(CountsByKey(m1, "forwarded"), (std::map<std::string, int64_t>{{"OTHERNET", 1}}));
  EXPECT_EQ(Count(m1, "received_files"), 2);
  EXPECT_EQ(Count(m1, "received_files"), log1.received_files);
  EXPECT_EQ(Count(m1, "left_for_next_run"), 0);
  EXPECT_EQ(Count(m1, "held"), 0);
  EXPECT_EQ(Count(m1, "repairs"), 1);
  EXPECT_EQ(log1.repairs, 1);
  EXPECT_GT(Count(m1, "bytes_skipped"), 0);
  EXPECT_EQ(Count(m1, "bytes_skipped"), log1.bytes_skipped);
  // A spool packet for each network, each now under its outbound name.
  EXPECT_EQ(Count(m1, "outbound_packets"), 2);
  EXPECT_EQ(OutboundPackets(board.net) + OutboundPackets(board.net2), 2u);

  // meshcalc hands back no packet on the demo board and delivers nothing
  // itself: its report waits in LOCAL.NET for mailsort.
  for (const char* name : {"emails_delivered", "notices", "returned", "received_files",
                           "left_for_next_run", "held", "repairs", "bytes_skipped",
                           "outbound_packets"}) {
    EXPECT_EQ(Count(mc, name), 0) << name;
  }

  // The second run delivers the report and nothing else.
  EXPECT_EQ(Count(m2, "emails_delivered"), 1);
  EXPECT_EQ(ReadLogAccount(log_of_second).refused.size(), 0u);
  for (const char* name : {"posts_stored", "refused", "forwarded"}) {
    EXPECT_TRUE(CountsByKey(m2, name).empty()) << name;
  }
  for (const char* name : {"notices", "returned", "received_files", "left_for_next_run", "held",
                           "repairs", "bytes_skipped", "outbound_packets"}) {
    EXPECT_EQ(Count(m2, name), 0) << name;
  }
}

// A post is passed on before it is stored: when the storing fails, the copy
// already forwarded into OTHERNET is taken back and the post waits. Its
// forward must not count then, only in the run that finishes the post.
TEST(RunLedgerE2eTest, AMessageLeftCountsNothingOfWhatItHadDone) {
  const DemoBoard board;
  ASSERT_TRUE(board.built()) << board.make_output;
  const std::string index = board.root + "data/GENERAL.SUB";
  PlatformDelete(index);
  ASSERT_TRUE(PlatformMakeDirectory(index));
  EXPECT_EQ(board.Run("mailsort").status, 1);
  const size_t forwarded_packets = OutboundPackets(board.net2);
  PlatformRemoveTree(index);
  EXPECT_EQ(board.Run("mailsort").status, 0);

  const std::vector<JsonValue> lines = LedgerLines(LedgerOf(board));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(CountsByKey(lines[0], "forwarded").empty());
  EXPECT_EQ(CountsByKey(lines[0], "posts_stored"), (std::map<std::string, int64_t>{{"RETRO", 1}}));
  EXPECT_EQ(Count(lines[0], "left_for_next_run"), 1);
  EXPECT_EQ(Count(lines[0], "emails_delivered"), 2) << "the rest of the packet is done";
  EXPECT_EQ(forwarded_packets, 0u) << "the forwarded copy was taken back";

  EXPECT_EQ(CountsByKey(lines[1], "forwarded"), (std::map<std::string, int64_t>{{"OTHERNET", 1}}));
  EXPECT_EQ(CountsByKey(lines[1], "posts_stored"),
            (std::map<std::string, int64_t>{{"GENERAL", 1}}));
  EXPECT_EQ(Count(lines[1], "left_for_next_run"), 0);
  EXPECT_EQ(Count(lines[1], "emails_delivered"), 0);
  EXPECT_EQ(OutboundPackets(board.net2), 1u);
}

// Log rotation renames the ledger away; the next run starts it again and
// the rotated file keeps its lines.
TEST(RunLedgerE2eTest, ARotatedLedgerIsStartedAgain) {
  const DemoBoard board;
  ASSERT_TRUE(board.built()) << board.make_output;
  EXPECT_EQ(board.Run("mailsort").status, 0);
  const std::string rotated = LedgerOf(board) + ".1";
  ASSERT_TRUE(PlatformRenameReplace(LedgerOf(board), rotated));
  const std::string kept = ReadWholeFile(rotated);
  EXPECT_EQ(board.Run("meshcalc").status, 0);
  EXPECT_EQ(board.Run("mailsort").status, 0);
  EXPECT_EQ(ReadWholeFile(rotated), kept);
  EXPECT_EQ(LedgerLines(rotated).size(), 1u);
  const std::vector<JsonValue> lines = LedgerLines(LedgerOf(board));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].Find("program")->text, "meshcalc");
  EXPECT_EQ(lines[1].Find("program")->text, "mailsort");
}

// A run that could not do its job leaves its line, with its status, as soon
// as the log directory is known; a usage request, an unknown "--" argument
// and a configuration that cannot be read leave none.
TEST(RunLedgerCasesE2eTest, RunsThatStopEarly) {
  struct Case {
    const char* what;
    const char* program;
    void (*arrange)(Installation& inst);
    std::vector<std::string> args;
    int status;
    bool line;
  };
  const auto nothing = [](Installation&) {};
  const Case cases[] = {
      {"mailsort, network directory missing", "mailsort",
       [](Installation& inst) { PlatformRemoveTree(inst.NetDir(0)); }, {}, 2, true},
      {"mailsort, SUBS.DAT missing", "mailsort",
       [](Installation& inst) { PlatformDelete(inst.data_dir + "SUBS.DAT"); }, {}, 2, true},
      {"meshcalc, STATUS.DAT missing", "meshcalc",
       [](Installation& inst) { PlatformDelete(inst.data_dir + "STATUS.DAT"); }, {}, 255, true},
      {"mailsort, unknown -- argument", "mailsort", nothing, {"--frobnicate"}, 2, false},
      {"meshcalc, unknown -- argument", "meshcalc", nothing, {"--frobnicate"}, 2, false},
      {"mailsort --help", "mailsort", nothing, {"--help"}, 0, false},
      {"mailsort -h", "mailsort", nothing, {"-h"}, 0, false},
      {"meshcalc --version", "meshcalc", nothing, {"--version"}, 0, false},
      {"mailsort, configuration missing", "mailsort",
       [](Installation& inst) { PlatformDelete(inst.config_path); }, {}, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Installation inst;
    c.arrange(inst);
    std::vector<std::string> args{"!" + inst.config_path};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramResult result = RunBinary(c.program, args, inst.root);
    EXPECT_EQ(result.status, c.status) << result.output;
    const std::string ledger = RunLedgerName(inst.log_dir);
    if (!c.line) {
      EXPECT_FALSE(PathExists(ledger)) << ReadWholeFile(ledger);
      continue;
    }
    const std::vector<JsonValue> lines = LedgerLines(ledger);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Find("program")->text, c.program);
    EXPECT_EQ(lines[0].Find("network")->text, "NET1");
    EXPECT_EQ(lines[0].Find("exit_status")->integer, c.status);
  }
}

// What a sysop meets on the demo board when a run cannot do its job: the
// exit status, one standard-error line naming the cause and the path, the
// packet still there, and a ledger line with the same status where the log
// directory can be written. LOCAL.NET held by another program costs the
// run its whole retry time (about 50 seconds).
TEST(RunLedgerCasesE2eTest, FailuresOnTheDemoBoard) {
  struct Case {
    const char* what;
    const char* program;
    // Arranges the failure; returns the child holding a file, or 0.
    int (*arrange)(const DemoBoard& board);
    std::vector<std::string> args;
    int status;
    const char* stderr_start;   // the stderr line begins so
    const char* stderr_path;    // and names this file of the board ("" none)
    bool ledger_line;
    bool packet_kept;           // LOCAL.NET stays byte for byte
  };
  const Case cases[] = {
      {"network directory missing", "mailsort",
       [](const DemoBoard& b) {
         PlatformRemoveTree(b.net);
         return 0;
       },
       {}, 2, "mailsort: network directory ", "", true, false},
      {"LOCAL.NET held by another program", "mailsort",
       [](const DemoBoard& b) {
         const std::string ready = b.root + "holding";
         ChildOptions options;
         options.output_path = b.root + "holder_output";
         const int pid = StartChild(testing_support::BinaryPath("file_tool"),
                                    {"file_tool", "hold", b.net + "LOCAL.NET", "all", "120000",
                                     ready},
                                    options);
         for (int i = 0; i < 500 && !PlatformFileExists(ready); ++i) SleepMilliseconds(10);
         return pid;
       },
       {}, 2, "mailsort: ", "LOCAL.NET is still locked by another program", true, true},
      {"log directory missing", "mailsort",
       [](const DemoBoard& b) {
         PlatformRemoveTree(b.log_dir());
         return 0;
       },
       {}, 1, "mailsort: the log ", "NETDAT0.LOG", false, false},
      {"routing database cannot be written", "meshcalc",
       [](const DemoBoard& b) {
         PlatformDelete(b.net + "BBSDATA.NET");
         PlatformMakeDirectory(b.net + "BBSDATA.NET");
         return 0;
       },
       {"Y"}, 2, "meshcalc: routing database not written: ", "BBSDATA.NET", true, false},
      {"unknown -- argument", "mailsort", [](const DemoBoard&) { return 0; }, {"--frobnicate"}, 2,
       "mailsort: unknown argument '--frobnicate'", "", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DemoBoard board;
    ASSERT_TRUE(board.built()) << board.make_output;
    const std::string packet = ReadWholeFile(board.net + "LOCAL.NET");
    ASSERT_FALSE(packet.empty());
    const int holder = c.arrange(board);
    ASSERT_GE(holder, 0) << "the holder could not be started";
    const ProgramResult result = board.Run(c.program, c.args);
    if (holder > 0) {
      KillChild(holder);
      WaitChild(holder);
    }
    EXPECT_EQ(result.status, c.status) << result.output;
    // Standard output and error arrive mixed; the line is what follows its
    // start up to the end of the line.
    bool line_found = false;
    for (size_t at = result.output.find(c.stderr_start); at != std::string::npos && !line_found;
         at = result.output.find(c.stderr_start, at + 1)) {
      const std::string line = result.output.substr(at, result.output.find('\n', at) - at);
      line_found = line.find(c.stderr_path) != std::string::npos;
    }
    EXPECT_TRUE(line_found) << result.output;
    if (c.packet_kept) {
      EXPECT_EQ(ReadWholeFile(board.net + "LOCAL.NET"), packet) << "the packet waits, whole";
    }
    const std::string ledger = LedgerOf(board);
    if (!c.ledger_line) {
      EXPECT_FALSE(PathExists(ledger)) << ReadWholeFile(ledger);
      continue;
    }
    const std::vector<JsonValue> lines = LedgerLines(ledger);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Find("program")->text, c.program);
    EXPECT_EQ(lines[0].Find("exit_status")->integer, c.status);
  }
}

// Messages left for the next run count as left, not as done, run after run;
// the third run holds them; once put back, the run that finishes them
// counts what they did.
TEST(RunLedgerCasesE2eTest, LeftAndHeldMessagesCountWhereTheyEnd) {
  Installation inst;
  const std::string net = inst.NetDir(0);
  const PacketMessage kept = KeptSubList("kept");
  const auto mail = [](uint16_t to_user, const std::string& title) {
    return MakeMessage(2, 0, MailBody(title, "JOE #3 @40", "text"), to_user, 40, 3);
  };
  WriteLocalNet(inst, BuildPacket({mail(2, "First"), kept, mail(3, "Second"), kept}));
  BlockSubLists(inst);
  for (int run = 1; run <= 3; ++run) RunMailsort(inst);
  PlatformRemoveTree(net + "SUBS.LST");
  WriteLocalNet(inst, ReadWholeFile(net + "LOCAL.HLD"));
  PlatformDelete(net + "LOCAL.HLD");
  RunMailsort(inst);

  const std::vector<JsonValue> lines = LedgerLines(RunLedgerName(inst.log_dir));
  ASSERT_EQ(lines.size(), 4u);
  const struct {
    int status;
    int64_t delivered, received, left, held;
  } expected[] = {{1, 2, 0, 2, 0}, {1, 0, 0, 2, 0}, {1, 0, 0, 0, 2}, {0, 0, 2, 0, 0}};
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(lines[i].Find("exit_status")->integer, expected[i].status);
    EXPECT_EQ(Count(lines[i], "emails_delivered"), expected[i].delivered);
    EXPECT_EQ(Count(lines[i], "received_files"), expected[i].received);
    EXPECT_EQ(Count(lines[i], "left_for_next_run"), expected[i].left);
    EXPECT_EQ(Count(lines[i], "held"), expected[i].held);
  }
}

// A ledger that cannot be written (a directory in its place) is named on
// standard error; mailsort turns the status of a run that did its work into
// 1, as for a log it cannot write, and meshcalc keeps its status.
TEST(RunLedgerE2eTest, ALedgerThatCannotBeWrittenIsAWarning) {
  const DemoBoard board;
  ASSERT_TRUE(board.built()) << board.make_output;
  ASSERT_TRUE(PlatformMakeDirectory(LedgerOf(board)));
  const struct {
    const char* program;
    int status;
  } cases[] = {{"mailsort", 1}, {"meshcalc", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    const ProgramResult result = board.Run(c.program);
    EXPECT_EQ(result.status, c.status) << result.output;
    // (The board's configuration spells its directories with a double "/".)
    std::string root;
    for (const char ch : board.root) root += ch == '.' ? std::string("\\.") : std::string(1, ch);
    const std::regex line(std::string(c.program) + ": the run ledger " + root +
                          "/?log/netmail-runs\\.jsonl cannot be written\n");
    EXPECT_TRUE(std::regex_search(result.output, line)) << result.output;
  }
  EXPECT_FALSE(PathExists(board.net + "LOCAL.NET")) << "mailsort did its work";
  EXPECT_TRUE(PathExists(board.net + "BBSDATA.NET")) << "meshcalc did its work";
}

}  // namespace
}  // namespace mailsort_e2e
