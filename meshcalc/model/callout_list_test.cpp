/*
 * Checks ParseCalloutNet's defaults and every token kind with its edge cases. It also checks that
 * ReadCalloutNet reports a missing file and then reads one written later under a lower-case name.
 */
#include "meshcalc/model/callout_list.h"

#include <cstring>

#include <gtest/gtest.h>

#include "meshcalc/model/model_test_support.h"

namespace {

TEST(CalloutListTest, EntryWithDefaults) {
  const auto entries = ParseCalloutNet("@5\r\n");
  ASSERT_EQ(entries.size(), 1u);
  const CalloutEntry& e = entries[0];
  EXPECT_EQ(e.system, 5);
  EXPECT_EQ(e.flags, 0);
  EXPECT_EQ(e.value_percent, 0);
  EXPECT_EQ(e.value_slash, 0);
  EXPECT_EQ(e.value_bang, 0);
  EXPECT_EQ(e.value_hash, 0);
  // A bare entry still carries 255 in both bracket values.
  EXPECT_EQ(e.value_open, 255);
  EXPECT_EQ(e.value_close, 255);
  EXPECT_STREQ(e.text, "");
}

TEST(CalloutListTest, EveryToken) {
  // Tokens before @7 change nothing. The eight flag characters together give 0xFF, a bare '!'
  // stores 1, "a@b ! %" stays quoted text, and the 23-character text is cut to 19.
  const auto entries = ParseCalloutNet(
      "~ ; \"before\" %9 @7 &-=+~;^ !3 %50 /4 #9 (10 )300 \"Hello\"\r\n"
      "@8 ! \"a@b ! %\"\r\n"
      "~\r\n"
      "@9 \"12345678901234567890123\" %2");
  ASSERT_EQ(entries.size(), 3u);
  const CalloutEntry& a = entries[0];
  EXPECT_EQ(a.system, 7);
  EXPECT_EQ(a.flags, 0xFF);
  EXPECT_EQ(a.value_bang, 3);
  EXPECT_EQ(a.value_percent, 50);
  EXPECT_EQ(a.value_slash, 4);
  EXPECT_EQ(a.value_hash, 9);
  EXPECT_EQ(a.value_open, 10);
  EXPECT_EQ(a.value_close, 300 % 256);
  EXPECT_STREQ(a.text, "Hello");
  const CalloutEntry& b = entries[1];
  EXPECT_EQ(b.flags, kCalloutBang | kCalloutTilde);  // '~' on the next line applies to @8
  EXPECT_EQ(b.value_bang, 1);
  EXPECT_EQ(b.value_percent, 0);
  EXPECT_STREQ(b.text, "a@b ! %");
  EXPECT_STREQ(entries[2].text, "1234567890123456789");
  EXPECT_EQ(entries[2].value_percent, 2);
}

TEST(CalloutListTest, MissingFileLeavesNoTable) {
  model_testing::ScratchNetwork net;
  NetworkModel model;
  model.directory = net.dir;
  ReadCalloutNet(&model);
  EXPECT_FALSE(model.has_callout_table);
  // The lower-case file name is still found by ReadCalloutNet.
  net.Write("callout.net", "@3 ;\r\n@4\r\n");
  ReadCalloutNet(&model);
  EXPECT_TRUE(model.has_callout_table);
  ASSERT_EQ(model.callout_table.size(), 2u);
  EXPECT_EQ(model.callout_table[0].flags, kCalloutSemicolon);
}

}  // namespace
