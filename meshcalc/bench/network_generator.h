// Generates the list files of a random network for the benchmark and for
// tests that compare the reference algorithms with the fast ones: system list
// parts (with bbslist.0), CONNECT.NET or CONNECT part files, and
// CALLOUT.NET. The same options and seed always give the same files.
#ifndef NETMAIL_MESHCALC_BENCH_NETWORK_GENERATOR_H_
#define NETMAIL_MESHCALC_BENCH_NETWORK_GENERATOR_H_

#include <cstdint>
#include <string>

// Distinct system numbers the generator can hand out; larger networks list
// some systems more than once.
inline constexpr int kDistinctSystems = 60000;

struct NetworkShape {
  int systems = 30000;          // records of the system list
  int parts = 20;               // system list parts BBSLIST.1 .. BBSLIST.<parts>
  int connections = 8;          // connections per system
  int callouts = 20;            // systems in CALLOUT.NET
  bool group_mode = false;      // ":AG" index and CONNECT part files
  int duplicates = 0;           // systems listed again in BBSLIST.NET
  int deltas = 0;               // parts that get a delta file
  bool hex_names = false;       // odd parts named BBSLIST.Ann / CONNECT.Ann
  uint32_t seed = 1;
};

// Writes the network into directory (with trailing separator) and returns
// this system's number.
uint16_t GenerateNetwork(const std::string& directory, const NetworkShape& shape);

#endif  // NETMAIL_MESHCALC_BENCH_NETWORK_GENERATOR_H_
