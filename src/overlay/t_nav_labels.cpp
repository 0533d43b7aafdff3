// Labels kept apart (see the header): a list of the boxes claimed in the
// current overlay draw, one per drawing thread, searched whole at each
// claim. A draw claims a few hundred boxes at most, so a plain search costs
// less than the text it saves from being drawn.
#include "overlay/t_nav_labels.h"

#include <algorithm>

#include "graphics/g_string.h"

namespace {

struct LabelDraw {
  bool bDrawOpen = false;
  S32 left = 0, right = -1, bottom = 0, top = -1;  // the clip, inclusive
  U32 n = 0;
  NAV_LABEL_BOX aBox[NAV_LABEL_MAX];
};
thread_local LabelDraw s_Labels;

bool bLabelsOverlap(const NAV_LABEL_BOX& a, const NAV_LABEL_BOX& b) {
  // In 64 bits: a box far off the window may have corners near the limits.
  return (S64)a.x < (S64)b.x + b.w && (S64)b.x < (S64)a.x + a.w && (S64)a.y < (S64)b.y + b.h &&
         (S64)b.y < (S64)a.y + a.h;
}

bool bLabelEmpty(const NAV_LABEL_BOX& b) { return b.w <= 0 || b.h <= 0; }

bool bLabelOffClip(const NAV_LABEL_BOX& b) {
  const LabelDraw& d = s_Labels;
  return bLabelEmpty(b) || (S64)b.x + b.w <= d.left || b.x > d.right || (S64)b.y + b.h <= d.bottom || b.y > d.top;
}

bool bLabelTaken(const NAV_LABEL_BOX& b) {
  if (bLabelOffClip(b)) return false;
  const LabelDraw& d = s_Labels;
  for (U32 i = 0; i < d.n; i++)
    if (bLabelsOverlap(b, d.aBox[i])) return true;
  return false;
}

}  // namespace

void T_NAV_LABEL_vBegin(const BITMAP* pBitmap) {
  LabelDraw& d = s_Labels;
  d.n = 0;
  d.bDrawOpen = pBitmap != nullptr;
  if (pBitmap == nullptr) return;
  d.left = pBitmap->s32ClipLeft;
  d.right = pBitmap->s32ClipRight;
  d.bottom = pBitmap->s32ClipBottom;
  d.top = pBitmap->s32ClipTop;
}

void T_NAV_LABEL_vEnd(void) {
  s_Labels.bDrawOpen = false;
  s_Labels.n = 0;
}

BOOLEAN T_NAV_LABEL_bOpen(void) { return s_Labels.bDrawOpen ? TRUE : FALSE; }

BOOLEAN T_NAV_LABEL_bFree(const NAV_LABEL_BOX* pBoxes, U32 n) {
  if (!s_Labels.bDrawOpen || pBoxes == nullptr) return TRUE;
  for (U32 i = 0; i < n; i++)
    if (bLabelTaken(pBoxes[i])) return FALSE;
  return TRUE;
}

BOOLEAN T_NAV_LABEL_bClaim(const NAV_LABEL_BOX* pBoxes, U32 n) {
  LabelDraw& d = s_Labels;
  if (!d.bDrawOpen || pBoxes == nullptr) return TRUE;
  if (!T_NAV_LABEL_bFree(pBoxes, n)) return FALSE;
  U32 kept = 0;
  for (U32 i = 0; i < n; i++) kept += bLabelOffClip(pBoxes[i]) ? 0 : 1;
  if (kept > NAV_LABEL_MAX - d.n) return FALSE;
  for (U32 i = 0; i < n; i++)
    if (!bLabelOffClip(pBoxes[i])) d.aBox[d.n++] = pBoxes[i];
  return TRUE;
}

NAV_LABEL_BOX T_NAV_LABEL_tTextBox(POINT at, const FONT_DEF* pFont, const char* pcText) {
  if (pFont == nullptr || pcText == nullptr) return NAV_LABEL_BOX{at.x, at.y, 0, 0};
  const S32 nDescender = (S32)G_FONTS_u32GetDescenderHeight(pFont);
  const S32 nRows = (S32)G_FONTS_u32GetHeight(pFont) - (S32)G_FONTS_u32GetAscenderHeight(pFont);
  return NAV_LABEL_BOX{at.x, at.y - nDescender, (S32)G_STRING_u32GetWidth(pFont, pcText), std::max<S32>(nRows, 0)};
}

S32 T_NAV_LABEL_nClaimText(const POINT* pAnchors, U32 n, const FONT_DEF* pFont, const char* pcText) {
  if (pAnchors == nullptr) return -1;
  for (U32 i = 0; i < n; i++) {
    const NAV_LABEL_BOX b = T_NAV_LABEL_tTextBox(pAnchors[i], pFont, pcText);
    if (T_NAV_LABEL_bClaim(&b, 1)) return (S32)i;
  }
  return -1;
}
