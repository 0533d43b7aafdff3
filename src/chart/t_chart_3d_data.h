// The 3D chart's data side: the directory of terrain datasets on the
// cards, the open dataset and its tile bounds, the tiles visible from the
// camera in drawing order, and the rendering of one frame. Everything but
// T_CHART_3D_vGetTilesInCurrentDataset and T_CHART_3D_nCopyTilesInCurrentDataset
// runs on the 3D chart task.
#pragma once

#include "chart/ts_display.h"
#include "nav/t_nav.h"
#include "terrain/dam_lib.h"

typedef struct {
  S32 s32South, s32West, s32North, s32East;
} BOX_BOUNDS;

typedef struct {
  BOX_BOUNDS sChartBounds;  // Mercator metres
  POINT ptOrigin;           // dataset origin, Mercator metres
  char* filename;           // board path of the .DDS file (heap, owned)
  int nDevice;              // card slot
} CHART_3D_DIR_ENTRY;

constexpr U32 T_CHART_3D_MAX_DATASETS = 64;
constexpr S32 T_CHART_3D_MAX_DATASET_TILES = 16384;
constexpr S32 T_CHART_3D_MAX_VISIBLE = 64;
constexpr S32 T_CHART_3D_RINGS = 8;
// The world's half width and the northing limit (Mercator metres).
constexpr S32 T_CHART_3D_WORLD_HALF = 20038300;
constexpr S32 T_CHART_3D_WORLD = 40076600;
constexpr S32 T_CHART_3D_MAX_NORTHING = 15433198;
// Name buffers of the card paths and of the library's paths.
constexpr U32 T_CHART_3D_NAME_BYTES = 127;
constexpr U32 T_CHART_3D_PATH_BYTES = 260;
constexpr S32 T_CHART_3D_MAX_MESH_VERTS = 12384;

// Set-up of the task's part: the colour map from the elevation table.
void T_CHART_3D_vBuildColorMap(void);
const U16* T_CHART_3D_pu16ColorMap(void);

// Dataset directory.
void T_CHART_3D_vSetup3dCharts(void);
// The scan alone (no wait for the chart task), for tests and the set-up.
void T_CHART_3D_vScan3dCharts(void);
U32 T_CHART_3D_u32NumDatasets(void);
const CHART_3D_DIR_ENTRY* T_CHART_3D_pDatasetEntry(U32 u32Index);
BOOLEAN T_CHART_3D_bLoadDataset(CHART_3D_DIR_ENTRY* pChart);
CHART_3D_DIR_ENTRY* T_CHART_3D_pGetCurrentChart(NAV_VIEW_INFO* pNVI);
// Closes the dataset and forgets it, its extents and the visible tiles.
void T_CHART_3D_vForgetDataset(void);
void T_CHART_3D_vLoadDatasetTileExtents(CHART_3D_DIR_ENTRY* pChart);
void T_CHART_3D_vClearDatasetTileExtents(void);
void T_CHART_3D_vGetTilesInCurrentDataset(BOX_BOUNDS** ppBounds, int* pnCount);
// The current dataset's tile bounds copied out under their resource, at
// most nMax; their count (0 with no dataset open).
S32 T_CHART_3D_nCopyTilesInCurrentDataset(BOX_BOUNDS* pBounds, S32 nMax);

// Camera, visible tiles and frames.
void T_CHART_3D_vUpdateDamView(NAV_VIEW_INFO* pNVI);
int T_CHART_3D_nFindWaterHeight(int nLastWaterHeight, int nDamDatasetLon, int nDamDatasetLat, int nTile);
void T_CHART_3D_vRenderFrame(NAV_VIEW_INFO* pNVI);
void T_CHART_3D_vReadTexture(U32 u32TileIndex, U32 u32Type, U8* u8pMap);
void T_CHART_3D_vFuseShadeHeight(U32 u32TileIndex, U8* u8pImage);
// The ring (0..7) of a tile of the given dataset-coordinate extent seen
// from (lon, lat); a tile further out is put in ring 7.
S32 T_CHART_3D_nTileRing(const DamRect* pExt, S32 lon, S32 lat);
// The drawing order and its length.
S32 T_CHART_3D_nDrawOrder(S32* pnTiles, S32 nMax);
// Releases the previous view's tiles and forgets them.
void T_CHART_3D_vKickLastTiles(void);

// Render state shared with the task.
void T_CHART_3D_vSetGuiActivity(BOOLEAN b);
BOOLEAN T_CHART_3D_bGuiActivity(void);
void T_CHART_3D_vSetReload(void);
void T_CHART_3D_vRestartFrames(void);
// TRUE when the last frame drew every visible tile (the render may end).
BOOLEAN T_CHART_3D_bFrameComplete(void);
// Tiles loaded and textured since start (for tests).
U32 T_CHART_3D_u32TilesTextured(void);
