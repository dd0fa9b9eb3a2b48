/*
 * Checks both the listing text and the in-place reorder on a small, unsorted connection table.
 */
#include "meshcalc/connection_listing.h"

#include <gtest/gtest.h>

#include "meshcalc/model/model_test_support.h"

namespace {

model_testing::ConnectLinks Entry(uint16_t system, std::vector<uint16_t> neighbors) {
  model_testing::ConnectLinks e{system, {}};
  // Each cost is half its neighbour's number, so after 5, 30, 30 are sorted the costs must read
  // 2.5, 15, 15.
  for (uint16_t n : neighbors) e.links.push_back({n, n * 0.5f});
  return e;
}

TEST(ConnectionListingTest, BlocksOrderAndContinuationLines) {
  NetworkModel model;
  model_testing::SetConnections(&model, {
      Entry(12, {30, 5, 30}),
      Entry(49, {}),
      Entry(50, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}),
      Entry(7, {70000 % 65536, 1}),
      Entry(120, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
  });
  // 70000 % 65536 is 4464, which sorts after 1. Exactly eleven neighbours still leave an empty
  // continuation line, and a twelfth neighbour goes on a second line.
  const std::string expected =
      "@12     5     30    30   \n"
      "@49    \n"
      "\n"
      "@50     1     2     3     4     5     6     7     8     9     10    11   \n"
      "       \n"
      "\n"
      "@7      1     4464 \n"
      "\n"
      "@120    1     2     3     4     5     6     7     8     9     10    11   \n"
      "        12   \n";
  EXPECT_EQ(FormatConnectionListing(&model), expected);
  // Costs travel with their neighbours.
  const std::span<float> costs = model.connect_table[0].costs;
  EXPECT_EQ(std::vector<float>(costs.begin(), costs.end()), (std::vector<float>{2.5f, 15.0f, 15.0f}));
  // An empty table gives an empty listing.
  EXPECT_TRUE(FormatConnectionListing(&(model = NetworkModel{})).empty());
}

}  // namespace
