#include "meshcalc/report_buffer.h"

#include <new>

#include "common/log_console.h"

ReportBuffer AllocateReportBuffer() {
  ReportBuffer buffer;
  // Smaller blocks are tried before giving up, so a failure must come back
  // here instead of reaching the program's out-of-memory handler.
  const std::new_handler handler = std::set_new_handler(nullptr);
  for (uint32_t size = kReportBufferSize; size > 1024; size -= 1024) {
    buffer.data.reset(new (std::nothrow) char[size]);
    if (buffer.data != nullptr) {
      buffer.limit = size;
      break;
    }
  }
  std::set_new_handler(handler);
  RequireMemory(buffer.data != nullptr);
  return buffer;
}
