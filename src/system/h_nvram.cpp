// The NVRAM store.
//
// The two setting files are held in memory as a whole: "nvr_entries.dat"
// (46,659 4-byte little-endian values, slot n at offset 4 x n) and
// "nvr_statbit.dat" (1,459 little-endian words, bit n mod 32 of word n div 32
// set once slot n has been written). Stores change the memory image; a
// write-back writes both files anew as "<name>.new", flushes them to storage
// and renames them over the old ones, the values file first. That rename is
// the moment the save takes effect; a crash after it is finished at the next
// start by renaming the waiting bit map, a crash before it leaves the old
// files untouched. So after a crash or power loss at any moment the store
// holds either every value of the old save or every value of the new one,
// and no file is ever seen half written. The two data blocks are replaced
// the same way, each on its own.
//
// Files are created 0644 and never opened through a symbolic link. Files of
// the wrong size are not trusted: the store starts virgin, with a log line.

#include "system/h_nvram.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/l_log.h"
#include "platform/dd_board.h"
#include "system/h_database.h"

UNIT_HEADER_CONTROL s_4chHeader[NVR_HEADER_ROWS] = {
    {FCID("NVER"), FALSE}, {FCID("CREV"), FALSE}, {FCID("SCFO"), FALSE}, {FCID("SMDL"), FALSE},
    {FCID("SENB"), FALSE}, {FCID("SENU"), FALSE}, {FCID("SEDB"), FALSE}, {FCID("SEDU"), FALSE},
    {FCID("SEIB"), FALSE}, {FCID("SEIU"), FALSE}, {FCID("SETB"), FALSE}, {FCID("SCOM"), FALSE},
    {FCID("SSTD"), FALSE}, {FCID("SMAC"), FALSE}, {NVR_HEADER_FREE_ROW, FALSE}, {NVR_HEADER_FREE_ROW, FALSE},
    {NVR_HEADER_FREE_ROW, FALSE}, {NVR_HEADER_FREE_ROW, FALSE}, {NVR_HEADER_FREE_ROW, FALSE},
    {NVR_HEADER_FREE_ROW, FALSE},
};

namespace {

constexpr const char* ENTRIES_FILE = "nvr_entries.dat";
constexpr const char* STATBIT_FILE = "nvr_statbit.dat";
constexpr const char* SONAR_FILE = "sonar.dat";
constexpr const char* PERSONAL_FILE = "personal.dat";
constexpr const char* NEW_SUFFIX = ".new";
constexpr const char* WORK_FOLDER = "/tmp/pelvar";
constexpr mode_t FILE_MODE = 0644;
constexpr mode_t DIR_MODE = 0755;

const FOURCHARID special_fcids[3] = {FCID("NVER"), FCID("CREV"), FCID("FFST")};

// The memory image of the setting files.
U32 s_au32Entries[NVR_NUM_SLOTS];
U32 s_au32Bitmap[NVR_BITMAP_WORDS];
BOOLEAN s_bLoaded;
BOOLEAN s_bVirgin;
BOOLEAN s_bDirty;
U32 s_u32WriteBacks;

// Cursors of the S and F walks: the next slot to look at.
U32 s_u32SWalk;
U32 s_u32FWalk;

// Ids refused for want of a slot, each logged once.
std::vector<FOURCHARID> s_vRefusedLogged;

std::string sBase(void) { return std::string(L_UTILS_cpGetPathnamePtr()); }
std::string sPath(const char* name) { return sBase() + "/" + name; }

void vPutLE(U8* p, U32 v) {
  p[0] = (U8)v;
  p[1] = (U8)(v >> 8);
  p[2] = (U8)(v >> 16);
  p[3] = (U8)(v >> 24);
}
U32 u32GetLE(const U8* p) { return (U32)p[0] | ((U32)p[1] << 8) | ((U32)p[2] << 16) | ((U32)p[3] << 24); }

inline BOOLEAN bBit(U32 slot) { return (s_au32Bitmap[slot >> 5] >> (slot & 31)) & 1u; }
inline void vSetBit(U32 slot) { s_au32Bitmap[slot >> 5] |= 1u << (slot & 31); }

U32 u32Digit36(U8 c) {
  if (c >= '0' && c <= '9') return (U32)(c - '0');
  if (c >= 'A' && c <= 'Z') return (U32)(c - 'A' + 10);
  return 0;
}
BOOLEAN bIsDigit36(U8 c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }
U8 u8Char36(U32 d) { return d < 10 ? (U8)('0' + d) : (U8)('A' + d - 10); }

// The id that a slot stands for; -1 above the last slot.
FOURCHARID fcidOfSlot(U32 slot) {
  if (slot < NVR_NUM_S_SLOTS) {
    const U32 a = slot / 1296, b = (slot / 36) % 36, c = slot % 36;
    return (U32)'S' | ((U32)u8Char36(a) << 8) | ((U32)u8Char36(b) << 16) | ((U32)u8Char36(c) << 24);
  }
  if (slot < NVR_NUM_SLOTS) return special_fcids[slot - NVR_NUM_S_SLOTS];
  return (FOURCHARID)-1;
}

void vFail(NVR_ENTRY* pentry) {
  pentry->id = (FOURCHARID)-1;
  pentry->data = DB_VALUE_U32(0xFFFFFFFFu);
}

BOOLEAN bIsHeaderId(FOURCHARID id) {
  for (const UNIT_HEADER_CONTROL& h : s_4chHeader)
    if (h.id != NVR_HEADER_FREE_ROW && h.id == id) return TRUE;
  return FALSE;
}

// mkdir -p with mode 0755.
void vMakeDirs(const std::string& path) {
  std::string cur;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    cur = path.substr(0, next);
    if (!cur.empty()) mkdir(cur.c_str(), DIR_MODE);
    pos = next + 1;
  }
}

void vMakeFolders(void) {
  vMakeDirs(sBase());
  // The work folder lives under the board root (by default inside the base
  // directory), never in the machine's shared /tmp.
  std::string work = DD_BOARD_sPath(WORK_FOLDER);
  if (!work.empty()) vMakeDirs(work);
}

void vSyncDir(void) {
  int fd = open(sBase().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Reads a whole file of exactly u32Size bytes. Results: 1 read, 0 missing
// or empty, -1 wrong size (logged), -2 cannot be read.
int nReadExact(const char* name, void* pData, U32 u32Size) {
  const std::string path = sPath(name);
  // Non-blocking: a FIFO of that name is refused below, never waited on.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return 0;
    log_me("NVRAM: cannot open %s: %s", path.c_str(), strerror(errno));
    return -2;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    log_me("NVRAM: %s is not a regular file", path.c_str());
    close(fd);
    return -2;
  }
  if (st.st_size == 0) {
    close(fd);
    return 0;
  }
  if (st.st_size != (off_t)u32Size) {
    log_me("NVRAM: %s holds %lld bytes instead of %u, not used", path.c_str(), (long long)st.st_size,
           (unsigned)u32Size);
    close(fd);
    return -1;
  }
  U8* p = static_cast<U8*>(pData);
  U32 done = 0;
  while (done < u32Size) {
    ssize_t n = read(fd, p + done, u32Size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += (U32)n;
  }
  close(fd);
  if (done != u32Size) {
    log_me("NVRAM: short read of %s", path.c_str());
    return -2;
  }
  return 1;
}

// Writes "<name>.new" in full and flushes it to storage.
BOOLEAN bWriteNew(const char* name, const void* pData, U32 u32Size) {
  const std::string tmp = sPath(name) + NEW_SUFFIX;
  unlink(tmp.c_str());
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, FILE_MODE);
  if (fd < 0) {
    log_me("NVRAM: cannot create %s: %s", tmp.c_str(), strerror(errno));
    return FALSE;
  }
  fchmod(fd, FILE_MODE);
  const U8* p = static_cast<const U8*>(pData);
  U32 done = 0;
  while (done < u32Size) {
    ssize_t n = write(fd, p + done, u32Size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += (U32)n;
  }
  BOOLEAN bOk = done == u32Size && fsync(fd) == 0;
  if (close(fd) != 0) bOk = FALSE;
  if (!bOk) {
    log_me("NVRAM: cannot write %s: %s", tmp.c_str(), strerror(errno));
    unlink(tmp.c_str());
  }
  return bOk;
}

// Renames "<name>.new" over "<name>" and flushes the directory.
BOOLEAN bCommit(const char* name) {
  const std::string path = sPath(name);
  if (rename((path + NEW_SUFFIX).c_str(), path.c_str()) != 0) {
    log_me("NVRAM: cannot replace %s: %s", path.c_str(), strerror(errno));
    return FALSE;
  }
  vSyncDir();
  return TRUE;
}

// Replaces a file by a new one: written in full, flushed to storage and
// renamed over the old one.
BOOLEAN bReplaceFile(const char* name, const void* pData, U32 u32Size) {
  if (!bWriteNew(name, pData, u32Size)) return FALSE;
  if (bCommit(name)) return TRUE;
  unlink((sPath(name) + NEW_SUFFIX).c_str());
  return FALSE;
}

// Finishes or forgets a save that a crash interrupted. A save writes and
// flushes both new files, then renames the values file (the moment the save
// takes effect), then the bit map. A new values file still present means the
// save never took effect: both new files go. A new bit map alone means the
// values are in place: the bit map follows them.
void vRecover(void) {
  const std::string entriesNew = sPath(ENTRIES_FILE) + NEW_SUFFIX;
  const std::string statbitNew = sPath(STATBIT_FILE) + NEW_SUFFIX;
  struct stat st;
  if (lstat(entriesNew.c_str(), &st) == 0) {
    unlink(entriesNew.c_str());
    unlink(statbitNew.c_str());
    vSyncDir();
    return;
  }
  if (lstat(statbitNew.c_str(), &st) != 0) return;
  if (S_ISREG(st.st_mode) && st.st_size == (off_t)NVR_STATBIT_BYTES) {
    log_me("NVRAM: completing an interrupted save");
    if (!bCommit(STATBIT_FILE)) unlink(statbitNew.c_str());
  } else {
    unlink(statbitNew.c_str());
    vSyncDir();
  }
}

void vClearImage(void) {
  std::memset(s_au32Entries, 0, sizeof s_au32Entries);
  std::memset(s_au32Bitmap, 0, sizeof s_au32Bitmap);
}

// Loads the memory image once. FALSE when the files exist but cannot be read
// (the next call tries again).
BOOLEAN bLoad(void) {
  if (s_bLoaded) return TRUE;
  vMakeFolders();
  vRecover();
  static U8 bits[NVR_STATBIT_BYTES];
  static U8 values[NVR_ENTRIES_BYTES];
  const int nBits = nReadExact(STATBIT_FILE, bits, sizeof bits);
  if (nBits == -2) return FALSE;
  vClearImage();
  s_bDirty = FALSE;
  s_bVirgin = TRUE;
  if (nBits == 1) {
    const int nValues = nReadExact(ENTRIES_FILE, values, sizeof values);
    if (nValues == -2) return FALSE;
    if (nValues == 1) {
      for (U32 i = 0; i < NVR_BITMAP_WORDS; i++) s_au32Bitmap[i] = u32GetLE(bits + 4 * i);
      for (U32 i = 0; i < NVR_NUM_SLOTS; i++) s_au32Entries[i] = u32GetLE(values + 4 * i);
      s_bVirgin = FALSE;
    } else {
      log_me("NVRAM: %s missing or unusable, starting a virgin store", ENTRIES_FILE);
    }
  } else if (nBits == -1) {
    log_me("NVRAM: starting a virgin store");
  }
  s_bLoaded = TRUE;
  return TRUE;
}

BOOLEAN bReadBlockFile(const char* name, void* pData, U32 u32Size) {
  if (!pData) return FALSE;
  return nReadExact(name, pData, u32Size) == 1 ? TRUE : FALSE;
}

BOOLEAN bWriteBlockFile(const char* name, const void* pData, U32 u32Size) {
  if (!pData) return FALSE;
  vMakeFolders();
  return bReplaceFile(name, pData, u32Size);
}

BOOLEAN bReadSlot(U32 slot, NVR_ENTRY* pentry) {
  if (slot >= NVR_NUM_SLOTS || !bLoad() || !bBit(slot)) {
    vFail(pentry);
    return FALSE;
  }
  pentry->data = DB_VALUE_U32(s_au32Entries[slot]);
  return TRUE;
}

// The next set bit from *pCursor up to (not including) u32End.
BOOLEAN bNextSet(U32* pCursor, U32 u32End, U32* pSlot) {
  U32 s = *pCursor;
  while (s < u32End) {
    const U32 word = s_au32Bitmap[s >> 5] >> (s & 31);
    if (word == 0) {
      s = (s | 31) + 1;
      continue;
    }
    s += (U32)__builtin_ctz(word);
    if (s >= u32End) break;
    *pSlot = s;
    *pCursor = s + 1;
    return TRUE;
  }
  *pCursor = u32End;
  return FALSE;
}

}  // namespace

U32 H_NVRAM_u32Slot(FOURCHARID id) {
  if ((id & 0x7F) == 'S') {
    // Only digits and upper-case letters make a slot of the id's own; any
    // other character would share a slot with another setting.
    for (int shift = 8; shift <= 24; shift += 8)
      if (!bIsDigit36((U8)(id >> shift))) return NVR_NO_SLOT;
    return u32Digit36((U8)(id >> 8)) * 1296 + u32Digit36((U8)(id >> 16)) * 36 + u32Digit36((U8)(id >> 24));
  }
  for (U32 i = 0; i < 3; i++)
    if (id == special_fcids[i]) return NVR_NUM_S_SLOTS + i;
  return NVR_NO_SLOT;
}

NVR_STATE H_NVRAM_eInit(void) {
  vMakeFolders();
  struct stat st;
  if (stat(sBase().c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    log_me("NVRAM: base directory %s is not a directory", sBase().c_str());
    return STATE_HARDWARE_FAILURE;
  }
  if (!bLoad()) return STATE_HARDWARE_FAILURE;
  return s_bVirgin ? STATE_VIRGIN : STATE_ACTIVE;
}

BOOLEAN H_NVRAM_bWriteFCID(NVR_ENTRY* pentry) {
  if (!pentry) return FALSE;
  const U32 slot = H_NVRAM_u32Slot(pentry->id);
  if (slot == NVR_NO_SLOT) {
    // Such an id would land in slot 0 and overwrite another setting.
    BOOLEAN bLogged = FALSE;
    for (FOURCHARID f : s_vRefusedLogged)
      if (f == pentry->id) bLogged = TRUE;
    if (!bLogged) {
      char name[5];
      log_me("NVRAM: item %s has no slot, not stored", FCID_pcText(pentry->id, name));
      if (s_vRefusedLogged.size() < 256) s_vRefusedLogged.push_back(pentry->id);
    }
    return FALSE;
  }
  if (!bLoad()) return FALSE;
  const U32 v = pentry->data.RawData;
  if (!bBit(slot) || s_au32Entries[slot] != v) {
    s_au32Entries[slot] = v;
    vSetBit(slot);
    s_bDirty = TRUE;
  }
  s_bVirgin = FALSE;
  return TRUE;
}

BOOLEAN H_NVRAM_bGetItemByID(NVR_ENTRY* pentry) {
  if (!pentry) return FALSE;
  const U32 c = pentry->id & 0x7F;
  if (c != 'F' && c != 'S' && !bIsHeaderId(pentry->id)) {
    vFail(pentry);
    return FALSE;
  }
  const U32 slot = H_NVRAM_u32Slot(pentry->id);
  if (slot == NVR_NO_SLOT) {
    vFail(pentry);
    return FALSE;
  }
  return bReadSlot(slot, pentry);
}

BOOLEAN H_NVRAM_bReadUnitHeaderEntry(U32 u32ItemNumber, NVR_ENTRY* pentry) {
  if (!pentry) return FALSE;
  if (u32ItemNumber >= NVR_HEADER_ROWS || s_4chHeader[u32ItemNumber].id == NVR_HEADER_FREE_ROW) {
    vFail(pentry);
    return FALSE;
  }
  pentry->id = s_4chHeader[u32ItemNumber].id;
  return H_NVRAM_bGetItemByID(pentry);
}

BOOLEAN H_NVRAM_bGetItemByNumber(U32 u32Number, NVR_ENTRY* pentry) {
  if (!pentry) return FALSE;
  if (!bReadSlot(u32Number, pentry)) return FALSE;
  pentry->id = fcidOfSlot(u32Number);
  return TRUE;
}

BOOLEAN H_NVRAM_bReadSEntry(U32 index, NVR_ENTRY* pentry) {
  if (!pentry) return FALSE;
  if (index == 0) s_u32SWalk = 0;
  U32 slot;
  if (!bLoad() || !bNextSet(&s_u32SWalk, NVR_NUM_S_SLOTS, &slot)) return FALSE;
  pentry->id = fcidOfSlot(slot);
  pentry->data = DB_VALUE_U32(s_au32Entries[slot]);
  return TRUE;
}

BOOLEAN H_NVRAM_bReadFEntry(U32 index, NVR_ENTRY* pentry) {
  if (!pentry) return FALSE;
  if (index == 0) s_u32FWalk = NVR_NUM_S_SLOTS;
  U32 slot;
  if (!bLoad() || !bNextSet(&s_u32FWalk, NVR_BITMAP_WORDS * 32, &slot)) return FALSE;
  pentry->id = fcidOfSlot(slot);
  pentry->data = DB_VALUE_U32(slot < NVR_NUM_SLOTS ? s_au32Entries[slot] : 0xFFFFFFFFu);
  return TRUE;
}

BOOLEAN H_NVRAM_bReadSonarData(SONAR_DATA_BLOCK* pSonarData) {
  return bReadBlockFile(SONAR_FILE, pSonarData, NVR_SONAR_BYTES);
}
BOOLEAN H_NVRAM_bWriteSonarData(const SONAR_DATA_BLOCK* pSonarData) {
  return bWriteBlockFile(SONAR_FILE, pSonarData, NVR_SONAR_BYTES);
}
BOOLEAN H_NVRAM_bReadPersonalizationData(PERSONALIZATION_DATA_BLOCK* pPersonData) {
  return bReadBlockFile(PERSONAL_FILE, pPersonData, NVR_PERSONAL_BYTES);
}
BOOLEAN H_NVRAM_bWritePersonalizationData(const PERSONALIZATION_DATA_BLOCK* pPersonData) {
  return bWriteBlockFile(PERSONAL_FILE, pPersonData, NVR_PERSONAL_BYTES);
}

BOOLEAN H_NVRAM_bReadBlock(U32 u32Index, void* pData, U32 u32Size) {
  if (!pData) return FALSE;
  switch (u32Index) {
    case 0:
      return u32Size == NVR_SONAR_BYTES && bReadBlockFile(SONAR_FILE, pData, u32Size);
    case 1:
      return u32Size == NVR_PERSONAL_BYTES && bReadBlockFile(PERSONAL_FILE, pData, u32Size);
    case 2:
      if (u32Size != NVR_STATBIT_BYTES || !bLoad()) return FALSE;
      for (U32 i = 0; i < NVR_BITMAP_WORDS; i++) vPutLE(static_cast<U8*>(pData) + 4 * i, s_au32Bitmap[i]);
      return TRUE;
    case 3:
      if (u32Size != NVR_ENTRIES_BYTES || !bLoad()) return FALSE;
      for (U32 i = 0; i < NVR_NUM_SLOTS; i++) vPutLE(static_cast<U8*>(pData) + 4 * i, s_au32Entries[i]);
      return TRUE;
    default:
      return FALSE;
  }
}

BOOLEAN H_NVRAM_bWriteBlock(U32 u32Index, const void* pData, U32 u32Size) {
  if (!pData) return FALSE;
  switch (u32Index) {
    case 0:
      return u32Size == NVR_SONAR_BYTES && bWriteBlockFile(SONAR_FILE, pData, u32Size);
    case 1:
      return u32Size == NVR_PERSONAL_BYTES && bWriteBlockFile(PERSONAL_FILE, pData, u32Size);
    case 2:
      if (u32Size != NVR_STATBIT_BYTES || !bLoad()) return FALSE;
      for (U32 i = 0; i < NVR_BITMAP_WORDS; i++) s_au32Bitmap[i] = u32GetLE(static_cast<const U8*>(pData) + 4 * i);
      break;
    case 3:
      if (u32Size != NVR_ENTRIES_BYTES || !bLoad()) return FALSE;
      for (U32 i = 0; i < NVR_NUM_SLOTS; i++) s_au32Entries[i] = u32GetLE(static_cast<const U8*>(pData) + 4 * i);
      break;
    default:
      return FALSE;
  }
  s_bDirty = TRUE;
  s_bVirgin = FALSE;
  H_NVRAM_vFlashWriteBack();
  return s_bDirty ? FALSE : TRUE;
}

void H_NVRAM_vFlashWriteBack(void) {
  if (!s_bLoaded || !s_bDirty) return;
  static U8 bits[NVR_STATBIT_BYTES];
  static U8 values[NVR_ENTRIES_BYTES];
  for (U32 i = 0; i < NVR_NUM_SLOTS; i++) vPutLE(values + 4 * i, s_au32Entries[i]);
  for (U32 i = 0; i < NVR_BITMAP_WORDS; i++) vPutLE(bits + 4 * i, s_au32Bitmap[i]);
  vMakeFolders();
  // Both new files are complete on storage before the values file is
  // renamed into place, which is the moment the save takes effect; the bit
  // map follows (vRecover finishes that step after a crash).
  if (!bWriteNew(ENTRIES_FILE, values, sizeof values)) return;
  if (!bWriteNew(STATBIT_FILE, bits, sizeof bits)) {
    unlink((sPath(ENTRIES_FILE) + NEW_SUFFIX).c_str());
    return;
  }
  if (!bCommit(ENTRIES_FILE)) {
    unlink((sPath(ENTRIES_FILE) + NEW_SUFFIX).c_str());
    unlink((sPath(STATBIT_FILE) + NEW_SUFFIX).c_str());
    return;
  }
  if (!bCommit(STATBIT_FILE)) return;  // finished by vRecover at the next start
  s_bDirty = FALSE;
  __atomic_add_fetch(&s_u32WriteBacks, 1, __ATOMIC_RELAXED);
}

void H_NVRAM_vVersionChangeFindAndSave(FOURCHARID fcid) {
  NVR_ENTRY e;
  e.id = fcid;
  if (H_NVRAM_bGetItemByID(&e)) H_DATABASE_bUpdateValue(fcid, e.data, P_NORMAL);
}

BOOLEAN H_NVRAM_bScratchNVR(U32 u32Code1, U32 u32Code2) {
  if (u32Code1 != NVR_SCRATCH_CODE1 || u32Code2 != NVR_SCRATCH_CODE2) return FALSE;
  // The bit map goes first: without it the store reads as virgin whatever
  // else survives a crash.
  for (const char* name : {STATBIT_FILE, ENTRIES_FILE, SONAR_FILE, PERSONAL_FILE}) {
    const std::string path = sPath(name);
    unlink(path.c_str());
    unlink((path + NEW_SUFFIX).c_str());
  }
  vSyncDir();
  vMakeFolders();
  H_NVRAM_vClose();
  return TRUE;
}

U32 H_NVRAM_u32WriteBackCount(void) { return __atomic_load_n(&s_u32WriteBacks, __ATOMIC_RELAXED); }

void H_NVRAM_vClose(void) {
  s_bLoaded = FALSE;
  s_bDirty = FALSE;
  s_bVirgin = FALSE;
  s_u32SWalk = 0;
  s_u32FWalk = NVR_NUM_S_SLOTS;
  vClearImage();
}
