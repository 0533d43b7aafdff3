// The ping task: settings, operating state, the decision to ping, the local
// ping routines, the ping router and recorded-ping input.
#include "sonar/t_n_ping.h"

#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include <atomic>

#include "common/db_msg.h"
#include "common/gsocket.h"
#include "common/ui_text.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_options.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "sonar/s_coproc.h"
#include "sonar/s_demultiplex.h"
#include "sonar/s_fishmark.h"
#include "sonar/s_synthsim.h"
#include "sonar/s_transducer.h"
#include "sonar/s_txcycles.h"
#include "common/u_gmsg.h"
#include "sonar/t_n_process.h"
#include "sonar/t_n_sonar_server.h"
#include "sonar/t_net_ping_receive.h"
#include "sonarview/t_n_history_ranges.h"
#include "sonarview/t_n_history_redraw.h"
#include "sonar/u_sonar_card.h"
#include "platform/error.h"
#include "system/h_coproc.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "system/h_ppi_motor.h"
#include "platform/h_tick.h"
#include "system/h_xmitpower.h"
#include "system/model.h"
#include "system/u_convert.h"
#include "platform/u_reset.h"

namespace {

// ---- Texts ----------------------------------------------------------------------------

const char* const FK_Range[NUM_LANGUAGES] = UI_TEXT(FK_Range);
const char* const Range_360[NUM_LANGUAGES] = UI_TEXT(Range_360);
const char* const Ping_Depth[NUM_LANGUAGES] = UI_TEXT(Ping_Depth);
const char* const Ping_Depth_Side[NUM_LANGUAGES] = UI_TEXT(Ping_Depth_Side);

// ---- Items ----------------------------------------------------------------------------

constexpr FOURCHARID FCID_SSF3 = FCID("SSF3");
constexpr FOURCHARID FCID_SSF4 = FCID("SSF4");
constexpr FOURCHARID FCID_SSF5 = FCID("SSF5");
constexpr U32 ALL_ONES = 0xFFFFFFFFu;
constexpr U32 NO_UNIT = 0xFFFFFF;  // a source-selection item naming no unit
constexpr S32 DUAL_BEAM_VIEW = 51;
constexpr U32 MSS_DEPLOYED = 2;

// A control item ("Y...") and the setting it stands for on the unit that
// owns the source, with the sources (bit mask) it belongs to.
struct TranslateRow {
  FOURCHARID control;
  FOURCHARID setting;
  U32 sources;
};

const TranslateRow s_fcidTranslateTable[] = {
    {FCID("YSSR"), FCID("SSSR"), 6},  {FCID("YSLD"), FCID("SSLD"), 3},  {FCID("YSSV"), FCID("SSSV"), 1},
    {FCID("YSNF"), FCID("SSNF"), 15}, {FCID("YSNU"), FCID("SSNU"), 15}, {FCID("YSMD"), FCID("SSMD"), 3},
    {FCID("YSWA"), FCID("SSWA"), 7},  {FCID("YTVG"), FCID("STVG"), 1},  {FCID("YSDA"), FCID("SSDA"), 1},
    {FCID("YSFA"), FCID("SSFA"), 1},  {FCID("YSFI"), FCID("SSFI"), 1},  {FCID("YSFS"), FCID("SSFS"), 1},
    {FCID("YUDP"), FCID("SUDP"), 3},  {FCID("YDPO"), FCID("SDPO"), 3},  {FCID("YICE"), FCID("SICE"), 1},
    {FCID("YSSF"), FCID("SSSF"), 6},  {FCID("YJIG"), FCID("SJIG"), 1},  {FCID("YSPS"), FCID("SSPS"), 8},
    {FCID("YMDR"), FCID("MSSD"), 8},  {FCID("YMRR"), FCID("MSSC"), 8},  {FCID("YMSS"), FCID("MSSS"), 8},
    {FCID("YMSC"), FCID("MS01"), 8},  {FCID("YISO"), FCID("MS03"), 8},  {FCID("YISS"), FCID("MS04"), 8},
    {FCID("YISR"), FCID("MS05"), 8},  {FCID("YQSO"), FCID("MS06"), 8},  {FCID("YQSS"), FCID("MS07"), 8},
    {FCID("YQSR"), FCID("MS08"), 8},  {FCID("YSPL"), FCID("MS09"), 8},  {FCID("YBT1"), FCID("MS10"), 8},
    {FCID("YBT2"), FCID("MS11"), 8},  {FCID("YASS"), FCID("MS12"), 8},  {FCID("YHBT"), FCID("MHBT"), 8},
    {FCID("YHM1"), FCID("MHM1"), 8},  {FCID("YMSD"), FCID("SMSD"), 8},  {FCID("YMSM"), FCID("SMSM"), 8},
    {FCID("YMSE"), FCID("MSE1"), 8},  {FCID("YASR"), FCID("SASR"), 8},  {FCID("YADS"), FCID("SADS"), 8},
    {FCID("YBMT"), FCID("MBMT"), 8},  {FCID("YMSO"), FCID("SMSO"), 8},  {FCID("YMHL"), FCID("SMHL"), 8},
};
static_assert(sizeof s_fcidTranslateTable / sizeof s_fcidTranslateTable[0] == 42);

// The transducer item of each source.
const FOURCHARID s_aSourceTransducerItem[NUM_SONAR_SOURCES] = {FCID("YST1"), FCID("YST2"), FCID("YST3"),
                                                               FCID("YST4")};
// The source-selection item of each source.
const FOURCHARID s_aSourceSelectionItem[NUM_SONAR_SOURCES] = {FCID("SN2D"), FCID("SNPB"), FCID("SNFK"),
                                                              FCID("S360")};

// ---- Task state -----------------------------------------------------------------------
// The ping routines and most handlers run on the ping task only; what the
// recorded-ping reader and the router (also called from that task) share is
// atomic. Mutex RES_SONAR_SHARE guards the client states and the operating
// state as the handlers below say.

std::atomic<BOOLEAN> s_bSystemPinging{FALSE};
// Set by the start-up's CMD_ID_RUN_SYSTEM, which opens the coprocessor: no
// cycle runs before it, else a task started a little ahead of that message
// reads a device not yet open and logs a coprocessor that does not answer.
BOOLEAN s_bSystemRun = FALSE;
std::atomic<BOOLEAN> s_bSonarEnabled{TRUE};
std::atomic<U32> s_db_TransducerSelect{0};
std::atomic<BOOLEAN> s_bSimulateCoprocessor{FALSE};
std::atomic<BOOLEAN> s_bZeroAllPingDataBeforeSending{FALSE};
// Local sources whose switch was refused because no transducer was named
// yet ("SSTS" written after the switch on a busy start): bit n for source
// n, switched when the transducer is named (T_N_PING_vSwitchToLocalSonar).
std::atomic<U32> s_u32LocalSwitchWaitsForTransducer{0};
BOOLEAN s_bBurnInMode = FALSE;
std::atomic<BOOLEAN> s_bRecordingActive{FALSE};
U32 s_u32MaxPingsPerSecond = 11;
U32 s_TimeStampOfLastPing = 0;
std::atomic<U32> s_u32PlaybackMode{PLAYBACK_MODE_NONE};
std::atomic<U32> s_u32MSSState{0};
U32 s_u32SweepMode = 0;
U16 s_u16PPISectorStepFactor = 4;
BOOLEAN s_bJiggingModeOn = FALSE;
BOOLEAN s_bAutoDepthRange = TRUE;
float s_db_MaximumDepthToPing = 0.0f;
U32 s_db_u32TransmitCycles = 0;
U32 s_db_u32TransmitPower = 0;
U32 s_unitsDepth = U_FEET;
U32 s_u32WaterType = WATER_FRESH;
BOOLEAN s_bSelectTvgView = FALSE;
BOOLEAN s_bPodIsBowMounted = FALSE;
BOOLEAN s_bNewFKRange = FALSE;
float s_db_SideBeamRange = 10.0f;
BOOLEAN s_bPingMaskChanged = FALSE;
BOOLEAN s_bSwitchToLocalPing = FALSE;
U32 s_u32LowFrequencyDelayMs = 0;
std::atomic<U32> s_u32LocalPingMask{0};
std::atomic<U32> s_u32NetworkPingMask{0};
std::atomic<U32> s_u32ClientPingMask{0};
U32 s_u32SavedLocalPingMask = ALL_ONES;  // remembered while sonar is off
U32 s_au32SonarSourceMAC[NUM_SONAR_SOURCES] = {NO_UNIT, NO_UNIT, NO_UNIT, NO_UNIT};
BOOLEAN s_bHandleNewData = TRUE;
BOOLEAN s_bLastIsenWritten = 2;  // neither TRUE nor FALSE yet

// Recorded-ping input.
std::atomic<BOOLEAN> s_bNeedSeekPing{FALSE};
std::atomic<BOOLEAN> s_bReverseScroll{FALSE};
std::atomic<U32> s_u32NextRecordedPingMs{0};
std::atomic<BOOLEAN> s_bClearPlaybackBeams{FALSE};
// Every beam reached its end and "CPSP" was written PLAYBACK_MODE_PAUSED_END:
// the reader is not asked again until this task has taken in a playback
// mode (that one, or the user's next), or a late call finds the recording
// ended and pauses it as PLAYBACK_MODE_PAUSED instead.
std::atomic<BOOLEAN> s_bPlaybackEnded{FALSE};

[[noreturn]] void vFatal(const char* pcFile, int nLine, const char* pcText) {
  ERROR_error(pcFile, static_cast<U32>(nLine), pcText);
  U_RESET_vReset(FALSE, FALSE);
}

// ---- Small helpers --------------------------------------------------------------------

BOOLEAN bFetchValidU32(FOURCHARID id, U32* pu32Value) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchU32(id, pu32Value, &bValid, nullptr) && bValid;
}

BOOLEAN bTransducerDetected(void) {
  U32 v = 0;
  return bFetchValidU32(FCID("ITXD"), &v) && v != ALL_ONES && v != 0;
}

BOOLEAN bEthernetLink(void) {
  BOOLEAN b = FALSE;
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchBoolean(FCID("SFEF"), &b, &bValid, nullptr) && bValid && b;
}

BOOLEAN bSimulationState(S32 s32State) {
  return s32State == STATE_SIMULATION || s32State == STATE_POINT_OF_SALE;
}

// This unit's hardware address (low 24 bits); FALSE when "SMAC" is not valid.
BOOLEAN bOwnAddress(U32* pu32Mac) {
  U32 mac = 0;
  if (!bFetchValidU32(FCID("SMAC"), &mac)) return FALSE;
  *pu32Mac = mac & NO_UNIT;
  return TRUE;
}

// The selected transducer "SSTS" as a table index (255 when unreadable or
// out of range).
U8 u8SelectedTransducer(void) {
  U32 t = 0;
  if (!H_DATABASE_bFetchU32(FCID("SSTS"), &t, nullptr, nullptr) || t > 254) return 255;
  return static_cast<U8>(t);
}

void vWriteLocalPingMask(U32 u32Mask) {
  s_u32LocalPingMask = u32Mask;
  H_DATABASE_bUpdateValueU32(FCID("ELPM"), u32Mask, P_NORMAL);
}

void vWriteNetworkPingMask(U32 u32Mask) {
  s_u32NetworkPingMask = u32Mask;
  H_DATABASE_bUpdateValueU32(FCID("ENPM"), u32Mask, P_NORMAL);
}

// ---- The operating state ---------------------------------------------------------------

BOOLEAN bShouldSystemPing(void) {
  return T_N_PING_bShouldPing(U_PING_eGetSystemState(), s_u32PlaybackMode.load(), bEthernetLink(),
                              bTransducerDetected());
}

void vClearFlags(void) {
  s_bNeedSeekPing = FALSE;
  s_bReverseScroll = FALSE;
  s_bPlaybackEnded = FALSE;
}

void vZeroDepthItems(void) {
  H_DATABASE_bUpdateValueFloat(FCID("IDE2"), 0.0f, P_NORMAL);
  H_DATABASE_bUpdateValueFloat(FCID("IDE8"), 0.0f, P_NORMAL);
}

// Under RES_SONAR_SHARE.
void vUpdateSystemState(S32 s32NewState) {
  const S32 s32Old = U_PING_eGetSystemState();
  if (s32NewState == s32Old) return;
  if (s32Old == STATE_PLAYBACK) {
    U_SONAR_CARD_bOpenPlayback(FALSE, nullptr);
    if (s32NewState == STATE_NORMAL_RUN) U_SONAR_CARD_vCleanupAfterPlayback();
    U32 saved = 0;
    if (H_DATABASE_bFetchU32(FCID("SSQS"), &saved, nullptr, nullptr))
      H_DATABASE_bUpdateValueU32(FCID("SSPS"), saved, P_NORMAL);
  }
  if (bSimulationState(s32NewState)) {
    s_bSimulateCoprocessor = TRUE;
    U_PING_vSetPlayback(FALSE);
    vClearFlags();
    T_N_PING_vSetSonarViewEnable();
    vZeroDepthItems();
  } else if (s32NewState == STATE_PLAYBACK) {
    s_bSimulateCoprocessor = FALSE;
    U_PING_vSetPlayback(TRUE);
    vClearFlags();
    T_N_PING_vSetSonarViewEnable();
    s_u32NextRecordedPingMs = 0;
    vZeroDepthItems();
    s_bClearPlaybackBeams = TRUE;
    H_DATABASE_bUpdateValueU32(FCID("CSBP"), 0, P_NORMAL);
  } else {
    s_bSimulateCoprocessor = FALSE;
    U_PING_vSetPlayback(FALSE);
    vClearFlags();
    T_N_PING_vSetSonarViewEnable();
  }
  U_PING_vSetSystemState(static_cast<SYSTEM_STATE>(s32NewState));
}

// ---- Null cycle -----------------------------------------------------------------------

// A unit that does not ping runs a null cycle at most this often; anything
// the task waits for (a message, a freed descriptor) starts the next one at
// once.
constexpr U64 NULL_CYCLE_MS = 100;
// Kernel ms at which the next null cycle is due; 0 while the task pings.
std::atomic<U64> s_u64NullCycleDue{0};

// Samples the analogue inputs and hands a free descriptor straight back.
void vPerformNullPing(void) {
  H_COPROC_vReadAdcInputs();
  if (PING_DESCRIPTOR* p = U_PING_pGetDescriptorNoWait()) U_PING_vReturnDescriptor(p);
  // The descriptor just handed back signalled the task's list again: that
  // signal is taken back, so the next cycle waits for its time or an event.
  L_SEMA_WaitTicks(SEMA_PING_QNE, 0);
  s_u64NullCycleDue = L_CLOCK_qwGetTimeInMillis() + NULL_CYCLE_MS;
}

// ---- Local pinging -------------------------------------------------------------------
// The unit's own transducer: a command to the coprocessor when something it
// depends on changed and the coprocessor ran through the sequences of the
// last one, one answer per call, one descriptor per receive channel.

constexpr U32 NOISE_BUFFER_BYTES = 50;
constexpr float MIN_PING_METRES = 2.1336f;  // 7 feet
constexpr float HIGH_FREQUENCY_LISTEN_LIMIT = 350.0f;
constexpr float DEEP_PING_METRES = 200.0f;

U8 au8NoiseData[NOISE_BUFFER_BYTES];
U8 s_CurrentTransducer = 255;

// The listen depth over the depth pinged: jittered so that second echoes of
// successive pings do not line up.
const float fNewPingDepth[16] = {1.294f, 1.345f, 1.385f, 1.228f, 1.263f, 1.338f, 1.322f, 1.279f,
                                 1.326f, 1.307f, 1.221f, 1.245f, 1.398f, 1.251f, 1.273f, 1.306f};

U32 u32ReadU32(FOURCHARID id, U32 u32Default = 0) {
  U32 v = u32Default;
  return H_DATABASE_bFetchU32(id, &v, nullptr, nullptr) ? v : u32Default;
}

float fReadFloat(FOURCHARID id, float fDefault, BOOLEAN* pbRead = nullptr) {
  float v = fDefault;
  const BOOLEAN b = H_DATABASE_bFetchFloat(id, &v, nullptr, nullptr);
  if (pbRead) *pbRead = b;
  return b ? v : fDefault;
}

U16 u16SamplesForRange(float fMetres) {
  const U32 c = g_u32SpeedOfSoundInWater ? g_u32SpeedOfSoundInWater : 1463;
  const float t = fMetres > 0.0f ? fMetres * 2000000.0f / static_cast<float>(c) : 0.0f;
  const U32 n = (static_cast<U32>(t < 4.0e9f ? t : 4.0e9f) + 13) / 26;
  return static_cast<U16>(n > 0xFFFF ? 0xFFFF : n);
}

BOOLEAN bDualBeamWanted(float fPingDepth, S32 s32View) {
  const BEAM beam = U_PING_beamGetBeamSelected();
  return (beam == 0 || beam == 4 || fPingDepth >= DEEP_PING_METRES || s32View == DUAL_BEAM_VIEW ||
          s_u32ClientPingMask.load() != 0)
             ? TRUE
             : FALSE;
}

// The imaging frequency in kHz: "SSSF" names the item that holds it.
U16 u16ImagingFrequency(void) {
  const U32 item = u32ReadU32(FCID("SSSF"), FCID_SSF4);
  if (item != FCID_SSF3 && item != FCID_SSF4 && item != FCID_SSF5) return 455;
  return static_cast<U16>(u32ReadU32(item, 455));
}

// The imaging range in metres: "CFKR" when set, else "SSSR".
float fImagingRange(void) {
  const float fk = fReadFloat(FCID("CFKR"), 0.0f);
  return fk > 0.0f ? fk : fReadFloat(FCID("SSSR"), 10.0f);
}

// The depths of one call: what is pinged and what is listened to, in metres.
struct PING_DEPTHS {
  float fPing;
  float fListen;
};

PING_DEPTHS sDepthsForCall(S32 s32View, BOOLEAN bImaging, float fImagingRangeMetres) {
  PING_DEPTHS d{};
  d.fPing = T_N_PING_fLocalFindDepthToPing(&d.fListen, s32View);
  if (s_bJiggingModeOn) {
    // The lower range the display uses: the manual setting, or the
    // automatic range the history worked out.
    const float lower = T_N_HISTORY_fGetLowerRangeForDisplay();
    d.fPing = d.fListen = lower < 10.0f ? 12.0f : lower + 2.0f;
    if (bImaging && fImagingRangeMetres > d.fPing) d.fPing = d.fListen = fImagingRangeMetres;
  }
  return d;
}

// What a command depends on; a new command goes out when any of it changed.
struct COMMAND_STATE {
  BEAM beam;
  U32 u32Power, u32Cycles;
  float fPingDepth, fImagingRange;
  U8 au8Bandwidth[4];
  BOOLEAN bSimulate, bBurnIn, bClient;
  S32 s32View;
  U32 u32HighFrequency, u32LowFrequency, u32ImagingFrequency, u32Transducer, u32Sources;
};

bool bSameCommand(const COMMAND_STATE& a, const COMMAND_STATE& b) {
  auto near = [](float x, float y) { return x - y <= 0.05f && y - x <= 0.05f; };
  return a.beam == b.beam && a.u32Power == b.u32Power && a.u32Cycles == b.u32Cycles &&
         near(a.fPingDepth, b.fPingDepth) && near(a.fImagingRange, b.fImagingRange) &&
         memcmp(a.au8Bandwidth, b.au8Bandwidth, sizeof a.au8Bandwidth) == 0 && a.bSimulate == b.bSimulate &&
         a.bBurnIn == b.bBurnIn && a.bClient == b.bClient && a.s32View == b.s32View &&
         a.u32HighFrequency == b.u32HighFrequency && a.u32LowFrequency == b.u32LowFrequency &&
         a.u32ImagingFrequency == b.u32ImagingFrequency && a.u32Transducer == b.u32Transducer &&
         a.u32Sources == b.u32Sources;
}

// The state kept by each routine between calls.
struct ROUTINE_STATE {
  COMMAND_STATE last;
  BOOLEAN bSent;
  S8 s8BeamSequenceSave;
  S8 s8BeamSequenceCountDown;
};

TXPOWER eDownPower(float fPingDepth) {
  if (s_bBurnInMode) return static_cast<TXPOWER>(2);
  if (s_db_u32TransmitPower) return static_cast<TXPOWER>(s_db_u32TransmitPower);
  return H_XMITPOWER_eSelectTransmitPower(fPingDepth);
}

TXPOWER eImagingPower(void) {
  if (s_bBurnInMode) return static_cast<TXPOWER>(2);
  return static_cast<TXPOWER>(s_db_u32TransmitPower ? s_db_u32TransmitPower : 3);
}

U8 u8Cycles(U8 u8Kind, float fPingDepth) {
  if (s_db_u32TransmitCycles & 0xFF) return static_cast<U8>(s_db_u32TransmitCycles);
  return S_TXCYCLES_u8CalculateTxCycles(u8Kind, fPingDepth, 0.0f, s_db_TransducerSelect.load());
}

// The bandwidths of the beams as the routines use them: 0 becomes 1 for
// beam 1 and 2 for the others.
U8 u8Bandwidth(BEAM beam) {
  const U8 b = T_N_PING_u8FetchBandwidth(beam);
  return b ? b : (beam == 1 ? 1 : 2);
}

TX_BEAM sBeam(U8 u8Kind, float fPingDepth, TXPOWER power, U8 u8Bandwidth, float fListen, U32 u32Frequency) {
  TX_BEAM t{};
  t.u8TxCycles = u8Cycles(u8Kind, fPingDepth);
  t.TxPower = power;
  t.u8Bandwidth = u8Bandwidth;
  t.u16NumberOfSamples = u16SamplesForRange(fListen);
  t.u16FrequencykHz = static_cast<U16>(u32Frequency);
  return t;
}

// Writes the ping depths, sends the command now in the transfer block and
// remembers it.
void vSendCommand(ROUTINE_STATE* r, const COMMAND_STATE& now, const MULTI_TX* m, float fImagingRange) {
  H_DATABASE_bUpdateValueFloat(FCID("CSPD"), now.fPingDepth, P_NORMAL);
  H_DATABASE_bUpdateValueFloat(FCID("CSSD"), fImagingRange, P_NORMAL);
  r->s8BeamSequenceSave = static_cast<S8>(m->u8NumberOfSequences);
  H_COPROC_u32Transfer(gpu8NonCachedDataBlock, MULTI_TX_BYTES, SEND_TO_COPROC);
  r->last = now;
  r->bSent = TRUE;
  s_CurrentTransducer = static_cast<U8>(now.u32Transducer);
}

// The countdown over the sequences of the command: a new command only once
// the coprocessor ran through all of them.
void vCountDown(ROUTINE_STATE* r) {
  if (r->s8BeamSequenceCountDown < 1) r->s8BeamSequenceCountDown = r->s8BeamSequenceSave;
  r->s8BeamSequenceCountDown--;
}

COMMAND_STATE sCommandState(float fPingDepth, S32 s32View, float fImagingRange, U32 u32Sources) {
  COMMAND_STATE c{};
  c.beam = U_PING_beamGetBeamSelected();
  c.u32Power = s_db_u32TransmitPower;
  c.u32Cycles = s_db_u32TransmitCycles;
  c.fPingDepth = fPingDepth;
  c.fImagingRange = fImagingRange;
  for (U8 b = 0; b < 4; b++) c.au8Bandwidth[b] = u8Bandwidth(b);
  c.bSimulate = s_bSimulateCoprocessor.load();
  c.bBurnIn = s_bBurnInMode;
  c.bClient = s_u32ClientPingMask.load() ? TRUE : FALSE;
  c.s32View = s32View;
  c.u32HighFrequency = u32ReadU32(FCID("CSF2"), 200);
  c.u32LowFrequency = u32ReadU32(FCID("CSFL"), 83);
  c.u32Transducer = s_db_TransducerSelect.load();
  c.u32Sources = u32Sources;
  return c;
}

// Reads one answer: the echoed sequence and the start of its samples, or
// FALSE when the transfer failed or the answer is shorter than the samples
// its echoed sequence announces (the transfer block then holds nothing new).
BOOLEAN bReadAnswer(TX_SEQUENCE* pSequence, const U8** ppData) {
  U8* block = gpu8NonCachedDataBlock;
  if (!block) return FALSE;
  const U32 got = H_COPROC_u32Transfer(block, H_COPROC_DATA_BLOCK_BYTES, RECEIVE_FROM_COPROC);
  if (got > H_COPROC_DATA_BLOCK_BYTES) return FALSE;
  TX_SEQUENCE received;
  S_DEMULTIPLEX_bExtractTxSequence(block, &received, ppData);
  S_COPROC_vCopyAndConvertEndianTxSequence(&received, pSequence);
  return S_DEMULTIPLEX_bAnswerComplete(got, pSequence);
}

// Copies one channel's noise and samples into the descriptor.
void vFillSamples(PING_DESCRIPTOR* p, const U8* pData, U8 u8Channel, const TX_SEQUENCE* pSequence) {
  const U16 n = S_COPROC_u16NoiseSamples(pSequence);
  const U32 s = S_COPROC_u16Samples(pSequence);
  const U16 samples = static_cast<U16>(s < PING_MAX_SAMPLES ? s : PING_MAX_SAMPLES);
  p->u32NumberOfSamples = samples;
  if (s_bSimulateCoprocessor.load()) {
    // Nothing was transmitted: the simulation file gives the return (empty
    // without one).
    memset(p->pu8RawSonarData, 0, samples);
    S_SYNTHSIM_fSynthesizeReturn(p);
    p->u8NoiseLevel = 0;
    p->u8PeakNoiseLevel = 0;
    return;
  }
  const U16 noise = static_cast<U16>(n < NOISE_BUFFER_BYTES ? n : NOISE_BUFFER_BYTES);
  S_DEMULTIPLEX_vGetExtractRxData(pData, u8Channel, noise, 0, au8NoiseData, nullptr);
  S_DEMULTIPLEX_vGetExtractRxData(pData, u8Channel, n, samples, nullptr, p->pu8RawSonarData);
  U32 sum = 0;
  U8 peak = 0;
  for (U8 b : au8NoiseData) {
    sum += b;
    if (b > peak) peak = b;
  }
  p->u8NoiseLevel = static_cast<U8>(sum / NOISE_BUFFER_BYTES);
  p->u8PeakNoiseLevel = peak;
}

// The descriptor of one receive channel from the echoed sequence.
void vConvertSideScanTxSequenceToPingDescriptor(U8 u8ADCChannel, const TX_SEQUENCE* pTxSequence,
                                               PING_DESCRIPTOR* pPing) {
  static const U8 s_au8ChannelOutput[COPROC_CHANNELS] = {TXOUTPUT_DOWN, TXOUTPUT_SIDE_1, TXOUTPUT_SIDE_2};
  static const U8 s_au8ChannelDisable[COPROC_CHANNELS] = {RXDISABLE_CHANNEL_0, RXDISABLE_CHANNEL_1,
                                                          RXDISABLE_CHANNEL_2};
  U32 u32HighFrequency = 200;
  H_DATABASE_bFetchU32(FCID("CSF2"), &u32HighFrequency, nullptr, nullptr);
  pPing->Beam = BEAM_NONE;
  if (u8ADCChannel >= COPROC_CHANNELS || (pTxSequence->bRxEnable & s_au8ChannelDisable[u8ADCChannel])) return;
  const U8 output = s_au8ChannelOutput[u8ADCChannel];
  for (const TX_PULSE& pulse : pTxSequence->TxPulse) {
    const U16 f = S_COPROC_u16PulseFrequency(&pulse);
    if (f == 0 || !(pulse.u8TxOutput & output)) continue;
    if (u8ADCChannel == 0)
      pPing->Beam = f == u32HighFrequency ? 1 : (f == 400 ? BEAM_NONE : 0);
    else
      pPing->Beam = static_cast<BEAM>(u8ADCChannel + 1);
    if (pPing->Beam == BEAM_NONE) return;
    pPing->u32TransmitFrequencyHertz = static_cast<U32>(f) * 1000;
    pPing->u8TransmitCycles = pulse.u8TxCycles;
    pPing->u32SamplePeriodMicroSeconds = PING_SAMPLE_PERIOD_US;
    pPing->u8TransmitPower = 1;
    pPing->u8Transducer = static_cast<U8>(s_db_TransducerSelect.load());
    pPing->u32NumberOfSamples = S_COPROC_u16Samples(pTxSequence);
    return;
  }
}

// The rotating sonar played in simulation and point of sale: its position
// word for the descriptors, then a sector step.
S32 s_s32SimulatedPPIPosition = 0;
BOOLEAN s_bSimulatedPPIClockwise = TRUE;

U32 u32SimulatedPPIPositionInfo(void) {
  U32 w = (static_cast<U32>(static_cast<U16>(s_s32SimulatedPPIPosition)) << 16) | s_u16PPISectorStepFactor;
  w &= ~0x80u;
  if (s_bSimulatedPPIClockwise) w |= 0x80u;
  return w;
}

// A coprocessor whose answers fail: the task waits after each failed read,
// from 2 ms doubling up to 100 ms while the failures go on, so that a silent
// or broken coprocessor costs next to nothing; the first good answer ends
// the wait. The failure is logged when it starts and when it ends.
constexpr U32 FAIL_WAIT_FIRST_MS = 2;
constexpr U32 FAIL_WAIT_MAX_MS = 100;
U32 s_u32FailWaitMs = 0;  // 0: the answers are good
U32 s_u32FailedAnswers = 0;

void vAnswerFailed(void) {
  if (s_u32FailWaitMs == 0) {
    log_me("t_n_ping: the sonar coprocessor gives no answer: reading again at most every %u ms", FAIL_WAIT_MAX_MS);
    s_u32FailWaitMs = FAIL_WAIT_FIRST_MS;
  } else {
    s_u32FailWaitMs = std::min(2 * s_u32FailWaitMs, FAIL_WAIT_MAX_MS);
  }
  s_u32FailedAnswers++;
  L_CLOCK_Sleep(s_u32FailWaitMs);
}

void vAnswerGood(void) {
  if (s_u32FailWaitMs == 0) return;
  log_me("t_n_ping: the sonar coprocessor answers again after %u failed reads", s_u32FailedAnswers);
  s_u32FailWaitMs = 0;
  s_u32FailedAnswers = 0;
}

// One answer into u32Count descriptors (receive channels 0 .. u32Count-1),
// sent on to the router; the command was handled by the caller.
void vReadAndRoute(PING_DESCRIPTOR* const* ap, U32 u32Count, BOOLEAN bImaging) {
  const U32 stamp = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  for (U32 i = 0; i < u32Count; i++) {
    U_PING_vFillCurrentLocation(ap[i]);
    ap[i]->u32TimeStampMilliSeconds = stamp;
  }
  TX_SEQUENCE sequence;
  const U8* data = nullptr;
  if (!bReadAnswer(&sequence, &data)) {
    for (U32 i = 0; i < u32Count; i++) U_PING_vReturnDescriptor(ap[i]);
    vAnswerFailed();
    return;
  }
  vAnswerGood();
  const BOOLEAN bSimulation = bSimulationState(U_PING_eGetSystemState());
  for (U32 i = 0; i < u32Count; i++) {
    vConvertSideScanTxSequenceToPingDescriptor(static_cast<U8>(i), &sequence, ap[i]);
    if (ap[i]->Beam == BEAM_NONE) {
      U_PING_vReturnDescriptor(ap[i]);
      continue;
    }
    if (bImaging && s_bSimulateCoprocessor.load() && opt_sleeper > 0) usleep(static_cast<useconds_t>(opt_sleeper));
    vFillSamples(ap[i], data, static_cast<U8>(i), &sequence);
    if (bImaging && bSimulation) ap[i]->u32PPIPositionInfo = u32SimulatedPPIPositionInfo();
    X_pingDataDirector(U_PING_u32SourceOfBeam(ap[i]->Beam), FALSE, NETWORK_SONAR_PROCESS, ap[i]);
  }
  if (bImaging && bSimulation)
    s_s32SimulatedPPIPosition = H_PPI_MOTOR_s32Step(s_u16PPISectorStepFactor, &s_bSimulatedPPIClockwise);
}

void vPrepareDescriptors(PING_DESCRIPTOR* const* ap, U32 u32Count) {
  for (U32 i = 0; i < u32Count; i++) {
    ap[i]->u32PingIndex = 0;
    ap[i]->bReversePing = FALSE;
  }
}

ROUTINE_STATE s_AltDown{};
ROUTINE_STATE s_SideScan{};

void vPerformAltDownPing(void) {
  const S32 view = static_cast<S32>(u32ReadU32(FCID("CVEW")));
  const float fRange = fImagingRange();
  PING_DESCRIPTOR* p = U_PING_pGetDescriptorWait();
  if (!((s_u32LocalPingMask | s_u32ClientPingMask) & 1)) {
    U_PING_vReturnDescriptor(p);
    L_CLOCK_Sleep(100);
    return;
  }
  vPrepareDescriptors(&p, 1);
  const PING_DEPTHS d = sDepthsForCall(view, FALSE, fRange);
  ROUTINE_STATE* r = &s_AltDown;
  if (r->s8BeamSequenceCountDown == 0 && gpu8NonCachedDataBlock) {
    const COMMAND_STATE now = sCommandState(d.fPing, view, fRange, 0);
    if (!r->bSent || !bSameCommand(now, r->last)) {
      MULTI_TX* m = reinterpret_cast<MULTI_TX*>(gpu8NonCachedDataBlock);
      memset(m, 0, sizeof *m);
      const TXPOWER power = eDownPower(d.fPing);
      const TX_BEAM hf = sBeam(1, d.fPing, power, now.au8Bandwidth[1],
                               bDualBeamWanted(d.fPing, view) ? std::min(d.fListen, HIGH_FREQUENCY_LISTEN_LIMIT)
                                                              : d.fListen,
                               now.u32HighFrequency);
      if (bDualBeamWanted(d.fPing, view)) {
        const TX_BEAM lf = sBeam(0, d.fPing, power, now.au8Bandwidth[0], d.fListen, now.u32LowFrequency);
        S_COPROC_vBuildTxSequence200kHzAltLFAltShortTransmit(m, &lf, &hf, now.bSimulate, FALSE);
      } else {
        S_COPROC_vBuildTxSequenceForSingleDownAltShortTransmit(m, hf.u8TxCycles, hf.TxPower, hf.u8Bandwidth,
                                                               hf.u16NumberOfSamples, hf.u16FrequencykHz, 0,
                                                               now.bSimulate, FALSE);
      }
      vSendCommand(r, now, m, fRange);
    }
  }
  vCountDown(r);
  vReadAndRoute(&p, 1, FALSE);
}

void vPerformSideScanPing(void) {
  const S32 view = static_cast<S32>(u32ReadU32(FCID("CVEW")));
  const float fRange = fImagingRange();
  PING_DESCRIPTOR* ap[3] = {};
  for (PING_DESCRIPTOR*& p : ap) p = U_PING_pGetDescriptorWait();
  const U32 sources = s_u32ClientPingMask.load() | s_u32LocalPingMask.load();
  if (!(sources & 0x7)) {
    for (PING_DESCRIPTOR* p : ap) U_PING_vReturnDescriptor(p);
    L_CLOCK_Sleep(100);
    return;
  }
  vPrepareDescriptors(ap, 3);
  const BOOLEAN bImagingWanted = (sources & 0x6) ? TRUE : FALSE;
  const PING_DEPTHS d = sDepthsForCall(view, bImagingWanted, fRange);
  ROUTINE_STATE* r = &s_SideScan;
  if (r->s8BeamSequenceCountDown == 0 && gpu8NonCachedDataBlock) {
    COMMAND_STATE now = sCommandState(d.fPing, view, fRange, sources & 0x7);
    now.u32ImagingFrequency = u16ImagingFrequency();
    const BOOLEAN bFlags = s_bPingMaskChanged || s_bSwitchToLocalPing;
    const BOOLEAN b2D = (sources & 1) ? TRUE : FALSE;
    if ((b2D || bImagingWanted) && (!r->bSent || bFlags || !bSameCommand(now, r->last))) {
      MULTI_TX* m = reinterpret_cast<MULTI_TX*>(gpu8NonCachedDataBlock);
      memset(m, 0, sizeof *m);
      const BOOLEAN bDual = bDualBeamWanted(d.fPing, view);
      const TXPOWER power = eDownPower(d.fPing);
      const TX_BEAM hf = sBeam(1, d.fPing, power, now.au8Bandwidth[1],
                               bDual ? std::min(d.fListen, HIGH_FREQUENCY_LISTEN_LIMIT) : d.fListen,
                               now.u32HighFrequency);
      const TX_BEAM lf = sBeam(0, d.fPing, power, now.au8Bandwidth[0], d.fListen, now.u32LowFrequency);
      const TX_BEAM im = sBeam(2, d.fPing, eImagingPower(), now.au8Bandwidth[3], fRange, now.u32ImagingFrequency);
      if (!b2D)
        S_COPROC_vBuildSingleBeamSSPing455kHzLR(m, im.u8TxCycles, im.TxPower, im.u8Bandwidth, im.u16NumberOfSamples,
                                                im.u16FrequencykHz, 3, now.bSimulate);
      else if (bDual && bImagingWanted)
        S_COPROC_vBuildTxSequence200kHzAltLFParHighFrequencyAltShortTx(m, &lf, &hf, &im, now.bSimulate, FALSE);
      else if (bDual)
        S_COPROC_vBuildTxSequence200kHzAltLFAltShortTx(m, &lf, &hf, now.bSimulate, FALSE);
      else if (bImagingWanted)
        S_COPROC_vBuildTxSequence200kHzParHighFrequencyAltShortTransmit(m, &hf, &im, now.bSimulate, FALSE);
      else
        S_COPROC_vBuildTxSequence200kHzAltShortTransmit(m, hf.u8TxCycles, hf.TxPower, hf.u8Bandwidth,
                                                        hf.u16NumberOfSamples, hf.u16FrequencykHz, now.bSimulate,
                                                        FALSE);
      vSendCommand(r, now, m, fRange);
      s_bSwitchToLocalPing = FALSE;
      s_bPingMaskChanged = FALSE;
      s_bNewFKRange = FALSE;
    }
  }
  vCountDown(r);
  vReadAndRoute(ap, 3, TRUE);
}

// The views of the rotating sonar are not drawn yet: no view sweeps.
BOOLEAN bSweepingViewShown(void) { return FALSE; }

BOOLEAN bSweeping(void) {
  return s_u32MSSState.load() == MSS_DEPLOYED && (s_u32SweepMode == 1 || s_u32SweepMode == 3);
}

void vPingDownLookingWhileSweeping(void) {
  if (bSweepingViewShown()) L_CLOCK_Sleep(125);
  vPerformAltDownPing();
  s_bSwitchToLocalPing = TRUE;
}

// Down-looking or imaging for a transducer with imaging beams.
void vPingImagingTransducer(BOOLEAN bSimulation) {
  U32 yst3 = 0;
  H_DATABASE_bFetchU32(FCID("YST3"), &yst3, nullptr, nullptr);
  // Down-looking when the imaging source is the rotating unit and no imaging
  // view was the last one visited; no imaging view exists yet.
  const BOOLEAN bDownForRotatingUnit = yst3 == 16;
  if (bSimulation || (s_u32ClientPingMask.load() & 0x6)) {
    vPerformSideScanPing();
  } else if (bSweeping()) {
    if (bSweepingViewShown() || bDownForRotatingUnit) {
      vPingDownLookingWhileSweeping();
    } else {
      vPerformSideScanPing();
      s_bSwitchToLocalPing = TRUE;
    }
  } else if (bDownForRotatingUnit) {
    vPerformAltDownPing();
  } else {
    vPerformSideScanPing();
  }
}

void vPingForTransducer(BOOLEAN bSimulation) {
  switch (s_db_TransducerSelect.load()) {
    case 2:
    case 5:
    case 9:
    case 10:
      vPingImagingTransducer(bSimulation);
      break;
    case 1:
    case 4:
    case 11:
      if (!bSimulation && bSweeping())
        vPingDownLookingWhileSweeping();
      else
        vPerformAltDownPing();
      break;
    case 16:
      if (bSimulation) vPerformSideScanPing();
      break;
    default:
      vPerformNullPing();
      break;
  }
}

// What the free descriptors were last used for, logged when it changes.
enum PING_ACTIVITY { ACTIVITY_NONE, ACTIVITY_PINGING, ACTIVITY_NULL };
PING_ACTIVITY s_eActivity = ACTIVITY_NONE;
U32 s_u32ActivityTransducer = 0;
BOOLEAN s_bActivitySimulated = FALSE;

void vLogActivity(PING_ACTIVITY eActivity) {
  const U32 t = s_db_TransducerSelect.load();
  const BOOLEAN bSimulated = s_bSimulateCoprocessor.load();
  if (eActivity == s_eActivity &&
      (eActivity != ACTIVITY_PINGING || (t == s_u32ActivityTransducer && bSimulated == s_bActivitySimulated)))
    return;
  s_eActivity = eActivity;
  s_u32ActivityTransducer = t;
  s_bActivitySimulated = bSimulated;
  if (eActivity == ACTIVITY_PINGING)
    log_me("t_n_ping: pinging transducer %u%s", t, bSimulated ? " without transmitting" : "");
  else
    log_me("t_n_ping: not pinging, %u of %u descriptors free", U_PING_u32FreeDescriptors(), PING_POOL_SIZE);
}

// A descriptor is free: ping, or run a null cycle.
void vFreeDescriptor(void) {
  if (!s_bSystemRun) return;  // the start-up's message wakes the loop again
  const S32 state = U_PING_eGetSystemState();
  const BOOLEAN bSimulation = bSimulationState(state);
  const BOOLEAN bDetected = bTransducerDetected();
  if (s_bSystemPinging && s_bSonarEnabled && (s_u32LocalPingMask | s_u32ClientPingMask) &&
      ((bDetected && state == STATE_NORMAL_RUN) || bSimulation)) {
    vLogActivity(ACTIVITY_PINGING);
    vPingForTransducer(bSimulation);
  } else if (state == STATE_STARTUP && !bDetected) {
    log_me("DO NOT Call vPerformNullPing, DMA channel not ready");
  } else {
    vLogActivity(ACTIVITY_NULL);
    vPerformNullPing();
  }
}

// While a recording is written, at most "SRPS" (1 to 10) cycles a second.
void vRateCap(void) {
  if (s_bRecordingActive && s_u32MaxPingsPerSecond >= 1 && s_u32MaxPingsPerSecond <= 10) {
    const U32 period = 1000 / s_u32MaxPingsPerSecond;
    const U32 elapsed = H_TICK_u32ReadFreeRunningTimerInMilliSeconds() - s_TimeStampOfLastPing;
    if (elapsed < period) L_CLOCK_Sleep(period - elapsed);
  }
  s_TimeStampOfLastPing = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
}

// How the coprocessor runs this pass.
void vDecideCoprocessor(void) {
  L_MUTEX_Hold hold(RES_SONAR_SHARE);
  const S32 state = U_PING_eGetSystemState();
  if (bSimulationState(state)) {
    s_bSimulateCoprocessor = TRUE;
    s_bZeroAllPingDataBeforeSending = FALSE;
    if (s_bLastIsenWritten != TRUE) {
      H_DATABASE_bUpdateValueBoolean(FCID("ISEN"), TRUE, P_NORMAL);
      s_bLastIsenWritten = TRUE;
    }
  } else if (s_bSonarEnabled && (U_PING_eGetNetworkClientState(SONAR_SOURCE_2D) == NETWORK_CLIENT_STATE_LOCAL ||
                                 U_PING_eGetNetworkClientState(SONAR_SOURCE_PB) == NETWORK_CLIENT_STATE_LOCAL ||
                                 U_PING_eGetNetworkClientState(SONAR_SOURCE_FK) == NETWORK_CLIENT_STATE_LOCAL)) {
    s_bSimulateCoprocessor = FALSE;
    s_bZeroAllPingDataBeforeSending = FALSE;
  } else {
    s_bSimulateCoprocessor = TRUE;
    s_bZeroAllPingDataBeforeSending = TRUE;
  }
  H_COPROC_vSimulate(s_bSimulateCoprocessor);
}

// ---- Settings reactions ------------------------------------------------------------------

// Under RES_SONAR_SHARE.
void vHandleTransducerChange(U32 u32NewTransducer) {
  U32 id = 0;
  U32 sources = 0;
  if (bTransducerDetected()) {
    id = u32NewTransducer;
    sources = S_TRANSDUCER_u32GetSonarSources(id > 254 ? 255 : static_cast<U8>(id));
  }
  s_db_TransducerSelect = id;
  S32 state = 0;
  while (!H_DATABASE_bFetchS32(FCID("CCST"), &state, nullptr, nullptr)) L_CLOCK_Sleep(1);
  const BOOLEAN bSimulation = bSimulationState(state);
  if (bSimulation) {
    const U32 simSources = S_TRANSDUCER_u32GetSonarSources(id ? static_cast<U8>(id > 254 ? 255 : id) : 10);
    for (U32 n = 0; n < 3; n++)
      H_DATABASE_bUpdateValueU32(s_aSourceTransducerItem[n], (simSources & (1u << n)) ? id : 0, P_NORMAL);
  } else {
    const BOOLEAN bDetected = bTransducerDetected();
    for (U16 n = 0; n < 3; n++)
      if (U_PING_eGetNetworkClientState(n) == NETWORK_CLIENT_STATE_LOCAL)
        H_DATABASE_bUpdateValueU32(s_aSourceTransducerItem[n], ((sources & (1u << n)) && bDetected) ? id : 0,
                                   P_NORMAL);
    if (U_PING_eGetNetworkClientState(SONAR_SOURCE_360) == NETWORK_CLIENT_STATE_LOCAL)
      H_DATABASE_bUpdateValueU32(s_aSourceTransducerItem[SONAR_SOURCE_360], id, P_NORMAL);

    U32 available = sources;
    const U32 network = s_u32NetworkPingMask.load();
    if (network) {
      if (network & 1) available &= ~1u;
      if (network & 6) available &= ~6u;
    }
    available &= ~8u;
    U32 own = 0;
    if (bOwnAddress(&own))
      for (U32 n = 0; n < 3; n++)
        if (s_au32SonarSourceMAC[n] != own) available &= ~(1u << n);
    vWriteLocalPingMask((s_u32LocalPingMask.load() & ~0xFu) | (available & 0xFu));
  }

  U32 beam = 0;
  U32 frequencyItem = 0;
  BOOLEAN bBeamValid = FALSE, bFrequencyValid = FALSE;
  if (H_DATABASE_bFetchU32(FCID("SSSV"), &beam, &bBeamValid, nullptr) && bBeamValid &&
      H_DATABASE_bFetchU32(FCID("SSSF"), &frequencyItem, &bFrequencyValid, nullptr) && bFrequencyValid) {
    const U32 oldBeam = beam;
    const U32 oldFrequency = frequencyItem;
    if (T_N_PING_bCorrectForTransducer(id, &beam, &frequencyItem)) {
      if (beam != oldBeam) H_DATABASE_bUpdateValueU32(FCID("SSSV"), beam, P_NORMAL);
      if (frequencyItem != oldFrequency) H_DATABASE_bUpdateValueU32(FCID("SSSF"), frequencyItem, P_NORMAL);
    }
  }
}

// "SSEN": sonar off keeps the local ping mask aside and writes 0; on again
// puts it back.
void vHandleSonarEnable(BOOLEAN bEnabled) {
  BOOLEAN bNullCycle = FALSE;
  {
    L_MUTEX_Hold hold(RES_SONAR_SHARE);
    const BOOLEAN bWas = s_bSonarEnabled.load();
    s_bSonarEnabled = bEnabled;
    const S32 state = U_PING_eGetSystemState();
    if (state == 0) return;
    if (bWas && !bEnabled) {
      s_u32SavedLocalPingMask = s_u32LocalPingMask.load();
      vWriteLocalPingMask(0);
    } else if (!bWas && bEnabled) {
      if (s_u32SavedLocalPingMask != ALL_ONES && !bSimulationState(state))
        vWriteLocalPingMask(s_u32SavedLocalPingMask);
      bNullCycle = TRUE;
    }
    T_N_PING_vSetSonarViewEnable();
  }
  if (bNullCycle) {
    vPerformNullPing();
    // Sonar on: the next cycle may ping, at once.
    s_u64NullCycleDue = 0;
    if (U_PING_u32FreeDescriptors()) L_SEMA_Signal(SEMA_PING_QNE);
  }
}

// A free descriptor wakes the task's loop. While the start-up runs without
// a transducer the loop hands nothing back, so no put signals it any more:
// each change of state wakes it again to look.
void vWakeForFreeDescriptors(void) {
  if (U_PING_u32FreeDescriptors()) L_SEMA_Signal(SEMA_PING_QNE);
}

void vHandleStateChange(S32 s32State) {
  vWakeForFreeDescriptors();
  {
    L_MUTEX_Hold hold(RES_SONAR_SHARE);
    const BOOLEAN bEntering = bSimulationState(s32State) && !bSimulationState(U_PING_eGetSystemState());
    vUpdateSystemState(s32State);
    s_bSystemPinging = bShouldSystemPing();
    s_bBurnInMode = s32State == STATE_BURN_IN;
    if (!bEntering) return;
    const U8 t = u8SelectedTransducer();
    s_db_TransducerSelect = t == 255 ? 0 : t;
    H_DATABASE_bUpdateValueU32(FCID("ITXD"), 1, P_NORMAL);
  }
  T_N_PING_vSwitchToLocalSonar(SONAR_SOURCE_2D);
  T_N_PING_vSwitchToLocalSonar(SONAR_SOURCE_FK);
  // The simulator stands in for the rotating 360 unit as well: its imaging
  // pings turn with the local motor model, so the 360 source is this unit's
  // and the simulated pod is deployed.
  vWriteLocalPingMask(s_u32LocalPingMask.load() | (1u << SONAR_SOURCE_360));
  H_DATABASE_bUpdateEverythingU32(FCID("YMSS"), 2, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
}

void vHandlePlaybackMode(U32 u32Mode) {
  s_bPlaybackEnded = FALSE;
  if (u32Mode == s_u32PlaybackMode.load()) return;
  log_me("t_n_ping: playback mode %u", static_cast<unsigned>(u32Mode));
  // The direction as the processing task sees it: the modes without one
  // (the beginning, pause, the end) keep the current direction. Only a turn
  // makes the processing task ask the reader to seek, and the reader waits
  // for that seek: the flag is up before the processing task hears of the
  // mode, so that a seek request never arrives before it.
  const BOOLEAN bReverse = T_N_HISTORY_bReverseScrollForMode(u32Mode, s_bReverseScroll.load());
  if (bReverse != s_bReverseScroll.load()) {
    s_bReverseScroll = bReverse;
    if (u32Mode != PLAYBACK_MODE_END_FILL) s_bNeedSeekPing = TRUE;
  }
  auto* msg = static_cast<MSG_NEW_PLAYBACK_STATE*>(H_MEMORY_pvMalloc(sizeof(MSG_NEW_PLAYBACK_STATE)));
  memset(msg, 0, sizeof *msg);
  msg->Header.Cmd = CMD_ID_NEW_PLAYBACK_STATE;
  msg->u32PlaybackMode = u32Mode;
  L_MBOX_Send(M_PROCESS, msg, PING_MESSAGE_PRIORITY, 0);
  s_u32PlaybackMode = u32Mode;
  s_bSystemPinging = bShouldSystemPing();
}

void vDeepWaterIfSaltDeep(BOOLEAN bCondition) {
  if (s_u32WaterType == WATER_SALT_DEEP && bCondition) {
    U_PING_vSetDeepWaterMode(TRUE);
    U_PING_vSetDepthKnownCnt(0);
  }
}

void vHandleNewData(const MESSAGE_NEW_DATA* m);

// A control ("Y...") and the setting it stands for are kept equal on the unit
// that owns the source: a change of either is written into the other (not
// told back to this task) and reacted to here. A source this unit takes from
// another unit is that unit's: its controls go there instead.
void vKeepTwinEqual(const MESSAGE_NEW_DATA* m) {
  for (const TranslateRow& row : s_fcidTranslateTable) {
    if (m->FourCharId != row.control && m->FourCharId != row.setting) continue;
    const U32 own = s_u32LocalPingMask.load() | (~s_u32NetworkPingMask.load() & 0xF);
    if (!(row.sources & own)) return;
    const FOURCHARID twin = m->FourCharId == row.control ? row.setting : row.control;
    DB_DATA_TYPE now{};
    if (!H_DATABASE_bFetch(twin, &now, nullptr, nullptr) || now.u32Val == m->dbValue.u32Val) return;
    if (H_DATABASE_bUpdateValueU32Except(twin, m->dbValue.u32Val, P_NORMAL, M_PING)) return;
    MESSAGE_NEW_DATA twinData = *m;
    twinData.FourCharId = twin;
    vHandleNewData(&twinData);
    return;
  }
}

// The beam choices "SSSV" can hold: low frequency, 200 kHz, 455 kHz, both
// down beams, none yet.
BOOLEAN bKnownBeamSelect(U32 v) { return (v <= 2 || v == 4 || v == 255) ? TRUE : FALSE; }

void vHandleNewData(const MESSAGE_NEW_DATA* m) {
  if (!s_bHandleNewData || !m->bValid) return;
  const U32 v = m->dbValue.u32Val;
  const float f = m->dbValue.fVal;
  switch (m->FourCharId) {
    case FCID("CPSP"): vHandlePlaybackMode(v); break;
    case FCID("YJIG"): s_bJiggingModeOn = v ? TRUE : FALSE; break;
    case FCID("YSLD"):
      // The lower range is the display's: it never bounds the ping, or a
      // shallow range by hand loses the bottom and the depth with it.
      s_bAutoDepthRange = T_N_PING_bAutoDepthRange(f, s_unitsDepth);
      break;
    case FCID("YMSD"):
      H_DATABASE_bUpdateValue(FCID("SMDD"), m->dbValue, P_NORMAL);
      L_SEMA_Signal(SEMA_NVRAM_UPDATE);
      break;
    case FCID("CSRE"):
      if (v && !s_bRecordingActive) s_TimeStampOfLastPing = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
      s_bRecordingActive = v ? TRUE : FALSE;
      break;
    case FCID("SSMD"):
      s_db_MaximumDepthToPing = f < static_cast<float>(dConvertToInternal(2.0, D_DEPTH, U_FEET)) ? 0.0f : f;
      break;
    case FCID("SSTC"): s_db_u32TransmitCycles = v; break;
    case FCID("SSTP"): s_db_u32TransmitPower = v; break;
    case FCID("SLFD"): s_u32LowFrequencyDelayMs = v; break;
    case FCID("YSWA"):
      s_u32WaterType = v;
      vDeepWaterIfSaltDeep(TRUE);
      break;
    case FCID("ELPM"):
      s_u32LocalPingMask = v;
      s_bPingMaskChanged = TRUE;
      break;
    case FCID("ECPM"):
      s_u32ClientPingMask = v;
      s_bPingMaskChanged = TRUE;
      break;
    case FCID("ENPM"): s_u32NetworkPingMask = v; break;
    case FCID("SUDP"): s_unitsDepth = v; break;
    case FCID("STVG"): s_bSelectTvgView = v ? TRUE : FALSE; break;
    case FCID("SRPS"): s_u32MaxPingsPerSecond = v; break;
    case FCID("YSPL"): s_u32SweepMode = v; break;
    case FCID("SSEN"): vHandleSonarEnable(v ? TRUE : FALSE); break;
    case FCID("MSSS"):
    case FCID("YMSS"):
      s_u32MSSState = v;
      U_PING_vSetMSSDeployState(v == MSS_DEPLOYED ? TRUE : FALSE);
      break;
    case FCID("SSPS"):
    case FCID("YSPS"): s_u16PPISectorStepFactor = static_cast<U16>(v); break;
    case FCID("SSSR"):
      s_bNewFKRange = TRUE;
      s_db_SideBeamRange = f;
      break;
    case FCID("SSES"):
      log_me("t_n_ping: transducer elements %u, transducer %s", v, bTransducerDetected() ? "detected" : "not detected");
      break;
    case FCID("YBMT"):
      if (v != 255) s_bPodIsBowMounted = v ? TRUE : FALSE;
      break;
    case FCID("SSSV"): {
      if (!bKnownBeamSelect(v)) {
        log_me("t_n_ping: beam selection %u unknown, ignored", v);
        return;
      }
      L_MUTEX_Hold hold(RES_SONAR_SHARE);
      U_PING_vSetBeamSelected(static_cast<BEAM>(v));
      vDeepWaterIfSaltDeep(v == 0 || v == 4);
      break;
    }
    case FCID("CVEW"):
      U_PING_vSetCurrentView(static_cast<S32>(v));
      vDeepWaterIfSaltDeep(static_cast<S32>(v) == DUAL_BEAM_VIEW && U_PING_beamGetBeamSelected() == 1);
      break;
    case FCID("CCST"): vHandleStateChange(static_cast<S32>(v)); break;
    case FCID("SSTS"): {
      // The local sources a start asked for before the transducer was
      // named, unless a network source was taken for them meanwhile.
      // Taken only once a transducer is named: a write of "none" keeps them.
      const U32 waiting = (v <= 254 && bTransducerDetected()) ? s_u32LocalSwitchWaitsForTransducer.exchange(0) : 0;
      if (waiting) {
        for (U16 n = 0; n < NUM_SONAR_SOURCES; n++) {
          const NETWORK_CLIENT_STATE e = U_PING_eGetNetworkClientState(n);
          if ((waiting & (1u << n)) && e != NETWORK_CLIENT_STATE_CONNECTED && e != NETWORK_CLIENT_STATE_REGISTER)
            T_N_PING_vSwitchToLocalSonar(n);
        }
        // The sonar views were judged without these sources when the state
        // came: judged again now that they are this unit's.
        if (U_PING_eGetSystemState() != 0) T_N_PING_vSetSonarViewEnable();
      }
      {
        L_MUTEX_Hold hold(RES_SONAR_SHARE);
        vHandleTransducerChange(v);
      }
      T_N_PING_vSendTransducerChange(v);
      break;
    }
    default:
      break;  // heartbeats and controls: the network sonar's
  }
  vKeepTwinEqual(m);
}

void vRunSystem(void) {
  S32 state = 0;
  H_DATABASE_bFetchS32(FCID("CCST"), &state, nullptr, nullptr);
  // The state as a change: a start-up that chose the simulator before this
  // task ran enters it here, local sources and all, as one chosen later
  // would (its "CCST" message then finds the state already taken).
  s_bSystemRun = TRUE;
  vHandleStateChange(state);
  if (s_bSystemPinging) {
    H_COPROC_vInitialize();
    if (U8* block = gpu8NonCachedDataBlock) {
      memset(block, 0, MULTI_TX_BYTES);
      H_COPROC_u32Transfer(block, H_COPROC_DATA_BLOCK_BYTES, RECEIVE_FROM_COPROC);
    }
    s_AltDown = ROUTINE_STATE{};
    s_SideScan = ROUTINE_STATE{};
  }
  H_DATABASE_bRegisterForDataWithConditions(FCID("CCST"), M_PING, TRUE, FALSE, FALSE);
  U32 v = 0;
  if (H_DATABASE_bFetchU32(FCID("CPSP"), &v, nullptr, nullptr)) s_u32PlaybackMode = v;
  H_DATABASE_bRegisterForDataWithConditions(FCID("CPSP"), M_PING, TRUE, FALSE, FALSE);
  if (H_DATABASE_bFetchU32(FCID("CSRE"), &v, nullptr, nullptr)) s_bRecordingActive = v ? TRUE : FALSE;
  H_DATABASE_bRegisterForDataWithConditions(FCID("CSRE"), M_PING, TRUE, FALSE, FALSE);
}

void vDropAllClients(void) { T_N_PING_vDropAllClients(); }

}  // namespace

// ---- Settings ------------------------------------------------------------------------------

void T_N_PING_vRegisterDatabaseItems(BOOLEAN bForceFactoryDefaults) {
  const U32 p = bForceFactoryDefaults ? P_NORMAL : P_DEFAULT_SETTING;
  const U32 never = DB_TIMEOUT_NEVER;
  H_DATABASE_bUpdateEverythingU32(FCID("CSFL"), 83, p, D_UNSIGNED32, nullptr, never);
  H_DATABASE_bUpdateEverythingU32(FCID("CSF2"), 200, p, D_UNSIGNED32, nullptr, never);
  for (FOURCHARID id : {FCID("SSW1"), FCID("SSW2"), FCID("SSW3")})
    H_DATABASE_bUpdateEverythingU32(id, 0, p, D_UNSIGNED32, nullptr, never);
  H_DATABASE_bUpdateEverythingBoolean(FCID("SSEN"), TRUE, p, D_UNKNOWN, nullptr, never);
  H_DATABASE_bUpdateEverythingBoolean(FCID("ISEN"), TRUE, p, D_UNKNOWN, nullptr, never);
  H_DATABASE_bUpdateEverythingFloat(FCID("SSMD"), 0.0f, p, D_DEPTH, nullptr, never);
  H_DATABASE_bUpdateEverythingFloat(FCID("YSMD"), 0.0f, p, D_DEPTH, nullptr, never);
  H_DATABASE_bUpdateEverythingU32(FCID("SSTC"), 0, p, D_UNSIGNED32, nullptr, never);
  H_DATABASE_bUpdateEverythingU32(FCID("SSTP"), 0, p, D_UNSIGNED32, nullptr, never);
  // The model's depth unit, as the sonar views default theirs: a default of
  // feet on an international unit was copied to "YUDP" before the views
  // wrote metres, and which of the two the unit came up in depended on the
  // order in which the tasks met each other's changes.
  H_DATABASE_bUpdateEverythingU32(FCID("SUDP"), MODEL_u32DefaultDepthUnit(), P_UNOWNED, D_UNITS, nullptr, never);
  H_DATABASE_bUpdateEverythingFloat(FCID("SSSR"), 10.0f, P_DEFAULT_SETTING, D_DEPTH, FK_Range, never);
  H_DATABASE_bUpdateEverythingFloat(FCID("SASR"), 10.0f, P_DEFAULT_SETTING, D_DEPTH, Range_360, never);
  H_DATABASE_bUpdateEverythingU32(FCID_SSF3, 262, p, D_UNSIGNED32, nullptr, never);
  H_DATABASE_bUpdateEverythingU32(FCID_SSF4, 462, p, D_UNSIGNED32, nullptr, never);
  H_DATABASE_bUpdateEverythingU32(FCID_SSF5, 812, p, D_UNSIGNED32, nullptr, never);
  H_DATABASE_bUpdateEverythingU32(FCID("SSSF"), FCID_SSF4, p, D_FCID, nullptr, never);
  H_DATABASE_bUpdateEverythingFloat(FCID("CSPD"), 0.0f, P_NORMAL, D_DEPTH, Ping_Depth, never);
  H_DATABASE_bUpdateEverythingFloat(FCID("CSSD"), 0.0f, P_NORMAL, D_DEPTH, Ping_Depth_Side, never);
  H_DATABASE_bUpdateEverythingFloat(FCID("CFKR"), 0.0f, P_NORMAL, D_DEPTH, nullptr, never);
  U32 rate = 0;
  if (H_DATABASE_bFetchU32(FCID("SRPS"), &rate, nullptr, nullptr))
    s_u32MaxPingsPerSecond = rate;
  else
    H_DATABASE_bUpdateEverythingU32(FCID("SRPS"), 11, P_NORMAL, D_UNSIGNED32, nullptr, never);
  H_DATABASE_bUpdateEverythingU32(FCID("SSPS"), 4, P_NORMAL, D_UNSIGNED32, nullptr, never);
  H_DATABASE_bUpdateEverythingU32(FCID("SSPA"), 360, P_NORMAL, D_UNSIGNED32, nullptr, never);
  H_DATABASE_bUpdateEverythingS32(FCID("YMSO"), 0, p, D_SIGNED32, nullptr, never);
  H_DATABASE_bUpdateEverythingU32(FCID("SLFD"), 0, P_NORMAL, D_UNSIGNED32, nullptr, never);
  s_u32PlaybackMode = PLAYBACK_MODE_STOP;

  for (const TranslateRow& row : s_fcidTranslateTable) {
    H_DATABASE_bRegisterForDataWithConditions(row.control, M_PING, TRUE, FALSE, FALSE);
    H_DATABASE_bRegisterForDataWithConditions(row.setting, M_PING, TRUE, FALSE, FALSE);
  }
  for (FOURCHARID id : {FCID("SSCL"), FCID("SSSF"), FCID("CVEW"), FCID("SSEN"), FCID("SSMD"), FCID("SSSV"),
                        FCID("SSTC"), FCID("SSTP"), FCID("SUDP"), FCID("SSTS"), FCID("SSES"), FCID("SSSR"),
                        FCID("SASR"), FCID("SJIG"), FCID("YJIG"), FCID("SRPS"), FCID("STVG"), FCID("CCST"),
                        FCID("YSPS"), FCID("MSSS"), FCID("YSPL"), FCID("YBMT"), FCID("ECPM"), FCID("ENPM"),
                        FCID("ELPM"), FCID("YSWA"), FCID("YSLD"), FCID("SLFD")})
    H_DATABASE_bRegisterForDataWithConditions(id, M_PING, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FCID("YHBT"), M_PING, TRUE, FALSE, TRUE);

  {
    L_MUTEX_Hold hold(RES_SONAR_SHARE);
    U32 unit = 0;
    T_N_PING_vUpdateSonarSource(bFetchValidU32(FCID("SN2D"), &unit) ? unit : ALL_ONES, SONAR_SOURCE_2D);
    if (bFetchValidU32(FCID("SNFK"), &unit) && (unit & NO_UNIT) != NO_UNIT) {
      T_N_PING_vUpdateSonarSource(unit, SONAR_SOURCE_FK);
    } else {
      T_N_PING_vUpdateSonarSource(bFetchValidU32(FCID("SNPB"), &unit) ? unit : ALL_ONES, SONAR_SOURCE_PB);
      T_N_PING_vUpdateSonarSource(ALL_ONES, SONAR_SOURCE_FK);
    }
    T_N_PING_vUpdateSonarSource(bFetchValidU32(FCID("S360"), &unit) ? unit : ALL_ONES, SONAR_SOURCE_360);
    if (bTransducerDetected()) {
      T_N_PING_vSwitchToLocalSonar(SONAR_SOURCE_2D);
      T_N_PING_vSwitchToLocalSonar(SONAR_SOURCE_FK);
    }
  }
  H_DATABASE_vSendMailboxAllRegisteredItems(M_PING);
}

U32 T_N_PING_u32GetSourcesSelectedByLocal(void) { return s_u32NetworkPingMask | s_u32LocalPingMask; }

U32 T_N_PING_u32GetSourcesToPingOnLocalTx(void) { return s_u32ClientPingMask | s_u32LocalPingMask; }

void T_N_PING_vSetPingBitMask(U32 u32Element2D, U32 u32ElementPB, U32 u32ElementFK, U32 u32Element360) {
  const U32 elements[4] = {u32Element2D, u32ElementPB, u32ElementFK, u32Element360};
  U32 mask = s_u32LocalPingMask.load();
  for (U32 n = 0; n < 4; n++) mask = elements[n] ? (mask | (1u << n)) : (mask & ~(1u << n));
  vWriteLocalPingMask(mask);
}

BOOLEAN T_N_PING_bShouldPing(S32 s32SystemState, U32 u32PlaybackMode, BOOLEAN bEthernetLink,
                             BOOLEAN bTransducerDetected) {
  if (s32SystemState == STATE_PLAYBACK) {
    const BOOLEAN bMoving = (u32PlaybackMode >= PLAYBACK_MODE_4XREVERSE && u32PlaybackMode <= PLAYBACK_MODE_4XFORWARD) ||
                            (u32PlaybackMode >= PLAYBACK_MODE_STOP && u32PlaybackMode <= PLAYBACK_MODE_PAUSED_END);
    return bMoving ? FALSE : TRUE;
  }
  if (bSimulationState(s32SystemState)) return TRUE;
  if (bEthernetLink && !bTransducerDetected) return FALSE;
  return (s32SystemState != 0 && s32SystemState != STATE_PC_CONNECT) ? TRUE : FALSE;
}

void T_N_PING_vSetSonarViewEnable(void) {
  BOOLEAN bEnable = FALSE;
  auto state = [](U16 n) { return U_PING_eGetNetworkClientState(n); };
  if (U_PING_bGetPlayback()) {
    bEnable = TRUE;
  } else if (bEthernetLink() && (state(SONAR_SOURCE_2D) == NETWORK_CLIENT_STATE_CONNECTED ||
                                 state(SONAR_SOURCE_FK) == NETWORK_CLIENT_STATE_CONNECTED ||
                                 state(SONAR_SOURCE_360) == NETWORK_CLIENT_STATE_CONNECTED)) {
    bEnable = TRUE;
  } else {
    BOOLEAN bSonar = FALSE;
    bEnable = (bTransducerDetected() && H_DATABASE_bFetchBoolean(FCID("SSEN"), &bSonar, nullptr, nullptr) && bSonar &&
               (state(SONAR_SOURCE_2D) == NETWORK_CLIENT_STATE_LOCAL ||
                state(SONAR_SOURCE_FK) == NETWORK_CLIENT_STATE_LOCAL))
                  ? TRUE
                  : FALSE;
  }
  H_DATABASE_bUpdateValueBoolean(FCID("ISEN"), bEnable, P_NORMAL);
  s_bLastIsenWritten = bEnable;
}

BOOLEAN T_N_PING_bCorrectForTransducer(U32 u32Transducer, U32* pu32BeamSelect, FOURCHARID* pFrequencyItem) {
  const U32 beam = *pu32BeamSelect;
  const FOURCHARID f = *pFrequencyItem;
  switch (u32Transducer) {
    case 1: case 4: case 11: case 12: case 13: case 14:
      if (beam > 4) *pu32BeamSelect = 1;
      break;
    case 7: case 8: case 16:
      *pu32BeamSelect = 1;
      break;
    case 2: case 3: case 9:
      *pFrequencyItem = FCID_SSF4;
      break;
    case 5:
      if (f != FCID_SSF3 && f != FCID_SSF4) *pFrequencyItem = FCID_SSF4;
      break;
    case 10: case 15: case 17: case 18:
      if (f != FCID_SSF4 && f != FCID_SSF5) *pFrequencyItem = FCID_SSF4;
      break;
    default:
      break;
  }
  return (*pu32BeamSelect != beam || *pFrequencyItem != f) ? TRUE : FALSE;
}

BOOLEAN T_N_PING_bAutoDepthRange(float fLowerDepthSetting, U32 u32DepthUnits) {
  const double d = dConvertFromInternal(fLowerDepthSetting, D_DEPTH, static_cast<UNIT_TYPE>(u32DepthUnits));
  switch (u32DepthUnits) {
    case U_FEET: return d < 2.0 ? TRUE : FALSE;
    case U_METRES:
    case U_FATHOMS: return d < 1.0 ? TRUE : FALSE;
    default: return FALSE;
  }
}

U8 T_N_PING_u8FetchBandwidth(BEAM beam) {
  U32 v = 0;
  auto fetch = [&v](FOURCHARID id) { return H_DATABASE_bFetchU32(id, &v, nullptr, nullptr) && (v & 0xFF); };
  if (beam >= 4) return 3;
  switch (beam) {
    case 0: {
      if (fetch(FCID("SSW1"))) return static_cast<U8>(v);
      if (u32ReadU32(FCID("CSFL")) > 60) return 1;
      if (s_bAutoDepthRange) return 3;
      return fReadFloat(FCID("CSLD"), 0.0f) > 350.0f ? 2 : 3;
    }
    case 1:
      if (fetch(FCID("SSW2"))) return static_cast<U8>(v);
      return s_bSelectTvgView ? 3 : 1;
    default: {
      if (fetch(FCID("SSW3"))) return static_cast<U8>(v);
      const U32 t = s_db_TransducerSelect.load();
      return (t == 5 || t == 9 || t == 10 || t == 16) ? 2 : 3;
    }
  }
}

float T_N_PING_fLocalFindDepthToPing(float* pfDepthToListen, S32 s32View) {
  static U32 s_u32InvalidDepths = 0;
  static U16 s_u16DepthSearch = 0;
  static U32 s_u32Jitter = 0;
  float depth = 0.0f;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchFloat(FCID("IDEP"), &depth, &bValid, nullptr) || !bValid || !std::isfinite(depth)) {
    depth = 0.0f;
    if (++s_u32InvalidDepths > 3) U_PING_vSetDepthKnownCnt(0);
  } else {
    s_u32InvalidDepths = 0;
    U_PING_vIncrementDepthKnownCnt(1);
  }
  U_PING_vSetCurrentDepth(depth);
  if (U_PING_u32GetDepthKnownCnt() > 4) U_PING_vSetDeepWaterMode(FALSE);
  if (U_PING_u32GetDepthKnownCnt() < 5 && U_PING_bGetDeepWaterMode()) {
    const float m = std::max(S_TRANSDUCER_fMaximumDepthRangeMetres(), MIN_PING_METRES);
    *pfDepthToListen = m;
    return m;
  }
  BOOLEAN bLower = FALSE;
  float lower = fReadFloat(FCID("CSLD"), 10.0f, &bLower);
  if (!bLower || !std::isfinite(lower)) lower = 10.0f;
  float d = std::max({depth, 10.0f, lower});
  if (std::fabs(depth) >= 0.05f) {
    s_u16DepthSearch = 0;
  } else {
    // The bottom is not found: each call looks 5 m deeper.
    d = std::max(d, std::max(lower, 60.0f) + 5.0f * s_u16DepthSearch);
    s_u16DepthSearch++;
  }
  const float f = fNewPingDepth[s_u32Jitter];
  s_u32Jitter = (s_u32Jitter + 1) % 16;
  const BEAM beam = U_PING_beamGetBeamSelected();
  float listen;
  if (d >= 80.0f)
    listen = d * f;
  else if (beam == 0 || beam == 4 || s32View == DUAL_BEAM_VIEW)
    listen = d * (f + 1.55f);
  else
    listen = d * (1.0f + f);
  const float limit = T_N_PING_bAutoDepthRange(s_db_MaximumDepthToPing, s_unitsDepth)
                          ? S_TRANSDUCER_fMaximumDepthRangeMetres()
                          : s_db_MaximumDepthToPing;
  *pfDepthToListen = std::max(std::min(listen, limit), MIN_PING_METRES);
  return std::max(std::min(d * 1.25f, limit), MIN_PING_METRES);
}

// ---- Sources ----------------------------------------------------------------------------

void T_N_PING_vUpdateLocalDatabaseItems(U32 u32Source) {
  for (const TranslateRow& row : s_fcidTranslateTable) {
    if (u32Source >= NUM_SONAR_SOURCES || !(row.sources & (1u << u32Source))) continue;
    DB_DATA_TYPE value = DB_VALUE_U32(row.control == FCID("YBMT") ? 255 : 0);
    BOOLEAN bValid = FALSE;
    DB_DATA_TYPE stored{};
    if (H_DATABASE_bFetch(row.setting, &stored, &bValid, nullptr) && bValid) value = stored;
    H_DATABASE_bUpdateValue(row.control, value, P_NORMAL);
  }
}

void T_N_PING_vUpdateSonarSource(U32 u32SonarSource, U16 u16SourceType) {
  if (u16SourceType >= NUM_SONAR_SOURCES) return;
  const U32 selected = u32SonarSource & NO_UNIT;
  s_au32SonarSourceMAC[u16SourceType] = selected;
  U32 own = 0;
  if (!bOwnAddress(&own)) return;
  const U32 bit = 1u << u16SourceType;
  const FOURCHARID yst = s_aSourceTransducerItem[u16SourceType];
  const U8 local = u8SelectedTransducer();
  const U32 localId = u16SourceType == SONAR_SOURCE_360 ? 16 : (local == 255 ? 0 : local);
  switch (U_PING_eGetNetworkClientState(u16SourceType)) {
    case NETWORK_CLIENT_STATE_INIT:
      T_N_PING_vUpdateLocalDatabaseItems(u16SourceType);
      if (selected == own && bTransducerDetected()) {
        H_DATABASE_bUpdateValueU32(yst, localId, P_NORMAL);
        U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_LOCAL, u16SourceType);
      } else {
        U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_DISCONNECTED, u16SourceType);
      }
      break;
    case NETWORK_CLIENT_STATE_LOCAL:
      if (selected != NO_UNIT && bTransducerDetected()) {
        if (selected == own) {
          vWriteLocalPingMask(s_u32LocalPingMask.load() | bit);
        } else {
          U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_DISCONNECTED, u16SourceType);
          vWriteLocalPingMask(s_u32LocalPingMask.load() & ~bit);
        }
      }
      vWriteNetworkPingMask(s_u32NetworkPingMask.load() & ~bit);
      break;
    case NETWORK_CLIENT_STATE_CONNECTED:
    case NETWORK_CLIENT_STATE_DISCONNECTED:
      if (selected == own) {
        U32 elements = 0;
        H_DATABASE_bFetchU32(FCID("SSES"), &elements, nullptr, nullptr);
        H_DATABASE_bUpdateValueU32(yst, localId, P_NORMAL);
        vWriteLocalPingMask((elements & bit) ? (s_u32LocalPingMask.load() | bit) : (s_u32LocalPingMask.load() & ~bit));
        vWriteNetworkPingMask(s_u32NetworkPingMask.load() & ~bit);
        T_N_PING_vUpdateLocalDatabaseItems(u16SourceType);
        U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_LOCAL, u16SourceType);
      }
      break;
    default:
      break;
  }
}

BOOLEAN T_N_PING_vSwitchToLocalSonar(U16 u16LocalIndex) {
  if (u16LocalIndex >= NUM_SONAR_SOURCES) return FALSE;
  L_MUTEX_Hold hold(RES_SONAR_SHARE);
  const U8 t = u8SelectedTransducer();
  if (!(S_TRANSDUCER_u32GetSonarSources(t) & (1u << u16LocalIndex))) {
    // Not named yet: tried again when it is.
    if (t == 255) s_u32LocalSwitchWaitsForTransducer |= 1u << u16LocalIndex;
    log_me("[%d]%s: source %d unavailable on transducer %d%s", __LINE__, __func__, u16LocalIndex, t == 255 ? -1 : t,
           t == 255 ? " (not named yet: taken when it is)" : "");
    return FALSE;
  }
  s_u32LocalSwitchWaitsForTransducer &= ~(1u << u16LocalIndex);
  const BOOLEAN bImaging = u16LocalIndex == SONAR_SOURCE_PB || u16LocalIndex == SONAR_SOURCE_FK;
  if (bImaging) {
    vWriteNetworkPingMask(s_u32NetworkPingMask.load() & ~6u);
    U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_DISCONNECTED, SONAR_SOURCE_PB);
    U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_DISCONNECTED, SONAR_SOURCE_FK);
  } else {
    vWriteNetworkPingMask(s_u32NetworkPingMask.load() & ~(1u << u16LocalIndex));
  }
  vWriteLocalPingMask(s_u32LocalPingMask.load() | (1u << u16LocalIndex));
  U32 own = 0;
  T_N_PING_vUpdateSonarSource(bOwnAddress(&own) ? own : NO_UNIT, u16LocalIndex);
  U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_LOCAL, u16LocalIndex);
  H_DATABASE_bUpdateValueU32(s_aSourceTransducerItem[u16LocalIndex],
                             u16LocalIndex == SONAR_SOURCE_360 ? 16 : t, P_NORMAL);
  if (bImaging)
    H_DATABASE_bUpdateValueU32(s_aSourceTransducerItem[u16LocalIndex == SONAR_SOURCE_PB ? SONAR_SOURCE_FK
                                                                                         : SONAR_SOURCE_PB],
                               0, P_NORMAL);
  return TRUE;
}

void T_N_PING_vSwitchToNetworkSonar(U16 u16LocalIndex, U32 u32Transducer, U32 u32Mac) {
  if (u16LocalIndex >= NUM_SONAR_SOURCES) return;
  L_MUTEX_Hold hold(RES_SONAR_SHARE);
  const BOOLEAN bImaging = u16LocalIndex == SONAR_SOURCE_PB || u16LocalIndex == SONAR_SOURCE_FK;
  // Both imaging sources come from one unit: neither is pinged here then.
  const U32 bits = bImaging ? 6u : (1u << u16LocalIndex);
  vWriteLocalPingMask(s_u32LocalPingMask.load() & ~bits);
  for (U16 n = 0; n < NUM_SONAR_SOURCES; n++)
    if (bits & (1u << n)) U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_DISCONNECTED, n);
  T_N_PING_vUpdateSonarSource(u32Mac, u16LocalIndex);
  H_DATABASE_bUpdateValueU32(s_aSourceTransducerItem[u16LocalIndex], u32Transducer, P_NORMAL);
  U32 network = s_u32NetworkPingMask.load();
  if (bImaging) {
    const U16 other = u16LocalIndex == SONAR_SOURCE_PB ? SONAR_SOURCE_FK : SONAR_SOURCE_PB;
    network = (network | (1u << u16LocalIndex)) & ~(1u << other);
    H_DATABASE_bUpdateValueU32(s_aSourceTransducerItem[other], 0, P_NORMAL);
  }
  vWriteNetworkPingMask(network);
}

// ---- The ping router ---------------------------------------------------------------------

void X_pingDataDirector(U32 eNetSourceType, BOOLEAN isRecordPlayback, NETWORK_SONAR_PROCESS_TYPE processType,
                        PING_DESCRIPTOR* pReturn1) {
  PING_DESCRIPTOR* p = pReturn1;
  if (p->Beam == BEAM_NONE) p->u32TransmitFrequencyHertz = 200000;
  if (!isRecordPlayback) {
    p->bIsLocal = FALSE;
    if (s_bZeroAllPingDataBeforeSending.load()) {
      const U32 n = p->u32NumberOfSamples < PING_MAX_SAMPLES ? p->u32NumberOfSamples : PING_MAX_SAMPLES;
      memset(p->pu8RawSonarData, 0, n);
    }
    if (s_bSonarEnabled.load()) {
      if (processType == NETWORK_SONAR_PROCESS)
        T_N_PING_vSendToNetworkDestinations(p, eNetSourceType);
      else if (processType == NETWORK_SONAR_PROCESS_BLANK)
        log_me("T_N_PING_bSendToNetworkDestinations: NETWORK_SONAR_PROCESS_BLANK");
    }
  }
  const S32 state = U_PING_eGetSystemState();
  const BOOLEAN bPlaybackState = state == STATE_PLAYBACK;
  const U16 source = static_cast<U16>(eNetSourceType < NUM_SONAR_SOURCES ? eNetSourceType : NUM_SONAR_SOURCES);
  if (!isRecordPlayback &&
      (bPlaybackState || (U_PING_eGetNetworkClientState(source) == NETWORK_CLIENT_STATE_CONNECTED &&
                          s_u32MSSState.load() == 0))) {
    U_PING_vReturnDescriptor(p);
    return;
  }
  if (processType == NETWORK_SONAR_PROCESS_BLANK) {
    const BEAM beam = p->Beam;
    U_PING_vReturnDescriptor(p);
    U_PING_vSendBlankScroll(beam);
    return;
  }
  const U32 network = s_u32NetworkPingMask.load();
  BOOLEAN bProcess = FALSE;
  if (p->Beam == 0 || p->Beam == 1) {
    bProcess = ((network & 1) && !bPlaybackState) ? FALSE : TRUE;
  } else if (p->Beam == 2 || p->Beam == 3) {
    bProcess = TRUE;
    if (!bSimulationState(state) && !bPlaybackState) {
      U32 yst3 = 0;
      H_DATABASE_bFetchU32(FCID("YST3"), &yst3, nullptr, nullptr);
      if ((network & 6) || (s_u32MSSState.load() == MSS_DEPLOYED && bSweepingViewShown()) ||
          (yst3 == 16 && (network & 8)))
        bProcess = FALSE;
    }
  }
  if (bProcess)
    U_PING_vSendToProcessing(p);
  else
    U_PING_vReturnDescriptor(p);
}

// ---- Recorded pings ----------------------------------------------------------------------

namespace {

constexpr U8 BEAM_PING_COUNTDOWN = 12;
U8 su8BeamPingCountDown[PING_NUM_BEAMS] = {};
U32 su32OldBeamPingingMask = 0;
U32 s_u32SkippedRecordedPings = 0;

// "CSBP": bit n while beam n has had recorded pings lately.
void vUpdateBeamMask(BEAM beam, BOOLEAN bActive) {
  if (beam >= PING_NUM_BEAMS) return;
  U32 mask = 0;
  for (U32 b = 0; b < PING_NUM_BEAMS; b++) {
    if (b == beam) continue;
    if (su8BeamPingCountDown[b]) {
      mask |= 1u << b;
      su8BeamPingCountDown[b]--;
    }
  }
  su8BeamPingCountDown[beam] = bActive ? BEAM_PING_COUNTDOWN : 0;
  if (bActive) mask |= 1u << beam;
  if (mask != su32OldBeamPingingMask) {
    su32OldBeamPingingMask = mask;
    H_DATABASE_bUpdateValueU32(FCID("CSBP"), mask, P_NORMAL);
  }
}

void vResetDescriptor(PING_DESCRIPTOR* p) {
  U8* raw = p->pu8RawSonarData;
  U8* tvgd = p->pu8TvgdData;
  memset(p, 0, sizeof *p);
  p->pu8RawSonarData = raw;
  p->pu8TvgdData = tvgd;
  p->Beam = BEAM_NONE;
  p->SimulatedFishList.bSimulatedFishList = TRUE;
}

}  // namespace

BOOLEAN T_N_PING_bRecordedPingUsable(const PING_DESCRIPTOR* p) {
  const char* why = nullptr;
  if (p->Beam >= PING_NUM_BEAMS)
    why = "beam";
  else if (p->u32NumberOfSamples > PING_MAX_SAMPLES)
    why = "sample count";
  else if (p->u32SamplePeriodMicroSeconds == 0)
    why = "sample period";
  if (!why) return TRUE;
  s_u32SkippedRecordedPings++;
  log_me("recorded ping %u skipped: bad %s (beam %u, %u samples, period %u us), %u skipped so far", p->u32PingIndex,
         why, p->Beam, p->u32NumberOfSamples, p->u32SamplePeriodMicroSeconds, s_u32SkippedRecordedPings);
  return FALSE;
}

void T_N_PING_vRecordPlayback(void) {
  if (s_bClearPlaybackBeams.exchange(FALSE)) {
    memset(su8BeamPingCountDown, 0, sizeof su8BeamPingCountDown);
    su32OldBeamPingingMask = 0;
  }
  const U32 mode = s_u32PlaybackMode.load();
  if (!U_PING_bGetPlayback() || mode == PLAYBACK_MODE_PAUSED || mode == PLAYBACK_MODE_PAUSED_BEGIN ||
      mode == PLAYBACK_MODE_PAUSED_END || s_bPlaybackEnded.load()) {
    L_CLOCK_Sleep(500);
    return;
  }
  const BOOLEAN bPaceByTime = U_PING_bAnySourceInState(NETWORK_CLIENT_STATE_CONNECTED);
  const U32 now = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  const U32 due = s_u32NextRecordedPingMs.load();
  if (bPaceByTime && due != 0 && static_cast<S32>(due - now) > 0) {
    L_CLOCK_Sleep(1);  // not due yet; the caller comes straight back
    return;
  }
  PING_DESCRIPTOR* p = U_PING_pGetDescriptorWait();
  if (!p) return;
  vResetDescriptor(p);
  S32 delay = 0;
  BOOLEAN bSeek = s_bNeedSeekPing.load();
  const BOOLEAN bSeekAsked = bSeek;
  const U32 result = U_SONAR_CARD_u32ReadPing(p, &delay, static_cast<PLAYBACK_MODE_TYPE>(mode), &bSeek);
  // Cleared only when the reader took the seek: a turn the ping task flags
  // meanwhile stays flagged.
  if (bSeekAsked && !bSeek) s_bNeedSeekPing = FALSE;
  if (delay < 0) delay = 0;
  auto pause = [&]() {
    if (!bPaceByTime && delay > 0) L_CLOCK_Sleep(static_cast<TICKS>(delay));
  };
  switch (result) {
    case MMC_PLAYBACK_NOTHING:
      pause();
      U_PING_vReturnDescriptor(p);
      break;
    case MMC_PLAYBACK_BLANK:
      if (p->Beam >= PING_NUM_BEAMS) {
        T_N_PING_bRecordedPingUsable(p);
        pause();
        U_PING_vReturnDescriptor(p);
        break;
      }
      vUpdateBeamMask(p->Beam, FALSE);
      pause();
      X_pingDataDirector(U_PING_u32SourceOfBeam(p->Beam), TRUE, NETWORK_SONAR_PROCESS_BLANK, p);
      break;
    case MMC_PLAYBACK_END_OF_BEAM: {
      vUpdateBeamMask(p->Beam, FALSE);
      U32 mask = 1;
      if (H_DATABASE_bFetchU32(FCID("CSBP"), &mask, nullptr, nullptr) && mask == 0) {
        s_bPlaybackEnded = TRUE;
        H_DATABASE_bUpdateValueU32(FCID("CPSP"), PLAYBACK_MODE_PAUSED_END, P_NORMAL);
        delay = 300;
      }
      pause();
      U_PING_vReturnDescriptor(p);
      break;
    }
    default:
      if (!T_N_PING_bRecordedPingUsable(p)) {
        pause();
        U_PING_vReturnDescriptor(p);
        break;
      }
      vUpdateBeamMask(p->Beam, TRUE);
      pause();
      X_pingDataDirector(U_PING_u32SourceOfBeam(p->Beam), TRUE, NETWORK_SONAR_PROCESS, p);
      break;
  }
  if (bPaceByTime) s_u32NextRecordedPingMs = (due ? due : now) + static_cast<U32>(delay);
}

// ---- The task ------------------------------------------------------------------------------

void T_N_PING_vStartUp(void) {
  if (H_DATABASE_bUpdateEverythingU32(FCID("TPNG"), M_PING, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER)) {
    ERROR_error(__FILE__, __LINE__, "Somebody else registered the Ping Task Mailbox");
    U_RESET_vReset(FALSE, FALSE);
  }
  vDropAllClients();
  s_bSystemRun = FALSE;
  s_u32FailWaitMs = 0;
  s_u32FailedAnswers = 0;
  T_N_PING_vRegisterDatabaseItems(FALSE);
  BOOLEAN bSonar = TRUE;
  H_DATABASE_bFetchBoolean(FCID("SSEN"), &bSonar, nullptr, nullptr);
  s_bSonarEnabled = bSonar;
  U32 itxd = 0;
  const BOOLEAN bIsen = H_DATABASE_bFetchU32(FCID("ITXD"), &itxd, nullptr, nullptr) && itxd == 1 && bSonar;
  H_DATABASE_bUpdateValueBoolean(FCID("ISEN"), bIsen, P_NORMAL);
  U_PING_vCreateDescriptorPool();
  const ERC priority = L_TASK_GetPriority(0);
  if (priority > 5) L_TASK_SetPriority(0, static_cast<PRIORITY>(priority - 5));
  U32 history = 0;
  while (!H_DATABASE_bFetchU32(FCID("TSMG"), &history, nullptr, nullptr)) L_CLOCK_Sleep(5);
}

BOOLEAN T_N_PING_bHandleMessage(GENERIC_MESSAGE* pMsg) {
  switch (pMsg->Cmd) {
    case CMD_ID_SHUTDOWN:
      T_N_PING_vUnregisterFromAllServers();
      vDropAllClients();
      s_bHandleNewData = FALSE;
      return FALSE;
    case CMD_ID_NEW_DATA: {
      const auto* m = reinterpret_cast<const MESSAGE_NEW_DATA*>(pMsg);
      vHandleNewData(m);
      if (s_bHandleNewData && m->bValid) T_N_PING_bControlChangeSend(m->FourCharId, m->dbValue.u32Val, 0, nullptr);
      break;
    }
    case CMD_ID_NETWORK_REGISTER_4DATA:
      T_NET_PING_RECEIVE_bHandleServerConnection(reinterpret_cast<const NETWORK_REGISTER_4DATA_MESSAGE*>(pMsg));
      break;
    case CMD_ID_GMSG_RECEIVE:
      U_GMSG_bHandleReceive(reinterpret_cast<MSG_GMSG_RECEIVE*>(pMsg));
      break;
    case CMD_ID_GMSG_DISCONNECT:
      T_N_PING_bHandlePeerDisconnect(reinterpret_cast<const MSG_GMSG_DISCONNECT*>(pMsg)->Address.u.Socket.u32Address,
                                     FALSE);
      break;
    case CMD_ID_SERVER_MONITOR_TIMEOUT:
      T_N_PING_bHandlePeerDisconnect(reinterpret_cast<const MSG_GMSG_DISCONNECT*>(pMsg)->Address.u.Socket.u32Address,
                                     TRUE);
      break;
    case CMD_ID_RESET_POS:
      // The factory settings take no sonar from other units. A unit on the
      // network keeps serving its clients, though: they have no way to
      // learn they were dropped.
      T_N_PING_vUnregisterFromAllServers();
      if (!GSOCKET_bUnitAddressReady()) {
        vDropAllClients();
        for (FOURCHARID id : {FCID("ENPM"), FCID("ECPM"), FCID("YST4")}) H_DATABASE_bUpdateValueU32(id, 0, P_NORMAL);
      }
      T_N_PING_vRegisterDatabaseItems(TRUE);
      break;
    case CMD_ID_RUN_SYSTEM:
      vRunSystem();
      break;
    default:
      break;  // network sonar messages
  }
  return TRUE;
}

void T_N_PING_vMain(void) {
  T_N_PING_vStartUp();
  static const SEMA waitList[] = {SEMA_MBOX_PING, SEMA_PING_QNE, 0};
  for (;;) {
    vDecideCoprocessor();
    ERC sema;
    if (const U64 due = s_u64NullCycleDue.load()) {
      const U64 now = L_CLOCK_qwGetTimeInMillis();
      sema = L_SEMA_WaitMultipleTicks(waitList, due > now ? static_cast<S32>(due - now) : 0);
      if (sema == -lsTIMEOUT) sema = SEMA_PING_QNE;  // the next null cycle is due
    } else {
      sema = L_SEMA_WaitMultiple(waitList);
    }
    if (sema == SEMA_MBOX_PING) {
      T_N_PING_vSetupNetwork();
      while (RTXCMSG* msg = L_MBOX_Receive(M_PING)) {
        const BOOLEAN bGoOn = T_N_PING_bHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(msg));
        H_MEMORY_vDumpMail(msg);
        if (!bGoOn) {
          while (RTXCMSG* rest = L_MBOX_Receive(M_PING)) H_MEMORY_vDumpMail(rest);
          log_me("t_n_ping: shut down, %u of %u descriptors free", U_PING_u32FreeDescriptors(), PING_POOL_SIZE);
          return;
        }
      }
      // What a message changed may let the task ping: it looks at once.
      if (s_u64NullCycleDue.exchange(0)) vWakeForFreeDescriptors();
    } else if (sema == SEMA_PING_QNE) {
      s_u64NullCycleDue = 0;
      T_N_PING_vSetupNetwork();
      vFreeDescriptor();
      vRateCap();
    } else {
      vFatal(__FILE__, __LINE__, "RTXC Fault");
    }
  }
}

// ---- For the network sonar ----------------------------------------------------------------

BOOLEAN T_N_PING_bTranslateRow(U32 u32Row, FOURCHARID* pControl, FOURCHARID* pSetting, U32* pu32Sources) {
  if (u32Row >= sizeof s_fcidTranslateTable / sizeof s_fcidTranslateTable[0]) return FALSE;
  *pControl = s_fcidTranslateTable[u32Row].control;
  *pSetting = s_fcidTranslateTable[u32Row].setting;
  *pu32Sources = s_fcidTranslateTable[u32Row].sources;
  return TRUE;
}

void T_N_PING_vReactToNewData(FOURCHARID id, U32 u32Value) {
  MESSAGE_NEW_DATA m = {};
  m.FourCharId = id;
  m.dbValue.u32Val = u32Value;
  m.bValid = TRUE;
  vHandleNewData(&m);
}

U32 T_N_PING_u32LocalPingMask(void) { return s_u32LocalPingMask.load(); }
U32 T_N_PING_u32NetworkPingMask(void) { return s_u32NetworkPingMask.load(); }

void T_N_PING_vSetNetworkSource(U32 u32Source, BOOLEAN bNetwork) {
  if (u32Source >= NUM_SONAR_SOURCES) return;
  const U32 bit = 1u << u32Source;
  vWriteNetworkPingMask(bNetwork ? (s_u32NetworkPingMask.load() | bit) : (s_u32NetworkPingMask.load() & ~bit));
  if (bNetwork) vWriteLocalPingMask(s_u32LocalPingMask.load() & ~bit);
}
