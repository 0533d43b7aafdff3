// The requests to the segmented multicast sender and receiver (the SUDPOUT
// and SUDPIN tasks of the network) and the receiver's delivery: the gmsg
// layer and the tasks that take streams post them, the network carries
// them out.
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

// CMD_ID_SUDP_IN_REGISTER to M_SUDPIN (priority 3, no acknowledgement):
// opens a slot (doRegister) or releases one. Slots are found by their group
// text first, then by port.
typedef struct {
  GENERIC_MESSAGE header;
  unsigned doRegister;
  unsigned port;
  unsigned mailBox;
  unsigned isRaw;          // deliver as MSG_SUDP_IN_RECEIVE, else to the gmsg task
  unsigned isMultiPacket;  // the port carries segmented datagrams, else plain ones
  char mcastAddress[16];   // the group, dotted; text beginning with '0' ("0.0.0.0"): none
  // The unit the registrant takes the stream from (IPv4, network order): the
  // slot takes only datagrams whose source address, as the system reports
  // it, is this one. 0: any sender. It stays inside this unit.
  U32 u32Server;
} MSG_SUDP_IN_REGISTER;

// CMD_ID_SUDP_IN_RECEIVE to a raw slot's mailbox: one whole message, a heap
// block that passes to the receiver with the message, which frees both.
typedef struct {
  GENERIC_MESSAGE header;
  unsigned char* cpMessageBody;
  unsigned u32MessageLength;
  unsigned u32Port;        // the slot's port
  char mcastAddress[16];   // the slot's group text
  U32 u32Server;           // the slot's server (every datagram came from it); 0: any sender
} MSG_SUDP_IN_RECEIVE;

// Posts a registration (TRUE when it was posted). u32Group: the group in
// network order, 0 for none.
BOOLEAN T_SUDP_IN_bRequest(BOOLEAN bRegister, U16 u16Port, MBOX mbox, BOOLEAN bRaw, BOOLEAN bMultiPacket,
                           U32 u32Group, U32 u32Server);
