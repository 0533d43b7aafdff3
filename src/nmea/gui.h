// The NMEA 2000 instrument gauge interface as the view, view key, keyboard
// and menu tasks use it. The instrument views, their readouts and the
// gateway menus are not built yet: these are the least forms, which keep the
// calling tasks' contracts (every result as documented) and do nothing else.
#pragma once

#include "common/db_msg.h"
#include "common/datadict.h"
#include "kernel/l_types.h"
#include "nmea/datadict_ids.h"

// Sets up the instrument view manager (view task start); TRUE.
BOOLEAN GUI_bStart(void);
// Registers the NMEA 2000 views at the first CMD_ID_RUN_SYSTEM; TRUE.
BOOLEAN GUI_bRunStart(void);
// The gauge interface's share of a settings notice the view task received.
void GUI_vHandleNewData(MESSAGE_NEW_DATA* pMsg);
// Called at the start of every frame: applies the NMEA 2000 time-outs and
// writes "SNID" (instrument data present) when it changes.
void GUI_OnTick(void);
// The current NMEA 2000 view redraws its static part on the next frame.
void GUI_vSetRedrawStaticPart(void);
// Restores the default readout of every gauge slot.
void GUI_vRestoreSlotsDefault(void);
void GUI_vRegisterGatewayMenus(void);
void GUI_vUnRegisterGatewayMenus(void);
void GUI_vRegisterNMEA2KUnits(void);
void GUI_vUnRegisterNMEA2KUnits(void);
// A background view was registered (u32Register TRUE) or removed.
void GUI_vSetViewRegisteration(U32 u32Layer, U32 u32Register);
void GUI_vSaveN2KViewsVisibility(void);
void GUI_vResetReadoutSubMenuStatus(void);
BOOLEAN GUI_vGetReadoutSubMenuStatus(void);
void GUI_vUpdateReadoutMenuItems(void);
void GUI_vRegisterReadoutSubMenuItems(U32 u32Index);
// Writes the name of the readout sub-menu of row u32Index (null: none).
void GUI_pGetCurrentItemName(U32 u32Index, LANG_TEXT* pSubName);
// TRUE for the data ids that take a user offset (depth, heading, water
// temperature, speed through water, attitude and wind).
BOOLEAN GUI_bDataAdjustOffset(U32 u32DataId);
// The per-id offsets (DI_MAX floats) the NMEA 2000 sources add to arriving
// values; all 0 until the offset menus set them.
float* GUI_pGetDataOffsetArray(void);
// Every data source counts as available.
BOOLEAN GUI_bIsSourceAvailable(U32 context);
void GUI_vUnRegisterSelectViewMenu(void);
void GUI_vRegisterSelectViewMenu(void);
