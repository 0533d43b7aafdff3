// The cursor information window: the scrolling list of what lies under the
// chart cursor (its position, lake-chart texts, the waypoint there, the AIS
// vessel near it and the chart objects found near it).
//
// The chart-info task opens and fills it (T_NAV_INFO_pWindow is the set of
// operations that task calls), the view task draws it as layer 291 and the
// navigation task hands it every key first (T_NAV_INFO_bHandleKeys and
// T_NAV_INFO_vReset are declared with the readout boxes in t_nav_ibrf.h).
// Mutex 12 guards the window; no chart is read while it is held.
#pragma once

#include <stddef.h>

#include "ais/ais.h"
#include "chart/t_chart_info.h"
#include "chartkit/ch2_text.h"
#include "common/datadict.h"
#include "graphics/g_bitmap.h"
#include "graphics/u_view.h"
#include "nav/u_nav.h"
#include "navdata/t_nav_data.h"

constexpr U32 NAV_INFO_MAX_LINES = 286;
// An unwrapped line is kept in a block of 46 bytes, at most 42 characters.
constexpr U32 NAV_INFO_LINE_BLOCK = 46;
constexpr U32 NAV_INFO_LINE_CHARS = 42;
// Lake-chart texts keep at most 43 characters.
constexpr U32 NAV_INFO_LAKE_CHARS = 43;
// The text area: 356 pixels at indent 0, 20 pixels less a level.
constexpr U32 NAV_INFO_TEXT_WIDTH = 356;
constexpr U32 NAV_INFO_INDENT_PIXELS = 20;
constexpr U32 NAV_INFO_VISIBLE_LINES = 9;
constexpr U32 NAV_INFO_VISIBLE_LINES_GRAPH = 5;
// Chart objects gathered by one search, each one line.
constexpr U32 NAV_INFO_MAX_OBJECTS = 100;
constexpr U32 NAV_INFO_OBJECT_TEXT = 1024;
// The reach of INFO at the cursor without a chart there, in pixels of the
// chart view (what the chart's range gives at any scale: 0.0390625 of the
// 262 pixels its range spans).
constexpr double NAV_INFO_REACH_PIXELS = 10.24;
// A vessel line is built in this many bytes.
constexpr U32 NAV_INFO_VESSEL_LINE = 184;

// Texts the window's lines share.
extern const char* const Latitude[NUM_LANGUAGES];
extern const char* const Longitude[NUM_LANGUAGES];
extern const char* const Retrieving_Data[NUM_LANGUAGES];
extern const char* const Temporary[NUM_LANGUAGES];
extern const char* const Target_Info[NUM_LANGUAGES];

// Opens the window (closed -> open, retrieving); bIsChart is not used.
void T_NAV_INFO_vSetup(BOOLEAN bIsPhoto, BOOLEAN bIsChart);
// Fills the lines of the cursor point (chart metres and degrees).
void T_NAV_INFO_vFill(const POINT* pptMM, const POSITION* ppos);
// The chart-object lines of a point in chart metres (the chart offset
// "SCON"/"SCOT" is applied here).
void T_NAV_INFO_vAddChartInfo(POINT ptMM);
// The reach of INFO at the cursor, in nautical miles: the chart's point
// objects and the AIS vessel described are those within it. At a point the
// chart covers, its map view's range (nautical miles) x 0.0390625, some ten
// pixels at the view's scale; elsewhere those pixels at the chart view's
// scale ("ICPM", pixels per Mercator metre x 2^20); 0 when neither is known
// (no vessel is then described). Runs on the chart-info task.
double T_NAV_INFO_dCursorReachNM(POINT ptMM);
double T_NAV_INFO_dReachOfRange(double dRangeNM);
double T_NAV_INFO_dReachOfScale(S32 s32PixelsPerMMM);
// The three searches (points within dRadius nautical miles, areas at the
// point, lines within 10 pixels) of a map context set up at the point, each
// search's objects described and turned into lines. The caller has armed
// its chart read point and initialised the descriptions (xp_Init), whose
// text contexts give the names; pRes is not read.
void T_NAV_INFO_vSearchChart(MAPCONTEXT2* pMap, RESOURCECONTEXT2* pRes, POINT ptMM, double dRadius, U32 nLang);
// The point the chart is searched at: moved by the chart offset when both
// its items are valid, the easting wrapped round the world, the northing
// clamped to the Mercator limit.
POINT T_NAV_INFO_ptChartPoint(POINT ptMM);
// Appends a line, word-wrapped to the text area: FALSE only when the window
// is closed or full. With bMalloced the text (from H_MEMORY_pvMalloc) is
// the window's, freed at once when refused.
BOOLEAN T_NAV_INFO_bAddLine(const char* sLine, BOOLEAN bMalloced, S32 nIndent);
// The word wrap of bAddLine: where the line that begins at text[start]
// ends (text[start..len) being what is left), at indent level nIndent; a
// wrapped text goes on at the next level.
size_t T_NAV_INFO_nLineEnd(const char* pcText, size_t start, size_t len, U32 nIndent);
// TRUE when the text is held already, also when stored wrapped over lines.
BOOLEAN T_NAV_INFO_bLineExists(const char* sLine, S32 nIndent);
// The first line equal to sOldLine takes sNewLine (at most 42 characters).
BOOLEAN T_NAV_INFO_bReplaceLine(const char* sOldLine, const char* sNewLine, BOOLEAN bMalloced);
void T_NAV_INFO_vFreeMallocedLines(void);
// The cursor waypoint's lines, read under mutex 9.
void T_NAV_INFO_vGetWaypointInfo(WAYPOINT* pWaypoint);
// The layer's draw function.
void T_NAV_INFO_vRender(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
// The graph redraw on a palette change.
void T_NAV_INFO_vRedrawGraph(void);
// Shows or clears the "Retrieving Data" box.
void T_NAV_INFO_vSetRetrievingData(BOOLEAN bRetrieving);
// The AIS vessel's lines; called with mutex 68 held.
void T_NAV_INFO_vFillVessel(ais_DeviceInfo* pAisInfo);
// The window's title ("Chart Info", or "Target Information" for a vessel).
void T_NAV_INFO_vSetTitle(LANG_TEXT pTitle);

// One chart object found by a search: its class and its text.
typedef struct {
  U16 uiObjCode;
  char acText[NAV_INFO_OBJECT_TEXT];
} NAV_INFO_OBJECT;
typedef struct {
  S32 iMaxLines;
  NAV_INFO_OBJECT sObjDescr[NAV_INFO_MAX_OBJECTS];
} NAV_INFO_OBJECT_LIST;
// Turns the objects of one search into lines: the first land area names the
// place, a lake in it replaces that line, repeats are left out.
void T_NAV_INFO_vConvertObjectList(const NAV_INFO_OBJECT_LIST* pList);

// A card text (ISO 8859-1 or Windows-1252) in the byte code of the font set
// of language nLang, in place: the degree sign becomes the set's, a letter
// the set lacks its base letter, the semicolon a comma, anything else the
// set cannot show '?'.
void T_NAV_INFO_vCardTextToFontSet(char* pcText, U32 nLang);
// An object description of the chart engine (uSize bytes of room) as the
// window shows it: a semicolon is a comma followed by a blank, whether or
// not the engine's phrase had one ("Toppzeichen;Kugelform" reads
// "Toppzeichen, Kugelform"); then in the font set as a card text. A text
// the blanks make too long loses its end.
void T_NAV_INFO_vDescriptionToFontSet(char* pcText, size_t uSize, U32 nLang);
// The language code of the object descriptions for a unit language.
SINT T_NAV_INFO_nKitLanguage(U32 nLang);

// The operations the chart-info task calls.
const CHART_INFO_WINDOW* T_NAV_INFO_pWindow(void);

// The window's state, for tests.
BOOLEAN T_NAV_INFO_bActive(void);
BOOLEAN T_NAV_INFO_bRetrievingData(void);
U32 T_NAV_INFO_u32Count(void);
U32 T_NAV_INFO_u32Top(void);
// Line i's text (null beyond the count) and indent.
const char* T_NAV_INFO_pcLine(U32 i, U32* pnIndent);
LANG_TEXT T_NAV_INFO_pTitle(void);
// The language and position format the window was opened with.
U32 T_NAV_INFO_u32Language(void);
NAV_FORMAT_ENUM T_NAV_INFO_ePositionFormat(void);
