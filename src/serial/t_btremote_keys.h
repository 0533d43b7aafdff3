// The remote's keys in the view on screen and its settings: the view kinds,
// the option tables each key chooses from, the confirmation shown while a
// setting is stepped, the key definitions kept from the "SK" settings, the
// defaults, and the data bar with the remote's battery.
#pragma once

#include "common/datadict.h"
#include "graphics/u_view.h"
#include "kernel/l_types.h"
#include "serial/t_btremote_msg.h"

enum REMOTE_KEY_VIEW : S32 {
  REMOTE_VIEW_INVALID = -1,
  REMOTE_VIEW_SONAR_2D = 0,
  REMOTE_VIEW_SONAR_PB = 1,  // down-looking imaging
  REMOTE_VIEW_SONAR_FK = 2,  // side-looking imaging
  REMOTE_VIEW_SONAR_360 = 3,
  REMOTE_VIEW_CHART_NAV = 4,   // vendor charts
  REMOTE_VIEW_CHART_VYRD = 5,  // the maker's lake charts
  REMOTE_VIEW_RADAR = 6,
  REMOTE_VIEW_COUNT = 7
};

enum VISUAL_CONFIRMATION_TYPE : S32 { VISUAL_CONF_NONE = 0, VISUAL_CONF_MENU = 1, VISUAL_CONF_MESSAGEBOX = 2 };

// Own single-centred menus of the task (0: the setting's owner has one).
enum : U32 {
  MENU_CHOICES_NONE = 0,
  MENU_CHOICES_BOOLEAN = 1,
  MENU_CHOICES_360DEPLOY = 2,
  MENU_CHOICES_CHART_SUMMIT = 3,
  MENU_CHOICES_360RANGE = 4,
  MENU_CHOICES_CONTRAST = 5,
  MENU_CHOICES_SHARPNESS = 6,
  MENU_CHOICES_CONTOUR = 7,
  MENU_CHOICES_NOISEFILTER = 8,
  MENU_CHOICES_WPT_PROXIMITY_FLAG = 9,
  MENU_CHOICES_FKSIDE = 10,
  MENU_CHOICES_PBCOLOR = 11,
  MENU_CHOICES_PBFREQ = 12,
  MENU_CHOICES_CHART_SPEED = 13,
  MENU_CHOICES_360DISPLAY = 14,
};

// One option a key can be given.
typedef struct {
  BOOLEAN bAction;  // runs pfn instead of stepping the setting
  void (*pfn)(void);
  FOURCHARID fcid;  // the setting stepped, or 0
  VISUAL_CONFIRMATION_TYPE eConf;
  LANG_TEXT pString;              // title of the menu or box; the option's label
  LANG_TEXT pLocationMenuString;  // the menu tab owning the setting, or null
  U32 u32AddMenuIndex;            // MENU_CHOICES_*: the task's own menu for it
} REMOTE_KEY_ACTION;

// Key slots of a view's key definitions: the REMOTE_KEY value, + 7 held.
constexpr int REMOTE_KEY_SLOTS = 14;
constexpr int REMOTE_SLOT_MARK_HELD = REMOTE_KEY_MARK + REMOTE_KEY_COUNT;
constexpr int REMOTE_SLOT_MENU_HELD = REMOTE_KEY_MENU + REMOTE_KEY_COUNT;

// The option tables of a view kind (plus/minus and menu) and of MARK held,
// with their lengths.
const REMOTE_KEY_ACTION* T_BTREMOTE_pPlusMinusTable(REMOTE_KEY_VIEW eView, U32* pu32Count);
const REMOTE_KEY_ACTION* T_BTREMOTE_pMenuTable(REMOTE_KEY_VIEW eView, U32* pu32Count);
const REMOTE_KEY_ACTION* T_BTREMOTE_pMarkTable(U32* pu32Count);

// The view kind the keys act on, from the view on screen, the active side
// of a split and the chart source.
REMOTE_KEY_VIEW T_BTREMOTE_eActiveView(void);
// The view kind of a background view and split side (no lake chart: the
// chart kind is the vendor chart's unless bLakeChart).
REMOTE_KEY_VIEW T_BTREMOTE_eViewKind(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit, BOOLEAN bLakeChart);
// The maker's lake chart is the chart shown ("SCSL" and the cards).
BOOLEAN T_BTREMOTE_bIsUsingTarnwright(void);

// The key operations, run by the remote task's key intake.
void T_BTREMOTE_vKeyPlusMinus(REMOTE_KEY_STATE eKeyState);
void T_BTREMOTE_vKeyMenu(REMOTE_KEY_VIEW eView, U32 u32Option);
void T_BTREMOTE_vKeyMark(U32 u32Option);
// Closes the open single-centred menu and confirmation box.
void T_BTREMOTE_vClearVisualConfirmation(void);
// The title of the open confirmation (menu or box; null: none).
LANG_TEXT T_BTREMOTE_pOpenConfirmation(void);
// The option functions.
void T_BTREMOTE_vChartZoom(void);
void T_BTREMOTE_vSonarZoom(void);
void T_BTREMOTE_vPowerOff(void);
void T_BTREMOTE_v360DeployRetract(void);
void T_BTREMOTE_vRadarTransmission(void);
void T_BTREMOTE_vRadarTimedTransmission(void);

// The chosen option of a view kind's key slot.
U32 T_BTREMOTE_u32KeyDef(REMOTE_KEY_VIEW eView, int nSlot);
// Applies a settings item ("SK01", "SKvk") to the key definitions; a value
// beyond its table is ignored.
void T_BTREMOTE_vSetSelected(FOURCHARID fcid, U32 u32Value);
// The defaults: at start (bSetFactoryDefaults FALSE) at the low writer
// rank, so that saved settings stay; on a factory reset at the normal one.
void T_BTREMOTE_vSetDefaults(BOOLEAN bSetFactoryDefaults);
// A change of a subscribed item (settings, chart source, view, transducer,
// radar state).
void T_BTREMOTE_vHandleNewData(FOURCHARID fcid, U32 u32Value);
// Check boxes of the settings menu: u32Context is the box's index.
BOOLEAN T_BTREMOTE_bIsSelected(U32 u32Context);
BOOLEAN T_BTREMOTE_bSelect(U32 u32Context);
// The index of the first box of a settings item's group (-1: none).
int T_BTREMOTE_nMenuMapFirst(FOURCHARID fcid);
constexpr U32 BT_MENU_COUNT = 106;

// The data bar: shown or hidden by DATA_BOX, its page switched by holding it.
void T_BTREMOTE_vDisplayDataBoxes(BOOLEAN bDisplayOn);
void T_BTREMOTE_vClearDataBar(void);
BOOLEAN T_BTREMOTE_bDataBarShown(void);
void T_BTREMOTE_vToggleDataBarPage(void);
U32 T_BTREMOTE_u32DataBarPage(void);
// The battery gauge: its level (0: none shown) and bar height and colour.
U32 T_BTREMOTE_u32BatteryLevel(U32 u32BatteryPercent);

// Shared by the task's files.
// The task's timers by semaphore (277 to 280): started only when not held
// (the confirmation timer starts again); cancelling gives the timer back.
void T_BTREMOTE_vStartTimer(SEMA sema);
void T_BTREMOTE_vCancelTimer(SEMA sema);
// The key whose confirmation may still be open.
REMOTE_KEY T_BTREMOTE_eLastKey(void);
void T_BTREMOTE_vSetLastKey(REMOTE_KEY eKey);
// The pairing message's layer (263).
void T_BTREMOTE_vShowSyncMessage(void);
BOOLEAN T_BTREMOTE_bSyncMessageShown(void);
// Takes the unit's keys for the data bar, or gives them back (unless the
// pairing message holds them).
void T_BTREMOTE_vKeysForOverlay(BOOLEAN bTake);
// Registers the "Wireless Remote" menu once.
void T_BTREMOTE_vSetupAccessoryMenu(void);
void T_BTREMOTE_vTestResetKeys(void);
// The confirmation box's layer (263) and what it shows.
void T_BTREMOTE_vShowMessageBoxLayer(void);
BOOLEAN T_BTREMOTE_bMessageBoxShown(void);
LANG_TEXT T_BTREMOTE_pMessageBoxTitle(void);
// The title of the "Chart Declutter" option (its box states "On").
LANG_TEXT T_BTREMOTE_pDeclutterTitle(void);
// The items the menu's content depends on ("SIUF", "IPEN", the imaging
// transducer), fetched by the defaults; a change of one of them (or of a
// card slot, "YMSS") registers the sub-menus it changes again.
void T_BTREMOTE_vCacheMenuItems(void);
void T_BTREMOTE_vMenuItemChanged(FOURCHARID fcid, U32 u32Value);
U32 T_BTREMOTE_u32PBTransducer(void);
U32 T_BTREMOTE_u32Deployed(void);
BOOLEAN T_BTREMOTE_bMenuRegistered(void);
void T_BTREMOTE_vTestResetMenu(void);
// The sub-menus of "Wireless Remote": registered (TRUE) or taken away.
void T_BTREMOTE_vSetupSonar2DMenu(BOOLEAN bEnable);
void T_BTREMOTE_vSetupSonarPBMenu(BOOLEAN bEnable);
void T_BTREMOTE_vSetupSonarFKMenu(BOOLEAN bEnable);
void T_BTREMOTE_vSetupSonar360Menu(BOOLEAN bEnable);
void T_BTREMOTE_vSetupChartVeldraneMenu(BOOLEAN bEnable);
void T_BTREMOTE_vSetupChartMaroviaMenu(BOOLEAN bEnable);
void T_BTREMOTE_vSetupRadarMenu(BOOLEAN bEnable);
void T_BTREMOTE_vSetupOptionsMenu(BOOLEAN bEnable);
// The check boxes a sub-menu's options get now (the conditions of the
// options left out), in option order: TRUE for an option shown.
BOOLEAN T_BTREMOTE_bOptionShown(FOURCHARID fcid, U32 u32Option);
// The overlays' drawing (view task).
void T_BTREMOTE_vDrawRemoteInfoLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);
void T_BTREMOTE_vRenderSyncMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);
void T_BTREMOTE_vRenderMessageBox(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);
// The battery gauge's bar: height in pixels and colour (0: no bar).
U32 T_BTREMOTE_u32BatteryBarHeight(U32 u32BatteryPercent);
COLOR T_BTREMOTE_colorBatteryBar(U32 u32BatteryPercent);
