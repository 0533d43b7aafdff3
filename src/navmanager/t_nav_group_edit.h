// The manager's edit window: every dialog that changes values (waypoint,
// group, route, track and path details, settings, pickers, search criteria)
// is one POPUP_EDIT_WINDOW over a static EDIT_FIELD table ending in a save
// row. A dialog supplies the table, its data record (a copy, never the
// store's own) and three callbacks; this module steps the values, routes the
// keys, asks "Save Changes?" and draws the window.
//
// Threads: keys, openers and the callbacks run on the navigation task, the
// drawing on the view task, which reads the static records without a lock;
// only the navigation task rewrites them. Update, save and destroy run with
// resource 9 held.
//
// t_nav_group_edit.cpp: stepping, keys, closing, the group-edit undo list;
// t_nav_group_edit_draw.cpp: the drawing;
// t_nav_group_wpt.cpp: the waypoint dialogs.
#pragma once

#include "navdata/t_nav_data.h"
#include "navmanager/t_nav_group.h"

// The kinds of a field; each enumerator is the code of its letter, which is
// also the letter of a position in a candidate mask.
typedef enum : U8 {
  EDIT_TYPE_INVALID = 0,
  EDIT_TYPE_SAVE = 10,
  EDIT_TYPE_STATIC = ' ',
  EDIT_TYPE_00 = '0',  // " 0123456789"
  EDIT_TYPE_01 = '1',
  EDIT_TYPE_03 = '3',
  EDIT_TYPE_05 = '5',
  EDIT_TYPE_07 = '7',
  EDIT_TYPE_09 = '9',
  EDIT_TYPE_NS = 'S',
  EDIT_TYPE_EW = 'W',
  EDIT_TYPE_CHAR = 'C',  // the language's Alphabet
  EDIT_TYPE_MIXED_CHAR = 'M',
  EDIT_TYPE_YESNO = 'B',
  EDIT_TYPE_ICON = 'I',        // waypoint icon number, modulo 72
  EDIT_TYPE_ICON_ARRAY = 'A',  // index into a list of waypoint icon numbers
  EDIT_TYPE_ICON_VAR = 'V',    // index into a list of ICON*
  EDIT_TYPE_STRING_LIST = 'L', // index into a list of text tables
  EDIT_TYPE_COLOR = 'O',
  EDIT_TYPE_TREKLACOLOR = 'R',
  EDIT_TYPE_TRACKSTYLE = 'T',
  EDIT_TYPE_TREKLASTYLE = 'P'
} GROUP_MGR_EDIT_TYPE;

// One row of a dialog; a row whose name is null ends the table. Exactly one
// row has highlight >= 0, and the cursor may stop on it.
typedef struct {
  LANG_TEXT name;
  S16 highlight;  // -1 not current; 0 the whole field; k >= 1 position k - 1
  GROUP_MGR_EDIT_TYPE type;
  U16 string_len;
  char* value_string;          // text kinds: string_len + 1 bytes; others one byte
  const char* candidate_mask;  // a letter a position; ' ' the cursor passes over
  S16 left_part_percent;       // 0: 40; -1: the value box at the right edge
  BOOLEAN bInactive;
  void (*pHookDataFunc)(void*);
  const void* const* pDisplayList;
  U16 nDisplayList;
  BOOLEAN bDisabled;
} EDIT_FIELD;

typedef struct tagPOPUP_EDIT_WINDOW {
  POPUP_WINDOW parent;
  EDIT_FIELD* pEditFields;
  BOOLEAN bDirty;  // set on the first value change; the opener clears it
  BOOLEAN (*pUpdateDataFunc)(struct tagPOPUP_EDIT_WINDOW*);
  void (*pSaveFunc)(void* pData, U16 u16Index);
  void (*pCancelFunc)(U16 u16Index);
  void* pData;
  U16 u32Index;  // the item edited, 0xFFFF for a new one
  BOOLEAN bOutside;
} POPUP_EDIT_WINDOW;

constexpr int NAV_GROUP_EDIT_UNDO_MAX = 3150;

// Shared with the pickers, the new-item dialogs and the group and route
// edits of the manager.
extern BOOLEAN s_bMarkFlag;
extern S32 s_bNewGroupCreated;
extern S32 s_bNewWaypointCreated;
extern S32 s_bNewRouteCreated;
extern S32 s_s32OldGroupCount2Name;
extern S32 s_s32OldWaypointCount2Name;
extern U32 s_GroupEditUndoList[NAV_GROUP_EDIT_UNDO_MAX];
extern U32 s_u32GroupEditUndoListCount;
extern U16 s_u16GroupIndexBackupForDelete;
extern U16 s_u16RouteIndexBackupForEdit;
extern ROUTE s_RouteBackupForEdit;
extern U16 s_u16RouteIndexBackupForDelete;
extern U16 s_u16NewAddedItemParentGroupID;

// One step of a position: the next (bForward) or previous entry of the
// letter's table, both wrapping; 255 for a letter that does not step.
U8 T_NAV_GROUP_cEditWindowStepValue(const U16* pnDisplayList, U8 u8Old, U8 u8Mask, BOOLEAN bForward);
// One key event of the current dialog; always TRUE (taken).
BOOLEAN T_NAV_GROUP_bEditWindowHandleKeys(POPUP_WINDOW* pWin, const MSG_KEY_CHANGE* pMsg);
void T_NAV_GROUP_vEditWindowDraw(POPUP_WINDOW* pWin, BITMAP* pBitmap);
// The answers of "Save Changes?", on the popup shown.
void T_NAV_GROUP_vEditWindowSaveAndExit(void);
void T_NAV_GROUP_vEditWindowCancelAndExit(void);
// "Exit and Discard?" answered Yes in a group or route edit.
void T_NAV_GROUP_vDiscardChangesConfirm(void);
// Records a link added to (FALSE) or removed from (TRUE) the group being
// edited; FALSE when the list is full and the change is not recorded.
BOOLEAN T_NAV_GROUP_bRecordGroupEditChange(U16 u16Item, BOOLEAN bRemoved);
// The window's anchor y for a box of that height.
S32 T_NAV_GROUP_s32EditWindowAnchorY(S32 s32Height);
// Opens one of the manager's edit dialogs and shows it: x 160, 480 wide and
// as high as asked, placed by its height, nothing changed yet, no cancel
// function. The fields' highlights stay as the caller set them.
void T_NAV_GROUP_vOpenEditWindow(POPUP_EDIT_WINDOW* w, EDIT_FIELD* pFields, LANG_TEXT title, S32 s32Height,
                                 void* pData, BOOLEAN (*pUpdate)(POPUP_EDIT_WINDOW*),
                                 void (*pSave)(void* pData, U16 u16Index), U16 u16Index, const char* const* ppFooter,
                                 POPUP_DESTROY_FP pDestroy);
// The language's name alphabet (stepping order).
const char* T_NAV_GROUP_pcAlphabet(void);

// ---- The waypoint dialogs ----------------------------------------------------------
void T_NAV_GROUP_vNewWaypoint(U32);
void T_NAV_GROUP_vEditWaypoint(U32);
void T_NAV_GROUP_vSaveAsWaypoint(U32);
BOOLEAN T_NAV_GROUP_vUpdateEditDataWaypoint(POPUP_EDIT_WINDOW* pWin);
void T_NAV_GROUP_vSaveWaypoint(void* pData, U16 u16Index);
BOOLEAN T_NAV_GROUP_vUpdateSaveAsDataWaypoint(POPUP_EDIT_WINDOW* pWin);
void T_NAV_GROUP_vWaypointSaveAs(void* pData, U16 u16Index);
// The edit window of the waypoint dialogs (for tests and the drawing).
POPUP_EDIT_WINDOW* T_NAV_GROUP_pWaypointEditWindow(void);
POPUP_EDIT_WINDOW* T_NAV_GROUP_pWaypointSaveAsWindow(void);
// The position masks chosen by the position format (5, 6, 7; any other
// keeps the last ones).
void T_NAV_GROUP_vPositionMasks(S32 s32Format, const char** ppcLat, const char** ppcLon);
