// Grey-scale tables: how a sample value (0 to 255) becomes an entry of the
// shared colour table, carrying the user's sensitivity, gamma, contrast and
// bottom presentation; the colouring of one column with such a table; the
// sensitivity clips of the imaging pictures and their automatic sensitivity.
//
// Colour-table sections used: 0 the background, 1..31 the 2D palette
// (weakest to strongest), 32 black (below the bottom), 35 white (Pallorbar),
// 200..231 the imaging palette (strongest to weakest).
#pragma once

#include "common/datadict.h"
#include "graphics/g_bitmap.h"
#include "kernel/l_types.h"

// Bottom presentation of a picture.
enum POST_PROCESS_MODE : U32 {
  POST_PROCESS_NONE = 0,
  POST_PROCESS_PALLORBAR = 1,
  POST_PROCESS_BOTTOM_BLACK = 2,
  POST_PROCESS_INVERSE = 3,
  POST_PROCESS_SIDESCAN = 4
};

constexpr U32 GRAYSCALE_BLACK_ENTRY = 32;      // below the bottom
constexpr U32 GRAYSCALE_PALLORBAR_ENTRY = 35;  // strong returns at or above the Pallorbar level
constexpr U32 GRAYSCALE_IMAGING_STRONGEST = 200;
constexpr U32 GRAYSCALE_IMAGING_WEAKEST = 231;
constexpr U32 GRAYSCALE_SENSITIVITY_MAX = 20;  // imaging sensitivities 1..20 (0 automatic)
constexpr U32 GRAYSCALE_AUTO_PEAK_START = 140;

// The colour of each sample value, taken from the colour table when the
// table is built: a palette change is followed by a rebuild.
typedef struct {
  COLOR acColor[256];
  POST_PROCESS_MODE ePostProcessMode;  // the mode the table was built for
} GRAYSCALE_TABLE;

extern GRAYSCALE_TABLE StandardBeamGrayScaleTable;  // 2D beams
extern GRAYSCALE_TABLE SidescanGrayScaleTable;      // Flankscan pictures
extern GRAYSCALE_TABLE PlumbscanGrayScaleTable;     // Plumbscan picture

// Builds a table from a sensitivity setting. The transducer and imaging
// frequency come from "CCST", "CPTS", "CPFS" (playback) or "SSTS", "YSSF",
// and "YTVG" chooses the 2D coefficients. u8Flags has no effect.
void S_GRAYSCALE_vRecalulateGrayScaleTable(GRAYSCALE_TABLE* pTable, U8 u8Sensitivity, U8 u8Gamma, U8 u8Contrast,
                                           POST_PROCESS_MODE ePostProcessMode, U8 u8PallorbarLevel, U8 u8Flags);
// Builds a table from explicit clips (gamma and contrast neutral).
void S_GRAYSCALE_vRecalulateGrayScaleTableDirect(GRAYSCALE_TABLE* pTable, POST_PROCESS_MODE ePostProcessMode,
                                                 U8 u8LowerClip, U8 u8UpperClip, U8 u8PallorbarLevel);

// The 2D clips of a sensitivity for a transducer with "YTVG" on or off
// (a negative clip becomes 0, others are taken modulo 256).
void S_GRAYSCALE_vClipsFromSensitivity(U32 u32Transducer, BOOLEAN bTvgView, U8 u8Sensitivity, U8* pu8Lower,
                                       U8* pu8Upper);
// The upper and lower clips of the imaging tables for a sensitivity 1..20
// at the imaging frequency ("SSF5" 800 kHz, anything else 455 kHz). A
// sensitivity above 20 is taken as 20; 0 gives 0.
U8 S_GRAYSCALE_pu8GetSSSensitivityUE(FOURCHARID fcidSideViewFreq, U8 u8Sensitivity);
U8 S_GRAYSCALE_pu8GetSSSensitivityLE(FOURCHARID fcidSideViewFreq, U8 u8Sensitivity);

// The three table shapes, also for tests.
void S_GRAYSCALE_vBuildLinearTable(GRAYSCALE_TABLE* pTable, U8 u8Lower, U8 u8Upper);
void S_GRAYSCALE_vBuildPallorbarTable(GRAYSCALE_TABLE* pTable, U8 u8Lower, U8 u8Upper, U8 u8PallorbarLevel);
void S_GRAYSCALE_vBuildImagingTable(GRAYSCALE_TABLE* pTable, U8 u8Lower, U8 u8Upper, U8 u8Gamma, U8 u8Contrast);

// Colours one column: for i below the stop the colour of table entry
// (sample + gain, clamped; zero samples stay zero), from the stop on black
// (entry 32). The stop is u32BottomBlackStartIndex in the bottom-black
// presentation when it lies strictly inside the column, else the length.
void S_GRAYSCALE_vCategorize(const U8* pu8ReturnData, COLOR* pCategorizedData, U32 u32Length,
                             const GRAYSCALE_TABLE* pTable, U32 u32BottomBlackStartIndex, S8 s8GainAdjustment);

// Automatic sensitivity of one imaging picture for a new column of
// u32Length main samples (at most 800 are looked at): damps the column's
// peak into *pu32DampedPeak (start GRAYSCALE_AUTO_PEAK_START) and rebuilds
// the table from it. The caller marks the windows for a redraw.
void S_GRAYSCALE_vAutoSensitivity(GRAYSCALE_TABLE* pTable, U32* pu32DampedPeak, const U8* pu8Column, U32 u32Length,
                                  FOURCHARID fcidSideViewFreq);
