// The JPEG glue against libjpeg-turbo's own tools: fixtures made by cjpeg
// from a synthetic photo, decodes equal to `djpeg -dct fast` at full size
// and at 1/2, 1/4 and 1/8, a record one pixel off refused with the file
// closed, a stream cut after its scan header completed at full size, and
// requests whose decode would not fit the caller's buffer refused before a
// byte is written (the buffers end at a guard page).
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "image_fixtures.h"
#include "pelvar_test.h"
#include "terrain/dam_jpeg.h"
#include "terrain/iit_image.h"
#include "terrain/iit_jpeg.h"
#include "terrain/tpg_jpeg.h"

namespace {

using image_test::GuardedBuffer;

struct Fixture {
  std::string dir, jpeg;
  std::vector<uint8_t> stream;
};

// A cjpeg stream of the photo (w x h, 1 or 3 components).
Fixture MakeJpeg(int w, int h, int components, const char* name, const char* options = "-quality 85") {
  Fixture f;
  f.dir = pelvar_test_base();
  const std::string pnm = image_test::WritePnm(f.dir + "/" + name + (components == 1 ? ".pgm" : ".ppm"), w, h,
                                               components, image_test::Photo(w, h, components));
  f.jpeg = f.dir + "/" + name + ".jpg";
  std::string out;
  EXPECT_EQ(pelvar_test_run(std::string("cjpeg ") + options + " -outfile " + f.jpeg + " " + pnm, &out), 0) << out;
  f.stream = image_test::ReadBytes(f.jpeg);
  return f;
}

// djpeg's fast-DCT decode at 1/denominator.
std::vector<uint8_t> Djpeg(const Fixture& f, int denominator, int* w, int* h, int* c) {
  const std::string out = f.dir + "/djpeg_" + std::to_string(denominator) + ".pnm";
  std::string log;
  EXPECT_EQ(pelvar_test_run("djpeg -dct fast -scale 1/" + std::to_string(denominator) + " -pnm -outfile " + out +
                                " " + f.jpeg,
                            &log),
            0)
      << log;
  return image_test::ReadPnm(out, w, h, c);
}

JpegBufferDesc Record(const Fixture& f, int w, int h, int c, uint8_t* out, size_t size) {
  JpegBufferDesc r = {};
  r.width = w;
  r.height = h;
  r.components = c;
  r.input = f.stream.data();
  r.inputLength = (U32)f.stream.size();
  r.output = out;
  r.outputSize = (U32)size;
  return r;
}

}  // namespace

TEST(JpegGlue, ScaleRule) {
  struct Case {
    S64 num, den;
    U32 denominator;
  } cases[] = {{1, 1, 1}, {2, 1, 1}, {3, 4, 1}, {1, 2, 2}, {1, 3, 2}, {1, 4, 4},
               {1, 5, 4}, {1, 8, 8}, {1, 100, 8}, {300, 512, 1}, {128, 512, 4}, {0, 1, 0}};
  for (const Case& c : cases) EXPECT_EQ(JpegGlue_u32ScaleDenominator(c.num, c.den), c.denominator) << c.num << "/" << c.den;
  EXPECT_EQ(JpegGlue_u32Scaled(1001, 8), 126u);
}

TEST(JpegGlue, DecodesEqualDjpegFastAtEveryScale) {
  const Fixture f = MakeJpeg(301, 203, 3, "photo");
  for (int den : {1, 2, 4, 8}) {
    int w = 0, h = 0, c = 0;
    const std::vector<uint8_t> want = Djpeg(f, den, &w, &h, &c);
    ASSERT_EQ(c, 3);
    ASSERT_EQ(w, (301 + den - 1) / den);
    GuardedBuffer file((size_t)w * h * 3), mem((size_t)w * h * 3), tile(301 * 203 * 3);
    JpegBufferDesc r = Record(f, 301, 203, 3, file.data(), file.size());
    ASSERT_EQ(JpegFileDecompressScale(f.jpeg.c_str(), &r, 1, den), 1) << den;
    EXPECT_EQ(std::vector<uint8_t>(file.data(), file.data() + file.size()), want) << den;
    EXPECT_EQ(gJpgFileStream, nullptr);
    if (den == 1) {
      JpegBufferDesc m = Record(f, 301, 203, 3, mem.data(), mem.size());
      ASSERT_EQ(JpegMemDecompress(&m), 1);
      EXPECT_EQ(std::vector<uint8_t>(mem.data(), mem.data() + mem.size()), want);
    }
    // The tiled-picture decoder (block smoothing off; a baseline stream
    // decodes the same) into a buffer of the full-size picture.
    JpegBufferDesc t = Record(f, 301, 203, 3, tile.data(), tile.size());
    ASSERT_EQ(TJpegDecompressScale(&t, 1, den), 1) << den;
    EXPECT_EQ(std::vector<uint8_t>(tile.data(), tile.data() + want.size()), want) << den;
  }
  // Through the toolkit into an RGB565 picture of the same size.
  int w = 0, h = 0, c = 0;
  const std::vector<uint8_t> want = Djpeg(f, 1, &w, &h, &c);
  std::vector<uint16_t> shown(301 * 203, 0);
  ItlImage image = {reinterpret_cast<U8*>(shown.data()), 301, 203, 2, (U32)(shown.size() * 2)};
  const ItlRect whole = {0, 0, 301, 203};
  ASSERT_EQ(iitReadImage(f.jpeg.c_str(), &image, &whole, &whole), 0);
  int bad = 0;
  for (size_t i = 0; i < shown.size(); i++) bad += shown[i] != image_test::Pack565(&want[i * 3]);
  EXPECT_EQ(bad, 0);
  // Headers.
  ImageInfo info = {};
  ASSERT_EQ(JpegGetFileInfo(f.jpeg.c_str(), &info), 1);
  EXPECT_EQ(info.width, 301);
  EXPECT_EQ(info.height, 203);
  EXPECT_EQ(info.depth, 3);
  EXPECT_EQ(JpegGetFileInfo((f.dir + "/none.jpg").c_str(), &info), 0);
  JpegBufferDesc hdr = Record(f, 0, 0, 0, nullptr, 0);
  ASSERT_EQ(JpegGetInfo(&hdr), 1);
  EXPECT_EQ(hdr.width, 301);
  EXPECT_EQ(hdr.components, 3);
  hdr.inputLength = 20;  // cut inside the header
  EXPECT_EQ(TJpegGetInfo(&hdr), 0);
}

TEST(JpegGlue, ARecordOnePixelOffIsRefusedWithTheFileClosed) {
  const Fixture f = MakeJpeg(120, 80, 3, "small");
  GuardedBuffer out(121 * 80 * 3);
  memset(out.data(), 0x5A, out.size());
  JpegBufferDesc r = Record(f, 121, 80, 3, out.data(), out.size());
  EXPECT_EQ(JpegFileDecompress(f.jpeg.c_str(), &r), 0);
  EXPECT_EQ(gJpgFileStream, nullptr);
  for (size_t i = 0; i < out.size(); i++) ASSERT_EQ(out.data()[i], 0x5A) << i;
  r.width = 120;
  r.components = 1;
  EXPECT_EQ(JpegFileDecompress(f.jpeg.c_str(), &r), 0) << "components other than the stream's";
  r.components = 3;
  r.outputSize = 120 * 80 * 3 - 1;
  EXPECT_EQ(JpegFileDecompress(f.jpeg.c_str(), &r), 0) << "a buffer one byte short";
  r.outputSize = 120 * 80 * 3;
  EXPECT_EQ(JpegFileDecompress(f.jpeg.c_str(), &r), 1);
  EXPECT_EQ(gJpgFileStream, nullptr);
}

TEST(JpegGlue, AStreamCutAfterItsScanHeaderDecodesAtFullSize) {
  const Fixture f = MakeJpeg(160, 96, 3, "cut");
  // The start of scan marker and its header's length.
  size_t sos = 0;
  for (size_t i = 2; i + 3 < f.stream.size() && sos == 0; i++)
    if (f.stream[i] == 0xFF && f.stream[i + 1] == 0xDA) sos = i;
  ASSERT_GT(sos, 0u);
  const size_t cut = sos + 2 + ((size_t)f.stream[sos + 2] << 8 | f.stream[sos + 3]) + 40;
  // The stream ends at a guard page: nothing past its length is read.
  GuardedBuffer in(cut);
  memcpy(in.data(), f.stream.data(), cut);
  GuardedBuffer out(160 * 96 * 3);
  JpegBufferDesc r = Record(f, 160, 96, 3, out.data(), out.size());
  r.input = in.data();
  r.inputLength = (U32)cut;
  EXPECT_EQ(JpegMemDecompress(&r), 1);
  EXPECT_EQ(TJpegDecompress(&r), 1);
  // A skip past the end (a marker segment longer than what is left) ends
  // the same way rather than reading on.
  std::vector<uint8_t> app(f.stream.begin(), f.stream.begin() + 2);
  const uint8_t longApp[] = {0xFF, 0xE5, 0x7F, 0xFF, 1, 2, 3};
  app.insert(app.end(), longApp, longApp + sizeof longApp);
  GuardedBuffer tail(app.size());
  memcpy(tail.data(), app.data(), app.size());
  r.input = tail.data();
  r.inputLength = (U32)app.size();
  EXPECT_EQ(JpegMemDecompress(&r), 0);
}

TEST(JpegGlue, DecodesThatWouldNotFitAreRefusedBeforeWriting) {
  const Fixture f = MakeJpeg(512, 512, 3, "texture");
  // A texture asked at 300 x 300 would decode at full size: refused.
  GuardedBuffer b300(300 * 300 * 3);
  memset(b300.data(), 0x33, b300.size());
  JpegBufferDesc r = Record(f, 300, 300, 3, b300.data(), b300.size());
  EXPECT_EQ(JpegDecompress(&r), 0);
  for (size_t i = 0; i < b300.size(); i++) ASSERT_EQ(b300.data()[i], 0x33) << i;
  // At 128 x 128 it decodes at 1/4, as djpeg does.
  int w = 0, h = 0, c = 0;
  const std::vector<uint8_t> quarter = Djpeg(f, 4, &w, &h, &c);
  ASSERT_EQ(w, 128);
  GuardedBuffer b128(128 * 128 * 3);
  r = Record(f, 128, 128, 3, b128.data(), b128.size());
  ASSERT_EQ(JpegDecompress(&r), 1);
  EXPECT_EQ(std::vector<uint8_t>(b128.data(), b128.data() + b128.size()), quarter);
  // The scaled file and tile decoders check the buffer's capacity.
  GuardedBuffer small(128 * 128 * 3 - 1);
  r = Record(f, 512, 512, 3, small.data(), small.size());
  EXPECT_EQ(JpegFileDecompressScale(f.jpeg.c_str(), &r, 1, 4), 0);
  EXPECT_EQ(gJpgFileStream, nullptr);
  EXPECT_EQ(TJpegDecompressScale(&r, 1, 4), 0);
  EXPECT_EQ(JpegMemDecompressScale(&r, 1, 4), 0);
  // A tile decoder asked at 1/2 still needs the full-size buffer.
  GuardedBuffer half(256 * 256 * 3);
  r = Record(f, 512, 512, 3, half.data(), half.size());
  EXPECT_EQ(TJpegDecompressScale(&r, 1, 2), 0);
  // A grey stream into a record of three components.
  const Fixture grey = MakeJpeg(64, 64, 1, "grey");
  GuardedBuffer g(64 * 64 * 3);
  r = Record(grey, 64, 64, 3, g.data(), g.size());
  EXPECT_EQ(TJpegDecompress(&r), 0);
  r.components = 1;
  EXPECT_EQ(TJpegDecompress(&r), 1);
}

TEST(JpegGlue, EncodesIntoMemoryAndRefusesAStreamThatDoesNotFit) {
  const std::vector<uint8_t> pixels = image_test::Photo(200, 120, 3);
  std::vector<uint8_t> stream(200 * 120 * 3);
  JpegBufferDesc r = {};
  r.width = 200;
  r.height = 120;
  r.components = 3;
  r.quality = 90;
  r.input = pixels.data();
  r.output = stream.data();
  r.outputSize = (U32)stream.size();
  ASSERT_EQ(JpegCompress(&r), 1);
  ASSERT_GT(r.outputLength, 100u);
  ASSERT_LT(r.outputLength, stream.size());
  // The same coefficients as cjpeg's optimised floating-point encode at the
  // same quality: djpeg decodes both to the same pixels.
  const std::string dir = pelvar_test_base();
  image_test::WriteBytes(dir + "/enc.jpg", std::vector<uint8_t>(stream.begin(), stream.begin() + r.outputLength));
  image_test::WritePnm(dir + "/enc_src.ppm", 200, 120, 3, pixels);
  std::string log;
  ASSERT_EQ(pelvar_test_run("cjpeg -quality 90 -dct float -optimize -outfile " + dir + "/ref.jpg " + dir +
                                "/enc_src.ppm && djpeg -pnm -outfile " + dir + "/enc.ppm " + dir +
                                "/enc.jpg && djpeg -pnm -outfile " + dir + "/ref.ppm " + dir + "/ref.jpg",
                            &log),
            0)
      << log;
  int w = 0, h = 0, c = 0;
  const std::vector<uint8_t> back = image_test::ReadPnm(dir + "/enc.ppm", &w, &h, &c);
  ASSERT_EQ(back.size(), pixels.size());
  EXPECT_EQ(back, image_test::ReadPnm(dir + "/ref.ppm", &w, &h, &c));
  // Too small a buffer: 0, never a write past it.
  GuardedBuffer tiny(300);
  r.output = tiny.data();
  r.outputSize = (U32)tiny.size();
  EXPECT_EQ(TJpegCompress(&r), 0);
  r.width = 0;
  EXPECT_EQ(JpegCompress(&r), 0);
}
