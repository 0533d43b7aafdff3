// Task body of ETHERNETTASK (mailbox 45, "TETH"), the unit's network address,
// the data modes, the Ethernet events and alarms, the settling of newly seen
// sources, the interface configuration file and the multicast groups.
#pragma once

#include "common/datadict.h"
#include "kernel/l_mbox.h"
#include "kernel/l_types.h"
#include "sonar/s_transducer.h"
#include "sonar/t_ethernet_groups.h"
#include "graphics/u_view.h"
#include "ui/t_alarm.h"
#include "ui/u_keyboard.h"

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
// What the task keeps of each readiness test, wherever it ran (the socket
// layer's readiness hook): network mode from the first address on, and the
// result in "IERD".
void T_ETHERNET_vAddressReadiness(BOOLEAN bReady);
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

// ---- The NMEA task's GPS receivers ----
//
// What the source lists and the service announcements ask of the NMEA task's
// receivers, and what they tell the NMEA 2000 GPS side when a GPS source is
// chosen. The NMEA task's side fills the record at start, before the tasks
// run; until then there is no receiver: no fix on either port, no external
// data for ever, an unknown fix named "", no NMEA 2000 GPS chosen, and what
// the lists tell goes nowhere.
typedef struct {
  // The fix indication ("IPFI") of the internal and of the external receiver.
  U32 (*pfnInternalFix)(void);
  U32 (*pfnExternalFix)(void);
  // Seconds since the external port's last data.
  int (*pfnExternalDataTimeout)(void);
  // The name of a fix type (a GPSFixType, network/t_slp_client.h).
  LANG_TEXT (*pfnFixTypeText)(U32 u32FixType);
  // A GPS the NMEA 2000 gateway reports joins the gateway's GPS table.
  void (*pfnAddNmea2kGps)(const char* pName, U32 u32Serial, U8 u8Slot);
  // The NMEA 2000 GPS of the source text becomes the chosen one (bSave: kept
  // over a restart); whether it is the chosen one.
  void (*pfnSelectNmea2kGps)(const char* pSourceInfo, BOOLEAN bSave);
  BOOLEAN (*pfnIsSelectedNmea2kGps)(const char* pSourceInfo);
  // The gateway's GPS table moves to the choice; back to its defaults.
  void (*pfnSwitchNmea2kGps)(void);
  void (*pfnRestoreNmea2kGpsDefault)(void);
  // The NMEA 2000 GPS is out of use (another source is chosen) / in use again.
  void (*pfnNmea2kGpsOutOfUse)(U32 u32Device, U32 u32SourceKind);
  void (*pfnNmea2kGpsInUse)(U32 u32Device);
} T_ETHERNET_GPS;
// Keeps a copy (null: no receivers); a null member keeps its default.
void T_ETHERNET_vSetGps(const T_ETHERNET_GPS* pGps);
// The record with every member set.
const T_ETHERNET_GPS* T_ETHERNET_pGps(void);

// ---- Network source lists and the choice of a source ----
//
// One list per tab of the source screen: 0 2D sonar, 1 the advanced sonar
// (down-looking and side-looking imaging share it), 2 side-looking (always
// empty), 3 rotating sonar, 4-7 the four temperature tabs (each holds every
// temperature source, the tab's slot in bits 30-31 of the id), 8 GPS; tab 9
// (status) has none. Entries are guarded by resource 82 (RES_NET_DIALOG),
// which every call below takes itself; a pointer to an entry stays valid
// until the lists are emptied (factory defaults, start).

// One source entry.
typedef struct netSource_item {
  char sourceName[13];    // name of the offering unit (an NMEA 2000 GPS: its own)
  char modelStr[21];      // model text
  char col3Str[21];       // transducer, "Int."/"Ext.", temperature kind, "NMEA2K"
  char col4Str[21];       // frequency, fix state, "None", "Fix"
  char nmea2kSourceInfo[64];  // an NMEA 2000 GPS's description; zero otherwise
  U32 eModel;             // model number (0-71); 255 an NMEA 2000 GPS
  U32 eCol3Val;           // transducer; 0/1 transducer/aux temperature; 0/1 external/internal GPS
  U32 eCol4Val;           // frequency selector; fix state; NMEA 2000 gateway slot
  U32 id;                 // unit id in bits 0-23, bit 24 a second source, bits 30-31 temperature slot
  U32 eType;              // NET_SOURCE_TYPE
  struct netSource_item* pNextItem;
  struct netSource_item* pPrevItem;
  BOOLEAN bSelected;      // the chosen source of its list
  BOOLEAN bGrayed;        // unavailable now
} NETSOURCE_ITEM;

typedef struct NetSourceMenu {
  U32 numMenuItems;
  NETSOURCE_ITEM* pHeadItem;
  NETSOURCE_ITEM* pTailItem;
} NETSOURCE_MENU;

constexpr int NUM_NETSOURCE_TABS = 10;
constexpr int NUM_NETSOURCE_LISTS = 9;  // tabs 0-8
constexpr U32 MAX_NETSOURCE_ENTRIES = 64;  // a list's bound; more are logged and dropped
constexpr U32 NETSOURCE_SECOND_SOURCE = 0x1000000;
constexpr U32 NETSOURCE_NMEA2K_MODEL = 255;

// The list of a kind (side-imaging shares the advanced list 1; temperature
// the first of its four lists); -1 for a kind without a list.
int T_ETHERNET_nListOfKind(U32 eType);
// The kind a tab stands for now (tab 1: down-looking imaging, or side-looking
// while that is chosen); INVALID_SOURCE outside 0-9.
U32 T_ETHERNET_u32TabKind(int nTab);

// Enters or refreshes a source. name: the unit's name (an NMEA 2000 GPS,
// modelName 255: its 64-byte description, three texts separated by line
// feeds); bSaved: a remembered source not announced yet (listed greyed).
void T_ETHERNET_vAddNetSource(const char* name, U32 modelName, U32 col3Val, U32 col4Val, U32 u32UniqueID, U32 eType,
                              BOOLEAN bSaved);
// Greys the source of that unit (24-bit id), col3 value and kind.
void T_ETHERNET_vDeleteNetSource(U32 uniqueId, U32 intExt, U32 eType);
// Un-greys, in the list of a tab's saved-source item ("SN2D" .. "SNGP"), the
// entries of the unit u32Mac (-1: this unit).
void T_ETHERNET_vNetsourceConnected(U32 u32fcid, U32 u32Mac);
// The NMEA 2000 gateway's GPS sources of a slot (255: all) connected or not;
// acts only when that differs from the last call.
void T_ETHERNET_vHandleNMEA2kNetSourceStatus(BOOLEAN bConnected, U8 u8col4);
// The available alternatives in list nIndex (see the source dialogs): the
// count of other units' entries, *pbLocal TRUE when this unit's entry is
// met first; the single alternative's id and col3 value (else -1 and 0).
int T_ETHERNET_nGetSourceCount(int nIndex, BOOLEAN* pbLocal, U32* pu32UniqueID, U32* pu32Col3Value);
// Which tabs are shown for a kind, by the entries of its list.
void T_ETHERNET_vUpdateNetworkSourceTabs(U32 eType);
// This unit's own sources entered (or greyed when gone).
void T_ETHERNET_vSetupLocalSonarSources(void);
void T_ETHERNET_vSetupLocalTempSources(void);
void T_ETHERNET_vSetupLocalGPSSources(void);
// Frees every entry and forgets every tab's choice; the temperature-tab
// count becomes 0.
void T_ETHERNET_vRemoveAllNetSources(void);
// The tabs back to their first state and every list emptied; the last
// NMEA 2000 status forgotten (the defaults, tests).
void T_ETHERNET_vClearNetSources(void);
// Every entry's texts again in the current language ("SLNG").
void T_ETHERNET_vUpdateSourceTexts(void);
// Once the unit has an address: this unit's sources are entered and the
// saved choice of each tab is restored (a source not announced yet is listed
// greyed and chosen); with nothing saved for GPS the default GPS is chosen.
void T_ETHERNET_vSetupNetworkMenus(void);
// The temperature tabs in use ("ITMC"), and whether a tab is shown.
int T_ETHERNET_nTempTabCount(void);
BOOLEAN T_ETHERNET_bTabActive(int nTab);

// Entry n of list nList (null past the end); a copy of it into *pItem
// (FALSE past the end); the index of the first entry whose id matches on 24
// bits (-1 when none).
NETSOURCE_ITEM* T_ETHERNET_pGetNetSource(int nList, int n);
BOOLEAN T_ETHERNET_bGetNetSource(int nList, int n, NETSOURCE_ITEM* pItem);
int T_ETHERNET_nFindNetSource(int nList, U32 u32Id);
// The entries in list nList.
int T_ETHERNET_nNetSourceCount(int nList);
// The tab's chosen id (-1 for none).
U32 T_ETHERNET_u32SelectedValue(int nTab);
// Each tab's saved choice (its saved-source item, where valid and not
// 0xFFFFFF) taken as the tab's chosen id: the source screen opens on what
// was saved.
void T_ETHERNET_vTakeSavedChoices(void);

// Makes the entry the tab's choice and carries it out (sonar input, selected
// transducer items) and saves it; the user picking the chosen entry again
// clears the choice. TRUE when something changed.
BOOLEAN T_ETHERNET_bSelectNetSource(S32 s32Tab, NETSOURCE_ITEM* pSourceToSelect, BOOLEAN bUserPressed);
// A temperature tab: the picked entry chosen, or cleared when it was; saved.
BOOLEAN T_ETHERNET_bToggleNetSource(S32 s32Tab, NETSOURCE_ITEM* pSourceToSelect);
// The tab's choice to its saved-source, info and name items ("SGPD", "SGPP"
// for GPS).
void T_ETHERNET_vSaveNetSource(U8 u8Tab);
// Chooses without the user the entry of the kind's list (temperature: list 4
// + u32Index) of that unit (24 bits) and, for temperature and GPS, col3 value.
BOOLEAN T_ETHERNET_bSetNetSource(U32 eType, U32 u32Index, U32 u32UniqueID, U32 u32Col3);
BOOLEAN T_ETHERNET_bSetDefaultLocalSource(U32 eType, U32 u32Index);
// This unit's own temperature sensor for list u8Index (4-7; successive tabs
// alternate between the two sensors), its own GPS for list 8.
void T_ETHERNET_vSetDefaultTemp(U8 u8Index);
void T_ETHERNET_vSetDefaultGPS(void);

// ---- The source lost and not-found dialogs ----
//
// Nine slots, one per tab 0-8; a pending slot is shown over every view on
// ETHERNET_CONFIRM_LAYER (278), the lowest first, answered with the cursor
// keys (right: Yes; left or EXIT: No). Under resource 82.

// Raises the dialog of a type 1-18 (DIALOG_TYPE_ENUM, network/t_slp_client.h);
// u32FaultedMacAddress: the unit to blame, whose entries of the slot's list
// are greyed (0xFFFFFFFF none). The question: "Switch to Local?", "Switch to
// #?" (the only other unit), "Switch to a different source?" or "Turn Off".
void T_ETHERNET_vShowDialog(U32 eDialogType, U32 u32FaultedMacAddress);
// The slot of a type 1-18 neither shown nor confirmed; others do nothing.
void T_ETHERNET_vDismissDialogByMessage(U32 eDialogType);
// A slot 0-8 neither shown nor confirmed.
void T_ETHERNET_vDismissDialog(int nSlot);
// The user's answer to the dialog on screen.
void T_ETHERNET_vHandleNetworkDialog(BOOLEAN bResp);
// The slot on screen (the lowest pending), -1 for none.
int T_ETHERNET_nGetNextDialog(void);
// Draw function of ETHERNET_CONFIRM_LAYER.
void T_ETHERNET_vDrawDialogMenu(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
// A slot's state and texts (tests); FALSE outside 0-8.
typedef struct {
  char sText1[128];
  char sText2[128];
  U32 u32UniqueID;
  U32 u32Col3Value;
  BOOLEAN bShown;
  BOOLEAN bConfirmed;
} ETH_DIALOG_CTRL;
BOOLEAN T_ETHERNET_bGetDialog(int nSlot, ETH_DIALOG_CTRL* pDialog);
// Marks a slot's kind as having no source left (its not-found dialog comes
// again when a source of the kind is announced).
void T_ETHERNET_vSetNoSourceActive(int nSlot);

// ---- The Network menu and the Network Source Setup screen ----

enum ETH_MENU_STATE : U32 {
  ETH_MENU_NONE = 0,
  UNIT_EDIT_NONE = 1,
  UNIT_EDIT_NAME = 2,
  UNIT_EDIT_SAVE = 3,
  TAB_SELECT = 4,
  NET_SOURCE_SELECT = 5,
  NET_SOURCE_SAVE = 6
};
enum NET_DIALOG_STATE : U32 { NET_DIALOG_HIDDEN = 0, NET_DIALOG_SHOWN = 1 };

// The screen state (resource 82), and setting it (the unit name editor
// shares the layer and the state).
ETH_MENU_STATE T_ETHERNET_eMenuState(void);
void T_ETHERNET_vSetMenuState(ETH_MENU_STATE eState);
NET_DIALOG_STATE T_ETHERNET_eDialogState(void);
void T_ETHERNET_vSetDialogState(NET_DIALOG_STATE eState);
// The key registration of mailbox 45 by the screens and the dialog: held
// while a dialog is shown or a screen is open (bOpening: a screen is being
// opened), given back otherwise.
void T_ETHERNET_vUpdateKeyRegistration(BOOLEAN bOpening);
BOOLEAN T_ETHERNET_bKeysRegistered(void);
// The action of "Network Source Setup": the screen opens on the Status tab.
void T_ETHERNET_vNetworkSourceSetup(void);
// Closes whichever screen is on ETHERNET_MENU_LAYER.
void T_ETHERNET_vRemoveEthMenus(void);
// A key of mailbox 45 (CMD_ID_KEY_CHANGE).
void T_ETHERNET_vHandleKeys(const MSG_KEY_CHANGE* pKey);
// Draw function of ETHERNET_MENU_LAYER (the source screen), and its rows of
// a sonar tab.
void T_ETHERNET_vDrawNetSourceMenu(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
void T_ETHERNET_vDrawNetSourceTableItems(BITMAP* pBitmap);
// The source screen's confirm box, drawn over the screen while set; cleared
// with the controls.
void T_ETHERNET_vSetSourceConfirm(BOOLEAN bShown);
BOOLEAN T_ETHERNET_bSourceConfirm(void);
// Splits a text at the space nearest its middle (line1, line2 zeroed by the
// caller, each as large as inString); no space: all of it in line1.
void T_ETHERNET_vBreakASCIIStringInTwo(const char* inString, char* line1, char* line2);
// The Network tab and its items registered (or, without a link, removed).
void T_ETHERNET_vRegisterNetworkMenus(void);
// The tab shown and the highlighted entry's index in its list (-1 none).
int T_ETHERNET_nActiveTab(void);
void T_ETHERNET_vSetActiveTab(int nTab);
int T_ETHERNET_nActiveEntry(void);
// The Status tab's first line shown.
int T_ETHERNET_nStatusTopItem(void);
// The screen's controls back to their first state (the defaults).
void T_ETHERNET_vInitializeControls(void);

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
// The same from a given own address: T_ETHERNET_u32MulticastGroup
// (sonar/t_ethernet_groups.h).
// The display text of a model (values above 70: "Unknown").
constexpr U32 NUM_NETWORK_DEVICE_NAMES = 72;
const char* T_ETHERNET_vGetModelFromEnum(U32 eId);
// "SIPA", "SIPM", "SIPG" at priority 2.
void T_ETHERNET_vUpdateDynamicAddress(U32 u32IPAddress, U32 u32SubnetMask, U32 u32Gateway);
// The unit's name items (prefix "SUN" and the like): 12 characters in three
// U32 items, the first character in the top byte.
void T_ETHERNET_vSaveUnitName(const char* pcName, U32 u32Priority, const char* pcPrefix);
void T_ETHERNET_vGetUnitName(char* pcName, const char* pcPrefix);
