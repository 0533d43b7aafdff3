// MMCTASK: the storage task. It owns what happens when a card comes or
// goes (woken by the hot-plug thread through semaphore 73), keeps one byte
// of flags per slot that tells every writer which card may be written, and
// serves its mailbox (semaphore 42): snapshots, pictures and thumbnails for
// the review view, deletes, navigation data export, the lake-chart picture.
// The card flags are written by this task and by the folder chooser on its
// caller's thread; each slot's byte is written whole, so a reader sees the
// old or the new set. Cards present at power-on are scanned by a 2 ms timer.
#include "storage/t_mmc.h"

#include <errno.h>
#include <fcntl.h>
#include <png.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "common/datadict.h"
#include "common/db_msg.h"
#include "graphics/g_bmp.h"
#include "graphics/g_color.h"
#include "graphics/g_pixel_access.h"
#include "graphics/g_png.h"
#include "graphics/t_view_capture.h"
#include "graphics/t_view_review.h"
#include "kernel/l_fs.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "kernel/l_timer.h"
#include "kernel/l_clock.h"
#include "nav/t_nav.h"
#include "navdata/t_nav_card.h"
#include "platform/dd_board.h"
#include "storage/u_file.h"
#include "system/error.h"
#include "system/u_reset.h"
#include "system/h_database.h"
#include "system/h_memory.h"

using namespace g_raster;

// The point-of-sale lake chart picture, a PNG held in the program.
extern const unsigned char g_au8PosLakePng[];
extern const size_t g_nPosLakePngSize;

namespace {

const char* const s_pcMounts[2] = {"/mnt/mmc0", "/mnt/mmc1"};
const FOURCHARID s_fcidSlots[2] = {FCID("CSD0"), FCID("CSD1")};
constexpr U32 SNAPSHOT_NUMBER_LIMIT = 99999;
constexpr U8 SNAPSHOT_WAYPOINT_ICON = 29;
constexpr U32 SCREEN_WIDTH = 800, SCREEN_HEIGHT = 600;
// Room a snapshot needs at most: the PNG of a screen of noise and its thumbnail.
constexpr unsigned long long SNAPSHOT_ROOM = 2000000ull;

struct THUMB_ENTRY {
  std::string name;  // the full name: card folder + "/" + file name
  THUMBNAIL_TYPE type;
};

std::mutex s_listLock;
std::vector<THUMB_ENTRY> s_list;
bool s_bListValid = false;
bool s_bOfferPending[2] = {false, false};  // a card appeared: offer its navigation files
std::atomic<U8> s_sCardFlags[2] = {CARD_HARDWARE_WP | CARD_MAROVIA_WP, CARD_HARDWARE_WP | CARD_MAROVIA_WP};
std::atomic<bool> s_bRunning{true};
bool s_bSDcardInitCheck = true;  // the scan of the cards present at power-on is under way
TIMER_INFO* s_pStartTimer = nullptr;
// A card pulled: the kernel's own unmount settles before ours.
std::atomic<U32> s_u32GoneMs{1000};

void vPutU16(U8* p, U16 v) {
  p[0] = (U8)(v >> 8);
  p[1] = (U8)v;
}
void vPutU32(U8* p, U32 v) {
  for (int i = 0; i < 4; i++) p[i] = (U8)(v >> (24 - 8 * i));
}
U16 u16Get(const U8* p) { return (U16)((p[0] << 8) | p[1]); }
U32 u32Get(const U8* p) { return ((U32)p[0] << 24) | ((U32)p[1] << 16) | ((U32)p[2] << 8) | p[3]; }

void vEncodeWaypoint(const WAYPOINT_V1* w, U8* p) {
  p[0] = (U8)(w->u8Status | (w->bHide << 6) | (w->bWpNotShared << 7));
  p[1] = w->u8Icon;
  vPutU16(p + 2, w->u16Depth);
  vPutU32(p + 4, w->u32DateTime);
  vPutU32(p + 8, (U32)w->pt.x);
  vPutU32(p + 12, (U32)w->pt.y);
  memcpy(p + 16, w->sName, sizeof w->sName);
}

void vDecodeWaypoint(const U8* p, WAYPOINT_V1* w) {
  w->u8Status = p[0] & 0x3F;
  w->bHide = (p[0] >> 6) & 1;
  w->bWpNotShared = (p[0] >> 7) & 1;
  w->u8Icon = p[1];
  w->u16Depth = u16Get(p + 2);
  w->u32DateTime = u32Get(p + 4);
  w->pt.x = (S32)u32Get(p + 8);
  w->pt.y = (S32)u32Get(p + 12);
  memcpy(w->sName, p + 16, sizeof w->sName);
}

// The kind of a card file name: "S" or "R", five digits, ".DAT" (any case).
THUMBNAIL_TYPE eKindOfName(const char* pcName) {
  if (strlen(pcName) != 10 || strcasecmp(pcName + 6, ".DAT") != 0) return THUMBNAIL_NONE;
  for (int i = 1; i < 6; i++)
    if (pcName[i] < '0' || pcName[i] > '9') return THUMBNAIL_NONE;
  if (pcName[0] == 'S' || pcName[0] == 's') return THUMBNAIL_IMAGE_TYPE;
  if (pcName[0] == 'R' || pcName[0] == 'r') return THUMBNAIL_RECORDING_TYPE;
  return THUMBNAIL_NONE;
}

// The host path of a full name that names a plain file directly in one of
// the card folders; "" for anything else (another folder, "..", an empty
// file name, a slash in it).
// bPictures: the demonstration's picture folder is a place too (for reading).
std::string sCardPath(const char* pcFullName, int* pnSlot = nullptr, bool bPictures = false) {
  if (pcFullName == nullptr) return "";
  for (int slot = 0; slot < 2; slot++) {
    const size_t n = strlen(s_pcMounts[slot]);
    if (strncmp(pcFullName, s_pcMounts[slot], n) != 0 || pcFullName[n] != '/') continue;
    const char* pcFile = pcFullName + n + 1;
    // Recordings live one folder down.
    if (strncmp(pcFile, MMC_RECORD_FOLDER "/", strlen(MMC_RECORD_FOLDER) + 1) == 0 &&
        eKindOfName(pcFile + strlen(MMC_RECORD_FOLDER) + 1) == THUMBNAIL_RECORDING_TYPE)
      pcFile += strlen(MMC_RECORD_FOLDER) + 1;
    if (*pcFile == '\0' || strchr(pcFile, '/') != nullptr || strstr(pcFile, "..") != nullptr ||
        strlen(pcFullName) >= THUMBNAIL_NAME_SIZE)
      break;
    if (pnSlot != nullptr) *pnSlot = slot;
    return DD_BOARD_sPath(pcFullName);
  }
  // The demonstration's pictures in the base directory: read only, and only
  // by a plain file name.
  const size_t n = strlen(MMC_POS_PHOTO_FOLDER);
  if (bPictures && strncmp(pcFullName, MMC_POS_PHOTO_FOLDER, n) == 0) {
    const char* pcFile = pcFullName + n;
    if (*pcFile != '\0' && strchr(pcFile, '/') == nullptr && strstr(pcFile, "..") == nullptr &&
        strlen(pcFullName) < THUMBNAIL_NAME_SIZE)
      return std::string(L_UTILS_cpGetPathnamePtr()) + "/posphoto/" + pcFile;
  }
  log_me("card: name refused: %.60s", pcFullName);
  return "";
}

bool bIsDir(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool bExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

void vCardSizes(int slot, U32* pu32SizeKB, U32* pu32AvailKB) {
  struct statvfs vfs;
  *pu32SizeKB = *pu32AvailKB = 0;
  if (statvfs(DD_BOARD_sPath(s_pcMounts[slot]).c_str(), &vfs) != 0) return;
  const unsigned long long size = (unsigned long long)vfs.f_blocks * vfs.f_frsize / 1024;
  const unsigned long long avail = (unsigned long long)vfs.f_bavail * vfs.f_frsize / 1024;
  *pu32SizeKB = (U32)std::min<unsigned long long>(size, 0xFFFFFFFFu);
  *pu32AvailKB = (U32)std::min<unsigned long long>(avail, 0xFFFFFFFFu);
}

bool bSnapshotName(const char* pcName, const char* pcTail);
void vTidyCard(const std::string& dir);

void vRebuildList(void) {
  std::vector<THUMB_ENTRY> list;
  for (int slot = 0; slot < 2; slot++) {
    const std::string dir = DD_BOARD_sPath(s_pcMounts[slot]);
    if (bIsDir(dir)) vTidyCard(dir);
    std::vector<std::string> names, pictures;
    if (PELVAR_DIR* pDir = FS_OpenDir(dir.c_str())) {
      while (PELVAR_DIRENT* pEntry = FS_ReadDir(pDir)) {
        const char* pcName = pEntry->pDirent->d_name;
        if (pEntry->attr == FS_ATTR_DIRECTORY) continue;
        if (eKindOfName(pcName) != THUMBNAIL_NONE) names.push_back(pcName);
        if (strlen(pcName) == 10 && bSnapshotName(pcName, ".PNG")) pictures.push_back(pcName);
      }
      FS_CloseDir(pDir);
    }
    // A picture whose thumbnail is missing is listed under its thumbnail's
    // name all the same, so that it can be seen and deleted.
    for (const std::string& p : pictures) {
      const std::string dat = p.substr(0, 6) + ".DAT";
      bool bPaired = false;
      for (const std::string& n : names) bPaired = bPaired || strcasecmp(n.c_str(), dat.c_str()) == 0;
      if (!bPaired) names.push_back(dat);
    }
    // Recordings of the "RECORD" folder whose header was written (a
    // recording still open, or cut off before its close, has an empty one).
    const std::string records = dir + "/" + MMC_RECORD_FOLDER;
    if (PELVAR_DIR* pDir = FS_OpenDir(records.c_str())) {
      while (PELVAR_DIRENT* pEntry = FS_ReadDir(pDir)) {
        const char* pcName = pEntry->pDirent->d_name;
        struct stat st;
        if (pEntry->attr != FS_ATTR_DIRECTORY && eKindOfName(pcName) == THUMBNAIL_RECORDING_TYPE &&
            stat((records + "/" + pcName).c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            st.st_size >= (off_t)SONAR_RECORD_THUMB_HEADER_SIZE)
          names.push_back(std::string(MMC_RECORD_FOLDER) + "/" + pcName);
      }
      FS_CloseDir(pDir);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
      const size_t slash = n.rfind('/');
      const char* pcBase = slash == std::string::npos ? n.c_str() : n.c_str() + slash + 1;
      list.push_back({std::string(s_pcMounts[slot]) + "/" + n, eKindOfName(pcBase)});
    }
  }
  s_list.swap(list);
  s_bListValid = true;
}

void vCopyName(char* pcOut, const char* pcName) {
  if (pcOut == nullptr) return;
  strncpy(pcOut, pcName, THUMBNAIL_NAME_SIZE - 1);
  pcOut[THUMBNAIL_NAME_SIZE - 1] = '\0';
}

bool bMatches(const THUMB_ENTRY& e, bool bImagesOnly) { return !bImagesOnly || e.type == THUMBNAIL_IMAGE_TYPE; }

THUMBNAIL_TYPE eAnswer(size_t index, char* pcName, U32* pu32Position) {
  vCopyName(pcName, s_list[index].name.c_str());
  if (pu32Position != nullptr) *pu32Position = (U32)index + 1;
  return s_list[index].type;
}

THUMBNAIL_TYPE eNone(char* pcName) {
  vCopyName(pcName, "");
  return THUMBNAIL_NONE;
}

THUMBNAIL_TYPE eFindEnd(bool bLast, bool bImagesOnly, char* pcName, U32* pu32Position) {
  std::lock_guard<std::mutex> hold(s_listLock);
  if (!s_bListValid) vRebuildList();
  const size_t n = s_list.size();
  for (size_t k = 0; k < n; k++) {
    const size_t i = bLast ? n - 1 - k : k;
    if (bMatches(s_list[i], bImagesOnly)) return eAnswer(i, pcName, pu32Position);
  }
  return eNone(pcName);
}

THUMBNAIL_TYPE eFindNeighbour(const char* pcCurrent, bool bNext, bool bImagesOnly, char* pcName, U32* pu32Position) {
  std::lock_guard<std::mutex> hold(s_listLock);
  if (!s_bListValid) vRebuildList();
  const size_t n = s_list.size();
  size_t at = n;
  for (size_t i = 0; i < n && pcCurrent != nullptr; i++)
    if (s_list[i].name == pcCurrent) at = i;
  if (at == n) return eNone(pcName);
  if (bNext) {
    for (size_t i = at + 1; i < n; i++)
      if (bMatches(s_list[i], bImagesOnly)) return eAnswer(i, pcName, pu32Position);
  } else {
    for (size_t i = at; i-- > 0;)
      if (bMatches(s_list[i], bImagesOnly)) return eAnswer(i, pcName, pu32Position);
  }
  return eNone(pcName);
}

// Writes bytes to a temporary file, flushed to the card.
bool bWriteTemp(const std::string& tmp, const U8* pu8Data, size_t size) {
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, pu8Data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += (size_t)n;
  }
  bool ok = done == size && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  return ok;
}

bool bWritePngTemp(const std::string& tmp, const BITMAP* pBitmap) {
  bool ok = G_PNG_bWriteBitmap(pBitmap, tmp.c_str()) != FALSE;
  if (ok) {
    int fd = open(tmp.c_str(), O_RDONLY | O_CLOEXEC);
    ok = fd >= 0 && fsync(fd) == 0;
    if (fd >= 0) close(fd);
  }
  return ok;
}

void vSyncFolder(const std::string& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Held while a snapshot is written: the tidying of a card never touches the
// temporary files of a write under way.
std::mutex s_writeLock;

// "S" and five digits, then the tail exactly (the names this unit writes).
bool bSnapshotName(const char* pcName, const char* pcTail) {
  if (pcName[0] != 'S' || strcmp(pcName + 6, pcTail) != 0) return false;
  for (int i = 1; i < 6; i++)
    if (pcName[i] < '0' || pcName[i] > '9') return false;
  return true;
}

// A snapshot interrupted (a pulled card, a power cut) leaves, by the order of
// its steps, temporary files, or its picture in place with its finished
// thumbnail still under the temporary name. The first is removed, the
// second finished, so that a card holds whole pairs. Not while a write is
// under way.
void vTidyCard(const std::string& dir) {
  std::unique_lock<std::mutex> writing(s_writeLock, std::try_to_lock);
  if (!writing.owns_lock()) return;
  std::vector<std::string> temps;
  if (PELVAR_DIR* pDir = FS_OpenDir(dir.c_str())) {
    while (PELVAR_DIRENT* pEntry = FS_ReadDir(pDir)) {
      const char* pcName = pEntry->pDirent->d_name;
      if (pEntry->attr != FS_ATTR_DIRECTORY && strlen(pcName) == 14 &&
          (bSnapshotName(pcName, ".PNG.tmp") || bSnapshotName(pcName, ".DAT.tmp")))
        temps.push_back(pcName);
    }
    FS_CloseDir(pDir);
  }
  for (const std::string& t : temps) {
    const std::string path = dir + "/" + t;
    const std::string stem = dir + "/" + t.substr(0, 6);
    struct stat st;
    if (t.compare(6, 4, ".DAT") == 0 && bExists(stem + ".PNG") && !bExists(stem + ".DAT") &&
        stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (size_t)st.st_size == THUMBNAIL_FILE_SIZE &&
        rename(path.c_str(), (stem + ".DAT").c_str()) == 0) {
      log_me("card: snapshot %s finished", t.substr(0, 6).c_str());
      continue;
    }
    if (unlink(path.c_str()) == 0) log_me("card: %s of an interrupted snapshot removed", t.c_str());
  }
}

// The snapshot's waypoint: at the boat's position when one is known.
void vSnapshotWaypoint(const char* pcBase, THUMBNAIL_FILE_HEADER* pHeader) {
  memset(pHeader, 0, sizeof *pHeader);
  pHeader->Version = 1;
  WAYPOINT_V1* w = &pHeader->Image_Waypoint;
  w->u8Icon = SNAPSHOT_WAYPOINT_ICON;
  memcpy(w->sName, pcBase, std::min(strlen(pcBase), sizeof w->sName));
  S32 x = 0, y = 0;
  BOOLEAN bValidX = FALSE, bValidY = FALSE;
  if (H_DATABASE_bFetchS32(FCID("ILON"), &x, &bValidX, nullptr) &&
      H_DATABASE_bFetchS32(FCID("ILAT"), &y, &bValidY, nullptr) && bValidX && bValidY) {
    w->pt.x = x;
    w->pt.y = y;
    pHeader->WaypointValid = TRUE;
  }
  U32 u32Time = 0;
  if (H_DATABASE_bFetchU32(FCID("IDTM"), &u32Time, nullptr, nullptr)) w->u32DateTime = u32Time;
}

bool bSaveToSlot(int slot, const BITMAP* pBitmap, char* pcName) {
  const std::string dir = DD_BOARD_sPath(s_pcMounts[slot]);
  if (!T_MMC_bIsCardWriteable(slot) || !bIsDir(dir)) return false;
  if (access(dir.c_str(), W_OK) != 0) {
    log_me("card %d: read-only, no snapshot written", slot);
    return false;
  }
  struct statvfs vfs;
  if (statvfs(dir.c_str(), &vfs) == 0 && (unsigned long long)vfs.f_bavail * vfs.f_frsize < SNAPSHOT_ROOM) {
    log_me("card %d: full, no snapshot written", slot);
    return false;
  }
  U32 u32Number = 0;
  H_DATABASE_bFetchU32(FCID("SFID"), &u32Number, nullptr, nullptr);
  char base[16] = "";
  std::string png, dat;
  bool bFree = false;
  for (U32 tries = 0; tries < SNAPSHOT_NUMBER_LIMIT && !bFree; tries++) {
    u32Number = u32Number % SNAPSHOT_NUMBER_LIMIT + 1;
    snprintf(base, sizeof base, "S%05u", (unsigned)u32Number);
    png = dir + "/" + base + ".PNG";
    dat = dir + "/" + base + ".DAT";
    bFree = !bExists(png) && !bExists(dat);
  }
  if (!bFree) {
    log_me("card %d: every snapshot number is taken", slot);
    return false;
  }
  auto* pThumb = static_cast<THUMBNAIL_DATA_FILE*>(H_MEMORY_pvMalloc(sizeof(THUMBNAIL_DATA_FILE)));
  vSnapshotWaypoint(base, &pThumb->Header);
  T_MMC_vMakeThumbnail(pBitmap, pThumb->ImageData);
  std::vector<U8> file(THUMBNAIL_FILE_SIZE);
  T_MMC_vEncodeThumbnail(pThumb, file.data());
  H_MEMORY_vFree(pThumb);
  // Both files are whole on the card before either takes its name; the
  // picture takes its name first and the thumbnail, whose name lists the
  // snapshot, last (vTidyCard finishes or removes what an interruption left).
  std::lock_guard<std::mutex> writing(s_writeLock);
  const std::string pngTmp = png + ".tmp", datTmp = dat + ".tmp";
  bool ok = bWritePngTemp(pngTmp, pBitmap) && bWriteTemp(datTmp, file.data(), file.size());
  if (ok) ok = rename(pngTmp.c_str(), png.c_str()) == 0;
  if (ok && rename(datTmp.c_str(), dat.c_str()) != 0) {
    unlink(png.c_str());
    ok = false;
  }
  if (!ok) {
    unlink(pngTmp.c_str());
    unlink(datTmp.c_str());
  } else {
    vSyncFolder(dir);
  }
  if (!ok) {
    log_me("card %d: snapshot %s could not be written (%s)", slot, base, strerror(errno));
    return false;
  }
  H_DATABASE_bUpdateValueU32(FCID("SFID"), u32Number, P_NORMAL);
  if (pcName != nullptr) snprintf(pcName, THUMBNAIL_NAME_SIZE, "%s/%s.PNG", s_pcMounts[slot], base);
  log_me("card %d: snapshot %s written", slot, base);
  return true;
}

// Finishes the read of a PNG whose header was read (bBegun): its pixels go
// into the bitmap (top row first; what does not fit is cut); the image is
// freed either way.
bool bFinishPng(png_image& image, bool bBegun, BITMAP* pBitmap) {
  bool ok = false;
  if (bBegun && image.width > 0 && image.height > 0 && image.width <= 4096 && image.height <= 4096) {
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
      const U32 w = std::min<U32>(image.width, (U32)pBitmap->pixels_wide);
      const U32 h = std::min<U32>(image.height, (U32)pBitmap->pixels_high);
      U16* pPixels = pu16Pixels(pBitmap);
      for (U32 row = 0; row < h; row++) {
        const PIXEL y = pBitmap->pixels_high - 1 - (PIXEL)row;
        if (!bInBuffer(pBitmap, 0, y)) continue;
        for (U32 x = 0; x < w; x++) {
          const png_byte* c = &rgb[((size_t)row * image.width + x) * 3];
          pPixels[nIndex(pBitmap, (PIXEL)x, y)] = (U16)(((c[0] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[2] >> 3));
        }
      }
      ok = true;
    }
  }
  png_image_free(&image);
  return ok;
}

// Decodes a PNG file into the bitmap.
bool bDecodePng(const std::string& path, BITMAP* pBitmap) {
  FILE* f = U_FILE_pOpenCardFile(path.c_str());
  if (f == nullptr) return false;
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  const bool ok = bFinishPng(image, png_image_begin_read_from_stdio(&image, f) != 0, pBitmap);
  fclose(f);
  if (!ok) log_me("card: %s is no picture that can be read", path.c_str());
  return ok;
}

void vLoadTarnwrightImage(MSG_LOAD_TARNWRIGHT_IMAGE* pMsg) {
  if (pMsg->pBitmap == nullptr) return;
  G_BMP_vSet(pMsg->pBitmap, gCOLOR_pcolColorTable[34]);
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  const bool bBegun = png_image_begin_read_from_memory(&image, g_au8PosLakePng, g_nPosLakePngSize) != 0;
  if (!bFinishPng(image, bBegun, pMsg->pBitmap)) log_me("card task: the lake chart picture cannot be read");
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

std::vector<U8> readFile(const std::string& path, size_t limit, bool* pbOpened) {
  std::vector<U8> data;
  *pbOpened = false;
  FILE* f = path.empty() ? nullptr : U_FILE_pOpenCardFile(path.c_str());
  if (f == nullptr) return data;
  *pbOpened = true;
  data.resize(limit + 1);
  data.resize(fread(data.data(), 1, limit + 1, f));
  fclose(f);
  return data;
}

void vLoadThumbnail(MSG_LOAD_THUMBNAIL* pMsg, bool bRecording) {
  THUMBNAIL_HEADER_TYPE* pSlot = pMsg->pThumbnailDestination;
  int slot = 0;
  const std::string path = sCardPath(pMsg->pFilename, &slot);
  if (pSlot != nullptr) {
    bool bOpened = false;
    const std::vector<U8> data =
        readFile(path, bRecording ? SONAR_RECORD_THUMB_HEADER_SIZE : THUMBNAIL_FILE_SIZE, &bOpened);
    if (bRecording) {
      if (data.size() >= SONAR_RECORD_THUMB_HEADER_SIZE && pSlot->recording != nullptr)
        T_MMC_vDecodeRecordHeader(data.data(), pSlot->recording);
    } else if (bOpened && data.size() == THUMBNAIL_FILE_SIZE && pSlot->snapshot != nullptr) {
      T_MMC_vDecodeThumbnail(data.data(), pSlot->snapshot);
    } else {
      pSlot->bWrongSizeThumbnail = TRUE;
    }
    if (!path.empty()) vCardSizes(slot, &pSlot->u32CardSizeKB, &pSlot->u32CardAvailableKB);
  }
  H_MEMORY_vFree(pMsg->pFilename);
  pMsg->pFilename = nullptr;
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void vLoadBitmap(MSG_LOAD_BITMAP* pMsg) {
  if (pMsg->pu32LatestRequestID != nullptr && pMsg->u32RequestID == *pMsg->pu32LatestRequestID &&
      pMsg->pBitmap != nullptr) {
    G_BMP_vSet(pMsg->pBitmap, gCOLOR_pcolColorTable[34]);
    const std::string path = sCardPath(pMsg->pFileName, nullptr, true);
    if (!path.empty()) bDecodePng(path, pMsg->pBitmap);
  }
  H_MEMORY_vFree(pMsg->pFileName);
  pMsg->pFileName = nullptr;
  if (pMsg->header.msghdr.sema != 0) {
    const SEMA sema = pMsg->header.msghdr.sema;
    pMsg->header.msghdr.sema = 0;
    L_SEMA_Signal(sema);
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// Removes the plain files of a recording's folder (names beginning "." are
// left) and the folder.
void vRemoveRecordingFolder(const std::string& folder) {
  std::vector<std::string> files;
  if (PELVAR_DIR* pDir = FS_OpenDir(folder.c_str())) {
    while (PELVAR_DIRENT* pEntry = FS_ReadDir(pDir)) {
      const char* pcName = pEntry->pDirent->d_name;
      if (pcName[0] != '.' && pEntry->attr != FS_ATTR_DIRECTORY) files.push_back(pcName);
    }
    FS_CloseDir(pDir);
  }
  for (const std::string& f : files) unlink((folder + "/" + f).c_str());
  if (rmdir(folder.c_str()) != 0 && errno != ENOENT)
    log_me("card: recording folder %s could not be removed (%s)", folder.c_str(), strerror(errno));
}

// Deletes one entry's files; the name shown for it goes to *pShown.
void vDeleteEntry(const std::string& fullName, std::string* pShown) {
  const std::string path = sCardPath(fullName.c_str());
  if (path.empty()) return;
  const std::string file = fullName.substr(fullName.rfind('/') + 1);
  const std::string stem = path.substr(0, path.size() - 4), base = file.substr(0, file.size() - 4);
  const THUMBNAIL_TYPE eKind = eKindOfName(file.c_str());
  bool bPicture = false;
  if (eKind == THUMBNAIL_IMAGE_TYPE) {
    bPicture = unlink((stem + ".PNG").c_str()) == 0;
    // older pictures were written as BMP files
    const bool bBmp = unlink((stem + ".BMP").c_str()) == 0;
    bPicture = bPicture || bBmp;
    if (pShown != nullptr) *pShown = base + (bBmp ? ".BMP" : ".PNG");
  } else if (eKind == THUMBNAIL_RECORDING_TYPE) {
    vRemoveRecordingFolder(stem);
    if (pShown != nullptr) *pShown = base + ".SON";
  }
  // A picture listed without its thumbnail has none to delete.
  if (unlink(path.c_str()) != 0 && !(bPicture && errno == ENOENT))
    log_me("card: %s could not be deleted (%s)", fullName.c_str(), strerror(errno));
}

void vDelete(MSG_DELETE_IMAGE* pMsg) {
  char name[THUMBNAIL_NAME_SIZE];
  memcpy(name, pMsg->FileName, sizeof name);
  name[sizeof name - 1] = '\0';
  const bool bAllImages = strcmp(name, "all images") == 0;
  const bool bAllRecordings = strcmp(name, "all recordings") == 0;
  std::vector<THUMB_ENTRY> list;
  {
    std::lock_guard<std::mutex> hold(s_listLock);
    if (!s_bListValid) vRebuildList();
    list = s_list;
  }
  std::string shown = bAllImages || bAllRecordings ? name : "";
  if (!bAllImages && !bAllRecordings) {
    const char* pcSlash = strrchr(name, '/');
    shown = pcSlash != nullptr ? pcSlash + 1 : name;
  }
  T_MMC_vSetStatus(DELETING, shown.substr(0, MMC_SHOWN_NAME_SIZE).c_str());
  if (bAllImages || bAllRecordings) {
    for (const THUMB_ENTRY& e : list)
      if (e.type == (bAllImages ? THUMBNAIL_IMAGE_TYPE : THUMBNAIL_RECORDING_TYPE)) vDeleteEntry(e.name, nullptr);
  } else {
    bool bListed = false;
    for (const THUMB_ENTRY& e : list) bListed = bListed || e.name == name;
    if (bListed) vDeleteEntry(name, &shown);
  }
  T_MMC_vInvalidateThumbnailList();
  if (bAllImages || bAllRecordings)
    T_VIEW_vDeleteAllComplete();
  else
    T_VIEW_vDeleteComplete();
  T_MMC_vSetStatus(DELETED, shown.substr(0, MMC_SHOWN_NAME_SIZE).c_str());
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void vScreenDump(MSG_GET_SCREEN_DUMP* pMsg) {
  bool bSaved = false;
  const S32 s32First = pMsg->pBitmap != nullptr ? T_MMC_s32ChooseCard(nullptr) : -1;
  for (int slot = s32First < 0 ? 2 : s32First; slot < 2 && !bSaved; slot++)
    bSaved = bSaveToSlot(slot, pMsg->pBitmap, nullptr);
  if (bSaved) {
    T_MMC_vInvalidateThumbnailList();
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  } else {
    // a Marovia card was the only one: the chooser has told the user
    if (s32First != -2) T_MMC_vSetStatus(NO_MMC, nullptr);
    log_me("card: no card can take the snapshot; marking a waypoint instead");
    T_NAV_vHandleMark();
  }
  L_SEMA_Signal(SEMA_VIEW_RELEASE_BITMAP);
  T_VIEW_vSnapshotSaveComplete();
}

// Forgets a slot's card: not writable, not present, protected until known.
void vForgetCard(U32 slot) {
  const U8 f = s_sCardFlags[slot].load();
  s_sCardFlags[slot] = (U8)((f & ~(CARD_WRITE_ENABLED | CARD_QUESTION_ASKED | CARD_PRESENT_FLAG | CARD_MAROVIA)) |
                            CARD_HARDWARE_WP | CARD_MAROVIA_WP);
}

// Checks that follow an insertion and belong to other parts of the unit
// (profile file, software update, internal flash imaging) are not built yet.
void vProfileCheck(U32) {}
void vUpdateCheck(U32) {}
void vFlashImageCheck(U32) {}

}  // namespace

// ---- Thumbnail files --------------------------------------------------------------

void T_MMC_vEncodeThumbnail(const THUMBNAIL_DATA_FILE* pThumb, U8* pu8File) {
  memset(pu8File, 0, THUMBNAIL_FILE_SIZE);
  pu8File[0] = pThumb->Header.Version;
  pu8File[1] = pThumb->Header.WaypointValid;
  pu8File[2] = pThumb->Header.Priority;
  vEncodeWaypoint(&pThumb->Header.Image_Waypoint, pu8File + 4);
  for (U32 i = 0; i < THUMBNAIL_PIXELS; i++) vPutU16(pu8File + 32 + 2 * i, pThumb->ImageData[i]);
}

void T_MMC_vDecodeThumbnail(const U8* pu8File, THUMBNAIL_DATA_FILE* pThumb) {
  pThumb->Header.Version = pu8File[0];
  pThumb->Header.WaypointValid = pu8File[1];
  pThumb->Header.Priority = pu8File[2];
  vDecodeWaypoint(pu8File + 4, &pThumb->Header.Image_Waypoint);
  for (U32 i = 0; i < THUMBNAIL_PIXELS; i++) pThumb->ImageData[i] = u16Get(pu8File + 32 + 2 * i);
}

void T_MMC_vDecodeRecordHeader(const U8* p, SONAR_RECORD_THUMB_HEADER* h) {
  h->u8Version = p[0];
  h->u8WaterType = p[1];
  h->u8BatteryVoltage = p[2];
  h->bWaypointValid = p[3];
  h->u32ModelNumber = u32Get(p + 4);
  h->u32Temperature = u32Get(p + 8);
  h->u32Pressure = u32Get(p + 12);
  vDecodeWaypoint(p + 16, &h->RecordingStartWaypoint);
  h->u32NumberOfPings = u32Get(p + 44);
  h->u32TotalTimeMs = u32Get(p + 48);
  h->u32PingSizeBytes = u32Get(p + 52);
  h->u32FirstPingPeriodMs = u32Get(p + 56);
  h->u32BeamMask = u32Get(p + 60);
}

void T_MMC_vMakeThumbnail(const BITMAP* pBitmap, U16* pu16Out) {
  const U16* pPixels = pu16Pixels(pBitmap);
  for (U32 ty = 0; ty < THUMBNAIL_HEIGHT; ty++) {
    for (U32 tx = 0; tx < THUMBNAIL_WIDTH; tx++) {
      U32 r = 0, g = 0, b = 0, n = 0;
      for (U32 dy = 0; dy < 4; dy++) {
        const PIXEL y = (PIXEL)(SCREEN_HEIGHT - 1 - (ty * 4 + dy));
        for (U32 dx = 0; dx < 4; dx++) {
          const PIXEL x = (PIXEL)(tx * 4 + dx);
          if (!bInBuffer(pBitmap, x, y)) continue;
          const U16 c = pPixels[nIndex(pBitmap, x, y)];
          r += (c >> 11) & 0x1F;
          g += (c >> 5) & 0x3F;
          b += c & 0x1F;
          n++;
        }
      }
      if (n != 0) {
        r /= n;
        g /= n;
        b /= n;
      }
      pu16Out[ty * THUMBNAIL_WIDTH + tx] = (U16)((r << 11) | (g << 5) | b);
    }
  }
}

// ---- The thumbnail list ----------------------------------------------------------------

U32 T_MMC_u32ThumbNailsInList(void) {
  std::lock_guard<std::mutex> hold(s_listLock);
  if (!s_bListValid) vRebuildList();
  return (U32)s_list.size();
}

THUMBNAIL_TYPE T_MMC_eFindFirstThumbNail(char* pcName, U32* pu32Position) {
  return eFindEnd(false, false, pcName, pu32Position);
}
THUMBNAIL_TYPE T_MMC_eFindLastThumbNail(char* pcName, U32* pu32Position) {
  return eFindEnd(true, false, pcName, pu32Position);
}
THUMBNAIL_TYPE T_MMC_eFindNextThumbNail(const char* pcCurrent, char* pcName, U32* pu32Position) {
  return eFindNeighbour(pcCurrent, true, false, pcName, pu32Position);
}
THUMBNAIL_TYPE T_MMC_eFindPreviousThumbNail(const char* pcCurrent, char* pcName, U32* pu32Position) {
  return eFindNeighbour(pcCurrent, false, false, pcName, pu32Position);
}
THUMBNAIL_TYPE T_MMC_eFindFirstThumbNailImage(char* pcName, U32* pu32Position) {
  return eFindEnd(false, true, pcName, pu32Position);
}
THUMBNAIL_TYPE T_MMC_eFindLastThumbNailImage(char* pcName, U32* pu32Position) {
  return eFindEnd(true, true, pcName, pu32Position);
}
THUMBNAIL_TYPE T_MMC_eFindNextThumbNailImage(const char* pcCurrent, char* pcName, U32* pu32Position) {
  return eFindNeighbour(pcCurrent, true, true, pcName, pu32Position);
}
THUMBNAIL_TYPE T_MMC_eFindPreviousThumbNailImage(const char* pcCurrent, char* pcName, U32* pu32Position) {
  return eFindNeighbour(pcCurrent, false, true, pcName, pu32Position);
}

THUMBNAIL_TYPE T_MMC_eFindLatestThumbnail(char* pcName, THUMBNAIL_TYPE eKind, U32* pu32Position) {
  if (eKind != THUMBNAIL_IMAGE_TYPE && eKind != THUMBNAIL_RECORDING_TYPE) return THUMBNAIL_NONE;
  U32 u32Number = 0;
  H_DATABASE_bFetchU32(FCID(eKind == THUMBNAIL_IMAGE_TYPE ? "SFID" : "SFSR"), &u32Number, nullptr, nullptr);
  char file[16];
  snprintf(file, sizeof file, "%c%05u.DAT", eKind == THUMBNAIL_IMAGE_TYPE ? 'S' : 'R', (unsigned)(u32Number % 100000));
  std::lock_guard<std::mutex> hold(s_listLock);
  if (!s_bListValid) vRebuildList();
  for (size_t i = 0; i < s_list.size(); i++) {
    const std::string& n = s_list[i].name;
    if (n.size() > 10 && strcasecmp(n.c_str() + n.size() - 10, file) == 0 && n[n.size() - 11] == '/')
      return eAnswer(i, pcName, pu32Position);
  }
  return THUMBNAIL_NONE;
}

void T_MMC_vInvalidateThumbnailList(void) {
  std::lock_guard<std::mutex> hold(s_listLock);
  s_bListValid = false;
}

// ---- The task ------------------------------------------------------------------------------

U8 T_MMC_u8CardFlags(U32 u32Slot) { return u32Slot < 2 ? s_sCardFlags[u32Slot].load() : 0; }

void T_MMC_vSetCardFlags(U32 u32Slot, U8 u8Flags) {
  if (u32Slot < 2) s_sCardFlags[u32Slot] = u8Flags;
}

void T_MMC_vScanCards(void) {
  for (U32 slot = 0; slot < 2; slot++) {
    if (s_sCardFlags[slot].load() & CARD_PRESENT_FLAG) {
      // a card pulled and another put in within the hot-plug pause is gone all the same
      const bool bSwapped = DD_SD_bTakeRemoval(slot) != FALSE;
      if (DD_SD_bIsCardPresent(slot) && !bSwapped) continue;
      vForgetCard(slot);
      // The list goes stale before anyone hears of the change, so a view
      // that redraws on hearing it never keeps the old list.
      T_MMC_vInvalidateThumbnailList();
      H_DATABASE_bUpdateEverythingBoolean(s_fcidSlots[slot], FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
      H_DATABASE_bUpdateEverythingVoidPointer(FCID(slot == 0 ? "CCHA" : "CCH1"), nullptr, P_NORMAL, D_POINTER,
                                              nullptr, DB_TIMEOUT_NEVER);
      s_bOfferPending[slot] = false;
      log_me("card %u: removed", (unsigned)slot);
      L_CLOCK_Sleep((S32)s_u32GoneMs.load());
      DD_SD_vUmount(slot);
      if (!bSwapped) continue;
    } else {
      DD_SD_bTakeRemoval(slot);
    }
    vForgetCard(slot);
    if (!DD_SD_bInitCard(slot)) continue;
    U8 f = s_sCardFlags[slot].load() | CARD_PRESENT_FLAG;
    const bool bMarovia = bIsDir(DD_BOARD_sPath(s_pcMounts[slot]) + "/MAROVIA");
    if (DD_SD_bIsHardwareWriteEnabled(slot)) {
      f &= (U8)~CARD_HARDWARE_WP;
      f = bMarovia ? (U8)(f | CARD_MAROVIA | CARD_MAROVIA_WP) : (U8)(f & ~(CARD_MAROVIA | CARD_MAROVIA_WP));
      f = (f & (CARD_HARDWARE_WP | CARD_MAROVIA_WP)) ? (U8)(f & ~CARD_WRITE_ENABLED) : (U8)(f | CARD_WRITE_ENABLED);
    } else {
      f = (U8)((f | CARD_HARDWARE_WP | (bMarovia ? CARD_MAROVIA : 0)) & ~CARD_WRITE_ENABLED);
    }
    s_sCardFlags[slot] = f;
    S32 s32State = 0;
    H_DATABASE_bFetchS32(FCID("CCST"), &s32State, nullptr, nullptr);
    if (s32State != 2 && s32State != 7 && s32State != 9 && !(f & CARD_MAROVIA)) vProfileCheck(slot);
    vUpdateCheck(slot);
    vFlashImageCheck(slot);
    // A card already in its slot at power-on holds what the user chose to
    // keep there: its navigation files are offered only when it comes again.
    s_bOfferPending[slot] = !s_bSDcardInitCheck;
    T_MMC_vInvalidateThumbnailList();
    H_DATABASE_bUpdateEverythingBoolean(s_fcidSlots[slot], TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    log_me("card %u: %s%s", (unsigned)slot, (f & CARD_WRITE_ENABLED) ? "writable" : "not writable",
           (f & CARD_MAROVIA) ? ", Marovia card" : "");
  }
  s_bSDcardInitCheck = false;
  T_MMC_vCheckCards();
}

void T_MMC_vCheckCards(void) {
  // A card holding navigation files (from this or another unit, or a PC) is
  // offered for import once the unit runs for the user (not while it starts,
  // nor in the factory, shop or service states, whose screens take no questions,
  // nor before the first start's quick setup is left).
  S32 s32State = 0;
  if (!H_DATABASE_bFetchS32(FCID("CCST"), &s32State, nullptr, nullptr)) return;
  BOOLEAN bQuickSetup = FALSE;  // the first start's quick setup comes first
  const bool bRunning = (s32State == STATE_NORMAL_RUN || s32State == STATE_SIMULATION) &&
                        !(H_DATABASE_bFetchBoolean(FCID("SRDF"), &bQuickSetup, nullptr, nullptr) && bQuickSetup);
  // the views and their menus are made in the first seconds of running: the
  // question comes after them, so that its keys stay its own
  static std::chrono::steady_clock::time_point s_runningSince;
  static bool s_bWasRunning = false;
  if (!bRunning) {
    s_bWasRunning = false;
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  if (!s_bWasRunning) s_runningSince = now;
  s_bWasRunning = true;
  if (now - s_runningSince < std::chrono::seconds(5)) return;
  for (int slot = 0; slot < 2; slot++) {
    if (!s_bOfferPending[slot]) continue;
    s_bOfferPending[slot] = false;
    if (!T_NAV_DATA_bCardHasNavData(slot)) continue;
    if (T_MMC_bNavigationHoldsImport())
      T_MMC_vShowImportMessage();
    else
      T_NAV_DATA_vImportFromMMC(slot);
  }
}

BOOLEAN T_MMC_bNavigationHoldsImport(void) {
  // "INIP" is made by the first navigation and reads 0 once it ends; before
  // that it is missing, which must not hold every import back for good.
  U32 u32Position = 0;
  return H_DATABASE_bFetchU32(FCID("INIP"), &u32Position, nullptr, nullptr) && u32Position != 0 ? TRUE : FALSE;
}

void T_MMC_vInit(void) {
  if (H_DATABASE_bUpdateEverythingU32(FCID("TMMC"), M_MMC, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER)) {
    ERROR_error(__FILE__, __LINE__, "Somebody else registered the MMC Task Maibox");
    U_RESET_vReset(FALSE, FALSE);
  }
  for (U32 slot = 0; slot < 2; slot++) {
    H_DATABASE_bUpdateEverythingBoolean(s_fcidSlots[slot], FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingVoidPointer(FCID(slot == 0 ? "CCHA" : "CCH1"), nullptr, P_NORMAL, D_POINTER, nullptr,
                                            DB_TIMEOUT_NEVER);
    s_sCardFlags[slot] = CARD_HARDWARE_WP | CARD_MAROVIA_WP;
    s_bOfferPending[slot] = false;
  }
  H_DATABASE_bUpdateEverythingU32(FCID("CTCU"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  s_bRunning = true;
  s_bSDcardInitCheck = true;
}

void T_MMC_vSetRemovalPause(U32 u32Ms) { s_u32GoneMs = u32Ms; }

BOOLEAN T_MMC_bSaveSnapshot(const BITMAP* pBitmap, char* pcName) {
  for (int slot = 0; slot < 2; slot++)
    if (bSaveToSlot(slot, pBitmap, pcName)) return TRUE;
  return FALSE;
}

void T_MMC_vHandleMessage(GENERIC_MESSAGE* pMsg) {
  switch (pMsg->Cmd) {
    case CMD_ID_SHUTDOWN:
      if (s_pStartTimer != nullptr) {
        L_TIMER_Stop(s_pStartTimer);
        L_TIMER_Release(s_pStartTimer);
        s_pStartTimer = nullptr;
      }
      s_bRunning = false;
      DD_SD_vUmount(0);
      DD_SD_vUmount(1);
      break;
    case CMD_ID_KEY_CHANGE:
      T_MMC_vHandleExitKey(reinterpret_cast<MSG_KEY_CHANGE*>(pMsg));
      break;
    case CMD_ID_SCREEN_DUMP:
      vScreenDump(reinterpret_cast<MSG_GET_SCREEN_DUMP*>(pMsg));
      break;
    case CMD_ID_LOAD_BMP:
      vLoadBitmap(reinterpret_cast<MSG_LOAD_BITMAP*>(pMsg));
      break;
    case CMD_ID_DELETE_IMAGE:
      vDelete(reinterpret_cast<MSG_DELETE_IMAGE*>(pMsg));
      break;
    case CMD_ID_LOAD_THUMBNAIL:
      vLoadThumbnail(reinterpret_cast<MSG_LOAD_THUMBNAIL*>(pMsg), false);
      break;
    case CMD_ID_LOAD_RECORDING:
      vLoadThumbnail(reinterpret_cast<MSG_LOAD_THUMBNAIL*>(pMsg), true);
      break;
    case CMD_ID_EXPORT_NAV_DATA:
      T_NAV_DATA_vExportAllTracksWaypointsRoutes();
      break;
    case CMD_ID_EXPORT_SELECTED_NAV_DATA:
      T_NAV_DATA_vExportSelectedTracksWaypointsRoutes();
      break;
    case CMD_ID_LOAD_TARNWRIGHT_IMAGE:
      vLoadTarnwrightImage(reinterpret_cast<MSG_LOAD_TARNWRIGHT_IMAGE*>(pMsg));
      break;
    case CMD_ID_GLIDRA_SCREENSHOT:
      // the trolling motor's pictures are not stored by this unit yet
      log_me("card task: a motor screenshot is not stored");
      break;
    default:
      break;
  }
}

void T_MMC_vMain(void) {
  T_MMC_vInit();
  // cards already in the slots are looked at at once
  s_pStartTimer = L_TIMER_Allocate();
  if (s_pStartTimer != nullptr) L_TIMER_Start(s_pStartTimer, 2, 0, SEMA_TIMER_MMC);
  static const SEMA waitList[] = {SEMA_MBOX_MMC, SEMA_TIMER_MMC, 0};
  for (;;) {
    // about once a second without events: a card's import offer waits for
    // the unit to run for the user
    const ERC sema = L_SEMA_WaitMultipleTicks(waitList, 1000);
    if (sema == SEMA_TIMER_MMC) {
      if (s_pStartTimer != nullptr && L_TIMER_GetRemaining(s_pStartTimer) == 0) {
        L_TIMER_Release(s_pStartTimer);
        s_pStartTimer = nullptr;
      }
      if (s_bRunning.load()) T_MMC_vScanCards();
    } else if (sema == SEMA_MBOX_MMC) {
      while (RTXCMSG* pMsg = L_MBOX_Receive(M_MMC)) {
        T_MMC_vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(pMsg));
        H_MEMORY_vDumpMail(pMsg);
      }
    } else if (s_bRunning.load()) {
      T_MMC_vCheckCards();
    }
  }
}
