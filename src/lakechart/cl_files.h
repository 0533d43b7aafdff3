// The lake chart set's opening files: setup.bin, the grid definitions, the
// tuning file "VDParm.txt", the depth-symbol tables and the lake list text.
//
// A chart set is the folder "Tarnwright/" of a card path. The library
// keeps one set open at a time: the values below are library-wide and
// belong to the set `TARQToVDInit` opened last (the tuning values and the
// symbol table stay from the last set that supplied them). Every file is
// read little-endian, field by field.
#pragma once

#include <stddef.h>

#include "kernel/l_types.h"
#include "lakechart/cl_malloc.h"

// The chart folder path (card path + "Tarnwright/") and file paths.
constexpr int CL_FOLDER_BYTES = 128;
constexpr int CL_PATH_BYTES = 256;
constexpr const char* CL_SET_FOLDER = "Tarnwright/";

// Grid levels (zoom levels), coarsest first.
constexpr int CL_MAX_GRIDS = 18;
struct GridDefinition {
  S32 id;          // in file names, as a decimal number
  S32 minX, minY;  // UTM metres of the set's zone
  S32 maxX, maxY;
  S32 tileWidth, tileHeight;  // metres
  S32 cols, rows;             // tiles
  double mpp;                 // metres per pixel of the level's tiles
};
constexpr size_t CL_GRID_RECORD_BYTES = 44;

// The two markers the trailer words of grddef.bin are compared with: the
// set's depths are metric (quarter metres), and the set offers contour
// following. The second is a constant of this program's chart format.
constexpr U32 CL_METRIC_MARKER = 0x7F73E4C3u;
constexpr U32 CL_FTC_MARKER = 0x43544346u;  // "FCTC" in file byte order

extern GridDefinition GridDefs[CL_MAX_GRIDS];
extern int GridDefsValid[CL_MAX_GRIDS];
extern int NumGridDefs;
extern char TARQPath[CL_FOLDER_BYTES];
extern char MapPrefix[3];
extern char LastSubFileLetter;
extern int UTMZone;
extern int MaxDepthLayer;
extern int UtmHemisphere;
extern int isMetricEncoded;
extern int isFTCChip;
// Counts the openings and closings of sets: what was loaded of a set
// (sub-file bounds, the current grid) is stale when it changed.
extern U32 g_u32SetGeneration;
// World coordinates of a grid stay within this many metres, so that they
// hold in 1/64 metre in 32 bits.
constexpr S32 CL_WORLD_LIMIT = 1 << 24;

// Tuning values of "VDParm.txt"; colours as a colour value (red in the low
// byte, then green, then blue).
struct VDTuning {
  int nDbug, nReadBuf, nImageBuf, nSDF, nDDF;
  int nChartTS, nCityTS, nLakeTS;
  U32 u32ChartTC, u32CityTC, u32LakeTC;
  U32 u32HDC, u32DOC, u32SRC, u32XFC;
  int nMXCOS, nMXCTS, nMNLTS, nMNCTYTS, nMXCTLS, nMXCTTS;
};
extern VDTuning g_Tuning;
constexpr U32 ClRgb(int r, int g, int b) { return (U32)(r & 255) | ((U32)(g & 255) << 8) | ((U32)(b & 255) << 16); }
void ClDefaultTuning(void);

// Depth ranges of the depth symbols: (shallow, deep) feet by symbol number;
// a deep depth of 0 marks a single depth (a contour value).
constexpr int CL_MAX_SYMBOLS = 4096;
constexpr int CL_MAX_SYMBOLS_SHORT = 2500;
extern S16 SymDepths[CL_MAX_SYMBOLS][2];
extern int SymFirst, SymCount;
// The pair of a symbol; false outside the table.
bool ClSymbolDepths(int nSymbol, int* pnShallow, int* pnDeep);

// Opens the set of the chart folder (ending in "/"): the zone, or 0 when
// setup.bin or grddef.bin is missing or refused.
int TARQToVDInit(const char* pcFolder);
// The card name of setup.bin in the chart folder; false when missing.
CL_BOOL TARQGetCardName(const char* pcFolder, char* pcDst, int nLen);
void TARQSelectMap(const char* pcPrefix);
// Frees the read cache and the image tile buffer.
void TARQToVDClose(void);
int TarqVd_lGetUtmZoneHemisphere(void);
CL_BOOL LoadVDParms(const char* pcFolder);
CL_BOOL LoadVDSymList(const char* pcFolder);

// The image tile buffer of "IMAGEBUF=" entries: allocated at opening,
// only ever marked empty.
constexpr U32 CL_IMAGE_TILE_ENTRY_BYTES = 67756;
void ClMarkImageTilesEmpty(void);
int ClImageTileEntries(void);

// One record of lakelist.txt; the texts point into the file text.
struct LakeListRecord {
  const char* pcName;
  const char* pcCounty;
  double dLat, dLon;
  int nWidth, nHeight, nAcres;
  int bHiDef;
};
// Parses the lake list text in place (title case, fields cut at tabs):
// the records of its lines after the header, at most nMax; a line whose
// numbers do not parse is left out with a log line.
int ClLakeListParse(char* pcText, size_t uLength, LakeListRecord* pRecords, int nMax);
// The number of record lines of a text (lines less the header).
int ClLakeListLines(const char* pcText, size_t uLength);
