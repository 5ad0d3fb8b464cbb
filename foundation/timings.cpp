/*
 * Returns one function-local Timings, created on first call and shared by every caller.
 */
#include "foundation/timings.h"

Timings& GlobalTimings() {
  static Timings timings;
  return timings;
}
