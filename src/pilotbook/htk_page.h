// The page toolkit of the pilot book: a page file parsed into its element
// stream and laid out into display elements with positions and sizes, lines
// broken to fit the window; the page record that holds it, its links and
// comments, the search state; and the operations on a laid-out page (links,
// comment and text search, paths). Drawing a laid-out page is htk_draw.h.
//
// Page coordinates: x to the right, y downwards from the top of the page,
// in pixels. Every character cell is 9 x 15 (the chart kit's font 2).
#pragma once

#include "chartkit/gp_error.h"
#include "chartkit/gr_context.h"
#include "pilotbook/ht_stream.h"

typedef S32 SINT;

// Statuses.
constexpr ERRORCODE HTK_OK = 0x80000000u;
constexpr ERRORCODE HTK_OUT_OF_RANGE = 0x400001u;
constexpr ERRORCODE HTK_NULL_ARGUMENT = 0x400002u;
constexpr ERRORCODE HTK_NO_PREVIOUS_LINK = 0x10400001u;
constexpr ERRORCODE HTK_NO_NEXT_LINK = 0x10400002u;
constexpr ERRORCODE HTK_NO_PREVIOUS_COMMENT = 0x10400003u;
constexpr ERRORCODE HTK_NO_NEXT_COMMENT = 0x10400004u;
constexpr ERRORCODE HTK_NO_COMMENT = 0x10400005u;
constexpr ERRORCODE HTK_NOT_FOUND = 0x10400006u;
constexpr ERRORCODE HTK_NO_LINK_AT_POS = 0x10400007u;
constexpr ERRORCODE HTK_TOO_MANY_COMMENTS = 0x10400008u;
constexpr ERRORCODE HTK_TOO_MANY_LINKS = 0x10400009u;

constexpr SINT HTK_MAX_IMAGES = 100;
constexpr SINT HTK_MAX_DISPLAY = 12000;
constexpr SINT HTK_LAST_DISPLAY = HTK_MAX_DISPLAY - 1;  // 11,999 counted; the last slot is spare
constexpr SINT HTK_MAX_LINKS = 600;
constexpr SINT HTK_MAX_BOOKMARKS = 50;
constexpr SINT HTK_MAX_COMMENTS = 100;
constexpr SINT HTK_MAX_HIGHLIGHTS = 20;
constexpr UINT32 HTK_INITIALIZED = 123456;
constexpr UINT32 HTK_IMAGE_ARENA = 2u * 1024u * 1024u;
constexpr UINT32 HTK_IMAGE_ARENA_USABLE = HTK_IMAGE_ARENA - 1u;  // 2,097,151 bytes
constexpr SINT HTK_NO_IMAGE_SIDE = 32;

typedef enum : S32 { STANDARD_WRAP = 0, STRICT_WRAP = 1 } HTK_WRAP_TYPE;
typedef enum : S32 { HTML_START = 0, HTML_UP = 1, HTML_DOWN = 2, HTML_END = 3 } HTK_DIRECTION;

typedef struct {
  const UCHAR* text;
  SINT len;
} TEXT_ELEMENT_LIMITS;

typedef struct image_element_tag {
  PIXELDIM image_dimension;
  TEXT_ELEMENT_LIMITS src;
  TEXT_ELEMENT_LIMITS alt;
  BOOLEAN available;    // FALSE: the picture was not loaded
  const UCHAR* image;   // the picture shown, one byte a pixel, rows top first
} IMAGE_ELEMENT;

typedef struct {
  const void* text;  // the characters in the text store, or the IMAGE_ELEMENT of an image
  SINT len;          // characters (not set for images)
} DISPLAY_ELEMENT_LIMITS;

typedef struct display_element_tag {
  DISPLAY_FORMAT dformat;
  PIXELDIM dimension;
  PIXELPOS origin;  // left edge, bottom edge of the element's line
  DISPLAY_ELEMENT_LIMITS limits;
} DISPLAY_ELEMENT;

typedef struct hyper_link_tag {
  UINT32 display_element_index;  // the first display element of the link's text
  const UCHAR* link;             // the HREF as written, in the attribute store
  SINT len;
  SINT no_diselem;  // display elements of the link's text
} HYPER_LINK;

typedef struct {
  PIXELPOS pos;
  const UCHAR* mark;
  SINT len;
} BOOK_MARK;

typedef struct htk_comment_tag {
  const UCHAR* comment;
  SINT len;
  UINT32 display_element_index;  // the first display element of the comment's line
} HTK_COMMENT;

typedef struct page_details_tag {
  SINT left_margin, top_margin, right_margin, bottom_margin, linespace;
  PIXELPOS display_origin;
  PIXELDIM winDim;
  SINT max_width, max_height;
  UINT32 fgColor, bgColor, hlink_dis_Color, highlight_fgColor, highlight_bgColor;
} PAGE_DETAILS;

typedef struct html_display_info {
  SINT num_image_elements;
  IMAGE_ELEMENT image_elements[HTK_MAX_IMAGES];
  SINT num_display_elements;
  DISPLAY_ELEMENT display_elements[HTK_MAX_DISPLAY];
  SINT num_hyper_links;
  HYPER_LINK hyper_links[HTK_MAX_LINKS];
  SINT num_book_marks;
  BOOK_MARK book_marks[HTK_MAX_BOOKMARKS];
  SINT num_comments;
  HTK_COMMENT comments[HTK_MAX_COMMENTS];
  PAGE_DETAILS page_details;
} HTML_DISPLAY_INFO;

typedef struct {
  SINT index, start_pos, num_chars;
} HIGHLIGHT_DETAIL;

typedef struct {
  SINT up_pos, up_index, down_pos, down_index;
} CURRENT_POS;

typedef struct current_working_info {
  SINT active_hlink_index;
  SINT active_comment_index;
  HIGHLIGHT_DETAIL hdetail[HTK_MAX_HIGHLIGHTS];
  SINT num_fill;
  CURRENT_POS cur_pos;
} CURRENT_WORKING_INFO;

typedef struct html_page_info {
  HT_CONTEXT htcontext;
  HTML_DISPLAY_INFO displayinfo;
  CURRENT_WORKING_INFO current_info;
  UINT32 initialized;
} HTML_PAGE_INFO;

typedef struct hyper_link_info_tag {
  UCHAR hyper_link[512];
  PIXELPOS pos;
} HYPER_LINK_INFO;

// One entry of the font table.
typedef struct {
  SINT font;  // chart-kit font slot
  ZOOMFACTOR zx, zy;
  UINT32 extra;
  SINT cw, ch;  // character cell in pixels
} HTK_FONT;

// ---- Set-up, page record, fonts and images (htk_layout.cpp) ------------------------------

ERRORCODE htk_initToolKit(SINT type);
ERRORCODE htk_shutdownToolKit(void);
ERRORCODE htk_garbageCollect(void);
// Empties the context (set up the first time), margins 20, 5, 5, 5, line
// space 3, origin (0, 0), the highlight details and the search cursor reset.
ERRORCODE htk_initHtml_Page_Info(HTML_PAGE_INFO* page);
ERRORCODE htk_setFgColor(HTML_PAGE_INFO* page, UINT32 colour);
ERRORCODE htk_setBgColor(HTML_PAGE_INFO* page, UINT32 colour);
ERRORCODE htk_setHyperLinkColor(HTML_PAGE_INFO* page, UINT32 colour);
ERRORCODE htk_setHighlightFgColor(HTML_PAGE_INFO* page, UINT32 colour);
ERRORCODE htk_setHighlightBgColor(HTML_PAGE_INFO* page, UINT32 colour);
ERRORCODE htk_setLMargin(PAGE_DETAILS* details, SINT value);
ERRORCODE htk_setTMargin(PAGE_DETAILS* details, SINT value);
ERRORCODE htk_setRMargin(PAGE_DETAILS* details, SINT value);
ERRORCODE htk_setBMargin(PAGE_DETAILS* details, SINT value);
ERRORCODE htk_setLineSpace(PAGE_DETAILS* details, SINT value);
// Parses the page file and lays it out for a window of dim; the status
// (0x10400008 / 0x10400009 when comments or links overflowed their tables).
ERRORCODE htk_loadPage(const PIXELDIM* dim, const char* pcFile, HTML_PAGE_INFO* page);
ERRORCODE htk_getDimension(const HTML_PAGE_INFO* page, PIXELDIM* dim);
ERRORCODE htk_getCurrentPos(const HTML_PAGE_INFO* page, PIXELPOS* pos);
// The first title as a new zero-terminated heap string (free); null for none.
char* htk_getTitle(HT_CONTEXT* ctx);
ERRORCODE htk_AddFontInfo(const HTK_FONT* font, SINT level, SINT style);
ERRORCODE htk_getFont(HTK_FONT* font, SINT level, SINT style);
// Level index 0-5 and style 0-3 of a format word.
SINT htk_nLevelIndex(DISPLAY_FORMAT f);
SINT htk_nStyle(DISPLAY_FORMAT f);
ERRORCODE htk_getNormalTextDim(DISPLAY_FORMAT f, HTML_PAGE_INFO* page, PIXELDIM* dim);
ERRORCODE htk_getFontWidth(DISPLAY_FORMAT f, SINT* width, SINT* height);
ERRORCODE htk_loadImage(HTML_PAGE_INFO* page, IMAGE_ELEMENT* image);
const UCHAR* htk_getNoImage(void);
UCHAR* htk_getImageMemory(SINT width, SINT height);
void htk_resetImageBuffer(void);
HTK_WRAP_TYPE htk_eWrapType(void);

// ---- Paths, links, comments and search (htk_search.cpp) ----------------------------------

// out holds at least 512 bytes; longer results are refused (0x400001).
constexpr size_t HTK_PATH_SIZE = 512;
ERRORCODE htk_addProtocol(const char* path, char* out);
ERRORCODE htk_convertToLibWWW(const char* path, char* out);
ERRORCODE htk_removeProtocol(const char* url, char* out);
ERRORCODE htk_convertToWindows(const char* url, char* out);
ERRORCODE htk_getFileName(const char* path, char* out);

ERRORCODE htk_activateHyperLink(HTML_PAGE_INFO* page, SINT direction, HYPER_LINK_INFO* info);
ERRORCODE htk_deactivateHyperLink(HTML_PAGE_INFO* page);
ERRORCODE htk_getCommentPos(HTML_PAGE_INFO* page, SINT direction, const char* text, PIXELPOS* pos);
ERRORCODE htk_searchString(HTML_PAGE_INFO* page, SINT direction, const char* text, PIXELPOS* pos);
ERRORCODE htk_initHighlightSearchDetails(HTML_PAGE_INFO* page);
ERRORCODE htk_initCurrentSearchPosDetail(HTML_PAGE_INFO* page);
// point in window coordinates, y up from the window's bottom edge.
ERRORCODE htk_getHyperLinkAtPos(const HTML_PAGE_INFO* page, PIXELPOS point, char* out);
