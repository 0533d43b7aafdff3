// Screen capture and snapshots, part of the view task: with "Screen
// Snapshot" ("SCSC") on, MARK (or the first soft key) freezes the picture on
// the screen and hands a copy to the card task, which writes it to a card;
// while frozen the picture is shown again every 500 ms with the alarm and
// card message layers over it, until the card task releases the bitmap.
#pragma once

#include "common/datadict.h"
#include "graphics/g_bitmap.h"
#include "kernel/l_gen.h"
#include "storage/t_mmc.h"
#include "ui/u_keyboard.h"

typedef enum : U32 { CAPTURE_OFF = 0, CAPTURE_CONFIRM = 1, CAPTURE_ON = 2 } CAPTURE_MODE;

// Takes a snapshot now, whatever "SCSC" says.
void T_VIEW_vScreenCapture(void);
// Called by the card task once it has saved a snapshot / closed a recording:
// a new capture becomes possible.
void T_VIEW_vSnapshotSaveComplete(void);
void T_VIEW_vRecordingSaveComplete(void);
// The kind of the last file saved (THUMBNAIL_NONE once taken by the review view).
THUMBNAIL_TYPE T_VIEW_eTakeLatestThumbNailType(void);
// Loads the snapshot image of the thumbnail file sName into *ppBitmap (a
// display buffer with a full-screen header is taken when *ppBitmap is null);
// FALSE when no display buffer is free. The card task signals sema when done.
BOOLEAN T_VIEW_bRequestSnapshotImage(BITMAP** ppBitmap, const char* sName, SEMA sema);
// Sends the card task a request to load the PNG pcName into pBitmap with the
// next request number.
void T_VIEW_vInitiateLoadBitmapFromMMC(BITMAP* pBitmap, const char* pcName, SEMA sema);
// The frame of the snapshot preview.
void T_VIEW_vDrawSnapshotPreviewBorder(BITMAP* pBitmap);

// ---- The view task's own steps ---------------------------------------------------

// Whether the screen is frozen (refresh requests are then ignored).
BOOLEAN T_VIEW_bScreenFrozen(void);
// CMD_ID_RUN_SYSTEM: creates "SCSC", registers its menu and adjusts the MARK key.
void T_VIEW_vCaptureRunSystem(void);
// A "SCSC" notice; FALSE for another item.
BOOLEAN T_VIEW_bCaptureNewData(FOURCHARID id, U32 u32Value);
// CMD_ID_RESET_POS: "SCSC" back to off.
void T_VIEW_vCapturePOSReset(void);
// MARK or the first soft key (key down).
void T_VIEW_vHandleCaptureKey(const MSG_KEY_CHANGE* pKey);
// Freezes (TRUE) or releases (FALSE, on SEMA_VIEW_RELEASE_BITMAP) the picture.
void T_VIEW_vToggleDisplayUpdateFreeze(BOOLEAN bFreeze);
// A drawer of its own (the 3D chart task) that must hold its picture still
// while the screen is taken: called with TRUE before the screen is read and
// with FALSE when the picture is released. Set once its task runs.
void T_VIEW_vSetCaptureFreezeHook(void (*pfnFreeze)(BOOLEAN bFreeze));
// A tick of the frozen-update timer: the frozen picture with the alarm and
// card message layers over it.
void T_VIEW_vHandleRefreshFrozenDisplay(void);
