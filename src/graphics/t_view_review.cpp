// The snapshot and recording review view.
#include "graphics/t_view_review.h"

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <string.h>

#include "common/menu_priority.h"
#include "common/ui_text.h"
#include "graphics/g_bmp.h"
#include "graphics/g_box.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_icons.h"
#include "graphics/g_pixel_access.h"
#include "graphics/g_string.h"
#include "graphics/t_view.h"
#include "graphics/t_view_capture.h"
#include "graphics/u_dialog.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_sema.h"
#include "storage/u_file.h"
#include "system/h_database.h"
#include "system/h_display.h"
#include "system/h_memory.h"
#include "system/u_client.h"
#include "ui/u_menu.h"

using namespace g_raster;

namespace {

// Browses the snapshots and recordings on the memory cards, drawing three thumbnails, one full
// image or the recording and playback screen according to a single state. Key events and queued
// menu actions move that state through T_VIEW_vSetSRViewState, which also writes the database
// items that go with recording and playback. The thumbnail draw does more than paint: it refills
// the slots after a card change or a delete and posts a pending delete. Loads and deletes go to
// the card task as messages, so their results appear at a later draw. T_VIEW_vReviewRunSystem has
// to run first to leave the initial state.
constexpr FOURCHARID FCID_SVCR = FCID("SVCR");
constexpr FOURCHARID FCID_CPSP = FCID("CPSP");
constexpr FOURCHARID FCID_CPSM = FCID("CPSM");
constexpr FOURCHARID FCID_CSRE = FCID("CSRE");
constexpr LAYER_ID PLAYBACK_VIEW = CHART_PLUS_SIDESCAN_VIEW_PRIORITY;  // 38
// Indices into gCOLOR_pcolColorTable, not colour values themselves.
constexpr U32 COLOR_BACKGROUND = 34, COLOR_FRAME = 36, COLOR_FRAME_INNER = 35, COLOR_PANEL = 32;
constexpr U32 COLOR_SCROLL_TRACK = 33, COLOR_USED = 36, COLOR_TEXT = 35;
constexpr S32 THUMB_X = 36;
// Lower edges of slots 0, 1 and 2. Since y grows upwards, the current thumbnail at 400 is the
// topmost.
constexpr S32 THUMB_Y[3] = {400, 200, 20};
constexpr PRIORITY CARD_MSG_PRIORITY = 3;

// One text per language. The array itself, not the text of the current language, is passed both
// when a menu item is registered and when it is unregistered, so both calls must use the same
// array.
const char* const Snapshot_and_Recording_View[NUM_LANGUAGES] = UI_TEXT(Snapshot_and_Recording_View);
const char* const No_Images_Found[NUM_LANGUAGES] = UI_TEXT(No_Images_Found);
const char* const Start_Recording[NUM_LANGUAGES] = UI_TEXT(Start_Recording);
const char* const Stop_Recording[NUM_LANGUAGES] = UI_TEXT(Stop_Recording);
const char* const Stop_Playback[NUM_LANGUAGES] = UI_TEXT(Stop_Playback);
const char* const Delete_Image[NUM_LANGUAGES] = UI_TEXT(Delete_Image);
const char* const Delete_Recording[NUM_LANGUAGES] = UI_TEXT(Delete_Recording);
const char* const Delete_All_Images[NUM_LANGUAGES] = UI_TEXT(Delete_All_Images);
const char* const Delete_All_Recordings[NUM_LANGUAGES] = UI_TEXT(Delete_All_Recordings);

// The express-menu actions run on the menu task's thread: each is handed to
// the view task as a key event without a key, the action in its user word.
enum REVIEW_ACTION : U32 {
  // Starts at 1, so a key event without a key whose user word is 0 matches no action and is
  // ignored by vHandleAction.
  ACTION_TOGGLE_RECORDING = 1,
  ACTION_STOP_PLAYBACK,
  ACTION_DELETE_CURRENT,
  ACTION_DELETE_ALL_IMAGES,
  ACTION_DELETE_ALL_RECORDINGS
};

// The pending delete of the next draw: the name sent to the card task.
char s_sDeleteRequest[THUMBNAIL_NAME_SIZE] = "";
// The entry shown once the current one is deleted.
char s_sAfterDelete[THUMBNAIL_NAME_SIZE] = "";
// Set by T_VIEW_vDeleteComplete and consumed by vAfterDelete in the next thumbnail draw; atomic so
// that setting and consuming may happen on different threads.
std::atomic<bool> s_bDeleteDone{false};
// What the express menu shows: the state and the current thumbnail's kind it was made for.
SR_VIEW_STATE s_eMenuState = SR_VIEW_INIT;
// Kept beside the state because the delete item depends on it: an image offers Delete_Image, a
// recording Delete_Recording.
THUMBNAIL_TYPE s_eMenuType = THUMBNAIL_NONE;

// The three slots, each with its own buffers; s_pSlot[0] is the current one.
THUMBNAIL_DATA_FILE s_snapshots[3];
SONAR_RECORD_THUMB_HEADER s_recordings[3];
// Each header stays tied to its own pair of buffers for the whole run; vClearSlot takes care to
// keep the two pointers.
THUMBNAIL_HEADER_TYPE s_slots[3] = {{FALSE, 0, 0, THUMBNAIL_NONE, "", &s_snapshots[0], &s_recordings[0]},
                                     {FALSE, 0, 0, THUMBNAIL_NONE, "", &s_snapshots[1], &s_recordings[1]},
                                     {FALSE, 0, 0, THUMBNAIL_NONE, "", &s_snapshots[2], &s_recordings[2]}};
// Scrolling permutes these pointers and leaves the headers where they are, so a header already
// handed to the card task as a load destination still belongs to the same entry after a rotation.
THUMBNAIL_HEADER_TYPE* s_pSlot[3] = {&s_slots[0], &s_slots[1], &s_slots[2]};
// List positions of the entries, parallel to s_pSlot and not to s_slots. 0 stands for an empty
// slot, which is how the scroll bar tells where the shown entries end.
U32 s_u32Position[3] = {0, 0, 0};

SR_VIEW_STATE s_eSRViewState = SR_VIEW_INIT;
// Makes the next thumbnail draw start again from the first entry. It is set at start, when a card
// item changes and when scrolling down past the last entry.
bool s_bInitialSearch = true;
// Whether the cursor keys are registered at present, so that vCheckCursorKeyRegistration neither
// registers nor unregisters them twice.
bool s_bCursorKeyHeld = false;
// The "CCST" value found when playback began, written back when playback ends.
S32 s_s32SavedState = STATE_NORMAL_RUN;
// The full image: a display buffer with a full-screen header, held while in SR_VIEW_FULLIMAGE.
BITMAP* s_pFileImage = nullptr;
// The file name of the recording played back ("/mnt/mmc0/R00001.SON").
char s_sPlaybackName[THUMBNAIL_NAME_SIZE] = "";

void vUpdateSnapshotMenu(void);
void vAfterDelete(void);
void vSendDelete(void);

// Empties a slot but saves the two buffer pointers around the memset; without that, the next load
// request would write through a null pointer.
void vClearSlot(THUMBNAIL_HEADER_TYPE* p) {
  THUMBNAIL_DATA_FILE* pSnap = p->snapshot;
  SONAR_RECORD_THUMB_HEADER* pRec = p->recording;
  memset(p, 0, sizeof *p);
  p->snapshot = pSnap;
  p->recording = pRec;
}

void vClearSlots(void) {
  for (int i = 0; i < 3; i++) {
    vClearSlot(s_pSlot[i]);
    s_u32Position[i] = 0;
  }
}

// Asks the card task for the slot's thumbnail.
void T_VIEW_vRequestThumbnailLoad(THUMBNAIL_HEADER_TYPE* p) {
  if (p->eType == THUMBNAIL_NONE) return;
  // The results of an earlier load are reset before the new request, because the header is reused
  // and is drawn before the answer arrives.
  p->bWrongSizeThumbnail = FALSE;
  // A card size of 0 marks the sizes as not known yet: T_VIEW_vDrawProgressBar then draws an empty
  // frame and avoids dividing by zero.
  p->u32CardSizeKB = p->u32CardAvailableKB = 0;
  CMD_ID cmd = CMD_ID_LOAD_THUMBNAIL;
  if (p->eType == THUMBNAIL_RECORDING_TYPE) {
    p->recording->bWaypointValid = FALSE;
    p->recording->u32NumberOfPings = 0;
    memset(p->recording->RecordingStartWaypoint.sName, 0, sizeof p->recording->RecordingStartWaypoint.sName);
    cmd = CMD_ID_LOAD_RECORDING;
  } else {
    p->snapshot->Header.WaypointValid = FALSE;
    // Paints the reused buffer in the background colour, so the picture of the previous entry does
    // not appear under the new name while the load is pending.
    for (U16& px : p->snapshot->ImageData) px = gCOLOR_pcolColorTable[COLOR_BACKGROUND];
  }
  MBOX mbox = 0;
  // Without the card task's mailbox the slot keeps its type and name and is drawn with the blank
  // contents set above.
  if (!U_CLIENT_bFetchMailbox(FCID("TMMC"), &mbox)) return;
  auto* pMsg = U_CLIENT_pNewMessage<MSG_LOAD_THUMBNAIL>(cmd);
  const size_t n = strlen(p->sName) + 1;
  // The message gets its own heap copy of the name, since the slot may be cleared and given
  // another entry before the message is read.
  pMsg->pFilename = static_cast<char*>(H_MEMORY_pvMalloc(n));
  memcpy(pMsg->pFilename, p->sName, n);
  pMsg->pThumbnailDestination = p;
  if (!U_CLIENT_bPost(mbox, pMsg, CARD_MSG_PRIORITY)) H_MEMORY_vFree(pMsg->pFilename);
}

// Puts one entry into a slot and starts its load. With THUMBNAIL_NONE the slot simply stays empty
// at position 0, so callers can pass on the result of a search unchecked.
void vSetSlot(int i, THUMBNAIL_TYPE eType, const char* pcName, U32 u32Position) {
  vClearSlot(s_pSlot[i]);
  s_u32Position[i] = 0;
  if (eType == THUMBNAIL_NONE) return;
  s_pSlot[i]->eType = eType;
  snprintf(s_pSlot[i]->sName, THUMBNAIL_NAME_SIZE, "%s", pcName);
  s_u32Position[i] = u32Position;
  T_VIEW_vRequestThumbnailLoad(s_pSlot[i]);
}

// Fills slot i and the ones after it with the entries that follow slot i - 1.
void vFillFrom(int i) {
  // i must be at least 1, because each slot is found from the name in the one before it. Once the
  // list ends, the empty type carries on into the remaining slots.
  for (; i < 3; i++) {
    char name[THUMBNAIL_NAME_SIZE] = "";
    U32 pos = 0;
    THUMBNAIL_TYPE e = s_pSlot[i - 1]->eType == THUMBNAIL_NONE
                           ? THUMBNAIL_NONE
                           : T_MMC_eFindNextThumbNail(s_pSlot[i - 1]->sName, name, &pos);
    vSetSlot(i, e, name, pos);
  }
}

// T_VIEW_vLoadImageThumbnails: the current slot and the two after it.
void vLoadThumbnails(THUMBNAIL_TYPE eType, const char* pcName, U32 u32Position) {
  // All slots are emptied first; the two followers are then searched from the name just stored in
  // slot 0.
  vClearSlots();
  vSetSlot(0, eType, pcName, u32Position);
  vFillFrom(1);
}

// Moves the entries one slot along and recycles the header that drops out. Going up, slot 2's
// header becomes slot 0; going down, slot 0's becomes slot 2. The recycled slot still holds its
// old entry and position, so the caller must refill it at once, with vSetSlot(0) or vFillFrom(2).
void vRotate(bool bUp) {
  if (bUp) {
    THUMBNAIL_HEADER_TYPE* pFree = s_pSlot[2];
    s_pSlot[2] = s_pSlot[1];
    s_pSlot[1] = s_pSlot[0];
    s_pSlot[0] = pFree;
    s_u32Position[2] = s_u32Position[1];
    s_u32Position[1] = s_u32Position[0];
  } else {
    THUMBNAIL_HEADER_TYPE* pFree = s_pSlot[0];
    s_pSlot[0] = s_pSlot[1];
    s_pSlot[1] = s_pSlot[2];
    s_pSlot[2] = pFree;
    s_u32Position[0] = s_u32Position[1];
    s_u32Position[1] = s_u32Position[2];
  }
}

// Releases the pixel buffer before the header, since the buffer is reached through the header. The
// pointer is then nulled, which makes a second call harmless and lets the full-image draw fall
// back to the plain background.
void vFreeFullImage(void) {
  if (s_pFileImage == nullptr) return;
  H_DISPLAY_vFreeDisplayBuffer(s_pFileImage->pBuffer);
  G_BUFFERS_vFreeFullScreenBitmapHeader(s_pFileImage);
  s_pFileImage = nullptr;
}

// Brings the key registration in line with the current view: held while the review view is shown,
// given up otherwise. If registering fails the flag stays false, and the next view change tries
// again.
void vCheckCursorKeyRegistration(void) {
  const bool bWant = U_VIEW_eCurrentView() == CAPTURE_REVIEW_VIEW_PRIORITY;
  if (bWant && !s_bCursorKeyHeld) {
    s_bCursorKeyHeld =
        U_KEYBOARD_bRegisterKeys(M_VIEW, KEY_MASK_CURSOR, KEY_DOWN, TRUE, FALSE, CURSOR_4, REGISTER_VIEW) != FALSE;
  } else if (!bWant && s_bCursorKeyHeld) {
    U_KEYBOARD_bUnregisterKeys(M_VIEW, KEY_MASK_CURSOR);
    s_bCursorKeyHeld = false;
  }
}

// ---- Drawing --------------------------------------------------------------------------------

void T_VIEW_vDrawSnapshotRecordingBackground(BITMAP* pBitmap, U8 u8Mode) {
  // Bit 0 of the mode fills the background and bit 1 draws the border. The full-image view needs
  // them apart, so that the border goes on top of the picture.
  if (u8Mode & 1) G_BMP_vSet(pBitmap, gCOLOR_pcolColorTable[COLOR_BACKGROUND]);
  if (u8Mode & 2) T_VIEW_vDrawSnapshotPreviewBorder(pBitmap);
}

void vDrawCentredBlock(BITMAP* pBitmap, LANG_TEXT pText, S32 y, JUSTIFICATION eBox) {
  const char* pcText = pText[nCurrentLanguage()];
  // The panel is 10 pixels wider than the text. What y refers to depends on eBox: the middle of
  // the block for the "no images" text, its top for the title.
  const U32 u32Width = G_STRING_u32GetWidth(std_16x17_font_def_ptr, pcText) + 10;
  POINT anchor = {(pBitmap->pixels_wide - (S32)u32Width) / 2, y};
  U_DIALOG_u32DrawMessageBlock(pBitmap, pcText, std_16x17_font_def_ptr, 0, JUSTIFICATION_CENTER, eBox, &anchor,
                               u32Width, gCOLOR_pcolColorTable[COLOR_PANEL], gCOLOR_pcolColorTable[COLOR_TEXT]);
}

void T_VIEW_vDrawThumbnailImage(BITMAP* pBitmap, const THUMBNAIL_DATA_FILE* pThumb, S32 x0, S32 y0) {
  U16* pPixels = pu16Pixels(pBitmap);
  for (U32 row = 0; row < THUMBNAIL_HEIGHT; row++) {
    // The thumbnail's first row is the bottom of the screen.
    const PIXEL y = y0 + (PIXEL)row;
    for (U32 col = 0; col < THUMBNAIL_WIDTH; col++) {
      const PIXEL x = x0 + (PIXEL)col;
      // Each pixel is tested against both the clip area and the buffer, so a thumbnail that is
      // partly outside is cut off and does not write past the bitmap.
      if (bInClip(pBitmap, x, y) && bInBuffer(pBitmap, x, y))
        pPixels[nIndex(pBitmap, x, y)] = pThumb->ImageData[row * THUMBNAIL_WIDTH + col];
    }
  }
}

void vPutIconCentred(BITMAP* pBitmap, const ICON* pIcon, S32 cx, S32 cy) {
  // The sizes are cast to S32 before the subtraction, so an icon wider than twice cx gives a
  // negative corner and not a huge unsigned one.
  POINT at = {cx - (S32)G_ICON_u32GetWidth(pIcon) / 2, cy - (S32)G_ICON_u32GetHeight(pIcon) / 2};
  G_ICON_vPut(pBitmap, pIcon, &at);
}

void T_VIEW_vDrawThumbNail(BITMAP* pBitmap, const THUMBNAIL_HEADER_TYPE* p, S32 y) {
  // The frame lies one pixel outside the picture on all sides, hence the offset of -1 and the size
  // of +2, and is not overwritten by it.
  POINT outline = {THUMB_X - 1, y - 1};
  G_BOX_vDraw(pBitmap, gCOLOR_pcolColorTable[COLOR_FRAME], &outline, THUMBNAIL_WIDTH + 2, THUMBNAIL_HEIGHT + 2);
  const S32 cx = THUMB_X + (S32)THUMBNAIL_WIDTH / 2, cy = y + (S32)THUMBNAIL_HEIGHT / 2;
  if (p->eType == THUMBNAIL_RECORDING_TYPE)
    vPutIconCentred(pBitmap, &recording_thumbnail_icon, cx, cy);
  else if (p->bWrongSizeThumbnail)
    vPutIconCentred(pBitmap, &improper_screen_icon, cx, cy);
  else
    T_VIEW_vDrawThumbnailImage(pBitmap, p->snapshot, THUMB_X, y);
}

// Draws a thumb whose length is the share of the list that three slots cover, and whose offset
// from the top follows the lowest shown entry. With 12 entries the length is 554 * 3 / 12 = 138;
// with entry 12 lowest the offset is 554 * 9 / 12 = 415, which ends at 553 of 554. Below 3 entries
// the thumb fills the track.
void T_VIEW_vDrawScrollBar(BITMAP* pBitmap) {
  POINT track = {7, 23};
  G_BOX_vDrawFilled(pBitmap, gCOLOR_pcolColorTable[COLOR_SCROLL_TRACK], &track, 19, 554);
  const U32 u32Count = T_MMC_u32ThumbNailsInList();
  U32 u32Length = 554, u32Top = 0;
  if (u32Count >= 3) {
    u32Length = 554 * 3 / u32Count;
    // Takes the last occupied slot. Near the end of the list slots 1 and 2 may be empty, and the
    // thumb then rests at the bottom while the current entry still moves on.
    U32 u32Bottom = s_u32Position[2] != 0 ? s_u32Position[2] : (s_u32Position[1] != 0 ? s_u32Position[1] : s_u32Position[0]);
    u32Top = u32Bottom > 3 ? 554 * (u32Bottom - 3) / u32Count : 0;
    if (u32Top + u32Length > 554) u32Top = 554 - u32Length;
  }
  // The offset is counted from the top but y grows upwards, so it is turned round here: offset 0
  // with length 138 gives y = 23 + 554 - 138 = 439.
  POINT thumb = {8, 23 + 554 - (S32)(u32Top + u32Length)};
  G_BOX_vDrawFilled(pBitmap, gCOLOR_pcolColorTable[COLOR_FRAME], &thumb, 17, u32Length);
}

// The card size texts: "%.1fGB", "%.0fMB" or "%.1fMB".
void vSizeText(char* pc, size_t n, U32 u32KB) {
  // Limits in KB: 1048576 is 1 GB and 102400 is 100 MB. So 1572864 gives "1.5GB", 204800 gives
  // "200MB" and 51200 gives "50.0MB".
  if (u32KB >= 1048576)
    snprintf(pc, n, "%.1fGB", u32KB / 1048576.0);
  else if (u32KB >= 102400)
    snprintf(pc, n, "%.0fMB", u32KB / 1024.0);
  else
    snprintf(pc, n, "%.1fMB", u32KB / 1024.0);
}

void T_VIEW_vDrawProgressBar(BITMAP* pBitmap, const THUMBNAIL_HEADER_TYPE* p) {
  POINT panel = {310, 13};
  G_BOX_vDrawRoundedFilled(pBitmap, gCOLOR_pcolColorTable[COLOR_PANEL], &panel, 478, 202, 3);
  POINT bar = {348, 69};
  G_BOX_vDraw(pBitmap, gCOLOR_pcolColorTable[COLOR_TEXT], &bar, 400, 22);
  if (p->eType == THUMBNAIL_IMAGE_TYPE && p->u32CardSizeKB != 0) {
    const float fFree = (float)p->u32CardAvailableKB / (float)p->u32CardSizeKB;
    // The used part is drawn from the right end of the 400-pixel bar. With a quarter of the card
    // free, s32From is 100 and the fill covers the remaining 300 pixels from x = 448; a completely
    // free card draws no fill.
    const S32 s32From = (S32)(fFree * 400.0f);
    if (s32From < 400) {
      POINT used = {348 + s32From, 70};
      G_BOX_vDrawFilled(pBitmap, gCOLOR_pcolColorTable[COLOR_USED], &used, (U32)(400 - s32From), 20);
    }
    char text[24];
    vSizeText(text, sizeof text, p->u32CardSizeKB);
    // Subtracting the text width aligns the size with the right end of the bar at x = 748.
    POINT at = {348 + 400 - (S32)G_STRING_u32GetWidth(std_11x14_font_def_ptr, text), 100};
    G_STRING_vPut(pBitmap, gCOLOR_pcolColorTable[COLOR_TEXT], &at, std_11x14_font_def_ptr, text);
  }
}

// The information grid: the current file's name.
void T_VIEW_vDrawImageInfoBox(BITMAP* pBitmap, const THUMBNAIL_HEADER_TYPE* p) {
  // Shows the part after the last slash, or the whole name if it has none.
  const char* pcFile = strrchr(p->sName, '/');
  pcFile = pcFile != nullptr ? pcFile + 1 : p->sName;
  POINT at = {312, 520};
  G_STRING_vPut(pBitmap, gCOLOR_pcolColorTable[COLOR_TEXT], &at, std_16x17_font_def_ptr, pcFile);
}

void T_VIEW_vDrawScreenCaptureThumbnailLayer(BITMAP* pBitmap) {
  T_VIEW_vDrawSnapshotRecordingBackground(pBitmap, 3);
  // Comes before the searches below, so that a finished delete reloads the slots first; a newest
  // entry reported by T_VIEW_eTakeLatestThumbNailType then still takes precedence over the
  // neighbour chosen for the delete.
  vAfterDelete();
  const THUMBNAIL_TYPE eLatest = T_VIEW_eTakeLatestThumbNailType();
  char name[THUMBNAIL_NAME_SIZE] = "";
  U32 pos = 0;
  if (eLatest != THUMBNAIL_NONE && T_MMC_eFindLatestThumbnail(name, eLatest, &pos) != THUMBNAIL_NONE) {
    vLoadThumbnails(eLatest, name, pos);
    s_bInitialSearch = false;
  } else if (s_bInitialSearch || (s_pSlot[0]->eType != THUMBNAIL_NONE && T_MMC_u32ThumbNailsInList() == 0)) {
    // Reached when a restart was asked for, or when a slot is still filled although the list has
    // become empty. In the second case the search finds nothing and vLoadThumbnails clears the
    // slots.
    const THUMBNAIL_TYPE e = T_MMC_eFindFirstThumbNail(name, &pos);
    vLoadThumbnails(e, name, pos);
    // Cleared even if nothing was found, so that later draws do not repeat the search or jump back
    // to the first entry.
    s_bInitialSearch = false;
  }
  if (s_pSlot[0]->eType == THUMBNAIL_NONE) {
    // With no current entry there is nothing to delete, so a pending request is dropped here and
    // cannot be sent by a later draw.
    s_sDeleteRequest[0] = '\0';
    vUpdateSnapshotMenu();
    vDrawCentredBlock(pBitmap, No_Images_Found, pBitmap->pixels_high / 2, JUSTIFICATION_CENTER);
    vDrawCentredBlock(pBitmap, Snapshot_and_Recording_View, pBitmap->pixels_high - 12, JUSTIFICATION_TOP);
    return;
  }
  for (int i = 0; i < 3; i++)
    if (s_pSlot[i]->eType != THUMBNAIL_NONE) T_VIEW_vDrawThumbNail(pBitmap, s_pSlot[i], THUMB_Y[i]);
  const ICON* pRight = s_pSlot[0]->eType == THUMBNAIL_IMAGE_TYPE ? &Zoom_in_icon : &start_playback_icon;
  vPutIconCentred(pBitmap, pRight, THUMB_X + (S32)THUMBNAIL_WIDTH + 30, THUMB_Y[0] + (S32)THUMBNAIL_HEIGHT / 2);
  T_VIEW_vDrawImageInfoBox(pBitmap, s_pSlot[0]);
  T_VIEW_vDrawProgressBar(pBitmap, s_pSlot[0]);
  T_VIEW_vDrawScrollBar(pBitmap);
  // The request goes out after the slots are drawn. They keep showing the old entries until
  // T_VIEW_vDeleteComplete reports back and vAfterDelete reloads them.
  vSendDelete();
  vUpdateSnapshotMenu();
}

void T_VIEW_vDrawBitmapFullReview(BITMAP* pBitmap) {
  // Without a loaded image, or if the current entry is not an image, the screen shows the plain
  // background.
  if (s_pFileImage != nullptr && s_pSlot[0]->eType == THUMBNAIL_IMAGE_TYPE)
    G_BMP_vCopyRegion(s_pFileImage, pBitmap, 0, 0, (U32)pBitmap->pixels_wide);
  else
    T_VIEW_vDrawSnapshotRecordingBackground(pBitmap, 1);
  T_VIEW_vDrawSnapshotRecordingBackground(pBitmap, 2);
  vPutIconCentred(pBitmap, &Zoom_out_icon, 40, pBitmap->pixels_high / 2);
}

void T_VIEW_vDrawRecordingView(BITMAP* pBitmap) {
  T_VIEW_vDrawSnapshotRecordingBackground(pBitmap, 3);
  vPutIconCentred(pBitmap, &recording_thumbnail_icon, THUMB_X + (S32)THUMBNAIL_WIDTH / 2,
                  THUMB_Y[0] + (S32)THUMBNAIL_HEIGHT / 2);
  T_VIEW_vDrawImageInfoBox(pBitmap, s_pSlot[0]);
  T_VIEW_vDrawProgressBar(pBitmap, s_pSlot[0]);
}

// ---- Keys ---------------------------------------------------------------------------------------

// Full-image browsing: the image before / after the current one, wrapping.
void vStepFullImage(bool bUp) {
  char name[THUMBNAIL_NAME_SIZE] = "";
  U32 pos = 0;
  THUMBNAIL_TYPE e = bUp ? T_MMC_eFindPreviousThumbNailImage(s_pSlot[0]->sName, name, &pos)
                         : T_MMC_eFindNextThumbNailImage(s_pSlot[0]->sName, name, &pos);
  // No neighbour in that direction means the end of the list, so the search goes on from the other
  // end; recordings are skipped by the image-only searches.
  if (e == THUMBNAIL_NONE)
    e = bUp ? T_MMC_eFindLastThumbNailImage(name, &pos) : T_MMC_eFindFirstThumbNailImage(name, &pos);
  if (e == THUMBNAIL_NONE) return;
  // The thumbnails follow the full image, so that going back with the left key shows this same
  // image as the current one.
  vLoadThumbnails(e, name, pos);
  T_VIEW_bRequestSnapshotImage(&s_pFileImage, name, 0);
}

// Shows the entry before the current one. The two entries that stay visible are only rotated and
// just the new slot 0 is loaded. At the first entry it wraps to the last, which then stands alone
// because nothing follows it. The result chooses the good or bad key click.
bool bKeyUp(void) {
  if (s_eSRViewState == SR_VIEW_FULLIMAGE) {
    vStepFullImage(true);
    return true;
  }
  if (s_eSRViewState != SR_VIEW_THUMBNAILS || s_pSlot[0]->eType == THUMBNAIL_NONE) return false;
  char name[THUMBNAIL_NAME_SIZE] = "";
  U32 pos = 0;
  const THUMBNAIL_TYPE e = T_MMC_eFindPreviousThumbNail(s_pSlot[0]->sName, name, &pos);
  if (e != THUMBNAIL_NONE) {
    vRotate(true);
    vSetSlot(0, e, name, pos);
    return true;
  }
  const THUMBNAIL_TYPE eLast = T_MMC_eFindLastThumbNail(name, &pos);
  if (eLast == THUMBNAIL_NONE) return false;
  vLoadThumbnails(eLast, name, pos);
  return true;
}

bool bKeyDown(void) {
  if (s_eSRViewState == SR_VIEW_FULLIMAGE) {
    vStepFullImage(false);
    return true;
  }
  if (s_eSRViewState != SR_VIEW_THUMBNAILS || s_pSlot[0]->eType == THUMBNAIL_NONE) return false;
  // A filled slot 1 means there is a next entry. With B, C and D shown and D the last, the
  // rotation gives C and D, and vFillFrom(2) leaves slot 2 empty.
  if (s_pSlot[1]->eType != THUMBNAIL_NONE) {
    vRotate(false);
    vFillFrom(2);
    return true;
  }
  // At the last one: start again from the first.
  s_bInitialSearch = true;
  // The first entry is not searched here: with the flag set, the redraw signalled by
  // T_VIEW_vHandleReviewKey does it.
  vClearSlots();
  return true;
}

bool bKeyRight(void) {
  if (s_eSRViewState == SR_VIEW_PLAYBACK) return T_VIEW_bUpdatePlaybackMode(CURSOR_EAST) != FALSE;
  if (s_eSRViewState != SR_VIEW_THUMBNAILS) return false;
  THUMBNAIL_HEADER_TYPE* p = s_pSlot[0];
  if (p->eType == THUMBNAIL_IMAGE_TYPE && !p->bWrongSizeThumbnail) {
    // The image is requested before the state changes, so a refused request leaves the thumbnails
    // in place and gives the bad key click.
    if (!T_VIEW_bRequestSnapshotImage(&s_pFileImage, p->sName, 0)) return false;
    T_VIEW_vSetSRViewState(SR_VIEW_FULLIMAGE);
    return true;
  }
  if (p->eType == THUMBNAIL_RECORDING_TYPE) {
    // Eight bytes longer than a thumbnail name, to leave room for the new extension; the copy
    // itself is still limited to THUMBNAIL_NAME_SIZE.
    char name[THUMBNAIL_NAME_SIZE + 8];
    snprintf(name, THUMBNAIL_NAME_SIZE, "%s", p->sName);
    if (char* pcDot = strrchr(name, '.')) *pcDot = '\0';
    // The reader opens a recording by its header file, the per-beam files
    // sit in the folder of the same name beside it.
    U_FILE_vAddExtension(name, "DAT");
    if (!T_MMC_bOpenPlaybackFile(TRUE, name)) return false;
    // Must be stored before the state changes, because T_VIEW_vSetSRViewState logs it. While
    // playback runs it also tells which card slot the recording comes from.
    snprintf(s_sPlaybackName, sizeof s_sPlaybackName, "%.49s", name);
    T_VIEW_vSetSRViewState(SR_VIEW_PLAYBACK);
    return true;
  }
  return false;
}

bool bKeyLeft(void) {
  if (s_eSRViewState == SR_VIEW_PLAYBACK) return T_VIEW_bUpdatePlaybackMode(CURSOR_WEST) != FALSE;
  // Left in the thumbnails state has nowhere to go back to and gives the bad key click.
  if (s_eSRViewState != SR_VIEW_FULLIMAGE) return false;
  T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
  return true;
}

// The card slot digit of a card name ("/mnt/mmc1/..." is slot 1), -1 for none.
int nSlotOfName(const char* pcName) {
  const char* pc = strstr(pcName, "mmc");
  // pc[3] is at worst the terminating zero, so a name ending in "mmc" is read within its bounds.
  // Another digit also gives -1, which equals neither slot.
  return pc != nullptr && (pc[3] == '0' || pc[3] == '1') ? pc[3] - '0' : -1;
}

void vPostAction(REVIEW_ACTION eAction) {
  MBOX mbox = 0;
  // If the view task's mailbox cannot be found, the action is dropped without a key click.
  if (!U_CLIENT_bFetchMailbox(FCID("TVUE"), &mbox)) return;
  auto* pMsg = U_CLIENT_pNewMessage<MSG_KEY_CHANGE>(CMD_ID_KEY_CHANGE);
  // Key 0 is what T_VIEW_vHandleReviewKey tests first to tell an action from a real key; the state
  // and cursor values are not looked at for an action.
  pMsg->key = 0;
  pMsg->state = KEY_DOWN;
  pMsg->cursor = CURSOR_ILLEGAL;
  pMsg->flag = eAction;
  U_CLIENT_bPost(mbox, pMsg, CARD_MSG_PRIORITY);
}

void vMenuToggleRecording(void) { vPostAction(ACTION_TOGGLE_RECORDING); }
void vMenuStopPlayback(void) { vPostAction(ACTION_STOP_PLAYBACK); }
void vMenuDeleteCurrent(void) { vPostAction(ACTION_DELETE_CURRENT); }
void vMenuDeleteAllImages(void) { vPostAction(ACTION_DELETE_ALL_IMAGES); }
void vMenuDeleteAllRecordings(void) { vPostAction(ACTION_DELETE_ALL_RECORDINGS); }

// Must be given the state the menu was built for, since the items are registered under different
// views. Both delete items are taken out although at most one of them was registered, so the entry
// type need not be known.
void vUnregisterMenu(SR_VIEW_STATE eState) {
  if (eState == SR_VIEW_THUMBNAILS || eState == SR_VIEW_FULLIMAGE) {
    for (LANG_TEXT p : {Start_Recording, Delete_Image, Delete_Recording, Delete_All_Images, Delete_All_Recordings})
      U_MENU_bUnregisterHotMenuItem(p, CAPTURE_REVIEW_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  } else if (eState == SR_VIEW_RECORDING) {
    U_MENU_bUnregisterHotMenuItem(Stop_Recording, USED_BY_ALL, SPLIT_FULL_WINDOW);
  } else if (eState == SR_VIEW_PLAYBACK) {
    U_MENU_bUnregisterHotMenuItem(Stop_Playback, USED_BY_ALL, SPLIT_FULL_WINDOW);
  }
}

// The express menu of the state (T_VIEW_vUpdateSnapshotMenu).
void vUpdateSnapshotMenu(void) {
  // This runs at every thumbnail draw and state change; the early return keeps the menu from being
  // rebuilt while neither the state nor the kind of the current entry has changed.
  if (s_eSRViewState == s_eMenuState && s_pSlot[0]->eType == s_eMenuType) return;
  // The old items go first, while s_eMenuState still names the state they were registered for.
  vUnregisterMenu(s_eMenuState);
  s_eMenuState = s_eSRViewState;
  s_eMenuType = s_pSlot[0]->eType;
  const LAYER_ID view = CAPTURE_REVIEW_VIEW_PRIORITY;
  if (s_eSRViewState == SR_VIEW_THUMBNAILS || s_eSRViewState == SR_VIEW_FULLIMAGE) {
    U_MENU_bRegisterHotActionMenu(Start_Recording, &xpress_start_rec_icon, MENU_START_RECORDING,
                                  vMenuToggleRecording, FALSE, M_BASIC, view, SPLIT_FULL_WINDOW);
    if (s_eMenuType == THUMBNAIL_IMAGE_TYPE)
      U_MENU_bRegisterHotActionMenu(Delete_Image, nullptr, MENU_DELETE_IMAGE, vMenuDeleteCurrent, TRUE, M_BASIC,
                                    view, SPLIT_FULL_WINDOW);
    else if (s_eMenuType == THUMBNAIL_RECORDING_TYPE)
      U_MENU_bRegisterHotActionMenu(Delete_Recording, nullptr, MENU_DELETE_RECORDING, vMenuDeleteCurrent, TRUE,
                                    M_BASIC, view, SPLIT_FULL_WINDOW);
    U_MENU_bRegisterHotActionMenu(Delete_All_Images, nullptr, MENU_DELETE_ALL_IMAGES, vMenuDeleteAllImages, TRUE,
                                  M_BASIC, view, SPLIT_FULL_WINDOW);
    U_MENU_bRegisterHotActionMenu(Delete_All_Recordings, nullptr, MENU_DELETE_ALL_RECORDINGS,
                                  vMenuDeleteAllRecordings, TRUE, M_BASIC, view, SPLIT_FULL_WINDOW);
  } else if (s_eSRViewState == SR_VIEW_RECORDING) {
    // Registered for all views, unlike the thumbnail items, because a change of view does not end
    // a recording.
    U_MENU_bRegisterHotActionMenu(Stop_Recording, nullptr, MENU_STOP_RECORDING, vMenuToggleRecording, FALSE,
                                  M_BASIC, USED_BY_ALL, SPLIT_FULL_WINDOW);
  } else if (s_eSRViewState == SR_VIEW_PLAYBACK) {
    // Also for all views: playback switches to PLAYBACK_VIEW, where an item bound to the review
    // view would not belong to the shown view.
    U_MENU_bRegisterHotActionMenu(Stop_Playback, nullptr, MENU_STOP_PLAYBACK, vMenuStopPlayback, FALSE, M_BASIC,
                                  USED_BY_ALL, SPLIT_FULL_WINDOW);
  }
}

// A delete action: only with a current thumbnail in the thumbnails or full-image state.
bool bRequestDelete(REVIEW_ACTION eAction) {
  if ((s_eSRViewState != SR_VIEW_THUMBNAILS && s_eSRViewState != SR_VIEW_FULLIMAGE) ||
      s_pSlot[0]->eType == THUMBNAIL_NONE)
    return false;
  if (eAction == ACTION_DELETE_CURRENT) {
    snprintf(s_sDeleteRequest, sizeof s_sDeleteRequest, "%s", s_pSlot[0]->sName);
    char previous[THUMBNAIL_NAME_SIZE] = "";
    U32 pos = 0;
    // The entry to show next is chosen now, while the current one can still be found in the list.
    // With A, B and C, deleting B leads to C and deleting C leads to B; if A is the sole entry the
    // name stays empty and the search starts from the first.
    if (s_pSlot[1]->eType != THUMBNAIL_NONE)
      snprintf(s_sAfterDelete, sizeof s_sAfterDelete, "%s", s_pSlot[1]->sName);
    else if (T_MMC_eFindPreviousThumbNail(s_pSlot[0]->sName, previous, &pos) != THUMBNAIL_NONE)
      snprintf(s_sAfterDelete, sizeof s_sAfterDelete, "%s", previous);
    else
      s_sAfterDelete[0] = '\0';
  } else {
    // Deleting a whole group uses the same message, with one of these fixed phrases in place of a
    // file name.
    snprintf(s_sDeleteRequest, sizeof s_sDeleteRequest, "%s",
             eAction == ACTION_DELETE_ALL_IMAGES ? "all images" : "all recordings");
    s_sAfterDelete[0] = '\0';
  }
  // The pending delete is sent by the thumbnail draw alone, so the full image has to be left or
  // the request would go on waiting.
  if (s_eSRViewState == SR_VIEW_FULLIMAGE) T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
  return true;
}

// Sends the pending delete to the card task (T_VIEW_vDeleteImagesFromMMC).
void vSendDelete(void) {
  if (s_sDeleteRequest[0] == '\0') return;
  MBOX mbox = 0;
  if (U_CLIENT_bFetchMailbox(FCID("TMMC"), &mbox)) {
    auto* pMsg = U_CLIENT_pNewMessage<MSG_DELETE_IMAGE>(CMD_ID_DELETE_IMAGE);
    snprintf(pMsg->FileName, sizeof pMsg->FileName, "%s", s_sDeleteRequest);
    U_CLIENT_bPost(mbox, pMsg, CARD_MSG_PRIORITY);
  }
  // Cleared even when the mailbox was not found, so that a failed request is not tried again at
  // each draw.
  s_sDeleteRequest[0] = '\0';
}

// After a delete the slots start again from the entry chosen beforehand.
void vAfterDelete(void) {
  // Reads and clears the flag in one step, so a completion that arrives just afterwards is kept
  // for the next draw.
  if (!s_bDeleteDone.exchange(false)) return;
  char name[THUMBNAIL_NAME_SIZE] = "";
  U32 pos = 0;
  THUMBNAIL_TYPE e = THUMBNAIL_NONE;
  if (s_sAfterDelete[0] != '\0') {
    // Its position: found again through its neighbour search from the first.
    e = T_MMC_eFindFirstThumbNail(name, &pos);
    while (e != THUMBNAIL_NONE && strcmp(name, s_sAfterDelete) != 0) {
      char next[THUMBNAIL_NAME_SIZE];
      e = T_MMC_eFindNextThumbNail(name, next, &pos);
      memcpy(name, next, sizeof name);
    }
  }
  // Falls back to the first entry when no successor was chosen or it is no longer in the list. If
  // the list is empty too, the slots are cleared.
  if (e == THUMBNAIL_NONE) e = T_MMC_eFindFirstThumbNail(name, &pos);
  vLoadThumbnails(e, name, pos);
  s_sAfterDelete[0] = '\0';
}

void vHandleAction(U32 u32Action) {
  bool bOk = true;
  switch (u32Action) {
    case ACTION_TOGGLE_RECORDING:
      // Returns early because the key click, where there is one, is given by the called function;
      // the same holds for stopping playback.
      T_VIEW_vToggleRecordingState();
      return;
    case ACTION_STOP_PLAYBACK:
      T_VIEW_vStopPlayback();
      return;
    case ACTION_DELETE_CURRENT:
    case ACTION_DELETE_ALL_IMAGES:
    case ACTION_DELETE_ALL_RECORDINGS:
      bOk = bRequestDelete((REVIEW_ACTION)u32Action);
      break;
    default:
      return;
  }
  L_SEMA_Signal(bOk ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
  // The redraw is what carries a delete out: it calls vSendDelete.
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

}  // namespace

// ---- State -------------------------------------------------------------------------------------

SR_VIEW_STATE T_VIEW_eSRViewState(void) { return s_eSRViewState; }

// The one place where a running state is changed. It first undoes what the old state had set up,
// then sets up the new one, and rebuilds the menu last, since the menu depends on the stored
// state. Asking for the current state does nothing, so callers need not check.
void T_VIEW_vSetSRViewState(SR_VIEW_STATE eNew) {
  const SR_VIEW_STATE eOld = s_eSRViewState;
  if (eNew == eOld) return;
  if (eOld == SR_VIEW_RECORDING) {
    BOOLEAN bRecording = FALSE;
    // Recording may already have been switched off elsewhere; "CSRE" is written only if it is
    // still on.
    if (H_DATABASE_bFetchBoolean(FCID_CSRE, &bRecording, nullptr, nullptr) && bRecording)
      H_DATABASE_bUpdateValueBoolean(FCID_CSRE, FALSE, P_NORMAL);
  }
  if (eOld == SR_VIEW_PLAYBACK) {
    T_MMC_bOpenPlaybackFile(FALSE, nullptr);
    s_sPlaybackName[0] = '\0';
    H_DATABASE_bUpdateValueS32(FCID("CCST"), s_s32SavedState, P_NORMAL);
    // Brings the review view back, whatever view was shown when playback ended.
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), CAPTURE_REVIEW_VIEW_PRIORITY, P_NORMAL);
  }
  if (eOld == SR_VIEW_FULLIMAGE) vFreeFullImage();
  if (eNew == SR_VIEW_RECORDING) {
    H_DATABASE_bUpdateValueBoolean(FCID_CSRE, TRUE, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID_CPSP, PLAYBACK_MODE_RECORD, P_NORMAL);
  } else if (eNew == SR_VIEW_PLAYBACK) {
    // The ping task plays the recording back while the unit is in the
    // playback state, and restores its ping settings from "SSQS" afterwards.
    U32 u32Settings = 0;
    if (H_DATABASE_bFetchU32(FCID("SSPS"), &u32Settings, nullptr, nullptr))
      H_DATABASE_bUpdateEverythingU32(FCID("SSQS"), u32Settings, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    S32 s32State = STATE_NORMAL_RUN;
    // If "CCST" cannot be read, the value saved earlier is kept, which is STATE_NORMAL_RUN at
    // first.
    if (H_DATABASE_bFetchS32(FCID("CCST"), &s32State, nullptr, nullptr)) s_s32SavedState = s32State;
    H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_PLAYBACK, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID_CPSP, PLAYBACK_MODE_FORWARD, P_NORMAL);
    // Takes the start time from slot 0, so the recording to be played must still be the current
    // entry here.
    H_DATABASE_bUpdateEverythingU32(FCID("CRST"), s_pSlot[0]->recording->RecordingStartWaypoint.u32DateTime,
                                    P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), PLAYBACK_VIEW, P_NORMAL);
    log_me("review: playing back %s", s_sPlaybackName);
  } else {
    // Reached for the thumbnails as well as the full image; both mean that nothing is being
    // recorded or played.
    H_DATABASE_bUpdateValueU32(FCID_CPSP, PLAYBACK_MODE_STOP, P_NORMAL);
  }
  s_eSRViewState = eNew;
  vUpdateSnapshotMenu();
}

// Moves the playback mode one step, east towards fast forward and west towards fast reverse. It
// relies on the modes between PLAYBACK_MODE_4XREVERSE and PLAYBACK_MODE_4XFORWARD being numbered
// in order of speed. The two paused-at-an-end modes are tested first, as they restart in slow
// motion away from that end. FALSE means no change, for instance east at PLAYBACK_MODE_4XFORWARD.
BOOLEAN T_VIEW_bUpdatePlaybackMode(U32 u32Direction) {
  U32 u32Mode = PLAYBACK_MODE_STOP;
  H_DATABASE_bFetchU32(FCID_CPSP, &u32Mode, nullptr, nullptr);
  U32 u32New = u32Mode;
  if (u32Direction == CURSOR_EAST) {
    if (u32Mode == PLAYBACK_MODE_PAUSED_BEGIN)
      u32New = PLAYBACK_MODE_FORWARD_SLOW;
    else if (u32Mode >= PLAYBACK_MODE_4XREVERSE && u32Mode < PLAYBACK_MODE_4XFORWARD)
      u32New = u32Mode + 1;
  } else if (u32Direction == CURSOR_WEST) {
    if (u32Mode == PLAYBACK_MODE_PAUSED_END)
      u32New = PLAYBACK_MODE_REVERSE_SLOW;
    else if (u32Mode > PLAYBACK_MODE_4XREVERSE && u32Mode <= PLAYBACK_MODE_4XFORWARD)
      u32New = u32Mode - 1;
  }
  if (u32New == u32Mode) return FALSE;
  H_DATABASE_bUpdateValueU32(FCID_CPSP, u32New, P_NORMAL);
  return TRUE;
}

// Starts recording from the thumbnails or the full image and stops a running one. During playback,
// or before the view has been set up, the call has no effect.
void T_VIEW_vToggleRecordingState(void) {
  if (s_eSRViewState == SR_VIEW_THUMBNAILS || s_eSRViewState == SR_VIEW_FULLIMAGE) {
    T_VIEW_vSetSRViewState(SR_VIEW_RECORDING);
  } else if (s_eSRViewState == SR_VIEW_RECORDING) {
    T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  }
}

void T_VIEW_vStopPlayback(void) {
  if (s_eSRViewState != SR_VIEW_PLAYBACK) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_VIEW_vDeleteComplete(void) {
  // Set before the signal, so the redraw it causes already finds the delete marked as done.
  s_bDeleteDone = true;
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// Needs no handling of its own: a group delete leaves the successor name empty, so the next
// thumbnail draw starts from the first entry.
void T_VIEW_vDeleteAllComplete(void) { T_VIEW_vDeleteComplete(); }

// The layer's draw function, which picks the screen by state. Before T_VIEW_vReviewRunSystem has
// run, it draws nothing.
void T_VIEW_vDrawCaptureReviewView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  (void)psWindowSpec;
  switch (s_eSRViewState) {
    case SR_VIEW_THUMBNAILS:
      T_VIEW_vDrawScreenCaptureThumbnailLayer(pBitmap);
      break;
    case SR_VIEW_FULLIMAGE:
      T_VIEW_vDrawBitmapFullReview(pBitmap);
      break;
    case SR_VIEW_RECORDING:
    case SR_VIEW_PLAYBACK:
      T_VIEW_vDrawRecordingView(pBitmap);
      break;
    default:
      break;
  }
}

// ---- The view task's steps ------------------------------------------------------------------------

void T_VIEW_vReviewRunSystem(void) {
  H_DATABASE_bUpdateEverythingBoolean(FCID_SVCR, TRUE, P_DEFAULT_SETTING, D_UNKNOWN, Snapshot_and_Recording_View,
                                      DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingU32(FCID_CPSP, PLAYBACK_MODE_STOP, P_DEFAULT_SETTING, D_UNKNOWN, nullptr,
                                  DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingU32(FCID_CPSM, PLAYBACK_MODE_PAUSED, P_DEFAULT_SETTING, D_UNKNOWN, nullptr,
                                  DB_TIMEOUT_NEVER);
  // Checked first so that the layer is not registered again if it is already active.
  if (!T_VIEW_bIsLayerActive(CAPTURE_REVIEW_VIEW_PRIORITY))
    U_VIEW_bRegisterLayer(T_VIEW_vDrawCaptureReviewView, CAPTURE_REVIEW_VIEW_PRIORITY, USED_BY_NONE, 0, FCID_SVCR,
                          TRUE, nullptr, nullptr, nullptr);
  H_DATABASE_bRegisterForDataWithConditions(FCID_CPSP, M_VIEW, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FCID("CSD0"), M_VIEW, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FCID("CSD1"), M_VIEW, TRUE, FALSE, FALSE);
  U_MENU_bRegisterExpressMenu(CAPTURE_REVIEW_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  if (s_eSRViewState == SR_VIEW_INIT) s_eSRViewState = SR_VIEW_THUMBNAILS;
  // Forgets the menu built so far, so the comparison in vUpdateSnapshotMenu fails and the items
  // are registered; for this value vUnregisterMenu removes nothing.
  s_eMenuState = SR_VIEW_INIT;
  vUpdateSnapshotMenu();
  vCheckCursorKeyRegistration();
}

void T_VIEW_vReviewNewData(FOURCHARID id, U32 u32Value) {
  if (id == FCID("CVEW")) {
    // Any change of view ends the full image, which also gives its display buffer back.
    if (s_eSRViewState == SR_VIEW_FULLIMAGE) T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
    if (s_eSRViewState != SR_VIEW_INIT) vCheckCursorKeyRegistration();
  } else if ((id == FCID("CSD0") || id == FCID("CSD1")) && (u32Value & 0xFF) == 0) {
    const int slot = id == FCID("CSD0") ? 0 : 1;
    // A low byte of 0 ends a playback, but only if the file being played is on that same card
    // slot; a recording on the other card plays on.
    if (s_eSRViewState == SR_VIEW_PLAYBACK && nSlotOfName(s_sPlaybackName) == slot)
      T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
    // Both card branches restart the search and discard the list, since its entries may no longer
    // match the cards. The signal comes last, so the redraw sees both changes.
    s_bInitialSearch = true;
    T_MMC_vInvalidateThumbnailList();
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  } else if (id == FCID("CSD0") || id == FCID("CSD1")) {
    s_bInitialSearch = true;
    T_MMC_vInvalidateThumbnailList();
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  }
}

void T_VIEW_vReviewPOSReset(void) {
  // Left out before the view is set up, because the change would also write to the database and
  // build the menu too early.
  if (s_eSRViewState != SR_VIEW_INIT) T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
  H_DATABASE_bUpdateValueBoolean(FCID_SVCR, TRUE, P_NORMAL);
}

void T_VIEW_vHandleRecPlayStartData(const MSG_PING_VIEW_START* pMsg) {
  (void)pMsg;
}

void T_VIEW_vHandleReviewKey(const MSG_KEY_CHANGE* pKey) {
  if (pKey->key == 0) {
    vHandleAction(pKey->flag);
    return;
  }
  if (pKey->key != KEY_MASK_CURSOR) return;
  // Cursor keys count while the review view is shown, and also during playback, when the shown
  // view is PLAYBACK_VIEW and the keys change the speed.
  if (U_VIEW_eCurrentView() != CAPTURE_REVIEW_VIEW_PRIORITY && s_eSRViewState != SR_VIEW_PLAYBACK) return;
  bool bOk = false;
  switch (pKey->cursor) {
    case CURSOR_NORTH:
      bOk = bKeyUp();
      break;
    case CURSOR_SOUTH:
      bOk = bKeyDown();
      break;
    case CURSOR_EAST:
      bOk = bKeyRight();
      break;
    case CURSOR_WEST:
      bOk = bKeyLeft();
      break;
    default:
      break;
  }
  // The handlers return false when a key had no effect, which gives the bad click. The redraw
  // follows in both cases and also performs the searches the handlers left pending.
  L_SEMA_Signal(bOk ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}
