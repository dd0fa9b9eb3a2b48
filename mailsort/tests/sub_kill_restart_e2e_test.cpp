// Posts stored into full subs by runs of mailsort killed at random points
// and started again until LOCAL.NET is gone: every post is stored once, each
// subscriber gets its copy, and each sub's index stays whole (the last posts
// in order, every record naming a text of its own that is still in use).
//
// NETMAIL_SUB_KILL_POSTS sets the number of posts (default 5000) and
// NETMAIL_SUB_KILL_SEED the seed of the kill times (default: the time).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "common/byte_order.h"
#include "common/install_config.h"
#include "common/platform_clock.h"
#include "common/platform_process.h"
#include "common/sub_board_layout.h"
#include "mailsort/records/block_file.h"
#include "mailsort/testing/delivery_fixture.h"
#include "common/header_record.h"
#include "mailsort/tests/mailsort_e2e_support.h"

namespace mailsort_e2e {
namespace {

// Sub 0 GEN: type 100, at most 5000 posts (each deletion moves half a
// megabyte, so that many kills fall into the moves), subscribers 5, 7, 9 and
// this system. Sub 1 TWO:
// type 200, at most 50 posts, subscribers 5 and 8. Both hosted here, texts in
// block files.
struct SubPlan {
  const char* area;
  uint16_t type;
  uint16_t maximum;
  uint16_t senders[2];
};
constexpr SubPlan kSubs[] = {{"GEN", 100, 5000, {5, 7}}, {"TWO", 200, 50, {5, 8}}};

void MakeBoard(Installation* inst) {
  std::string table;
  for (const SubPlan& plan : kSubs) {
    uint8_t r[kSubBoardRecordSize] = {};
    std::string(plan.area).copy(reinterpret_cast<char*>(r), 40);
    std::string(plan.area).copy(reinterpret_cast<char*>(r) + 41, 11);
    PutU16(r + 55, plan.maximum);
    r[59] = 2;
    table.append(reinterpret_cast<char*>(r), sizeof r);
  }
  WriteWholeFile(inst->data_dir + "SUBS.DAT", table);
  WriteWholeFile(inst->data_dir + "SUBS.XTR", "!0\r\n$NET1 100\r\n!1\r\n$NET1 200\r\n");
  WriteWholeFile(inst->NetDir(0) + "N100.NET", "5\r\n7\r\n9\r\n1\r\n");
  WriteWholeFile(inst->NetDir(0) + "N200.NET", "5\r\n8\r\n");
}

struct Post {
  int sub;
  uint16_t from;
  std::string title;
  std::string text;  // as stored: after the title, with the Ctrl-Z
  PacketMessage message;
};

Post MakePost(int sub, uint16_t from, const std::string& title, uint32_t time) {
  Post p;
  p.sub = sub;
  p.from = from;
  p.title = title;
  const std::string sender = "Poster #4 @" + std::to_string(from);
  const std::string words = "Words of " + title;
  p.message = MakeMessage(5, kSubs[sub].type, MailBody(title, sender, words), 0, from, 4);
  p.message.header.timestamp = time;
  p.text = sender + "\r\nSat Jul 01 08:56:43 1995\r\n" + words + "\x1a";
  return p;
}

int EnvNumber(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

// The posts of a sub's index, in order.
std::vector<HeaderRecord> IndexPosts(const Installation& inst, const char* area,
                                     uint16_t* total) {
  const std::string index = ReadWholeFile(inst.data_dir + area + ".SUB");
  const auto* bytes = reinterpret_cast<const uint8_t*>(index.data());
  *total = index.size() >= 100 ? GetU16(bytes + 85) : 0;
  std::vector<HeaderRecord> posts;
  for (size_t n = 1; n <= *total && (n + 1) * 100 <= index.size(); ++n) {
    posts.push_back(DecodeHeaderRecord(bytes + n * 100, true));
  }
  return posts;
}

// The blocks of a block-file text, and its bytes up to the Ctrl-Z; empty
// when a block of the chain is free or the chain leaves the file.
std::vector<uint32_t> TextBlocks(const std::string& file, const TextLocator& locator,
                                 std::string* text) {
  std::vector<uint32_t> blocks;
  const uint32_t section = locator.text_ref / kBlocksPerSection;
  uint32_t block = locator.text_ref % kBlocksPerSection;
  const size_t table = static_cast<size_t>(section) * kSectionSize;
  text->clear();
  while (block != 0 && block != kLastBlock && blocks.size() < 64) {
    const size_t offset = table + kTableSize + static_cast<size_t>(block) * kBlockSize;
    if (offset + kBlockSize > file.size()) return {};
    const uint16_t next = GetU16(reinterpret_cast<const uint8_t*>(file.data()) + table + 2 * block);
    if (next == 0) return {};  // a free block
    blocks.push_back(section * kBlocksPerSection + block);
    *text += file.substr(offset, kBlockSize);
    block = next;
  }
  const size_t end = text->find('\x1a');
  if (end != std::string::npos) text->resize(end + 1);
  return blocks;
}

// Every message of the network's outbound packets (finished or still
// spooling): well_formed is cleared when one of them does not walk to its end.
std::vector<PacketMessage> SentCopies(const Installation& inst, bool* well_formed) {
  std::vector<PacketMessage> all;
  *well_formed = true;
  for (const auto& entry : std::filesystem::directory_iterator(inst.NetDir(0))) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("P1-2", 0) != 0) continue;
    bool whole = false;
    const std::vector<PacketMessage> messages = ParsePacket(ReadWholeFile(entry.path()), &whole);
    *well_formed = *well_formed && whole;
    all.insert(all.end(), messages.begin(), messages.end());
  }
  return all;
}

// Bytes in the network's outbound packets: grows with every copy sent.
uintmax_t SentBytes(const Installation& inst) {
  uintmax_t bytes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(inst.NetDir(0))) {
    if (entry.path().filename().string().rfind("P1-2", 0) == 0) bytes += entry.file_size();
  }
  return bytes;
}

ChildOptions RunOptions(const Installation& inst) {
  ChildOptions options;
  options.working_directory = inst.root;
  options.unset_environment = {"VARN_NET", "VARN_INSTANCE", "VARN_NODE"};
  options.output_path = inst.root + "run_output.txt";
  return options;
}

TEST(SubKillRestartE2eTest, KilledRunsStoreEveryPostOnceAndSendEveryCopy) {
  const int count = EnvNumber("NETMAIL_SUB_KILL_POSTS", 5000);
  const unsigned seed = static_cast<unsigned>(
      EnvNumber("NETMAIL_SUB_KILL_SEED", static_cast<int>(NowSeconds() & 0x7FFFFFFF)));
  RecordProperty("seed", static_cast<int>(seed));
  std::printf("posts %d, seed %u (NETMAIL_SUB_KILL_SEED)\n", count, seed);
  Installation inst;
  MakeBoard(&inst);

  // Fill both subs to their maximum in one run that is not killed.
  std::vector<PacketMessage> fill;
  for (int s = 0; s < 2; ++s) {
    for (int i = 0; i < kSubs[s].maximum; ++i) {
      fill.push_back(MakePost(s, 5, "Fill " + std::to_string(s) + "." + std::to_string(i),
                              800000000 + static_cast<uint32_t>(s * 1000 + i))
                         .message);
    }
  }
  WriteLocalNet(inst, BuildPacket(fill));
  ASSERT_EQ(RunMailsort(inst).status, 0);
  ASSERT_FALSE(PathExists(LocalNetPath(inst)));
  for (const SubPlan& plan : kSubs) {
    uint16_t total = 0;
    IndexPosts(inst, plan.area, &total);
    ASSERT_EQ(total, plan.maximum) << plan.area;
  }
  for (const auto& entry : std::filesystem::directory_iterator(inst.NetDir(0))) {
    if (entry.path().filename().string().rfind("P1-2", 0) == 0) std::filesystem::remove(entry);
  }

  std::vector<Post> posts;
  std::vector<PacketMessage> messages;
  for (int i = 0; i < count; ++i) {
    const int s = i % 2;
    posts.push_back(MakePost(s, kSubs[s].senders[(i / 2) % 2], "Post " + std::to_string(i),
                             900000000 + static_cast<uint32_t>(i)));
    messages.push_back(posts.back().message);
  }
  WriteLocalNet(inst, BuildPacket(messages));

  // Kill each run after a random time; a run killed before it got anywhere
  // makes the next one wait longer.
  std::mt19937 random(seed);
  int kills = 0;
  int longest = 40;
  uintmax_t sent_bytes = 0;
  for (int round = 0; PathExists(LocalNetPath(inst)) && round < 3000; ++round) {
    const int pid = StartChild(testing_support::BinaryPath("mailsort"),
                               {"mailsort", "!" + inst.config_path}, RunOptions(inst));
    ASSERT_GT(pid, 0);
    SleepMilliseconds(std::uniform_int_distribution<int>(1, longest)(random));
    KillChild(pid);
    const int status = WaitChild(pid);
    if (status == 128 + 9) ++kills;
    ASSERT_TRUE(status == 0 || status == 128 + 9) << status;
    const uintmax_t now_sent = SentBytes(inst);
    if (now_sent == sent_bytes) longest += 10;
    sent_bytes = now_sent;
  }
  if (PathExists(LocalNetPath(inst))) {
    ADD_FAILURE() << "LOCAL.NET still there after 3000 killed runs";
    return;
  }
  std::printf("%d runs killed, the last after up to %d ms\n", kills, longest);
  EXPECT_GT(kills, 0);

  // The log holds nothing but the refusals of posts stored before a kill
  // and met again (at most one a run).
  int duplicates = 0;
  for (const std::string& line : LogBody(inst)) {
    if (line.rfind("9 Duplicate post from #4 @", 0) == 0) {
      ++duplicates;
    } else {
      ADD_FAILURE() << line;
    }
  }
  EXPECT_LE(duplicates, kills);

  // Each sub holds its last `maximum` posts in the order they came, each
  // naming a text of its own, in use and holding that post's text.
  const std::string sub_names[] = {kSubs[0].area, kSubs[1].area};
  for (int s = 0; s < 2; ++s) {
    SCOPED_TRACE(sub_names[s]);
    std::vector<const Post*> sent;
    for (const Post& p : posts) {
      if (p.sub == s) sent.push_back(&p);
    }
    const size_t keep = std::min<size_t>(kSubs[s].maximum, sent.size());
    uint16_t total = 0;
    const std::vector<HeaderRecord> stored = IndexPosts(inst, kSubs[s].area, &total);
    ASSERT_EQ(stored.size(), total) << "post_total beyond the records written";
    ASSERT_EQ(stored.size(), kSubs[s].maximum);
    const size_t fill_left = kSubs[s].maximum - keep;
    for (size_t i = 0; i < fill_left; ++i) {
      EXPECT_EQ(stored[i].title.rfind("Fill ", 0), 0u) << i;
    }
    const std::string blocks_file = ReadWholeFile(inst.text_dir + kSubs[s].area + ".DAT");
    std::set<uint32_t> blocks_seen;
    for (size_t i = 0; i < keep; ++i) {
      const HeaderRecord& r = stored[fill_left + i];
      const Post& want = *sent[sent.size() - keep + i];
      ASSERT_EQ(r.title, want.title) << "record " << fill_left + i + 1;
      EXPECT_EQ(r.from_system, want.from);
      std::string text;
      const std::vector<uint32_t> blocks = TextBlocks(blocks_file, r.locator, &text);
      EXPECT_FALSE(blocks.empty()) << r.title << ": its text was freed";
      EXPECT_EQ(text, want.text) << r.title;
      for (const uint32_t b : blocks) {
        EXPECT_TRUE(blocks_seen.insert(b).second) << r.title << " shares block " << b;
      }
    }
    EXPECT_FALSE(PathExists(inst.data_dir + kSubs[s].area + ".SUB.DEL"));
  }

  // Every subscriber but the sender and this system got each post at least
  // once.
  bool well_formed = false;
  const std::vector<PacketMessage> copies = SentCopies(inst, &well_formed);
  EXPECT_TRUE(well_formed);
  std::map<std::string, std::set<uint16_t>> reached;
  for (const PacketMessage& m : copies) {
    const std::string title = m.body.c_str();
    for (const uint16_t to : m.list) reached[title].insert(to);
  }
  const std::set<uint16_t> lists[] = {{5, 7, 9}, {5, 8}};
  int missing = 0;
  for (const Post& p : posts) {
    std::set<uint16_t> want = lists[p.sub];
    want.erase(p.from);
    if (reached[p.title] != want) ++missing;
    EXPECT_EQ(reached[p.title], want) << p.title;
    if (missing > 5) break;
  }
}

}  // namespace
}  // namespace mailsort_e2e
