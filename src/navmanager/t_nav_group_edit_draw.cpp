// The edit window's drawing, on the view task: title bar, body with one row
// a drawn field, the save row and the footer lines. Every position follows
// from the small font's line height F, so a larger font keeps the rows
// apart. Fields labelled "Shared" are never drawn (the share class is not
// changed in a dialog) and take no row.
#include <algorithm>
#include <cstring>

#include "common/ui_text.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_line.h"
#include "graphics/g_string.h"
#include "navdata/t_nav_store.h"
#include "navmanager/t_nav_edit.h"
#include "navmanager/t_nav_group_edit.h"
#include "system/h_database.h"

namespace {

// Paints an edit window from its record on each call and writes nothing back to it. The entry
// function draws the frames first, then walks the field table twice: once to measure the labels,
// so that all values clear the widest one, and once to place the rows. Each row goes to vSaveRow,
// or has its label drawn and its value handed to vValue, which chooses the picture by field type.
// y grows upward, so the anchor is the lower left corner and the rows step down from the title
// bar. Later calls paint over earlier ones, so boxes come before their text.
const char* const Shared[NUM_LANGUAGES] = UI_TEXT(Shared);
const char* const Alarm_Yes[NUM_LANGUAGES] = UI_TEXT(Alarm_Yes);
const char* const Alarm_No[NUM_LANGUAGES] = UI_TEXT(Alarm_No);

// A language number outside the table falls back to entry 0, so the index stays within the array.
const char* pcText(LANG_TEXT t) {
  const int n = nCurrentLanguage();
  return t[n >= 0 && n < NUM_LANGUAGES ? n : 0];
}

COLOR C(U32 n) { return gCOLOR_pcolColorTable[n]; }
S32 Wd(const FONT_DEF* f, const char* s) { return (S32)G_STRING_u32GetWidth(f, s); }

void vFramed(BITMAP* b, U32 o, U32 f, S32 x, S32 y, S32 w, S32 h) {
  // The innermost box is 4 smaller than the frame; below 5 its size would reach zero or wrap to a
  // huge unsigned number.
  if (w < 5 || h < 5) return;
  POINT p{x, y};
  G_BOX_vDrawRounded(b, C(o), &p, (U32)w, (U32)h, 3);
  POINT p1{x + 1, y + 1};
  G_BOX_vDrawRounded(b, C(o), &p1, (U32)(w - 2), (U32)(h - 2), 3);
  POINT p2{x + 2, y + 2};
  G_BOX_vDrawRoundedFilled(b, C(f), &p2, (U32)(w - 4), (U32)(h - 4), 3);
}

void vValueBox(BITMAP* b, U32 o, U32 f, S32 x, S32 y, S32 w, S32 h) {
  if (w < 3 || h < 3) return;
  POINT p{x, y};
  G_BOX_vDrawRounded(b, C(o), &p, (U32)w, (U32)h, 3);
  POINT p1{x + 1, y + 1};
  G_BOX_vDrawRoundedFilled(b, C(f), &p1, (U32)(w - 2), (U32)(h - 2), 3);
}

void vText(BITMAP* b, U32 c, S32 x, S32 y, const FONT_DEF* f, const char* s) {
  POINT p{x, y};
  G_STRING_vPut(b, C(c), &p, f, s);
}

void vIconCentred(BITMAP* b, const ICON* icon, S32 x, S32 y, S32 side) {
  if (icon == nullptr) return;
  // The spare room is halved on both axes: a 16 wide icon in a side of 20 starts 2 in. A larger
  // icon gets a negative offset and overhangs the box.
  POINT p{x + (side - (S32)G_ICON_u32GetWidth(icon)) / 2, y + (side - (S32)G_ICON_u32GetHeight(icon)) / 2};
  G_ICON_vPut(b, icon, &p);
}

// A waypoint icon by number; numbers from other units are checked here, so
// a bad one shows icon 0.
const ICON* pWaypointIcon(U32 u32Icon) {
  return g_NAV_Icons_Large[u32Icon < NAV_NUM_WAYPOINT_ICONS ? u32Icon : 0];
}

// The line sample of a track or path style across the box at half its
// height (a Trekla: thin, or wide from style 1).
void vLineSample(BITMAP* b, bool bTrekla, U32 u32Style, S32 x0, S32 x1, S32 y) {
  T_NAV_EDIT_vDrawLineSample(b, bTrekla ? (u32Style == 0 ? 2u : 3u) : (u32Style & 3), x0, x1, y, C(0));
}

void vCharValue(BITMAP* b, const EDIT_FIELD& f, S32 x, S32 y, S32 F) {
  if (f.value_string == nullptr) return;
  const FONT_DEF* font = std_11x14_font_def_ptr;
  S32 cx = x + 6;
  const S32 ty = y + 9;
  for (int i = 0; i < f.string_len && f.value_string[i] != '\0'; i++) {
    const char s[2] = {f.value_string[i], '\0'};
    const S32 cw = Wd(font, s);
    // highlight counts positions from 1, so 0 (whole field) and -1 (not current) match no
    // character.
    if (i == f.highlight - 1) {
      POINT o{cx, ty - 6};
      G_BOX_vDrawRounded(b, C(130), &o, (U32)(cw + 3), (U32)F, 2);
      POINT in{cx + 1, ty - 5};
      if (F > 2) G_BOX_vDrawRoundedFilled(b, C(35), &in, (U32)(cw + 1), (U32)(F - 2), 2);
      vText(b, 131, cx + 3, ty, font, s);
      // The frame is cw + 3 wide with the character 3 inside it; the extra 6 leaves 3 clear before
      // the next one. With cx 20 and cw 8 the frame covers 20 to 30 and the next character starts
      // at 34.
      cx += 6;
    } else {
      vText(b, 131, cx, ty, font, s);
    }
    cx += cw;
  }
}

// xLeast: where the values may start at the least, right of the widest
// label (a language's long word would run under its value otherwise).
void vValue(BITMAP* b, const POPUP_EDIT_WINDOW* w, const EDIT_FIELD& f, S32 y, S32 F, S32 xLeast) {
  const S32 ax = w->parent.ptAnchor.x, W = w->parent.nWidth;
  const S32 p = f.left_part_percent == 0 ? 40 : f.left_part_percent;
  const S32 x = std::max(ax + W * p / 100, xLeast);
  // The right edge stays put when xLeast pushes x to the right; only the width shrinks. With ax
  // 160, W 480 and p 40 the column runs from 352 to 628; an xLeast of 380 leaves 248 of its 276.
  const S32 wide = std::max<S32>(0, ax + W * p / 100 + W * (100 - p) / 100 - 12 - x);
  const U32 o = f.bDisabled ? 33 : 130;
  // Only a cursor inside the value changes the fill here; a highlight of 0 is shown on the label
  // by the caller.
  const U32 fill = f.highlight >= 1 ? 35 : 129;
  const U8 v = f.value_string != nullptr ? (U8)f.value_string[0] : 0;
  const FONT_DEF* font = std_11x14_font_def_ptr;
  switch (f.type) {
    case EDIT_TYPE_STATIC:
    case EDIT_TYPE_YESNO: {
      const char* yes = pcText(Alarm_Yes);
      const char* no = pcText(Alarm_No);
      // Sized for the wider of the two words, so the box keeps its width when the value toggles.
      const S32 bw = std::max(Wd(font, yes), Wd(font, no)) + 12;
      vValueBox(b, o, fill, x, y, bw, F + 6);
      const char* t = v != 0 ? yes : no;
      const U32 c = f.type == EDIT_TYPE_STATIC || f.bDisabled ? 33 : 32;
      vText(b, c, x + (bw - Wd(font, t)) / 2, y + 9, font, t);
      break;
    }
    case EDIT_TYPE_CHAR:
      vValueBox(b, o, fill, x, y, wide, F + 6);
      vCharValue(b, f, x, y, F);
      break;
    case EDIT_TYPE_ICON:
    case EDIT_TYPE_ICON_ARRAY:
    case EDIT_TYPE_ICON_VAR: {
      const S32 side = F + 6;
      // For -1 the box ends 12 short of the window's right edge, where the wide boxes end too: 18
      // + F is that margin plus the side of F + 6.
      const S32 bx = p == -1 ? ax + W - 18 - F : x;
      vValueBox(b, o, fill, bx, y, side, side);
      const ICON* icon = nullptr;
      // The byte is the icon number itself for this type, but an index into pDisplayList for the
      // other two. An index past the list leaves the icon null and the box empty.
      if (f.type == EDIT_TYPE_ICON) {
        icon = pWaypointIcon(v);
      } else if (f.pDisplayList != nullptr && v < f.nDisplayList) {
        if (f.type == EDIT_TYPE_ICON_ARRAY)
          icon = pWaypointIcon(reinterpret_cast<const U16*>(f.pDisplayList)[v]);
        else
          icon = static_cast<const ICON*>(f.pDisplayList[v]);
      }
      vIconCentred(b, icon, bx, y, side);
      break;
    }
    case EDIT_TYPE_STRING_LIST: {
      if (f.pDisplayList == nullptr || v >= f.nDisplayList) break;
      const char* t = pcText(static_cast<LANG_TEXT>(f.pDisplayList[v]));
      const S32 bw = Wd(font, t) + 12;
      const S32 bx = p == -1 ? ax + W - 12 - bw : x;
      vValueBox(b, o, fill, bx, y, bw, F + 6);
      vText(b, 32, bx + 6, y + 9, font, t);
      break;
    }
    case EDIT_TYPE_COLOR:
    case EDIT_TYPE_TREKLACOLOR: {
      vValueBox(b, o, fill, x, y, wide, F + 6);
      // The colour patch is wide - 10 by F - 4, so anything smaller than this would give it no
      // size.
      if (wide < 11 || F < 5) break;
      POINT a{x + 4, y + 4};
      G_BOX_vDraw(b, C(130), &a, (U32)(wide - 8), (U32)(F - 2));
      POINT in{x + 5, y + 5};
      // The mask keeps a plain colour within 16 table entries from 148: a value of 17 shows entry
      // 149.
      const COLOR c = f.type == EDIT_TYPE_COLOR ? C(148 + (v & 15)) : COLOR_vGetGlidraColorDef(v);
      G_BOX_vDrawFilled(b, c, &in, (U32)(wide - 10), (U32)(F - 4));
      break;
    }
    case EDIT_TYPE_TRACKSTYLE:
    case EDIT_TYPE_TREKLASTYLE:
      vValueBox(b, o, fill, x, y, wide, F + 6);
      vLineSample(b, f.type == EDIT_TYPE_TREKLASTYLE, v, x + 5, x + wide - 6, y + (F + 6) / 2);
      break;
    default: break;
  }
}

void vSaveRow(BITMAP* b, const EDIT_FIELD& f, S32 ax, S32 y, S32 F) {
  const FONT_DEF* font = std_11x14_font_def_ptr;
  const char* label = pcText(f.name);
  // The arrow's room is included even when it is not drawn, so the box keeps its width as the
  // cursor comes and goes.
  const S32 bw = Wd(font, label) + (F + 6) / 2 + 6;
  const S32 bx = ax + 6;
  vValueBox(b, 130, f.highlight == 0 ? 35 : 129, bx, y, bw, F + 6);
  if (f.highlight == 0) {
    const S32 yc = y + (F + 6) / 2;
    // Builds a right-pointing arrow from vertical lines, starting at the tip and growing by 2 each
    // way per step to the left. An F of 14 gives three lines reaching 0, 2 and 4 from the middle.
    for (S32 k = 0; k < F / 4; k++) {
      POINT s0{bx + bw - 6 - k, yc - 2 * k}, s1{bx + bw - 6 - k, yc + 2 * k};
      G_LINE_vDraw(b, C(32), &s0, &s1);
    }
  }
  vText(b, 32, ax + 12, y + 9, font, label);
}

}  // namespace

void T_NAV_GROUP_vEditWindowDraw(POPUP_WINDOW* pWin, BITMAP* b) {
  if (pWin == nullptr || b == nullptr) return;
  // Valid because parent is the first member; the popup passed must therefore be part of a
  // POPUP_EDIT_WINDOW.
  const auto* w = reinterpret_cast<const POPUP_EDIT_WINDOW*>(pWin);
  const FONT_DEF* font = std_11x14_font_def_ptr;
  const S32 F = (S32)G_STRING_u32GetHeight(font);
  const S32 ax = pWin->ptAnchor.x, ay = pWin->ptAnchor.y, W = pWin->nWidth, Hw = pWin->nHeight;
  // The title bar is F + 7 + E high, so with bOutside it is 46 whatever the font, and the body and
  // rows move down by E.
  const S32 E = w->bOutside ? 39 - F : 0;
  S32 n = 0;
  if (pWin->ppStrFooter != nullptr)
    while (n < 8 && pWin->ppStrFooter[n] != nullptr) n++;
  // Title bar.
  const S32 ty = ay + Hw - 7 - F - E;
  vFramed(b, 32, 35, ax, ty, W, F + 7 + E);
  if (pWin->strTitle != nullptr) {
    const char* t = pcText(pWin->strTitle);
    vText(b, 32, ax + (W - Wd(std_16x17_font_def_ptr, t)) / 2, ty + 7 + E / 2, std_16x17_font_def_ptr, t);
  }
  if (n > 0) {
    vFramed(b, 32, 35, ax, ay, W, n * (F + 6) + 1);
    // Only the first footer line is centred; the others start at the same x, the first having the
    // lowest y.
    const S32 x = ax + (W - Wd(font, pWin->ppStrFooter[0])) / 2;
    for (S32 i = 0; i < n; i++) vText(b, 32, x, ay + 9 + i * (F + 6), font, pWin->ppStrFooter[i]);
  }
  // The body overlaps the title bar and the footer by one pixel each, so neighbouring frames share
  // a border line.
  vFramed(b, 32, 129, ax, ay + n * (F + 6), W, Hw - (n + 1) * (F + 6) - E);
  if (w->pEditFields == nullptr) return;
  const char* shared = pcText(Shared);
  // The value column starts right of every label drawn beside a value.
  S32 xLeast = 0;
  S32 nFields = 0;
  for (const EDIT_FIELD* f = w->pEditFields; f->name != nullptr && nFields < 64; f++, nFields++) {
    const char* label = pcText(f->name);
    // Must skip the same fields as the drawing loop, or a hidden label would push the values
    // right. The save row has no value beside it.
    if (f->bInactive || f->type == EDIT_TYPE_SAVE || std::strcmp(label, shared) == 0) continue;
    // The label starts 12 in and its highlight box ends 6 past the text, so 8 leaves 2 clear
    // before the value.
    xLeast = std::max(xLeast, ax + 12 + Wd(font, label) + 8);
  }
  S32 k = 0;
  for (const EDIT_FIELD* f = w->pEditFields; f->name != nullptr && k < 64; f++) {
    const char* label = pcText(f->name);
    const bool bFirst = f == w->pEditFields;
    if (f->bInactive || std::strcmp(label, shared) == 0) {
      // A hidden first field still uses up row 1, so the next one lands on row 2; fields hidden
      // later leave no gap.
      if (bFirst) k = 1;
      continue;
    }
    k++;
    // Rows are F + 15 apart and their boxes F + 6 high, which leaves 9 between them and 9 below
    // the top of the body.
    const S32 y = ay + Hw - 6 - F - E - k * (F + 15);
    if (f->type == EDIT_TYPE_SAVE) {
      vSaveRow(b, *f, ax, y, F);
      continue;
    }
    if (f->highlight == 0) vValueBox(b, 130, 35, ax + 6, y, Wd(font, label) + 12, F + 6);
    vText(b, f->bDisabled ? 33 : 32, ax + 12, y + 9, font, label);
    vValue(b, w, *f, y, F, xLeast);
  }
}
