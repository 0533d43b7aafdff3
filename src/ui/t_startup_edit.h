// The network address editor: a full-screen editor of the unit's Ethernet
// settings (address mode "SIPD", address "SIPA", subnet mask "SIPM", default
// gateway "SIPG") with a yes/no confirmation box. It runs on the start-up
// task's thread, which offers it every key first; saving writes the items and
// sends CMD_ID_SAVE_IP_SETUP to the networking task (mailbox M_ETHERNET).
// Also the address texts of the system status view and the networking tasks.
#pragma once

#include "common/datadict.h"
#include "graphics/u_view.h"
#include "kernel/l_mbox.h"
#include "ui/u_keyboard.h"

typedef enum : S32 { STARTUP_EDIT_NONE = 0, STARTUP_EDIT_IPADDRESS = 1 } STARTUP_EDIT_STATE;

// Odd states select a row; even states from 2 to 8 edit its value.
typedef enum : S32 {
  IPA_EDIT_NONE = 0,
  IPA_EDIT_MODE = 1,
  IPA_EDIT_MODE_VALUE = 2,
  IPA_EDIT_ADDR = 3,
  IPA_EDIT_ADDR_VALUE = 4,
  IPA_EDIT_MASK = 5,
  IPA_EDIT_MASK_VALUE = 6,
  IPA_EDIT_GATE = 7,
  IPA_EDIT_GATE_VALUE = 8,
  IPA_EDIT_SAVE = 9
} IPA_EDIT_STATE;

constexpr int IPA_TEXT_SIZE = 17;  // "nnn.nnn.nnn.nnn" and the terminator, with room

typedef struct {
  IPA_EDIT_STATE eState;
  U32 nMode;        // 0 static, 1 dynamic
  S32 nPosition;    // offset of the octet being edited: 0, 4, 8 or 12
  char sIPAddress[IPA_TEXT_SIZE];
  char sSubnetMask[IPA_TEXT_SIZE];
  char sDefaultGateway[IPA_TEXT_SIZE];
  BOOLEAN bDirty;
} IPA_EDIT;

// CMD_ID_SAVE_IP_SETUP (to M_ETHERNET, priority 3, no acknowledge). The
// texts are "%d.%d.%d.%d", empty when dynamic.
typedef struct {
  GENERIC_MESSAGE header;
  BOOLEAN bChanged;
  BOOLEAN bDynamic;
  char sIPAddress[IPA_TEXT_SIZE];
  char sSubnetMask[IPA_TEXT_SIZE];
  char sDefaultGateway[IPA_TEXT_SIZE];
} MSG_SAVE_IP_SETUP;

typedef void (*STARTUP_CONF_OPERATION)(void);

void T_STARTUP_EDIT_vIPAddressSetup(void);
void T_STARTUP_EDIT_vConfirmationSetup(const char* pStatement, STARTUP_CONF_OPERATION pfnYes,
                                       STARTUP_CONF_OPERATION pfnNo);
BOOLEAN T_STARTUP_EDIT_bHandleKeys(const MSG_KEY_CHANGE* pKey);
BOOLEAN T_STARTUP_EDIT_bHandleConfKeys(const MSG_KEY_CHANGE* pKey);
void T_STARTUP_EDIT_vResetState(void);
BOOLEAN T_STARTUP_EDIT_bEditSave(void);
void T_STARTUP_EDIT_vEditSave(void);
void T_STARTUP_EDIT_vEditCancel(void);

// The item's four octets (first octet in the top byte) as "%03d.%03d.%03d.%03d"
// / "%d.%d.%d.%d"; sText holds IPA_TEXT_SIZE bytes.
void T_STARTUP_EDIT_vFormatAddress(FOURCHARID fcid, char* sText);
void T_STARTUP_EDIT_vFormatAddressLinux(FOURCHARID fcid, char* sText);
// The vendor prefix and the low three bytes of "SMAC"; sText holds 18 bytes.
void T_STARTUP_EDIT_vFormatMACAddress(char* sText);
// The four decimal octets of an address text packed, first in the top byte;
// leading zeros do not make a part octal, and a part that does not parse
// (or is missing) is 0.
U32 T_STARTUP_EDIT_u32ParseAddress(const char* sText);

// Draw functions of STARTUP_EDIT_LAYER and STARTUP_CONF_LAYER.
void T_STARTUP_EDIT_vRenderIPAddressSetup(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);
void T_STARTUP_EDIT_vRenderConf(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);

// For tests: the editor's state and record, and the confirmations waiting.
STARTUP_EDIT_STATE T_STARTUP_EDIT_eState(void);
const IPA_EDIT* T_STARTUP_EDIT_pEdit(void);
int T_STARTUP_EDIT_nConfirmations(void);
