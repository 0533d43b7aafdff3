// The card's sonar recordings as the sonar reaches them. The calls are
// handed in once at start, before any task runs, and never change after;
// each wrapper reads the pointer once, so a call is whole or not made.
#include "sonar/u_sonar_card.h"

#include <atomic>

namespace {

std::atomic<const U_SONAR_CARD_CALLS*> s_pCalls{nullptr};

// The wait before the reader is asked again when there is nothing to read.
constexpr S32 NO_CARD_RETRY_MS = 1000;

}  // namespace

void U_SONAR_CARD_vSet(const U_SONAR_CARD_CALLS* pCalls) { s_pCalls.store(pCalls); }

BOOLEAN U_SONAR_CARD_bOpenRecording(void) {
  const U_SONAR_CARD_CALLS* p = s_pCalls.load();
  return p != nullptr && p->pfnOpenRecording != nullptr ? p->pfnOpenRecording() : FALSE;
}

void U_SONAR_CARD_vSavePing(const PING_DESCRIPTOR* pPing) {
  const U_SONAR_CARD_CALLS* p = s_pCalls.load();
  if (p != nullptr && p->pfnSavePing != nullptr) p->pfnSavePing(pPing);
}

void U_SONAR_CARD_vCloseRecording(U32 u32Reason) {
  const U_SONAR_CARD_CALLS* p = s_pCalls.load();
  if (p != nullptr && p->pfnCloseRecording != nullptr) p->pfnCloseRecording(u32Reason);
}

void U_SONAR_CARD_vShowRecordingError(void) {
  const U_SONAR_CARD_CALLS* p = s_pCalls.load();
  if (p != nullptr && p->pfnShowRecordingError != nullptr) p->pfnShowRecordingError();
}

BOOLEAN U_SONAR_CARD_bOpenPlayback(BOOLEAN bOpenFile, const char* pcHeaderFileName) {
  const U_SONAR_CARD_CALLS* p = s_pCalls.load();
  if (p != nullptr && p->pfnOpenPlayback != nullptr) return p->pfnOpenPlayback(bOpenFile, pcHeaderFileName);
  return bOpenFile ? FALSE : TRUE;  // nothing opens; closing what is not open succeeds
}

U32 U_SONAR_CARD_u32ReadPing(PING_DESCRIPTOR* pPing, S32* ps32DelayMs, PLAYBACK_MODE_TYPE eMode,
                             BOOLEAN* pbSeekNeeded) {
  const U_SONAR_CARD_CALLS* p = s_pCalls.load();
  if (p != nullptr && p->pfnReadPing != nullptr) return p->pfnReadPing(pPing, ps32DelayMs, eMode, pbSeekNeeded);
  if (ps32DelayMs != nullptr) *ps32DelayMs = NO_CARD_RETRY_MS;
  return MMC_PLAYBACK_NOTHING;
}

void U_SONAR_CARD_vSeekPings(const U32* pu32TimeStamps) {
  const U_SONAR_CARD_CALLS* p = s_pCalls.load();
  if (p != nullptr && p->pfnSeekPings != nullptr) p->pfnSeekPings(pu32TimeStamps);
}

void U_SONAR_CARD_vRestorePosition(S32 s32LatitudeMM, S32 s32LongitudeMM) {
  const U_SONAR_CARD_CALLS* p = s_pCalls.load();
  if (p != nullptr && p->pfnRestorePosition != nullptr) p->pfnRestorePosition(s32LatitudeMM, s32LongitudeMM);
}

void U_SONAR_CARD_vEndFillDone(void) {
  const U_SONAR_CARD_CALLS* p = s_pCalls.load();
  if (p != nullptr && p->pfnEndFillDone != nullptr) p->pfnEndFillDone();
}

void U_SONAR_CARD_vCleanupAfterPlayback(void) {
  const U_SONAR_CARD_CALLS* p = s_pCalls.load();
  if (p != nullptr && p->pfnCleanupAfterPlayback != nullptr) p->pfnCleanupAfterPlayback();
}
