// mailsort killed again and again at random points of a long run of mixed
// mail (e-mail, posts in a block-file sub and an own-file sub, notices,
// returns, refusals) in multi-instance mode, where every counter is written
// as it moves, and started again until LOCAL.NET is gone. A kill may cost
// at most one e-mail delivered twice and one count off per kill; nothing is
// lost, no post is stored twice, and no record names a text that is not
// there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>

#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/platform_clock.h"
#include "common/platform_files.h"
#include "common/platform_process.h"
#include "mailsort/testing/delivery_fixture.h"
#include "mailsort/delivery/email_delivery.h"
#include "mailsort/records/status_record.h"
#include "mailsort/tests/mailsort_e2e_support.h"

namespace mailsort_e2e {
namespace {

constexpr int kMessages = 20000;
constexpr int kKills = 50;
constexpr uint16_t kUsers = 100;
constexpr size_t kWaitingMail = 423;  // u8 in the user record
constexpr uint16_t kUnknownUser = 500;

// Message i's kind by i % 20: 14 e-mails, 3 posts, a notice, a return and
// a refusal in every 20. Each sender is one of a kind, so that no run of
// e-mail counts as too much mail.
enum class Kind { kMail, kPost, kNotice, kReturn, kRefusal };
Kind KindOf(int i) {
  const int k = i % 20;
  return k < 14 ? Kind::kMail : k < 17 ? Kind::kPost : k == 17 ? Kind::kNotice
                                                   : k == 18 ? Kind::kReturn : Kind::kRefusal;
}
uint16_t MailUser(int i) { return static_cast<uint16_t>(1 + (i * 7) % kUsers); }
std::string Title(int i) { return "T" + std::to_string(i); }
std::string MailText(int i) { return "Text of message " + std::to_string(i); }
const char* PostArea(int i) { return i % 2 == 0 ? "GEN" : "OWN"; }

class KillMixedE2eTest : public DeliveryTest {
 protected:
  void SetUp() override {
    MakeBoard(1, kUsers);
    WriteSubsTable({{"General", "GEN", 0, 5000, 2, 0}, {"Own files", "OWN", 0, 5000, 1, 0}});
    PlatformMakeDirectory(board->text_dir + "OWN");
    WriteWholeFile(Data("SUBS.XTR"), "!0\r\n$NET1 100 1\r\n!1\r\n$NET1 101 1\r\n");
    WriteWholeFile(board->NetDir(0) + "N100.NET", "5\r\n7\r\n9\r\n1\r\n");
    WriteWholeFile(board->NetDir(0) + "N101.NET", "5\r\n1\r\n");
    std::vector<PacketMessage> messages;
    for (int i = 0; i < kMessages; ++i) {
      const uint16_t sender = static_cast<uint16_t>(i + 1);
      PacketMessage m;
      switch (KindOf(i)) {
        case Kind::kMail:
          m = MakeMessage(2, 0, MailBody(Title(i), "S", MailText(i)), MailUser(i), 40, sender);
          break;
        case Kind::kPost:
          m = MakeMessage(3, i % 2 == 0 ? 100 : 101, MailBody(Title(i), "S", MailText(i)), 0, 5,
                          4);
          m.header.timestamp = 900000000u + static_cast<uint32_t>(i);
          break;
        case Kind::kNotice:
          m = MakeMessage(15, 0, Title(i) + std::string(1, '\0'), MailUser(i), 40, sender);
          break;
        case Kind::kReturn:
          m = MakeMessage(2, 0, MailBody(Title(i), "S", MailText(i)), kUnknownUser, 40, sender);
          break;
        case Kind::kRefusal:
          m = MakeMessage(4, 0, "", 1, 40, sender);
          break;
      }
      messages.push_back(m);
    }
    WriteLocalNet(*board, BuildPacket(messages));
  }

  // E-mails in EMAIL.DAT so far (records are 100 bytes).
  int64_t MailRecords() const {
    const int handle = OpenShared(Data("EMAIL.DAT"));
    const int64_t length = handle >= 1 ? PlatformLength(handle) : 0;
    CloseFile(handle);
    return length / 100;
  }

  std::string OwnText(const HeaderRecord& r) const {
    return ReadWholeFile(board->text_dir + "OWN/" + Format("%x", r.locator.text_ref));
  }
};

TEST_F(KillMixedE2eTest, FiftyKillsLoseNothingAndCostAtMostOnePerKill) {
  ChildOptions options;
  options.working_directory = board->root;
  options.unset_environment = {"VARN_NET", "VARN_NODE"};
  options.set_environment = {"VARN_INSTANCE=1"};
  options.output_path = board->root + "console.txt";
  const std::string packet = LocalNetPath(*board);
  const int mails = kMessages / 20 * 14;
  std::mt19937 random(2026);
  int kills = 0;
  int runs = 0;
  for (; PathExists(packet) && runs < kKills + 20; ++runs) {
    const int pid = StartChild(testing_support::BinaryPath("mailsort"),
                               {"mailsort", "!" + board->config_path}, options);
    ASSERT_GT(pid, 0);
    if (kills < kKills) {
      if (random() % 5 == 0) {
        // Early: in the start-up, the first pass or the first messages.
        SleepMilliseconds(static_cast<int>(random() % 30));
      } else {
        // After a random share of the e-mail still to come, so that the
        // kills spread over the whole run.
        const int64_t start = MailRecords();
        const int64_t left = mails - start;
        const int64_t step = 1 + static_cast<int64_t>(random() % static_cast<uint32_t>(
                                                          std::max<int64_t>(1, left / (kKills - kills + 1))));
        for (int waited = 0; MailRecords() < start + step && waited < 60000; ++waited) {
          SleepMilliseconds(1);
        }
      }
      KillChild(pid);
    }
    const int status = WaitChild(pid);
    if (status == 128 + 9) {
      ++kills;
    } else {
      EXPECT_EQ(status, 0) << ReadWholeFile(board->root + "console.txt");
    }
  }
  ASSERT_FALSE(PathExists(packet)) << runs << " runs";
  EXPECT_EQ(kills, kKills) << "the run ended before every kill was made";
  std::printf("%d runs, %d kills\n", runs, kills);

  // E-mail: every one there, at most one twice per kill, each record's text
  // whole; the counts off by at most one per kill from the records.
  std::map<std::string, int> mail_seen;
  std::map<uint16_t, int> per_user;
  int to_sysop = 0, others = 0;
  for (const HeaderRecord& r : EmailIndex()) {
    if (r.destination_user == 0) continue;
    ++mail_seen[r.title];
    ++per_user[r.destination_user];
    (r.destination_user == 1 ? to_sysop : others)++;
    const int i = std::stoi(r.title.substr(1));
    ASSERT_EQ(KindOf(i), Kind::kMail) << r.title;
    EXPECT_EQ(r.destination_user, MailUser(i)) << r.title;
    EXPECT_EQ(StoredText(r.locator), "S\r\nSat Jul 01 08:56:43 1995\r\n" + MailText(i) + "\x1A")
        << r.title;
  }
  int doubles = 0;
  for (int i = 0; i < kMessages; ++i) {
    if (KindOf(i) != Kind::kMail) continue;
    const int times = mail_seen[Title(i)];
    EXPECT_GE(times, 1) << Title(i) << " lost";
    if (times > 1) doubles += times - 1;
  }
  EXPECT_LE(doubles, kills);
  int waiting_off = 0;
  for (uint16_t user = 1; user <= kUsers; ++user) {
    waiting_off += std::abs(UserRecord(user)[kWaitingMail] - (per_user[user] & 0xFF));
  }
  EXPECT_LE(waiting_off, kills) << "waiting-mail counts";
  const int count_off = std::abs(StatusFieldOnDisk(kStatusMailCount) - others) +
                        std::abs(StatusFieldOnDisk(kStatusFeedbackCount) - to_sysop);
  EXPECT_LE(count_off, kills) << "mail and feedback counts";
  std::printf("e-mails twice: %d, waiting-mail counts off: %d, mail counters off: %d\n", doubles,
              waiting_off, count_off);

  // Posts: each exactly once, its text whole.
  std::map<std::string, int> post_seen;
  int posts = 0;
  for (const char* area : {"GEN", "OWN"}) {
    for (const HeaderRecord& r : SubPosts(area)) {
      ++post_seen[r.title];
      ++posts;
      const int i = std::stoi(r.title.substr(1));
      EXPECT_EQ(PostArea(i), std::string(area)) << r.title;
      const std::string text = r.locator.storage_type == 1 ? OwnText(r) : StoredText(r.locator, area);
      EXPECT_EQ(text, "S\r\nSat Jul 01 08:56:43 1995\r\n" + MailText(i) + "\x1A") << r.title;
    }
  }
  for (int i = 0; i < kMessages; ++i) {
    if (KindOf(i) == Kind::kPost) {
      EXPECT_EQ(post_seen[Title(i)], 1) << Title(i);
    }
  }
  EXPECT_LE(std::abs(StatusFieldOnDisk(kStatusPostCount) - posts), kills) << "post count";

  // Notices, returns and refusals: each at least once.
  std::map<std::string, int> notices;
  const std::string smw = ReadData("SMW.DAT");
  for (size_t p = 0; p + kNoticeRecordSize <= smw.size(); p += kNoticeRecordSize) {
    ++notices[std::string(smw.c_str() + p)];
  }
  std::map<int, int> returned;  // by the sender they go back to
  for (const std::string& name : PlatformFindFiles(board->NetDir(0), "P1-2*")) {
    for (const PacketMessage& m : ParsePacket(ReadWholeFile(board->NetDir(0) + name))) {
      if (m.header.main_type == 2 && m.header.to_system == 40) ++returned[m.header.to_user - 1];
    }
  }
  std::map<int, int> refused;
  for (const std::string& line : LogBody(*board)) {
    unsigned from_user = 0;
    if (std::sscanf(line.c_str(), "4 Unknown message type 4/0 to #1 from #%u @40", &from_user) ==
        1) {
      ++refused[static_cast<int>(from_user) - 1];
    }
  }
  for (int i = 0; i < kMessages; ++i) {
    if (KindOf(i) == Kind::kNotice) {
      EXPECT_GE(notices[Title(i)], 1) << Title(i);
    } else if (KindOf(i) == Kind::kReturn) {
      EXPECT_GE(returned[i], 1) << Title(i);
    } else if (KindOf(i) == Kind::kRefusal) {
      EXPECT_GE(refused[i], 1) << i;
    }
  }
}

}  // namespace
}  // namespace mailsort_e2e
