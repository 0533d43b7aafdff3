// The sonar palettes: the 32 colours of the 2D pictures (colour-table
// entries 0 to 31, entry 0 the background) and of the imaging pictures
// (entries 200 to 231, strongest first), chosen by the user's palette
// settings.
#pragma once

#include "graphics/g_color.h"
#include "kernel/l_types.h"

constexpr U32 PALETTE_ENTRIES = 32;
constexpr U32 PALETTE_2D_FIRST = 0;
constexpr U32 PALETTE_IMAGING_FIRST = 200;

// The colour of an empty pixel of the sonar pictures (set with the 2D palette).
extern COLOR BackGroundColor;
// The colour of the frequency indicator of the 2D pictures.
extern COLOR s_colorFrequencyIndicator;

// Loads the 2D palette chosen by "SSPL" (2 yellow to navy, 3 red to navy,
// 4 original, 5 grey, 6 inverse grey, 7 green, any other red to purple) and
// sets the background for the display palette ePalette (the value of "SPAL").
void T_N_HISTORY_vSet2DColorTable(COLOR_PALETTE_ID ePalette);
// The same with the "SSPL" choices 1 to 7 of the numbered palettes; another
// value leaves the palette as it is (logged).
void T_N_HISTORY_vSetColorTable(COLOR_PALETTE_ID ePalette);
// Loads imaging palette 1 to 8 into entries 200 to 231; another value
// changes nothing.
void T_N_HISTORY_vSetSonarColorTable(U32 u32Color);

// The palettes behind those choices (for tests and the zoom windows): the
// 2D palette of "SSPL" u32Choice in each mapping (null for a value the
// numbered mapping does not know) and imaging palette u32Color (null
// outside 1 to 8).
const COLOR* T_N_HISTORY_pc2DPalette(U32 u32Choice);
const COLOR* T_N_HISTORY_pcNumbered2DPalette(U32 u32Choice);
const COLOR* T_N_HISTORY_pcImagingPalette(U32 u32Color);
