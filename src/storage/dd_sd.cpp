// Card slots. The slot table is written by the storage task (the only
// writer in normal running) and read by other tasks without a lock: every
// field is a plain value, and a reader at worst sees a card one wake-up late.
// Presence is asked of sysfs each time; nothing here remembers it. The
// hot-plug thread shares nothing but semaphore 73 and its two masks.
//
// Everything read from sysfs and "/dev" is outside input: names are parsed
// with bounded formats (block devices 0-2 only), texts are cut to their
// buffers, inotify records are walked only while a header and its name fit.
#include "storage/dd_sd.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <stdio.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>

#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "platform/dd_board.h"
#include "platform/dd_mount.h"

namespace {

SD_STATUS s_sSDStatus[DD_SD_NUM_SLOTS];
std::once_flag s_once;
pthread_t s_hw_thread = 0;
std::atomic<DD_SD_MOUNT_FUNCTION> s_pfMount{DD_MOUNT_nMount};
std::atomic<DD_SD_UMOUNT_FUNCTION> s_pfUmount{DD_MOUNT_nUmount};
std::atomic<U32> s_u32RetryMs{1000}, s_u32SettleMs{2000};
// A removal seen by the hot-plug thread and not yet taken by the storage
// task: a card swapped within the settle time is still a new card.
std::atomic<bool> s_abRemoved[DD_SD_NUM_SLOTS] = {false, false};
const char* const s_apcHosts[DD_SD_NUM_SLOTS] = {"mmc0", "mmc2"};
// Cards hold data and pictures only: nothing on them runs or acts as a device.
constexpr unsigned long CARD_MOUNT_FLAGS = MS_NOSUID | MS_NODEV | MS_NOEXEC;
constexpr size_t EVENT_BLOCK = 512;

void vResetSlot(U32 u32Slot) {
  SD_STATUS& s = s_sSDStatus[u32Slot];
  memset(&s, 0, sizeof s);
  snprintf(s.cDeviceName, sizeof s.cDeviceName, "%s", s_apcHosts[u32Slot]);
  s.eCardPresent = NO_CARD_PRESENT;
  s.bReadOnly = TRUE;
}

void vPause(U32 u32Ms) {
  if (u32Ms != 0) L_CLOCK_Sleep((S32)u32Ms);
}

// Up to nMax bytes of a sysfs attribute, trailing line ends and blanks cut;
// -1 when it cannot be read.
int nReadAttribute(const std::string& path, char* pcOut, size_t nMax) {
  const int fd = open(DD_BOARD_sPath(path.c_str()).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  ssize_t n;
  do {
    n = read(fd, pcOut, nMax);
  } while (n < 0 && errno == EINTR);
  close(fd);
  if (n < 0) return -1;
  while (n > 0 && (pcOut[n - 1] == '\n' || pcOut[n - 1] == ' ' || pcOut[n - 1] == '\r')) n--;
  return (int)n;
}

int nHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "mmcblk" and 1-3 digits at the start of a name of nLength bytes: the number, else -1.
int nBlockNumber(const char* pcName, size_t nLength) {
  static const char kPrefix[] = "mmcblk";
  const size_t nPrefix = sizeof kPrefix - 1;
  if (pcName == nullptr || nLength <= nPrefix || strncmp(pcName, kPrefix, nPrefix) != 0) return -1;
  int n = 0;
  size_t i = nPrefix;
  for (; i < nLength && i < nPrefix + 3 && pcName[i] >= '0' && pcName[i] <= '9'; i++) n = n * 10 + (pcName[i] - '0');
  return i == nPrefix ? -1 : n;
}

bool bTryMount(const char* pcSource, U32 u32Slot, const char* pcTarget, int* pnErrno) {
  const DD_SD_MOUNT_FUNCTION pfMount = s_pfMount.load();
  if (pfMount(pcSource, pcTarget, "msdos", CARD_MOUNT_FLAGS, "check=r") == 0) {
    s_sSDStatus[u32Slot].bReadOnly = FALSE;
    return true;
  }
  *pnErrno = errno;
  // The write-protect switch: the same card, read-only.
  if (*pnErrno == EROFS && pfMount(pcSource, pcTarget, "msdos", CARD_MOUNT_FLAGS | MS_RDONLY, "check=r") == 0) {
    s_sSDStatus[u32Slot].bReadOnly = TRUE;
    return true;
  }
  if (*pnErrno == EROFS) *pnErrno = errno;
  return false;
}

void vUmountPath(const char* pcTarget) {
  const DD_SD_UMOUNT_FUNCTION pfUmount = s_pfUmount.load();
  for (int retry = 5; retry >= 1; retry--) {
    const int result = pfUmount(pcTarget);
    const int e = result == 0 ? 0 : errno;
    log_me("zuz Unmounting %s, retry = %d, result = %d, error = %d, %s", pcTarget, retry, result, e, strerror(e));
    if (result == 0 || e != EBUSY) return;
    vPause(s_u32RetryMs.load());
  }
}

void vMountPoint(U32 u32Slot, char* pc, size_t n) { snprintf(pc, n, "/mnt/mmc%1u", (unsigned)u32Slot); }

}  // namespace

// ---- Parsing --------------------------------------------------------------------

BOOLEAN DD_SD_bParseCID(const char* pcText, size_t nLength, U8* pu8Cid) {
  if (pcText == nullptr || pu8Cid == nullptr || nLength != 32) return FALSE;
  U8 au8[16];
  for (int i = 0; i < 16; i++) {
    const int hi = nHex(pcText[2 * i]), lo = nHex(pcText[2 * i + 1]);
    if (hi < 0 || lo < 0) return FALSE;
    au8[i] = (U8)(hi << 4 | lo);
  }
  memcpy(pu8Cid, au8, sizeof au8);
  return TRUE;
}

CARD_PRESENT DD_SD_eParseType(const char* pcText, size_t nLength) {
  if (pcText == nullptr || nLength == 0) return NO_CARD_PRESENT;
  return nLength >= 2 && pcText[0] == 'S' && pcText[1] == 'D' ? SD_CARD_PRESENT : MMC_CARD_PRESENT;
}

int DD_SD_nSlotOfDeviceName(const char* pcName, size_t nLength) {
  const int n = nBlockNumber(pcName, nLength);
  if (n < 0 || n > 2) return -1;
  return n == 2 ? 1 : 0;
}

U32 DD_SD_u32WalkEvents(const U8* pu8Buffer, size_t nBytes, U32 au32Masks[DD_SD_NUM_SLOTS]) {
  U32 u32Wake = 0;
  size_t at = 0;
  constexpr size_t HEADER = sizeof(struct inotify_event);
  while (pu8Buffer != nullptr && nBytes - at >= HEADER) {
    struct inotify_event ev;
    memcpy(&ev, pu8Buffer + at, HEADER);
    if (ev.len > nBytes - at - HEADER) break;  // a name that does not fit: the rest is not trusted
    const char* pcName = reinterpret_cast<const char*>(pu8Buffer + at + HEADER);
    at += HEADER + ev.len;
    const int slot = DD_SD_nSlotOfDeviceName(pcName, strnlen(pcName, ev.len));
    // Folders and device nodes make the same change of a slot.
    const U32 u32Mask = ev.mask & (IN_CREATE | IN_DELETE);
    if (slot < 0 || u32Mask == 0 || u32Mask == au32Masks[slot]) continue;
    au32Masks[slot] = u32Mask;
    u32Wake |= 1u << slot;
  }
  return u32Wake;
}

// ---- Slots ------------------------------------------------------------------------

void DD_SD_vInit(void) {
  std::call_once(s_once, [] {
    for (U32 slot = 0; slot < DD_SD_NUM_SLOTS; slot++) vResetSlot(slot);
    s_hw_thread = L_UTILS_threadCreateSimpleThread("sd", DD_SD_vThread, nullptr);
    // No mount of a former run outlives it.
    for (U32 slot = 0; slot < DD_SD_NUM_SLOTS; slot++) {
      char target[16];
      vMountPoint(slot, target, sizeof target);
      vUmountPath(target);
    }
  });
}

BOOLEAN DD_SD_vFindDevice(U32 u32Slot) {
  if (u32Slot >= (U32)DD_SD_NUM_SLOTS) return FALSE;
  SD_STATUS& s = s_sSDStatus[u32Slot];
  char host[64];
  snprintf(host, sizeof host, "/sys/class/mmc_host/%s", s_apcHosts[u32Slot]);
  DIR* d = opendir(DD_BOARD_sPath(host).c_str());
  if (d == nullptr) return FALSE;
  char prefix[16];
  snprintf(prefix, sizeof prefix, "%s:", s_apcHosts[u32Slot]);
  std::string entry;
  while (dirent* e = readdir(d)) {
    if (strncmp(e->d_name, prefix, strlen(prefix)) == 0 && strlen(e->d_name) < sizeof s.cFullName) {
      entry = e->d_name;
      break;
    }
  }
  closedir(d);
  if (entry.empty()) return FALSE;
  char dir[sizeof s.dir_name];
  if (snprintf(dir, sizeof dir, "%s/%s", host, entry.c_str()) >= (int)sizeof dir) return FALSE;
  d = opendir(DD_BOARD_sPath((std::string(dir) + "/block").c_str()).c_str());
  if (d == nullptr) return FALSE;
  int nBlock = -1;
  while (dirent* e = readdir(d)) {
    const size_t n = strlen(e->d_name);
    const int b = nBlockNumber(e->d_name, n);
    if (b >= 0 && b <= 2 && n == 7) {
      nBlock = b;
      break;
    }
  }
  closedir(d);
  if (nBlock < 0) return FALSE;
  snprintf(s.cFullName, sizeof s.cFullName, "%s", entry.c_str());
  snprintf(s.dir_name, sizeof s.dir_name, "%s", dir);
  s.nLogicalID = nBlock;
  return TRUE;
}

BOOLEAN DD_SD_bMount(int nBlock, U32 u32Slot) {
  if (u32Slot >= (U32)DD_SD_NUM_SLOTS || nBlock < 0 || nBlock > 2) return FALSE;
  sync();
  char target[16], source[32];
  vMountPoint(u32Slot, target, sizeof target);
  int e = 0;
  snprintf(source, sizeof source, "/dev/mmcblk%1dp1", nBlock);
  for (int i = 0; i < 3; i++) {
    if (bTryMount(source, u32Slot, target, &e)) return TRUE;
    vPause(s_u32RetryMs.load());
  }
  // A card without a partition table: the whole device.
  snprintf(source, sizeof source, "/dev/mmcblk%1d", nBlock);
  for (int i = 0; i < 3; i++) {
    if (bTryMount(source, u32Slot, target, &e)) return TRUE;
    log_me("zuz mount failed %d, %s", e, strerror(e));
    if (i < 2) vPause(s_u32RetryMs.load());
  }
  return FALSE;
}

BOOLEAN DD_SD_bFetchCID(U32 u32Slot) {
  if (u32Slot >= (U32)DD_SD_NUM_SLOTS) return FALSE;
  SD_STATUS& s = s_sSDStatus[u32Slot];
  char ac[40];
  const int n = nReadAttribute(std::string(s.dir_name) + "/cid", ac, sizeof ac);
  return n < 0 ? FALSE : DD_SD_bParseCID(ac, (size_t)n, s.cCID);
}

void DD_SD_vFetchType(U32 u32Slot) {
  if (u32Slot >= (U32)DD_SD_NUM_SLOTS) return;
  SD_STATUS& s = s_sSDStatus[u32Slot];
  char ac[6] = "";
  const int n = nReadAttribute(std::string(s.dir_name) + "/type", ac, 5);
  ac[n > 0 ? n : 0] = '\0';
  for (char* p = ac; *p; p++)
    if (*p < ' ' || *p > '~') *p = '?';
  log_me("zuz %s:%d type = %s", "dd_sd.cpp", __LINE__, ac);
  s.eCardPresent = DD_SD_eParseType(ac, n > 0 ? (size_t)n : 0);
}

BOOLEAN DD_SD_bInitCard(U32 u32Slot) {
  if (!DD_SD_vFindDevice(u32Slot)) return FALSE;
  if (!DD_SD_bMount(s_sSDStatus[u32Slot].nLogicalID, u32Slot)) return FALSE;
  if (!DD_SD_bFetchCID(u32Slot)) log_me("card %u: no readable identification", (unsigned)u32Slot);
  DD_SD_vFetchType(u32Slot);
  s_sSDStatus[u32Slot].eCardPresent = SD_CARD_PRESENT;
  return TRUE;
}

void DD_SD_vUmount(U32 u32Slot) {
  if (u32Slot >= (U32)DD_SD_NUM_SLOTS) return;
  char target[16];
  vMountPoint(u32Slot, target, sizeof target);
  vUmountPath(target);
  s_sSDStatus[u32Slot].eCardPresent = NO_CARD_PRESENT;
  s_sSDStatus[u32Slot].bReadOnly = TRUE;
}

BOOLEAN DD_SD_bIsCardPresent(U32 u32Slot) { return DD_SD_vFindDevice(u32Slot); }

BOOLEAN DD_SD_bTakeRemoval(U32 u32Slot) {
  return u32Slot < (U32)DD_SD_NUM_SLOTS && s_abRemoved[u32Slot].exchange(false) ? TRUE : FALSE;
}

BOOLEAN DD_SD_bIsHardwareWriteEnabled(U32 u32Slot) {
  return u32Slot < (U32)DD_SD_NUM_SLOTS && !s_sSDStatus[u32Slot].bReadOnly ? TRUE : FALSE;
}

void DD_SD_vGetCID(int nSlot, U8* pu8Cid) {
  if (nSlot < 0 || nSlot >= DD_SD_NUM_SLOTS || pu8Cid == nullptr) return;
  memcpy(pu8Cid, s_sSDStatus[nSlot].cCID, sizeof s_sSDStatus[nSlot].cCID);
}

CARD_PRESENT DD_SD_eReadCardType(U32 u32Slot) {
  return u32Slot < (U32)DD_SD_NUM_SLOTS ? s_sSDStatus[u32Slot].eCardPresent : NO_CARD_PRESENT;
}

SD_CARD_TYPE DD_SD_eCardType(int nSlot) { return nSlot < 0 ? NO_CARD_PRESENT : DD_SD_eReadCardType((U32)nSlot); }

void DD_SD_vWriteProtect(U32, int) {}

void DD_SD_vSetCallback(MAROVIA_QUERY_CALLBACK) {}

void DD_SD_vSetMountFunctions(DD_SD_MOUNT_FUNCTION pfMount, DD_SD_UMOUNT_FUNCTION pfUmount) {
  s_pfMount = pfMount != nullptr ? pfMount : DD_MOUNT_nMount;
  s_pfUmount = pfUmount != nullptr ? pfUmount : DD_MOUNT_nUmount;
}

void DD_SD_vSetPauses(U32 u32RetryMs, U32 u32SettleMs) {
  s_u32RetryMs = u32RetryMs;
  s_u32SettleMs = u32SettleMs;
}

// ---- Hot-plug --------------------------------------------------------------------

void* DD_SD_vThread(void*) {
  sched_param sp;
  memset(&sp, 0, sizeof sp);
  sp.sched_priority = 98;
  const int rc = pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp);
  if (rc != 0) log_me("DD_SD hot-plug thread keeps its priority (%s)", strerror(rc));
  pthread_detach(pthread_self());
  const int fd = inotify_init1(IN_CLOEXEC);
  if (fd < 0) {
    L_LOG_vRecordFatal("dd_sd.cpp", __LINE__, "DD_SD inotify_init_fail");
    L_LOG_vReset();
  }
  if (inotify_add_watch(fd, DD_BOARD_sPath("/dev").c_str(), IN_CREATE | IN_DELETE) < 0) {
    L_LOG_vRecordFatal("dd_sd.cpp", __LINE__, "DD_SD inotify_add_watch fail");
    L_LOG_vReset();
  }
  U32 au32Masks[DD_SD_NUM_SLOTS] = {0, 0};
  alignas(struct inotify_event) U8 au8Block[EVENT_BLOCK];
  for (;;) {
    const ssize_t n = read(fd, au8Block, sizeof au8Block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    const U32 u32Wake = DD_SD_u32WalkEvents(au8Block, (size_t)n, au32Masks);
    for (int slot = 0; slot < DD_SD_NUM_SLOTS; slot++) {
      if ((u32Wake & (1u << slot)) == 0) continue;
      log_me(au32Masks[slot] & IN_CREATE ? "zuz DD_SD inserting MMC %d" : "zuz DD_SD removing MMC %d", slot);
      if (au32Masks[slot] & IN_DELETE) s_abRemoved[slot] = true;
      // the kernel makes (or removes) the partition nodes after the disk's
      vPause(s_u32SettleMs.load());
      L_SEMA_Signal(SEMA_TIMER_MMC);
    }
  }
  close(fd);
  return nullptr;
}
