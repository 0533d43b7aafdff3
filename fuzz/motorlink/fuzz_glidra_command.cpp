// Random bytes as command records of the trolling motor, each with the
// upload state it meets: per record, a flag byte (bit 0 a list is held,
// bit 1 the start-up upload, bit 2 a temporary unified route), the list's
// counts, sent counts and rooms (six U16) with its indexes, then the 12-byte
// record. Counts and indexes are whatever the bytes say: the walks over the
// lists stay within their rooms, every list is freed once, and each record
// is answered exactly once.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "common/gmsg.h"
#include "fuzz_base.h"
#include "glidra_fuzz.h"
#include "kernel/h_memory.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_options.h"
#include "motorlink/gmsg_glidra.h"
#include "motorlink/t_glidra.h"
#include "motorlink/t_glidra_link.h"
#include "navdata/t_nav_waypoint.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace {

constexpr U32 CONTROLLER = 0x0300010Au;  // 10.1.0.3
int s_nAnswers = 0;

BOOLEAN Count(MBOX, const GMSG_ADDRESS*, U32 id, const G_DATA_TYPE*, void*, U64) {
  if (id == GMSG_ID_GLIDRA_ACK) s_nAnswers++;
  return TRUE;
}

void vSetUp(void) {
  static bool s_bDone = false;
  if (s_bDone) return;
  s_bDone = true;
  FUZZ_sBaseFolder("glidracmd");
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, 2);
  T_NAV_vInitTracksWaypointsRoutes();
  T_GLIDRA_vSetAnnouncement(FALSE);
  T_GLIDRA_vSetSender(Count);
  T_GLIDRA_vInit();
  GMSG_HEADER h{};
  GMSG_GLIDRA_REGISTER r{0x02010000u, 50946};
  GMSG_INFO info{};
  info.pMsgHeader = &h;
  info.pStructMsg = &r;
  info.u32PeerAddress = CONTROLLER;
  T_GLIDRA_bGmsgGlidraRegister(M_GLIDRA, &info, nullptr, nullptr);
}

U16 u16At(const uint8_t* p) { return static_cast<U16>(p[0] | p[1] << 8); }

// A list of room entries (indexes from the bytes, wrapping), or null for none.
U16* pList(U16 room, const uint8_t*& data, size_t& size) {
  if (room == 0) return nullptr;
  U16* l = static_cast<U16*>(H_MEMORY_pvMallocNoWait(2u * room));
  for (U16 i = 0; i < room; i++) l[i] = size >= 2 ? u16At(data) : i;
  const size_t take = size < 2u * room ? size : 2u * room;
  data += take;
  size -= take;
  return l;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  opt_nolog = TRUE;
  vSetUp();
  while (size >= 1 + 12 + 12) {
    const U8 flags = data[0];
    U16 v[6];
    for (int i = 0; i < 6; i++) v[i] = static_cast<U16>(u16At(data + 1 + 2 * i) % 64);
    data += 13;
    size -= 13;
    if (flags & 1) {
      glidra_link::vFreeLists(glidra_link::s_ptMultiPtData);
      auto* l = static_cast<GL_MULTIPOINT_DATA*>(H_MEMORY_pvMallocNoWait(sizeof(GL_MULTIPOINT_DATA)));
      memset(static_cast<void*>(l), 0, sizeof *l);
      l->nWayptCount = v[0];
      l->nWayptSent = v[1];
      l->nWayptRoom = v[2];
      l->paWayptList = pList(v[2], data, size);
      l->nTrkqCount = v[3];
      l->nTrkqSent = v[4];
      l->nTrkqRoom = v[5];
      l->paTrkqList = pList(v[5], data, size);
      glidra_link::s_ptMultiPtData = l;
    }
    glidra_link::s_bStartUp = (flags & 2) ? TRUE : FALSE;
    glidra_link::s_bRouteIsTemporary = glidra_link::s_bRouteFromUnified = (flags & 4) ? TRUE : FALSE;
    glidra_link::s_u16ActiveRouteNdx = v[0];
    if (size < 12) break;
    GMSG_GLIDRA_CMD cmd;
    memcpy(&cmd, data, 12);
    data += 12;
    size -= 12;
    GMSG_HEADER h{};
    h.u32MsgId = GMSG_ID_GLIDRA_COMMAND;
    h.u64Token = 9;
    GMSG_INFO info{};
    info.pMsgHeader = &h;
    info.pStructMsg = &cmd;
    info.u32PeerAddress = CONTROLLER;
    s_nAnswers = 0;
    T_GLIDRA_bGmsgCommand(M_GLIDRA, &info, nullptr, nullptr);
    if (s_nAnswers != 1) abort();
  }
  // Nothing waits in the link's or any other mailbox between inputs.
  glidra_fuzz::vDrainMail();
  return 0;
}
