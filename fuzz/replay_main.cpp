// Runs a harness over files without libFuzzer: every file named, and every
// file of every directory named, once each, in name order. The normal and
// sanitizer builds link the harnesses with this so that ctest replays the
// seeds and the inputs of past findings kept in fuzz/corpus/.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/platform_files.h"
#include "common/testing/installation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string path = argv[i];
    const std::vector<std::string> names = PlatformFindFiles(path, "*");
    if (names.empty()) {
      files.push_back(path);
      continue;
    }
    if (path.back() != '/') path += '/';
    for (const std::string& name : names) files.push_back(path + name);
  }
  for (const std::string& file : files) {
    const std::string bytes = testing_support::ReadWholeFile(file);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  std::printf("%zu inputs replayed\n", files.size());
  return files.empty() ? 1 : 0;
}
