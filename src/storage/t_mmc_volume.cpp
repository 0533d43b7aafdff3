// Card volume information, the free-space check and the folder chooser
// through which every writer to a card goes. The chooser runs on its
// caller's thread and changes the card flags and the save status without a
// lock, as the storage task's other writers do; a slot's flags are one byte,
// so a reader sees either the old or the new set.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <string>

#include "kernel/h_memory.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_sema.h"
#include "platform/dd_board.h"
#include "storage/dd_sd.h"
#include "storage/t_mmc.h"

namespace {

// Answers how much room a card has and decides which card, and which folder on it, a writer uses.
// The volume queries run through bFill, which asks the file system and leaves the arithmetic to
// T_MMC_vVolumeFromBlocks. T_MMC_s32ChooseCard marks the usable slots with CARD_WRITE_CANDIDATE;
// T_MMC_pcDeviceMakeDirectory calls it first and then reads those marks back from the card flags.
// The marks stay in the flags after a choice, and the next choice works them out anew.
constexpr U32 SLOTS = 2;

bool bAsk(const char* pcPath, struct statvfs* pVfs) {
  const std::string path = DD_BOARD_sPath(pcPath);
  return !path.empty() && statvfs(path.c_str(), pVfs) == 0;
}

// For slots 0 and 1 the text takes 11 bytes with its terminator, so the callers' 16 are enough; a
// longer slot number is cut by snprintf.
void vRoot(U32 u32Slot, char* pc, size_t n) { snprintf(pc, n, "/mnt/mmc%u/", (unsigned)u32Slot); }

// Blocks the files of a size list need, and one more (an empty list too).
unsigned long long u64BlocksNeeded(const U32* pu32Sizes, unsigned long long u64Block) {
  // Each size is rounded up to whole blocks: with blocks of 4096, the sizes 5000 and 100 give 1 +
  // 2 + 1 = 4. A zero ends the list, so an empty file cannot be listed.
  unsigned long long n = 1;
  for (const U32* p = pu32Sizes; p != nullptr && *p != 0; p++) n += (*p + u64Block - 1) / u64Block;
  return n;
}

// A card that cannot be asked counts as full, so the chooser passes it over.
bool bRoomFor(U32 u32Slot, const U32* pu32Sizes) {
  char root[16];
  vRoot(u32Slot, root, sizeof root);
  struct statvfs vfs;
  if (!bAsk(root, &vfs) || vfs.f_frsize == 0) return false;
  return T_MMC_bBlocksFit(vfs.f_bavail, vfs.f_frsize, pu32Sizes) != FALSE;
}

// Keeps the folder directly below the card's root, since a slash or a dot name would lead
// elsewhere. At most 63 characters pass, so the 128 bytes of pcHeapPath hold prefix and name
// uncut.
bool bFolderName(const char* pcName) {
  return pcName != nullptr && *pcName != '\0' && strchr(pcName, '/') == nullptr && strcmp(pcName, ".") != 0 &&
         strcmp(pcName, "..") != 0 && strlen(pcName) < 64;
}

char* pcHeapPath(U32 u32Slot, const char* pcName) {
  char* pc = static_cast<char*>(H_MEMORY_pvMalloc(128));
  snprintf(pc, 128, "/mnt/mmc%u/%s", (unsigned)u32Slot, pcName);
  return pc;
}

bool bIsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool bFill(const char* pcPath, VOL_INFO* pInfo, bool bRaw) {
  if (pInfo == nullptr) return false;
  // Cleared before the path is looked at, so a caller who ignores the result reads an empty volume
  // and not old numbers.
  pInfo->u32BytesPerBlock = pInfo->u32TotalKB = pInfo->u32FreeKB = 0;
  struct statvfs vfs;
  if (pcPath == nullptr || !bAsk(pcPath, &vfs)) return false;
  T_MMC_vVolumeFromBlocks(vfs.f_frsize, vfs.f_blocks, vfs.f_bavail, bRaw ? TRUE : FALSE, pInfo);
  return pInfo->u32BytesPerBlock != 0;
}

bool bSlotMounted(U32 u32Slot) { return u32Slot < SLOTS && DD_SD_eReadCardType(u32Slot) != NO_CARD_PRESENT; }

}  // namespace

BOOLEAN T_MMC_bBlocksFit(unsigned long long u64Free, unsigned long long u64Block, const U32* pu32Sizes) {
  // The zero test has to come first because u64BlocksNeeded divides by the block size.
  return u64Block != 0 && u64Free >= u64BlocksNeeded(pu32Sizes, u64Block) ? TRUE : FALSE;
}

void T_MMC_vVolumeFromBlocks(unsigned long long u64Block, unsigned long long u64Total, unsigned long long u64Free,
                             BOOLEAN bRaw, VOL_INFO* pInfo) {
  // Cards beyond 4 GiB: counted in 64 bits, and a count that still does not
  // fit reads as the largest there is rather than as a small card.
  auto fit = [](unsigned long long v) { return (U32)std::min<unsigned long long>(v, 0xFFFFFFFFull); };
  pInfo->u32BytesPerBlock = fit(u64Block);
  // In the raw form the two KB fields carry block counts, to be multiplied by u32BytesPerBlock.
  if (bRaw) {
    pInfo->u32TotalKB = fit(u64Total);
    pInfo->u32FreeKB = fit(u64Free);
    return;
  }
  auto kb = [&](unsigned long long blocks) {
    // 2,000,000 blocks of 4096 bytes give 2,000,000 * 4 = 8,000,000 KB. Other block sizes go
    // through a byte count in 128 bits, where the product cannot overflow: 1001 blocks of 512 are
    // 512512 bytes, or 500 KB rounded down.
    if (u64Block % 1024 == 0) return fit(blocks * (u64Block / 1024));
    const unsigned __int128 bytes = (unsigned __int128)blocks * u64Block;
    return fit((unsigned long long)std::min<unsigned __int128>(bytes / 1024, 0xFFFFFFFFull));
  };
  pInfo->u32TotalKB = kb(u64Total);
  pInfo->u32FreeKB = kb(u64Free);
}

BOOLEAN T_MMC_bGetVolumeInfoFromDeviceName(const char* pcPath, VOL_INFO* pInfo) {
  return bFill(pcPath, pInfo, false) ? TRUE : FALSE;
}

BOOLEAN T_MMC_bGetRawVolumeInfoFromDeviceName(const char* pcPath, VOL_INFO* pInfo) {
  return bFill(pcPath, pInfo, true) ? TRUE : FALSE;
}

BOOLEAN T_MMC_bGetVolumeInfoFromDeviceIndex(U32 u32Slot, VOL_INFO* pInfo) {
  char root[16];
  vRoot(u32Slot, root, sizeof root);
  // The null path makes bFill clear the numbers and fail. An empty slot's folder is not asked,
  // because statvfs would describe whatever file system holds that folder.
  if (!bSlotMounted(u32Slot)) return bFill(nullptr, pInfo, false) ? TRUE : FALSE;
  return bFill(root, pInfo, false) ? TRUE : FALSE;
}

BOOLEAN T_MMC_bGetRawVolumeInfoFromDeviceIndex(U32 u32Slot, VOL_INFO* pInfo) {
  char root[16];
  vRoot(u32Slot, root, sizeof root);
  if (!bSlotMounted(u32Slot)) return bFill(nullptr, pInfo, true) ? TRUE : FALSE;
  return bFill(root, pInfo, true) ? TRUE : FALSE;
}

BOOLEAN T_MMC_bDeviceSpaceCheck(U32 u32Slot, const U32* pu32Sizes) {
  return u32Slot < SLOTS && bRoomFor(u32Slot, pu32Sizes) ? TRUE : FALSE;
}

U32 T_MMC_vFindMMCSlot(U32 u32DeviceIndex) { return u32DeviceIndex; }

CARD_PRESENT T_MMC_eReadMMCCardType(U32 u32DeviceIndex) { return DD_SD_eReadCardType(T_MMC_vFindMMCSlot(u32DeviceIndex)); }

BOOLEAN T_MMC_bIsCardWriteable(S32 s32Slot) {
  // Tested while still signed, so the negative results of T_MMC_s32ChooseCard give FALSE instead
  // of becoming huge slot numbers.
  if (s32Slot < 0 || s32Slot >= (S32)SLOTS) return FALSE;
  return (T_MMC_u8CardFlags((U32)s32Slot) & CARD_WRITE_ENABLED) ? TRUE : FALSE;
}

// Returns the first candidate slot that is no Marovia card, -1 when no slot qualifies and -2 when
// Marovia cards alone do. A null list skips the space check, while an empty one still asks for one
// free block.
S32 T_MMC_s32ChooseCard(const U32* pu32Sizes) {
  T_MMC_vSetStatusOnly(SUCCESS);
  bool bAny = false;
  for (U32 slot = 0; slot < SLOTS; slot++) {
    U8 f = T_MMC_u8CardFlags(slot) & (U8)~CARD_WRITE_CANDIDATE;
    // Lets a Marovia card without write permission become a candidate until the user was told, so
    // that the last loop reaches it. That loop then sets CARD_QUESTION_ASKED and clears
    // CARD_WRITE_ENABLED; with those flags unchanged the next call gives -1.
    const bool bUntoldMarovia = (f & CARD_MAROVIA) && !(f & CARD_HARDWARE_WP) && !(f & CARD_QUESTION_ASKED);
    if ((f & CARD_PRESENT_FLAG) && ((f & CARD_WRITE_ENABLED) || bUntoldMarovia) &&
        (pu32Sizes == nullptr || bRoomFor(slot, pu32Sizes))) {
      f |= CARD_WRITE_CANDIDATE;
      bAny = true;
    }
    T_MMC_vSetCardFlags(slot, f);
  }
  if (!bAny) return -1;
  for (U32 slot = 0; slot < SLOTS; slot++) {
    const U8 f = T_MMC_u8CardFlags(slot);
    if ((f & CARD_WRITE_CANDIDATE) && !(f & CARD_MAROVIA)) return (S32)slot;
  }
  // Only a Marovia card is left: the user is told once per insertion that
  // it is not written.
  for (U32 slot = 0; slot < SLOTS; slot++) {
    U8 f = T_MMC_u8CardFlags(slot);
    if ((f & CARD_WRITE_CANDIDATE) && (f & CARD_MAROVIA) && !(f & CARD_HARDWARE_WP) && !(f & CARD_QUESTION_ASKED)) {
      f = (U8)((f | CARD_QUESTION_ASKED | CARD_MAROVIA_WP) & ~(CARD_WRITE_ENABLED | CARD_WRITE_CANDIDATE));
      T_MMC_vSetCardFlags(slot, f);
      L_SEMA_Signal(SEMA_KEYCLICK_BAD);
      T_MMC_vSetStatus(MAROVIA_WRITE_DISABLE, nullptr);
      log_me("card %u: a Marovia card is not written", (unsigned)slot);
    }
  }
  return -2;
}

char* T_MMC_pcDeviceMakeDirectory(const char* const* ppcFolders, const U32* pu32Sizes) {
  // Checked before the choice, so a bad first name leaves the card flags and the status as they
  // were.
  if (ppcFolders == nullptr || !bFolderName(ppcFolders[0])) return nullptr;
  if (T_MMC_s32ChooseCard(pu32Sizes) < 0) return nullptr;
  // An existing folder first, slot 0 first.
  for (U32 slot = 0; slot < SLOTS; slot++) {
    const U8 f = T_MMC_u8CardFlags(slot);
    if (!(f & CARD_WRITE_CANDIDATE) || (f & CARD_MAROVIA)) continue;
    for (const char* const* pp = ppcFolders; *pp != nullptr; pp++) {
      if (!bFolderName(*pp)) continue;
      char* pc = pcHeapPath(slot, *pp);
      if (bIsFolder(DD_BOARD_sPath(pc))) return pc;
      H_MEMORY_vFree(pc);
    }
  }
  // Reached when no candidate holds a listed folder; a folder found on slot 1 thus wins over
  // making one on slot 0. A plain file of the same name makes mkdir fail.
  for (U32 slot = 0; slot < SLOTS; slot++) {
    const U8 f = T_MMC_u8CardFlags(slot);
    if (!(f & CARD_WRITE_CANDIDATE) || (f & CARD_MAROVIA)) continue;
    char* pc = pcHeapPath(slot, ppcFolders[0]);
    if (mkdir(DD_BOARD_sPath(pc).c_str(), 0777) == 0) return pc;
    log_me("card %u: folder %s cannot be made (%s)", (unsigned)slot, ppcFolders[0], strerror(errno));
    H_MEMORY_vFree(pc);
    break;  // the first candidate only
  }
  return nullptr;
}
