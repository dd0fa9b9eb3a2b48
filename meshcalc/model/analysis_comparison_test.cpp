// The whole analysis with the reference algorithms and with the fast ones,
// on random networks (duplicate system numbers, deltas, hex part names,
// both modes): node tables and rewritten files must agree byte for byte.
#include <gtest/gtest.h>

#include "meshcalc/bench/network_generator.h"
#include "meshcalc/model/analysis_driver.h"
#include "meshcalc/model/model_test_support.h"
#include "meshcalc/model/reference/reference_model.h"

namespace {

// What the two runs must share: the encoded node table, each file of the directory as name plus
// contents, and the two mode results.
struct Outcome {
  std::vector<uint8_t> table;
  std::vector<std::string> files;
  uint8_t my_group = 0;
  bool group_mode = false;
};

// Each call builds a fresh scratch network from the same shape and seed, so both runs see the same
// input and differ only in literal, which selects reference::LoadAndAnalyze.
Outcome Analyze(const NetworkShape& shape, bool literal) {
  model_testing::ScratchNetwork net;
  NetworkModel model;
  model.directory = net.dir;
  model.this_system = GenerateNetwork(net.dir, shape);
  if (literal) {
    reference::LoadAndAnalyze(&model);
  } else {
    LoadAndAnalyze(&model);
  }
  Outcome out;
  out.table.resize(model.node_table.size() * kNodeRecordSize);
  for (size_t i = 0; i < model.node_table.size(); ++i) {
    EncodeNodeRecord(model.node_table[i], out.table.data() + i * kNodeRecordSize);
  }
  // Files are read after the analysis, so lists it creates or rewrites are compared too.
  for (const std::string& name : PlatformFindFiles(net.dir, "*")) {
    out.files.push_back(name + "\n" + net.Read(name));
  }
  out.my_group = model.my_group;
  out.group_mode = model.group_mode;
  return out;
}

TEST(AnalysisComparisonTest, FastAnalysisEqualsLiteralAnalysis) {
  // For example, seed 5 gives 150 + 185 = 335 systems, 6 parts, 1 connection, 7 callouts, cost
  // mode, 65 % 60 = 5 duplicates, 2 deltas and hex names.
  for (uint32_t seed = 1; seed <= 24; ++seed) {
    NetworkShape shape;
    shape.systems = 150 + static_cast<int>(seed * 37 % 400);
    shape.parts = 1 + static_cast<int>(seed % 7);
    shape.connections = 1 + static_cast<int>(seed % 5);
    shape.callouts = 2 + static_cast<int>(seed % 9);
    shape.group_mode = seed % 2 == 0;
    shape.duplicates = static_cast<int>(seed * 13 % 60);
    shape.deltas = static_cast<int>(seed % 3);
    shape.hex_names = seed % 4 == 1;
    shape.seed = seed;
    const Outcome fast = Analyze(shape, false);
    const Outcome literal = Analyze(shape, true);
    // Two empty tables would compare equal, so the fast run must produce one.
    ASSERT_FALSE(fast.table.empty());
    EXPECT_EQ(fast.table, literal.table) << "seed " << seed;
    EXPECT_EQ(fast.files, literal.files) << "seed " << seed;
    EXPECT_EQ(fast.my_group, literal.my_group);
    EXPECT_EQ(fast.group_mode, literal.group_mode);
  }
}

}  // namespace
