// The element stream: the parser's callbacks turned into entries of the
// page context, and the readers of those entries.
//
// Invariants: current_tag never exceeds HT_MAX_ENTRIES while parsing (an
// entry beyond is dropped and logged once a page); both stores' current_pos
// stay below their size, so every stored value lies wholly inside its store;
// an entry's value array (markers, images, the title) is on the heap and
// released by ht_resetHTContext. Text values have no terminating zero and
// are always read with their length.
#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "kernel/l_log.h"
#include "pilotbook/ht_stream.h"

namespace {

// Bytes of text once each run of bytes below 0x20 is one space.
long nCleanLength(const char* p, long len) {
  // Counts what vCleanCopy will write for the same bytes. Only bytes below 0x20 merge: "a\r\n\tb"
  // counts 3, while two ordinary spaces still count 2.
  long n = 0;
  for (long i = 0; i < len; i++) {
    // The inner loop stops on the last control byte of the run, so the outer i++ steps past the
    // run and it counts once.
    if ((unsigned char)p[i] < 0x20) {
      while (i + 1 < len && (unsigned char)p[i + 1] < 0x20) i++;
    }
    n++;
  }
  return n;
}

// Must walk the bytes exactly as nCleanLength does: the stores check their room with that count
// and then copy here without a further limit. No terminator is written.
void vCleanCopy(char* out, const char* p, long len) {
  long n = 0;
  for (long i = 0; i < len; i++) {
    if ((unsigned char)p[i] < 0x20) {
      while (i + 1 < len && (unsigned char)p[i + 1] < 0x20) i++;
      out[n++] = ' ';
    } else {
      out[n++] = p[i];
    }
  }
}

// Into the attribute store: cut to 256, cleaned; null when the store would
// then hold 3000 bytes or more.
HT_VALUE sStoreAttrib(HT_CONTEXT* ctx, const char* p, long len) {
  // Returned as it stands when there is no room. A stored empty value differs from it: its pointer
  // is set and only its length is 0.
  HT_VALUE v{nullptr, 0};
  // With length 0 neither loop below reads p, so a null p ends as an empty value and not as a
  // failure.
  if (p == nullptr || len < 0) len = 0;
  // The cut comes before the cleaning, so a long value with runs of control bytes may keep fewer
  // than 256 bytes.
  if (len > HT_MAX_ATTRIB_LEN) len = HT_MAX_ATTRIB_LEN;
  const long n = nCleanLength(p, len);
  HT_ADATA& s = ctx->attrib_data;
  // Tested with the cleaned length, before a byte is written. The >= keeps current_pos below the
  // store's size even after the largest value that fits.
  if (s.current_pos < 0 || s.current_pos > HT_ATTRIB_STORE || s.current_pos + n >= HT_ATTRIB_STORE) return v;
  vCleanCopy(s.buff + s.current_pos, p, len);
  // The value points into the store, so it holds good until ht_resetHTContext sets current_pos
  // back to 0 and later values are written over it.
  v.value = s.buff + s.current_pos;
  v.len = n;
  s.current_pos += n;
  return v;
}

// Into the text store, cleaned; a null text of length 0 when the store
// would then hold 12,000 bytes or more.
HT_VALUE sStoreText(HT_CONTEXT* ctx, const char* p, long len) {
  // Text is not cut to fit: one that has no room is refused whole, and a shorter one later may
  // still go in. With 11,990 bytes used, 10 more are refused and 9 are taken.
  HT_VALUE v{nullptr, 0};
  const long n = nCleanLength(p, len);
  HT_TDATA& s = ctx->text_data;
  if (s.current_pos < 0 || s.current_pos > HT_TEXT_STORE || s.current_pos + n >= HT_TEXT_STORE) return v;
  vCleanCopy(s.buff + s.current_pos, p, len);
  v.value = s.buff + s.current_pos;
  v.len = n;
  s.current_pos += n;
  return v;
}

// The next free entry, zeroed; null (logged once a page) when all 2000 are
// taken.
HT_TAGDATA* pNewEntry(HT_CONTEXT* ctx, DISPLAY_FORMAT f) {
  // During a parse current_tag is the number of entries made so far; after ht_endParse the same
  // field is the reader's position. New entries therefore belong between ht_startParse and
  // ht_endParse only.
  HT_TAGLIST& l = ctx->tag_list;
  if (l.current_tag < 0 || l.current_tag >= HT_MAX_ENTRIES) {
    if (!ctx->bEntriesFullLogged) {
      log_me("pilot book: more than %d entries on %.80s, the rest of the page is left out", HT_MAX_ENTRIES,
             (const char*)ctx->url);
      ctx->bEntriesFullLogged = TRUE;
    }
    return nullptr;
  }
  HT_TAGDATA* e = &l.tag_data[l.current_tag++];
  // The zeroes matter to ht_resetHTContext: an entry whose values were never set then has a null
  // array, which free accepts.
  memset(e, 0, sizeof *e);
  e->tag_num = f;
  return e;
}

// Takes indexes outside the list, so vBlankLine can ask for n - 1 and n - 2 while the list holds
// fewer than two entries.
BOOLEAN bEntryIsLineBreak(const HT_CONTEXT* ctx, int i) {
  return i >= 0 && i < ctx->tag_list.current_tag && ht_isLineBreak(ctx->tag_list.tag_data[i].tag_num);
}

void vLineBreak(HT_CONTEXT* ctx) { pNewEntry(ctx, HT_ENTRY_LINE_BREAK); }

// Line breaks until the last two entries are line breaks.
void vBlankLine(HT_CONTEXT* ctx) {
  // n is the count before anything is added. An empty list or one ending in text gets two breaks,
  // one ending in text and a break gets one, and one ending in two breaks stays as it is.
  const int n = ctx->tag_list.current_tag;
  if (bEntryIsLineBreak(ctx, n - 1) && bEntryIsLineBreak(ctx, n - 2)) return;
  if (!bEntryIsLineBreak(ctx, n - 1)) vLineBreak(ctx);
  vLineBreak(ctx);
}

void vSetLevel(HT_CONTEXT* ctx, unsigned level) {
  // Only the level bits change. Masking the new level keeps a value too large for the field from
  // reaching the style and alignment bits.
  DISPLAY_FORMAT& f = ctx->current_info.current_format;
  f = (f & ~HT_LEVEL_MASK) | (level & HT_LEVEL_MASK);
}

unsigned uLevel(const HT_CONTEXT* ctx) { return ctx->current_info.current_format & HT_LEVEL_MASK; }

void vSetAlign(HT_CONTEXT* ctx, DISPLAY_FORMAT a) {
  // The value is or-ed in unmasked, so it must be one of the alignment constants.
  DISPLAY_FORMAT& f = ctx->current_info.current_format;
  f = (f & ~HT_ALIGN_MASK) | a;
}

void vSetBit(HT_CONTEXT* ctx, DISPLAY_FORMAT bit, bool on) {
  DISPLAY_FORMAT& f = ctx->current_info.current_format;
  f = on ? (f | bit) : (f & ~bit);
}

// An entry whose value is a heap array of the given values (null array
// when there are none or the heap has no room).
void vSetValues(HT_TAGDATA* e, const HT_VALUE* v, int n, U32 mask) {
  // The mask is kept even when the array cannot be allocated, so a reader has to test the array
  // for null before it trusts a bit; pAttribValue does.
  e->tag_value.attrib_data.attributes = mask;
  e->tag_value.attrib_data.attrib_values = nullptr;
  if (n <= 0) return;
  // The entry owns this array, but the bytes its values point to stay in the attribute store.
  // ht_resetHTContext frees it only if bHasValueArray knows the entry's format, so a new kind of
  // entry that uses vSetValues must be added there too.
  HT_VALUE* a = static_cast<HT_VALUE*>(malloc(sizeof(HT_VALUE) * (size_t)n));
  if (a == nullptr) return;
  memcpy(a, v, sizeof(HT_VALUE) * (size_t)n);
  e->tag_value.attrib_data.attrib_values = a;
}

// A or IMG marker: one value, HREF or NAME ("FILE-NOT-FOUND.htm" without a
// value).
void vMarker(HT_CONTEXT* ctx, DISPLAY_FORMAT bits, U32 mask, const char* pcValue) {
  // The entry is taken before its value is stored. When the attribute store is full the marker
  // stays in the list with a single null value.
  HT_TAGDATA* e = pNewEntry(ctx, ctx->current_info.current_format | bits);
  if (e == nullptr) return;
  // An empty value is treated like a missing one, so an anchor written with a bare href still
  // yields a target to read.
  const char* p = (pcValue != nullptr && pcValue[0] != '\0') ? pcValue : HT_NO_FILE;
  const HT_VALUE v = sStoreAttrib(ctx, p, (long)strnlen(p, HT_MAX_ATTRIB_LEN + 1));
  vSetValues(e, &v, 1, mask);
}

// The current format is or-ed in, so an image inside an open link also carries the hyperlink bit.
void vImage(HT_CONTEXT* ctx, const BOOLEAN* present, const char* const* values) {
  HT_TAGDATA* e = pNewEntry(ctx, ctx->current_info.current_format | HT_IMAGE);
  if (e == nullptr) return;
  HT_VALUE v[HT_IMG_ATTRIBUTES];
  U32 mask = 0;
  int n = 0;
  // Values are packed in attribute order, and bit i of the mask tells which are there. With only
  // alt (1), src (11) and width (16) given, they become v[0], v[1] and v[2].
  for (int i = 0; present != nullptr && i < HT_IMG_ATTRIBUTES; i++) {
    if (!present[i]) continue;
    mask |= 1u << i;
    const char* p = values != nullptr && values[i] != nullptr ? values[i] : "";
    // A value the store refuses still takes its place as a null value; leaving it out would shift
    // the later ones away from their mask bits.
    v[n++] = sStoreAttrib(ctx, p, (long)strnlen(p, HT_MAX_ATTRIB_LEN + 1));
  }
  vSetValues(e, v, n, mask);
}

// Attribute i of an element present: its value, "" for one without a value.
const char* pcAttr(const BOOLEAN* present, const char* const* values, int i) {
  // Null means the attribute is absent and "" that it was given without a value. ht_beginElement
  // chooses its branch by this difference.
  if (present == nullptr || !present[i]) return nullptr;
  return values != nullptr && values[i] != nullptr ? values[i] : "";
}

// A decimal number of at most 51 characters; -1 when not one.
SINT nDecimal(const char* p, long len) {
  if (p == nullptr || len <= 0) return -1;
  // Stored values have no terminating zero, so strtol needs a terminated copy.
  char buf[52];
  const long n = len > 51 ? 51 : len;
  memcpy(buf, p, (size_t)n);
  buf[n] = '\0';
  char* end = nullptr;
  const long v = strtol(buf, &end, 10);
  // Digits at the start are enough: "120px" reads as 120, while "abc" and "-5" give -1.
  if (end == buf || v < 0) return -1;
  // A number too large for long comes back from strtol as the largest long and is cut to the limit
  // here as well.
  return v > HT_MAX_IMAGE_SIDE ? HT_MAX_IMAGE_SIDE : (SINT)v;
}

// Images, the title and the hyperlink and named-anchor markers keep a heap
// array of values; every other entry a text.
bool bHasValueArray(DISPLAY_FORMAT f) {
  // Decides which part of tag_value the readers use and what ht_resetHTContext frees, so it has to
  // agree with the entries vSetValues fills.
  if (ht_isImageElement(f) || f == HT_ENTRY_TITLE) return true;
  // Text inside a link carries HT_HYPERLINK too; HT_NOT_DISPLAYABLE is what sets the marker apart
  // from it.
  return (f & HT_NOT_DISPLAYABLE) != 0 && (f & (HT_HYPERLINK | HT_NAMED_ANCHOR)) != 0 && (f & HT_LINE_BREAK) == 0;
}

const HT_TAGDATA* pCurrent(const HT_CONTEXT* ctx) {
  if (ctx == nullptr) return nullptr;
  const HT_TAGLIST& l = ctx->tag_list;
  // last_tag is set by ht_endParse, so a page can be read only after that call. The test below 0
  // catches the -1 that ht_gotoLastElement leaves on an empty page.
  if (l.current_tag < 0 || l.current_tag >= l.last_tag || l.current_tag >= HT_MAX_ENTRIES) return nullptr;
  return &l.tag_data[l.current_tag];
}

// Value k of the current marker or image entry whose mask has bit i.
const HT_VALUE* pAttribValue(const HT_CONTEXT* ctx, int i) {
  const HT_TAGDATA* e = pCurrent(ctx);
  if (e == nullptr || !bHasValueArray(e->tag_num)) return nullptr;
  const HT_ATTRIB_DATA& a = e->tag_value.attrib_data;
  if (a.attrib_values == nullptr || !(a.attributes & (1u << i))) return nullptr;
  // The value's place is the number of mask bits below bit i. For an image with alt (1) and src
  // (11), one bit lies below 11, so src is value 1.
  const int k = __builtin_popcount(a.attributes & ((1u << i) - 1u));
  return &a.attrib_values[k];
}

// An attribute's position in names is its number throughout: the parser fills its present and
// values arrays by it, and the masks use it as a bit. A list must therefore stay within 32 names.
struct AttributeList {
  HT_ELEMENT element;
  const char* const* names;
  int count;
};
// The order is part of the contract with HT_A_HREF, HT_A_NAME and the other index constants.
// Inserting or sorting names here without changing those makes the readers return the wrong
// attribute.
const char* const kA[HT_A_ATTRIBUTES] = {"accesskey", "charset", "class",    "coords", "dir",   "href",
                                         "hreflang",  "id",      "name",     "rel",    "rev",   "shape",
                                         "style",     "tabindex", "target",  "title",  "type"};
const char* const kImg[HT_IMG_ATTRIBUTES] = {"align",    "alt",  "border", "class",   "dir",  "height",
                                             "hspace",   "id",   "ismap",  "lang",    "longdesc", "src",
                                             "style",    "title", "usemap", "vspace", "width"};
const char* const kP[HT_P_ATTRIBUTES] = {"align", "class", "dir", "id", "lang", "style", "title"};
const char* const kFont[HT_FONT_ATTRIBUTES] = {"class", "color", "dir", "face", "id",
                                               "lang",  "size",  "style", "title"};
// An element without a row here has no numbered attributes, so the parser passes none on: align on
// a heading, for example, has no effect.
const AttributeList kLists[] = {{HT_EL_A, kA, HT_A_ATTRIBUTES},
                                {HT_EL_IMG, kImg, HT_IMG_ATTRIBUTES},
                                {HT_EL_P, kP, HT_P_ATTRIBUTES},
                                {HT_EL_FONT, kFont, HT_FONT_ATTRIBUTES}};

struct ElementName {
  const char* name;
  HT_ELEMENT element;
};
// Names are lower case because ht_eElementOf compares exactly and libxml2's HTML parser hands
// element names over in lower case. Tags not listed have no effect of their own, but the text
// inside them still reaches ht_addText.
const ElementName kElements[] = {
    {"a", HT_EL_A},     {"b", HT_EL_B},      {"big", HT_EL_BIG},       {"br", HT_EL_BR},     {"center", HT_EL_CENTER},
    {"font", HT_EL_FONT}, {"h1", HT_EL_H1},  {"h2", HT_EL_H2},         {"h3", HT_EL_H3},     {"h4", HT_EL_H4},
    {"h5", HT_EL_H5},   {"h6", HT_EL_H6},    {"i", HT_EL_I},           {"img", HT_EL_IMG},   {"p", HT_EL_P},
    {"pre", HT_EL_PRE}, {"small", HT_EL_SMALL}, {"strike", HT_EL_STRIKE}, {"title", HT_EL_TITLE}, {"u", HT_EL_U}};

}  // namespace

int ht_nAttributeCount(HT_ELEMENT element) {
  for (const AttributeList& l : kLists)
    if (l.element == element) return l.count;
  return 0;
}

const char* ht_pcAttributeName(HT_ELEMENT element, int index) {
  for (const AttributeList& l : kLists)
    if (l.element == element) return index >= 0 && index < l.count ? l.names[index] : nullptr;
  return nullptr;
}

HT_ELEMENT ht_eElementOf(const char* pcName) {
  if (pcName == nullptr) return HT_EL_OTHER;
  for (const ElementName& e : kElements)
    if (strcmp(e.name, pcName) == 0) return e.element;
  return HT_EL_OTHER;
}

void ht_initHTContext(HT_CONTEXT* ctx) {
  if (ctx == nullptr) return;
  // Clears without freeing, so this is for a new context. One that has held a page goes through
  // ht_resetHTContext, or its value arrays are lost.
  memset(ctx, 0, sizeof *ctx);
  // Needed after the memset: a zeroed stack has no base level at its bottom.
  ht_initFormatStack(&ctx->format_stack);
  ctx->current_info.current_format = HT_START_FORMAT;
}

void ht_resetHTContext(HT_CONTEXT* ctx) {
  if (ctx == nullptr) return;
  HT_TAGLIST& l = ctx->tag_list;
  // After ht_endParse the count is in last_tag and current_tag is only a position; before it the
  // count is in current_tag. The larger of the two covers the entries in both states.
  const int n = l.last_tag > l.current_tag ? l.last_tag : l.current_tag;
  for (int i = 0; i < n && i < HT_MAX_ENTRIES; i++) {
    HT_TAGDATA& e = l.tag_data[i];
    // Has to come before the memset, which wipes both the format that tells whether there is an
    // array and the pointer to it.
    if (bHasValueArray(e.tag_num)) free(e.tag_value.attrib_data.attrib_values);
    memset(&e, 0, sizeof e);
  }
  ctx->text_data.current_pos = 0;
  ctx->attrib_data.current_pos = 0;
  l.last_tag = 0;
  l.current_tag = 0;
  ctx->bEntriesFullLogged = FALSE;
  ctx->bPendingAmpersand = FALSE;
}

// Entries and stores are left as they are. A context that already holds a page must go through
// ht_resetHTContext first; otherwise new entries are written over old ones from the reading
// position and their arrays are never freed.
void ht_startParse(HT_CONTEXT* ctx) {
  ctx->current_info.tag_bits = 0;
  ctx->current_info.current_format = HT_START_FORMAT;
  ht_initFormatStack(&ctx->format_stack);
  ctx->bEntriesFullLogged = FALSE;
  ctx->bPendingAmpersand = FALSE;
}

// Turns the count into last_tag and puts the reader on the first entry. Call it once per parse: a
// second call straight after would take position 0 for the count and leave the page empty.
void ht_endParse(HT_CONTEXT* ctx) {
  ctx->tag_list.last_tag = ctx->tag_list.current_tag;
  ctx->tag_list.current_tag = 0;
}

// Takes one of three ways by where the text stands: the title, preformatted lines, or ordinary
// text stamped with the format in force.
void ht_addText(HT_CONTEXT* ctx, const char* pcText, long len) {
  if (ctx == nullptr || pcText == nullptr || len <= 0) return;
  CURRENT_INFO& info = ctx->current_info;
  if (info.tag_bits & HT_IN_TITLE) {
    // Only the first piece of title text is kept. The end of TITLE does not clear HT_TITLE_STORED,
    // so a second title on the page is ignored too; ht_startParse clears it.
    if (info.tag_bits & HT_TITLE_STORED) return;
    info.tag_bits |= HT_TITLE_STORED;
    HT_TAGDATA* e = pNewEntry(ctx, HT_ENTRY_TITLE);
    if (e == nullptr) return;
    const HT_VALUE v = sStoreAttrib(ctx, pcText, len);
    vSetValues(e, &v, 1, 0);
    return;
  }
  if (info.tag_bits & HT_IN_PRE) {
    // Each line feed ends a line: its printable bytes make a preformatted
    // line (when there are any) and a line break follows. Text after the
    // last line feed of the call is kept as a line of its own without a
    // break: the parser hands a line over in pieces where an entity or a
    // comment stands in it.
    long from = 0;
    // i runs to len itself so that the tail is handled as well. "ab\ncd" gives line "ab", a break
    // and line "cd"; "ab\n" gives line "ab" and a break, the empty tail adding nothing.
    for (long i = 0; i <= len; i++) {
      const bool bFeed = i < len && pcText[i] == '\n';
      if (!bFeed && i < len) continue;
      char line[512];
      long kept = 0;
      for (long k = from; k < i; k++) {
        // Control bytes are dropped here and not turned into spaces, so a tab disappears and the
        // carriage return of a CR LF pair leaves nothing behind.
        if ((unsigned char)pcText[k] < 0x20) continue;
        // The full buffer is written out only when another byte arrives. A line of exactly 512
        // bytes stays one entry; one of 600 becomes 512 and 88.
        if (kept == (long)sizeof line) {
          // a long line goes in pieces of the buffer's size
          HT_TAGDATA* e = pNewEntry(ctx, HT_ENTRY_PRE_LINE);
          if (e != nullptr) e->tag_value.text_data = sStoreText(ctx, line, kept);
          kept = 0;
        }
        line[kept++] = pcText[k];
      }
      if (kept > 0) {
        HT_TAGDATA* e = pNewEntry(ctx, HT_ENTRY_PRE_LINE);
        if (e != nullptr) e->tag_value.text_data = sStoreText(ctx, line, kept);
      }
      // An empty line makes no text entry but still gets its break, which keeps the vertical
      // spacing.
      if (bFeed) vLineBreak(ctx);
      from = i + 1;
    }
    return;
  }
  // Drops the single line feed that often stands between two tags. A longer run such as CR LF
  // passes and is stored as one space.
  if (len == 1 && (unsigned char)pcText[0] < 0x20) return;
  HT_TAGDATA* e = pNewEntry(ctx, info.current_format);
  // When the text store is full the entry remains, with a null text of length 0.
  if (e != nullptr) e->tag_value.text_data = sStoreText(ctx, pcText, len);
}

void ht_unparsedEntity(HT_CONTEXT* ctx, const char* pcText, long len) {
  if (ctx == nullptr) return;
  char buf[HT_MAX_ATTRIB_LEN + 2];
  // The last byte is the one that closed the name and is not kept: "foo;" with length 4 is stored
  // as "&foo".
  long n = len - 1;
  if (pcText == nullptr || n < 0) n = 0;
  if (n > HT_MAX_ATTRIB_LEN) n = HT_MAX_ATTRIB_LEN;
  buf[0] = '&';
  if (n > 0) memcpy(buf + 1, pcText, (size_t)n);
  HT_TAGDATA* e = pNewEntry(ctx, ctx->current_info.current_format);
  if (e != nullptr) e->tag_value.text_data = sStoreText(ctx, buf, n + 1);
}

void ht_unparsedBeginElement(HT_CONTEXT* ctx, const char* pcText, long len) {
  if (ctx == nullptr || pcText == nullptr || len < 3 || strncmp(pcText, "!--", 3) != 0) return;
  // "!--" text "-->": a text shorter than the six bytes of the frame is an
  // empty comment.
  const long n = len < 6 ? 0 : len - 6;
  // Stored before the entry is made, unlike the other kinds, so a comment that finds no room
  // leaves no entry at all. An empty comment gets a pointer with length 0 and is kept.
  const HT_VALUE v = sStoreAttrib(ctx, pcText + 3, n);
  if (v.value == nullptr) return;
  HT_TAGDATA* e = pNewEntry(ctx, HT_ENTRY_COMMENT);
  if (e != nullptr) e->tag_value.text_data = v;
}

// Most elements make no entry of their own; they change current_format, which is stamped on the
// entries that follow. The attribute strings are copied into the store or used up here, so they
// need to last only for the call.
void ht_beginElement(HT_CONTEXT* ctx, HT_ELEMENT element, const BOOLEAN* present, const char* const* values) {
  if (ctx == nullptr) return;
  CURRENT_INFO& info = ctx->current_info;
  switch (element) {
    case HT_EL_A: {
      const char* href = pcAttr(present, values, HT_A_HREF);
      const char* name = pcAttr(present, values, HT_A_NAME);
      // A link target wins over a name: an anchor with both gives only the hyperlink marker.
      if (href != nullptr) {
        vSetBit(ctx, HT_HYPERLINK, true);
        vMarker(ctx, HT_HYPERLINK | HT_NOT_DISPLAYABLE, HT_HREF_MASK, href);
      } else if (name != nullptr) {
        vSetBit(ctx, HT_NAMED_ANCHOR, true);
        vMarker(ctx, HT_NAMED_ANCHOR | HT_NOT_DISPLAYABLE, HT_NAME_MASK, name);
      }
      break;
    }
    case HT_EL_B: vSetBit(ctx, HT_BOLD, true); break;
    case HT_EL_BIG:
      if (uLevel(ctx) <= 5) vSetLevel(ctx, uLevel(ctx) + 1);
      break;
    case HT_EL_BR: vLineBreak(ctx); break;
    case HT_EL_CENTER:
      vLineBreak(ctx);
      vSetAlign(ctx, HT_ALIGN_CENTRE);
      break;
    case HT_EL_FONT: {
      const char* size = pcAttr(present, values, HT_FONT_SIZE);
      if (size == nullptr) break;
      char* end = nullptr;
      long level = strtol(size, &end, 10);
      // A size that is not a number keeps the present level, yet the level is still pushed so that
      // the end tag finds an entry to remove.
      if (end == size) level = (long)uLevel(ctx);
      if (level < 1) level = 1;
      if (level > 6) level = 6;
      vSetLevel(ctx, (unsigned)level);
      ht_formatStackPUSH(&ctx->format_stack, (unsigned)level, HT_EL_FONT);
      break;
    }
    case HT_EL_H1:
    case HT_EL_H2:
    case HT_EL_H3:
    case HT_EL_H4:
    case HT_EL_H5:
    case HT_EL_H6: {
      vLineBreak(ctx);
      // Headings count down from the largest level: H1 is 6, H3 is 4 and H6 is 1.
      const unsigned level = 6u - (unsigned)(element - HT_EL_H1);
      vSetLevel(ctx, level);
      ht_formatStackPUSH(&ctx->format_stack, level, element);
      break;
    }
    case HT_EL_I: vSetBit(ctx, HT_ITALIC, true); break;
    case HT_EL_IMG: vImage(ctx, present, values); break;
    case HT_EL_P: {
      const char* align = pcAttr(present, values, HT_P_ALIGN);
      // A missing or unknown align leaves the alignment that is already in force.
      if (align != nullptr) {
        if (strcasecmp(align, "center") == 0) vSetAlign(ctx, HT_ALIGN_CENTRE);
        else if (strcasecmp(align, "left") == 0 || strcasecmp(align, "justify") == 0) vSetAlign(ctx, HT_ALIGN_LEFT);
        else if (strcasecmp(align, "right") == 0) vSetAlign(ctx, HT_ALIGN_RIGHT);
      }
      vBlankLine(ctx);
      break;
    }
    case HT_EL_PRE:
      // The tag bit is what sends ht_addText down its line-by-line way; the format bit only marks
      // entries made from current_format.
      info.tag_bits |= HT_IN_PRE;
      vSetBit(ctx, HT_PREFORMATTED, true);
      break;
    case HT_EL_SMALL:
      if (uLevel(ctx) > 1) vSetLevel(ctx, uLevel(ctx) - 1);
      break;
    case HT_EL_STRIKE: vSetBit(ctx, HT_STRIKE, true); break;
    case HT_EL_TITLE: info.tag_bits |= HT_IN_TITLE; break;
    case HT_EL_U: vSetBit(ctx, HT_UNDERLINE, true); break;
    default: break;
  }
}

// Style bits are flags and not counts: with two nested B elements the first end tag already turns
// bold off.
void ht_endElement(HT_CONTEXT* ctx, HT_ELEMENT element) {
  if (ctx == nullptr) return;
  CURRENT_INFO& info = ctx->current_info;
  switch (element) {
    case HT_EL_A:
      // The end tag does not tell which kind of anchor it closes, so both bits go. No closing
      // marker is written; a link ends where the following entries lack the bit.
      vSetBit(ctx, HT_HYPERLINK, false);
      vSetBit(ctx, HT_NAMED_ANCHOR, false);
      break;
    case HT_EL_B: vSetBit(ctx, HT_BOLD, false); break;
    case HT_EL_BIG: vSetLevel(ctx, uLevel(ctx) - 1); break;
    // ht_parse.cpp does not pass on the end of a BR, so from there a line break element gives one
    // break and not two.
    case HT_EL_BR: vLineBreak(ctx); break;
    case HT_EL_CENTER:
      vLineBreak(ctx);
      vSetAlign(ctx, HT_ALIGN_LEFT);
      break;
    case HT_EL_FONT: {
      unsigned level = HT_BASE_LEVEL;
      // The pop reports the level it found on top; the peek then replaces it with the one now on
      // top. With base, 5 and 3 stacked, ending the inner FONT returns to 5. If the pop is
      // refused, the base level set above stays.
      if (ht_formatStackPOP(&ctx->format_stack, &level, HT_EL_FONT)) ht_formatStackPEEK(&ctx->format_stack, &level);
      vSetLevel(ctx, level);
      break;
    }
    case HT_EL_H1:
    case HT_EL_H2:
    case HT_EL_H3:
    case HT_EL_H4:
    case HT_EL_H5:
    case HT_EL_H6: {
      vLineBreak(ctx);
      unsigned level = HT_BASE_LEVEL;
      // The pop's result can be ignored because the peek sets the level either way. For an H1 with
      // an unclosed FONT of size 2, the pop removes the heading's 6 from beneath, and the text
      // that follows has level 2.
      ht_formatStackPOP(&ctx->format_stack, &level, element);
      ht_formatStackPEEK(&ctx->format_stack, &level);
      vSetLevel(ctx, level);
      break;
    }
    case HT_EL_I: vSetBit(ctx, HT_ITALIC, false); break;
    case HT_EL_P:
      vSetAlign(ctx, HT_ALIGN_LEFT);
      // Adjoining paragraphs do not add up: the next P finds the two breaks made here and adds
      // none.
      vBlankLine(ctx);
      break;
    case HT_EL_PRE:
      info.tag_bits &= ~HT_IN_PRE;
      vSetBit(ctx, HT_PREFORMATTED, false);
      break;
    case HT_EL_SMALL: vSetLevel(ctx, uLevel(ctx) + 1); break;
    case HT_EL_STRIKE: vSetBit(ctx, HT_STRIKE, false); break;
    case HT_EL_TITLE: info.tag_bits &= ~HT_IN_TITLE; break;
    case HT_EL_U: vSetBit(ctx, HT_UNDERLINE, false); break;
    default: break;
  }
}

BOOLEAN ht_gotoFirstElement(HT_CONTEXT* ctx) {
  if (ctx == nullptr) return FALSE;
  // TRUE even for a page without entries; pCurrent then finds nothing, so the element readers
  // return their empty results.
  ctx->tag_list.current_tag = 0;
  return TRUE;
}

BOOLEAN ht_gotoNextElement(HT_CONTEXT* ctx) {
  // On the last entry the position stays and FALSE ends the walk, so a loop should read the
  // current entry before it asks for the next.
  if (ctx == nullptr || ctx->tag_list.current_tag + 1 >= ctx->tag_list.last_tag) return FALSE;
  ctx->tag_list.current_tag++;
  return TRUE;
}

BOOLEAN ht_gotoPrevElement(HT_CONTEXT* ctx) {
  if (ctx == nullptr || ctx->tag_list.current_tag <= 0) return FALSE;
  ctx->tag_list.current_tag--;
  return TRUE;
}

BOOLEAN ht_gotoLastElement(HT_CONTEXT* ctx) {
  if (ctx == nullptr) return FALSE;
  // An empty page gives -1, which pCurrent refuses.
  ctx->tag_list.current_tag = ctx->tag_list.last_tag - 1;
  return TRUE;
}

int ht_getCurrentElementIndex(const HT_CONTEXT* ctx) {
  return pCurrent(ctx) != nullptr ? ctx->tag_list.current_tag : -1;
}

DISPLAY_FORMAT ht_getCurrentElement(const HT_CONTEXT* ctx) {
  const HT_TAGDATA* e = pCurrent(ctx);
  // 0 is also what ht_isDisplayableElement rejects, so a caller can treat no entry like one that
  // is not shown.
  return e != nullptr ? e->tag_num : 0;
}

// A value's text and its length (missing when there is no text).
static const char* pcValueText(const HT_VALUE* v) { return v != nullptr ? v->value : nullptr; }
// The missing length tells absent from empty where that matters: the image readers pass -1, the
// text and link readers 0.
static long lValueTextLen(const HT_VALUE* v, long missing) {
  return v != nullptr && v->value != nullptr ? v->len : missing;
}

// Texts, pre lines and comments keep their value in text_data.
static const HT_VALUE* pTextValue(const HT_CONTEXT* ctx) {
  const HT_TAGDATA* e = pCurrent(ctx);
  if (e == nullptr) return nullptr;
  // Markers, images, the title and line breaks give no text here, so their data is not taken for a
  // text value.
  return !bHasValueArray(e->tag_num) && !ht_isLineBreak(e->tag_num) ? &e->tag_value.text_data : nullptr;
}

const char* ht_getCurrentElementText(const HT_CONTEXT* ctx) {
  // The bytes are not terminated; use them with ht_getCurrentElementTextLen.
  return pcValueText(pTextValue(ctx));
}

long ht_getCurrentElementTextLen(const HT_CONTEXT* ctx) {
  return lValueTextLen(pTextValue(ctx), 0);
}

const char* ht_getCurrentElementHLink(const HT_CONTEXT* ctx) {
  // The target is kept on the marker entry alone. On the link's text entries this is null, so read
  // it when the walk passes the marker.
  return pcValueText(pAttribValue(ctx, HT_A_HREF));
}

long ht_getCurrentElementHLinkLen(const HT_CONTEXT* ctx) {
  return lValueTextLen(pAttribValue(ctx, HT_A_HREF), 0);
}

const char* ht_getCurrentElementBMark(const HT_CONTEXT* ctx) {
  return pcValueText(pAttribValue(ctx, HT_A_NAME));
}

long ht_getCurrentElementBmarkLen(const HT_CONTEXT* ctx) {
  return lValueTextLen(pAttribValue(ctx, HT_A_NAME), 0);
}

const unsigned char* ht_getCurrentURL(const HT_CONTEXT* ctx) { return ctx != nullptr ? ctx->url : nullptr; }

static const HT_VALUE* pImageValue(const HT_CONTEXT* ctx, int i) {
  const HT_TAGDATA* e = pCurrent(ctx);
  // Attribute numbers are counted per element: position 5 is href in kA but height in kImg. The
  // entry must therefore be known as an image before it is asked with an image number.
  if (e == nullptr || !ht_isImageElement(e->tag_num)) return nullptr;
  return pAttribValue(ctx, i);
}

const char* ht_getCurrentImageSrcTxt(const HT_CONTEXT* ctx) {
  return pcValueText(pImageValue(ctx, HT_IMG_SRC));
}

long ht_getCurrentImageSrcTxtLen(const HT_CONTEXT* ctx) {
  return lValueTextLen(pImageValue(ctx, HT_IMG_SRC), -1);
}

const char* ht_getCurrentImageAltTxt(const HT_CONTEXT* ctx) {
  return pcValueText(pImageValue(ctx, HT_IMG_ALT));
}

long ht_getCurrentImageAltTxtLen(const HT_CONTEXT* ctx) {
  return lValueTextLen(pImageValue(ctx, HT_IMG_ALT), -1);
}

void ht_getCurrentImageDim(const HT_CONTEXT* ctx, SINT* pWidth, SINT* pHeight) {
  const HT_VALUE* w = pImageValue(ctx, HT_IMG_WIDTH);
  const HT_VALUE* h = pImageValue(ctx, HT_IMG_HEIGHT);
  SINT width = w != nullptr ? nDecimal(w->value, w->len) : -1;
  SINT height = h != nullptr ? nDecimal(h->value, h->len) : -1;
  // One usable side serves for both, so an image with only width "40" is reported as 40 by 40.
  // With neither, both results are -1.
  if (width == -1 && height != -1) width = height;
  if (height == -1 && width != -1) height = width;
  if (pWidth != nullptr) *pWidth = width;
  if (pHeight != nullptr) *pHeight = height;
}
