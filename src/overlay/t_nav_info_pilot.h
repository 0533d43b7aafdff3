// The port at the chart cursor, its pilot-book page and its panoramic
// photo: the port-info menu asks what to offer, the chart-info task opens
// the page in the pilot-book browser or loads the photo into the cursor
// information window, which then shows it full screen (photo mode).
//
// Names from the card never leave the card's "marovia/charts/" folder: a
// page or photo path with "..", an absolute name or one that does not fit
// its 127-byte buffer is refused, and a photo larger than 8192 x 8192 or
// one the decoder refuses gives no photo.
#pragma once

#include "chartkit/ch2_search.h"
#include "chartkit/ch2_text.h"
#include "graphics/g_bitmap.h"
#include "nav/u_nav.h"

constexpr S32 NAV_INFO_PATH_SIZE = 127;
constexpr S32 NAV_INFO_PHOTO_MAX_SIDE = 8192;

BOOLEAN T_NAV_INFO_bGetPortAtCursor(const POINT* pptCursor, POINT* pptPort, int* pPortCode);
BOOLEAN T_NAV_INFO_bPortHasPilotBookEntry(const POINT* pptMM, char* pFilename, int nFilenameLength, char* pMarina,
                                          int nMarinaLength, int* pChartId);
BOOLEAN T_NAV_INFO_bSearchForPhoto(POINT* pptMM, MAPCONTEXT2* pMapContext, FEATURECONTEXT2* pFeatureContext,
                                   RESOURCECONTEXT2** pResourceContext, BOOLEAN bIsPortPos);
void T_NAV_INFO_vOpenPilotBook(const POINT* pptMM, const POSITION* ppos);
void T_NAV_INFO_vOpenPanoramicPhoto(const POINT* pptMM, const POSITION* ppos, BOOLEAN bIsPortPos);

// The page path "marovia/charts/pb<name>" of a pilot-book entry, every '\'
// turned into '/': FALSE (and nothing written) when the name is absolute,
// has a ".." part or does not fit nSize bytes.
BOOLEAN T_NAV_INFO_bPilotBookPath(const char* pcEntry, char* pcPath, size_t nSize);
// A photo folder from the card ('\' turned into '/') checked the same way
// (an empty folder is the charts folder itself).
BOOLEAN T_NAV_INFO_bPhotoFolder(const char* pcFolder, char* pcOut, size_t nSize);

// Decodes the photo file (a board path on a card) into the window's
// 800 x 600 bitmap when the window is open in photo mode: TRUE when shown.
BOOLEAN T_NAV_INFO_bLoadPhoto(const char* pcName);

// The photo part of the window state (mutex 12).
void T_NAV_INFO_vPhotoSetup(BOOLEAN bIsPhoto);
void T_NAV_INFO_vPhotoReset(void);
BOOLEAN T_NAV_INFO_bPhotoActive(void);
BOOLEAN T_NAV_INFO_bPhotoPresent(void);
const char* T_NAV_INFO_pcPhotoName(void);
// The framed photo full screen (caller holds mutex 12).
void T_NAV_INFO_vRenderPhoto(BITMAP* pBitmap);
const BITMAP* T_NAV_INFO_pPhotoBitmap(void);
