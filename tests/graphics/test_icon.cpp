// The nibble run-length code, the icon forms, quarter turns, and the icons
// converted from their sources.
#include <dirent.h>
#include <png.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "../../tools/iconconv/icon_source.h"
#include "graphics/g_icons.h"
#include "graphics_test.h"
#include "support/pelvar_test.h"

using namespace gtest_graphics;

namespace {

std::vector<int> vDecode(const std::vector<U8>& stream, int n) {
  NIBBLE_RLE_STATE s;
  U_RLE_NIBBLE_vInit(&s, stream.data());
  std::vector<int> out;
  for (int k = 0; k < n; k++) out.push_back(U_RLE_NIBBLE_u8GetNext(&s));
  return out;
}

// The palette colour of an index (the default icon palette: entries 80 to 95).
COLOR colorOf(int index) { return gCOLOR_pcolColorTable[80 + index]; }

// A colour that is in no icon palette entry.
constexpr COLOR BACKGROUND = 0x1235;

// A 5 x 3 test picture, top row first; -1 transparent.
const std::vector<int> kPicture = {1, 2, 3, 4, 5,  //
                                   6, -1, -1, 7, 8,  //
                                   9, 10, 11, 12, -1};

// The picture as the icon draws it at (x0, y0): its lower-left pixel there.
std::string sExpected(const std::vector<int>& pic, int w, int h, int bw, int bh, int x0, int y0) {
  TestBitmap b(bw, bh, BACKGROUND);
  for (int row = 0; row < h; row++)
    for (int x = 0; x < w; x++)
      if (pic[row * w + x] >= 0) G_PIXEL_vPut(b.get(), x0 + x, y0 + h - 1 - row, colorOf(pic[row * w + x]));
  std::map<COLOR, char> legend;
  for (int k = 0; k < 16; k++) legend[colorOf(k)] = "0123456789ABCDEF"[k];
  return sPicture(b.get(), BACKGROUND, legend);
}

std::string sDrawn(const BITMAP* p) {
  std::map<COLOR, char> legend;
  for (int k = 0; k < 16; k++) legend[colorOf(k)] = "0123456789ABCDEF"[k];
  return sPicture(p, BACKGROUND, legend);
}

// An ICON record over converter data.
ICON iconOf(const iconconv::ICON_DATA& d, int w, int h, BITMAP* pbmPixels, BITMAP* pbmMask, U8* pu8Transparent) {
  ICON icon = {nullptr, nullptr, w, h, (ICON_COMPRESSION)d.form};
  if (d.form == 0) {
    G_BUFFERS_pCreateBitmap(d.strideNibbles, h, pbmPixels, (void*)d.wordsPixels.data());
    pbmPixels->__u32PixelWidthOfBuffer = d.strideNibbles;
    icon.pBitmap = pbmPixels;
    if (!d.wordsMask.empty()) {
      G_BUFFERS_pCreateBitmap(d.strideNibbles, h, pbmMask, (void*)d.wordsMask.data());
      pbmMask->__u32PixelWidthOfBuffer = d.strideNibbles;
      icon.pMask = pbmMask;
    }
  } else {
    icon.pBitmap = d.pixels.data();
    if (d.form == 2 || d.form == 4) {
      *pu8Transparent = (U8)d.transparentIndex;
      icon.pMask = pu8Transparent;
    } else if (!d.mask.empty()) {
      icon.pMask = d.mask.data();
    }
  }
  return icon;
}

}  // namespace

TEST(GraphicsRleNibble, DecodesRunsAndMarkers) {
  EXPECT_EQ(vDecode({0x21, 0x23, 0x70}, 5), (std::vector<int>{1, 7, 7, 7, 7}));
  EXPECT_EQ(vDecode({0x21, 0x20, 0x10}, 3), (std::vector<int>{1, 2, 1}));      // count 0: the marker once
  EXPECT_EQ(vDecode({0x22, 0x21}, 4), (std::vector<int>{2, 2, 2, 1}));        // count 2: three times
  std::vector<int> v = vDecode({0x30, 0x39, 0x45, 0x60}, 23);                  // 0x9 0x4: count 20
  EXPECT_EQ(v[0], 0);
  for (int k = 1; k <= 21; k++) EXPECT_EQ(v[k], 5) << k;
  EXPECT_EQ(v[22], 6);
  U8 out[2];
  U_RLE_NIBBLE_vDecompress(out, std::vector<U8>{0x21, 0x23, 0x70}.data(), 2);
  EXPECT_EQ(out[0], 0x17);
  EXPECT_EQ(out[1], 0x77);
}

TEST(GraphicsRleNibble, EncoderPicksTheRarestMarker) {
  U8 in[8], out[8];
  memset(in, 0x55, sizeof in);
  EXPECT_EQ(U_RLE_NIBBLE_nCompress(in, out, 8), 3);
  EXPECT_EQ(out[0], 0x00);  // marker 0, then marker 0 ...
  EXPECT_EQ(out[1], 0x8F);  // ... count 15 in two nibbles ...
  EXPECT_EQ(out[2] >> 4, 5);  // ... value 5
  EXPECT_TRUE(U_RLE_NIBBLE_bVerify(in, out, 8));
  out[2] = 0x40;
  EXPECT_FALSE(U_RLE_NIBBLE_bVerify(in, out, 8));
  // No gain: -1; empty input: the marker alone.
  U8 mixed[4] = {0x12, 0x34, 0x56, 0x78};
  EXPECT_EQ(U_RLE_NIBBLE_nCompress(mixed, out, 4), -1);
  EXPECT_EQ(U_RLE_NIBBLE_nCompress(mixed, out, 0), 1);
}

TEST(GraphicsRleNibble, RoundTripOfRandomRuns) {
  std::mt19937 rng(11);
  int nCoded = 0;
  for (int n = 0; n < 3000; n++) {
    int len = 1 + (int)(rng() % 300);
    std::vector<U8> in(len);
    int k = 0;
    int nValues = 1 + (int)(rng() % 16);
    while (k < 2 * len) {
      int v = (int)(rng() % nValues), run = 1 + (int)(rng() % (rng() % 4 == 0 ? 200 : 6));
      for (int i = 0; i < run && k < 2 * len; i++, k++) in[k / 2] |= (U8)(v << ((k & 1) ? 0 : 4));
    }
    std::vector<U8> out(len);
    int r = U_RLE_NIBBLE_nCompress(in.data(), out.data(), len);
    if (r < 0) continue;
    nCoded++;
    ASSERT_LT(r, len + 1);
    ASSERT_TRUE(U_RLE_NIBBLE_bVerify(in.data(), out.data(), len)) << n;
    std::vector<U8> back(len);
    U_RLE_NIBBLE_vDecompress(back.data(), out.data(), len);
    ASSERT_EQ(back, in) << n;
  }
  EXPECT_GT(nCoded, 1000);
}

// Every form draws the same picture, transparent pixels left alone.
TEST(GraphicsIcon, AllFormsDrawTheSamePicture) {
  for (int form = 0; form <= 4; form++) {
    iconconv::ICON_PICTURE pic;
    pic.width = 5, pic.height = 3, pic.pixels = kPicture, pic.forcedForm = form;
    // Long enough runs for the coded forms: repeat the picture rows.
    if (form >= 3) {
      pic.width = 20;
      pic.pixels.clear();
      for (int row = 0; row < 3; row++)
        for (int x = 0; x < 20; x++) pic.pixels.push_back(kPicture[row * 5 + x / 4]);
    }
    iconconv::ICON_DATA d;
    std::string err;
    ASSERT_TRUE(iconconv::bEncodeIcon(pic, &d, &err)) << form << err;
    ASSERT_EQ(d.form, form);
    BITMAP bmPixels, bmMask;
    U8 u8Transparent;
    ICON icon = iconOf(d, pic.width, pic.height, &bmPixels, &bmMask, &u8Transparent);
    TestBitmap b(24, 6, BACKGROUND);
    POINT at = {2, 1};
    G_ICON_vPut(b.get(), &icon, &at);
    EXPECT_EQ(sDrawn(b.get()), sExpected(pic.pixels, pic.width, 3, 24, 6, 2, 1)) << "form " << form;
    EXPECT_EQ(G_ICON_u32GetWidth(&icon), (U32)pic.width);
    EXPECT_EQ(G_ICON_u32GetHeight(&icon), 3u);
  }
  EXPECT_EQ(G_ICON_u32GetWidth(nullptr), 0u);
  EXPECT_EQ(G_ICON_u32GetHeight(nullptr), 0u);
}

TEST(GraphicsIcon, TransparentColourByte) {
  // Form 4 whose transparent byte is index 0: index-0 pixels stay as they were.
  const std::vector<int> pic = {0, 0, 0, 0, 0, 0, 0, 0, 5, 5, 5, 5, 5, 5, 5, 5};
  std::vector<U8> packed = iconconv::vPackNibbles(pic), coded(packed.size());
  int n = U_RLE_NIBBLE_nCompress(packed.data(), coded.data(), (int)packed.size());
  ASSERT_GT(n, 0);
  const U8 u8Zero = 0;
  ICON icon = {coded.data(), &u8Zero, 8, 2, ICON_RLE_TRANSPARENT_COLOR};
  TestBitmap b(8, 2, BACKGROUND);
  POINT at = {0, 0};
  G_ICON_vPut(b.get(), &icon, &at);
  EXPECT_EQ(b.count(BACKGROUND), 8);
  EXPECT_EQ(b.count(colorOf(5)), 8);
  // No transparent byte: nothing is drawn.
  icon.pMask = nullptr;
  TestBitmap none(8, 2, BACKGROUND);
  G_ICON_vPut(none.get(), &icon, &at);
  EXPECT_EQ(none.count(BACKGROUND), 16);
}

TEST(GraphicsIcon, QuarterTurns) {
  // 3 x 2: top row 1 2 3, bottom row 4 5 6.
  const U8 pixels[3] = {0x12, 0x34, 0x56};
  const U8 u8Transparent = 0;
  ICON icon = {pixels, &u8Transparent, 3, 2, ICON_TRANSPARENT_COLOR};
  POINT at = {4, 4};
  struct {
    G_ICON_ROTATION e;
    const char* expected;
  } cases[] = {
      {G_ICON_ROTATE_0, ".........\n.........\n.........\n....123..\n....456..\n.........\n.........\n.........\n.........\n"},
      {G_ICON_ROTATE_90, ".........\n.........\n.........\n.........\n....41...\n....52...\n....63...\n.........\n.........\n"},
      {G_ICON_ROTATE_180, ".........\n.........\n.........\n.........\n..654....\n..321....\n.........\n.........\n.........\n"},
      {G_ICON_ROTATE_270, ".........\n.........\n...36....\n...25....\n...14....\n.........\n.........\n.........\n.........\n"},
      {(G_ICON_ROTATION)7, ".........\n.........\n.........\n....123..\n....456..\n.........\n.........\n.........\n.........\n"},
  };
  for (auto& c : cases) {
    TestBitmap b(9, 9, BACKGROUND);
    G_ICON_vPutRotated(b.get(), &icon, &at, c.e);
    EXPECT_EQ(sDrawn(b.get()), c.expected) << c.e;
  }
  // Free angles snap to the nearest quarter turn.
  struct {
    double d;
    G_ICON_ROTATION e;
  } angles[] = {{M_PI / 2, G_ICON_ROTATE_90}, {0.7, G_ICON_ROTATE_0}, {M_PI, G_ICON_ROTATE_180},
                {3 * M_PI / 2, G_ICON_ROTATE_270}, {2 * M_PI, G_ICON_ROTATE_0}, {-0.9, G_ICON_ROTATE_0},
                {NAN, G_ICON_ROTATE_0}, {1e300, G_ICON_ROTATE_0}};
  for (auto& a : angles) {
    TestBitmap turned(9, 9, BACKGROUND), expected(9, 9, BACKGROUND);
    POINT centre = {0, 0};
    G_ICON_vPutRotatedAngle(turned.get(), &icon, &at, &centre, a.d);
    G_ICON_vPutRotated(expected.get(), &icon, &at, a.e);
    EXPECT_EQ(sDrawn(turned.get()), sDrawn(expected.get())) << a.d;
  }
}

TEST(GraphicsIcon, IndirectWriterAndPalette) {
  const U8 pixels[2] = {0x12, 0x30};
  ICON icon = {pixels, nullptr, 3, 1, ICON_UNPADDED_BUFFERS};
  std::vector<std::tuple<int, int, COLOR>> seen;
  POINT at = {0, 0};
  G_ICON_vDecompressAndPutIndirect(nullptr, &icon, &at,
                                   [](BITMAP*, const POINT*, S32 x, S32 y, COLOR c, void* v) {
                                     static_cast<std::vector<std::tuple<int, int, COLOR>>*>(v)->push_back({x, y, c});
                                   },
                                   &seen);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[2], std::make_tuple(2, 0, colorOf(3)));
  TestBitmap b(3, 1, BACKGROUND);
  {
    const COLOR palette[16] = {0x0001, 0x0002, 0x0003, 0x0004};
    const IconPalette use(palette);
    G_ICON_vPut(b.get(), &icon, &at);
  }
  EXPECT_EQ(b.at(0, 0), 0x0002);
  EXPECT_EQ(b.at(2, 0), 0x0004);
  // Form 5 is not drawn by the quarter-turn paths; bad forms and null icons draw nothing.
  ICON bad = {pixels, nullptr, 3, 1, (ICON_COMPRESSION)9};
  G_ICON_vPut(b.get(), &bad, &at);
  G_ICON_vPut(b.get(), nullptr, &at);
  ICON image = {pixels, nullptr, 1, 1, ICON_PNG_IMAGE32};
  G_ICON_vPutRotated(b.get(), &image, &at, G_ICON_ROTATE_90);
  EXPECT_EQ(b.at(0, 0), 0x0002);
}

TEST(GraphicsIcon, FullColourFormsBySize) {
  // 60 x 60: a 16-bit run-length image (each row: 0x1234 then 59 repeats).
  std::vector<U16> rle16;
  for (int r = 0; r < 60; r++) rle16.insert(rle16.end(), {0x1234, 0xFFFF, 59});
  ICON big = {rle16.data(), nullptr, 60, 60, ICON_PNG_IMAGE32};
  TestBitmap b(70, 110, BLACK);
  POINT at = {0, 0};
  G_ICON_vPut(b.get(), &big, &at);
  EXPECT_EQ(b.count(0x1234), 3600);
  // 59 x 100: a 32-bit image, opaque red then a run of the rest.
  std::vector<U8> rle32;
  for (int r = 0; r < 100; r++) rle32.insert(rle32.end(), {255, 0, 0, 255, 90, 58, 0, 0});
  ICON tall = {rle32.data(), nullptr, 59, 100, ICON_PNG_IMAGE32};
  TestBitmap t(70, 110, BLACK);
  G_ICON_vPut(t.get(), &tall, &at);
  EXPECT_EQ(t.count(RED), 5900);
}

// Every icon source converts into the record that draws exactly its pixels.
TEST(GraphicsIcon, ConvertedIconsDrawTheirSources) {
  std::string dir = std::string(PELVAR_SOURCE_DIR) + "/src/graphics/icons";
  DIR* d = opendir(dir.c_str());
  ASSERT_NE(d, nullptr);
  int nChecked = 0;
  while (dirent* e = readdir(d)) {
    std::string file = e->d_name;
    if (file.size() < 5 || file.substr(file.size() - 4) != ".txt") continue;
    std::ifstream in(dir + "/" + file);
    std::stringstream ss;
    ss << in.rdbuf();
    iconconv::ICON_PICTURE pic;
    std::string err;
    ASSERT_TRUE(iconconv::bParseIconText(ss.str(), file.substr(0, file.size() - 4), &pic, &err)) << file << err;
    const ICON* pIcon = nullptr;
    for (U32 k = 0; k < G_ICONS_u32Count; k++)
      if (pic.name == G_ICONS_atAll[k].pcName) pIcon = G_ICONS_atAll[k].pIcon;
    ASSERT_NE(pIcon, nullptr) << pic.name;
    ASSERT_EQ(pIcon->nWidth, pic.width);
    ASSERT_EQ(pIcon->nHeight, pic.height);
    TestBitmap b(pic.width + 4, pic.height + 4, BACKGROUND);
    POINT at = {2, 2};
    G_ICON_vPut(b.get(), pIcon, &at);
    ASSERT_EQ(sDrawn(b.get()), sExpected(pic.pixels, pic.width, pic.height, pic.width + 4, pic.height + 4, 2, 2))
        << pic.name;
    nChecked++;
  }
  closedir(d);
  EXPECT_GE(nChecked, 80);
}

TEST(GraphicsIcon, IconSourceErrors) {
  iconconv::ICON_PICTURE pic;
  std::string err;
  EXPECT_FALSE(iconconv::bParseIconText("..00\n.00\n", "x", &pic, &err));
  EXPECT_NE(err.find("line 2"), std::string::npos);
  EXPECT_FALSE(iconconv::bParseIconText("colour red\n00\n", "x", &pic, &err));
  EXPECT_FALSE(iconconv::bParseIconText("icon 9lives\n00\n", "x", &pic, &err));
  EXPECT_FALSE(iconconv::bParseIconText("form zigzag\n00\n", "x", &pic, &err));
  EXPECT_FALSE(iconconv::bParseIconText("# nothing\n", "x", &pic, &err));
  EXPECT_FALSE(iconconv::bParseIconText("00\nicon late\n", "x", &pic, &err));
  ASSERT_TRUE(iconconv::bParseIconText("# ok\nicon ok_icon\nform rle\n0F.\n", "x", &pic, &err)) << err;
  EXPECT_EQ(pic.name, "ok_icon");
  EXPECT_EQ(pic.forcedForm, 3);
  EXPECT_EQ(pic.pixels, (std::vector<int>{0, 15, -1}));
  // All sixteen colours and transparency: no index is left, a mask is used.
  pic.pixels.clear();
  for (int k = 0; k < 16; k++) pic.pixels.push_back(k);
  pic.pixels.push_back(-1);
  pic.width = 17, pic.height = 1, pic.forcedForm = -1;
  iconconv::ICON_DATA data;
  ASSERT_TRUE(iconconv::bEncodeIcon(pic, &data, &err));
  EXPECT_EQ(data.form, 1);  // coding gains nothing: the plain form with a mask
  EXPECT_EQ(iconconv::vDecodeIcon(data, 17, 1), pic.pixels);
  pic.forcedForm = 4;
  EXPECT_FALSE(iconconv::bEncodeIcon(pic, &data, &err));
}

// A sheet of every icon, for people to look at.
TEST(GraphicsIcon, IconSheet) {
  TestBitmap b(800, 600, gCOLOR_pcolColorTable[34]);
  int x = 4, y = 596, rowHeight = 0;
  for (U32 k = 0; k < G_ICONS_u32Count; k++) {
    const ICON* p = G_ICONS_atAll[k].pIcon;
    if (p->nWidth > 200) continue;
    if (x + p->nWidth > 796) x = 4, y -= rowHeight + 6, rowHeight = 0;
    POINT at = {x, y - p->nHeight};
    G_ICON_vPut(b.get(), p, &at);
    x += p->nWidth + 6;
    rowHeight = std::max(rowHeight, (int)p->nHeight);
  }
  vSavePicture(b.get(), "icon_sheet");
  TestBitmap splash(800, 600, BLACK);
  POINT origin = {0, 0};
  G_ICON_vPut(splash.get(), &b800x600_splashscreen, &origin);
  EXPECT_LT(splash.count(BLACK), 1000);
  POINT model = {(800 - bModelNumberIcon413.nWidth) / 2, (827 - bModelNumberIcon413.nHeight) / 2};
  G_ICON_vPut(splash.get(), &bModelNumberIcon413, &model);
  POINT key = {376, 100};
  G_ICON_vPut(splash.get(), &CursorKey, &key);
  vSavePicture(splash.get(), "splash");
}

// The full-colour conversions read back through the image routines.
TEST(GraphicsIcon, FullColourConversionsReadBack) {
  iconconv::RGBA_PICTURE pic;
  pic.width = 7, pic.height = 3;
  // Top row: opaque runs; middle: a run-mark look-alike and transparency; bottom: white.
  const U8 rows[3][7][4] = {
      {{255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}},
      {{90, 5, 0, 0}, {90, 5, 0, 0}, {10, 200, 30, 255}, {1, 2, 3, 0}, {0, 255, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}},
      {{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}, {90, 0, 0, 255}, {90, 0, 0, 255}},
  };
  for (auto& row : rows)
    for (auto& e : row) pic.rgba.insert(pic.rgba.end(), e, e + 4);
  auto expected = [&](int x, int y, COLOR under) -> COLOR {
    const U8* e = rows[2 - y][x];
    return e[3] ? G_COLOR_colorFromRGB888(e[0], e[1], e[2]) : under;
  };
  POINT at = {0, 0}, centre = {0, 0};
  std::vector<U8> rle32 = iconconv::vRle32(pic), raw32 = iconconv::vRaw32(pic);
  std::vector<U16> rle16 = iconconv::vRle16(pic);
  EXPECT_LT(rle32.size(), raw32.size());
  IMAGE32 img32 = {rle32.data(), nullptr, 7, 3, 5};
  IMAGE img16 = {rle16.data(), nullptr, 7, 3, 5};
  ICON raw = {raw32.data(), nullptr, 7, 3, ICON_PNG_IMAGE32};
  TestBitmap a(7, 3, 0x4208), b(7, 3, 0x4208), c(7, 3, 0x4208), d(7, 3, 0x4208);
  G_IMAGE32_vPut(a.get(), &img32, &at);
  G_IMAGE_vPut(b.get(), &img16, &at);
  G_IMAGE32_vPutOld(c.get(), &raw, &at);  // uncompressed data reads as run-length data too
  G_IMAGE32_vPutRotatedOld(d.get(), &raw, &at, &centre, 0.0);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 7; x++) {
      EXPECT_EQ(a.at(x, y), expected(x, y, 0x4208)) << x << "," << y;
      EXPECT_EQ(c.at(x, y), expected(x, y, 0x4208)) << x << "," << y;
      EXPECT_EQ(d.at(x, y), expected(x, y, 0x4208)) << x << "," << y;
      COLOR want16 = expected(x, y, BLACK);  // the 16-bit image lays transparency over black
      EXPECT_EQ(b.at(x, y), want16 == 0xFFFF ? 0xFFDF : want16) << x << "," << y;
    }
}

// The tool itself: a good run writes the records, a picture without a
// declaration or a declaration without a picture fails the build.
TEST(GraphicsIcon, ConverterTool) {
  std::string base = pelvar_test_base();
  std::string tool = std::string(PELVAR_BINARY_DIR) + "/tools/iconconv/iconconv";
  {
    std::ofstream(base + "/dot.txt") << "# a bar\n..........\n.44444444.\n.44444444.\n..........\n";
    std::ofstream(base + "/h.h") << "extern const ICON dot;\n";
    std::ofstream(base + "/h2.h") << "extern const ICON dot;\nextern const ICON missing;\n";
    std::ofstream(base + "/h3.h") << "extern const IMAGE dot;\n";
  }
  std::string out;
  EXPECT_EQ(pelvar_test_run(tool + " --header " + base + "/h.h --output " + base + "/o.cpp " + base + "/dot.txt", &out), 0)
      << out;
  std::string cpp = pelvar_test_read(base + "/o.cpp");
  EXPECT_NE(cpp.find("const ICON dot = {"), std::string::npos);
  EXPECT_NE(cpp.find("ICON_RLE_TRANSPARENT_COLOR"), std::string::npos);
  EXPECT_NE(cpp.find("{\"dot\", &dot}"), std::string::npos);
  EXPECT_EQ(pelvar_test_run(tool + " --header " + base + "/h2.h --output " + base + "/o.cpp " + base + "/dot.txt", &out), 1);
  EXPECT_NE(out.find("missing has no picture"), std::string::npos) << out;
  EXPECT_EQ(pelvar_test_run(tool + " --header " + base + "/h3.h --output " + base + "/o.cpp " + base + "/dot.txt", &out), 1);
  EXPECT_NE(out.find("declared as IMAGE"), std::string::npos) << out;
  std::ofstream(base + "/bad.txt") << "44\n4\n";
  EXPECT_EQ(pelvar_test_run(tool + " --header " + base + "/h.h --output " + base + "/o.cpp " + base + "/bad.txt", &out), 1);
  EXPECT_NE(out.find("line 2"), std::string::npos) << out;
}

// The model-number boxes, drawn on the splash where it shows them (centred
// across the screen, bottom at (827 - 80) / 2), show the splash in their
// rounded corners, not black: the converter lays them over the splash.
TEST(GraphicsIcon, ModelNumberBoxCornersShowTheSplash) {
  for (const ICON* p : {&bModelNumberIcon413, &bModelNumberIcon414}) {
    TestBitmap bare(800, 600), shown(800, 600);
    const POINT origin = {0, 0};
    G_ICON_vPut(bare.get(), &b800x600_splashscreen, &origin);
    G_ICON_vPut(shown.get(), &b800x600_splashscreen, &origin);
    const S32 x0 = (800 - p->nWidth) / 2, y0 = (827 - p->nHeight) / 2;
    const POINT at = {x0, y0};
    G_ICON_vPut(shown.get(), p, &at);
    const S32 x1 = x0 + p->nWidth - 1, y1 = y0 + p->nHeight - 1;
    for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}, {x0 + 1, y1}, {x1, y1 - 1}}) {
      EXPECT_EQ(shown.at(x, y), bare.at(x, y)) << x << "," << y;
      EXPECT_NE(shown.at(x, y), BLACK) << x << "," << y;
    }
    EXPECT_NE(shown.at(x0 + 20, y0 + 20), bare.at(x0 + 20, y0 + 20));  // the box itself
  }
}

// Laying a picture over its backdrop: translucent pixels blend with the
// backdrop's pixels under them, opaque ones stay, the result is opaque; a
// picture that does not lie inside the backdrop or a backdrop that is not
// opaque under it is refused; the backdrop list is read line by line.
TEST(GraphicsIcon, PicturesAreLaidOverTheirBackdrop) {
  iconconv::RGBA_PICTURE back, pic;
  back.name = "back", back.width = 4, back.height = 3;
  for (int k = 0; k < 12; k++) back.rgba.insert(back.rgba.end(), {(U8)(20 * k), 100, 200, 255});
  pic.name = "pic", pic.width = 2, pic.height = 2;
  pic.rgba = {255, 0, 0, 255, 0, 0, 0, 0,  //
              0, 0, 255, 128, 9, 9, 9, 255};
  iconconv::RGBA_PICTURE laid = pic;
  std::string err;
  ASSERT_TRUE(iconconv::bLayOver(&laid, back, 1, 0, &err)) << err;  // lower-left on column 1 of the bottom row
  EXPECT_TRUE(iconconv::bOpaque(laid));
  // Picture row 0 (top) lies on backdrop row 1, columns 1 and 2.
  const std::vector<U8> want = {255, 0, 0, 255, (U8)(20 * 6), 100, 200, 255,  //
                                (U8)((20 * 9 * 127 + 127) / 255), (U8)((100 * 127 + 127) / 255),
                                (U8)((255 * 128 + 200 * 127 + 127) / 255), 255, 9, 9, 9, 255};
  EXPECT_EQ(laid.rgba, want);
  laid = pic;
  EXPECT_FALSE(iconconv::bLayOver(&laid, back, 3, 0, &err));
  EXPECT_NE(err.find("does not lie inside back"), std::string::npos) << err;
  laid = pic;
  EXPECT_FALSE(iconconv::bLayOver(&laid, back, 0, 2, &err));
  back.rgba[3] = 0;  // top-left of the backdrop transparent
  laid = pic;
  EXPECT_FALSE(iconconv::bLayOver(&laid, back, 0, 1, &err));
  EXPECT_NE(err.find("not opaque"), std::string::npos) << err;

  std::vector<iconconv::BACKDROP> list;
  ASSERT_TRUE(iconconv::bParseBackdrops("# c\n\n  a  b 3 4\nc d -1 0\n", &list, &err)) << err;
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].picture, "a");
  EXPECT_EQ(list[0].backdrop, "b");
  EXPECT_EQ(list[0].x, 3);
  EXPECT_EQ(list[0].y, 4);
  EXPECT_FALSE(iconconv::bParseBackdrops("a b 3\n", &list, &err));
  EXPECT_NE(err.find("line 1"), std::string::npos);
  EXPECT_FALSE(iconconv::bParseBackdrops("# c\na b 3 4 5\n", &list, &err));
  EXPECT_NE(err.find("line 2"), std::string::npos);
}

// The tool: a 60 x 60 picture with transparent corners becomes a 16-bit
// image only with a backdrop to be laid over.
TEST(GraphicsIcon, ConverterToolNeedsABackdropForTransparent16BitImages) {
  const std::string base = pelvar_test_base();
  const std::string tool = std::string(PELVAR_BINARY_DIR) + "/tools/iconconv/iconconv";
  auto writePng = [](const std::string& path, int w, int h, bool bCorner) {
    std::vector<U8> rgba((size_t)w * h * 4, 0);
    for (int k = 0; k < w * h; k++) {
      rgba[k * 4 + 0] = 40, rgba[k * 4 + 1] = 80, rgba[k * 4 + 2] = 120, rgba[k * 4 + 3] = 255;
    }
    if (bCorner) rgba[3] = 0;  // the top-left pixel transparent
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = (png_uint_32)w, image.height = (png_uint_32)h, image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
  };
  ASSERT_TRUE(writePng(base + "/box.png", 60, 60, true));
  ASSERT_TRUE(writePng(base + "/sky.image.png", 100, 80, false));
  std::ofstream(base + "/h.h") << "extern const ICON box;\nextern const IMAGE sky;\n";
  const std::string run =
      tool + " --header " + base + "/h.h --output " + base + "/o.cpp " + base + "/box.png " + base + "/sky.image.png";
  std::string out;
  EXPECT_EQ(pelvar_test_run(run, &out), 1);
  EXPECT_NE(out.find("cannot show its transparent pixels"), std::string::npos) << out;
  std::ofstream(base + "/list") << "box sky 10 5\n";
  EXPECT_EQ(pelvar_test_run(run + " --backdrops " + base + "/list", &out), 0) << out;
  std::ofstream(base + "/list") << "box sky 50 5\n";  // beyond the backdrop's right edge
  EXPECT_EQ(pelvar_test_run(run + " --backdrops " + base + "/list", &out), 1);
  EXPECT_NE(out.find("does not lie inside sky"), std::string::npos) << out;
  std::ofstream(base + "/list") << "box cloud 10 5\n";
  EXPECT_EQ(pelvar_test_run(run + " --backdrops " + base + "/list", &out), 1);
  EXPECT_NE(out.find("cloud is no source"), std::string::npos) << out;
}
