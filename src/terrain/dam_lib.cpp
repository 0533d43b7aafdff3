// The terrain dataset library (dam_lib.h tells the files).
//
// Invariants: a dataset is open exactly when s_lib.bOpen is set, and then
// every tile record in s_lib.tiles came from the file's table with its
// name terminated and free of path parts, and its extent finite and not
// empty (a tile failing that stays listed, flagged unusable, so that
// indices keep meaning what the texture links say). A loaded tile holds a
// tile object whose header and tables were checked against its file
// (terrain/dam_tile.h). The block cache and the load buffer exist exactly
// while the library is initialised. All state is under s_lock.
#include "terrain/dam_bytes.h"
#include "terrain/dam_lib.h"

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <fcntl.h>
#include <string.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/l_log.h"
#include "terrain/dam_block_cache.h"
#include "terrain/dam_camera.h"
#include "terrain/dam_profile.h"
#include "terrain/dam_refine.h"
#include "terrain/dam_tile.h"
#include "terrain/dam_txl.h"

namespace {

// ---- Byte sources: a file by descriptor, or bytes in memory ----

struct Source {
  // With neither a descriptor nor memory the size stays 0, so a read of one byte or more fails at
  // the range check.
  int fd = -1;
  const U8* mem = nullptr;
  U64 size = 0;
  // TRUE when all n bytes at off were read.
  bool bRead(U64 off, void* out, U64 n) const {
    // Testing off first keeps size - off from wrapping. With size 100, a read of 20 bytes at 90 is
    // refused because only 10 are left.
    if (off > size || n > size - off) return false;
    if (n == 0) return true;
    if (mem != nullptr) {
      memcpy(out, mem + off, (size_t)n);
      return true;
    }
    U8* p = (U8*)out;
    U64 done = 0;
    while (done < n) {
      const ssize_t r = pread(fd, p + done, (size_t)(n - done), (off_t)(off + done));
      // An interrupted read is repeated. A result of 0 means the file ended earlier than its size
      // promised, and the read fails.
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      done += (U64)r;
    }
    return true;
  }
};

// Owns its descriptor and closes it in the destructor; copying is deleted because two copies would
// close the same descriptor twice.
struct FileSource : Source {
  explicit FileSource(const char* path) {
    if (path == nullptr) return;
    fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat st;
    // Folders, pipes and devices are turned away here, as their st_size does not bound what can be
    // read.
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      size = (U64)st.st_size;
    } else if (fd >= 0) {
      close(fd);
      fd = -1;
    }
  }
  ~FileSource() {
    if (fd >= 0) close(fd);
  }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  bool bOk() const { return fd >= 0; }
};

// Keeps the pointer without copying the bytes, so the buffer must outlive the Source. A null
// pointer gives size 0 whatever n says.
Source MemorySource(const U8* p, U32 n) {
  Source s;
  s.mem = p;
  s.size = p != nullptr ? n : 0;
  return s;
}

constexpr auto u16 = dam_bytes::le16;
constexpr auto u32 = dam_bytes::le32;
constexpr auto s32 = dam_bytes::les32;
constexpr auto f32 = dam_bytes::lef32;
constexpr auto f64 = dam_bytes::lef64;

// A name from a file that becomes part of a path: printable, no folder
// separator, not "." or "..".
bool bSafeName(const char* s) {
  if (s[0] == '\0' || strcmp(s, ".") == 0 || strcmp(s, "..") == 0) return false;
  // Bytes from 0x7F up are accepted in a name; sShown replaces them in log lines only.
  for (const char* p = s; *p; ++p)
    if (*p == '/' || *p == '\\' || (U8)*p < 0x20) return false;
  return true;
}

// A name from a file as a log line shows it: unprintable bytes as '?'.
std::string sShown(const char* s) {
  std::string out;
  for (const char* p = s; *p; ++p) out += (U8)*p < 0x20 || (U8)*p > 0x7E ? '?' : *p;
  return out;
}

// The records of one dataset file refused while reading it: each logged
// with its reason, the first few of them, then how many in all (a file of
// 16,383 faulty records writes a dozen lines, not 16,383).
class Refusals {
 public:
  // The text is not copied and is read again in the destructor, so it must live at least as long
  // as this object.
  explicit Refusals(const char* what) : m_what(what) {}
  ~Refusals() {
    if (m_n > MAX_LOGGED)
      log_me("terrain: %.200s: %u records refused in all (the first %u logged)", m_what, m_n, MAX_LOGGED);
  }
  Refusals(const Refusals&) = delete;
  Refusals& operator=(const Refusals&) = delete;
  void vRefuse(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    // The count goes on after the limit so that the destructor can report the total: with 20
    // refusals, 8 are logged one by one and the closing line says 20.
    if (++m_n > MAX_LOGGED) return;
    char line[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    log_me("terrain: %.200s: %s", m_what, line);
  }

 private:
  static constexpr unsigned MAX_LOGGED = 8;
  const char* m_what;
  unsigned m_n = 0;
};

// ---- The dataset ----

struct Header {
  // World coordinates, unlike the tile extents, which are measured from originX and originY.
  DamRect bounds;
  double originX, originY;
  double resolution;  // the finest grid step
  S32 tileCount;
  U16 superCols, superRows;
  U32 tableOff, idOff, superOff;
};

// One entry of the tile table. The name takes up to 16 bytes in the file without a terminator,
// hence 17 here. super and base are filled only when the dataset has supertiles and stay 0
// otherwise.
struct TileRecord {
  char name[17];
  DamRect ext;
  bool bUsable;
  U16 grid;
  double step;  // grid step
  float minHeight, maxHeight;
  U16 super;  // supertile index, with supertiles
  U32 base;   // data offset inside the supertile file
};

struct Supertile {
  char name[9];
  bool bUsable;
  DamRect ext;
  float minHeight, maxHeight;
  U32 first, count;  // its tiles: first .. first + count - 1 (A + B)
};

bool bFinite(const DamRect& r) {
  return std::isfinite(r.west) && std::isfinite(r.south) && std::isfinite(r.east) && std::isfinite(r.north);
}

// The header at offset 0: tag "DNV" and not older than "DNV200a0".
bool bReadHeader(const Source& src, Header* h) {
  U8 b[DDS_HEADER_BYTES];
  if (!src.bRead(0, b, sizeof b)) return false;
  // The tag is compared byte by byte as text, so "DNV199" is refused and "DNV210" accepted.
  if (memcmp(b + 40, "DNV", 3) != 0 || memcmp(b + 40, "DNV200a0", 8) < 0) return false;
  h->bounds = {f64(b + 8), f64(b + 16), f64(b + 24), f64(b + 32)};
  h->originX = f64(b + 48);
  h->originY = f64(b + 56);
  h->resolution = f64(b + 80);
  h->tileCount = s32(b + 88);
  h->superCols = u16(b + 96);
  h->superRows = u16(b + 98);
  h->tableOff = u32(b + 100);
  h->idOff = u32(b + 104);
  h->superOff = u32(b + 108);
  // The resolution is not tested here; bLoadTile copes with one that is zero, negative or not a
  // number.
  return bFinite(h->bounds) && std::isfinite(h->originX) && std::isfinite(h->originY);
}

// The whole dataset: header, tile table, and with supertiles the tile-id
// and supertile tables. FALSE (logged) when any count or table does not
// fit the file or the library's tables.
bool bReadDataset(const Source& src, Header* h, std::vector<TileRecord>* tiles, std::vector<Supertile>* supers,
                  const char* what) {
  if (!bReadHeader(src, h)) {
    log_me("terrain: %s is no dataset file (header or tag)", what);
    return false;
  }
  // Checked before anything is allocated, so a false count in the file cannot ask for a huge
  // table.
  if (h->tileCount < 0 || h->tileCount > DDS_MAX_TILES) {
    log_me("terrain: %s lists %d tiles (at most %d)", what, h->tileCount, DDS_MAX_TILES);
    return false;
  }
  // Two 16-bit counts can multiply to 4,294,836,225, which does not fit an S32, so the product is
  // tested in 64 bits before it is narrowed.
  const S64 nSuper64 = (S64)h->superCols * h->superRows;
  if (nSuper64 > DDS_MAX_SUPERTILES) {
    log_me("terrain: %s lists %lld supertiles (at most %d)", what, (long long)nSuper64, DDS_MAX_SUPERTILES);
    return false;
  }
  const S32 nSuper = (S32)nSuper64;
  const U32 n = (U32)h->tileCount;
  std::vector<U8> table((size_t)n * DDS_TILE_BYTES);
  if (!src.bRead(h->tableOff, table.data(), table.size())) {
    log_me("terrain: %s: tile table beyond the file", what);
    return false;
  }
  // Lives until the function returns, so its closing line with the total follows the single
  // refusals of tiles and supertiles alike.
  Refusals refused(what);
  tiles->assign(n, TileRecord{});
  for (U32 i = 0; i < n; ++i) {
    const U8* r = table.data() + (size_t)i * DDS_TILE_BYTES;
    TileRecord& t = (*tiles)[i];
    memcpy(t.name, r, 16);
    t.name[16] = '\0';
    t.ext = {f64(r + 24), f64(r + 32), f64(r + 40), f64(r + 48)};
    t.minHeight = f32(r + 56);
    t.maxHeight = f32(r + 60);
    t.step = f64(r + 64);
    t.grid = u16(r + 72);
    t.bUsable = false;
    if (!bSafeName(t.name))
      refused.vRefuse("tile %u refused: its name \"%s\" is no file name", (unsigned)i, sShown(t.name).c_str());
    else if (!bFinite(t.ext) || !(t.ext.west < t.ext.east && t.ext.south < t.ext.north))
      refused.vRefuse("tile %u refused: its extents are empty or not numbers", (unsigned)i);
    else
      t.bUsable = true;
  }
  supers->clear();
  if (nSuper > 0) {
    std::vector<U8> ids((size_t)n * DDS_TILE_ID_BYTES), st((size_t)nSuper * DDS_SUPERTILE_BYTES);
    if (!src.bRead(h->idOff, ids.data(), ids.size())) {
      log_me("terrain: %s: tile-id table of %u records at %u runs beyond the file", what, (unsigned)n,
             (unsigned)h->idOff);
      return false;
    }
    if (!src.bRead(h->superOff, st.data(), st.size())) {
      log_me("terrain: %s: supertile table of %d records at %u runs beyond the file", what, (int)nSuper,
             (unsigned)h->superOff);
      return false;
    }
    supers->assign((size_t)nSuper, Supertile{});
    for (S32 k = 0; k < nSuper; ++k) {
      Supertile& s = (*supers)[(size_t)k];
      const U8* r = st.data() + (size_t)k * DDS_SUPERTILE_BYTES;
      memcpy(s.name, r + 40, 8);
      s.name[8] = '\0';
      s.ext = {f64(r + 8), f64(r + 16), f64(r + 24), f64(r + 32)};
      s.minHeight = f32(r + 48);
      s.maxHeight = f32(r + 52);
      // The first tile is the sum of two fields of the record, one of 16 and one of 32 bits.
      s.first = (U32)u16(r + 56) + u32(r + 60);
      s.count = u16(r + 58);
      s.bUsable = false;
      if (!bSafeName(s.name))
        refused.vRefuse("supertile %d refused: its name \"%s\" is no file name", (int)k, sShown(s.name).c_str());
      // Its tiles must be tiles of the dataset.
      else if ((U64)s.first + s.count > n)
        refused.vRefuse("supertile %d refused: its %u tiles from tile %u run past the dataset's %u", (int)k,
                        (unsigned)s.count, (unsigned)s.first, (unsigned)n);
      else
        s.bUsable = true;
    }
    // A second pass over the tiles, possible only now that the supertiles have been judged. It
    // fills super and base for each tile but judges just those still usable, so that a tile is not
    // refused and logged twice.
    for (U32 i = 0; i < n; ++i) {
      TileRecord& t = (*tiles)[i];
      t.super = u16(ids.data() + (size_t)i * 8 + 2);
      t.base = u32(ids.data() + (size_t)i * 8 + 4);
      if (!t.bUsable) continue;
      // Withdrawn first and granted again only at the end of the chain, so each failing test
      // leaves the tile unusable.
      t.bUsable = false;
      // This test must come first, since the ones after it use t.super as an index into supers.
      if (t.super >= nSuper) {
        refused.vRefuse("tile %u refused: its supertile %u of %d", (unsigned)i, (unsigned)t.super, (int)nSuper);
      } else if (!(*supers)[t.super].bUsable) {
        refused.vRefuse("tile %u refused: its supertile %u is refused", (unsigned)i, (unsigned)t.super);
      } else if (i < (*supers)[t.super].first || i >= (*supers)[t.super].first + (*supers)[t.super].count) {
        // A tile outside its supertile's range is not its supertile's.
        const Supertile& s = (*supers)[t.super];
        refused.vRefuse("tile %u refused: outside its supertile %u (tiles %u to %u)", (unsigned)i, (unsigned)t.super,
                        (unsigned)s.first, (unsigned)(s.first + s.count - 1));
      } else {
        t.bUsable = true;
      }
    }
  }
  return true;
}

// ---- Tiles ----

struct TileDeleter {
  // The tile's memory comes from calloc, so it is torn down by its own destructor function and
  // then given to free, not delete.
  void operator()(DamTile* t) const {
    if (t == nullptr) return;
    DamTile_Destructor(t);
    free(t);
  }
};

struct Loaded {
  std::unique_ptr<DamTile, TileDeleter> tile;
};

// The fixed-point record of a tile's extents.
DamTileFix FixOf(const TileRecord& t) {
  return {DamTile_nFix((float)t.ext.west), DamTile_nFix((float)t.ext.south), DamTile_nFix((float)t.ext.east),
          DamTile_nFix((float)t.ext.north), 0, 0, true};
}

// Loads a tile's file at base; the tile, or none (logged) when the file is
// refused.
std::unique_ptr<Loaded> LoadFrom(S32 index, const char* path, U32 base, S32 levelScale, const DamTileFix& fix) {
  auto l = std::make_unique<Loaded>();
  // The owning pointer takes the tile at once, so both failure returns below also destroy and free
  // what was made so far.
  l->tile.reset(static_cast<DamTile*>(calloc(1, sizeof(DamTile))));
  if (!l->tile) return nullptr;
  DamTile* t = l->tile.get();
  DamTile_DamTile(t, index);
  const S32 r = DamTile_LoadDamData(t, path, base, levelScale, &fix);
  if (r != 0) {
    if (r == DAM_ERR_OPEN) log_me("terrain: tile file %.200s cannot be opened", path);
    return nullptr;
  }
  return l;
}

// ---- The library ----

struct Library {
  bool bInit = false;
  bool bOpen = false;
  // Placed directly in front of a file name, so it must end with '/'. Empty means names relative
  // to the working directory.
  std::string dataPath;
  std::string datasetFile;
  Header header{};
  std::vector<TileRecord> tiles;
  std::vector<Supertile> supers;
  // Runs parallel to tiles: loaded[i] belongs to tiles[i] and is null while that tile is not
  // loaded.
  std::vector<std::unique_ptr<Loaded>> loaded;
  // Tiles of closed datasets kept while one of their stages was being
  // loaded; freed at shut-down.
  std::vector<std::unique_ptr<Loaded>> kept;
};

// Not recursive. The exported functions take it and the helpers in the unnamed namespaces expect
// it to be held, so code in here must call bLoadTile or vReleaseTile; LoadTile or ReleaseTile
// would lock a second time and hang.
std::mutex s_lock;
Library s_lib;
// The camera has its defaults before any setter.
const bool s_bCamera = [] {
  DamCamera_DamCamera(&gDamCamera);
  return true;
}();
// Tile numbers passed to vReleaseTile, oldest first, until DAM_u32TakeReleasedTiles collects them.
// Once 256 are waiting, the oldest is dropped for each new one.
std::deque<S32> s_released;
constexpr size_t MAX_RECORDED = 256;

// Whether one of a tile's stages is being loaded (such a tile is never
// released).
bool bStageLoading(const Loaded* l) {
  if (l == nullptr || !l->tile) return false;
  const DamTile* t = l->tile.get();
  for (S32 k = 0; k < t->stageCount; ++k)
    if (t->stageStatus[k] == DAM_BLOCK_LOADING) return true;
  return false;
}

// Closes whatever is open and does nothing harmful when nothing is. The texture links are left
// alone, since they are opened and closed on their own.
void vCloseDataset(void) {
  S32 released = 0, kept = 0;
  for (auto& l : s_lib.loaded) {
    if (!l) continue;
    if (bStageLoading(l.get())) {
      // Moving leaves a null pointer behind, so the clear below destroys the other tiles but not
      // this one.
      s_lib.kept.push_back(std::move(l));
      ++kept;
    } else {
      ++released;
    }
  }
  if (released + kept > 0)
    log_me("terrain: dataset closed, %d tiles released, %d kept (a stage being loaded)", (int)released, (int)kept);
  s_lib.loaded.clear();
  s_lib.tiles.clear();
  s_lib.supers.clear();
  s_lib.datasetFile.clear();
  s_lib.header = Header{};
  s_lib.bOpen = false;
}

void vCloseTxl(void) { DamTxl_CloseTxlMgr(&gTxtLinkMgr); }

// Also false while no dataset is open, so callers that pass this test may index tiles and loaded
// directly.
bool bIndex(S32 nTile) { return s_lib.bOpen && nTile >= 0 && (size_t)nTile < s_lib.tiles.size(); }

// Dataset coordinates of a position of the given type; FALSE for other types.
bool bToDataset(double* px, double* py, S32 nCoordType) {
  // Dataset coordinates count from the origin. For a world position the origin is rounded to float
  // before it is subtracted: 16777217 would be taken off as 16777216.
  if (nCoordType == DAM_COORD_DATASET) return true;
  if (nCoordType != DAM_COORD_WORLD) return false;
  *px -= (double)(float)s_lib.header.originX;
  *py -= (double)(float)s_lib.header.originY;
  return true;
}

// Takes dataset coordinates and returns the first usable tile that holds the point, or -1. Edges
// belong to a tile, so on an edge shared by tiles 4 and 7 the answer is 4.
S32 nTileAt(double x, double y) {
  const DamRect& b = s_lib.header.bounds;
  // The bounds are in world coordinates, so the origin is added back for this comparison: with
  // origin 500000, x = 1200 is tested as 501200.
  const double wx = x + s_lib.header.originX, wy = y + s_lib.header.originY;
  if (wx < b.west || wx > b.east || wy < b.south || wy > b.north) return -1;
  for (size_t i = 0; i < s_lib.tiles.size(); ++i) {
    const TileRecord& t = s_lib.tiles[i];
    if (t.bUsable && t.ext.west <= x && x <= t.ext.east && t.ext.south <= y && y <= t.ext.north) return (S32)i;
  }
  return -1;
}

// Whether a built path resolves (links followed) under the folder of the
// open dataset file.
bool bUnderDatasetFolder(const std::string& path) {
  // Measured against the dataset file's own folder, not the data path, so a data path set
  // elsewhere makes the tile loads fail. A file that does not exist fails as well, because
  // realpath returns null for it.
  const size_t slash = s_lib.datasetFile.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : s_lib.datasetFile.substr(0, slash + 1);
  char* f = realpath(folder.c_str(), nullptr);
  char* p = realpath(path.c_str(), nullptr);
  bool ok = f != nullptr && p != nullptr;
  if (ok) {
    const size_t n = strlen(f);
    // A matching prefix is not enough: for the folder /maps/a the file /maps/ab/x.dam matches 7
    // characters, but the next one is 'b' and not '/'. The second test covers the root folder,
    // whose name already ends in '/'.
    ok = strncmp(p, f, n) == 0 && (p[n] == '/' || (n > 0 && f[n - 1] == '/'));
  }
  free(f);
  free(p);
  return ok;
}

std::string sTilePath(const TileRecord& t, U32* pBase) {
  // Without supertiles each tile has a .dam file of its own that starts at 0. With them, tiles
  // share their supertile's .tdm file and differ by base. t.super is a valid index only for usable
  // tiles, so callers check bUsable first.
  if (s_lib.supers.empty()) {
    *pBase = 0;
    return s_lib.dataPath + t.name + ".dam";
  }
  *pBase = t.base;
  return s_lib.dataPath + s_lib.supers[t.super].name + ".tdm";
}

}  // namespace

BOOLEAN InitDamLib(U32 u32LoadBufferSize, void* pLoadBuffer, U32 u32BlockCount, U32 u32BlockSize,
                   void* pBlockMemory) {
  std::lock_guard<std::mutex> hold(s_lock);
  // A second set-up without a shut-down in between is refused, as it would replace the cache under
  // tiles still loaded.
  if (s_lib.bInit || u32BlockCount == 0 || u32BlockCount > 32766 || u32BlockSize == 0 || u32LoadBufferSize == 0)
    return FALSE;
  if (InitBlockCache((S32)u32BlockCount, u32BlockSize, static_cast<U8*>(pBlockMemory)) == 0) return FALSE;
  if (!InitLoadBuffer(u32LoadBufferSize, static_cast<U8*>(pLoadBuffer))) {
    // Undoes the first half, so a failed call leaves nothing set up and may be repeated.
    ReleaseBlockCache();
    return FALSE;
  }
  s_lib.bInit = true;
  return TRUE;
}

void ShutDownDamLib(void) {
  std::lock_guard<std::mutex> hold(s_lock);
  // The tiles go first and the cache and load buffer after them, the reverse of the order in which
  // they came.
  vCloseDataset();
  vCloseTxl();
  // The kept tiles are destroyed without another look at their stages, so nothing may still be
  // loading into them by now.
  s_lib.kept.clear();
  if (s_lib.bInit) {
    ReleaseBlockCache();
    ReleaseLoadBuffer();
  }
  s_lib.bInit = false;
}

BOOLEAN OpenDataset(const char* pcPath) {
  std::lock_guard<std::mutex> hold(s_lock);
  if (!s_lib.bInit || pcPath == nullptr) return FALSE;
  // The old dataset is closed before the new path is looked at, so a failed open leaves none open.
  vCloseDataset();
  // The dataset's name is kept in 260 characters.
  if (strnlen(pcPath, DAM_DATASET_NAME_MAX + 1) > DAM_DATASET_NAME_MAX) {
    log_me("terrain: a dataset path of more than %u characters", (unsigned)DAM_DATASET_NAME_MAX);
    return FALSE;
  }
  FileSource src(pcPath);
  if (!src.bOk()) return FALSE;
  // Read into locals and moved over only on success; bReadDataset may have filled them partly when
  // it fails.
  Header h;
  std::vector<TileRecord> tiles;
  std::vector<Supertile> supers;
  if (!bReadDataset(src, &h, &tiles, &supers, pcPath)) return FALSE;
  s_lib.header = h;
  s_lib.tiles = std::move(tiles);
  s_lib.supers = std::move(supers);
  s_lib.loaded.clear();
  // One null slot for each tile, which lets the rest of the code index loaded with any valid tile
  // number.
  s_lib.loaded.resize(s_lib.tiles.size());
  const char* slash = strrchr(pcPath, '/');
  // Keeps the slash: "maps/a.dds" gives "maps/", and a name without a folder gives an empty path.
  s_lib.dataPath = slash != nullptr ? std::string(pcPath, (size_t)(slash - pcPath + 1)) : std::string();
  // The dataset still opens in this case; SetDataPath can supply a path afterwards.
  if (s_lib.dataPath.size() > DAM_PATH_MAX) {
    log_me("terrain: %s: its folder is longer than %u characters; no data path", pcPath, (unsigned)DAM_PATH_MAX);
    s_lib.dataPath.clear();
  }
  s_lib.datasetFile = pcPath;
  s_lib.bOpen = true;
  return TRUE;
}

void CloseDataset(void) {
  std::lock_guard<std::mutex> hold(s_lock);
  vCloseDataset();
}

BOOLEAN DatasetIsOpen(void) {
  std::lock_guard<std::mutex> hold(s_lock);
  return s_lib.bOpen ? TRUE : FALSE;
}

void GetDataPath(char* pcPath, U32 u32Size) {
  std::lock_guard<std::mutex> hold(s_lock);
  if (pcPath == nullptr || u32Size == 0) return;
  // A path that does not fit is cut to u32Size - 1 characters and still terminated.
  const size_t n = std::min<size_t>(s_lib.dataPath.size(), u32Size - 1);
  memcpy(pcPath, s_lib.dataPath.data(), n);
  pcPath[n] = '\0';
}

void SetDataPath(const char* pcPath) {
  std::lock_guard<std::mutex> hold(s_lock);
  if (pcPath == nullptr) return;
  // A longer path is refused whole: cut short it would name another folder.
  if (strnlen(pcPath, DAM_PATH_MAX + 1) > DAM_PATH_MAX) {
    log_me("terrain: a data path of more than %u characters refused (%.40s...)", (unsigned)DAM_PATH_MAX, pcPath);
    return;
  }
  s_lib.dataPath = pcPath;
}

void GetDatasetOrigin(double* px, double* py) {
  std::lock_guard<std::mutex> hold(s_lock);
  // Zero while no dataset is open, because closing resets the header.
  if (px != nullptr) *px = s_lib.header.originX;
  if (py != nullptr) *py = s_lib.header.originY;
}

void GetDatasetExtents(DamRect* pRect) {
  std::lock_guard<std::mutex> hold(s_lock);
  if (pRect != nullptr) *pRect = s_lib.header.bounds;
}

BOOLEAN ReadDatasetExtents(const char* pcPath, DamRect* pRect) {
  if (pRect == nullptr) return FALSE;
  // Works on a file of its own and touches no shared state, so it needs neither the lock nor an
  // initialised library, and an open dataset is not disturbed.
  FileSource src(pcPath);
  Header h;
  if (!src.bOk() || !bReadHeader(src, &h)) return FALSE;
  *pRect = h.bounds;
  return TRUE;
}

S32 GetTileCount(void) {
  std::lock_guard<std::mutex> hold(s_lock);
  return (S32)s_lib.tiles.size();
}

S32 GetTilesInRect(const DamRect* pRect, S32 nCoordType, S32* pnIndices, S32 nMax) {
  std::lock_guard<std::mutex> hold(s_lock);
  if (pRect == nullptr || !s_lib.bOpen) return 0;
  DamRect r = *pRect;
  // Both corners are converted on the copy r, so the caller's rectangle stays as it was. An
  // unknown coordinate type gives -1, which tells it apart from 0 for no tiles.
  if (!bToDataset(&r.west, &r.south, nCoordType) || !bToDataset(&r.east, &r.north, nCoordType)) return -1;
  S32 n = 0;
  for (size_t i = 0; i < s_lib.tiles.size() && n < nMax; ++i) {
    const TileRecord& t = s_lib.tiles[i];
    if (!t.bUsable) continue;
    // Touching edges do not overlap.
    if (std::max(t.ext.west, r.west) < std::min(t.ext.east, r.east) &&
        std::max(t.ext.south, r.south) < std::min(t.ext.north, r.north)) {
      // With a null pnIndices the tiles are just counted. The count stops at nMax either way, so a
      // result equal to nMax may mean that there are more.
      if (pnIndices != nullptr) pnIndices[n] = (S32)i;
      ++n;
    }
  }
  return n;
}

BOOLEAN GetTileExtents(S32 nTile, DamRect* pRect) {
  std::lock_guard<std::mutex> hold(s_lock);
  // Unusable tiles are answered too, with the extents as they stood in the file.
  if (!bIndex(nTile) || pRect == nullptr) return FALSE;
  *pRect = s_lib.tiles[(size_t)nTile].ext;
  return TRUE;
}

S32 GetTileByPos(double x, double y, S32 nCoordType) {
  std::lock_guard<std::mutex> hold(s_lock);
  if (!s_lib.bOpen || !bToDataset(&x, &y, nCoordType)) return -1;
  return nTileAt(x, y);
}

namespace {

// The tiles loaded now.
S32 nHeld(void) {
  // Counts the slots that are not null; tiles in kept are not included.
  return (S32)std::count_if(s_lib.loaded.begin(), s_lib.loaded.end(), [](const auto& p) { return p != nullptr; });
}

// LoadTile and ReleaseTile with the lock held.
bool bLoadTile(S32 nTile) {
  if (!bIndex(nTile)) return false;
  // Loading a loaded tile succeeds at once without reading the file. Loads are not counted, so a
  // single release undoes several.
  if (s_lib.loaded[(size_t)nTile]) return true;
  const TileRecord& t = s_lib.tiles[(size_t)nTile];
  if (!t.bUsable) return false;
  U32 base = 0;
  const std::string path = sTilePath(t, &base);
  if (!bUnderDatasetFolder(path)) {
    log_me("terrain: tile %d: %.200s lies outside the dataset's folder", (int)nTile, path.c_str());
    return false;
  }
  // The level scale: the tile's grid step over the dataset's finest.
  const double ratio = s_lib.header.resolution > 0 ? t.step / s_lib.header.resolution : 0;
  const S32 scale = std::isfinite(ratio) && ratio >= 0 && ratio < 64 ? (S32)std::lround(ratio) : 64;
  auto l = LoadFrom(nTile, path.c_str(), base, scale, FixOf(t));
  if (!l) return false;
  s_lib.loaded[(size_t)nTile] = std::move(l);
  log_me("terrain: tile %d loaded, %d held", (int)nTile, (int)nHeld());
  return true;
}

void vReleaseTile(S32 nTile) {
  if (bIndex(nTile) && s_lib.loaded[(size_t)nTile]) {
    // The tile stays in its slot and is not released later by itself; another release has to be
    // asked for once the stage is done.
    if (bStageLoading(s_lib.loaded[(size_t)nTile].get())) {
      log_me("terrain: tile %d kept (a stage being loaded)", (int)nTile);
    } else {
      s_lib.loaded[(size_t)nTile].reset();
      log_me("terrain: tile %d released, %d held", (int)nTile, (int)nHeld());
    }
  }
  // Recorded at every call, even when the tile was not loaded, was kept or does not exist, so the
  // list tells what was asked and not what was freed.
  if (s_released.size() == MAX_RECORDED) s_released.pop_front();
  s_released.push_back(nTile);
}

// The most tiles a profile held loaded for itself at once (for tests).
S32 s_nProfilePeak = 0;

}  // namespace

BOOLEAN LoadTile(S32 nTile) {
  std::lock_guard<std::mutex> hold(s_lock);
  return bLoadTile(nTile) ? TRUE : FALSE;
}

void ReleaseTile(S32 nTile) {
  std::lock_guard<std::mutex> hold(s_lock);
  vReleaseTile(nTile);
}

namespace {

// A tile's or supertile's box against the camera's frustum.
bool bBoxInView(const DamRect& e, float minHeight, float maxHeight, damFixed m) {
  // Held in 64 bits so that the sums and the products with the exaggeration do not overflow before
  // they are shifted back.
  const S64 w = DamTile_nFix((float)e.west), so = DamTile_nFix((float)e.south);
  const S64 ea = DamTile_nFix((float)e.east), n = DamTile_nFix((float)e.north);
  const S64 lo = DamTile_nFix(minHeight), hi = DamTile_nFix(maxHeight), ex = gDamCamera.exaggeration;
  // Coordinates have 3 fraction bits. The height sum is halved (1 bit) and freed of the
  // exaggeration's fraction (3 bits), hence the shift by 4: heights 100 and 300 are 800 and 2400,
  // and with exaggeration 8 (1.0) the centre is 8 x 3200 >> 4 = 1600, which is 200.
  const DF_Point3d c = {(damFixed)((w + ea) >> 1), (damFixed)((so + n) >> 1), (damFixed)((ex * (lo + hi)) >> 4)};
  return DamCamera_BoxIsInViewFrustum(&gDamCamera, &c, (damFixed)((ea - w) >> 1), (damFixed)((n - so) >> 1),
                                      (damFixed)((ex * (hi - lo)) >> 8), m);
}

// Zero, a negative value or NaN gives 0, which the frustum test takes as no distance limit.
damFixed nDistance(float f) { return f > 0 ? DamTile_nFix(f) : 0; }

}  // namespace

BOOLEAN TileIsInViewFrustum(S32 nTile, float fMaxDistance) {
  std::lock_guard<std::mutex> hold(s_lock);
  if (!bIndex(nTile)) return FALSE;
  const TileRecord& t = s_lib.tiles[(size_t)nTile];
  return t.bUsable && bBoxInView(t.ext, t.minHeight, t.maxHeight, nDistance(fMaxDistance)) ? TRUE : FALSE;
}

S32 GetTilesInViewFrustum(float fMaxDistance, S32* pnIndices, S32 nCapacity) {
  std::lock_guard<std::mutex> hold(s_lock);
  if (!s_lib.bOpen || pnIndices == nullptr) return 0;
  const damFixed m = nDistance(fMaxDistance);
  S32 n = 0;
  // Appends tile i when it is usable and in view. It tests the capacity itself, so the loops' own
  // test just ends them early.
  const auto tile = [&](U32 i) {
    const TileRecord& t = s_lib.tiles[i];
    if (n < nCapacity && t.bUsable && bBoxInView(t.ext, t.minHeight, t.maxHeight, m)) pnIndices[n++] = (S32)i;
  };
  if (s_lib.supers.empty()) {
    for (U32 i = 0; i < s_lib.tiles.size() && n < nCapacity; ++i) tile(i);
    return n;
  }
  for (const Supertile& st : s_lib.supers) {
    if (n >= nCapacity) break;
    // A supertile out of view saves testing its tiles one by one; one in view says nothing about
    // them, so each is still tested.
    if (!st.bUsable || !bBoxInView(st.ext, st.minHeight, st.maxHeight, m)) continue;
    for (U32 i = st.first; i < st.first + st.count && n < nCapacity; ++i) tile(i);
  }
  return n;
}

// Samples heights at n points along a polyline given in world coordinates. The points are turned
// into dataset coordinates, spread along the line, looked up tile by tile and then written in the
// form nKind asks for. pHeights needs room for n 4-byte values.
BOOLEAN GetZProfile(const double* px, const double* py, S32 nVertices, S32 n, S32 nKind, void* pHeights, double* pOutX,
                    double* pOutY) {
  std::lock_guard<std::mutex> hold(s_lock);
  if (px == nullptr || py == nullptr || pHeights == nullptr || nVertices < 1 || n < 1 || n > DAM_PROFILE_MAX_SAMPLES ||
      nVertices > DAM_PROFILE_MAX_SAMPLES || nKind < 0 || nKind > 2)
    return FALSE;
  std::vector<float> vx((size_t)nVertices), vy((size_t)nVertices), sx((size_t)n), sy((size_t)n);
  const double ox = s_lib.header.originX, oy = s_lib.header.originY;
  for (S32 i = 0; i < nVertices; ++i) {
    vx[(size_t)i] = (float)(px[i] - ox);
    vy[(size_t)i] = (float)(py[i] - oy);
  }
  // As many vertices as samples means that the vertices are the samples and no interpolation is
  // done.
  if (nVertices == n) {
    sx = vx;
    sy = vy;
  } else if (InterpPolyLine(vx.data(), vy.data(), nVertices, sx.data(), sy.data(), n) != 0) {
    return FALSE;
  }
  if (pOutX != nullptr && pOutY != nullptr)
    for (S32 i = 0; i < n; ++i) {
      // The origin is added back, so the caller gets world coordinates again, with the rounding of
      // the float in between.
      pOutX[i] = sx[(size_t)i] + ox;
      pOutY[i] = sy[(size_t)i] + oy;
    }
  // The heights, loading the tiles the samples cross (at most 64 held at
  // once, the oldest given back first) and giving back those loaded here.
  std::vector<damFixed> h((size_t)n, 0);
  // The tiles this call loaded, oldest first. A tile that was loaded before is not entered, so the
  // caller's tiles are still there afterwards.
  std::deque<S32> mine;
  s_nProfilePeak = 0;
  for (S32 i = 0; i < n; ++i) {
    const S32 tile = s_lib.bOpen ? nTileAt(sx[(size_t)i], sy[(size_t)i]) : -1;
    if (tile < 0) continue;  // a gap: 0
    if (!s_lib.loaded[(size_t)tile]) {
      // One is given back before the next is loaded, which keeps to the limit. A line that returns
      // to a tile given back earlier loads it again.
      if (mine.size() == DAM_PROFILE_MAX_TILES) {
        vReleaseTile(mine.front());
        mine.pop_front();
      }
      // A tile that cannot be loaded ends the lookup; this sample and those after it keep height
      // 0, and the call still returns TRUE.
      if (!bLoadTile(tile)) break;
      mine.push_back(tile);
      s_nProfilePeak = std::max(s_nProfilePeak, (S32)mine.size());
    }
    damFixed z = 0, w = 0;
    // Any result but 1 means no height was found, and the sample stays 0 like a gap.
    if (DamTile_GetMeshValue(s_lib.loaded[(size_t)tile]->tile.get(), DamTile_nFix(sx[(size_t)i]),
                             DamTile_nFix(sy[(size_t)i]), 1, &z, &w, nullptr) == 1)
      h[(size_t)i] = z;
  }
  for (S32 tile : mine) vReleaseTile(tile);
  for (S32 i = 0; i < n; ++i) {
    const damFixed z = h[(size_t)i];
    // Kind 0 gives floats, kind 1 the raw values with 3 fraction bits, kind 2 values with 16. A
    // raw 80 becomes 10.0, 80 or 80 x 8192 = 655360 (10 x 65536). The value 1 << 24 is treated as
    // a mark: -99999 in kind 0, unchanged in the others.
    if (nKind == 0) static_cast<float*>(pHeights)[i] = z == (1 << 24) ? -99999.0f : (float)z / 8.0f;
    else if (nKind == 1) static_cast<S32*>(pHeights)[i] = z;
    else static_cast<S32*>(pHeights)[i] = z == (1 << 24) ? z : (S32)((S64)z * 8192);
  }
  return TRUE;
}

S32 DAM_nProfilePeakTiles(void) {
  std::lock_guard<std::mutex> hold(s_lock);
  return s_nProfilePeak;
}

S32 GetContourLines(const DamRect* pRect, const DamRaster* pRaster, S32 nParam1, S32 nParam2, void* pPoints,
                    S32 nCapacity, DamRaster* pExisting) {
  std::lock_guard<std::mutex> hold(s_lock);
  (void)nParam1, (void)nParam2, (void)pPoints, (void)nCapacity;
  if (pRect == nullptr || pRaster == nullptr || pRaster->width <= 0 || pRaster->height <= 0) return 0;
  // An existing raster must have the same size as the new one and 4-byte cells.
  if (pExisting != nullptr && (pExisting->width != pRaster->width || pExisting->height != pRaster->height ||
                               pExisting->cellBytes != 4))
    return 0;
  if (!s_lib.bOpen) return 0;
  DamRect r = *pRect;
  if (!bToDataset(&r.west, &r.south, DAM_COORD_WORLD) || !bToDataset(&r.east, &r.north, DAM_COORD_WORLD)) return 0;
  // Up to 16 tiles over the rectangle are loaded; those loaded here are
  // given back (the caller's own stay loaded). No contour data are made.
  std::vector<S32> mine;
  bool ok = true;
  S32 listed = 0;
  for (size_t i = 0; i < s_lib.tiles.size() && listed < 16; ++i) {
    const TileRecord& t = s_lib.tiles[i];
    if (!t.bUsable || !(std::max(t.ext.west, r.west) < std::min(t.ext.east, r.east) &&
                        std::max(t.ext.south, r.south) < std::min(t.ext.north, r.north)))
      continue;
    // Counted before the test below, so tiles the caller has loaded use up part of the 16 too.
    ++listed;
    if (s_lib.loaded[i]) continue;
    if (!bLoadTile((S32)i)) {
      ok = false;
      break;
    }
    mine.push_back((S32)i);
  }
  // Runs after a failed load as well, so the tiles loaded before the failure do not stay behind.
  for (S32 t : mine) vReleaseTile(t);
  return ok ? 1 : 0;
}

BOOLEAN TileIsLoaded(S32 nTile) {
  std::lock_guard<std::mutex> hold(s_lock);
  return bIndex(nTile) && s_lib.loaded[(size_t)nTile] ? TRUE : FALSE;
}

BOOLEAN DAM_bSetStageStatus(S32 nTile, S32 nStage, S32 nStatus) {
  std::lock_guard<std::mutex> hold(s_lock);
  if (!bIndex(nTile) || !s_lib.loaded[(size_t)nTile]) return FALSE;
  DamTile* t = s_lib.loaded[(size_t)nTile]->tile.get();
  if (nStage < 0 || nStage >= t->stageCount) return FALSE;
  // Setting DAM_BLOCK_LOADING here makes vReleaseTile and vCloseDataset keep the tile until the
  // stage gets another status.
  t->stageStatus[nStage] = (U8)nStatus;
  return TRUE;
}

S32 DAM_nKeptTiles(void) {
  std::lock_guard<std::mutex> hold(s_lock);
  return (S32)s_lib.kept.size();
}

U32 DAM_u32TakeReleasedTiles(S32* out, U32 max) {
  std::lock_guard<std::mutex> hold(s_lock);
  U32 n = 0;
  // Takes the oldest first and removes what it hands out; numbers beyond max wait for the next
  // call.
  while (n < max && !s_released.empty()) {
    out[n++] = s_released.front();
    s_released.pop_front();
  }
  return n;
}

// Returns -1 when no dataset is open, the coordinate type is unknown or no tile lies there, 0 when
// the tile is not loaded or has no height at the point, and 1 with a height. It does not load
// tiles itself. On -1 the outputs are left untouched.
S32 GetZValue(double x, double y, S32 nCoordType, damFixed* pnZ, damFixed* pnDepth, void* /*pReserved*/) {
  std::lock_guard<std::mutex> hold(s_lock);
  if (!s_lib.bOpen || !bToDataset(&x, &y, nCoordType)) return -1;
  const S32 nTile = nTileAt(x, y);
  if (nTile < 0) return -1;
  damFixed z = 0, level = 0;
  if (!s_lib.loaded[(size_t)nTile] ||
      DamTile_GetMeshValue(s_lib.loaded[(size_t)nTile]->tile.get(), DamTile_nFix((float)x), DamTile_nFix((float)y), 1,
                           &z, &level, nullptr) != 1) {
    if (pnZ != nullptr) *pnZ = DAM_NO_HEIGHT;
    if (pnDepth != nullptr) *pnDepth = 0;
    return 0;
  }
  const S64 ex = gDamCamera.exaggeration;
  // Both factors carry 3 fraction bits, so one set is shifted out: height 100 is 800, and with
  // exaggeration 2.0 (16) the result is 800 x 16 >> 3 = 1600, which is 200.
  if (pnZ != nullptr) *pnZ = (damFixed)((S64)z * ex >> 3);
  // The depth is the level above the ground, exaggerated in the same way, and 0 where the level is
  // not above it.
  if (pnDepth != nullptr) *pnDepth = level > z ? (damFixed)(((S64)level - z) * ex >> 3) : 0;
  return 1;
}

S32 GetLoadedTiles(S32* pnIndices, S32 nCapacity) {
  std::lock_guard<std::mutex> hold(s_lock);
  S32 n = 0;
  for (size_t i = 0; i < s_lib.loaded.size(); ++i) {
    if (!s_lib.loaded[i]) continue;
    // Writes at most nCapacity indices but returns the full count, so a call with null tells how
    // large the array must be.
    if (pnIndices != nullptr && n < nCapacity) pnIndices[n] = (S32)i;
    ++n;
  }
  return n;
}

BOOLEAN GetTextureInfo(S32 nTile, U32 u32Type, DamTextureInfo* pInfo) {
  std::lock_guard<std::mutex> hold(s_lock);
  if (pInfo == nullptr || !bIndex(nTile) || !s_lib.loaded[(size_t)nTile]) return FALSE;
  return DamTile_GetTextureInfo(s_lib.loaded[(size_t)nTile]->tile.get(), (S32)u32Type, pInfo) ? TRUE : FALSE;
}

BOOLEAN ReadTexture(S32 nTile, U32 u32Type, DamTexture* pTexture) {
  std::lock_guard<std::mutex> hold(s_lock);
  if (pTexture == nullptr || pTexture->image == nullptr || !bIndex(nTile) || !s_lib.loaded[(size_t)nTile]) return FALSE;
  DamTile* t = s_lib.loaded[(size_t)nTile]->tile.get();
  // A width below the stored one may be asked for, provided the picture is square and the pixel
  // size matches.
  DamTextureInfo info{};
  // The caller's buffer is sized by the texture info: a larger or
  // non-square texture is refused.
  if (!DamTile_GetTextureInfo(t, (S32)u32Type, &info) || !info.present || pTexture->width == 0 ||
      pTexture->width != pTexture->height || pTexture->width > (U32)info.width ||
      pTexture->bytesPerPixel != info.bytesPerPixel)
    return FALSE;
  return DamTile_ReadTexture(t, (S32)u32Type, pTexture) ? TRUE : FALSE;
}

BOOLEAN OpenTextureLinkFile(const char* pcPath) {
  std::lock_guard<std::mutex> hold(s_lock);
  // Independent of the dataset: the links stay open when a dataset is closed and go with
  // CloseTextureLinkFile or ShutDownDamLib.
  return DamTxl_OpenTxlMgr(&gTxtLinkMgr, pcPath, 0) ? TRUE : FALSE;
}

void CloseTextureLinkFile(void) {
  std::lock_guard<std::mutex> hold(s_lock);
  vCloseTxl();
}

BOOLEAN GetTextureLink(S32 nTile, S32 nResolution, char* pcName, S32* pnLeft, S32* pnTop, S32* pnWidth,
                       S32* pnHeight) {
  std::lock_guard<std::mutex> hold(s_lock);
  DamTxlEntry e;
  if (pcName == nullptr || !DamTxl_GetEntry(&gTxtLinkMgr, nResolution, nTile, &e)) return FALSE;
  // The caller's name buffer must hold 17 bytes: 16 from the entry, which may lack a terminator,
  // and the one added here.
  memcpy(pcName, e.name, 16);
  pcName[16] = '\0';
  if (pnLeft) *pnLeft = e.left;
  if (pnTop) *pnTop = e.top;
  if (pnWidth) *pnWidth = e.width;
  if (pnHeight) *pnHeight = e.height;
  return TRUE;
}

S32 RefineTileMesh_Fix(S32 nTile, DF_Point3d* pVerts, void* pWaterDepth, S32* pnTexCoords, S32 nMaxVerts) {
  std::lock_guard<std::mutex> hold(s_lock);
  if (pVerts == nullptr || nMaxVerts <= 0 || !bIndex(nTile) || !s_lib.loaded[(size_t)nTile]) return 0;
  // Refines for the camera as the setters last left it, so position, direction and screen error
  // are set before this call.
  return DamTile_RefineTileMesh_Fix(s_lib.loaded[(size_t)nTile]->tile.get(), &gDamCamera, pVerts,
                                    static_cast<damFixed*>(pWaterDepth), pnTexCoords, nMaxVerts);
}

void SetVerticalExageration(float f) {
  std::lock_guard<std::mutex> hold(s_lock);
  // Has 3 fraction bits, so 1.0 is 8. Values up to 0.1, NaN and infinity fall back to 8, which
  // leaves heights as they are.
  gDamCamera.exaggeration = std::isfinite(f) && f > 0.1f ? DamTile_nFix(f) : 8;
}

void SetScreenError(float f) {
  std::lock_guard<std::mutex> hold(s_lock);
  gDamCamera.screenError = DamTile_nFix(f);
}

void SetFieldOfViewParams(float fHorizontal, float fVertical, S32 nScreenWidth) {
  std::lock_guard<std::mutex> hold(s_lock);
  DamCamera_SetFieldOfView(&gDamCamera, fHorizontal, fVertical, nScreenWidth);
}

void SetCameraPos(float x, float y, float z) {
  std::lock_guard<std::mutex> hold(s_lock);
  gDamCamera.x = DamTile_nFix(x);
  gDamCamera.y = DamTile_nFix(y);
  gDamCamera.z = DamTile_nFix(z);
}

void SetCameraViewDirection(float x, float y, float z) {
  std::lock_guard<std::mutex> hold(s_lock);
  DamCamera_SetViewDirection(&gDamCamera, x, y, z);
}

BOOLEAN DAM_bParseDataset(const U8* pData, U32 u32Size) {
  // Runs the same reader as OpenDataset on bytes in memory and drops the result, so the open
  // dataset and s_lib stay unchanged and no lock is taken.
  const Source src = MemorySource(pData, u32Size);
  Header h;
  std::vector<TileRecord> tiles;
  std::vector<Supertile> supers;
  return bReadDataset(src, &h, &tiles, &supers, "(memory)") ? TRUE : FALSE;
}

BOOLEAN DAM_bParseTextureLinks(const U8* pData, U32 u32Size) {
  const Source src = MemorySource(pData, u32Size);
  U8 b[D2T_HEADER_BYTES];
  if (!src.bRead(0, b, sizeof b)) return FALSE;
  // Resolutions count from 1 and their table offsets are 4-byte words from byte 8 on, so
  // resolution 3 has its offset at byte 16. A count of zero or less leaves nothing to read, and
  // the result is TRUE.
  const S32 res = std::min(s32(b), D2T_MAX_RESOLUTIONS), n = s32(b + 4);
  // Every entry the task may ask for, as GetTextureLink reads it.
  for (S32 r = 1; r <= res; ++r)
    for (S32 i = 0; i < std::min(n, 64); ++i) {
      U8 e[D2T_ENTRY_BYTES];
      if (!src.bRead((U64)u32(b + 8 + 4 * (r - 1)) + (U64)i * D2T_ENTRY_BYTES, e, sizeof e)) return FALSE;
    }
  return TRUE;
}

BOOLEAN DAM_bParseTile(const U8* pData, U32 u32Size) {
  // The bytes as a file of their own, read as a tile of 4096 m with a grid
  // step of 1 m per point at most; its heights looked up over a grid.
  const int fd = memfd_create("tile", MFD_CLOEXEC);
  if (fd < 0) return FALSE;
  bool ok = pData == nullptr || u32Size == 0 || write(fd, pData, u32Size) == (ssize_t)u32Size;
  char path[64];
  snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  // Borrows the library's cache and load buffer, or sets up small ones when there are none. It
  // takes no lock, so it must not run beside other calls of the library.
  const bool bOwnCache = gBlockCache.entries == nullptr;
  if (bOwnCache && InitBlockCache(64, 4096, nullptr) == 0) ok = false;
  const bool bOwnBuffer = gLoadBuffer == nullptr;
  if (bOwnBuffer && !InitLoadBuffer(1 << 16, nullptr)) ok = false;
  if (ok) {
    const DamTileFix fix = {0, 0, 4096 * 8, 4096 * 8, 0, 0, true};
    DamTile* t = static_cast<DamTile*>(calloc(1, sizeof(DamTile)));
    ok = t != nullptr;
    if (ok) {
      DamTile_DamTile(t, 0);
      ok = DamTile_LoadDamData(t, path, 0, 1, &fix) == 0;
      for (S32 i = 0; ok && i < 16 * 16; ++i) {
        // 16 x 16 points 256 m apart, shifted a little off the grid lines. The last column is 15 x
        // 2048 + 37 = 30757, still inside the tile's 32768.
        const damFixed x = (i % 16) * 256 * 8 + 37, y = (i / 16) * 256 * 8 + 91;
        damFixed z = 0, w = 0;
        // Only a negative result fails the tile; a point without a height is accepted.
        if (DamTile_GetMeshValue(t, x, y, 1, &z, &w, nullptr) < 0) ok = false;
      }
      DamTextureInfo info;
      // The answers are not used. These calls are made so that the code reading the texture and
      // point data runs on the bytes as well.
      for (S32 k = 0; k < 4; ++k) DamTile_GetTextureInfo(t, k, &info);
      DamTile_IsValidPoint(t, 1, 1);
      DamTile_Destructor(t);
      free(t);
    }
  }
  // Gives back just what was set up here, and only after the tile is destroyed.
  if (bOwnBuffer) ReleaseLoadBuffer();
  if (bOwnCache) ReleaseBlockCache();
  close(fd);
  return ok ? TRUE : FALSE;
}
