// The JPEG 2000 glue against OpenJPEG's own tools: pictures made by
// `opj_compress -t 256,256 -n 6`, regions at a reduction equal to
// `opj_decompress -r -d`, grey and sRGB 8-bit accepted, 16-bit and sYCC
// refused, the memory read at the end of the stream, a file one byte longer
// than the load buffer refused, and the terrain codec's whole-texture decode
// staying inside the reduced picture (buffers end at a guard page).
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "image_fixtures.h"
#include "pelvar_test.h"
#include "terrain/iit_image.h"
#include "terrain/jp2_codec.h"
#include "terrain/jp2_glue.h"
#include "terrain/lw_decode.h"

namespace {

using image_test::GuardedBuffer;

struct Jp2File {
  std::string dir, path;
  int w, h, components;
};

Jp2File MakeJp2(int w, int h, int components, const char* name, const char* options = "-t 256,256 -n 6",
                int maxval = 255) {
  Jp2File f = {pelvar_test_base(), "", w, h, components};
  const std::string pnm = image_test::WritePnm(f.dir + "/" + name + (components == 1 ? ".pgm" : ".ppm"), w, h,
                                               components, image_test::Photo(w, h, components), maxval);
  f.path = f.dir + "/" + name + ".jp2";
  std::string out;
  EXPECT_EQ(pelvar_test_run("opj_compress -i " + pnm + " -o " + f.path + " " + options, &out), 0) << out;
  return f;
}

// opj_decompress of a region given on the full-resolution grid at a
// reduction of r levels.
std::vector<uint8_t> OpjDecompress(const Jp2File& f, int r, const std::string& area, int* w, int* h) {
  const std::string out = f.dir + "/opj_" + std::to_string(r) + (f.components == 1 ? ".pgm" : ".ppm");
  std::string log;
  EXPECT_EQ(pelvar_test_run("opj_decompress -i " + f.path + " -o " + out + " -r " + std::to_string(r) +
                                (area.empty() ? "" : " -d " + area),
                            &log),
            0)
      << log;
  int c = 0;
  return image_test::ReadPnm(out, w, h, &c);
}

class Jp2Glue : public ::testing::Test {
 protected:
  void SetUp() override {
    load_.assign(IIT_LOAD_BUFFER_BYTES, 0);
    iitInitToolkit(load_.data(), (U32)load_.size(), 0, nullptr, nullptr, nullptr);
  }
  void TearDown() override { iitShutdown(); }
  std::vector<U8> load_;
};

}  // namespace

TEST_F(Jp2Glue, RegionsAtAReductionEqualOpjDecompress) {
  for (int components : {3, 1}) {
    const Jp2File f = MakeJp2(700, 500, components, components == 3 ? "rgb" : "grey");
    ASSERT_EQ(LwMemOpen(f.path.c_str()), 1);
    LwImageInfo info = {};
    ASSERT_EQ(LwGetInfo(&info), 1);
    EXPECT_EQ(info.width, 700);
    EXPECT_EQ(info.height, 500);
    EXPECT_EQ(info.components, components);
    EXPECT_EQ(info.bitsPerSample, 8);
    EXPECT_EQ(info.colourSpace, components == 3 ? 20 : 10);
    EXPECT_EQ(info.tileCount, 6);
    EXPECT_EQ(info.tileWidth, 256);
    EXPECT_EQ(info.tileHeight, 256);
    EXPECT_EQ(LwCompatible(&info), 1);
    // Reduction 2 (factor 4): the region (20, 10) 100 x 80 of the reduced
    // picture is (80, 40)..(480, 360) of the full one, across four tiles.
    int w = 0, h = 0;
    const std::vector<uint8_t> want = OpjDecompress(f, 2, "80,40,480,360", &w, &h);
    ASSERT_EQ(w, 100);
    ASSERT_EQ(h, 80);
    GuardedBuffer out((size_t)100 * 80 * components);
    ItlImage target = {out.data(), 100, 80, components, (U32)out.size()};
    const ItlRect region = {20, 10, 100, 80};
    ASSERT_EQ(LwDecompress(&target, &region, 4), 1);
    EXPECT_EQ(std::vector<uint8_t>(out.data(), out.data() + out.size()), want) << components;
    // The decoder stays open for a further region: the whole picture at
    // full size, as opj_decompress gives it.
    const std::vector<uint8_t> full = OpjDecompress(f, 0, "", &w, &h);
    ASSERT_EQ(w, 700);
    std::vector<uint8_t> all((size_t)700 * 500 * components);
    ItlImage whole = {all.data(), 700, 500, components, (U32)all.size()};
    const ItlRect everything = {0, 0, 700, 500};
    ASSERT_EQ(LwDecompress(&whole, &everything, 1), 1);
    EXPECT_EQ(all, full);
    // A region past the reduced picture, or a factor that is no power of two.
    const ItlRect beyond = {150, 0, 30, 30};
    EXPECT_EQ(LwDecompress(&target, &beyond, 4), 0);
    EXPECT_EQ(LwDecompress(&target, &region, 4), 0) << "the failure ended the decoder";
    LwMemClose();
  }
}

TEST_F(Jp2Glue, SixteenBitAndSyccAreRefusedAndAnUntiledPictureIsOneTile) {
  const Jp2File deep = MakeJp2(64, 48, 1, "deep", "-n 3", 65535);
  ImageInfo info = {};
  EXPECT_EQ(iitGetImageInfo(deep.path.c_str(), &info), IIT_ERR_DECODING);
  // An sYCC picture: the sRGB picture's colour box says enumerated colour
  // space 18.
  const Jp2File rgb = MakeJp2(64, 48, 3, "plain", "-n 3");
  EXPECT_EQ(iitGetImageInfo(rgb.path.c_str(), &info), 0);
  EXPECT_EQ(info.width, 64);
  EXPECT_EQ(info.depth, 3);
  std::vector<uint8_t> bytes = image_test::ReadBytes(rgb.path);
  size_t colr = 0;
  for (size_t i = 0; i + 11 < bytes.size() && colr == 0; i++)
    if (memcmp(&bytes[i], "colr", 4) == 0) colr = i;
  ASSERT_GT(colr, 0u);
  ASSERT_EQ(bytes[colr + 4], 1) << "an enumerated colour space";
  ASSERT_EQ(bytes[colr + 10], 16) << "sRGB";
  bytes[colr + 10] = 18;
  const std::string sycc = rgb.dir + "/sycc.jp2";
  image_test::WriteBytes(sycc, bytes);
  EXPECT_EQ(iitGetImageInfo(sycc.c_str(), &info), IIT_ERR_DECODING);
  // Not tiled: one tile of its own size.
  ASSERT_EQ(LwMemOpen(rgb.path.c_str()), 1);
  LwImageInfo li = {};
  ASSERT_EQ(LwGetInfo(&li), 1);
  EXPECT_EQ(li.tileCount, 1);
  EXPECT_EQ(li.tileWidth, 64);
  EXPECT_EQ(li.tileHeight, 48);
  LwMemClose();
  EXPECT_EQ(LwGetInfo(&li), 0) << "closed";
  // Not a JPEG 2000 picture at all, and no file.
  image_test::WriteBytes(rgb.dir + "/text.jp2", std::vector<uint8_t>(200, 'x'));
  EXPECT_EQ(iitGetImageInfo((rgb.dir + "/text.jp2").c_str(), &info), IIT_ERR_OPEN);
  EXPECT_EQ(iitGetImageInfo((rgb.dir + "/none.jp2").c_str(), &info), IIT_ERR_OPEN);
}

// A picture cut into more tiles than a card's texture has is refused
// before OpenJPEG sets up every tile (a fuzzed codestream of 43,692 tiles
// took it seconds and hundreds of megabytes); a tiled picture within the
// bound opens, in a JP2 file and as a bare codestream.
TEST_F(Jp2Glue, APictureOfTooManyTilesIsRefusedBeforeItsHeaderIsRead) {
  auto starts = [](const std::vector<uint8_t>& bytes) {
    const Jp2MemInput in = {(U32)bytes.size(), bytes.data()};
    Jp2Decoder d = {};
    d.mem = &in;
    return Jp2Glue_bStart(&d);
  };
  const Jp2File fine = MakeJp2(256, 256, 3, "tiles256", "-t 16,16 -n 3");
  EXPECT_TRUE(starts(image_test::ReadBytes(fine.path))) << "256 tiles";
  const Jp2File many = MakeJp2(1024, 320, 1, "tiles5120", "-t 8,8 -n 2");
  EXPECT_FALSE(starts(image_test::ReadBytes(many.path))) << "5,120 tiles";
  // The bare codestream of the fine picture, then its size marker claiming
  // a grid 1,048,600 rows high in tiles of 24 rows.
  std::vector<uint8_t> bytes = image_test::ReadBytes(fine.path);
  size_t soc = 0;
  for (size_t i = 0; i + 4 < bytes.size() && soc == 0; i++)
    if (bytes[i] == 0xFF && bytes[i + 1] == 0x4F && bytes[i + 2] == 0xFF && bytes[i + 3] == 0x51) soc = i;
  ASSERT_GT(soc, 0u);
  std::vector<uint8_t> j2k(bytes.begin() + (long)soc, bytes.end());
  EXPECT_TRUE(starts(j2k)) << "bare codestream";
  auto put = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; k++) j2k[at + (size_t)k] = (uint8_t)(v >> (24 - 8 * k));
  };
  put(12, 1048600);  // Ysiz
  put(28, 24);       // YTsiz
  EXPECT_FALSE(starts(j2k)) << "43,692 tiles";
  put(28, 0);
  EXPECT_FALSE(starts(j2k)) << "tiles 0 rows high";
}

TEST_F(Jp2Glue, AFileLongerThanTheLoadBufferIsRefused) {
  const Jp2File f = MakeJp2(300, 200, 3, "fit");
  const size_t n = image_test::ReadBytes(f.path).size();
  std::vector<U8> load(n);
  ImageInfo info = {};
  iitInitToolkit(load.data(), (U32)n - 1, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(LwMemOpen(f.path.c_str()), 0);
  EXPECT_EQ(iitGetImageInfo(f.path.c_str(), &info), IIT_ERR_OPEN);
  iitInitToolkit(load.data(), (U32)n, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(iitGetImageInfo(f.path.c_str(), &info), 0);
  EXPECT_EQ(info.width, 300);
}

TEST_F(Jp2Glue, TheMemoryReadClearsWhatIsPastTheEnd) {
  std::vector<U8> stream(1000);
  for (size_t i = 0; i < stream.size(); i++) stream[i] = (U8)(i * 7 + 1);
  const Jp2MemInput in = {1000, stream.data()};
  std::vector<U8> buffer(100, 0xEE);
  EXPECT_EQ(Jp2Glue_u32MemRead(buffer.data(), 950, 100, &in), 50u);
  EXPECT_EQ(memcmp(buffer.data(), &stream[950], 50), 0);
  for (size_t i = 50; i < 100; i++) EXPECT_EQ(buffer[i], 0) << i;
  EXPECT_EQ(Jp2Glue_u32MemRead(buffer.data(), 1000, 10, &in), 0u);
  EXPECT_EQ(Jp2Glue_u32MemRead(buffer.data(), 0, 100, &in), 100u);
  const Jp2MemInput none = {0, nullptr};
  EXPECT_EQ(Jp2Glue_u32MemRead(buffer.data(), 0, 10, &none), 0u);
}

TEST_F(Jp2Glue, TheWriteStaysInsideItsTarget) {
  std::vector<U8> pixels(10 * 4 * 3 + 16, 0);
  const Jp2Output out = {10, 4, 3, pixels.data()};
  U8 samples[16];
  for (int i = 0; i < 16; i++) samples[i] = (U8)(100 + i);
  struct Case {
    const char* what;
    int comp, line, column, count;
    int firstX, lastX;  // columns written, -1 for none
  } cases[] = {
      {"inside", 1, 2, 3, 4, 3, 6},
      {"starting left of the target", 0, 0, -2, 5, 0, 2},
      {"running past the right edge", 2, 3, 8, 6, 8, 9},
      {"a line below the target", 0, 4, 0, 3, -1, -1},
      {"a component the target lacks", 3, 0, 0, 3, -1, -1},
      {"no samples", 0, 0, 0, 0, -1, -1},
  };
  for (const Case& c : cases) {
    std::fill(pixels.begin(), pixels.end(), 0);
    EXPECT_EQ(Jp2Glue_nWrite(samples, c.comp, c.line, c.column, c.count, &out), 0) << c.what;
    for (int i = 0; i < (int)pixels.size(); i++) {
      const int x = (i / 3) % 10, y = i / 30, k = i % 3;
      const bool written = c.firstX >= 0 && i < 120 && y == c.line && k == c.comp && x >= c.firstX && x <= c.lastX;
      EXPECT_EQ(pixels[i], written ? 100 + x - c.column : 0) << c.what << " byte " << i;
    }
  }
  EXPECT_EQ(Jp2Glue_nWrite(samples, 0, 0, 0, 1, nullptr), -3);
}

TEST_F(Jp2Glue, TextureDecodedWholeAtAReduction) {
  const Jp2File f = MakeJp2(512, 512, 3, "texture");
  const std::vector<uint8_t> stream = image_test::ReadBytes(f.path);
  int w = 0, h = 0;
  const std::vector<uint8_t> half = OpjDecompress(f, 1, "", &w, &h);
  ASSERT_EQ(w, 256);
  S32 tw = 0, th = 0;
  ASSERT_EQ(Jp2_DecodeImage(stream.data(), (U32)stream.size(), &tw, &th), 1);
  EXPECT_EQ(tw, 512);
  EXPECT_EQ(th, 512);
  GuardedBuffer out(256 * 256 * 3);
  ASSERT_EQ(Jp2_GetImage(out.data(), 2, (U32)out.size()), 1);
  EXPECT_EQ(std::vector<uint8_t>(out.data(), out.data() + out.size()), half);
  EXPECT_EQ(Jp2_GetImage(out.data(), 2, (U32)out.size()), 0) << "the decoder was ended";
  // A factor that is not a power of two would lay out a larger picture; a
  // buffer one byte short of the reduced picture.
  ASSERT_EQ(Jp2_DecodeImage(stream.data(), (U32)stream.size(), &tw, &th), 1);
  EXPECT_EQ(Jp2_GetImage(out.data(), 3, (U32)out.size()), 0);
  ASSERT_EQ(Jp2_DecodeImage(stream.data(), (U32)stream.size(), &tw, &th), 1);
  EXPECT_EQ(Jp2_GetImage(out.data(), 2, (U32)out.size() - 1), 0);
  // More levels than the picture has.
  ASSERT_EQ(Jp2_DecodeImage(stream.data(), (U32)stream.size(), &tw, &th), 1);
  EXPECT_EQ(Jp2_GetImage(out.data(), 64, (U32)out.size()), 0);
  EXPECT_EQ(Jp2_DecodeImage(stream.data(), 40, &tw, &th), 0) << "a stream cut inside its header";
}

TEST_F(Jp2Glue, TheToolkitShowsAPictureReducedToItsDestination) {
  const Jp2File f = MakeJp2(800, 600, 3, "photo");
  int w = 0, h = 0;
  const std::vector<uint8_t> half = OpjDecompress(f, 1, "", &w, &h);
  ASSERT_EQ(w, 400);
  std::vector<uint16_t> shown(400 * 300, 0);
  ItlImage image = {reinterpret_cast<U8*>(shown.data()), 400, 300, 2, (U32)(shown.size() * 2)};
  const ItlRect whole = {0, 0, 800, 600}, dest = {0, 0, 400, 300};
  ASSERT_EQ(iitReadImage(f.path.c_str(), &image, &whole, &dest), 0);
  int bad = 0;
  for (size_t i = 0; i < shown.size(); i++) bad += shown[i] != image_test::Pack565(&half[i * 3]);
  EXPECT_EQ(bad, 0);
}
