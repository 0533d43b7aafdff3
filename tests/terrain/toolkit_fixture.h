// The image toolkit set up as the unit does it: the 3 MiB load buffer and
// the three tile caches, shut down after each test.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "terrain/iit_cache.h"
#include "terrain/iit_image.h"

namespace image_test {

class ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    load_.assign(IIT_LOAD_BUFFER_BYTES, 0);
    for (int i = 0; i < IIT_CACHE_COUNT; i++) {
      memory_[i].assign((size_t)IIT_u64CacheBytes(IIT_CACHE_TILE_SIZES[i], IIT_CACHE_TILE_COUNTS[i]), 0);
      pointers_[i] = memory_[i].data();
    }
    ASSERT_EQ(iitInitToolkit(load_.data(), (U32)load_.size(), IIT_CACHE_COUNT, IIT_CACHE_TILE_SIZES,
                             IIT_CACHE_TILE_COUNTS, pointers_),
              0);
  }
  void TearDown() override { iitShutdown(); }
  std::vector<U8> load_;
  std::vector<U8> memory_[IIT_CACHE_COUNT];
  U8* pointers_[IIT_CACHE_COUNT];
};

}  // namespace image_test
