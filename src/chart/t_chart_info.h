// The chart-info task (CHARTINFOTASK, mailbox 33): the nearest port, tide
// station, current station or AIS target of the "Chart Info" menu, and the
// port menu of a port under the cursor.
#pragma once

void T_CHART_INFO_vMain(void);

#include "common/datadict.h"
#include "kernel/l_mbox.h"
#include "graphics/nv_mercator.h"

// Texts of the two info menus and of the notes.
extern const char* const Nearest_Port[NUM_LANGUAGES];
extern const char* const Nearest_Tide_Station[NUM_LANGUAGES];
extern const char* const Nearest_Current_Station[NUM_LANGUAGES];
extern const char* const Nearest_Target_Vessel[NUM_LANGUAGES];
extern const char* const Port_Info[NUM_LANGUAGES];
extern const char* const Port_Information[NUM_LANGUAGES];
extern const char* const Pilot_Book[NUM_LANGUAGES];
extern const char* const Panoramic_Photo[NUM_LANGUAGES];
extern const char* const No_Ports[NUM_LANGUAGES];
extern const char* const No_Tide_Stations[NUM_LANGUAGES];
extern const char* const No_Current_Stations[NUM_LANGUAGES];
extern const char* const No_Target_Vessels[NUM_LANGUAGES];

// ---- Messages to mailbox 33 (priority 3, no acknowledge) -------------------------------
typedef enum : U32 {
  INFO_MENU_NEAREST_PORT = 0,
  INFO_MENU_NEAREST_TIDE = 1,
  INFO_MENU_NEAREST_CURRENT = 2,
  INFO_MENU_NEAREST_VESSEL = 3,
} INFO_MENU_SELECTION;
typedef enum : U32 {
  PORT_INFO_MENU_INFO = 0,
  PORT_INFO_MENU_PILOT_BOOK = 1,
  PORT_INFO_MENU_PANORAMIC_PHOTO = 2,
} PORT_INFO_MENU_SELECTION;
typedef enum : U32 {
  INFO_REQUEST_INFO = 0,
  INFO_REQUEST_PILOT_BOOK = 1,
  INFO_REQUEST_PANORAMIC_PHOTO = 2,
} INFO_REQUEST_TYPE;

typedef struct {
  GENERIC_MESSAGE Header;  // CMD_ID_CHART_INFO_MENU
  U32 selection;
} MSG_CHART_INFO_MENU;
typedef struct {
  GENERIC_MESSAGE Header;  // CMD_ID_PORT_INFO_MENU
  U32 selection;
} MSG_PORT_INFO_MENU;
typedef struct {
  GENERIC_MESSAGE Header;  // CMD_ID_CHART_INFO_REQUEST
  POINT ptMM;
  POSITION pos;
  U32 request_type;
  BOOLEAN bIsPortPos;
} MSG_CHART_INFO_REQUEST;

// ---- Menu actions (menu task): each only posts its message ------------------------------
void T_CHART_INFO_vChartInfoNearestPort(void);
void T_CHART_INFO_vChartInfoNearestTide(void);
void T_CHART_INFO_vChartInfoNearestCurrent(void);
void T_CHART_INFO_vChartInfoNearestTargetVessel(void);
void T_CHART_INFO_vPortInfoInfo(void);
void T_CHART_INFO_vPortInfoPilotBook(void);
void T_CHART_INFO_vPortInfoPanoramicPhoto(void);
// Request senders: the information window (type 0), the pilot book (1) and
// the panoramic photo (2) of a point.
void T_CHART_INFO_vRequest(const POINT* pptMM, const POSITION* ppos);
void T_CHART_INFO_vRequestPilotBook(const POINT* pptMM, const POSITION* ppos);
void T_CHART_INFO_vRequestPanoramicPhoto(const POINT* pptMM, const POSITION* ppos, BOOLEAN bIsPortPos);

// Registers "Nearest Target Vessel" in the "Chart Info" menu (navigation,
// when AIS is set up); TRUE once it was.
void T_CHART_INFO_vAddNearestTargetVessel(void);
BOOLEAN T_CHART_INFO_bNearestTargetVesselAdded(void);
// The port menu at a point (the INFO key with the cursor on the chart).
void T_CHART_INFO_vHandlePortInfoMenu(const POINT* pptMM, const POSITION* ppos);

// ---- The task's steps, for its loop and for tests ---------------------------------------
// "TCIN" (a second owner is fatal) and the "SPAL" subscription.
void T_CHART_INFO_vStart(void);
// Handles one message; the caller releases it.
void T_CHART_INFO_vHandleMessage(const GENERIC_MESSAGE* pMsg);

// What the cursor information window of the navigation overlays does with
// the task's answers. The navigation task installs the overlays' window
// (T_NAV_INFO_pWindow) at its start; until then stand-ins log what they
// were asked and find no port, pilot book or photo at a point.
typedef struct {
  void (*pfnSetup)(S32 nKind, S32 nMode);
  void (*pfnReset)(S32 nWhy);
  void (*pfnFill)(const POINT* pptMM, const POSITION* ppos);
  void (*pfnOpenPilotBook)(const POINT* pptMM, const POSITION* ppos);
  void (*pfnOpenPanoramicPhoto)(const POINT* pptMM, const POSITION* ppos, BOOLEAN bIsPortPos);
  BOOLEAN (*pfnGetPortAtCursor)(const POINT* pptMM, POINT* pptPort, POSITION* pposPort);
  BOOLEAN (*pfnPortHasPilotBookEntry)(const POINT* pptPort);
  BOOLEAN (*pfnSearchForPhoto)(const POINT* pptMM, BOOLEAN bPort);
  void (*pfnRedrawGraph)(void);
} CHART_INFO_WINDOW;
// null: the least forms.
void T_CHART_INFO_vSetWindow(const CHART_INFO_WINDOW* pWindow);
// The items of the port menu last opened (0 when none was), for tests.
U32 T_CHART_INFO_u32LastPortMenu(LANG_TEXT* pItems, U32 u32Max);
