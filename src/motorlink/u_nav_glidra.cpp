// Whether the trolling-motor link may command the motor.
#include "motorlink/u_nav_glidra.h"

#include <cstring>

#include "kernel/h_memory.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "nav/nv_calc.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nav_glidra.h"
#include "nav/t_nav_glidra_ftc.h"
#include "navdata/t_nav_data.h"
#include "navdata/t_nav_trekla.h"
#include "system/h_database.h"
#include "system/u_client.h"
#include "system/u_convert.h"

// A failed read and a stored FALSE give the same answer, so a caller cannot tell them apart.
BOOLEAN U_NAV_GLIDRA_bIsGlidraNavigationEnabled(void) {
  BOOLEAN bEnabled = FALSE;
  return H_DATABASE_bFetchBoolean(FCID("GLNE"), &bEnabled, nullptr, nullptr) && bEnabled ? TRUE : FALSE;
}

BOOLEAN U_NAV_GLIDRA_bIsGlidraConnectedBefore(void) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(FCID("SIUF"), &b, nullptr, nullptr) && b ? TRUE : FALSE;
}

BOOLEAN U_NAV_GLIDRA_bIsTreklaNavActive(void) {
  BOOLEAN bOn = FALSE;
  S32 s32Mode = 0;
  // The mode is looked at only while the "GLNO" flag is set, so a mode value left at 1 or 2 does
  // not count by itself.
  if (!H_DATABASE_bFetchBoolean(FCID("GLNO"), &bOn, nullptr, nullptr) || !bOn) return FALSE;
  return H_DATABASE_bFetchS32(FCID("GLMD"), &s32Mode, nullptr, nullptr) && (s32Mode == 1 || s32Mode == 2) ? TRUE
                                                                                                         : FALSE;
}

BOOLEAN U_NAV_GLIDRA_bIsCursorPointCloseForGlidraNav(void) {
  float f = 0.0f;
  BOOLEAN bValid = FALSE;
  // A successful read is not enough: the value's own valid flag must be set too, or the 0.0 or an
  // outdated distance would pass as close.
  if (!H_DATABASE_bFetchFloat(FCID("ICBD"), &f, &bValid, nullptr) || !bValid) return FALSE;
  // The comparison is strict, so exactly 0.25 statute miles is not close.
  return dConvertFromInternal(f, D_DISTANCE, U_STAT_MILES) < 0.25 ? TRUE : FALSE;
}

BOOLEAN U_NAV_GLIDRA_bIsWaypointCloseForGlidraNav(U32 nWptIndex) {
  POINT wpt{};
  {
    // The lock covers only the lookup and the copy of the point. It is released at the end of this
    // block, before the database reads and the distance calculation.
    L_MUTEX_Hold hold(RES_NAV_DATA);
    if (nWptIndex == 0xFFFF) return FALSE;
    const WAYPOINT* p = T_NAV_pGetWaypoint(nWptIndex);
    if (p == nullptr) return FALSE;
    // Copied by value, because the record behind p may change or go once the lock is released.
    wpt = p->pt;
  }
  // Both halves of the boat's position must be readable; with only one, the zero in the other
  // would give a false distance.
  POINT boat{};
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &boat.y, nullptr, nullptr) ||
      !H_DATABASE_bFetchS32(FCID("ILON"), &boat.x, nullptr, nullptr))
    return FALSE;
  POSITION from{}, to{};
  double angle = 0.0, distance = 0.0;
  // The distance needs both positions in degrees, while the angle below is taken from the
  // unconverted points, so both forms are kept.
  if (!NV_bGood(nv_MeterToDegr(&boat, &from)) || !NV_bGood(nv_MeterToDegr(&wpt, &to)))
    return FALSE;
  // The same point gives no course: it is within reach.
  if (boat.x == wpt.x && boat.y == wpt.y) return TRUE;
  // The angle must come first, as the distance is computed along it.
  if (!NV_bGood(nv_RouteAngle(&boat, &wpt, &angle)) || !NV_bGood(nv_CalcDistance(&from, &to, angle, &distance)))
    return FALSE;
  // The distance is in nautical miles, so the limit is about 0.217 of them: 0.20 is about 0.230
  // statute miles and passes, 0.22 is about 0.253 and does not.
  return dGenericConvert(distance, U_NAUT_MILES, U_STAT_MILES) < 0.25 ? TRUE : FALSE;
}

// The lock is held to the return, since the header is read in place through p and not copied.
BOOLEAN U_NAV_GLIDRA_bIsTreklaCloseForGlidraNav(U32 nSlot) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const TREKLA* p = T_NAV_pGetTrekla(nSlot);
  // A path without points has no closest point, so its stored distance means nothing.
  if (p == nullptr || p->tHeader.nCount == 0) return FALSE;
  // Uses the distance already stored in the header and computes nothing, so the answer is only as
  // recent as that value.
  return dConvertFromInternal(p->tHeader.u32ClosestDTG, D_DISTANCE, U_STAT_MILES) < 0.25 ? TRUE : FALSE;
}

namespace {

// One notification to navigation (mailbox 16, priority 3, no acknowledge).
// pData (a heap block or null) is handed over: freed when no message can
// be had or sent.
void vPostNav(NAV_GLIDRA_CMD eCmd, S32 eSub, void* pData) {
  // For notifications whose data is already a finished block or absent. Those that must allocate
  // their data use pNewMsg and vSend instead.
  auto* m = static_cast<NAV_GLIDRA_DATA_MSG*>(H_MEMORY_pvMallocNoWait(sizeof(NAV_GLIDRA_DATA_MSG)));
  if (m == nullptr) {
    H_MEMORY_vFree(pData);
    return;
  }
  memset(static_cast<void*>(m), 0, sizeof *m);
  m->msg.Cmd = CMD_ID_NAV_GLIDRA;
  m->eGlCmd = eCmd;
  m->eGlSubCmd = eSub;
  m->pData = pData;
  // On success navigation owns pData, on refusal it is freed here. Either way the caller has given
  // it up and must not use it after the call.
  if (!U_CLIENT_bPost(M_NAV, m, 3)) H_MEMORY_vFree(pData);
}

// The message block is taken before the data's block, as navigation's
// mailbox takes them: when the second cannot be had the first goes back.
NAV_GLIDRA_DATA_MSG* pNewMsg(void) {
  auto* m = static_cast<NAV_GLIDRA_DATA_MSG*>(H_MEMORY_pvMallocNoWait(sizeof(NAV_GLIDRA_DATA_MSG)));
  if (m != nullptr) memset(static_cast<void*>(m), 0, sizeof *m);
  return m;
}

// Needs a message from pNewMsg that is not null. The caller supplies the matching free function
// because a start message owns a second block, which freeing pData alone would leak.
void vSend(NAV_GLIDRA_DATA_MSG* m, NAV_GLIDRA_CMD eCmd, S32 eSub, void* pData, void (*pfFreeData)(void*)) {
  m->msg.Cmd = CMD_ID_NAV_GLIDRA;
  m->eGlCmd = eCmd;
  m->eGlSubCmd = eSub;
  m->pData = pData;
  if (!U_CLIENT_bPost(M_NAV, m, 3)) pfFreeData(pData);
}

void vFreePoint(void* p) { H_MEMORY_vFree(p); }
void vFreeStartMsg(void* p) {
  if (p == nullptr) return;
  // The path goes first, since its pointer is read from the start message that the next line
  // frees.
  H_MEMORY_vFree(static_cast<TRKQ_NAV_START_MSG*>(p)->pTrekla);
  H_MEMORY_vFree(p);
}

// The point is copied to its own heap block, so the caller may pass a local variable. A null
// pPoint sends a zero point and does not drop the notification.
void vPostPoint(S32 eSub, const POINT* pPoint) {
  NAV_GLIDRA_DATA_MSG* m = pNewMsg();
  if (m == nullptr) return;
  auto* pt = static_cast<POINT*>(H_MEMORY_pvMallocNoWait(sizeof(POINT)));
  if (pt == nullptr) {
    // The message has not been posted yet, so it must be given back here.
    H_MEMORY_vFree(m);
    return;
  }
  *pt = pPoint != nullptr ? *pPoint : POINT{};
  vSend(m, NAV_GLIDRA_TRKQ, eSub, pt, vFreePoint);
}

// A path notification with its start message; the path record (handed
// over) is freed when nothing can be posted.
void vPostStart(S32 eSub, TREKLA* pTrekla, BOOLEAN bToStart, U16 u16Start, TREKLA_TYPE eType) {
  // The path is owned from entry, so each early return must free it along with whatever has been
  // allocated by then.
  NAV_GLIDRA_DATA_MSG* m = pNewMsg();
  if (m == nullptr) {
    H_MEMORY_vFree(pTrekla);
    return;
  }
  auto* st = static_cast<TRKQ_NAV_START_MSG*>(H_MEMORY_pvMallocNoWait(sizeof(TRKQ_NAV_START_MSG)));
  if (st == nullptr) {
    H_MEMORY_vFree(m);
    H_MEMORY_vFree(pTrekla);
    return;
  }
  memset(static_cast<void*>(st), 0, sizeof *st);
  // From here the start message owns the path, and vFreeStartMsg frees both if the post is
  // refused.
  st->pTrekla = pTrekla;
  st->bToStart = bToStart;
  st->nClosestTP = u16Start;
  st->eTrkqType = eType;
  vSend(m, NAV_GLIDRA_TRKQ, eSub, st, vFreeStartMsg);
}

}  // namespace

// The two start requests differ only in the subcommand and carry no data.
void U_NAV_GLIDRA_vFollowContour_1(void) { vPostNav(NAV_GLIDRA_FTC, NAV_GL_FTC_START_1, nullptr); }
void U_NAV_GLIDRA_vFollowContour_2(void) { vPostNav(NAV_GLIDRA_FTC, NAV_GL_FTC_START_2, nullptr); }
void U_NAV_GLIDRA_vExtendFTC(void) { vPostNav(NAV_GLIDRA_FTC, NAV_GL_FTC_EXTEND, nullptr); }
void U_NAV_GLIDRA_vReverseFTC(void) { vPostNav(NAV_GLIDRA_FTC, NAV_GL_FTC_REVERSE, nullptr); }
void U_NAV_GLIDRA_vEndFTC(void) { vPostNav(NAV_GLIDRA_FTC, NAV_GL_FTC_END, nullptr); }
// For contours the record itself is the message data. Path following wraps it in a
// TRKQ_NAV_START_MSG instead, so the receiver must tell by command and subcommand what pData
// points to.
void U_NAV_GLIDRA_vOnFTCStarted(TREKLA* p) { vPostNav(NAV_GLIDRA_FTC, NAV_GL_FTC_NOTIFY_START, p); }
void U_NAV_GLIDRA_vOnFTCExtended(TREKLA* p) { vPostNav(NAV_GLIDRA_FTC, NAV_GL_FTC_NOTIFY_EXTEND, p); }
void U_NAV_GLIDRA_vOnFTCNewOffset(TREKLA* p) { vPostNav(NAV_GLIDRA_FTC, NAV_GL_FTC_NOTIFY_NEW_OFFSET, p); }
void U_NAV_GLIDRA_vOnFTCReversed(TREKLA* p) { vPostNav(NAV_GLIDRA_FTC, NAV_GL_FTC_NOTIFY_REVERSE, p); }
void U_NAV_GLIDRA_vOnFTCEnded(void) { vPostNav(NAV_GLIDRA_FTC, NAV_GL_FTC_NOTIFY_END, nullptr); }

void U_NAV_GLIDRA_vTrkqNavStarted(TREKLA* p, BOOLEAN bToStart, U16 u16StartIndex, S32 eType) {
  // Takes ownership of p, even when nothing can be posted.
  vPostStart(NAV_GL_TRKQ_NAV_STARTED, p, bToStart, u16StartIndex, static_cast<TREKLA_TYPE>(eType));
}
void U_NAV_GLIDRA_vTrkqNavReversed(BOOLEAN bNewToStart, U32 u32StartIndex) {
  // Sends a start message with a null path, so the receiver must not expect a record here; only
  // the direction and the start index count.
  vPostStart(NAV_GL_TRKQ_NAV_REVERSED, nullptr, bNewToStart, static_cast<U16>(u32StartIndex), TREKLA_TYPE_NONE);
}
void U_NAV_GLIDRA_vTrkqNavEnded(void) { vPostNav(NAV_GLIDRA_TRKQ, NAV_GL_TRKQ_NAV_ENDED, nullptr); }
void U_NAV_GLIDRA_vTrkqRecordingStarted(const POINT* pStart) { vPostPoint(NAV_GL_TRKQ_REC_STARTED, pStart); }
void U_NAV_GLIDRA_vTrkqRecordPoint(const POINT* pPoint) { vPostPoint(NAV_GL_TRKQ_REC_ADD_POINT, pPoint); }
void U_NAV_GLIDRA_vTrkqRecordingEnded(void) { vPostNav(NAV_GLIDRA_TRKQ, NAV_GL_TRKQ_REC_ENDED, nullptr); }
void U_NAV_GLIDRA_vTrkqRecordingSync(TREKLA* p) {
  // Reuses the start message to carry the recorded path. Direction FALSE and index 0 are fillers,
  // and the type marks it as a recording.
  vPostStart(NAV_GL_TRKQ_REC_SYNC, p, FALSE, 0, TREKLA_TYPE_RECORDING);
}
void U_NAV_GLIDRA_vDisplayAutopilotAdjustMenu(void) {
  vPostNav(NAV_GLIDRA_MENU, NAV_GL_MENU_SHOW_AP_OFFSET, nullptr);
}
