// The figure reader against strtod: the same single-precision value, bit
// for bit, for every kind of figure text.
#include "meshcalc/model/figure_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace {

uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

void ExpectSameValue(const std::string& text) {
  const float fast = FigureValue(text.data(), text.size());
  const float reference = FigureValueByStrtod(text.data(), text.size());
  ASSERT_EQ(Bits(fast), Bits(reference)) << '"' << text << '"';
}

TEST(FigureValueTest, FixedTexts) {
  const struct {
    const char* text;
    size_t length;
    float value;
  } cases[] = {
      {"", 0, 0.0f},         {".", 1, 0.0f},          {"0", 1, 0.0f},
      {"0.85", 4, 0.85f},    {"2", 1, 2.0f},          {"1.", 2, 1.0f},
      {".5", 2, 0.5f},       {"007.250", 7, 7.25f},   {"1.2.3", 3, 1.2f},
      {"3=", 1, 3.0f},       {"12 7", 2, 12.0f},      {"0.1x", 3, 0.1f},
      {"16777217", 8, 16777216.0f},                   // between two floats: to even
      {"0.000000000000000000000000000000000000000000001", 47, 1e-45f},  // smallest
  };
  for (const auto& c : cases) {
    const size_t length = std::strlen(c.text);
    EXPECT_EQ(FigureLength(c.text, length), c.length) << c.text;
    EXPECT_EQ(Bits(FigureValue(c.text, length)), Bits(c.value)) << c.text;
    ExpectSameValue(c.text);
  }
}

// Texts of random digits: short and long, leading and trailing zeros,
// lone points, fractions beyond the exact powers of ten, integers beyond
// 2^53 and beyond the float range.
TEST(FigureValueTest, RandomTextsMatchStrtod) {
  std::mt19937 random(20261213);
  auto digits = [&](int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += static_cast<char>('0' + random() % 10);
    return s;
  };
  for (int n = 0; n < 400000; ++n) {
    const int shape = static_cast<int>(random() % 6);
    std::string text;
    if (shape == 0) {  // the usual: a few digits
      text = digits(1 + random() % 3) + "." + digits(random() % 4);
    } else if (shape == 1) {  // many digits on both sides
      text = digits(random() % 25) + (random() % 4 ? "." : "") + digits(random() % 30);
    } else if (shape == 2) {  // leading and trailing zeros
      text = std::string(random() % 20, '0') + digits(1 + random() % 8) + "." +
             digits(random() % 8) + std::string(random() % 25, '0');
    } else if (shape == 3) {  // up to 17 significant digits, any point
      text = digits(1 + random() % 17);
      text.insert(random() % (text.size() + 1), ".");
    } else if (shape == 4) {  // huge and tiny
      text = random() % 2 ? digits(30 + random() % 20) : "0." + std::string(random() % 50, '0') + digits(1 + random() % 12);
    } else {  // integers near 2^53 and 2^24
      const uint64_t base = random() % 2 ? (uint64_t{1} << 53) : (uint64_t{1} << 24);
      text = std::to_string(base - 50 + random() % 100);
    }
    ExpectSameValue(text);
  }
}

// Figures close to the midpoint between two neighbouring floats, where a
// double's rounding decides the float: the midpoints themselves written
// exactly, and written to 15, 16 and 17 significant digits.
TEST(FigureValueTest, MidpointsBetweenFloatsMatchStrtod) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> magnitude(-20.0f, 20.0f);
  char buffer[512];
  for (int n = 0; n < 60000; ++n) {
    const float f = std::exp2(magnitude(random)) * (1.0f + static_cast<float>(random() % 1000) / 1000.0f);
    const double mid = (static_cast<double>(f) +
                        static_cast<double>(std::nextafter(f, 1e30f))) / 2.0;
    std::snprintf(buffer, sizeof buffer, "%.60f", mid);
    ExpectSameValue(buffer);
    for (int precision : {15, 16, 17}) {
      std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, mid);
      // Written without exponent: shift the point by hand.
      std::string mantissa(buffer, std::strchr(buffer, 'e') - buffer);
      const int exponent = std::atoi(std::strchr(buffer, 'e') + 1);
      mantissa.erase(1, 1);  // the digits alone
      std::string text;
      if (exponent < 0) {
        text = "0." + std::string(-exponent - 1, '0') + mantissa;
      } else if (exponent + 1 < static_cast<int>(mantissa.size())) {
        text = mantissa.substr(0, exponent + 1) + "." + mantissa.substr(exponent + 1);
      } else {
        text = mantissa + std::string(exponent + 1 - mantissa.size(), '0');
      }
      ExpectSameValue(text);
    }
  }
}

}  // namespace
