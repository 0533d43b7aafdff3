// Title boxes and scroll tabs of the navigation screens. Stateless: every
// call draws from its arguments and the current colour table alone, so the
// view task and any other drawing thread may call them at once.
#include "navmanager/t_nav_draw.h"

#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_line.h"
#include "graphics/g_pixel.h"
#include "graphics/g_string.h"

namespace {

// The colour table's entries the helpers draw with.
constexpr int NAV_DRAW_FRAME = 128;
constexpr int NAV_DRAW_FILL = 129;
constexpr int NAV_DRAW_ARROW = 130;
constexpr int NAV_DRAW_LIGHT = 131;

COLOR navDrawColour(int n) { return gCOLOR_pcolColorTable[n]; }

void navDrawLine(BITMAP* b, int colour, S32 x0, S32 y0, S32 x1, S32 y1) {
  const POINT s = {x0, y0}, e = {x1, y1};
  G_LINE_vDraw(b, navDrawColour(colour), &s, &e);
}

// Width and height are signed here so that a caller can subtract a border without checking the
// result. Zero or less draws nothing; without the test the cast to U32 would turn -2 into a width
// of about four thousand million.
void navDrawRoundedFilled(BITMAP* b, int colour, S32 x, S32 y, S32 w, S32 h, U32 r) {
  if (w <= 0 || h <= 0) return;
  const POINT a = {x, y};
  G_BOX_vDrawRoundedFilled(b, navDrawColour(colour), &a, (U32)w, (U32)h, r);
}

void navDrawRounded(BITMAP* b, int colour, S32 x, S32 y, S32 w, S32 h, U32 r) {
  if (w <= 0 || h <= 0) return;
  const POINT a = {x, y};
  G_BOX_vDrawRounded(b, navDrawColour(colour), &a, (U32)w, (U32)h, r);
}

// A triangle of horizontal lines from (x0 .. x1) on row y, each next line dy
// rows further and 2 pixels shorter at each end, for at most nLines lines
// (-1: until the ends would cross).
void navDrawTriangle(BITMAP* b, S32 x0, S32 x1, S32 y, S32 dy, int nLines) {
  // With y upwards, dy +1 narrows towards the top and gives an up arrow, dy -1 a down arrow. Each
  // step takes 4 off x1 - x0: a span of 29 runs 29, 25 ... 1, which is 8 lines.
  for (int n = 0; x0 <= x1 && (nLines < 0 || n < nLines); n++, x0 += 2, x1 -= 2, y += dy)
    navDrawLine(b, NAV_DRAW_ARROW, x0, y, x1, y);
}

}  // namespace

void T_NAV_vTitleBoxPlace(S32 W, const char* pcTitle, NAV_TITLE_BOX_PLACE* pPlace) {
  if (pPlace == nullptr) return;
  NAV_TITLE_BOX_PLACE& p = *pPlace;
  // Clearing first matters for bSmallFont, which is only ever set to TRUE below.
  p = NAV_TITLE_BOX_PLACE{};
  const char* s = pcTitle != nullptr ? pcTitle : "";
  S32 t = (S32)G_STRING_u32GetWidth(std_16x17_font_def_ptr, s);
  p.s32Baseline = 426;
  // On a bitmap 480 wide the large font serves texts up to 441 pixels; from 442 the text is
  // measured again in the small font, and the box is chosen from that new width.
  if (t >= W - 38) {
    p.bSmallFont = TRUE;
    t = (S32)G_STRING_u32GetWidth(std_11x14_font_def_ptr, s);
    p.s32Baseline = 428;
  }
  p.s32TextWidth = t;
  // The box grows without a jump: 344 pixels of text get 384 from the last branch, 345 get 345 +
  // 39 = 384, and 441 on a 480 bitmap get exactly 480.
  if (t + 38 < W && t > 344) {
    p.s32BoxWidth = t + 39;
  } else if (t + 38 >= W && W >= 384) {
    p.s32BoxWidth = W;
  } else {
    p.s32BoxWidth = 384;
  }
  p.s32BoxX = (W - p.s32BoxWidth) / 2;
  p.s32TextX = (W - t) / 2;
}

void T_NAV_vDrawTitleBox(BITMAP* pBitmap, LANG_TEXT pTitle, U32 nLang) {
  if (pTitle == nullptr) return;
  // A null text in the chosen slot is passed on and draws nothing, as the string version tests for
  // it.
  T_NAV_vDrawTitleBoxString(pBitmap, pTitle[nLang < (U32)NUM_LANGUAGES ? nLang : 0]);
}

void T_NAV_vDrawTitleBoxString(BITMAP* pBitmap, const char* pcTitle) {
  if (pBitmap == nullptr || pcTitle == nullptr) return;
  NAV_TITLE_BOX_PLACE p;
  T_NAV_vTitleBoxPlace(pBitmap->pixels_wide, pcTitle, &p);
  const S32 x = p.s32BoxX, b = p.s32BoxWidth;
  // Painted from the back to the front: the filled box, two outlines each one pixel further in,
  // hence 2 less in width and height, and the text last.
  navDrawRoundedFilled(pBitmap, NAV_DRAW_FRAME, x, 410, b, 50, 6);
  navDrawRounded(pBitmap, NAV_DRAW_LIGHT, x + 1, 411, b - 2, 48, 5);
  navDrawRounded(pBitmap, NAV_DRAW_LIGHT, x + 2, 412, b - 4, 46, 3);
  POINT at = {p.s32TextX, p.s32Baseline};
  // The font has to be the one the placement measured, or the text would sit off centre.
  G_STRING_vPut(pBitmap, navDrawColour(NAV_DRAW_LIGHT), &at,
                p.bSmallFont ? std_11x14_font_def_ptr : std_16x17_font_def_ptr, pcTitle);
}

void T_NAV_vDrawScrollTab(BITMAP* pBitmap, POINT* pAnchor, BOOLEAN bUp, BOOLEAN bDown) {
  if (pBitmap == nullptr || pAnchor == nullptr || (!bUp && !bDown)) return;
  const S32 x = pAnchor->x, y = pAnchor->y;
  // The outer outline.
  navDrawLine(pBitmap, NAV_DRAW_FRAME, x - 70, y - 11, x - 70, y - 1);
  navDrawLine(pBitmap, NAV_DRAW_FRAME, x - 69, y - 13, x - 69, y - 11);
  navDrawLine(pBitmap, NAV_DRAW_FRAME, x - 69, y - 13, x - 67, y - 13);
  navDrawLine(pBitmap, NAV_DRAW_FRAME, x - 67, y - 14, x - 2, y - 14);
  navDrawLine(pBitmap, NAV_DRAW_FRAME, x, y - 13, x - 2, y - 13);
  navDrawLine(pBitmap, NAV_DRAW_FRAME, x, y - 13, x, y - 11);
  navDrawLine(pBitmap, NAV_DRAW_FRAME, x + 1, y - 11, x + 1, y + 1);
  // The inner outline.
  navDrawLine(pBitmap, NAV_DRAW_LIGHT, x - 69, y - 10, x - 69, y);
  navDrawLine(pBitmap, NAV_DRAW_LIGHT, x - 68, y - 12, x - 68, y);
  navDrawLine(pBitmap, NAV_DRAW_LIGHT, x - 68, y - 12, x - 1, y - 12);
  // This row and the dark corner pieces share y - 13: dark up to x - 67, light from x - 66 to x -
  // 3, dark again from x - 2. Move them together.
  navDrawLine(pBitmap, NAV_DRAW_LIGHT, x - 66, y - 13, x - 3, y - 13);
  navDrawLine(pBitmap, NAV_DRAW_LIGHT, x - 1, y - 12, x - 1, y);
  navDrawLine(pBitmap, NAV_DRAW_LIGHT, x, y - 10, x, y + 2);
  G_PIXEL_vPut(pBitmap, x - 67, y - 11, navDrawColour(NAV_DRAW_LIGHT));
  G_PIXEL_vPut(pBitmap, x - 2, y - 11, navDrawColour(NAV_DRAW_LIGHT));
  // The fill.
  const POINT fill = {x - 67, y - 10};
  G_BOX_vDrawFilled(pBitmap, navDrawColour(NAV_DRAW_FILL), &fill, 66, 11);
  // The lowest row of the fill is two pixels shorter than the box above it, leaving the light
  // corner pixels at x - 67 and x - 2 visible.
  navDrawLine(pBitmap, NAV_DRAW_FILL, x - 66, y - 11, x - 3, y - 11);
  // The arrows: up in the left half, down in the right half.
  if (bUp) navDrawTriangle(pBitmap, x - 65, x - 36, y - 9, +1, -1);
  // Both arrows cover rows y - 9 to y - 2, 8 lines each, from opposite ends.
  if (bDown) navDrawTriangle(pBitmap, x - 33, x - 4, y - 2, -1, -1);
}

void T_NAV_vDrawMoreDownTab(BITMAP* pBitmap, POINT* pAnchor, BOOLEAN bUp, BOOLEAN bDown) {
  if (pBitmap == nullptr || pAnchor == nullptr) return;
  const S32 x = pAnchor->x, y = pAnchor->y;
  navDrawRoundedFilled(pBitmap, NAV_DRAW_FRAME, x - 1, y - 1, 61, 17, 3);
  G_PIXEL_vPut(pBitmap, x + 59, y + 14, navDrawColour(NAV_DRAW_FRAME));
  // Covers x to x + 58 from y upwards, so the frame shows only as a one-pixel edge at the left,
  // bottom and right.
  navDrawRoundedFilled(pBitmap, NAV_DRAW_LIGHT, x, y, 59, 19, 3);
  navDrawRoundedFilled(pBitmap, NAV_DRAW_FILL, x + 2, y + 2, 55, 15, 2);
  // A span of 22 is down to 2 on the sixth line, so the limit of 6 ends where the ends would cross
  // anyway; a wider span would get a blunt tip.
  if (bUp) navDrawTriangle(pBitmap, x + 5, x + 27, y + 5, +1, 6);
  if (bDown) navDrawTriangle(pBitmap, x + 31, x + 53, y + 10, -1, 6);
}
