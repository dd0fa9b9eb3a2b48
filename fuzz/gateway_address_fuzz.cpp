// Gateway addresses against three configured networks: an address either
// fails with nothing set, or names a configured network, a system, and
// exactly one of a user number and a name.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/run_values.h"
#include "fuzz/fuzz_support.h"
#include "mailsort/delivery/gateway_address.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RunValues& run = CurrentRun();
  if (run.networks.size() != 3) {
    run.networks.assign(3, NetworkRecord{});
    run.networks[0].net_name = "NET0";
    run.networks[1].net_name = "OTHERNET";
    run.networks[2].net_name = "A";
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  const GatewayAddress a = ParseGatewayAddress(text);
  if (!a.ok) {
    fuzzing::Check(a.network == -1 && a.system == 0 && a.user == 0 && a.name.empty(),
                   "a failed address sets nothing");
    return 0;
  }
  fuzzing::Check(a.network >= 0 && static_cast<size_t>(a.network) < run.networks.size(),
                 "an address names a configured network");
  fuzzing::Check(a.system != 0, "an address names a system");
  fuzzing::Check((a.user != 0) != !a.name.empty(), "an address names a user or a name");
  fuzzing::Check(a.name.empty() || a.name.back() != ' ', "a name has no trailing blanks");
  return 0;
}
