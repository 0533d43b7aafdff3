// Stand-in for the terrain library's tile release: records, nothing more.
#include "terrain/dam_tiles.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace {

std::mutex s_lock;
std::deque<S32> s_released;
// Bounded: a unit that never reads the record keeps only the latest.
constexpr size_t MAX_RECORDED = 256;

}  // namespace

void ReleaseTile(S32 tile) {
  std::lock_guard<std::mutex> hold(s_lock);
  if (s_released.size() == MAX_RECORDED) s_released.pop_front();
  s_released.push_back(tile);
}

U32 DAM_u32TakeReleasedTiles(S32* out, U32 max) {
  std::lock_guard<std::mutex> hold(s_lock);
  U32 n = 0;
  while (n < max && !s_released.empty()) {
    out[n++] = s_released.front();
    s_released.pop_front();
  }
  return n;
}
