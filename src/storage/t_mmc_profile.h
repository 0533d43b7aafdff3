// The profile file "profile.txt": every writable card that passes through
// the unit gets one that describes the unit (software version, identity
// numbers, the owner's four personalization lines). A profile whose serial
// number is this unit's, or a neutral one (serial parts 0, 0, 1 or 0, 0, 0),
// carries its personalization lines into the unit.
#pragma once

#include <stddef.h>

#include "common/datadict.h"
#include "kernel/l_types.h"
#include "system/version.h"

constexpr int PROFILE_IDS = 12;
constexpr int PROFILE_LINES = 4;
constexpr int PROFILE_LINE_CHARS = 20;
// This unit's profile format version in thousandths.
constexpr int PROFILE_FORMAT_VERSION = 1000;
// The file is written (and read) as one block of at most this many bytes.
constexpr size_t PROFILE_FILE_MAX = 512;
// Separator of the lines in the personalization block of the NVRAM task.
constexpr char PROFILE_LINE_SEPARATOR = 3;

typedef struct {
  int numVerNumX1000;
  VERSION_INFO sVersionInfo;
  U32 u32IdVals[PROFILE_IDS];
  char PersonalizationData[PROFILE_LINES][PROFILE_LINE_CHARS + 1];
} MMC_PROFILE_DATA;

// The identity ids in the order of the file: "SEDB", "SEDU", "SEIB", "SEIU",
// "SENB", "SENU", "SETB", "SMDL", "SIMT", "WVER", "RVER", "TVER".
FOURCHARID T_MMC_fcidProfileId(int nIndex);
constexpr int PROFILE_SEDU = 1, PROFILE_SEIU = 3, PROFILE_SENU = 5;

// Fills the record from the running unit (personalization lines through the
// NVRAM task; empty without one).
BOOLEAN T_MMC_bFillProfileStruct(MMC_PROFILE_DATA* pData);
// The text of a record as the file holds it (CR LF lines) into pcOut; its
// length (0 when it does not fit).
size_t T_MMC_nComposeProfile(const MMC_PROFILE_DATA* pData, char* pcOut, size_t nOutSize);
// Reads a profile file's bytes into *pData. FALSE when a line does not fit.
BOOLEAN T_MMC_bParseProfile(const char* pcText, size_t nSize, MMC_PROFILE_DATA* pData);
// Writes this unit's record as "profile.txt" in the root of the card in the
// slot: TRUE when the whole file was written.
BOOLEAN T_MMC_bWriteProfileFile(U32 u32Slot);
// The check of a card's profile after it was mounted (the card scan runs it).
void T_MMC_vCheckProfile(U32 u32Slot);

// Personalization lines against the task's record (the first 20 characters
// of each): TRUE when equal.
BOOLEAN T_MMC_bComparePersonalizationData(const char (*pacLines)[PROFILE_LINE_CHARS + 1]);
// Stores the lines in the unit (through the NVRAM task; nothing without one).
void T_MMC_vUpdatePersonalizationData(const char (*pacLines)[PROFILE_LINE_CHARS + 1]);
// Copies the lines into the task's record (20 characters each).
void T_MMC_vCopyPersonalizationData(const char (*pacLines)[PROFILE_LINE_CHARS + 1]);
// The task's record (the unit's, as last filled).
const MMC_PROFILE_DATA* T_MMC_pProfileData(void);

// The personalization block of the NVRAM task from four lines, and back.
void T_MMC_vJoinPersonalization(const char (*pacLines)[PROFILE_LINE_CHARS + 1], U8* pu8Block, size_t nSize);
void T_MMC_vSplitPersonalization(const U8* pu8Block, size_t nSize, char (*pacLines)[PROFILE_LINE_CHARS + 1]);
