// The 3D chart's datasets, visible tiles and frames.
//
// Invariants: the directory's first s_u32Num3dCharts entries own their
// paths; s_pCurrent is NULL or one of them, and then the terrain library
// has its dataset open. The dataset tile bounds are written and read under
// resource 45 (the perspective view reads them). s_anTileIdx holds exactly
// s_nLastNumTiles tiles, every visible tile once, nearest ring first: a
// tile further out than ring 7 is put in ring 7, so that the count and the
// drawing order always agree. Names and sizes from a card (photo names,
// texture sizes, tile counts) are checked before they reach a path or a
// buffer.
#include "chart/t_chart_3d_data.h"

#include <string.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

#include "chart/t_chart_3d_view.h"
#include "chart/t_chart_highway.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/u_view.h"
#include "kernel/l_fs.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "platform/dd_board.h"
#include "platform/dd_lcd.h"
#include "ui/u_file.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "terrain/iit_image.h"

namespace {

// Finds the terrain datasets on the two cards, opens the one under the view centre and draws its
// tiles into the frames that the 3D task presents. A scan fills the directory,
// T_CHART_3D_pGetCurrentChart picks and opens an entry, T_CHART_3D_vUpdateDamView turns the view
// record into an ordered tile list, and T_CHART_3D_vRenderFrame works through that list. The calls
// must come in this order, since each step uses the origin, tile list or water height left by the
// one before. Loading is spread over frames: the position in the list, the reload flag and the
// completeness flag carry the state from one frame to the next.
struct ELEVATION_MAP {
  U8 r, g, b;
  U8 u8Index;
};

// Colour stops over the height byte, in rising u8Index order. T_CHART_3D_vBuildColorMap
// interpolates between neighbours, so a new stop must keep that order and the loop's bounds of 7
// and 6 must follow the table's size.
const ELEVATION_MAP s_ElevationMap[7] = {
    {17, 82, 97, 0},     {46, 115, 135, 42},  {76, 169, 196, 84}, {78, 203, 236, 127},
    {255, 244, 89, 129}, {255, 244, 89, 255}, {255, 255, 255, 255},
};

// The log line divides this by 1000 to print seconds, so 60000 ticks are reported as 60 s.
constexpr S32 SETUP_WAIT_TICKS = 60000;

U16 s_ColorMap[65536];
tsColorChannels s_ColorChannels;

CHART_3D_DIR_ENTRY s_Chart3dDirectory[T_CHART_3D_MAX_DATASETS];
U32 s_u32Num3dCharts = 0;
CHART_3D_DIR_ENTRY* s_pCurrent = nullptr;

// Runs parallel to s_DatasetTileBounds: entry i of both belongs to the same tile, and
// s_nDatasetTileCount covers the two.
S32 s_DatasetTiles[T_CHART_3D_MAX_DATASET_TILES];
BOX_BOUNDS s_DatasetTileBounds[T_CHART_3D_MAX_DATASET_TILES];
int s_nDatasetTileCount = 0;

// The visible tiles in the order the library returned them, kept apart from the ring-sorted
// s_anTileIdx. The next pass compares its fresh list with this one; compared with the sorted list,
// an unchanged view would look changed.
S32 s_anLastTileIdx[T_CHART_3D_MAX_VISIBLE];
S32 s_nLastNumTiles = 0;
S32 s_anTileIdx[T_CHART_3D_MAX_VISIBLE];
// Centre tile of the last update, -1 for none. A different centre tile makes the meshes be
// rebuilt.
S32 g_LastCenterTile = -1;

std::atomic<bool> s_bGuiActivity{false};
// While set, cached tiles get a newly refined mesh instead of being redrawn as they are. It stays
// set over several frames until one frame has drawn the whole list.
bool s_bReload = false;
// Index into s_anTileIdx of the tile the next frame starts with; 0 also means that the scene is
// cleared first.
S32 s_IterTile = 0;
bool s_bComplete = false;
U32 s_u32Textured = 0;

U8 s_ShadeMap[512 * 512];
U8 s_HeightMap[512 * 512];
U16 s_PhotoMap[512 * 512];
U16 fakeTexture[512 * 512];
// Scratch mesh of one tile, overwritten by each nRefine call, so it must be drawn before the next
// tile is refined. The texture coordinates have two values a vertex, hence twice the length.
DF_Point3d tmpFixedVerts[16384];
S32 tmpTexCoords[32768];

// Corrects by one world at most, so the input may be no more than one and a half worlds from zero.
// It takes 64 bits so that a sum or difference of two eastings cannot overflow before it is
// wrapped.
S32 nWrapEast(S64 x) {
  if (x > T_CHART_3D_WORLD_HALF) x -= T_CHART_3D_WORLD;
  else if (x < -T_CHART_3D_WORLD_HALF) x += T_CHART_3D_WORLD;
  return (S32)x;
}

// Converting a double outside the S32 range is undefined in C++, so the value is clamped first,
// and NaN or infinity becomes 0. Fractions are cut towards zero: 12.9 gives 12 and -12.9 gives
// -12.
S32 nTrunc(double d) {
  if (!std::isfinite(d)) return 0;
  return (S32)std::clamp(d, -2147483648.0, 2147483647.0);
}

// Goes over the whole array, not just the counted entries. T_CHART_3D_vForgetDataset has to run
// first, because s_pCurrent may point at an entry whose path is released here.
void vFreeEntries(void) {
  for (CHART_3D_DIR_ENTRY& e : s_Chart3dDirectory) {
    if (e.filename != nullptr) H_MEMORY_vFree(e.filename);
    e = CHART_3D_DIR_ENTRY{};
  }
  s_u32Num3dCharts = 0;
}

// Appends the slot's datasets behind those already found, until the directory is full. The entry
// keeps the card path; DD_BOARD_sPath translates it each time a file is opened.
void vScanSlot(U32 slot) {
  char* pcDevice = U_FILE_psCreateDeviceName("mmc", slot);
  if (pcDevice == nullptr) return;
  char* pcFolder = U_FILE_psComposeFileName(pcDevice, "MAROVIA/CHARTS/");
  PELVAR_DIR* pDir = pcFolder != nullptr ? FS_OpenDir(DD_BOARD_sPath(pcFolder).c_str()) : nullptr;
  if (pDir != nullptr) {
    char acName[256];
    while (s_u32Num3dCharts < T_CHART_3D_MAX_DATASETS) {
      PELVAR_DIRENT* pEnt = FS_ReadDir(pDir);
      if (pEnt == nullptr) break;
      FS_DirEnt2Name(pEnt, acName);
      if (pEnt->attr == FS_ATTR_DIRECTORY || !U_FILE_bCheckExtension(acName, "DDS")) continue;
      // The entry keeps the card path; it must fit the name buffer.
      std::string path = std::string(pcFolder) + acName;
      if (path.size() >= T_CHART_3D_NAME_BYTES) {
        log_me("3D chart: %.100s: name too long, skipped", path.c_str());
        continue;
      }
      DamRect r;
      // Read before an entry is taken, so a file without readable extents leaves no gap in the
      // directory.
      if (!ReadDatasetExtents(DD_BOARD_sPath(path.c_str()).c_str(), &r)) continue;
      CHART_3D_DIR_ENTRY& e = s_Chart3dDirectory[s_u32Num3dCharts];
      e.filename = static_cast<char*>(H_MEMORY_pvMalloc(path.size() + 1));
      if (e.filename == nullptr) break;
      memcpy(e.filename, path.c_str(), path.size() + 1);
      e.nDevice = (int)slot;
      // BOX_BOUNDS is filled south, west, north, east, while DamRect runs west, south, east,
      // north; swapping the two orders would still compile.
      e.sChartBounds = {nTrunc(r.south), nTrunc(r.west), nTrunc(r.north), nTrunc(r.east)};
      // Counted last, once the path and bounds are in place, so the count covers only finished
      // entries.
      ++s_u32Num3dCharts;
    }
    FS_CloseDir(pDir);
  }
  if (pcFolder != nullptr) H_MEMORY_vFree(pcFolder);
  H_MEMORY_vFree(pcDevice);
}

// Strictly inside: a centre on an edge belongs to no dataset.
bool bInside(const CHART_3D_DIR_ENTRY& e, const POINT& p) {
  return e.sChartBounds.s32West < p.x && p.x < e.sChartBounds.s32East && e.sChartBounds.s32South < p.y &&
         p.y < e.sChartBounds.s32North;
}

// A photo name from a link: printable, no folder part.
bool bSafePhotoName(const char* s) {
  if (s[0] == '\0' || strcmp(s, ".") == 0 || strcmp(s, "..") == 0) return false;
  // The cast to U8 matters where char is signed: without it, bytes from 0x80 up would be negative,
  // fall below 0x20 and be refused.
  for (const char* p = s; *p; ++p)
    if (*p == '/' || *p == '\\' || (U8)*p < 0x20) return false;
  return true;
}

// The tile's photo into s_PhotoMap; its side (256 or 512), 0 when none.
S32 nReadPhoto(S32 tile) {
  char acName[17] = {};
  S32 left = 0, top = 0, width = 0, height = 0;
  // Link type 2 is preferred, and type 1 is asked for only when there is none.
  if (!GetTextureLink(tile, 2, acName, &left, &top, &width, &height) &&
      !GetTextureLink(tile, 1, acName, &left, &top, &width, &height))
    return 0;
  if (width == 0 || acName[0] == '\0') return 0;
  // The side must be one of these two because s_PhotoMap holds 512 x 512 pixels and the fusing
  // step only distinguishes 256 from 512.
  if ((width != 256 && width != 512) || !bSafePhotoName(acName)) {
    log_me("3D chart: tile %d: photo link \"%.16s\" of width %d refused", (int)tile, acName, (int)width);
    return 0;
  }
  char acData[T_CHART_3D_PATH_BYTES];
  GetDataPath(acData, sizeof acData);
  const size_t n = strlen(acData);
  // Keeps n - 3 from wrapping around below, as size_t is unsigned.
  if (n < 3) return 0;
  acData[n - 3] = '\0';  // the dataset folder, without "3D/"
  char acPath[T_CHART_3D_PATH_BYTES];
  const int w = snprintf(acPath, sizeof acPath, "%sTopDown/%s.tpg", acData, acName);
  if (w < 0 || (size_t)w >= sizeof acPath) return 0;
  // Two bytes a pixel: a side of 512 needs 524288 bytes, exactly the size of s_PhotoMap.
  ItlImage img = {reinterpret_cast<U8*>(s_PhotoMap), width, width, 2, (U32)(width * width * 2)};
  const ItlRect src = {left, top, width, height}, dst = {0, 0, width, width};
  S32 rc;
  {
    // The image toolkit's buffers are shared with the photo overlays, so the lock is held for the
    // read and released straight after it.
    L_MUTEX_Hold hold(RES_IIT);
    rc = iitReadImage(acPath, &img, &src, &dst);
  }
  // A failed read counts as no photo, and the tile is then coloured by height alone.
  return rc == 0 ? width : 0;
}

// Both maps of a tile when each is 512 x 512 bytes; FALSE otherwise.
bool bReadMaps(S32 tile) {
  for (U32 type : {DAM_TEXTURE_SHADE, DAM_TEXTURE_HEIGHT}) {
    DamTextureInfo info{};
    if (!GetTextureInfo(tile, type, &info) || !info.present) continue;  // the buffer keeps what it held
    // The fusing functions are given no dimensions, so a map of another size cannot be passed on
    // to them.
    if (info.width != 512 || info.height != 512 || info.bytesPerPixel != 1) {
      log_me("3D chart: tile %d: texture %u of %d x %d x %d skipped", (int)tile, (unsigned)type, (int)info.width,
             (int)info.height, (int)info.bytesPerPixel);
      return false;
    }
    T_CHART_3D_vReadTexture((U32)tile, type, type == DAM_TEXTURE_SHADE ? s_ShadeMap : s_HeightMap);
  }
  return true;
}

// Refines the tile's mesh into the scratch buffers and returns its vertex count. Heights become
// relative to the water surface: with the surface at 500, a bottom at 420 gets z = -80. The
// library's vertex limit must not exceed the length of tmpFixedVerts.
S32 nRefine(NAV_VIEW_INFO* pNVI, S32 tile) {
  const S32 n = RefineTileMesh_Fix(tile, tmpFixedVerts, nullptr, tmpTexCoords, T_CHART_3D_MAX_MESH_VERTS);
  for (S32 i = 0; i < n; ++i) tmpFixedVerts[i].z -= pNVI->nWaterHeightFixed;
  return n;
}

}  // namespace

// Fills the three channel tables by linear interpolation between the stops around each height,
// then builds the 16-bit map from them. Height 21 lies between stops 0 and 42, so its red is 17 +
// (21 * 29 + 21) / 42 = 32.
void T_CHART_3D_vBuildColorMap(void) {
  S32 base = 0, next = 1;
  for (S32 h = 0; h < 256; ++h) {
    if (next < 7 && h == s_ElevationMap[next].u8Index) {
      base = next;
      next = std::min(next + 1, 6);
    }
    if (h == 0) {
      base = 0;
      next = 1;
    }
    const ELEVATION_MAP& b = s_ElevationMap[base];
    const ELEVATION_MAP& x = s_ElevationMap[next];
    const S32 d = (S32)x.u8Index - b.u8Index;
    const auto comp = [&](S32 cb, S32 cn) {
      // The last two stops share index 255, so at h = 255 the distance is 0; this avoids the
      // division and returns the colour of the first of them.
      if (d == 0) return cb;
      // Adding half the distance rounds a rising channel to the nearest value rather than down.
      return cb + ((h - b.u8Index) * (cn - cb) + (d >> 1)) / d;
    };
    s_ColorChannels.red[h] = (U8)comp(b.r, x.r);
    s_ColorChannels.green[h] = (U8)comp(b.g, x.g);
    s_ColorChannels.blue[h] = (U8)comp(b.b, x.b);
  }
  tsDisplay_BuildColorMap(s_ColorMap, &s_ColorChannels);
}

const U16* T_CHART_3D_pu16ColorMap(void) { return s_ColorMap; }

// Drops the visible tiles from the display cache and empties the list. The next
// T_CHART_3D_vUpdateDamView then finds a difference and rebuilds the list, and the tiles are
// textured anew, which is how a changed photo setting takes effect.
void T_CHART_3D_vKickLastTiles(void) {
  tsDisplay_KickTiles(T_CHART_3D_pDisplay(), s_anLastTileIdx, s_nLastNumTiles);
  s_nLastNumTiles = 0;
}

// Back to the state with no dataset open. It also serves as the clean-up of a half-finished load,
// so it may run when only some of the files were opened.
void T_CHART_3D_vForgetDataset(void) {
  CloseDataset();
  CloseTextureLinkFile();
  T_CHART_3D_vClearDatasetTileExtents();
  T_CHART_3D_vKickLastTiles();
  s_pCurrent = nullptr;
  g_LastCenterTile = -1;
}

void T_CHART_3D_vScan3dCharts(void) {
  T_CHART_3D_vForgetDataset();
  vFreeEntries();
  U32 scsl = 0;
  // A missing setting counts as 0, which includes slot 0.
  if (!H_DATABASE_bFetchU32(FCID("SCSL"), &scsl, nullptr, nullptr)) scsl = 0;
  for (U32 slot = 0; slot < 2; ++slot) {
    BOOLEAN bPresent = FALSE;
    if (!H_DATABASE_bFetchBoolean(slot == 0 ? FCID("CSD0") : FCID("CSD1"), &bPresent, nullptr, nullptr) ||
        !bPresent)
      continue;
    // The chart source only restricts slot 0: with the value 1 its card is passed over, while a
    // card in slot 1 is scanned whatever the setting. Slot 0 comes first in the directory, so it
    // wins where datasets of both cards overlap.
    if (slot == 0 && scsl != 0 && scsl != 2 && scsl != 3) continue;
    vScanSlot(slot);
  }
  log_me("3D chart: %u terrain datasets", (unsigned)s_u32Num3dCharts);
}

void T_CHART_3D_vSetup3dCharts(void) {
  // The chart task's own card set-up comes first; a set-up that never ends
  // does not keep the cards' datasets (and the task's mail) waiting for good.
  if (L_SEMA_WaitTicks(SEMA_CHART3D_SETUP, SETUP_WAIT_TICKS) != lsSUCCESS)
    log_me("3D chart: no chart set-up within %d s, scanning anyway", (int)(SETUP_WAIT_TICKS / 1000));
  // Re-armed after a timeout as well as after a signal, so a later set-up waits for a new signal.
  L_SEMA_SetPending(SEMA_CHART3D_SETUP);
  T_CHART_3D_vScan3dCharts();
}

U32 T_CHART_3D_u32NumDatasets(void) { return s_u32Num3dCharts; }

// The pointer is good until the next scan, which frees the path and clears the entry.
const CHART_3D_DIR_ENTRY* T_CHART_3D_pDatasetEntry(U32 u32Index) {
  return u32Index < s_u32Num3dCharts ? &s_Chart3dDirectory[u32Index] : nullptr;
}

// Opens the dataset and its link file, stores the origin in the entry and points the library's
// data path at the "3D/" folder. If a step fails, everything is closed again and no dataset is
// current.
BOOLEAN T_CHART_3D_bLoadDataset(CHART_3D_DIR_ENTRY* pChart) {
  if (pChart == nullptr || pChart->filename == nullptr) return FALSE;
  const std::string host = DD_BOARD_sPath(pChart->filename);
  bool ok = OpenDataset(host.c_str());
  if (ok) {
    // AREA.DDS goes with AREA.D2T beside it.
    const size_t n = strlen(pChart->filename);
    ok = n >= 3 && n < T_CHART_3D_NAME_BYTES;
    if (ok) {
      // Cuts the last three characters and keeps the dot: "AREA.DDS" becomes "AREA." and then
      // "AREA.D2T".
      std::string link(pChart->filename, n - 3);
      link += "D2T";
      ok = OpenTextureLinkFile(DD_BOARD_sPath(link.c_str()).c_str());
    }
  }
  if (ok) {
    double x = 0, y = 0;
    GetDatasetOrigin(&x, &y);
    pChart->ptOrigin = {nTrunc(x), nTrunc(y)};
    char acPath[T_CHART_3D_PATH_BYTES];
    GetDataPath(acPath, sizeof acPath);
    const size_t len = strlen(acPath);
    // Leaves room for the three characters of "3D/" and the terminator, which the copy of 4 bytes
    // includes. nReadPhoto relies on this ending when it cuts three characters off the path.
    ok = len + 3 < sizeof acPath;
    if (ok) {
      memcpy(acPath + len, "3D/", 4);
      SetDataPath(acPath);
      return TRUE;
    }
  }
  T_CHART_3D_vForgetDataset();
  return FALSE;
}

// Stays with the current dataset while the centre is inside it, even if another one overlaps, so
// the view does not switch back and forth. Otherwise the first entry containing the centre is
// opened. If that fails the result is NULL and later entries are not tried in this call.
CHART_3D_DIR_ENTRY* T_CHART_3D_pGetCurrentChart(NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr) return nullptr;
  const POINT p = pNVI->ptOffsetCenterMM;
  if (s_pCurrent != nullptr && bInside(*s_pCurrent, p)) return s_pCurrent;
  for (U32 i = 0; i < s_u32Num3dCharts; ++i) {
    CHART_3D_DIR_ENTRY* e = &s_Chart3dDirectory[i];
    if (!bInside(*e, p)) continue;
    if (e == s_pCurrent) return e;
    if (!T_CHART_3D_bLoadDataset(e)) return nullptr;
    // The display cache is looked up by tile number alone, so tiles of the previous dataset must
    // go before this one's numbers are used.
    T_CHART_3D_vKickLastTiles();
    g_LastCenterTile = -1;
    // Must follow the load, which opens the library's dataset and sets the origin added to the
    // tile bounds.
    T_CHART_3D_vLoadDatasetTileExtents(e);
    s_pCurrent = e;
    return e;
  }
  T_CHART_3D_vForgetDataset();
  return nullptr;
}

void T_CHART_3D_vLoadDatasetTileExtents(CHART_3D_DIR_ENTRY* pChart) {
  if (pChart == nullptr) return;
  // Held until the whole table is written, so a reader never sees a count that does not match the
  // bounds.
  L_MUTEX_Hold hold(RES_DAMTILES);
  const BOX_BOUNDS& b = pChart->sChartBounds;
  const DamRect r = {(double)b.s32West, (double)b.s32South, (double)b.s32East, (double)b.s32North};
  const S32 n = GetTilesInRect(&r, DAM_COORD_WORLD, s_DatasetTiles, T_CHART_3D_MAX_DATASET_TILES);
  s_nDatasetTileCount = std::max<S32>(n, 0);
  for (int i = 0; i < s_nDatasetTileCount; ++i) {
    DamRect e{};
    GetTileExtents(s_DatasetTiles[i], &e);
    // The library gives extents relative to the dataset origin and the table holds world
    // coordinates. With an origin easting of 1000000, a west edge at 2048 is stored as 1002048.
    // Only eastings wrap.
    s_DatasetTileBounds[i] = {(S32)((S64)nTrunc(e.south) + pChart->ptOrigin.y),
                              nWrapEast((S64)nTrunc(e.west) + pChart->ptOrigin.x),
                              (S32)((S64)nTrunc(e.north) + pChart->ptOrigin.y),
                              nWrapEast((S64)nTrunc(e.east) + pChart->ptOrigin.x)};
  }
}

void T_CHART_3D_vClearDatasetTileExtents(void) {
  L_MUTEX_Hold hold(RES_DAMTILES);
  s_nDatasetTileCount = 0;
}

// With no tiles *ppBounds is left as it was, so the caller has to look at the count first.
void T_CHART_3D_vGetTilesInCurrentDataset(BOX_BOUNDS** ppBounds, int* pnCount) {
  L_MUTEX_Hold hold(RES_DAMTILES);
  if (pnCount != nullptr) *pnCount = s_nDatasetTileCount;
  if (s_nDatasetTileCount != 0 && ppBounds != nullptr) *ppBounds = s_DatasetTileBounds;
}

// Copies under the lock, so a caller on another task keeps a consistent set even if the dataset
// changes afterwards.
S32 T_CHART_3D_nCopyTilesInCurrentDataset(BOX_BOUNDS* pBounds, S32 nMax) {
  if (pBounds == nullptr || nMax <= 0) return 0;
  L_MUTEX_Hold hold(RES_DAMTILES);
  const S32 n = std::clamp<S32>(s_nDatasetTileCount, 0, std::min(nMax, T_CHART_3D_MAX_DATASET_TILES));
  std::copy_n(s_DatasetTileBounds, n, pBounds);
  return n;
}

// Ring number in steps of 2048, from the nearer edge on each axis and then the larger of the two
// axes. With the camera 1000 east of a 4096-wide tile's west edge, that tile's east-west value is
// 1000 / 2048 = 0 and its eastern neighbour's is 3096 / 2048 = 1.
S32 T_CHART_3D_nTileRing(const DamRect* pExt, S32 lon, S32 lat) {
  if (pExt == nullptr) return T_CHART_3D_RINGS - 1;
  const auto dy = [&](double edge) { return std::llabs((S64)nTrunc(edge) - lat) / 2048; };
  // The difference is wrapped, so a tile just across the 180 degree meridian counts as near.
  const auto dx = [&](double edge) { return std::llabs((S64)nWrapEast((S64)nTrunc(edge) - lon)) / 2048; };
  const S64 ring = std::max<S64>(std::min<S64>(dy(pExt->south), dy(pExt->north)), std::min<S64>(dx(pExt->west), dx(pExt->east)));
  // Further out than the last ring (a camera on a tile edge): the last ring.
  return (S32)std::min<S64>(ring, T_CHART_3D_RINGS - 1);
}

S32 T_CHART_3D_nDrawOrder(S32* pnTiles, S32 nMax) {
  const S32 n = std::min(nMax, s_nLastNumTiles);
  if (pnTiles != nullptr)
    for (S32 i = 0; i < n; ++i) pnTiles[i] = s_anTileIdx[i];
  return n;
}

// The surface is the bottom height plus the depth: z = 300 and d = 40 give 340. Where the position
// has no depth, the tile is sampled for a wet point, and failing that the last known height is
// kept so the terrain does not jump.
int T_CHART_3D_nFindWaterHeight(int nLastWaterHeight, int nDamDatasetLon, int nDamDatasetLat, int nTile) {
  damFixed z = 0, d = 0;
  if (GetZValue(nDamDatasetLon, nDamDatasetLat, DAM_COORD_DATASET, &z, &d, nullptr) != 1) {
    // The first query may fail because the tile is not loaded yet, so it is loaded and asked once
    // more.
    LoadTile(nTile);
    if (GetZValue(nDamDatasetLon, nDamDatasetLat, DAM_COORD_DATASET, &z, &d, nullptr) != 1) d = 0;
  }
  if (d != 0) return z + d;
  DamRect r{};
  if (!GetTileExtents(nTile, &r)) return nLastWaterHeight;
  // A grid of 4 x 4 points at offsets 512, 1536, 2560 and 3584 from the south-west corner; the
  // first one with depth decides.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const double x = r.west + 512 + 1024 * i, y = r.south + 512 + 1024 * j;
      if (GetZValue(x, y, DAM_COORD_DATASET, &z, &d, nullptr) == 1 && d != 0) return z + d;
    }
  return nLastWaterHeight;
}

void T_CHART_3D_vUpdateDamView(NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr) return;
  // From here on positions are relative to the dataset origin, as the library's dataset
  // coordinates are.
  const S32 lon = nWrapEast((S64)pNVI->ptOffsetCenterMM.x - pNVI->ptDataOrigin.x);
  const S32 lat = (S32)((S64)pNVI->ptOffsetCenterMM.y - pNVI->ptDataOrigin.y);
  SetVerticalExageration((float)pNVI->u32VerticalExaggeration);
  SetScreenError(22.0f);
  SetFieldOfViewParams(60.0f, 60.0f, 800);
  SetCameraPos((float)lon, (float)lat, (float)(pNVI->nEyeOffsetMM / 2));
  // The library's camera looks straight down whatever the heading, so turning the view does not
  // change the tile selection.
  SetCameraViewDirection(0, 0, -1.0f);
  pNVI->nCenterTile = GetTileByPos(lon, lat, DAM_COORD_DATASET);
  // An empty list means that the tiles were dropped, perhaps with their dataset, so the old water
  // height must not serve as the fallback below.
  if (s_nLastNumTiles == 0) pNVI->nWaterHeightFixed = 0;
  // The centre is on no tile. With zero tiles the pass renders nothing.
  if (pNVI->nCenterTile == -1) {
    pNVI->nNumTiles = 0;
    pNVI->nWaterHeightFixed = 0;
    return;
  }
  pNVI->nWaterHeightFixed = T_CHART_3D_nFindWaterHeight(pNVI->nWaterHeightFixed, lon, lat, pNVI->nCenterTile);
  // Meshes are refined for a camera position. They are rebuilt when it enters another tile, not on
  // each small movement, and drawing starts again with the nearest tile.
  if (pNVI->nCenterTile != g_LastCenterTile) {
    s_bReload = true;
    s_IterTile = 0;
    g_LastCenterTile = pNVI->nCenterTile;
  }
  DamRect c{};
  GetTileExtents(pNVI->nCenterTile, &c);
  const S64 cx = nTrunc((c.west + c.east) / 2), cy = nTrunc((c.south + c.north) / 2);
  // The square is measured from the middle of the centre tile, not from the camera, so it holds
  // still while the camera moves within that tile. A middle at 20000 gives 7712 to 36384.
  const DamRect view = {(double)nWrapEast(cx - 12288), (double)(cy - 12288), (double)nWrapEast(cx + 16384),
                        (double)(cy + 16384)};
  S32 tiles[T_CHART_3D_MAX_VISIBLE];
  const S32 n = std::max<S32>(GetTilesInRect(&view, DAM_COORD_DATASET, tiles, T_CHART_3D_MAX_VISIBLE), 0);
  pNVI->nNumTiles = n;
  // Same tiles in the same order: the caches and the drawing order stay as they are.
  if (n == s_nLastNumTiles && std::equal(tiles, tiles + n, s_anLastTileIdx)) return;
  // Tiles that left the view are released from the cache and the library.
  S32 gone[T_CHART_3D_MAX_VISIBLE];
  S32 nGone = 0;
  for (S32 i = 0; i < s_nLastNumTiles; ++i)
    if (std::find(tiles, tiles + n, s_anLastTileIdx[i]) == tiles + n) gone[nGone++] = s_anLastTileIdx[i];
  tsDisplay_KickTiles(T_CHART_3D_pDisplay(), gone, nGone);
  for (S32 i = 0; i < nGone; ++i) ReleaseTile(gone[i]);
  S32 ring[T_CHART_3D_MAX_VISIBLE];
  for (S32 i = 0; i < n; ++i) {
    DamRect e{};
    GetTileExtents(tiles[i], &e);
    ring[i] = T_CHART_3D_nTileRing(&e, lon, lat);
  }
  S32 k = 0;
  // One sweep per ring keeps the library's order within a ring: tiles A, B, C, D in rings 2, 0, 1,
  // 0 are drawn B, D, C, A.
  for (S32 r = 0; r < T_CHART_3D_RINGS; ++r)
    for (S32 i = 0; i < n; ++i)
      if (ring[i] == r) s_anTileIdx[k++] = tiles[i];
  std::copy(tiles, tiles + n, s_anLastTileIdx);
  s_nLastNumTiles = n;
}

// Leaves the buffer untouched when the texture is missing or does not fit.
void T_CHART_3D_vReadTexture(U32 u32TileIndex, U32 u32Type, U8* u8pMap) {
  DamTextureInfo info{};
  if (u8pMap == nullptr || !GetTextureInfo((S32)u32TileIndex, u32Type, &info) || !info.present) return;
  // The caller's maps hold 512 x 512 bytes.
  if (info.width <= 0 || info.height <= 0 || info.bytesPerPixel != 1 || (S64)info.width * info.height > 512 * 512)
    return;
  DamTexture t = {u32TileIndex, (U32)info.width, (U32)info.height, u8pMap, (U8)info.bytesPerPixel};
  ReadTexture((S32)u32TileIndex, u32Type, &t);
}

// The image must hold 512 x 512 pixels of 16 bits. The shade and height buffers are the ones
// T_CHART_3D_vRenderFrame uses, so the two must not run at the same time.
void T_CHART_3D_vFuseShadeHeight(U32 u32TileIndex, U8* u8pImage) {
  if (!bReadMaps((S32)u32TileIndex)) return;
  tsDisplay_FuseShadeHeightChannels(reinterpret_cast<U16*>(u8pImage), s_ShadeMap, s_HeightMap, s_ColorMap,
                                    &s_ColorChannels);
}

// Draws cached tiles from s_IterTile on until the list is done or a tile is not cached; that one
// is loaded and the frame ends. With three uncached tiles, frames 1 to 3 load one each, and the
// fourth starts at 0 again, draws all three and is complete.
void T_CHART_3D_vRenderFrame(NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr) return;
  tsDisplay* m = T_CHART_3D_pDisplay();
  // The graphics library starts with the first frame, on this thread.
  tsDisplay_vStartGl(m);
  BOOLEAN bPhotos = FALSE;
  if (!H_DATABASE_bFetchBoolean(FCID("SP3O"), &bPhotos, nullptr, nullptr)) bPhotos = FALSE;
  T_CHART_vSetSummitHighwayViewCustomColor(6);
  tsDisplay_SetClearColor(m, (U32)gCOLOR_pcolColorTable[T_CHART_HIGHWAY_CUSTOM_ENTRY]);
  if (!tsDisplay_BeginScene(m)) s_IterTile = 0;
  // The list can be emptied after the view record was filled, so the smaller count applies.
  const S32 nTiles = std::min(pNVI->nNumTiles, s_nLastNumTiles);
  if (s_IterTile >= nTiles) s_IterTile = 0;
  // Only a round starting at the nearest tile clears the scene; the frames after it add their
  // tiles to the same picture.
  if (s_IterTile == 0) tsDisplay_ClearScene(m);
  if (T_CHART_3D_bTakeReload()) s_bReload = true;
  S32 drawn = 0;
  while (drawn < nTiles) {
    const S32 tile = s_anTileIdx[s_IterTile];
    if (tsDisplay_CheckCache(tile) == nullptr) {
      // While the cursor moves nothing is loaded, which keeps frames short. The index stays on the
      // missing tile, so loading resumes there afterwards.
      if (s_bGuiActivity) break;
      if (LoadTile(tile)) {
        const S32 side = bPhotos ? nReadPhoto(tile) : 0;
        bool bTextured = bReadMaps(tile);
        // With a photo of side 256 the last argument is 1, with one of 512 it is 0.
        if (bTextured && side != 0)
          tsDisplay_FusePhotoShadeHeight(fakeTexture, s_PhotoMap, s_ShadeMap, s_HeightMap, s_ColorMap,
                                         side == 256 ? 1 : 0);
        else if (bTextured)
          tsDisplay_FuseShadeHeightChannels(fakeTexture, s_ShadeMap, s_HeightMap, s_ColorMap, &s_ColorChannels);
        const S32 n = bTextured ? nRefine(pNVI, tile) : 0;
        if (n > 0) {
          tsDisplay_DrawTile(m, tile, tmpFixedVerts, n, fakeTexture, tmpTexCoords, 1);
          ++s_u32Textured;
        }
      }
      // Drawn or not (a tile that cannot be read is skipped), it counts.
      ++drawn;
      s_IterTile = (s_IterTile + 1) % std::max<S32>(nTiles, 1);
      break;
    }
    if (!s_bReload) {
      // No mesh and no texture: the tile is drawn from what the cache holds.
      tsDisplay_DrawTile(m, tile, nullptr, 0, nullptr, nullptr, 0);
    } else {
      const S32 n = nRefine(pNVI, tile);
      // A new mesh without a texture: only the geometry is replaced, which spares reading and
      // fusing the maps again.
      tsDisplay_DrawTile(m, tile, tmpFixedVerts, n, nullptr, tmpTexCoords, 1);
    }
    ++drawn;
    s_IterTile = (s_IterTile + 1) % std::max<S32>(nTiles, 1);
  }
  tsDisplay_DrawColorKey(m);
  tsDisplay_EndScene(m);
  DD_LCD_vReadSurfaceToPixmap();
  BITMAP header;
  // The overlay is drawn into the back buffer before the swap, so terrain and overlay are
  // presented together.
  BITMAP* pOverlay = G_BUFFERS_pCreateBitmap(800, 600, &header, m->BackBuffer);
  pNVI->pBitmap = pOverlay;
  T_CHART_vDrawSummitHighwayViewOverlay(pNVI, U_VIEW_eCurrentView());
  // The bitmap header lives on this function's stack, so the view record must not keep a pointer
  // to it.
  pNVI->pBitmap = nullptr;
  {
    // The view task copies the presented frame under this same lock, so a swap cannot happen in
    // the middle of its copy.
    L_MUTEX_Hold hold(RES_CHART3D);
    tsDisplay_SwapBuffers(m);
  }
  T_CHART_3D_vPresentActive();
  // Counts this frame's tiles only, so the frame that loads the last of several missing tiles is
  // not yet complete. Once complete, the task waits for mail or a timer instead of drawing the
  // same picture again.
  s_bComplete = drawn >= nTiles;
  if (s_bComplete) s_bReload = false;
}

// Starting activity goes back to the nearest tile so the moved view is redrawn at once; ending it
// keeps the index, and loading goes on where it stopped.
void T_CHART_3D_vSetGuiActivity(BOOLEAN b) {
  s_bGuiActivity = b != FALSE;
  if (b) s_IterTile = 0;
}
BOOLEAN T_CHART_3D_bGuiActivity(void) { return s_bGuiActivity ? TRUE : FALSE; }
// For changes that make the cached meshes outdated, such as scale or vertical exaggeration. The
// textures stay cached.
void T_CHART_3D_vSetReload(void) {
  s_bReload = true;
  s_IterTile = 0;
}
void T_CHART_3D_vRestartFrames(void) { s_IterTile = 0; }
BOOLEAN T_CHART_3D_bFrameComplete(void) { return s_bComplete ? TRUE : FALSE; }
U32 T_CHART_3D_u32TilesTextured(void) { return s_u32Textured; }
