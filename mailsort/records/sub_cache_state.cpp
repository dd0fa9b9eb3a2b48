/*
 * One process-wide sub index cache state, made on first use as kCurrent.
 */
#include "mailsort/records/sub_cache_state.h"

SubCacheState& SubIndexCacheState() {
  static SubCacheState state = SubCacheState::kCurrent;
  return state;
}
