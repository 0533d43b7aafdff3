// Random bytes as a picture file on a card read through the image toolkit
// as a JPEG, a JPEG 2000 or a tiled picture (the unit's load buffer and
// tile caches) into a small RGB565 image: every reader must clip, refuse
// or fit, never write past the image or the buffers.
//
// Input: the first byte picks the type, the source rectangle and the copy
// method; the rest is the file.
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "fuzz_base.h"
#include "terrain/iit_cache.h"
#include "terrain/iit_image.h"

namespace {

void vSetUp(void) {
  static bool s_done = false;
  if (s_done) return;
  s_done = true;
  static std::vector<U8> load(IIT_LOAD_BUFFER_BYTES);
  static std::vector<U8> caches[IIT_CACHE_COUNT];
  static U8* pointers[IIT_CACHE_COUNT];
  for (int i = 0; i < IIT_CACHE_COUNT; i++) {
    caches[i].resize((size_t)IIT_u64CacheBytes(IIT_CACHE_TILE_SIZES[i], IIT_CACHE_TILE_COUNTS[i]));
    pointers[i] = caches[i].data();
  }
  iitInitToolkit(load.data(), (U32)load.size(), IIT_CACHE_COUNT, IIT_CACHE_TILE_SIZES, IIT_CACHE_TILE_COUNTS,
                 pointers);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 20)) return 0;
  vSetUp();
  const uint8_t pick = data[0];
  static const char* const kExt[3] = {".jpg", ".jp2", ".tpg"};
  const std::string path = FUZZ_sBaseFolder("iit_read") + "/picture" + kExt[pick % 3];
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  fwrite(data + 1, 1, size - 1, f);
  fclose(f);
  std::vector<U16> pixels(320 * 240);
  ItlImage image = {reinterpret_cast<U8*>(pixels.data()), 320, 240, 2, (U32)(pixels.size() * 2)};
  const ItlRect S = {(pick >> 2) % 5 * 37, 0, (pick & 0x40) ? 2000 : 300, (pick & 0x40) ? 1500 : 200};
  const ItlRect D = {-3, 4, 320, 240};
  iitSetInterpolationMethod(pick >> 7);
  ImageInfo info;
  iitGetImageInfo(path.c_str(), &info);
  iitReadImage(path.c_str(), &image, &S, &D);
  iitForceFileClose();
  return 0;
}
