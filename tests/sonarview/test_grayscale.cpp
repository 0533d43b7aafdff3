// Grey-scale tables and palettes: the clips from sensitivity, the three
// table shapes, column colouring, automatic sensitivity and the palettes.
#include <gtest/gtest.h>

#include "sonarview/s_grayscale.h"
#include "sonarview_test.h"

using GrayScale = SonarViewTest;
using Palettes = SonarViewTest;

TEST(GrayScaleClips, FromSensitivity) {
  struct Case {
    U32 transducer;
    BOOLEAN tvg;
    U8 sensitivity;
    U8 lower, upper;
  } cases[] = {
      {11, FALSE, 20, 0, 100},  // s = 0
      {11, TRUE, 1, 36, 124},   // s = 19: 36, 100 + 24
      {15, TRUE, 20, 0, 38},    // s = -3: -20 - 22 becomes 0, 60 - 22
      {17, TRUE, 1, 100, 180},  // s = 16
      {10, TRUE, 10, 43, 123},  // s = 10: 1200 / 19 = 63
      {10, FALSE, 20, 0, 80},
      {10, FALSE, 1, 120, 200},
      {15, FALSE, 20, 0, 80},   // the Plumbscan steps only with the TVG view
  };
  for (const Case& c : cases) {
    U8 l = 99, u = 99;
    S_GRAYSCALE_vClipsFromSensitivity(c.transducer, c.tvg, c.sensitivity, &l, &u);
    EXPECT_EQ(l, c.lower) << c.transducer << " " << (int)c.tvg << " " << (int)c.sensitivity;
    EXPECT_EQ(u, c.upper) << c.transducer << " " << (int)c.tvg << " " << (int)c.sensitivity;
  }
}

TEST(GrayScaleClips, ImagingTablesByFrequencyAndSensitivity) {
  struct Case {
    FOURCHARID freq;
    U8 sensitivity;
    U8 ue, le;
  } cases[] = {{FCID("SSF5"), 1, 168, 38}, {FCID("SSF5"), 20, 65, 0},   {FCID("SSF5"), 11, 113, 18},
               {FCID("SSF4"), 1, 250, 76}, {FCID("SSF4"), 20, 160, 0},  {FCID("SSF3"), 15, 200, 20},
               {FCID("SSF4"), 0, 0, 0},
               // a sensitivity beyond the tables is taken as 20
               {FCID("SSF4"), 21, 160, 0}, {FCID("SSF5"), 255, 65, 0}};
  for (const Case& c : cases) {
    char name[8];
    FCID_pcText(c.freq, name);
    EXPECT_EQ(S_GRAYSCALE_pu8GetSSSensitivityUE(c.freq, c.sensitivity), c.ue) << name << " " << (int)c.sensitivity;
    EXPECT_EQ(S_GRAYSCALE_pu8GetSSSensitivityLE(c.freq, c.sensitivity), c.le) << name << " " << (int)c.sensitivity;
  }
}

TEST_F(GrayScale, LinearAndPallorbarTables) {
  GRAYSCALE_TABLE t;
  S_GRAYSCALE_vBuildLinearTable(&t, 40, 40);  // no range: everything above the clip is strongest
  EXPECT_EQ(t.acColor[0], 0);
  EXPECT_EQ(t.acColor[40], 0);
  EXPECT_EQ(t.acColor[41], 31);
  EXPECT_EQ(t.acColor[255], 31);
  S_GRAYSCALE_vBuildLinearTable(&t, 40, 100);
  struct Case {
    int v, entry;
  } linear[] = {{40, 0}, {41, 1}, {70, 16}, {99, 30}, {100, 31}, {101, 31}};
  for (const Case& c : linear) EXPECT_EQ(t.acColor[c.v], c.entry) << "linear " << c.v;

  // L 0, U 100, mid 25, Pallorbar level 140.
  S_GRAYSCALE_vBuildPallorbarTable(&t, 0, 100, 140);
  Case pallorbar[] = {{0, 0}, {1, 1}, {25, 15}, {26, 15}, {63, 23}, {100, 31}, {139, 31}, {140, 35}, {255, 35}};
  for (const Case& c : pallorbar) EXPECT_EQ(t.acColor[c.v], c.entry) << "pallorbar " << c.v;
}

TEST_F(GrayScale, ImagingTables) {
  GRAYSCALE_TABLE t;
  // Gamma 10 and contrast 9 are neutral: a straight ramp from 231 to 200.
  S_GRAYSCALE_vBuildImagingTable(&t, 40, 200, 10, 9);
  for (int v = 0; v <= 40; v++) ASSERT_EQ(t.acColor[v], 231) << v;
  for (int v = 41; v < 200; v++) ASSERT_EQ(t.acColor[v], 201 + 31 * (200 - v) / 160) << v;
  for (int v = 200; v < 256; v++) ASSERT_EQ(t.acColor[v], 200) << v;

  // Every other gamma and contrast keeps the ends and a ramp that never
  // turns weaker for a stronger sample, within the imaging palette.
  struct Case {
    U8 gamma, contrast;
  } cases[] = {{10, 10}, {10, 0}, {10, 5}, {10, 19}, {0, 9}, {5, 9}, {15, 9}, {20, 9}, {200, 9}, {10, 255}};
  for (const Case& c : cases) {
    S_GRAYSCALE_vBuildImagingTable(&t, 40, 200, c.gamma, c.contrast);
    EXPECT_EQ(t.acColor[40], 231) << (int)c.gamma << " " << (int)c.contrast;
    EXPECT_EQ(t.acColor[200], 200) << (int)c.gamma << " " << (int)c.contrast;
    for (int v = 41; v < 200; v++) {
      ASSERT_GE(t.acColor[v], 200) << (int)c.gamma << " " << (int)c.contrast << " " << v;
      ASSERT_LE(t.acColor[v], 231) << (int)c.gamma << " " << (int)c.contrast << " " << v;
      ASSERT_LE(t.acColor[v], t.acColor[v - 1]) << (int)c.gamma << " " << (int)c.contrast << " " << v;
    }
  }
  // Clips that meet or cross leave no ramp and divide by nothing.
  S_GRAYSCALE_vBuildImagingTable(&t, 100, 100, 10, 10);
  EXPECT_EQ(t.acColor[99], 231);
  EXPECT_EQ(t.acColor[100], 200);
  S_GRAYSCALE_vBuildImagingTable(&t, 120, 60, 3, 3);
  EXPECT_EQ(t.acColor[0], 231);
  EXPECT_EQ(t.acColor[255], 200);
}

TEST_F(GrayScale, TablesFromTheSettings) {
  // 2D: transducer 11 at sensitivity 20 gives clips 0 and 100.
  setU32("SSTS", 11);
  setBool("YTVG", FALSE);
  S_GRAYSCALE_vRecalulateGrayScaleTable(&StandardBeamGrayScaleTable, 20, 10, 10, POST_PROCESS_NONE, 140, 0);
  EXPECT_EQ(StandardBeamGrayScaleTable.ePostProcessMode, POST_PROCESS_NONE);
  EXPECT_EQ(StandardBeamGrayScaleTable.acColor[0], 0);
  EXPECT_EQ(StandardBeamGrayScaleTable.acColor[50], 16);
  EXPECT_EQ(StandardBeamGrayScaleTable.acColor[101], 31);

  // In playback the recording's transducer counts: 15 with the TVG view,
  // clips 0 and 38.
  setS32("CCST", STATE_PLAYBACK);
  setU32("CPTS", 15);
  setBool("YTVG", TRUE);
  S_GRAYSCALE_vRecalulateGrayScaleTable(&StandardBeamGrayScaleTable, 20, 10, 10, POST_PROCESS_PALLORBAR, 140, 0);
  EXPECT_EQ(StandardBeamGrayScaleTable.acColor[0], 0);
  EXPECT_EQ(StandardBeamGrayScaleTable.acColor[38], 31);
  EXPECT_EQ(StandardBeamGrayScaleTable.acColor[140], 35);

  // Imaging: the recording's frequency above 750 kHz picks the 800 kHz clips.
  setU32("CPFS", 800000);
  S_GRAYSCALE_vRecalulateGrayScaleTable(&SidescanGrayScaleTable, 1, 10, 9, POST_PROCESS_SIDESCAN, 0, 0);
  EXPECT_EQ(SidescanGrayScaleTable.acColor[38], 231);
  EXPECT_EQ(SidescanGrayScaleTable.acColor[39], 231);
  EXPECT_EQ(SidescanGrayScaleTable.acColor[168], 200);
  setU32("CPFS", 455000);
  S_GRAYSCALE_vRecalulateGrayScaleTable(&SidescanGrayScaleTable, 1, 10, 9, POST_PROCESS_SIDESCAN, 0, 0);
  EXPECT_EQ(SidescanGrayScaleTable.acColor[76], 231);
  EXPECT_EQ(SidescanGrayScaleTable.acColor[249], 201);
  EXPECT_EQ(SidescanGrayScaleTable.acColor[250], 200);
}

TEST_F(GrayScale, ColouringAColumn) {
  GRAYSCALE_TABLE t;
  S_GRAYSCALE_vRecalulateGrayScaleTableDirect(&t, POST_PROCESS_NONE, 0, 100, 0);
  const U8 samples[5] = {0, 30, 70, 100, 255};
  COLOR out[5];
  // Gain -40: zero stays zero, 30 becomes 0, the rest move down.
  S_GRAYSCALE_vCategorize(samples, out, 5, &t, 0, -40);
  EXPECT_EQ(out[0], t.acColor[0]);
  EXPECT_EQ(out[1], t.acColor[0]);
  EXPECT_EQ(out[2], t.acColor[30]);
  EXPECT_EQ(out[3], t.acColor[60]);
  EXPECT_EQ(out[4], t.acColor[215]);
  // Gain +40 saturates at 255; a zero sample stays zero.
  S_GRAYSCALE_vCategorize(samples, out, 5, &t, 0, 40);
  EXPECT_EQ(out[0], t.acColor[0]);
  EXPECT_EQ(out[2], t.acColor[110]);
  EXPECT_EQ(out[4], t.acColor[255]);

  // Bottom black only in its own presentation and only strictly inside the column.
  struct Case {
    POST_PROCESS_MODE mode;
    U32 start;
    int blackFrom;
  } cases[] = {{POST_PROCESS_BOTTOM_BLACK, 2, 2}, {POST_PROCESS_BOTTOM_BLACK, 0, 5},
               {POST_PROCESS_BOTTOM_BLACK, 5, 5}, {POST_PROCESS_BOTTOM_BLACK, 9, 5},
               {POST_PROCESS_NONE, 2, 5},         {POST_PROCESS_PALLORBAR, 2, 5}};
  for (const Case& c : cases) {
    S_GRAYSCALE_vRecalulateGrayScaleTableDirect(&t, c.mode, 0, 100, 255);
    S_GRAYSCALE_vCategorize(samples, out, 5, &t, c.start, 0);
    for (int i = 0; i < 5; i++)
      EXPECT_EQ(out[i], i >= c.blackFrom ? 32 : t.acColor[samples[i]]) << c.mode << " " << c.start << " " << i;
  }
}

TEST_F(GrayScale, AutomaticSensitivityFollowsTheDampedPeak) {
  U8 column[800] = {};
  column[400] = 255;
  U32 peak = GRAYSCALE_AUTO_PEAK_START;
  GRAYSCALE_TABLE t;
  // (1000 x 140 + 24 x 255) >> 10 = 142, held at the 455 kHz floor UE(20) = 160;
  // level (160 x 308) >> 8 = 192.
  S_GRAYSCALE_vAutoSensitivity(&t, &peak, column, 800, FCID("SSF4"));
  EXPECT_EQ(peak, 160u);
  EXPECT_EQ(t.ePostProcessMode, POST_PROCESS_SIDESCAN);
  EXPECT_EQ(t.acColor[192], 200);
  EXPECT_GT(t.acColor[100], 200);
  EXPECT_EQ(t.acColor[0], 231);
  // A strong return for long lifts the peak until the truncating average
  // stands still (213); its level (213 x 308) >> 8 is held at UE(1) = 250.
  for (int i = 0; i < 2000; i++) S_GRAYSCALE_vAutoSensitivity(&t, &peak, column, 800, FCID("SSF4"));
  EXPECT_EQ(peak, 213u);
  EXPECT_EQ(t.acColor[250], 200);
  EXPECT_GT(t.acColor[200], 200);
}

TEST_F(Palettes, TwoDPaletteAndBackground) {
  struct Case {
    U32 choice;
    COLOR_PALETTE_ID display;
    COLOR entry5, background, indicator;
  } cases[] = {{5, PALETTE2, 54938, 0x2815, 0x8C94}, {7, PALETTE3, 320, 0x0000, 0x8C94},
               {2, PALETTE1, 6154, 0xFFFF, 0x424A},  {3, PALETTE4, 399, 0xFFFF, 0x424A},
               {99, PALETTE1, 4111, 0xFFFF, 0x424A}, {0, PALETTE2, 4111, 0x2815, 0x8C94}};
  for (const Case& c : cases) {
    setU32("SSPL", c.choice);
    T_N_HISTORY_vSet2DColorTable(c.display);
    EXPECT_EQ(gCOLOR_pcolColorTable[0], c.background) << c.choice;
    EXPECT_EQ(BackGroundColor, c.background) << c.choice;
    EXPECT_EQ(s_colorFrequencyIndicator, c.indicator) << c.choice;
    EXPECT_EQ(gCOLOR_pcolColorTable[5], c.entry5) << c.choice;
    EXPECT_EQ(gCOLOR_pcolColorTable[32], 32) << "entry 32 is no palette entry";
  }
}

TEST_F(Palettes, NumberedPaletteIgnoresAValueItDoesNotKnow) {
  setU32("SSPL", 1);
  T_N_HISTORY_vSetColorTable(PALETTE2);
  EXPECT_EQ(gCOLOR_pcolColorTable[31], 59392);
  EXPECT_EQ(gCOLOR_pcolColorTable[0], 0x2815);
  // A value outside 1..7 (a setting other units and scripts can write)
  // keeps the palette and the unit running.
  for (U32 bad : {0u, 8u, 0xFFFFFFFFu}) {
    setU32("SSPL", bad);
    T_N_HISTORY_vSetColorTable(PALETTE1);
    EXPECT_EQ(gCOLOR_pcolColorTable[31], 59392) << bad;
    EXPECT_EQ(gCOLOR_pcolColorTable[0], 0x2815) << bad;
  }
}

TEST_F(Palettes, ImagingPaletteInEntries200To231) {
  T_N_HISTORY_vSetSonarColorTable(3);
  EXPECT_EQ(gCOLOR_pcolColorTable[199], 199);
  EXPECT_EQ(gCOLOR_pcolColorTable[200], 65535);
  EXPECT_EQ(gCOLOR_pcolColorTable[215], 2016);
  EXPECT_EQ(gCOLOR_pcolColorTable[231], 0);
  EXPECT_EQ(gCOLOR_pcolColorTable[232], 232);
  for (U32 ignored : {0u, 9u, 1000u}) {
    T_N_HISTORY_vSetSonarColorTable(ignored);
    EXPECT_EQ(gCOLOR_pcolColorTable[215], 2016) << ignored;
  }
}

TEST(PaletteData, TheRampsFollowTheirRules) {
  const COLOR* gray = T_N_HISTORY_pcImagingPalette(2);
  const COLOR* inv = T_N_HISTORY_pcImagingPalette(1);
  const COLOR* sonarGray = T_N_HISTORY_pc2DPalette(5);
  const COLOR* sonarGrayInv = T_N_HISTORY_pc2DPalette(6);
  const COLOR* green = T_N_HISTORY_pc2DPalette(7);
  const COLOR* greenRed = T_N_HISTORY_pcImagingPalette(8);
  for (U32 i = 0; i < PALETTE_ENTRIES; i++) {
    // The stored ramp has always had blue 22 in entry 21.
    EXPECT_EQ(gray[i], G_COLOR_colorPack(i, 2 * i, i == 21 ? 22 : i)) << i;
    EXPECT_EQ(inv[i], gray[31 - i]) << i;
    EXPECT_EQ(sonarGray[i], gray[31 - i]) << i;
    EXPECT_EQ(sonarGrayInv[i], i == 0 ? 0xFFFF : gray[i - 1]) << i;
    EXPECT_EQ(green[i], G_COLOR_colorPack(0, 2 * i, 0)) << i;
    EXPECT_EQ(greenRed[i], i < 16 ? 63488 : i < 31 ? 2016 : 0) << i;
  }
  EXPECT_EQ(T_N_HISTORY_pcNumbered2DPalette(4), T_N_HISTORY_pc2DPalette(4));
  EXPECT_EQ(T_N_HISTORY_pcNumbered2DPalette(8), nullptr);
  EXPECT_EQ(T_N_HISTORY_pcImagingPalette(0), nullptr);
}
