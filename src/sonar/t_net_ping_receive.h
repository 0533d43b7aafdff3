// The network sonar client's receiving side: the network ping receive task
// (NETPINGRECEIVETASK, mailbox M_NETPING) takes the pings other units
// multicast, reassembled by the segmented multicast receiver (SUDPIN) and
// delivered as MSG_SUDP_IN_RECEIVE, and the readers here check what
// arrives before any of it is used. Everything a datagram or a received record says is outside input:
// lengths, counts, beams, periods and positions are checked first.
#pragma once

#include "common/sudp_msg.h"
#include "kernel/l_types.h"
#include "sonar/u_ping.h"
#include "system/t_slp_client_msg.h"

void T_NET_PING_RECEIVE_vMain(void);

// ---- Received pings ------------------------------------------------------------------

// Periods a received ping may give for one sample, microseconds.
constexpr U32 NET_PING_MIN_SAMPLE_PERIOD_US = 1;
constexpr U32 NET_PING_MAX_SAMPLE_PERIOD_US = 1000;
// Steps of the rotating sonar's turn.
constexpr S32 NET_PING_PPI_STEPS = 1600;

// Reads a received multicast ping image (the 276-byte record and its
// samples) into a pool descriptor, keeping the descriptor's own buffers. An
// image shorter than the record, a beam above 3 or a sample period outside
// 1..1000 us is refused with a log line (FALSE, the descriptor's buffers
// untouched). The samples taken are min(count, 55,000, bytes that follow the
// record); the fish list is left empty and bIsLocal false; the rotating
// sonar's position (bits 16-31 of the position word) is brought into 0..1599.
BOOLEAN T_NET_PING_RECEIVE_bReadPingImage(const U8* pau8Image, U32 u32Length, PING_DESCRIPTOR* pPoolDescriptor);
// The ingress checks of a ping already read (also for pings that came by
// gmsg): beam 0..3 and the sample period; normalises the position word.
BOOLEAN T_NET_PING_RECEIVE_bCheckReceivedPing(PING_DESCRIPTOR* p);

// ---- Client side -----------------------------------------------------------------------

// CMD_ID_NETWORK_REGISTER_4DATA (system/t_slp_client_msg.h) to the ping task: a
// selected unit's sonar service was found (bRegister) or lost; userData is the
// source-selection item ("SN2D", "SNPB", "SNFK", "S360").

// Registers with the server (the source's local pinging stops, its pings
// are used once the server answers) or unregisters from it (the source is
// no longer taken from the network). FALSE when the source is unknown or
// the request could not be sent.
BOOLEAN T_NET_PING_RECEIVE_bHandleServerConnection(const NETWORK_REGISTER_4DATA_MESSAGE* pMsg);

// The source of a multicast group (239.s.c.d, network order): 0 for
// s = 0, the current imaging source for s = 2, 3 for s = 4; 4 (none) else.
U32 T_NET_PING_RECEIVE_u32SourceOfGroup(U32 u32Group);
// Registers for the source named by its selection item ("SN2D", "SNPB",
// "SNFK", "S360") at the server: GMSG_ID_SONAR_REQUEST_DATA {1, 55,000,
// source}, then the server stored and the state REGISTER.
BOOLEAN T_NET_PING_RECEIVE_bRegisterForNetworkData(U32 u32ServerIP, U32 u32ServerPort, U32 u32UserData);
void T_NET_PING_RECEIVE_vUnregisterForNetworkData(U32 u32ServerIP, U32 u32ServerPort, U32 u32UserData);
// FALSE for a ping this unit's model has no beam for (u32ModelBeams: its
// beam element bits): 2D at 83, 50 or 455 kHz, side-looking at 800 or
// 262 kHz; pings of other frequencies pass.
BOOLEAN T_NET_PING_RECEIVE_bModelShowsPing(U32 u32Source, U32 u32FrequencyHertz, U32 u32ModelBeams);
// The last time (ms) a ping of the source was taken; 0 for other sources.
U32 T_NET_PING_RECEIVE_u32LastUpdateTick(U32 u32Source);
// Takes one received multicast message of a group: checks the sender (the
// stored server of the group's source), the client state and the image,
// and hands a usable ping to the processing task. TRUE when it was taken.
BOOLEAN T_NET_PING_RECEIVE_bTakeMulticastPing(const U8* pau8Image, U32 u32Length, U32 u32Group, U32 u32Sender);
// The UDP port and multicast group (network order) a server's pings of the
// source come on: 2D 50880 on 239.0.c.d, down- and side-looking 50882 on
// 239.2.c.d, the rotating sonar 50883 on 239.4.c.d, c.d the server's last
// octets. FALSE for another source.
BOOLEAN T_NET_PING_RECEIVE_bStreamOf(U32 u32Source, U32 u32Server, U16* pu16Port, U32* pu32Group);
// Asks SUDPIN to receive (or stop receiving) the server's pings of the
// source for this task: a raw, segmented slot that takes datagrams from
// that server only. A server the service directory lists is taken on the
// group it announces (the announced-stream hook), any other on the group
// its address gives.
BOOLEAN T_NET_PING_RECEIVE_bRequestStream(U32 u32Source, U32 u32Server, BOOLEAN bRegister);
// The service directory's share of that request: when the server's stream
// of the source is listed with a group, it (un)registers this task for it
// and answers TRUE; FALSE when it is not listed. Unset: never listed.
using NET_PING_ANNOUNCED_STREAM_HOOK = BOOLEAN (*)(U32 u32Source, U32 u32Server, BOOLEAN bRegister);
void T_NET_PING_RECEIVE_vSetAnnouncedStreamHook(NET_PING_ANNOUNCED_STREAM_HOOK pfnHook);
// One message of this task's mailbox: a received ping (MSG_SUDP_IN_RECEIVE,
// its bytes freed here) or a setting of the imaging source. The caller
// disposes of the message.
void T_NET_PING_RECEIVE_vHandleMessage(GENERIC_MESSAGE* pMsg);
