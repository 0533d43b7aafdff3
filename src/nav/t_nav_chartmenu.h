// The "Chart" menu items that follow the lake chart cards: "Base Layer",
// "Overlay" and "Overlay Transparency" (main menu and the chart/chart
// view's right-pane express menu), and "Chart Detail Level".
#pragma once

#include "common/datadict.h"

// Depthweave map folder kinds (the chart task's numbering, 0 to 62).
constexpr U32 DEPTHWEAVE_KIND_COUNT = 63;
constexpr U32 DEPTHWEAVE_SATELLITE_ONLY = 1;
constexpr U32 DEPTHWEAVE_SATELLITE_LAND = 37;
constexpr U32 DEPTHWEAVE_SATELLITE_CONTOUR = 38;

// Whether the card (0 left, 1 right) with that many folders holds a folder
// of the kind; FALSE for 37 and 38, views of the satellite folder.
using NAV_FOLDER_QUERY = BOOLEAN (*)(U32 u32TotalFolders, U32 u32Card, U32 u32Kind);

// The name table of a kind (null outside 0 to 62).
LANG_TEXT T_NAV_pDepthweaveLayerName(U32 u32Kind);
// The choice lists of one card, into the caller's arrays of 64: the base
// list (value kind + 1, the two satellite views after the first entry when
// the satellite folder is there) and the overlay list ("Off" 0, then value
// kind). They return the count; the overlay list also tells whether it may
// be offered (2 entries or more, and not the satellite folder on a card of
// exactly 2 folders).
U32 T_NAV_u32BuildBaseLayerList(U32 u32Card, U32 u32Folders, LANG_TEXT* apNames, U32* au32Values);
U32 T_NAV_u32BuildOverlayLayerList(U32 u32Card, U32 u32Folders, LANG_TEXT* apNames, U32* au32Values,
                                   BOOLEAN* pbUsable);

// Registers or removes the items; arguments: the folder counts of the left
// and right card, and main (FALSE) or express (TRUE) menu.
void T_NAV_vRegisterBaseChartMenuItem(U32 u32LeftFolders, U32 u32RightFolders, BOOLEAN bExpress);
void T_NAV_vRegisterOverlayChartMenuItem(U32 u32LeftFolders, U32 u32RightFolders, BOOLEAN bExpress);
// "Chart Detail Level" again: absent while a lake chart card is open
// ("IPCS" 1), else "Basic", "Navigation", "Underwater", "All", and
// "Custom" (4) where the chart can take a custom layer set; the custom
// layer menu is shown while "Custom" is chosen there.
void T_NAV_vRegisterChartDetailMenuItem(void);

// Tests: another folder query (null: the chart adaptor's) and a fresh state.
void T_NAV_vSetFolderQuery(NAV_FOLDER_QUERY pfnQuery);
void T_NAV_vResetChartMenus(void);
