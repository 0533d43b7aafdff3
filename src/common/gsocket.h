// The socket layer: TCP and UDP sockets over IPv4 in the program's usual
// configuration, short waits for accept and connect, sends and receives that
// never block, peeks for waiting data, and the address of a network
// interface. Every function logs its own failures.
#pragma once

#include <netinet/in.h>
#include <sys/uio.h>

#include "kernel/l_types.h"

// An IPv4 socket address: u32Address in network byte order (first octet in
// the lowest byte), u32Port as a host-order number; the last two words are
// not interpreted.
typedef struct {
  U32 u32Address;
  U32 u32Port;
  U32 u32Unused1;
  U32 u32Unused2;
} GSOCKET_ADDRESS;
static_assert(sizeof(GSOCKET_ADDRESS) == 16);

typedef struct {
  int nSocket;              // the descriptor, -1 when closed
  GSOCKET_ADDRESS Address;  // the address it was created for; for an accepted socket the peer's
  int nBacklog;
  BOOLEAN bListen;
  BOOLEAN bNonBlocking;
} GSOCKET;

// How long a connect waits for the peer (milliseconds).
constexpr int GSOCKET_CONNECT_WAIT_MS = 250;

// A TCP socket with SO_REUSEADDR and SO_KEEPALIVE; with bListen bound to the
// address and port (port 0: one the system chooses, written back into
// pSocket->Address) and listening.
BOOLEAN GSOCKET_bCreate(GSOCKET* pSocket, U32 u32Address, U16 u16Port, BOOLEAN bListen, int nBacklog,
                        BOOLEAN bNonBlocking);
// A UDP socket with SO_KEEPALIVE, bound to the address and port.
BOOLEAN GSOCKET_bCreateUdp(GSOCKET* pSocket, U32 u32Address, U16 u16Port, BOOLEAN bListen, int nBacklog,
                           BOOLEAN bNonBlocking);
BOOLEAN GSOCKET_bSetNonBlocking(GSOCKET* pSocket, BOOLEAN bNonBlocking);
BOOLEAN GSOCKET_bSetBroadcastOptions(GSOCKET* pSocket);
// Sends each write at once (TCP_NODELAY): a message written in pieces is not
// held back waiting for the peer's acknowledgement of the first piece.
BOOLEAN GSOCKET_bSetNoDelay(GSOCKET* pSocket);
// Accepts one connection; a socket that is not listening is a fatal misuse.
BOOLEAN GSOCKET_bAccept(GSOCKET* pListenSocket, GSOCKET* pConnectSocket, BOOLEAN bNonBlocking);
// Connects to pSocket->Address, waiting at most GSOCKET_CONNECT_WAIT_MS; a
// listening socket is a fatal misuse. On failure the socket is closed.
BOOLEAN GSOCKET_bConnect(GSOCKET* pSocket);
// One send: bytes sent, 0 when the socket would block, -1 on error.
int GSOCKET_nSend(GSOCKET* pSocket, const char* pData, int nDataLength);
// One send gathering several pieces (struct iovec): as GSOCKET_nSend.
int GSOCKET_nSendV(GSOCKET* pSocket, const struct iovec* pPieces, int nPieces);
// One receive: bytes received, 0 when nothing waits or the peer closed, -1 on error.
int GSOCKET_nReceive(GSOCKET* pSocket, char* pData, int nMaxData);
// One datagram (the sender is not reported).
int GSOCKET_nReceiveFrom(GSOCKET* pSocket, char* pData, int nMaxData);
// One datagram and its sender: IPv4 address (network order) and port (host
// order), both 0 when the system names none.
int GSOCKET_nReceiveFromPeer(GSOCKET* pSocket, char* pData, int nMaxData, U32* pu32Address, U32* pu32Port);
// Peeks without waiting: what a receive of nMaxData would return, the data staying queued.
int GSOCKET_nDataAvailable(GSOCKET* pSocket, char* pData, int nMaxData);
int GSOCKET_nDataAvailableUdp(GSOCKET* pSocket, char* pData, int nMaxData);
BOOLEAN GSOCKET_bClose(GSOCKET* pSocket);
// General opener: a host name (when given) is resolved, else u32IPaddress
// (network order) is used; with bSetLinger a close resets the connection.
BOOLEAN GSOCKET_bOpenSocket(int* pSocket, struct sockaddr_in* pSockAddr, const char* hostname, U32 u32IPaddress,
                            U16 u16PortNumber, BOOLEAN bSetLinger, BOOLEAN bUdp);
// The IPv4 address (network order) of the named interface; FALSE when it has none.
BOOLEAN GSOCKET_bGetLocalAddress(U32* pu32Address, const char* pDevice);
// The unit's own address (network order): that of its network interface,
// else of the interface's alias; FALSE while it has neither.
BOOLEAN GSOCKET_bGetUnitAddress(U32* pu32Address);
// The IPv4 subnet mask (network order) of the named interface.
BOOLEAN GSOCKET_bGetNetmask(U32* pu32Netmask, const char* pDevice);
// The 6-byte hardware address of the named interface.
BOOLEAN GSOCKET_bGetMacAddress(unsigned char* pcMacAddress, const char* pDevice);
// The flags of the named interface (IFF_UP, IFF_RUNNING...).
BOOLEAN GSOCKET_bGetInterfaceFlags(short* pFlags, const char* pDevice);

// The unit's address and subnet mask (network order): the network
// interface's, else its alias's. FALSE while it has no address.
BOOLEAN GSOCKET_bGetUnitSubnet(U32* pu32Local, U32* pu32Netmask);
// TRUE when the peer (network order) is on the subnet of the address and
// mask given (network order); never for address 0 on either side.
BOOLEAN GSOCKET_bSameSubnet(U32 u32Peer, U32 u32Local, U32 u32Netmask);
// TRUE when the unit's interface is running and it, or else its alias, has
// an IPv4 address. Every test is told to the readiness hook: the Ethernet
// task keeps the unit's data mode and its readiness item by it.
BOOLEAN GSOCKET_bUnitAddressReady(void);
using GSOCKET_READINESS_HOOK = void (*)(BOOLEAN bReady);
void GSOCKET_vSetReadinessHook(GSOCKET_READINESS_HOOK pfnHook);
// The real IPv4 address (network order) of a connected socket's peer, 0 when unknown.
U32 GSOCKET_u32PeerAddress(const GSOCKET* pSocket);
