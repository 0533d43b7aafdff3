// Track recording control: the user's start, stop, save and clear of the
// current track, and the warning that its ring is nearly full.
//
// Everything here runs on the navigation task's thread as menu actions,
// except the warning's drawing (the view task). The ring and its flash log
// change only under RES_NAV_DATA, which the engine tick also takes before it
// adds a point, so a save or clear never meets half a point. A save writes
// the track's file whole (flushed and renamed into place) before the log is
// erased: a power cut between the two leaves the saved track and the
// current track both, never neither.
#include <cstdio>
#include <ctime>

#include "chart/t_chart.h"
#include "common/ui_text.h"
#include "graphics/g_fonts.h"
#include "graphics/g_string.h"
#include "ui/u_dialog.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "nav/t_nav_actions.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_tick.h"
#include "nav/t_nav_views.h"
#include "navdata/t_nav_crtrack.h"
#include "navdata/t_nav_neighbours.h"
#include "navdata/t_nav_tracks.h"
#include "navmanager/t_nav_group.h"
#include "system/h_database.h"
#include "ui/t_info_format.h"
#include "ui/u_menu.h"
#include "ui/u_menu_controls.h"

namespace {

const char* const Track_Saved[NUM_LANGUAGES] = UI_TEXT(Track_Saved);
const char* const No_Tracks[NUM_LANGUAGES] = UI_TEXT(No_Tracks);
const char* const Track_cleared[NUM_LANGUAGES] = UI_TEXT(Track_cleared);
const char* const TrackMemoryWarning[NUM_LANGUAGES] = UI_TEXT(TrackMemoryWarning);

void vPublish(BOOLEAN bEnable) {
  T_NAV_vSetTrackEnable(bEnable);
  H_DATABASE_bUpdateEverythingBoolean(FCID("CTRE"), bEnable, 2, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}

// Empties the ring and its log; the caller holds RES_NAV_DATA.
void vClearRingAndLog(void) {
  U_NAV_vClearTrack(&T_NAV_pGetCurrentTrack()->sHeader);
  T_NAV_NVRAM_vEraseCurrentTrack();
}

// The time a saved track is stamped with: "IDTM" when the item holds one,
// valid or stale (a track stamped 0 is refused by the group link and
// collected as an orphan); the system clock when the unit has never had one.
U32 u32LastKnownTime(void) {
  U32 t = 0;
  BOOLEAN bValid = FALSE;
  if (H_DATABASE_bFetchU32(FCID("IDTM"), &t, &bValid, nullptr) && t != 0) return t;
  const time_t now = std::time(nullptr);
  return now > 0 ? (U32)now : 1;
}

U16 u16OwnTrackId(U16 u16Slot) {
  U32 u32Unit = 0;
  if (!H_DATABASE_bFetchU32(FCID("SUID"), &u32Unit, nullptr, nullptr)) u32Unit = 0;
  return (U16)(0x8000 | (u32Unit & 0x17C0) | (u16Slot & 0x3F));
}

}  // namespace

void T_NAV_vStartTrack(void) {
  T_NAV_vRegisterCurrentTrackMenu(TRUE);
  T_NAV_vRegisterCurrentTrackHotItems(TRUE);
  vPublish(TRUE);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_NAV_vClearCurrentTrack(void) {
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    vClearRingAndLog();
  }
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_NAV_vStopTrack(void) {
  T_NAV_vClearCurrentTrack();
  T_NAV_vRegisterCurrentTrackMenu(FALSE);
  T_NAV_vRegisterCurrentTrackHotItems(FALSE);
  T_NAV_vSetNavUINote(Track_cleared, nullptr, FALSE);
  vPublish(FALSE);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_NAV_vSaveCurrentTrack(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  TRACK* pTrack = T_NAV_pGetCurrentTrack();
  if (pTrack->sHeader.u16Count == 0) {
    // An empty track would take a slot the table still counts as free.
    log_me("navigation: no current track to save");
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  const U32 u32Time = u32LastKnownTime();
  char sTime[INFO_TIME_TEXT_SIZE] = {}, sDate[INFO_TIME_TEXT_SIZE] = {};
  T_INFO_vFormatTimeAscii((time_t)u32Time, FALSE, TRUE, sTime, sDate, nullptr, FALSE);
  char sName[2 * INFO_TIME_TEXT_SIZE + 2];
  std::snprintf(sName, sizeof sName, "%s %s", sDate, sTime);
  const U16 u16Slot = T_NAV_nAddTrack(pTrack, u32Time, sName, FALSE);
  if (u16Slot == NAV_NO_ITEM) {
    log_me("navigation: no free track slot; the current track of %u points is kept",
           (unsigned)pTrack->sHeader.u16Count);
    T_NAV_vSetNavUIError(No_Tracks);
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetDefaultGroup(), u16OwnTrackId(u16Slot));
  T_CHART_vReRenderAll();
  char sSaved[TRACK_NAME_SIZE];
  T_NAV_vCopyTrackInfo(u16Slot, sSaved, sizeof sSaved, nullptr, nullptr);
  vClearRingAndLog();
  log_me("navigation: track %u saved as \"%s\"", (unsigned)u16Slot, sSaved);
  T_NAV_vSetNavUINote(Track_Saved, sSaved, FALSE);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_NAV_vCurrentTrackAppearance(void) {
  T_NAV_EDIT_vCurrentTrackAppearanceSetup();
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_NAV_vTrackDefaults(void) {
  T_NAV_EDIT_vTrackDefaultsSetup();
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_NAV_vTrackMemoryWarning(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  if (pBitmap == nullptr) return;
  const char* pc = U_MENU_pcText(TrackMemoryWarning);
  S32 width = (S32)G_STRING_u32GetWidth(std_11x14_font_def_ptr, pc) + 14;
  if (width >= pBitmap->pixels_wide) width = pBitmap->pixels_wide - 2;
  if (width < 0) width = 0;
  U_DIALOG_vDrawDialog(pBitmap, pc, std_11x14_font_def_ptr, 2, (U16)width, nullptr, nullptr, JUSTIFICATION_CENTER,
                       JUSTIFICATION_CENTER);
}

void T_NAV_NVRAM_vScanCurrentTrack(void) { T_NAV_NVRAM_vScanCurrentTrack(T_NAV_pGetCurrentTrack()); }
