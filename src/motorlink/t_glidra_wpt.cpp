// GLIDRATASK: the waypoint and hold-point exchange with the motor (store,
// upload, update and delete of waypoints, queries and their pages, the
// delete batch, the automatic upload and "Mark Pinhold").
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/gmsg_ids.h"
#include "common/u_unicode.h"
#include "kernel/h_memory.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "motorlink/t_glidra.h"
#include "motorlink/t_glidra_link.h"
#include "nav/nv_calc.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nav_glidra.h"
#include "nav/t_nav_mark.h"
#include "nav/t_nav_route.h"
#include "nav/u_nav.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_trekla.h"
#include "navdata/t_nav_waypoint.h"
#include "navmanager/t_nav_group.h"
#include "system/u_convert.h"

using namespace glidra_link;

namespace {

// One result slot for each requester id from 0 to 6.
constexpr int QUERY_SLOTS = 7;
constexpr U32 QUERY_GROWTH = 60;
constexpr U32 UPLOAD_FIRST_ROOM = 16;
constexpr U8 HOLD_POINT_ICON = GLIDRA_PINHOLD_ICON;

// One hit of a query. Bearing and distance are fixed when the query runs; name and time are looked
// up again by index when a page is sent.
struct GL_WAYPT_ENTRY {
  U16 u16Index;
  U16 u16Bearing;
  U16 u16Distance;
  U16 u16extra;
};
static_assert(sizeof(GL_WAYPT_ENTRY) == 8);

// The result a requester pages through. u32WayptCount is the number of valid entries,
// u32WayptListSize the number the buffer can hold. The buffer is kept from one query to the next
// and only grows.
struct RMT_QUERY_INFO {
  U32 u32WayptCount;
  GL_WAYPT_ENTRY* pWayptList;
  U32 u32WayptListSize;
};
// T_GLIDRA_bGmsgQueryWaypoints fills a slot and T_GLIDRA_bGmsgGetWaypoints reads it. Static
// storage starts zeroed, and the first growth relies on the null list and the size 0.
RMT_QUERY_INFO s_aRmtQuery[QUERY_SLOTS];

// The requester of a query: byte 0 of the token, 0 above 6.
int nRequester(const GMSG_INFO* p) {
  const U32 id = p->pMsgHeader != nullptr ? static_cast<U32>(p->pMsgHeader->u64Token & 0xFF) : 0;
  // Requesters with an id of 7 or more share slot 0, so a new query from one replaces the result
  // of another.
  return id < QUERY_SLOTS ? static_cast<int>(id) : 0;
}

U16 u16TokenIndex(const GMSG_INFO* p) {
  return p->pMsgHeader != nullptr ? static_cast<U16>(p->pMsgHeader->u64Token >> 16) : 0;
}

// Null is allowed, so the result of a lookup can be passed in directly.
bool bIsWaypoint(const WAYPOINT* w) {
  return w != nullptr && w->u8Status >= WPT_STATUS_SAVED && w->u8Status <= WPT_STATUS_MOB;
}

void vAnswerWaypoint(MBOX Mbox, GMSG_INFO* pMsgInfo, U32 eId, U32 u32Status) {
  // The request's own payload goes back as the answer, with only u32commFlags changed.
  auto* p = static_cast<GMSG_GLDA_U_WAYPOINT*>(pMsgInfo->pStructMsg);
  p->u32commFlags = u32Status;
  T_GLIDRA_vGmsgReply(Mbox, pMsgInfo, eId, &DT_GLDA_U_WAYPOINT, p);
}

}  // namespace

// Makes sure entry nUsed can be written, for waypoint and path lists alike. On FALSE the old list
// and its room are untouched, so the caller can go on using them.
BOOLEAN T_GLIDRA_bListRoomForOneMore(U16** ppList, U16* pRoom, U16 nUsed) {
  if (nUsed < *pRoom) return TRUE;
  // The room goes 16, 32, 64 and so on up to 32768. The next doubling, 65536, does not fit the U16
  // and is refused.
  const U32 room = *pRoom == 0 ? UPLOAD_FIRST_ROOM : 2u * *pRoom;
  if (room > 0xFFFF) return FALSE;
  auto* bigger = static_cast<U16*>(H_MEMORY_pvMallocNoWait(room * 2));
  if (bigger == nullptr) return FALSE;
  memset(bigger, 0, room * 2);
  // Only the used entries are copied; the rest stay zero from the memset. The old block is freed
  // after the copy, not before.
  if (*ppList != nullptr) memcpy(bigger, *ppList, nUsed * 2u);
  H_MEMORY_vFree(*ppList);
  *ppList = bigger;
  *pRoom = static_cast<U16>(room);
  return TRUE;
}

namespace {

bool bRoomForOneMore(U16** ppList, U16* pRoom, U16 nUsed) { return T_GLIDRA_bListRoomForOneMore(ppList, pRoom, nUsed); }

// buf needs WAYPOINT_NAME_SIZE + 1 bytes, because a stored name may fill its field without an end.
// An unknown id gives an empty name, which sorts first.
const char* pcStoredName(U16 id, char* buf) {
  buf[0] = 0;
  const WAYPOINT* w = T_NAV_pGetWaypoint(id);
  if (w != nullptr) {
    memcpy(buf, w->sName, WAYPOINT_NAME_SIZE);
    buf[WAYPOINT_NAME_SIZE] = 0;
  }
  return buf;
}

int nCompareByDist(const void* a, const void* b) {
  // Both distances are widened from 16 bits to int, so the difference cannot overflow.
  return static_cast<int>(static_cast<const GL_WAYPT_ENTRY*>(a)->u16Distance) -
         static_cast<int>(static_cast<const GL_WAYPT_ENTRY*>(b)->u16Distance);
}

int nCompareByName(const void* a, const void* b) {
  // Two buffers are needed, since pcStoredName returns the one it was given and a shared one would
  // compare a name with itself.
  char x[WAYPOINT_NAME_SIZE + 1], y[WAYPOINT_NAME_SIZE + 1];
  return strcmp(pcStoredName(static_cast<const GL_WAYPT_ENTRY*>(a)->u16Index, x),
                pcStoredName(static_cast<const GL_WAYPT_ENTRY*>(b)->u16Index, y));
}

int nCompareByTime(const void* a, const void* b) {
  const WAYPOINT* x = T_NAV_pGetWaypoint(static_cast<const GL_WAYPT_ENTRY*>(a)->u16Index);
  const WAYPOINT* y = T_NAV_pGetWaypoint(static_cast<const GL_WAYPT_ENTRY*>(b)->u16Index);
  // A waypoint that is gone counts as time 0 and sorts last. The times are compared, not
  // subtracted, because a difference of two U32 values would wrap.
  const U32 tx = x ? x->u32DateTime : 0, ty = y ? y->u32DateTime : 0;
  return ty > tx ? 1 : ty < tx ? -1 : 0;  // newest first
}

}  // namespace

// Clears the output and fills it from the wire. FALSE means a null argument or a position that
// does not convert; in the second case name, status and the rest are still zero.
BOOLEAN T_GLIDRA_bGmsgToWaypt(WAYPOINT* pOut, const GMSG_GLDA_U_WAYPOINT* pIn) {
  if (pOut == nullptr || pIn == nullptr) return FALSE;
  memset(static_cast<void*>(pOut), 0, sizeof *pOut);
  POSITION pos{pIn->s32coordY / 6000000.0, pIn->s32coordX / 6000000.0};
  if (nv_DegrToMeter(&pos, &pOut->pt) != NV_SUCCESS) return FALSE;
  // The wire's name has 12 units and no end of its own.
  U16 auName[GLIDRA_NAME_UNITS + 1] = {};
  memcpy(auName, pIn->uName, sizeof pIn->uName);
  // The buffer has one byte more than the record's field. A name of full length is therefore
  // stored without an end, and readers have to add one, as pcStoredName does.
  char acName[WAYPOINT_NAME_SIZE + 1] = {};
  U_UNICODE_vToVD(acName, auName, WAYPOINT_NAME_SIZE + 1, static_cast<U32>(nCurrentLanguage()));
  memcpy(pOut->sName, acName, WAYPOINT_NAME_SIZE);
  // Only the low six bits are the status: 0xC1 is stored as 1.
  pOut->u8Status = pIn->u8status & 0x3F;
  pOut->u8Icon = pIn->u8icon;
  pOut->u16Depth = pIn->u16depth;
  pOut->u32DateTime = pIn->u32DateTime;
  return TRUE;
}

// Saves a waypoint unless one already lies at that position, and leaves the outcome in
// s_u16LastSavedWaypt and s_u16TempWaypt. T_GLIDRA_bGmsgUpdateWaypoint later relies on the first
// of them to know which record to change.
BOOLEAN T_GLIDRA_bSaveGmsgWaypoint(const GMSG_GLDA_U_WAYPOINT* pIn, BOOLEAN bNewWaypt) {
  WAYPOINT w{};
  if (!T_GLIDRA_bGmsgToWaypt(&w, pIn)) return FALSE;
  // This replaces the status from the conversion. If the low two bits are both clear, the waypoint
  // is temporary: 0x04 becomes temporary, 0x05 stays 5.
  w.u8Status = (pIn->u8status & 3) != 0 ? (pIn->u8status & 0x3F) : WPT_STATUS_TEMPORARY;
  if (bNewWaypt) {
    float f = 0.0f;
    BOOLEAN bValid = FALSE;
    // A new waypoint takes its depth from the unit's database, not from the message, and stores it
    // in hundredths: 12.34 becomes 1234. The limit of 655 keeps the product within 16 bits. A
    // missing, negative or too large depth gives 0.
    w.u16Depth = H_DATABASE_bFetchFloat(FCID("IDEP"), &f, &bValid, nullptr) && bValid && std::isfinite(f) && f >= 0 &&
                         f < 655.0f
                     ? static_cast<U16>(std::lround(f * 100.0f))
                     : 0;
  }
  // Reset before the search, so that a duplicate leaves no temporary waypoint behind, while
  // s_u16LastSavedWaypt names the one found.
  s_u16TempWaypt = 0xFFFF;
  const U16 found = T_NAV_nFindWaypointAtPosition(w.pt, FALSE);
  s_u16LastSavedWaypt = found;
  if (found != 0xFFFF) return TRUE;  // a duplicate is no error
  const U16 id = T_NAV_u16SaveWaypointFromGlidra(&w);
  // While an upload runs, nWayptSent counts the ids in the list and nWayptCount the failures.
  GL_MULTIPOINT_DATA* l = s_bUploadActive ? s_ptMultiPtData : nullptr;
  if (id == 0xFFFF) {
    if (l != nullptr) l->nWayptCount++;
    return FALSE;
  }
  s_u16LastSavedWaypt = id;
  s_u16TempWaypt = id;
  if (l != nullptr) {
    if (bRoomForOneMore(&l->paWayptList, &l->nWayptRoom, l->nWayptSent))
      l->paWayptList[l->nWayptSent++] = id;
    else
      l->nWayptCount++;  // not listed: the upload will be undone
  }
  return TRUE;
}

BOOLEAN T_GLIDRA_bGmsgStoreWaypoint(MBOX Mbox, GMSG_INFO* pMsgInfo, void*, void*) {
  if (pMsgInfo == nullptr || pMsgInfo->pStructMsg == nullptr) return TRUE;
  // TRUE marks a new waypoint, whose depth is read from the unit.
  const BOOLEAN ok = T_GLIDRA_bSaveGmsgWaypoint(static_cast<GMSG_GLDA_U_WAYPOINT*>(pMsgInfo->pStructMsg), TRUE);
  vAnswerWaypoint(Mbox, pMsgInfo, GMSG_ID_GLDA_U_STORE_WP_ACK, ok ? GL_STATUS_SUCCESS : GL_STATUS_FAIL);
  return TRUE;
}

BOOLEAN T_GLIDRA_bGmsgUploadWaypoint(MBOX Mbox, GMSG_INFO* pMsgInfo, void*, void*) {
  if (pMsgInfo == nullptr || pMsgInfo->pStructMsg == nullptr) return TRUE;
  // FALSE keeps the depth the motor sent, since an uploaded waypoint was not made at the present
  // place.
  const BOOLEAN ok = T_GLIDRA_bSaveGmsgWaypoint(static_cast<GMSG_GLDA_U_WAYPOINT*>(pMsgInfo->pStructMsg), FALSE);
  vAnswerWaypoint(Mbox, pMsgInfo, GMSG_ID_GLIDRA_UPLOAD_WP_ACK, ok ? GL_STATUS_SUCCESS : GL_STATUS_FAIL);
  return TRUE;
}

// Changes the waypoint last saved for the motor; the message itself does not say which one that
// is. The update fails unless navigation is active and that record is still in use.
BOOLEAN T_GLIDRA_bGmsgUpdateWaypoint(MBOX Mbox, GMSG_INFO* pMsgInfo, void*, void*) {
  if (pMsgInfo == nullptr || pMsgInfo->pStructMsg == nullptr) return TRUE;
  const auto* p = static_cast<const GMSG_GLDA_U_WAYPOINT*>(pMsgInfo->pStructMsg);
  U32 status = GL_STATUS_FAIL;
  WAYPOINT w{};
  if (s_bNavigationActive && T_GLIDRA_bGmsgToWaypt(&w, p)) {
    const U16 id = s_u16LastSavedWaypt;
    // stored points into the waypoint store, so the lock is held until the last use of the record.
    L_MUTEX_Hold hold(RES_NAV_DATA);
    WAYPOINT* stored = T_NAV_pGetWaypoint(id);
    if (stored != nullptr && stored->u8Status != WPT_STATUS_FREE) {
      // A temporary waypoint is changed in place and keeps its stored name and depth. The name
      // copied into w serves only T_NAV_bUpdateCurrentGoToWayPt below.
      if (s_bRouteIsTemporary || w.u8Status == WPT_STATUS_TEMPORARY) {
        if (strncmp(stored->sName, "Point", WAYPOINT_NAME_SIZE) == 0) memcpy(w.sName, stored->sName, WAYPOINT_NAME_SIZE);
        stored->u8Status = WPT_STATUS_TEMPORARY;
        stored->u8Icon = w.u8Icon;
        stored->u32DateTime = w.u32DateTime;
        stored->pt = w.pt;
      } else {
        // The literal name "Point" from the motor does not replace the name already stored.
        if (strncmp(w.sName, "Point", WAYPOINT_NAME_SIZE) == 0) memcpy(w.sName, stored->sName, WAYPOINT_NAME_SIZE);
        // T_NAV_vSaveWaypoint takes the whole of w, so sharing, status and time are first carried
        // over from the stored record; otherwise the update would change them.
        w.bWpNotShared = stored->bWpNotShared;
        w.bHide = 0;
        w.u8Status = stored->u8Status;
        w.u32DateTime = stored->u32DateTime;
        T_NAV_vSaveWaypoint(id, &w, TRUE, FALSE);
        // Ids above 2999 get no link of their own: 2999 is passed on as it is, 3000 as 0xFFFF.
        const U16 link = id > 2999 ? 0xFFFF : id;
        T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetDefaultGroup(), link);
        T_NAV_GROUP_vSetCurrentHighlight(link);
      }
      T_NAV_bUpdateCurrentGoToWayPt(&w, id);
      status = GL_STATUS_SUCCESS;
    }
  }
  vAnswerWaypoint(Mbox, pMsgInfo, GMSG_ID_GLDA_UPDATE_WAYPOINT_ACK, status);
  return TRUE;
}

BOOLEAN T_GLIDRA_bGmsgDeleteWaypoint(MBOX Mbox, GMSG_INFO* pMsgInfo, void*, void*) {
  if (pMsgInfo == nullptr || pMsgInfo->pStructMsg == nullptr) return TRUE;
  WAYPOINT w{};
  if (T_GLIDRA_bGmsgToWaypt(&w, static_cast<const GMSG_GLDA_U_WAYPOINT*>(pMsgInfo->pStructMsg))) {
    // The waypoint is looked up from the converted message, as the motor sends no index. Ids from
    // 0x1000 up are not deleted, and the answer is success even if nothing was found.
    const U16 id = T_NAV_TWR_u16FindWaypoint(&w);
    if (id != 0xFFFF && id < 0x1000) T_NAV_bDeleteWaypoint(id, TRUE);
  }
  vAnswerWaypoint(Mbox, pMsgInfo, GMSG_ID_GLIDRA_DELETE_WAYPT_ACK, GL_STATUS_SUCCESS);
  return TRUE;
}

// Collects the matching waypoints into the requester's slot, sorts them and answers with their
// number alone. The entries themselves are fetched afterwards in pages.
BOOLEAN T_GLIDRA_bGmsgQueryWaypoints(MBOX Mbox, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* q = pMsgInfo != nullptr ? static_cast<const GMSG_GLIDRA_QUERY*>(pMsgInfo->pStructMsg) : nullptr;
  if (q == nullptr) return TRUE;
  RMT_QUERY_INFO& r = s_aRmtQuery[nRequester(pMsgInfo)];
  U32 count = 0;
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    // Reset before the centre is converted, so a bad centre answers 0 and not the count of the
    // query before. The buffer is kept for reuse.
    r.u32WayptCount = 0;
    POSITION centreDeg{q->s32coordY / 6000000.0, q->s32coordX / 6000000.0};
    POINT centre{};
    if (nv_DegrToMeter(&centreDeg, &centre) == NV_SUCCESS) {
      // The range is scaled for the centre's latitude, and the shift divides by 1024: a range of
      // 2048 at a scale of 1000 gives 2000. The product of two 16-bit values fits the U32.
      const S32 range = static_cast<S32>((static_cast<U32>(q->u16range) * U_NAV_u16ScalingMMPerKm(centre.y)) >> 10);
      S32 id = -1;
      WAYPOINT* w = nullptr;
      while (T_NAV_bScanWaypoints(&id, &w, FALSE)) {
        // Saved waypoints count at any id, temporary ones only below 0x1000.
        if (!(w->u8Status == WPT_STATUS_SAVED || (w->u8Status == WPT_STATUS_TEMPORARY && id < 0x1000))) continue;
        const bool bHold = w->u8Icon == HOLD_POINT_ICON;
        // Bit 0 of the mask asks for hold points, bit 1 for the other waypoints; 3 gives both and
        // 0 gives none.
        if (!((bHold && (q->u8typeMask & 1)) || (!bHold && (q->u8typeMask & 2)))) continue;
        const POINT d{w->pt.x - centre.x, w->pt.y - centre.y};
        if (!U_NAV_bDistanceLessThanOrEqual(d, range)) continue;
        // Both start at 0, so a waypoint whose position does not convert back is still listed,
        // with distance 0.
        double bearing = 0.0, nm = 0.0;
        nv_RouteAngle(&centre, &w->pt, &bearing);
        POSITION at{};
        if (NV_bGood(nv_MeterToDegr(&w->pt, &at))) nv_CalcDistance(&centreDeg, &at, bearing, &nm);
        if (r.u32WayptCount >= r.u32WayptListSize) {
          // The buffer grows by 60 entries at a time. If that fails, the scan stops, and the
          // entries found so far are still sorted and counted.
          const U32 size = r.u32WayptListSize + QUERY_GROWTH;
          auto* bigger = static_cast<GL_WAYPT_ENTRY*>(H_MEMORY_pvMallocNoWait(size * sizeof(GL_WAYPT_ENTRY)));
          if (bigger == nullptr) break;
          if (r.pWayptList != nullptr) memcpy(bigger, r.pWayptList, r.u32WayptCount * sizeof(GL_WAYPT_ENTRY));
          H_MEMORY_vFree(r.pWayptList);
          r.pWayptList = bigger;
          r.u32WayptListSize = size;
        }
        const double feet = dGenericConvert(nm, U_NAUT_MILES, U_FEET);
        r.pWayptList[r.u32WayptCount++] = {static_cast<U16>(id), static_cast<U16>(bearing + 0.5),
                                           static_cast<U16>(feet > 0 ? static_cast<U32>(feet) : 0), 0};
      }
      if (r.u32WayptCount > 0) {
        // Order 2 sorts by name, 3 by time, any other value by distance. The name and time
        // comparisons read the waypoint store, so the sort has to stay under the lock.
        qsort(r.pWayptList, r.u32WayptCount, sizeof(GL_WAYPT_ENTRY),
              q->u8SortOrder == 2   ? nCompareByName
              : q->u8SortOrder == 3 ? nCompareByTime
                                    : nCompareByDist);
      }
    }
    count = r.u32WayptCount;
  }
  T_GLIDRA_vGmsgReply(Mbox, pMsgInfo, GMSG_ID_GLIDRA_WAYPOINT_INFO, &DT_UNSIGNED32, &count);
  return TRUE;
}

BOOLEAN T_GLIDRA_bGmsgGetWaypoints(MBOX Mbox, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* p = pMsgInfo != nullptr ? static_cast<const U32*>(pMsgInfo->pStructMsg) : nullptr;
  if (p == nullptr) return TRUE;
  const RMT_QUERY_INFO& r = s_aRmtQuery[nRequester(pMsgInfo)];
  // The request packs the first entry into the high half and the number wanted into the low half:
  // 0x000A0005 asks for 5 from entry 10. With 12 results, 2 are sent. The start is capped first,
  // so the subtraction below cannot go under zero.
  const U32 start = std::min<U32>(*p >> 16, r.u32WayptCount);
  const U32 n = std::min<U32>(*p & 0xFFFF, r.u32WayptCount - start);
  QUERY_LIST_DATA* list = nullptr;
  U32 made = 0;
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    if (n > 0) list = static_cast<QUERY_LIST_DATA*>(H_MEMORY_pvMallocNoWait(n * sizeof(QUERY_LIST_DATA)));
    for (U32 i = 0; list != nullptr && i < n; i++) {
      const GL_WAYPT_ENTRY& e = r.pWayptList[start + i];
      QUERY_LIST_DATA& d = list[made++];
      memset(&d, 0, sizeof d);
      const WAYPOINT* w = T_NAV_pGetWaypoint(e.u16Index);
      // A waypoint deleted since the query keeps its place in the page, with an empty name and
      // zero times, so the later entries do not shift.
      if (w != nullptr) {
        char acName[WAYPOINT_NAME_SIZE + 1] = {};
        memcpy(acName, w->sName, WAYPOINT_NAME_SIZE);
        U_UNICODE_vFromVD(d.uName, acName, GLIDRA_NAME_UNITS, static_cast<U32>(nCurrentLanguage()));
        d.u32CreationTime = d.u32LastUsed = w->u32DateTime;
      }
      d.u16Distance = e.u16Distance;
      d.u16Bearing = e.u16Bearing;
      d.u16Index = e.u16Index;
    }
  }
  DYNAMIC_ARRAY a{static_cast<int>(made), made > 0 ? list : nullptr};
  T_GLIDRA_vGmsgReply(Mbox, pMsgInfo, GMSG_ID_GLDA_U_WAYPOINT_LIST, &DT_GLDA_U_QUERY_LIST, &a);
  H_MEMORY_vFree(list);
  return TRUE;
}

BOOLEAN T_GLIDRA_bGmsgGetWaypointData(MBOX Mbox, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* p = pMsgInfo != nullptr ? static_cast<const U32*>(pMsgInfo->pStructMsg) : nullptr;
  if (p == nullptr) return TRUE;
  GMSG_GLDA_U_WAYPOINT out{};
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    const WAYPOINT* w = T_NAV_pGetWaypoint(u16TokenIndex(pMsgInfo));
    if (!bIsWaypoint(w)) {
      // Icon 255 tells the motor that there is no such waypoint; the rest of the answer stays
      // zero.
      out.u8icon = 255;
    } else {
      T_GLIDRA_bWayptToGmsg(&out, w);  // the coordinates stay 0 when they do not convert
      out.u32commFlags = *p;
    }
  }
  T_GLIDRA_vGmsgReply(Mbox, pMsgInfo, GMSG_ID_GLDA_U_GOTO_WAYPOINT, &DT_GLDA_U_WAYPOINT, &out);
  return TRUE;
}

// Sends one item per call, waypoints before paths, and deletes it here once it is sent.
// T_GLIDRA_bGmsgMarkMultiple calls again for the next. When both lists are used up, the batch is
// closed.
void T_GLIDRA_vMarkMultiple(void) {
  GL_MULTIPOINT_DATA* l = s_ptMultiPtData;
  if (l == nullptr) return;
  const U16 nW = l->paWayptList != nullptr ? std::min(l->nWayptCount, l->nWayptRoom) : 0;
  // nWayptSent is the position in the list and moves on before the item is examined, so one that
  // is skipped is not tried again.
  while (l->nWayptSent < nW) {
    const U16 id = l->paWayptList[l->nWayptSent++];
    GMSG_GLDA_U_WAYPOINT payload{};
    bool bRecord = false, bGoes = false;
    {
      // The payload is filled under the lock, and sending and deleting follow after its release.
      // This order is needed because the record is gone after the delete.
      L_MUTEX_Hold hold(RES_NAV_DATA);
      const WAYPOINT* w = T_NAV_pGetWaypoint(id);
      bRecord = bIsWaypoint(w);
      bGoes = bRecord && T_GLIDRA_bWayptToGmsg(&payload, w);
    }
    if (!bRecord) continue;
    // A record that does not convert is deleted without a request, and the loop goes on to the
    // next, as no reply to it could move the batch forward.
    if (bGoes) T_GLIDRA_vSendGmsgRequest(GMSG_ID_GLDA_U_MARKFOR_WAYPOINT, &DT_GLDA_U_WAYPOINT, &payload);
    T_NAV_bDeleteWaypoint(id, FALSE);
    if (bGoes) return;
  }
  const U16 nT = l->paTrkqList != nullptr ? std::min(l->nTrkqCount, l->nTrkqRoom) : 0;
  while (l->nTrkqSent < nT) {
    const U16 idx = l->paTrkqList[l->nTrkqSent++];
    U64 uid = 0;
    bool bPath = false;
    {
      L_MUTEX_Hold hold(RES_NAV_DATA);
      const TREKLA* t = T_NAV_pGetTrekla(idx);
      bPath = t != nullptr && t->tHeader.nCount != 0;
      // For a path the UID is all that is sent, and it has to be read before the delete.
      if (bPath) uid = t->tHeader.u64UID;
    }
    if (!bPath) continue;
    T_GLIDRA_vSendGmsgRequest(GMSG_ID_GLIDRA_MARKFOR_TK_UID, &DT_UNSIGNED64, &uid);
    T_NAV_bDeleteTrekla(idx, FALSE);
    return;
  }
  vFreeLists(s_ptMultiPtData);
  // The pointer is cleared so that a later call returns at once and does not touch the freed
  // lists.
  s_ptMultiPtData = nullptr;
  if (s_bMultiDeleteActive) {
    s_bMultiDeleteActive = FALSE;
    T_GLIDRA_vSendGmsgCmdOneParam(GL_CMD_DELETE_DATA, 0);
  }
}

BOOLEAN T_GLIDRA_bGmsgMarkMultiple(MBOX, GMSG_INFO*, void*, void*) {
  // The upload keeps its lists behind the same pointer, so the delete flag has to be tested too;
  // otherwise uploaded items would be sent and deleted.
  if (s_ptMultiPtData != nullptr && s_bMultiDeleteActive) T_GLIDRA_vMarkMultiple();
  return TRUE;
}

// Drops any earlier lists and builds a new set with room for 16 waypoints and 16 paths. If memory
// runs out, no upload is started and the motor gets no command.
void T_GLIDRA_vStartAutoUpload(void) {
  vReplaceLists(nullptr);
  auto* l = static_cast<GL_MULTIPOINT_DATA*>(H_MEMORY_pvMallocNoWait(sizeof(GL_MULTIPOINT_DATA)));
  if (l == nullptr) return;
  memset(static_cast<void*>(l), 0, sizeof *l);
  if (!bRoomForOneMore(&l->paWayptList, &l->nWayptRoom, 0) || !bRoomForOneMore(&l->paTrkqList, &l->nTrkqRoom, 0)) {
    vFreeLists(l);
    return;
  }
  // The lists are published only when complete, and the flag is set before the command, so that
  // the first item the motor sends is already noted by the save methods.
  s_ptMultiPtData = l;
  s_bUploadActive = TRUE;
  T_GLIDRA_vSendGmsgCmdOneParam(GL_CMD_START_AUTOUPLOAD, 0);
}

void T_GLIDRA_vMarkPinhold(void) {
  BOOLEAN bCursor = FALSE;
  H_DATABASE_bFetchBoolean(FCID("ICAC"), &bCursor, nullptr, nullptr);
  // Without an active cursor the motor is asked to mark the point. With a cursor, or with no unit
  // found, the mark is made here.
  if (!bCursor && s_bUnitFound) {
    T_GLIDRA_vSendGmsgCmdOneParam(GL_CMD_MARK_PINHOLD, 0);
  } else {
    S32 n = 0;
    H_DATABASE_bFetchS32(FCID("SWID"), &n, nullptr, nullptr);
    // The counter goes up by one for each mark made here, and only the name wraps: 7 gives PN007,
    // 1000 gives PN000.
    n++;
    char acName[16];
    snprintf(acName, sizeof acName, "PN%03d", static_cast<int>(n % 1000));
    H_DATABASE_bUpdateEverythingS32(FCID("SWID"), n, P_LINK, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    POINT at{};
    // With a cursor the mark is placed at the cursor's coordinates; otherwise no position is
    // passed along.
    if (bCursor) {
      S32 x = 0, y = 0;
      H_DATABASE_bFetchS32(FCID("ICLN"), &x, nullptr, nullptr);
      H_DATABASE_bFetchS32(FCID("ICLT"), &y, nullptr, nullptr);
      at = POINT{x, y};
      T_NAV_vHandleNamedMarkWithIcon(acName, HOLD_POINT_ICON, &at, nullptr);
    } else {
      T_NAV_vHandleNamedMarkWithIcon(acName, HOLD_POINT_ICON, nullptr, nullptr);
    }
  }
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}
