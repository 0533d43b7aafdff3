// HISTORYTASK: nothing to do yet; every message is taken and disposed of.
#include "sonarview/t_n_history.h"

#include <atomic>

#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"

namespace {
std::atomic<BOOLEAN> s_bToneQuiet{TRUE};
}  // namespace

void T_N_HISTORY_vMain(void) { L_MBOX_vDiscardForever(M_HISTORY); }

void T_N_HISTORY_vUpdateToneState(BOOLEAN bQuiet) { s_bToneQuiet = bQuiet; }

BOOLEAN T_N_HISTORY_bToneQuiet(void) { return s_bToneQuiet.load(); }

BOOLEAN T_N_HISTORY_bIsMyCursorView(LAYER_ID, SPLIT_WINDOW_TYPE) { return FALSE; }

BOOLEAN T_N_HISTORY_bDrawSiZoomWindow(BITMAP*, WINDOW_SPECIFICATION_POINTER, S32*, S32*) { return FALSE; }

BOOLEAN T_N_HISTORY_bDrawDiZoomWindow(BITMAP*, WINDOW_SPECIFICATION_POINTER, S32*, S32*) { return FALSE; }

BOOLEAN T_N_HISTORY_bMSSCursorOffset(POINT*) { return FALSE; }

BOOLEAN T_N_HISTORY_bCursoredWaypointInMSS(void) { return FALSE; }

void T_N_HISTORY_vReVerifyAndUpdateActiveSonarWindowSettings(LAYER_ID, SPLIT_WINDOW_TYPE, U32) {}

// No rotating sonar is driven yet: there is nothing to retract.
void T_N_HISTORY_vRetractAction(void) {}
