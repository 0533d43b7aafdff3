// User-interface texts: every text the user sees is a table of 22 strings,
// one per language slot (NUM_LANGUAGES, the value of "SLNG"), each in the
// byte code of the bitmap font set its language is drawn with. The tables
// are filled at build time from the gettext catalogs in po/ (English in
// po/pelvar.pot, one po/<code>.po per language) by tools/uitext/uitext.py:
//
//   const char* const Water_Type[NUM_LANGUAGES] = UI_TEXT(Water_Type);
//
// takes the catalog entry marked "#. name: Water_Type". A name the catalog
// does not hold does not compile; a translation that is still missing shows
// the English text, and the catalog check of the tests fails until it is
// added. The few texts that stay English in every language (factory and
// service texts the user is not meant to read) are written in place with
// UI_TEXT_ENGLISH_ONLY("..."). The names of the languages in the "Language"
// menu come from po/languages.txt as Lang_<English name> (Lang_German): each
// language by its own name, as the font set of the current language draws it.
#pragma once

#include "common/datadict.h"
#include "ui_text_tables.h"  // generated from po/

#define UI_TEXT(name) UI_TEXT_##name

#define UI_TEXT_ENGLISH_ONLY(s) {s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s}
