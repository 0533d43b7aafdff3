// The aerial photo directory: the level of a range, blocks outside the
// view, names that would leave the photo folder, the handle queries and
// the chart information record.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "chart_read_spy.h"
#include "chart_test_card.h"
#include "chartkit/ap_photo.h"

namespace {

using chartgen::BOTTOM;
using chartgen::LEFT;

// The test card with its photo chart replaced by `bytes`, opened.
struct PhotoCard : ChartTestCard {
  std::unique_ptr<AP_TOPDOWN_INFO_PHOTOS> photos = std::make_unique<AP_TOPDOWN_INFO_PHOTOS>();
  // Carries the place reached from one query to the next, so a follow-up call must be given the
  // same object.
  AP_SECTIONCONTEXT sec{};
  AP_CHARTCONFIG cfg{};
  // The order matters: the standard card is written first, then its photo chart is overwritten,
  // and only then is the card opened, so the engine sees the replaced bytes.
  void Make(const std::vector<uint8_t>& bytes) {
    Write();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // Open reads the file.
    std::ofstream(charts + "TESTISLE.AP", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    Open();
    cfg.iChartId = (SINT)ap;
  }
  // Creates a one-byte file. The stream makes no folders, so a name with a subfolder needs that
  // folder to exist already.
  void Touch(const std::string& name) { std::ofstream(charts + "TOPDOWN/" + name).put('x'); }
  // Only the first iNoOfPhotos entries belong to the latest query, so the list stops there.
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (int i = 0; i < photos->iNoOfPhotos; i++) out.push_back(photos->sAp_TopDown_Info[i].ucFilePath);
    return out;
  }
};

// Photos around the test map's middle, named by `names`, levels 0 to 15.
std::vector<chartgen::Photo> Around(const std::vector<const char*>& names) {
  std::vector<chartgen::Photo> out;
  for (const char* n : names) out.push_back({n, LEFT + 5000, BOTTOM + 4000, LEFT + 7000, BOTTOM + 5000, 0, 15});
  return out;
}

// Twelve names are more than the ten photos one query can return, which forces a second call in
// the handle test.
const std::vector<const char*> kTwelve = {"P0.jpg", "P1.jpg", "P2.jpg", "P3.jpg", "P4.jpg",  "P5.jpg",
                                          "P6.jpg", "P7.jpg", "P8.jpg", "P9.jpg", "P10.jpg", "P11.jpg"};

}  // namespace

TEST(ChartPhotos, TheLevelOfTheRangeChoosesThePhotos) {
  // For these powers of two the level is the exponent plus 3: 256 is 2 to the 8th and gives 11.
  EXPECT_EQ(ap_nRangeLevel(256), 11);
  EXPECT_EQ(ap_nRangeLevel(4096), 15);
  EXPECT_EQ(ap_nRangeLevel(1), 3);
  std::vector<chartgen::Photo> p = Around({"LEVELS.jpg"});
  // With levels 10 to 14, range 128 lands on level 10 and still matches, as the bounds are
  // inclusive. Range 4096 gives 15, just above, and range 32 gives 8, below.
  p[0].lowest = 10;
  p[0].highest = 14;
  PhotoCard card;
  card.Make(chartgen::PhotoChartFile(p));
  // The view lies wholly inside the photo's box, so only the level can decide the cases below.
  const SLONG l = LEFT + 5500, b = BOTTOM + 4200, r = LEFT + 6500, t = BOTTOM + 4800;
  struct Case {
    double range;
    ERRORCODE result;
    int count;
  } cases[] = {{256, ERR_SUCCESS, 1}, {4096, ERR_AP_NO_PHOTO, 0}, {128, ERR_SUCCESS, 1}, {32, ERR_AP_NO_PHOTO, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(ap_GetBestTopdownPhotosInfoInView((SINT)card.ap, &card.cfg, TRUE, c.range, l, b, r, t, &card.sec,
                                                card.photos.get()),
              c.result)
        << c.range;
    EXPECT_EQ(card.photos->iNoOfPhotos, c.count) << c.range;
  }
  // Without the zoom test the range does not matter.
  EXPECT_EQ(ap_GetTopdownPhotosInfoInView((SINT)card.ap, &card.cfg, TRUE, l, b, r, t, &card.sec, card.photos.get()),
            ERR_SUCCESS);
  EXPECT_EQ(card.photos->sAp_TopDown_Info[0].usLowerRange, 10u);
  EXPECT_EQ(card.photos->sAp_TopDown_Info[0].usUpperRange, 14u);
  EXPECT_EQ(card.photos->sAp_TopDown_Info[0].usXResolution, 32u);
  // The device forms want the file on the card.
  EXPECT_EQ(ap_GetTopdownPhotosInfoInViewInDevice((SINT)card.ap, &card.cfg, TRUE, l, b, r, t, &card.sec,
                                                  card.photos.get()),
            ERR_AP_NO_PHOTO);
  // One byte that is no image is enough: the device forms test that the file exists, not what it
  // holds.
  card.Touch("LEVELS.jpg");
  EXPECT_EQ(ap_GetBestTopdownPhotosInfoInViewInDevice((SINT)card.ap, &card.cfg, TRUE, 256, l, b, r, t, &card.sec,
                                                      card.photos.get()),
            ERR_SUCCESS);
}

TEST(ChartPhotos, AViewOutsideEveryBlockReadsNoHeader) {
  PhotoCard card;
  card.Make(chartgen::PhotoChartFile(Around(kTwelve)));
  // Cleared after Make, so that the reads done while opening the card do not count against the
  // limit below.
  s_reads = {};
  // The photos end at LEFT + 7000 and the view starts at LEFT + 50000, so the block's box alone
  // can rule them out.
  EXPECT_EQ(ap_GetTopdownPhotosInfoInView((SINT)card.ap, &card.cfg, TRUE, LEFT + 50000, BOTTOM, LEFT + 51000,
                                          BOTTOM + 1000, &card.sec, card.photos.get()),
            ERR_AP_NO_PHOTO);
  EXPECT_EQ(card.photos->iNoOfPhotos, 0);
  // The directory's first long and the block's box and skip address; one
  // header alone would take nine longs.
  EXPECT_LE(s_reads.longs, 7);
}

TEST(ChartPhotos, NamesThatWouldLeaveThePhotoFolderAreSkipped) {
  PhotoCard card;
  // The names cover a leading parent step, an absolute path, a climb hidden behind a subfolder, a
  // backslash and a bare parent folder. Two dots within a file name and a plain subfolder are
  // allowed.
  card.Make(chartgen::PhotoChartFile(
      Around({"../UP.jpg", "/ABS.jpg", "A/../../B.jpg", "..\\WIN.jpg", "OK..jpg", "SUB/X.jpg", ".."})));
  // Two dots count only as a whole path component, so this name passes while a trailing one after
  // a slash fails.
  EXPECT_TRUE(ap_bSafePhotoName("OK..jpg"));
  EXPECT_FALSE(ap_bSafePhotoName("A/.."));
  const SLONG l = LEFT + 5500, b = BOTTOM + 4200, r = LEFT + 6500, t = BOTTOM + 4800;
  ASSERT_EQ(ap_GetTopdownPhotosInfoInView((SINT)card.ap, &card.cfg, TRUE, l, b, r, t, &card.sec, card.photos.get()),
            ERR_SUCCESS);
  EXPECT_EQ(card.Names(), (std::vector<std::string>{"OK..jpg", "SUB/X.jpg"}));
  // The handle query takes no view, yet it has to apply the same name filter.
  ASSERT_EQ(ap_GetAllTopDownHandles((SINT)card.ap, &card.cfg, 50, TRUE, &card.sec, card.photos.get()), ERR_SUCCESS);
  EXPECT_EQ(card.Names(), (std::vector<std::string>{"OK..jpg", "SUB/X.jpg"}));
}

TEST(ChartPhotos, HandleQueriesTakeEveryPhotoUpToTheWantedCount) {
  // The block around map 0 does not meet this photo's box, nor would the
  // view forms look: the handle queries enter every block.
  std::vector<chartgen::Photo> p = Around(kTwelve);
  p[11].left = LEFT + 90000;
  p[11].right = LEFT + 91000;
  PhotoCard card;
  card.Make(chartgen::PhotoChartFile(p));
  // Reaching the wanted count is a success even though seven more photos remain.
  ASSERT_EQ(ap_GetAllTopDownHandles((SINT)card.ap, &card.cfg, 5, TRUE, &card.sec, card.photos.get()), ERR_SUCCESS);
  EXPECT_EQ(card.photos->iNoOfPhotos, 5);
  // TRUE starts again from the first photo. A hundred are wanted but a result holds ten, so the
  // code says that more follow.
  ASSERT_EQ(ap_GetAllTopDownHandles((SINT)card.ap, &card.cfg, 100, TRUE, &card.sec, card.photos.get()),
            ERR_AP_PHOTOS_FOLLOW);
  EXPECT_EQ(card.photos->iNoOfPhotos, 10);
  // FALSE goes on from the place kept in sec, which leaves the last two of the twelve.
  ASSERT_EQ(ap_GetAllTopDownHandles((SINT)card.ap, &card.cfg, 100, FALSE, &card.sec, card.photos.get()), ERR_SUCCESS);
  EXPECT_EQ(card.Names(), (std::vector<std::string>{"P10.jpg", "P11.jpg"}));
  // The device form drops what is not on the card, uncounted.
  card.Touch("P3.jpg");
  card.Touch("P11.jpg");
  ASSERT_EQ(ap_GetTopDownHandlesInDevice((SINT)card.ap, &card.cfg, 100, TRUE, &card.sec, card.photos.get()),
            ERR_SUCCESS);
  // The second file is the twelfth photo, so the limit of ten applies to photos kept, not to
  // photos looked at.
  EXPECT_EQ(card.Names(), (std::vector<std::string>{"P3.jpg", "P11.jpg"}));
  EXPECT_EQ(card.sec.usNextEntryIndex, 2);
}

TEST(ChartPhotos, ChartInformation) {
  // A body of 130 bytes is the shortest accepted and 129 is one too few. Type 17 is refused
  // although its body is long enough.
  struct Case {
    int type;
    bool valid;
    U32 bodySize;
    ERRORCODE result;
  } cases[] = {
      {16, true, 130, ERR_SUCCESS},
      {16, true, 129, ERR_AP_SHORT_CHART_INFO},
      {17, true, 130, ERR_AP_NO_CHART_INFO},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> f;
    auto u8 = [&](U32 v) { f.push_back((uint8_t)v); };
    // Values go in low byte first, and u32 builds on this for the same order.
    auto u16 = [&](U32 v) {
      u8(v);
      u8(v >> 8);
    };
    auto u32 = [&](U32 v) {
      u16(v);
      u16(v >> 16);
    };
    // The type sits in the low bits, below bit 6, and bit 15 marks the block valid: type 16 gives
    // 0x8050.
    u16((U32)c.type | 1u << 6 | (c.valid ? 0x8000u : 0u));
    u16(c.bodySize);
    // At address 4, inside the body, the photo magic.
    u32(0x1103EF70u);
    u8(7);     // u8
    u16(300);  // u16
    u32(0x01020304u);
    // The seven values run from 10 to 16, so the last element read back must be 16.
    for (int i = 0; i < 7; i++) u16(10u + (U32)i);
    // The texts are stored as eight bytes each without a terminator; the string comparisons below
    // hold only if the reader adds one.
    for (const char* t : {"ABCDEFGH", "12345678"})
      for (int i = 0; i < 8; i++) u8((U32)t[i]);
    while (f.size() < 4 + c.bodySize) u8(0x55);
    // A second block of type 0 with a four-byte body follows straight after the first, at address
    // 134 when the body has 130 bytes.
    u16(0 | 1u << 6 | 0x8000u);
    u16(4);
    u32(0xFFFFFFFFu);
    PhotoCard card;
    card.Make(f);
    AP_CHARTINFO info{};
    EXPECT_EQ(ap_ChartInfo((SINT)card.ap, &info), c.result) << c.type << " " << c.bodySize;
    // After an error only the code is checked, as nothing is expected of the record.
    if (c.result != ERR_SUCCESS) continue;
    EXPECT_EQ(info.ulMagic, 0x1103EF70u);
    EXPECT_EQ(info.ucField1, 7);
    EXPECT_EQ(info.usField2, 300);
    EXPECT_EQ(info.ulField3, 0x01020304u);
    EXPECT_EQ(info.usField4[6], 16);
    EXPECT_STREQ(info.cText1, "ABCDEFGH");
    EXPECT_STREQ(info.cText2, "12345678");
    // The named values fill 41 bytes of the body, and this field is read from the 0x55 padding
    // behind them.
    EXPECT_EQ(info.usField16, 0x5555);
  }
  // The vector chart is no photo chart.
  PhotoCard card;
  card.Make(chartgen::PhotoChartFile(Around({"A.jpg"})));
  AP_CHARTINFO info{};
  EXPECT_EQ(ap_ChartInfo((SINT)card.nv2, &info), ERR_AP_NOT_PRESENT);
  EXPECT_EQ(ap_ChartInfo((SINT)card.ap, &info), ERR_SUCCESS);
}
