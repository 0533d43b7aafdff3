// The internal flash (IntFlash) chart image: which image the unit carries,
// told by the signature file "intflash.sig" at the root of the flash device
// ("mvn" unit 0 is the base directory, other units its folders "data<n>").
#pragma once

#include <stddef.h>

#include "graphics/g_bitmap.h"
#include "graphics/u_view.h"
#include "kernel/l_types.h"

typedef enum : S32 {
  INTFLASH_STATE_BLANK = 1,       // no signature file
  INTFLASH_STATE_INCOMPLETE = 2,  // a signature file naming no known image
  INTFLASH_STATE_CHARTAQ = 3,
  INTFLASH_STATE_NVB = 4,
  INTFLASH_STATE_ISOLUME = 5      // the contour chart image
} INTFLASH_STATE;

// The state of the device unit's image, read on the first call for the unit
// and then remembered for the process (units 0 to 9; a higher unit is read
// at every call).
INTFLASH_STATE U_INTFLASH_eGetIntflashState(U32 u32Unit);
// A short English name of the state; "IntFlash Blank" for any value outside
// 2 to 5.
const char* U_INTFLASH_pcGetIntflashStateText(INTFLASH_STATE eState);

// ---- Service orders on a card ("intflash.inf") --------------------------------------
//
// A service card orders the unit to copy an image from the card into the
// internal flash (COPY, when the flash's signature differs from the
// order's), to compare the flash with a card image or folder (COMPARE, when
// they are equal) or to write the flash out to the card as an image (IMAGE,
// when they are equal). Acting stops every task but the storage, view and
// display tasks, shows the service screen and ends in a reset (after a copy)
// or a halt. The order's FILE is a name relative to the card's root that
// must stay inside the card. On the PC the internal flash is the base
// directory, its image the file "intflash.img" in it (platform/dd_intflash).

typedef enum : S32 {
  INTFLASH_METHOD_UNDEFINED = 0,
  INTFLASH_METHOD_COPY = 1,
  INTFLASH_METHOD_COMPARE = 2,
  INTFLASH_METHOD_IMAGE = 3
} INTFLASH_METHOD;

// The order; the texts are heap texts (H_MEMORY_vFree) or null.
typedef struct {
  char* pFileName;
  INTFLASH_METHOD eMethod;
  char* pSignature;
} INTFLASH_INF_DATA;

// The most bytes of the order file looked at, and of its lines.
constexpr U32 INTFLASH_INF_BYTES = 512;
constexpr U32 INTFLASH_INF_LINES = 10;
// Transfers go in pieces of this size.
constexpr U32 INTFLASH_PIECE_BYTES = 1048576;
// The image of IMAGE ends one such block after the block holding the signature.
constexpr U32 INTFLASH_SIGNATURE_BLOCK = 16384;

// The storage task after every card insertion: FALSE when nothing was done.
// Acting does not return (reset or halt) unless the end was replaced.
BOOLEAN U_INTFLASH_bUpdateIntFlash(U32 u32Slot);
// Reads and parses the order file (a host path): TRUE with all three keys,
// a known method and a FILE that is a relative name without "..".
BOOLEAN U_INTFLASH_bParseIntflashInf(const char* pcPath, INTFLASH_INF_DATA* pData);
// The same for the order's bytes (at most INTFLASH_INF_BYTES are looked at).
BOOLEAN U_INTFLASH_bParseIntflashInfText(const char* pcText, size_t nSize, INTFLASH_INF_DATA* pData);
// Frees the texts of an order and clears it.
void U_INTFLASH_vFreeInf(INTFLASH_INF_DATA* pData);
// The value of key in one "key = value" line as a new heap text, or null.
char* U_INTFLASH_psParseIntflashInfLine(const char* pcLine, const char* pcKey);
// Whether the order acts for this signature file text (null: no file).
BOOLEAN U_INTFLASH_bOrderActs(const INTFLASH_INF_DATA* pData, const char* pcSignatureFile);
// Compares two folders recursively (sub-folders, sizes and contents of
// every file of folder 1): TRUE when all equal. The first difference sets
// the result text.
BOOLEAN U_INTFLASH_bCompareDirectory(const char* pcFolder1, const char* pcFolder2);
// Carries out an order (the card's root a host path) and sets the result
// text: TRUE for success.
BOOLEAN U_INTFLASH_bRunOrder(const INTFLASH_INF_DATA* pData, const char* pcCardRoot);
// The progress text ("Starting", ..., "DONE: %s" / "ERROR: %s") and the result text.
const char* U_INTFLASH_pcProgressText(void);
const char* U_INTFLASH_pcResultText(void);
// The service screen: view COLOR_TEST9_PRIORITY.
void U_INTFLASH_vDrawProgressScreen(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);

// How acting begins and ends: stopping the other tasks, and the reset or
// halt. Tests replace them (the end then returns); null: the real ones.
typedef struct {
  void (*pfnStopTasks)(void);
  void (*pfnEnd)(BOOLEAN bReset);
} U_INTFLASH_SERVICE;
void U_INTFLASH_vSetService(const U_INTFLASH_SERVICE* pService);
