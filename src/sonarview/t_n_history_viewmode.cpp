// View enabling and ping-mode selection of the sonar history: the beams
// pinged follow the windows of the view on screen, and the history heights
// follow the room the data bar leaves.
#include "sonarview/t_n_history_viewmode.h"

#include <atomic>

#include "common/datadict.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "sonar/s_transducer.h"
#include "sonar/t_n_ping.h"
#include "sonar/u_ping.h"
#include "sonarview/t_n_history.h"
#include "sonarview/t_n_history_conf.h"
#include "sonarview/t_n_history_ranges.h"
#include "sonarview/t_n_history_windows.h"
#include "system/h_database.h"

namespace {

// Decides which beams ping and how high the history windows are. A new layout arrives through
// T_N_HISTORY_vViewLaidOut, which notes whether the view has a strip and then runs
// vSelectPingMode; a new data bar height arrives through
// T_N_HISTORY_vReVerifyAndUpdateActiveSonarWindowSettings, which asks for a redraw when a height
// it tracks has changed. Both work on the shared window and beam tables under RES_S_INFO, while
// the flags here are atomic and are read without it. The remaining functions answer questions
// about a view and its split side.
std::atomic<BOOLEAN> bRtsWindowUpdateable{FALSE};
std::atomic<BOOLEAN> s_bEnableShortTxPing{TRUE};
std::atomic<BOOLEAN> s_bNon360FKOrQuadViewLastVisited{FALSE};

constexpr U32 SOURCE_2D = 1;
constexpr U32 SOURCES_IMAGING = 2 | 4;
constexpr BEAM BEAM_SELECT_DUAL = 4;
constexpr BEAM BEAM_SELECT_NONE = 255;
constexpr float SHALLOW_PLUMBSCAN_METRES = 5.0f;

U32 u32Fetch(FOURCHARID id, U32 u32Default) {
  // The result of the fetch is ignored; v starts as the default so that a fetch that writes
  // nothing still yields a usable value.
  U32 v = u32Default;
  H_DATABASE_bFetchU32(id, &v, nullptr, nullptr);
  return v;
}

// A window of the current layout shows the beam, itself or blended.
BOOLEAN bWindowShowsBeam(BEAM beam) {
  // A beam without a blend holds BEAM_NONE here. The test below leaves that value out, or a window
  // with no beam would count as showing it.
  const BEAM blend = s_sBeamInfo[beam].beamBlend;
  for (const SONAR_WINDOW& w : SonarViewInfo.Window)
    if (w.Beam == beam || (blend != BEAM_NONE && w.Beam == blend)) return TRUE;
  return FALSE;
}

void vMarkAll(void) {
  vTriggerAllTotalScreenUpdate();
  bForceResample = TRUE;
}

// Reports a change so that callers can skip the costly rebuild of every column when the height is
// already right.
BOOLEAN bSetHeight(U32 u32Window, U32 u32Height) {
  SONAR_WINDOW& w = SonarViewInfo.Window[u32Window];
  if (w.u32HistoryHeight == u32Height) return FALSE;
  w.u32HistoryHeight = u32Height;
  return TRUE;
}

BOOLEAN bRtsView(LAYER_ID v) {
  switch (v) {
    case DIAGNOSTIC_A_SCOPE: case CHART_PLUS_2D_VIEW_PRIORITY: case PLUMBSCAN_PLUS_2D_VIEW_PRIORITY:
    case SONAR_VIEW_PRIORITY: case SONAR_SIDESCAN_PLUS_2D_PRIORITY: case MEGA_DIGIT_VIEW_PRIORITY:
    case SONAR_FLASHER_PRIORITY: case SONAR_PPI_PLUS_2D_VIEW_PRIORITY: return TRUE;
    default: return FALSE;
  }
}

}  // namespace

void vSelectPingMode(void) {
  // On a new layout vCommon already holds RES_S_INFO when this runs, so the same task must be able
  // to take the mutex again.
  L_MUTEX_Hold hold(RES_S_INFO);
  const U32 state = u32Fetch(FCID("CCST"), 0);
  if (state == STATE_PLAYBACK) {
    const U32 recorded = u32Fetch(FCID("CSBP"), 0);
    // Bit b stands for beam b, so a recorded value of 5 marks beams 0 and 2. Playback ignores the
    // sources and the beam selection altogether.
    for (BEAM b = 0; b < 4; b++) s_sBeamInfo[b].bPinging = (recorded & (1u << b)) ? TRUE : FALSE;
    return;
  }
  const U32 sources = T_N_PING_u32GetSourcesSelectedByLocal();
  const U32 beamSelect = u32Fetch(FCID("YSSV"), 1);
  const BOOLEAN bPos = state == STATE_POINT_OF_SALE ? TRUE : FALSE;
  // Each group of beams is set only when its source is selected; otherwise bPinging keeps its
  // earlier value.
  if (sources & SOURCE_2D) {
    // Selection 0 or 4 pings beam 0 even when no window shows it. With the default selection of 1
    // it pings only for a window, while beam 1 stops only for 255.
    s_sBeamInfo[0].bPinging = (beamSelect == 0 || beamSelect == BEAM_SELECT_DUAL || bWindowShowsBeam(0)) ? TRUE : FALSE;
    s_sBeamInfo[1].bPinging = beamSelect == BEAM_SELECT_NONE ? FALSE : TRUE;
  }
  const BOOLEAN bFlankscan = S_TRANSDUCER_bIsFlankscan();
  const BOOLEAN bPlumbscan = S_TRANSDUCER_bIsPlumbscan();
  // Transducer 15 reaches the beam 2 decision even without an imaging source; beam 3 below still
  // needs one.
  if ((sources & SOURCES_IMAGING) || S_TRANSDUCER_u8CurrentTransducer(0) == 15) {
    float depth = 0.0f;
    BOOLEAN bValid = FALSE;
    // A depth of exactly 5 counts as shallow. A depth that can't be fetched or isn't valid counts
    // as not shallow, so it doesn't start beam 2 by itself.
    const BOOLEAN bShallow =
        (H_DATABASE_bFetchFloat(FCID("IDEP"), &depth, &bValid, nullptr) && bValid && depth <= SHALLOW_PLUMBSCAN_METRES)
            ? TRUE
            : FALSE;
    s_sBeamInfo[2].bPinging =
        (bPos || bWindowShowsBeam(2) || bFlankscan || (bPlumbscan && (beamSelect == 2 || bShallow))) ? TRUE : FALSE;
  }
  if (sources & SOURCES_IMAGING)
    s_sBeamInfo[3].bPinging = (bPos || bWindowShowsBeam(3) || bFlankscan || bPlumbscan) ? TRUE : FALSE;
}

void T_N_HISTORY_vViewLaidOut(LAYER_ID LayerId) {
  bRtsWindowUpdateable = bRtsView(LayerId);
  vSelectPingMode();
}

void T_N_HISTORY_vReVerifyAndUpdateActiveSonarWindowSettings(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit,
                                                             U32 u32YOffset) {
  // A bar of 105 rows leaves 495. The test keeps the unsigned subtraction from wrapping when the
  // bar takes 600 rows or more.
  const U32 h = u32YOffset < 600 ? 600 - u32YOffset : 0;
  BOOLEAN bChanged = FALSE;
  L_MUTEX_Hold hold(RES_S_INFO);
  switch (eView) {
    case PLUMBSCAN_PLUS_SIDESCAN_VIEW_PRIORITY:
    case SONAR_SIDESCAN_PLUS_2D_PRIORITY:
      // In these views the bar over the left side alone sets window 0, so a call for another side
      // changes nothing.
      if (eSplit != SPLIT_LEFT_WINDOW) return;
      [[fallthrough]];
    case CHART_PLUS_PLUMBSCAN_VIEW_PRIORITY:
    case CHART_PLUS_2D_VIEW_PRIORITY:
    case PLUMBSCAN_VIEW_PRIORITY:
    case SONAR_VIEW_PRIORITY: bChanged = bSetHeight(0, h); break;
    case PLUMBSCAN_PLUS_2D_VIEW_PRIORITY:
    case SONAR_ZOOM_VIEW_PRIORITY:
    case SONAR_DUAL_BEAM_VIEW_PRIORITY: {
      // Both heights are set before the results are combined. Calling bSetHeight inside the ||
      // would skip window 1 whenever window 0 had changed.
      const BOOLEAN b0 = bSetHeight(0, h);
      const BOOLEAN b1 = bSetHeight(1, h);
      bChanged = b0 || b1;
      break;
    }
    case PLUMBSCAN_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY: {
      if (eSplit != SPLIT_LEFT_WINDOW) return;
      // Two stacked windows share the room. An odd height loses a row to the division: 495 gives
      // 247 each.
      const BOOLEAN b0 = bSetHeight(0, h / 2);
      const BOOLEAN b3 = bSetHeight(3, h / 2);
      bChanged = b0 || b3;
      break;
    }
    case SONAR_SIDEVIEW_AND_DOWN:
      switch (SonarViewInfo.eQuadLayout) {
        case QUAD_LAYOUT_3_PANE_FLAT:
        case QUAD_LAYOUT_3_PANE_SLANTED: {
          const U32 pane = SonarViewInfo.eQuadLayout == QUAD_LAYOUT_3_PANE_FLAT
                               ? h
                               : (u32YOffset < 334 ? 334 - u32YOffset : 0);
          bChanged = bSetHeight(0, pane);
          bSetHeight(1, pane);
          bSetHeight(2, pane);
          break;
        }
        case QUAD_LAYOUT_HORIZONTAL: {
          // The panes give up 1 or 3 rows of their half: 495 gives a half of 247 and heights of
          // 246, 244 and 244. The tests stop a very small half from wrapping below zero.
          const U32 half = h / 2;
          const BOOLEAN b0 = bSetHeight(0, half >= 1 ? half - 1 : 0);
          const BOOLEAN b1 = bSetHeight(1, half >= 3 ? half - 3 : 0);
          const BOOLEAN b2 = bSetHeight(2, half >= 3 ? half - 3 : 0);
          bChanged = b0 || b1 || b2;
          break;
        }
        case QUAD_LAYOUT_VERTICAL: {
          const U32 half = h / 2;
          bChanged = bSetHeight(0, half >= 1 ? half - 1 : 0);
          break;
        }
        default: break;
      }
      break;
    default: break;
  }
  // Still under RES_S_INFO, so a frame copies the new height together with its redraw request.
  if (bChanged) vMarkAll();
}

U8 T_N_HISTORY_u8CurrentFKTransducer(void) {
  return static_cast<U8>(g_sHistorySettings.au32TransducerSelect[1] & 0xFF);
}

void T_N_HISTORY_vEnableShortTransmit(BOOLEAN bEnable) {
  // The transducer is checked when this is called and the result is stored, so after a change of
  // transducer the flag stays as it was until the next call.
  s_bEnableShortTxPing = (bEnable && !S_TRANSDUCER_bIsPlumbscan()) ? TRUE : FALSE;
}

BOOLEAN T_N_HISTORY_bShortTransmitEnabled(void) { return s_bEnableShortTxPing.load(); }

BOOLEAN T_N_HISTORY_bIsSideOrDownView(LAYER_ID eView) {
  switch (eView) {
    case SONAR_SIDEVIEW: case CHART_PLUS_SIDESCAN_VIEW_PRIORITY: case SONAR_SIDESCAN_PLUS_2D_PRIORITY:
    case PLUMBSCAN_PLUS_SIDESCAN_VIEW_PRIORITY: case PLUMBSCAN_PLUS_2D_VIEW_PRIORITY: case PLUMBSCAN_VIEW_PRIORITY:
    case PLUMBSCAN_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY: case CHART_PLUS_PLUMBSCAN_VIEW_PRIORITY: return TRUE;
    default: return FALSE;
  }
}

// vLayOutWindowRanges uses this list to decide whether to set the side range, so a view added here
// also gets that range when it is laid out.
BOOLEAN T_N_HISTORY_bIsSideBeamView(LAYER_ID eView) {
  switch (eView) {
    case SONAR_SIDESCAN_PLUS_2D_PRIORITY: case SONAR_SIDEVIEW_AND_DOWN: case SONAR_SIDEVIEW:
    case SONAR_2D_PLUS_FK_VIEW_PRIORITY: case PLUMBSCAN_PLUS_SIDESCAN_VIEW_PRIORITY:
    case PLUMBSCAN_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY: case CHART_PLUS_SIDESCAN_VIEW_PRIORITY:
    case CHART_PLUS_FK_VIEW_PRIORITY: return TRUE;
    default: return FALSE;
  }
}

BOOLEAN T_N_HISTORY_bGetNon360FKOrQuadViewLastVisited(void) { return s_bNon360FKOrQuadViewLastVisited.load(); }

void T_N_HISTORY_vSetNon360FKOrQuadViewLastVisited(BOOLEAN b) { s_bNon360FKOrQuadViewLastVisited = b; }

// The scrolling side depends on the partner: beside another sonar picture it is the right window,
// beside a chart the left one.
BOOLEAN bVerticalScrollingWindow(LAYER_ID eLayer, SPLIT_WINDOW_TYPE eSplit) {
  switch (eLayer) {
    case SONAR_SIDEVIEW: return TRUE;
    case SONAR_SIDESCAN_PLUS_2D_PRIORITY:
    case PLUMBSCAN_PLUS_SIDESCAN_VIEW_PRIORITY:
    case PLUMBSCAN_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY: return eSplit == SPLIT_RIGHT_WINDOW ? TRUE : FALSE;
    case CHART_PLUS_SIDESCAN_VIEW_PRIORITY: return eSplit == SPLIT_LEFT_WINDOW ? TRUE : FALSE;
    default: return FALSE;
  }
}

BOOLEAN T_N_HISTORY_bInFlankscanView(void) {
  return bVerticalScrollingWindow(U_VIEW_eCurrentView(), U_VIEW_eCurrentSplit());
}

BOOLEAN T_N_HISTORY_bRtsWindowUpdateable(void) { return bRtsWindowUpdateable.load(); }

BOOLEAN T_N_HISTORY_bIsMyCursorView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  // Each unknown argument is replaced separately, so a caller may name the view and leave the
  // split to the current one, or the reverse.
  if (eView == UNKNOWN_VIEW) eView = U_VIEW_eCurrentView();
  if (eSplit == UNKNOWN_SPLIT) eSplit = U_VIEW_eCurrentSplit();
  switch (eView) {
    case PLUMBSCAN_VIEW_PRIORITY: case SONAR_2D_PLUS_FK_VIEW_PRIORITY: case SONAR_VIEW_PRIORITY:
    case SONAR_ZOOM_VIEW_PRIORITY: case SONAR_DUAL_BEAM_VIEW_PRIORITY: case SONAR_PPI_DISPLAY_VIEW_PRIORITY:
    case SONAR_PPI_PLUS_2D_VIEW_PRIORITY: case PLUMBSCAN_PLUS_SIDESCAN_VIEW_PRIORITY:
    case PLUMBSCAN_PLUS_2D_VIEW_PRIORITY: case PLUMBSCAN_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY: return TRUE;
    // Compares the whole stored number, not its low byte. A missing value reads as 0 and so gives
    // TRUE.
    case SONAR_SIDEVIEW: return u32Fetch(FCID("YST3"), 0) == 3 ? FALSE : TRUE;
    case SONAR_PPI_PLUS_CHART_VIEW_PRIORITY: return eSplit == SPLIT_RIGHT_WINDOW ? TRUE : FALSE;
    case SONAR_SIDESCAN_PLUS_2D_PRIORITY: return (eSplit == SPLIT_RIGHT_WINDOW || eSplit == SPLIT_LEFT_WINDOW) ? TRUE : FALSE;
    case CHART_PLUS_2D_VIEW_PRIORITY: case SONAR_3D_PLUS_2D_VIEW_PRIORITY: case CHART_PLUS_SIDESCAN_VIEW_PRIORITY:
    case CHART_PLUS_PLUMBSCAN_VIEW_PRIORITY: return eSplit == SPLIT_LEFT_WINDOW ? TRUE : FALSE;
    default: return FALSE;
  }
}

void T_N_HISTORY_vUpdateFKPBMSSiconDataboxOffset(U32) {}
