// Task body of ETHERNETTASK (mailbox 45, "TETH"), the unit's network address,
// the data modes, the Ethernet events and alarms, the settling of newly seen
// sources, the interface configuration file and the multicast groups.
#pragma once

#include "common/datadict.h"
#include "kernel/l_mbox.h"
#include "kernel/l_types.h"
#include "sonar/s_transducer.h"
#include "ui/t_alarm.h"

enum E_SYSTEM_DATA_MODE : S32 { e_SystemStandaloneMode = 0, e_SystemNetworkMode = 1 };

// Standalone until an address is first found.
extern E_SYSTEM_DATA_MODE g_eSystemDataMode;

// What a reporter of the interface's state tells the task (CMD_ID_ETHERNET_EVENT).
enum ETHERNET_EVENT : S32 {
  ETHERNET_EVENT_DHCP_UP = 1,
  ETHERNET_EVENT_DHCP_DOWN = 2,
  ETHERNET_EVENT_ADDRESS_READY = 3,
  ETHERNET_EVENT_ADDRESS_DOWN = 4,
  ETHERNET_EVENT_DHCP_ERROR = 5,
  ETHERNET_EVENT_IP_CONFLICT = 6,
  ETHERNET_EVENT_MAC_CONFLICT = 7,
  ETHERNET_EVENT_SETUP_ERROR = 8,
  ETHERNET_EVENT_CONNECTION_FAULT = 9,
  ETHERNET_EVENT_FATAL_ERROR = 10,
  ETHERNET_EVENT_NETLINK_UP = 11,
  ETHERNET_EVENT_NETLINK_DOWN = 12,
  MAX_ETHERNET_EVENT = 13
};

typedef struct {
  GENERIC_MESSAGE header;
  ETHERNET_EVENT eEvent;
} MSG_ETHERNET_EVENT;

void T_ETHERNET_vMain(void);
// The task's start-up before its wait on the water-temperature task (the
// mailbox item, the interface items, "SMAC" and the address defaults), and
// after it (subscriptions and defaults). T_ETHERNET_vMain runs both.
void T_ETHERNET_vStartUp(void);
void T_ETHERNET_vStartUpAfterTemperature(void);
// One message of mailbox 45, as the task's loop handles it (the caller frees it).
void T_ETHERNET_vHandleMessage(GENERIC_MESSAGE* pMsg);
// The task's defaults; forced ones (factory reset) are written at priority
// P_NORMAL and forget the saved source choices.
void T_ETHERNET_vSetDefaults(BOOLEAN bForceFactoryDefaults);

// TRUE when the unit's interface is running and it, or else its alias, has
// an IPv4 address (then the unit is in network mode). Every call writes the
// result to "IERD" with writer priority 2.
BOOLEAN T_ETHERNET_bIsAddressReady(void);
// The readiness test that also keeps the task's own state: the first address
// ever seen sets "SFEF" (outside the inline test). TRUE in network mode.
BOOLEAN T_ETHERNET_bIsSystemInNetworkMode(void);
BOOLEAN T_ETHERNET_bIsSystemInStandaloneMode(void);
// Standalone, then the readiness test (network mode when an address is found).
void T_ETHERNET_vCheckSystemDataMode(void);
// "SSFB" = 31: the first source of each kind announced is taken.
void T_ETHERNET_vFirstStart(void);
// The interface is up ("IEIF") / an address is ready, as the task knows it.
BOOLEAN T_ETHERNET_bInterfaceUp(void);
BOOLEAN T_ETHERNET_bEthernetLinkFound(void);
// The unit's IPv4 address (network order): the interface's, else its alias's.
BOOLEAN T_ETHERNET_bGetLocalAddress(U32* pu32Address);
// TRUE when the peer (network order) is on the subnet of the address and
// mask given (network order); never for address 0 on either side.
BOOLEAN T_ETHERNET_bSameSubnet(U32 u32Peer, U32 u32Local, U32 u32Netmask);
// The unit's address and subnet mask (network order): the interface's, else
// its alias's. FALSE while it has no address.
BOOLEAN T_ETHERNET_bGetSubnet(U32* pu32Local, U32* pu32Netmask);

// Raises one of the Ethernet alarms (19-24) through the alarm task, with its
// text in the current language.
void T_ETHERNET_vAlarm(ALARM_PRIORITY ePriority);

// The 64-byte description of the chosen NMEA 2000 GPS in "SNN0".."SNND",
// "SNNF", "SNNG" (four bytes an item, byte 0 lowest): saved (TRUE) or loaded.
constexpr int NMEA2K_GPS_NAME_SIZE = 64;
void T_ETHERNET_vHandleNMEA2kGPSName(BOOLEAN bIsSaveNotLoad, char* pSourceInfo);

// The sonar history task, once sonar is enabled: the saved 2D and advanced
// sonar choices of this unit are taken again; *pu32ELPM gets the local ping
// mask that results (0 when nothing was taken).
void T_ETHERNET_vRestoreSavedSonarSource(U32* pu32ELPM);

// ---- Network sources (least form until the network source lists are built) ----

// One entry of a source list.
typedef struct {
  char sourceName[13];
  U32 eModel;
  U32 eCol3Val;
  U32 eCol4Val;
  U32 id;
  U32 eType;
  BOOLEAN bSelected;
  BOOLEAN bGrayed;
} NETSOURCE_ITEM;

constexpr int NUM_NETSOURCE_LISTS = 9;  // tabs 0-8; tab 9 (status) has none

// The list of a kind (side-imaging shares the advanced list 1; temperature
// the first of its four lists); -1 for a kind without a list.
int T_ETHERNET_nListOfKind(U32 eType);
// The network source list: a source of the NMEA 2000 bus (model 255) takes
// its model and serial from the lines of its text and is announced to the
// broadcast receiver; an entry whose text is the saved NMEA 2000 GPS choice
// is marked selected. Another source is entered by its 24-bit id, kind and
// col3 value in the order of its name (refreshed when already listed); the
// first source of a kind after a first start goes to the settling.
void T_ETHERNET_vAddNetSource(const char* pSourceText, U32 u32Model, U32 u32DataId, U8 u8Slot, U32 u32UniqueId,
                              U32 u32SourceKind, BOOLEAN bSaved);
// The NMEA 2000 devices of a slot (255: every slot) connected or not; acts
// only when that differs from the last call.
void T_ETHERNET_vHandleNMEA2kNetSourceStatus(BOOLEAN bConnected, U8 u8Slot);
// Forgets every network source (tests and a new gateway start).
void T_ETHERNET_vClearNetSources(void);
// Entry n of list nList into *pItem; FALSE past the end.
BOOLEAN T_ETHERNET_bGetNetSource(int nList, int n, NETSOURCE_ITEM* pItem);
// The index in list nList of the entry whose id matches on 24 bits; -1 when none.
int T_ETHERNET_nFindNetSource(int nList, U32 u32Id);
// Makes entry n of the tab's list its chosen source (least form: marks it
// and logs the choice). FALSE when there is no such entry.
BOOLEAN T_ETHERNET_bSelectNetSource(int nTab, int n, BOOLEAN bSave);
// The kind a sonar tab currently stands for (tab 1: down-looking imaging, or
// side-looking while that is chosen).
U32 T_ETHERNET_u32TabKind(int nTab);

// Settling of a newly seen source: this unit's own is chosen at once, another
// unit's after 2,000 ms (the first entry of its list then), served by the
// task's 1,000 ms timer on semaphore 268.
void T_ETHERNET_vHandleNetworkSource(const NETSOURCE_ITEM* pItem);
// One pass of the settling timer at the millisecond time u64NowMs.
void T_ETHERNET_vServeSourceTimeouts(U64 u64NowMs);
// TRUE while the settling timer runs.
BOOLEAN T_ETHERNET_bSettlingActive(void);

// ---- Interface configuration and addresses ----

// Writes the board's "/etc/network/interfaces" for DHCP or for the static
// address, mask and gateway (dotted texts) with the MAC text, and restarts
// "eth0" ("/sbin/ifdown eth0", then "/sbin/ifup eth0"). The file is replaced
// whole (temporary file, fsync, rename): a crash leaves the old one or the
// new one. Texts that are not plain dotted addresses (or a MAC) are refused.
void T_ETHERNET_vHandleSaveNetworkInterfaceConfig(BOOLEAN bDynamic, const char* cpIPAddress, const char* cpNetMask,
                                                  const char* cpNetGateway, const char* cpMacAddress);
// The file from the items: "SIPD" (dynamic), "SIPA", "SIPM", "SIPG" and "SMAC".
void T_ETHERNET_vSaveInterfaceConfigFromItems(void);
// TRUE when "SIPD" is valid and non-zero.
BOOLEAN T_ETHERNET_bIsDynamic(void);
// The unit's address in dotted form (buffer of at least 16 bytes); FALSE
// (and "0.0.0.0") when the interface and its alias have none.
BOOLEAN T_ETHERNET_vGetIPAddress(char* pcIPAddress);
// The multicast group of the source type in network byte order: 239.t.c.d,
// t by type, c and d the unit's own third and fourth octets (0 without an
// address).
void T_ETHERNET_vGetMulticastIpAddress(NET_SOURCE_TYPE eSource, U32* pu32MulticastIPAddress);
// The same from a given own address (network order).
U32 T_ETHERNET_u32MulticastGroup(NET_SOURCE_TYPE eSource, U32 u32Own);
// The display text of a model (values above 70: "Unknown").
constexpr U32 NUM_NETWORK_DEVICE_NAMES = 72;
const char* T_ETHERNET_vGetModelFromEnum(U32 eId);
// "SIPA", "SIPM", "SIPG" at priority 2.
void T_ETHERNET_vUpdateDynamicAddress(U32 u32IPAddress, U32 u32SubnetMask, U32 u32Gateway);
// The unit's name items (prefix "SUN" and the like): 12 characters in three
// U32 items, the first character in the top byte.
void T_ETHERNET_vSaveUnitName(const char* pcName, U32 u32Priority, const char* pcPrefix);
void T_ETHERNET_vGetUnitName(char* pcName, const char* pcPrefix);
