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
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "common/datadict.h"
#include "common/db_msg.h"
#include "common/ui_text.h"
#include "graphics/g_bmp.h"
#include "graphics/g_color.h"
#include "graphics/g_pixel_access.h"
#include "ui/t_view_capture.h"
#include "ui/t_view_review.h"
#include "kernel/l_fs.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "kernel/l_timer.h"
#include "kernel/l_clock.h"
#include "platform/dd_board.h"
#include "storage/t_mmc_nav.h"
#include "storage/t_mmc_profile.h"
#include "storage/t_mmc_update.h"
#include "ui/u_file.h"
#include "storage/u_intflash.h"
#include "platform/error.h"
#include "platform/u_reset.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"

using namespace g_raster;

// The point-of-sale lake chart picture, a PNG held in the program.
extern const unsigned char g_au8PosLakePng[];
extern const size_t g_nPosLakePngSize;

namespace {

const char* const s_pcMounts[2] = {"/mnt/mmc0", "/mnt/mmc1"};
const FOURCHARID s_fcidSlots[2] = {FCID("CSD0"), FCID("CSD1")};
// The folders of the review list, in the order they are read.
const char* const s_apcListFolders[] = {"IMAGES", "SNAPSHOT", MMC_RECORD_FOLDER};
// Folders a full name may name below a card's root.
const char* const s_apcNameFolders[] = {"IMAGES", "SNAPSHOT", MMC_RECORD_FOLDER, "GLIDRA"};
constexpr size_t ENTRY_FILE_SIZE = 14, ENTRY_PATH_SIZE = 28;

const char* const Review_None[NUM_LANGUAGES] = UI_TEXT(Review_None);

struct THUMB_ENTRY {
  std::string name;  // the full name: folder path (ending "/") + file name
  std::string file;  // the file name alone
  THUMBNAIL_TYPE type;
  bool bDated;  // the waypoint of the picture or recording is valid
  U32 u32DateTime;
  POINT pt;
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

// A plain file name: not empty, no "/", no "..".
bool bPlainName(const char* pcFile) {
  return *pcFile != '\0' && strchr(pcFile, '/') == nullptr && strstr(pcFile, "..") == nullptr;
}

std::string sCardPath(const char* pcFullName, int* pnSlot = nullptr, bool bPictures = false) {
  return T_MMC_sHostPathOfName(pcFullName, pnSlot, bPictures);
}

bool bIsDir(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool bExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool bSnapshotName(const char* pcName, const char* pcTail);
void vTidyCard(const std::string& dir);

// Reads the waypoint facts of a listed file: a recording's 64-byte header
// or a thumbnail's 32-byte header. A file shorter than its header, or one
// whose waypoint is not valid, gives an undated entry. False when the file
// cannot be opened.
bool bReadEntryFacts(const std::string& host, THUMB_ENTRY* pEntry) {
  FILE* f = U_FILE_pOpenCardFile(host.c_str());
  if (f == nullptr) return false;
  U8 head[SONAR_RECORD_THUMB_HEADER_SIZE];
  const size_t want = pEntry->type == THUMBNAIL_RECORDING_TYPE ? SONAR_RECORD_THUMB_HEADER_SIZE : 32;
  const size_t n = fread(head, 1, want, f);
  fclose(f);
  pEntry->bDated = false;
  pEntry->u32DateTime = 0;
  pEntry->pt = POINT{0, 0};
  if (n < want) return true;
  WAYPOINT_V1 w;
  if (pEntry->type == THUMBNAIL_RECORDING_TYPE) {
    if (head[3] == 0) return true;
    vDecodeWaypoint(head + 16, &w);
  } else {
    if (head[1] == 0) return true;
    vDecodeWaypoint(head + 4, &w);
  }
  pEntry->bDated = true;
  pEntry->u32DateTime = w.u32DateTime;
  pEntry->pt = w.pt;
  return true;
}

// Newest first; an entry goes before the first one not later than itself
// when that one is dated, else among the undated ones by file name.
void vInsertEntry(std::vector<THUMB_ENTRY>& list, THUMB_ENTRY&& e) {
  const U32 u32Date = e.bDated ? e.u32DateTime : 0;
  size_t i = 0;
  while (i < list.size() && (list[i].bDated ? list[i].u32DateTime : 0) > u32Date) i++;
  if (i < list.size() && !list[i].bDated)
    while (i < list.size() && list[i].file < e.file) i++;
  list.insert(list.begin() + (std::ptrdiff_t)i, std::move(e));
}

// "R" and five digits, with ".DAT" after them when bHeader.
bool bRecordingName(const char* pcName, bool bHeader) {
  if (strlen(pcName) != (bHeader ? 10u : 6u) || (pcName[0] != 'R' && pcName[0] != 'r')) return false;
  for (int i = 1; i < 6; i++)
    if (pcName[i] < '0' || pcName[i] > '9') return false;
  return !bHeader || strcasecmp(pcName + 6, ".DAT") == 0;
}

// Recordings a power cut, a crash or a kill left unfinished (a header
// shorter than 64 bytes, or a folder without one) are finished from their
// ping files, or removed when they hold no whole ping; the open recording is
// left alone. Only on a card that can be written.
void vFinishRecordings(int slot, const std::string& path, const std::string& dir) {
  if (s_sCardFlags[slot].load() & CARD_HARDWARE_WP) return;
  std::vector<std::string> unfinished;
  if (PELVAR_DIR* pDir = FS_OpenDir(dir.c_str())) {
    while (PELVAR_DIRENT* pEntry = FS_ReadDir(pDir)) {
      const char* pcName = pEntry->pDirent->d_name;
      if (pEntry->attr == FS_ATTR_DIRECTORY) {
        if (bRecordingName(pcName, false) && !bExists(dir + pcName + ".DAT"))
          unfinished.push_back(std::string(pcName) + ".DAT");
        continue;
      }
      struct stat st;
      if (bRecordingName(pcName, true) && lstat((dir + pcName).c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          st.st_size < (off_t)SONAR_RECORD_THUMB_HEADER_SIZE)
        unfinished.push_back(pcName);
    }
    FS_CloseDir(pDir);
  }
  std::sort(unfinished.begin(), unfinished.end());
  for (const std::string& n : unfinished) T_MMC_bFinishUnclosedRecording((path + n).c_str());
}

void vRebuildList(void) {
  std::vector<THUMB_ENTRY> list;
  for (int slot = 0; slot < 2; slot++) {
    if (!(s_sCardFlags[slot].load() & CARD_PRESENT_FLAG)) continue;
    for (const char* pcFolder : s_apcListFolders) {
      const std::string path = std::string(s_pcMounts[slot]) + "/" + pcFolder + "/";
      const std::string dir = DD_BOARD_sPath(path.c_str());
      if (!bIsDir(dir)) continue;
      if (strcmp(pcFolder, MMC_RECORD_FOLDER) != 0)
        vTidyCard(dir);
      else
        vFinishRecordings(slot, path, dir);
      std::vector<std::string> names;
      if (PELVAR_DIR* pDir = FS_OpenDir(dir.c_str())) {
        while (PELVAR_DIRENT* pEntry = FS_ReadDir(pDir)) {
          const char* pcName = pEntry->pDirent->d_name;
          const size_t n = strlen(pcName);
          if (pEntry->attr == FS_ATTR_DIRECTORY || n < 3 || strcasecmp(pcName + n - 3, "DAT") != 0) continue;
          if (n >= ENTRY_FILE_SIZE || !bPlainName(pcName)) {
            log_me("review: %s%.40s is not listed (name too long)", path.c_str(), pcName);
            continue;
          }
          names.push_back(pcName);
        }
        FS_CloseDir(pDir);
      }
      // The directory's own order differs between file systems: the list
      // is the same whatever order the names come in.
      std::sort(names.begin(), names.end());
      for (const std::string& n : names) {
        THUMB_ENTRY e;
        e.file = n;
        e.name = path + n;
        e.type = (n[0] == 'R' || n[0] == 'r') ? THUMBNAIL_RECORDING_TYPE : THUMBNAIL_IMAGE_TYPE;
        const std::string host = dir + n;
        struct stat st;
        // A recording still open, or one that could not be finished, has
        // a header shorter than its 64 bytes: it is listed once it is whole.
        if (e.type == THUMBNAIL_RECORDING_TYPE &&
            (stat(host.c_str(), &st) != 0 || st.st_size < (off_t)SONAR_RECORD_THUMB_HEADER_SIZE))
          continue;
        if (!bReadEntryFacts(host, &e)) continue;
        vInsertEntry(list, std::move(e));
      }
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
  vCopyName(pcName, Review_None[nCurrentLanguage()]);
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
  return THUMBNAIL_NONE;
}

THUMBNAIL_TYPE eFindNeighbour(const char* pcCurrent, bool bNext, bool bImagesOnly, char* pcName, U32* pu32Position) {
  std::lock_guard<std::mutex> hold(s_listLock);
  if (!s_bListValid) vRebuildList();
  const size_t n = s_list.size();
  if (n == 0) return THUMBNAIL_NONE;
  size_t at = n;
  for (size_t i = 0; i < n && pcCurrent != nullptr && at == n; i++)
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
// second finished, so that a folder holds whole pairs. Not while the
// storage task writes (the list is then built on its own thread after the
// write, or on the view task's while the storage task is busy elsewhere:
// a temporary file younger than a minute is left alone).
void vTidyCard(const std::string& dir) {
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
  const time_t now = time(nullptr);
  for (const std::string& t : temps) {
    const std::string path = dir + t;
    const std::string stem = dir + t.substr(0, 6);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || now - st.st_mtime < 60) continue;
    if (t.compare(6, 4, ".DAT") == 0 && bExists(stem + ".PNG") && !bExists(stem + ".DAT") &&
        (size_t)st.st_size == THUMBNAIL_FILE_SIZE && rename(path.c_str(), (stem + ".DAT").c_str()) == 0) {
      log_me("card: snapshot %s finished", t.substr(0, 6).c_str());
      continue;
    }
    if (unlink(path.c_str()) == 0) log_me("card: %s of an interrupted snapshot removed", t.c_str());
  }
}

void vLoadTarnwrightImage(MSG_LOAD_TARNWRIGHT_IMAGE* pMsg) {
  {
    L_MUTEX_Hold hold(RES_CHART_IMAGES);
    T_MMC_vReadTarnwrightBMP(pMsg->pBitmap);
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void vLoadThumbnail(MSG_LOAD_THUMBNAIL* pMsg, bool bRecording) {
  if (bRecording)
    T_MMC_vLoad_Recording_Header(pMsg->pFilename, pMsg->pThumbnailDestination);
  else
    T_MMC_vLoad_Snapshot_Thumbnail(pMsg->pFilename, pMsg->pThumbnailDestination);
  pMsg->pFilename = nullptr;
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void vLoadBitmap(MSG_LOAD_BITMAP* pMsg) {
  T_MMC_vReadBMP16(pMsg->pFileName, pMsg->pBitmap, pMsg->u32RequestID, pMsg->pu32LatestRequestID);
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

// Forgets a slot's card: not writable, not present, protected until known.
void vForgetCard(U32 slot) {
  const U8 f = s_sCardFlags[slot].load();
  s_sCardFlags[slot] = (U8)((f & ~(CARD_WRITE_ENABLED | CARD_QUESTION_ASKED | CARD_PRESENT_FLAG | CARD_MAROVIA)) |
                            CARD_HARDWARE_WP | CARD_MAROVIA_WP);
}

// Checks that follow an insertion: the profile file, a software update,
// an internal flash service order.
void vProfileCheck(U32 slot) { T_MMC_vCheckProfile(slot); }
void vUpdateCheck(U32 slot) { T_MMC_vCheckForUpdate(slot); }
void vFlashImageCheck(U32 slot) { U_INTFLASH_bUpdateIntFlash(slot); }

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

void T_MMC_vDecodeThumbnailPart(const U8* pu8File, size_t nBytes, THUMBNAIL_DATA_FILE* pThumb) {
  if (nBytes >= 32) {
    pThumb->Header.Version = pu8File[0];
    pThumb->Header.WaypointValid = pu8File[1];
    pThumb->Header.Priority = pu8File[2];
    vDecodeWaypoint(pu8File + 4, &pThumb->Header.Image_Waypoint);
  }
  const size_t n = nBytes > 32 ? std::min<size_t>((nBytes - 32) / 2, THUMBNAIL_PIXELS) : 0;
  for (size_t i = 0; i < n; i++) pThumb->ImageData[i] = u16Get(pu8File + 32 + 2 * i);
}

std::string T_MMC_sHostPathOfName(const char* pcFullName, int* pnSlot, bool bPictures) {
  if (pcFullName == nullptr) return "";
  const size_t nFull = strlen(pcFullName);
  for (int slot = 0; slot < 2 && nFull < THUMBNAIL_NAME_SIZE; slot++) {
    const size_t n = strlen(s_pcMounts[slot]);
    if (strncmp(pcFullName, s_pcMounts[slot], n) != 0 || pcFullName[n] != '/') continue;
    const char* pcFile = pcFullName + n + 1;
    // One of the card's picture and recording folders, or the root.
    for (const char* pcFolder : s_apcNameFolders) {
      const size_t k = strlen(pcFolder);
      if (strncmp(pcFile, pcFolder, k) == 0 && pcFile[k] == '/') {
        pcFile += k + 1;
        break;
      }
    }
    if (!bPlainName(pcFile)) break;
    if (pnSlot != nullptr) *pnSlot = slot;
    return DD_BOARD_sPath(pcFullName);
  }
  // The demonstration's pictures in the base directory: read only, and only
  // by a plain file name.
  const size_t n = strlen(MMC_POS_PHOTO_FOLDER);
  if (bPictures && nFull < THUMBNAIL_NAME_SIZE && strncmp(pcFullName, MMC_POS_PHOTO_FOLDER, n) == 0 &&
      bPlainName(pcFullName + n))
    return std::string(L_UTILS_cpGetPathnamePtr()) + "/posphoto/" + (pcFullName + n);
  log_me("card: name refused: %.60s", pcFullName);
  return "";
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

BOOLEAN T_MMC_bFindImageAtPosition(POINT pt, char* pcName) {
  std::lock_guard<std::mutex> hold(s_listLock);
  if (!s_bListValid) vRebuildList();
  for (size_t i = 0; i < s_list.size(); i++) {
    const THUMB_ENTRY& e = s_list[i];
    if (e.type == THUMBNAIL_IMAGE_TYPE && e.bDated && e.pt.x == pt.x && e.pt.y == pt.y) {
      eAnswer(i, pcName, nullptr);
      return TRUE;
    }
  }
  return FALSE;
}

void T_MMC_vBuildThumbNailList(void) {
  std::lock_guard<std::mutex> hold(s_listLock);
  vRebuildList();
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
    if (!T_MMC_pNavigation()->pfnCardHasNavData(slot)) continue;
    if (T_MMC_bNavigationHoldsImport())
      T_MMC_vShowImportMessage();
    else
      T_MMC_pNavigation()->pfnImportCard(slot);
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
      T_MMC_vScreenDump(reinterpret_cast<MSG_GET_SCREEN_DUMP*>(pMsg));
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
      T_MMC_pNavigation()->pfnExportAll();
      break;
    case CMD_ID_EXPORT_SELECTED_NAV_DATA:
      T_MMC_pNavigation()->pfnExportSelected();
      break;
    case CMD_ID_LOAD_TARNWRIGHT_IMAGE:
      vLoadTarnwrightImage(reinterpret_cast<MSG_LOAD_TARNWRIGHT_IMAGE*>(pMsg));
      break;
    case CMD_ID_GLIDRA_SCREENSHOT:
      if (T_MMC_eGlidraScreenshot(reinterpret_cast<MSG_GLIDRA_SCREENSHOT*>(pMsg)) == CAPTURE_NO_MMC_ERROR) {
        T_MMC_vSetStatus(NO_MMC, nullptr);
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
      }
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
