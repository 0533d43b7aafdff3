// A screen capture as the storage task writes it (the 800 x 600 frame
// converted a row at a time and deflated into IDAT chunks, then the
// thumbnail) to files in tmpfs, beside the baseline of the same work done
// the plainest way: a copy of the frame and one deflate call, at the same
// level, window and memory level, over the 1,440,600 bytes of its PNG rows.
// The most of deflate's fixed pool the captures used is reported.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/g_buffers.h"
#include "graphics/g_pixel_access.h"
#include "storage/t_mmc.h"

namespace {

constexpr size_t ROW_BYTES = 2401, PNG_BYTES = 600 * ROW_BYTES;

// A frame like a chart with sonar: runs of flat colour broken by noise.
BITMAP* Frame() {
  static BITMAP* s_b = nullptr;
  if (s_b != nullptr) return s_b;
  s_b = G_BUFFERS_pCreateFullScreenBitmap();
  U16* px = g_raster::pu16Pixels(s_b);
  U32 seed = 12345;
  for (int row = 0; row < 600; row++)
    for (int x = 0; x < 800; x++) {
      seed = seed * 1103515245u + 12345u;
      const U16 flat = (U16)(((row / 40) * 0x0841) ^ ((x / 100) * 0x1002));
      px[row * s_b->__u32PixelWidthOfBuffer + x] = x > 500 ? (U16)(flat + ((seed >> 16) & 0x3F)) : flat;
    }
  return s_b;
}

std::string Dir() {
  static const std::string dir = [] {
    char tmpl[] = "/dev/shm/pelvar_bench_snapshot_XXXXXX";
    const char* d = mkdtemp(tmpl);
    return std::string(d != nullptr ? d : "/tmp");
  }();
  return dir;
}

void BM_Snapshot(benchmark::State& state) {
  BITMAP* b = Frame();
  THUMBNAIL_FILE_HEADER header = {};
  const std::string png = Dir() + "/S00001.PNG", dat = Dir() + "/S00001.DAT";
  for (auto _ : state) {
    if (!T_MMC_bWriteSnapshotFiles(b, png.c_str(), dat.c_str(), &header)) state.SkipWithError("capture failed");
  }
  state.counters["pool_bytes"] = T_MMC_u32CompressPoolSize();
  state.counters["pool_peak_bytes"] = T_MMC_u32CompressPoolPeak();
  unlink(png.c_str());
  unlink(dat.c_str());
}
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMillisecond);

void BM_CopyAndDeflateBaseline(benchmark::State& state) {
  BITMAP* b = Frame();
  // The PNG rows of the frame, made once: the baseline deflates the same bytes.
  std::vector<unsigned char> rows(PNG_BYTES);
  const U16* px = g_raster::pu16Pixels(b);
  for (size_t r = 0; r < 600; r++) {
    unsigned char* p = &rows[r * ROW_BYTES];
    *p++ = 0;
    for (size_t x = 0; x < 800; x++) {
      const U16 c = px[r * b->__u32PixelWidthOfBuffer + x];
      *p++ = (unsigned char)((c >> 11) << 3);
      *p++ = (unsigned char)(((c >> 5) & 63) << 2);
      *p++ = (unsigned char)((c & 31) << 3);
    }
  }
  std::vector<U16> copy(800 * 600);
  std::vector<unsigned char> out(deflateBound(nullptr, PNG_BYTES) + 1024);
  for (auto _ : state) {
    std::memcpy(copy.data(), b->pBuffer, copy.size() * sizeof(U16));
    benchmark::DoNotOptimize(copy.data());
    z_stream z;
    std::memset(&z, 0, sizeof z);
    deflateInit2(&z, 1, Z_DEFLATED, 12, 5, Z_DEFAULT_STRATEGY);
    z.next_in = rows.data();
    z.avail_in = (uInt)rows.size();
    z.next_out = out.data();
    z.avail_out = (uInt)out.size();
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("deflate did not finish");
    benchmark::DoNotOptimize(out.data());
    deflateEnd(&z);
  }
}
BENCHMARK(BM_CopyAndDeflateBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
