// GLIDRATASK: the commands other tasks post to the link (mailbox 70), the
// command records the motor sends, and the conversions of the store's
// records into the link's payloads.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/gmsg_ids.h"
#include "common/u_unicode.h"
#include "common/ui_text.h"
#include "kernel/h_memory.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "motorlink/t_glidra.h"
#include "motorlink/t_glidra_link.h"
#include "motorlink/u_glcrypt.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_conf.h"
#include "nav/t_nav_end.h"
#include "nav/t_nav_route.h"
#include "navdata/t_nav_card.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_trekla.h"
#include "common/u_crcst.h"
#include "motorlink/u_glidra_common.h"
#include "motorlink/u_nav_glidra.h"
#include "nav/t_nav_glidra.h"
#include "system/h_database.h"
#include "navdata/t_nav_waypoint.h"

// Turns command records posted to the link into requests to the motor, and the motor's own command
// records into calls on the unit's navigation. T_GLIDRA_vHandleGLIDRAcmd sorts posted records by
// need: recording works without a motor, software and stow commands need a motor found, the rest
// also need navigation allowed. While a recording runs, waypoint, trekla and route go-tos and
// contour starts are parked in the s_u32Confirm values and s_eRecordConfirmation, and the answer
// to the save question runs them through vRunDeferred. Lists and contour records change owner by
// clearing pMsgData; what is left there the handler frees.
const char* const Exporting_To_Glidra[NUM_LANGUAGES] = UI_TEXT(Exporting_To_Glidra);
const char* const Too_Much_Glidra_Data[NUM_LANGUAGES] = UI_TEXT(Too_Much_Glidra_Data);
const char* const Loaded_Treklas_And_Waypoints[NUM_LANGUAGES] = UI_TEXT(Loaded_Treklas_And_Waypoints);
extern const char* const Confirm_Crt_Trkq_Save[NUM_LANGUAGES];

using namespace glidra_link;

namespace {

// Coordinates travel as whole 1/6,000,000 degrees: 47.5 degrees is 285,000,000. The largest
// longitude, 180 degrees, gives 1,080,000,000, which still fits an S32.
constexpr double WIRE_UNITS_PER_DEGREE = 6000000.0;
// Counts characters without the terminator, so the buffers built on it are one byte longer.
constexpr int NOTE_CHARS = 255;

void vSendSwUpd(U8 u8SubCmd, U8 u8FileId, U16 u16Version) {
  GMSG_GLIDRA_SWUPD u{u8SubCmd, u8FileId, u16Version};
  T_GLIDRA_vSendGmsgRequest(GMSG_ID_GLIDRA_SWUPDATE, &DT_GLIDRA_SWUPD, &u);
}

// Takes over a posted list record as the one the link holds (a list held
// before is released).
void vTakeLists(GLIDRA_DATA_MSG* p) {
  // vReplaceLists also clears the flags for export, deletion and upload, so a caller has to set
  // its own flag after this call, not before it.
  vReplaceLists(static_cast<GL_MULTIPOINT_DATA*>(p->pMsgData));
  // With the pointer cleared, T_GLIDRA_vHandleGLIDRAcmd finds nothing to free; otherwise it would
  // release the lists s_ptMultiPtData now holds.
  p->pMsgData = nullptr;
}

// Keeps a navigation command until the save question of the running
// recording is answered.
void vDefer(RECORD_CONFIRM_OPTIONS e, const GLIDRA_DATA_MSG* p) {
  // There is one set of these values, so a command deferred while another still waits takes its
  // place. They are filled before the question opens because vRunDeferred reads them when the
  // answer comes.
  s_u32ConfirmFlags = p->u32flags;
  s_u32ConfirmIndex = p->u32ItemIndex;
  s_u32ConfirmSubIndex = p->u32SubIndex;
  T_GLIDRA_vRecordConfirmation(e, TRUE);
}

// Sends a stored path to be followed with the back-track flag set. The path is converted into a
// local payload under the mutex and sent after the mutex is released; an index without a path, or
// a point that does not convert, sends nothing.
void vGotoBackTrack(U32 u32Index) {
  GMSG_GLDA_U_TREKLA payload{};
  BOOLEAN bOk = FALSE;
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    const TREKLA* t = T_NAV_pGetTrekla(u32Index);
    bOk = t != nullptr && T_GLIDRA_bTreklaToGmsg(&payload, t, TRUE);
  }
  if (bOk) {
    payload.u32commFlags = TREKLA_FLAG_BACKTRACK;
    T_GLIDRA_vSendGmsgRequest(GMSG_ID_GLDA_U_FOLLOW_TREKLA, &DT_GLDA_U_TREKLA, &payload);
  }
  // Runs after a failed conversion too, because T_GLIDRA_bTreklaToGmsg may already have hung its
  // point list in the payload when it gives up.
  H_MEMORY_vFree(payload.daPoints.pData);
}

// Works from the waypoint record carried in the message and not from the store, so it needs no
// RES_NAV_DATA. The record stays in pMsgData and is freed by the handler.
void vDeleteWaypoint(const GLIDRA_DATA_MSG* p) {
  if (p->pMsgData == nullptr) return;
  GMSG_GLDA_U_WAYPOINT payload{};
  if (T_GLIDRA_bWayptToGmsg(&payload, static_cast<const WAYPOINT*>(p->pMsgData)))
    T_GLIDRA_vSendGmsgRequest(GMSG_ID_GLDA_U_DELETE_WAYPOINT, &DT_GLDA_U_WAYPOINT, &payload);
}

// Like vDeleteWaypoint it uses the record in the message, but the payload gets a point list of its
// own, which has to be freed here whether or not the request went out.
void vDeleteTrekla(const GLIDRA_DATA_MSG* p) {
  if (p->pMsgData == nullptr) return;
  GMSG_GLDA_U_TREKLA payload{};
  if (T_GLIDRA_bTreklaToGmsg(&payload, static_cast<const TREKLA*>(p->pMsgData), TRUE))
    T_GLIDRA_vSendGmsgRequest(GMSG_ID_GLDA_U_DELETE_TREKLA, &DT_GLDA_U_TREKLA, &payload);
  H_MEMORY_vFree(payload.daPoints.pData);
}

// The commands that need the motor to be allowed to navigate.
void vNavigationCommand(GLIDRA_DATA_MSG* p) {
  // Reached only when a motor is found and navigation is allowed. A case that keeps pMsgData must
  // clear it; in the other cases the record still belongs to the handler, which frees it after
  // this returns.
  switch (p->eGlidraCmd) {
    case GL_CMD_GOTO_WAYPOINT:
      if (s_bRecordActive)
        vDefer(POSTREC_GOTO_WAYPOINT, p);
      else
        T_GLIDRA_vGotoWaypointIndex(p->u32ItemIndex, p->u32flags);
      break;
    case GL_CMD_GOTO_TREKLA:
      if (s_bRecordActive)
        vDefer(POSTREC_GOTO_TREKLA, p);
      else
        T_GLIDRA_vGotoTreklaIndex(p->u32ItemIndex, p->u32flags);
      break;
    case GL_CMD_GOTO_ROUTE:
      if (s_bRecordActive) {
        vDefer(POSTREC_TRAVEL_ROUTE, p);
      } else {
        // r points into the store, so the mutex is held until T_GLIDRA_vRunRoute has copied the
        // route into its payload. That function takes RES_NAV_DATA again inside this hold.
        L_MUTEX_Hold hold(RES_NAV_DATA);
        if (const ROUTE* r = T_NAV_pGetRoute(p->u32ItemIndex)) T_GLIDRA_vRunRoute(r, p->u32SubIndex, p->u32flags);
      }
      break;
    case GL_CMD_SKIP_NEXT_ROUTEPT:
    case GL_CMD_REVERSE_NAV:
    case GL_CMD_STOP_GOTO:
      T_GLIDRA_vSendGmsgCmdOneParam(p->eGlidraCmd, 0);
      break;
    case GL_CMD_ADJUST_AUTOPILOT:
      T_GLIDRA_vSendGmsgCmdOneParam(GL_CMD_ADJUST_AUTOPILOT, p->u32ItemIndex);
      break;
    case GL_CMD_SEND_CMD_NOPARAM:
      // Here the item index is itself the command code to send, which lets a poster pass on a
      // command that has no case of its own.
      T_GLIDRA_vSendGmsgCmdOneParam(static_cast<GLIDRA_CMD>(p->u32ItemIndex), 0);
      break;
    case GL_CMD_START_FTC:
      if (s_bRecordActive) {
        // The contour record waits with the deferred command.
        H_MEMORY_vFree(s_pConfirmContour);
        // The contour outlives this message: it is freed in vRunDeferred once the save question is
        // answered, or just above when another contour start is deferred first.
        s_pConfirmContour = p->pMsgData;
        p->pMsgData = nullptr;
        vDefer(POSTREC_START_FTC, p);
      } else {
        // The contour still belongs to the message here, and the handler frees it as soon as this
        // command is done.
        T_GLIDRA_vStartFollowContourData(p->pMsgData);
      }
      break;
    case GL_CMD_EXTEND_FTC:
      // 0x20 marks an extension and 0x40, in the next case, a new offset.
      // T_GLIDRA_bGmsgUpdateContour tests the same two bits when the motor reports a contour
      // change.
      T_GLIDRA_vUpdateFollowContour(p->pMsgData, 0x20);
      s_bExtendInProgress = FALSE;
      break;
    case GL_CMD_OFFSET_FTC:
      T_GLIDRA_vUpdateFollowContour(p->pMsgData, 0x40);
      break;
    case GL_CMD_GOTO_BACKTRACK:
      vGotoBackTrack(p->u32ItemIndex);
      break;
    case GL_CMD_PRESET_DATA:
      T_NAV_ALARM_vSetNavUIRawNote(Exporting_To_Glidra[nCurrentLanguage()]);
      vTakeLists(p);
      // Set after vTakeLists, which clears it, and before the erase request goes out. The motor's
      // data is erased first; the items themselves are sent later, one for each acknowledgement.
      s_bPreloadActive = TRUE;
      T_GLIDRA_vEraseGlidraData();
      break;
    case GL_CMD_ERASE_TWR:
      T_GLIDRA_vEraseGlidraData();
      break;
    case GL_CMD_DELETE_WAYPOINT:
      vDeleteWaypoint(p);
      break;
    case GL_CMD_DELETE_TREKLA:
      vDeleteTrekla(p);
      break;
    case GL_CMD_DELETE_DATA:
      vTakeLists(p);
      s_bMultiDeleteActive = TRUE;
      T_GLIDRA_vMarkMultiple();
      break;
    case GL_CMD_SEND_CMD_ONEPARAM: {
      // The poster puts the command in the item index and its first parameter in the flags, which
      // is why the test below looks for ROUTE_END_SAVE in u32flags.
      GMSG_GLIDRA_CMD cmd{p->u32ItemIndex, p->u32flags, 0};
      T_GLIDRA_vSendGmsgRequest(GMSG_ID_GLIDRA_COMMAND, &DT_GLIDRA_COMMAND, &cmd);
      // ROUTE_END_SAVE_ANOTHER, 0xA0000, contains the save bit 0x80000 as well, so both ways of
      // keeping the route pass this test; ROUTE_END_DELETE, 0x20000, does not.
      if (p->u32ItemIndex == GL_CMD_CLR_ROUTE_CONFIRM && (p->u32flags & ROUTE_END_SAVE) != 0) {
        // The route is kept: the hold point remembered for it is not.
        s_PinholdStatusRestore = 0;
        s_u16TempWaypt = 0xFFFF;
      }
      break;
    }
    default:
      break;
  }
}

// The end of the motor's upload of its waypoints and paths into the unit.
void vStopAutoUpload(void) {
  // Stays empty when the upload brought nothing or when another transfer owns the list, and then
  // no note is shown.
  char acNote[NOTE_CHARS + 1] = "";
  // A deletion or an export that took the upload's place keeps its list.
  const bool bOtherList = s_bMultiDeleteActive || s_bPreloadActive;
  GL_MULTIPOINT_DATA* l = bOtherList ? nullptr : s_ptMultiPtData;
  // A count that is not zero at the end means that items found no place. The upload is then all or
  // nothing: even those already stored are deleted again.
  if (l != nullptr && (l->nWayptCount != 0 || l->nTrkqCount != 0)) {
    // No room for all of them: what was stored goes again, last first. The
    // walks never pass the lists' room.
    snprintf(acNote, sizeof acNote, "%s", Too_Much_Glidra_Data[nCurrentLanguage()]);
    const U16 nWpts = l->paWayptList != nullptr ? std::min(l->nWayptSent, l->nWayptRoom) : 0;
    const U16 nTrkqs = l->paTrkqList != nullptr ? std::min(l->nTrkqSent, l->nTrkqRoom) : 0;
    if (nWpts != l->nWayptSent || nTrkqs != l->nTrkqSent)
      log_me("T_GLIDRA_vStopAutoUpload: sent counts %u and %u beyond the lists, %u and %u undone", l->nWayptSent,
             l->nTrkqSent, nWpts, nTrkqs);
    // The test comes before the decrement, so the unsigned index never wraps: with 3 entries the
    // loop visits 2, 1 and 0, and with none it does not run.
    for (U16 i = nWpts; i-- > 0;) T_NAV_bDeleteWaypoint(l->paWayptList[i], TRUE);
    for (U16 i = nTrkqs; i-- > 0;) T_NAV_bDeleteTrekla(l->paTrkqList[i], TRUE);
  } else if (l != nullptr && (l->nTrkqSent != 0 || l->nWayptSent != 0)) {
    // The text in the language table is const while the split takes a plain char pointer, so it is
    // given this local copy.
    char acTemplate[NOTE_CHARS + 1];
    snprintf(acTemplate, sizeof acTemplate, "%s", Loaded_Treklas_And_Waypoints[nCurrentLanguage()]);
    char* apcParts[3] = {nullptr, nullptr, nullptr};
    const int n = T_NAV_DATA_nSplitString(acTemplate, apcParts, NOTE_CHARS, 3);
    // Three parts leave room for two numbers, paths first: 4 paths and 12 waypoints read as part
    // 0, 4, part 1, 12, part 2. A text that splits differently is shown as its first part, without
    // counts.
    if (n == 3)
      snprintf(acNote, sizeof acNote, "%s%d%s%d%s", apcParts[0], l->nTrkqSent, apcParts[1], l->nWayptSent,
               apcParts[2]);
    else if (n >= 1)
      snprintf(acNote, sizeof acNote, "%s", apcParts[0]);
  }
  if (acNote[0] != '\0') T_NAV_ALARM_vSetNavUIRawNote(acNote);
  if (!bOtherList) {
    vFreeLists(s_ptMultiPtData);
    s_ptMultiPtData = nullptr;
  }
  s_bUploadActive = FALSE;
  // Only the first upload to end after start-up asks the motor to synchronise navigation, passing
  // 1 or 0 for the permission. Clearing s_bStartUp keeps later uploads from asking again.
  if (s_bStartUp) {
    if (s_bNavEnabled) {
      T_GLIDRA_vSendGmsgCmdOneParam(GL_CMD_SYNC_NAVIGATION, s_bNavAllowed ? TRUE : FALSE);
      s_bNavSyncRequested = TRUE;
    }
    s_bStartUp = FALSE;
  }
}

// Settles what becomes of the route, then ends navigation in all cases. A temporary route from a
// unified start is deleted only when the delete bit comes without the save bit: 0x20000 deletes
// it, 0xA0000 has both bits and keeps it. For other routes only the exact value 0xA0000 saves.
void vRouteEnd(U32 u32Param) {
  if (s_bRouteIsTemporary && s_bRouteFromUnified) {
    if ((u32Param & ROUTE_END_DELETE) != 0 && (u32Param & ROUTE_END_SAVE) == 0)
      T_NAV_bDeleteRoute(s_u16ActiveRouteNdx, TRUE);
  } else if (u32Param == ROUTE_END_SAVE_ANOTHER) {
    T_NAV_vSaveCurrentRoute();
  }
  T_NAV_vEndNavigationNow();
}

}  // namespace

namespace glidra_link {

void vFreeLists(GL_MULTIPOINT_DATA* p) {
  if (p == nullptr) return;
  // The lists go first, because their pointers are read from the record freed last.
  H_MEMORY_vFree(p->paWayptList);
  H_MEMORY_vFree(p->paTrkqList);
  H_MEMORY_vFree(p);
}

// p must not be the record already held: that one is freed before p is stored. The three flags
// tell which transfer the held list serves, so they fall together with it.
void vReplaceLists(GL_MULTIPOINT_DATA* p) {
  if (s_ptMultiPtData != nullptr && (s_bMultiDeleteActive || s_bPreloadActive || s_bUploadActive))
    log_me("T_GLIDRA: a new list ends the %s under way",
           s_bMultiDeleteActive ? "deletion" : s_bPreloadActive ? "export" : "upload");
  vFreeLists(s_ptMultiPtData);
  s_ptMultiPtData = p;
  s_bMultiDeleteActive = s_bPreloadActive = s_bUploadActive = FALSE;
}

}  // namespace glidra_link

// Whatever path a command takes, pMsgData is null on return: either a command took the record over
// or it is freed at the end. The message p itself is left to the caller.
void T_GLIDRA_vHandleGLIDRAcmd(GLIDRA_DATA_MSG* p) {
  if (p == nullptr) return;
  const GLIDRA_CMD e = p->eGlidraCmd;
  // Tested before s_bUnitFound because T_GLIDRA_vRecord can record on the display when there is no
  // motor.
  if (e == GL_CMD_START_RECORD) {
    T_GLIDRA_vRecord(p->u32flags != 0 ? TRUE : FALSE);
  } else if (s_bUnitFound) {
    switch (e) {
      case GL_CMD_UPDATE_SW:
        // The version is the low 16 bits of the flags: 0x00010203 sends 0x0203.
        vSendSwUpd(GLIDRA_SWUPD_LOAD_FILE, p->u32ItemIndex == GL2_REMOTE ? 'R' : 'C',
                   static_cast<U16>(p->u32flags & 0xFFFF));
        break;
      case GL_CMD_QUERY_SW:
        // The remote is asked first.
        if (p->u32flags & 2) vSendSwUpd(GLIDRA_SWUPD_HAVE_VERSION, 'R', 0xFFFF);
        if (p->u32flags & 1) vSendSwUpd(GLIDRA_SWUPD_HAVE_VERSION, 'C', 0xFFFF);
        break;
      case GL_CMD_STOW_MOTOR:
      case GL_CMD_DEPLOY_MOTOR:
      case GL_CMD_PAUSE_STOWDEPLOY:
        T_GLIDRA_vSendGmsgCmdOneParam(e, 0);
        break;
      default:
        // Without permission the command is dropped, but its record is still freed below.
        if (s_bNavAllowed) vNavigationCommand(p);
        break;
    }
  }
  if (p->pMsgData != nullptr) {
    // A list record not taken over goes with its lists, which were handed over.
    if (e == GL_CMD_PRESET_DATA || e == GL_CMD_DELETE_DATA)
      vFreeLists(static_cast<GL_MULTIPOINT_DATA*>(p->pMsgData));
    else
      H_MEMORY_vFree(p->pMsgData);
    p->pMsgData = nullptr;
  }
}

// Carries out a command record from the motor and then acknowledges it. The acknowledgement is 1
// for an unknown command or an empty record too, so it confirms receipt and says nothing of the
// outcome.
BOOLEAN T_GLIDRA_bGmsgCommand(MBOX Mbox, GMSG_INFO* pMsgInfo, void*, void*) {
  if (pMsgInfo == nullptr) return TRUE;
  const auto* c = static_cast<const GMSG_GLIDRA_CMD*>(pMsgInfo->pStructMsg);
  if (c != nullptr) {
    switch (c->u32Command) {
      case GL_CMD_SKIP_NEXT_ROUTEPT:
        T_NAV_vSkipCurrentRouteWaypoint();
        break;
      case GL_CMD_STOP_AUTOUPLOAD:
        vStopAutoUpload();
        break;
      case GL_CMD_CLR_ROUTE_CONFIRM:
        vRouteEnd(c->u32CmdParam1);
        break;
      case GL_CMD_UNIFIED_NEXT_ROUTEPT:
        T_NAV_vUnifiedNextRouteWaypoint(s_u16ActiveRouteNdx);
        break;
      case GL_CMD_RECORD_CONFIRM:
        if (c->u32CmdParam1 != 0) {
          // The motor asks on its own account, so the answer must start nothing afterwards; this
          // also replaces the kind of a command deferred earlier.
          s_eRecordConfirmation = POSTREC_JUST_CONFIRM;
          T_GLIDRA_vAskToSaveRecording();
        } else {
          T_NAV_CONF_vRemoveAllMatching(Confirm_Crt_Trkq_Save[nCurrentLanguage()]);
        }
        break;
      default:
        break;
    }
  }
  U32 u32Ack = 1;
  T_GLIDRA_vGmsgReply(Mbox, pMsgInfo, GMSG_ID_GLIDRA_ACK, &DT_UNSIGNED32, &u32Ack);
  return TRUE;
}

// ---- Commands to the motor ------------------------------------------------------------

void T_GLIDRA_vEraseGlidraData(void) { T_GLIDRA_vSendGmsgCmdOneParam(GL_CMD_ERASE_TWR, 0); }

// Copies the waypoint into a payload under the mutex and sends it once the mutex is free. An
// unusable index or a position that does not convert ends it without a request.
void T_GLIDRA_vGotoWaypointIndex(U32 u32WayptIndex, U32 u32Flags) {
  GMSG_GLDA_U_WAYPOINT payload{};
  BOOLEAN bOk = FALSE;
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    const WAYPOINT* w = T_NAV_pGetWaypoint(u32WayptIndex);
    // Only a waypoint: a free slot or a group record is no place to go.
    bOk = w != nullptr && w->u8Status >= WPT_STATUS_SAVED && w->u8Status <= WPT_STATUS_MOB &&
          T_GLIDRA_bWayptToGmsg(&payload, w);
  }
  if (!bOk) return;
  // The caller's flags are kept: 0x100 goes out as 0x8100.
  payload.u32commFlags = u32Flags | GOTO_FLAG_SENT;
  T_GLIDRA_vSendGmsgRequest(GMSG_ID_GLDA_U_GOTO_WAYPOINT, &DT_GLDA_U_WAYPOINT, &payload);
}

// ---- Recording ------------------------------------------------------------------------

namespace {

constexpr U32 STATUS_RECORDING_CMD = 21;
constexpr float BACKTRACK_SPACING_M = 10.0f;
// The save question is open: a display recording takes no more points.
bool s_bSaveAsked = false;

// The deferred navigation command, whichever the answer was.
void vRunDeferred(void) {
  // The choice is taken and reset before it is carried out, so one answer runs a deferred command
  // once. Saving and discarding both end here.
  const RECORD_CONFIRM_OPTIONS e = s_eRecordConfirmation;
  s_eRecordConfirmation = POSTREC_JUST_CONFIRM;
  switch (e) {
    case POSTREC_START_BACKTRACK:
      T_NAV_TWR_vCreateBackTrackTrkq(BACKTRACK_SPACING_M);
      break;
    case POSTREC_GOTO_WAYPOINT:
      T_GLIDRA_vGotoWaypointIndex(s_u32ConfirmIndex, s_u32ConfirmFlags);
      break;
    case POSTREC_GOTO_TREKLA: {
      bool bPath = false;
      {
        L_MUTEX_Hold hold(RES_NAV_DATA);
        const TREKLA* t = T_NAV_pGetTrekla(s_u32ConfirmIndex);
        // The path may have changed while the question was open, so it is looked up again and must
        // still have points.
        bPath = t != nullptr && t->tHeader.nCount != 0;
      }
      if (bPath) T_GLIDRA_vGotoTreklaIndex(s_u32ConfirmIndex, s_u32ConfirmFlags);
      break;
    }
    case POSTREC_TRAVEL_ROUTE: {
      L_MUTEX_Hold hold(RES_NAV_DATA);
      if (const ROUTE* r = T_NAV_pGetRoute(s_u32ConfirmIndex); r != nullptr && r->nCount != 0)
        T_GLIDRA_vRunRoute(r, s_u32ConfirmSubIndex, s_u32ConfirmFlags);
      break;
    }
    case POSTREC_START_FTC:
      T_GLIDRA_vStartFollowContourData(s_pConfirmContour);
      break;
    default:
      break;
  }
  // Freed for each choice, so a contour that was parked and then overtaken by another deferred
  // command goes as well.
  H_MEMORY_vFree(s_pConfirmContour);
  s_pConfirmContour = nullptr;
}

// The points hash of a recorded path: CRC-32 from 0xFFFFFFFF over its
// points as the link's words (longitude, then latitude, in 1/6,000,000
// degree); a point that does not convert goes as (0, 0).
U32 u32RecordedHash(const TREKLA* t, U32 n) {
  // The words are built as the link carries them, so the hash can be compared with that of a path
  // received from the motor. Longitude 10.5 and latitude 59.25 become 63,000,000 and 355,500,000.
  // No points or no memory gives 0.
  if (n == 0) return 0;
  auto* words = static_cast<S32*>(H_MEMORY_pvMallocNoWait(n * 2 * sizeof(S32)));
  if (words == nullptr) return 0;
  for (U32 i = 0; i < n; i++) {
    POSITION pos{};
    const bool bOk = NV_bGood(nv_MeterToDegr(&t->aTrackPoints[i], &pos));
    words[2 * i] = bOk ? static_cast<S32>(pos.lon * WIRE_UNITS_PER_DEGREE) : 0;
    words[2 * i + 1] = bOk ? static_cast<S32>(pos.lat * WIRE_UNITS_PER_DEGREE) : 0;
  }
  const U32 crc = U_CRCST_u32Calc(0xFFFFFFFFu, reinterpret_cast<const U32*>(words), 2 * n);
  H_MEMORY_vFree(words);
  return crc;
}

// Stores the path navigation recorded for the display; none: nothing.
void vSaveDisplayRecording(void) {
  // The recorded path is copied under the mutex and finished on the copy, so navigation's own
  // record is not altered and the mutex is not held while the path is stored.
  auto* t = static_cast<TREKLA*>(H_MEMORY_pvMallocNoWait(sizeof(TREKLA)));
  if (t == nullptr) return;
  bool bHave = false;
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    if (const TREKLA* rec = T_NAV_GLIDRA_vGetRecordedTrkq(); rec != nullptr && rec->tHeader.nCount != 0) {
      *t = *rec;
      bHave = true;
    }
  }
  if (!bHave) {
    log_me("T_GLIDRA_vSaveRecording: navigation holds no recorded path: nothing stored");
    H_MEMORY_vFree(t);
    return;
  }
  TREKLA_HEADER& h = t->tHeader;
  if (h.nCount > MAX_TREKLA_POINTS) {
    log_me("T_GLIDRA_vSaveRecording: a recorded path of %u points cut at 352", h.nCount);
    // Cut before the hash is taken, so the hash covers just the points that are stored.
    h.nCount = MAX_TREKLA_POINTS;
  }
  h.u32DateTime = h.u32DateTimeLastUsed = u32FetchU32(FCID("IDTM"), 0);
  char acName[13] = {};
  T_GLIDRA_vGetActiveStr(acName);
  memset(h.sName, 0, sizeof h.sName);
  memcpy(h.sName, acName, strnlen(acName, sizeof h.sName - 1));
  h.u32TotalLengthFt = s_u32DistTraveled;
  h.u32Visible = 1;
  h.u32Style = TREKLA_STYLE_WIDE_LINE;
  h.u32Color = 17;
  // T_GLIDRA_vRecord names a recording after this counter plus one; saving moves the counter on.
  // With 41 stored the path is TK0042, the counter becomes 42 and the next one is TK0043. A
  // discarded recording does not advance it.
  const U32 u32Siid = u32FetchU32(FCID("SIID"), 0) + 1;
  H_DATABASE_bUpdateEverythingU32(FCID("SIID"), u32Siid, P_LINK, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  U_GLIDRA_COMMON_vGenerateTreklaUID(t);
  h.u32PointsHash = u32RecordedHash(t, h.nCount);
  const U16 slot = T_NAV_u16SaveTreklaFromGlidra(t);
  log_me("T_GLIDRA_vSaveRecording: \"%s\" of %u points stored in %u", acName, h.nCount, slot);
  H_MEMORY_vFree(t);
}

}  // namespace

void T_GLIDRA_vAskToSaveRecording(void) {
  // One question at a time: a second stop or a command deferred meanwhile
  // asks the open question again, never a second one.
  T_NAV_CONF_vRemoveAllMatching(Confirm_Crt_Trkq_Save[nCurrentLanguage()]);
  T_NAV_CONF_vSetup(Confirm_Crt_Trkq_Save[nCurrentLanguage()], T_GLIDRA_vSaveRecording, T_GLIDRA_vDiscardRecording);
  s_bSaveAsked = true;
}

BOOLEAN T_GLIDRA_bSaveAsked(void) { return s_bSaveAsked ? TRUE : FALSE; }

// Stopping does not store anything by itself: it opens the save question, and the answer finishes
// the recording. Starting twice or stopping with none running does nothing.
void T_GLIDRA_vRecord(BOOLEAN bStart) {
  if (!bStart) {
    if (s_bRecordActive) T_GLIDRA_vRecordConfirmation(POSTREC_JUST_CONFIRM, TRUE);
    return;
  }
  if (s_bRecordActive) return;
  // The motor records only if navigation is enabled, a motor is found and commands are not locked
  // out; otherwise the display does.
  if (s_bNavEnabled && s_bUnitFound && !s_bInCmdLockout) {
    T_GLIDRA_vSendGmsgCmdOneParam(GL_CMD_START_RECORD, 0);
    return;
  }
  // No motor to record: the unit samples the path itself.
  char acName[16];
  // Four digits at most: a counter of 12344 gives 12345, cut by the modulo to TK2345.
  snprintf(acName, sizeof acName, "TK%04u", (u32FetchU32(FCID("SIID"), 0) + 1) % 10000);
  T_GLIDRA_vSetActiveName(acName);
  T_GLIDRA_vSetDisplayRecording(TRUE, 1);
  // The path starts with its ends, leg and target all at the last known position, target index 0
  // and 0 feet to go.
  const POINT origin = s_tTreklaLastPt;
  s_tTreklaCurrentPt = origin;
  T_GLIDRA_vSetPathNavigation(origin, origin, origin, origin, 0, origin, 0);
  s_bSaveAsked = false;
  U_NAV_GLIDRA_vTrkqRecordingStarted(&origin);
  T_GLIDRA_vStatusChange(STATUS_RECORDING_CMD, 1);
  s_bFFrecord = TRUE;
  log_me("T_GLIDRA_vRecord: recording %s on the display", acName);
}

// The motor is told to stop at once. A display recording gets no stop command: the open question
// alone keeps it from taking points until the answer.
void T_GLIDRA_vRecordConfirmation(RECORD_CONFIRM_OPTIONS ePostConfirm, BOOLEAN bStopRecord) {
  s_eRecordConfirmation = ePostConfirm;
  T_GLIDRA_vAskToSaveRecording();
  if (bStopRecord && !s_bFFrecord) T_GLIDRA_vSendGmsgCmdOneParam(GL_CMD_STOP_RECORD, 0);
}

void T_GLIDRA_vSaveRecording(void) {
  s_bSaveAsked = false;
  if (!s_bFFrecord) {
    // The parameter is the answer: 1 keeps the motor's recording, and T_GLIDRA_vDiscardRecording
    // sends 0.
    T_GLIDRA_vSendGmsgCmdOneParam(GL_CMD_SAVE_RECORD, 1);
  } else {
    vSaveDisplayRecording();
    T_GLIDRA_vStatusChange(STATUS_RECORDING_CMD, 0);
    T_GLIDRA_vSetDisplayRecording(FALSE, 0);
  }
  // Last, so that the deferred navigation starts only after the recording has been closed.
  vRunDeferred();
}

void T_GLIDRA_vDiscardRecording(void) {
  s_bSaveAsked = false;
  if (s_bFFrecord) {
    T_GLIDRA_vStatusChange(STATUS_RECORDING_CMD, 0);
    T_GLIDRA_vSetDisplayRecording(FALSE, 0);
  } else {
    T_GLIDRA_vSendGmsgCmdOneParam(GL_CMD_SAVE_RECORD, 0);
  }
  vRunDeferred();
}

// ---- Conversions ----------------------------------------------------------------------

BOOLEAN T_GLIDRA_bWayptToGmsg(GMSG_GLDA_U_WAYPOINT* pOut, const WAYPOINT* pWaypt) {
  if (pOut == nullptr || pWaypt == nullptr) return FALSE;
  // One byte longer than the record's name field, so a name that fills the field still ends in a
  // zero.
  char acName[WAYPOINT_NAME_SIZE + 1] = {};
  memcpy(acName, pWaypt->sName, WAYPOINT_NAME_SIZE);
  U_UNICODE_vFromVD(pOut->uName, acName, GLIDRA_NAME_UNITS, static_cast<U32>(nCurrentLanguage()));
  pOut->u32DateTime = pWaypt->u32DateTime;
  pOut->u16depth = pWaypt->u16Depth;
  pOut->u8icon = pWaypt->u8Icon;
  // Only the low six bits go out: 0x42 is sent as 0x02.
  pOut->u8status = pWaypt->u8Status & 0x3F;
  // A position that does not convert leaves the coordinates 0 (the single
  // waypoint's answer still names it); senders send nothing then.
  POSITION pos{};
  if (!NV_bGood(nv_MeterToDegr(&pWaypt->pt, &pos))) return FALSE;
  // The cast drops the fraction towards zero: -122.25 degrees becomes -733,500,000.
  pOut->s32coordX = static_cast<S32>(pos.lon * WIRE_UNITS_PER_DEGREE);
  pOut->s32coordY = static_cast<S32>(pos.lat * WIRE_UNITS_PER_DEGREE);
  return TRUE;
}

BOOLEAN T_GLIDRA_bTreklaToGmsg(GMSG_GLDA_U_TREKLA* pOut, const TREKLA* pTrekla, BOOLEAN bConvertFromMM) {
  if (pOut == nullptr || pTrekla == nullptr) return FALSE;
  const TREKLA_HEADER& h = pTrekla->tHeader;
  const U32 n = std::min<U32>(h.nCount, MAX_TREKLA_POINTS);
  if (h.nCount > MAX_TREKLA_POINTS) log_me("T_GLIDRA_bTreklaToGmsg: a path of %u points cut at 352", h.nCount);
  S32* list = nullptr;
  if (n > 0) {
    list = static_cast<S32*>(H_MEMORY_pvMallocNoWait(n * 8));
    if (list == nullptr) {
      pOut->daPoints.nMembers = 0;
      return FALSE;
    }
    // Hung in the payload before the points are filled in, so the caller can free it when a later
    // point makes this return FALSE.
    pOut->daPoints.pData = list;
    pOut->daPoints.nMembers = static_cast<int>(2 * n);
  }
  char acName[13] = {};
  memcpy(acName, h.sName, 12);
  U_UNICODE_vFromVD(pOut->uName, acName, GLIDRA_NAME_UNITS, static_cast<U32>(nCurrentLanguage()));
  pOut->u32DateTime = h.u32DateTime;
  pOut->u32LastUsed = h.u32DateTimeLastUsed;
  pOut->u32TotalLength = h.u32TotalLengthFt;
  pOut->u32Style = h.u32Style;
  pOut->u32Color = h.u32Color;
  pOut->u32ClosestPt = h.u32ClosestTP;
  // The 64-bit identifier goes as two words: 0x0000000500000007 is sent as 5 and 7.
  pOut->u32UID_H = static_cast<U32>(h.u64UID >> 32);
  pOut->u32UID_L = static_cast<U32>(h.u64UID);
  for (U32 i = 0; i < n; i++) {
    if (!bConvertFromMM) {
      list[2 * i] = pTrekla->aTrackPoints[i].x;
      list[2 * i + 1] = pTrekla->aTrackPoints[i].y;
      continue;
    }
    POSITION pos{};
    // One point that does not convert refuses the whole path, unlike in u32RecordedHash, where it
    // counts as (0, 0).
    if (!NV_bGood(nv_MeterToDegr(&pTrekla->aTrackPoints[i], &pos))) return FALSE;
    list[2 * i] = static_cast<S32>(pos.lon * WIRE_UNITS_PER_DEGREE);
    list[2 * i + 1] = static_cast<S32>(pos.lat * WIRE_UNITS_PER_DEGREE);
  }
  return TRUE;
}
