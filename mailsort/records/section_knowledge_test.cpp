// What the process keeps of block files between opens must never change an
// allocation: stores and deletes with the knowledge kept are compared with
// the same operations on a copy of the file whose knowledge is dropped before
// every one, and blocks another program takes between two stores stay its.
#include <random>

#include "common/byte_order.h"
#include "common/file_routines.h"
#include "common/platform_positioned_io.h"
#include "mailsort/records/block_file.h"
#include "mailsort/testing/delivery_fixture.h"
#include "mailsort/records/text_store.h"

namespace {

using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;

class SectionKnowledgeTest : public DeliveryTest {
 protected:
  std::string PathOf(const std::string& area) const { return board->text_dir + area + ".DAT"; }

  struct Stored {
    bool ok = false;
    TextLocator locator;
  };
  static Stored Store(const std::string& area, const std::string& text) {
    Stored stored;
    stored.locator.storage_type = 2;
    stored.ok = StoreText(reinterpret_cast<const uint8_t*>(text.data()),
                          static_cast<uint32_t>(text.size()), &stored.locator, area);
    return stored;
  }

  // Another program marks entries of section k in use (0xFFFF) and fills
  // their blocks with 'X', through its own deny-all handle (a lock this
  // process holds over in a batch is let go for it).
  void TakeBlocks(const std::string& area, uint32_t k, const std::vector<uint16_t>& blocks) const {
    const int handle = ShareOpen(PathOf(area), ShareExtra::kExisting);
    ASSERT_GE(handle, 1);
    const uint8_t in_use[2] = {0xFF, 0xFF};
    const std::string filler(kBlockSize, 'X');
    for (uint16_t b : blocks) {
      ASSERT_EQ(PlatformWriteAt(handle, static_cast<int64_t>(k) * kSectionSize + 2 * b, in_use, 2),
                2);
      ASSERT_EQ(PlatformWriteAt(handle, BlockOffset(k, b), filler.data(), kBlockSize),
                static_cast<int64_t>(kBlockSize));
    }
    CloseFile(handle);
  }

  // A block file of 1 to 4 sections, most entries in use.
  static std::string RandomBlockFile(std::mt19937* random) {
    const uint32_t sections = 1 + (*random)() % 4;
    std::string file;
    for (uint32_t k = 0; k < sections; ++k) {
      const uint32_t free_percent = (*random)() % 3 == 0 ? 1 : (*random)() % 40;
      std::string table(kTableSize, '\0');
      for (uint32_t i = 1; i < kBlocksPerSection; ++i) {
        if ((*random)() % 100 >= free_percent) {
          PutU16(reinterpret_cast<uint8_t*>(&table[2 * i]), 0xFFFF);
        }
      }
      file.resize(static_cast<size_t>(k) * kSectionSize, '\0');
      file += table;
      file.resize(file.size() + ((*random)() % 2048) * kBlockSize, '\0');
    }
    return file;
  }
};

// With lock batches the table and its first free entry come from memory
// between stores; without, the table is read again at every store.
TEST_F(SectionKnowledgeTest, StoresAndDeletesMatchTheUncachedPathOnRandomRuns) {
  for (const int batch_ms : {0, 1000}) {
    SCOPED_TRACE(batch_ms);
    SetLockBatchMilliseconds(batch_ms);
    std::mt19937 random(5150);
    for (int run = 0; run < 4; ++run) {
      const std::string initial = RandomBlockFile(&random);
      WriteWholeFile(PathOf("KNOWN"), initial);
      WriteWholeFile(PathOf("PLAIN"), initial);
      ForgetBlockFile("KNOWN");
      std::vector<TextLocator> live;
      for (int op = 0; op < 150; ++op) {
        const uint32_t kind = random() % 10;
        if (kind < 6) {
          std::string text(1 + (random() % 4 == 0 ? random() % 60000 : random() % 3000), '\0');
          for (char& c : text) c = static_cast<char>('a' + random() % 26);
          const Stored known = Store("KNOWN", text);
          ForgetBlockFile("PLAIN");
          const Stored plain = Store("PLAIN", text);
          ASSERT_EQ(known.ok, plain.ok) << "run " << run << " op " << op;
          ASSERT_EQ(known.locator.text_ref, plain.locator.text_ref)
              << "run " << run << " op " << op;
          if (known.ok && known.locator.text_ref != 0) live.push_back(known.locator);
        } else if (kind < 8 && !live.empty()) {
          const size_t pick = random() % live.size();
          DeleteText(live[pick], "KNOWN");
          ForgetBlockFile("PLAIN");
          DeleteText(live[pick], "PLAIN");
          live.erase(live.begin() + static_cast<std::ptrdiff_t>(pick));
        } else {
          // Another program takes blocks in one of the sections.
          const uint32_t sections =
              static_cast<uint32_t>(ReadWholeFile(PathOf("PLAIN")).size() / kSectionSize + 1);
          const uint32_t k = random() % sections;
          std::vector<uint16_t> blocks;
          for (uint32_t n = random() % 300; n > 0; --n) {
            blocks.push_back(static_cast<uint16_t>(1 + random() % (kBlocksPerSection - 1)));
          }
          TakeBlocks("KNOWN", k, blocks);
          TakeBlocks("PLAIN", k, blocks);
        }
        if (op % 10 == 9) {
          ASSERT_TRUE(ReadWholeFile(PathOf("KNOWN")) == ReadWholeFile(PathOf("PLAIN")))
              << "run " << run << " op " << op;
        }
      }
    }
  }
}

// Section 0 has blocks 10..19 free, section 1 is empty. A first store takes
// 10..13; then another program takes (and frees) blocks between two of our
// stores. With a file system whose times show the write and with one whose
// times do not (the identity taken as unchanged), the next store must leave
// the other program's blocks alone and end where a store without knowledge
// ends.
TEST_F(SectionKnowledgeTest, BlocksAnotherProgramTookAreNeverHandedOut) {
  struct Taken {
    uint32_t section;
    uint16_t block;
  };
  struct Case {
    const char* what;
    std::vector<Taken> taken;
    std::vector<uint16_t> freed;  // in section 0
    bool times_show_it;
    size_t second_length;
    uint32_t expected_ref;
  } cases[] = {
      {"the next free blocks, times moved", {{0, 14}, {0, 15}, {0, 16}, {0, 17}}, {}, true, 1800,
       kBlocksPerSection + 8},
      {"the next free blocks, times still", {{0, 14}, {0, 15}, {0, 16}, {0, 17}}, {}, false, 1800,
       kBlocksPerSection + 8},
      {"one block in the middle, times still", {{0, 15}}, {}, false, 1800, 14},
      {"all of section 0, times still",
       {{0, 14}, {0, 15}, {0, 16}, {0, 17}, {0, 18}, {0, 19}}, {}, false, 1800,
       kBlocksPerSection + 8},
      // Section 0 was too full for 8 blocks; the other program frees four
      // there and takes one of section 1: the change seen in section 1
      // sends the search back to section 0.
      {"frees in a full section, takes in the next, times still", {{1, 20}}, {100, 101, 102, 103},
       false, 4000, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string file(static_cast<size_t>(kSectionSize) + kTableSize, '\0');
    for (uint32_t i = 1; i < kBlocksPerSection; ++i) {
      if (i < 10 || i > 19) PutU16(reinterpret_cast<uint8_t*>(&file[2 * i]), 0xFFFF);
    }
    WriteWholeFile(PathOf("EMAIL"), file);
    ForgetBlockFile("EMAIL");
    const std::string text(1800, 't');
    const Stored first = Store("EMAIL", text);
    ASSERT_TRUE(first.ok);
    ASSERT_EQ(first.locator.text_ref, 10u);
    // Section 1 becomes known: a text too long for section 0 takes its
    // blocks 1..7.
    ASSERT_EQ(Store("EMAIL", std::string(6 * kBlockSize + 1, 's')).locator.text_ref,
              kBlocksPerSection + 1);

    for (const Taken& t : c.taken) TakeBlocks("EMAIL", t.section, {t.block});
    if (!c.freed.empty()) {
      std::string bytes = ReadWholeFile(PathOf("EMAIL"));
      for (uint16_t b : c.freed) PutU16(reinterpret_cast<uint8_t*>(&bytes[2 * b]), 0);
      const int handle = OpenShared(PathOf("EMAIL"), Access::kReadWrite);
      ASSERT_EQ(PlatformWriteAt(handle, 0, bytes.data(), kTableSize),
                static_cast<int64_t>(kTableSize));
      CloseFile(handle);
    }
    if (!c.times_show_it) TrustBlockFileForTesting("EMAIL");
    WriteWholeFile(PathOf("PLAIN"), ReadWholeFile(PathOf("EMAIL")));
    ForgetBlockFile("PLAIN");

    const std::string second_text(c.second_length, 'u');
    const Stored second = Store("EMAIL", second_text);
    const Stored plain = Store("PLAIN", second_text);
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(second.locator.text_ref, c.expected_ref);
    EXPECT_EQ(second.locator.text_ref, plain.locator.text_ref);
    const std::string after = ReadWholeFile(PathOf("EMAIL"));
    for (const Taken& t : c.taken) {
      const size_t table = static_cast<size_t>(t.section) * kSectionSize;
      EXPECT_EQ(GetU16(reinterpret_cast<const uint8_t*>(after.data()) + table + 2 * t.block),
                0xFFFF)
          << t.block;
      EXPECT_EQ(after.substr(static_cast<size_t>(BlockOffset(t.section, t.block)), kBlockSize),
                std::string(kBlockSize, 'X'))
          << t.block;
    }
    EXPECT_EQ(ChainBytes(first.locator).substr(0, text.size()), text);
    EXPECT_TRUE(after == ReadWholeFile(PathOf("PLAIN")));
  }
}

}  // namespace
