/*
 * Cuts the sub type text off a body: strnlen stops at a NUL or after seven bytes, and the offset
 * skips one byte past that.
 */
#include "mailsort/core/sub_type_text.h"

#include <cstring>

namespace {
constexpr size_t kSubTypeTextMax = 7;
}  // namespace

std::string TakeSubTypeText(const std::string& body, size_t* rest_offset) {
  const size_t n = strnlen(body.c_str(), kSubTypeTextMax);
  *rest_offset = n + 1;
  return body.substr(0, n);
}
