// Image copy and JPEG decoding. The bilinear copy of a 1024 x 1024 24-bit
// picture into an 800 x 480 RGB565 screen beside a plain nearest-pixel loop
// of the same sizes; the tiled-picture decoder at 1/4 beside libjpeg's own
// jpeg_read_scanlines over the same stream with the same settings, in the
// same run.
#include <benchmark/benchmark.h>

#include <string.h>

#include <vector>

#include <jpeglib.h>

#include "terrain/itl_copy.h"
#include "terrain/tpg_jpeg.h"

namespace {

// Source makes a patterned picture and Stream compresses it to JPEG; both are built on first use
// and shared. One pair of benchmarks scales the picture to the screen, the other decodes the
// stream at a quarter of its size. Each checks its result after the timed loop, so a run that
// produced nothing is reported as an error and not as a fast time.
constexpr int SIDE = 1024, SCREEN_W = 800, SCREEN_H = 480;

const std::vector<U8>& Source() {
  static const std::vector<U8> v = [] {
    std::vector<U8> p((size_t)SIDE * SIDE * 3);
    for (int y = 0; y < SIDE; y++)
      for (int x = 0; x < SIDE; x++) {
        U8* q = &p[((size_t)y * SIDE + x) * 3];
        q[0] = (U8)(x ^ y);
        q[1] = (U8)(x * 3 + y);
        q[2] = (U8)((x * y) >> 6);
      }
    return p;
  }();
  return v;
}

const std::vector<U8>& Stream() {
  static const std::vector<U8> s = [] {
    std::vector<U8> out((size_t)SIDE * SIDE * 3);
    JpegBufferDesc r = {};
    r.width = SIDE;
    r.height = SIDE;
    r.components = 3;
    r.quality = 85;
    r.input = Source().data();
    r.output = out.data();
    r.outputSize = (U32)out.size();
    // Cut to the length of the stream, or to nothing if compression failed; the decoding
    // benchmarks take an empty vector as failure.
    out.resize(TJpegCompress(&r) ? r.outputLength : 0);
    return out;
  }();
  return s;
}

U64 Sum(const std::vector<U16>& v) {
  // 384,000 pixels of up to 65,535 can reach about 25 billion, too much for 32 bits.
  U64 s = 0;
  for (U16 x : v) s += x;
  return s;
}

void BM_CopyBilinear24to16(benchmark::State& state) {
  itlInit();
  const ItlImage src = {const_cast<U8*>(Source().data()), SIDE, SIDE, 3, (U32)Source().size()};
  std::vector<U16> screen((size_t)SCREEN_W * SCREEN_H, 0);
  ItlImage dst = {reinterpret_cast<U8*>(screen.data()), SCREEN_W, SCREEN_H, 2, (U32)(screen.size() * 2)};
  for (auto _ : state) {
    itlCopyImage(&src, &dst, nullptr, nullptr, ITL_BILINEAR);
    benchmark::ClobberMemory();
  }
  // The screen starts as zeros, so a zero sum means no pixel was set.
  if (Sum(screen) == 0) state.SkipWithError("nothing copied");
}

// The least a resampling copy does: one source pixel read and packed for
// each screen pixel.
void BM_CopyNearestLoopBaseline(benchmark::State& state) {
  const U8* src = Source().data();
  std::vector<U16> screen((size_t)SCREEN_W * SCREEN_H, 0);
  std::vector<int> columns(SCREEN_W);
  // Worked out once, outside the timing. Rounding down keeps the index inside the picture: column
  // 799 reads source column 1022.
  for (int x = 0; x < SCREEN_W; x++) columns[x] = x * SIDE / SCREEN_W;
  for (auto _ : state) {
    for (int y = 0; y < SCREEN_H; y++) {
      const U8* row = src + (size_t)(y * SIDE / SCREEN_H) * SIDE * 3;
      U16* out = &screen[(size_t)y * SCREEN_W];
      for (int x = 0; x < SCREEN_W; x++) {
        const U8* p = row + columns[x] * 3;
        out[x] = itlRgb565(p[0], p[1], p[2]);
      }
    }
    benchmark::ClobberMemory();
  }
  if (Sum(screen) == 0) state.SkipWithError("nothing copied");
}

void BM_JpegDecodeQuarter(benchmark::State& state) {
  const std::vector<U8>& s = Stream();
  std::vector<U8> out((size_t)SIDE * SIDE * 3);
  bool ok = !s.empty();
  for (auto _ : state) {
    JpegBufferDesc r = {};
    r.width = SIDE;
    r.height = SIDE;
    r.components = 3;
    r.input = s.data();
    r.inputLength = (U32)s.size();
    r.output = out.data();
    r.outputSize = (U32)out.size();
    // Once ok is false it stays false, and no further decode is tried.
    ok = ok && TJpegDecompressScale(&r, 1, 4) == 1;
    benchmark::ClobberMemory();
  }
  if (!ok) state.SkipWithError("decode failed");
}

void BM_JpegReadScanlinesBaseline(benchmark::State& state) {
  const std::vector<U8>& s = Stream();
  std::vector<U8> out((size_t)SIDE * SIDE * 3);
  JDIMENSION rows = 0;
  // Called before the loop, this keeps the loop body from running at all.
  if (s.empty()) state.SkipWithError("no stream");
  for (auto _ : state) {
    jpeg_decompress_struct c;
    jpeg_error_mgr err;
    // The error handler must be in place before the decompressor is created, since creation can
    // itself report errors.
    c.err = jpeg_std_error(&err);
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, s.data(), (unsigned long)s.size());
    jpeg_read_header(&c, TRUE);
    // Set between the two calls because jpeg_read_header fills in defaults and
    // jpeg_start_decompress fixes the output size, here 256 x 256.
    c.scale_num = 1;
    c.scale_denom = 4;
    c.dct_method = JDCT_IFAST;
    c.do_block_smoothing = FALSE;
    jpeg_start_decompress(&c);
    rows = 0;
    while (c.output_scanline < c.output_height) {
      // Rows are packed without padding, 256 * 3 = 768 bytes apart.
      JSAMPROW row = out.data() + (size_t)c.output_scanline * c.output_width * 3;
      rows += jpeg_read_scanlines(&c, &row, 1);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    benchmark::ClobberMemory();
  }
  // rows restarts at 0 in each pass, so this checks the last decode: 1024 / 4 = 256 lines.
  if (rows != SIDE / 4) state.SkipWithError("decode failed");
}

}  // namespace

BENCHMARK(BM_CopyBilinear24to16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyNearestLoopBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecodeQuarter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegReadScanlinesBaseline)->Unit(benchmark::kMillisecond);
