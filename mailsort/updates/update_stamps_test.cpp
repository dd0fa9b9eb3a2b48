#include "mailsort/updates/update_stamps.h"

#include "common/byte_order.h"
#include "mailsort/core/mailsort_state.h"
#include "mailsort/records/status_record.h"
#include "mailsort/updates/updates_test_support.h"

namespace {

using UpdateStampsTest = UpdatesTest;

TEST_F(UpdateStampsTest, ReadFileStampTakesTheNumberAfterALeadingTilde) {
  struct Case {
    const char* content;  // nullptr: no file
    uint32_t stamp;
  };
  const std::string far = "~" + std::string(40, ' ') + "9";
  const std::string cut = "~" + std::string(36, ' ') + "12345";
  const Case cases[] = {
      {nullptr, 0},
      {"", 0},
      {"~800\r\n@5 *1\r\n", 800},
      {"~  42x", 42},
      {"@5 ~800\r\n", 0},                          // a tilde later is no stamp
      {"~-3\r\n", 0xFFFFFFFDu},                    // kept as the 32-bit value
      {far.c_str(), 0},    // digits past byte 40
      {cut.c_str(), 123},  // cut at byte 40
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content == nullptr ? "missing" : c.content);
    PlatformDelete(Net("BBSLIST.NET"));
    if (c.content != nullptr) WriteNet("BBSLIST.NET", c.content);
    EXPECT_EQ(ReadFileStamp(Net("BBSLIST.NET")), c.stamp);
  }
}

TEST_F(UpdateStampsTest, IsOutdatedComparesSignedStamps) {
  struct Case {
    const char* stored;  // nullptr: no file
    const char* body;
    bool outdated;
  } cases[] = {
      {"~800\r\n", "~700\r\n@1", true},
      {"~800\r\n", "~800\r\n@1", false},  // equal stamps pass
      {"~800\r\n", "~801\r\n@1", false},
      {"~800\r\n", "@1 *555", true},      // no stamp: never current
      {nullptr, "@1 *555", true},          // not even without a stored file
      {nullptr, "~0\r\n", false},
      {nullptr, "~-1\r\n", true},          // below a missing file's 0
      {"@1 *555\r\n", "~5\r\n", false},    // stored file without a stamp
      {"~3000000000\r\n", "~5\r\n", false},  // the stored stamp is negative as signed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stored == nullptr ? "missing" : c.stored) + " / " + c.body);
    PlatformDelete(Net("CONNECT.NET"));
    if (c.stored != nullptr) WriteNet("CONNECT.NET", c.stored);
    EXPECT_EQ(IsOutdated(Net("CONNECT.NET"), c.body), c.outdated);
  }
}

TEST_F(UpdateStampsTest, StampReachesStatusDatAtOnceOnlyWithSeveralInstances) {
  StoreUpdateStamp(kStatusSystemListStamp, 800);
  EXPECT_EQ(StatusU32(kStatusSystemListStamp), 800u);
  EXPECT_EQ(GetU32(reinterpret_cast<const uint8_t*>(ReadData("STATUS.DAT").data()) + 112), 0u);

  CurrentMailsort().multi_instance = true;
  StoreUpdateStamp(kStatusConnectListStamp, 900);
  const std::string disk = ReadData("STATUS.DAT");
  EXPECT_EQ(GetU32(reinterpret_cast<const uint8_t*>(disk.data()) + 108), 900u);
  CurrentMailsort().multi_instance = false;
}

}  // namespace
