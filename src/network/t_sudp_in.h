// Task body of SUDPIN, and the reassembly of segmented messages that its
// receive slots run (one per multi-packet slot).
#pragma once

#include "common/sudp_msg.h"
#include "kernel/l_mbox.h"
#include "kernel/l_types.h"

// SUDPIN: up to ten receive slots, each a UDP port with an optional
// multicast group and the mailbox its messages go to. Never returns.
void T_SUDP_IN_vMain(void);

// The registration and delivery records and T_SUDP_IN_bRequest are the
// gmsg layer's (common/sudp_msg.h).

// The parts of one message a slot takes at most: more than any record sent
// over the transport (a ping of the largest kind is 54 parts), and the width
// of the bit map of parts received.
constexpr U32 SUDP_IN_MAX_PARTS = 64;

enum SUDP_RECEIVE_STATE_TYPE : U32 {
  SUDP_RECEIVE_WAIT_START = 0,
  SUDP_RECEIVE_READ_MESSAGE = 1,
  SUDP_RECEIVE_HAVE_MESSAGE = 2,
  SUDP_RECEIVE_NEW_MESSAGE = 3
};

// The reassembly state of a slot. Zero is a slot waiting for a first part
// with no buffer.
typedef struct {
  SUDP_RECEIVE_STATE_TYPE state;
  U8* pu8Message;          // part count x 1,024 bytes from the no-wait heap, or null
  U32 u32Sequence;         // the message number being reassembled
  U32 u32PartCount;        // both as part 0 gave them
  U32 u32TotalBytes;
  U64 u64PartsReceived;    // bit n: part n has come
  U32 u32PartsReceived;    // the bits set
} SUDP_IN_REASSEMBLY;

// One datagram of u32Length bytes read on a multi-packet slot. TRUE when it
// completes a message: *ppu8Message (a heap block that passes to the
// caller) holds the u32TotalBytes bytes part 0 announced, *pu32Length that
// length. A datagram is dropped (logged) when it is not 1,040 bytes, when
// its part count is 0 or above SUDP_IN_MAX_PARTS, when its total length is
// above part count x 1,024, when its part index is not below its count,
// when its count or total differ from the message's part 0, and when its
// part has come already. A message is delivered only once every part came;
// one given up (another message's datagram arrived first) is freed.
BOOLEAN T_SUDP_IN_bReassemble(SUDP_IN_REASSEMBLY* pSlot, const U8* pau8Datagram, U32 u32Length, U8** ppu8Message,
                              U32* pu32Length);
// Frees an unfinished message and returns the slot to waiting for part 0.
void T_SUDP_IN_vResetReassembly(SUDP_IN_REASSEMBLY* pSlot);

// ---- The receive slots ------------------------------------------------------------

constexpr int SUDP_IN_SLOTS = 10;
// Bytes of the buffer each datagram is read into (the read takes at most
// one datagram's 1,040: a longer one is cut).
constexpr U32 SUDP_IN_RECEIVE_BUFFER_BYTES = 1350;

typedef struct _SUDP_RECEIVER_CONTEXT_TAG_ {
  int readSocket;  // -1: the slot is free
  int port;
  SUDP_IN_REASSEMBLY reassembly;  // multi-packet slots
  unsigned isRaw;
  unsigned isMultiPacket;
  unsigned mailBox;
  char mcastAddress[16];  // "0.0.0.0" in a free slot
  S32 s32Registered;      // 0: the group is joined; -1: the join failed or is still to be made
  U32 u32Server;          // network order; 0 any sender
  U32 u32Ignored;         // datagrams of other senders dropped
  U32 u32JoinFailures;    // failed joins in a row
} sudpReceiverContextType;

// Releases every slot (sockets closed, unfinished messages freed).
void T_SUDP_IN_vInitialize(void);
// Reads the unit's address, the interface every group is joined on.
void T_SUDP_IN_vReadLocalAddress(void);
// A registration or CMD_ID_SUDP_IN_MULTICAST_RESET; other commands are
// ignored. The caller disposes of the message.
void T_SUDP_IN_vHandleMessage(GENERIC_MESSAGE* pMsg);
// One pass over the slots: pending joins tried again, then a wait of at
// most u32WaitMs for datagrams, and every readable slot drained and its
// messages delivered. Sleeps u32WaitMs when no slot is open.
void T_SUDP_IN_vDoSelect(U32 u32WaitMs);
// Slot n (0..9), or null.
const sudpReceiverContextType* T_SUDP_IN_pGetSlot(int n);
