// The terrain dataset library: a dataset file (.DDS) with its tile table,
// the tile files it names, the texture-link index (.D2T) beside it, and
// the meshes and textures of loaded tiles for a camera. The dataset header,
// tile table, texture links and tile files follow the card layouts; tiles
// hold their surface as two triangle trees in blocks read through the block
// cache (terrain/dam_tile.h, terrain/dam_tree.h) and refined for the camera
// by screen error (terrain/dam_refine.h; see docs/chart-views.md: "3D
// terrain datasets").
//
// One library per process; every call is serialised by a lock of its own
// (the 3D chart task is the only regular caller). Every size, count and
// offset read from a file is checked against the file and the caller's
// buffers before use.
#pragma once

#include "kernel/l_types.h"

// 1/8 metre fixed point.
typedef S32 damFixed;

typedef struct {
  double west, south, east, north;
} DamRect;

typedef struct {
  S32 width, height, bytesPerPixel, present;
} DamTextureInfo;

typedef struct {
  U32 id;
  U32 width, height;
  U8* image;
  U8 bytesPerPixel;
} DamTexture;

typedef struct {
  damFixed x, y, z;
} DF_Point3d;

// Coordinate types of the position and rectangle calls.
constexpr S32 DAM_COORD_WORLD = 0;
constexpr S32 DAM_COORD_DATASET = 1;
// Texture types.
constexpr U32 DAM_TEXTURE_HEIGHT = 1;
constexpr U32 DAM_TEXTURE_SHADE = 2;

// The dataset file's layout.
constexpr U32 DDS_HEADER_BYTES = 112;
constexpr U32 DDS_TILE_BYTES = 80;
constexpr U32 DDS_TILE_ID_BYTES = 8;
constexpr U32 DDS_SUPERTILE_BYTES = 64;
constexpr S32 DDS_MAX_TILES = 16383;
constexpr S32 DDS_MAX_SUPERTILES = 4096;
// The texture-link file's layout.
constexpr U32 D2T_HEADER_BYTES = 28;
constexpr U32 D2T_ENTRY_BYTES = 32;
constexpr S32 D2T_MAX_RESOLUTIONS = 5;
// The tile file's layout is terrain/dam_tile.h.
// The height of no value.
constexpr damFixed DAM_NO_HEIGHT = 2147483647;
// The longest dataset file path (characters, 260 with its end).
constexpr U32 DAM_DATASET_NAME_MAX = 259;
// The longest data path (characters).
constexpr U32 DAM_PATH_MAX = 259;

// Lifecycle.
BOOLEAN InitDamLib(U32 u32LoadBufferSize, void* pLoadBuffer, U32 u32BlockCount, U32 u32BlockSize, void* pBlockMemory);
void ShutDownDamLib(void);
BOOLEAN OpenDataset(const char* pcPath);
void CloseDataset(void);
BOOLEAN DatasetIsOpen(void);
void GetDataPath(char* pcPath, U32 u32Size);
// The folder prefix of tile file names; a path of more than DAM_PATH_MAX
// characters is refused (logged) and the path before it kept.
void SetDataPath(const char* pcPath);
void GetDatasetOrigin(double* px, double* py);
void GetDatasetExtents(DamRect* pRect);
// A dataset's extent (world) from its header without opening it.
BOOLEAN ReadDatasetExtents(const char* pcPath, DamRect* pRect);
S32 GetTileCount(void);

// Tiles.
S32 GetTilesInRect(const DamRect* pRect, S32 nCoordType, S32* pnIndices, S32 nMax);
BOOLEAN GetTileExtents(S32 nTile, DamRect* pRect);
S32 GetTileByPos(double x, double y, S32 nCoordType);
BOOLEAN LoadTile(S32 nTile);
void ReleaseTile(S32 nTile);
BOOLEAN TileIsLoaded(S32 nTile);
// Tiles whose box (extents and height range) lies in the camera's view
// frustum and, for a positive distance, within it (1/1 m): the indices up
// to the capacity (through the supertiles when the dataset has them); the
// number written.
S32 GetTilesInViewFrustum(float fMaxDistance, S32* pnIndices, S32 nCapacity);
BOOLEAN TileIsInViewFrustum(S32 nTile, float fMaxDistance);
// The loaded tiles' indices, up to the capacity; how many are loaded.
S32 GetLoadedTiles(S32* pnIndices, S32 nCapacity);
// The terrain height and the water depth above it (1/8 m, times the
// vertical exaggeration) at a position: 1 when the tile there is loaded;
// 0 (height DAM_NO_HEIGHT, depth 0) when it is not; -1 (nothing written)
// outside every tile or for another coordinate type.
S32 GetZValue(double x, double y, S32 nCoordType, damFixed* pnZ, damFixed* pnDepth, void* pReserved);

// Heights along a polyline (world coordinates, at least one vertex)
// resampled to n points (as given when n is the vertex count): kind 0
// floats in metres, 1 damFixed, 2 sixteen fraction bits; 0 where no tile
// lies. Tiles are loaded for the call (at most 64 at once) and given back.
// The resampled points are written when both arrays are given.
constexpr S32 DAM_PROFILE_MAX_SAMPLES = 65536;
constexpr S32 DAM_PROFILE_MAX_TILES = 64;
BOOLEAN GetZProfile(const double* px, const double* py, S32 nVertices, S32 n, S32 nKind, void* pHeights, double* pOutX,
                    double* pOutY);
// A raster of width x height cells of cellBytes.
typedef struct {
  S32 width, height, cellBytes;
  void* cells;
} DamRaster;
// The contour request: up to 16 tiles over the rectangle (world) loaded and
// those loaded for it given back; 1 when they could be loaded, 0 otherwise
// (an existing raster of another size or cell). Contour data are not made.
S32 GetContourLines(const DamRect* pRect, const DamRaster* pRaster, S32 nParam1, S32 nParam2, void* pPoints,
                    S32 nCapacity, DamRaster* pExisting);
// The most tiles the last profile held loaded for itself (for tests).
S32 DAM_nProfilePeakTiles(void);

// Textures of a loaded tile.
BOOLEAN GetTextureInfo(S32 nTile, U32 u32Type, DamTextureInfo* pInfo);
BOOLEAN ReadTexture(S32 nTile, U32 u32Type, DamTexture* pTexture);

// Texture links.
BOOLEAN OpenTextureLinkFile(const char* pcPath);
void CloseTextureLinkFile(void);
// pcName holds at least 17 characters.
BOOLEAN GetTextureLink(S32 nTile, S32 nResolution, char* pcName, S32* pnLeft, S32* pnTop, S32* pnWidth,
                       S32* pnHeight);

// Mesh and camera.
void BeginNewRefinement(void);
// The tile's triangles for the camera (three vertices each, counter-
// clockwise seen from above) in 1/8 m dataset coordinates, refined by the
// screen error; the water depth of each vertex (damFixed) when asked, and
// two texture coordinates a vertex (0 west / south to 65535 east / north)
// when asked; the vertex count.
S32 RefineTileMesh_Fix(S32 nTile, DF_Point3d* pVerts, void* pWaterDepth, S32* pnTexCoords, S32 nMaxVerts);
void SetVerticalExageration(float f);
void SetScreenError(float f);
void SetFieldOfViewParams(float fHorizontal, float fVertical, S32 nScreenWidth);
void SetCameraPos(float x, float y, float z);
void SetCameraViewDirection(float x, float y, float z);

// The library's parsers over bytes in memory, for the fuzz target.
BOOLEAN DAM_bParseDataset(const U8* pData, U32 u32Size);
BOOLEAN DAM_bParseTextureLinks(const U8* pData, U32 u32Size);
BOOLEAN DAM_bParseTile(const U8* pData, U32 u32Size);

// For tests: a loaded tile's stage status (1 not loaded, 2 being loaded,
// 3 loaded), and the tiles of closed datasets kept because a stage of
// theirs was being loaded (a tile is never released then).
BOOLEAN DAM_bSetStageStatus(S32 nTile, S32 nStage, S32 nStatus);
S32 DAM_nKeptTiles(void);
// Releases as recorded, oldest first (up to 256 kept), for tests.
U32 DAM_u32TakeReleasedTiles(S32* out, U32 max);
