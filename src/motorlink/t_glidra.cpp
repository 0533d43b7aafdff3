// GLIDRATASK: nothing to do yet; every message is taken and disposed of.
#include "motorlink/t_glidra.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "nav/t_nav_glidra.h"
#include "system/h_memory.h"

void T_GLIDRA_vMain(void) {
  L_MBOX_DefineSema(M_GLIDRA, SEMA_MBOX_GLIDRA);
  L_MBOX_vDiscardForever(M_GLIDRA);
}

BOOLEAN T_GLIDRA_bIsNavigationPaused(void) { return FALSE; }

BOOLEAN T_GLIDRA_bIsPinholdActive(void) { return FALSE; }

U16 T_GLIDRA_u16GetPinholdIndex(void) { return 0xFFFF; }

namespace {
std::atomic<bool> s_bTreklaRecordActive{false};
}  // namespace

BOOLEAN T_GLIDRA_bIsTreklaRecordActive(void) { return s_bTreklaRecordActive ? TRUE : FALSE; }

void T_GLIDRA_vSetTreklaRecordActive(BOOLEAN bActive) { s_bTreklaRecordActive = bActive != FALSE; }

namespace {
std::atomic<U16> s_u16ControllerVersion{0};
std::atomic<U16> s_u16RemoteVersion{0};
}  // namespace

U16 T_GLIDRA_u16GetVersion(void) { return s_u16ControllerVersion; }

U16 T_GLIDRA_u16GetRemoteSwVersion(void) { return s_u16RemoteVersion; }

void T_GLIDRA_vSetSoftwareVersions(U16 u16Controller, U16 u16Remote) {
  s_u16ControllerVersion = u16Controller;
  s_u16RemoteVersion = u16Remote;
}

namespace {
std::atomic<U32> s_u32ControllerAddress{0};
}  // namespace

U32 T_GLIDRA_u32GetControllerAddress(void) { return s_u32ControllerAddress; }

void T_GLIDRA_vSetControllerAddress(U32 u32Address) { s_u32ControllerAddress = u32Address; }

namespace {
std::mutex s_activeLock;
char s_acActive[12];
}  // namespace

void T_GLIDRA_vGetActiveStr(char* pacDestStr) {
  if (pacDestStr == nullptr) return;
  std::lock_guard<std::mutex> hold(s_activeLock);
  memcpy(pacDestStr, s_acActive, sizeof s_acActive);
}

void T_GLIDRA_vSetActiveStr(const char* pacStr) {
  std::lock_guard<std::mutex> hold(s_activeLock);
  memset(s_acActive, 0, sizeof s_acActive);
  if (pacStr != nullptr) memcpy(s_acActive, pacStr, strnlen(pacStr, sizeof s_acActive));
}

void T_GLIDRA_vGetTreklaOriginPt(POINT* pPt) {
  if (pPt != nullptr) *pPt = POINT{0, 0};
}
void T_GLIDRA_vGetTreklaCurrentPt(POINT* pPt) {
  if (pPt != nullptr) *pPt = POINT{0, 0};
}
void T_GLIDRA_vGetTreklaTargetPt(POINT* pPt) {
  if (pPt != nullptr) *pPt = POINT{0, 0};
}
void T_GLIDRA_vGetTreklaEndPt(POINT* pPt) {
  if (pPt == nullptr) return;
  *pPt = POINT{0, 0};
  const ST_NAV_TREKLA_DATA* pNav = T_NAV_GLIDRA_pTrkqData();
  if (pNav == nullptr || pNav->pTrekla == nullptr) return;
  const U32 n = pNav->pTrekla->tHeader.nCount;
  if (n == 0 || n > (U32)MAX_TREKLA_POINTS) return;
  *pPt = pNav->pTrekla->aTrackPoints[pNav->bToStart ? 0 : n - 1];
}
U32 T_GLIDRA_u32GetGlidraRemainDistFt(void) { return 0; }
U32 T_GLIDRA_u32GetGlidraBearingDeg(void) { return 0; }
U16 T_GLIDRA_vGetTreklaTargetIndex(void) { return 0; }
