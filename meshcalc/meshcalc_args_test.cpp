/*
 * Feeds argument lists through ParseMeshcalcArgument and checks the defaults and the values that
 * later arguments set.
 */
#include <gtest/gtest.h>

#include "meshcalc/meshcalc_run.h"

namespace {

MeshcalcArgs Parse(std::vector<std::string> arguments) {
  MeshcalcArgs args;
  for (const std::string& a : arguments) ParseMeshcalcArgument(a, &args);
  return args;
}

TEST(MeshcalcArgsTest, EachArgumentByItsFirstCharacter) {
  MeshcalcArgs args = Parse({});
  EXPECT_FALSE(args.quiet);
  EXPECT_FALSE(args.send);
  EXPECT_EQ(args.startup.network_argument, -1);
  EXPECT_EQ(args.startup.config_path, "CONFIG.DAT");
  EXPECT_EQ(args.routing_bias, 0.001f);

  // .x leaves the network at -1, and zzz and the empty argument are ignored. y, D and b0.25 set
  // send, quiet and the bias.
  args = Parse({".x", "Dfoo", "b0.25", "zzz", "", "y", "!/etc/CONFIG.DAT"});
  EXPECT_EQ(args.startup.network_argument, -1);
  EXPECT_TRUE(args.quiet);
  EXPECT_TRUE(args.send);
  EXPECT_EQ(args.routing_bias, 0.25f);
  EXPECT_EQ(args.startup.config_path, "/etc/CONFIG.DAT");

  // A bare B sets the bias to 0, and .1 overrides .3.
  args = Parse({".3", "d", "B0.5", "B", "Y", ".1"});
  EXPECT_EQ(args.startup.network_argument, 1);  // later arguments override
  EXPECT_TRUE(args.quiet);
  EXPECT_TRUE(args.send);
  EXPECT_EQ(args.routing_bias, 0.0f);
}

}  // namespace
