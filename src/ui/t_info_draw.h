// Small drawing and reading helpers shared by the data boxes and the
// instrumentation layers: colours by table entry, fills that draw nothing
// for empty sizes, texts of a language, and settings read with a value for
// when they are absent.
#pragma once

#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_string.h"
#include "system/h_database.h"
#include "ui/t_info.h"

namespace t_info_draw {

// Colour table entries the boxes use besides the info palette.
constexpr U32 COLOR_INFO_BACKGROUND = 128;
constexpr U32 COLOR_INFO_LIGHT = 129;
constexpr U32 COLOR_INFO_BORDER = 130;
constexpr U32 COLOR_INFO_TEXT = 131;
constexpr U32 COLOR_BLACK = 32;
constexpr U32 COLOR_GREY = 34;
constexpr U32 COLOR_WHITE = 35;
constexpr U32 COLOR_RED = 36;

inline COLOR colorOf(U32 u32Index) { return gCOLOR_pcolColorTable[u32Index]; }

// A filled rectangle, opaque or blended with the boxes' transparency.
inline void vFill(BITMAP* p, U32 u32Color, S32 x, S32 y, S32 w, S32 h, bool bBlend = false) {
  if (w <= 0 || h <= 0) return;
  const POINT at = {x, y};
  if (bBlend)
    G_BOX_vDrawFilledAlpha(p, colorOf(u32Color), &at, (U32)w, (U32)h, T_INFO_u8Alpha());
  else
    G_BOX_vDrawFilled(p, colorOf(u32Color), &at, (U32)w, (U32)h);
}

// The text of language nLang (the first language beyond the table).
inline const char* pcText(LANG_TEXT pText, U32 nLang) {
  if (pText == nullptr) return nullptr;
  return pText[nLang < (U32)NUM_LANGUAGES ? nLang : 0];
}

inline void vPutText(BITMAP* p, U32 u32Color, S32 x, S32 y, const FONT_DEF* pFont, const char* pc) {
  if (p == nullptr || pFont == nullptr || pc == nullptr) return;
  POINT at = {x, y};
  G_STRING_vPut(p, colorOf(u32Color), &at, pFont, pc);
}

// The item can be read and is TRUE (and, with bValid, fresh).
inline bool bTrue(FOURCHARID fcid, bool bFresh = false) {
  BOOLEAN b = FALSE, bValid = FALSE;
  return H_DATABASE_bFetchBoolean(fcid, &b, &bValid, nullptr) && (bValid || !bFresh) && b;
}

inline S32 s32Or(FOURCHARID fcid, S32 s32Absent) {
  S32 v = s32Absent;
  H_DATABASE_bFetchS32(fcid, &v, nullptr, nullptr);
  return v;
}

}  // namespace t_info_draw
