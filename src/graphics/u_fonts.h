// The language's font set: switches the three standard text fonts and the
// TrueType character map between the Latin set and the set for Croatian,
// Russian and Bulgarian.
#pragma once

#include "common/datadict.h"
#include "graphics/g_fonts.h"

typedef enum : S32 {
  FONT_SET_1 = 0,  // Latin
  FONT_SET_2 = 1,  // Croatian, Russian, Bulgarian
  FONT_SET_3 = 2,
  FONT_SET_4 = 3
} FONT_SET;

// The font set of each language slot.
extern const FONT_SET g_eFontSet[NUM_LANGUAGES];

// Points std_9x13_font_def_ptr, std_11x14_font_def_ptr and
// std_16x17_font_def_ptr at the set of the language (a value outside the 22
// slots counts as English) and selects the same set for the TrueType text
// (G_TRUETYPE_vSelectFontSet).
void U_FONTS_vSelectFontSet(LANGUAGE lang);
