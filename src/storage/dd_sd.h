// The two SD card slots: which block device belongs to each slot (sysfs),
// the mount of its FAT file system on "/mnt/mmc0" / "/mnt/mmc1", the card's
// identification (CID) and type, its write protection, and the hot-plug
// thread "sd" that wakes the storage task (semaphore 73) when block devices
// come and go in "/dev". Every path is a board path (DD_BOARD_sPath).
#pragma once

#include <stddef.h>

#include "kernel/l_types.h"

// The card type of a slot; only 1, 2 and 3 are set here.
enum CARD_PRESENT : S32 {
  NO_CARD_PRESENT = 1,
  MMC_CARD_PRESENT = 2,
  SD_CARD_PRESENT = 3,
  HCSD_CARD_PRESENT = 4,
  CARD_ERROR = 5,
  CHART_CARD_PRESENT = 6
};
typedef CARD_PRESENT SD_CARD_TYPE;

constexpr int DD_SD_NUM_SLOTS = 2;

// One slot, fields in this order.
typedef struct {
  char cDeviceName[12];  // the slot's MMC host: "mmc0", "mmc2"
  char cFullName[12];    // the card's sysfs entry under the host ("mmc0:0001")
  char dir_name[256];    // "/sys/class/mmc_host/" + host + "/" + card entry
  U8 cCID[16];
  int nLogicalID;  // N of the card's block device "mmcblkN"
  CARD_PRESENT eCardPresent;
  BOOLEAN bReadOnly;  // mounted read-only, or no card mounted
} SD_STATUS;

// Once per process: starts the hot-plug thread, marks both slots empty and
// read-only and unmounts whatever a former run left mounted.
void DD_SD_vInit(void);
// TRUE when the slot holds a card with a block device (fills cFullName,
// dir_name, nLogicalID).
BOOLEAN DD_SD_vFindDevice(U32 u32Slot);
// Mounts block device nBlock (0-2) on the slot's mount point: three silent
// tries of its first partition, three logged tries of the whole device, 1 s
// apart; a read-write mount refused with EROFS is made read-only at once.
BOOLEAN DD_SD_bMount(int nBlock, U32 u32Slot);
// Reads the CID: TRUE when exactly 32 hexadecimal digits were there.
BOOLEAN DD_SD_bFetchCID(U32 u32Slot);
// Reads and logs the card's type attribute.
void DD_SD_vFetchType(U32 u32Slot);
// Find, mount, CID, type; then SD_CARD_PRESENT. FALSE as soon as finding or
// mounting fails.
BOOLEAN DD_SD_bInitCard(U32 u32Slot);
// Unmounts the slot (up to five tries, 1 s apart only while busy); the slot
// is empty and read-only afterwards whatever the outcome.
void DD_SD_vUmount(U32 u32Slot);
BOOLEAN DD_SD_bIsCardPresent(U32 u32Slot);
// TRUE once after the hot-plug thread saw the slot's card removed (also
// when another card is in by now).
BOOLEAN DD_SD_bTakeRemoval(U32 u32Slot);
BOOLEAN DD_SD_bIsHardwareWriteEnabled(U32 u32Slot);
void DD_SD_vGetCID(int nSlot, U8* pu8Cid);
// The slot's card type (NO_CARD_PRESENT for a bad slot).
CARD_PRESENT DD_SD_eReadCardType(U32 u32Slot);
SD_CARD_TYPE DD_SD_eCardType(int nSlot);
// Kept for the chart application; the board has no such control.
void DD_SD_vWriteProtect(U32 u32Slot, int nFlags);
typedef BOOLEAN (*MAROVIA_QUERY_CALLBACK)(U32 u32Slot);
void DD_SD_vSetCallback(MAROVIA_QUERY_CALLBACK pfCallback);
// The hot-plug thread body.
void* DD_SD_vThread(void* pArg);

// ---- Pieces of the above, also for tests and the fuzz target -------------------

// 32 hexadecimal digits (either case) as 16 bytes, first pair first; FALSE
// (pu8Cid unchanged) for any other text of nLength bytes.
BOOLEAN DD_SD_bParseCID(const char* pcText, size_t nLength, U8* pu8Cid);
// The type of a type attribute text of nLength bytes (only the first 5
// count): "SD..." SD_CARD_PRESENT, an empty text NO_CARD_PRESENT, anything
// else MMC_CARD_PRESENT.
CARD_PRESENT DD_SD_eParseType(const char* pcText, size_t nLength);
// The slot of a "/dev" name "mmcblkN..." with N 0-2 (0 and 1 slot 0, 2 slot
// 1); -1 for anything else.
int DD_SD_nSlotOfDeviceName(const char* pcName, size_t nLength);
// Walks one read of inotify events (only while a whole header and its name
// fit); for each event of a card block device whose creation/deletion mask
// differs from the slot's remembered one, remembers it and sets bit slot of
// the result (the slots to wake for).
U32 DD_SD_u32WalkEvents(const U8* pu8Buffer, size_t nBytes, U32 au32Masks[DD_SD_NUM_SLOTS]);

// The mount and umount the slots use (the board's by default); tests put
// recorders in. Null puts the board's back.
typedef int (*DD_SD_MOUNT_FUNCTION)(const char* pcSource, const char* pcTarget, const char* pcType,
                                    unsigned long ulFlags, const char* pcData);
typedef int (*DD_SD_UMOUNT_FUNCTION)(const char* pcTarget);
void DD_SD_vSetMountFunctions(DD_SD_MOUNT_FUNCTION pfMount, DD_SD_UMOUNT_FUNCTION pfUmount);
// The pause between tries and before a hot-plug wake (1000 / 2000 ms; tests
// shorten them).
void DD_SD_vSetPauses(U32 u32RetryMs, U32 u32SettleMs);
