/*
 * Checks the argument built from the default masks, which settings texts parse, and that
 * HandshakeAnswered accepts only a file answered with the same settings.
 */
#include "mailsort/decoder_handshake.h"

#include <gtest/gtest.h>

namespace {

TEST(DecoderHandshakeTest, ArgumentOfTheDefaults) {
  EXPECT_EQ(HandshakeArgument(HandshakeSettings{}), "!5A38C35A");
}

TEST(DecoderHandshakeTest, SettingsText) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"ABC:Q:1111:2222:3333", true}, {"abc:q:ffff:0:1", true},
      {"AB:Q:1:2:3", false},          {"ABC:QQ:1:2:3", false},
      {"ABC:Q:1:2", false},           {"ABC:Q:1:2:3:4", false},
      {"ABC:Q:12345:2:3", false},     {"ABC:Q:xyz:2:3", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseHandshakeSettings(c.text).has_value(), c.valid) << c.text;
  // Lower-case marker and answer are kept as given, and the hex masks parse in either case.
  const auto s = ParseHandshakeSettings("abc:q:ffff:0:1");
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->marker, "abc");
  EXPECT_EQ(s->answer, 'q');
  EXPECT_EQ(s->offset_mask, 0xFFFF);
  EXPECT_EQ(s->segment_mask, 0);
  EXPECT_EQ(s->answer_mask, 1);
}

TEST(DecoderHandshakeTest, OnlyAnAnswerWithTheSameValuesIsAccepted) {
  const HandshakeSettings ours;
  HandshakeSettings other_mask = ours;
  other_mask.answer_mask = 0x1234;
  HandshakeSettings other_offset = ours;
  other_offset.offset_mask = 0x0001;

  const std::string request = HandshakeRequest(ours);
  EXPECT_EQ(request, std::string("NET\0\xFF\xFF", 6));
  // The untouched request has neither the answer character nor the masked word, so it is refused.
  EXPECT_FALSE(HandshakeAnswered(request, ours)) << "an untouched file is no answer";

  struct Case {
    const HandshakeSettings* decoder;
    bool accepted;
  } cases[] = {{&ours, true}, {&other_mask, false}, {&other_offset, false}};
  for (const Case& c : cases) {
    std::string bytes = request;
    // A different answer mask leaves the wrong word. A different offset mask turns 0x5A38 into
    // 0x5A39, past the six bytes, so nothing is answered.
    AnswerHandshake(HandshakeArgument(ours), *c.decoder, &bytes);
    EXPECT_EQ(HandshakeAnswered(bytes, ours), c.accepted);
  }
  EXPECT_FALSE(HandshakeAnswered("Y", ours)) << "a short file is no answer";
}

}  // namespace
