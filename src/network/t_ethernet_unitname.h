// The unit's network name: twelve characters packed four to an item in
// three database items (P + "0".."2" for a prefix P of three letters, the
// first character in bits 24-31), used for this unit's own name ("SUN") and
// for the saved name of the chosen source of each tab; and the "Unit Name"
// editor, drawn on ETHERNET_MENU_LAYER and worked by the network source
// task's keys (mailbox 45).
#pragma once

#include "common/datadict.h"
#include "graphics/g_bitmap.h"
#include "graphics/u_view.h"
#include "network/t_ethernet.h"
#include "ui/u_keyboard.h"

// The name prefixes (s_sPrefix), by tab and this unit's own.
enum ETH_SAVED_NAME_PREFIX : S32 {
  SONAR_SOURCE_NAME_2D = 0,   // "SEN"
  SONAR_SOURCE_NAME_PB = 1,   // "SPB"
  SONAR_SOURCE_NAME_FK = 2,   // "SSD"
  SONAR_SOURCE_NAME_360 = 3,  // "SMS"
  TEMP1_SOURCE_NAME = 4,      // "ST1".."ST4"
  TEMP2_SOURCE_NAME = 5,
  TEMP3_SOURCE_NAME = 6,
  TEMP4_SOURCE_NAME = 7,
  GPS_SOURCE_NAME = 8,        // "SGN"
  THIS_UNIT_NAME = 9,         // "SUN"
  NUM_SAVED_NAME_PREFIXES = 10
};
// The prefix of a name; null outside the table.
const char* T_ETHERNET_pcNamePrefix(ETH_SAVED_NAME_PREFIX eWhich);

constexpr int UNIT_NAME_LENGTH = 12;

// T_ETHERNET_vGetUnitName and T_ETHERNET_vSaveUnitName (network/t_ethernet.h)
// read and write the name items: reading gives the 12 characters and a
// terminating zero (13 bytes), a missing item reading as four zeros, so no
// items give an empty text; writing packs the name up to its end and writes
// all three items (the bytes after the end 0) at the priority given, kind
// D_UNKNOWN, never timing out.

// The editor's record (one instance).
typedef struct unitNameMenuCtrl {
  S32 nPosition;                      // the character being edited, 0-11
  U32 nIndex;                         // not used by the editor
  char sName[UNIT_NAME_LENGTH + 1];   // the name being edited
  char sSavedName[UNIT_NAME_LENGTH + 1];  // the name when the editor opened
  U32 nLang;                          // the language at opening: the alphabet
  BOOLEAN bNameChanged;
  BOOLEAN bConfirm;                   // "Save Changes?" is shown
} ETH_UNIT_NAME_MENU_CTRL;

// The "Unit Name" menu item's action: opens the editor on this unit's name
// with the Name button in focus, registers the task's keys and the draw
// function on ETHERNET_MENU_LAYER, and clicks. Nothing while it is open.
void T_ETHERNET_vUnitNameSetup(void);
// Closes the editor (state ETH_MENU_NONE, keys released, layer removed)
// without saving; nothing when it is closed.
void T_ETHERNET_vUnitNameClose(void);
// TRUE while the editor is open.
BOOLEAN T_ETHERNET_bUnitNameOpen(void);
// A key of mailbox 45: FALSE when the editor is closed (the key is not its),
// otherwise handled (click or refusal tone, redraw) and TRUE.
BOOLEAN T_ETHERNET_bUnitNameHandleKeys(const MSG_KEY_CHANGE* pKey);
// The editor's state (ETH_MENU_NONE when closed) and a copy of its record.
ETH_MENU_STATE T_ETHERNET_eUnitNameState(void);
void T_ETHERNET_vUnitNameControl(ETH_UNIT_NAME_MENU_CTRL* pCopy);
// Draw function of the editor (view task).
void T_ETHERNET_vDrawEditUnitName(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);
// The "Confirm:" / "Save Changes?" box centred on the bitmap, in language
// nLang.
void T_ETHERNET_vDrawConfirm(BITMAP* pBitmap, U32 nLang);
// This unit's name from its items into every entry of the source lists that
// is this unit's (24-bit id = the low 24 bits of "SMAC"), and the choice of
// each tab whose chosen entry that is saved again. Nothing while "SMAC" is
// not valid.
void T_ETHERNET_vPropagateUnitName(void);
