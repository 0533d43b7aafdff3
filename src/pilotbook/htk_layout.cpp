// Page layout: the element stream placed as display elements, line by line.
//
// The layout is one pass over the stream with fixed tables: text is broken
// at spaces by the font table's fixed character cell (no string measuring),
// a word longer than an empty line is cut, one that does not fit after other
// text moves whole to the next line (leaving an empty element at the end of
// the first). A line's elements get their bottom edge when the line is
// finished, and the line is then shifted for centred or right alignment.
//
// Every table stops at its size: 11,999 display elements (later ones
// overwrite the spare last slot and are not counted), 100 images (later
// ones are left out, logged once a page), 100 comments and 600 links (the
// status then says so, and the page is still laid out to its end).
#include <stdlib.h>
#include <string.h>

#include "chartkit/fnt_marovia.h"
#include "chartkit/gr_text.h"
#include "kernel/l_log.h"
#include "pilotbook/htk_page.h"

namespace {

constexpr SINT HTK_LEVELS = 6;
constexpr SINT HTK_STYLES = 4;
constexpr SINT HTK_TEXT_FONT = 2;  // the chart kit's 9 x 15 font

HTK_FONT s_fonts[HTK_LEVELS][HTK_STYLES];
HTK_WRAP_TYPE s_wrap = STANDARD_WRAP;
UCHAR s_noImage[HTK_NO_IMAGE_SIDE * HTK_NO_IMAGE_SIDE];
UCHAR s_arena[HTK_IMAGE_ARENA];
UINT32 s_arenaUsed = 0;
FONT s_ownFont;

// The cross of the missing picture: value 1 on both diagonals, 7 pixels
// thick, 255 elsewhere.
void vMakeNoImage() {
  for (SINT y = 0; y < HTK_NO_IMAGE_SIDE; y++) {
    for (SINT x = 0; x < HTK_NO_IMAGE_SIDE; x++) {
      const SINT d1 = abs(x - y);
      const SINT d2 = abs(x + y - (HTK_NO_IMAGE_SIDE - 1));
      s_noImage[y * HTK_NO_IMAGE_SIDE + x] = (d1 <= 3 || d2 <= 3) ? 1 : 255;
    }
  }
}

struct Layout {
  HTML_PAGE_INFO* page;
  HTML_DISPLAY_INFO* di;
  PAGE_DETAILS* pd;
  SINT x, y, lineH, lastH, lineStart, n, commentsSeen, widest, rightLimit;
  bool linkOpen, imagesLogged;
  ERRORCODE status;
};

void vPlace(Layout& L, DISPLAY_FORMAT f, SINT w, SINT h, const void* text, SINT len) {
  DISPLAY_ELEMENT& d = L.di->display_elements[L.n];
  d.dformat = f;
  d.dimension = {w, h};
  d.origin = {L.x, 0};
  d.limits = {text, len};
  if (L.n >= HTK_LAST_DISPLAY) return;
  if (ht_isHyperLink(f) && L.linkOpen && L.di->num_hyper_links > 0) L.di->hyper_links[L.di->num_hyper_links - 1].no_diselem++;
  L.n++;
}

void vAlign(Layout& L) {
  if (L.lineStart >= L.n) return;
  const DISPLAY_ELEMENT* first = &L.di->display_elements[L.lineStart];
  const DISPLAY_FORMAT a = ht_getFontAlignment(first->dformat);
  if (a == HT_ALIGN_LEFT) return;
  const DISPLAY_ELEMENT* last = &L.di->display_elements[L.n - 1];
  const SINT width = last->origin.px + last->dimension.pw - first->origin.px;
  const SINT room = L.pd->winDim.pw - L.pd->left_margin - L.pd->right_margin;
  if (width >= room) return;
  SINT shift = room - width;
  if (a == HT_ALIGN_CENTRE) shift /= 2;
  for (SINT i = L.lineStart; i < L.n; i++) L.di->display_elements[i].origin.px += shift;
}

void vSetLineBottom(Layout& L) {
  for (SINT i = L.lineStart; i < L.n; i++) L.di->display_elements[i].origin.py = L.y + L.lineH;
}

void vFinishLine(Layout& L) {
  vSetLineBottom(L);
  L.y += L.lineH;
  vAlign(L);
  L.y += L.pd->linespace;
  L.lineH = L.lastH;
  L.x = L.pd->left_margin;
  L.lineStart = L.n;
}

SINT nMax(SINT a, SINT b) { return a > b ? a : b; }

// A text that does not fit: broken at spaces, a word longer than an empty
// line cut.
void vBreakText(Layout& L, DISPLAY_FORMAT f, const char* text, SINT len, SINT w, SINT h) {
  const SINT c = nMax(1, w / len);
  const SINT full = (L.rightLimit - L.pd->left_margin) / c;
  const char* p = text;
  SINT r = len;
  for (;;) {
    const SINT fit = (L.rightLimit - L.x) / c;
    if (r < fit || full < 2) {
      // The rest fits, or no two characters fit an empty line: the rest
      // goes whole rather than one empty element after another.
      vPlace(L, f, r * c, h, p, r);
      L.x += r * c;
      return;
    }
    SINT take = 0;
    for (SINT k = fit - 1; k >= 1; k--) {
      if (p[k] == ' ') {
        take = k;
        break;
      }
    }
    if (take == 0 && fit == full) take = fit - 1;
    vPlace(L, f, take * c, h, p, take);
    if (L.n >= HTK_LAST_DISPLAY) return;
    vFinishLine(L);
    L.lineH = h;
    p += take;
    r -= take;
    while (r > 0 && *p == ' ') {
      p++;
      r--;
    }
    if (r <= 0) return;
  }
}

// An image entry: its element filled and placed. FALSE with the status set
// when the image element could not be filled.
bool bImage(Layout& L, DISPLAY_FORMAT f, bool bPre) {
  HT_CONTEXT* ctx = &L.page->htcontext;
  if (L.di->num_image_elements >= HTK_MAX_IMAGES) {
    if (!L.imagesLogged) {
      log_me("pilot book: more than %d images on %.80s, the rest are left out", HTK_MAX_IMAGES, (const char*)ctx->url);
      L.imagesLogged = true;
    }
    return true;
  }
  SINT w = -1, h = -1;
  ht_getCurrentImageDim(ctx, &w, &h);
  IMAGE_ELEMENT* img = &L.di->image_elements[L.di->num_image_elements];
  const ERRORCODE rc = htk_loadImage(L.page, img);
  if (rc < 0x10000000u) {
    L.status = rc;
    return false;
  }
  L.di->num_image_elements++;
  if (w == -1 && h == -1) {
    w = img->image_dimension.pw;
    h = img->image_dimension.ph;
  }
  if (!bPre && L.x + w > L.rightLimit) vFinishLine(L);
  L.lineH = nMax(L.lineH, h);
  vPlace(L, f, w, h, img, 0);
  L.x += w;
  L.widest = nMax(L.widest, L.x + L.pd->right_margin);
  L.lastH = h;
  return true;
}

// A text entry; FALSE with the status set when its size cannot be had.
bool bText(Layout& L, DISPLAY_FORMAT f, bool bPre) {
  HT_CONTEXT* ctx = &L.page->htcontext;
  PIXELDIM dim{0, 0};
  const ERRORCODE rc = htk_getNormalTextDim(f, L.page, &dim);
  if (rc < 0x10000000u) {
    L.status = rc;
    return false;
  }
  const char* text = ht_getCurrentElementText(ctx);
  const SINT len = (SINT)ht_getCurrentElementTextLen(ctx);
  L.lastH = dim.ph;
  L.lineH = nMax(L.lineH, dim.ph);
  if (bPre) {
    vPlace(L, f, dim.pw, dim.ph, text, len);
    L.x += dim.pw;
    L.widest = nMax(L.widest, L.x + L.pd->right_margin);
    return true;
  }
  if (L.x > L.rightLimit) vFinishLine(L);
  if (L.x + dim.pw <= L.rightLimit || len <= 0) {
    vPlace(L, f, dim.pw, dim.ph, text, len);
    L.x += dim.pw;
    return true;
  }
  vBreakText(L, f, text, len, dim.pw, dim.ph);
  return true;
}

// One entry of the stream; FALSE ends the layout with L.status.
bool bEntry(Layout& L) {
  HT_CONTEXT* ctx = &L.page->htcontext;
  const DISPLAY_FORMAT f = ht_getCurrentElement(ctx);
  if (ht_isLineBreak(f)) {
    vFinishLine(L);
    return true;
  }
  if (!ht_isDisplayableElement(f)) {
    if (ht_isHyperLink(f) && !ht_isImageElement(f)) {
      const char* link = ht_getCurrentElementHLink(ctx);
      if (link == nullptr) {
        log_me("pilot book: a link of %.80s has no room for its target", (const char*)ctx->url);
        L.status = HTK_NULL_ARGUMENT;
        return false;
      }
      if (L.di->num_hyper_links < HTK_MAX_LINKS) {
        HYPER_LINK& h = L.di->hyper_links[L.di->num_hyper_links++];
        h = {(UINT32)L.n, (const UCHAR*)link, (SINT)ht_getCurrentElementHLinkLen(ctx), 0};
      } else {
        L.status = HTK_TOO_MANY_LINKS;
      }
      L.linkOpen = true;
    } else if (f == HT_ENTRY_COMMENT) {
      if (++L.commentsSeen <= HTK_MAX_COMMENTS) {
        const char* text = ht_getCurrentElementText(ctx);
        if (text == nullptr) {
          L.status = HTK_NULL_ARGUMENT;
          return false;
        }
        L.di->comments[L.di->num_comments++] = {(const UCHAR*)text, (SINT)ht_getCurrentElementTextLen(ctx),
                                                (UINT32)L.lineStart};
      } else {
        L.status = HTK_TOO_MANY_COMMENTS;
      }
    }
    return true;
  }
  const bool bPre = ht_isPreFormattedText(f) && s_wrap == STANDARD_WRAP;
  if (ht_isImageElement(f)) return bImage(L, f, bPre);
  return bText(L, f, bPre);
}

}  // namespace

ERRORCODE htk_initToolKit(SINT type) {
  if (type < STANDARD_WRAP || type > STRICT_WRAP) return HTK_OUT_OF_RANGE;
  ht_initHTML();
  if (gr_pGetFont(HTK_TEXT_FONT) == nullptr) {
    // The platform registers the chart kit's fonts at start; a program
    // without it (a test) gets the same font in the same slot.
    fnt_INIT_Marovia09x15(&s_ownFont);
    gr_AddFont(&s_ownFont, HTK_TEXT_FONT);
  }
  HTK_FONT entry{HTK_TEXT_FONT, 1, 1, 0, 0, 0};
  for (SINT level = 0; level < HTK_LEVELS; level++)
    for (SINT style = 0; style < HTK_STYLES; style++) htk_AddFontInfo(&entry, level, style);
  vMakeNoImage();
  s_wrap = (HTK_WRAP_TYPE)type;
  return HTK_OK;
}

ERRORCODE htk_shutdownToolKit(void) {
  ht_shutdownHTML();
  return HTK_OK;
}

ERRORCODE htk_garbageCollect(void) {
  ht_garbageCollect();
  return HTK_OK;
}

HTK_WRAP_TYPE htk_eWrapType(void) { return s_wrap; }

ERRORCODE htk_initHtml_Page_Info(HTML_PAGE_INFO* page) {
  if (page == nullptr) return HTK_NULL_ARGUMENT;
  if (page->initialized == HTK_INITIALIZED) {
    ht_resetHTContext(&page->htcontext);
  } else {
    ht_initHTContext(&page->htcontext);
    page->initialized = HTK_INITIALIZED;
  }
  HTML_DISPLAY_INFO& di = page->displayinfo;
  // Nothing of the page before may be read once its stores are emptied.
  di.num_image_elements = di.num_display_elements = di.num_hyper_links = di.num_book_marks = di.num_comments = 0;
  PAGE_DETAILS& pd = di.page_details;
  pd.left_margin = 20;
  pd.top_margin = 5;
  pd.right_margin = 5;
  pd.bottom_margin = 5;
  pd.linespace = 3;
  pd.display_origin = {0, 0};
  page->current_info.active_hlink_index = -1;
  page->current_info.active_comment_index = -1;
  htk_initHighlightSearchDetails(page);
  htk_initCurrentSearchPosDetail(page);
  return HTK_OK;
}

#define HTK_SETTER(name, field)                           \
  ERRORCODE name(HTML_PAGE_INFO* page, UINT32 colour) {   \
    if (page == nullptr) return HTK_NULL_ARGUMENT;        \
    page->displayinfo.page_details.field = colour;        \
    return HTK_OK;                                        \
  }
HTK_SETTER(htk_setFgColor, fgColor)
HTK_SETTER(htk_setBgColor, bgColor)
HTK_SETTER(htk_setHyperLinkColor, hlink_dis_Color)
HTK_SETTER(htk_setHighlightFgColor, highlight_fgColor)
HTK_SETTER(htk_setHighlightBgColor, highlight_bgColor)
#undef HTK_SETTER

#define HTK_MARGIN(name, field)                          \
  ERRORCODE name(PAGE_DETAILS* details, SINT value) {    \
    if (details == nullptr) return HTK_NULL_ARGUMENT;    \
    details->field = value;                              \
    return HTK_OK;                                       \
  }
HTK_MARGIN(htk_setLMargin, left_margin)
HTK_MARGIN(htk_setTMargin, top_margin)
HTK_MARGIN(htk_setRMargin, right_margin)
HTK_MARGIN(htk_setBMargin, bottom_margin)
HTK_MARGIN(htk_setLineSpace, linespace)
#undef HTK_MARGIN

ERRORCODE htk_loadPage(const PIXELDIM* dim, const char* pcFile, HTML_PAGE_INFO* page) {
  if (dim == nullptr || page == nullptr || pcFile == nullptr) return HTK_NULL_ARGUMENT;
  if (dim->pw < 0 || dim->ph < 0) return HTK_OUT_OF_RANGE;
  HTML_DISPLAY_INFO* di = &page->displayinfo;
  PAGE_DETAILS* pd = &di->page_details;
  pd->winDim = *dim;
  pd->max_width = dim->pw;
  pd->max_height = dim->ph;
  char url[HTK_PATH_SIZE];
  const ERRORCODE rc = htk_convertToLibWWW(pcFile, url);
  if (rc != HTK_OK) return rc;
  // The stream is always parsed into an empty context.
  if (page->initialized != HTK_INITIALIZED) {
    ht_initHTContext(&page->htcontext);
    page->initialized = HTK_INITIALIZED;
  } else if (page->htcontext.tag_list.last_tag > 0 || page->htcontext.text_data.current_pos > 0 ||
             page->htcontext.attrib_data.current_pos > 0) {
    ht_resetHTContext(&page->htcontext);
  }
  ht_parseFile(url, &page->htcontext);

  page->current_info.active_comment_index = -1;
  page->current_info.active_hlink_index = -1;
  pd->display_origin = {0, 0};
  di->num_image_elements = di->num_hyper_links = di->num_book_marks = di->num_comments = 0;
  di->num_display_elements = 0;

  Layout L{};
  L.page = page;
  L.di = di;
  L.pd = pd;
  L.x = pd->left_margin;
  L.y = pd->top_margin;
  L.status = HTK_OK;
  L.widest = pd->max_width;
  L.rightLimit = pd->winDim.pw - pd->right_margin;
  HT_CONTEXT* ctx = &page->htcontext;
  if (ctx->tag_list.last_tag > 0) {
    ht_gotoFirstElement(ctx);
    do {
      if (!bEntry(L)) {
        di->num_display_elements = L.n;
        return L.status;
      }
    } while (ht_gotoNextElement(ctx));
  }
  vSetLineBottom(L);
  vAlign(L);
  pd->max_width = L.widest;
  di->num_display_elements = L.n;
  pd->max_height = L.y + L.lineH + pd->linespace + pd->bottom_margin;
  return L.status;
}

ERRORCODE htk_getDimension(const HTML_PAGE_INFO* page, PIXELDIM* dim) {
  if (page == nullptr || dim == nullptr) return HTK_NULL_ARGUMENT;
  *dim = page->displayinfo.page_details.winDim;
  return HTK_OK;
}

ERRORCODE htk_getCurrentPos(const HTML_PAGE_INFO* page, PIXELPOS* pos) {
  if (page == nullptr || pos == nullptr) return HTK_NULL_ARGUMENT;
  *pos = page->displayinfo.page_details.display_origin;
  return HTK_OK;
}

char* htk_getTitle(HT_CONTEXT* ctx) {
  if (ctx == nullptr) return nullptr;
  const int n = ctx->tag_list.last_tag;
  for (int i = 0; i < n && i < HT_MAX_ENTRIES; i++) {
    const HT_TAGDATA& e = ctx->tag_list.tag_data[i];
    if (e.tag_num != HT_ENTRY_TITLE) continue;
    const HT_VALUE* v = e.tag_value.attrib_data.attrib_values;
    if (v == nullptr) return nullptr;
    const long len = v->value != nullptr ? v->len : 0;
    char* s = static_cast<char*>(malloc((size_t)len + 1));
    if (s == nullptr) return nullptr;
    if (len > 0) memcpy(s, v->value, (size_t)len);
    s[len] = '\0';
    return s;
  }
  return nullptr;
}

ERRORCODE htk_AddFontInfo(const HTK_FONT* font, SINT level, SINT style) {
  if (font == nullptr) return HTK_NULL_ARGUMENT;
  if (level < 0 || level >= HTK_LEVELS || style < 0 || style >= HTK_STYLES) return HTK_OUT_OF_RANGE;
  HTK_FONT e = *font;
  e.cw = gr_GetFontWidth(e.font) * e.zx;
  e.ch = gr_GetFontHeight(e.font) * e.zy;
  s_fonts[level][style] = e;
  return HTK_OK;
}

ERRORCODE htk_getFont(HTK_FONT* font, SINT level, SINT style) {
  if (font == nullptr) return HTK_NULL_ARGUMENT;
  if (level < 0 || level >= HTK_LEVELS || style < 0 || style >= HTK_STYLES) return HTK_OUT_OF_RANGE;
  *font = s_fonts[level][style];
  return HTK_OK;
}

SINT htk_nLevelIndex(DISPLAY_FORMAT f) { return (SINT)ht_getFontLevel(f) - 1; }

SINT htk_nStyle(DISPLAY_FORMAT f) {
  const bool b = ht_isFontBold(f), i = ht_isFontItalic(f);
  return b && i ? 3 : b ? 1 : i ? 2 : 0;
}

ERRORCODE htk_getFontWidth(DISPLAY_FORMAT f, SINT* width, SINT* height) {
  if (width == nullptr || height == nullptr) return HTK_NULL_ARGUMENT;
  const HTK_FONT& e = s_fonts[htk_nLevelIndex(f)][htk_nStyle(f)];
  *width = e.cw;
  *height = e.ch;
  return HTK_OK;
}

ERRORCODE htk_getNormalTextDim(DISPLAY_FORMAT f, HTML_PAGE_INFO* page, PIXELDIM* dim) {
  if (page == nullptr || dim == nullptr) return HTK_NULL_ARGUMENT;
  SINT cw = 0, ch = 0;
  htk_getFontWidth(f, &cw, &ch);
  dim->pw = (SINT)ht_getCurrentElementTextLen(&page->htcontext) * cw;
  dim->ph = ch;
  return HTK_OK;
}

ERRORCODE htk_loadImage(HTML_PAGE_INFO* page, IMAGE_ELEMENT* image) {
  if (page == nullptr || image == nullptr) return HTK_NULL_ARGUMENT;
  const HT_CONTEXT* ctx = &page->htcontext;
  image->src = {(const UCHAR*)ht_getCurrentImageSrcTxt(ctx), (SINT)ht_getCurrentImageSrcTxtLen(ctx)};
  image->alt = {(const UCHAR*)ht_getCurrentImageAltTxt(ctx), (SINT)ht_getCurrentImageAltTxtLen(ctx)};
  char path[HTK_PATH_SIZE];
  const ERRORCODE rc = htk_removeProtocol((const char*)ht_getCurrentURL(ctx), path);
  if (rc != HTK_OK) return rc;
  // Pictures are not read from files: every image shows the cross.
  image->available = FALSE;
  image->image_dimension = {HTK_NO_IMAGE_SIDE, HTK_NO_IMAGE_SIDE};
  image->image = htk_getNoImage();
  return HTK_OK;
}

const UCHAR* htk_getNoImage(void) {
  if (s_noImage[0] == 0) vMakeNoImage();
  return s_noImage;
}

UCHAR* htk_getImageMemory(SINT width, SINT height) {
  if (width < 0 || height < 0) return nullptr;
  const U64 size = (U64)width * (U64)height;
  if ((U64)s_arenaUsed + size > HTK_IMAGE_ARENA_USABLE) return nullptr;
  UCHAR* p = s_arena + s_arenaUsed;
  s_arenaUsed += (UINT32)size;
  return p;
}

void htk_resetImageBuffer(void) { s_arenaUsed = 0; }
