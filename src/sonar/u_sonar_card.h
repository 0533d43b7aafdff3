// The card's sonar recordings as the sonar reaches them: the processing task
// writes every processed ping into a recording, the ping task's recorded-ping
// input reads one back, and the history tells the reader where playback
// stands. The card task does the work (storage/t_mmc.h); its calls are
// handed in once at start (U_SONAR_CARD_vSet), before any task runs.
// Until then every call answers "no card": no recording opens, nothing is
// read, nothing is written.
#pragma once

#include "common/datadict.h"
#include "kernel/l_types.h"
#include "sonar/u_ping.h"

// The reader's answers (T_MMC_u32ReadPingFromMMC).
constexpr U32 MMC_PLAYBACK_NOTHING = 0;      // no ping this time: wait the delay
constexpr U32 MMC_PLAYBACK_PING = 1;         // a ping was read into the descriptor
constexpr U32 MMC_PLAYBACK_END_OF_BEAM = 2;  // the descriptor's beam has no more pings
constexpr U32 MMC_PLAYBACK_BLANK = 238;      // a blank step for the descriptor's beam

// The card task's calls, each as storage/t_mmc.h describes it.
typedef struct {
  // Recording.
  BOOLEAN (*pfnOpenRecording)(void);                          // T_MMC_bOpenSonarMMCFiles
  void (*pfnSavePing)(const PING_DESCRIPTOR* pPing);          // T_MMC_vSaveRawDataToMMC
  void (*pfnCloseRecording)(U32 u32Reason);                   // T_MMC_vCloseSonarMMCFiles
  void (*pfnShowRecordingError)(void);                        // T_MMC_vDrawErrorMessage
  // Playback.
  BOOLEAN (*pfnOpenPlayback)(BOOLEAN bOpenFile, const char* pcHeaderFileName);  // T_MMC_bOpenPlaybackFile
  U32 (*pfnReadPing)(PING_DESCRIPTOR* pPing, S32* ps32DelayMs, PLAYBACK_MODE_TYPE eMode,
                     BOOLEAN* pbSeekNeeded);                  // T_MMC_u32ReadPingFromMMC
  void (*pfnSeekPings)(const U32* pu32TimeStamps);            // T_MMC_vSeekPingsInPlaybackFile
  void (*pfnRestorePosition)(S32 s32LatitudeMM, S32 s32LongitudeMM);  // T_MMC_vRestorePlaybackPosition
  void (*pfnEndFillDone)(void);                               // T_MMC_vSetEndFillDone
  void (*pfnCleanupAfterPlayback)(void);                      // T_MMC_vCleanupDatabaseAfterPlayback
} U_SONAR_CARD_CALLS;

// Hands in the card task's calls (kept by address; null: none).
void U_SONAR_CARD_vSet(const U_SONAR_CARD_CALLS* pCalls);

// Recording: FALSE without a card task.
BOOLEAN U_SONAR_CARD_bOpenRecording(void);
void U_SONAR_CARD_vSavePing(const PING_DESCRIPTOR* pPing);
void U_SONAR_CARD_vCloseRecording(U32 u32Reason);
void U_SONAR_CARD_vShowRecordingError(void);

// Playback: without a card task nothing opens and the reader answers
// MMC_PLAYBACK_NOTHING with a wait of a second.
BOOLEAN U_SONAR_CARD_bOpenPlayback(BOOLEAN bOpenFile, const char* pcHeaderFileName);
U32 U_SONAR_CARD_u32ReadPing(PING_DESCRIPTOR* pPing, S32* ps32DelayMs, PLAYBACK_MODE_TYPE eMode,
                             BOOLEAN* pbSeekNeeded);
void U_SONAR_CARD_vSeekPings(const U32* pu32TimeStamps);
void U_SONAR_CARD_vRestorePosition(S32 s32LatitudeMM, S32 s32LongitudeMM);
void U_SONAR_CARD_vEndFillDone(void);
void U_SONAR_CARD_vCleanupAfterPlayback(void);
