// Sets up a board installation whose first network is a generated network
// (the benchmark's shape: parts, 8 connections per system, 20 callout
// systems, cost mode), so that the whole meshcalc program can be timed on
// it, and writes the graph that meshcalc routes over as a plain edge list
// for other route finders:
//
//   source <this system>
//   <from> <to> <cost + routing bias>     one line per link
//
// A link is one connection of the last CONNECT.NET entry of a listed
// system to a listed system other than this one, as the relaxation walks
// it; its weight is the link cost plus the bias of one hop.
//
//   meshcalc_bench_install --root DIR/ [--systems N] [--seed N]
//
// Prints the configuration path; meshcalc runs with "!<path>" and D.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/log_console.h"
#include "common/testing/installation.h"
#include "meshcalc/bench/network_generator.h"
#include "meshcalc/model/analysis_driver.h"
#include "meshcalc/model/model_lookups.h"

namespace {

std::string EdgeList(NetworkModel* model) {
  std::string out = Format("source %u\n", model->this_system);
  std::vector<bool> done(65536, false);
  for (const NodeRecord& r : model->node_table) {
    if (done[r.system]) continue;
    done[r.system] = true;
    const int32_t e = FindConnectIndex(model, r.system);
    if (e < 0) continue;
    const ConnectEntry& entry = model->connect_table[e];
    for (size_t k = 0; k < entry.neighbors.size(); ++k) {
      const uint16_t to = entry.neighbors[k];
      if (FindNodeIndex(model, to) < 0 || to == model->this_system) continue;
      out += Format("%u %u %.9g\n", r.system, to,
                    static_cast<double>(entry.costs[k]) + model->routing_bias);
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  NetworkShape shape;
  std::string root;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--systems") == 0 && i + 1 < argc) shape.systems = std::atoi(argv[++i]);
    if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
      shape.seed = static_cast<uint32_t>(std::atoi(argv[++i]));
    }
    if (std::strcmp(argv[i], "--root") == 0 && i + 1 < argc) root = argv[++i];
  }
  if (root.empty() || root.back() != '/') {
    std::fprintf(stderr, "usage: meshcalc_bench_install --root DIR/ [--systems N] [--seed N]\n");
    return 2;
  }
  SetQuiet(true);
  testing_support::Installation install(1, 2, 1, root);
  const std::string net_dir = install.NetDir(0);
  const uint16_t me = GenerateNetwork(net_dir, shape);
  install.networks[0].net_system = me;
  install.WriteNetworks();

  NetworkModel model;
  model.directory = net_dir;
  model.this_system = me;
  LoadAndAnalyze(&model);
  testing_support::WriteWholeFile(root + "graph.txt", EdgeList(&model));
  std::printf("%s\n", install.config_path.c_str());
  return 0;
}
