#include "common/message_types.h"

#include <gtest/gtest.h>

namespace {

// Refusal texts and the post handlers take exactly the three post types; a
// type next to one of them must not pass for a post.
TEST(MessageTypesTest, OnlyTheThreePostTypesArePosts) {
  int posts = 0;
  for (uint32_t type = 0; type <= 0xFFFF; ++type) {
    if (IsPostMainType(static_cast<uint16_t>(type))) ++posts;
  }
  EXPECT_EQ(posts, 3);
  for (const uint16_t type : {3, 5, 26}) EXPECT_TRUE(IsPostMainType(type)) << type;
  for (const uint16_t type : {2, 4, 6, 25, 27, 0xFFFF}) EXPECT_FALSE(IsPostMainType(type)) << type;
}

}  // namespace
