// Helpers for the tests of meshcalc's outputs: a network directory in a
// temporary directory and a model analyzed from the list files in it.
#ifndef NETMAIL_MESHCALC_OUTPUT_TEST_SUPPORT_H_
#define NETMAIL_MESHCALC_OUTPUT_TEST_SUPPORT_H_

#include <string>

#include "common/log_console.h"
#include "common/platform_files.h"
#include "common/testing/installation.h"
#include "meshcalc/model/analysis_driver.h"
#include "meshcalc/model/network_model.h"

namespace output_testing {

class TempDirectory {
 public:
  TempDirectory() : path(PlatformMakeTempDirectory()) {}
  ~TempDirectory() { PlatformRemoveTree(path); }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  void Write(const std::string& name, const std::string& bytes) const {
    testing_support::WriteWholeFile(path + name, bytes);
  }
  std::string Read(const std::string& name) const {
    return testing_support::ReadWholeFile(path + name);
  }

  std::string path;  // with trailing '/'
};

// Loads and routes the network whose list files lie in directory.
inline NetworkModel AnalyzeNetwork(const std::string& directory, uint16_t this_system) {
  SetQuiet(true);
  NetworkModel model;
  model.directory = directory;
  model.this_system = this_system;
  LoadAndAnalyze(&model);
  return model;
}

}  // namespace output_testing

#endif  // NETMAIL_MESHCALC_OUTPUT_TEST_SUPPORT_H_
