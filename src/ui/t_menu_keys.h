// The menu task's key handling and value editing: moving the selection,
// opening and closing lists, sub-menus and the confirm panel, stepping values
// within their limits with acceleration, writing them to the database, and
// refreshing an item's value and value text in its display units.
#pragma once

#include "ui/t_menu_store.h"
#include "ui/u_keyboard.h"

// Steps of a variable-step slider.
typedef enum : S32 { VAR_STEP_1 = 1, VAR_STEP_2 = 5, VAR_STEP_3 = 10 } STEP_LEVEL;

// Time after a north or south event in which east and west are ignored.
constexpr TICKS MENU_EAST_WEST_HOLD_OFF = 500;
// The exit-key timer: an EXIT within this time after the menus closed is swallowed.
constexpr TICKS MENU_EXIT_KEY_TIME = 400;

// A key event as the task loop receives it: the exit-key timer rules, the
// handler, then the redraw request.
void T_MENU_vKeyEvent(const MSG_KEY_CHANGE* pKey);
// The key handler.
void T_MENU_vHandleKeys(const MSG_KEY_CHANGE* pKey);
// Refreshes value, display value, limits and value text of one item.
void T_MENU_vUpdateDisplayStrings(MENU_ITEM* pItem, BOOLEAN bForceUpdate);
// One edit step up (down) in display units; TRUE when the value moved.
BOOLEAN T_MENU_bIncrementValue(DATA_TYPE dataType, DB_DATA_TYPE* pValue, DB_DATA_TYPE* pUnitsValue,
                               DATA_FORMAT dataFormat, UNIT_TYPE units, const DB_DATA_TYPE* pMax,
                               const DB_DATA_TYPE* pStep, U32 u32Count);
BOOLEAN T_MENU_bDecrementValue(DATA_TYPE dataType, DB_DATA_TYPE* pValue, DB_DATA_TYPE* pUnitsValue,
                               DATA_FORMAT dataFormat, UNIT_TYPE units, const DB_DATA_TYPE* pMin,
                               const DB_DATA_TYPE* pMax, const DB_DATA_TYPE* pStep, U32 u32Count);
// The step of a variable-step slider at display value *pdValue with the
// thresholds dStep1 < dStep2; on crossing a threshold the value is put on it
// and the count becomes 1.
STEP_LEVEL T_MENU_eGetStepLevel(double* pdValue, double dStep1, double dStep2, U32* pu32Count, BOOLEAN bUp);
// Releases the EXIT key and the exit-key timer when it runs.
void T_MENU_vStopExitKeyTimer(void);
// Starts the exit-key timer after the menus closed (or releases EXIT at once
// when it already ran or no timer can be had).
void T_MENU_vStartExitKeyTimer(void);
