/*
 * Holds the shared state of the fuzz harnesses: a scratch directory created on the first
 * ScratchDirectory call, which at that moment also registers the directory's removal at exit and
 * starts capturing console text. WriteScratchFile and RemoveScratchFile build their paths from it,
 * so either may create it. TakeConsoleText drains the capture, and Check aborts on a broken
 * invariant.
 */
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include "common/log_console.h"
#include "common/platform_files.h"
#include "common/testing/installation.h"

namespace fuzzing {
namespace {

std::string* g_directory = nullptr;
std::string g_console;

void RemoveDirectory() {
  if (g_directory != nullptr && !g_directory->empty()) PlatformRemoveTree(*g_directory);
}

}  // namespace

const std::string& ScratchDirectory() {
  if (g_directory == nullptr) {
    // The string is never freed, so it is still valid when RemoveDirectory runs at exit.
    g_directory = new std::string(PlatformMakeTempDirectory());
    // An empty path means the directory could not be made.
    if (g_directory->empty()) {
      std::fprintf(stderr, "fuzz: cannot make a temporary directory\n");
      std::abort();
    }
    std::atexit(RemoveDirectory);
    SetConsoleCapture(&g_console);
  }
  return *g_directory;
}

std::string WriteScratchFile(const std::string& name, const std::string& bytes) {
  const std::string path = ScratchDirectory() + name;
  testing_support::WriteWholeFile(path, bytes);
  return path;
}

void RemoveScratchFile(const std::string& name) {
  const std::string path = ScratchDirectory() + name;
  if (PlatformFileExists(path)) PlatformDelete(path);
}

std::string TakeConsoleText() {
  std::string text;
  // The swap hands over the text and leaves the capture empty for the next input.
  text.swap(g_console);
  return text;
}

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz: check failed: %s\n", what);
  std::abort();
}

}  // namespace fuzzing
