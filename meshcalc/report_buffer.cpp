#include "meshcalc/report_buffer.h"

#include <new>

#include "common/log_console.h"

ReportBuffer AllocateReportBuffer() {
  ReportBuffer buffer;
  for (uint32_t size = kReportBufferSize; size > 1024; size -= 1024) {
    buffer.data.reset(new (std::nothrow) char[size]);
    if (buffer.data != nullptr) {
      buffer.limit = size;
      break;
    }
  }
  RequireMemory(buffer.data != nullptr);
  return buffer;
}
