// Random bytes as a message to the trolling-motor link: the first byte
// chooses a row of the link's message map, the second the sender (the
// controller that registered, or a stranger), the rest is the body. The body
// goes through the row's descriptor as the message layer decodes it (the
// enciphered ones under a fixed data key); what decodes is handed to the
// row's handler when the link takes it from that sender. Nothing may read
// past the body or leave a value unreleased, and the link's answers go
// nowhere.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "common/gmsg.h"
#include "fuzz_base.h"
#include "kernel/l_gen.h"
#include "kernel/l_options.h"
#include "motorlink/gmsg_glidra.h"
#include "motorlink/t_glidra.h"
#include "motorlink/u_glcrypt.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace {

const U8 KEY[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr U32 CONTROLLER = 0x0300010Au;  // 10.1.0.3
constexpr U32 STRANGER = 0x0900010Au;    // 10.1.0.9

BOOLEAN Nowhere(MBOX, const GMSG_ADDRESS*, U32, const G_DATA_TYPE*, void*, U64) { return TRUE; }

void vSetUp(void) {
  static bool s_bDone = false;
  if (s_bDone) return;
  s_bDone = true;
  FUZZ_sBaseFolder("glidramap");
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  T_GLIDRA_vSetAnnouncement(FALSE);
  T_GLIDRA_vSetSender(Nowhere);
  T_GLIDRA_vInit();
  GMSG_HEADER h{};
  h.u32MsgId = GMSG_ID_GLIDRA_REGISTER;
  GMSG_GLIDRA_REGISTER r{0x02010000u, 50946};
  GMSG_INFO info{};
  info.pMsgHeader = &h;
  info.pStructMsg = &r;
  info.u32PeerAddress = CONTROLLER;
  T_GLIDRA_bGmsgGlidraRegister(M_GLIDRA, &info, nullptr, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  opt_nolog = TRUE;
  vSetUp();
  if (size < 2 || size > 0x10000) return 0;
  U_GLCRYPT_vSetDataKey(KEY);
  const GMSG_MAP_INFO& row = s_GLIDRA_MsgMapInfo[data[0] % GLIDRA_MAP_ROWS];
  const U32 peer = (data[1] & 1) ? STRANGER : CONTROLLER;
  std::vector<U8> body(data + 2, data + size);
  GMSG_HEADER h{};
  h.u32MsgSignature = GMSG_SIGNATURE;
  h.u32MsgId = row.MsgIdType;
  h.u32MsgSize = static_cast<U32>(body.size());
  GMSG_vMakeSocketAddress(&h.SrcAddress, peer, 50946);
  h.u64Token = 3;
  GMSG_INFO info{};
  info.pMsgHeader = &h;
  info.pRawMsg = body.data();
  info.u32PeerAddress = peer;
  info.bReceived = TRUE;
  if (!GMSG_bParse(&info, row.pDataType)) return 0;
  if (T_GLIDRA_bPeerAccepted(row.MsgIdType, peer)) row.pfHandler(M_GLIDRA, &info, row.pvParam1, row.pvParam2);
  if (info.pStructMsg != nullptr) row.pDataType->pfDeallocate(info.pStructMsg, TRUE, row.pDataType);
  // A registration from the stranger may have taken the link: the controller
  // registers again for the next input.
  if (!T_GLIDRA_bPeerAccepted(GMSG_ID_GLIDRA_COMMAND, CONTROLLER)) {
    GMSG_GLIDRA_REGISTER r{0x02010000u, 50946};
    GMSG_HEADER rh{};
    GMSG_INFO ri{};
    ri.pMsgHeader = &rh;
    ri.pStructMsg = &r;
    ri.u32PeerAddress = CONTROLLER;
    T_GLIDRA_bGmsgGlidraRegister(M_GLIDRA, &ri, nullptr, nullptr);
  }
  return 0;
}
