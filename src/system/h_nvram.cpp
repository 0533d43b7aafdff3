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
// Files written by earlier software, which wrote each value and each bit-map
// word in place, end at the highest slot or word ever written: both files
// are read up to their full size, a missing tail reads as zero and the bit
// of a slot beyond the end of the values file counts as clear. Setting files
// the store cannot use at all (longer than the layout, or holding no usable
// value) are renamed aside, never overwritten, and the store starts virgin.
// A setting file that cannot be read (an I/O error, a directory, a link) is
// left as it is: nothing is loaded and nothing written until it can be read.
//
// Two menu settings, terrain mode ("FKTM") and the side image's readouts
// ("FKRO"), have no slot in that layout. They are kept in a small file of
// their own, "nvr_menu.dat": one 8-byte record (id, value; both 4-byte
// little-endian) for each such setting that has been stored, replaced as a
// whole in the same way, so that no slot of the setting files moves. Records
// of ids this software does not know are skipped.
//
// Files are created 0644 and never opened through a symbolic link. Every
// operation holds the store's lock: the NVRAM task uses the store, and the
// factory test erases and re-checks it from its own task.

#include "system/h_nvram.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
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
constexpr const char* MENU_FILE = "nvr_menu.dat";
constexpr const char* NEW_SUFFIX = ".new";
constexpr const char* ASIDE_SUFFIX = ".old.";  // followed by 1 .. MAX_ASIDE
constexpr int MAX_ASIDE = 99;
constexpr const char* WORK_FOLDER = "/tmp/pelvar";
constexpr mode_t FILE_MODE = 0644;
constexpr mode_t DIR_MODE = 0755;

const FOURCHARID special_fcids[3] = {FCID("NVER"), FCID("CREV"), FCID("FFST")};

// Menu settings without a slot, kept in MENU_FILE.
const FOURCHARID menu_fcids[] = {FCID("FKTM"), FCID("FKRO")};
constexpr U32 NUM_MENU_IDS = sizeof menu_fcids / sizeof menu_fcids[0];
constexpr U32 MENU_RECORD_BYTES = 8;
constexpr U32 MENU_FILE_MAX = 64 * MENU_RECORD_BYTES;  // room for records of later software

// Guards everything below; recursive because operations call one another.
std::recursive_mutex s_mutex;
using STORE_LOCK = std::lock_guard<std::recursive_mutex>;

NVR_STEP_HOOK s_pfnStepHook;

// The memory image of the setting files.
U32 s_au32Entries[NVR_NUM_SLOTS];
U32 s_au32Bitmap[NVR_BITMAP_WORDS];
BOOLEAN s_bLoaded;
BOOLEAN s_bVirgin;
BOOLEAN s_bDirty;
U32 s_u32WriteBacks;

// The memory image of MENU_FILE.
U32 s_au32Menu[NUM_MENU_IDS];
BOOLEAN s_abMenuSet[NUM_MENU_IDS];
BOOLEAN s_bMenuDirty;
// The file could not be read: it is never written over in this run.
BOOLEAN s_bMenuUnreadable;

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

// The index of a menu setting without a slot, NUM_MENU_IDS for any other id.
U32 u32MenuIndex(FOURCHARID id) {
  for (U32 i = 0; i < NUM_MENU_IDS; i++)
    if (menu_fcids[i] == id) return i;
  return NUM_MENU_IDS;
}

// Tells the test hook that a store file changed.
void vStep(const char* pcStep, const std::string& path) {
  if (s_pfnStepHook) s_pfnStepHook(pcStep, path.c_str());
}

void vRemove(const std::string& path) {
  if (unlink(path.c_str()) == 0) vStep("unlink", path);
}

enum FILE_READ { FILE_MISSING, FILE_READ_OK, FILE_TOO_LONG, FILE_UNREADABLE };

// Reads a file of at most u32Max bytes into pData; *pu32Len receives its
// length (0 for a missing file). A FIFO, device, directory or link of that
// name cannot be read, and nothing here ever waits on one.
FILE_READ eReadFile(const char* name, void* pData, U32 u32Max, U32* pu32Len) {
  *pu32Len = 0;
  const std::string path = sPath(name);
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return FILE_MISSING;
    log_me("NVRAM: cannot open %s: %s", path.c_str(), strerror(errno));
    return FILE_UNREADABLE;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    log_me("NVRAM: %s is not a regular file", path.c_str());
    close(fd);
    return FILE_UNREADABLE;
  }
  if (st.st_size > (off_t)u32Max) {
    log_me("NVRAM: %s holds %lld bytes, more than the %u of its layout", path.c_str(), (long long)st.st_size,
           (unsigned)u32Max);
    close(fd);
    return FILE_TOO_LONG;
  }
  U8* p = static_cast<U8*>(pData);
  const U32 u32Size = (U32)st.st_size;
  U32 done = 0;
  int nError = 0;
  while (done < u32Size) {
    ssize_t n = read(fd, p + done, u32Size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) nError = errno;
    if (n <= 0) break;
    done += (U32)n;
  }
  close(fd);
  if (nError != 0 || done != u32Size) {
    log_me("NVRAM: cannot read %s: %s", path.c_str(), nError != 0 ? strerror(nError) : "short read");
    return FILE_UNREADABLE;
  }
  *pu32Len = u32Size;
  return u32Size == 0 ? FILE_MISSING : FILE_READ_OK;
}

// Reads a data block file of exactly u32Size bytes.
BOOLEAN bReadExact(const char* name, void* pData, U32 u32Size) {
  U32 len = 0;
  const FILE_READ e = eReadFile(name, pData, u32Size, &len);
  if (e == FILE_READ_OK && len != u32Size) log_me("NVRAM: %s holds %u bytes instead of %u", name, len, u32Size);
  return e == FILE_READ_OK && len == u32Size ? TRUE : FALSE;
}

// Writes "<name>.new" in full and flushes it to storage.
BOOLEAN bWriteNew(const char* name, const void* pData, U32 u32Size) {
  const std::string tmp = sPath(name) + NEW_SUFFIX;
  vRemove(tmp);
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
    vRemove(tmp);
    return FALSE;
  }
  vStep("write", tmp);
  return TRUE;
}

// Renames "<name>.new" over "<name>" and flushes the directory.
BOOLEAN bCommit(const char* name) {
  const std::string path = sPath(name);
  if (rename((path + NEW_SUFFIX).c_str(), path.c_str()) != 0) {
    log_me("NVRAM: cannot replace %s: %s", path.c_str(), strerror(errno));
    return FALSE;
  }
  vSyncDir();
  vStep("rename", path);
  return TRUE;
}

// Replaces a file by a new one: written in full, flushed to storage and
// renamed over the old one.
BOOLEAN bReplaceFile(const char* name, const void* pData, U32 u32Size) {
  if (!bWriteNew(name, pData, u32Size)) return FALSE;
  if (bCommit(name)) return TRUE;
  vRemove(sPath(name) + NEW_SUFFIX);
  return FALSE;
}

// Forgets a save that never took effect. The new bit map goes first and
// reaches storage before the new values file goes: a new bit map found
// alone is taken as a save whose values are already in place.
void vForgetNewFiles(void) {
  vRemove(sPath(STATBIT_FILE) + NEW_SUFFIX);
  vSyncDir();
  vRemove(sPath(ENTRIES_FILE) + NEW_SUFFIX);
  vSyncDir();
}

// Finishes or forgets a save that a crash interrupted. A save writes and
// flushes both new files, then renames the values file (the moment the save
// takes effect), then the bit map. A new values file still present means the
// save never took effect: both new files go. A new bit map alone means the
// values are in place: the bit map follows them.
void vRecover(void) {
  const std::string statbitNew = sPath(STATBIT_FILE) + NEW_SUFFIX;
  struct stat st;
  if (lstat((sPath(ENTRIES_FILE) + NEW_SUFFIX).c_str(), &st) == 0) {
    vForgetNewFiles();
    return;
  }
  if (lstat(statbitNew.c_str(), &st) != 0) return;
  if (S_ISREG(st.st_mode) && st.st_size == (off_t)NVR_STATBIT_BYTES) {
    log_me("NVRAM: completing an interrupted save");
    if (!bCommit(STATBIT_FILE)) vRemove(statbitNew);
  } else {
    vRemove(statbitNew);
    vSyncDir();
  }
}

void vClearImage(void) {
  std::memset(s_au32Entries, 0, sizeof s_au32Entries);
  std::memset(s_au32Bitmap, 0, sizeof s_au32Bitmap);
}

// Renames a setting file the store cannot use to the first free
// "<name>.old.<n>", so that the new store never overwrites it.
BOOLEAN bSetAside(const char* name) {
  const std::string path = sPath(name);
  for (int n = 1; n <= MAX_ASIDE; n++) {
    const std::string aside = path + ASIDE_SUFFIX + std::to_string(n);
    struct stat st;
    if (lstat(aside.c_str(), &st) == 0) continue;
    int r = renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE);
    if (r != 0 && errno == EEXIST) continue;
    if (r != 0 && errno == EINVAL) r = rename(path.c_str(), aside.c_str());  // no RENAME_NOREPLACE here
    if (r != 0) {
      log_me("NVRAM: %s cannot be used nor kept aside: %s", name, strerror(errno));
      return FALSE;
    }
    vSyncDir();
    vStep("rename", aside);
    log_me("NVRAM: %s cannot be used, kept as %s", name, aside.c_str());
    return TRUE;
  }
  log_me("NVRAM: %s cannot be used nor kept aside: no free name", name);
  return FALSE;
}

// Copies a read file into the image: the bit map, then the values, whose
// missing tail leaves the bits of its slots clear. Returns the number of
// set bits that have a value.
U32 u32TakeFiles(const U8* bits, const U8* values, U32 u32ValuesLen) {
  for (U32 i = 0; i < NVR_BITMAP_WORDS; i++) s_au32Bitmap[i] = u32GetLE(bits + 4 * i);
  for (U32 i = 0; i < NVR_NUM_SLOTS; i++) s_au32Entries[i] = u32GetLE(values + 4 * i);
  const U32 slots = u32ValuesLen / 4;
  for (U32 s = slots; s < NVR_BITMAP_WORDS * 32; s++) s_au32Bitmap[s >> 5] &= ~(1u << (s & 31));
  U32 count = 0;
  for (U32 i = 0; i < NVR_BITMAP_WORDS; i++) count += (U32)__builtin_popcount(s_au32Bitmap[i]);
  return count;
}

void vLoadMenuFile(void) {
  std::memset(s_au32Menu, 0, sizeof s_au32Menu);
  std::memset(s_abMenuSet, 0, sizeof s_abMenuSet);
  s_bMenuDirty = FALSE;
  s_bMenuUnreadable = FALSE;
  static U8 data[MENU_FILE_MAX];
  U32 len = 0;
  const FILE_READ e = eReadFile(MENU_FILE, data, sizeof data, &len);
  if (e == FILE_UNREADABLE) {
    s_bMenuUnreadable = TRUE;
    return;
  }
  if (e == FILE_TOO_LONG) {
    if (!bSetAside(MENU_FILE)) s_bMenuUnreadable = TRUE;
    return;
  }
  if (len % MENU_RECORD_BYTES != 0) log_me("NVRAM: %s ends in a part record, which is skipped", MENU_FILE);
  for (U32 off = 0; off + MENU_RECORD_BYTES <= len; off += MENU_RECORD_BYTES) {
    const U32 i = u32MenuIndex(u32GetLE(data + off));
    if (i == NUM_MENU_IDS) continue;
    s_au32Menu[i] = u32GetLE(data + off + 4);
    s_abMenuSet[i] = TRUE;
  }
}

void vWriteMenuFile(void) {
  if (!s_bMenuDirty || s_bMenuUnreadable) return;
  U8 data[NUM_MENU_IDS * MENU_RECORD_BYTES];
  U32 len = 0;
  for (U32 i = 0; i < NUM_MENU_IDS; i++) {
    if (!s_abMenuSet[i]) continue;
    vPutLE(data + len, menu_fcids[i]);
    vPutLE(data + len + 4, s_au32Menu[i]);
    len += MENU_RECORD_BYTES;
  }
  vMakeFolders();
  if (bReplaceFile(MENU_FILE, data, len)) s_bMenuDirty = FALSE;
}

// Loads the memory image once. FALSE when a setting file exists but cannot
// be read (the next call tries again); such a file is never written over.
BOOLEAN bLoad(void) {
  if (s_bLoaded) return TRUE;
  vMakeFolders();
  vRecover();
  static U8 bits[NVR_STATBIT_BYTES];
  static U8 values[NVR_ENTRIES_BYTES];
  std::memset(bits, 0, sizeof bits);
  std::memset(values, 0, sizeof values);
  U32 bitsLen = 0, valuesLen = 0;
  const FILE_READ eBits = eReadFile(STATBIT_FILE, bits, sizeof bits, &bitsLen);
  const FILE_READ eValues = eReadFile(ENTRIES_FILE, values, sizeof values, &valuesLen);
  if (eBits == FILE_UNREADABLE || eValues == FILE_UNREADABLE) {
    log_me("NVRAM: the settings store cannot be read, its files are left as they are");
    return FALSE;
  }
  vClearImage();
  s_bDirty = FALSE;
  s_bVirgin = TRUE;
  if (eBits == FILE_READ_OK && eValues != FILE_TOO_LONG) {
    if (u32TakeFiles(bits, values, valuesLen) > 0) s_bVirgin = FALSE;
    if (valuesLen % 4 != 0 || valuesLen < NVR_ENTRIES_BYTES || bitsLen < NVR_STATBIT_BYTES)
      log_me("NVRAM: read %u of %u value bytes and %u of %u bit-map bytes", valuesLen, NVR_ENTRIES_BYTES,
             bitsLen, NVR_STATBIT_BYTES);
  }
  if (s_bVirgin) {
    // Whatever the files hold cannot be used: keep them aside, since the
    // first save of the virgin store would replace them.
    vClearImage();
    if (eBits != FILE_MISSING && !bSetAside(STATBIT_FILE)) return FALSE;
    if (eValues != FILE_MISSING && !bSetAside(ENTRIES_FILE)) return FALSE;
  }
  vLoadMenuFile();
  s_bLoaded = TRUE;
  return TRUE;
}

BOOLEAN bReadBlockFile(const char* name, void* pData, U32 u32Size) {
  if (!pData) return FALSE;
  STORE_LOCK lock(s_mutex);
  return bReadExact(name, pData, u32Size);
}

BOOLEAN bWriteBlockFile(const char* name, const void* pData, U32 u32Size) {
  if (!pData) return FALSE;
  STORE_LOCK lock(s_mutex);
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
  STORE_LOCK lock(s_mutex);
  if (!bLoad()) return STATE_UNREADABLE;
  return s_bVirgin ? STATE_VIRGIN : STATE_ACTIVE;
}

BOOLEAN H_NVRAM_bWriteFCID(NVR_ENTRY* pentry) {
  if (!pentry) return FALSE;
  STORE_LOCK lock(s_mutex);
  const U32 slot = H_NVRAM_u32Slot(pentry->id);
  const U32 menu = slot == NVR_NO_SLOT ? u32MenuIndex(pentry->id) : NUM_MENU_IDS;
  if (menu != NUM_MENU_IDS) {
    if (!bLoad() || s_bMenuUnreadable) return FALSE;
    if (!s_abMenuSet[menu] || s_au32Menu[menu] != pentry->data.RawData) {
      s_au32Menu[menu] = pentry->data.RawData;
      s_abMenuSet[menu] = TRUE;
      s_bMenuDirty = TRUE;
    }
    return TRUE;
  }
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
  STORE_LOCK lock(s_mutex);
  if (slot == NVR_NO_SLOT) {
    const U32 menu = u32MenuIndex(pentry->id);
    if (menu != NUM_MENU_IDS && bLoad() && s_abMenuSet[menu]) {
      pentry->data = DB_VALUE_U32(s_au32Menu[menu]);
      return TRUE;
    }
    vFail(pentry);
    return FALSE;
  }
  return bReadSlot(slot, pentry);
}

void H_NVRAM_vHolds(const NVR_ENTRY* pEntries, U32 u32Count, BOOLEAN* pbHeld) {
  if (u32Count == 0) return;
  STORE_LOCK lock(s_mutex);
  const BOOLEAN bLoaded = bLoad();
  for (U32 i = 0; i < u32Count; i++) {
    const FOURCHARID id = pEntries[i].id;
    const U32 c = id & 0x7F;
    const U32 slot = (c == 'F' || c == 'S' || bIsHeaderId(id)) ? H_NVRAM_u32Slot(id) : NVR_NO_SLOT;
    const U32 menu = u32MenuIndex(id);
    if (menu != NUM_MENU_IDS) {
      pbHeld[i] = bLoaded && s_abMenuSet[menu] && s_au32Menu[menu] == pEntries[i].data.RawData;
      continue;
    }
    pbHeld[i] = bLoaded && slot != NVR_NO_SLOT && bBit(slot) && s_au32Entries[slot] == pEntries[i].data.RawData;
  }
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
  STORE_LOCK lock(s_mutex);
  if (!bReadSlot(u32Number, pentry)) return FALSE;
  pentry->id = fcidOfSlot(u32Number);
  return TRUE;
}

BOOLEAN H_NVRAM_bReadSEntry(U32 index, NVR_ENTRY* pentry) {
  if (!pentry) return FALSE;
  STORE_LOCK lock(s_mutex);
  if (index == 0) s_u32SWalk = 0;
  U32 slot;
  if (!bLoad() || !bNextSet(&s_u32SWalk, NVR_NUM_S_SLOTS, &slot)) return FALSE;
  pentry->id = fcidOfSlot(slot);
  pentry->data = DB_VALUE_U32(s_au32Entries[slot]);
  return TRUE;
}

BOOLEAN H_NVRAM_bReadFEntry(U32 index, NVR_ENTRY* pentry) {
  if (!pentry) return FALSE;
  STORE_LOCK lock(s_mutex);
  if (index == 0) s_u32FWalk = NVR_NUM_S_SLOTS;
  U32 slot;
  if (!bLoad()) return FALSE;
  if (s_u32FWalk >= NVR_BITMAP_WORDS * 32 || !bNextSet(&s_u32FWalk, NVR_BITMAP_WORDS * 32, &slot)) {
    // The menu settings kept in their own file follow the slots.
    for (U32 m = s_u32FWalk - NVR_BITMAP_WORDS * 32; m < NUM_MENU_IDS; m++) {
      s_u32FWalk++;
      if (!s_abMenuSet[m]) continue;
      pentry->id = menu_fcids[m];
      pentry->data = DB_VALUE_U32(s_au32Menu[m]);
      return TRUE;
    }
    return FALSE;
  }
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
  STORE_LOCK lock(s_mutex);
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
  STORE_LOCK lock(s_mutex);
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
  STORE_LOCK lock(s_mutex);
  if (!s_bLoaded) return;
  vWriteMenuFile();
  if (!s_bDirty) return;
  static U8 bits[NVR_STATBIT_BYTES];
  static U8 values[NVR_ENTRIES_BYTES];
  for (U32 i = 0; i < NVR_NUM_SLOTS; i++) vPutLE(values + 4 * i, s_au32Entries[i]);
  for (U32 i = 0; i < NVR_BITMAP_WORDS; i++) vPutLE(bits + 4 * i, s_au32Bitmap[i]);
  vMakeFolders();
  // A bit map left waiting by an earlier save whose last rename failed
  // belongs to the values in place: it goes into place first.
  vRecover();
  // Both new files are complete on storage before the values file is
  // renamed into place, which is the moment the save takes effect; the bit
  // map follows (vRecover finishes that step after a crash).
  if (!bWriteNew(ENTRIES_FILE, values, sizeof values)) return;
  if (!bWriteNew(STATBIT_FILE, bits, sizeof bits)) {
    vRemove(sPath(ENTRIES_FILE) + NEW_SUFFIX);
    return;
  }
  if (!bCommit(ENTRIES_FILE)) {
    vForgetNewFiles();
    return;
  }
  if (!bCommit(STATBIT_FILE)) return;  // finished by vRecover at the next start
  s_bDirty = FALSE;
  __atomic_add_fetch(&s_u32WriteBacks, 1, __ATOMIC_RELAXED);
}

void H_NVRAM_vVersionChangeFindAndSave(FOURCHARID fcid) {
  NVR_ENTRY e;
  e.id = fcid;
  // The store's lock is not held while the database is written.
  if (H_NVRAM_bGetItemByID(&e)) H_DATABASE_bUpdateValue(fcid, e.data, P_NORMAL);
}

BOOLEAN H_NVRAM_bScratchNVR(U32 u32Code1, U32 u32Code2) {
  if (u32Code1 != NVR_SCRATCH_CODE1 || u32Code2 != NVR_SCRATCH_CODE2) return FALSE;
  STORE_LOCK lock(s_mutex);
  // The bit maps go first: without one the store reads as virgin whatever
  // else survives a crash, and a new bit map never meets the old values.
  for (const char* name : {STATBIT_FILE, ENTRIES_FILE, SONAR_FILE, PERSONAL_FILE, MENU_FILE}) {
    const std::string path = sPath(name);
    vRemove(path + NEW_SUFFIX);
    vRemove(path);
  }
  vSyncDir();
  vMakeFolders();
  H_NVRAM_vClose();
  return TRUE;
}

U32 H_NVRAM_u32WriteBackCount(void) { return __atomic_load_n(&s_u32WriteBacks, __ATOMIC_RELAXED); }

void H_NVRAM_vSetStepHook(NVR_STEP_HOOK pfnHook) {
  STORE_LOCK lock(s_mutex);
  s_pfnStepHook = pfnHook;
}

void H_NVRAM_vClose(void) {
  STORE_LOCK lock(s_mutex);
  s_bLoaded = FALSE;
  s_bDirty = FALSE;
  s_bVirgin = FALSE;
  s_u32SWalk = 0;
  s_u32FWalk = NVR_NUM_S_SLOTS;
  vClearImage();
  std::memset(s_au32Menu, 0, sizeof s_au32Menu);
  std::memset(s_abMenuSet, 0, sizeof s_abMenuSet);
  s_bMenuDirty = FALSE;
  s_bMenuUnreadable = FALSE;
}
