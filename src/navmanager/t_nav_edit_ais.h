// The two AIS screens of the navigation edit screens: the CPA limits dialog
// ("SCPA" distance, "STCP" time of the collision alarm, edited digit by
// digit) and the AIS target list. Their openers are declared with the other
// openers (navmanager/t_nav_group.h); the key and draw entries the frame
// calls, in navmanager/t_nav_edit.h.
#pragma once

#include "ais/ais.h"
#include "common/datadict.h"
#include "graphics/g_bitmap.h"
#include "graphics/u_view.h"

typedef enum : S32 {
  AIS_EDIT_NONE = 0,
  AIS_EDIT_CPA = 1,
  AIS_EDIT_CPA_VALUE = 2,
  AIS_EDIT_TCPA = 3,
  AIS_EDIT_TCPA_VALUE = 4,
  AIS_EDIT_SAVE = 5
} AIS_EDIT_STATE;

// The limits dialog's record: the two texts hold the values until saved.
typedef struct {
  AIS_EDIT_STATE eState;
  S32 nPosition;  // the digit cursor in the focused value's text
  U32 nLang;
  char sCPA[8];   // "00.50NM"
  char sTCPA[6];  // "05:07", minutes and seconds
  float fCPA;     // nautical miles
  U32 nTCPA;      // seconds
  BOOLEAN bCPADirty, bTCPADirty;
} AIS_EDIT_RECORD;

// The target list's record: the focused target by index and by MMSI (0 when
// the focus follows no vessel), and the first row shown.
typedef struct {
  S32 nSelIndex;
  U32 nMMSI;
  U32 nLang;
  S32 nStartIndex;
} AIS_LIST_RECORD;

// The texts the dialog shows for a limit: bounded to their room, so a limit
// of 100 nautical miles or more shows 99.99NM and one of 100 minutes or
// more 99:59 (negative or unreadable numbers show zero).
void T_NAV_EDIT_vAisCpaText(float fCPA, char sCPA[8]);
void T_NAV_EDIT_vAisTcpaText(U32 nTCPA, char sTCPA[6]);

// The texts of one row of the target list: the name in lines that fit its
// column (up to two in the list's font, else up to three in the small one,
// broken at a blank, or inside a word with "-"; never a character left
// out), the MMSI, the IMO number, the time of the last message (with AM or
// PM on a 12-hour clock), the speed over ground in knots ("%.2f"), the
// TCPA as minutes and seconds and the country of registration (in lines
// of its column as the name); a field the vessel has not reported stays
// empty.
constexpr int AIS_LIST_NAME_LINES = 3;
typedef struct {
  char acName[AIS_LIST_NAME_LINES][24];
  U8 u8NameLines;
  BOOLEAN bSmallName;  // the name in the small font (three lines)
  char acMMSI[12], acIMO[12];
  char acLast[24], acSpeed[12], acTCPA[16];
  char acRegistration[AIS_LIST_NAME_LINES][24];
  U8 u8RegistrationLines;
  BOOLEAN bSmallRegistration;
} AIS_LIST_ROW;
void T_NAV_EDIT_vAisRowTexts(const ais_DeviceInfo* pTarget, AIS_LIST_ROW* pRow);

// The yes and no answers of "Save Changes?": the changed limits written
// (writer priority 2) and the dialog closed; or only closed.
void T_NAV_vAisLimitsSave(void);
void T_NAV_vAisLimitsCancel(void);

// Draw function of the target list on NAV_EDIT_LAYER (view task).
void T_NAV_vAisRenderTargetList(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);

// Copies of the records (tests).
AIS_EDIT_RECORD T_NAV_EDIT_AisLimitsRecord(void);
AIS_LIST_RECORD T_NAV_EDIT_AisListRecord(void);
