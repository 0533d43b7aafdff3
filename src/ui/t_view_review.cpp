// The snapshot and recording review view.
#include "ui/t_view_review.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <iterator>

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
#include "ui/t_view.h"
#include "ui/t_view_capture.h"
#include "ui/u_dialog.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_sema.h"
#include "ui/u_file.h"
#include "system/h_database.h"
#include "graphics/h_display.h"
#include "kernel/h_memory.h"
#include "system/u_client.h"
#include "ui/u_menu.h"

using namespace g_raster;

namespace {

// Runs the review of snapshots and recordings as a state machine with thumbnails, full image,
// recording and playback. Cursor keys, menu actions and database notices can lead to
// T_VIEW_vSetSRViewState, which leaves the old state, sets up the new one and rebuilds the express
// menu; T_VIEW_vDrawCaptureReviewView draws the state that is current. Three slots hold the
// current list entry and the two after it, and filling one sends the card task a load request with
// the slot as destination. Apart from a few atomics the state is unguarded, so menu actions are
// posted to the view task as messages.
constexpr FOURCHARID FCID_SVCR = FCID("SVCR");
constexpr FOURCHARID FCID_CPSP = FCID("CPSP");
constexpr FOURCHARID FCID_CPSM = FCID("CPSM");
constexpr FOURCHARID FCID_CSRE = FCID("CSRE");
constexpr FOURCHARID FCID_SRPS = FCID("SRPS");
constexpr LAYER_ID PLAYBACK_VIEW = CHART_PLUS_SIDESCAN_VIEW_PRIORITY;  // 38
// These are indexes into gCOLOR_pcolColorTable, not colour values.
constexpr U32 COLOR_BACKGROUND = 34, COLOR_FRAME = 36, COLOR_FRAME_INNER = 35, COLOR_PANEL = 32;
constexpr U32 COLOR_SCROLL_TRACK = 33, COLOR_USED = 36, COLOR_TEXT = 35;
constexpr U32 COLOR_USED_BEFORE = 65, COLOR_PLAYED = 39;
// The bar panel's progress bar (lower-left corner, y counting up).
constexpr S32 BAR_X = 348, BAR_Y = 69, BAR_WIDTH = 400, BAR_HEIGHT = 22;
constexpr S32 THUMB_X = 36;
// y counts up from the bottom, so slot 0, the current entry, is the topmost.
constexpr S32 THUMB_Y[3] = {400, 200, 20};
constexpr PRIORITY CARD_MSG_PRIORITY = 3;

const char* const Snapshot_and_Recording_View[NUM_LANGUAGES] = UI_TEXT(Snapshot_and_Recording_View);
const char* const No_Images_Found[NUM_LANGUAGES] = UI_TEXT(No_Images_Found);
const char* const Start_Recording[NUM_LANGUAGES] = UI_TEXT(Start_Recording);
const char* const Stop_Recording[NUM_LANGUAGES] = UI_TEXT(Stop_Recording);
const char* const Stop_Playback[NUM_LANGUAGES] = UI_TEXT(Stop_Playback);
const char* const Delete_Image[NUM_LANGUAGES] = UI_TEXT(Delete_Image);
const char* const Delete_Recording[NUM_LANGUAGES] = UI_TEXT(Delete_Recording);
const char* const Delete_All_Images[NUM_LANGUAGES] = UI_TEXT(Delete_All_Images);
const char* const Delete_All_Recordings[NUM_LANGUAGES] = UI_TEXT(Delete_All_Recordings);
const char* const Playback_Speed[NUM_LANGUAGES] = UI_TEXT(Playback_Speed);
const char* const Pings_Per_Second[NUM_LANGUAGES] = UI_TEXT(Pings_Per_Second);
const char* const Ping_Rate_Auto[NUM_LANGUAGES] = UI_TEXT(Ping_Rate_Auto);
const char* const Current_Ping[NUM_LANGUAGES] = UI_TEXT(Current_Ping);
const char* const Average_Ping[NUM_LANGUAGES] = UI_TEXT(Average_Ping);
const char* const Remaining[NUM_LANGUAGES] = UI_TEXT(Remaining);

// "Pings Per Second": 1 to 10, 11 is automatic.
const MENU_LIMITS s_pingRateLimits = {U_NONE, 1, 11, 1};

// The playback speeds the selector offers, in the order of their modes; each
// speed list is a run of them.
const ICON* const s_apSpeedIcons[11] = {&xpress_begin_icon,  &xpress_rew2_icon,       &xpress_rew1_icon,
                                        &xpress_playrev_icon, &xpress_playrewslow_icon, &xpress_pause_icon,
                                        &xpress_playslow_icon, &xpress_play_icon,      &xpress_ffw1_icon,
                                        &xpress_ffw2_icon,    &xpress_end_icon};
// Parallel to s_apSpeedIcons: a speed list applies the same first index and count to both arrays,
// so the two must change together.
const U32 s_au32SpeedModes[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
struct SPEED_LIST {
  U32 u32First;
  U32 u32Count;
};
// Indexed by PLAYBACK_SPEED_MENU, so the order must follow that enumeration. {5, 6} takes the six
// entries from index 5, modes 6 to 11 (pause and forward); {0, 6} takes modes 1 to 6 (reverse and
// pause); {10, 1} offers mode 11 alone.
constexpr SPEED_LIST s_aSpeedLists[4] = {{0, 11}, {5, 6}, {0, 6}, {10, 1}};
// Read by the tests' thread as well.
std::atomic<PLAYBACK_SPEED_MENU> s_ePlaybackSpeedMenu{PLAYBACK_MENU_FULL};
// The list the selector was registered with; none before the first.
U32 s_u32SelectorMenu = ~0u;
// The choice last written to follow the mode, until its own notice comes
// back. Keys overtake ordinary mail, so a key that steps the mode can be
// handled before that notice; taken for the user's choice, the notice would
// put the mode back a step.
constexpr U32 NO_ECHO = ~0u;
// Holds one value only. The next "CPSM" notice clears it, whether it matched or not.
U32 s_u32ChoiceEcho = NO_ECHO;

// The mode bar: the icon of each of the nine positions.
const ICON* s_apProgressIcons[PROGRESS_ICON_COUNT] = {
    &rew_inactive_icon, &playrev_inactive_icon, &playrewslow_inactive_icon, &pause_inactive_icon,
    &playslow_inactive_icon, &play_inactive_icon, &ffw_inactive_icon, &rec_inactive_icon, &stop_inactive_icon};

// The recording statistics, of the recording made or played back (or the
// current recording thumbnail).
U32 s_u32RecordStartDateTime = 0;
// The card slot of the running recording, compared with the slot of a "CSD0" or "CSD1" notice to
// decide whether the recording has to end.
U8 s_u8DeviceNumber = 0;
// Room for eight characters from the start message, an extension such as ".SON" and the
// terminator. The blank stands until that message arrives.
char s_sRecordFilename[14] = " ";
U32 s_u32TimeFromStartMs = 0;
U32 s_u32SizeFromStartKB = 0;
S32 s_s32RemainingTimeMs = 0;
U32 s_u32RemainingSizeKB = 0;
U32 s_u32TotalFileTimeMs = 0;
U32 s_u32TotalFileSizeKB = 0;
U32 s_u32TotalCardTimeMs = 0;
U32 s_u32TotalCardSizeKB = 0;
U32 s_u32AvailCardSizeKB = 0;
U32 s_u32CurPingPeriodMs = 0;
U32 s_u32AvgPingPeriodMs = 0;
struct SONAR_PING_LOCATION {
  BOOLEAN bPositionValid;
  S32 s32LongitudeMM;
  S32 s32LatitudeMM;
};
SONAR_PING_LOCATION s_PingLocation = {FALSE, 0, 0};

// The express-menu actions run on the menu task's thread: each is handed to
// the view task as a key event without a key, the action in its user word.
enum REVIEW_ACTION : U32 {
  // Counting from 1 leaves 0 without an action, and vHandleAction ignores values it does not know.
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
// Set by T_VIEW_vDeleteComplete, possibly on another thread, and consumed once by vAfterDelete
// while the thumbnails are drawn.
std::atomic<bool> s_bDeleteDone{false};
// What the express menu shows: the state and the current thumbnail's kind it was made for.
SR_VIEW_STATE s_eMenuState = SR_VIEW_INIT;
THUMBNAIL_TYPE s_eMenuType = THUMBNAIL_NONE;

// The three slots, each with its own buffers; s_pSlot[0] is the current one.
THUMBNAIL_DATA_FILE s_snapshots[3];
SONAR_RECORD_THUMB_HEADER s_recordings[3];
// Each header is tied to its own two buffers for good. vRotate moves only the pointers in s_pSlot,
// so a load under way still lands in the header it was requested for, wherever that now stands on
// the screen.
THUMBNAIL_HEADER_TYPE s_slots[3] = {{FALSE, 0, 0, THUMBNAIL_NONE, "", &s_snapshots[0], &s_recordings[0]},
                                     {FALSE, 0, 0, THUMBNAIL_NONE, "", &s_snapshots[1], &s_recordings[1]},
                                     {FALSE, 0, 0, THUMBNAIL_NONE, "", &s_snapshots[2], &s_recordings[2]}};
THUMBNAIL_HEADER_TYPE* s_pSlot[3] = {&s_slots[0], &s_slots[1], &s_slots[2]};
// The place of each slot's entry in the card's list, counted from 1; 0 marks an empty slot.
U32 s_u32Position[3] = {0, 0, 0};

SR_VIEW_STATE s_eSRViewState = SR_VIEW_INIT;
// Makes the next draw of the thumbnails start from the first entry of the list. Key and notice
// handlers set it instead of searching themselves.
bool s_bInitialSearch = true;
bool s_bCursorKeyHeld = false;
// The "CCST" value from before a playback, written back when the playback is left.
S32 s_s32SavedState = STATE_NORMAL_RUN;
// The full image: a display buffer with a full-screen header, held while in SR_VIEW_FULLIMAGE.
BITMAP* s_pFileImage = nullptr;
// The file name of the recording played back ("/mnt/mmc0/R00001.SON").
char s_sPlaybackName[THUMBNAIL_NAME_SIZE] = "";

void vUpdateSnapshotMenu(void);
void vAfterDelete(void);
void vSendDelete(void);

void vClearSlot(THUMBNAIL_HEADER_TYPE* p) {
  // The buffer pointers are saved around the memset, which would otherwise wipe them and leave the
  // slot with nowhere to load into.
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
  p->bWrongSizeThumbnail = FALSE;
  // Zero stands for "not known yet": the progress bar leaves out the card's fill level until the
  // card task has supplied the sizes.
  p->u32CardSizeKB = p->u32CardAvailableKB = 0;
  CMD_ID cmd = CMD_ID_LOAD_THUMBNAIL;
  if (p->eType == THUMBNAIL_RECORDING_TYPE) {
    p->recording->bWaypointValid = FALSE;
    p->recording->u32NumberOfPings = 0;
    memset(p->recording->RecordingStartWaypoint.sName, 0, sizeof p->recording->RecordingStartWaypoint.sName);
    cmd = CMD_ID_LOAD_RECORDING;
  } else {
    p->snapshot->Header.WaypointValid = FALSE;
    // The buffer may still hold the picture of an earlier entry, so it is painted with the
    // background until the new pixels arrive.
    for (U16& px : p->snapshot->ImageData) px = gCOLOR_pcolColorTable[COLOR_BACKGROUND];
  }
  MBOX mbox = 0;
  if (!U_CLIENT_bFetchMailbox(FCID("TMMC"), &mbox)) return;
  auto* pMsg = U_CLIENT_pNewMessage<MSG_LOAD_THUMBNAIL>(cmd);
  const size_t n = strlen(p->sName) + 1;
  pMsg->pFilename = static_cast<char*>(H_MEMORY_pvMalloc(n));
  memcpy(pMsg->pFilename, p->sName, n);
  // The card task writes into the slot itself, which works because the slots are static storage
  // and outlive any request.
  pMsg->pThumbnailDestination = p;
  // The name is a separate allocation made here, so it is released here when the message could not
  // be posted.
  if (!U_CLIENT_bPost(mbox, pMsg, CARD_MSG_PRIORITY)) H_MEMORY_vFree(pMsg->pFilename);
}

// Empties the slot first, so THUMBNAIL_NONE simply leaves it empty with position 0. Any other type
// also sends a load request.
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
  // Needs i of at least 1, because each slot is found from the one before. An empty slot makes
  // those after it empty too: starting at the last of a list, slots 1 and 2 both end up as
  // THUMBNAIL_NONE.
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
  vClearSlots();
  vSetSlot(0, eType, pcName, u32Position);
  vFillFrom(1);
}

// Recycles the slot that drops off one end as the free one at the other, so a single step needs
// one load instead of three. The free slot still holds its old entry and position: after an upward
// turn the caller must fill slot 0, after a downward turn slot 2.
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

void vFreeFullImage(void) {
  if (s_pFileImage == nullptr) return;
  // The pixels belong to the display's buffers and the header to G_BUFFERS, so each goes back
  // through its own call. Clearing the pointer makes a repeated call do nothing.
  H_DISPLAY_vFreeDisplayBuffer(s_pFileImage->pBuffer);
  G_BUFFERS_vFreeFullScreenBitmapHeader(s_pFileImage);
  s_pFileImage = nullptr;
}

// Ties the cursor key to the review view being current: claimed on arrival, given up on leaving.
// The flag follows the result of the registration, so a refused one is tried again at the next
// call.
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
  // Bit 0 fills the background and bit 1 draws the border; 3 does both. The full image view uses
  // them apart, so that the border lies over the picture.
  if (u8Mode & 1) G_BMP_vSet(pBitmap, gCOLOR_pcolColorTable[COLOR_BACKGROUND]);
  if (u8Mode & 2) T_VIEW_vDrawSnapshotPreviewBorder(pBitmap);
}

void vDrawCentredBlock(BITMAP* pBitmap, LANG_TEXT pText, S32 y, JUSTIFICATION eBox) {
  const char* pcText = pText[nCurrentLanguage()];
  // Five pixels of margin on each side of the text.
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
      // Tested for each pixel, because the index into the buffer is computed directly and nothing
      // else would stop a write outside the bitmap or its clip area.
      if (bInClip(pBitmap, x, y) && bInBuffer(pBitmap, x, y))
        pPixels[nIndex(pBitmap, x, y)] = pThumb->ImageData[row * THUMBNAIL_WIDTH + col];
    }
  }
}

void vPutIconCentred(BITMAP* pBitmap, const ICON* pIcon, S32 cx, S32 cy) {
  POINT at = {cx - (S32)G_ICON_u32GetWidth(pIcon) / 2, cy - (S32)G_ICON_u32GetHeight(pIcon) / 2};
  G_ICON_vPut(pBitmap, pIcon, &at);
}

void T_VIEW_vDrawThumbNail(BITMAP* pBitmap, const THUMBNAIL_HEADER_TYPE* p, S32 y) {
  // The outline runs one pixel outside the picture, hence the position less 1 and the size plus 2.
  POINT outline = {THUMB_X - 1, y - 1};
  G_BOX_vDraw(pBitmap, gCOLOR_pcolColorTable[COLOR_FRAME], &outline, THUMBNAIL_WIDTH + 2, THUMBNAIL_HEIGHT + 2);
  const S32 cx = THUMB_X + (S32)THUMBNAIL_WIDTH / 2, cy = y + (S32)THUMBNAIL_HEIGHT / 2;
  // A recording has no picture of its own and an image of the wrong size cannot be shown, so both
  // get an icon in the middle of the frame.
  if (p->eType == THUMBNAIL_RECORDING_TYPE)
    vPutIconCentred(pBitmap, &recording_thumbnail_icon, cx, cy);
  else if (p->bWrongSizeThumbnail)
    vPutIconCentred(pBitmap, &improper_screen_icon, cx, cy);
  else
    T_VIEW_vDrawThumbnailImage(pBitmap, p->snapshot, THUMB_X, y);
}

void T_VIEW_vDrawScrollBar(BITMAP* pBitmap) {
  POINT track = {7, 23};
  G_BOX_vDrawFilled(pBitmap, gCOLOR_pcolColorTable[COLOR_SCROLL_TRACK], &track, 19, 554);
  const U32 u32Count = T_MMC_u32ThumbNailsInList();
  U32 u32Length = 554, u32Top = 0;
  // With fewer than three entries everything is visible and the thumb fills the track, which also
  // keeps an empty list away from the divisions.
  if (u32Count >= 3) {
    // With 12 entries of which 4 to 6 are shown, the length is 554 * 3 / 12 = 138 and the offset
    // from the top 554 * 3 / 12 = 138, so the thumb starts at y = 23 + 554 - 276 = 301.
    u32Length = 554 * 3 / u32Count;
    // The lowest filled slot marks the bottom of the visible part; the slots below it are 0 when
    // the list ends earlier.
    U32 u32Bottom = s_u32Position[2] != 0 ? s_u32Position[2] : (s_u32Position[1] != 0 ? s_u32Position[1] : s_u32Position[0]);
    u32Top = u32Bottom > 3 ? 554 * (u32Bottom - 3) / u32Count : 0;
    // Takes effect when a slot's position lies beyond the present count, for instance after the
    // list has become shorter.
    if (u32Top + u32Length > 554) u32Top = 554 - u32Length;
  }
  POINT thumb = {8, 23 + 554 - (S32)(u32Top + u32Length)};
  G_BOX_vDrawFilled(pBitmap, gCOLOR_pcolColorTable[COLOR_FRAME], &thumb, 17, u32Length);
}

// The card size texts: "%.1fGB", "%.0fMB" or "%.1fMB".
void vSizeText(char* pc, size_t n, U32 u32KB) {
  // The limits are 1 GB and 100 MB in KB: 1536 gives "1.5MB" and 204800 gives "200MB", without a
  // decimal.
  if (u32KB >= 1048576)
    snprintf(pc, n, "%.1fGB", u32KB / 1048576.0);
  else if (u32KB >= 102400)
    snprintf(pc, n, "%.0fMB", u32KB / 1024.0);
  else
    snprintf(pc, n, "%.1fMB", u32KB / 1024.0);
}

// Minutes and seconds: "%d:%02d".
void vTimeText(char* pc, size_t n, U32 u32Ms) {
  // Parts of a second are cut off: 125000 ms gives 125 s and the text "2:05".
  const U32 u32Seconds = u32Ms / 1000;
  snprintf(pc, n, "%u:%02u", static_cast<unsigned>(u32Seconds / 60), static_cast<unsigned>(u32Seconds % 60));
}

void vPutText(BITMAP* pBitmap, const FONT_DEF* pFont, S32 x, S32 y, const char* pc) {
  POINT at = {x, y};
  G_STRING_vPut(pBitmap, gCOLOR_pcolColorTable[COLOR_TEXT], &at, pFont, pc);
}

void vPutTextRight(BITMAP* pBitmap, const FONT_DEF* pFont, S32 xRight, S32 y, const char* pc) {
  vPutText(pBitmap, pFont, xRight - (S32)G_STRING_u32GetWidth(pFont, pc), y, pc);
}

// A part of the bar from one pixel offset to another.
void vFillBar(BITMAP* pBitmap, U32 u32Color, S32 s32From, S32 s32To) {
  // Both ends are limited to the bar, and an empty or reversed range draws nothing. Callers can
  // therefore pass computed offsets without checking them.
  s32From = s32From < 0 ? 0 : (s32From > BAR_WIDTH ? BAR_WIDTH : s32From);
  s32To = s32To < 0 ? 0 : (s32To > BAR_WIDTH ? BAR_WIDTH : s32To);
  if (s32To <= s32From) return;
  // One row in from the bottom and two rows less in height keep the bar's outline visible.
  POINT at = {BAR_X + s32From, BAR_Y + 1};
  G_BOX_vDrawFilled(pBitmap, gCOLOR_pcolColorTable[u32Color], &at, (U32)(s32To - s32From), BAR_HEIGHT - 2);
}

// The offset of a fraction of the bar, truncated to whole pixels.
S32 s32BarOffset(U32 u32Part, U32 u32Whole) {
  if (u32Whole == 0) return 0;
  // Computed in floating point, because part times 400 could overflow 32 bits. 30000 of 120000
  // gives 0.25 and offset 100. An unknown whole of 0 gives offset 0 instead of a division by zero.
  const float f = (float)u32Part / (float)u32Whole;
  const S32 s = (S32)(f * (float)BAR_WIDTH);
  return s < 0 ? 0 : (s > BAR_WIDTH ? BAR_WIDTH : s);
}

// The marker on the bar with the current time beside it.
void vPutMarker(BITMAP* pBitmap, S32 s32Offset, const char* pcTime) {
  vPutIconCentred(pBitmap, &slider_icon, BAR_X + s32Offset, BAR_Y + BAR_HEIGHT / 2);
  const S32 s32Half = (S32)G_ICON_u32GetWidth(&slider_icon) / 2;
  const S32 s32Width = (S32)G_STRING_u32GetWidth(std_11x14_font_def_ptr, pcTime);
  // Beside the marker, on the side with room for it.
  S32 x = BAR_X + s32Offset + s32Half + 4;
  // At offset 380, with half a marker of 10 and a text 50 wide, the text would end at 792, past
  // the bar's end at 748. It goes to the left of the marker instead, at x = 664.
  if (x + s32Width > BAR_X + BAR_WIDTH) x = BAR_X + s32Offset - s32Half - 4 - s32Width;
  vPutText(pBitmap, std_11x14_font_def_ptr, x, BAR_Y + BAR_HEIGHT + 8, pcTime);
}

// The mode bar: row 1 the seven playing positions, row 2 record and stop,
// each centred in the panel with 26 pixels between icons.
void vDrawProgressIcons(BITMAP* pBitmap) {
  // First index and end index of each row in s_apProgressIcons, the end not included.
  const int rows[2][2] = {{0, 7}, {7, 9}};
  // The panel's top edge (13 + 202) less a margin of 10. y counts up, so the rows are laid out by
  // subtracting from it.
  S32 yTop = 13 + 202 - 10;
  for (const auto& row : rows) {
    // A first pass measures the row, because its left edge and its height depend on all its icons.
    // An active icon may differ in size from the inactive one it replaces.
    U32 u32Width = 0, u32Height = 0;
    for (int i = row[0]; i < row[1]; i++) {
      u32Width += G_ICON_u32GetWidth(s_apProgressIcons[i]);
      u32Height = std::max(u32Height, G_ICON_u32GetHeight(s_apProgressIcons[i]));
    }
    u32Width += 26 * (U32)(row[1] - row[0] - 1);
    S32 x = 310 + (478 - (S32)u32Width) / 2;
    const S32 y = yTop - (S32)u32Height;
    for (int i = row[0]; i < row[1]; i++) {
      const S32 h = (S32)G_ICON_u32GetHeight(s_apProgressIcons[i]);
      // Icons lower than the tallest of the row are centred in its height.
      POINT at = {x, y + ((S32)u32Height - h) / 2};
      G_ICON_vPut(pBitmap, s_apProgressIcons[i], &at);
      x += (S32)G_ICON_u32GetWidth(s_apProgressIcons[i]) + 26;
    }
    yTop = y - 6;
  }
}

// The bar panel: the card (an image), the length of a recording (its
// thumbnail), the card filling up (recording), the place played (playback).
void T_VIEW_vDrawProgressBar(BITMAP* pBitmap, const THUMBNAIL_HEADER_TYPE* p) {
  POINT panel = {310, 13};
  G_BOX_vDrawRoundedFilled(pBitmap, gCOLOR_pcolColorTable[COLOR_PANEL], &panel, 478, 202, 3);
  POINT bar = {BAR_X, BAR_Y};
  G_BOX_vDraw(pBitmap, gCOLOR_pcolColorTable[COLOR_TEXT], &bar, BAR_WIDTH, BAR_HEIGHT);
  // The short end marks.
  for (S32 x : {BAR_X, BAR_X + BAR_WIDTH - 1}) {
    POINT mark = {x, BAR_Y - 6};
    G_BOX_vDrawFilled(pBitmap, gCOLOR_pcolColorTable[COLOR_TEXT], &mark, 1, 6);
  }
  const FONT_DEF* pFont = std_11x14_font_def_ptr;
  char text[24], time[24];
  const bool bRecordingThumb = s_eSRViewState == SR_VIEW_THUMBNAILS && p->eType == THUMBNAIL_RECORDING_TYPE;
  if (s_eSRViewState == SR_VIEW_RECORDING) {
    vSizeText(text, sizeof text, s_u32TotalCardSizeKB);
    vPutTextRight(pBitmap, pFont, BAR_X + BAR_WIDTH, BAR_Y - 24, text);
    vTimeText(text, sizeof text, s_u32TotalCardTimeMs);
    vPutTextRight(pBitmap, pFont, BAR_X + BAR_WIDTH, BAR_Y - 44, text);
    // The space taken before this recording is drawn at the right end. With 6000000 of 8000000 KB
    // available the offset is 300, so pixels 300 to 400 are filled, and the new recording grows
    // towards them from the left.
    vFillBar(pBitmap, COLOR_USED_BEFORE, s32BarOffset(s_u32AvailCardSizeKB, s_u32TotalCardSizeKB), BAR_WIDTH);
    const S32 s32At = s32BarOffset(s_u32SizeFromStartKB, s_u32TotalCardSizeKB);
    vFillBar(pBitmap, COLOR_USED, 0, s32At);
    snprintf(text, sizeof text, "%.1fMB", s_u32SizeFromStartKB / 1024.0);
    vPutText(pBitmap, pFont, BAR_X, BAR_Y - 24, text);
    vTimeText(time, sizeof time, s_u32TimeFromStartMs);
    vPutMarker(pBitmap, s32At, time);
  } else if (s_eSRViewState == SR_VIEW_PLAYBACK) {
    vTimeText(text, sizeof text, s_u32TotalFileTimeMs);
    vPutTextRight(pBitmap, pFont, BAR_X + BAR_WIDTH, BAR_Y - 24, text);
    const S32 s32At = s32BarOffset(s_u32TimeFromStartMs, s_u32TotalFileTimeMs);
    vFillBar(pBitmap, COLOR_PLAYED, 0, s32At);
    vTimeText(time, sizeof time, s_u32TimeFromStartMs);
    vPutMarker(pBitmap, s32At, time);
  } else if (bRecordingThumb) {
    vTimeText(text, sizeof text, s_u32TotalFileTimeMs);
    vPutTextRight(pBitmap, pFont, BAR_X + BAR_WIDTH, BAR_Y - 24, text);
    vPutMarker(pBitmap, 0, "0:00");
  } else if (p->eType == THUMBNAIL_IMAGE_TYPE && p->u32CardSizeKB != 0) {
    vFillBar(pBitmap, COLOR_USED, s32BarOffset(p->u32CardAvailableKB, p->u32CardSizeKB), BAR_WIDTH);
    vSizeText(text, sizeof text, p->u32CardSizeKB);
    vPutTextRight(pBitmap, pFont, BAR_X + BAR_WIDTH, 100, text);
  }
  // Images get no mode bar. A running recording or playback gets one whatever slot 0 holds.
  if (p->eType == THUMBNAIL_RECORDING_TYPE || s_eSRViewState == SR_VIEW_RECORDING ||
      s_eSRViewState == SR_VIEW_PLAYBACK)
    vDrawProgressIcons(pBitmap);
}

// The statistics of the current recording thumbnail, from its header.
void T_VIEW_vUpdateRecThumbParameters(const SONAR_RECORD_THUMB_HEADER* pRec) {
  // A thumbnail stands at the start of its recording: nothing played, everything remaining. The
  // same variables hold the live values while recording or playing back, so they are set again
  // whenever a recording thumbnail is drawn as the current one.
  s_u32TimeFromStartMs = 0;
  s_u32SizeFromStartKB = 0;
  s_u32TotalFileTimeMs = pRec->u32TotalTimeMs;
  s_s32RemainingTimeMs = (S32)pRec->u32TotalTimeMs;
  s_u32CurPingPeriodMs = pRec->u32FirstPingPeriodMs;
  // The product needs 64 bits: 3000000 pings of 2048 bytes are 6144000000 bytes, which does not
  // fit in 32 bits, though the result of 6000000 KB does.
  s_u32TotalFileSizeKB = (U32)((U64)pRec->u32NumberOfPings * pRec->u32PingSizeBytes / 1024);
  s_u32RemainingSizeKB = s_u32TotalFileSizeKB;
  // The pings are counted over all beams, so the time is multiplied by the number of beams: 60000
  // ms, 3 beams and 1800 pings give 100 ms per ping of one beam. Without pings the first period is
  // used, which avoids dividing by zero.
  const U32 u32Beams = (U32)__builtin_popcount(pRec->u32BeamMask);
  s_u32AvgPingPeriodMs = pRec->u32NumberOfPings != 0 ? pRec->u32TotalTimeMs * u32Beams / pRec->u32NumberOfPings
                                                     : pRec->u32FirstPingPeriodMs;
}

U32 u32Fetch(FOURCHARID id, U32 u32Default) {
  U32 v = u32Default;
  H_DATABASE_bFetchU32(id, &v, nullptr, nullptr);
  return v;
}

// The statistics while recording or playing back, from the items the
// recording or playback side publishes.
void T_VIEW_vUpdateRecPlayPingData(void) {
  S32 s32Lon = 0, s32Lat = 0;
  BOOLEAN bLonValid = FALSE, bLatValid = FALSE;
  const bool bLon = H_DATABASE_bFetchS32(FCID("ILON"), &s32Lon, &bLonValid, nullptr) != FALSE;
  const bool bLat = H_DATABASE_bFetchS32(FCID("ILAT"), &s32Lat, &bLatValid, nullptr) != FALSE;
  s_PingLocation.bPositionValid = bLon && bLat && bLonValid && bLatValid ? TRUE : FALSE;
  s_PingLocation.s32LongitudeMM = s32Lon;
  s_PingLocation.s32LatitudeMM = s32Lat;
  s_u32TimeFromStartMs = u32Fetch(FCID("CRTS"), 0);
  s_u32CurPingPeriodMs = u32Fetch(FCID("CRCP"), 0);
  s_u32AvgPingPeriodMs = u32Fetch(FCID("CRAV"), 0);
  s_u32SizeFromStartKB = u32Fetch(FCID("CRBS"), 0) / 1024;
  if (s_eSRViewState == SR_VIEW_PLAYBACK) {
    const U32 u32Mode = u32Fetch(FCID("CPSP"), PLAYBACK_MODE_STOP);
    // The bytes so far count every beam's file played ("CRBS"), the whole
    // out of the files themselves: nothing remains at the end, and a
    // remaining size is never below nothing.
    if (u32Mode == PLAYBACK_MODE_END_FILL || (u32Mode >= PLAYBACK_MODE_4XREVERSE && u32Mode <= PLAYBACK_MODE_REVERSE_SLOW)) {
      // Backwards, the time remaining is the way back to the start. 30 s into a recording of 100
      // s, 30 s remain in reverse and 70 s forward. PLAYBACK_MODE_END_FILL is counted like
      // reverse.
      s_s32RemainingTimeMs = (S32)s_u32TimeFromStartMs;
      s_u32RemainingSizeKB = std::min(s_u32SizeFromStartKB, s_u32TotalFileSizeKB);
    } else {
      s_s32RemainingTimeMs = (S32)(s_u32TotalFileTimeMs - s_u32TimeFromStartMs);
      s_u32RemainingSizeKB = s_u32TotalFileSizeKB - std::min(s_u32SizeFromStartKB, s_u32TotalFileSizeKB);
    }
  } else if (s_eSRViewState == SR_VIEW_RECORDING) {
    const U32 u32BytesPerPing = u32Fetch(FCID("CRPB"), 0);
    // Without a ping size the earlier values stay, rather than dividing by zero.
    if (u32BytesPerPing != 0) {
      // Time per KB from the average ping: 100 ms for 5120 bytes gives 100 * 1024 / 5120 = 20 ms.
      // The card's whole time and the remaining time are both scaled from it.
      const U32 u32MsPerKB = s_u32AvgPingPeriodMs * 1024 / u32BytesPerPing;
      // The minimum stops the unsigned difference from wrapping when more has been written than
      // was reported as available.
      s_u32RemainingSizeKB = s_u32AvailCardSizeKB - std::min(s_u32SizeFromStartKB, s_u32AvailCardSizeKB);
      s_u32TotalCardTimeMs = u32MsPerKB * s_u32TotalCardSizeKB;
      s_s32RemainingTimeMs = (S32)(u32MsPerKB * s_u32RemainingSizeKB);
    }
  }
}

// The remaining size: "-%.1fGB", "-%.0fMB" or "-%.1fMB".
void vRemainingSizeText(char* pc, size_t n, U32 u32KB) {
  if (u32KB >= 1048576)
    snprintf(pc, n, "-%.1fGB", u32KB / 1048576.0);
  else if (u32KB >= 102400)
    snprintf(pc, n, "-%.0fMB", u32KB / 1024.0);
  else
    snprintf(pc, n, "-%.1fMB", u32KB / 1024.0);
}

// The information grid: cells of 158 x 75 in three columns from (312, 485)
// downward; the current file's name, and for a recording its ping periods
// and what remains of it.
void T_VIEW_vDrawImageInfoBox(BITMAP* pBitmap, const THUMBNAIL_HEADER_TYPE* p) {
  const char* pcFile = strrchr(p->sName, '/');
  // Drops the folder: "/mnt/mmc0/R00001.SON" is shown as "R00001.SON". During a recording slot 0
  // still describes some older entry, so the name from the start message replaces it.
  pcFile = pcFile != nullptr ? pcFile + 1 : p->sName;
  if (s_eSRViewState == SR_VIEW_RECORDING) pcFile = s_sRecordFilename;
  vPutText(pBitmap, std_16x17_font_def_ptr, 312, 520, pcFile);
  const bool bRecording = s_eSRViewState == SR_VIEW_RECORDING || s_eSRViewState == SR_VIEW_PLAYBACK ||
                          p->eType == THUMBNAIL_RECORDING_TYPE;
  if (!bRecording) return;
  // Refreshes the shared statistics as a side effect. T_VIEW_vDrawProgressBar reads them without
  // fetching, so the information box has to be drawn first for both to show the same moment.
  if (s_eSRViewState == SR_VIEW_RECORDING || s_eSRViewState == SR_VIEW_PLAYBACK) T_VIEW_vUpdateRecPlayPingData();
  const S32 yLabel = 485 - 22, yValue = 485 - 48;
  // A label wider than its cell (some languages) takes the small font.
  auto label = [&](S32 x, const char* pc) {
    const FONT_DEF* pLabelFont =
        G_STRING_u32GetWidth(std_11x14_font_def_ptr, pc) <= 150 ? std_11x14_font_def_ptr : std_9x13_font_def_ptr;
    vPutText(pBitmap, pLabelFont, x, yLabel, pc);
  };
  const FONT_DEF* pFont = std_11x14_font_def_ptr;
  const int lang = nCurrentLanguage();
  char text[24];
  label(312, Current_Ping[lang]);
  snprintf(text, sizeof text, "%u mS", static_cast<unsigned>(s_u32CurPingPeriodMs));
  vPutText(pBitmap, pFont, 312, yValue, text);
  label(312 + 158, Average_Ping[lang]);
  snprintf(text, sizeof text, "%u mS", static_cast<unsigned>(s_u32AvgPingPeriodMs));
  vPutText(pBitmap, pFont, 312 + 158, yValue, text);
  label(312 + 316, Remaining[lang]);
  // A negative remainder, possible when the time played exceeds the stated total, is shown as
  // 0:00.
  vTimeText(text, sizeof text, s_s32RemainingTimeMs > 0 ? (U32)s_s32RemainingTimeMs : 0);
  vPutText(pBitmap, pFont, 312 + 316, yValue, text);
  vRemainingSizeText(text, sizeof text, s_u32RemainingSizeKB);
  vPutText(pBitmap, pFont, 312 + 316, yValue - 20, text);
}

void T_VIEW_vDrawScreenCaptureThumbnailLayer(BITMAP* pBitmap) {
  T_VIEW_vDrawSnapshotRecordingBackground(pBitmap, 3);
  // Comes before the look for a newly saved file, so that a fresh snapshot or recording wins over
  // the entry chosen for after the delete.
  vAfterDelete();
  const THUMBNAIL_TYPE eLatest = T_VIEW_eTakeLatestThumbNailType();
  char name[THUMBNAIL_NAME_SIZE] = "";
  U32 pos = 0;
  // A file saved since the last draw becomes the current entry. The saved kind is taken only once,
  // so later frames leave the user's selection alone.
  if (eLatest != THUMBNAIL_NONE && T_MMC_eFindLatestThumbnail(name, eLatest, &pos) != THUMBNAIL_NONE) {
    vLoadThumbnails(eLatest, name, pos);
    s_bInitialSearch = false;
  } else if (s_bInitialSearch || (s_pSlot[0]->eType != THUMBNAIL_NONE && T_MMC_u32ThumbNailsInList() == 0)) {
    // Used for a pending first search, and when the list has become empty while slot 0 still shows
    // an entry. In the second case the search is what empties the slots.
    const THUMBNAIL_TYPE e = T_MMC_eFindFirstThumbNail(name, &pos);
    vLoadThumbnails(e, name, pos);
    s_bInitialSearch = false;
  }
  if (s_pSlot[0]->eType == THUMBNAIL_NONE) {
    // Nothing is left to delete, so a pending request is dropped rather than kept for an entry
    // that appears later.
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
  // The box and the bar below read the statistics, so these have to be set from the slot's header
  // first.
  if (s_pSlot[0]->eType == THUMBNAIL_RECORDING_TYPE) T_VIEW_vUpdateRecThumbParameters(s_pSlot[0]->recording);
  T_VIEW_vDrawImageInfoBox(pBitmap, s_pSlot[0]);
  T_VIEW_vDrawProgressBar(pBitmap, s_pSlot[0]);
  T_VIEW_vDrawScrollBar(pBitmap);
  // Sent from here rather than from the menu action. The answer comes back through s_bDeleteDone,
  // and a later frame reloads the slots in vAfterDelete.
  vSendDelete();
  // Last, because slot 0 may have changed its kind during this draw and the delete item depends on
  // that kind.
  vUpdateSnapshotMenu();
}

void T_VIEW_vDrawBitmapFullReview(BITMAP* pBitmap) {
  // Without an image to copy, the background is filled instead, so that no remains of an earlier
  // frame show through.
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
  // These searches pass over recordings. When there is no further image in the direction, the
  // search starts again from the other end.
  THUMBNAIL_TYPE e = bUp ? T_MMC_eFindPreviousThumbNailImage(s_pSlot[0]->sName, name, &pos)
                         : T_MMC_eFindNextThumbNailImage(s_pSlot[0]->sName, name, &pos);
  if (e == THUMBNAIL_NONE)
    e = bUp ? T_MMC_eFindLastThumbNailImage(name, &pos) : T_MMC_eFindFirstThumbNailImage(name, &pos);
  if (e == THUMBNAIL_NONE) return;
  // The thumbnails move along with the full image, so going back shows the image last looked at as
  // the current one.
  vLoadThumbnails(e, name, pos);
  // s_pFileImage is already set in this state, so its buffer is filled again instead of a second
  // one being taken.
  T_VIEW_bRequestSnapshotImage(&s_pFileImage, name, 0);
}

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
    // One entry back: the slots move down by one and only the new top entry has to be loaded.
    vRotate(true);
    vSetSlot(0, e, name, pos);
    return true;
  }
  // No entry comes before the current one, so the selection wraps to the last. The slots below it
  // then stay empty.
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
  if (s_pSlot[1]->eType != THUMBNAIL_NONE) {
    vRotate(false);
    // After the turn, slots 0 and 1 are already loaded; only slot 2 needs the entry that follows
    // slot 1.
    vFillFrom(2);
    return true;
  }
  // At the last one: start again from the first.
  s_bInitialSearch = true;
  // The slots are only emptied here; the next draw of the thumbnails does the search and the
  // loading.
  vClearSlots();
  return true;
}

bool bKeyRight(void) {
  if (s_eSRViewState == SR_VIEW_PLAYBACK) return T_VIEW_bUpdatePlaybackMode(CURSOR_EAST) != FALSE;
  if (s_eSRViewState != SR_VIEW_THUMBNAILS) return false;
  THUMBNAIL_HEADER_TYPE* p = s_pSlot[0];
  if (p->eType == THUMBNAIL_IMAGE_TYPE && !p->bWrongSizeThumbnail) {
    // Comes before the change of state: when no display buffer is free the view stays with the
    // thumbnails and the key gives the bad click.
    if (!T_VIEW_bRequestSnapshotImage(&s_pFileImage, p->sName, 0)) return false;
    T_VIEW_vSetSRViewState(SR_VIEW_FULLIMAGE);
    return true;
  }
  if (p->eType == THUMBNAIL_RECORDING_TYPE) {
    char name[THUMBNAIL_NAME_SIZE + 8];
    // The copy is cut to the name size, and the eight bytes beyond it are room for the new
    // extension.
    snprintf(name, THUMBNAIL_NAME_SIZE, "%s", p->sName);
    if (char* pcDot = strrchr(name, '.')) *pcDot = '\0';
    // The reader opens a recording by its header file, the per-beam files
    // sit in the folder of the same name beside it.
    U_FILE_vAddExtension(name, "DAT");
    // Opened before the state changes, so a recording that cannot be opened leaves the thumbnails
    // as they are.
    if (!T_MMC_bOpenPlaybackFile(TRUE, name)) return false;
    // Has to be set before the change of state, which logs it. Later the card slot in it decides
    // whether a card notice ends the playback.
    snprintf(s_sPlaybackName, sizeof s_sPlaybackName, "%.49s", name);
    T_VIEW_vSetSRViewState(SR_VIEW_PLAYBACK);
    return true;
  }
  return false;
}

bool bKeyLeft(void) {
  if (s_eSRViewState == SR_VIEW_PLAYBACK) return T_VIEW_bUpdatePlaybackMode(CURSOR_WEST) != FALSE;
  // Going left has a meaning only in playback and from a full image; elsewhere the false result
  // gives the bad click.
  if (s_eSRViewState != SR_VIEW_FULLIMAGE) return false;
  T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
  return true;
}

// The card slot digit of a card name ("/mnt/mmc1/..." is slot 1), -1 for none.
int nSlotOfName(const char* pcName) {
  const char* pc = strstr(pcName, "mmc");
  // "/mnt/mmc0/R00001.SON" gives 0. The -1 for other names equals neither slot, so such a playback
  // is not ended by a card notice.
  return pc != nullptr && (pc[3] == '0' || pc[3] == '1') ? pc[3] - '0' : -1;
}

void vPostAction(REVIEW_ACTION eAction) {
  MBOX mbox = 0;
  if (!U_CLIENT_bFetchMailbox(FCID("TVUE"), &mbox)) return;
  auto* pMsg = U_CLIENT_pNewMessage<MSG_KEY_CHANGE>(CMD_ID_KEY_CHANGE);
  // Key 0 is how T_VIEW_vHandleReviewKey tells a menu action from a real key press; the action
  // itself travels in the flag word.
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

void vUnregisterMenu(SR_VIEW_STATE eState) {
  if (eState == SR_VIEW_THUMBNAILS || eState == SR_VIEW_FULLIMAGE) {
    // Covers both delete items, though only the one for the current kind was registered. The view
    // and window given must match those used in vUpdateSnapshotMenu.
    for (LANG_TEXT p : {Start_Recording, Delete_Image, Delete_Recording, Delete_All_Images, Delete_All_Recordings,
                        Pings_Per_Second})
      U_MENU_bUnregisterHotMenuItem(p, CAPTURE_REVIEW_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  } else if (eState == SR_VIEW_RECORDING) {
    U_MENU_bUnregisterHotMenuItem(Stop_Recording, USED_BY_ALL, SPLIT_FULL_WINDOW);
    U_MENU_bUnregisterHotMenuItem(Pings_Per_Second, CAPTURE_REVIEW_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  } else if (eState == SR_VIEW_PLAYBACK) {
    U_MENU_bUnregisterHotMenuItem(Stop_Playback, USED_BY_ALL, SPLIT_FULL_WINDOW);
    U_MENU_bUnregisterHotMenuItem(Playback_Speed, USED_BY_ALL, SPLIT_FULL_WINDOW);
    // Marks the selector as gone, so that the next playback registers it without first
    // unregistering it.
    s_u32SelectorMenu = ~0u;
  }
}

void vRegisterPingRate(void) {
  U_MENU_bRegisterHotProgBarMenu(Pings_Per_Second, nullptr, MENU_PING_RATE, FCID_SRPS, &s_pingRateLimits, nullptr,
                                 Ping_Rate_Auto, nullptr, M_BASIC, CAPTURE_REVIEW_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
}

// "Playback Speed": an icon selector on "CPSM" with the current speed list,
// offered in every view (playback shows a sonar view).
void vRegisterSpeedSelector(void) {
  // The list of speeds is fixed at registration, so another list means taking the old selector out
  // first.
  if (s_u32SelectorMenu != ~0u) U_MENU_bUnregisterHotMenuItem(Playback_Speed, USED_BY_ALL, SPLIT_FULL_WINDOW);
  // Read once, so the list offered and the value noted in s_u32SelectorMenu are certain to agree.
  const PLAYBACK_SPEED_MENU eMenu = s_ePlaybackSpeedMenu.load();
  const SPEED_LIST& list = s_aSpeedLists[eMenu];
  U_MENU_bRegisterHotIconSelectorMenu(Playback_Speed, nullptr, MENU_PLAYBACK_SPEED, FCID_CPSM, list.u32Count,
                                      &s_apSpeedIcons[list.u32First], &s_au32SpeedModes[list.u32First], M_BASIC,
                                      USED_BY_ALL, SPLIT_FULL_WINDOW);
  s_u32SelectorMenu = eMenu;
}

// The express menu of the state (T_VIEW_vUpdateSnapshotMenu).
void vUpdateSnapshotMenu(void) {
  // Called with every thumbnail frame, so it returns early unless the state or the current entry's
  // kind has changed. During playback the speed list can change on its own, and then only the
  // selector is replaced.
  if (s_eSRViewState == s_eMenuState && s_pSlot[0]->eType == s_eMenuType) {
    if (s_eSRViewState == SR_VIEW_PLAYBACK && s_u32SelectorMenu != (U32)s_ePlaybackSpeedMenu.load())
      vRegisterSpeedSelector();
    return;
  }
  // Must use the old state, because the items and their views differ between states; s_eMenuState
  // is overwritten only afterwards.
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
    vRegisterPingRate();
  } else if (s_eSRViewState == SR_VIEW_RECORDING) {
    // Offered in every view, so that a recording can also be stopped after the user has gone to
    // another view.
    U_MENU_bRegisterHotActionMenu(Stop_Recording, nullptr, MENU_STOP_RECORDING, vMenuToggleRecording, FALSE,
                                  M_BASIC, USED_BY_ALL, SPLIT_FULL_WINDOW);
    vRegisterPingRate();
  } else if (s_eSRViewState == SR_VIEW_PLAYBACK) {
    U_MENU_bRegisterHotActionMenu(Stop_Playback, nullptr, MENU_STOP_PLAYBACK, vMenuStopPlayback, FALSE, M_BASIC,
                                  USED_BY_ALL, SPLIT_FULL_WINDOW);
    vRegisterSpeedSelector();
  }
}

// A delete action: only with a current thumbnail in the thumbnails or full-image state.
bool bRequestDelete(REVIEW_ACTION eAction) {
  if ((s_eSRViewState != SR_VIEW_THUMBNAILS && s_eSRViewState != SR_VIEW_FULLIMAGE) ||
      s_pSlot[0]->eType == THUMBNAIL_NONE)
    return false;
  if (eAction == ACTION_DELETE_CURRENT) {
    // Only notes the name. vSendDelete passes it on when the thumbnails are next drawn.
    snprintf(s_sDeleteRequest, sizeof s_sDeleteRequest, "%s", s_pSlot[0]->sName);
    char previous[THUMBNAIL_NAME_SIZE] = "";
    U32 pos = 0;
    // Chosen while the entry still exists, because the neighbour search needs its name. In a list
    // A, B, C, deleting B leads to C and deleting C leads to B; a single entry leaves no name, and
    // the first entry found is shown afterwards.
    if (s_pSlot[1]->eType != THUMBNAIL_NONE)
      snprintf(s_sAfterDelete, sizeof s_sAfterDelete, "%s", s_pSlot[1]->sName);
    else if (T_MMC_eFindPreviousThumbNail(s_pSlot[0]->sName, previous, &pos) != THUMBNAIL_NONE)
      snprintf(s_sAfterDelete, sizeof s_sAfterDelete, "%s", previous);
    else
      s_sAfterDelete[0] = '\0';
  } else {
    // These texts travel in the message's file name field in place of a name, so they are part of
    // the agreement with the card task and must not be translated.
    snprintf(s_sDeleteRequest, sizeof s_sDeleteRequest, "%s",
             eAction == ACTION_DELETE_ALL_IMAGES ? "all images" : "all recordings");
    s_sAfterDelete[0] = '\0';
  }
  // The full image has to be left, since the request is sent only while the thumbnails are drawn.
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
  // Cleared even when the card task has no mailbox, so the request is not tried again with every
  // frame.
  s_sDeleteRequest[0] = '\0';
}

// After a delete the slots start again from the entry chosen beforehand.
void vAfterDelete(void) {
  // Taking the flag and clearing it in one step makes each completion reload the slots once.
  if (!s_bDeleteDone.exchange(false)) return;
  char name[THUMBNAIL_NAME_SIZE] = "";
  U32 pos = 0;
  THUMBNAIL_TYPE e = THUMBNAIL_NONE;
  if (s_sAfterDelete[0] != '\0') {
    // Its position: found again through its neighbour search from the first.
    e = T_MMC_eFindFirstThumbNail(name, &pos);
    // Walks the list from its first entry, because the stored name has no position any more: the
    // delete has moved the entries behind it. If the name is not found the walk ends with
    // THUMBNAIL_NONE and the first entry is taken below.
    while (e != THUMBNAIL_NONE && strcmp(name, s_sAfterDelete) != 0) {
      // A buffer of its own, because the search reads the current name while it writes the next.
      char next[THUMBNAIL_NAME_SIZE];
      e = T_MMC_eFindNextThumbNail(name, next, &pos);
      memcpy(name, next, sizeof name);
    }
  }
  if (e == THUMBNAIL_NONE) e = T_MMC_eFindFirstThumbNail(name, &pos);
  vLoadThumbnails(e, name, pos);
  s_sAfterDelete[0] = '\0';
}

void vHandleAction(U32 u32Action) {
  bool bOk = true;
  switch (u32Action) {
    case ACTION_TOGGLE_RECORDING:
      // Recording and playback are handled apart from the deletes: their functions look after the
      // key click themselves, so the shared signals at the end are skipped.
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
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// The statistics of a new recording or playback: the file's totals and the
// ping periods stay.
void vClearRecordingStatistics(void) {
  s_u32TimeFromStartMs = s_u32SizeFromStartKB = 0;
  s_s32RemainingTimeMs = 0;
  s_u32RemainingSizeKB = 0;
  s_u32TotalCardTimeMs = s_u32TotalCardSizeKB = s_u32AvailCardSizeKB = 0;
  snprintf(s_sRecordFilename, sizeof s_sRecordFilename, " ");
  s_PingLocation.bPositionValid = FALSE;
}

// A new playback mode: the mode bar, the speed list, the selector's choice.
void vPlaybackModeChanged(U32 u32Mode) {
  // The order matters: the speed list has to be chosen before vUpdateSnapshotMenu compares it with
  // the one registered. The selector's choice is brought into line in between, from the mode as
  // the database holds it.
  T_VIEW_vUpdateProgressIcons(u32Mode);
  s_ePlaybackSpeedMenu = T_VIEW_ePlaybackSpeedMenuFor(u32Mode);
  T_VIEW_vUpdatePlaybackSpeedState(TRUE, FALSE);
  vUpdateSnapshotMenu();
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

}  // namespace

// ---- State -------------------------------------------------------------------------------------

SR_VIEW_STATE T_VIEW_eSRViewState(void) { return s_eSRViewState; }

// Leaves the old state completely before entering the new one. Callers can use it for a direct
// change, such as from a full image to recording, since each state's own resources are given up
// here. It belongs to the view task, as it touches the slots, the menu and the full image.
void T_VIEW_vSetSRViewState(SR_VIEW_STATE eNew) {
  const SR_VIEW_STATE eOld = s_eSRViewState;
  // Setting the state that is already current writes nothing, so repeated notices do not start a
  // recording or a playback again.
  if (eNew == eOld) return;
  if (eOld == SR_VIEW_RECORDING) {
    BOOLEAN bRecording = FALSE;
    // When the recording ended by itself the item is already FALSE; writing only a TRUE one avoids
    // a needless second notice.
    if (H_DATABASE_bFetchBoolean(FCID_CSRE, &bRecording, nullptr, nullptr) && bRecording)
      H_DATABASE_bUpdateValueBoolean(FCID_CSRE, FALSE, P_NORMAL);
  }
  if (eOld == SR_VIEW_PLAYBACK) {
    // Closes the file, then puts back the system state and the review view, undoing what entering
    // playback changed.
    T_MMC_bOpenPlaybackFile(FALSE, nullptr);
    s_sPlaybackName[0] = '\0';
    H_DATABASE_bUpdateValueS32(FCID("CCST"), s_s32SavedState, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), CAPTURE_REVIEW_VIEW_PRIORITY, P_NORMAL);
  }
  if (eOld == SR_VIEW_FULLIMAGE) vFreeFullImage();
  // Values of the previous recording would otherwise be shown until new ones arrive. The total
  // length and size of the file are kept, since for a playback they come from the thumbnail drawn
  // before.
  if (eNew == SR_VIEW_RECORDING || eNew == SR_VIEW_PLAYBACK) vClearRecordingStatistics();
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
    // Read before STATE_PLAYBACK is written below, or leaving would restore the playback state
    // itself. When the fetch fails the earlier value is kept.
    if (H_DATABASE_bFetchS32(FCID("CCST"), &s32State, nullptr, nullptr)) s_s32SavedState = s32State;
    H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_PLAYBACK, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID_CPSP, PLAYBACK_MODE_FORWARD, P_NORMAL);
    // Taken from slot 0, which must still be the recording that was opened.
    H_DATABASE_bUpdateEverythingU32(FCID("CRST"), s_pSlot[0]->recording->RecordingStartWaypoint.u32DateTime,
                                    P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), PLAYBACK_VIEW, P_NORMAL);
    // Each playback starts with every speed on offer; later mode notices narrow the list.
    s_ePlaybackSpeedMenu = PLAYBACK_MENU_FULL;
    // The header's size is the last ping's times the count: the files
    // opened give the whole that the bytes played count against.
    if (const U32 u32Bytes = T_MMC_u32PlaybackTotalBytes()) s_u32TotalFileSizeKB = u32Bytes / 1024;
    log_me("review: playing back %s", s_sPlaybackName);
  } else {
    // Both thumbnails and the full image count as stopped, so this also marks the end of a
    // recording or playback on the mode bar.
    H_DATABASE_bUpdateValueU32(FCID_CPSP, PLAYBACK_MODE_STOP, P_NORMAL);
  }
  // Set only now, because the steps above still depend on the old state, and before the menu call,
  // which compares it with the state the menu was made for.
  s_eSRViewState = eNew;
  vUpdateSnapshotMenu();
}

BOOLEAN T_VIEW_bUpdatePlaybackMode(U32 u32Direction) {
  U32 u32Mode = PLAYBACK_MODE_STOP;
  H_DATABASE_bFetchU32(FCID_CPSP, &u32Mode, nullptr, nullptr);
  U32 u32New = u32Mode;
  if (u32Direction == CURSOR_EAST) {
    // From the pause at the beginning a step forward goes straight to slow forward; the pause at
    // the end is its mirror image below.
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
  // No step was possible: already at the fastest speed, or in a mode that cannot be stepped in
  // this direction. The caller turns FALSE into the bad click.
  if (u32New == u32Mode) return FALSE;
  // Only the item is written. The mode bar, the speed list and the selector follow when its notice
  // reaches vPlaybackModeChanged.
  H_DATABASE_bUpdateValueU32(FCID_CPSP, u32New, P_NORMAL);
  return TRUE;
}

// Standing at the beginning removes the speeds that go back, standing at the end those that go
// forward. Every mode not named here gets the full list.
PLAYBACK_SPEED_MENU T_VIEW_ePlaybackSpeedMenuFor(U32 u32PlaybackMode) {
  switch (u32PlaybackMode) {
    case PLAYBACK_MODE_BEGIN:
    case PLAYBACK_MODE_PAUSED_BEGIN:
      return PLAYBACK_MENU_NO_REW;
    case PLAYBACK_MODE_END:
    case PLAYBACK_MODE_PAUSED_END:
      return PLAYBACK_MENU_NO_FWD;
    case PLAYBACK_MODE_END_FILL:
      return PLAYBACK_MENU_END_FILL;
    default:
      return PLAYBACK_MENU_FULL;
  }
}

PLAYBACK_SPEED_MENU T_VIEW_ePlaybackSpeedMenu(void) { return s_ePlaybackSpeedMenu; }

void T_VIEW_vUpdatePlaybackSpeedState(BOOLEAN bCPSPChanged, BOOLEAN bCPSMChanged) {
  U32 u32Mode = PLAYBACK_MODE_STOP, u32Choice = PLAYBACK_MODE_PAUSED;
  H_DATABASE_bFetchU32(FCID_CPSP, &u32Mode, nullptr, nullptr);
  H_DATABASE_bFetchU32(FCID_CPSM, &u32Choice, nullptr, nullptr);
  // When the two items agree nothing is written, which ends the exchange between them after one
  // round.
  if (u32Mode == u32Choice) return;
  if (bCPSMChanged) {
    // The user's choice. Pause over a pause at the beginning or end would
    // lose which end the playback stands at.
    if (u32Choice <= PLAYBACK_MODE_END && u32Choice != PLAYBACK_MODE_NONE) {
      // An ordinary choice goes straight to the mode. A pause is passed on only when the playback
      // is not already paused at one of its ends.
      if (u32Choice != PLAYBACK_MODE_PAUSED)
        H_DATABASE_bUpdateValueU32(FCID_CPSP, u32Choice, P_NORMAL);
      else if (u32Mode != PLAYBACK_MODE_PAUSED_BEGIN && u32Mode != PLAYBACK_MODE_PAUSED_END)
        H_DATABASE_bUpdateValueU32(FCID_CPSP, u32Choice, P_NORMAL);
    }
    return;
  }
  if (bCPSPChanged) {
    // The selector can show only the modes from begin to end, so the pauses at the ends appear as
    // a plain pause. For the remaining modes u32Follow stays NO_ECHO and the selector keeps its
    // choice.
    U32 u32Follow = NO_ECHO;
    if (u32Mode >= PLAYBACK_MODE_BEGIN && u32Mode <= PLAYBACK_MODE_END)
      u32Follow = u32Mode;
    else if (u32Mode == PLAYBACK_MODE_PAUSED_BEGIN || u32Mode == PLAYBACK_MODE_PAUSED_END)
      u32Follow = PLAYBACK_MODE_PAUSED;
    if (u32Follow == NO_ECHO || u32Follow == u32Choice) return;
    // Noted before the write, so that the notice it causes can be told from a choice made by the
    // user.
    s_u32ChoiceEcho = u32Follow;
    H_DATABASE_bUpdateValueU32(FCID_CPSM, u32Follow, P_NORMAL);
  }
}

void T_VIEW_vPlaybackChoiceNotice(U32 u32Choice) {
  const U32 u32Echo = s_u32ChoiceEcho;
  // Cleared with each notice. If it stayed after its notice had come, a later choice of the same
  // speed by the user would be mistaken for the echo and ignored.
  s_u32ChoiceEcho = NO_ECHO;
  if (u32Choice == u32Echo) return;
  T_VIEW_vUpdatePlaybackSpeedState(FALSE, TRUE);
}

void T_VIEW_vUpdateProgressIcons(U32 ePlaybackMode) {
  static const ICON* const inactive[PROGRESS_ICON_COUNT] = {
      &rew_inactive_icon,      &playrev_inactive_icon, &playrewslow_inactive_icon,
      &pause_inactive_icon,    &playslow_inactive_icon, &play_inactive_icon,
      &ffw_inactive_icon,      &rec_inactive_icon,     &stop_inactive_icon};
  // Starts again from the inactive icons, so nothing of the previous mode stays lit.
  std::copy(std::begin(inactive), std::end(inactive), s_apProgressIcons);
  switch (ePlaybackMode) {
    // Both reverse speeds share position 0, and both fast forward speeds share position 6; only
    // the icon tells them apart.
    case PLAYBACK_MODE_4XREVERSE: s_apProgressIcons[0] = &rew2_active_icon; break;
    case PLAYBACK_MODE_2XREVERSE: s_apProgressIcons[0] = &rew1_active_icon; break;
    case PLAYBACK_MODE_REVERSE: s_apProgressIcons[1] = &playrev_active_icon; break;
    case PLAYBACK_MODE_REVERSE_SLOW: s_apProgressIcons[2] = &playrewslow_active_icon; break;
    case PLAYBACK_MODE_PAUSED:
    case PLAYBACK_MODE_END_FILL:
    case PLAYBACK_MODE_PAUSED_BEGIN:
    case PLAYBACK_MODE_PAUSED_END: s_apProgressIcons[3] = &pause_active_icon; break;
    case PLAYBACK_MODE_FORWARD_SLOW: s_apProgressIcons[4] = &playslow_active_icon; break;
    case PLAYBACK_MODE_FORWARD: s_apProgressIcons[5] = &play_active_icon; break;
    case PLAYBACK_MODE_2XFORWARD: s_apProgressIcons[6] = &ffw1_active_icon; break;
    case PLAYBACK_MODE_4XFORWARD: s_apProgressIcons[6] = &ffw2_active_icon; break;
    case PLAYBACK_MODE_STOP: s_apProgressIcons[8] = &stop_active_icon; break;
    case PLAYBACK_MODE_RECORD: s_apProgressIcons[7] = &rec_active_icon; break;
    default: break;
  }
  // Paused at the beginning, the three positions that go back are marked as not available, while
  // the pause icon set above stays lit. At the end the same is done for the three forward
  // positions.
  if (ePlaybackMode == PLAYBACK_MODE_PAUSED_BEGIN) {
    s_apProgressIcons[0] = &rew_notavail_icon;
    s_apProgressIcons[1] = &playrev_notavail_icon;
    s_apProgressIcons[2] = &playrewslow_notavail_icon;
  } else if (ePlaybackMode == PLAYBACK_MODE_PAUSED_END) {
    s_apProgressIcons[4] = &playslow_notavail_icon;
    s_apProgressIcons[5] = &play_notavail_icon;
    s_apProgressIcons[6] = &ffw_notavail_icon;
  }
}

const ICON* const* T_VIEW_ppProgressIcons(void) { return s_apProgressIcons; }

void T_VIEW_vToggleRecordingState(void) {
  if (s_eSRViewState == SR_VIEW_THUMBNAILS || s_eSRViewState == SR_VIEW_FULLIMAGE) {
    // Also reached from a full image, whose buffer is freed by the change of state. During a
    // playback the toggle does nothing.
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
  // Only a flag and a signal, so it can be called from the card task's thread; the slots are left
  // to vAfterDelete on the view task.
  s_bDeleteDone = true;
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_VIEW_vDeleteAllComplete(void) { T_VIEW_vDeleteComplete(); }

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
  // Created before the layer is registered, because the layer names "SVCR" as its display setting.
  H_DATABASE_bUpdateEverythingBoolean(FCID_SVCR, TRUE, P_DEFAULT_SETTING, D_UNKNOWN, Snapshot_and_Recording_View,
                                      DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingU32(FCID_CPSP, PLAYBACK_MODE_STOP, P_DEFAULT_SETTING, D_UNKNOWN, nullptr,
                                  DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingU32(FCID_CPSM, PLAYBACK_MODE_PAUSED, P_DEFAULT_SETTING, D_UNKNOWN, nullptr,
                                  DB_TIMEOUT_NEVER);
  // A repeated run-system message finds the layer in the list and does not register it twice.
  if (!T_VIEW_bIsLayerActive(CAPTURE_REVIEW_VIEW_PRIORITY))
    U_VIEW_bRegisterLayer(T_VIEW_vDrawCaptureReviewView, CAPTURE_REVIEW_VIEW_PRIORITY, USED_BY_NONE, 0, FCID_SVCR,
                          TRUE, nullptr, nullptr, nullptr);
  H_DATABASE_bRegisterForDataWithConditions(FCID_CPSP, M_VIEW, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FCID_CPSM, M_VIEW, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FCID_CSRE, M_VIEW, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FCID("CSD0"), M_VIEW, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FCID("CSD1"), M_VIEW, TRUE, FALSE, FALSE);
  U_MENU_bRegisterExpressMenu(CAPTURE_REVIEW_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  // Only the initial state moves on, so a recording or playback under way survives a second call.
  if (s_eSRViewState == SR_VIEW_INIT) s_eSRViewState = SR_VIEW_THUMBNAILS;
  // Forces the menu to be built: the remembered state now differs from the current one, and for
  // SR_VIEW_INIT there is nothing to unregister.
  s_eMenuState = SR_VIEW_INIT;
  vUpdateSnapshotMenu();
  vCheckCursorKeyRegistration();
}

void T_VIEW_vReviewNewData(FOURCHARID id, U32 u32Value) {
  if (id == FCID_CPSP) {
    vPlaybackModeChanged(u32Value);
  } else if (id == FCID_CPSM) {
    T_VIEW_vPlaybackChoiceNotice(u32Value);
  } else if (id == FCID_CSRE) {
    // The recording ended by itself (the card filled up, the file grew too big).
    if ((u32Value & 0xFF) == 0 && s_eSRViewState == SR_VIEW_RECORDING) {
      T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
    }
  } else if (id == FCID("CVEW")) {
    // A change of view gives the full image up, so its display buffer is not held while another
    // view is shown.
    if (s_eSRViewState == SR_VIEW_FULLIMAGE) T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
    if (s_eSRViewState != SR_VIEW_INIT) vCheckCursorKeyRegistration();
  } else if ((id == FCID("CSD0") || id == FCID("CSD1")) && (u32Value & 0xFF) == 0) {
    const int slot = id == FCID("CSD0") ? 0 : 1;
    // Only a playback or recording on the slot named by the notice ends; one on the other card
    // goes on.
    if ((s_eSRViewState == SR_VIEW_PLAYBACK && nSlotOfName(s_sPlaybackName) == slot) ||
        (s_eSRViewState == SR_VIEW_RECORDING && s_u8DeviceNumber == slot))
      T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
    // The list may name files that are gone, so it is thrown away in either case and the next draw
    // of the thumbnails searches from the start.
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
  // Before run-system there is nothing to leave, and moving on from SR_VIEW_INIT would register
  // menus too early.
  if (s_eSRViewState != SR_VIEW_INIT) T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
  H_DATABASE_bUpdateValueBoolean(FCID_SVCR, TRUE, P_NORMAL);
}

void T_VIEW_vHandleRecPlayStartData(const MSG_PING_VIEW_START* pMsg) {
  s_u32RecordStartDateTime = pMsg->u32StartDateTime;
  // The card sizes and the file name describe a recording being made; in a playback they would
  // replace values that were cleared on purpose.
  if (s_eSRViewState != SR_VIEW_RECORDING) return;
  s_u32AvailCardSizeKB = pMsg->u32CardAvailableKB;
  s_u32TotalCardSizeKB = pMsg->u32CardSizeKB;
  s_u8DeviceNumber = pMsg->u8DeviceNumber;
  // The name comes from another task: at most its 8 bytes.
  char name[sizeof s_sRecordFilename];
  // The field need not be terminated, so the precision limits how much of it is read.
  snprintf(name, sizeof name, "%.*s", static_cast<int>(sizeof pMsg->sFileName), pMsg->sFileName);
  U_FILE_vAddExtension(name, "SON");
  snprintf(s_sRecordFilename, sizeof s_sRecordFilename, "%s", name);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_VIEW_vHandleReviewKey(const MSG_KEY_CHANGE* pKey) {
  if (pKey->key == 0) {
    vHandleAction(pKey->flag);
    return;
  }
  if (pKey->key != KEY_MASK_CURSOR) return;
  // A playback shows a different view, so the cursor is accepted there as well; otherwise it
  // belongs to the review view only.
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
  // The handlers only report whether the key had an effect; the click and the new frame are
  // requested here for all of them.
  L_SEMA_Signal(bOk ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}
