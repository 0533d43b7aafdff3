// The element stream of a pilot-book page: what the HTML parser reports,
// turned into a flat list of entries (texts with their display format, line
// breaks, images, hyperlink and named-anchor markers, comments, the title)
// held in the page context, with the format word every entry carries and
// the size-level stack that FONT and the headings push and pop. The layout
// walks this list once, in order, through the cursor and readers below.
//
// Every store is fixed in size and stops there: texts beyond the text
// store are kept as entries with a null text of length 0, attribute values
// beyond the attribute store are null, entries beyond 2,000 are dropped
// (logged once a page), pushes beyond 75 levels are ignored.
#pragma once

#include <stddef.h>

#include "chartkit/gr_context.h"
#include "kernel/l_types.h"

typedef U32 DISPLAY_FORMAT;

// Bits of the format word (size level in bits 0-7).
constexpr DISPLAY_FORMAT HT_LEVEL_MASK = 0x000000FFu;
constexpr DISPLAY_FORMAT HT_COMMENT = 0x00040000u;
constexpr DISPLAY_FORMAT HT_STRIKE = 0x00080000u;
constexpr DISPLAY_FORMAT HT_PREFORMATTED = 0x00100000u;
constexpr DISPLAY_FORMAT HT_NOT_DISPLAYABLE = 0x00200000u;
constexpr DISPLAY_FORMAT HT_LINE_BREAK = 0x00400000u;
constexpr DISPLAY_FORMAT HT_IMAGE = 0x00800000u;
constexpr DISPLAY_FORMAT HT_NAMED_ANCHOR = 0x01000000u;
constexpr DISPLAY_FORMAT HT_HYPERLINK = 0x02000000u;
constexpr DISPLAY_FORMAT HT_TITLE = 0x04000000u;
constexpr DISPLAY_FORMAT HT_UNDERLINE = 0x08000000u;
constexpr DISPLAY_FORMAT HT_ITALIC = 0x10000000u;
constexpr DISPLAY_FORMAT HT_BOLD = 0x20000000u;
constexpr DISPLAY_FORMAT HT_ALIGN_MASK = 0xC0000000u;
constexpr DISPLAY_FORMAT HT_ALIGN_LEFT = 0x80000000u;
constexpr DISPLAY_FORMAT HT_ALIGN_CENTRE = 0xC0000000u;
constexpr DISPLAY_FORMAT HT_ALIGN_RIGHT = 0x40000000u;

// The format words of the entries that do not take the current format.
constexpr DISPLAY_FORMAT HT_ENTRY_PRE_LINE = 0x0000005Du;
constexpr DISPLAY_FORMAT HT_ENTRY_LINE_BREAK = 0x00600000u;
constexpr DISPLAY_FORMAT HT_ENTRY_COMMENT = 0x00240000u;
constexpr DISPLAY_FORMAT HT_ENTRY_TITLE = 0x04200000u;
// The format of text at the start of a page: left aligned, level 3.
constexpr DISPLAY_FORMAT HT_START_FORMAT = 0x80000003u;

// The sizes of the stores.
constexpr int HT_URL_SIZE = 256;
constexpr long HT_TEXT_STORE = 12000;
constexpr int HT_MAX_ENTRIES = 2000;
constexpr long HT_ATTRIB_STORE = 3000;
constexpr int HT_FORMAT_STACK = 75;
constexpr unsigned HT_HEADING_MARK = 0x200u;
constexpr unsigned HT_BASE_LEVEL = 3u;
constexpr long HT_MAX_ATTRIB_LEN = 256;  // values and comments are cut to this
// A page file larger than this is refused.
constexpr long HT_MAX_PAGE_BYTES = 1L << 20;

// The HTML DTD numbers of the attributes the stream reads.
constexpr int HT_IMG_ALT = 1;
constexpr int HT_IMG_HEIGHT = 5;
constexpr int HT_IMG_SRC = 11;
constexpr int HT_IMG_WIDTH = 16;
constexpr int HT_IMG_ATTRIBUTES = 17;
constexpr int HT_A_HREF = 5;
constexpr int HT_A_NAME = 8;
constexpr int HT_A_ATTRIBUTES = 17;
constexpr U32 HT_HREF_MASK = 1u << HT_A_HREF;  // 0x20
constexpr U32 HT_NAME_MASK = 1u << HT_A_NAME;  // 0x100
// Stored for a HREF or NAME present without a value.
constexpr const char* HT_NO_FILE = "FILE-NOT-FOUND.htm";

// The elements the stream acts on; all others are ignored.
typedef enum : S32 {
  HT_EL_OTHER = 0,
  HT_EL_A,
  HT_EL_B,
  HT_EL_BIG,
  HT_EL_BR,
  HT_EL_CENTER,
  HT_EL_FONT,
  HT_EL_H1,
  HT_EL_H2,
  HT_EL_H3,
  HT_EL_H4,
  HT_EL_H5,
  HT_EL_H6,
  HT_EL_I,
  HT_EL_IMG,
  HT_EL_P,
  HT_EL_PRE,
  HT_EL_SMALL,
  HT_EL_STRIKE,
  HT_EL_TITLE,
  HT_EL_U,
} HT_ELEMENT;

typedef struct {
  const char* value;  // not zero-terminated; null when not stored
  long len;
} HT_VALUE;

typedef struct {
  HT_VALUE* attrib_values;  // heap array, one per present attribute; null for none
  U32 attributes;           // bit i: attribute i (DTD number) was present
} HT_ATTRIB_DATA;

typedef union {
  HT_VALUE text_data;
  HT_ATTRIB_DATA attrib_data;
} HT_TAGVALUE;

typedef struct {
  DISPLAY_FORMAT tag_num;
  HT_TAGVALUE tag_value;
} HT_TAGDATA;

typedef struct {
  char buff[HT_TEXT_STORE];
  long current_pos;
} HT_TDATA;

typedef struct {
  char buff[HT_ATTRIB_STORE];
  long current_pos;
} HT_ADATA;

typedef struct {
  HT_TAGDATA tag_data[HT_MAX_ENTRIES];
  int last_tag;     // entries after parsing
  int current_tag;  // next free entry while parsing; read cursor afterwards
} HT_TAGLIST;

typedef struct format_stack_tag {
  unsigned stack[HT_FORMAT_STACK];
  int top;   // entries held
  int size;  // not used
} FORMAT_STACK;

// tag_bits
constexpr U32 HT_IN_TITLE = 1u;
constexpr U32 HT_TITLE_STORED = 2u;
constexpr U32 HT_IN_PRE = 4u;

typedef struct {
  DISPLAY_FORMAT current_format;
  U32 tag_bits;
} CURRENT_INFO;

typedef struct ht_context_tag {
  unsigned char url[HT_URL_SIZE];
  HT_TDATA text_data;
  HT_TAGLIST tag_list;
  HT_ADATA attrib_data;
  FORMAT_STACK format_stack;
  CURRENT_INFO current_info;
  // Parsing state of this toolkit (not read by the layout): whether the
  // entry limit was logged for this page, and an ampersand the parser
  // handed over alone, waiting to see whether an entity name follows.
  BOOLEAN bEntriesFullLogged;
  BOOLEAN bPendingAmpersand;
} HT_CONTEXT;

// ---- The parser (ht_parse.cpp) -----------------------------------------------------------

// Prepares the HTML parser once for the process; TRUE when ready.
BOOLEAN ht_initHTML(void);
void ht_shutdownHTML(void);
// Releases what the parser keeps between pages (nothing is kept: pages are
// parsed from their files with no cache).
void ht_garbageCollect(void);
// Parses one page into ctx: 1, or 0 when the URL is not a "file:" URL of at
// most 255 characters, or the page cannot be opened or is larger than 1 MiB
// (each logged). The context must be empty (ht_initHTContext or
// ht_resetHTContext).
int ht_parseFile(const char* pcURL, HT_CONTEXT* ctx);

// ---- The stream (ht_stream.cpp) ----------------------------------------------------------

void ht_initHTContext(HT_CONTEXT* ctx);
void ht_resetHTContext(HT_CONTEXT* ctx);
// The start of a parse: title and PRE state cleared, format 0x80000003, the
// format stack at its base entry.
void ht_startParse(HT_CONTEXT* ctx);
// The end of a parse: last_tag = the entries, cursor at 0.
void ht_endParse(HT_CONTEXT* ctx);

// What the parser hands over. present[i] / values[i] are the element's
// attributes by DTD number (null arrays for an element without any; a
// present attribute may have a null value).
void ht_addText(HT_CONTEXT* ctx, const char* pcText, long len);
void ht_unparsedEntity(HT_CONTEXT* ctx, const char* pcText, long len);
void ht_unparsedBeginElement(HT_CONTEXT* ctx, const char* pcText, long len);
void ht_beginElement(HT_CONTEXT* ctx, HT_ELEMENT element, const BOOLEAN* present, const char* const* values);
void ht_endElement(HT_CONTEXT* ctx, HT_ELEMENT element);

// Cursor.
BOOLEAN ht_gotoFirstElement(HT_CONTEXT* ctx);
BOOLEAN ht_gotoNextElement(HT_CONTEXT* ctx);
BOOLEAN ht_gotoPrevElement(HT_CONTEXT* ctx);
BOOLEAN ht_gotoLastElement(HT_CONTEXT* ctx);
int ht_getCurrentElementIndex(const HT_CONTEXT* ctx);

// The current entry.
DISPLAY_FORMAT ht_getCurrentElement(const HT_CONTEXT* ctx);
const char* ht_getCurrentElementText(const HT_CONTEXT* ctx);
long ht_getCurrentElementTextLen(const HT_CONTEXT* ctx);
const char* ht_getCurrentElementHLink(const HT_CONTEXT* ctx);
long ht_getCurrentElementHLinkLen(const HT_CONTEXT* ctx);
const char* ht_getCurrentElementBMark(const HT_CONTEXT* ctx);
long ht_getCurrentElementBmarkLen(const HT_CONTEXT* ctx);
const unsigned char* ht_getCurrentURL(const HT_CONTEXT* ctx);
// SRC and ALT of the current image entry: null and -1 when absent.
const char* ht_getCurrentImageSrcTxt(const HT_CONTEXT* ctx);
long ht_getCurrentImageSrcTxtLen(const HT_CONTEXT* ctx);
const char* ht_getCurrentImageAltTxt(const HT_CONTEXT* ctx);
long ht_getCurrentImageAltTxtLen(const HT_CONTEXT* ctx);
// WIDTH and HEIGHT as decimal numbers (-1 when absent, empty or not a
// number; values above HT_MAX_IMAGE_SIDE are held there); when exactly one
// is -1 it takes the other's value.
constexpr SINT HT_MAX_IMAGE_SIDE = 4096;
void ht_getCurrentImageDim(const HT_CONTEXT* ctx, SINT* pWidth, SINT* pHeight);

// ---- The format word and the stack (ht_format.cpp) ---------------------------------------

// Level 1 to 6: 0 reads as 1, above 6 as 6.
unsigned ht_getFontLevel(DISPLAY_FORMAT f);
BOOLEAN ht_isComment(DISPLAY_FORMAT f);
BOOLEAN ht_isStrikeThrough(DISPLAY_FORMAT f);
BOOLEAN ht_isPreFormattedText(DISPLAY_FORMAT f);
BOOLEAN ht_isDisplayableElement(DISPLAY_FORMAT f);
BOOLEAN ht_isLineBreak(DISPLAY_FORMAT f);
BOOLEAN ht_isImageElement(DISPLAY_FORMAT f);
BOOLEAN ht_isHyperLink(DISPLAY_FORMAT f);
BOOLEAN ht_isUnderLine(DISPLAY_FORMAT f);
BOOLEAN ht_isFontItalic(DISPLAY_FORMAT f);
BOOLEAN ht_isFontBold(DISPLAY_FORMAT f);
DISPLAY_FORMAT ht_getFontAlignment(DISPLAY_FORMAT f);

void ht_initFormatStack(FORMAT_STACK* pStack);
// FALSE when the stack is full; a heading element marks its entry 0x200.
BOOLEAN ht_formatStackPUSH(FORMAT_STACK* pStack, unsigned level, HT_ELEMENT element);
// FALSE when empty; else level = the top entry's level, and the topmost
// entry whose heading mark matches the element's kind is removed.
BOOLEAN ht_formatStackPOP(FORMAT_STACK* pStack, unsigned* pLevel, HT_ELEMENT element);
// The top entry's level; 3 when empty.
void ht_formatStackPEEK(const FORMAT_STACK* pStack, unsigned* pLevel);
BOOLEAN ht_bIsHeading(HT_ELEMENT element);

// The DTD numbers of the other attributes read.
constexpr int HT_P_ALIGN = 0;
constexpr int HT_P_ATTRIBUTES = 7;
constexpr int HT_FONT_SIZE = 6;
constexpr int HT_FONT_ATTRIBUTES = 9;
// The attributes of an element by DTD number (lower-case names), and their
// count; 0 for the elements whose attributes are not read.
int ht_nAttributeCount(HT_ELEMENT element);
const char* ht_pcAttributeName(HT_ELEMENT element, int index);
// The element of a (lower-case) tag name; HT_EL_OTHER for the rest.
HT_ELEMENT ht_eElementOf(const char* pcName);
