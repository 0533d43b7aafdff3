// The processing task: its items, its copy of the sonar settings, and the
// fixed order of the steps of one ping (recording, noise cut-off and
// filters, two gain passes, depth offset, noise removal, depth, fish,
// accumulation, the descriptor's return, the 360 hand-off and the column
// decision).
#include "sonar/t_n_process.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/datadict.h"
#include "common/db_msg.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "sonar/s_depth.h"
#include "sonar/s_filter.h"
#include "sonar/s_fishmark.h"
#include "sonar/s_transducer.h"
#include "sonar/s_tvg.h"
#include "sonar/t_n_ping.h"
#include "sonar/t_n_process_acc.h"
#include "sonarview/t_n_history_mss.h"
#include "sonarview/t_n_history_redraw.h"
#include "sonar/u_sonar_card.h"
#include "common/ui_text.h"
#include "platform/error.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "platform/h_tick.h"
#include "system/t_startup_texts.h"
#include "system/u_convert.h"
#include "platform/u_reset.h"
#include "ui/s_depthalarm.h"
#include "ui/t_alarm_texts.h"
#include "ui/t_info_texts.h"

// Runs one mailbox loop that keeps the sonar settings current and carries each ping from its raw
// samples to the display's accumulators. Changed database items arrive as messages and are copied
// into g_ProcessSettings or the variables below, so the settings a ping meets are those handled
// before it in the queue. A ping borrows a pool descriptor, which has to go back exactly once on
// every path, also after shutdown, when messages are only drained. T_N_PROCESS_vStart has to
// finish before the first message is handled, since it sets up the accumulators, the supported
// beams and the ping rate ring.
PROCESS_SETTINGS g_ProcessSettings;

namespace {

// The names the settings lists and readouts show for these items.
const char* const Depth_Offset[NUM_LANGUAGES] = UI_TEXT(Depth_Offset);
const char* const Plumbscan_Beam_Width[NUM_LANGUAGES] = UI_TEXT(Plumbscan_Beam_Width);
const char* const Fishmark_Sensitivity[NUM_LANGUAGES] = UI_TEXT(Fishmark_Sensitivity);

// Both the registered default of "SSCL" and the value a ping uses when that item cannot be read.
constexpr U32 DEFAULT_CLUTTER = 5;
constexpr float FEET_PER_METRE = 3.2808333290409095f;
// Offsets from -0.03 m to 0.03 m move no samples. The fish positions are tested against the same
// band, so both stay in step.
constexpr float OFFSET_DEAD_BAND_M = 0.03f;
constexpr float DEEP_WATER_M = 50.0f;
// The deep streak of a beam stops counting here, which bounds the way back: from 13 it takes eight
// shallow pings to fall to 5, where averaging for the display ends.
constexpr U32 DEEP_STREAK_MAX = 13;
constexpr U32 DEEP_STREAK_AVERAGE = 5;  // above: the display pass averages
// Has to stay 64: the mean is taken with a shift by 6 and half the mean with a division by 128.
constexpr U32 PING_RATE_RING = 64;
constexpr U32 REFILL_PINGS = 6;
constexpr U32 DEPTH_ITEM_TIMEOUT_S = 2;
constexpr S32 DUAL_BEAM_SELECTION = 4;

// Settings only this task's thread reads.
BOOLEAN s_bSelectTvgView = TRUE;
// Changed only by a "YSSF" value that the model's beams allow; a refused choice leaves the
// previous one in force.
FOURCHARID s_fcidSideViewFreq = FCID("SSF4");
U32 s_u32MSSSweepState = 0;
U32 s_u32MSSState = 0;
U32 db_u32FishSensitivity = 5;
// A ping is scanned for fish only while its peak noise level is strictly below the value for its
// frequency. These start values equal the defaults registered for "SSN8", "SSN5", "SSN2" and
// "SSN4".
U8 u8FishmarkCutOffThreshold83kHz = 100, u8FishmarkCutOffThreshold50kHz = 80;
U8 u8FishmarkCutOffThreshold200kHz = 160, u8FishmarkCutOffThreshold455kHz = 255;
U32 s_u32SupportedBeams = 0;
// True only between a successful open and the close, so a repeated request neither opens nor
// closes a recording twice.
BOOLEAN s_bRecordSonarActive = FALSE;
// Set when the system enters playback and used up by the first ping with a nonzero index, not by
// the state change itself.
BOOLEAN s_bPrepareForPlayback = FALSE;
// The direction this task last asked of the history (the history keeps its own).
BOOLEAN s_bPlaybackReverse = FALSE;
BOOLEAN s_bSubscribed = FALSE;

// Per-ping scratch.
FISH_TARGET_LIST FishTargetList;
// For each beam, how long the water has been deep: up by one on a deep ping, down by one or to
// zero on a shallow one.
U32 s_u32ThresholdCntForExpAvg[PING_NUM_BEAMS];
// Used in reverse playback only, and cleared for each ping so that one ping's depth never mixes
// with another's.
float sfPlaybackDepth[PING_NUM_BEAMS];

// The ping rate.
U32 s_u32LastTimeStamp = 0;
// The sum below always equals the total of this ring, so the mean needs no loop over the 64
// entries.
U32 s_au32LastPeriods[PING_RATE_RING];
U32 s_u32PeriodSum = 0;
U8 s_u8NextFreeLastPeriodEntry = 0;

// Noise-too-high flags.
constexpr U8 u8NoiseThreshold[PING_NUM_BEAMS] = {145, 255, 255, 255};
// The noise held per beam: it jumps up with a louder measure and decays with the time since the
// last one.
U32 s_u32DampedNoiseValue[PING_NUM_BEAMS];
U32 s_TimeStamps[PING_NUM_BEAMS];

// The default stands in only for a failed read; a stored 0 is returned as 0.
U32 u32Fetch(FOURCHARID id, U32 u32Default) {
  U32 v = 0;
  return H_DATABASE_bFetchU32(id, &v, nullptr, nullptr) ? v : u32Default;
}

// Float items travel through the messages as their 32 bits, which are copied here and not
// converted: 0x3F800000 becomes 1.0. Infinities and NaN become 0, so later comparisons and
// conversions get a finite number.
float fBits(U32 u32Value) {
  float f = 0.0f;
  std::memcpy(&f, &u32Value, sizeof f);
  return std::isfinite(f) ? f : 0.0f;
}

// The global is read once, so the value tested is the value returned. The result is a divisor in
// the time conversions and therefore must not be 0.
U32 u32Speed() {
  const U32 v = g_u32SpeedOfSoundInWater;
  return v ? v : 1463;
}

// ---- What the sonar display does with a ping ----

// A ping of the rotating unit goes to the 360 picture.
void vProcessPPISonar(S32 s32Position, BEAM Beam, U32 u32StepFactor, BOOLEAN bClockwise) {
  T_N_HISTORY_vProcessPPISonar(s32Position, Beam, u32StepFactor, bClockwise);
}

// ---- Items ------------------------------------------------------------------------------


void vSubscribe(void) {
  // Changes of these items reach vNewData through this task's mailbox, so the settings are written
  // on the thread that processes the pings.
  for (FOURCHARID id : {FCID("CSRE"), FCID("CCST"), FCID("YSDA"), FCID("SSSL"), FCID("YSWA"), FCID("SDBW"),
                        FCID("YSFS"), FCID("SSN8"), FCID("SSN5"), FCID("SSN2"), FCID("SSN4"), FCID("ISEN"),
                        FCID("YTVG"), FCID("SEAS"), FCID("SEAF"), FCID("FKTM"), FCID("SJIG"), FCID("YJIG"),
                        FCID("YSSV"), FCID("YSSF"), FCID("YSLD"), FCID("CVEW"), FCID("ENPM"), FCID("YMSS"),
                        FCID("YSPL")})
    H_DATABASE_bRegisterForDataWithConditions(id, M_PROCESS, TRUE, FALSE, FALSE);
  // the unit's depth going stale is logged with the depth log
  if (T_N_PROCESS_bDepthLog()) H_DATABASE_bRegisterForDataWithConditions(FCID("IDEP"), M_PROCESS, FALSE, TRUE, FALSE);
}

// The beam selection of "YSSV" for the 2D transducer's elements.
void vSelectBeam(U32 u32Value) {
  // Numbers above 254 become 255 before the narrowing, since 256 would otherwise turn into
  // transducer 0. The beams are then limited to those the model supports.
  const U32 t = u32Fetch(FCID("YST1"), 0);
  const U32 bits = S_TRANSDUCER_u32GetBeamsForTransducerAndSource(t > 254 ? 255 : static_cast<U8>(t), SONAR_SOURCE_2D) &
                   s_u32SupportedBeams;
  // 3 and the values above 4 become the dual selection, 4, except BEAM_NONE, which passes through.
  // A 7, for example, ends as 4.
  U32 sel = (u32Value == 3 || (u32Value > DUAL_BEAM_SELECTION && u32Value != BEAM_NONE)) ? DUAL_BEAM_SELECTION
                                                                                          : u32Value;
  // Without an 83 or 50 kHz element neither beam 0 nor the dual selection can be served, so both
  // fall back to beam 1; the next test does the same for beam 2 without 455 kHz down.
  if (!(bits & (BEAMBIT_83KHZ | BEAMBIT_50KHZ)) && (sel == 0 || sel == DUAL_BEAM_SELECTION)) sel = 1;
  if (!(bits & BEAMBIT_455KHZ_DOWN) && sel == 2) sel = 1;
  g_ProcessSettings.BeamSelected = static_cast<BEAM>(sel);
  if (sel == 0) T_N_PROCESS_vPreferLowFrequency();
}

// Opens on a nonzero value and closes on 0, each only if the recording is not already in that
// state. When opening fails the item is set back to 0; a 0 arriving here for that is ignored,
// because no recording is active.
void vRecording(U32 u32Value) {
  if (u32Value != 0) {
    if (s_bRecordSonarActive) return;
    if (U_SONAR_CARD_bOpenRecording()) {
      s_bRecordSonarActive = TRUE;
    } else {
      L_SEMA_Signal(SEMA_KEYCLICK_BAD);
      H_DATABASE_bUpdateValueU32(FCID("CSRE"), 0, P_NORMAL);
      U_SONAR_CARD_vShowRecordingError();
    }
  } else if (s_bRecordSonarActive) {
    U_SONAR_CARD_vCloseRecording(0);
    s_bRecordSonarActive = FALSE;
  }
}

void vNewData(const MESSAGE_NEW_DATA* m) {
  const U32 v = m->dbValue.u32Val;
  switch (m->FourCharId) {
    case FCID("YTVG"): s_bSelectTvgView = v ? TRUE : FALSE; break;
    case FCID("SEAS"):
      S_FILTER_vSetExpAverageSelect(static_cast<U8>(v));
      // The averages are initialised again whenever a nonzero value arrives, so switching on does
      // not blend new pings with averages from before.
      if (static_cast<U8>(v)) S_FILTER_vInitExponentialAverageData();
      break;
    case FCID("SEAF"): S_FILTER_vSetExpAverageFactor(v); break;
    case FCID("ENPM"): g_ProcessSettings.u32SonarNetworkElementSelect = v; break;
    case FCID("YSPL"): s_u32MSSSweepState = v; break;
    case FCID("SSSL"): T_N_PROCESS_vSetSideScanFilter(v); break;
    case FCID("YSWA"): g_ProcessSettings.u32WaterType = v; break;
    case FCID("SSN2"): u8FishmarkCutOffThreshold200kHz = static_cast<U8>(v); break;
    case FCID("SSN5"): u8FishmarkCutOffThreshold50kHz = static_cast<U8>(v); break;
    case FCID("SSN4"): u8FishmarkCutOffThreshold455kHz = static_cast<U8>(v); break;
    case FCID("SSN8"): u8FishmarkCutOffThreshold83kHz = static_cast<U8>(v); break;
    case FCID("YSLD"): g_ProcessSettings.fLowerDepth = fBits(v); break;
    case FCID("CSRE"): vRecording(v); break;
    // Both items end in the same state, kept here for the ping steps and passed on for the rest of
    // the processing; only "YMSS" is logged.
    case FCID("YMSS"): log_me("process: rotating unit state %u", v); [[fallthrough]];
    case FCID("MSSS"):
      s_u32MSSState = v;
      T_N_PROCESS_vSetMSSState(v);
      break;
    case FCID("YSFS"): db_u32FishSensitivity = v; break;
    case FCID("FKTM"): T_N_PROCESS_vSetTerrainMode(static_cast<U8>(v)); break;
    case FCID("ISEN"):
      if (v == 0) {
        g_ProcessSettings.bSonarEnabled = FALSE;
        // The depth item goes with the sonar, so the last measured depth does not stay in the
        // database while local pings are being dropped.
        H_DATABASE_vDeleteEntry(FCID("IDEP"));
      } else {
        g_ProcessSettings.bSonarEnabled = TRUE;
      }
      break;
    case FCID("CVEW"): g_ProcessSettings.CurrentView = static_cast<S32>(v); break;
    case FCID("CCST"):
      g_ProcessSettings.u32SystemState = v;
      // Only noted here; vProcessPing prepares the history when a suitable ping arrives.
      if (v == STATE_PLAYBACK) s_bPrepareForPlayback = TRUE;
      break;
    case FCID("YSSF"):
      // The id is logged as its four bytes. They carry no terminator, so the format's limit of 4
      // is needed.
      if (!T_N_PROCESS_bSideFrequencyAllowed(v, s_u32SupportedBeams)) {
        log_me("process: side frequency %.4s refused: this model lacks it", reinterpret_cast<const char*>(&v));
      } else {
        s_fcidSideViewFreq = v;
        log_me("process: side frequency %.4s", reinterpret_cast<const char*>(&v));
      }
      break;
    case FCID("YJIG"):
      g_ProcessSettings.bJiggingModeOn = static_cast<U8>(v) ? TRUE : FALSE;
      log_me("[%d]%s: s_bJiggingModeOn = %d", __LINE__, __func__, static_cast<U8>(v) ? 1 : 0);
      break;
    case FCID("YSDA"): g_ProcessSettings.fDepthAlarm = fBits(v); break;
    case FCID("YSSV"): vSelectBeam(v); break;
    case FCID("IDEP"):
      if (!m->bValid && T_N_PROCESS_bDepthLog()) log_me("process: IDEP invalid");
      break;
    default: break;
  }
}

// ---- One ping ---------------------------------------------------------------------------

BOOLEAN bPlumbscanOnly(U8 u8Transducer) { return u8Transducer == 15 || u8Transducer == 17 || u8Transducer == 18; }

// Beams 2 and 3 count as imaging on transducers 5, 9, 10 and 16, but on 15, 17 and 18 only beam 3
// does, so beam 2 of transducer 17 does not. Imaging pings skip the display gain pass and the fish
// scan, and overwrite the accumulator.
BOOLEAN bImagingPing(const PING_DESCRIPTOR* p) {
  const U8 t = p->u8Transducer;
  if ((p->Beam == 2 || p->Beam == 3) && (t == 5 || t == 9 || t == 10 || t == 16)) return TRUE;
  return p->Beam == 3 && bPlumbscanOnly(t);
}

// After this call the descriptor belongs to the pool again and must not be read.
void vReturnDescriptor(PING_DESCRIPTOR* p) { U_PING_vReturnDescriptor(p, "Couldn't return descriptor to queue"); }

// Moves the first count bytes of a buffer n places later (the count grows)
// or earlier (it shrinks), as the depth offset asks.
void vShift(U8* buf, U32 count, U32 n, BOOLEAN bLater) {
  if (buf == nullptr) return;
  if (bLater) {
    // A shift of the whole buffer length or more leaves no sample in place, so the entire buffer
    // is cleared, whatever the count.
    if (n > PING_MAX_SAMPLES - 1) {
      std::memset(buf, 0, PING_MAX_SAMPLES);
      return;
    }
    // Bytes that would land past the end are left out of the move. With a limit of 100, a count of
    // 90 and a shift of 20, only 80 bytes move, to places 20 to 99.
    const U32 moved = count + n <= PING_MAX_SAMPLES - 1 ? count : PING_MAX_SAMPLES - n;
    // Source and target overlap, hence memmove. The gap at the front is zeroed only afterwards,
    // because it still holds samples to be moved.
    std::memmove(buf + n, buf, moved);
    std::memset(buf, 0, n);
    return;
  }
  if (n > PING_MAX_SAMPLES - 1) {
    std::memset(buf, 0, PING_MAX_SAMPLES);
  } else if (n >= count) {
    std::memset(buf, 0, count);
  } else {
    // With a count of 10 and a shift of 3, bytes 3 to 9 move to 0 to 6, and 7 to 9 are zeroed so
    // the old tail is not seen twice.
    std::memmove(buf, buf + n, count - n);
    std::memset(buf + count - n, 0, n);
  }
}

// The settings the steps of a ping read, read together on one hold of the
// database at its start.
struct PING_SETTINGS {
  U8 u8Clutter;
  BOOLEAN bOffset;  // "YDPO" could be read
  float fOffset;
  float fShallowest;  // "SSSD", 0 when it cannot be read
  BOOLEAN bRts;       // "CSRB" could be read
  U32 u32Rts;         // the beam whose placed pings the display waits for
};

PING_SETTINGS sReadPingSettings(void) {
  // Everything starts at 0, and the two flags tell a value that was read from one that was not.
  PING_SETTINGS set{};
  // Lives until the return, so the four reads below see one state of the database.
  H_DATABASE_Batch batch;
  // Limited before the narrowing to 8 bits; 256 would otherwise arrive as 0.
  set.u8Clutter = static_cast<U8>(std::min<U32>(u32Fetch(FCID("SSCL"), DEFAULT_CLUTTER), 255));
  set.bOffset = H_DATABASE_bFetchFloat(FCID("YDPO"), &set.fOffset, nullptr, nullptr);
  H_DATABASE_bFetchFloat(FCID("SSSD"), &set.fShallowest, nullptr, nullptr);
  set.bRts = H_DATABASE_bFetchU32(FCID("CSRB"), &set.u32Rts, nullptr, nullptr);
  return set;
}

// The depth offset: the three sample buffers shifted by n samples. The
// offset in metres, 0 when "YDPO" could not be read.
float fApplyDepthOffset(PING_DESCRIPTOR* p, const PING_SETTINGS& set, U32* pu32Shift) {
  *pu32Shift = 0;
  const float offset = set.fOffset;
  // With an unreadable or non-finite offset the samples, the count and the descriptor's offset
  // field stay as they are.
  if (!set.bOffset || !std::isfinite(offset)) return 0.0f;
  // Only a positive offset is recorded in the descriptor, in feet: 1 m gives about 3.28, and a
  // negative one gives 0.
  p->fDepthOffsetFeet = offset > 0.0f ? offset * FEET_PER_METRE : 0.0f;
  const U32 period = p->u32SamplePeriodMicroSeconds;
  // Without a sample period the offset cannot be expressed in samples, but it is still returned,
  // as a simulated ping adds it to its depth.
  if (period == 0) return offset;
  // The echo travels the distance twice, hence 2000000 microseconds per metre over the speed. 1 m
  // at 1463 m/s gives 1367. The limit keeps a huge offset within 32 bits before the conversion.
  const double us = std::min(std::fabs(static_cast<double>(offset)) * 2000000.0 / u32Speed(), 4294967295.0);
  // Half a period is added to round to the nearest sample: 1367 microseconds at a period of 50
  // give (1367 + 25) / 50 = 27. The sum is 64 bits wide, so it cannot wrap. The caller gets this
  // number even inside the dead band, where nothing is moved.
  const U32 n = static_cast<U32>((static_cast<U64>(us) + period / 2) / period);
  *pu32Shift = n;
  const U32 count = std::min(p->u32NumberOfSamples, PING_MAX_SAMPLES);
  // The three buffers move together, because later steps compare them at the same sample index.
  U8* buffers[3] = {p->pu8RawSonarData, p->pu8TvgdData, S_FILTER_pu8TmpTvgData()};
  if (offset > OFFSET_DEAD_BAND_M) {
    for (U8* b : buffers) vShift(b, count, n, TRUE);
    // The ping grows by the shift but never beyond the buffers, matching what vShift kept.
    p->u32NumberOfSamples = (n > PING_MAX_SAMPLES - 1 || count + n > PING_MAX_SAMPLES - 1) ? PING_MAX_SAMPLES : count + n;
  } else if (offset < -OFFSET_DEAD_BAND_M) {
    for (U8* b : buffers) vShift(b, count, n, FALSE);
    // A shift of the whole ping or more leaves it with no samples.
    p->u32NumberOfSamples = (n > PING_MAX_SAMPLES - 1 || n >= count) ? 0 : count - n;
  }
  return offset;
}

// Whether the depth offset moves the ping's samples (fApplyDepthOffset).
BOOLEAN bOffsetMovesSamples(const PING_DESCRIPTOR* p, const PING_SETTINGS& set) {
  // These conditions have to match those of fApplyDepthOffset. They decide whether noise can be
  // removed during the gain pass, before the shift. A shift that rounds to 0 samples still counts
  // as moving, which only selects the separate removal.
  const float offset = set.fOffset;
  return set.bOffset && std::isfinite(offset) && p->u32SamplePeriodMicroSeconds != 0 &&
                 (offset > OFFSET_DEAD_BAND_M || offset < -OFFSET_DEAD_BAND_M)
             ? TRUE
             : FALSE;
}

// The ping rate into "CSPT": a running mean over the last 64 periods, or
// the period itself when it jumps away from the mean.
void vMeasurePingRate(U32 t) {
  // The unsigned difference stays right when the timer wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
  const U32 period = t - s_u32LastTimeStamp;
  s_u32LastTimeStamp = t;
  U32& entry = s_au32LastPeriods[s_u8NextFreeLastPeriodEntry];
  // The oldest period leaves the sum before its entry is overwritten, which keeps sum and ring
  // equal.
  s_u32PeriodSum = s_u32PeriodSum - entry + period;
  entry = period;
  const U32 average = s_u32PeriodSum >> 6;
  U32 published = average;
  // A period above one and a half times the mean, or below half of it, restarts the ring. With 64
  // entries of 100, a period of 160 makes the sum 6460 and the mean 100; 160 exceeds 150, so the
  // ring is filled with 160 and 160 is published at once instead of creeping up over 64 pings.
  if (period > (3 * average) / 2 || period < s_u32PeriodSum / 128) {
    std::fill(s_au32LastPeriods, s_au32LastPeriods + PING_RATE_RING, period);
    s_u32PeriodSum = period * PING_RATE_RING;
    published = period;
  }
  H_DATABASE_bUpdateEverythingU32(FCID("CSPT"), published, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  s_u8NextFreeLastPeriodEntry = static_cast<U8>((s_u8NextFreeLastPeriodEntry + 1) % PING_RATE_RING);
}

// The depth of a ping of beam 0, 1 or 255, published with the best depth,
// and of beam 1 the ping rate.
void vPingDepth(PING_DESCRIPTOR* p, float fOffset, const PING_SETTINGS& set) {
  const BEAM beam = p->Beam;
  // Beam 0 reports under "IDE4" on transducer 15 and under "IDE8" on others; beam 1 uses "IDE2"
  // and a ping without a beam "IDES".
  const FOURCHARID item = beam == 1 ? FCID("IDE2") : (beam == 0 ? (p->u8Transducer == 15 ? FCID("IDE4") : FCID("IDE8")) : FCID("IDES"));
  const U32 v = u32Speed();
  float depth = 0.0f;
  if (p->bSimulated) {
    // The simulated depth is stored without the offset, so it is added here. A measured depth
    // already contains it, because it is found in samples that were shifted before.
    depth = p->fDepthMetres + fOffset;
  } else {
    // The search window is in microseconds after the transmit, and its end uses the sample count
    // left by the depth offset.
    const U32 stop = std::min(p->u32NumberOfSamples, PING_MAX_SAMPLES) * p->u32SamplePeriodMicroSeconds;
    U32 start = 0;
    const float lower = g_ProcessSettings.fLowerDepth.load();
    // In deep salt water the search skips the upper part of the water column. A known lower depth
    // sets the start at 5 % of itself, at most 22 m: 200 m gives 10 m, or 13670 microseconds at
    // 1463 m/s. Without one, the start is about 3 m when the ping reaches beyond about 61 m, and
    // about 0.6 m otherwise.
    if (g_ProcessSettings.u32WaterType.load() == WATER_SALT_DEEP && beam != BEAM_NONE) {
      if (lower > 0.0f)
        start = static_cast<U32>(std::min(lower * 0.05f, 22.0f) * 2000000.0f / static_cast<float>(v));
      else
        start = stop > 121920000u / v ? 6096000u / v : 1219200u / v;
    } else {
      const float shallowest = set.fShallowest;
      // A shallowest depth of 0.3 m starts the search at 410 microseconds; 0, a negative or a
      // non-finite value leaves the start at the transmit.
      if (std::isfinite(shallowest) && shallowest > 0.0f)
        start = static_cast<U32>(std::min(static_cast<double>(shallowest) * 2000000.0 / v, 4294967295.0));
    }
    // Half the speed per microsecond turns the two-way time back into metres: 13670 at 1463 m/s
    // gives about 10 m.
    depth = static_cast<float>(S_DEPTH_u32FindDepth(p, start, stop) * (v * 0.0000005));
  }
  // In reverse playback the depth goes into the descriptor only. Neither the beam's item nor the
  // best depth is published, and the choice sees this ping alone.
  if (s_bPlaybackReverse && g_ProcessSettings.u32SystemState.load() == STATE_PLAYBACK) {
    std::fill(sfPlaybackDepth, sfPlaybackDepth + PING_NUM_BEAMS, 0.0f);
    // The limit on the beam also keeps BEAM_NONE from indexing past the array.
    if (depth > 0.0f && beam <= 1) sfPlaybackDepth[beam] = depth;
    p->fDepthMetres = T_N_PROCESS_fSelectBestDepthInMeters(sfPlaybackDepth[1], sfPlaybackDepth[0], -1.0f);
    if (beam == 1) vMeasurePingRate(H_TICK_u32ReadFreeRunningTimerInMilliSeconds());
    return;
  }
  // The beam's depth, the best depth read back and the ping rate on one hold
  // of the database and one reading of its clock, which the ping rate and
  // the publication of the best depth take too (the clock is read under the
  // hold, where no item can be stamped later than it).
  H_DATABASE_CLOCK clock{};
  H_DATABASE_vBeginBatchOn(&clock);
  // Stored before fSelectBestDepth is called, so the choice can take this ping's depth into
  // account.
  H_DATABASE_bUpdateEverythingFloat(item, depth, P_NORMAL, D_DEPTH, nullptr, DEPTH_ITEM_TIMEOUT_S);
  p->fDepthMetres = fSelectBestDepth();
  // If nothing under the hold has read the batch's clock, the time is taken directly, still before
  // the hold ends.
  const U64 now = clock.bRead ? clock.u64Millis : L_CLOCK_qwGetTimeInMillis();
  if (beam == 1) vMeasurePingRate(static_cast<U32>(now));
  H_DATABASE_vEndBatch();
  T_N_PROCESS_vLogDepth(beam == 1 ? "IDE2" : (beam == 0 ? (p->u8Transducer == 15 ? "IDE4" : "IDE8") : "IDES"), depth);
  T_N_PROCESS_vUpdateDepthInDatabaseAt(p->fDepthMetres, static_cast<TICKS>(now));
}

// The fish of the ping into FishTargetList.
void vFindFish(const PING_DESCRIPTOR* p, float fOffset, U32 u32Shift) {
  if (p->bSimulated) {
    std::memcpy(&FishTargetList, &p->SimulatedFishList, sizeof FishTargetList);
    // The count comes with the ping, so it is limited to the size of the target array before the
    // loop.
    const U32 n = std::min<U32>(FishTargetList.u8NumberOfTargets, FISH_MAX_TARGETS);
    for (U32 k = 0; k < n; k++) {
      U32& at = FishTargetList.target[k].u32DepthInSamples;
      // The marks follow the samples by the same shift and dead band. A mark moved above the
      // surface stops at 0: at sample 10 with a shift of 27 it becomes 0.
      if (fOffset > OFFSET_DEAD_BAND_M)
        at += u32Shift;
      else if (fOffset < -OFFSET_DEAD_BAND_M)
        at = at > u32Shift ? at - u32Shift : 0;
    }
    return;
  }
  // Emptied before the early return and the noise test, so a ping that is not scanned cannot place
  // the previous ping's fish.
  FishTargetList.u8NumberOfTargets = 0;
  FishTargetList.bSimulatedFishList = FALSE;
  if ((p->Beam == 2 || p->Beam == 3) && bImagingPing(p)) return;
  U8 cutoff = 255;
  switch (p->Beam) {
    // Beam 0 serves two frequencies; exactly 50000 Hz takes the 50 kHz cut-off, anything else the
    // 83 kHz one.
    case 0: cutoff = p->u32TransmitFrequencyHertz == 50000 ? u8FishmarkCutOffThreshold50kHz : u8FishmarkCutOffThreshold83kHz; break;
    case 1: cutoff = u8FishmarkCutOffThreshold200kHz; break;
    case 2:
    case 3: cutoff = u8FishmarkCutOffThreshold455kHz; break;
    default: break;
  }
  if (p->Beam != BEAM_NONE && p->u8PeakNoiseLevel < cutoff)
    S_FISHMARK_vScanForFish(&FishTargetList, p, g_ProcessSettings.u32WaterType.load(), db_u32FishSensitivity);
}

void vProcessPing(PING_DESCRIPTOR* p) {
  // Only local pings are dropped while the sonar is disabled; others are processed as usual.
  if (!g_ProcessSettings.bSonarEnabled.load() && p->bIsLocal) {
    vReturnDescriptor(p);
    return;
  }
  // Recorded before the filters, gains and offset run, so the recording holds the samples as they
  // came in.
  if (s_bRecordSonarActive) U_SONAR_CARD_vSavePing(p);
  if (s_bPrepareForPlayback && p->u32PingIndex != 0) {
    T_N_HISTORY_vPrepareForPlayback();
    s_bPrepareForPlayback = FALSE;
  }
  const BEAM beam = p->Beam;
  // Limited before the first step that walks the sample buffers.
  if (p->u32NumberOfSamples > PING_MAX_SAMPLES) p->u32NumberOfSamples = PING_MAX_SAMPLES;
  // A ping without a transmit skips all signal steps and leaves the accumulator alone, but still
  // returns its descriptor and takes part in the column decision.
  if (p->u8TransmitCycles != 0) {
    const PING_SETTINGS set = sReadPingSettings();
    const U8 clutter = set.u8Clutter;
    U32 u32NoiseCutoff = 0;
    // a ping without filter rows is gained from its own samples
    const BOOLEAN bFiltered = vFilterSonarData(p, &u32NoiseCutoff);
    const BOOLEAN bUseSupression = bPlumbscanOnly(p->u8Transducer) ? beam != 3 : (beam != 2 && beam != 3);
    const WATER_TYPE water = static_cast<WATER_TYPE>(g_ProcessSettings.u32WaterType.load());
    const BOOLEAN bExp = S_FILTER_bExpAverageSelect();
    auto filtered = [&](BOOLEAN bAveraged) -> const U8* {
      if (!bFiltered) return p->pu8RawSonarData;
      return bAveraged ? S_FILTER_pu8ExpAveragedData() : S_FILTER_pu8TemporaryStore();
    };
    // The depth search gets averaged data as soon as averaging is selected for beam 0 or 1,
    // whatever the depth. The display input chosen further down also waits for a deep streak.
    const U8* gainIn = filtered((bExp && beam <= 1) || beam == BEAM_NONE);
    const BOOLEAN bImaging = bImagingPing(p);
    BOOLEAN bNoiseRemoved = FALSE;
    if (!bImaging && !(s_u32MSSState == 2 && (beam == 2 || beam == 3))) {
      // Scale 0 lets both gains run in one combined pass. A different scale, used for beams 0 to 2
      // when the TVG view is off, needs a second pass of its own.
      U32 scale = (beam > 2 || s_bSelectTvgView) ? 0 : (beam == 0 ? 308 : 1);
      U32 streak = 0;
      if (beam < PING_NUM_BEAMS) {
        U32& cnt = s_u32ThresholdCntForExpAvg[beam];
        // This ping's own depth is found only later, so the test uses the depth known so far.
        if (T_N_PROCESS_fCurrentDepth() > DEEP_WATER_M) {
          if (cnt <= DEEP_STREAK_MAX - 1) cnt++;
        } else {
          cnt = cnt > DEEP_STREAK_AVERAGE ? cnt - 1 : 0;
        }
        streak = cnt;
      }
      if (beam == BEAM_NONE) scale = 0;
      // Six deep pings in a row from 0 bring the streak above 5 and switch the display to averaged
      // data; a single deep reading does not.
      const U8* in = filtered((bExp && beam <= 1 && streak > DEEP_STREAK_AVERAGE) || beam == BEAM_NONE);
      // the noise removal in the same pass, where the depth offset moves
      // no sample between them
      const BOOLEAN bRemove = u32NoiseCutoff != 0 && !bOffsetMovesSamples(p, set);
      const U8* noise = bRemove ? p->pu8RawSonarData : nullptr;
      const U8 level = static_cast<U8>(std::min<U32>(u32NoiseCutoff, 255));
      if (scale == 0) {
        // the depth's gain and the display's on one attenuation row, in one pass
        S_TVG_TvgRawSonarTwice(p, gainIn, p->pu8TvgdData, in, S_FILTER_pu8TmpTvgData(), clutter, bUseSupression,
                               water, 0, noise, level);
      } else {
        S_TVG_TvgRawSonar(p, gainIn, p->pu8TvgdData, clutter, bUseSupression, water, 0);
        if (bRemove)
          S_TVG_TvgRawSonarAboveNoise(p, in, S_FILTER_pu8TmpTvgData(), clutter, bUseSupression, water, scale, noise,
                                      level);
        else
          S_TVG_TvgRawSonar(p, in, S_FILTER_pu8TmpTvgData(), clutter, bUseSupression, water, scale);
      }
      bNoiseRemoved = bRemove;
    } else {
      S_TVG_TvgRawSonar(p, gainIn, p->pu8TvgdData, clutter, bUseSupression, water, 0);
    }
    U32 u32Shift = 0;
    // Time-varied gain depends on the time since the transmit, so the samples are moved only after
    // the gain passes.
    const float fOffset = fApplyDepthOffset(p, set, &u32Shift);
    // Here the raw and the gained samples have both been shifted, so they still match index by
    // index. The result replaces the gained data in place.
    if (u32NoiseCutoff != 0 && !bNoiseRemoved)
      S_FILTER_vNoiseRemoval(p->u32NumberOfSamples, p->pu8RawSonarData, S_FILTER_pu8TmpTvgData(),
                             S_FILTER_pu8TmpTvgData(), static_cast<U8>(std::min<U32>(u32NoiseCutoff, 255)));
    if (beam == 0 || beam == 1 || beam == BEAM_NONE) {
      vPingDepth(p, fOffset, set);
    } else if (beam == 2 || beam == 3) {
      // Beams 2 and 3 do not search for a depth of their own; they take the best one known.
      p->fDepthMetres = fSelectBestDepth();
    }
    vFindFish(p, fOffset, u32Shift);
    if (beam < PING_NUM_BEAMS) {
      if (bImaging || (s_u32MSSState == 2 && (beam == 2 || beam == 3)))
        vOverwriteAccumulator(beam, p);
      else
        vPlaceInAccumulator(beam, p, &FishTargetList);
      // Signalled after the ping is in the accumulator, so whoever waits finds it there. The
      // registered default of 255 matches no accumulator beam.
      if (set.bRts && static_cast<U8>(set.u32Rts) == beam) L_SEMA_Signal(SEMA_RTS);
    }
  }
  if (beam == 0 || beam == 1) g_ProcessSettings.u32LastProcessed2DBeam = beam;
  // What the steps below need is copied out first, because the descriptor may be in use again as
  // soon as it is returned.
  const U32 position = p->u32PPIPositionInfo;
  const U8 transducer = p->u8Transducer;
  const U8 cycles = p->u8TransmitCycles;
  vReturnDescriptor(p);

  // the 360 hand-off, then the columns
  BOOLEAN bPPI = FALSE;
  const U32 state = g_ProcessSettings.u32SystemState.load();
  // A ping without a transmit put nothing in the accumulator: the picture
  // would take another ping's samples at this one's bearing.
  if (cycles != 0 &&
      (((s_u32MSSSweepState == 1 || s_u32MSSSweepState == 3) && transducer == 16 && (beam == 2 || beam == 3)) ||
       state == STATE_SIMULATION || state == STATE_INLINE_TEST || state == STATE_PLAYBACK)) {
    // The upper 16 bits are a signed position, the low 7 bits the step and bit 7 the direction.
    // 0xFFF60085 is position -10, step 5, clockwise.
    const S32 s32Position = static_cast<S32>(static_cast<S16>(position >> 16));
    const U32 u32StepFactor = position & 0x7F;
    const BOOLEAN bClockwise = (position & 0x80) ? TRUE : FALSE;
    if (state == STATE_PLAYBACK) {
      U32 steps = 0;
      BOOLEAN bValid = FALSE;
      // In playback the recorded step is written to "SSPS" only when it differs from a valid
      // "YSPS", not on each ping.
      if (H_DATABASE_bFetchU32(FCID("YSPS"), &steps, &bValid, nullptr) && bValid && steps != u32StepFactor)
        H_DATABASE_bUpdateEverythingU32(FCID("SSPS"), u32StepFactor, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
    }
    const U32 sweep = u32Fetch(FCID("SSPB"), 0);
    // Bit 0 of "SSPB" lets beam 2 into the picture and bit 1 beam 3; when the item cannot be read,
    // neither is drawn.
    if ((beam == 2 && (sweep & 1)) || (beam == 3 && (sweep & 2))) vProcessPPISonar(s32Position, beam, u32StepFactor, bClockwise);
    // Tells the column decision that the ping belongs to the 360 picture, even if its "SSPB" bit
    // kept it from being drawn. Simulation and playback report FALSE although they also feed the
    // picture.
    bPPI = (state == STATE_SIMULATION || state == STATE_POINT_OF_SALE || state == STATE_PLAYBACK) ? FALSE : TRUE;
  }
  T_N_PROCESS_vColumnDecision(beam, cycles, transducer, bPPI);
}

void vBlankColumn(BEAM beam) {
  // BEAM_NONE has no accumulator to clear.
  if (beam >= PING_NUM_BEAMS) return;
  {
    // The lock covers the clearing only and is released before the pacing call.
    L_MUTEX_Hold hold(T_N_PROCESS_resAccumulator(beam));
    vClearAccumulator(beam, TRUE);
  }
  T_N_PROCESS_vBlankColumnPacing(beam);
}

// The descriptor a message carries, when it is one of the pool's.
PING_DESCRIPTOR* pPingOf(GENERIC_MESSAGE* pMsg) {
  PING_DESCRIPTOR* p = reinterpret_cast<PING_MESSAGE*>(pMsg)->pReturnDescriptor;
  // The pointer comes from a message and is used only if the pool knows it; a null is passed back
  // without a log entry.
  if (p != nullptr && !U_PING_bIsPoolDescriptor(p)) {
    log_me("process: a ping message without a pool descriptor: dropped");
    return nullptr;
  }
  return p;
}

}  // namespace

// Runs at start and again, with the flag set, on a reset message. The flag raises the priority of
// the defaults to that of normal updates. Mailbox registration and subscription happen only on the
// first run after T_N_PROCESS_vStart.
void T_N_PROCESS_vRegisterDatabaseItems(BOOLEAN bForceFactoryDefaults) {
  const U32 p = bForceFactoryDefaults ? P_NORMAL : P_DEFAULT_SETTING;
  const U32 never = DB_TIMEOUT_NEVER;
  // If the item cannot be read, the current mode is kept; the system state below is handled the
  // same way.
  g_ProcessSettings.u32PlaybackMode = u32Fetch(FCID("CPSP"), g_ProcessSettings.u32PlaybackMode.load());
  for (FOURCHARID id : {FCID("SSDA"), FCID("YSDA")})
    H_DATABASE_bUpdateEverythingFloat(id, 0.0f, p, D_DEPTH, Depth_Alarm, never);
  H_DATABASE_bUpdateEverythingU32(FCID("SSCL"), DEFAULT_CLUTTER, p, D_UNSIGNED32, nullptr, never);
  g_ProcessSettings.u32SystemState = u32Fetch(FCID("CCST"), g_ProcessSettings.u32SystemState.load());
  for (FOURCHARID id : {FCID("SSNF"), FCID("YSNF")}) H_DATABASE_bUpdateEverythingU32(id, 25, p, D_UNSIGNED32, nullptr, never);
  for (FOURCHARID id : {FCID("SSNU"), FCID("YSNU")}) H_DATABASE_bUpdateEverythingU32(id, 75, p, D_UNSIGNED32, nullptr, never);
  H_DATABASE_bUpdateEverythingU32(FCID("SSSL"), 0, p, D_UNSIGNED32, nullptr, never);
  T_N_PROCESS_vSetSideScanFilter(0);
  for (FOURCHARID id : {FCID("SDPO"), FCID("YDPO")}) H_DATABASE_bUpdateEverythingFloat(id, 0.0f, p, D_DEPTH, Depth_Offset, never);
  H_DATABASE_bUpdateEverythingU32(FCID("SSZC"), 0, p, D_UNSIGNED32, nullptr, never);
  for (FOURCHARID id : {FCID("SSWA"), FCID("YSWA")})
    H_DATABASE_bUpdateEverythingU32(id, WATER_FRESH, p, D_UNKNOWN, Startup_Water_Type, never);
  g_ProcessSettings.u32WaterType = WATER_FRESH;
  H_DATABASE_bUpdateEverythingU32(FCID("SDBW"), 2, p, D_UNKNOWN, Plumbscan_Beam_Width, never);
  for (FOURCHARID id : {FCID("SSFS"), FCID("YSFS")})
    H_DATABASE_bUpdateEverythingU32(id, 5, p, D_UNKNOWN, Fishmark_Sensitivity, never);
  const struct {
    FOURCHARID id;
    U32 v;
  } cutoffs[] = {{FCID("SSN8"), 100}, {FCID("SSN5"), 80}, {FCID("SSN2"), 160}, {FCID("SSN4"), 255}};
  for (const auto& c : cutoffs) H_DATABASE_bUpdateEverythingU32(c.id, c.v, p, D_UNSIGNED32, nullptr, never);
  // 255 names no beam, so no ping signals SEMA_RTS until another beam is written here.
  H_DATABASE_bUpdateEverythingU32(FCID("CSRB"), 255, P_UNOWNED, D_UNSIGNED32, nullptr, never);
  // The value is itself an item id: "BDEP" points to "IDEP".
  H_DATABASE_bUpdateEverythingU32(FCID("BDEP"), FCID("IDEP"), P_NORMAL, D_FCID, Info_Depth, never);
  H_DATABASE_bUpdateEverythingS32(FCID("SSDB"), 1637, p, D_SIGNED32, nullptr, never);
  H_DATABASE_bUpdateEverythingFloat(FCID("SSSD"), static_cast<float>(dConvertToInternal(1.0, D_DEPTH, U_FEET)), p,
                                    D_DEPTH, nullptr, never);
  H_DATABASE_bUpdateEverythingS32(FCID("SSMB"), 3, p, D_SIGNED32, nullptr, never);
  if (!s_bSubscribed) {
    // A TRUE result means the item was already there, so another task holds the mailbox name and
    // the system is reset.
    if (H_DATABASE_bUpdateEverythingU32(FCID("TSNR"), M_PROCESS, P_NORMAL, D_MAILBOX, nullptr, never)) {
      ERROR_error(__FILE__, __LINE__, "Somebody else registered the Sonar Processing Task Mailbox");
      U_RESET_vReset(FALSE, FALSE);
    }
  }
  S32 state = 0;
  H_DATABASE_bFetchS32(FCID("CCST"), &state, nullptr, nullptr);
  // The TVG view is registered as off by default in simulation and point of sale, and as on in the
  // other states.
  const BOOLEAN bTvg = (state == STATE_SIMULATION || state == STATE_POINT_OF_SALE) ? FALSE : TRUE;
  for (FOURCHARID id : {FCID("STVG"), FCID("YTVG")}) H_DATABASE_bUpdateEverythingBoolean(id, bTvg, p, D_UNKNOWN, nullptr, never);
  H_DATABASE_bUpdateEverythingBoolean(FCID("SEAS"), TRUE, p, D_UNKNOWN, nullptr, never);
  H_DATABASE_bUpdateEverythingU32(FCID("SEAF"), 3, p, D_UNSIGNED32, nullptr, never);
  H_DATABASE_bUpdateEverythingBoolean(FCID("SJIG"), FALSE, p, D_UNKNOWN, nullptr, never);
  BOOLEAN bJig = FALSE;
  // Read back instead of assumed FALSE, since the item may hold another value than the default
  // just offered.
  H_DATABASE_bFetchBoolean(FCID("SJIG"), &bJig, nullptr, nullptr);
  g_ProcessSettings.bJiggingModeOn = bJig ? TRUE : FALSE;
  if (!s_bSubscribed) {
    vSubscribe();
    s_bSubscribed = TRUE;
  }
  // Comes last, after the subscription, so the values in the database can replace the defaults set
  // directly above.
  H_DATABASE_vSendMailboxAllRegisteredItems(M_PROCESS);
}

void T_N_PROCESS_vStart(void) {
  // Cleared before the registration, which otherwise would neither claim the mailbox nor
  // subscribe.
  s_bSubscribed = FALSE;
  s_bRecordSonarActive = s_bPrepareForPlayback = s_bPlaybackReverse = FALSE;
  g_ProcessSettings.u32RefillAccumulatorBeams = 0;
  T_N_PROCESS_vInitColumnPacing();
  T_N_PROCESS_vRegisterDatabaseItems(FALSE);
  vInitializeAccumulators();
  S_DEPTHALARM_vInitDepthAlarms();
  // May follow the subscription: the messages it causes are handled only in the main loop, so
  // vSelectBeam finds this mask filled.
  s_u32SupportedBeams = S_TRANSDUCER_u32GetBeamsSupportedByModel();
  T_N_PROCESS_vInitBestDepth();
  std::fill(s_u32ThresholdCntForExpAvg, s_u32ThresholdCntForExpAvg + PING_NUM_BEAMS, 0u);
  // With an empty ring the first period is far above the mean, so it fills all 64 entries by
  // itself.
  std::fill(s_au32LastPeriods, s_au32LastPeriods + PING_RATE_RING, 0u);
  s_u32PeriodSum = 0;
  s_u8NextFreeLastPeriodEntry = 0;
  // The first period counts from the start of the task, not from timer value 0.
  s_u32LastTimeStamp = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
}

void T_N_PROCESS_vSetPlaybackMode(U32 u32NewPlaybackMode) {
  const U32 old = g_ProcessSettings.u32PlaybackMode.load();
  if (u32NewPlaybackMode == old) return;
  // Outside playback the history can only be turned back to forward scrolling; no pings are
  // sought.
  if (g_ProcessSettings.u32SystemState.load() != STATE_PLAYBACK) {
    if (s_bPlaybackReverse) {
      s_bPlaybackReverse = FALSE;
      T_N_HISTORY_vSetReverseScroll(FALSE, FALSE);
    }
  } else {
    const BOOLEAN bOld = s_bPlaybackReverse;
    s_bPlaybackReverse = T_N_HISTORY_bReverseScrollForMode(u32NewPlaybackMode, bOld);
    // Leaving the end-fill mode only updates the scroll direction; the recording is not
    // repositioned.
    if (old == PLAYBACK_MODE_END_FILL) {
      T_N_HISTORY_vSetReverseScroll(s_bPlaybackReverse, FALSE);
    } else if (s_bPlaybackReverse == bOld) {
    } else if (u32NewPlaybackMode == PLAYBACK_MODE_END_FILL) {
      // Entering end fill with a change of direction also asks for a refill, but without a seek.
      T_N_HISTORY_vSetReverseScroll(s_bPlaybackReverse, TRUE);
      g_ProcessSettings.u32RefillAccumulatorBeams = REFILL_PINGS;
    } else {
      U32 stamps[PING_NUM_BEAMS];
      // A plain change of direction looks up the time stamps first, moves the recording to them,
      // and only then turns the history.
      T_N_HISTORY_vLookupColumnPingTimeStamps(s_bPlaybackReverse, stamps);
      U_SONAR_CARD_vSeekPings(stamps);
      T_N_HISTORY_vSetReverseScroll(s_bPlaybackReverse, FALSE);
      g_ProcessSettings.u32RefillAccumulatorBeams = REFILL_PINGS;
    }
  }
  g_ProcessSettings.u32PlaybackMode = u32NewPlaybackMode;
}

// Only "SSF3" and "SSF5" depend on the model's beams; other ids are accepted as they are.
BOOLEAN T_N_PROCESS_bSideFrequencyAllowed(FOURCHARID fcidChoice, U32 u32SupportedBeams) {
  if (fcidChoice == FCID("SSF3")) return (u32SupportedBeams & BEAMBIT_262KHZ_SIDE) ? TRUE : FALSE;
  if (fcidChoice == FCID("SSF5")) return (u32SupportedBeams & BEAMBIT_800KHZ_SIDE) ? TRUE : FALSE;
  return TRUE;
}

FOURCHARID T_N_PROCESS_fcidSideViewFreq(void) { return s_fcidSideViewFreq; }

void T_N_PROCESS_vUpdateNoiseTooHighFlags(BEAM Beam, U8 u8NoiseMeasure) {
  if (Beam >= PING_NUM_BEAMS) return;
  U32& damped = s_u32DampedNoiseValue[Beam];
  const U32 now = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  // A louder measure takes effect at once, a quieter one gradually, so a single quiet ping does
  // not clear the flag.
  if (u8NoiseMeasure > damped) {
    damped = u8NoiseMeasure;
  } else {
    const U32 elapsed = now - s_TimeStamps[Beam];
    // The longer the gap, the faster the decay: after 100 ms k is 5, and 180 falls to 180 * 5 / 6
    // = 150. After more than 500 ms k is 0 and the old value is forgotten. Two calls within the
    // same millisecond use 5, which avoids a division by zero.
    const U32 k = elapsed ? 500 / elapsed : 5;
    damped = damped * k / (k + 1);
  }
  s_TimeStamps[Beam] = now;
  // Two limits keep the flag from flickering: beam 0 sets it from 170 and clears it at 145 or
  // below, with no change in between. For the other beams the upper limit is 280, which an 8-bit
  // measure cannot reach.
  if (damped >= static_cast<U32>(u8NoiseThreshold[Beam]) + 25)
    T_N_PROCESS_vSetNoiseTooHighFlag(Beam, TRUE);
  else if (damped <= u8NoiseThreshold[Beam])
    T_N_PROCESS_vSetNoiseTooHighFlag(Beam, FALSE);
}

// Returns FALSE for shutdown only, which makes the main loop drain from then on.
BOOLEAN T_N_PROCESS_bHandleMessage(GENERIC_MESSAGE* pMsg) {
  switch (pMsg->Cmd) {
    case CMD_ID_SHUTDOWN:
      if (s_bRecordSonarActive) U_SONAR_CARD_vCloseRecording(0);
      return FALSE;
    case CMD_ID_NEW_DATA: vNewData(reinterpret_cast<const MESSAGE_NEW_DATA*>(pMsg)); break;
    case CMD_ID_RESET_POS: T_N_PROCESS_vRegisterDatabaseItems(TRUE); break;
    case CMD_ID_SONAR_PROCESS_PING:
      if (PING_DESCRIPTOR* p = pPingOf(pMsg)) vProcessPing(p);
      break;
    case CMD_ID_BLANK_SCROLL_PING: vBlankColumn(reinterpret_cast<MSG_BLANK_SCROLL_PING*>(pMsg)->Beam); break;
    case CMD_ID_NEW_PLAYBACK_STATE:
      T_N_PROCESS_vSetPlaybackMode(reinterpret_cast<const MSG_NEW_PLAYBACK_STATE*>(pMsg)->u32PlaybackMode);
      break;
    case CMD_ID_SONAR_PROCESS_TRIPLE_PING:
      // not processed, but its descriptors must not be lost
      T_N_PROCESS_vDrain(pMsg);
      break;
    default: break;
  }
  return TRUE;
}

// Returns the descriptors of ping messages without processing them; other messages carry none that
// this task has to return.
void T_N_PROCESS_vDrain(GENERIC_MESSAGE* pMsg) {
  if (pMsg->Cmd == CMD_ID_SONAR_PROCESS_PING) {
    if (PING_DESCRIPTOR* p = pPingOf(pMsg)) vReturnDescriptor(p);
  } else if (pMsg->Cmd == CMD_ID_SONAR_PROCESS_TRIPLE_PING) {
    for (PING_DESCRIPTOR* p : reinterpret_cast<TRIPLE_PING_MESSAGE*>(pMsg)->apReturnDescriptor)
      if (p != nullptr && U_PING_bIsPoolDescriptor(p)) vReturnDescriptor(p);
  }
}

void T_N_PROCESS_vMain(void) {
  T_N_PROCESS_vStart();
  // No message is taken before this semaphore is signalled, while those that arrive wait in the
  // mailbox.
  L_SEMA_Wait(SEMA_TNHIST_WAIT);
  BOOLEAN bRunning = TRUE;
  for (;;) {
    RTXCMSG* msg = L_MBOX_ReceiveWait(M_PROCESS);
    if (!msg) {
      // A missing message ends the task only if the mailbox has lost its semaphore; otherwise the
      // wait is repeated.
      if (L_MBOX_GetSema(M_PROCESS) == 0) return;  // the mailbox is gone
      continue;
    }
    auto* m = reinterpret_cast<GENERIC_MESSAGE*>(msg);
    // The loop goes on after shutdown, so pings still queued or arriving late give their
    // descriptors back to the pool.
    if (bRunning)
      bRunning = T_N_PROCESS_bHandleMessage(m);
    else
      T_N_PROCESS_vDrain(m);
    // The message is released here for both paths, so no handler may keep a pointer into it.
    H_MEMORY_vDumpMail(msg);
  }
}
