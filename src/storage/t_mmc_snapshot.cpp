// Screen capture to a card: the unit's own PNG writer (a fixed 800 x 600
// 8-bit RGB layout, deflated by zlib a row at a time as it is converted, so
// no RGB copy of the screen is made), the ".DAT" thumbnail beside it, the
// picture's waypoint, and the trolling motor's ready-made pictures.
//
// Both files are written under temporary names ("S00001.PNG.tmp") and take
// their final names only when whole, the picture first; the list builder
// finishes or removes what a pulled card or a power cut left behind.
//
// Deflate's memory comes from a fixed pool sized from zlib's own formula for
// the settings used; a request that does not fit fails the capture (status
// FAILURE), it never resets the unit.
#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>

#include "common/datadict.h"
#include "graphics/g_pixel_access.h"
#include "ui/t_view_capture.h"
#include "kernel/l_fs.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_sema.h"
#include "platform/dd_board.h"
#include "storage/t_mmc.h"
#include "storage/t_mmc_nav.h"
#include "storage/u_mmc.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"

namespace {

constexpr U32 SNAP_WIDTH = 800, SNAP_HEIGHT = 600;
constexpr U32 SNAP_ROW_BYTES = 1 + SNAP_WIDTH * 3;  // filter byte and 800 RGB pixels: 2,401
constexpr U32 SNAP_PNG_BYTES = SNAP_HEIGHT * SNAP_ROW_BYTES;  // 1,440,600
constexpr U32 IDAT_BYTES = 16384;
constexpr int SNAP_LEVEL = 1, SNAP_WINDOW_BITS = 12, SNAP_MEM_LEVEL = 5;
constexpr U8 SNAPSHOT_ICON = 29;
constexpr U32 SNAP_NUMBERS = 99999;
constexpr int WRITER_BUFFER = 4096;

const U8 s_PNG_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// zlib's stated need of deflate, (1 << (windowBits + 2)) + (1 << (memLevel
// + 9)), and room for its state record and the rounding of each request.
constexpr U32 POOL_BYTES = (1u << (SNAP_WINDOW_BITS + 2)) + (1u << (SNAP_MEM_LEVEL + 9)) + 8192;
// Requests are rounded to 16 bytes so that every block is aligned for the
// records zlib keeps in it.
constexpr U32 POOL_GRAIN_WORDS = 4;
alignas(16) U32 s_CompressMemory[POOL_BYTES / 4];
U32 s_u32PoolTop = POOL_BYTES / 4;  // words below this are free
U32 s_u32PoolFloor = 0;             // words below this are not handed out (a test's limit)
std::atomic<U32> s_u32PoolPeak{0};
std::atomic<U32> s_u32PoolLimit{0};

void vResetPool(void) {
  const U32 limit = s_u32PoolLimit.load();
  s_u32PoolTop = POOL_BYTES / 4;
  s_u32PoolFloor = limit == 0 || limit >= POOL_BYTES ? 0 : (POOL_BYTES - limit) / 4;
}

void vPut32(U8* p, U32 v) {
  p[0] = (U8)(v >> 24);
  p[1] = (U8)(v >> 16);
  p[2] = (U8)(v >> 8);
  p[3] = (U8)v;
}

bool bWrite(BUFFERED_IO_CONTROL* pOut, const void* pv, U32 n) {
  return n == 0 || U_MMC_nBufferedWrite(pv, (int)n, pOut) == (int)n;
}

// A chunk without data of its own beyond pu8Body (type included in the CRC).
bool bWriteChunk(BUFFERED_IO_CONTROL* pOut, const char* pcType, const U8* pu8Body, U32 u32Length) {
  U8 head[8];
  vPut32(head, u32Length);
  memcpy(head + 4, pcType, 4);
  uLong crc = crc32(0L, head + 4, 4);
  if (u32Length != 0) crc = crc32(crc, pu8Body, u32Length);
  U8 tail[4];
  vPut32(tail, (U32)crc);
  return bWrite(pOut, head, 8) && bWrite(pOut, pu8Body, u32Length) && bWrite(pOut, tail, 4);
}

// One screen row (buffer row, top of the screen first) as a PNG row.
void vConvertRow(const U16* pu16Row, U8* pu8Out) {
  pu8Out[0] = 0;  // filter: none
  U8* p = pu8Out + 1;
  for (U32 x = 0; x < SNAP_WIDTH; x++) {
    const U16 c = pu16Row[x];
    *p++ = (U8)((c >> 11) << 3);
    *p++ = (U8)(((c >> 5) & 63) << 2);
    *p++ = (U8)((c & 31) << 3);
  }
}

bool bScreenSized(const BITMAP* pBitmap) {
  return pBitmap != nullptr && pBitmap->pBuffer != nullptr && pBitmap->pixels_wide_full_screen == (S32)SNAP_WIDTH &&
         pBitmap->pixels_high_full_screen == (S32)SNAP_HEIGHT && pBitmap->__u32PixelWidthOfBuffer >= SNAP_WIDTH &&
         pBitmap->__u32PixelHeightOfBuffer >= SNAP_HEIGHT;
}

bool bWritePng(const BITMAP* pBitmap, BUFFERED_IO_CONTROL* pOut) {
  U8 ihdr[13];
  vPut32(ihdr, SNAP_WIDTH);
  vPut32(ihdr + 4, SNAP_HEIGHT);
  ihdr[8] = 8;   // bit depth
  ihdr[9] = 2;   // truecolour
  ihdr[10] = 0;  // deflate
  ihdr[11] = 0;  // adaptive filtering
  ihdr[12] = 0;  // not interlaced
  if (!bWrite(pOut, s_PNG_signature, sizeof s_PNG_signature) || !bWriteChunk(pOut, "IHDR", ihdr, sizeof ihdr))
    return false;

  vResetPool();
  z_stream z;
  memset(&z, 0, sizeof z);
  z.zalloc = T_MMC_pvCompressMalloc;
  z.zfree = T_MMC_vCompressFree;
  if (deflateInit2(&z, SNAP_LEVEL, Z_DEFLATED, SNAP_WINDOW_BITS, SNAP_MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK) {
    log_me("snapshot: deflate could not start");
    return false;
  }
  static U8 s_au8Out[IDAT_BYTES];  // the storage task's thread only
  static U8 s_au8Row[SNAP_ROW_BYTES];
  z.next_out = s_au8Out;
  z.avail_out = IDAT_BYTES;
  const U16* pu16Pixels = g_raster::pu16Pixels(pBitmap);
  bool ok = true;
  U32 lines = 0;
  for (U32 row = 0; row < SNAP_HEIGHT && ok; row++) {
    vConvertRow(pu16Pixels + (size_t)row * pBitmap->__u32PixelWidthOfBuffer, s_au8Row);
    z.next_in = s_au8Row;
    z.avail_in = SNAP_ROW_BYTES;
    while (ok && z.avail_in != 0) {
      if (deflate(&z, Z_NO_FLUSH) != Z_OK) {
        ok = false;
        break;
      }
      if (z.avail_out == 0) {
        ok = T_MMC_bWritePngIDATSection(pOut, s_au8Out, IDAT_BYTES) != FALSE;
        z.next_out = s_au8Out;
        z.avail_out = IDAT_BYTES;
      }
    }
    T_MMC_vSetLinesWritten(++lines);
  }
  int rc = Z_OK;
  while (ok && rc == Z_OK) {
    rc = deflate(&z, Z_FINISH);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      ok = false;
      break;
    }
    const U32 n = IDAT_BYTES - z.avail_out;
    if (n != 0) ok = T_MMC_bWritePngIDATSection(pOut, s_au8Out, n) != FALSE;
    z.next_out = s_au8Out;
    z.avail_out = IDAT_BYTES;
  }
  if (!ok) log_me("snapshot: the picture could not be compressed or written (%s)", z.msg != nullptr ? z.msg : "");
  deflateEnd(&z);
  return ok && bWriteChunk(pOut, "IEND", nullptr, 0);
}

bool bWriteThumbnail(const BITMAP* pBitmap, const THUMBNAIL_FILE_HEADER* pHeader, BUFFERED_IO_CONTROL* pOut) {
  auto* pThumb = static_cast<THUMBNAIL_DATA_FILE*>(H_MEMORY_pvMalloc(sizeof(THUMBNAIL_DATA_FILE)));
  auto* pu8File = static_cast<U8*>(H_MEMORY_pvMalloc(THUMBNAIL_FILE_SIZE));
  pThumb->Header = *pHeader;
  T_MMC_vMakeThumbnail(pBitmap, pThumb->ImageData);
  T_MMC_vEncodeThumbnail(pThumb, pu8File);
  const bool ok = bWrite(pOut, pu8File, THUMBNAIL_FILE_SIZE);
  H_MEMORY_vFree(pu8File);
  H_MEMORY_vFree(pThumb);
  return ok;
}

// The file a writer's name opens: board paths under "/mnt/" as the
// buffered writer maps them, any other name as it stands.
std::string sWriterFile(const char* pcName) {
  return strncmp(pcName, "/mnt/", 5) == 0 ? DD_BOARD_sPath(pcName) : std::string(pcName);
}

// Closes a buffered writer and makes its file durable.
bool bCloseDurable(BUFFERED_IO_CONTROL* pOut, const std::string& host) {
  if (pOut == nullptr) return false;
  bool ok = U_MMC_nBufferedClose(pOut) == 0;
  const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  ok = ok && fd >= 0 && fsync(fd) == 0;
  if (fd >= 0) close(fd);
  return ok;
}

// The numbers of the folder's entries named "S" + five digits + anything
// (any case); false when the folder cannot be read.
bool bTakenNumbers(const std::string& hostDir, std::set<U32>* pTaken) {
  PELVAR_DIR* pDir = FS_OpenDir(hostDir.c_str());
  if (pDir == nullptr) return false;
  while (PELVAR_DIRENT* pEntry = FS_ReadDir(pDir)) {
    const char* pc = pEntry->pDirent->d_name;
    if (pc[0] != 'S' && pc[0] != 's') continue;
    U32 n = 0;
    int i = 1;
    for (; i < 6 && pc[i] >= '0' && pc[i] <= '9'; i++) n = n * 10 + (U32)(pc[i] - '0');
    if (i == 6) pTaken->insert(n);
  }
  FS_CloseDir(pDir);
  return true;
}

// The next picture number for the folder ("SFID" + 1, a multiple of 100,000
// becomes 1, numbers present skipped); 0 when none is free or the folder
// cannot be read. "SFID" is not changed here.
U32 u32NextNumber(const char* pcFolder) {
  std::set<U32> taken;
  if (!bTakenNumbers(DD_BOARD_sPath(pcFolder), &taken)) {
    log_me("snapshot: folder %s cannot be read", pcFolder);
    return 0;
  }
  S32 s32Last = 0;
  // A unit that never captured has no "SFID": its first picture is number 1.
  S64 n = H_DATABASE_bFetchS32(FCID("SFID"), &s32Last, nullptr, nullptr) ? (S64)s32Last + 1 : 1;
  for (U32 tries = 0; tries < SNAP_NUMBERS; tries++, n++) {
    if (n <= 0 || n % 100000 == 0) n = 1;
    if (n > (S64)SNAP_NUMBERS) n = 1;
    if (taken.count((U32)n) == 0) return (U32)n;
  }
  log_me("snapshot: every picture number is taken in %s", pcFolder);
  return 0;
}

void vShowBusy(void) {
  // The shown name is empty until the number is known.
  T_MMC_vSetLinesWritten(0);
  T_MMC_vSetStatus(BUSY, "");
}

void vComplete(void) {
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  T_MMC_vInvalidateThumbnailList();
  L_SEMA_Signal(SEMA_VIEW_RELEASE_BITMAP);
  T_VIEW_vSnapshotSaveComplete();
}

// The thumbnail header of a picture marked at pt (bMarked) now.
void vMakeHeader(const char* pcBase, const POINT& pt, BOOLEAN bMarked, THUMBNAIL_FILE_HEADER* pHeader) {
  memset(pHeader, 0, sizeof *pHeader);
  pHeader->Version = 1;
  pHeader->WaypointValid = bMarked ? TRUE : FALSE;
  WAYPOINT_V1* w = &pHeader->Image_Waypoint;
  w->u8Status = 1;
  w->u8Icon = SNAPSHOT_ICON;
  float fDepth = 0.0f;
  BOOLEAN bValid = FALSE;
  if (H_DATABASE_bFetchFloat(FCID("IDEP"), &fDepth, &bValid, nullptr) && bValid && fDepth >= 0.0f &&
      fDepth * 100.0f < 65535.5f)
    w->u16Depth = (U16)lroundf(fDepth * 100.0f);
  U32 u32Time = 0;
  bValid = FALSE;
  if (H_DATABASE_bFetchU32(FCID("IDTM"), &u32Time, &bValid, nullptr) && bValid) w->u32DateTime = u32Time;
  w->pt = pt;
  const std::string name = std::string(pcBase) + ".PNG";
  memcpy(w->sName, name.data(), std::min(name.size(), sizeof w->sName));
}

}  // namespace

// ---- Pool ---------------------------------------------------------------------------

void* T_MMC_pvCompressMalloc(void*, unsigned int u32Items, unsigned int u32Size) {
  const unsigned long long bytes = (unsigned long long)u32Items * u32Size;
  unsigned long long words = (bytes + 3) / 4;
  words = (words + POOL_GRAIN_WORDS - 1) / POOL_GRAIN_WORDS * POOL_GRAIN_WORDS;
  if (words > (unsigned long long)(s_u32PoolTop - s_u32PoolFloor)) {
    log_me("Out of PNG compression memory (%llu bytes asked, %u free)", bytes,
           (unsigned)((s_u32PoolTop - s_u32PoolFloor) * 4));
    return Z_NULL;
  }
  s_u32PoolTop -= (U32)words;
  const U32 used = POOL_BYTES - s_u32PoolTop * 4;
  if (used > s_u32PoolPeak.load()) s_u32PoolPeak = used;
  return &s_CompressMemory[s_u32PoolTop];
}

void T_MMC_vCompressFree(void*, void*) {}

U32 T_MMC_u32CompressPoolSize(void) { return POOL_BYTES; }
U32 T_MMC_u32CompressPoolPeak(void) { return s_u32PoolPeak.load(); }
void T_MMC_vSetCompressPoolLimit(U32 u32Bytes) { s_u32PoolLimit = u32Bytes; }

// ---- Files ----------------------------------------------------------------------------

BOOLEAN T_MMC_bWritePngIDATSection(BUFFERED_IO_CONTROL* pStream, const U8* pu8Data, U32 u32Length) {
  return pStream != nullptr && bWriteChunk(pStream, "IDAT", pu8Data, u32Length) ? TRUE : FALSE;
}

void T_MMC_vMakeThumbnail(const BITMAP* pBitmap, U16* pu16Out) {
  const U16* pPixels = g_raster::pu16Pixels(pBitmap);
  const size_t stride = pBitmap->__u32PixelWidthOfBuffer;
  for (U32 r = 0; r < THUMBNAIL_HEIGHT; r++) {
    const U16* pRow = pPixels + (size_t)(SNAP_HEIGHT - 1 - 4 * r) * stride;
    for (U32 k = 0; k < THUMBNAIL_WIDTH; k++) pu16Out[r * THUMBNAIL_WIDTH + k] = pRow[4 * k];
  }
}

BOOLEAN T_MMC_bWriteSnapshotFiles(const BITMAP* pBitmap, const char* pcPngPath, const char* pcDatPath,
                                  const THUMBNAIL_FILE_HEADER* pHeader) {
  if (!bScreenSized(pBitmap)) {
    log_me("snapshot: the picture is not of the 800 x 600 screen");
    return FALSE;
  }
  bool ok = true;
  if (pcPngPath != nullptr) {
    BUFFERED_IO_CONTROL* pOut = U_MMC_psBufferedOpen(pcPngPath, "wb", nullptr, WRITER_BUFFER);
    ok = pOut != nullptr && bWritePng(pBitmap, pOut);
    ok = bCloseDurable(pOut, sWriterFile(pcPngPath)) && ok;
    if (!ok) log_me("snapshot: %s could not be written (%s)", pcPngPath, strerror(errno));
  }
  if (ok && pcDatPath != nullptr && pHeader != nullptr) {
    BUFFERED_IO_CONTROL* pOut = U_MMC_psBufferedOpen(pcDatPath, "wb", nullptr, WRITER_BUFFER);
    ok = pOut != nullptr && bWriteThumbnail(pBitmap, pHeader, pOut);
    ok = bCloseDurable(pOut, sWriterFile(pcDatPath)) && ok;
    if (!ok) log_me("snapshot: %s could not be written (%s)", pcDatPath, strerror(errno));
  }
  return ok ? TRUE : FALSE;
}

// ---- Capture --------------------------------------------------------------------------

void T_MMC_vScreenDump(const MSG_GET_SCREEN_DUMP* pMsg) {
  vShowBusy();
  static const char* const s_apcFolders[] = {"SNAPSHOT", "IMAGES", nullptr};
  const U32 au32Sizes[] = {SNAP_PNG_BYTES,
                           ((SNAP_WIDTH + 3) / 4 * ((SNAP_HEIGHT + 3) / 4) + 16) * 2,  // 60,032
                           0};
  char* pcFolder = T_MMC_pcDeviceMakeDirectory(s_apcFolders, au32Sizes);
  const U32 u32Number = pcFolder != nullptr ? u32NextNumber(pcFolder) : 0;
  if (u32Number == 0) {
    H_MEMORY_vFree(pcFolder);
    T_MMC_vInvalidateThumbnailList();
    // The chooser has told the user itself when the only card is a Marovia card.
    if (T_MMC_eStatus() != MAROVIA_WRITE_DISABLE) {
      log_me("snapshot: no card can take the picture; marking a waypoint instead");
      T_MMC_pNavigation()->pfnMark();
      T_MMC_vSetStatus(NO_MMC, nullptr);
    }
    vComplete();
    return;
  }
  H_DATABASE_bUpdateValueS32(FCID("SFID"), (S32)u32Number, P_NORMAL);
  char base[16];
  snprintf(base, sizeof base, "S%05u", (unsigned)u32Number);
  POINT pt = {0, 0};
  BOOLEAN bMarked = FALSE;
  T_MMC_pNavigation()->pfnMarkNamed(base, SNAPSHOT_ICON, &pt, &bMarked);
  char shown[24];
  snprintf(shown, sizeof shown, "%s.PNG", base);
  T_MMC_vSetStatus(BUSY, shown);

  const std::string folder = pcFolder;
  H_MEMORY_vFree(pcFolder);
  const std::string png = folder + "/" + shown, dat = folder + "/" + base + ".DAT";
  const std::string pngTmp = png + ".tmp", datTmp = dat + ".tmp";
  THUMBNAIL_FILE_HEADER header;
  vMakeHeader(base, pt, bMarked, &header);
  bool ok = T_MMC_bWriteSnapshotFiles(pMsg != nullptr ? pMsg->pBitmap : nullptr, pngTmp.c_str(), datTmp.c_str(),
                                      &header) != FALSE;
  const std::string hPng = DD_BOARD_sPath(png.c_str()), hDat = DD_BOARD_sPath(dat.c_str());
  const std::string hPngTmp = hPng + ".tmp", hDatTmp = hDat + ".tmp";
  // The picture takes its name first, the thumbnail (whose name lists it) last.
  ok = ok && rename(hPngTmp.c_str(), hPng.c_str()) == 0;
  if (ok && rename(hDatTmp.c_str(), hDat.c_str()) != 0) {
    unlink(hPng.c_str());
    ok = false;
  }
  if (ok) {
    const int fd = open(DD_BOARD_sPath(folder.c_str()).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      fsync(fd);
      close(fd);
    }
    log_me("snapshot: %s written", png.c_str());
    T_MMC_vSetStatus(SUCCESS, shown);
  } else {
    unlink(hPngTmp.c_str());
    unlink(hDatTmp.c_str());
    log_me("snapshot: %s failed, its files removed", png.c_str());
    T_MMC_vSetStatus(FAILURE, shown);
  }
  vComplete();
}

void T_MMC_vRefuseScreenDump(void) {
  L_SEMA_Signal(SEMA_KEYCLICK_BAD);
  L_SEMA_Signal(SEMA_VIEW_RELEASE_BITMAP);
  T_VIEW_vSnapshotSaveComplete();
}

CAPTURE_STATUS T_MMC_eGlidraScreenshot(MSG_GLIDRA_SCREENSHOT* pMsg) {
  T_MMC_vSetStatus(BUSY, "");
  CAPTURE_STATUS e = CAPTURE_NO_MMC_ERROR;
  static const char* const s_apcFolders[] = {"GLIDRA", nullptr};
  const U32 au32Sizes[] = {pMsg->u32Length, 0};
  char* pcFolder = T_MMC_pcDeviceMakeDirectory(s_apcFolders, au32Sizes);
  const U32 u32Number = pcFolder != nullptr ? u32NextNumber(pcFolder) : 0;
  if (u32Number != 0) {
    H_DATABASE_bUpdateValueS32(FCID("SFID"), (S32)u32Number, P_NORMAL);
    char shown[24];
    snprintf(shown, sizeof shown, "S%05u.PNG", (unsigned)u32Number);
    T_MMC_vSetStatus(BUSY, shown);
    const std::string path = std::string(pcFolder) + "/" + shown;
    bool ok = pMsg->pData != nullptr || pMsg->u32Length == 0;
    BUFFERED_IO_CONTROL* pOut = ok ? U_MMC_psBufferedOpen(path.c_str(), "wb", nullptr, WRITER_BUFFER) : nullptr;
    ok = pOut != nullptr;
    for (U32 done = 0; ok && done < pMsg->u32Length;) {
      const U32 n = std::min<U32>(pMsg->u32Length - done, 1u << 20);
      ok = bWrite(pOut, pMsg->pData + done, n);
      done += n;
    }
    if (pOut != nullptr) ok = bCloseDurable(pOut, DD_BOARD_sPath(path.c_str())) && ok;
    if (ok) {
      e = CAPTURE_SUCCESS;
      T_MMC_vSetStatus(SUCCESS, shown);
      log_me("motor screenshot: %s written (%u bytes)", path.c_str(), (unsigned)pMsg->u32Length);
    } else {
      unlink(DD_BOARD_sPath(path.c_str()).c_str());
      e = CAPTURE_WRITE_ERROR;
      T_MMC_vSetStatus(FAILURE, shown);
      log_me("motor screenshot: %s could not be written", path.c_str());
    }
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  }
  H_MEMORY_vFree(pcFolder);
  H_MEMORY_vFree(pMsg->pData);
  pMsg->pData = nullptr;
  return e;
}
