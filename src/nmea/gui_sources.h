// The NMEA 2000 offset, source and unit menus of the gauge GUI controller:
// "NMEA2K Data Offset" with its four sliders, "NMEA2K Gateway" with the
// "NMEA2K Sources" check-lists built from the gateway's source texts, and the
// pressure and volume unit selectors.
#pragma once

#include "common/datadict.h"
#include "kernel/l_types.h"

// The most dynamic source items, and the length of an item text (with its end).
constexpr U32 GUI_SOURCE_ITEMS = 128;
constexpr U32 GUI_SOURCE_TEXT = 64;

void GUI_vRegisterDataOffsetMenus(BOOLEAN bConnected);
void GUI_vUnRegisterDataOffsetMenus(BOOLEAN bConnected);
// The action of "NMEA2K Sources": rebuilds every source list.
void GUI_vSetupDataSourceMenus(void);
// The check-list functions of the source items (context: item number).
BOOLEAN GUI_bIsDataSourceSelected(U32 u32Context);
BOOLEAN GUI_bUserSelectDataSource(U32 u32Context);
// An item text from a source description of at most 64 bytes (its end not
// needed): the first line dropped, the second kept, the second line break
// written ", SN" and the rest kept; empty without a line break. pOut holds
// GUI_SOURCE_TEXT bytes and always ends.
void GUI_vSourceItemText(const char* pDescription, char* pOut);

// ---- Tests ----
// Items registered now, and item n's text and sub-menu (null beyond them).
U32 GUI_u32SourceItemCount(void);
const char* GUI_pcSourceItemText(U32 n);
LANG_TEXT GUI_pSourceItemMenu(U32 n);
LANG_TEXT GUI_pSourceItemName(U32 n);
