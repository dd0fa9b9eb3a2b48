// The buffer the analysis report is built in.
#ifndef NETMAIL_MESHCALC_REPORT_BUFFER_H_
#define NETMAIL_MESHCALC_REPORT_BUFFER_H_

#include <cstdint>
#include <memory>
#include <string>

inline constexpr uint32_t kReportBufferSize = 40000;

// The report travels as one e-mail body, which with its closing 0x1A may be
// no longer than the longest body a writer of new messages produces
// (kMaxSentBody, 32755): mailsort takes a longer one for damage and drops
// it. The text is therefore kept below this many bytes whatever the size of
// the block, leaving room for the 0x1A.
inline constexpr uint32_t kReportTextLimit = 32755;

struct ReportBuffer {
  std::unique_ptr<char[]> data;
  uint32_t limit = 0;   // size of the block obtained: the report's limit
  uint32_t length = 0;  // bytes of report text so far
};

// Tries blocks of 40000, 38976, ... 1088 bytes (1024 less after each
// failure) and returns the first one obtained. When none can be had, stops
// the program through RequireMemory.
ReportBuffer AllocateReportBuffer();

// A buffer of exactly size bytes (for tests and tools).
ReportBuffer MakeReportBuffer(uint32_t size);

// The bound that texts must stay below: the block size, but never more than
// kReportTextLimit.
uint32_t ReportTextLimit(const ReportBuffer& buffer);

// Appends text (with its terminating NUL, which is not counted) when
// length plus the text's length stays below ReportTextLimit; otherwise drops
// the text whole and changes nothing. Returns true when it was appended.
bool AppendReportText(ReportBuffer* buffer, const std::string& text);

// Counts one NUL byte into the text (the end of the title). Dropped, like a
// text, when it would not leave room below ReportTextLimit.
void AppendReportNul(ReportBuffer* buffer);

// The report text so far, NUL bytes included.
std::string ReportText(const ReportBuffer& buffer);

#endif  // NETMAIL_MESHCALC_REPORT_BUFFER_H_
