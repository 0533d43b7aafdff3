// ACCTASK: the external accessories' supply (on from start to shutdown) and
// the list of accessories the unit can tell, drawn as the diagnostic
// "SYSTEM STATUS" catalogue (layer 152, switched by "SVAC").
#pragma once

#include "graphics/u_view.h"
#include "kernel/l_mbox.h"
#include "kernel/l_types.h"

void T_ACC_vMain(void);

// Start of the task: "TAUX", the supply on, "SVAC", the catalogue's layers,
// the list built, "SLNG" subscribed.
void T_ACC_vInit(void);
// One message of mailbox 23 (the caller disposes of it).
void T_ACC_vHandleMessage(GENERIC_MESSAGE* pMsg);
// The list from the nine built-in kinds, sorted by name in the current
// language (names equal in their first 30 characters, the first letter
// taken in upper case, are listed once).
void T_ACC_vInitSupportedAccessories(void);
// Adds the accessory-bus units ("X" items with a name table) to the list.
void T_ACC_vFindAllSupportedAccessories(void);
// Sorts the list by the names in the current language (equal names keep
// their order).
void T_ACC_vSortAccessoryList(void);

// One row of the catalogue as it is drawn now (the connection test run).
constexpr int ACC_ROW_TEXT = 64;
typedef struct {
  char acName[ACC_ROW_TEXT];  // the name (cut at 30 characters before a version), and the version
  FOURCHARID fcid;            // the item the row's connection is read from
  BOOLEAN bConnected;
} ACC_ROW;
// The rows in list order: how many were written (at most u32Max).
U32 T_ACC_u32Rows(ACC_ROW* pRows, U32 u32Max);

// The version text after a name: " v.1.234" for 1234, nothing for 0.
void T_ACC_vFormatVersion(U32 u32Version, char* pcText, U32 u32Size);

void T_ACC_vDrawInventoryView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
// Test aid: the list and state as before the task's start.
void T_ACC_vTestReset(void);
