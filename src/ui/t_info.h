// The info task (INFOTASK, mailbox 12, published as "TINF"): it owns the
// settings of the data boxes (which readout each box shows, the digits
// format), registers the readout choices as menus, loads the boxes' four
// palette colours and beats once a second, which makes invalid values blink
// and redraws the screen. It draws nothing itself: the boxes are drawn by
// the layers of ui/t_info_layer with ui/t_info_box and ui/t_info_format.
//
// A readout definition is an item whose id begins with 'B' (every view) or
// 'Q' (navigation boxes only): of kind D_FCID naming the data item to show,
// or D_POINTER holding a draw function of its own; its name is the
// readout's name in the menus.
#pragma once

#include "graphics/g_bitmap.h"
#include "graphics/u_view.h"
#include "kernel/l_mbox.h"

// Task entry; never returns.
void T_INFO_vMain(void);
// The task's start: its mailbox item, defaults, subscriptions, palette and
// the countdown readout. Fatal when "TINF" belongs to another writer.
void T_INFO_vInit(void);
// One message of the task's mailbox (the caller disposes of it).
void T_INFO_vHandleMessage(GENERIC_MESSAGE* pMsg);
// The one-second beat: the propeller frame advances, the countdown timer is
// checked, the blink state turns over and the screen is redrawn.
void T_INFO_vBeat(void);
// The readout choices are rebuilt (the set of readout definitions changed);
// only once the task runs.
void T_INFO_vReadoutsChanged(void);
// TRUE from the first CMD_ID_RUN_SYSTEM on.
BOOLEAN T_INFO_bRunning(void);

// The box slots "SC50" to "SC54" (navigation boxes), "SC55" to "SC59" and
// the digits format "SFMT", never timing out: as defaults (priority 14)
// without bForce, as the user's own values (priority 2) with it.
void T_INFO_vSetDefaultSettings(BOOLEAN bForce);
// Colour table entries 128 to 131 for the palette ("SPAL" value).
void T_INFO_vLoadPalette(S32 s32Palette);

// The readout choices: "Off" and the readout definitions sorted by the first
// 10 characters of their names, at most 50.
constexpr U32 INFO_MAX_CHOICES = 50;
typedef struct {
  LANG_TEXT apNames[INFO_MAX_CHOICES];
  U32 au32Values[INFO_MAX_CHOICES];
  U32 u32Count;
} INFO_CHOICE_LIST;
// The lists registered last: the 'B' definitions (bNavigation FALSE) or the
// merged 'Q' and 'B' ones of the navigation boxes.
const INFO_CHOICE_LIST* T_INFO_pReadoutChoices(BOOLEAN bNavigation);
// Registers the menus of the task and the readout choices again (the first
// time also the two readout sub-menus in "Setup").
void T_INFO_vCreateMenus(void);
void T_INFO_vUpdateInfoboxChoices(void);

// ---- State the drawing reads (single words, no lock) ------------------------
// Invalid values are drawn only while this is TRUE.
BOOLEAN T_INFO_bBlinkState(void);
// The frame of the turning propeller, 0 to 2; reset to 0 by the speed box.
S32 T_INFO_nPropIconId(void);
void T_INFO_vResetPropIconId(void);
// The last value of "CVEW".
LAYER_ID T_INFO_eCurrentView(void);
// The transparency of the semi-transparent box styles (weight of the old
// pixel out of 256).
U8 T_INFO_u8Alpha(void);
// Stores the byte of the vector the palette chooses as the transparency.
void T_INFO_vSetAlpha(U32 u32AlphaVector);
// One byte of an alpha vector, chosen by the colour palette ("SPAL"): bits 8
// to 15 for palette 2, bits 16 to 23 for palette 3, bits 0 to 7 otherwise.
U8 T_INFO_u8ConvertAlphaVector(U32 u32AlphaVector);

// TRUE when the item exists, is valid and is not 0.
BOOLEAN T_INFO_bFCIDNonZero(FOURCHARID fcid);
// TRUE when the item exists with kind D_FCID, is not 0 and names an item
// that exists.
BOOLEAN T_INFO_bFCIDIsValidSelection(FOURCHARID fcid);

// The room the instrumentation row takes under a sonar window of the
// current view: 105 pixels or 0 (ui/t_info_layer).
U32 T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin(SPLIT_WINDOW_TYPE eSplit);
