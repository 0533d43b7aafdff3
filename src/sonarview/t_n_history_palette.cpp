// The sonar palettes and their loading into the colour table.
#include "sonarview/t_n_history_palette.h"

#include "common/datadict.h"
#include "kernel/l_log.h"
#include "system/h_database.h"

// Holds the colour ramps of the sonar pictures and copies the chosen one into its section of the
// colour table. A 2D load reads the stored choice, maps it to a ramp by one of two mappings,
// writes all 32 entries and then lays the background over entry 0. The background and the
// frequency indicator depend on the display palette passed in, not on the ramp. An imaging load
// takes its choice from the caller and touches neither of them. The two starting values equal
// those of the default display palette.
COLOR BackGroundColor = 0xFFFF;
COLOR s_colorFrequencyIndicator = 0x424A;

namespace {

// 16-bit colours (red, green, blue in 5, 6 and 5 bits); for the 2D palettes
// entry 0 gives way to the background, for the imaging palettes entry 0 is
// the strongest return.
constexpr COLOR acSonarPalette1[PALETTE_ENTRIES] = {
    65535, 2047, 1855, 1727, 1631, 1532, 1399, 1266, 1360, 1454, 1516, 1578, 1640, 1702, 20163, 28416,
    38720, 46976, 55232, 63456, 65504, 65408, 65280, 65120, 64992, 64832, 64672, 64544, 64352, 64192, 63968, 59392};
constexpr COLOR acSonarPalette2[PALETTE_ENTRIES] = {
    65535, 2047, 1855, 1727, 1631, 1532, 1399, 1266, 1360, 1454, 1516, 1578, 1640, 1702, 20163, 28416,
    38720, 46976, 55232, 63456, 65504, 65408, 65280, 65120, 64960, 64768, 64608, 64416, 62112, 55712, 49152, 43008};
constexpr COLOR acSonarPalette3[PALETTE_ENTRIES] = {
    65535, 1855, 1631, 1439, 1279, 1180, 1082, 889, 1068, 1131, 1195, 1259, 15691, 21899, 30220, 36461,
    44782, 51055, 59376, 65521, 65423, 65262, 65133, 64972, 64843, 62634, 60457, 58281, 54056, 49799, 45574, 39205};
// Holds the same values as acSonarPalette2, so choices 2 and 4 of the numbered mapping look alike;
// a change to one does not reach the other.
constexpr COLOR acSonarPalette4[PALETTE_ENTRIES] = {
    65535, 2047, 1855, 1727, 1631, 1532, 1399, 1266, 1360, 1454, 1516, 1578, 1640, 1702, 20163, 28416,
    38720, 46976, 55232, 63456, 65504, 65408, 65280, 65120, 64960, 64768, 64608, 64416, 62112, 55712, 49152, 43008};
// A step of 2113 is red 1, green 2, blue 1, which keeps the ramp neutral because green has twice
// the levels of the other two. It runs from light to black.
constexpr COLOR acSonarPaletteGray[PALETTE_ENTRIES] = {
    65503, 63390, 61277, 59164, 57051, 54938, 52825, 50712, 48599, 46486, 44374, 42260, 40147, 38034, 35921, 33808,
    31695, 29582, 27469, 25356, 23243, 21130, 19017, 16904, 14791, 12678, 10565, 8452, 6339, 4226, 2113, 0};
// The grey ramp the other way round from entry 1 on, black first; entry 0 is only a filler that
// the background replaces.
constexpr COLOR acSonarPaletteGrayInv[PALETTE_ENTRIES] = {
    65535, 0, 2113, 4226, 6339, 8452, 10565, 12678, 14791, 16904, 19017, 21130, 23243, 25356, 27469, 29582,
    31695, 33808, 35921, 38034, 40147, 42260, 44374, 46486, 48599, 50712, 52825, 54938, 57051, 59164, 61277, 63390};
// Entry i is 64 * i, which raises green by two levels and leaves red and blue at zero: entry 31 is
// 1984, green 62 of 63.
constexpr COLOR acSonarPaletteGreen[PALETTE_ENTRIES] = {
    0, 64, 128, 192, 256, 320, 384, 448, 512, 576, 640, 704, 768, 832, 896, 960,
    1024, 1088, 1152, 1216, 1280, 1344, 1408, 1472, 1536, 1600, 1664, 1728, 1792, 1856, 1920, 1984};
constexpr COLOR acSonarPaletteRedToPurple[PALETTE_ENTRIES] = {
    65535, 0, 7, 9, 12, 4111, 10258, 14354, 20498, 24594, 30735, 34827, 40967, 45059, 51200, 55296,
    61440, 63616, 63712, 63840, 63968, 64096, 64352, 64480, 64608, 64736, 64864, 64992, 65120, 65248, 65376, 65504};
constexpr COLOR acSonarPaletteYellowToNavy[PALETTE_ENTRIES] = {
    65535, 4099, 4101, 6151, 6152, 6154, 10252, 10254, 10256, 12305, 12463, 12684, 10890, 6951, 5061, 3074,
    1280, 5440, 9632, 15840, 20032, 26336, 32640, 36832, 42976, 47072, 53216, 55264, 57312, 59360, 63456, 65504};
constexpr COLOR acSonarPaletteRedToNavy[PALETTE_ENTRIES] = {
    65535, 9, 12, 15, 207, 399, 559, 815, 1007, 7148, 9388, 11660, 13868, 18185, 20454, 26595,
    32736, 38880, 45024, 53216, 59360, 65504, 63232, 65088, 64864, 64672, 64480, 64288, 64064, 57920, 51584, 36864};
// Strongest returns come out light and the weakest black; acSideScanPaletteGray below is the same
// ramp reversed, with the strongest returns black.
constexpr COLOR acSideScanPaletteInv[PALETTE_ENTRIES] = {
    65503, 63390, 61277, 59164, 57051, 54938, 52825, 50712, 48599, 46486, 44374, 42260, 40147, 38034, 35921, 33808,
    31695, 29582, 27469, 25356, 23243, 21130, 19017, 16904, 14791, 12678, 10565, 8452, 6339, 4226, 2113, 0};
constexpr COLOR acSideScanPaletteGray[PALETTE_ENTRIES] = {
    0, 2113, 4226, 6339, 8452, 10565, 12678, 14791, 16904, 19017, 21130, 23243, 25356, 27469, 29582, 31695,
    33808, 35921, 38034, 40147, 42260, 44374, 46486, 48599, 50712, 52825, 54938, 57051, 59164, 61277, 63390, 65503};
constexpr COLOR acSideScanPaletteInverseBrown[PALETTE_ENTRIES] = {
    65535, 63386, 63254, 59026, 58894, 54666, 54566, 50402, 50368, 46208, 46176, 42016, 41984, 37824, 37760, 33632,
    33568, 29408, 29376, 25216, 25184, 21024, 20992, 16832, 16768, 12640, 12576, 8416, 8384, 4224, 4192, 0};
constexpr COLOR acSideScanPaletteBlue[PALETTE_ENTRIES] = {
    65471, 63391, 61279, 59166, 57054, 54942, 52829, 50717, 48605, 46492, 44380, 42268, 40154, 38042, 35928, 33816,
    31702, 29590, 27476, 25364, 23250, 21138, 19024, 16912, 14798, 12686, 10572, 8460, 6346, 4234, 2120, 8};
constexpr COLOR acSideScanPaletteAmber1[PALETTE_ENTRIES] = {
    65535, 65525, 65521, 65517, 65514, 65510, 63203, 61088, 61024, 60992, 60928, 58848, 58784, 58752, 58688, 56608,
    56544, 56512, 56448, 54368, 50144, 45920, 41696, 37504, 33312, 29120, 24928, 20768, 16576, 12416, 8288, 4128};
// Shares its first ten entries with acSideScanPaletteAmber1, then takes its own course and ends in
// black, where the other ends at 4128.
constexpr COLOR acSideScanPaletteAmber2[PALETTE_ENTRIES] = {
    65535, 65525, 65521, 65517, 65514, 65510, 63203, 61088, 61024, 60992, 65088, 64992, 64928, 64896, 64832, 64800,
    64736, 64704, 64640, 64576, 64480, 64352, 58080, 51840, 51744, 43456, 37216, 37152, 30848, 24704, 12384, 0};
constexpr COLOR acSideScanPaletteGreen[PALETTE_ENTRIES] = {
    65535, 65532, 65530, 65526, 65520, 65515, 65509, 65504, 59360, 49120, 45024, 32736, 28640, 18400, 10208, 2016,
    1920, 1824, 1760, 1664, 1600, 1440, 1280, 1120, 960, 800, 640, 544, 480, 384, 224, 0};
// Two flat colours instead of a ramp: entries 0 to 15, the stronger half, are full red, entries 16
// to 30 full green, and only the weakest entry is black.
constexpr COLOR acSideScanPaletteGreenRed[PALETTE_ENTRIES] = {
    63488, 63488, 63488, 63488, 63488, 63488, 63488, 63488, 63488, 63488, 63488, 63488, 63488, 63488, 63488, 63488,
    2016, 2016, 2016, 2016, 2016, 2016, 2016, 2016, 2016, 2016, 2016, 2016, 2016, 2016, 2016, 0};

// Background and frequency indicator of the display palette.
void vSetBackground(COLOR_PALETTE_ID ePalette) {
  // Only PALETTE2 and PALETTE3 have dark backgrounds, and they share the lighter indicator so that
  // it stays visible; any other display palette gets white with the dark indicator.
  if (ePalette == PALETTE2) {
    BackGroundColor = 0x2815;
    s_colorFrequencyIndicator = 0x8C94;
  } else if (ePalette == PALETTE3) {
    BackGroundColor = 0x0000;
    s_colorFrequencyIndicator = 0x8C94;
  } else {
    BackGroundColor = 0xFFFF;
    s_colorFrequencyIndicator = 0x424A;
  }
}

void vLoad2D(const COLOR* pcPalette, COLOR_PALETTE_ID ePalette) {
  // The order counts: the full ramp goes in first, then vSetBackground updates BackGroundColor,
  // and only then is entry 0 overwritten with it. Loading the ramp last would bring back its own
  // entry 0 in place of the background.
  COLOR_vSetColorTableSection(PALETTE_2D_FIRST, PALETTE_ENTRIES, pcPalette);
  vSetBackground(ePalette);
  COLOR_vSetColorTableSection(PALETTE_2D_FIRST, 1, &BackGroundColor);
}

U32 u32PaletteSetting(void) {
  // The preset of 1 means red to purple in the first mapping and acSonarPalette1 in the numbered
  // one. The value is returned unchecked, so each mapping has to cope with numbers outside its
  // range.
  U32 u32Choice = 1;
  H_DATABASE_bFetchU32(FCID("SSPL"), &u32Choice, nullptr, nullptr);
  return u32Choice;
}

}  // namespace

// Never returns null: 0, 1 and any number above 7 fall to red to purple, so the caller can load
// the result without a test.
const COLOR* T_N_HISTORY_pc2DPalette(U32 u32Choice) {
  switch (u32Choice) {
    case 2: return acSonarPaletteYellowToNavy;
    case 3: return acSonarPaletteRedToNavy;
    case 4: return acSonarPalette4;
    case 5: return acSonarPaletteGray;
    case 6: return acSonarPaletteGrayInv;
    case 7: return acSonarPaletteGreen;
    default: return acSonarPaletteRedToPurple;
  }
}

// Differs from T_N_HISTORY_pc2DPalette for choices 1 to 3 and for unknown values, which give null
// here; choices 4 to 7 lead to the same ramps in both.
const COLOR* T_N_HISTORY_pcNumbered2DPalette(U32 u32Choice) {
  switch (u32Choice) {
    case 1: return acSonarPalette1;
    case 2: return acSonarPalette2;
    case 3: return acSonarPalette3;
    case 4: return acSonarPalette4;
    case 5: return acSonarPaletteGray;
    case 6: return acSonarPaletteGrayInv;
    case 7: return acSonarPaletteGreen;
    default: return nullptr;
  }
}

// The numbering is separate from that of the 2D choices: 3 is green here but red to navy or
// acSonarPalette3 there.
const COLOR* T_N_HISTORY_pcImagingPalette(U32 u32Color) {
  switch (u32Color) {
    case 1: return acSideScanPaletteInv;
    case 2: return acSideScanPaletteGray;
    case 3: return acSideScanPaletteGreen;
    case 4: return acSideScanPaletteInverseBrown;
    case 5: return acSideScanPaletteBlue;
    case 6: return acSideScanPaletteAmber1;
    case 7: return acSideScanPaletteAmber2;
    case 8: return acSideScanPaletteGreenRed;
    default: return nullptr;
  }
}

void T_N_HISTORY_vSet2DColorTable(COLOR_PALETTE_ID ePalette) {
  vLoad2D(T_N_HISTORY_pc2DPalette(u32PaletteSetting()), ePalette);
}

void T_N_HISTORY_vSetColorTable(COLOR_PALETTE_ID ePalette) {
  const U32 u32Choice = u32PaletteSetting();
  const COLOR* pcPalette = T_N_HISTORY_pcNumbered2DPalette(u32Choice);
  // A stored or remotely written value outside 1..7 must not stop the unit.
  if (!pcPalette) {
    log_me("Invalid 2D sonar palette %u: palette kept", (unsigned)u32Choice);
    return;
  }
  // Reached only with a known ramp, so a bad choice also leaves BackGroundColor and the indicator
  // as they were, even if ePalette has changed.
  vLoad2D(pcPalette, ePalette);
}

void T_N_HISTORY_vSetSonarColorTable(U32 u32Color) {
  const COLOR* pcPalette = T_N_HISTORY_pcImagingPalette(u32Color);
  // An unknown number is passed over without a log line. Entry 0 of the section is a real colour
  // here, the strongest return, so no background is laid over it.
  if (pcPalette) COLOR_vSetColorTableSection(PALETTE_IMAGING_FIRST, PALETTE_ENTRIES, pcPalette);
}
