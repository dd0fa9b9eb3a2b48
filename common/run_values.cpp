/*
 * Holds the process's single RunValues, created on first use and returned by reference, so every
 * caller shares it and can change it.
 */
#include "common/run_values.h"

RunValues& CurrentRun() {
  static RunValues values;
  return values;
}
