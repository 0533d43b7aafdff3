// The catalog of the user-interface texts as the tests see it: every table
// built from po/, with the box its text must fit. tools/uitext/uitext.py
// writes the index (ui_text_catalog.cpp in the build folder).
#pragma once

#include <cstddef>
#include <cstring>

#include "common/ui_text.h"

struct UI_TEXT_CATALOG_ENTRY {
  const char* pcName;     // the C++ table
  const char* pcBoxFont;  // the standard font of its box: "9x13", "11x14", "16x17"; "" without a box
  int nBoxWidth;          // wrapped at this width in pixels ...
  int nBoxLines;          // ... the text takes at most this many lines
  int nMaxBytes;          // 0: no limit
  int bLanguageName;      // a name of the "Language" menu's list
  const char* apcText[NUM_LANGUAGES];
};

extern const UI_TEXT_CATALOG_ENTRY g_aUiTextCatalog[];
extern const size_t g_nUiTextCatalog;
// The font set of each language slot (0 Latin, 1 Croatian/Russian) and the
// code of its catalog po/<code>.po.
extern const int g_anUiTextFontSet[NUM_LANGUAGES];
extern const char* const g_apcUiTextLanguageCode[NUM_LANGUAGES];

// The entry of a table by its C++ name, or null.
inline const UI_TEXT_CATALOG_ENTRY* pUiTextEntry(const char* pcName) {
  for (size_t i = 0; i < g_nUiTextCatalog; i++)
    if (std::strcmp(g_aUiTextCatalog[i].pcName, pcName) == 0) return &g_aUiTextCatalog[i];
  return nullptr;
}
