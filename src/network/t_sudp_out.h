// Task body of SUDPOUT, the segmented multicast sender, and its request.
#pragma once

#include "common/sudp_msg.h"
#include "kernel/l_mbox.h"
#include "kernel/l_types.h"

// The request it carries out (MSG_SUDP_OUT_SEND) is the gmsg layer's.

// A segmented message travels in datagrams of exactly 1,040 bytes: a
// 16-byte header of four little-endian words (message number, part index,
// part count, total length) and 1,024 bytes of the message.
constexpr U32 SUDP_DATAGRAM_BYTES = 1040;
constexpr U32 SUDP_HEADER_BYTES = 16;
constexpr U32 SUDP_PAYLOAD_BYTES = 1024;

// Datagrams of a message of that length.
constexpr U32 T_SUDP_OUT_u32PartsOf(U32 u32Length) { return (u32Length + SUDP_PAYLOAD_BYTES - 1) / SUDP_PAYLOAD_BYTES; }
// Writes part u32Part of a message as one datagram (the unused tail of the
// last one zero); FALSE when the message has no such part.
BOOLEAN T_SUDP_OUT_bMakeDatagram(const U8* pau8Message, U32 u32Length, U32 u32Sequence, U32 u32Part,
                                 U8* pau8Datagram);

struct sockaddr_in;
// Sends the message to the destination on the socket as its run of
// datagrams numbered u32Sequence, back to back; nothing for a length of 0.
// Send errors are not looked at. Returns 0.
S32 T_SUDP_OUT_s32SudpSend(const U8* pau8Message, U32 u32Length, U32 u32Sequence, int nSocket,
                           const struct sockaddr_in* pDestination);
// One CMD_ID_SUDP_OUT_SEND on the socket: segmented with u32Sequence (a
// message of 0 bytes sends nothing and takes no number) or as one plain
// datagram (of 0 bytes too). The message number for the next message.
U32 T_SUDP_OUT_u32HandleSend(int nSocket, const MSG_SUDP_OUT_SEND* pMsg, U32 u32Sequence);

// The send task's socket, bound to the unit's address, multicast going out
// of its interface; -1 when the unit has no address yet.
int T_SUDP_OUT_nOpenSocket(void);

// Sends every message posted to it: segmented or as one datagram, to the
// address through the unit's interface (multicast with TTL 1).
void T_SUDP_OUT_vMain(void);
