// Chart texts, names, points and objects of a lake chart set: the
// cell-indexed container every one of their files uses, the name and point
// records, the enumerations of what lies in a box around a point, the
// object-text query of the cursor (the depth there, then the nearby aids),
// the depth under a point and the names of object types ("objlst.txt").
//
// Container: the last 20 bytes are {grid number, n entries a block, index
// levels, first block offset, unused}; blocks of n + 1 pairs {key, offset}
// in ascending key; chunks {key, length, bytes}. Keys are the cell ids of
// the trailer's grid (row x columns + column), or object ids in text.bin.
// Outside input: blocks of more than 64 entries, offsets and chunk lengths
// outside the file, record counts that do not divide, names longer than 68
// characters, short texts without an end within 64 and long texts above
// 1023 characters are refused or cut with a log line.
#pragma once

#include <stdio.h>

#include "kernel/l_types.h"
#include "lakechart/cl_chart.h"
#include "lakechart/cl_tiles.h"
#include "lakechart/cl_types.h"

// ---- The container -------------------------------------------------------------------
constexpr int CL_CONTAINER_TRAILER = 20;
constexpr int CL_CONTAINER_MAX_N = 64;
struct ClContainer {
  FILE* f;
  long lLength;
  S32 grid, n, levels, first;
};
// Opens a container file and reads its trailer; false (closed) when the
// file is missing or the trailer does not hold.
bool ClContainerOpen(const char* pcPath, ClContainer* c);
void ClContainerClose(ClContainer* c);
// The chunk of a key: its data's offset and length; false when absent.
bool ClContainerFind(ClContainer* c, S32 nKey, long* plData, S32* pnLength);
// Reads bytes of the file; false when they do not lie inside it.
bool ClContainerRead(ClContainer* c, long lOffset, void* p, size_t n);

// ---- Records -------------------------------------------------------------------------
constexpr int CL_NAME_RECORD = 84;
constexpr int CL_POINT_RECORD = 76;
constexpr int CL_NAME_TEXT = 68;
constexpr int CL_POINT_TEXT = 64;
constexpr int CL_LONG_TEXT = 1023;
constexpr int CL_KIND_AID = 3;       // a point without text
constexpr int CL_KIND_LABELLED = 4;  // a point with text, or flag 1
constexpr int CL_KIND_CITY = 11;
constexpr int CL_KIND_LAKE = 12;
constexpr int CL_KIND_SHIELD = 13;

struct NameRec {
  S32 population;
  S32 type;  // 1 city, 2 lake
  S32 x, y;  // 0..10000 in the cell
  S32 level;
  S32 length;
  char text[CL_NAME_TEXT + 1];
};
struct PointRec {
  S32 id;
  S32 code;  // the type code (a shield's, its negation in the file)
  S32 flag;
  S32 x, y;
  S32 kind;
  char text[CL_POINT_TEXT + 1];
};
// Decodes one raw record; false (a log line) when its position lies
// outside its cell.
bool DecodeNameRec(const U8* p, NameRec* r);
bool DecodePointRec(const U8* p, PointRec* r);

// What an enumeration returns (library heap, the caller frees it).
struct ChartObjectRec {
  int kind;
  int code;
  int population;
  int level;
  int x, y;  // UTM metres
  int unused[2];
  int textLength;
  char text[1];  // textLength characters and a NUL
};

struct ObjectEnum {
  S32 cx, cy;
  ClContainer c;
  MnMxL box;
  CL_POINT cursor;
  int grid;
  int kind;
  int cell;  // -1 exhausted
  U8* pRecords;
  int nRecords, nNext, nReturned;
  MnMxL cellBounds;
};

// Names: at least this population, at most this many a cell (the label
// placement sets them).
extern int MinPopulation;
extern int MaxNamesPerTile;
// Long texts of text.bin are read for points without a short text.
extern int WantExtendedText;

int TARQBeginEnumObjects(int x, int y, double dRadius, double dResolution, int nKind, ObjectEnum** ppOut);
int TARQEnumNextObject(ObjectEnum* e, ChartObjectRec** ppOut);
int TARQEnumNextName(ObjectEnum* e, ChartObjectRec** ppOut);
void TARQEndEnumObjects(ObjectEnum* e);
// The text of a point: its short text, or its long text of text.bin;
// *ppOut a heap copy (the caller frees it); the length, 0 none. A null
// point closes the cached text.bin.
int GetObjectText(const PointRec* p, char** ppOut);
// The name of a type code in objlst.txt into dst (at most nSize - 1
// characters, cut with a log line); 0, dst untouched, when the file or the
// code is missing.
int TARQGetObjectNameFromID(int nCode, char* pcDst, int nSize);
int TARQGetNavaidData(const ChartObjectRec* r, int* px, int* py, int* pnCode);
int TARQGetChartText(const ChartObjectRec* r, int nKind, int* px, int* py, char* pcDst, int nMax);
int TARQGetHighwayShieldData(void);

// ---- The object-text query -----------------------------------------------------------
struct ObjectTextEnum {
  S32 x, y;
  double dRadius;      // metres
  double dResolution;  // metres per pixel
  int nRadiusPx;
  int grid;
  S32 hitX, hitY;  // UTM of a line hit
  int tileId;
  CL_POINT pixel;
  int depthKind;  // 1 a line, 2 an area, 0 none
  U8 colour[4];
  int bFirst;
  int phase;  // 0 first, 1 names, 2 points, 3 done
  ObjectEnum* pEnum;
};
int TARQBeginEnumObjectsText(int x, int y, double dRadius, double dResolution, ObjectTextEnum** ppOut);
// The next text (at most nMax characters and a NUL); 1 while texts come.
int TARQEnumNextObjectText(ObjectTextEnum* s, char* pcText, int nMax);
void TARQEndEnumObjectsText(ObjectTextEnum* s);

// The depth under a UTM point (feet, or quarter metres in a metric set);
// 0 when none is found.
double GetDepthAtPoint(const DPOINT* p);
// The pixel size near a target (metres) by the grids' metres per pixel:
// the pick rule of contour following.
double ClPickPixelSize(double dTarget, int* pnGrid);
