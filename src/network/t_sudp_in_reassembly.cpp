// The reassembly of segmented messages that each multi-packet receive slot
// of SUDPIN runs, apart from the task so that what drives it alone (the
// fuzz target, the benchmark) needs none of the task's sockets.
//
// Reassembly: a message starts with its part 0, which fixes its number, its
// part count and its total length and sizes its buffer (part count x 1,024
// bytes, from the no-wait heap). Later parts are placed by index.
// What another unit sends is not trusted: each header is checked against
// itself and against part 0 before a byte is copied, so no part is written
// outside the buffer and the length delivered is the one the buffer was
// sized for; a bit map of the parts received keeps a duplicate from
// standing in for a lost part, and a message is delivered only when every
// part came. A datagram of another message gives up the unfinished one.
// Refused datagrams are logged once an episode (a stream of them from one
// unit never floods the log); a delivered message ends the episode.
#include "network/t_sudp_in.h"

#include <string.h>

#include "kernel/l_log.h"
#include "network/t_sudp_out.h"
#include "kernel/h_memory.h"

namespace {

constexpr const char* REFUSED_KEY = "sudpReceive";

U32 u32Get(const U8* p) {
  return static_cast<U32>(p[0]) | static_cast<U32>(p[1]) << 8 | static_cast<U32>(p[2]) << 16 |
         static_cast<U32>(p[3]) << 24;
}

// Part 0 of a message: a fresh buffer, its payload copied. FALSE when the
// heap has no block for it (the slot then waits for another part 0).
bool bStartMessage(SUDP_IN_REASSEMBLY* s, U32 u32Sequence, U32 u32Count, U32 u32Total, const U8* pau8Payload,
                   const char* pcNoMemory) {
  const U32 bytes = u32Count * SUDP_PAYLOAD_BYTES;
  s->pu8Message = static_cast<U8*>(H_MEMORY_pvMallocNoWait(bytes));
  if (!s->pu8Message) {
    log_me("%s", pcNoMemory);
    T_SUDP_IN_vResetReassembly(s);
    return false;
  }
  // Not cleared: a message is handed on only once each of its parts has
  // written its 1,024 bytes, which cover the whole buffer.
  memcpy(s->pu8Message, pau8Payload, SUDP_PAYLOAD_BYTES);
  s->state = SUDP_RECEIVE_READ_MESSAGE;
  s->u32Sequence = u32Sequence;
  s->u32PartCount = u32Count;
  s->u32TotalBytes = u32Total;
  s->u64PartsReceived = 1;
  s->u32PartsReceived = 1;
  return true;
}

}  // namespace

void T_SUDP_IN_vResetReassembly(SUDP_IN_REASSEMBLY* pSlot) {
  if (!pSlot) return;
  if (pSlot->pu8Message) H_MEMORY_vFree(pSlot->pu8Message);
  *pSlot = SUDP_IN_REASSEMBLY{};
}

BOOLEAN T_SUDP_IN_bReassemble(SUDP_IN_REASSEMBLY* pSlot, const U8* pau8Datagram, U32 u32Length, U8** ppu8Message,
                              U32* pu32Length) {
  if (!pSlot || !pau8Datagram || !ppu8Message || !pu32Length) return FALSE;
  if (u32Length != SUDP_DATAGRAM_BYTES) {
    L_LOG_bFailure(REFUSED_KEY, "sudpReceive: got wrong sized packet. n = %d", static_cast<int>(u32Length));
    return FALSE;
  }
  const U32 sequence = u32Get(pau8Datagram);
  const U32 part = u32Get(pau8Datagram + 4);
  const U32 count = u32Get(pau8Datagram + 8);
  const U32 total = u32Get(pau8Datagram + 12);
  const U8* payload = pau8Datagram + SUDP_HEADER_BYTES;
  // A header at odds with itself is refused before it touches the slot.
  if (count == 0 || count > SUDP_IN_MAX_PARTS || total > count * SUDP_PAYLOAD_BYTES) {
    L_LOG_bFailure(REFUSED_KEY, "sudpReceive: header refused: part count %u, total %u", static_cast<unsigned>(count),
                   static_cast<unsigned>(total));
    return FALSE;
  }
  if (pSlot->state == SUDP_RECEIVE_READ_MESSAGE && sequence != pSlot->u32Sequence) {
    log_me("sudpReceive: sequence mismatch!!");
    T_SUDP_IN_vResetReassembly(pSlot);
    if (part == 0 && !bStartMessage(pSlot, sequence, count, total, payload, "sudpReceive: re-malloc failed!"))
      return FALSE;
    if (part != 0) return FALSE;
  } else if (pSlot->state != SUDP_RECEIVE_READ_MESSAGE) {
    if (part != 0) return FALSE;  // the middle of a message: wait for its start
    if (!bStartMessage(pSlot, sequence, count, total, payload, "sudpReceive: malloc failed!")) return FALSE;
  } else {
    if (part >= pSlot->u32PartCount) {
      log_me("sudpReceive: messagePartSequenceNumber >= messageTotalPartsCount!");
      T_SUDP_IN_vResetReassembly(pSlot);
      return FALSE;
    }
    if (count != pSlot->u32PartCount || total != pSlot->u32TotalBytes) {
      L_LOG_bFailure(REFUSED_KEY, "sudpReceive: part %u of message %u says %u parts, %u bytes: refused",
                     static_cast<unsigned>(part), static_cast<unsigned>(sequence), static_cast<unsigned>(count),
                     static_cast<unsigned>(total));
      return FALSE;
    }
    const U64 bit = U64{1} << part;
    if (pSlot->u64PartsReceived & bit) {
      L_LOG_bFailure(REFUSED_KEY, "sudpReceive: part %u of message %u came twice: refused",
                     static_cast<unsigned>(part), static_cast<unsigned>(sequence));
      return FALSE;
    }
    memcpy(pSlot->pu8Message + part * SUDP_PAYLOAD_BYTES, payload, SUDP_PAYLOAD_BYTES);
    pSlot->u64PartsReceived |= bit;
    pSlot->u32PartsReceived++;
  }
  if (pSlot->u32PartsReceived < pSlot->u32PartCount) return FALSE;
  *ppu8Message = pSlot->pu8Message;
  *pu32Length = pSlot->u32TotalBytes;
  pSlot->pu8Message = nullptr;
  T_SUDP_IN_vResetReassembly(pSlot);
  L_LOG_vRecovered(REFUSED_KEY);
  return TRUE;
}
