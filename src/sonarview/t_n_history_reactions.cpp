// The sonar display's reactions to the settings whose values need more
// than a copy: the transducer selection when it does not change, the sonar
// switch and the ping sources, the system state, the water type, the depth
// unit and the depth range, the side beams, the 2D beam choice, the gains of
// the low-frequency and 455 kHz beams and the imaging palettes. Values that
// other units and card scripts write are taken in their range or ignored,
// with a log line; none of them resets the unit.
#include "sonarview/t_n_history_reactions.h"

#include <algorithm>
#include <cmath>

#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_sema.h"
#include "sonar/t_n_ping.h"
#include "sonar/u_ping.h"
#include "sonarview/s_fishmark_history.h"
#include "sonar/s_transducer.h"
#include "sonar/t_n_process.h"
#include "sonar/t_n_process_acc.h"
#include "sonarview/t_n_history.h"
#include "sonarview/t_n_history_conf.h"
#include "sonarview/t_n_history_cursor.h"
#include "sonarview/t_n_history_keys.h"
#include "sonarview/t_n_history_mss.h"
#include "sonarview/t_n_history_mss_menus.h"
#include "sonarview/t_n_history_palette.h"
#include "sonarview/t_n_history_ranges.h"
#include "sonarview/t_n_history_viewmode.h"
#include "sonarview/t_n_history_views.h"
#include "sonarview/t_n_history_windows.h"
#include "system/h_database.h"

namespace {

constexpr U32 SPEED_OF_SOUND_FRESH = 1463;
constexpr U32 SPEED_OF_SOUND_SALT = 1500;
constexpr U32 BEAMS_SECOND_AND_THIRD = 0x6;
constexpr U32 BEAM_THIRD = 0x8;
constexpr U32 IMAGING_PALETTES = 8;

// The displayed ranges again for the water or the unit, every window
// rebuilt; the cursor's depth follows.
void vRangeRefresh(void) {
  vLayOutWindowRanges(U_VIEW_eCurrentView());
  vTriggerAllTotalScreenUpdate();
  bForceResample = TRUE;
  if (s_bCursorActive) vUpdateCursorDepthHorizScroll();
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

BOOLEAN bSimulationOrPos(void) {
  const U32 s = g_sHistorySettings.u32SystemState;
  return (s == STATE_SIMULATION || s == STATE_POINT_OF_SALE) ? TRUE : FALSE;
}

U8 u8Transducer(U32 v) { return v > 255 ? 255 : static_cast<U8>(v); }

S8 s8Saturated(S64 v) { return static_cast<S8>(v < -128 ? -128 : v > 127 ? 127 : v); }

// Every window rebuilt from its column store and the screen redrawn.
void vFullRedraw(void) {
  vTriggerAllTotalScreenUpdate();
  bForceResample = TRUE;
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// The sources shown: the local and the network sources while the sonar is on.
void vUpdateElementSelect(void) {
  HISTORY_SETTINGS& h = g_sHistorySettings;
  h.u32SonarElementSelect = h.bSonarEnabled ? (h.u32LocalPingMask | h.u32NetworkPingMask) : 0;
}

// The transducers that carry the rotating sonar as well.
BOOLEAN bCarries360(U32 t) { return (t == 5 || t == 9 || t == 10 || t == 16) ? TRUE : FALSE; }

// In simulation and point of sale the unit pings with its own transducer
// ("SSTS", 10 when unknown): its sources, with the 360 source for those that
// carry the rotating sonar.
U32 u32SimulatedLocalMask(void) {
  U32 t = 10;
  if (!H_DATABASE_bFetchU32(FCID("SSTS"), &t, nullptr, nullptr)) t = 10;
  U32 m = S_TRANSDUCER_u32GetSonarSources(u8Transducer(t));
  if (bCarries360(t)) m |= 1u << SONAR_SOURCE_360;
  return m;
}

// The 360 unit counts as deployed ("YMSS" 2), written only when it is not.
void vWriteDeployed(void) {
  U32 v = 0;
  if (H_DATABASE_bFetchU32(FCID("YMSS"), &v, nullptr, nullptr) && v == 2) return;
  H_DATABASE_bUpdateEverythingU32(FCID("YMSS"), 2, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}

// "ISEN": the sonar switched on or off (unreadable counts as off).
void vSonarEnabled(const MESSAGE_NEW_DATA* p) {
  HISTORY_SETTINGS& h = g_sHistorySettings;
  h.bSonarEnabled = (p->bValid && p->dbValue.u32Val) ? TRUE : FALSE;
  vUpdateElementSelect();
  T_N_HISTORY_vUpdateAllViews();
  const U32 s = h.u32SystemState;
  if (bSimulationOrPos() || s == STATE_PLAYBACK) vWriteDeployed();
  if (s == STATE_PLAYBACK)
    H_DATABASE_bUpdateEverythingBoolean(FCID("YMRR"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}

// "ELPM", "ENPM": the sources this unit pings and those taken from others;
// in simulation and point of sale only the simulated transducer's.
void vPingMask(FOURCHARID id, U32 v) {
  HISTORY_SETTINGS& h = g_sHistorySettings;
  if (id == FCID("ENPM")) {
    if (bSimulationOrPos()) {
      h.u32NetworkPingMask = 0;
      return;
    }
    h.u32NetworkPingMask = v;
  } else {
    h.u32LocalPingMask = bSimulationOrPos() ? u32SimulatedLocalMask() : v;
  }
  vUpdateElementSelect();
  T_N_HISTORY_vUpdateAllViews();
  vSelectPingMode();
}

// "SSEN": the user's sonar switch. Off empties this unit's own sources.
void vSonarEnableSetting(BOOLEAN b) {
  static BOOLEAN s_bLast = FALSE;
  if (b == s_bLast) return;
  s_bLast = b;
  if (b) return;
  g_sHistorySettings.u32LocalPingMask = 0;
  vUpdateElementSelect();
}

// "CCST": a new system state. Leaving playback ends its backward fill and
// scrolling; every change rebuilds the pictures. Simulation and point of
// sale ping the simulated transducer, with the 360 unit deployed when it
// carries one.
void vSystemState(U32 v) {
  HISTORY_SETTINGS& h = g_sHistorySettings;
  if (v != h.u32SystemState) {
    if (h.u32SystemState == STATE_PLAYBACK) {
      s_bReverseScroll = FALSE;
      s_u32OldPlaybackMode = 8;
      s_bEndFill = s_bWaitEndFillDone = FALSE;
      S_FISHMARK_vSetReverseScroll(FALSE);
      T_N_HISTORY_vRebuildGreyTables();
    }
    s_bPPIDisplayReset = TRUE;
    h.u32SystemState = v;
    vFullRedraw();
  }
  if (bSimulationOrPos()) {
    h.u32LocalPingMask = u32SimulatedLocalMask();
    vUpdateElementSelect();
    if (h.u32LocalPingMask & (1u << SONAR_SOURCE_360)) {
      T_N_HISTORY_v360MenusFollowSource(TRUE);
      vWriteDeployed();
      T_N_HISTORY_vUpdateAllViews();
    }
  }
  vSelectPingMode();
}

// "CSBP": the beams of a recording; a new set empties the accumulators in
// playback.
void vRecordedBeams(U32 v) {
  static U32 s_u32ReadBeamPingMask = 0;
  if (v == s_u32ReadBeamPingMask) return;
  s_u32ReadBeamPingMask = v;
  vSelectPingMode();
  if (g_sHistorySettings.u32SystemState == STATE_PLAYBACK) T_N_PROCESS_vClearAllAccumulators();
}

// "SSS5", "SSS8", "SSS4": the relative gains, as any unit may write them
// (saturated to what the beams take).
void vGain(FOURCHARID id, S32 v) {
  HISTORY_SETTINGS& h = g_sHistorySettings;
  const U32 lf = S_TRANSDUCER_u32LFBeamFrequencyHertz();
  if (id == FCID("SSS5")) {
    h.s8RelativeGainSetting50kHz = s8Saturated(v);
    if (lf > 50000) return;
  } else if (id == FCID("SSS8")) {
    h.s8RelativeGainSetting83kHz = s8Saturated(v);
    if (lf < 83000) return;
  } else {
    h.s32SidebeamSensitivity = v;
    T_N_HISTORY_vUpdate455kHzGain();
    if (S_TRANSDUCER_u8CurrentTransducer(1) == h.au32TransducerSelect[1]) vFullRedraw();
    return;
  }
  T_N_HISTORY_vSetLFBeamRelativeGain();
  vFullRedraw();
}

// A depth range end as another unit or a script may write it: a number of
// metres from 0 to the deepest a ping reaches; anything else is refused.
BOOLEAN bDepthSetting(const char* pName, float* pf) {
  const float fDeepest = static_cast<float>(PING_MAX_SAMPLES) * 13e-6f * static_cast<float>(g_u32SpeedOfSoundInWater);
  if (!std::isfinite(*pf) || *pf < 0.0f) {
    log_me("sonar history: %s range %f not a depth, ignored", pName, static_cast<double>(*pf));
    return FALSE;
  }
  if (*pf > fDeepest) {
    log_me("sonar history: %s range %f beyond %f m, taken as that", pName, static_cast<double>(*pf),
           static_cast<double>(fDeepest));
    *pf = fDeepest;
  }
  return TRUE;
}

// The ranges of the view's windows again after a change of window 0's
// range: split, zoom and side windows, and the cursor's depth.
void vDepthRangeRefresh(void) {
  vLayOutWindowRanges(U_VIEW_eCurrentView());
  if (U_VIEW_eCurrentView() == SONAR_DUAL_BEAM_VIEW_PRIORITY) vSetSplitSonarRange();
  if (s_bCursorActive) vUpdateCursorDepthHorizScroll();
  vFullRedraw();
}

// "YSLD": the lower range, automatic below the unit's least setting.
void vLowerDepth(float v) {
  if (!bDepthSetting("lower", &v)) return;
  SONAR_WINDOW* W = SonarViewInfo.Window;
  const HISTORY_SETTINGS& h = g_sHistorySettings;
  if (T_N_PING_bAutoDepthRange(v, h.unitsDepth)) {
    W[0].bManualDepthRange = FALSE;
    vAutoSelectLowerDepthRange();
  } else {
    W[0].fLowerDisplayedMetres = v;
    W[0].bManualDepthRange = TRUE;
    float fUpper = 0.0f;
    if (H_DATABASE_bFetchFloat(FCID("SSUD"), &fUpper, nullptr, nullptr) &&
        fUpper > v - h.fMinDepthRangeDifference) {
      const float f = std::max(0.0f, v - h.fMinDepthRangeDifference);
      H_DATABASE_bUpdateValueFloat(FCID("SSUD"), f, P_NORMAL);
    }
  }
  const LAYER_ID eView = U_VIEW_eCurrentView();
  SONAR_WINDOW* pCompanion = eView == PLUMBSCAN_PLUS_2D_VIEW_PRIORITY               ? &W[1]
                             : eView == PLUMBSCAN_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY ? &W[3]
                                                                                      : nullptr;
  if (pCompanion) {
    pCompanion->bManualDepthRange = W[0].bManualDepthRange;
    pCompanion->fLowerDisplayedMetres = W[0].fLowerDisplayedMetres;
  }
  vDepthRangeRefresh();
}

// "SSUD": the upper range; with a manual lower range the lower end keeps
// the least difference below it.
void vUpperDepth(float v) {
  if (!bDepthSetting("upper", &v)) return;
  const BOOLEAN bZoom = U_VIEW_eCurrentView() == SONAR_ZOOM_VIEW_PRIORITY ? TRUE : FALSE;
  SONAR_WINDOW& W0 = SonarViewInfo.Window[0];
  const float fDiff = g_sHistorySettings.fMinDepthRangeDifference;
  if (!bZoom) W0.fUpperDisplayedMetres = v;
  if (W0.bManualDepthRange && v > W0.fLowerDisplayedMetres - fDiff) {
    W0.fLowerDisplayedMetres = v + fDiff;
    H_DATABASE_bUpdateValueFloat(FCID("YSLD"), W0.fLowerDisplayedMetres, P_NORMAL);
  }
  vDepthRangeRefresh();
}

// "SSSN", "SDSN": a new contrast of the side or Plumbscan picture brings
// its gamma back to 10 ("SSSG", "SDSG"); the same contrast changes nothing.
BOOLEAN bContrast(FOURCHARID id, U32 v) {
  HISTORY_SETTINGS& h = g_sHistorySettings;
  const BOOLEAN bSide = id == FCID("SSSN") ? TRUE : FALSE;
  U32& contrast = bSide ? h.u32SideScanContrast : h.u32PlumbscanContrast;
  U32& gamma = bSide ? h.u32SideScanGamma : h.u32PlumbscanGamma;
  if (v == contrast) return TRUE;
  contrast = v;
  if (gamma != 10) {
    gamma = 10;
    H_DATABASE_bUpdateValueU32(bSide ? FCID("SSSG") : FCID("SDSG"), 10, P_NORMAL);
  }
  return FALSE;
}

// "YSSF": a side frequency the model has no beam for is refused.
BOOLEAN bSideFrequencyRefused(U32 v) {
  const U32 supported = S_TRANSDUCER_u32GetBeamsSupportedByModel();
  const BOOLEAN bRefused = (v == FCID("SSF3") && !(supported & 0x1000)) || (v == FCID("SSF5") && !(supported & 0x800));
  if (bRefused) log_me("sonar history: side frequency %08x not on this model, ignored", (unsigned)v);
  return bRefused;
}

// The 2D beam choice; FALSE when the transducer cannot show it and the
// choice fell back to the 200 kHz beam without a new layout.
BOOLEAN bBeamChoice(U32 v) {
  HISTORY_SETTINGS& h = g_sHistorySettings;
  h.u32BeamSelect = T_N_HISTORY_u32BeamChoiceOf(v);
  const U32 beams = S_TRANSDUCER_u32GetBeamsForTransducerAndSource(
                        (U8)(h.au32TransducerSelect[0] > 255 ? 255 : h.au32TransducerSelect[0]), 0) &
                    S_TRANSDUCER_u32GetBeamsSupportedByModel();
  if ((beams & BEAMS_SECOND_AND_THIRD) == 0 && (h.u32BeamSelect == 0 || h.u32BeamSelect == 4)) {
    h.u32BeamSelect = 1;
    return FALSE;
  }
  if ((beams & BEAM_THIRD) == 0 && h.u32BeamSelect == 2) {
    h.u32BeamSelect = 1;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

void T_N_HISTORY_vSetLFBeamRelativeGain(void) {
  const HISTORY_SETTINGS& h = g_sHistorySettings;
  const U32 lf = S_TRANSDUCER_u32LFBeamFrequencyHertz();
  if (lf == 50000) s_sBeamInfo[0].s8Gain = s8Saturated(5 * static_cast<S64>(h.s8RelativeGainSetting50kHz) + 30);
  if (lf == 83000) s_sBeamInfo[0].s8Gain = s8Saturated(5 * static_cast<S64>(h.s8RelativeGainSetting83kHz) + 30);
}

void T_N_HISTORY_vUpdate455kHzGain(void) {
  const HISTORY_SETTINGS& h = g_sHistorySettings;
  const S8 g = s8Saturated(5 * static_cast<S64>(h.s32SidebeamSensitivity));
  const U32 t = h.au32TransducerSelect[1];
  if (t == 2) {
    s_sBeamInfo[2].s8Gain = s_sBeamInfo[3].s8Gain = g;
  } else if (t == 15 || t == 17 || t == 18) {
    s_sBeamInfo[2].s8Gain = g;
  } else {
    s_sBeamInfo[2].s8Gain = s_sBeamInfo[3].s8Gain = 0;
  }
}

U32 T_N_HISTORY_u32SideBeamViewOf(U32 v, U32 u32Previous) {
  if (v >= SIDE_BEAM_LEFT && v <= SIDE_BEAM_BOTH) return v;
  log_me("sonar history: side beam view %u unknown, %s", (unsigned)v, v == 0 ? "ignored" : "both sides shown");
  return v == 0 ? u32Previous : (U32)SIDE_BEAM_BOTH;
}

U32 T_N_HISTORY_u32BeamChoiceOf(U32 v) { return (v > 4 || v == 3) ? 4 : v; }

BOOLEAN T_N_HISTORY_bReactToSetting(const MESSAGE_NEW_DATA* p) {
  HISTORY_SETTINGS& h = g_sHistorySettings;
  const U32 v = p->dbValue.u32Val;
  switch (p->FourCharId) {
    case FCID("YST1"): return v == h.au32TransducerSelect[0] ? TRUE : FALSE;
    case FCID("YST2"): return (v == h.au32TransducerSelect[1] || (v == 0 && h.au32TransducerSelect[1] != 0)) ? TRUE : FALSE;
    case FCID("YST3"): return v == h.au32TransducerSelect[1] ? TRUE : FALSE;
    case FCID("YST4"): return v == h.au32TransducerSelect[2] ? TRUE : FALSE;
    case FCID("ISEN"): vSonarEnabled(p); return TRUE;
    case FCID("ELPM"):
    case FCID("ENPM"): vPingMask(p->FourCharId, v); return TRUE;
    case FCID("SSEN"): vSonarEnableSetting(v ? TRUE : FALSE); return TRUE;
    case FCID("CCST"): vSystemState(v); return TRUE;
    case FCID("CSBP"): vRecordedBeams(v); return TRUE;
    case FCID("SSS5"):
    case FCID("SSS8"):
    case FCID("SSS4"): vGain(p->FourCharId, p->dbValue.s32Val); return TRUE;
    case FCID("YSLD"): vLowerDepth(p->dbValue.fVal); return TRUE;
    case FCID("SSUD"): vUpperDepth(p->dbValue.fVal); return TRUE;
    case FCID("SSSN"):
    case FCID("SDSN"): return bContrast(p->FourCharId, v);
    case FCID("YSSF"): return bSideFrequencyRefused(v);
    case FCID("YSWA"):
      g_u32SpeedOfSoundInWater = v == 0 ? SPEED_OF_SOUND_FRESH : SPEED_OF_SOUND_SALT;
      vRangeRefresh();
      return TRUE;
    case FCID("YUDP"):
      if (v != U_METRES && v != U_FEET && v != U_FATHOMS) {
        log_me("sonar history: depth unit %u unknown, ignored", (unsigned)v);
        return TRUE;
      }
      h.unitsDepth = (UNIT_TYPE)v;
      h.fMinDepthRangeDifference = T_N_HISTORY_fMinDepthRangeDifference(h.unitsDepth);
      SonarViewInfo.unitsDepth = h.unitsDepth;
      SonarViewInfo.fMinDepthRangeDifference = h.fMinDepthRangeDifference;
      vRangeRefresh();
      return TRUE;
    case FCID("SSWV"): {
      const U32 u32Previous = h.u32SideBeamView ? h.u32SideBeamView : SIDE_BEAM_BOTH;
      h.u32SideBeamView = T_N_HISTORY_u32SideBeamViewOf(v, u32Previous);
      return v == 0 ? TRUE : FALSE;
    }
    case FCID("YSSV"):
      if (!bBeamChoice(v)) return TRUE;
      T_N_PROCESS_vClearAllAccumulators();
      T_N_HISTORY_vEnableShortTransmit(TRUE);
      return FALSE;
    case FCID("SSSC"):
    case FCID("SDSC"):
      if (v < 1 || v > IMAGING_PALETTES) {
        log_me("sonar history: imaging palette %u unknown, ignored", (unsigned)v);
        return TRUE;
      }
      T_N_HISTORY_vSetSonarColorTable(v);
      return FALSE;
    default: return FALSE;
  }
}
