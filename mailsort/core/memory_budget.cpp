#include "mailsort/core/memory_budget.h"

namespace {

uint64_t g_limit = kDefaultBufferLimit;

}  // namespace

bool CanHold(uint64_t bytes) { return bytes <= g_limit; }

void SetBufferLimitForTesting(uint64_t bytes) { g_limit = bytes; }
