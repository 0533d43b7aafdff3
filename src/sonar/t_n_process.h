// The processing task (PROCESSTASK, mailbox M_PROCESS, directory item
// "TSNR"): every ping descriptor the ping task hands over is filtered and
// gained, its bottom found, the best depth across the beams published as
// "IDEP", its fish found and the ping merged into its beam's accumulator;
// then the descriptor goes back to the free queue and the ping's beam earns
// its history columns.
//
// The task's parts: t_n_process.cpp (the task, its settings and the order
// of a ping's steps), t_n_process_depth.cpp (the best depth across beams and
// its publication), t_n_process_columns.cpp (the pacing of history columns),
// t_n_process_sound.cpp (the speed of sound).
#pragma once

#include <atomic>

#include "common/datadict.h"
#include "kernel/l_mbox.h"
#include "kernel/l_types.h"
#include "sonar/u_ping.h"

// The speed of sound in water, metres per second (1463 at start). Written
// by the sonar history task as the water type changes, read as one word.
extern U32 g_u32SpeedOfSoundInWater;

void T_N_PROCESS_vMain(void);

// ---- The task's handlers (the task's thread; tests call them directly) ----------

// Zeroes the column pacing and the best-depth memory, registers the items
// (vRegisterDatabaseItems(FALSE)) and reads the model's beams: the task's
// start before it waits for the history.
void T_N_PROCESS_vStart(void);
// One mailbox message. FALSE once CMD_ID_SHUTDOWN has been handled; from
// then on the task only drains its mailbox (T_N_PROCESS_vDrain).
BOOLEAN T_N_PROCESS_bHandleMessage(GENERIC_MESSAGE* pMsg);
// After shutdown: every descriptor a message carries goes back to the free
// queue, nothing is processed.
void T_N_PROCESS_vDrain(GENERIC_MESSAGE* pMsg);
// Writes every item of the task with its default: at priority 14, or 2 when
// bForceFactoryDefaults (CMD_ID_RESET_POS); subscribes on the first call.
void T_N_PROCESS_vRegisterDatabaseItems(BOOLEAN bForceFactoryDefaults);
// A playback mode change (CMD_ID_NEW_PLAYBACK_STATE).
void T_N_PROCESS_vSetPlaybackMode(U32 u32NewPlaybackMode);
// Whether the model (its beam bits) has the side frequency a "YSSF" choice
// asks for: "SSF3" (262 kHz) and "SSF5" (800 kHz) need their bits.
BOOLEAN T_N_PROCESS_bSideFrequencyAllowed(FOURCHARID fcidChoice, U32 u32SupportedBeams);
// The side-view frequency choice in use ("SSF4" at start).
FOURCHARID T_N_PROCESS_fcidSideViewFreq(void);
// The noise of a beam, damped over about 500 ms, against its threshold:
// sets and clears the beam's noise-too-high flag of the accumulators.
void T_N_PROCESS_vUpdateNoiseTooHighFlags(BEAM Beam, U8 u8NoiseMeasure);

// ---- The settings the task's parts read ------------------------------------------

// Written by the task's item handler (and the column decision), read on any
// thread: the best-depth selection also runs on the sonar history task.
typedef struct {
  std::atomic<BEAM> BeamSelected{1};         // "YSSV": 0 low frequency, 1 200 kHz, 2 455 kHz, 4 dual, 255 short transmit
  std::atomic<S32> CurrentView{-2};          // "CVEW"
  std::atomic<U32> u32WaterType{0};          // "YSWA"
  std::atomic<float> fLowerDepth{0.0f};      // "YSLD", metres, 0 automatic
  std::atomic<float> fDepthAlarm{0.0f};      // "YSDA", internal depth unit
  std::atomic<U32> u32SystemState{0};        // "CCST"
  std::atomic<BOOLEAN> bSonarEnabled{TRUE};  // "ISEN"
  std::atomic<U32> u32SonarNetworkElementSelect{0};  // "ENPM"
  std::atomic<BOOLEAN> bJiggingModeOn{FALSE};        // "YJIG"
  std::atomic<U32> u32LastProcessed2DBeam{1};        // the last ping of beam 0 or 1
  std::atomic<U32> u32PlaybackMode{0};               // "CPSP", then CMD_ID_NEW_PLAYBACK_STATE
  std::atomic<U32> u32RefillAccumulatorBeams{0};     // pings left that add no columns
} PROCESS_SETTINGS;
extern PROCESS_SETTINGS g_ProcessSettings;

// ---- Best depth across beams ---------------------------------------------------------

// The streaks of usable readings per beam, shared by every caller of the
// selection (guarded inside).
typedef struct {
  BEAM LastChosenBeam;
  U32 u32HFBeamValidCnt, u32HFBeamInValidCnt;            // 200 kHz
  U32 u32LFBeamValidCnt, u32LFBeamInValidCnt;            // low frequency
  U32 u32ShortTxBeamValidCnt, u32ShortTxBeamInValidCnt;  // short transmit
  U32 u32UnknownDepth;
} BEAM_DEPTH_HISTORY;

// LastChosenBeam 1, every counter 0, no publication yet.
void T_N_PROCESS_vInitBestDepth(void);
// A copy of the streaks (tests and diagnostics).
BEAM_DEPTH_HISTORY T_N_PROCESS_sBeamDepthHistory(void);
// "YSSV" = 0: the next selection already prefers the low-frequency depth.
void T_N_PROCESS_vPreferLowFrequency(void);

// The processing task's choice from the depth items "IDE2", "IDE8" and
// "IDES" by the beam selection; advances the streaks. Metres, 0 for none.
float fSelectBestDepth(void);
// The choice among a 200 kHz, a low-frequency and a short-transmit depth
// (metres, 0 or less for none): first the streaks advance, then the choice.
float T_N_PROCESS_fSelectBestDepthInMeters(float f200depth, float fLFdepth, float fShortTxDepth);
// The same with sample counts (26 us) of the two down beams and no short
// transmit; advances the streaks as a ping does.
U32 T_N_PROCESS_u32SelectBestDepthInSamples(U32 u32DepthSamples200, U32 u32DepthSamplesLF);
// The choice a selection of these samples would make now, changing nothing:
// for pictures redrawn from stored columns, which must not move the streaks
// that decide the depth the unit publishes.
U32 T_N_PROCESS_u32PeekBestDepthInSamples(U32 u32DepthSamples200, U32 u32DepthSamplesLF);
// Publishes the depth as "IDEP" (at most every 250 ms; 6 s time-out, none in
// playback) and tests the shallow-depth alarm. A depth of 0 or less
// publishes nothing.
void T_N_PROCESS_vUpdateDepthInDatabase(float fDepthInMetres);
// The same at a time already read (L_CLOCK_qwGetTimeInMillis), where the
// caller has one.
void T_N_PROCESS_vUpdateDepthInDatabaseAt(float fDepthInMetres, TICKS now);
// The last depth published, metres.
float T_N_PROCESS_fCurrentDepth(void);
// With PELVAR_DEPTH_LOG set (and not "0") every depth item written is
// logged ("process: IDEP 4.812 m"), and "IDEP" going stale too: a
// diagnostic of the bottom finder for developers and program tests.
BOOLEAN T_N_PROCESS_bDepthLog(void);
void T_N_PROCESS_vLogDepth(const char* pcItem, float fMetres);

// ---- History column pacing -----------------------------------------------------------

extern U32 s_u32ChartSpeed;
extern U32 su32PingCnt[PING_NUM_BEAMS];
extern U32 su32ColumnCnt[PING_NUM_BEAMS];
extern BOOLEAN bBeamSeq1[PING_NUM_BEAMS];
extern BOOLEAN bBeamSeq2[PING_NUM_BEAMS];

// Every counter and mark to its start.
void T_N_PROCESS_vInitColumnPacing(void);
// The column decision after a ping's descriptor went back to the queue.
// bPPI: the ping went to the 360 picture outside simulation, point of sale
// and playback.
void T_N_PROCESS_vColumnDecision(BEAM Beam, U8 u8TransmitCycles, U8 u8Transducer, BOOLEAN bPPI);
// Whether the beam's sonar source is shown.
BOOLEAN bCheckAddColumns(BEAM Beam, U8 u8TransmitCycles, U8 u8Transducer);
// Counts the ping and adds the columns it earned.
void vAddNewColumns(BEAM Beam, U8 u8Transducer);
// Beams pinged in only one of two beam cycles get the columns they missed.
void vDuplicatePingSequence(BEAM Beam, int iNewColumns, U8 u8Transducer);
// The blank column of a beam: paced as a real ping of it.
void T_N_PROCESS_vBlankColumnPacing(BEAM Beam);
// Columns of a beam handed to the sonar display since the pacing started.
U32 T_N_PROCESS_u32ColumnsHandedOver(BEAM Beam);
