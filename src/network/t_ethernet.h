// Task body of ETHERNETTASK and the unit's network address.
#pragma once

#include "kernel/l_types.h"

enum E_SYSTEM_DATA_MODE : S32 { e_SystemStandaloneMode = 0, e_SystemNetworkMode = 1 };

// Standalone until an address is first found.
extern E_SYSTEM_DATA_MODE g_eSystemDataMode;

void T_ETHERNET_vMain(void);

// TRUE when the unit's interface is running and it, or else its alias, has
// an IPv4 address (then the unit is in network mode). Every call writes the
// result to "IERD" with writer priority 2.
BOOLEAN T_ETHERNET_bIsAddressReady(void);
// The unit's IPv4 address (network order): the interface's, else its alias's.
BOOLEAN T_ETHERNET_bGetLocalAddress(U32* pu32Address);
// TRUE when the peer (network order) is on the subnet of the address and
// mask given (network order); never for address 0 on either side.
BOOLEAN T_ETHERNET_bSameSubnet(U32 u32Peer, U32 u32Local, U32 u32Netmask);
// The unit's address and subnet mask (network order): the interface's, else
// its alias's. FALSE while it has no address.
BOOLEAN T_ETHERNET_bGetSubnet(U32* pu32Local, U32* pu32Netmask);

// The network source list (least form until the network sources are built):
// a source of the NMEA 2000 bus (model 255) takes its model and serial from
// the lines of its text and is announced to the broadcast receiver; an entry
// whose text is the saved NMEA 2000 GPS choice is marked selected.
void T_ETHERNET_vAddNetSource(const char* pSourceText, U32 u32Model, U32 u32DataId, U8 u8Slot, U32 u32UniqueId,
                              U32 u32SourceKind, BOOLEAN bSaved);
// The NMEA 2000 devices of a slot (255: every slot) connected or not; acts
// only when that differs from the last call.
void T_ETHERNET_vHandleNMEA2kNetSourceStatus(BOOLEAN bConnected, U8 u8Slot);
// Forgets every network source (tests and a new gateway start).
void T_ETHERNET_vClearNetSources(void);
