/*
 * Provides the block the analysis report is written into, and appends that keep its text below
 * ReportTextLimit. AllocateReportBuffer gets the largest block memory allows. The Append functions
 * add text or NUL bytes only when they fit whole, and ReportText copies the result out with any
 * embedded NULs.
 */
#include "meshcalc/report_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/log_console.h"

ReportBuffer AllocateReportBuffer() {
  ReportBuffer buffer;
  // Smaller blocks are tried before giving up, so a failure must come back
  // here instead of reaching the program's out-of-memory handler.
  const std::new_handler handler = std::set_new_handler(nullptr);
  // The loop stops before reaching 1024, so the smallest block tried is 40000 - 38*1024 = 1088
  // bytes.
  for (uint32_t size = kReportBufferSize; size > 1024; size -= 1024) {
    buffer.data.reset(new (std::nothrow) char[size]);
    if (buffer.data != nullptr) {
      buffer.limit = size;
      break;
    }
  }
  // The saved handler is put back whether or not a block was found.
  std::set_new_handler(handler);
  RequireMemory(buffer.data != nullptr);
  return buffer;
}

ReportBuffer MakeReportBuffer(uint32_t size) {
  ReportBuffer buffer;
  buffer.data.reset(new char[size]());
  buffer.limit = size;
  return buffer;
}

uint32_t ReportTextLimit(const ReportBuffer& buffer) {
  return std::min(buffer.limit, kReportTextLimit);
}

bool AppendReportText(ReportBuffer* buffer, const std::string& text) {
  // The sum is taken in 64 bits so that a very long text cannot wrap it below the limit.
  const uint64_t end = uint64_t{buffer->length} + text.size();
  // end must stay strictly below the limit. With limit 10 and length 4, a 6-byte text is refused
  // and a 5-byte one fits, with its NUL landing in the tenth byte.
  if (end >= ReportTextLimit(*buffer)) return false;
  std::memcpy(buffer->data.get() + buffer->length, text.c_str(), text.size() + 1);
  buffer->length = static_cast<uint32_t>(end);
  return true;
}

void AppendReportNul(ReportBuffer* buffer) {
  // length + 1 must also stay below the limit, which keeps the last byte free, as a text's
  // terminating NUL does.
  if (buffer->length + 1 >= ReportTextLimit(*buffer)) return;
  buffer->data[buffer->length] = '\0';
  ++buffer->length;
}

std::string ReportText(const ReportBuffer& buffer) {
  return std::string(buffer.data.get(), buffer.length);
}
