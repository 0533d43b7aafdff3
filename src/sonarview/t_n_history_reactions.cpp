// The sonar display's reactions to the settings whose values need more
// than a copy: the transducer selection when it does not change, the water
// type, the depth unit, the side beams, the 2D beam choice and the imaging
// palettes. Values that other units and card scripts write are taken in
// their range or ignored, with a log line; none of them resets the unit.
#include "sonarview/t_n_history_reactions.h"

#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_sema.h"
#include "sonar/s_transducer.h"
#include "sonar/t_n_process.h"
#include "sonar/t_n_process_acc.h"
#include "sonarview/t_n_history.h"
#include "sonarview/t_n_history_conf.h"
#include "sonarview/t_n_history_cursor.h"
#include "sonarview/t_n_history_palette.h"
#include "sonarview/t_n_history_ranges.h"
#include "sonarview/t_n_history_viewmode.h"
#include "sonarview/t_n_history_views.h"
#include "sonarview/t_n_history_windows.h"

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
