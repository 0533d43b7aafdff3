// The track appearance screens of the navigation edit screens: the defaults
// newly saved tracks get ("Default Track": "SNDV", "SNDS", "SNDC", "SNRC")
// and the look of the track being recorded ("Current Track": "SCTV",
// "SNCP", "SNCC"). Their openers are declared with the other openers
// (navmanager/t_nav_group.h).
#pragma once

#include "common/datadict.h"

typedef enum : S32 {
  TRK_EDIT_NONE = 0,
  TRK_EDIT_NAME = 1,
  TRK_EDIT_NAME_VALUE = 2,
  TRK_EDIT_VISIBILITY = 3,
  TRK_EDIT_VISIBILITY_VALUE = 4,
  TRK_EDIT_STYLE = 5,
  TRK_EDIT_STYLE_VALUE = 6,
  TRK_EDIT_COLOR = 7,
  TRK_EDIT_COLOR_VALUE = 8,
  TRK_EDIT_SAVE = 9
} TRK_EDIT_STATE;

// The colour setting of the defaults that stands for a random colour.
constexpr U32 TRK_EDIT_RANDOM_COLOR = 16;

typedef struct {
  TRK_EDIT_STATE eState;
  S32 nPosition;
  U32 nIndex;
  char sName[20];
  U16 u16Count;
  U32 u32DateTime;
  U32 nLang;
  void (*pSave)(U32);
  void (*pCancel)(U32);
  BOOLEAN bDirty;
  BOOLEAN bVisible;
  U32 u32Style;          // 0 dots, 1 dashes, 2 thin line, 3 wide line
  U32 u32ActualColor;    // 0-15: colour-table entry 148 + n
  U32 u32ColorSetting;   // defaults: 0-15, or 16 for a random colour
  BOOLEAN bVisibleDirty, bColorDirty, bStyleDirty;
  BOOLEAN bUseRandomColor;
} TRK_EDIT_RECORD;

// The saves of the two screens and the no answer of both.
void T_NAV_vEDTSave(void);
void T_NAV_vECTSave(void);
void T_NAV_vETCancel(void);

// How often a save of the current track asked the charts to draw again
// (tests).
U32 T_NAV_EDIT_u32TrackReRenders(void);
// A copy of the record (tests).
TRK_EDIT_RECORD T_NAV_EDIT_TrackRecord(void);
