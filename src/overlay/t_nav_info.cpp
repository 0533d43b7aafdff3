// The cursor information window.
//
// One window, one record s_Info, under mutex 12: the chart-info task fills
// it, the view task draws it, the navigation task's keys scroll and close
// it. Every stored line is a heap copy owned by the window, freed when the
// window closes; at most 286 lines. A filling step stops at the first line
// the window refuses (closed or full), and the lines before stay.
//
// The chart is read only with mutex 12 released: objects are searched and
// described first, then turned into lines; a card taken out mid-search
// jumps back to this task's chart read point, which ends the chart step and
// leaves the window usable. Texts from the card are copied bounded and
// converted into the window's font set before they are stored.
//
// Each chart object found is described in a sentence of the descriptions'
// language (a buoy with its light and topmark in one), one entry of the
// window's object list, turned into the font set of the unit's language.
#include "overlay/t_nav_info.h"

#include <setjmp.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "chart/t_chart.h"
#include "chart/t_chart_choose.h"
#include "chart/u_chart_cache.h"
#include "chart/u_chart_generic.h"
#include "chartkit/ch2_attr.h"
#include "chartkit/ch2_search.h"
#include "chartkit/ch2_text.h"
#include "chartkit/xp_desc.h"
#include "common/ui_text.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_string.h"
#include "ui/u_dialog.h"
#include "graphics/u_fonts.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nav_texts.h"
#include "nav/u_nav.h"
#include "navdata/t_nav_lookup.h"
#include "navmanager/t_nav_draw.h"
#include "overlay/t_nav_ibrf.h"
#include "overlay/t_nav_info_graph.h"
#include "overlay/t_nav_info_pilot.h"
#include "overlay/t_nav_info_sites.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "ui/t_info_format.h"
#include "ui/t_info_texts.h"
#include "ui/u_keyboard.h"

// Lists what lies at a chart position as scrollable text. Control enters through the kWindow
// table, the key handler and the render layer: T_NAV_INFO_vSetup opens the window and registers
// keys and layer, T_NAV_INFO_vFill then appends its findings through T_NAV_INFO_bAddLine, and
// T_NAV_INFO_vReset takes it all down. Chart objects pass from the search into
// s_ObjectListContext, then as texts into s_ObjectList, and only then become lines. Closing
// doubles as the cancel signal: filling steps poll bOpen, and T_NAV_INFO_bAddLine refuses once
// bActive is clear. Setup must come before a fill, which returns at once on a closed window.
const char* const Latitude[NUM_LANGUAGES] = UI_TEXT(Latitude);
const char* const Longitude[NUM_LANGUAGES] = UI_TEXT(Longitude);
const char* const Retrieving_Data[NUM_LANGUAGES] = UI_TEXT(Retrieving_Data);
const char* const Temporary[NUM_LANGUAGES] = UI_TEXT(Temporary);

namespace {

const char* const Waypoint_Title[NUM_LANGUAGES] = UI_TEXT(Waypoint_Title);
const char* const Created[NUM_LANGUAGES] = UI_TEXT(Created);

constexpr S32 WRAP_LIMIT = (S32)NAV_INFO_TEXT_WIDTH - 1;  // 355
// Half the span of the Mercator eastings and the whole of it; T_NAV_INFO_ptChartPoint uses the
// pair to bring a shifted point back across the date line.
constexpr S32 WORLD_HALF = 20038300;
constexpr S32 WORLD = 40076600;
constexpr S32 NORTHING_LIMIT = 15433198;
// Share of the map view's range that counts as near the cursor: a range of 2.56 gives a reach of
// 0.1.
constexpr double SEARCH_RANGE_FACTOR = 0.0390625;
constexpr double LINE_SEARCH_PIXELS = 10.0;
// Codes compared with a found feature's type or a description's object code. SOUNDG and annota are
// dropped from the point pass and M_COVR from the area pass; LNDARE and LAKARE are paired in
// T_NAV_INFO_vConvertObjectList.
constexpr U16 CLASS_LAKARE = 70, CLASS_LNDARE = 74, CLASS_M_COVR = 82, CLASS_SOUNDG = 136, CLASS_annota = 201;

// Slots 0 to nCount - 1 hold the lines in display order and the slots above are null. Fields are
// read and written with RES_NAV_INFO held, which must allow nesting, since several functions here
// take it again while holding it.
struct Info {
  BOOLEAN bActive = FALSE;
  BOOLEAN bRetrievingData = FALSE;
  BOOLEAN bMallocedLine[NAV_INFO_MAX_LINES] = {};
  char* sLine[NAV_INFO_MAX_LINES] = {};
  U32 nIndent[NAV_INFO_MAX_LINES] = {};
  LANG_TEXT psTitle = nullptr;
  U32 nCount = 0;
  // Index of the first line drawn. The keys keep it from passing the point where the last line is
  // at the bottom of the box.
  U32 nTop = 0;
  // Brought into 0 to NUM_LANGUAGES - 1 by T_NAV_INFO_vSetup, so text tables can be indexed with
  // it unchecked.
  U32 nLang = 0;
  NAV_FORMAT_ENUM ePosFormat = F_DD_MM_MMM;
  // The graph's state is t_nav_info_graph's, the photo's t_nav_info_pilot's.
};
Info s_Info;

// The objects of one search, reused by every search of every fill: as the
// descriptions gather them, and as texts.
XP_OBJSLIST_CONTEXT s_ObjectListContext;
NAV_INFO_OBJECT_LIST s_ObjectList;

// Wrapping measures with the same font that T_NAV_INFO_vRender draws with; if the two differed,
// wrapped lines could run past the box.
const FONT_DEF* pInfoFont() { return std_16x17_font_def_ptr; }

S32 nInfoWidth(const char* s, size_t n) {
  S32 w = 0;
  for (size_t i = 0; i < n && s[i] != '\0'; i++) w += (S32)G_FONTS_u32GetWidth(pInfoFont(), (BYTE)s[i]);
  return w;
}

void vClick(bool bGood) { L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

// A heap copy of n characters of s (NUL-terminated), in a block of at least
// nBlock bytes.
char* pcCopy(const char* s, size_t n, size_t nBlock = 0) {
  // The block is zeroed and at least n + 1 bytes long, so the copy is always terminated: n = 5
  // with no minimum gives 6 bytes. The caller must not pass an n beyond the text's length, as
  // memcpy reads all n bytes.
  const size_t size = std::max(n + 1, nBlock);
  char* p = static_cast<char*>(H_MEMORY_pvMalloc((U32)size));
  if (p == nullptr) return nullptr;
  memset(p, 0, size);
  memcpy(p, s, n);
  return p;
}

// Stores a line; the caller holds mutex 12 and checked the count.
void vStore(char* p, U32 nIndent) {
  // A failed copy leaves nCount alone, so the list has no hole where the line would have been.
  if (p == nullptr) return;
  s_Info.sLine[s_Info.nCount] = p;
  s_Info.bMallocedLine[s_Info.nCount] = TRUE;
  s_Info.nIndent[s_Info.nCount] = nIndent;
  s_Info.nCount++;
}

}  // namespace

// Whole words while they fit, the spaces before the first word that does
// not; a word wider than the whole line is cut at its last fitting
// character (at least one, so the wrap always moves on).
size_t T_NAV_INFO_nLineEnd(const char* text, size_t start, size_t len, U32 nIndent) {
  // The indent uses up width before the first character, so a deeper line wraps earlier.
  S32 run = (S32)(NAV_INFO_INDENT_PIXELS * nIndent);
  size_t i = start, end = start;
  const S32 space = (S32)G_FONTS_u32GetWidth(pInfoFont(), (BYTE)' ');
  while (i < len) {
    while (i < len && text[i] == ' ') {
      run += space;
      i++;
    }
    // The break falls behind the spaces, which stay at the end of the upper line. The next line
    // starts with a word, and the pieces joined together give the original text exactly, which
    // T_NAV_INFO_bLineExists relies on.
    const size_t afterSpaces = i;
    if (i >= len) return len;
    size_t j = i;
    S32 w = run;
    while (j < len && text[j] != ' ') w += (S32)G_FONTS_u32GetWidth(pInfoFont(), (BYTE)text[j++]);
    // With 300 pixels used, a word of 60 would reach 360, over the limit of 355, so the line ends
    // where that word starts.
    if (w > WRAP_LIMIT) {
      end = afterSpaces;
      break;
    }
    run = w;
    i = end = j;
  }
  if (i >= len) return len;
  // Leading spaces alone also count as progress here, so the cutting below is reached only when
  // the overlong word stands at the very start of the line.
  if (end > start) return end;
  // Not even the first word fits: cut it.
  S32 w = run;
  size_t k = i;
  while (k < len && text[k] != ' ') {
    const S32 c = (S32)G_FONTS_u32GetWidth(pInfoFont(), (BYTE)text[k]);
    // The test on k lets the first character through even if it is too wide by itself; without it
    // the caller's loop would get an empty piece and never end.
    if (w + c > WRAP_LIMIT && k > i) break;
    w += c;
    k++;
  }
  return std::max(k, start + 1);
}

namespace {

// The array parameter accepts only a four-character literal with its terminator. An item that is
// missing or not valid reads as false.
bool bReadBool(const char (&id)[5]) {
  BOOLEAN b = FALSE, valid = FALSE;
  return H_DATABASE_bFetchBoolean(FCID(id), &b, &valid, nullptr) && valid && b;
}

// The chart offset "SCON" (east) and "SCOT" (north), when both are valid.
bool bChartOffset(S32* pdx, S32* pdy) {
  S32 x = 0, y = 0;
  BOOLEAN vx = FALSE, vy = FALSE;
  // The outputs are written only after both items have passed, so a caller never gets an offset in
  // one direction only.
  if (!H_DATABASE_bFetchS32(FCID("SCON"), &x, &vx, nullptr) || !vx) return false;
  if (!H_DATABASE_bFetchS32(FCID("SCOT"), &y, &vy, nullptr) || !vy) return false;
  *pdx = x;
  *pdy = y;
  return true;
}

// label ": " value into out.
void vLabelled(char* out, size_t n, LANG_TEXT label, U32 nLang, const char* value) {
  snprintf(out, n, "%s: %s", label[nLang < (U32)NUM_LANGUAGES ? nLang : 0], value);
}

U32 u32Lang() {
  // The language is copied out so that callers can format text without keeping the mutex.
  L_MUTEX_Hold hold(RES_NAV_INFO);
  return s_Info.nLang;
}

BOOLEAN bOpen() {
  // A snapshot that may be out of date as soon as the mutex is released. Fills use it to stop
  // early; the binding check is the one T_NAV_INFO_bAddLine makes under the mutex.
  L_MUTEX_Hold hold(RES_NAV_INFO);
  return s_Info.bActive;
}

void vEndRetrieving() {
  L_MUTEX_Hold hold(RES_NAV_INFO);
  s_Info.bRetrievingData = FALSE;
}

// The sentences of the descriptions gathered by one search, as texts of
// the window's object list.
void vDescribeObjects(U32 nLang) {
  const XP_OBJSLIST_INFO& info = s_ObjectListContext.sObjsInfo;
  // The engine's count is held to the size of our own list before it is used as a loop limit.
  const S32 n = std::clamp<S32>(info.iMaxLines, 0, (S32)NAV_INFO_MAX_OBJECTS);
  s_ObjectList.iMaxLines = 0;
  for (S32 i = 0; i < n; i++) {
    NAV_INFO_OBJECT& o = s_ObjectList.sObjDescr[s_ObjectList.iMaxLines];
    XP_OBJ_DESCR* d = &s_ObjectListContext.sObjsInfo.sObjDescr[i];
    memset(o.acText, 0, sizeof o.acText);
    BOOLEAN bFlag = TRUE;
    // A failed description becomes an empty text but keeps its entry;
    // T_NAV_INFO_vConvertObjectList skips empty ones.
    if (!ch2_bOk(xp_GetNaturalLanguageString(d, o.acText, &bFlag))) o.acText[0] = '\0';
    o.acText[sizeof o.acText - 1] = '\0';
    T_NAV_INFO_vDescriptionToFontSet(o.acText, sizeof o.acText, nLang);
    // The first code of the description stands for the object. With none it is 0, which matches
    // neither the land nor the lake class, so the text is treated as an ordinary line.
    o.uiObjCode = d->iMaxLines > 0 ? d->uiObjCode[0] : 0;
    s_ObjectList.iMaxLines++;
  }
}

// Two 256-entry maps of Windows-1252 (a superset of ISO 8859-1) into the
// byte codes of the font sets (tools/fontgen/codepages.txt): the set's
// glyph of the same character, else the base letter (a comma for the
// semicolon, which the topmark shapes of the descriptions bring), else '?'.
constexpr U8 kToLatinSet[256] = {
    0x00, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F,
    0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F,
    0x20, 0x21, 0x22, 0x23, 0x3F, 0x25, 0x3F, 0x27, 0x28, 0x29, 0x3F, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x2C, 0x3C, 0x3D, 0x3E, 0x3F,
    0x3F, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x3F, 0x3F, 0x3F, 0x5E, 0x3F,
    0x3F, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x3F, 0x7D, 0x3F, 0x3F,
    0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0xF0, 0x3F, 0x3F, 0x3F, 0x1F, 0x3F,
    0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x17, 0x3F, 0x3F, 0x3F, 0x13, 0x59,
    0x3F, 0xA1, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0xAA, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F,
    0xBA, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF,
    0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF,
    0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0x55, 0xDA, 0xDB, 0xDC, 0xDD, 0x3F, 0xDF,
    0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0x65, 0x69, 0xED, 0xEE, 0xEF,
    0x3F, 0xF1, 0x6F, 0xF3, 0xF4, 0xF5, 0xF6, 0x3F, 0xF8, 0x75, 0xFA, 0xFB, 0xFC, 0xFD, 0x3F, 0xFF,
};
constexpr U8 kToCyrillicSet[256] = {
    0x00, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F,
    0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F,
    0x20, 0x21, 0x22, 0x23, 0x3F, 0x25, 0x3F, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x2C, 0x3F, 0x3D, 0x3F, 0x3F,
    0x3F, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x3F, 0x3F, 0x3F, 0x5E, 0x3F,
    0x3F, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x3F, 0x7D, 0x3F, 0x3F,
    0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x26, 0x3F, 0x3F, 0x3F, 0x3B, 0x3F,
    0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3E, 0x3F, 0x3F, 0x3F, 0x40, 0x59,
    0x3F, 0xA1, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0xAA, 0x04, 0x3F, 0x3F, 0x3F, 0x3F,
    0xBA, 0xB1, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x05, 0x3F, 0x3F, 0x3F, 0xBF,
    0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0x45, 0xCC, 0xCD, 0xCE, 0xCF,
    0x3F, 0xD1, 0x4F, 0xD3, 0xD4, 0x4F, 0xD6, 0x3F, 0xD8, 0x55, 0xDA, 0xDB, 0xDC, 0x59, 0x3F, 0xDF,
    0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0x65, 0x69, 0xED, 0xEE, 0xEF,
    0x3F, 0xF1, 0x6F, 0xF3, 0xF4, 0xF5, 0xF6, 0x3F, 0xF8, 0x75, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
};

// ---- The chart-info task's operations -----------------------------------------------------

void vOpSetup(S32 nKind, S32 nMode) { T_NAV_INFO_vSetup(nKind != 0 ? TRUE : FALSE, nMode != 0 ? TRUE : FALSE); }
// The argument is there to fit the table's signature and is ignored.
void vOpReset(S32) { T_NAV_INFO_vReset(); }
void vOpPilotBook(const POINT* p, const POSITION* pos) { T_NAV_INFO_vOpenPilotBook(p, pos); }
void vOpPhoto(const POINT* p, const POSITION* pos, BOOLEAN bPort) { T_NAV_INFO_vOpenPanoramicPhoto(p, pos, bPort); }

// The menu's questions read the chart from the navigation or menu task:
// each arms that task's chart read point (a failed read answers FALSE).
// Static: a failed read jumps back over the frame.
enum class Ask { PortAt, Pilot, Photo };
BOOLEAN bAsk(Ask eAsk, const POINT* p, POINT* pPort, BOOLEAN bPort) {
  static jmp_buf s_saved;
  static BOOLEAN s_bAnswer;
  static POINT s_at;
  static MAPCONTEXT2 s_map;
  static FEATURECONTEXT2 s_feature;
  static RESOURCECONTEXT2* s_pRes;
  if (p == nullptr) return FALSE;
  // The question's point, answer and work contexts are kept in statics, so the jump back cannot
  // leave them undefined as it could changed locals.
  s_at = *p;
  s_bAnswer = FALSE;
  jmp_buf* pJump = U_CHART_CACHE_pJumpBuffer();
  // The task's own read point is saved before setjmp overwrites it and put back on both ways out.
  // Left in place, the buffer would point into a frame that has returned, and the task's next
  // failed read would jump there.
  memcpy(s_saved, *pJump, sizeof s_saved);
  if (setjmp(*pJump) != 0) {
    memcpy(*pJump, s_saved, sizeof s_saved);
    return FALSE;
  }
  if (eAsk == Ask::PortAt)
    s_bAnswer = T_NAV_INFO_bGetPortAtCursor(&s_at, pPort, nullptr);
  else if (eAsk == Ask::Pilot)
    s_bAnswer = T_NAV_INFO_bPortHasPilotBookEntry(&s_at, nullptr, 0, nullptr, 0, nullptr);
  else
    s_bAnswer = T_NAV_INFO_bSearchForPhoto(&s_at, &s_map, &s_feature, &s_pRes, bPort);
  memcpy(*pJump, s_saved, sizeof s_saved);
  return s_bAnswer;
}
BOOLEAN bOpPortAt(const POINT* p, POINT* pPort, POSITION* pPos) {
  POINT port{};
  if (!bAsk(Ask::PortAt, p, &port, FALSE)) return FALSE;
  if (pPort != nullptr) *pPort = port;
  // By now *pPort may already be written, so the outputs count only when the answer is TRUE.
  if (pPos != nullptr && !NV_bGood(nv_MeterToDegr(&port, pPos))) return FALSE;
  return TRUE;
}
BOOLEAN bOpPilot(const POINT* p) { return bAsk(Ask::Pilot, p, nullptr, FALSE); }
BOOLEAN bOpPhoto(const POINT* p, BOOLEAN bPort) { return bAsk(Ask::Photo, p, nullptr, bPort); }

// Filled by position, so the entries must keep the order of CHART_INFO_WINDOW's members. Callers
// elsewhere reach the window's operations through this table.
const CHART_INFO_WINDOW kWindow = {vOpSetup, vOpReset, T_NAV_INFO_vFill, vOpPilotBook, vOpPhoto,
                                   bOpPortAt, bOpPilot, bOpPhoto, T_NAV_INFO_vRedrawGraph};

}  // namespace

// ---- Lines --------------------------------------------------------------------------------

BOOLEAN T_NAV_INFO_bAddLine(const char* sLine, BOOLEAN bMalloced, S32 nIndent) {
  L_MUTEX_Hold hold(RES_NAV_INFO);
  // With bMalloced set the call takes over sLine whatever the outcome: the window stores its own
  // copy, and the caller's block is freed on refusal as well as on success. The caller must not
  // touch it afterwards.
  auto release = [&]() {
    if (bMalloced && sLine != nullptr) H_MEMORY_vFree(const_cast<char*>(sLine));
  };
  // FALSE means that no more lines can be taken, and filling steps treat it as the order to stop.
  if (!s_Info.bActive || s_Info.nCount >= NAV_INFO_MAX_LINES) {
    release();
    return FALSE;
  }
  // A null text is no error: nothing is added and the caller may go on.
  if (sLine == nullptr) return TRUE;
  const U32 indent = (U32)std::clamp<S32>(nIndent, 0, 2);
  const size_t len = strlen(sLine);
  // The usual case: text and indent fit in one line, which goes into a block of fixed size and is
  // cut at NAV_INFO_LINE_CHARS. An empty text also lands here and gives a blank line.
  if (nInfoWidth(sLine, len) + (S32)(NAV_INFO_INDENT_PIXELS * indent) <= WRAP_LIMIT) {
    char* p = pcCopy(sLine, std::min<size_t>(len, NAV_INFO_LINE_CHARS), NAV_INFO_LINE_BLOCK);
    vStore(p, indent);
  } else if (len > 0 && s_Info.nCount <= NAV_INFO_MAX_LINES - 1) {
    size_t start = 0;
    U32 level = indent;
    // Ends when the text is used up or the list is full. In the second case the rest is dropped
    // and the answer is still TRUE; the next call is the one refused.
    while (start < len && s_Info.nCount < NAV_INFO_MAX_LINES) {
      const size_t end = T_NAV_INFO_nLineEnd(sLine, start, len, level);
      vStore(pcCopy(sLine + start, end - start), level);
      start = end;
      // Continuation lines go one level deeper than the first, so a text added at indent 0
      // continues at 1 and can be told from the next entry.
      level = indent + 1;
    }
  }
  release();
  return TRUE;
}

BOOLEAN T_NAV_INFO_bLineExists(const char* sLine, S32 nIndent) {
  if (sLine == nullptr) return FALSE;
  L_MUTEX_Hold hold(RES_NAV_INFO);
  for (U32 i = 0; i < s_Info.nCount; i++) {
    // Only the first piece has to be at the given indent, because wrapped continuations are stored
    // one level deeper.
    if (s_Info.nIndent[i] != (U32)nIndent || s_Info.sLine[i] == nullptr) continue;
    const char* rest = sLine;
    for (U32 k = i; k < s_Info.nCount && s_Info.sLine[k] != nullptr; k++) {
      const size_t n = strlen(s_Info.sLine[k]);
      // Each stored line must match the next stretch of the text: "Red " followed by "buoy" is
      // found for "Red buoy". An empty line ends the attempt, since it would match anything
      // without moving on.
      if (n == 0 || strncmp(rest, s_Info.sLine[k], n) != 0) break;
      rest += n;
      if (*rest == '\0') return TRUE;
    }
  }
  return FALSE;
}

BOOLEAN T_NAV_INFO_bReplaceLine(const char* sOldLine, const char* sNewLine, BOOLEAN bMalloced) {
  L_MUTEX_Hold hold(RES_NAV_INFO);
  BOOLEAN bDone = FALSE;
  if (sOldLine != nullptr && sNewLine != nullptr) {
    for (U32 i = 0; i < s_Info.nCount; i++) {
      if (s_Info.sLine[i] == nullptr || strncmp(s_Info.sLine[i], sOldLine, NAV_INFO_LINE_CHARS + 2) != 0) continue;
      // The new copy is made before the old line is freed, so when memory runs out the old text
      // stays on screen. The line keeps its place and indent.
      char* p = pcCopy(sNewLine, std::min<size_t>(strlen(sNewLine), NAV_INFO_LINE_CHARS), NAV_INFO_LINE_BLOCK);
      if (p == nullptr) break;
      if (s_Info.bMallocedLine[i]) H_MEMORY_vFree(s_Info.sLine[i]);
      s_Info.sLine[i] = p;
      s_Info.bMallocedLine[i] = TRUE;
      bDone = TRUE;
      break;
    }
  }
  // As in T_NAV_INFO_bAddLine, a block handed over is freed here whether or not a line was
  // replaced.
  if (bMalloced && sNewLine != nullptr) H_MEMORY_vFree(const_cast<char*>(sNewLine));
  return bDone;
}

void T_NAV_INFO_vFreeMallocedLines(void) {
  L_MUTEX_Hold hold(RES_NAV_INFO);
  // Runs over every slot, not just the first nCount, and clears each one so that a second call
  // frees nothing twice. It leaves nCount alone: callers set it to 0 under the same hold of the
  // mutex, or readers would count null lines.
  for (U32 i = 0; i < NAV_INFO_MAX_LINES; i++) {
    if (s_Info.bMallocedLine[i] && s_Info.sLine[i] != nullptr) H_MEMORY_vFree(s_Info.sLine[i]);
    s_Info.bMallocedLine[i] = FALSE;
    s_Info.sLine[i] = nullptr;
  }
}

// ---- Opening and closing ------------------------------------------------------------------

void T_NAV_INFO_vSetup(BOOLEAN bIsPhoto, BOOLEAN) {
  {
    L_MUTEX_Hold hold(RES_NAV_INFO);
    // A window open already keeps its keys and layer; its lines go.
    const bool bWasOpen = s_Info.bActive;
    if (bWasOpen) T_NAV_INFO_vFreeMallocedLines();
    s_Info.nCount = 0;
    s_Info.bActive = TRUE;
    s_Info.nTop = 0;
    const int lang = nCurrentLanguage();
    // A language outside the tables falls back to the first one.
    s_Info.nLang = lang >= 0 && lang < NUM_LANGUAGES ? (U32)lang : 0;
    U32 fmt = F_DD_MM_MMM;
    BOOLEAN valid = FALSE;
    // The format is fixed here for the life of the window, so latitude and longitude are written
    // alike even if the setting changes during a fill.
    if (!H_DATABASE_bFetchU32(FCID("SIPF"), &fmt, &valid, nullptr) || !valid) fmt = F_DD_MM_MMM;
    s_Info.ePosFormat = (NAV_FORMAT_ENUM)fmt;
    for (U32 i = 0; i < NAV_INFO_MAX_LINES; i++) {
      s_Info.bMallocedLine[i] = FALSE;
      s_Info.sLine[i] = nullptr;
      s_Info.nIndent[i] = 0;
    }
    T_NAV_INFO_vDropGraph();
    s_Info.psTitle = Chart_Info;
    T_NAV_INFO_vPhotoSetup(bIsPhoto);
    // Brings up the "retrieving" dialog at once; T_NAV_INFO_vFill takes it down at its end.
    s_Info.bRetrievingData = TRUE;
    if (bWasOpen) return;
  }
  // The cursor keys are left out of this mask because the next call registers them with settings
  // of their own.
  U_KEYBOARD_bRegisterKeys(M_NAV, KEY_MASK_ALL_BUT_POWER & ~KEY_MASK_CURSOR, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                           REGISTER_DIALOG_BOX);
  U_KEYBOARD_bRegisterKeys(M_NAV, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
  U_VIEW_bRegisterLayer(T_NAV_INFO_vRender, NAV_INFO_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_NAV_INFO_vReset(void) {
  {
    L_MUTEX_Hold hold(RES_NAV_INFO);
    // Lets the function be called on a closed window without unregistering keys and layer that are
    // not registered.
    if (!s_Info.bActive) return;
    // From here on a fill running in another task has its lines refused and stops at its next
    // check.
    s_Info.bActive = FALSE;
    T_NAV_INFO_vFreeMallocedLines();
    s_Info.nCount = 0;
    s_Info.nTop = 0;
    T_NAV_INFO_vDropGraph();
    T_NAV_INFO_vPhotoReset();
    s_Info.bRetrievingData = FALSE;
  }
  // This mask includes the cursor keys, so one call undoes both registrations of
  // T_NAV_INFO_vSetup.
  U_KEYBOARD_bUnregisterKeys(M_NAV, KEY_MASK_ALL_BUT_POWER);
  U_VIEW_bUnRegisterLayer(NAV_INFO_LAYER);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// ---- Keys ---------------------------------------------------------------------------------

BOOLEAN T_NAV_INFO_bHandleKeys(const void* pKey) {
  const auto* k = static_cast<const MSG_KEY_CHANGE*>(pKey);
  if (k == nullptr) return FALSE;
  S32 nDays = 0;
  {
    L_MUTEX_Hold hold(RES_NAV_INFO);
    if (!s_Info.bActive) return FALSE;
    if (k->key == KEY_MASK_EXIT || k->key == KEY_MASK_INFO) {
      T_NAV_INFO_vReset();
      vClick(true);
    } else if (k->key == KEY_MASK_CURSOR) {
      // The graph takes up part of the box, so fewer lines are visible and scrolling has to go
      // further to reach the end.
      const U32 visible = T_NAV_INFO_bGraphPresent() ? NAV_INFO_VISIBLE_LINES_GRAPH : NAV_INFO_VISIBLE_LINES;
      bool bTaken = false;
      switch (k->cursor) {
        case CURSOR_NORTH:
          if (s_Info.nTop > 0) {
            s_Info.nTop--;
            bTaken = true;
          }
          break;
        case CURSOR_SOUTH:
          // With 12 lines and 5 visible the top can go from 0 to 7; at 7 the last line is showing
          // and the key is refused.
          if (s_Info.nTop + visible < s_Info.nCount) {
            s_Info.nTop++;
            bTaken = true;
          }
          break;
        case CURSOR_EAST:
        case CURSOR_WEST:
          // The graph's day, moved once mutex 12 is released.
          bTaken = T_NAV_INFO_bGraphPresent() != FALSE;
          if (bTaken) nDays = k->cursor == CURSOR_EAST ? 1 : -1;
          break;
        default: break;
      }
      // A cursor key that moves nothing gives the bad click. A held key clicks only on its first
      // event, so repeated scrolling is silent.
      if (!bTaken)
        vClick(false);
      else if (k->count == 1)
        vClick(true);
    } else {
      // Other keys are reported as not taken, and the window does not change.
      return FALSE;
    }
  }
  if (nDays != 0) T_NAV_INFO_bStepGraphDay(nDays);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  return TRUE;
}

void T_NAV_INFO_vRedrawGraph(void) {
  // The flag is raised around the drawing so that the dialog shows meanwhile; without an open
  // window and a graph nothing is touched.
  if (!bOpen() || !T_NAV_INFO_bGraphPresent()) return;
  T_NAV_INFO_vSetRetrievingData(TRUE);
  T_NAV_INFO_bDrawGraph();
  T_NAV_INFO_vSetRetrievingData(FALSE);
}

void T_NAV_INFO_vSetRetrievingData(BOOLEAN bRetrieving) {
  {
    L_MUTEX_Hold hold(RES_NAV_INFO);
    s_Info.bRetrievingData = bRetrieving;
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// ---- Filling ------------------------------------------------------------------------------

void T_NAV_INFO_vGetWaypointInfo(WAYPOINT* pWaypoint) {
  if (pWaypoint == nullptr) return;
  const U32 nLang = u32Lang();
  char line[NAV_INFO_VESSEL_LINE];
  // One byte longer than the name field and zeroed, because a name that fills the field has no
  // terminator of its own.
  char name[WAYPOINT_NAME_SIZE + 1] = {};
  memcpy(name, pWaypoint->sName, WAYPOINT_NAME_SIZE);
  vLabelled(line, sizeof line, Waypoint_Title, nLang, name);
  if (!T_NAV_INFO_bAddLine(line, FALSE, 0)) return;
  // A depth of 0 stands for none and gives no line. Others are held in hundredths: 350 is
  // formatted as 3.5.
  if (pWaypoint->u16Depth != 0) {
    const UNIT_TYPE units = H_DATABASE_CurrentUnits(D_DEPTH);
    char depth[INFO_VALUE_TEXT_SIZE + 8] = {};
    T_INFO_vFormatDepth(pWaypoint->u16Depth * 0.01, units, depth, FALSE);
    const char* pcUnits = H_DATABASE_pcUnitsString(units, nLang);
    snprintf(line, sizeof line, "%s: %s %s", Info_Depth[nLang], depth, pcUnits != nullptr ? pcUnits : "");
    if (!T_NAV_INFO_bAddLine(line, FALSE, 1)) return;
  }
  char sTime[INFO_TIME_TEXT_SIZE] = {}, sDate[INFO_TIME_TEXT_SIZE] = {};
  T_INFO_vFormatTime((time_t)pWaypoint->u32DateTime, FALSE, TRUE, sTime, sDate, nullptr);
  snprintf(line, sizeof line, "%s: %s %s", Created[nLang], sTime, sDate);
  if (!T_NAV_INFO_bAddLine(line, FALSE, 1)) return;
  if (pWaypoint->u8Status == 2) T_NAV_INFO_bAddLine(Temporary[nLang], FALSE, 1);
}

void T_NAV_INFO_vFill(const POINT* pptMM, const POSITION* ppos) {
  // Each step below runs only while bGoOn holds, but a refused line does not return early: the end
  // of the function must be reached to clear the retrieving flag.
  if (pptMM == nullptr || ppos == nullptr || !bOpen()) return;
  U32 nLang = 0;
  NAV_FORMAT_ENUM eFormat = F_DD_MM_MMM;
  {
    L_MUTEX_Hold hold(RES_NAV_INFO);
    nLang = s_Info.nLang;
    eFormat = s_Info.ePosFormat;
  }
  char value[U_NAV_POSITION_TEXT_SIZE] = {};
  char line[NAV_INFO_VESSEL_LINE];
  // 1. The position.
  U_NAV_vFormatPosition(D_POSITION_LAT, ppos->lat, value, eFormat, nLang, IPS_SPACE);
  vLabelled(line, sizeof line, Latitude, nLang, value);
  bool bGoOn = T_NAV_INFO_bAddLine(line, FALSE, 0);
  if (bGoOn) {
    U_NAV_vFormatPosition(D_POSITION_LON, ppos->lon, value, eFormat, nLang, IPS_SPACE);
    vLabelled(line, sizeof line, Longitude, nLang, value);
    bGoOn = T_NAV_INFO_bAddLine(line, FALSE, 0);
  }
  // 2. Lake-chart texts at the offset point.
  if (bGoOn) {
    POINT at = *pptMM;
    S32 dx = 0, dy = 0;
    if (bChartOffset(&dx, &dy)) {
      // Added in 64 bits, so the sum itself cannot overflow. The shift is made on a copy; the
      // later steps get the caller's point and apply the offset themselves.
      at.x = (S32)((S64)at.x + dx);
      at.y = (S32)((S64)at.y + dy);
    }
    POSITION pos{};
    if (NV_bGood(nv_MeterToDegr(&at, &pos)) && U_CHART_GENERIC_bEnumChartInfoBegin(pos.lat, pos.lon)) {
      // A bound for an enumeration that never returns null: the window cannot hold more lines than
      // this anyway.
      for (int n = 0; n < (int)NAV_INFO_MAX_LINES + 1; n++) {
        const char* t = U_CHART_GENERIC_pcEnumChartInfoNext();
        if (t == nullptr) break;
        char text[NAV_INFO_LAKE_CHARS + 1] = {};
        snprintf(text, sizeof text, "%s", t);
        if (!T_NAV_INFO_bAddLine(text, FALSE, 0)) {
          bGoOn = false;
          break;
        }
      }
      // Reached after a refused line too, so each successful begin is matched by its end.
      U_CHART_GENERIC_pcEnumChartInfoEnd();
    }
  }
  const bool bCursor = bReadBool("ICAC");
  // 3. The waypoint under the cursor.
  if (bGoOn && bCursor) {
    U32 id = 0xFFFF;
    BOOLEAN valid = FALSE;
    // 0xFFFF means that no waypoint is under the cursor.
    if (H_DATABASE_bFetchU32(FCID("ICWP"), &id, &valid, nullptr) && valid && id != 0xFFFF) {
      // The window's mutex is taken inside this one when the lines are added. Code that holds the
      // window's mutex must therefore not wait for the navigation data, or the two tasks could
      // block each other.
      L_MUTEX_Hold hold(RES_NAV_DATA);
      WAYPOINT* w = T_NAV_pGetWaypoint(id);
      if (w != nullptr) {
        WAYPOINT copy = *w;
        T_NAV_INFO_vGetWaypointInfo(&copy);
      }
    }
    // The step above returns nothing, so the window itself is asked whether to go on.
    bGoOn = bOpen();
  }
  // With such a card open, steps 4 and 5 are left out.
  const bool bLakeCard = U_CHART_GENERIC_bIsChartCardOpen() != FALSE;
  // 4. The AIS vessel at the cursor: within the reach the chart's objects
  // are found in, so that a vessel some hundred metres off does not take
  // the window over from the buoy the cursor is on.
  if (bGoOn && bCursor && !bLakeCard) {
    POINT mm{};
    const double dReach = T_NAV_INFO_dCursorReachNM(*pptMM);
    // A reach of 0 means that no scale is known, and then no vessel is looked for.
    if (dReach > 0 && NV_bGood(nv_DegrToMeter(ppos, &mm))) {
      // Held over both the search and the filling, because pTarget refers to data this mutex
      // guards.
      L_MUTEX_Hold hold(RES_AIS_DATA);
      ais_DeviceInfo* pTarget = nullptr;
      if (T_NAV_bFindNearbyAisTarget(&mm, dReach, &pTarget) && pTarget != nullptr) T_NAV_INFO_vFillVessel(pTarget);
    }
    bGoOn = bOpen();
  }
  // 5. The chart objects.
  if (bGoOn && !bLakeCard) T_NAV_INFO_vAddChartInfo(*pptMM);
  // 6.
  vEndRetrieving();
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

POINT T_NAV_INFO_ptChartPoint(POINT ptMM) {
  S32 dx = 0, dy = 0;
  // 64-bit sums keep a point near the limits from overflowing when the offset is added.
  S64 x = ptMM.x, y = ptMM.y;
  if (bChartOffset(&dx, &dy)) {
    x += dx;
    y += dy;
  }
  // An easting past the date line comes in again from the other side: 20038400 becomes -20038200.
  // One turn is enough for a point on the map with a modest offset. Northings do not wrap and are
  // clamped.
  if (x > WORLD_HALF) x -= WORLD;
  if (x < -WORLD_HALF) x += WORLD;
  y = std::clamp<S64>(y, -NORTHING_LIMIT, NORTHING_LIMIT);
  return POINT{(S32)std::clamp<S64>(x, INT32_MIN, INT32_MAX), (S32)y};
}

double T_NAV_INFO_dReachOfRange(double dRangeNM) { return dRangeNM * SEARCH_RANGE_FACTOR; }

double T_NAV_INFO_dReachOfScale(S32 s32PixelsPerMMM) {
  if (s32PixelsPerMMM <= 0) return 0.0;
  // 1048576 divided by the scale is metres per pixel, and 1852 metres make a nautical mile. At a
  // scale of 65536 a pixel is 16 metres, so 10 pixels would reach 160 metres, about 0.086 NM.
  return NAV_INFO_REACH_PIXELS * (1048576.0 / s32PixelsPerMMM) / 1852.0;
}

double T_NAV_INFO_dCursorReachNM(POINT ptMM) {
  // The chart-info task's own (a map context is too large for its stack).
  static MAPCONTEXT2 s_reachMap;
  RESOURCECONTEXT2* pRes = nullptr;
  POINT at = T_NAV_INFO_ptChartPoint(ptMM);
  // The chart's own range comes first, as it gives the same radius T_NAV_INFO_vAddChartInfo
  // searches with. The published scale "ICPM" is used only without it, and 0 tells the caller that
  // neither is known.
  if (T_CHART_bGetCurrentMapContext(CHART_FILETYPE_NV2, &at, &s_reachMap, &pRes) &&
      s_reachMap.sMapView.fRange > 0)
    return T_NAV_INFO_dReachOfRange(s_reachMap.sMapView.fRange);
  S32 s32Ppm = 0;
  BOOLEAN bValid = FALSE;
  if (H_DATABASE_bFetchS32(FCID("ICPM"), &s32Ppm, &bValid, nullptr) && bValid) return T_NAV_INFO_dReachOfScale(s32Ppm);
  return 0.0;
}

void T_NAV_INFO_vAddChartInfo(POINT ptMM) {
  const POINT pt = T_NAV_INFO_ptChartPoint(ptMM);
  // Static: a card taken out mid-search jumps back over this frame.
  static MAPCONTEXT2 s_map;
  static RESOURCECONTEXT2* s_pRes;
  POINT at = pt;
  s_pRes = nullptr;
  if (!T_CHART_bGetCurrentMapContext(CHART_FILETYPE_NV2, &at, &s_map, &s_pRes)) return;
  const U32 nLang = u32Lang();

  jmp_buf* pJump = U_CHART_CACHE_pJumpBuffer();
  static jmp_buf s_saved;
  // Kept so that this function's read point lasts only as long as the search: it is restored after
  // a failed read and again at the end.
  memcpy(s_saved, *pJump, sizeof s_saved);
  if (setjmp(*pJump) != 0) {
    memcpy(*pJump, s_saved, sizeof s_saved);
    log_me("chart info: chart read failed, no chart objects listed");
    return;
  }
  const double radius = T_NAV_INFO_dReachOfRange(s_map.sMapView.fRange);
  RESOURCECONTEXT2* pGuide = nullptr;
  RESOURCECONTEXT2* pPhoto = nullptr;
  if (T_CHART_bChartsAreLoaded()) {
    const S32 id = s_map.sMapHeader.iChartDeviceId;
    // The guide and photo contexts are optional; when one cannot be had, null is passed on and the
    // objects are still described.
    if (!T_CHART_bGetResourceContext(&pGuide, U_CHART_CACHE_s32GetPSGChartId(id))) pGuide = nullptr;
    if (!T_CHART_bGetResourceContext(&pPhoto, U_CHART_CACHE_s32GetPPChartId(id))) pPhoto = nullptr;
  }
  const UNIT_TYPE depth = H_DATABASE_CurrentUnits(D_DEPTH);
  // Feet and fathoms have engine units of their own; any other setting is described in metres.
  const PL_DEPTHUNIT eUnit = depth == U_FEET ? PL_FEET : depth == U_FATHOMS ? PL_FATHOMS : PL_METERS;
  static const char* const kKitLanguage[] = {"EN", "FR", "ES", "DE", "IT"};
  const SINT nKit = T_NAV_INFO_nKitLanguage(nLang);
  // The engine is set up for five languages here. German gives index 3 and "DE"; Danish gives 5,
  // outside the table, and is described in English.
  xp_Init(kKitLanguage[nKit >= 0 && nKit <= 4 ? nKit : 0], s_pRes, pGuide, pPhoto, eUnit);

  T_NAV_INFO_vSearchChart(&s_map, s_pRes, pt, radius, nLang);
  if (bOpen()) T_NAV_INFO_vAddSites(pt, radius);
  memcpy(*pJump, s_saved, sizeof s_saved);
}

void T_NAV_INFO_vSearchChart(MAPCONTEXT2* pMap, RESOURCECONTEXT2*, POINT ptMM, double dRadius, U32 nLang) {
  static SEARCHCONTEXT2 s_search;
  // Points are searched first, then areas, then lines. Each pass is turned into window lines
  // before the next resets the list, so buoys and lights stand above the areas around them.
  for (int pass = 0; pass < 3; pass++) {
    xp_reset_objectinfo_list(&s_ObjectListContext);
    memset(&s_search, 0, sizeof s_search);
    s_search.sCriteria.usVALFLAG = 2;
    // The fields are named for degrees but are given Mercator metres, northing first.
    s_search.sCriteria.lLatitudeCoordinates = (SLONG)ptMM.y;
    s_search.sCriteria.lLongitudeCoordinates = (SLONG)ptMM.x;
    s_search.sCriteria.fMaxDistance = pass == 2 ? LINE_SEARCH_PIXELS : dRadius;
    // The search leaves each feature where the descriptions load it from.
    FEATURECONTEXT2& f = s_ObjectListContext.sFeatureCtx;
    memset(&f, 0, sizeof f);
    // The first call starts a search and the later ones continue it from the state in s_search,
    // which must not be cleared within a pass.
    for (SINT bNew = 1;; bNew = 0) {
      ERRORCODE e;
      if (pass == 0)
        e = ch2_FindPoint(pMap, 0, &f, &s_search, bNew, 1, 1);
      else if (pass == 1)
        e = ch2_FindArea(pMap, 0, &f, &s_search, bNew, 1, 1, 0);
      else
        e = ch2_FindLine(pMap, 0, &f, &s_search, bNew, 1, 1, 0);
      // The end of the matches, a search error and a closed window all end the pass; what was
      // gathered up to then is still described.
      if (e != ERR_SUCCESS || !bOpen()) break;
      const U8 code = f.sFeatureRecordInfo.ucS57Type;
      if (pass == 0 && (code == CLASS_SOUNDG || code == CLASS_annota)) continue;
      if (pass == 1 && code == CLASS_M_COVR) continue;
      // The last argument gives the kind of feature: 1 for a point, 3 for an area, 2 for a line.
      // It has to agree with the search that found it.
      xp_load_object_info(pMap, &s_ObjectListContext, pass == 0 ? 1 : pass == 1 ? 3 : 2);
    }
    vDescribeObjects(nLang);
    T_NAV_INFO_vConvertObjectList(&s_ObjectList);
    if (!bOpen()) break;
  }
}

void T_NAV_INFO_vConvertObjectList(const NAV_INFO_OBJECT_LIST* pList) {
  if (pList == nullptr) return;
  // A copy of the first land area's text, needed to find its line again. It lasts for one call, so
  // land from one pass is not matched with a lake from another.
  char* pcLand = nullptr;
  const S32 n = std::clamp<S32>(pList->iMaxLines, 0, (S32)NAV_INFO_MAX_OBJECTS);
  for (S32 i = 0; i < n && bOpen(); i++) {
    const NAV_INFO_OBJECT& o = pList->sObjDescr[i];
    char text[NAV_INFO_OBJECT_TEXT];
    snprintf(text, sizeof text, "%s", o.acText);
    if (text[0] == '\0') continue;
    if (o.uiObjCode == CLASS_LNDARE && pcLand == nullptr) {
      pcLand = pcCopy(text, strlen(text));
      if (!T_NAV_INFO_bAddLine(text, FALSE, 0)) break;
      continue;
    }
    // A lake listed after the land around it takes over the land's line, so the window names the
    // water and not both. A lake with no land before it is added as an ordinary line.
    if (o.uiObjCode == CLASS_LAKARE && pcLand != nullptr) {
      if (!T_NAV_INFO_bReplaceLine(pcLand, text, FALSE)) break;
      continue;
    }
    {
      // The same description often comes from several features, and it is listed once.
      L_MUTEX_Hold hold(RES_NAV_INFO);
      if (T_NAV_INFO_bLineExists(text, 0)) continue;
    }
    if (!T_NAV_INFO_bAddLine(text, FALSE, 0)) break;
  }
  // The loop is left by break, not return, so that this copy is freed on every way out.
  if (pcLand != nullptr) H_MEMORY_vFree(pcLand);
}

// ---- Drawing ------------------------------------------------------------------------------

void T_NAV_INFO_vRender(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  if (pBitmap == nullptr) return;
  // Held for the whole drawing: another task may close the window at any time, which frees the
  // lines being drawn.
  L_MUTEX_Hold hold(RES_NAV_INFO);
  if (!s_Info.bActive) return;
  COLOR* c = gCOLOR_pcolColorTable;
  if (T_NAV_INFO_bPhotoActive()) {
    T_NAV_INFO_vRenderPhoto(pBitmap);
  } else {
    T_NAV_vDrawTitleBox(pBitmap, s_Info.psTitle != nullptr ? s_Info.psTitle : Chart_Info, s_Info.nLang);
    const bool g = T_NAV_INFO_bGraphPresent() != FALSE;
    if (g) T_NAV_INFO_vRenderGraph(pBitmap);
    // Both boxes end at the same upper edge, 282 + 127 = 186 + 223 = 409; the graph only raises
    // the lower one. That is why the text can start at the same height in both cases.
    const S32 y0 = g ? 282 : 186, h0 = g ? 127 : 223;
    POINT p = {215, y0};
    // Four boxes one inside the other, each moved in by one pixel and so two pixels smaller both
    // ways, build the border and the filled ground.
    G_BOX_vDrawRounded(pBitmap, c[128], &p, 370, (U32)h0, 4);
    p = {216, y0 + 1};
    G_BOX_vDrawRounded(pBitmap, c[131], &p, 368, (U32)(h0 - 2), 4);
    p = {217, y0 + 2};
    G_BOX_vDrawRounded(pBitmap, c[131], &p, 366, (U32)(h0 - 4), 2);
    p = {218, y0 + 3};
    G_BOX_vDrawRoundedFilled(pBitmap, c[129], &p, 364, (U32)(h0 - 6), 2);
    const U32 visible = g ? NAV_INFO_VISIBLE_LINES_GRAPH : NAV_INFO_VISIBLE_LINES;
    POINT tab = {583, y0 + 1};
    // The two flags tell whether there are lines above and below the visible part, by the same
    // tests the cursor keys use.
    T_NAV_vDrawScrollTab(pBitmap, &tab, s_Info.nTop != 0 ? TRUE : FALSE,
                         s_Info.nTop + visible < s_Info.nCount ? TRUE : FALSE);
    for (U32 i = 0; i < visible && s_Info.nTop + i < s_Info.nCount; i++) {
      const U32 n = s_Info.nTop + i;
      if (s_Info.sLine[n] == nullptr) continue;
      // Heights count upward, so each line is 24 pixels lower than the one before: the first at
      // 385, the second at 361.
      POINT at = {(S32)(222 + NAV_INFO_INDENT_PIXELS * s_Info.nIndent[n]), (S32)(385 - 24 * i)};
      G_STRING_vPut(pBitmap, c[131], &at, pInfoFont(), reinterpret_cast<const BYTE*>(s_Info.sLine[n]));
    }
  }
  // Drawn last, so the dialog lies over the photo as well as over the list.
  if (s_Info.bRetrievingData) {
    const char* t = Retrieving_Data[s_Info.nLang];
    const U32 w = std::min<U32>(G_STRING_u32GetWidth(pInfoFont(), t) + 28, 533);
    U_DIALOG_vDrawDialog(pBitmap, t, pInfoFont(), 2, (U16)w, nullptr, nullptr, JUSTIFICATION_CENTER,
                         JUSTIFICATION_CENTER);
  }
}

// ---- Texts --------------------------------------------------------------------------------

void T_NAV_INFO_vCardTextToFontSet(char* pcText, U32 nLang) {
  if (pcText == nullptr) return;
  const bool cyrillic = nLang < (U32)NUM_LANGUAGES && g_eFontSet[nLang] == FONT_SET_2;
  const U8* map = cyrillic ? kToCyrillicSet : kToLatinSet;
  // Each byte becomes exactly one byte, so the text is changed in place and keeps its length. The
  // cast to U8 keeps characters above 127 from becoming negative indexes. Convert a text only
  // once: the result is in font codes, which the map would read wrongly.
  for (char* p = pcText; *p != '\0'; p++) *p = (char)map[(U8)*p];
}

void T_NAV_INFO_vDescriptionToFontSet(char* pcText, size_t uSize, U32 nLang) {
  if (pcText == nullptr || uSize == 0) return;
  pcText[uSize - 1] = '\0';
  // The engine's German topmark shapes follow their semicolon without a
  // blank (";Spitzform"), where the other languages have one ("; shape:"):
  // as a comma it reads as two words run together.
  std::string s;
  s.reserve(uSize);
  for (const char* p = pcText; *p != '\0'; p++) {
    s += *p;
    // This has to happen before the conversion below, which turns the semicolon into a comma and
    // would leave nothing to look for.
    if (*p == ';' && p[1] != ' ' && p[1] != '\0') s += ' ';
  }
  // The added blanks can make the text longer than its buffer, so it is built aside and cut to
  // uSize on the way back.
  std::snprintf(pcText, uSize, "%s", s.c_str());
  T_NAV_INFO_vCardTextToFontSet(pcText, nLang);
}

SINT T_NAV_INFO_nKitLanguage(U32 nLang) {
  // 0 to 4 follow the order of the language table in T_NAV_INFO_vAddChartInfo. Higher numbers have
  // no entry there and end up with the first, as do languages not listed here.
  switch (nLang) {
    case LANGUAGE_DANISH: return 5;
    case LANGUAGE_DUTCH: return 6;
    case LANGUAGE_FINNISH: return 8;
    case LANGUAGE_FRENCH: return 1;
    case LANGUAGE_GERMAN: return 3;
    case LANGUAGE_GREEK: return 10;
    case LANGUAGE_ITALIAN: return 4;
    case LANGUAGE_NORWEGIAN: return 7;
    case LANGUAGE_SPANISH: return 2;
    case LANGUAGE_SWEDISH: return 9;
    default: return 0;
  }
}

const CHART_INFO_WINDOW* T_NAV_INFO_pWindow(void) { return &kWindow; }

BOOLEAN T_NAV_INFO_bActive(void) { return bOpen(); }

BOOLEAN T_NAV_INFO_bRetrievingData(void) {
  L_MUTEX_Hold hold(RES_NAV_INFO);
  return s_Info.bRetrievingData;
}

U32 T_NAV_INFO_u32Count(void) {
  L_MUTEX_Hold hold(RES_NAV_INFO);
  return s_Info.nCount;
}

U32 T_NAV_INFO_u32Top(void) {
  L_MUTEX_Hold hold(RES_NAV_INFO);
  return s_Info.nTop;
}

const char* T_NAV_INFO_pcLine(U32 i, U32* pnIndent) {
  // The line returned still belongs to the window: callers must not free it, and it lasts only
  // until the line is replaced or the window is closed or set up again.
  L_MUTEX_Hold hold(RES_NAV_INFO);
  if (i >= s_Info.nCount) return nullptr;
  if (pnIndent != nullptr) *pnIndent = s_Info.nIndent[i];
  return s_Info.sLine[i];
}

LANG_TEXT T_NAV_INFO_pTitle(void) {
  L_MUTEX_Hold hold(RES_NAV_INFO);
  return s_Info.psTitle;
}

U32 T_NAV_INFO_u32Language(void) { return u32Lang(); }

NAV_FORMAT_ENUM T_NAV_INFO_ePositionFormat(void) {
  L_MUTEX_Hold hold(RES_NAV_INFO);
  return s_Info.ePosFormat;
}

void T_NAV_INFO_vSetTitle(LANG_TEXT pTitle) {
  L_MUTEX_Hold hold(RES_NAV_INFO);
  // Only the pointer is kept, so the title table must outlive the window. Null makes
  // T_NAV_INFO_vRender fall back to Chart_Info, which each setup also restores.
  s_Info.psTitle = pTitle;
}
