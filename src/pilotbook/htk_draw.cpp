// Page drawing. The context's y counts upwards from the window's bottom
// edge, the page's y downwards from the page's top: an element whose line
// ends at page row py lies (origin y + window height) - py above the
// window's bottom. Only elements that meet the window are drawn; the test
// uses their stored positions, no text is measured. Texts are printed with
// the page background transparent, so a highlight box under them shows.
#include "pilotbook/htk_draw.h"

#include <string.h>

#include <utility>
#include <vector>

#include "chartkit/gr_line.h"
#include "chartkit/gr_span.h"
#include "chartkit/gr_text.h"

namespace {

bool bFailed(ERRORCODE rc) { return rc < 0x10000000u; }

// The text printed as gr_PrintString prints it with the background
// transparent, unzoomed and upright (each glyph's ink pixels in the clip,
// the pen moved on), a whole byte of glyph row at a time: the page's
// characters are most of a picture's work. FALSE (nothing drawn) for any
// other text state.
// The ink of every glyph of a font as (column, row) pairs, worked out once a
// font (per thread: only the browser task draws pages).
struct GlyphInk {
  const FONT* font = nullptr;
  std::vector<std::pair<U8, U8>> ink[256];
  SINT width[256] = {};
};

const GlyphInk& rInk(const FONT* f) {
  thread_local GlyphInk s;
  if (s.font == f) return s;
  for (int code = 0; code < 256; code++) {
    const UCHAR* o = f->TablePtr + 4u * (UCHAR)(code - f->FirstChar);
    const U32 offset = (U32)o[0] | (U32)o[1] << 8 | (U32)o[2] << 16 | (U32)o[3] << 24;
    const UCHAR* rec = f->TablePtr + offset;
    const SINT w = rec[0] < f->PixWidth ? rec[0] : f->PixWidth;
    s.width[code] = w;
    s.ink[code].clear();
    const UCHAR* bits = rec + 1;
    for (SINT i = 0; i < f->PixHeight && i < 256; i++, bits += f->RowSize)
      for (SINT j = 0; j < w && j < 256; j++)
        if ((bits[j >> 3] >> (j & 7)) & 1) s.ink[code].push_back({(U8)j, (U8)i});
  }
  s.font = f;
  return s;
}

// The text printed as gr_PrintString prints it with the background
// transparent, unzoomed and upright: each glyph's ink pixels that lie in
// the clip, the pen moved on by the glyphs' widths. The page's characters
// are most of a picture's work. FALSE (nothing drawn) for any other text
// state.
bool bPrintFast(GR_CONTEXT* gc, const char* text) {
  const FONT* f = gc->fntattrib.Fptr;
  const FONTATTRIB& a = gc->fntattrib;
  if (f == nullptr || f->TablePtr == nullptr || a.fntdir != 0 || a.zx != 1 || a.zy != 1 || gc->PrintDir != 0 ||
      gc->transpflag == 0)
    return false;
  const GlyphInk& g = rInk(f);
  // The context's fields in locals: the pixel writes could otherwise alias them.
  S64 x = gc->cp.px;
  const S64 r0 = gc->cp.py;
  const S64 clipL = gc->cliporig.px, clipR = gc->cliplim.px, clipT = gc->cliporig.py, clipB = gc->cliplim.py;
  const U32 colour = gc->colour & 0xFFFFu;
  const UCHAR mode = gc->mode;
  U32* const surface = gc->vsptr;
  const size_t rowsize = (size_t)gc->scrdim.rowsize;
  for (const UCHAR* s = reinterpret_cast<const UCHAR*>(text); *s != 0; s++) {
    const UCHAR code = *s;
    for (const std::pair<U8, U8>& p : g.ink[code]) {
      const S64 c = x + p.first, row = r0 - p.second;
      if (c < clipL || c > clipR || row < clipT || row > clipB) continue;
      const U32 shift = 16u * (U32)(c & 1);
      U32* word = surface + (size_t)row * rowsize + (size_t)(c >> 1);
      if (mode == 0) *word = (*word & ~(0xFFFFu << shift)) | (colour << shift);
      else gf_SetBit(word, shift, colour, mode);
    }
    x += g.width[code];
  }
  gc->cp.px = gf_nSaturate(x);
  return true;
}

// Prints n characters of the element (a single space for an element
// without text) at the pen, in the colour given.
ERRORCODE rcPrint(GR_CONTEXT* gc, const HTK_FONT& font, UINT32 bg, UINT32 colour, const char* text, SINT n, SINT x,
                  SINT y) {
  char buf[512];
  if (n < 0) n = 0;
  if (n > (SINT)sizeof buf - 1) n = (SINT)sizeof buf - 1;
  if (n > 0) memcpy(buf, text, (size_t)n);
  buf[n] = '\0';
  ERRORCODE rc;
  if (bFailed(rc = gr_SetColor(gc, (SINT)colour))) return rc;
  if (bFailed(rc = gr_SetGMode(gc, 0))) return rc;
  if (bFailed(rc = gr_SetFontZoom(gc, font.zx, font.zy))) return rc;
  if (bFailed(rc = gr_SetFontType(gc, font.font))) return rc;
  if (bFailed(rc = gr_SetTranspAttr(gc, 1, bg))) return rc;
  gr_SetAbsPenPos(gc, x, y);  // a pen outside the clip is no failure: the glyphs clip
  if (n == 0 || bPrintFast(gc, buf)) return HTK_OK;
  rc = gr_PrintString(gc, buf);
  return bFailed(rc) ? rc : HTK_OK;
}

// The picture of an image element copied into the window: rows stored top
// first, copied from the bottom row upwards; byte 255 is the page showing
// through, any other byte the page's text colour.
void vCopyImage(HTML_PAGE_INFO* page, const DISPLAY_ELEMENT& e, GR_CONTEXT* gc, const PIXELPOS& origin) {
  const IMAGE_ELEMENT* img = static_cast<const IMAGE_ELEMENT*>(e.limits.text);
  if (img == nullptr || img->image == nullptr) return;
  const PAGE_DETAILS& pd = page->displayinfo.page_details;
  const SINT w = img->image_dimension.pw, h = img->image_dimension.ph;
  const SINT x0 = e.origin.px - origin.px;
  const SINT bottom = (origin.py + pd.winDim.ph) - e.origin.py;  // above the window's bottom
  gr_SetColor(gc, (SINT)pd.fgColor);
  gr_SetGMode(gc, 0);
  for (SINT r = 0; r < h; r++) {
    const SINT y = bottom + r;  // picture row h - 1 - r
    if (y < 0 || y >= gc->pixdim.ph) continue;
    const SINT row = gc->pixdim.ph - 1 - y;
    if (row < gc->cliporig.py || row > gc->cliplim.py) continue;
    const UCHAR* src = img->image + (size_t)(h - 1 - r) * (size_t)w;
    for (SINT c = 0; c < w; c++) {
      const SINT x = x0 + c;
      if (x < gc->cliporig.px || x > gc->cliplim.px || src[c] == 255) continue;
      gf_PutPixel(gc, x, row);
    }
  }
}

}  // namespace

ERRORCODE htk_drawTextOnGc(HTML_PAGE_INFO* page, SINT index, GR_CONTEXT* gc, BOOLEAN highlight) {
  if (page == nullptr || gc == nullptr) return HTK_NULL_ARGUMENT;
  const HTML_DISPLAY_INFO& di = page->displayinfo;
  if (index < 0 || index >= di.num_display_elements || index >= HTK_MAX_DISPLAY) return HTK_OUT_OF_RANGE;
  const DISPLAY_ELEMENT& e = di.display_elements[index];
  const PAGE_DETAILS& pd = di.page_details;
  const CURRENT_WORKING_INFO& cw = page->current_info;
  const DISPLAY_FORMAT f = e.dformat;
  const SINT x = e.origin.px - pd.display_origin.px;
  const SINT y = (pd.display_origin.py + pd.winDim.ph) - e.origin.py;
  HTK_FONT font;
  htk_getFont(&font, htk_nLevelIndex(f), htk_nStyle(f));
  const char* text = static_cast<const char*>(e.limits.text);
  const SINT len = text != nullptr ? e.limits.len : 0;
  const char* shown = text != nullptr ? text : " ";
  const SINT shownLen = text != nullptr ? len : 1;
  const UINT32 normal = ht_isHyperLink(f) ? pd.hlink_dis_Color : pd.fgColor;
  ERRORCODE rc = HTK_OK;

  const HIGHLIGHT_DETAIL* detail = nullptr;
  if (highlight) {
    const SINT nFill = cw.num_fill < HTK_MAX_HIGHLIGHTS ? cw.num_fill : HTK_MAX_HIGHLIGHTS;
    for (SINT k = 0; k < nFill && detail == nullptr; k++)
      if (cw.hdetail[k].index == index) detail = &cw.hdetail[k];
  }
  if (detail != nullptr) {
    SINT s = detail->start_pos, n = detail->num_chars;
    if (s < 0) s = 0;
    if (s > len) s = len;
    if (n < 0) n = 0;
    if (n > len - s) n = len - s;
    if (bFailed(rc = rcPrint(gc, font, pd.bgColor, normal, text, s, x, y))) return rc;
    gr_SetColor(gc, (SINT)pd.highlight_bgColor);
    gr_SetGMode(gc, 0);
    gr_DrawRectangle(gc, x + s * font.cw, y, n * font.cw, font.ch);
    if (bFailed(rc = rcPrint(gc, font, pd.bgColor, pd.highlight_fgColor, text + s, n, x + s * font.cw, y))) return rc;
    if (bFailed(rc = rcPrint(gc, font, pd.bgColor, normal, text + s + n, len - s - n, x + (s + n) * font.cw, y)))
      return rc;
  } else {
    bool bActive = false;
    const SINT a = cw.active_hlink_index;
    if (highlight && a >= 0 && a < di.num_hyper_links && a < HTK_MAX_LINKS) {
      const HYPER_LINK& h = di.hyper_links[a];
      const SINT first = (SINT)h.display_element_index;
      bActive = (index >= first && index < first + h.no_diselem) || (index == first && ht_isHyperLink(f));
    }
    if (bActive) {
      gr_SetColor(gc, (SINT)pd.highlight_bgColor);
      gr_SetGMode(gc, 0);
      gr_DrawRectangle(gc, x - 1, y - 4, e.dimension.pw + 2, e.dimension.ph + 5);
    }
    if (bFailed(rc = rcPrint(gc, font, pd.bgColor, bActive ? pd.highlight_fgColor : normal, shown, shownLen, x, y)))
      return rc;
  }
  // Lines in the colour set last.
  if (ht_isUnderLine(f) || ht_isHyperLink(f)) gr_SmartDrawLine(gc, 1, x, y - 2, x + e.dimension.pw, y - 2);
  if (ht_isStrikeThrough(f))
    gr_SmartDrawLine(gc, 1, x, y + e.dimension.ph / 2, x + e.dimension.pw, y + e.dimension.ph / 2);
  gr_SetTranspAttr(gc, 0, pd.bgColor);
  return HTK_OK;
}

ERRORCODE htk_drawPage(HTML_PAGE_INFO* page, GR_CONTEXT* gc, const PIXELPOS* origin, const PIXELPOS* limit,
                       BOOLEAN highlight) {
  if (page == nullptr || gc == nullptr || origin == nullptr) return HTK_NULL_ARGUMENT;
  if (origin->px < 0 || origin->py < 0) return HTK_OUT_OF_RANGE;
  HTML_DISPLAY_INFO& di = page->displayinfo;
  PAGE_DETAILS& pd = di.page_details;
  pd.display_origin = *origin;
  gr_SetColor(gc, (SINT)pd.bgColor);
  gr_SetGMode(gc, 0);
  gr_DrawRectangle(gc, 0, 0, gc->pixdim.pw, gc->pixdim.ph);
  const SINT lx = limit != nullptr ? limit->px : origin->px + pd.winDim.pw;
  const SINT ly = limit != nullptr ? limit->py : origin->py + pd.winDim.ph;
  const SINT n = di.num_display_elements < HTK_MAX_DISPLAY ? di.num_display_elements : HTK_MAX_DISPLAY;
  for (SINT i = 0; i < n; i++) {
    const DISPLAY_ELEMENT& e = di.display_elements[i];
    if (e.origin.px > lx || e.origin.py - e.dimension.ph > ly) continue;
    if (e.origin.px + e.dimension.pw < origin->px || e.origin.py < origin->py) continue;
    if (ht_isImageElement(e.dformat)) {
      vCopyImage(page, e, gc, *origin);
      continue;
    }
    const ERRORCODE rc = htk_drawTextOnGc(page, i, gc, highlight);
    if (bFailed(rc)) return rc;
  }
  return HTK_OK;
}
