// The language's font set.
#include "graphics/u_fonts.h"

#include "graphics/g_truetype.h"

// Ties each language slot to a font set and, when a language is selected, repoints three shared
// font pointers and hands the same set number to the TrueType code. The table is indexed directly
// by the LANGUAGE value, so its rows must stay in the order of that type.
const FONT_SET g_eFontSet[NUM_LANGUAGES] = {
    FONT_SET_1,  // English
    FONT_SET_1,  // Danish
    FONT_SET_1,  // Dutch
    FONT_SET_1,  // Finnish
    FONT_SET_1,  // French
    FONT_SET_1,  // German
    FONT_SET_1,  // Greek
    FONT_SET_1,  // Hungarian
    FONT_SET_1,  // Italian
    FONT_SET_1,  // Norwegian
    FONT_SET_1,  // Polish
    FONT_SET_1,  // Portuguese
    FONT_SET_1,  // Spanish
    FONT_SET_1,  // Swedish
    FONT_SET_1,  // Czech
    FONT_SET_2,  // Croatian
    FONT_SET_2,  // Russian
    FONT_SET_2,  // Bulgarian
    FONT_SET_1,  // Estonian
    FONT_SET_1,  // Latvian
    FONT_SET_1,  // Lithuanian
    FONT_SET_1,  // Turkish
};

// These start values match the FONT_SET_1 branch below, so the pointers are usable before a
// language has been selected.
const FONT_DEF* std_9x13_font_def_ptr = &pelvar_9x13_font_def;
const FONT_DEF* std_11x14_font_def_ptr = &pelvar_11x14_font_def;
const FONT_DEF* std_16x17_font_def_ptr = &pelvar_16x17_font_def;

void U_FONTS_vSelectFontSet(LANGUAGE lang) {
  // The range test comes before the indexing, so an out-of-range value takes the English row
  // instead of reading outside the table.
  const FONT_SET eSet = (lang >= 0 && lang < NUM_LANGUAGES) ? g_eFontSet[lang] : g_eFontSet[LANGUAGE_ENGLISH];
  if (eSet == FONT_SET_2) {
    std_9x13_font_def_ptr = &pelvar_9x13_Cro_Rus_font_def;
    std_11x14_font_def_ptr = &pelvar_11x14_Cro_Rus_font_def;
    std_16x17_font_def_ptr = &pelvar_16x17_Cro_Rus_font_def;
  } else {
    std_9x13_font_def_ptr = &pelvar_9x13_font_def;
    std_11x14_font_def_ptr = &pelvar_11x14_font_def;
    std_16x17_font_def_ptr = &pelvar_16x17_font_def;
  }
  G_TRUETYPE_vSelectFontSet((int)eSet);
}
