// The set-up the trolling-motor link's message fuzz targets share: a store
// and settings in a base folder of their own, the link task's state with
// nothing sent anywhere, and one controller registered at CONTROLLER, so
// that the messages a target builds are taken as that controller's.
#pragma once

#include "common/gmsg.h"
#include "fuzz_base.h"
#include "kernel/h_memory.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "motorlink/gmsg_glidra.h"
#include "motorlink/t_glidra.h"
#include "motorlink/t_glidra_link.h"
#include "nav/t_nav_glidra.h"
#include "navdata/t_nav_waypoint.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace glidra_fuzz {

constexpr U32 CONTROLLER = 0x0300010Au;  // 10.1.0.3

inline BOOLEAN Nowhere(MBOX, const GMSG_ADDRESS*, U32, const G_DATA_TYPE*, void*, U64) { return TRUE; }

// Once a process: folder names the base folder under the fuzz root.
inline void vSetUpRegistered(const char* folder) {
  static bool s_bDone = false;
  if (s_bDone) return;
  s_bDone = true;
  FUZZ_sBaseFolder(folder);
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, 2);
  T_NAV_vInitTracksWaypointsRoutes();
  T_GLIDRA_vSetAnnouncement(FALSE);
  T_GLIDRA_vSetSender(Nowhere);
  T_GLIDRA_vInit();
  GMSG_HEADER h{};
  GMSG_GLIDRA_REGISTER r{0x02010000u, 50946};
  GMSG_INFO info{};
  info.pMsgHeader = &h;
  info.pStructMsg = &r;
  info.u32PeerAddress = CONTROLLER;
  T_GLIDRA_bGmsgGlidraRegister(M_GLIDRA, &info, nullptr, nullptr);
}

// The mail an input left, thrown away as its readers would: navigation's
// motor-link notices hand over the path or point they carry.
inline void vDrainMail(void) {
  for (MBOX m : {M_GLIDRA, M_NAV, M_ALARM, M_MENU})
    while (RTXCMSG* p = L_MBOX_Receive(m)) {
      auto* g = reinterpret_cast<NAV_GLIDRA_DATA_MSG*>(p);
      if (m == M_NAV && g->msg.Cmd == CMD_ID_NAV_GLIDRA && g->pData != nullptr) {
        const bool bStart = g->eGlCmd == NAV_GLIDRA_TRKQ &&
                            (g->eGlSubCmd == NAV_GL_TRKQ_NAV_STARTED || g->eGlSubCmd == NAV_GL_TRKQ_NAV_REVERSED ||
                             g->eGlSubCmd == NAV_GL_TRKQ_REC_SYNC);
        if (bStart) H_MEMORY_vFree(static_cast<TRKQ_NAV_START_MSG*>(g->pData)->pTrekla);
        H_MEMORY_vFree(g->pData);
      }
      H_MEMORY_vDumpMail(p);
    }
}

}  // namespace glidra_fuzz
