// The request to the segmented multicast sender (the SUDPOUT task of the
// network): the gmsg layer posts it, the sender carries it out.
#pragma once

#include "kernel/l_mbox.h"
#include "kernel/l_types.h"

// CMD_ID_SUDP_OUT_SEND, posted with priority 3 and no acknowledgement to
// M_SUDPOUT: sends ucpMessage (a heap block that passes to the sender) to
// the address and port, then releases it.
typedef struct {
  GENERIC_MESSAGE header;
  U8* ucpMessage;
  U32 u32MessageLength;
  U32 u32Address;      // destination IPv4, network order
  U32 u32Port;         // host order
  U32 u32Raw;          // the payload is raw data, not a gmsg message
  U32 u32MultiPacket;  // non-zero: numbered segments; zero: one datagram
} MSG_SUDP_OUT_SEND;
