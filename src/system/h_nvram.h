// The NVRAM store: persistent settings in files of the base directory.
// "nvr_entries.dat" holds 4-byte values by slot, "nvr_statbit.dat" the bit
// map of written slots, "sonar.dat" and "personal.dat" two opaque blocks.
// The NVRAM task uses it; the factory test erases and re-checks it from its
// own task. Every operation holds the store's lock.
#pragma once

#include "common/datadict.h"
#include "common/nvr_msg.h"

typedef struct {
  FOURCHARID id;
  DB_DATA_TYPE data;  // the low 4 bytes (RawData) are stored
} NVR_ENTRY;

typedef struct {
  FOURCHARID id;  // NVR_HEADER_FREE_ROW for a free row
  BOOLEAN bRegistered;
} UNIT_HEADER_CONTROL;

// STATE_UNREADABLE: a setting file exists but cannot be read (an I/O error,
// a directory or a link of that name). Nothing is loaded, stores fail and the
// files are left as they are; each later operation tries to read them again.
enum NVR_STATE : S32 { STATE_ACTIVE = 1, STATE_HARDWARE_FAILURE = 2, STATE_VIRGIN = 3, STATE_UNREADABLE = 4 };

constexpr U32 NVR_NUM_SLOTS = 46659;           // 0..46658
constexpr U32 NVR_NUM_S_SLOTS = 46656;         // 'S' ids: 0..46655
constexpr U32 NVR_SLOT_NVER = 46656;
constexpr U32 NVR_SLOT_CREV = 46657;
constexpr U32 NVR_SLOT_FFST = 46658;
constexpr U32 NVR_BITMAP_WORDS = 1459;         // 5,836 bytes
constexpr U32 NVR_ENTRIES_BYTES = NVR_NUM_SLOTS * 4;
constexpr U32 NVR_STATBIT_BYTES = NVR_BITMAP_WORDS * 4;
constexpr U32 NVR_SONAR_BYTES = 508;
constexpr U32 NVR_PERSONAL_BYTES = 252;
constexpr U32 NVR_HEADER_ROWS = 20;
constexpr FOURCHARID NVR_HEADER_FREE_ROW = (FOURCHARID)-16;
constexpr S32 NVR_LAYOUT_VERSION = -8;          // value of "NVER" for this layout
constexpr U32 NVR_NO_SLOT = 0xFFFFFFFFu;
// Guard codes of H_NVRAM_bScratchNVR.
constexpr U32 NVR_SCRATCH_CODE1 = 0x5C7A7C11u;
constexpr U32 NVR_SCRATCH_CODE2 = 0xE7A5E0FFu;

// The unit header: ids saved the moment they change.
extern UNIT_HEADER_CONTROL s_4chHeader[NVR_HEADER_ROWS];

NVR_STATE H_NVRAM_eInit(void);
BOOLEAN H_NVRAM_bWriteFCID(NVR_ENTRY* pentry);
BOOLEAN H_NVRAM_bGetItemByID(NVR_ENTRY* pentry);
// For each of u32Count entries: pbHeld[i] TRUE when the store holds exactly
// that value (its low 4 bytes) for that id, as H_NVRAM_bGetItemByID would
// read it. One hold of the store's lock for all of them.
void H_NVRAM_vHolds(const NVR_ENTRY* pEntries, U32 u32Count, BOOLEAN* pbHeld);
BOOLEAN H_NVRAM_bReadUnitHeaderEntry(U32 u32ItemNumber, NVR_ENTRY* pentry);
BOOLEAN H_NVRAM_bGetItemByNumber(U32 u32Number, NVR_ENTRY* pentry);
BOOLEAN H_NVRAM_bReadSEntry(U32 index, NVR_ENTRY* pentry);
BOOLEAN H_NVRAM_bReadFEntry(U32 index, NVR_ENTRY* pentry);
BOOLEAN H_NVRAM_bReadSonarData(SONAR_DATA_BLOCK* pSonarData);
BOOLEAN H_NVRAM_bWriteSonarData(const SONAR_DATA_BLOCK* pSonarData);
BOOLEAN H_NVRAM_bReadPersonalizationData(PERSONALIZATION_DATA_BLOCK* pPersonData);
BOOLEAN H_NVRAM_bWritePersonalizationData(const PERSONALIZATION_DATA_BLOCK* pPersonData);
// Whole files by number: 0 "sonar.dat", 1 "personal.dat", 2 "nvr_statbit.dat",
// 3 "nvr_entries.dat"; u32Size must be the file's size.
BOOLEAN H_NVRAM_bReadBlock(U32 u32Index, void* pData, U32 u32Size);
BOOLEAN H_NVRAM_bWriteBlock(U32 u32Index, const void* pData, U32 u32Size);
// Makes every store since the last write-back durable.
void H_NVRAM_vFlashWriteBack(void);
void H_NVRAM_vVersionChangeFindAndSave(FOURCHARID fcid);
BOOLEAN H_NVRAM_bScratchNVR(U32 u32Code1, U32 u32Code2);

// The slot of an id, NVR_NO_SLOT for an id that has none: 'S' followed by
// three digits or upper-case letters, "NVER", "CREV" and "FFST" have one.
U32 H_NVRAM_u32Slot(FOURCHARID id);
// Number of write-backs that replaced the setting files (diagnostics, tests).
U32 H_NVRAM_u32WriteBackCount(void);
// Closes the files and forgets the in-memory state (tests, scratch).
void H_NVRAM_vClose(void);
// Tests: called after each change of a store file (pcStep "write" for a
// ".new" file written and flushed, "rename", "unlink"), so that a test can
// stop the process at any step of a save.
typedef void (*NVR_STEP_HOOK)(const char* pcStep, const char* pcPath);
void H_NVRAM_vSetStepHook(NVR_STEP_HOOK pfnHook);
