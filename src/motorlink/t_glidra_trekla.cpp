// GLIDRATASK: the Trekla path exchange with the motor (queries, single
// paths, store, upload and delete on the motor's request, a recording or a
// following the motor starts, the name of its item) and the path the unit
// sends it to follow.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/gmsg_ids.h"
#include "common/u_crcst.h"
#include "common/u_unicode.h"
#include "kernel/h_memory.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "motorlink/t_glidra.h"
#include "motorlink/t_glidra_link.h"
#include "motorlink/u_glcrypt.h"
#include "motorlink/u_nav_glidra.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nav_actions.h"
#include "nav/t_nav_glidra.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_trekla.h"
#include "system/h_database.h"
#include "system/u_convert.h"

using namespace glidra_link;

namespace {

constexpr double TREKLA_WIRE_PER_DEGREE = 6000000.0;
// Each point takes two words, longitude first. The refusal text in T_GLIDRA_bGmsgToTrekla spells
// the point limit out as a number, so it has to change together with MAX_TREKLA_POINTS.
constexpr U32 MAX_WIRE_WORDS = 2 * MAX_TREKLA_POINTS;
constexpr U16 TREKLA_ITEM_BASE = 0x4C00;  // a path's id in the group tree
constexpr U8 NO_SUCH_PATH = 255;
// The FOLLOW_ values are bits of u32commFlags in a follow message. T_GLIDRA_vGotoTreklaIndex sends
// the first one, T_GLIDRA_bGmsgFollowTrekla tests all three.
constexpr U32 FOLLOW_TO_START = 0x1;
constexpr U32 FOLLOW_CONTINUES = 0x4000;
constexpr U32 FOLLOW_RECORDING = 0x1000;
constexpr U32 STATUS_RECORDING_TREKLA = 21;
constexpr U32 STATUS_TREKLA_TO_START = 7;
constexpr U32 STATUS_TREKLA_TO_END = 8;

// The path's slot sits in bits 16 to 31 of the token: 0x00050003 gives slot 5. A message without a
// header gives slot 0.
U16 u16TreklaTokenIndex(const GMSG_INFO* p) {
  return p->pMsgHeader != nullptr ? static_cast<U16>(p->pMsgHeader->u64Token >> 16) : 0;
}

// The payload's name (12 units, no end of its own) as a store name.
void vName(char* pcOut, size_t n, const U16* puName) {
  // The extra zeroed unit ends a name that fills all 12 units; without it the conversion would
  // read on past the field.
  U16 au[GLIDRA_NAME_UNITS + 1] = {};
  memcpy(au, puName, GLIDRA_NAME_UNITS * sizeof(U16));
  U_UNICODE_vToVD(pcOut, au, static_cast<U32>(n), static_cast<U32>(nCurrentLanguage()));
}

// A path payload answered with its status, without its points.
void vAnswerTrekla(MBOX Mbox, GMSG_INFO* pMsgInfo, U32 eId, U32 u32Status) {
  auto* p = static_cast<GMSG_GLDA_U_TREKLA*>(pMsgInfo->pStructMsg);
  // The answer reuses the request's own payload. The count is 0 only during the reply, so no
  // points go out, and is then put back for whoever handles the message next. u32commFlags keeps
  // the status.
  const int nKept = p->daPoints.nMembers;
  p->u32commFlags = u32Status;
  p->daPoints.nMembers = 0;
  T_GLIDRA_vGmsgReply(Mbox, pMsgInfo, eId, &DT_GLDA_U_TREKLA, p);
  p->daPoints.nMembers = nKept;
}

// The record holds the whole point array, so it comes from the heap. The result can be null, and
// the caller has to test it.
TREKLA* pNewRecord(void) { return static_cast<TREKLA*>(H_MEMORY_pvMallocNoWait(sizeof(TREKLA))); }

// Longitude comes first here, as in the wire's word pairs, while POSITION takes latitude first.
// The point may be used only when *pbOk is true.
POINT ptTreklaFromWire(S32 s32Lon, S32 s32Lat, bool* pbOk) {
  POSITION pos{s32Lat / TREKLA_WIRE_PER_DEGREE, s32Lon / TREKLA_WIRE_PER_DEGREE};
  POINT pt{};
  *pbOk = nv_DegrToMeter(&pos, &pt) == NV_SUCCESS;
  return pt;
}

}  // namespace

// Turns a wire path into a store record. The output is cleared first, but a refusal halfway leaves
// the header and the earlier points filled in, so a caller must drop the record on FALSE. A path
// without points is accepted and gives nCount 0.
BOOLEAN T_GLIDRA_bGmsgToTrekla(const GMSG_GLDA_U_TREKLA* pIn, TREKLA* pOut) {
  if (pOut == nullptr) return FALSE;
  memset(static_cast<void*>(pOut), 0, sizeof *pOut);
  if (pIn == nullptr) return FALSE;
  const S32* list = static_cast<const S32*>(pIn->daPoints.pData);
  U32 nWords = pIn->daPoints.nMembers > 0 && list != nullptr ? static_cast<U32>(pIn->daPoints.nMembers) : 0;
  // This bound has to come before the loop below, which writes aTrackPoints without a check of its
  // own.
  if (nWords > MAX_WIRE_WORDS) {
    log_me("T_GLIDRA_bGmsgToTrekla: a path of %u coordinate words is longer than 352 points: refused", nWords);
    return FALSE;
  }
  nWords &= ~1u;  // an odd count drops its last word
  TREKLA_HEADER& h = pOut->tHeader;
  h.nCount = nWords / 2;
  char acName[sizeof h.sName + 1] = {};
  vName(acName, sizeof acName, pIn->uName);
  // The whole field is copied and its last byte forced to zero, so a name that is too long is cut
  // and still ends inside the field.
  memcpy(h.sName, acName, sizeof h.sName);
  h.sName[sizeof h.sName - 1] = '\0';
  // The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
  h.u64UID = static_cast<U64>(pIn->u32UID_H) << 32 | pIn->u32UID_L;
  h.u32DateTime = pIn->u32DateTime;
  h.u32DateTimeLastUsed = pIn->u32LastUsed;
  h.u32TotalLengthFt = pIn->u32TotalLength;
  h.u32Style = pIn->u32Style;
  h.u32Color = pIn->u32Color;
  h.u32Visible = 1;
  h.u32ClosestTP = pIn->u32ClosestPt;
  // The origin stays in wire units here, x as longitude and y as latitude, unlike the track points
  // below. T_GLIDRA_bGmsgFollowTrekla converts it later.
  h.ptOriginPt = POINT{pIn->s32OriginPtX, pIn->s32OriginPtY};
  // Distance and bearing lose their last decimal digit by whole division: 1239 becomes 123.
  h.u32ClosestDTG = pIn->u16distance / 10u;
  h.u32ClosestBRG = pIn->u16bearing / 10u;
  // The checksum runs over the wire words, not the converted points, so that it agrees with the
  // one T_GLIDRA_vGotoTreklaIndex computes. There a 0 means that none has been computed yet.
  h.u32PointsHash = nWords > 0 ? U_CRCST_u32Calc(0xFFFFFFFFu, reinterpret_cast<const U32*>(list), nWords) : 0;
  for (U32 i = 0; i < h.nCount; i++) {
    bool bOk = false;
    const POINT pt = ptTreklaFromWire(list[2 * i], list[2 * i + 1], &bOk);
    if (!bOk) {
      log_me("T_GLIDRA_bGmsgToTrekla: point %u (%d, %d) is no position: the path is refused", i, list[2 * i],
             list[2 * i + 1]);
      return FALSE;
    }
    pOut->aTrackPoints[i] = pt;
    // The first point seeds both corners; the zeroed header would otherwise pull the box to 0, 0.
    // Points (5, 9) and (2, 12) give the corners (2, 9) and (5, 12).
    if (i == 0) {
      h.ptLowerLeft = h.ptUpperRight = pt;
    } else {
      h.ptLowerLeft = POINT{std::min(h.ptLowerLeft.x, pt.x), std::min(h.ptLowerLeft.y, pt.y)};
      h.ptUpperRight = POINT{std::max(h.ptUpperRight.x, pt.x), std::max(h.ptUpperRight.y, pt.y)};
    }
  }
  return TRUE;
}

// Converts the path, looks for the same track points in the store, and saves only when there are
// none. While an upload runs, the slot is also noted in the upload's list. The working record is
// freed on each way out after its allocation.
BOOLEAN T_GLIDRA_bSaveGmsgTrekla(const GMSG_GLDA_U_TREKLA* pIn) {
  TREKLA* t = pNewRecord();
  if (t == nullptr) return FALSE;
  BOOLEAN bOk = FALSE;
  if (T_GLIDRA_bGmsgToTrekla(pIn, t)) {
    // A path already held counts as success but does not enter the upload's list, which names only
    // slots this upload has filled.
    if (T_NAV_u16FindTreklaTrackPoints(t) != 0xFFFF) {
      bOk = TRUE;  // the same path is stored once
    } else {
      const U16 slot = T_NAV_u16SaveTreklaFromGlidra(t);
      // During an upload nTrkqSent counts the listed slots and nTrkqCount the failures.
      // T_GLIDRA_vMarkMultiple reads the same two fields differently, as its position and the
      // list's length.
      GL_MULTIPOINT_DATA* l = s_bUploadActive ? s_ptMultiPtData : nullptr;
      if (slot == 0xFFFF) {
        if (l != nullptr) l->nTrkqCount++;
      } else {
        bOk = TRUE;
        if (l != nullptr) {
          if (T_GLIDRA_bListRoomForOneMore(&l->paTrkqList, &l->nTrkqRoom, l->nTrkqSent))
            l->paTrkqList[l->nTrkqSent++] = slot;
          else
            l->nTrkqCount++;  // not listed: the upload will be undone
        }
      }
    }
  }
  H_MEMORY_vFree(t);
  return bOk;
}

BOOLEAN T_GLIDRA_bGmsgQueryTreklas(MBOX Mbox, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* q = pMsgInfo != nullptr ? static_cast<const GMSG_GLIDRA_QUERY*>(pMsgInfo->pStructMsg) : nullptr;
  if (q == nullptr) return TRUE;
  QUERY_LIST_DATA* list = nullptr;
  U32 made = 0;
  POSITION centreDeg{q->s32coordY / TREKLA_WIRE_PER_DEGREE, q->s32coordX / TREKLA_WIRE_PER_DEGREE};
  POINT centre{};
  // A centre that does not convert skips the search, and the motor still gets its answer, an empty
  // list.
  if (nv_DegrToMeter(&centreDeg, &centre) == NV_SUCCESS) {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    // This has to run before the loop, which filters and reports by the closest distance and
    // bearing in each header. The lock spans both, so no other holder can change them in between.
    T_NAV_vSetAllTreklaClosest2Pos(&centre);
    U16 slots[MAX_TREKLAS];
    U32 n = 0;
    T_NAV_vGetTreklas(&n, slots);
    n = std::min<U32>(n, MAX_TREKLAS);
    // Sized for the case that each path is in range. If the allocation fails, the loop does not
    // run and the answer is an empty list.
    if (n > 0) list = static_cast<QUERY_LIST_DATA*>(H_MEMORY_pvMallocNoWait(n * sizeof(QUERY_LIST_DATA)));
    for (U32 i = 0; list != nullptr && i < n; i++) {
      const TREKLA* t = T_NAV_pGetTrekla(slots[i]);
      if (t == nullptr || t->tHeader.u32ClosestDTG > q->u16range) continue;
      const TREKLA_HEADER& h = t->tHeader;
      // made advances only for a path that is kept, so the answer has no gaps even when slots are
      // skipped.
      QUERY_LIST_DATA& d = list[made++];
      memset(&d, 0, sizeof d);
      char acName[sizeof h.sName + 1] = {};
      memcpy(acName, h.sName, sizeof h.sName);
      U_UNICODE_vFromVD(d.uName, acName, GLIDRA_NAME_UNITS, static_cast<U32>(nCurrentLanguage()));
      d.u32UID_L = static_cast<U32>(h.u64UID);
      d.u32UID_H = static_cast<U32>(h.u64UID >> 32);
      d.u32CreationTime = h.u32DateTime;
      d.u32LastUsed = h.u32DateTimeLastUsed;
      const double feet = dConvertFromInternal(h.u32ClosestDTG, D_DISTANCE, U_FEET);
      // The field has 16 bits, so 70,000 feet is sent as 65535 instead of overflowing.
      d.u16Distance = static_cast<U16>(std::clamp(feet, 0.0, 65535.0));
      d.u16Bearing = static_cast<U16>(h.u32ClosestBRG);
      // This is the store's slot, the same numbering T_GLIDRA_bGmsgGetTreklaData looks up from the
      // token.
      d.u16Index = slots[i];
    }
  }
  DYNAMIC_ARRAY a{static_cast<int>(made), made > 0 ? list : nullptr};
  T_GLIDRA_vGmsgReply(Mbox, pMsgInfo, GMSG_ID_GLDA_U_TREKLA_LIST, &DT_GLDA_U_QUERY_LIST, &a);
  H_MEMORY_vFree(list);
  return TRUE;
}

BOOLEAN T_GLIDRA_bGmsgGetTreklaData(MBOX Mbox, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* p = pMsgInfo != nullptr ? static_cast<const U32*>(pMsgInfo->pStructMsg) : nullptr;
  if (p == nullptr) return TRUE;
  GMSG_GLDA_U_TREKLA out{};
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    const TREKLA* t = T_NAV_pGetTrekla(u16TreklaTokenIndex(pMsgInfo));
    // An empty path is answered like a missing one, with type 255 and no points.
    if (t == nullptr || t->tHeader.nCount == 0) {
      out.u8Type = NO_SUCH_PATH;
    } else if (T_GLIDRA_bTreklaToGmsg(&out, t, TRUE)) {
      out.u32commFlags = *p;
    } else {
      // A failed conversion may already have allocated points. They are freed and the payload is
      // reset, so that the free at the end meets a null pointer and not the same block again.
      H_MEMORY_vFree(out.daPoints.pData);
      out = GMSG_GLDA_U_TREKLA{};
      out.u8Type = NO_SUCH_PATH;
    }
  }
  // The payload owns its copy of the points, so the reply can go out after the lock is released.
  // The points must live until the reply call returns.
  T_GLIDRA_vGmsgReply(Mbox, pMsgInfo, GMSG_ID_GLIDRA_TREKLA_DATA, &DT_GLDA_U_TREKLA, &out);
  H_MEMORY_vFree(out.daPoints.pData);
  return TRUE;
}

BOOLEAN T_GLIDRA_bGmsgStoreTrekla(MBOX Mbox, GMSG_INFO* pMsgInfo, void*, void*) {
  if (pMsgInfo == nullptr || pMsgInfo->pStructMsg == nullptr) return TRUE;
  U32 status = GL_STATUS_SUCCESS;  // ignored while navigation through the motor is off
  if (s_bNavEnabled && !T_GLIDRA_bSaveGmsgTrekla(static_cast<const GMSG_GLDA_U_TREKLA*>(pMsgInfo->pStructMsg)))
    status = GL_STATUS_FAIL;
  vAnswerTrekla(Mbox, pMsgInfo, GMSG_ID_GLDA_U_STORE_TREKLA_ACK, status);
  return TRUE;
}

BOOLEAN T_GLIDRA_bGmsgUploadTrekla(MBOX Mbox, GMSG_INFO* pMsgInfo, void*, void*) {
  if (pMsgInfo == nullptr || pMsgInfo->pStructMsg == nullptr) return TRUE;
  // Unlike a store request, an upload is saved whether or not s_bNavEnabled is set.
  const BOOLEAN ok = T_GLIDRA_bSaveGmsgTrekla(static_cast<const GMSG_GLDA_U_TREKLA*>(pMsgInfo->pStructMsg));
  vAnswerTrekla(Mbox, pMsgInfo, GMSG_ID_GLIDRA_UPLOAD_TK_ACK, ok ? GL_STATUS_SUCCESS : GL_STATUS_FAIL);
  return TRUE;
}

// Finds the path, deletes it, and removes what still refers to its slot: the group entries and the
// cursor. The answer is success even when no path matched.
BOOLEAN T_GLIDRA_bGmsgDeleteTrekla(MBOX Mbox, GMSG_INFO* pMsgInfo, void*, void*) {
  if (pMsgInfo == nullptr || pMsgInfo->pStructMsg == nullptr) return TRUE;
  auto* p = static_cast<GMSG_GLDA_U_TREKLA*>(pMsgInfo->pStructMsg);
  if (TREKLA* t = pNewRecord(); t != nullptr) {
    if (T_GLIDRA_bGmsgToTrekla(p, t)) {
      // The UID is tried first; the comparison by content is the fallback for a path stored under
      // another UID.
      U16 slot = T_NAV_u16FindTreklaByUid(t->tHeader.u64UID);
      if (slot == 0xFFFF) slot = T_NAV_u16FindTrekla(t);
      if (slot != 0xFFFF && slot < MAX_TREKLAS) {
        T_NAV_bDeleteTrekla(slot, TRUE);
        L_MUTEX_Hold hold(RES_NAV_DATA);
        // The group tree knows a path as the base plus its slot, so slot 3 is item 0x4C03.
        T_NAV_GROUP_vDeleteAllInstancesFromGroup(0, static_cast<U16>(TREKLA_ITEM_BASE + slot));
        // The start value matches no slot that gets this far, so a fetch that delivers nothing
        // leaves the cursor alone.
        U32 cursored = 0xFFFF;
        H_DATABASE_bFetchU32(FCID("ICIT"), &cursored, nullptr, nullptr);
        if (cursored == slot) T_NAV_vUpdateCursorTrekla(0xFFFF);
      }
    }
    H_MEMORY_vFree(t);
  }
  // The delete's answer alone carries the points back.
  p->u32commFlags = GL_STATUS_SUCCESS;
  T_GLIDRA_vGmsgReply(Mbox, pMsgInfo, GMSG_ID_GLIDRA_DELETE_TREKLA_ACK, &DT_GLDA_U_TREKLA, p);
  return TRUE;
}

BOOLEAN T_GLIDRA_bGmsgRecordTrekla(MBOX Mbox, GMSG_INFO* pMsgInfo, void*, void*) {
  if (pMsgInfo == nullptr) return TRUE;
  const auto* p = static_cast<const GMSG_GLDA_U_TREKLA_HDR*>(pMsgInfo->pStructMsg);
  if (p != nullptr && s_bNavEnabled) {
    bool bOk = false;
    const POINT at = ptTreklaFromWire(p->s32Lon, p->s32Lat, &bOk);
    char acName[13] = {};
    vName(acName, sizeof acName, p->uName);
    T_GLIDRA_vSetActiveName(acName);
    // A start that does not convert is only logged. The name and the status still follow the
    // motor, and the acknowledgement goes out in either case.
    if (bOk) {
      U_NAV_GLIDRA_vTrkqRecordingStarted(&at);
    } else {
      log_me("T_GLIDRA_bGmsgRecordTrekla: the recording's start (%d, %d) is no position", p->s32Lat, p->s32Lon);
    }
    T_GLIDRA_vStatusChange(STATUS_RECORDING_TREKLA, 1);
  }
  U32 u32Ack = 1;
  T_GLIDRA_vGmsgReply(Mbox, pMsgInfo, GMSG_ID_GLIDRA_ACK, &DT_UNSIGNED32, &u32Ack);
  return TRUE;
}

// Either hands a growing recording to navigation or starts navigation along a complete path. If
// s_bNavAllowed is off, the request is answered with success and nothing is done.
BOOLEAN T_GLIDRA_bGmsgFollowTrekla(MBOX Mbox, GMSG_INFO* pMsgInfo, void*, void*) {
  if (pMsgInfo == nullptr || pMsgInfo->pStructMsg == nullptr) return TRUE;
  auto* p = static_cast<GMSG_GLDA_U_TREKLA*>(pMsgInfo->pStructMsg);
  const U32 flags = p->u32commFlags;
  if (!s_bNavAllowed) {
    vAnswerTrekla(Mbox, pMsgInfo, GMSG_ID_GLDA_U_FOLLOW_TREKLA_ACK, GL_STATUS_SUCCESS);
    return TRUE;
  }
  TREKLA* t = pNewRecord();
  // The order matters: the null test comes before the conversion that fills the record. A
  // continued follow is refused while the unit itself plays back or records.
  if (t == nullptr || ((flags & FOLLOW_CONTINUES) != 0 && (s_bPlayBackActive || s_bRecordActive)) ||
      !T_GLIDRA_bGmsgToTrekla(p, t)) {
    H_MEMORY_vFree(t);
    vAnswerTrekla(Mbox, pMsgInfo, GMSG_ID_GLDA_U_FOLLOW_TREKLA_ACK, GL_STATUS_FAIL);
    return TRUE;
  }
  // At most 11 characters are copied; the twelfth byte stays zero and ends the name.
  char acActive[12] = {};
  memcpy(acActive, t->tHeader.sName, 11);
  T_GLIDRA_vSetActiveName(acActive);
  // Both bits are needed, 0x5000 together. A continued follow without the recording bit starts
  // navigation below. This method does not free t in either branch; the pointer is handed on to
  // U_NAV_GLIDRA.
  if ((flags & FOLLOW_CONTINUES) != 0 && (flags & FOLLOW_RECORDING) != 0) {
    // The motor goes on recording: navigation takes the path so far.
    U_NAV_GLIDRA_vTrkqRecordingSync(t);
    T_GLIDRA_vStatusChange(STATUS_RECORDING_TREKLA, 1);
  } else {
    // Only a path unknown by UID and by track points is stored. The result of the save is not
    // used, so a full store does not stop the following.
    if (T_NAV_u16FindTreklaByUid(t->tHeader.u64UID) == 0xFFFF && T_NAV_u16FindTreklaTrackPoints(t) == 0xFFFF) {
      TREKLA copy = *t;  // the store changes style, colour and group of what it takes
      T_NAV_u16SaveTreklaFromGlidra(&copy);
    }
    bool bOk = false;
    // The origin is still in wire units and is converted here, then written back for
    // U_NAV_GLIDRA_vTrkqNavStarted. If it does not convert, the first point takes its place.
    POINT origin = ptTreklaFromWire(t->tHeader.ptOriginPt.x, t->tHeader.ptOriginPt.y, &bOk);
    if (!bOk) origin = t->tHeader.nCount > 0 ? t->aTrackPoints[0] : POINT{};
    t->tHeader.ptOriginPt = origin;
    const U32 n = t->tHeader.nCount;
    const U16 target = static_cast<U16>(t->tHeader.u32ClosestTP);
    const POINT first = n > 0 ? t->aTrackPoints[0] : origin;
    const POINT last = n > 0 ? t->aTrackPoints[n - 1] : origin;
    // With 10 points, a continued follow to target 4 starts at point 3. Target 10 is past the end:
    // it steers to the last point and starts from point 9. Target 0, or a follow that is not
    // continued, starts at the origin.
    const POINT targetPt = target < n ? t->aTrackPoints[target] : last;
    const POINT start =
        (flags & FOLLOW_CONTINUES) != 0 && target != 0 && target <= n ? t->aTrackPoints[target - 1] : origin;
    T_GLIDRA_vSetPathNavigation(origin, first, last, start, target, targetPt, t->tHeader.u32TotalLengthFt);
    H_DATABASE_bUpdateEverythingFloat(FCID("IDTG"),
                                      static_cast<float>(dConvertToInternal(t->tHeader.u32TotalLengthFt, D_DISTANCE,
                                                                            U_FEET)),
                                      P_LINK, D_DISTANCE, nullptr, DB_TIMEOUT_NEVER);
    T_GLIDRA_vSetNavBearing(static_cast<float>(t->tHeader.u32ClosestBRG));
    T_NAV_vUpdateGlidraOWT(start, TRUE);
    const BOOLEAN bToStart = (flags & FOLLOW_TO_START) != 0 ? TRUE : FALSE;
    U_NAV_GLIDRA_vTrkqNavStarted(t, bToStart, target, TREKLA_TYPE_REGULAR);
    T_GLIDRA_vStatusChange(bToStart ? STATUS_TREKLA_TO_START : STATUS_TREKLA_TO_END, 0);
  }
  vAnswerTrekla(Mbox, pMsgInfo, GMSG_ID_GLDA_U_FOLLOW_TREKLA_ACK, GL_STATUS_SUCCESS);
  return TRUE;
}

BOOLEAN T_GLIDRA_bGmsgNameChange(MBOX Mbox, GMSG_INFO* pMsgInfo, void*, void*) {
  if (pMsgInfo == nullptr) return TRUE;
  if (const auto* p = static_cast<const GMSG_GLDA_U_NAME_CHANGE*>(pMsgInfo->pStructMsg); p != nullptr) {
    char acName[13] = {};
    vName(acName, sizeof acName, p->uName);
    T_GLIDRA_vSetActiveName(acName);
  }
  // The acknowledgement is sent even when the message brought no name.
  U32 u32Ack = 1;
  T_GLIDRA_vGmsgReply(Mbox, pMsgInfo, GMSG_ID_GLIDRA_ACK, &DT_UNSIGNED32, &u32Ack);
  return TRUE;
}

// The path is copied into a wire payload under the lock and sent after its release. The payload
// starts zeroed, so the free at the end also holds when nothing was converted.
void T_GLIDRA_vGotoTreklaIndex(U32 u32TreklaIndex, U32 u32Flags) {
  GMSG_GLDA_U_TREKLA payload{};
  BOOLEAN bOk = FALSE;
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    TREKLA* t = T_NAV_pGetTrekla(u32TreklaIndex);
    bOk = t != nullptr && t->tHeader.nCount != 0 && T_GLIDRA_bTreklaToGmsg(&payload, t, TRUE);
    // A stored checksum of 0 is filled in here from the wire words and saved with the record, so
    // the next call finds it done. This changes the store's own record and needs the lock.
    if (bOk && t->tHeader.u32PointsHash == 0 && payload.daPoints.nMembers > 0) {
      t->tHeader.u32PointsHash = U_CRCST_u32Calc(0xFFFFFFFFu, static_cast<const U32*>(payload.daPoints.pData),
                                                 static_cast<U32>(payload.daPoints.nMembers));
      T_NAV_NVRAM_vSaveTrekla(t, static_cast<U16>(u32TreklaIndex), TRUE);
    }
  }
  if (bOk) {
    // Any nonzero u32Flags becomes the single bit for following to the start; other bits are not
    // passed on.
    payload.u32commFlags = u32Flags != 0 ? FOLLOW_TO_START : 0;
    T_GLIDRA_vSendGmsgRequest(GMSG_ID_GLDA_U_FOLLOW_TREKLA, &DT_GLDA_U_TREKLA, &payload);
  } else {
    log_me("T_GLIDRA_vGotoTreklaIndex: path %u cannot be sent", u32TreklaIndex);
  }
  H_MEMORY_vFree(payload.daPoints.pData);
}
