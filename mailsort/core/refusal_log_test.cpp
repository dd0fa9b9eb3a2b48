#include "mailsort/core/refusal_log.h"

#include <gtest/gtest.h>

namespace {

TEST(RefusalTextTest, EveryCodeAndVariant) {
  NetMessageHeader h;
  h.to_user = 12;
  h.from_user = 5;
  h.from_system = 10;
  // The minor type and method show up as the "/4" of the type texts and the "de2" of codes 2 and
  // 3; to_user is used only by codes 1, 4 and 9.
  h.minor_type = 4;
  h.method = 2;
  struct Case {
    uint16_t main_type;
    int code;
    const char* text;
    const char* expected;
  } cases[] = {
      {3, 1, "GAMES", "1 Unknown sub type GAMES from @10\r\n"},
      {2, 1, "", "1 Unknown user #12 from #5 @10\r\n"},
      {7, 1, "JOE", "1 Unknown user 'JOE' from #5 @10\r\n"},
      {9, 1, "", "1 ??\r\n"},
      {2, 2, "", "2 Couldn't run de2 for type 2/4 from #5 @10\r\n"},
      {1, 3, "", "3 Bad method de2 for type 1/4 from #5 @10\r\n"},
      {40, 4, "", "4 Unknown message type 40/4 to #12 from #5 @10\r\n"},
      {8, 5, "", "5 Unwanted LINKTOOL message type 4 from #5 @10\r\n"},
      {6, 5, "", "5 Unwanted external type 4 from #5 @10\r\n"},
      {27, 5, "", "5 Unwanted new external type 4 from #5 @10\r\n"},
      {11, 6, "", "6 Outdated net update type 11/4 from #5 @10\r\n"},
      {26, 7, "GAMES", "7 Disallowed system @10 posting on sub type GAMES\r\n"},
      {2, 8, "", "8 Out of memory for type 2/4 from #5 @10\r\n"},
      {5, 9, "GAMES", "9 Duplicate post from #5 @10 (type GAMES); deleted\r\n"},
      {2, 9, "", "9 Too much mail from #5 @10; deleted (to #12)\r\n"},
      {26, 10, "GAMES", "10 Killed type 26/GAMES from #5 @10\r\n"},
      {2, 10, "", "10 Killed type 2/4 from #5 @10\r\n"},
      {2, 11, "", "11 ??\r\n"},
      {2, 0, "", "0 ??\r\n"},
  };
  for (const Case& c : cases) {
    h.main_type = c.main_type;
    EXPECT_EQ(RefusalText(h, c.code, c.text), c.expected);
  }
}

}  // namespace
