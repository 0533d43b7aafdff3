// Motor actions posted to the trolling-motor link task.
#include "motorlink/u_glidra.h"

#include <algorithm>
#include <cstring>

#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "motorlink/t_glidra.h"
#include "motorlink/u_glidra_common.h"
#include "system/u_client.h"

namespace {

// Posts one command; the data block (when given) goes with it, and is freed
// when no message can be had or sent. The result: FALSE when nothing went.
BOOLEAN bPost(GLIDRA_CMD eCmd, U32 u32Flags = 0, U32 u32Item = 0, U32 u32Sub = 0, void* pData = nullptr) {
  // The message block is taken before anything is handed over, and each path that returns FALSE
  // frees pData, so a caller must not free it again after a refusal. That covers only the block
  // itself, not memory its fields point to.
  auto* pMsg = static_cast<GLIDRA_DATA_MSG*>(H_MEMORY_pvMallocNoWait(sizeof(GLIDRA_DATA_MSG)));
  if (pMsg == nullptr) {
    if (pData != nullptr) H_MEMORY_vFree(pData);
    return FALSE;
  }
  // Clears the generic header too, of which only Cmd is set below, so the receiver finds zero and
  // not old heap contents in the other fields.
  memset(static_cast<void*>(pMsg), 0, sizeof *pMsg);
  pMsg->msg.Cmd = CMD_ID_GLIDRA;
  pMsg->eGlidraCmd = eCmd;
  pMsg->u32flags = u32Flags;
  pMsg->u32ItemIndex = u32Item;
  pMsg->u32SubIndex = u32Sub;
  pMsg->pMsgData = pData;
  // After TRUE the data block belongs to the receiver, which may already be using it, so nothing
  // here may touch it again.
  if (U_CLIENT_bPost(M_GLIDRA, pMsg, 3)) return TRUE;
  if (pData != nullptr) H_MEMORY_vFree(pData);
  return FALSE;
}

// Drops the result, for actions whose callers are not told whether the command went.
void vPost(GLIDRA_CMD eCmd) { bPost(eCmd); }

// A copy of a record in a heap block, or null.
void* pvCopy(const void* pRecord, U32 u32Size) {
  // Null in gives null out, which the delete actions below treat like an empty heap: they post
  // nothing.
  if (pRecord == nullptr) return nullptr;
  // The caller's record must have at least u32Size readable bytes. The copy lets the caller reuse
  // or free the original as soon as the action returns.
  void* p = H_MEMORY_pvMallocNoWait(u32Size);
  if (p != nullptr) memcpy(p, pRecord, u32Size);
  return p;
}

// A zeroed path record with the count, the name and the points.
void* pvContourRecord(const POINT* paPoints, U32 u32Count, const char* pacName) {
  // The block always has the full record size, however few points there are, so the receiver can
  // read it as a complete path record.
  U8* p = static_cast<U8*>(H_MEMORY_pvMallocNoWait(TREKLA_RECORD_SIZE));
  if (p == nullptr) return nullptr;
  memset(p, 0, TREKLA_RECORD_SIZE);
  if (paPoints != nullptr && u32Count > TREKLA_MAX_POINTS)
    log_me("U_GLIDRA: a contour of %u points cut at %u", u32Count, TREKLA_MAX_POINTS);
  // Null points force the count to 0, whatever the caller passed. Otherwise the count is capped,
  // so 400 becomes 352. The 2816 bytes after the header then hold 352 points of 8 bytes exactly,
  // and a higher limit would write past the block.
  u32Count = paPoints != nullptr ? std::min(u32Count, TREKLA_MAX_POINTS) : 0;
  // The capped count is stored, not the caller's, so it agrees with the points that really follow
  // the header.
  memcpy(p + TREKLA_OFFSET_COUNT, &u32Count, 4);
  // A name shorter than 12 characters keeps a zero behind it from the memset. One of 12 or more
  // fills the field and has no terminator, so readers must stop at the field's size.
  if (pacName != nullptr) memcpy(p + TREKLA_OFFSET_NAME, pacName, strnlen(pacName, TREKLA_NAME_SIZE));
  if (u32Count > 0) memcpy(p + TREKLA_HEADER_SIZE, paPoints, u32Count * sizeof(POINT));
  return p;
}

// A list record over the caller's two lists (sent counts 0); null when the
// heap has none.
GL_MULTIPOINT_DATA* pNewLists(U16 nWpts, U16* paWpts, U16 nTrkqs, U16* paTrkqs) {
  auto* pData = static_cast<GL_MULTIPOINT_DATA*>(H_MEMORY_pvMallocNoWait(sizeof(GL_MULTIPOINT_DATA)));
  if (pData == nullptr) return nullptr;
  memset(static_cast<void*>(pData), 0, sizeof *pData);
  pData->nWayptCount = pData->nWayptRoom = paWpts != nullptr ? nWpts : 0;
  // Only the pointer is stored, the entries are not copied. The list must therefore stay valid
  // after the call, until the receiver has done with it, and cannot be a local array.
  pData->paWayptList = paWpts;
  pData->nTrkqCount = pData->nTrkqRoom = paTrkqs != nullptr ? nTrkqs : 0;
  pData->paTrkqList = paTrkqs;
  return pData;
}

}  // namespace

void U_GLIDRA_vStowMotor(void) { vPost(GL_CMD_STOW_MOTOR); }
void U_GLIDRA_vDeployMotor(void) { vPost(GL_CMD_DEPLOY_MOTOR); }
void U_GLIDRA_vPauseMotor(void) { vPost(GL_CMD_PAUSE_STOWDEPLOY); }

void U_GLIDRA_vStopGoto(void) { bPost(GL_CMD_STOP_GOTO); }
// The waypoint travels as the item index. The hold request is flag 0x100, not bit 0 as for the
// direction flags of the route and path commands.
void U_GLIDRA_vGotoWaypoint(U32 u32WaypointId, BOOLEAN bHold) {
  bPost(GL_CMD_GOTO_WAYPOINT, bHold ? 0x100u : 0u, u32WaypointId);
}
// Leaves the sub index at 0, so the message is the same as one from U_GLIDRA_vFollowRouteFromPt
// with point 0.
void U_GLIDRA_vFollowRoute(U32 u32Route, BOOLEAN bTowardStart) {
  bPost(GL_CMD_GOTO_ROUTE, bTowardStart ? 1u : 0u, u32Route);
}
// Shares its command with U_GLIDRA_vFollowRoute and differs only in the sub index, which carries
// the route point.
void U_GLIDRA_vFollowRouteFromPt(U32 u32Route, U32 u32Point, BOOLEAN bTowardStart) {
  bPost(GL_CMD_GOTO_ROUTE, bTowardStart ? 1u : 0u, u32Route, u32Point);
}
void U_GLIDRA_vSkipNextRoutePt(void) { bPost(GL_CMD_SKIP_NEXT_ROUTEPT); }
void U_GLIDRA_vReverseRoute(void) { bPost(GL_CMD_REVERSE_NAV); }
void U_GLIDRA_vDeleteWaypoint(const void* pWaypoint) {
  void* p = pvCopy(pWaypoint, GLIDRA_WAYPOINT_RECORD_SIZE);
  // Without a copy nothing is posted, so the receiver never gets this command with a null record.
  if (p != nullptr) bPost(GL_CMD_DELETE_WAYPOINT, 0, 0, 0, p);
}
// The command to pass on travels as the item index and its parameter in the flags field, the
// reverse of the argument order. A call with (5, 9) posts item 5 and flags 9.
void U_GLIDRA_vSendCommandOneParam(U32 u32Command, U32 u32Parameter) {
  bPost(GL_CMD_SEND_CMD_ONEPARAM, u32Parameter, u32Command);
}
BOOLEAN U_GLIDRA_vFollowTrekla(U32 u32Slot, BOOLEAN bToStart) {
  return bPost(GL_CMD_GOTO_TREKLA, bToStart ? 1u : 0u, u32Slot);
}
void U_GLIDRA_vDeleteTrekla(const void* pTrekla) {
  void* p = pvCopy(pTrekla, TREKLA_RECORD_SIZE);
  if (p != nullptr) bPost(GL_CMD_DELETE_TREKLA, 0, 0, 0, p);
}
void U_GLIDRA_vFollowContour(const POINT* paFTCpoints, U32 u32NumberPts, const char* pacName) {
  // The name goes into the record only when a contour is started. Extending and offsetting pass
  // null and leave the name field zero.
  void* p = pvContourRecord(paFTCpoints, u32NumberPts, pacName);
  if (p != nullptr) bPost(GL_CMD_START_FTC, 0, 0, 0, p);
}
void U_GLIDRA_vExtendFTContour(const POINT* paFTCpoints, U32 u32NumberPts) {
  void* p = pvContourRecord(paFTCpoints, u32NumberPts, nullptr);
  if (p != nullptr) bPost(GL_CMD_EXTEND_FTC, 0, 0, 0, p);
}
void U_GLIDRA_vOffsetFTContour(const POINT* paFTCpoints, U32 u32NumberPts) {
  void* p = pvContourRecord(paFTCpoints, u32NumberPts, nullptr);
  if (p != nullptr) bPost(GL_CMD_OFFSET_FTC, 0, 0, 0, p);
}
// The heading travels in the item index and the flags stay 0.
BOOLEAN U_GLIDRA_vAdjustAutoPilot(U32 u32NewHeading) { return bPost(GL_CMD_ADJUST_AUTOPILOT, 0, u32NewHeading); }
void U_GLIDRA_vFollowBackTrack(U32 u32Slot) { bPost(GL_CMD_GOTO_BACKTRACK, 0, u32Slot); }
void U_GLIDRA_vDeleteAllTWR(void) { bPost(GL_CMD_ERASE_TWR); }
BOOLEAN U_GLIDRA_vExportToGlidra(U16 nNumberWaypoints, U16* paWayptIndexList, U16 nNumberTreklas,
                                 U16* paTreklaIndexList) {
  // Only the list record is allocated here. The two lists go by pointer, so after TRUE the caller
  // must neither free nor change them.
  GL_MULTIPOINT_DATA* pData = pNewLists(nNumberWaypoints, paWayptIndexList, nNumberTreklas, paTreklaIndexList);
  if (pData == nullptr) return FALSE;
  // The lists stay the caller's until the post succeeds: bPost frees only
  // the record when it fails.
  return bPost(GL_CMD_PRESET_DATA, 0, 0, 0, pData);
}
void U_GLIDRA_vRecord(BOOLEAN bStart) { bPost(GL_CMD_START_RECORD, bStart ? 1u : 0u); }
// The port is widened into the flags field, and the model goes as the item index.
BOOLEAN U_GLIDRA_bRequestSwUpdate(U32 u32Model, U16 u16Port) { return bPost(GL_CMD_UPDATE_SW, u16Port, u32Model); }
void U_GLIDRA_vQuerySoftwareVersions(BOOLEAN bCtlr, BOOLEAN bRmt) {
  // The two requests combine as bits: both give 3, the remote alone 2. With neither the command is
  // still posted, with flags 0.
  bPost(GL_CMD_QUERY_SW, (bCtlr ? 1u : 0u) | (bRmt ? 2u : 0u));
}
void U_GLIDRA_vDeleteWptsTrkqs(U32 nNumberWaypoints, U16* paWayptIndexList, U32 nNumberTreklas,
                               U16* paTreklaIndexList) {
  // A null list counts as empty whatever its count says, so waypoints or paths can be deleted
  // alone by passing null for the other.
  GL_MULTIPOINT_DATA* pData = pNewLists(static_cast<U16>(nNumberWaypoints), paWayptIndexList,
                                        static_cast<U16>(nNumberTreklas), paTreklaIndexList);
  // A refused post gives the record back (the lists stay the caller's).
  if (pData != nullptr) bPost(GL_CMD_DELETE_DATA, 0, 0, 0, pData);
}

void U_GLIDRA_vStopPinhold(void) { vPost(GL_CMD_STOP_PINHOLD); }

// The wanted command is itself the payload: it travels as a number in the item index, inside a
// message whose own command is GL_CMD_SEND_CMD_NOPARAM.
void U_GLIDRA_vSendCommandNoParam(GLIDRA_CMD eCmdToSend) {
  bPost(GL_CMD_SEND_CMD_NOPARAM, 0, static_cast<U32>(eCmdToSend));
}

// Calls the link task's module directly in the caller's context. No message is posted, so the text
// does not queue behind commands already in the mailbox.
void U_GLIDRA_vUpdateContourStr(const char* pacStr) { T_GLIDRA_vSetActiveStr(pacStr); }
