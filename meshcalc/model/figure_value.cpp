#include "meshcalc/model/figure_value.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Powers of ten that a double holds exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr uint64_t kExactMantissa = uint64_t{1} << 53;

}  // namespace

size_t FigureLength(const char* text, size_t length) {
  size_t end = 0;
  while (end < length && IsDigit(text[end])) ++end;
  if (end < length && text[end] == '.') {
    ++end;
    while (end < length && IsDigit(text[end])) ++end;
  }
  return end;
}

float FigureValueByStrtod(const char* text, size_t length) {
  const size_t figure = FigureLength(text, length);
  if (figure == 0) return 0.0f;
  const std::string copy(text, figure);
  return static_cast<float>(std::strtod(copy.c_str(), nullptr));
}

float FigureValue(const char* text, size_t length) {
  // All digits as one integer m and the number of them after the point f,
  // trailing zeros of the fraction dropped: the figure is m / 10^f. When m
  // and 10^f are both exact doubles, their quotient is the correctly
  // rounded double, which is what strtod returns. Any figure with more
  // digits than that goes to strtod.
  size_t i = 0;
  uint64_t m = 0;
  while (i < length && IsDigit(text[i])) {
    m = m * 10u + static_cast<uint64_t>(text[i++] - '0');
    if (m >= kExactMantissa) return FigureValueByStrtod(text, length);
  }
  uint64_t kept = m;  // m up to the last non-zero digit of the fraction
  size_t kept_fraction = 0;
  if (i < length && text[i] == '.') {
    size_t fraction = 0;
    for (++i; i < length && IsDigit(text[i]); ++i) {
      const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
      m = m * 10u + digit;
      ++fraction;
      if (m >= kExactMantissa) return FigureValueByStrtod(text, length);
      if (digit != 0) {
        kept = m;
        kept_fraction = fraction;
      }
    }
  }
  if (kept_fraction >= sizeof kExactPowers / sizeof kExactPowers[0]) {
    return FigureValueByStrtod(text, length);
  }
  return static_cast<float>(static_cast<double>(kept) / kExactPowers[kept_fraction]);
}
