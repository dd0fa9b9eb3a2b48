// netmap: draws a network from meshcalc's routing database.
//
//   netmap NETWORK-DIRECTORY OUTPUT.svg [TITLE]
//   netmap --dot NETWORK-DIRECTORY OUTPUT.dot [TITLE]
//
// Reads BBSDATA.NET of the network directory (meshcalc writes it) and writes
// the map as SVG, drawn by Graphviz's dot (found on PATH), or as the DOT
// text itself. The database is only read.
#include <cstdio>
#include <string>
#include <vector>

#include "common/file_routines.h"
#include "common/platform_clock.h"
#include "common/platform_files.h"
#include "common/platform_process.h"
#include "common/usage_request.h"
#include "tools/netmap/network_map.h"

namespace {

// Printed for a usage request and on wrong arguments.
const char kUsage[] =
    "netmap: draws a network from meshcalc's routing database (BBSDATA.NET).\n"
    "\n"
    "Usage:\n"
    "  netmap NETWORK-DIRECTORY OUTPUT.svg [TITLE]   SVG drawn by Graphviz (dot)\n"
    "  netmap --dot NETWORK-DIRECTORY OUTPUT.dot [TITLE]   the DOT text only\n"
    "\n"
    "This system is gold, the systems it calls are blue, every other system is\n"
    "joined to the system its mail leaves through, one column per hop count;\n"
    "systems without a route are red, apart. Exit status 2: wrong arguments, no\n"
    "BBSDATA.NET, no dot on PATH, or an output that cannot be written.\n";

// Splits PATH on ':' and returns the first directory that holds the program, checking only that
// the file exists. Empty entries are skipped, so "/a::/b" tries /a/dot and then /b/dot. The `<=`
// lets the last entry be tried, and `start` then passes the size and ends the loop. Returns an
// empty string when PATH is unset or nothing matches.
std::string FindOnPath(const std::string& program) {
  const auto path = GetEnvironment("PATH");
  if (!path) return "";
  size_t start = 0;
  while (start <= path->size()) {
    size_t end = path->find(':', start);
    if (end == std::string::npos) end = path->size();
    if (end > start) {
      const std::string candidate = path->substr(start, end - start) + "/" + program;
      if (PlatformFileExists(candidate)) return candidate;
    }
    start = end + 1;
  }
  return "";
}

// Creates or truncates the file, and succeeds only if every byte was written. A handle below 1 is
// treated as a failed open.
bool WriteFile(const std::string& path, const std::string& text) {
  const int handle = ShareOpen(path, ShareExtra::kCreateTruncate);
  if (handle < 1) return false;
  const bool ok =
      PlatformWrite(handle, text.data(), text.size()) == static_cast<int64_t>(text.size());
  CloseFile(handle);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (AnswerUsageRequest(argc, argv, "netmap", [] { return std::string(kUsage); })) return 0;
  std::vector<std::string> args(argv + 1, argv + argc);
  // --dot is recognized only as the first argument.
  const bool dot_only = !args.empty() && args[0] == "--dot";
  if (dot_only) args.erase(args.begin());
  if (args.size() < 2 || args.size() > 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  SetProgramKind(ProgramKind::kMeshcalc);
  std::string directory = args[0];
  // Adds a trailing slash so that "BBSDATA.NET" can be appended directly.
  if (!directory.empty() && directory.back() != '/') directory += '/';
  const auto database = LoadTextFile(directory + "BBSDATA.NET");
  if (!database) {
    std::fprintf(stderr, "netmap: cannot read %sBBSDATA.NET\n", directory.c_str());
    return 2;
  }
  const std::vector<NodeRecord> nodes = DecodeRoutingDatabase(*database);
  // Without a third argument the title is "network map".
  const std::string title = args.size() == 3 ? args[2] : "network map";
  const std::string dot = NetworkMapDot(nodes, title);
  if (dot_only) {
    if (!WriteFile(args[1], dot)) {
      std::fprintf(stderr, "netmap: cannot write %s\n", args[1].c_str());
      return 2;
    }
    return 0;
  }
  const std::string dot_program = FindOnPath("dot");
  if (dot_program.empty()) {
    std::fprintf(stderr,
                 "netmap: Graphviz's dot is not on PATH (Debian: apt-get install graphviz);\n"
                 "        use --dot to write the DOT text instead\n");
    return 2;
  }
  // The scratch directory holds the DOT input and dot's captured output, and is removed on every
  // path after it is made.
  const std::string work = PlatformMakeTempDirectory();
  const std::string input = work + "map.dot";
  ChildOptions options;
  options.output_path = work + "dot.txt";
  // Status stays -1 when the DOT input cannot be written, so that failure is reported like a
  // failing dot.
  int status = -1;
  if (WriteFile(input, dot)) {
    status = RunChildWithOptions(dot_program, {"dot", "-Tsvg", "-o" + args[1], input}, options);
  }
  if (status != 0) {
    // dot's captured output is added to the error message when it can be read.
    const auto said = LoadTextFile(options.output_path);
    std::fprintf(stderr, "netmap: dot failed (status %d)%s%s\n", status, said ? ": " : "",
                 said ? said->c_str() : "");
  }
  PlatformRemoveTree(work);
  if (status != 0) return 2;
  // Counts every decoded system, including those without a route.
  std::printf("%s: %zu systems\n", args[1].c_str(), nodes.size());
  return 0;
}
