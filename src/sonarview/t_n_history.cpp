// HISTORYTASK: for now it only sets up the connected transducer and
// registers its mailbox, on which the ping task waits; every message is then
// taken and disposed of.
#include "sonarview/t_n_history.h"

#include <atomic>

#include "common/datadict.h"
#include "common/ui_text.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "sonar/s_transducer.h"
#include "system/error.h"
#include "system/h_database.h"
#include "system/u_reset.h"

namespace {
std::atomic<BOOLEAN> s_bToneQuiet{TRUE};

const char* const Connected_Transducer[NUM_LANGUAGES] = UI_TEXT(Connected_Transducer);

constexpr U32 DEFAULT_TRANSDUCER = 10;

// The connected transducer ("SSTS", the "Hi-Def Sidescan" when none is
// stored) and its sonar sources ("SSES").
void vRegisterTransducer(void) {
  S32 state = 0;
  while (!H_DATABASE_bFetchS32(FCID("CCST"), &state, nullptr, nullptr)) L_CLOCK_Sleep(1);
  U32 transducer = DEFAULT_TRANSDUCER;
  H_DATABASE_bFetchU32(FCID("SSTS"), &transducer, nullptr, nullptr);
  U32 sources = S_TRANSDUCER_u32GetSonarSources(transducer > 254 ? 255 : static_cast<U8>(transducer));
  if (state == STATE_SIMULATION || state == STATE_POINT_OF_SALE) sources |= 8;
  L_CLOCK_Sleep(2000);
  H_DATABASE_bUpdateEverythingU32(FCID("SSTS"), transducer, P_DEFAULT_SETTING, D_UNSIGNED32, Connected_Transducer,
                                  DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingU32(FCID("SSES"), sources, P_DEFAULT_SETTING, D_UNSIGNED32, Connected_Transducer,
                                  DB_TIMEOUT_NEVER);
}

}  // namespace

void T_N_HISTORY_vMain(void) {
  vRegisterTransducer();
  if (H_DATABASE_bUpdateEverythingU32(FCID("TSMG"), M_HISTORY, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER)) {
    ERROR_error(__FILE__, __LINE__, "Somebody else registered the Sonar History Task Mailbox");
    U_RESET_vReset(FALSE, FALSE);
  }
  // the processing task may take its first ping
  L_SEMA_Signal(SEMA_TNHIST_WAIT);
  L_MBOX_vDiscardForever(M_HISTORY);
}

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
