// The kit's fill patterns and icon tables, and their installation into the
// raster library's slots at start-up.
//
// The pictures are drawn at build time by tools/pltgen from the shape
// descriptions in tools/pltgen/shapes.txt. Patterns are 1-bit rows, most
// significant bit left, rows padded to whole bytes, top row first. Icons
// are 4-bit pictures, rows padded to 4 bytes, the bottom row first (the
// icon printer's order); index 7 is their transparent background. Each
// icon table has a pivot table: per icon the x and y offset of its anchor
// from its bottom-left pixel.
#pragma once

#include "chartkit/gr_context.h"

// Bitmap slots of the icon tables.
constexpr SINT PLT_SLOT_NAVAIDS = 53;
constexpr SINT PLT_SLOT_POINT = 55;
constexpr SINT PLT_SLOT_SMALL_WRO = 56;
constexpr SINT PLT_SLOT_LIGHTS = 57;
constexpr SINT PLT_SLOT_WRO = 58;
constexpr SINT PLT_SLOT_TRACK_ROUTE = 59;
constexpr SINT PLT_SLOT_SM_NAVAIDS = 60;
constexpr SINT PLT_SLOT_SMALL_LIGHTS = 64;
constexpr SINT PLT_SLOT_PANORAMIC = 65;
constexpr SINT PLT_SLOT_PSGII = 66;
constexpr SINT PLT_POINT_ICONS = 54;

// One pattern or icon table as it is installed.
typedef struct {
  const char* pcName;
  BOOLEAN bIcons;  // else patterns
  SINT nSlot;
  SINT nWidth;
  SINT nHeight;
  UINT32 u32Bytes;  // per item
  SINT nItems;
  const UCHAR* pData;
  const S32 (*pPivot)[2];  // icons only
} PLT_TABLE;

constexpr SINT PLT_TABLES = 15;
// In installation order: the ten icon tables, then the five pattern tables.
extern const PLT_TABLE plt_Tables[PLT_TABLES];

extern const UCHAR PL_Pattern_Table8x8[16 * 8];
extern const UCHAR PL_Pattern_Table16x16[12 * 32];
extern const UCHAR PL_Pattern_Table64x64[3 * 512];
extern const UCHAR PL_Pattern_Table104x104[3 * 1352];
extern const UCHAR PL_Pattern_Table105x105[34 * 1470];
extern const UCHAR Icon_Table_Lights[14 * 216];
extern const UCHAR Icon_Table_Small_Lights[25 * 396];
extern const UCHAR Icon_Table_Navaids[179 * 448];
extern const UCHAR Icon_Table_Point[54 * 528];
extern const UCHAR Icon_Table_SmallWRO[12 * 96];
extern const UCHAR Icon_Table_SMNavaids[156 * 180];
extern const UCHAR Icon_Table_TrackRoute[26 * 464];
extern const UCHAR Icon_Table_WRO[13 * 336];
extern const UCHAR Icon_Table_Panoromic[16 * 276];
extern const UCHAR Icon_Table_PSGII[29 * 240];
extern const S32 Pivot_Table_Lights[14][2];
extern const S32 Pivot_Table_Small_Lights[25][2];
extern const S32 Pivot_Table_Navaids[179][2];
extern const S32 Pivot_Table_Point_PLTK[54][2];
extern const S32 Pivot_Table_Point_ObjInfo[54][2];
extern const S32 Pivot_Table_SmallWRO[12][2];
extern const S32 Pivot_Table_SMNavaids[156][2];
extern const S32 Pivot_Table_TrackRoute[26][2];
extern const S32 Pivot_Table_WRO[13][2];
extern const S32 Pivot_Table_Panoromic[16][2];
extern const S32 Pivot_Table_PSGII[29][2];

// Registers the tables in their slots, in the order of plt_Tables; the
// first failure is returned.
ERRORCODE plt_InstallPatternsAndBitmaps(void);
