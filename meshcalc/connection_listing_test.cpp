#include "meshcalc/connection_listing.h"

#include <gtest/gtest.h>

namespace {

ConnectEntry Entry(uint16_t system, std::vector<uint16_t> neighbors) {
  ConnectEntry e;
  e.system = system;
  e.neighbors = std::move(neighbors);
  for (uint16_t n : e.neighbors) e.costs.push_back(n * 0.5f);
  return e;
}

TEST(ConnectionListingTest, BlocksOrderAndContinuationLines) {
  NetworkModel model;
  model.connect_table = {
      Entry(12, {30, 5, 30}),
      Entry(49, {}),
      Entry(50, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}),
      Entry(7, {70000 % 65536, 1}),
      Entry(120, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
  };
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
  EXPECT_EQ(model.connect_table[0].costs, (std::vector<float>{2.5f, 15.0f, 15.0f}));
  EXPECT_TRUE(FormatConnectionListing(&(model = NetworkModel{})).empty());
}

}  // namespace
