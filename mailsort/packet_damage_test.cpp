// One damaged header in a packet of intact e-mails: the first pass repairs
// the packet so that at most the damaged message and the one before it are
// lost, whatever the damage and whatever this system's number (which stands
// in every header and, read with the bytes before it, can look like a main
// type).
#include <random>

#include "common/file_routines.h"
#include "mailsort/frame_test_support.h"
#include "mailsort/local_packet.h"

namespace {

using testing_support::BuildPacket;
using testing_support::PacketMessage;
using testing_support::ParsePacket;
using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;

// With 3 system numbers, 6 kinds of damage and 50 positions, the test runs 900 cases.
constexpr int kMessages = 50;

// An e-mail as a board sends it: title, sender and date lines, text.
PacketMessage Email(uint16_t this_system, int n, std::mt19937* rng) {
  static const char* const kWords[] = {"mail", "board", "tonight", "net", "sysop",
                                       "file", "the",   "of",      "and", "call"};
  // The title ends in a NUL, followed by a sender line and a date line, each ending in CRLF.
  std::string body = "Title " + std::to_string(n) + '\0' + "SENDER #" +
                     std::to_string(n) + " @77\r\n" + "Sun Dec 13 2026\r\n";
  // Each body has 5 to 204 words, so message lengths vary and the headers fall at different
  // offsets.
  const int words = 5 + static_cast<int>((*rng)() % 200);
  for (int w = 0; w < words; ++w) body += std::string(kWords[(*rng)() % 10]) + " ";
  body += "\r\nend of mail " + std::to_string(n) + "\r\n";
  PacketMessage m;
  m.header.to_system = this_system;
  m.header.to_user = static_cast<uint16_t>(1 + n % 7);
  // from_system is 2 to 501 and both user numbers are at most 300, so the header is within the
  // limits IsHeaderValid checks.
  m.header.from_system = static_cast<uint16_t>(2 + (*rng)() % 500);
  m.header.from_user = static_cast<uint16_t>(1 + (*rng)() % 300);
  m.header.main_type = 2;
  // The timestamp differs for every e-mail; together with the body it identifies the e-mail after
  // the repair.
  m.header.timestamp = 1700000000u + static_cast<uint32_t>(n);
  m.header.length = static_cast<uint32_t>(body.size());
  m.body = body;
  return m;
}

enum class Damage { kRandom, kZeros, kOnes, kHugeLength, kCutShort, kInserted };

const char* DamageName(Damage d) {
  switch (d) {
    case Damage::kRandom: return "random bytes";
    case Damage::kZeros: return "zeros";
    case Damage::kOnes: return "0xFF";
    case Damage::kHugeLength: return "length 0xFFFFFFFF";
    case Damage::kCutShort: return "cut-short header";
    case Damage::kInserted: return "bytes inserted";
  }
  return "";
}

// Damages the header that starts at `at`.
void DamageHeader(std::string* bytes, size_t at, Damage damage, std::mt19937* rng) {
  switch (damage) {
    case Damage::kRandom:
      // The test treats a header as 24 bytes; each kind of damage works within that span.
      for (size_t i = at; i < at + 24; ++i) (*bytes)[i] = static_cast<char>((*rng)());
      break;
    case Damage::kZeros:
      bytes->replace(at, 24, std::string(24, '\0'));
      break;
    case Damage::kOnes:
      bytes->replace(at, 24, std::string(24, '\xFF'));
      break;
    case Damage::kHugeLength:
      // Sets the four bytes at offset 18, which the test treats as the length field, to 0xFF.
      bytes->replace(at + 18, 4, std::string(4, '\xFF'));
      break;
    case Damage::kCutShort:
      // Two separate draws, each from 1 to 23, set where the cut starts (header byte 1 to 23) and
      // how many bytes go. A cut can therefore run on into the body.
      bytes->erase(at + 24 - (1 + (*rng)() % 23), 1 + (*rng)() % 23);
      break;
    case Damage::kInserted: {
      std::string inserted(1 + (*rng)() % 40, '\0');
      for (char& c : inserted) c = static_cast<char>((*rng)());
      // Inserts 1 to 40 random bytes at a header offset from 0 to 23.
      bytes->insert(at + (*rng)() % 24, inserted);
      break;
    }
  }
}

class PacketDamageTest : public FrameTest {};

TEST_F(PacketDamageTest, OneDamagedHeaderCostsAtMostItsMessageAndTheOneBefore) {
  // A fixed seed makes every case repeat exactly.
  std::mt19937 rng(4242);
  int cases = 0;
  for (uint16_t this_system : {1, 40, 300}) {
    CurrentRun().this_system = this_system;
    for (Damage damage : {Damage::kRandom, Damage::kZeros, Damage::kOnes, Damage::kHugeLength,
                          Damage::kCutShort, Damage::kInserted}) {
      for (int k = 1; k <= kMessages; ++k) {  // the damaged message, counted from 1
        std::vector<PacketMessage> emails;
        std::vector<size_t> starts;
        std::string bytes;
        for (int n = 1; n <= kMessages; ++n) {
          emails.push_back(Email(this_system, n, &rng));
          // The offset is recorded before the message is appended, so starts[k - 1] is where
          // e-mail k's header begins.
          starts.push_back(bytes.size());
          bytes += BuildPacket({emails.back()});
        }
        DamageHeader(&bytes, starts[k - 1], damage, &rng);
        const std::string path = dir_ + "LOCAL.NET";
        WriteWholeFile(path, bytes);
        const int handle = ShareOpen(path);
        DispatchState state;
        const FirstPassResult result = FirstPass(handle, &state);
        CloseFile(handle);
        // The first pass may leave these files behind. They are removed so one case's files do not
        // carry into the next.
        PlatformDelete(dir_ + "NETDAT0.LOG");
        PlatformDelete(dir_ + "LOCAL.BAD");
        ++cases;

        const std::string where = std::string(DamageName(damage)) + " at message " +
                                  std::to_string(k) + ", system " +
                                  std::to_string(this_system);
        EXPECT_TRUE(result.ended_exactly) << where;
        bool well_formed = false;
        const std::vector<PacketMessage> after = ParsePacket(ReadWholeFile(path), &well_formed);
        EXPECT_TRUE(well_formed) << where;
        // Every e-mail but k - 1 and k must still be there, whole, in order.
        size_t next = 0;
        std::vector<int> lost;
        for (int n = 1; n <= kMessages; ++n) {
          const PacketMessage& want = emails[n - 1];
          // Each search starts after the last match, so order is checked. A lost e-mail does not
          // advance next, so later e-mails are still found. For example, with k = 10, e-mails 9
          // and 10 go missing and e-mail 11 matches.
          size_t at = next;
          // A match needs main type 2 and the same timestamp and body, so repair filler cannot
          // count as an e-mail.
          while (at < after.size() && !(after[at].header.main_type == 2 &&
                                        after[at].header.timestamp == want.header.timestamp &&
                                        after[at].body == want.body)) {
            ++at;
          }
          if (at == after.size()) {
            lost.push_back(n);
          } else {
            next = at + 1;
          }
        }
        for (int n : lost) {
          // For k = 1, only e-mail 1 may be lost, since there is no e-mail 0.
          EXPECT_TRUE(n == k || n == k - 1) << where << ": e-mail " << n << " lost ("
                                            << lost.size() << " lost)";
        }
      }
    }
  }
  EXPECT_EQ(cases, 3 * 6 * kMessages);
}

}  // namespace
