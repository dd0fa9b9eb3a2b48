// End-to-end runs of the packet tool on real files: listing and checking a
// sound and a damaged packet (without changing them), JSON that parses, a
// packet made from a description that mailsort takes and delivers, and the
// copy of what a repair skipped.
#include <gtest/gtest.h>

#include "common/log_console.h"
#include "common/platform_clock.h"
#include "common/platform_files.h"
#include "common/platform_process.h"
#include "mailsort/testing/delivery_fixture.h"
#include "mailsort/records/text_store.h"
#include "mailsort/tests/mailsort_e2e_support.h"

namespace {

using testing_support::BuildPacket;
using testing_support::MakeMessage;
using testing_support::PacketMessage;
using testing_support::ProgramResult;
using testing_support::ReadWholeFile;
using testing_support::RunBinary;
using testing_support::WriteWholeFile;

// python3 from PATH, or "" when there is none.
std::string FindPython() {
  // Splits PATH at each colon and returns the first directory holding python3; empty entries are
  // passed over, e.g. "/a::/b" tries /a/python3 then /b/python3.
  const auto path = GetEnvironment("PATH");
  if (!path) return "";
  size_t start = 0;
  // The <= bound lets the last entry, which has no colon after it, be tried; after it start passes
  // the size and the loop ends.
  while (start <= path->size()) {
    size_t end = path->find(':', start);
    if (end == std::string::npos) end = path->size();
    const std::string candidate = path->substr(start, end - start) + "/python3";
    if (end > start && PlatformFileExists(candidate)) return candidate;
    start = end + 1;
  }
  return "";
}

// Adds helpers over the delivery fixture's board: running the tool, the path of net directory 0's
// LOCAL.NET, running python3 on tool output, and building a damaged packet.
class NetpktTest : public DeliveryTest {
 protected:
  ProgramResult Netpkt(const std::vector<std::string>& args) {
    return RunBinary("netpkt", args, board->root);
  }
  std::string Local() const { return board->NetDir(0) + "LOCAL.NET"; }

  // Runs a python3 script on text written to a file; returns what it
  // prints. Skips the test when python3 is not installed.
  std::string Python(const std::string& script, const std::string& input) {
    // The text "no python3" is returned before anything is written, and callers skip on it;
    // otherwise the result is the exit status, a colon and the script's output, e.g. "0:2 1 True".
    const std::string python = FindPython();
    if (python.empty()) return "no python3";
    WriteWholeFile(board->root + "input.json", input);
    ChildOptions options;
    options.output_path = board->root + "python.txt";
    const int status = RunChildWithOptions(
        python, {"python3", "-c", script, board->root + "input.json"}, options);
    return Format("%d:", status) + ReadWholeFile(options.output_path);
  }

  // A packet of a post (which mailsort leaves in LOCAL.NET for now, so the
  // repaired file stays to be compared), a message that the damage takes,
  // 50 bytes of damage, and a short message.
  std::string Damaged(std::string* lost_and_damage, uint64_t* repair_offset) {
    // The kept post is a 24-byte header and 4 body bytes, so repair_offset is 28; lost is 24 + 12
    // bytes and the damage 50, so lost_and_damage is 86 bytes.
    const std::string head = BuildPacket({MakeMessage(3, 1, "kept", 0, 7, 9)});
    const std::string lost = BuildPacket({MakeMessage(4, 0, "the lost one", 1, 2, 5)});
    const std::string damage(50, '\xF3');
    *lost_and_damage = lost + damage;
    *repair_offset = head.size();
    return head + lost + damage + BuildPacket({MakeMessage(15, 0, "after the damage", 2, 40, 3)});
  }
};

// Offsets follow from 24-byte headers: 24 + 20 puts the processed message at 44, 44 + 24 + 4 the
// odd one at 72, and 72 + 24 + 3 gives the 99 bytes.
TEST_F(NetpktTest, ListsAndChecksASoundPacketWithoutChangingIt) {
  PacketMessage processed = MakeMessage(2, 0, std::string("Old\0", 4), 2, 40, 3);
  // A main type of 0xFFFF is what mailsort skips as processed or filler, as the listing's skip
  // line shows.
  processed.header.main_type = 0xFFFF;
  const std::string packet = BuildPacket(
      {MakeMessage(2, 0, std::string("Hello\0CAROL #4 @20\r\n", 20), 2, 20, 4), processed,
       MakeMessage(30, 0, "odd", 1, 2, 1)});
  WriteWholeFile(Local(), packet);

  const ProgramResult check = Netpkt({"check", Local()});
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_EQ(check.output, Local() + ": sound; mailsort would not repair it\n");

  const ProgramResult list = Netpkt({"list", Local()});
  EXPECT_EQ(list.status, 0) << list.output;
  EXPECT_EQ(list.output.rfind("@0       e-mail by number (2/0)  take\n"
                              "         to #2 @1  from #4 @20  list 0  length 20  method 0  ",
                              0),
            0u)
      << list.output;
  EXPECT_NE(list.output.find("         \"Hello\\0CAROL #4 @20\\r\\n\"\n"), std::string::npos);
  EXPECT_NE(list.output.find("@44      processed or filler (65535/0)  skip: processed or filler\n"),
            std::string::npos)
      << list.output;
  EXPECT_NE(list.output.find("@72      unknown type (30/0)  refuse 4: unknown message type\n"),
            std::string::npos)
      << list.output;
  EXPECT_NE(list.output.find(": 99 bytes; mailsort would take 1, refuse 1, skip 1; 0 repairs\n"),
            std::string::npos)
      << list.output;
  EXPECT_EQ(ReadWholeFile(Local()), packet);
  // The tool runs with mailsort's program kind yet writes no log file.
  EXPECT_FALSE(testing_support::PathExists(board->log_dir + "NETDAT0.LOG"));
}

TEST_F(NetpktTest, CheckOfADamagedPacketAgreesWithMailsortAndChangesNothing) {
  std::string covered;
  uint64_t at = 0;
  const std::string packet = Damaged(&covered, &at);
  WriteWholeFile(Local(), packet);

  const ProgramResult check = Netpkt({"check", Local()});
  EXPECT_EQ(check.status, 1) << check.output;
  // With the numbers from Damaged, the filler at 28 steps over 86 - 24 = 62 bytes, and mailsort
  // reports its recovery 24 bytes on, at 52.
  const std::string where = Format("@%-7llu REPAIR: a filler replaces the header here and steps "
                                   "over %zu bytes;\n",
                                   static_cast<unsigned long long>(at), covered.size() - 24);
  EXPECT_NE(check.output.find(where), std::string::npos) << check.output;
  const std::string console = Format("  Attempting recovery @%llu...  Success (skipped %zu bytes)\n",
                                     static_cast<unsigned long long>(at + 24), covered.size() - 24);
  const std::string log = Format("! Recovered local net packet by skipping %zu bytes.\r\n",
                                 covered.size() - 24);
  // The log line is compared without its final CR LF and with a LF added, since check drops the
  // CRs from the log it prints.
  EXPECT_NE(check.output.find("mailsort would print:\n" + console + "and log:\n" +
                              log.substr(0, log.size() - 2) + "\n"),
            std::string::npos)
      << check.output;
  EXPECT_EQ(ReadWholeFile(Local()), packet);

  const ProgramResult list = Netpkt({"list", Local()});
  // list returns 0 even for a damaged packet; only check reports damage in its status.
  EXPECT_EQ(list.status, 0);
  EXPECT_NE(list.output.find(where), std::string::npos) << list.output;
  // The short message after the damage is taken, so the total of 2 is it and the kept post; the
  // filler is not counted.
  EXPECT_NE(list.output.find("short message (15/0)  take\n"), std::string::npos) << list.output;
  EXPECT_NE(list.output.find("mailsort would take 2, refuse 0, skip 0; 1 repair\n"),
            std::string::npos)
      << list.output;
  EXPECT_EQ(ReadWholeFile(Local()), packet);

  // The real run repairs the packet the same way and keeps what it skipped.
  const ProgramResult run = mailsort_e2e::RunMailsort(*board);
  // The real run must print the same recovery line the trial predicted and log the same line, CR
  // LF included.
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find(console), std::string::npos) << run.output;
  EXPECT_NE(board->LogText().find(log), std::string::npos);
  const ProgramResult bad = Netpkt({"bad", board->NetDir(0) + "LOCAL.BAD"});
  EXPECT_EQ(bad.status, 0) << bad.output;
  // LOCAL.BAD holds one record at the repair offset keeping all 86 covered bytes, whose first 24
  // read as the lost message's header (type 4, length 12).
  EXPECT_EQ(bad.output.find(Format("repair at offset %llu on ", static_cast<unsigned long long>(at))),
            0u)
      << bad.output;
  EXPECT_NE(bad.output.find(Format(": %zu bytes kept\n"
                                   "  replaced header: unknown type (4/0) to #1 @1 from #5 @2 "
                                   "length 12\n"
                                   "  \"",
                                   covered.size())),
            std::string::npos)
      << bad.output;
  // The listing shows the damage bytes in escaped form right after the lost body.
  EXPECT_NE(bad.output.find("the lost one\\xF3\\xF3"), std::string::npos) << bad.output;
  EXPECT_NE(bad.output.find("LOCAL.BAD: 1 record\n"), std::string::npos) << bad.output;
}

TEST_F(NetpktTest, JsonOutputParsesAndCarriesTheBytes) {
  std::string covered;
  uint64_t at = 0;
  const std::string packet = Damaged(&covered, &at);
  WriteWholeFile(Local(), packet);
  // The script prints one line per message, repair or record, turning JSON strings back into bytes
  // through Latin-1 and showing them in hex, so any byte the tool encodes wrongly changes the
  // line.
  const std::string decode =
      "import json,sys\n"
      "d=json.load(open(sys.argv[1]))\n"
      "if 'messages' in d:\n"
      "  for m in d['messages']:\n"
      "    if 'repair' in m: print('R', m['offset'], m['repair']['covered'].encode('latin-1').hex())\n"
      "    else: print('M', m['offset'], m['main_type'], m['mailsort'], m['body'].encode('latin-1').hex())\n"
      "  print(d['take'], d['repairs'], d['ends_exactly'])\n"
      "if 'verdict' in d:\n"
      "  print(d['verdict'], [r['offset'] for r in d['repairs']], d['log'].encode('latin-1').hex())\n"
      "if 'records' in d:\n"
      "  for r in d['records']: print('B', r['offset'], r['count'], r['bytes'].encode('latin-1').hex())\n";
  // The same hex form in C++, for the expected lines.
  const auto hex = [](const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) out += Format("%02x", c);
    return out;
  };

  ProgramResult json = Netpkt({"list", "--json", Local()});
  ASSERT_EQ(json.status, 0);
  std::string parsed = Python(decode, json.output);
  // Without python3 the test stops here, after the list run itself has succeeded.
  if (parsed == "no python3") GTEST_SKIP() << "python3 is not installed";
  const std::string tail = packet.substr(at + covered.size());
  // The last message starts at 28 + 86 = 114 and its body is everything after its 24-byte header.
  EXPECT_EQ(parsed, "0:M 0 3 take " + hex("kept") + "\n" +
                        Format("R %llu ", static_cast<unsigned long long>(at)) + hex(covered) +
                        "\n" + Format("M %zu 15 take ", at + covered.size()) +
                        hex(tail.substr(24)) + "\n2 1 True\n")
      << json.output;

  json = Netpkt({"check", "--json", Local()});
  EXPECT_EQ(json.status, 1);
  // check --json keeps the log's CR LF, visible as 0d0a at the end of the hex.
  EXPECT_EQ(Python(decode, json.output),
            Format("0:repair [%llu] ", static_cast<unsigned long long>(at)) +
                hex(Format("! Recovered local net packet by skipping %zu bytes.\r\n",
                           covered.size() - 24)) +
                "\n")
      << json.output;

  mailsort_e2e::RunMailsort(*board);
  // After the real run the copy of skipped bytes holds one record: offset 28, count 86, and
  // exactly the covered bytes.
  json = Netpkt({"bad", "--json", board->NetDir(0) + "LOCAL.BAD"});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(Python(decode, json.output),
            Format("0:B %llu %zu ", static_cast<unsigned long long>(at), covered.size()) +
                hex(covered) + "\n")
      << json.output;
}

TEST_F(NetpktTest, APacketMadeFromADescriptionIsDeliveredByMailsort) {
  WriteWholeFile(board->root + "hello.txt",
                 "# mail for user 2 and a short message for user 3\n"
                 "message\n"
                 "  to_system 1\n  to_user 2\n  from_system 40\n  from_user 3\n"
                 "  main_type 2\n  timestamp 812345678\n"
                 "  title Made by hand\n  sender JOE #3 @40\n"
                 "  date Sat Jul 01 08:56:43 1995\n  text It arrived.\n"
                 "message\n"
                 "  to_system 1\n  to_user 3\n  from_system 40\n  from_user 3\n"
                 "  main_type 15\n  string Your file is ready\n");
  ProgramResult made = Netpkt({"make", board->root + "hello.txt", Local()});
  EXPECT_EQ(made.status, 0) << made.output;
  EXPECT_NE(made.output.find(": 2 messages, "), std::string::npos) << made.output;
  // The made packet must pass check with status 0 before mailsort sees it.
  EXPECT_EQ(Netpkt({"check", Local()}).status, 0);

  // mailsort takes both messages, so LOCAL.NET is gone afterwards; the e-mail's stored text is the
  // sender, date and text lines joined with CR LF and ended by 0x1A.
  const ProgramResult run = mailsort_e2e::RunMailsort(*board);
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(testing_support::PathExists(Local())) << "every message was taken";
  const auto index = EmailIndex();
  ASSERT_EQ(index.size(), 1u);
  EXPECT_EQ(index[0].destination_user, 2);
  EXPECT_EQ(index[0].title, "Made by hand");
  EXPECT_EQ(index[0].from_system, 40);
  EXPECT_EQ(StoredText(index[0].locator),
            "JOE #3 @40\r\nSat Jul 01 08:56:43 1995\r\nIt arrived.\r\n\x1A");
  EXPECT_NE(ReadData("SMW.DAT").find("Your file is ready"), std::string::npos);

  // --append adds to what is there.
  made = Netpkt({"make", "--append", board->root + "hello.txt", Local()});
  // Two appends after mailsort removed the file: the first creates it, the second adds to it,
  // giving 4 well-formed messages.
  made = Netpkt({"make", "--append", board->root + "hello.txt", Local()});
  EXPECT_EQ(made.status, 0);
  bool well_formed = false;
  EXPECT_EQ(testing_support::ParsePacket(ReadWholeFile(Local()), &well_formed).size(), 4u);
  EXPECT_TRUE(well_formed);
}

TEST_F(NetpktTest, WrongArgumentsAndMissingFilesEndWithStatus2) {
  // bad.txt misspells a field on its second line, so make fails while parsing and must not create
  // the packet.
  WriteWholeFile(board->root + "bad.txt", "message\nfrm_user 1\n");
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{}, "Usage:"},
      {{"show", Local()}, "Usage:"},
      {{"list"}, "Usage:"},
      {{"make", "--json", "a", "b"}, "Usage:"},
      {{"list", "--append", "a"}, "Usage:"},
      {{"list", board->root + "none.net"}, "netpkt: cannot read "},
      {{"make", board->root + "bad.txt", Local()}, "bad.txt: line 2: unknown word 'frm_user'"},
  };
  // Every case, from no arguments to a parse error, must end with status 2 and its matching
  // message.
  for (const Case& c : cases) {
    const ProgramResult r = Netpkt(c.args);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
  }
  // The failed make left no LOCAL.NET behind.
  EXPECT_FALSE(testing_support::PathExists(Local()));
  // An explicit help request, unlike no arguments, succeeds and prints the usage from its first
  // line.
  const ProgramResult help = Netpkt({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.output.rfind("netpkt: ", 0), 0u);
}

}  // namespace
