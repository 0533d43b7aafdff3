// The browser window: the off-screen picture of the right-hand window of
// view 29 (page area, title, scroll bar, navigation bar), handed over by
// swapping two bitmaps, and the view task's draw function that copies the
// finished one to the screen.
//
// Invariants: the browser task draws only into the inactive bitmap; the
// active one is never drawn into, and its buffer pointer and the window's
// geometry change only under RES_HTML, which the draw function holds while
// it copies. Until the first picture after a geometry change the window
// shows the plain page background.
#include <string.h>

#include <vector>

#include "chartkit/gr_draw.h"
#include "common/ui_text.h"
#include "graphics/g_box.h"
#include "graphics/g_bmp.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_string.h"
#include "ui/t_view.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "pilotbook/htk_draw.h"
#include "pilotbook/t_html.h"
#include "system/h_database.h"
#include "ui/t_info.h"
#include "ui/u_menu_controls.h"

namespace {

const char* const Pilot_Book[NUM_LANGUAGES] = UI_TEXT(Pilot_Book);

constexpr U32 COLOUR_BACKGROUND = 163, COLOUR_LINES = 129, COLOUR_TITLE = 172;
constexpr S32 SCREEN_W = 800, SCREEN_H = 600;
// Counted from the top, 52 rows of title and 489 of page leave 59 rows for the navigation bar, 600
// in all. Drawing coordinates count upwards from the bottom instead, so the page area spans y 59
// to 547.
constexpr S32 PAGE_TOP_ROWS = 52, PAGE_ROWS = 489;

// One U32 holds two pixels side by side, hence the division by two here and in each row offset
// below.
U32 s_buffers[2][SCREEN_W * SCREEN_H / 2];

COLOR cOf(U32 n) { return gCOLOR_pcolColorTable[n]; }

// ---- Icons: drawn here from shapes, in the icon palette, 15 transparent ----

constexpr U8 TRANSPARENT = 15, NAVY = 12, ORANGE = 6, LIGHT_GREY = 3, DARK_GREY = 1, GREY = 2;
const U8 s_transparent = TRANSPARENT;

// The icon member points into bytes. Moving an Icon keeps that pointer good because the vector's
// heap block moves along, but a copy would still point into the source's bytes.
struct Icon {
  std::vector<U8> bytes;
  ICON icon;
};

// An icon of w x h (w even) whose pixel (x, row from the top) is colour(x, row).
template <typename F>
Icon MakeIcon(S32 w, S32 h, F colour) {
  Icon i;
  i.bytes.assign((size_t)(w / 2) * (size_t)h, 0);
  for (S32 r = 0; r < h; r++)
    for (S32 x = 0; x < w; x++) {
      const U8 c = colour(x, r) & 0xF;
      U8& b = i.bytes[(size_t)r * (size_t)(w / 2) + (size_t)(x / 2)];
      // Two pixels share a byte, the even x in the high four bits and the odd x in the low four. A
      // 24-pixel row therefore takes 12 bytes.
      b = (x & 1) ? (U8)((b & 0xF0) | c) : (U8)((b & 0x0F) | (c << 4));
    }
  i.icon = {i.bytes.data(), &s_transparent, w, h, ICON_TRANSPARENT_COLOR};
  return i;
}

// A triangle pointing left (dir -1) or right (+1) in a w x h box.
Icon Arrow(S32 w, S32 h, int dir, U8 c) {
  return MakeIcon(w, h, [=](S32 x, S32 r) -> U8 {
    const S32 along = dir < 0 ? x - 3 : (w - 4) - x;  // 0 at the tip
    // The half height grows by two rows for every three columns from the tip. In a 24 x 24 box the
    // base column has along 17 and half 11, which fills rows 1 to 22.
    const S32 half = along * 2 / 3;
    return (along >= 0 && along <= w - 7 && r * 2 >= h - 1 - 2 * half && r * 2 <= h - 1 + 2 * half) ? c : TRANSPARENT;
  });
}

// A triangle pointing up (dir -1) or down (+1).
Icon VArrow(S32 w, S32 h, int dir, U8 c) {
  return MakeIcon(w, h, [=](S32 x, S32 r) -> U8 {
    const S32 along = dir < 0 ? r - 2 : (h - 3) - r;
    // Each row away from the tip widens the triangle by one pixel on both sides until the box
    // edges cut it off. In a 22-wide box, along 1 fills x 10 and 11.
    return (along >= 0 && along <= h - 5 && x * 2 >= w - 1 - 2 * along && x * 2 <= w - 1 + 2 * along) ? c
                                                                                                    : TRANSPARENT;
  });
}

Icon House(U8 c) {
  return MakeIcon(50, 33, [=](S32 x, S32 r) -> U8 {
    if (r < 15) return (x >= 24 - r * 5 / 3 && x <= 25 + r * 5 / 3) ? c : TRANSPARENT;  // the roof
    if (x < 10 || x > 39) return TRANSPARENT;
    if (x >= 21 && x <= 28 && r >= 21) return TRANSPARENT;  // the door
    return c;
  });
}

Icon Bar(S32 h, U8 c, bool bRound) {
  return MakeIcon(22, h, [=](S32 x, S32 r) -> U8 {
    if (bRound && (x == 0 || x == 21) && (r == 0 || r == h - 1)) return TRANSPARENT;
    return (x == 0 || x == 21 || r == 0 || r == h - 1) ? DARK_GREY : c;
  });
}

struct Icons {
  Icon prev, prevSel, prevOff, next, nextSel, nextOff, home, homeSel, homeOff;
  Icon up, upSel, down, downSel, upOff, downOff;
  Icon top, bottom, middle, topSel, bottomSel, middleSel;
};

const Icons& kIcons() {
  // The initialisers are matched to the fields of Icons by position, so both orders must change
  // together. The set is built on the first call and shared afterwards.
  static const Icons i = {Arrow(24, 24, -1, NAVY),    Arrow(24, 24, -1, ORANGE),   Arrow(24, 24, -1, LIGHT_GREY),
                          Arrow(24, 24, 1, NAVY),     Arrow(24, 24, 1, ORANGE),    Arrow(24, 24, 1, LIGHT_GREY),
                          House(NAVY),                House(ORANGE),               House(LIGHT_GREY),
                          VArrow(22, 17, -1, DARK_GREY), VArrow(22, 17, -1, NAVY), VArrow(22, 17, 1, DARK_GREY),
                          VArrow(22, 17, 1, NAVY),    VArrow(20, 16, -1, LIGHT_GREY), VArrow(20, 16, 1, LIGHT_GREY),
                          Bar(5, GREY, true),         Bar(5, GREY, true),          Bar(1, GREY, false),
                          Bar(5, NAVY, true),         Bar(5, NAVY, true),          Bar(1, NAVY, false)};
  return i;
}

void vIcon(BITMAP* b, const ICON& icon, S32 x, S32 y) {
  const POINT p = {x, y};
  G_ICON_vPut(b, &icon, &p);
}

void vBox(BITMAP* b, U32 colour, S32 x, S32 y, S32 w, S32 h) {
  // The sizes are cast to unsigned below, where a negative one would turn into a huge box.
  if (w <= 0 || h <= 0) return;
  const POINT p = {x, y};
  G_BOX_vDrawFilled(b, cOf(colour), &p, (U32)w, (U32)h);
}

// A button icon centred at (cx, cy).
void vButton(BITMAP* b, const ICON& icon, S32 cx, S32 cy) {
  vIcon(b, icon, cx - icon.nWidth / 2, cy - icon.nHeight / 2);
}

S32 s32SplitPercent(FOURCHARID id) {
  // An even split is the answer when the fetch leaves v unchanged.
  S32 v = 50;
  H_DATABASE_bFetchS32(id, &v, nullptr, nullptr);
  return v;
}

}  // namespace

U32* T_HTML_pu32Buffer(int n) { return s_buffers[n == 1 ? 1 : 0]; }

U32 T_HTML_u32YOffset(void) {
  static const FOURCHARID kFirst[5] = {FCID("SC50"), FCID("SC51"), FCID("SC52"), FCID("SC53"), FCID("SC54")};
  static const FOURCHARID kSecond[5] = {FCID("SC55"), FCID("SC56"), FCID("SC57"), FCID("SC58"), FCID("SC59")};
  // INIP picks which of the two rows of boxes is tested. A single valid selection among the tested
  // ones is enough to reserve the 105 rows.
  const bool bFirst = T_INFO_bFCIDNonZero(FCID("INIP")) != FALSE;
  const S32 wr = T_VIEW_s32SplitViewRightWidth(SCREEN_W, s32SplitPercent(FCID("SZCH")));
  const S32 first = wr / 160;
  if (first > 4) return 0;
  for (S32 i = first < 0 ? 0 : first; i <= 4; i++) {
    if (T_INFO_bFCIDIsValidSelection(bFirst ? kFirst[i] : kSecond[i])) return 105;
  }
  return 0;
}

BOOLEAN T_HTML_bThumb(S32 py, S32 winH, S32 docH, S32 trackH, S32 off, S32* pY, S32* pLen) {
  // Past this test docH is greater than winH, so the division below cannot be by zero. The outputs
  // are left untouched on FALSE.
  if (winH >= docH || docH <= 0) return FALSE;
  // Example: py 300, winH 489, docH 1089, trackH 475 and off 0 give progress 50, share 44 and
  // length 209, so the bottom is at 59 + 50 * 266 / 100 = 192. Progress 0 puts the thumb at the
  // top of the track.
  S32 progress = (S32)((S64)py * 100 / (docH - winH));
  if (progress < 0) progress = 0;
  if (progress > 100) progress = 100;
  const S32 share = (S32)((S64)winH * 100 / docH);
  S32 len = share * trackH / 100;
  // Ten rows are just the two 5-row end caps that T_HTML_vDrawPage puts on the thumb, with no
  // middle between them.
  if (len < 10) len = 10;
  *pLen = len;
  *pY = 59 + off + (100 - progress) * (trackH - len) / 100;
  return TRUE;
}

void T_HTML_vUpdateBrowserGraphicsContext(U32 u32BrowserId) {
  HTML_BROWSER_INFO& b = *T_HTML_pBrowser();
  const S32 p = s32SplitPercent(b.fcidSplitPos);
  // Starting from the present values keeps the geometry as it is for any split the switch does not
  // handle.
  S32 screen = b.s32ScreenBitmapWidth, left = b.s32LeftBitmapMargin, right = b.s32RightBitmapMargin;
  switch (b.eSplit) {
    case SPLIT_FULL_WINDOW: screen = SCREEN_W, left = right = 0; break;
    case SPLIT_LEFT_WINDOW: {
      const S32 w = T_VIEW_s32SplitViewLeftWidth(SCREEN_W, p);
      screen = w, left = 0, right = w & 1;
      break;
    }
    case SPLIT_RIGHT_WINDOW: {
      const S32 w = T_VIEW_s32SplitViewRightWidth(SCREEN_W, p);
      // An odd width needs one column of padding, on the left here and on the right for the left
      // window. A width of 399 gives margin 1 and a drawn width of 400.
      screen = w, left = w & 1, right = 0;
      break;
    }
    default: break;
  }
  // Leaving before the lock keeps the old geometry and picture intact. The buffers have no room
  // for rows wider than 800 pixels.
  if (screen <= 0 || screen > SCREEN_W) return;
  const S32 draw = screen + (screen & 1);
  const U32 off = T_HTML_u32YOffset();
  L_MUTEX_Lock(b.DrawResource);
  // The active buffer still holds rows of the old length, so it must not be shown until
  // T_HTML_vDrawPage has handed over a new picture.
  b.bActiveBitmapValid = FALSE;
  b.s32ScreenBitmapWidth = screen;
  b.s32DrawBitmapWidth = draw;
  b.s32LeftBitmapMargin = left;
  b.s32RightBitmapMargin = right;
  // Each bitmap is rebuilt over the buffer it holds now, since earlier swaps may have exchanged
  // the two.
  G_BUFFERS_pCreateBitmap((U32)draw, SCREEN_H, &b.HtmlInactiveBitmap, b.HtmlInactiveBitmap.pBuffer);
  G_BUFFERS_pCreateBitmap((U32)draw, SCREEN_H, &b.HtmlActiveBitmap, b.HtmlActiveBitmap.pBuffer);
  b.pActiveHtmlBuffer = b.HtmlActiveBitmap.pBuffer + (size_t)PAGE_TOP_ROWS * (size_t)(draw / 2);
  L_MUTEX_Unlock(b.DrawResource);
  // The offset shortens the page from below, 489 to 384 rows for 105. T_HTML_vDrawPage works the
  // offset back out of this height, so its bars stay aligned with the page even if the readout
  // boxes have changed since.
  gr_InitGC(&b.GrContext, draw, PAGE_ROWS - (S32)off,
            b.HtmlInactiveBitmap.pBuffer + (size_t)PAGE_TOP_ROWS * (size_t)(draw / 2));
  gr_SetPatternStatus(&b.GrContext, FALSE);
}

void T_HTML_vDrawPage(U32 u32BrowserId) {
  HTML_BROWSER_INFO& b = *T_HTML_pBrowser();
  if (!b.bInit || b.HtmlInactiveBitmap.pBuffer == nullptr || b.s32DrawBitmapWidth <= 0) return;
  BITMAP* bm = &b.HtmlInactiveBitmap;
  const S32 W = b.s32DrawBitmapWidth, L = b.s32LeftBitmapMargin, R = b.s32RightBitmapMargin;
  const S32 offset = PAGE_ROWS - b.GrContext.pixdim.ph;  // the data-box offset the context was made with
  const Icons& ic = kIcons();
  // The inactive buffer holds an older picture, so the whole area is cleared before anything is
  // drawn.
  vBox(bm, COLOUR_BACKGROUND, 0, 0, W, SCREEN_H);
  htk_drawPage(&b.PageInfo, &b.GrContext, &b.StartPos, nullptr, b.eLinkState == LINK_STATE_HYPERLINK ? TRUE : FALSE);
  // Title.
  vBox(bm, COLOUR_LINES, L + 3, 554, W - 6 - L, 2);
  const char* title = U_MENU_pcText(Pilot_Book);
  const S32 tw = (S32)G_STRING_u32GetWidth(std_16x17_font_def_ptr, title);
  POINT at = {(L + W - tw) / 2, 602 - ((S32)std_16x17_font_def_ptr->u32Height + 44) / 2};
  G_STRING_vPut(bm, cOf(COLOUR_TITLE), &at, std_16x17_font_def_ptr, title);
  // Scroll bar.
  const S32 x0 = W - 21 - R;
  const S32 py = b.StartPos.py;
  const PAGE_DETAILS& pd = b.PageInfo.displayinfo.page_details;
  const S32 winH = pd.winDim.ph, docH = pd.max_height;
  vBox(bm, COLOUR_BACKGROUND, x0, 42, 21, 509 - offset);
  // At the top of the page the up arrow is off, and at the end the down arrow. A page that fits
  // has both off and a track without a thumb.
  if (py < 1) vIcon(bm, ic.upOff.icon, x0 + 1, 534);
  else vIcon(bm, b.eScrollState == SCROLL_STATE_UP ? ic.upSel.icon : ic.up.icon, x0, 534);
  if (py + winH >= docH) vIcon(bm, ic.downOff.icon, x0 + 1, 43 + offset);
  else vIcon(bm, b.eScrollState == SCROLL_STATE_DOWN ? ic.downSel.icon : ic.down.icon, x0, 42 + offset);
  // The track starts higher by the offset and is shorter by the same amount, so it still ends at y
  // 533, right below the up arrow.
  const S32 trackH = 475 - offset;
  vBox(bm, COLOUR_LINES, W - 20 - R, 59 + offset, 19, trackH);
  S32 y = 0, len = 0;
  if (T_HTML_bThumb(py, winH, docH, trackH, offset, &y, &len)) {
    const bool bSel = b.eScrollState == SCROLL_STATE_UP || b.eScrollState == SCROLL_STATE_DOWN;
    vIcon(bm, bSel ? ic.bottomSel.icon : ic.bottom.icon, x0, y);
    // The middle is repeated row by row between the caps. For y 192 and length 209 it fills 197 to
    // 395, and the top cap takes 396 to 400.
    for (S32 r = y + 5; r <= y + len - 6; r++) vIcon(bm, bSel ? ic.middleSel.icon : ic.middle.icon, x0, r);
    vIcon(bm, bSel ? ic.topSel.icon : ic.top.icon, x0, y + len - 5);
  }
  // Navigation bar.
  const S32 yc = 19 + offset;
  vBox(bm, COLOUR_LINES, L + 3, 37 + offset, W - 6 - L, 2);
  // Two lines cut the bar into thirds, and the buttons sit at one sixth, one half and five sixths.
  // For W 400 and L 0 the lines are at 133 and 266, the centres at 67, 200 and 333.
  vBox(bm, COLOUR_LINES, L + (W - L) / 3, 1 + offset, 2, 36);
  vBox(bm, COLOUR_LINES, L + 2 * (W - L) / 3, 1 + offset, 2, 36);
  const LINK_STATE s = b.eLinkState;
  // Selection takes precedence over the enable flag when the picture is chosen.
  vButton(bm, (s == LINK_STATE_PREVIOUS ? ic.prevSel : b.bPrevEnable ? ic.prev : ic.prevOff).icon,
          L + (W + 3 - L) / 6, yc);
  vButton(bm, (s == LINK_STATE_HOME ? ic.homeSel : b.bHomeEnable ? ic.home : ic.homeOff).icon, L + (W + 1 - L) / 2,
          yc);
  vButton(bm, (s == LINK_STATE_NEXT ? ic.nextSel : b.bNextEnable ? ic.next : ic.nextOff).icon,
          L + ((W - L) * 5 + 3) / 6, yc);
  // Hand-over.
  L_MUTEX_Lock(RES_HTML);
  // The bitmap buffers and the page pointers are two pairs that must be swapped together.
  // Otherwise the next page text would go into the buffer being shown while its frame went into
  // the other.
  U32* drawn = b.HtmlInactiveBitmap.pBuffer;
  b.HtmlInactiveBitmap.pBuffer = b.HtmlActiveBitmap.pBuffer;
  b.HtmlActiveBitmap.pBuffer = drawn;
  b.bActiveBitmapValid = TRUE;
  U32* page = b.GrContext.vsptr;
  b.GrContext.vsptr = b.pActiveHtmlBuffer;
  b.pActiveHtmlBuffer = page;
  L_MUTEX_Unlock(RES_HTML);
  // Signalling after the unlock lets a woken task take RES_HTML without waiting for this one.
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_HTML_vDrawHtmlView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec) {
  if (pBitmap == nullptr || pWindowSpec == nullptr) return;
  HTML_BROWSER_INFO& b = *T_HTML_pBrowser();
  // Clipping is narrowed on a local copy, so the caller's bitmap keeps its own limits while the
  // pixels go to the same buffer.
  BITMAP window = *pBitmap;
  const WINDOW_LOCATION& w = pWindowSpec->drawWindow;
  window.s32ClipLeft = window.s32ClipLeft_full_screen = w.s32ClipLeft;
  window.s32ClipRight = window.s32ClipRight_full_screen = w.s32ClipRight;
  window.s32ClipTop = window.s32ClipTop_full_screen = w.s32ClipTop;
  window.s32ClipBottom = window.s32ClipBottom_full_screen = w.s32ClipBottom;
  L_MUTEX_Lock(RES_HTML);
  // The picture must match the target's height and end within its row. A window starting at 400
  // with 400 columns just fits a row of 800.
  const bool bValid = b.bActiveBitmapValid && b.HtmlActiveBitmap.pBuffer != nullptr &&
                      b.HtmlActiveBitmap.pixels_high_full_screen == pBitmap->pixels_high_full_screen &&
                      w.s32ClipLeft + b.s32ScreenBitmapWidth <= (S32)pBitmap->__u32PixelWidthOfBuffer;
  if (bValid) {
    // Starting at the left margin skips the padding column of an odd-width right window. The lock
    // stays held so that no swap can happen during the copy.
    G_BMP_vCopyRegion(&b.HtmlActiveBitmap, &window, b.s32LeftBitmapMargin, w.s32ClipLeft,
                      (U32)b.s32ScreenBitmapWidth);
  }
  L_MUTEX_Unlock(RES_HTML);
  if (!bValid) {
    // The clip edges are inclusive, hence the added ones. Only the local result is used here, so
    // the lock is no longer needed.
    vBox(&window, COLOUR_BACKGROUND, w.s32ClipLeft, w.s32ClipBottom, w.s32ClipRight - w.s32ClipLeft + 1,
         w.s32ClipTop - w.s32ClipBottom + 1);
  }
}
