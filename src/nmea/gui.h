// The NMEA 2000 instrument gauge interface as the view, view key, keyboard
// and menu tasks use it (the gauge GUI controller): the gauge views, the
// readout slot menus, the offset, source and unit menus and the Views menu.
#pragma once

#include "common/db_msg.h"
#include "common/datadict.h"
#include "kernel/l_types.h"
#include "nmea/datadict_ids.h"

// View task start: the view manager, the offsets, the data dictionary and
// the view task's subscriptions to the 75 gauge settings; TRUE.
BOOLEAN GUI_bStart(void);
// At the first CMD_ID_RUN_SYSTEM: makes and registers the four gauge views
// (layers 67, 69, 68, 70), restores their readout slots, writes "SNID" 0; TRUE.
BOOLEAN GUI_bRunStart(void);
// Deletes the four views and empties the TrueType cache; TRUE.
BOOLEAN GUI_bStop(void);
// The gauge interface's share of a settings notice the view task received.
void GUI_vHandleNewData(MESSAGE_NEW_DATA* pMsg);
// Called at the start of every frame; at most once a second it applies the
// NMEA 2000 time-outs, writes "SNID" (instrument data present) when it
// changes, offers the engine views by the engine count and tests the
// sources for loss.
void GUI_OnTick(void);
// The current NMEA 2000 view redraws its static part on the next frame.
void GUI_vSetRedrawStaticPart(void);
// Restores the default readout of every gauge slot, empties the NMEA 2000
// lists and store, and writes the unit and offset defaults.
void GUI_vRestoreSlotsDefault(void);
// Raises a user-interface alarm of the kind with the text's current
// language; FALSE when the alarm task's mailbox cannot be read.
BOOLEAN GUI_vSetUIError(LANG_TEXT pText, U32 u32AlarmKind);
// Writes 0 to "SOT0", "SOD1", "SOHD" and "SOSW".
void GUI_vSetDataOffsetDefaultVal(void);
void GUI_DataSourceUp(void);
void GUI_UpdateData(void);
void GUI_vCheckAlarm(void);
// While NMEA 2000 data are present: "NMEA2K Gateway" in the "Accessories"
// tab (removing it tells the network source selection the gateway is gone),
// and the pressure and volume unit selectors (none on domestic models,
// which get PSI and U.S. gallons).
void GUI_vRegisterGatewayMenus(void);
void GUI_vUnRegisterGatewayMenus(void);
void GUI_vRegisterNMEA2KUnits(void);
void GUI_vUnRegisterNMEA2KUnits(void);
// TRUE for the four gauge views' layers: their Views tab rows are this
// controller's own (on "SVND", "SVNG", "SVNE", "SVN1", offered while data
// come and taken away with them), so the view task makes none on their
// switches ("IVND" ...).
BOOLEAN GUI_bOwnsViewsRow(U32 u32Layer);
// A background view was registered (u32Register TRUE) or removed.
void GUI_vSetViewRegisteration(U32 u32Layer, U32 u32Register);
void GUI_vSaveN2KViewsVisibility(void);
// The readout slot menus (nmea/gui_readout.h): whether a group sub-menu was
// opened for a slot, the rebuild for the current view, the value items of
// the slot the user moved to, and the group sub-menu of a slot (null: none).
void GUI_vResetReadoutSubMenuStatus(void);
BOOLEAN GUI_vGetReadoutSubMenuStatus(void);
void GUI_vUpdateReadoutMenuItems(void);
void GUI_vRegisterReadoutSubMenuItems(U32 u32Index);
void GUI_pGetCurrentItemName(U32 u32Index, LANG_TEXT* pSubName);
void GUI_unRegisterALLReadoutSubMenuItems(U32 u32View);
BOOLEAN GUI_bIsReadoutDataSourceSelected(U32 context);
BOOLEAN GUI_bSelectReadoutDataSource(U32 context);
void GUI_SetReadOutDataSlotIndex(U32 u32Index);
// TRUE for the data ids that take a user offset (depth, heading, water
// temperature, speed through water, attitude and wind).
BOOLEAN GUI_bDataAdjustOffset(U32 u32DataId);
// The per-id offsets (DI_MAX floats) the NMEA 2000 sources add to arriving
// values; all 0 until the offset menus set them.
float* GUI_pGetDataOffsetArray(void);
// Every data source counts as available.
BOOLEAN GUI_bIsSourceAvailable(U32 context);
// The Views menu (nmea/gui_viewmenu.h), rebuilt by the keyboard task when
// VIEW is held.
void GUI_vUnRegisterSelectViewMenu(void);
void GUI_vRegisterSelectViewMenu(void);

// ---- Tests ----------------------------------------------------------------------------
class CView;
// The CView part of the gauge view of a layer (67 to 70), or null.
CView* GUI_pGetView(U32 u32Layer);
BOOLEAN GUI_bViewSelectorsRegistered(void);
// Deletes the views and returns the controller to its state at start.
void GUI_vResetForTest(void);
