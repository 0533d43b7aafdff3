// The review side of the cards: pictures decoded back into a bitmap (PNG
// made by libpng with each of the five row filters, our own captures, older
// BMP files, pictures of the wrong size or cut short), thumbnails and
// recording headers loaded for the view, and the list of pictures and
// recordings in its order: newest first, undated entries last by name.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/g_bmp.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_pixel_access.h"
#include "pelvar_task_test.h"
#include "storage/t_mmc.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"

namespace fs = std::filesystem;

namespace review_test {

// Steps by the buffer's own width in pixels, not by a fixed 800. Row 0 is the top of the screen.
U16 At(const BITMAP* b, int x, int row) { return g_raster::pu16Pixels(b)[row * b->__u32PixelWidthOfBuffer + x]; }

// Packs to 16 bits with red in the top five, green in the middle six and blue in the low five; the
// lower bits are cut, not rounded. White gives 0xF800 + 0x7E0 + 0x1F = 0xFFFF.
U16 From888(unsigned r, unsigned g, unsigned b) { return (U16)(((g & 0xFC) << 3) + ((r & 0xF8) << 8) + (b >> 3)); }

// An RGB picture whose neighbouring rows and pixels are alike enough for
// every filter to be worth something and different enough to catch a wrong one.
std::vector<unsigned char> Picture(unsigned w, unsigned h) {
  std::vector<unsigned char> rgb((size_t)w * h * 3);
  for (unsigned y = 0; y < h; y++)
    for (unsigned x = 0; x < w; x++) {
      unsigned char* p = &rgb[((size_t)y * w + x) * 3];
      // The casts keep the low byte, so the gradients wrap: at x = 700 in row 0 red is 700 - 512 =
      // 188.
      p[0] = (unsigned char)(x + 3 * y);
      p[1] = (unsigned char)((x * y) >> 4);
      p[2] = (unsigned char)(200 - x / 2 + (y & 31));
    }
  return rgb;
}

// libpng requires that its error function does not return. Throwing satisfies that and ends the
// test with libpng's message.
void PngError(png_structp, png_const_charp msg) { throw std::runtime_error(msg); }

// Writes a PNG with libpng, every row with the one filter given (-1: a
// palette picture instead).
void WritePng(const std::string& path, unsigned w, unsigned h, int filter, const std::vector<unsigned char>& rgb) {
  FILE* f = fopen(path.c_str(), "wb");
  // In a helper this assertion leaves only the helper; the test goes on and fails at its next
  // check.
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  // The palette branch does not look at rgb, so the caller may pass an empty vector. The pixels
  // are all index 1, white.
  if (filter < 0) {
    png_color palette[2] = {{0, 0, 0}, {255, 255, 255}};
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, 2);
    png_write_info(png, info);
    std::vector<unsigned char> row(w, 1);
    for (unsigned y = 0; y < h; y++) png_write_row(png, row.data());
  } else {
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // In the order of the filter numbers in the PNG format, 0 to 4, so the loop value in the test
    // is also the filter byte in the file.
    static const int filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH};
    // Naming a single filter makes libpng use it for the rows instead of choosing one by itself.
    // It is set before the first row because Up, Average and Paeth need the previous row to be
    // kept.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filters[filter]);
    // Small IDAT chunks: a row's data runs over chunk ends.
    png_set_compression_buffer_size(png, 1000);
    png_write_info(png, info);
    for (unsigned y = 0; y < h; y++) png_write_row(png, &rgb[(size_t)y * w * 3]);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  fclose(f);
}

// Gives each test a writable card in slot 0, none in slot 1 and a full-screen bitmap to decode
// into. Tests put files in place through the host path in card and ask for them by the board's own
// path under /mnt/mmc0.
class Review : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    card = m_dir + "/board/mnt/mmc0";
    fs::create_directories(card + "/SNAPSHOT");
    T_MMC_vSetCardFlags(0, CARD_PRESENT_FLAG | CARD_WRITE_ENABLED);
    T_MMC_vSetCardFlags(1, 0);
    // The list is cached outside the fixture, so it is dropped both here and in TearDown;
    // otherwise a test could see another one's entries.
    T_MMC_vInvalidateThumbnailList();
    bitmap = G_BUFFERS_pCreateFullScreenBitmap();
  }
  void TearDown() override {
    G_BUFFERS_vFreeFullScreenBitmap(bitmap);
    T_MMC_vInvalidateThumbnailList();
    PelvarDatabaseTest::TearDown();
  }
  // Copies the name into memory from the program's own allocator, because the loaders take it over
  // and free it. The extra byte is for the terminating zero.
  char* Name(const std::string& s) {
    char* p = static_cast<char*>(H_MEMORY_pvMalloc(s.size() + 1));
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
  }
  // The request is current when id equals latest, as with the defaults. The result is read from
  // the shared status, so it has to be fetched before another card operation.
  SAVE_STATUS Read(const std::string& name, U32 id = 1, U32 latest = 1) {
    T_MMC_vReadBMP16(Name(name), bitmap, id, &latest);
    return T_MMC_eStatus();
  }
  // Looks at the full 800 x 600 screen, so a result of 480,000 means that no pixel has another
  // colour.
  size_t CountColour(U16 c) {
    size_t n = 0;
    for (int row = 0; row < 600; row++)
      for (int x = 0; x < 800; x++) n += At(bitmap, x, row) == c;
    return n;
  }
  // Makes the parent folders first and replaces an existing file, so a test can reuse one name for
  // several contents.
  void Put(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  std::string card;
  BITMAP* bitmap = nullptr;
};

TEST_F(Review, EveryRowFilterIsUndone) {
  const std::vector<unsigned char> rgb = Picture(800, 600);
  for (int filter = 0; filter < 5; filter++) {
    SCOPED_TRACE(filter);
    WritePng(card + "/SNAPSHOT/S00001.PNG", 800, 600, filter, rgb);
    ASSERT_EQ(Read("/mnt/mmc0/SNAPSHOT/S00001.PNG"), SUCCESS);
    // Mismatches are counted and checked once per filter, which gives one message instead of up to
    // 480,000.
    size_t wrong = 0;
    for (int row = 0; row < 600; row++)
      for (int x = 0; x < 800; x++) {
        const unsigned char* p = &rgb[((size_t)row * 800 + x) * 3];
        wrong += At(bitmap, x, row) != From888(p[0], p[1], p[2]);
      }
    EXPECT_EQ(wrong, 0u);
  }
}

TEST_F(Review, OwnCaptureReadsBackExactly) {
  BITMAP* b = G_BUFFERS_pCreateFullScreenBitmap();
  U16* px = g_raster::pu16Pixels(b);
  // Scatters values over the 16-bit range: the product wraps at 32 bits and bits 7 to 22 are kept,
  // so pixel 1 becomes 0x6EF3. Neighbouring pixels differ strongly, unlike in Picture().
  for (int i = 0; i < 800 * 600; i++) px[i] = (U16)(i * 2654435761u >> 7);
  THUMBNAIL_FILE_HEADER header = {};
  ASSERT_TRUE(T_MMC_bWriteSnapshotFiles(b, "/mnt/mmc0/SNAPSHOT/S00002.PNG", nullptr, &header));
  ASSERT_EQ(Read("/mnt/mmc0/SNAPSHOT/S00002.PNG"), SUCCESS);
  // Compares the raw 960,000 bytes, so the way to PNG and back must return the same 16-bit colours
  // without any loss.
  EXPECT_EQ(std::memcmp(bitmap->pBuffer, b->pBuffer, 800 * 600 * 2), 0);
  G_BUFFERS_vFreeFullScreenBitmap(b);
}

TEST_F(Review, PicturesThatAreNotTheScreensAreRefusedOnTheBackground) {
  const U16 background = gCOLOR_pcolColorTable[34];
  std::string whole;
  {
    WritePng(card + "/SNAPSHOT/S00001.PNG", 800, 600, 1, Picture(800, 600));
    // The bytes of a valid picture, from which the damaged ones below are cut.
    whole = pelvar_test_read(card + "/SNAPSHOT/S00001.PNG");
  }
  // The cuts follow the PNG layout: 8 signature bytes and the 25-byte IHDR chunk end at 33, and
  // the length and type of the first IDAT chunk end at 41. The overlong chunk claims 0x7FFFFFF0
  // bytes, and the garbled case keeps the file's length while replacing 5,000 bytes of data.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"cut short", whole.substr(0, whole.size() / 2)},
      {"only its header", whole.substr(0, 33)},
      {"no signature", "GIF89a" + whole.substr(6)},
      {"a chunk longer than the file",
       whole.substr(0, 33) + std::string("\x7f\xff\xff\xf0IDAT", 8) + whole.substr(41, 100)},
      {"garbled deflate data", whole.substr(0, 41) + std::string(5000, '\xA5') + whole.substr(5041)},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put(card + "/SNAPSHOT/S00003.PNG", c.bytes);
    // Just the status is checked here, since a picture damaged further on may already have been
    // drawn in part.
    EXPECT_EQ(Read("/mnt/mmc0/SNAPSHOT/S00003.PNG"), FAILURE);
  }
  // Another size or layout: refused before any row, the background stays.
  for (int kind = 0; kind < 2; kind++) {
    if (kind == 0)
      WritePng(card + "/SNAPSHOT/S00003.PNG", 640, 480, 0, Picture(640, 480));
    else
      WritePng(card + "/SNAPSHOT/S00003.PNG", 800, 600, -1, {});
    EXPECT_EQ(Read("/mnt/mmc0/SNAPSHOT/S00003.PNG"), FAILURE);
    // The bitmap must have been filled with the background and then left without a single picture
    // row.
    EXPECT_EQ(CountColour(background), 800u * 600u);
  }
  // No file of either name.
  EXPECT_EQ(Read("/mnt/mmc0/SNAPSHOT/S00009.PNG"), FAILURE);
}

TEST_F(Review, StaleRequestLeavesTheBitmapAlone) {
  WritePng(card + "/SNAPSHOT/S00001.PNG", 800, 600, 0, Picture(800, 600));
  // Fills the bitmap with a marker colour, so that even clearing it to the background would be
  // noticed.
  G_BMP_vSet(bitmap, 0x1234);
  // Request 4 is out of date because 5 is the latest. Dropping it counts as success, not as a
  // failed read.
  EXPECT_EQ(Read("/mnt/mmc0/SNAPSHOT/S00001.PNG", 4, 5), SUCCESS);
  EXPECT_EQ(CountColour(0x1234), 800u * 600u);
}

TEST_F(Review, OlderBmpPictureOfExactlyTheScreensSize) {
  // 24-bit, rows bottom-up, blue green red; 800 x 3 needs no padding, so
  // the size check is 54 + 600 x 2400.
  std::string bmp(54 + 600 * 2400, '\0');
  // The other 52 header bytes stay zero, so a reader that accepts this file cannot be relying on
  // the width, height or data offset in it.
  bmp[0] = 'B';
  bmp[1] = 'M';
  for (int i = 0; i < 600; i++)  // file row i is screen row 599 - i
    for (int x = 0; x < 800; x++) {
      // Rows follow each other without gaps, so pixel (x, i) is found by plain multiplication
      // after the 54 header bytes.
      char* p = &bmp[54 + (size_t)i * 2400 + (size_t)x * 3];
      p[0] = (char)(x & 0xFF);  // blue
      p[1] = (char)i;           // green
      p[2] = (char)(x >> 2);    // red
    }
  Put(card + "/SNAPSHOT/S00004.BMP", bmp);
  // Asked for by its PNG name, which does not exist on the card: the reader has to fall back to
  // the BMP of the same number.
  ASSERT_EQ(Read("/mnt/mmc0/SNAPSHOT/S00004.PNG"), SUCCESS);
  EXPECT_EQ(At(bitmap, 0, 599), From888(0, 0, 0));
  // Screen row 0 is the last file row, 599. At x = 700 red is 175, green 599 - 512 = 87 and blue
  // 700 - 512 = 188, so swapped colours or a picture upside down would be caught.
  EXPECT_EQ(At(bitmap, 700, 0), From888(700 >> 2, 599 & 0xFF, 700 & 0xFF));
  EXPECT_EQ(At(bitmap, 10, 300), From888(10 >> 2, 299 & 0xFF, 10));
  // One byte short, one byte long and the header alone: the size must match exactly for the file
  // to be accepted.
  for (size_t size : {bmp.size() - 1, bmp.size() + 1, (size_t)54}) {
    SCOPED_TRACE(size);
    // The bool works as a repeat count: one extra x for the longer size, none for the others.
    Put(card + "/SNAPSHOT/S00004.BMP", bmp.substr(0, std::min(size, bmp.size())) + std::string(size > bmp.size(), 'x'));
    EXPECT_EQ(Read("/mnt/mmc0/SNAPSHOT/S00004.PNG"), FAILURE);
  }
}

TEST_F(Review, LakeChartPictureIsDrawnAtItsPlace) {
  // The test puts no file on the card for this one.
  T_MMC_vReadTarnwrightBMP(bitmap);
  EXPECT_EQ(T_MMC_eStatus(), SUCCESS);
  // Less than half of the screen may still show the background, so the picture must really have
  // been drawn.
  EXPECT_LT(CountColour(gCOLOR_pcolColorTable[34]), 800u * 600u / 2);
}

TEST_F(Review, ThumbnailAndRecordingHeaderLoads) {
  // A whole thumbnail: header and colours from big-endian.
  std::string dat(THUMBNAIL_FILE_SIZE, '\0');
  dat[1] = 1;
  // Depth is big-endian in the file: 0x04D2 is 1234.
  dat[6] = 0x04;
  dat[7] = 0xD2;  // depth 1234
  for (U32 i = 0; i < THUMBNAIL_PIXELS; i++) {
    // Colour i is the value i, high byte first, after the 32-byte header. Entry 0x1234 therefore
    // reads back as 0x3412 if the bytes are not swapped.
    dat[32 + 2 * i] = (char)(i >> 8);
    dat[33 + 2 * i] = (char)i;
  }
  static THUMBNAIL_DATA_FILE snap;
  THUMBNAIL_HEADER_TYPE request = {};
  request.snapshot = &snap;
  Put(card + "/SNAPSHOT/S00001.DAT", dat);
  T_MMC_vLoad_Snapshot_Thumbnail(Name("/mnt/mmc0/SNAPSHOT/S00001.DAT"), &request);
  EXPECT_FALSE(request.bWrongSizeThumbnail);
  EXPECT_EQ(snap.Header.Image_Waypoint.u16Depth, 1234);
  EXPECT_EQ(snap.ImageData[0x1234], 0x1234);
  EXPECT_GT(request.u32CardSizeKB, 0u);
  EXPECT_GE(request.u32CardSizeKB, request.u32CardAvailableKB);
  // 50,000 bytes: loaded as far as it goes, and flagged.
  std::memset(&snap, 0xEE, sizeof snap);
  request.bWrongSizeThumbnail = FALSE;
  Put(card + "/SNAPSHOT/S00001.DAT", dat.substr(0, 50000));
  T_MMC_vLoad_Snapshot_Thumbnail(Name("/mnt/mmc0/SNAPSHOT/S00001.DAT"), &request);
  EXPECT_TRUE(request.bWrongSizeThumbnail);
  // 50,000 - 32 = 49,968 bytes hold 24,984 colours, so entry 24983 is the last one loaded and the
  // next still shows the marker.
  EXPECT_EQ(snap.ImageData[24983], 24983);
  EXPECT_EQ(snap.ImageData[24984], 0xEEEE);
  // A header cut short is not read past.
  Put(card + "/SNAPSHOT/S00001.DAT", dat.substr(0, 20));
  T_MMC_vLoad_Snapshot_Thumbnail(Name("/mnt/mmc0/SNAPSHOT/S00001.DAT"), &request);
  EXPECT_TRUE(request.bWrongSizeThumbnail);
  // Nothing to load into: the name is freed all the same.
  THUMBNAIL_HEADER_TYPE empty = {};
  // The request has no snapshot to fill. The loader must return without flagging a wrong size.
  T_MMC_vLoad_Snapshot_Thumbnail(Name("/mnt/mmc0/SNAPSHOT/S00001.DAT"), &empty);
  EXPECT_FALSE(empty.bWrongSizeThumbnail);

  static SONAR_RECORD_THUMB_HEADER rec;
  THUMBNAIL_HEADER_TYPE recording = {};
  recording.recording = &rec;
  std::string head(64, '\0');
  // The low byte of the big-endian ping count that starts at byte 44.
  head[47] = 42;  // pings
  Put(card + "/RECORD/R00001.DAT", head);
  T_MMC_vLoad_Recording_Header(Name("/mnt/mmc0/RECORD/R00001.DAT"), &recording);
  EXPECT_FALSE(recording.bWrongSizeThumbnail);
  EXPECT_EQ(rec.u32NumberOfPings, 42u);
  // A single byte less than the 64 of a recording header is enough to be flagged.
  Put(card + "/RECORD/R00001.DAT", head.substr(0, 63));
  T_MMC_vLoad_Recording_Header(Name("/mnt/mmc0/RECORD/R00001.DAT"), &recording);
  EXPECT_TRUE(recording.bWrongSizeThumbnail);
}

// A thumbnail header (32 bytes) and nothing else is enough for the list.
std::string Thumb(bool bValid, U32 date, S32 x = 0) {
  // Sets the three header fields the list tests need, the valid flag in byte 1, the date from byte
  // 8 and x from byte 12; the pixels stay zero.
  std::string s(THUMBNAIL_FILE_SIZE, '\0');
  s[1] = bValid ? 1 : 0;
  for (int i = 0; i < 4; i++) {
    // Shifts of 24, 16, 8 and 0 put the high byte first: 900 is stored as 00 00 03 84.
    s[8 + i] = (char)(date >> (24 - 8 * i));
    s[12 + i] = (char)((U32)x >> (24 - 8 * i));
  }
  return s;
}

// The recording counterpart of Thumb(), with its own layout: valid flag in byte 3 and date from
// byte 20 in a 64-byte header.
std::string Recording(bool bValid, U32 date) {
  std::string s(64, '\0');
  s[3] = bValid ? 1 : 0;
  for (int i = 0; i < 4; i++) s[20 + i] = (char)(date >> (24 - 8 * i));
  return s;
}

// Builds a card for each rule of the list at once, compares the walked order with the expected
// one, then tries the searches and finally takes the cards away.
TEST_F(Review, ListIsNewestFirstWithUndatedEntriesLastByName) {
  const std::string card1 = m_dir + "/board/mnt/mmc1";
  T_MMC_vSetCardFlags(1, CARD_PRESENT_FLAG);
  Put(card + "/IMAGES/S00010.DAT", Thumb(true, 500));  // another unit's folder
  Put(card + "/SNAPSHOT/S00002.DAT", Thumb(true, 900));
  Put(card + "/SNAPSHOT/S00003.DAT", Thumb(true, 500));  // same time as S00010, listed later: first
  // The date 999 must be ignored because the entry is marked not valid; if it counted, this
  // picture would come second.
  Put(card + "/SNAPSHOT/S00009.DAT", Thumb(false, 999));
  Put(card + "/SNAPSHOT/S00004.DAT", Thumb(false, 0));
  Put(card + "/SNAPSHOT/s00005.dat", std::string(10, '\0'));  // too short for its header: undated
  Put(card + "/SNAPSHOT/S00006.PNG", "");                     // no thumbnail: not listed
  Put(card + "/RECORD/R00001.DAT", Recording(true, 700));
  Put(card + "/RECORD/R00002.DAT", "");  // a recording still open
  Put(card + "/S00099.DAT", Thumb(true, 800));  // the card's root is not read
  Put(card1 + "/SNAPSHOT/S00001.DAT", Thumb(true, 1000));
  Put(card1 + "/IMAGES/S00011.DAT", Thumb(false, 0));
  // A folder whose name looks like a thumbnail must not be listed.
  fs::create_directories(card + "/SNAPSHOT/S00007.DAT");  // a folder
  // Dated entries run 1000, 900, 700, 500, 500. The undated ones follow by file name, whatever
  // their folder or card: S00011 on the second card stands before s00005, because a capital S
  // sorts before a small one.
  const std::vector<std::string> expected = {
      "/mnt/mmc1/SNAPSHOT/S00001.DAT", "/mnt/mmc0/SNAPSHOT/S00002.DAT", "/mnt/mmc0/RECORD/R00001.DAT",
      "/mnt/mmc0/SNAPSHOT/S00003.DAT", "/mnt/mmc0/IMAGES/S00010.DAT",   "/mnt/mmc0/SNAPSHOT/S00004.DAT",
      "/mnt/mmc0/SNAPSHOT/S00009.DAT", "/mnt/mmc1/IMAGES/S00011.DAT",   "/mnt/mmc0/SNAPSHOT/s00005.dat",
  };
  T_MMC_vBuildThumbNailList();
  ASSERT_EQ(T_MMC_u32ThumbNailsInList(), expected.size());
  char name[THUMBNAIL_NAME_SIZE], next[THUMBNAIL_NAME_SIZE];
  U32 pos = 0;
  std::vector<std::string> got;
  THUMBNAIL_TYPE e = T_MMC_eFindFirstThumbNail(name, &pos);
  // Positions count from 1.
  EXPECT_EQ(pos, 1u);
  // The limit of 20 ends the walk even if the search keeps returning entries.
  while (e != THUMBNAIL_NONE && got.size() < 20) {
    got.push_back(name);
    EXPECT_EQ(pos, got.size());
    // The answer goes into a second buffer, since name is the input of the same call; it is copied
    // back for the next step.
    e = T_MMC_eFindNextThumbNail(name, next, &pos);
    std::memcpy(name, next, sizeof name);
  }
  EXPECT_EQ(got, expected);
  EXPECT_STREQ(name, "None") << "next on the last entry";

  EXPECT_EQ(T_MMC_eFindLastThumbNail(name, &pos), THUMBNAIL_IMAGE_TYPE);
  EXPECT_STREQ(name, "/mnt/mmc0/SNAPSHOT/s00005.dat");
  EXPECT_EQ(T_MMC_eFindNextThumbNailImage("/mnt/mmc0/SNAPSHOT/S00002.DAT", name, &pos), THUMBNAIL_IMAGE_TYPE);
  EXPECT_STREQ(name, "/mnt/mmc0/SNAPSHOT/S00003.DAT") << "the recording is stepped over";
  // Nothing stands before the newest entry, and the name buffer is still written, with None.
  EXPECT_EQ(T_MMC_eFindPreviousThumbNail("/mnt/mmc1/SNAPSHOT/S00001.DAT", name, &pos), THUMBNAIL_NONE);
  EXPECT_STREQ(name, "None");
  // A name that is not in the list has no successor; the search does not start over from the
  // beginning.
  EXPECT_EQ(T_MMC_eFindNextThumbNail("/mnt/mmc0/SNAPSHOT/S00077.DAT", name, &pos), THUMBNAIL_NONE);
  EXPECT_STREQ(name, "None");

  // With SFID at 10 the latest image is the one numbered 10, even though S00002 has a newer date.
  // It is the fifth entry of the list.
  H_DATABASE_bUpdateEverythingS32(FCID("SFID"), 10, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  EXPECT_EQ(T_MMC_eFindLatestThumbnail(name, THUMBNAIL_IMAGE_TYPE, &pos), THUMBNAIL_IMAGE_TYPE);
  EXPECT_STREQ(name, "/mnt/mmc0/IMAGES/S00010.DAT");
  EXPECT_EQ(pos, 5u);
  H_DATABASE_bUpdateEverythingU32(FCID("SFSR"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  EXPECT_EQ(T_MMC_eFindLatestThumbnail(name, THUMBNAIL_RECORDING_TYPE, &pos), THUMBNAIL_RECORDING_TYPE);
  EXPECT_STREQ(name, "/mnt/mmc0/RECORD/R00001.DAT");
  // Asking for no type at all must not match an arbitrary entry.
  EXPECT_EQ(T_MMC_eFindLatestThumbnail(name, THUMBNAIL_NONE, &pos), THUMBNAIL_NONE);

  // The card in slot 1 goes: its entries with it.
  T_MMC_vSetCardFlags(1, 0);
  T_MMC_vInvalidateThumbnailList();
  // Nine entries less the two on the second card. The count is asked for without building the list
  // first, so an invalidated list must be rebuilt on demand.
  EXPECT_EQ(T_MMC_u32ThumbNailsInList(), expected.size() - 2);
  // No card: every search finds nothing.
  T_MMC_vSetCardFlags(0, 0);
  T_MMC_vInvalidateThumbnailList();
  EXPECT_EQ(T_MMC_eFindFirstThumbNail(name, &pos), THUMBNAIL_NONE);
  // The file is still in its folder on the host, so an empty result here depends on the card flags
  // alone.
  EXPECT_EQ(T_MMC_eFindNextThumbNail("/mnt/mmc0/SNAPSHOT/S00002.DAT", name, &pos), THUMBNAIL_NONE);
}

}  // namespace review_test
