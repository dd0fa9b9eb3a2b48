// The figure of a CONNECT.NET connection ("0.85", "2", "1.", ".5"): digits
// with an optional fraction, rounded to single precision the way the C
// library's strtod followed by a conversion to float rounds it (first to
// the nearest double, then that double to the nearest float).
#ifndef NETMAIL_MESHCALC_MODEL_FIGURE_VALUE_H_
#define NETMAIL_MESHCALC_MODEL_FIGURE_VALUE_H_

#include <cstddef>

// Length of the figure at text[0..length): its digits, then a point and
// the digits after it when there is a point.
size_t FigureLength(const char* text, size_t length);

// float(strtod(figure)) of the figure text[0..length) as FigureLength
// delimits it; 0 for an empty figure or a lone point. Computed without
// strtod when the digits fit the double's mantissa, through strtod
// otherwise.
float FigureValue(const char* text, size_t length);

// The same through strtod alone: the reference the fast reading is tested
// against, and the reading of the reference analysis.
float FigureValueByStrtod(const char* text, size_t length);

#endif  // NETMAIL_MESHCALC_MODEL_FIGURE_VALUE_H_
