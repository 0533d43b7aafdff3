// The screen capture on the card side: the PNG the unit writes (judged by
// pngcheck and libpng, not by our own reader), its thumbnail, the picture
// numbers, the failure paths (no card, a file that cannot be made, deflate's
// pool running out), the trolling motor's pictures, and names from a card
// that are not trusted as paths.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "graphics/g_buffers.h"
#include "graphics/g_pixel_access.h"
#include "ui/t_view_capture.h"
#include "pelvar_task_test.h"
#include "storage/t_mmc.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"

namespace fs = std::filesystem;

namespace snapshot_test {

// A full-screen bitmap whose every pixel differs from its neighbours: the
// colour is a function of the position.
BITMAP* Pattern() {
  BITMAP* b = G_BUFFERS_pCreateFullScreenBitmap();
  U16* px = g_raster::pu16Pixels(b);
  for (int row = 0; row < 600; row++)
    for (int x = 0; x < 800; x++) px[row * b->__u32PixelWidthOfBuffer + x] = (U16)(x * 77 + row * 1031 + (x ^ row));
  return b;
}

// The screen pixel at (x, row from the top) of the bitmap.
U16 At(const BITMAP* b, int x, int row) { return g_raster::pu16Pixels(b)[row * b->__u32PixelWidthOfBuffer + x]; }

std::vector<unsigned char> ReadPng(const std::string& path, unsigned* w, unsigned* h) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  std::vector<unsigned char> rgb;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return rgb;
  image.format = PNG_FORMAT_RGB;
  rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) rgb.clear();
  *w = image.width;
  *h = image.height;
  return rgb;
}

std::vector<unsigned char> Bytes(const std::string& path) {
  const std::string s = pelvar_test_read(path);
  return std::vector<unsigned char>(s.begin(), s.end());
}

U32 Be32(const unsigned char* p) { return ((U32)p[0] << 24) | ((U32)p[1] << 16) | ((U32)p[2] << 8) | p[3]; }

class Snapshot : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    card = m_dir + "/board/mnt/mmc0";
    card1 = m_dir + "/board/mnt/mmc1";
    fs::create_directories(card);
    // a writable card in slot 0, as the storage task's scan leaves it
    T_MMC_vSetCardFlags(0, CARD_PRESENT_FLAG | CARD_WRITE_ENABLED);
    T_MMC_vSetCardFlags(1, 0);
    T_MMC_vSetCompressPoolLimit(0);
    T_MMC_vInvalidateThumbnailList();
    T_VIEW_eTakeLatestThumbNailType();
  }
  void TearDown() override {
    T_MMC_vSetCompressPoolLimit(0);
    T_MMC_vInvalidateThumbnailList();
    PelvarDatabaseTest::TearDown();
  }
  std::vector<std::string> Files(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // A capture of the bitmap as the view task asks for it.
  void Capture(BITMAP* b) {
    MSG_GET_SCREEN_DUMP m;
    std::memset(&m, 0, sizeof m);
    m.header.Cmd = CMD_ID_SCREEN_DUMP;
    m.pBitmap = b;
    T_MMC_vHandleMessage(&m.header);
    EXPECT_EQ(T_VIEW_eTakeLatestThumbNailType(), THUMBNAIL_IMAGE_TYPE) << "the view is told the capture has ended";
  }
  std::string card, card1;
};

TEST_F(Snapshot, PngIsCleanForPngcheckAndHoldsTheFrame) {
  BITMAP* b = Pattern();
  Capture(b);
  EXPECT_EQ(T_MMC_eStatus(), SUCCESS);
  EXPECT_EQ(Files(card + "/SNAPSHOT"), (std::vector<std::string>{"S00001.DAT", "S00001.PNG"}));
  EXPECT_EQ(pelvar_test_s32("SFID", -1), 1);
  const std::string png = card + "/SNAPSHOT/S00001.PNG";

  std::string out;
  ASSERT_EQ(pelvar_test_run("pngcheck -v '" + png + "'", &out), 0) << out;
  EXPECT_NE(out.find("800 x 600 image, 24-bit RGB, non-interlaced"), std::string::npos) << out;
  EXPECT_NE(out.find("No errors detected"), std::string::npos) << out;
  const std::regex idat("chunk IDAT at offset 0x[0-9a-f]+, length ([0-9]+)");
  int chunks = 0;
  for (std::sregex_iterator it(out.begin(), out.end(), idat), end; it != end; ++it, chunks++)
    EXPECT_LE(std::stoul((*it)[1]), 16384u);
  EXPECT_GE(chunks, 1);
  // The zlib stream of the first IDAT: a 4 KB window, the fastest level.
  const std::vector<unsigned char> bytes = Bytes(png);
  ASSERT_GT(bytes.size(), 43u);
  EXPECT_EQ(std::string((const char*)&bytes[37], 4), "IDAT");
  EXPECT_EQ(bytes[41], 0x48);
  EXPECT_EQ(bytes[42], 0x0D);

  unsigned w = 0, h = 0;
  const std::vector<unsigned char> rgb = ReadPng(png, &w, &h);
  ASSERT_EQ(w, 800u);
  ASSERT_EQ(h, 600u);
  size_t wrong = 0;
  for (int row = 0; row < 600; row++)
    for (int x = 0; x < 800; x++) {
      const U16 c = At(b, x, row);
      const unsigned char* p = &rgb[((size_t)row * 800 + x) * 3];
      wrong += p[0] != (c >> 11) << 3 || p[1] != ((c >> 5) & 63) << 2 || p[2] != (c & 31) << 3;
    }
  EXPECT_EQ(wrong, 0u);
  EXPECT_LE(T_MMC_u32CompressPoolPeak(), T_MMC_u32CompressPoolSize());
  EXPECT_GT(T_MMC_u32CompressPoolPeak(), 32768u) << "zlib's window, hash and buffers come from the pool";
  G_BUFFERS_vFreeFullScreenBitmap(b);
}

TEST_F(Snapshot, ThumbnailIsEveryFourthPixelFromTheBottomRowBigEndian) {
  BITMAP* b = Pattern();
  H_DATABASE_bUpdateEverythingFloat(FCID("IDEP"), 12.345f, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingU32(FCID("IDTM"), 0x12345678, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  Capture(b);
  const std::vector<unsigned char> dat = Bytes(card + "/SNAPSHOT/S00001.DAT");
  ASSERT_EQ(dat.size(), 60032u);
  EXPECT_EQ(dat[5], 29) << "the waypoint's icon";
  EXPECT_EQ((dat[6] << 8) | dat[7], 1235) << "depth x 100, rounded";
  EXPECT_EQ(Be32(&dat[8]), 0x12345678u);
  EXPECT_EQ(std::string((const char*)&dat[20], 10), "S00001.PNG");
  size_t wrong = 0;
  for (int r = 0; r < 150; r++)
    for (int k = 0; k < 200; k++) {
      const size_t at = 32 + 2 * ((size_t)r * 200 + k);
      wrong += ((dat[at] << 8) | dat[at + 1]) != At(b, 4 * k, 599 - 4 * r);
    }
  EXPECT_EQ(wrong, 0u);
  // As the review view gets it.
  THUMBNAIL_DATA_FILE thumb;
  T_MMC_vDecodeThumbnail(dat.data(), &thumb);
  EXPECT_EQ(thumb.ImageData[0], At(b, 0, 599));
  EXPECT_EQ(thumb.ImageData[200 + 3], At(b, 12, 595));
  EXPECT_EQ(thumb.Header.Image_Waypoint.u16Depth, 1235);
  G_BUFFERS_vFreeFullScreenBitmap(b);
}

// Picture numbers: "SFID" + 1, 100,000 skipped, any entry beginning with
// the number's name (any case, any extension) taking it.
TEST_F(Snapshot, NumbersSkipTakenNamesAndWrap) {
  struct Case {
    S32 sfid;  // -1: no "SFID" yet
    std::vector<std::string> present;
    const char* folder;
    const char* expected;
  } cases[] = {
      {-1, {}, "SNAPSHOT", "S00001"},
      {99999, {}, "SNAPSHOT", "S00001"},
      {99998, {}, "SNAPSHOT", "S99999"},
      {4, {"S00005.PNG"}, "SNAPSHOT", "S00006"},
      {6, {"S00007.BMP"}, "SNAPSHOT", "S00008"},
      {1, {"s00002.png", "S00003.DAT"}, "SNAPSHOT", "S00004"},
      {99998, {"S99999.PNG", "S00001.PNG"}, "SNAPSHOT", "S00002"},
      {0, {}, "IMAGES", "S00001"},  // an existing "IMAGES" folder is used
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    fs::remove_all(card);
    fs::create_directories(card + "/" + c.folder);
    for (const std::string& p : c.present) pelvar_test_run("touch '" + card + "/" + c.folder + "/" + p + "'", nullptr);
    H_DATABASE_vInit();
    if (c.sfid >= 0) H_DATABASE_bUpdateEverythingS32(FCID("SFID"), c.sfid, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    BITMAP* b = Pattern();
    Capture(b);
    G_BUFFERS_vFreeFullScreenBitmap(b);
    EXPECT_TRUE(fs::is_regular_file(card + "/" + c.folder + "/" + c.expected + ".PNG"));
    EXPECT_TRUE(fs::is_regular_file(card + "/" + c.folder + "/" + c.expected + ".DAT"));
    EXPECT_EQ(pelvar_test_s32("SFID", -1), std::stoi(c.expected + 1));
  }
}

TEST_F(Snapshot, NoCardMarksAPlainWaypointAndSaysSo) {
  T_MMC_vSetCardFlags(0, 0);
  BITMAP* b = Pattern();
  Capture(b);
  EXPECT_EQ(T_MMC_eStatus(), NO_MMC);
  EXPECT_TRUE(Files(card).empty());
  EXPECT_EQ(pelvar_test_s32("SFID", -1), -1);
  char text[128];
  BOOLEAN bSmall = FALSE;
  T_MMC_vStatusText(text, sizeof text, &bSmall);
  EXPECT_STREQ(text, "No writable MMC/SD card found");
  G_BUFFERS_vFreeFullScreenBitmap(b);
}

TEST_F(Snapshot, FailureRemovesBothFiles) {
  BITMAP* b = Pattern();
  // A picture that is not of the 800 x 600 screen is not written.
  b->pixels_high_full_screen = 480;
  Capture(b);
  b->pixels_high_full_screen = 600;
  EXPECT_EQ(T_MMC_eStatus(), FAILURE);
  EXPECT_TRUE(Files(card + "/SNAPSHOT").empty());
  char text[128];
  BOOLEAN bSmall = FALSE;
  T_MMC_vStatusText(text, sizeof text, &bSmall);
  EXPECT_STREQ(text, "Failure Saving S00001.PNG");

  // Deflate's pool too small for zlib: a failed capture, not a reset.
  fs::remove_all(card + "/SNAPSHOT");
  T_MMC_vSetCompressPoolLimit(20000);
  Capture(b);
  EXPECT_EQ(T_MMC_eStatus(), FAILURE);
  EXPECT_TRUE(Files(card + "/SNAPSHOT").empty());
  // The next capture with the whole pool works.
  T_MMC_vSetCompressPoolLimit(0);
  Capture(b);
  EXPECT_EQ(T_MMC_eStatus(), SUCCESS);
  EXPECT_EQ(Files(card + "/SNAPSHOT").size(), 2u);
  G_BUFFERS_vFreeFullScreenBitmap(b);
}

// A screen dump the task cannot serve while it waits for the user's
// answer to another question still releases the frozen screen.
TEST_F(Snapshot, RefusedCaptureStillReleasesTheView) {
  T_MMC_vRefuseScreenDump();
  EXPECT_EQ(T_VIEW_eTakeLatestThumbNailType(), THUMBNAIL_IMAGE_TYPE);
  EXPECT_TRUE(Files(card).empty());
}

TEST_F(Snapshot, MotorScreenshotIsStoredUnchangedInItsFolder) {
  H_DATABASE_bUpdateEverythingS32(FCID("SFID"), 6, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  std::string bytes;
  for (int i = 0; i < 70000; i++) bytes += (char)(i * 7 + i / 256);
  auto send = [&](const std::string& data) {
    MSG_GLIDRA_SCREENSHOT m;
    std::memset(&m, 0, sizeof m);
    m.header.Cmd = CMD_ID_GLIDRA_SCREENSHOT;
    m.u32Length = (U32)data.size();
    m.pData = static_cast<U8*>(H_MEMORY_pvMalloc(data.size()));
    std::memcpy(m.pData, data.data(), data.size());
    return T_MMC_eGlidraScreenshot(&m);
  };
  EXPECT_EQ(send(bytes), CAPTURE_SUCCESS);
  EXPECT_EQ(pelvar_test_read(card + "/GLIDRA/S00007.PNG"), bytes);
  EXPECT_EQ(pelvar_test_s32("SFID", -1), 7);
  EXPECT_EQ(T_MMC_eStatus(), SUCCESS);
  T_MMC_vSetCardFlags(0, 0);
  EXPECT_EQ(send(bytes), CAPTURE_NO_MMC_ERROR);
  EXPECT_EQ(pelvar_test_s32("SFID", -1), 7);
}

TEST_F(Snapshot, InterruptedCaptureIsFinishedOrRemovedOnceStale) {
  BITMAP* b = Pattern();
  Capture(b);
  G_BUFFERS_vFreeFullScreenBitmap(b);
  const std::string dir = card + "/SNAPSHOT/";
  const std::string png = pelvar_test_read(dir + "S00001.PNG"), dat = pelvar_test_read(dir + "S00001.DAT");
  auto put = [&](const std::string& name, const std::string& bytes, bool bOld) {
    FILE* f = fopen((dir + name).c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    if (bOld) {
      struct utimbuf t = {time(nullptr) - 3600, time(nullptr) - 3600};
      utime((dir + name).c_str(), &t);
    }
  };
  // Before the picture's rename (both temporary), between the renames, a
  // thumbnail cut short, and a write under way (new temporary files).
  put("S00002.PNG.tmp", png, true);
  put("S00002.DAT.tmp", dat, true);
  put("S00003.PNG", png, true);
  put("S00003.DAT.tmp", dat, true);
  put("S00004.PNG", png, true);
  put("S00004.DAT.tmp", dat.substr(0, 100), true);
  put("S00005.PNG.tmp", png, false);
  put("notes.tmp", "a file of the owner's", true);
  T_MMC_vInvalidateThumbnailList();
  EXPECT_EQ(T_MMC_u32ThumbNailsInList(), 2u);
  EXPECT_EQ(Files(dir), (std::vector<std::string>{"S00001.DAT", "S00001.PNG", "S00003.DAT", "S00003.PNG", "S00004.PNG",
                                                  "S00005.PNG.tmp", "notes.tmp"}));
  EXPECT_EQ(pelvar_test_read(dir + "S00003.DAT"), dat);
}

TEST_F(Snapshot, NamesOutsideTheCardFoldersAreNotRead) {
  // A thumbnail-sized file outside the card that a bad name would reach.
  const std::string outside(THUMBNAIL_FILE_SIZE, '\x55');
  fs::create_directories(card + "/OTHER");
  for (const std::string& p : {m_dir + "/board/mnt/S00001.DAT", card + "/OTHER/S00001.DAT"}) {
    FILE* f = fopen(p.c_str(), "wb");
    fwrite(outside.data(), 1, outside.size(), f);
    fclose(f);
  }
  for (const char* bad : {"/mnt/mmc0/../S00001.DAT", "/mnt/mmc0/", "/mnt/S00001.DAT", "/mnt/mmc0/x/../S00001.DAT",
                          "/mnt/mmc2/S00001.DAT", "mnt/mmc0/S00001.DAT", "/mnt/mmc0/OTHER/S00001.DAT",
                          "/mnt/mmc0/SNAPSHOT/../OTHER/S00001.DAT"}) {
    static THUMBNAIL_DATA_FILE snap;
    std::memset(&snap, 0, sizeof snap);
    THUMBNAIL_HEADER_TYPE slot = {};
    slot.snapshot = &snap;
    MSG_LOAD_THUMBNAIL m;
    std::memset(&m, 0, sizeof m);
    m.header.Cmd = CMD_ID_LOAD_THUMBNAIL;
    m.pFilename = static_cast<char*>(H_MEMORY_pvMalloc(64));
    std::snprintf(m.pFilename, 64, "%s", bad);
    m.pThumbnailDestination = &slot;
    T_MMC_vHandleMessage(&m.header);
    EXPECT_TRUE(slot.bWrongSizeThumbnail) << bad;
    EXPECT_EQ(snap.ImageData[0], 0) << bad;
  }
}

}  // namespace snapshot_test
