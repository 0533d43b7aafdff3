// The best depth across beams: the one depth the unit shows, alarms on and
// stores with its columns, chosen from the 200 kHz, low-frequency and
// short-transmit readings by the beam selection, the water type, the lower
// range and the streaks of usable readings of each beam; and its
// publication as "IDEP".
//
// The streaks and the publication time are shared by the processing task and
// the sonar history task and guarded by s_lock. Redraws use the peek, which
// decides on a copy of the streaks, so a redraw never changes the depth the
// unit publishes.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "common/datadict.h"
#include "graphics/u_view.h"
#include "kernel/l_log.h"
#include "kernel/l_clock.h"
#include "sonar/t_n_process.h"
#include "system/h_database.h"
#include "system/u_convert.h"
#include "ui/s_depthalarm.h"
#include "ui/t_info_texts.h"

namespace {

constexpr float SHORT_TX_MAX_M = 6.0f;
constexpr float HF_MAX_M = 150.0f;
constexpr float LF_MIN_M = 150.0f;
constexpr float FRESH_HF_MAX_M = 175.0f;
constexpr float LOWER_RANGE_LF_M = 350.0f;
constexpr U32 VALID_STREAK = 5;    // above: the beam is trusted
constexpr U32 INVALID_STREAK = 7;  // above: the beam is ignored
constexpr TICKS PUBLISH_EVERY_MS = 250;
constexpr U32 IDEP_TIMEOUT_S = 6;
constexpr U32 DEPTH_SAMPLE_US = 26;

std::mutex s_lock;
BEAM_DEPTH_HISTORY BeamDepthHistory = {1, 0, 0, 0, 0, 0, 0, 0};
TICKS s_TimeStamp = 0;
BOOLEAN s_bPublished = FALSE;  // no publication yet: the first is never held back
std::atomic<float> s_fCurrentDepth{0.0f};

void vStreak(U32& valid, U32& invalid, bool bUsable) {
  if (bUsable) {
    valid++;
    invalid = 0;
  } else {
    valid = 0;
    invalid++;
  }
}

void vAdvance(BEAM_DEPTH_HISTORY& h, float f200, float fLF, float fST) {
  vStreak(h.u32ShortTxBeamValidCnt, h.u32ShortTxBeamInValidCnt, fST > 0.0f && fST <= SHORT_TX_MAX_M);
  if (f200 > 0.0f && f200 <= HF_MAX_M)
    vStreak(h.u32HFBeamValidCnt, h.u32HFBeamInValidCnt, true);
  else if (f200 > HF_MAX_M) {
    // a deep 200 kHz reading counts only when that beam alone is chosen
    if (g_ProcessSettings.BeamSelected.load() == 1 && g_ProcessSettings.CurrentView.load() != SONAR_DUAL_BEAM_VIEW_PRIORITY)
      vStreak(h.u32HFBeamValidCnt, h.u32HFBeamInValidCnt, true);
  } else {
    vStreak(h.u32HFBeamValidCnt, h.u32HFBeamInValidCnt, false);
  }
  vStreak(h.u32LFBeamValidCnt, h.u32LFBeamInValidCnt, fLF > LF_MIN_M);
}

float fDecide(const BEAM_DEPTH_HISTORY& h, float f200, float fLF, float fST) {
  bool b200 = f200 > 0.0f, bLF = fLF > 0.0f, bST = fST > 0.0f;
  if (h.u32ShortTxBeamInValidCnt > INVALID_STREAK) {
    bST = false;
  } else if (h.u32ShortTxBeamValidCnt > VALID_STREAK) {
    bST = true;
    b200 = bLF = false;
  } else if (h.u32HFBeamInValidCnt > INVALID_STREAK) {
    b200 = false;
  } else if (h.u32HFBeamValidCnt > VALID_STREAK) {
    bST = bLF = false;
    b200 = f200 >= 0.0f;
  } else if (h.u32LFBeamInValidCnt > INVALID_STREAK) {
    bLF = false;
  } else if (h.u32LFBeamValidCnt > VALID_STREAK) {
    bST = b200 = false;
  }
  if (bST && fST <= SHORT_TX_MAX_M) return fST;
  const float fLower = g_ProcessSettings.fLowerDepth.load();
  if (g_ProcessSettings.u32WaterType.load() == WATER_SALT_DEEP) {
    if (b200 && bLF) {
      if (fLower > LOWER_RANGE_LF_M || f200 > HF_MAX_M) return fLF;
      if (std::fabs(f200 - fLF) <= 0.1f * f200) return f200;
      return fLF < LF_MIN_M ? f200 : fLF;
    }
    if (b200) return f200;
    if (bLF) return fLF;
    return 0.0f;
  }
  if (b200 && bLF) return (fLower > LOWER_RANGE_LF_M || f200 > FRESH_HF_MAX_M) ? fLF : f200;
  if (b200) return f200;
  if (bLF) return fLF > LF_MIN_M ? fLF : 0.0f;
  return 0.0f;
}

float fSamplesToMetres(U32 u32Samples, U32 u32Speed) {
  return static_cast<float>(static_cast<double>(u32Samples) * DEPTH_SAMPLE_US * (u32Speed * 0.0000005));
}

U32 u32MetresToSamples(float fMetres, U32 u32Speed) {
  if (!(fMetres > 0.0f)) return 0;
  const double us = static_cast<double>(fMetres) * 2000000.0 / u32Speed;
  if (us >= 4294967295.0) return 0xFFFFFFFFu / DEPTH_SAMPLE_US;
  return (static_cast<U32>(us) + DEPTH_SAMPLE_US / 2) / DEPTH_SAMPLE_US;
}

U32 u32Speed() {
  const U32 v = g_u32SpeedOfSoundInWater;
  return v ? v : 1463;
}

// A depth item: its value as fetched (0 when it cannot be), and whether it
// is usable (valid and above 0).
float fItem(FOURCHARID id, bool* pbUsable) {
  float v = 0.0f;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchFloat(id, &v, &bValid, nullptr) || !std::isfinite(v)) {
    *pbUsable = false;
    return 0.0f;
  }
  *pbUsable = bValid && v > 0.0f;
  return v;
}

}  // namespace

void T_N_PROCESS_vInitBestDepth(void) {
  std::lock_guard<std::mutex> hold(s_lock);
  BeamDepthHistory = BEAM_DEPTH_HISTORY{1, 0, 0, 0, 0, 0, 0, 0};
  s_TimeStamp = 0;
  s_bPublished = FALSE;
  s_fCurrentDepth = 0.0f;
}

BEAM_DEPTH_HISTORY T_N_PROCESS_sBeamDepthHistory(void) {
  std::lock_guard<std::mutex> hold(s_lock);
  return BeamDepthHistory;
}

void T_N_PROCESS_vPreferLowFrequency(void) {
  std::lock_guard<std::mutex> hold(s_lock);
  BeamDepthHistory.u32HFBeamValidCnt = 0;
  BeamDepthHistory.u32LFBeamValidCnt = VALID_STREAK + 1;
}

float T_N_PROCESS_fSelectBestDepthInMeters(float f200depth, float fLFdepth, float fShortTxDepth) {
  std::lock_guard<std::mutex> hold(s_lock);
  vAdvance(BeamDepthHistory, f200depth, fLFdepth, fShortTxDepth);
  return fDecide(BeamDepthHistory, f200depth, fLFdepth, fShortTxDepth);
}

U32 T_N_PROCESS_u32SelectBestDepthInSamples(U32 u32DepthSamples200, U32 u32DepthSamplesLF) {
  const U32 v = u32Speed();
  const float f = T_N_PROCESS_fSelectBestDepthInMeters(fSamplesToMetres(u32DepthSamples200, v),
                                                       fSamplesToMetres(u32DepthSamplesLF, v), 0.0f);
  return u32MetresToSamples(f, v);
}

U32 T_N_PROCESS_u32PeekBestDepthInSamples(U32 u32DepthSamples200, U32 u32DepthSamplesLF) {
  const U32 v = u32Speed();
  const float f200 = fSamplesToMetres(u32DepthSamples200, v), fLF = fSamplesToMetres(u32DepthSamplesLF, v);
  BEAM_DEPTH_HISTORY copy;
  {
    std::lock_guard<std::mutex> hold(s_lock);
    copy = BeamDepthHistory;
  }
  vAdvance(copy, f200, fLF, 0.0f);
  return u32MetresToSamples(fDecide(copy, f200, fLF, 0.0f), v);
}

float fSelectBestDepth(void) {
  bool b200 = false, bLF = false, bST = false;
  float f200 = 0.0f, fLF = 0.0f, fST = 0.0f;
  LAYER_ID view = NO_VIEW_PRIORITY;
  {
    // one hold of the database and one reading of its clock for the three
    // readings and the view, where each took its own
    H_DATABASE_Batch batch;
    f200 = fItem(FCID("IDE2"), &b200);
    fLF = fItem(FCID("IDE8"), &bLF);
    fST = fItem(FCID("IDES"), &bST);
    view = U_VIEW_eCurrentView();
  }
  const float fSTUsed = bST ? fST : 0.0f;
  const BEAM sel = g_ProcessSettings.BeamSelected.load();
  if (sel == 4 || view == SONAR_DUAL_BEAM_VIEW_PRIORITY)
    return T_N_PROCESS_fSelectBestDepthInMeters(f200, fLF, fSTUsed);
  switch (sel) {
    case 0: return T_N_PROCESS_fSelectBestDepthInMeters(b200 ? f200 : 0.0f, fLF, fSTUsed);
    case 1: return T_N_PROCESS_fSelectBestDepthInMeters(f200, bLF ? fLF : 0.0f, fSTUsed);
    case BEAM_NONE: return fST;
    default: return T_N_PROCESS_fSelectBestDepthInMeters(b200 ? f200 : 0.0f, bLF ? fLF : 0.0f, fSTUsed);
  }
}

void T_N_PROCESS_vUpdateDepthInDatabase(float fDepthInMetres) {
  T_N_PROCESS_vUpdateDepthInDatabaseAt(fDepthInMetres, static_cast<TICKS>(L_CLOCK_qwGetTimeInMillis()));
}

void T_N_PROCESS_vUpdateDepthInDatabaseAt(float fDepthInMetres, TICKS now) {
  const BOOLEAN bPlayback = g_ProcessSettings.u32SystemState.load() == STATE_PLAYBACK;
  const double dInternal = dConvertToInternal(fDepthInMetres, D_DEPTH, U_METRES);
  {
    std::lock_guard<std::mutex> hold(s_lock);
    const TICKS copy = now;
    const TICKS elapsed = now - s_TimeStamp;
    if (s_bPublished && elapsed <= PUBLISH_EVERY_MS) return;
    // live, the interval runs from this try; in playback from the last publication
    if (!bPlayback) {
      s_TimeStamp = copy;
      s_bPublished = TRUE;
    }
    if (!(dInternal > 0.0)) return;
    if (bPlayback) {
      s_TimeStamp = copy;
      s_bPublished = TRUE;
    }
  }
  H_DATABASE_bUpdateEverythingFloat(FCID("IDEP"), static_cast<float>(dInternal), P_NORMAL, D_DEPTH, Info_Depth,
                                    bPlayback ? DB_TIMEOUT_NEVER : IDEP_TIMEOUT_S);
  s_fCurrentDepth = fDepthInMetres;
  T_N_PROCESS_vLogDepth("IDEP", static_cast<float>(dInternal));
  S_DEPTHALARM_vCompareNewDepthAgainstAlarmSetPoint(DEPTH_SOURCE_LOCAL_DEPTH, static_cast<float>(dInternal),
                                                   g_ProcessSettings.fDepthAlarm.load());
}

float T_N_PROCESS_fCurrentDepth(void) { return s_fCurrentDepth.load(); }

BOOLEAN T_N_PROCESS_bDepthLog(void) {
  static const BOOLEAN s_bLog = [] {
    const char* env = getenv("PELVAR_DEPTH_LOG");
    return (env != nullptr && *env != '\0' && std::strcmp(env, "0") != 0) ? TRUE : FALSE;
  }();
  return s_bLog;
}

void T_N_PROCESS_vLogDepth(const char* pcItem, float fMetres) {
  if (T_N_PROCESS_bDepthLog()) log_me("process: %s %.3f m", pcItem, static_cast<double>(fMetres));
}
