// The buffer the analysis report is built in.
#ifndef NETMAIL_MESHCALC_REPORT_BUFFER_H_
#define NETMAIL_MESHCALC_REPORT_BUFFER_H_

#include <cstdint>
#include <memory>

inline constexpr uint32_t kReportBufferSize = 40000;

struct ReportBuffer {
  std::unique_ptr<char[]> data;
  uint32_t limit = 0;   // size of the block obtained: the report's limit
  uint32_t length = 0;  // bytes of report text so far
};

// Tries blocks of 40000, 38976, ... 1088 bytes (1024 less after each
// failure) and returns the first one obtained. When none can be had, stops
// the program through RequireMemory.
ReportBuffer AllocateReportBuffer();

#endif  // NETMAIL_MESHCALC_REPORT_BUFFER_H_
