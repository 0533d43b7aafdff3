// Random bytes as the blocks of a navigation data upload over the PC link
// (the first byte chooses where the first block is cut, so headers and
// records land across block boundaries), completed into the unit, and as a
// received shared region. Nothing may read or write outside the save
// buffer or a record, loop without end or trust a count, length or link.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "fuzz_base.h"
#include "kernel/h_memory.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "motorlink/u_glidra.h"
#include "navdata/t_nav_pc_link.h"
#include "navdata/t_nav_shared.h"
#include "navdata/t_nav_store.h"
#include "system/h_database.h"

namespace {

std::string s_base;

void vSetUp(void) {
  if (!s_base.empty()) return;
  s_base = FUZZ_sBaseFolder("pclink");
  H_DATABASE_vInit();
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, 2);
  T_NAV_NVRAM_vInit();
  T_NAV_vInitTracksWaypointsRoutes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vSetUp();
  if (size == 0) return 0;
  const size_t nCut = data[0] % NAV_CARD_BLOCK_SIZE;
  std::vector<uint8_t> stream(data + 1, data + size);
  T_NAV_DATA_vSaveBufferInit();
  uint8_t block[NAV_CARD_BLOCK_SIZE];
  size_t nAt = 0;
  for (int nBlock = 0; nAt < stream.size() && nBlock < 200; nBlock++) {
    const size_t nWant = nBlock == 0 && nCut != 0 ? nCut : NAV_CARD_BLOCK_SIZE;
    const size_t n = stream.size() - nAt < nWant ? stream.size() - nAt : nWant;
    memset(block, 0x1A, sizeof block);  // XMODEM pads the last block
    memcpy(block, stream.data() + nAt, n);
    T_NAV_DATA_vSaveBufferSegment(NAV_CARD_BLOCK_SIZE, block);
    nAt += n;
  }
  if (data[0] & 1) T_NAV_DATA_vSaveBufferComplete();
  T_NAV_DATA_vSaveBufferFree();
  std::vector<uint8_t> buffer(stream);
  T_NAV_bStoreSyncedGroupNavDataBuffer(buffer.data(), (U32)buffer.size());
  // What the store told the trolling motor (no motor task here) is taken
  // away: kept, each input would grow the heap, and libFuzzer would look
  // for a leak after every one (its scan took half of the time).
  while (RTXCMSG* p = L_MBOX_Receive(M_GLIDRA)) {
    auto* m = reinterpret_cast<GLIDRA_DATA_MSG*>(p);
    if (m->pMsgData != nullptr) H_MEMORY_vFree(m->pMsgData);
    H_MEMORY_vDumpMail(p);
  }
  return 0;
}
