// The card side of the screen capture: the snapshot PNG and its big-endian
// thumbnail written through temporary names, the failure paths of a missing
// or unwritable card, the thumbnail list and names from a card that are not
// trusted as paths.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/g_buffers.h"
#include "graphics/g_pixel_access.h"
#include "pelvar_task_test.h"
#include "storage/t_mmc.h"

namespace fs = std::filesystem;

namespace {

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

class Snapshot : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    card = m_dir + "/board/mnt/mmc0";
    fs::create_directories(card);
    // writable cards in both slots, as the storage task's scan leaves them
    for (U32 slot : {0u, 1u}) T_MMC_vSetCardFlags(slot, CARD_PRESENT_FLAG | CARD_WRITE_ENABLED);
  }
  std::vector<std::string> Files(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string card;
};

TEST_F(Snapshot, PngPassesPngcheckAndHoldsTheFrameExpandedByBitReplication) {
  BITMAP* b = Pattern();
  char name[THUMBNAIL_NAME_SIZE] = "";
  ASSERT_TRUE(T_MMC_bSaveSnapshot(b, name));
  EXPECT_STREQ(name, "/mnt/mmc0/S00001.PNG");
  EXPECT_EQ(Files(card), (std::vector<std::string>{"S00001.DAT", "S00001.PNG"}));

  std::string out;
  EXPECT_EQ(pelvar_test_run("pngcheck -q '" + card + "/S00001.PNG'", &out), 0) << out;
  unsigned w = 0, h = 0;
  const std::vector<unsigned char> rgb = ReadPng(card + "/S00001.PNG", &w, &h);
  ASSERT_EQ(w, 800u);
  ASSERT_EQ(h, 600u);
  size_t wrong = 0;
  for (int row = 0; row < 600; row++)
    for (int x = 0; x < 800; x++) {
      const U16 c = At(b, x, row);
      const unsigned r5 = c >> 11, g6 = (c >> 5) & 0x3F, b5 = c & 0x1F;
      const unsigned char* p = &rgb[((size_t)row * 800 + x) * 3];
      wrong += p[0] != ((r5 << 3) | (r5 >> 2)) || p[1] != ((g6 << 2) | (g6 >> 4)) || p[2] != ((b5 << 3) | (b5 >> 2));
    }
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(pelvar_test_s32("SFID", -1), 1);
  G_BUFFERS_vFreeFullScreenBitmap(b);
}

TEST_F(Snapshot, ThumbnailIsBigEndianMeanOfFourByFourBlocks) {
  BITMAP* b = G_BUFFERS_pCreateFullScreenBitmap();
  U16* px = g_raster::pu16Pixels(b);
  for (int i = 0; i < 800 * 600; i++) px[i] = 0x0841;  // r 1, g 2, b 1
  // The block of thumbnail pixel (1, 0): half of it r 3, g 6, b 3.
  for (int row = 0; row < 4; row++)
    for (int x = 4; x < 6; x++) px[row * 800 + x] = (3 << 11) | (6 << 5) | 3;
  H_DATABASE_bUpdateEverythingS32(FCID("ILON"), -1234567, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), 7654321, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  ASSERT_TRUE(T_MMC_bSaveSnapshot(b, nullptr));
  const std::vector<unsigned char> dat = Bytes(card + "/S00001.DAT");
  ASSERT_EQ(dat.size(), 60032u);
  EXPECT_EQ(dat[0], 1);   // version
  EXPECT_EQ(dat[1], 1);   // the waypoint is valid
  EXPECT_EQ(dat[5], 29);  // its icon
  const unsigned char x[4] = {0xFF, 0xED, 0x29, 0x79}, y[4] = {0x00, 0x74, 0xCB, 0xB1};
  EXPECT_EQ(std::memcmp(&dat[12], x, 4), 0);
  EXPECT_EQ(std::memcmp(&dat[16], y, 4), 0);
  EXPECT_EQ(std::string((const char*)&dat[20], 6), "S00001");
  // Pixels from byte 32, high byte first.
  EXPECT_EQ(dat[32], 0x08);
  EXPECT_EQ(dat[33], 0x41);
  const U16 mean = (2 << 11) | (4 << 5) | 2;
  EXPECT_EQ(dat[34], mean >> 8);
  EXPECT_EQ(dat[35], mean & 0xFF);
  // Read back as the review view gets it.
  THUMBNAIL_DATA_FILE thumb;
  T_MMC_vDecodeThumbnail(dat.data(), &thumb);
  EXPECT_EQ(thumb.ImageData[1], mean);
  EXPECT_EQ(thumb.Header.Image_Waypoint.pt.x, -1234567);
  EXPECT_EQ(thumb.Header.Image_Waypoint.pt.y, 7654321);
  G_BUFFERS_vFreeFullScreenBitmap(b);
}

TEST_F(Snapshot, NumbersSkipFilesThatExistAndWrapAfter99999) {
  BITMAP* b = Pattern();
  H_DATABASE_bUpdateEverythingU32(FCID("SFID"), 99998, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  pelvar_test_run("touch '" + card + "/S00001.PNG' '" + card + "/S00002.DAT'", nullptr);
  char name[THUMBNAIL_NAME_SIZE] = "";
  ASSERT_TRUE(T_MMC_bSaveSnapshot(b, name));
  EXPECT_STREQ(name, "/mnt/mmc0/S99999.PNG");
  ASSERT_TRUE(T_MMC_bSaveSnapshot(b, name));
  EXPECT_STREQ(name, "/mnt/mmc0/S00003.PNG");
  EXPECT_EQ(pelvar_test_s32("SFID", -1), 3);
  G_BUFFERS_vFreeFullScreenBitmap(b);
}

TEST_F(Snapshot, CardThatCannotTakeItLeavesNoFileUnderTheFinalName) {
  BITMAP* b = Pattern();
  // The temporary name is taken by a folder: the PNG cannot be written.
  fs::create_directories(card + "/S00001.PNG.tmp");
  EXPECT_FALSE(T_MMC_bSaveSnapshot(b, nullptr));
  EXPECT_EQ(Files(card), (std::vector<std::string>{"S00001.PNG.tmp"}));
  // The thumbnail's temporary name is taken: the PNG already written goes again.
  fs::remove(card + "/S00001.PNG.tmp");
  fs::create_directories(card + "/S00001.DAT.tmp");
  EXPECT_FALSE(T_MMC_bSaveSnapshot(b, nullptr));
  EXPECT_EQ(Files(card), (std::vector<std::string>{"S00001.DAT.tmp"}));
  EXPECT_EQ(pelvar_test_s32("SFID", -1), -1);
  // No card at all, or a file where the card folder belongs.
  fs::remove_all(card);
  EXPECT_FALSE(T_MMC_bSaveSnapshot(b, nullptr));
  pelvar_test_run("touch '" + card + "'", nullptr);
  EXPECT_FALSE(T_MMC_bSaveSnapshot(b, nullptr));
  // The second slot takes it when the first cannot.
  fs::create_directories(m_dir + "/board/mnt/mmc1");
  char name[THUMBNAIL_NAME_SIZE] = "";
  EXPECT_TRUE(T_MMC_bSaveSnapshot(b, name));
  EXPECT_STREQ(name, "/mnt/mmc1/S00001.PNG");
  G_BUFFERS_vFreeFullScreenBitmap(b);
}

TEST_F(Snapshot, ReadOnlyCardIsRefused) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  BITMAP* b = Pattern();
  chmod(card.c_str(), 0555);
  EXPECT_FALSE(T_MMC_bSaveSnapshot(b, nullptr));
  chmod(card.c_str(), 0755);
  EXPECT_TRUE(Files(card).empty());
  G_BUFFERS_vFreeFullScreenBitmap(b);
}

TEST_F(Snapshot, ThumbnailListTakesOnlySnapshotAndRecordingFiles) {
  const std::string card1 = m_dir + "/board/mnt/mmc1";
  fs::create_directories(card1);
  for (const char* n : {"S00002.DAT", "S00001.DAT", "R00004.DAT", "S0001.DAT", "X00001.DAT", "S00003.PNG", ".S00005.DAT"})
    pelvar_test_run("touch '" + card + "/" + n + "'", nullptr);
  fs::create_directories(card + "/S00009.DAT");
  pelvar_test_run("touch '" + card1 + "/S00001.DAT'", nullptr);
  T_MMC_vInvalidateThumbnailList();
  // S00003.PNG has no thumbnail: it is listed under its thumbnail's name.
  EXPECT_EQ(T_MMC_u32ThumbNailsInList(), 5u);
  char name[THUMBNAIL_NAME_SIZE];
  U32 pos = 0;
  EXPECT_EQ(T_MMC_eFindFirstThumbNail(name, &pos), THUMBNAIL_RECORDING_TYPE);
  EXPECT_STREQ(name, "/mnt/mmc0/R00004.DAT");
  EXPECT_EQ(pos, 1u);
  char next[THUMBNAIL_NAME_SIZE];
  EXPECT_EQ(T_MMC_eFindNextThumbNail(name, next, &pos), THUMBNAIL_IMAGE_TYPE);
  EXPECT_STREQ(next, "/mnt/mmc0/S00001.DAT");
  EXPECT_EQ(T_MMC_eFindLastThumbNail(name, &pos), THUMBNAIL_IMAGE_TYPE);
  EXPECT_STREQ(name, "/mnt/mmc1/S00001.DAT");
  EXPECT_EQ(pos, 5u);
  EXPECT_EQ(T_MMC_eFindNextThumbNail(name, next, &pos), THUMBNAIL_NONE);
  EXPECT_EQ(T_MMC_eFindPreviousThumbNailImage("/mnt/mmc0/S00001.DAT", next, &pos), THUMBNAIL_NONE);
  EXPECT_EQ(T_MMC_eFindFirstThumbNailImage(name, &pos), THUMBNAIL_IMAGE_TYPE);
  EXPECT_STREQ(name, "/mnt/mmc0/S00001.DAT");
  H_DATABASE_bUpdateEverythingU32(FCID("SFID"), 2, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  EXPECT_EQ(T_MMC_eFindLatestThumbnail(name, THUMBNAIL_IMAGE_TYPE, &pos), THUMBNAIL_IMAGE_TYPE);
  EXPECT_STREQ(name, "/mnt/mmc0/S00002.DAT");
  EXPECT_EQ(pos, 3u);
}

TEST_F(Snapshot, InterruptionLeavesAWholePairOrNothingListed) {
  // A whole snapshot gives the bytes of each file as a write leaves them.
  BITMAP* b = Pattern();
  ASSERT_TRUE(T_MMC_bSaveSnapshot(b, nullptr));
  G_BUFFERS_vFreeFullScreenBitmap(b);
  const std::string png = pelvar_test_read(card + "/S00001.PNG"), dat = pelvar_test_read(card + "/S00001.DAT");
  ASSERT_EQ(dat.size(), THUMBNAIL_FILE_SIZE);
  auto put = [&](const std::string& name, const std::string& bytes) {
    FILE* f = fopen((card + "/" + name).c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  };
  // What a stop at each step leaves: before the picture's rename (both
  // temporary), between the renames (the picture in place, the finished
  // thumbnail temporary), a thumbnail cut short (not of this unit's order),
  // and a picture of an older unit without any thumbnail.
  put("S00002.PNG.tmp", png);
  put("S00002.DAT.tmp", dat);
  put("S00003.PNG", png);
  put("S00003.DAT.tmp", dat);
  put("S00004.PNG", png);
  put("S00004.DAT.tmp", dat.substr(0, 100));
  put("S00005.PNG", png);
  put("notes.tmp", "a file of the owner's");
  T_MMC_vInvalidateThumbnailList();
  EXPECT_EQ(T_MMC_u32ThumbNailsInList(), 4u);
  EXPECT_EQ(Files(card), (std::vector<std::string>{"S00001.DAT", "S00001.PNG", "S00003.DAT", "S00003.PNG", "S00004.PNG",
                                                   "S00005.PNG", "notes.tmp"}));
  EXPECT_EQ(pelvar_test_read(card + "/S00003.DAT"), dat);
  char name[THUMBNAIL_NAME_SIZE];
  U32 pos = 0;
  EXPECT_EQ(T_MMC_eFindLastThumbNail(name, &pos), THUMBNAIL_IMAGE_TYPE);
  EXPECT_STREQ(name, "/mnt/mmc0/S00005.DAT");
  // The review view deletes a picture listed without its thumbnail.
  for (const char* victim : {"/mnt/mmc0/S00005.DAT", "/mnt/mmc0/S00004.DAT"}) {
    auto* m = static_cast<MSG_DELETE_IMAGE*>(H_MEMORY_pvMalloc(sizeof(MSG_DELETE_IMAGE)));
    std::memset(m, 0, sizeof *m);
    m->header.Cmd = CMD_ID_DELETE_IMAGE;
    std::snprintf(m->FileName, sizeof m->FileName, "%s", victim);
    T_MMC_vHandleMessage(&m->header);
    H_MEMORY_vFree(m);
  }
  EXPECT_EQ(Files(card),
            (std::vector<std::string>{"S00001.DAT", "S00001.PNG", "S00003.DAT", "S00003.PNG", "notes.tmp"}));
  EXPECT_EQ(T_MMC_u32ThumbNailsInList(), 2u);
}

TEST_F(Snapshot, NamesOutsideTheCardFolderAreNotRead) {
  // A thumbnail-sized file outside the card that a bad name would reach.
  const std::string outside(THUMBNAIL_FILE_SIZE, '\x55');
  FILE* f = fopen((m_dir + "/board/mnt/S00001.DAT").c_str(), "wb");
  fwrite(outside.data(), 1, outside.size(), f);
  fclose(f);
  f = fopen((card + "/S00001.DAT").c_str(), "wb");
  fwrite(outside.data(), 1, outside.size(), f);
  fclose(f);
  for (const char* bad : {"/mnt/mmc0/../S00001.DAT", "/mnt/mmc0/", "/mnt/S00001.DAT", "/mnt/mmc0/x/../S00001.DAT",
                          "/mnt/mmc2/S00001.DAT", "mnt/mmc0/S00001.DAT"}) {
    static THUMBNAIL_DATA_FILE snap;
    std::memset(&snap, 0, sizeof snap);
    THUMBNAIL_HEADER_TYPE slot = {};
    slot.snapshot = &snap;
    MSG_LOAD_THUMBNAIL* m = static_cast<MSG_LOAD_THUMBNAIL*>(H_MEMORY_pvMalloc(sizeof(MSG_LOAD_THUMBNAIL)));
    std::memset(m, 0, sizeof *m);
    m->header.Cmd = CMD_ID_LOAD_THUMBNAIL;
    m->pFilename = static_cast<char*>(H_MEMORY_pvMalloc(64));
    std::snprintf(m->pFilename, 64, "%s", bad);
    m->pThumbnailDestination = &slot;
    T_MMC_vHandleMessage(&m->header);
    EXPECT_TRUE(slot.bWrongSizeThumbnail) << bad;
    EXPECT_EQ(snap.ImageData[0], 0) << bad;
    H_MEMORY_vFree(m);
  }
}

}  // namespace
