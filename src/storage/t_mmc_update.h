// Software update from a card: the storage task looks in the root of every
// card it mounts for image files ("*.BIN", any case) whose 512-byte
// description block at the end names this unit's model (or "all") and a
// version other than the running one, asks the user twice and hands the
// image over to the outside updater: its board path goes to
// "/tmp/up_fname.txt", the factory defaults are restored, the other tasks
// stop and the process ends with status 20 + the card's slot. The unit
// checks no signature of an image (there are no keys to check one against):
// what it checks is the file (a regular file of a plain name in the card's
// root, larger than its block), the model and the version, and that the
// body is whole: the block's "length" (the body's bytes, which the update
// tools always write) is the file's length less the block, and its
// "crc32" (8 hex digits, written where the block has room) is the body's
// CRC-32. An image failing either is not offered (a note says so).
#pragma once

#include <stddef.h>

#include "common/datadict.h"
#include "graphics/g_bitmap.h"
#include "graphics/u_view.h"
#include "kernel/l_types.h"
#include "system/h_keyboard.h"

typedef enum : S32 {
  REFLASH_IDLE = 0,
  REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE = 1,
  REFLASH_WAIT_FOR_SECOND_ACKNOWLEDGE = 2,
  REFLASH_ABORT = 3,
  REFLASH_PROCEED = 4,
  REFLASH_STARTING = 5,
  REFLASH_IN_PROGRESS = 6,
  REFLASH_COMPLETING = 7,
  REFLASH_MMC_READ_FAILURE = 8
} REFLASH_STATUS;

// The description block: the last bytes of an image file.
constexpr size_t REFLASH_BLOCK_SIZE = 512;
// A value of the block is read up to this many characters.
constexpr size_t REFLASH_VALUE_CHARS = 63;
// The hand-off file of the outside updater (a board path).
constexpr const char* REFLASH_HANDOFF_FILE = "/tmp/up_fname.txt";
// The exit status of a hand-off is this + the card's slot.
constexpr int REFLASH_EXIT_BASE = 20;

// The value of key in a description block (a run of zero-ended "key=value"
// texts ending at an empty text or the block's end) into pcOut (at least
// REFLASH_VALUE_CHARS + 1 bytes): the first text for the key, up to the first
// blank, at most REFLASH_VALUE_CHARS characters. FALSE when no text has it.
BOOLEAN T_MMC_bFindDescriptionValue(const U8* pu8Block, size_t nSize, const char* pcKey, char* pcOut);

// The model code of a model number ("SMDL"); null for a model not in the table.
const char* T_MMC_pcUpdateModelCode(U32 u32ModelNumber);
// The running software's version in thousandths ("7.790" is 7790).
U32 T_MMC_u32RunningVersion(void);
// A version text read as thousandths ("2.1" is 2100); 0 when it is none.
U32 T_MMC_u32VersionOfText(const char* pcText);

typedef enum : S32 {
  REFLASH_IMAGE_OTHER_MODEL = 0,  // not meant for this unit's model (or no model read)
  REFLASH_IMAGE_NO_VERSION = 1,   // no version, or version 0
  REFLASH_IMAGE_SAME_VERSION = 2,
  REFLASH_IMAGE_NEW_VERSION = 3   // a version other than the running one
} REFLASH_IMAGE_VERDICT;
// What a description block means to a unit of this model code running this
// version; the block's version goes to *pu32Version (0 when it has none).
REFLASH_IMAGE_VERDICT T_MMC_eJudgeDescriptionBlock(const U8* pu8Block, size_t nSize, const char* pcModelCode,
                                                   U32 u32Running, U32* pu32Version);

typedef enum : S32 {
  REFLASH_BODY_WHOLE = 0,
  REFLASH_BODY_NO_LENGTH = 1,     // the block names no length (or not as a number)
  REFLASH_BODY_WRONG_LENGTH = 2,  // the file is not as long as the block says
  REFLASH_BODY_WRONG_CRC = 3,     // the body's CRC-32 is not the one the block names
  REFLASH_BODY_UNREADABLE = 4
} REFLASH_BODY_VERDICT;
// Whether the body of the image at the host path, a file of u64FileSize
// bytes whose description block is given, is whole: its length first, then,
// when the block names one, its CRC-32 (the body read through once).
REFLASH_BODY_VERDICT T_MMC_eCheckImageBody(const char* pcHostPath, const U8* pu8Block, size_t nBlock,
                                           U64 u64FileSize);

// Writes each "#.###" of pcTemplate over with the next version of the list
// ("%1d.%03d") into pcOut.
void T_MMC_vFillVersions(const char* pcTemplate, const U32* pu32Versions, size_t nVersions, char* pcOut,
                         size_t nOutSize);

// The update check of the card in a slot (the card scan runs it for every
// card it mounts). Returns when the card holds no update for this unit or
// the user declined; a chosen update ends the process.
void T_MMC_vCheckForUpdate(U32 u32Slot);
// Writes the hand-off file (board path pcHandoff) holding pcImage and
// nothing else, created afresh (a stale one removed, never through a link,
// mode 0600), flushed and read back. FALSE with a log line when any step
// fails (the file is then removed).
BOOLEAN T_MMC_bWriteHandoffFile(const char* pcHandoff, const char* pcImage);

// Key handling while a question is open.
void T_MMC_vHandleKeysReflash(U32 u32Key, CURSOR_POSITION eCursor);
REFLASH_STATUS T_MMC_eReflashState(void);
void T_MMC_vSetReflashState(REFLASH_STATUS eState);
// The question box (MMC_MESSAGE_LAYER) and the full-screen progress screen
// (MMC_FULL_SCREEN).
void T_MMC_vDrawConfirmMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
void T_MMC_vDrawReflashProgressScreen(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
// The text the question box or progress screen shows now.
const char* T_MMC_pcReflashMessage(void);

// How a hand-off ends the process: the shutdown walk and the exit. Tests
// replace them (an exit that returns makes the check return); null: the real
// ones.
typedef struct {
  void (*pfnShutdown)(const FOURCHARID* pfcidNoKillList);
  void (*pfnExit)(int nStatus);
} T_MMC_REFLASH_END;
void T_MMC_vSetReflashEnd(const T_MMC_REFLASH_END* pEnd);
