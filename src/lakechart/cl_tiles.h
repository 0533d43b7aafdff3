// Depth tiles of a lake chart set: the sub-file bounds ("X.bin"), the tile
// files with their index, the two-stage decompression (LZO1X, then a byte
// run-length code), the decoded tile record, the contour tile cache, the
// depth under a tile pixel and the coordinate helpers between tiles, world
// (UTM metres of the set's zone) and image pixels.
//
// A level's tiles lie in up to 32 sub-files lettered from 'A'. A tile file
// ends with a 24-byte header (tile width and height, B the entries searched
// per index block, the number of index levels, the root block's offset);
// index blocks hold B + 1 pairs (first tile number, offset) in ascending
// tile number; the record run holds (tile number, length, data) records.
// Every number is little-endian and read field by field; B above 64, index
// levels above 16, offsets outside the file, record lengths beyond it and
// tiles that are not square or larger than 1024 x 1024 make the tile
// absent, with a log line.
//
// A decoded tile record is one heap block: the fixed fields below, then the
// decoded bitmap file image (54 header bytes, 1024 palette bytes, the pixel
// rows, bottom row first). Pixel (x, y) is pPixels[y * width + x], x east
// and y north from the tile's lower-left corner.
#pragma once

#include <stddef.h>
#include <stdio.h>

#include "kernel/l_types.h"
#include "lakechart/cl_malloc.h"
#include "lakechart/cl_types.h"

// World bounds, UTM metres (or 1/64 metre where told).
struct MnMxL {
  S32 minX, minY, maxX, maxY;
};

constexpr int CL_TILE_MAX_SIDE = 1024;
constexpr int CL_TILE_MAX_B = 64;
constexpr int CL_TILE_MAX_INDEX_LEVELS = 16;
constexpr int CL_TILE_HEADER_BYTES = 24;
constexpr int CL_BMP_HEADER_BYTES = 54;
constexpr int CL_BMP_IMAGE_OFFSET = 54 + 1024;
constexpr int CL_MAX_SUBFILES = 32;
// The two input colours of water without depth data (a palette entry read
// as a little-endian 32-bit number).
constexpr U32 CL_NODATA_SR = 0x0000F0F0u;
constexpr U32 CL_NODATA_HD = 0x000080FBu;
// The first byte of a depth-code palette entry.
constexpr U8 CL_CODE_SR = 254;
constexpr U8 CL_CODE_HD = 255;

struct TarqTile {
  S32 nWidth, nHeight;
  S32 srcX, srcY, srcW, srcH;
  S32 dstX, dstY, dstW, dstH;
  S32 nTile;
  S32 nLevel;
  char cLetter;
  U32 u32LastUse;
  MnMxL bounds;    // metres
  MnMxL bounds64;  // 1/64 metre
  S32 ptE, ptN;    // where the iteration found it
  S32 nPaletteSize;
  S32 anFree[2];  // palette indices free for overlay colours (the marking slots)
  U8 palette[1024];  // blue, green, red, flag
  U8* pPixels;       // bottom row first
  U32 u32ImageBytes;  // room for the decoded image
  U8 image[4];        // the decoded bitmap file image, u32ImageBytes long
};
// The decoded image of a record (the block goes on past the field).
inline U8* ClTileImage(TarqTile* t) { return reinterpret_cast<U8*>(t) + offsetof(TarqTile, image); }
// The heap block of a tile record: the fixed fields and the decoded image
// (on the unit's 32-bit board the fields take 1140 bytes: width x height
// + 2218 bytes, rounded up to 4).
inline U32 ClTileRecordBytes(S32 w, S32 h) {
  return (U32)(((U64)offsetof(TarqTile, image) + CL_BMP_IMAGE_OFFSET + (U64)w * (U64)h + 3) & ~(U64)3);
}

// The current grid (the level loaded by SetGridVals, GetTARQImageInit or a
// tile reader) and the image of the render in progress.
struct TarqGrid {
  S32 nLevel;
  S32 minX, minY, maxX, maxY;
  S32 tileWidth, tileHeight;
  S32 cols, rows;
  double mpp;
};
struct TarqImage {
  S32 cx, cy;          // centre pixel
  S32 width, height;   // pixels
  S32 E, N;            // centre world point (metres)
  S32 E100, N100;      // the same x 100
  double m;            // metres per pixel
  S32 m100000;         // x 100000 truncated
  MnMxL bounds;        // VDImageBounds
  int bDepthColours, nContourMode, nHighlightDepth, nHighlightRange;
};
extern TarqGrid g_Grid;
extern TarqImage g_Image;
extern int g_nSameDepthFilter, g_nDiffDepthFilter;
extern int g_nDepthOffset;  // the render's water level offset

// ---- Decoding ------------------------------------------------------------------------
CL_BOOL InitLZO(void);
// LZO1X (safe) then the run-length code into dst; false when either stage
// fails or produces nothing.
CL_BOOL DecompressTile(U8* pDst, U32 u32DstCapacity, const U8* pSrc, U32 u32SrcLength);
// The byte run-length code: bytes written, 0 when a group would pass the
// output limit.
U32 DeCompressByteArray(const U8* pSrc, U32 u32SrcLength, U8* pDst, U32 u32DstCapacity);
// The LZO stage alone: bytes, 0 on error.
U32 DecompressBinaryRecord(U8* pDst, U32 u32DstCapacity, const U8* pSrc, U32 u32SrcLength);

// ---- Tiles ---------------------------------------------------------------------------
// A tile file's header; false when it does not hold (a log line).
struct TileFileHeader {
  S32 width, height, B, levels, root, reserved;
};
bool ClReadTileHeader(const U8 au8[CL_TILE_HEADER_BYTES], long lFileLength, TileFileHeader* pHeader);

// Loads the level's sub-file bounds (level -2: the text sub-files); false
// (letter set to the last sub-file letter) past the last sub-file, else
// whether the sub-file and the render's image bounds overlap.
CL_BOOL ImageBoundsInFileBounds(int nLevel, char* pcLetter, const MnMxL* pUnused);
int ClSubFileCount(void);
const MnMxL* ClSubFileBounds(int k);

// Makes the level's grid current and opens its sub-file through a slot
// for the iteration, which starts at *pTilePoint; false when the level has
// no columns, or the file does not open (the grid's columns then 0) or has
// no usable header.
CL_BOOL ClTilesOpenSubFile(int nLevel, char cLetter, CL_POINT* pTilePoint);
void GetTARQImageTerminate(void);
// The next tile of the sub-file GetTARQImageInit opened; null at the end.
// A tile that does not decode sets *pbFailed and ends the iteration.
struct tag_TARQ_CONTOUR;
TarqTile* GetTARQImageTile(CL_POINT* pTilePoint, int nLevel, struct tag_TARQ_CONTOUR* pCmd, int* pbFailed);
// One tile by number: *pnError 2 when the level has no columns, 1 when the
// tile is in no sub-file or does not decode. bBuffered: through the contour
// tile cache (whose tiles stay its own).
TarqTile* GetTARQImageTileFromScaleAndID(int nLevel, int nTile, struct tag_TARQ_CONTOUR* pCmd, int* pnError,
                                         int bBuffered);
// Reads, decodes and fills the record of tile nTile from an open tile file
// (plain reads, not the slot cache); null when absent or not decodable
// (*pbUndecodable then set).
TarqTile* ClReadTileFromFile(FILE* f, long lFileLength, const TileFileHeader& h, int nTile, int* pbUndecodable,
                             S32* pnNextNumber);
void ClFreeTile(TarqTile* t);

int GetLeastUsedPaletteEntry(TarqTile* t);
// 0 outside the tile or for water without data; 1 a depth area or a plain
// colour ("-999"), 2 a contour value. pcText receives at least
// CL_ELEV_TEXT_BYTES.
constexpr int CL_ELEV_TEXT_BYTES = 48;
int GetTileElevAtPoint(int x, int y, const TarqTile* t, U8 au8Colour[4], char* pcText);
int GetPaletteIndexForColor(U32 u32Colour, const TarqTile* t);
CL_BOOL TilePointOnScreen(int x, int y, const TarqTile* t);

// The contour tile cache (5 tiles, least recently used replaced).
constexpr int CL_TILE_CACHE = 5;
extern TarqTile* pTARQTileBuffer[CL_TILE_CACHE];
extern U32 g_u32LastUse;
void AddTileToBuffer(TarqTile* t);
TarqTile* GetTileFromBuffer(int nLevel, int nTile);
void ClearGlidraTileBuffer(void);
// Marks the image tile buffer's entries empty; the mode switch of the
// buffer (it never allocates: its initial size is 0).
void SetTARQImageMode(int nMode);

// The contour-crossing hook of a freshly loaded tile (the contour tracing).
void ProcessGlidraCrossingPoints(struct tag_TARQ_CONTOUR* pCmd, TarqTile* t);

// ---- Coordinates ---------------------------------------------------------------------
CL_BOOL SetGridVals(int nLevel);
int GridCellID(const CL_POINT* p);
int GridCellRow(const CL_POINT* p);
CL_BOOL GetGridBounds(int nTile, MnMxL* pBounds);
CL_POINT GetGridPoint(int nTile);
CL_POINT WorldPointToImagePoint(S32 x, S32 y);
CL_POINT WorldPointToScreenPoint(S32 x, S32 y);
CL_POINT ScreenPointToWorldPoint(S32 px, S32 py);
CL_POINT TilePointToImagePoint(S32 a, S32 b, const MnMxL* pBounds);
CL_POINT TilePointToImagePoint2(double a, double b, const TarqTile* t);
CL_POINT TilePointToWorldPoint(S32 a, S32 b, const MnMxL* pBounds);
void TilePointToWorldPoint2(double a, double b, const TarqTile* t, double* pdX, double* pdY);
CL_POINT TilePointToWorldPoint64(double a, double b, const TarqTile* t);
CL_POINT WorldPoint64ToTilePoint(S32 x, S32 y, const TarqTile* t);
CL_POINT WorldPointToTilePoint(double x, double y, const TarqTile* t);
CL_BOOL PointInBound(S32 x, S32 y, const MnMxL* b);
CL_BOOL BoundsInBound(const MnMxL* a, const MnMxL* b, int nMode);
void InflateMnMxL(MnMxL* b, S32 d);
