#include "common/posix_door.h"

#include <malloc.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int64_t PosixDoor::NowSeconds() { return static_cast<int64_t>(::time(nullptr)); }

LocalTime PosixDoor::ToLocalTime(int64_t seconds) {
  const time_t t = static_cast<time_t>(seconds);
  struct tm tm_value;
  ::localtime_r(&t, &tm_value);
  LocalTime out;
  out.year = tm_value.tm_year + 1900;
  out.month = tm_value.tm_mon + 1;
  out.day = tm_value.tm_mday;
  out.hour = tm_value.tm_hour;
  out.minute = tm_value.tm_min;
  out.second = tm_value.tm_sec;
  out.weekday = tm_value.tm_wday;
  out.utc_offset_seconds = static_cast<int>(tm_value.tm_gmtoff);
  return out;
}

LocalTime PosixDoor::LocalNow() {
  struct timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  LocalTime out = ToLocalTime(ts.tv_sec);
  out.nanoseconds = ts.tv_nsec;
  return out;
}

void PosixDoor::SleepMilliseconds(int milliseconds) {
  struct timespec ts;
  ts.tv_sec = milliseconds / 1000;
  ts.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  while (::nanosleep(&ts, &ts) != 0) {
  }
}

int64_t PosixDoor::MonotonicMicroseconds() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

std::optional<std::string> PosixDoor::GetEnvironment(const std::string& name) {
  const char* value = ::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

uint64_t PosixDoor::AvailableMemoryKb() {
  FILE* f = std::fopen("/proc/meminfo", "re");
  if (f == nullptr) return 0;
  char line[256];
  uint64_t kb = 0;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    unsigned long long value = 0;
    if (std::sscanf(line, "MemAvailable: %llu kB", &value) == 1) {
      kb = value;
      break;
    }
  }
  std::fclose(f);
  return kb;
}

void PosixDoor::PrepareLargeHeap(size_t bytes) {
  constexpr uintptr_t kHugePage = 2u << 20;
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TOP_PAD, static_cast<int>(bytes));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * bytes));
  // One allocation makes the heap grow by bytes beyond it; what it grew
  // by is marked (a heap that does not move with sbrk is left as it is).
  uintptr_t before = reinterpret_cast<uintptr_t>(::sbrk(0));
  // The break is first moved to a 2 MB boundary, so that the heap grows by
  // whole huge pages from there on (malloc takes a break moved by another
  // hand as it is; the few bytes skipped are never touched).
  const uintptr_t boundary = (before + kHugePage - 1) & ~(kHugePage - 1);
  if (boundary > before && ::sbrk(static_cast<intptr_t>(boundary - before)) != reinterpret_cast<void*>(-1)) {
    before = boundary;
  }
  void* volatile first = std::malloc(1 << 20);  // volatile: the pair is not elided
  const uintptr_t after = reinterpret_cast<uintptr_t>(::sbrk(0));
  const uintptr_t start = (before + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = after & ~(kHugePage - 1);
  if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  std::free(first);
}

bool PosixDoor::StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

