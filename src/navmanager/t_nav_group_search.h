// Searching the navigation data from the manager's "Search By" menu: five
// small dialogs (name, date, distance, icon, icon category) whose save step
// walks the group tree from the root and lists every instance that matches,
// each with the container it was found under and that container's own
// container. The window then stays in MODE_SEARCH until it is left (EXIT,
// the low bar, MARK) or a result is jumped to; "Delete" removes one instance
// (one link) of a result.
//
// Threads: everything runs on the navigation task holding resource 9; the
// drawing reads the list, page and path as it does in browsing.
#pragma once

#include "kernel/l_types.h"
#include "navmanager/t_nav_group.h"
#include "navmanager/t_nav_group_edit.h"

typedef enum : S32 {
  SEARCHBY_NAME = 0,
  SEARCHBY_DATE = 1,
  SEARCHBY_DISTANCE = 2,
  SEARCHBY_ICON = 3,
  SEARCHBY_ICON_CATEGORY = 4
} SEARCHBY_MENU_MODE;

// A criterion, and also the candidate record of one item during the walk.
typedef struct {
  U8 u8Status;
  float uDsitance;
  float uDsitanceMin;
  float uDsitanceMax;
  U8 u8Icon;
  U16 u16Depth;
  char sDateTime[12];
  POINT pt;
  char sName[20];
  U8 u8IconCategory;
} SEARCHBYMODE;

extern SEARCHBYMODE s_pSearchByMode;
extern int s_SearchbyFlag;
extern U8 s_SearchbyIconCategoryFlag;
// Per result: the container it was found under and that container's
// container (0xFFFF none); the containers of the visible rows.
extern U16 s_u16CurrentParentID[NAV_GROUP_LIST_MAX];
extern U16 s_u16CurrentGrandParentID[NAV_GROUP_LIST_MAX];
extern U16 s_u16ShowCurrentParentID[NAV_GROUP_SHOW_MAX];
extern U16 s_u16SearchResultListCount;
extern U16 s_u16HighLightSearchResultListIndex;

// Menu actions: open the dialog of the search.
void T_NAV_GROUP_vSearchByName(U32);
void T_NAV_GROUP_vSearchByDate(U32);
void T_NAV_GROUP_vSearchByDistance(U32);
void T_NAV_GROUP_vSearchByIcon(U32);
void T_NAV_GROUP_vSearchByIconCategory(U32);
// The dialogs' update step (always TRUE) and save step (runs the search).
BOOLEAN T_NAV_GROUP_bUpdateSearchDate(POPUP_EDIT_WINDOW* pEditWin);
void T_NAV_GROUP_vSearchData(void* pData, U16 nIndex);
// Walks one group and what it holds, appending what matches.
void T_NAV_GROUP_vRecursionGetData(U16 indexGroup, U16 u16Parentindex, SEARCHBY_MENU_MODE mode);
// 1 when the candidate matches s_pSearchByMode, else 0.
int T_NAV_GROUP_vComparionData(const SEARCHBYMODE* pCandidate, SEARCHBY_MENU_MODE mode);
// Case-blind substring search (letters equal when they differ in the 0x20
// bit); the source's terminator for an empty text; null for no match.
const char* stristr(const char* pstrSource, const char* pStrTofind);
// Result menu actions, and leaving the search.
void T_NAV_GROUP_vSearchJumpTo(U32);
void T_NAV_GROUP_vSearchDeleteEX(U32);
void T_NAV_GROUP_vSearchDelete(void);
void T_NAV_GROUP_vExitSearch(void);
// The path row of the highlighted result.
void T_NAV_GROUP_vGetRootPath(void);
// The list keys moved the highlight: the result index and its path follow.
void T_NAV_GROUP_vSearchHighlightMoved(void);
// The menu of the highlighted result ("Jump To", "Delete"); FALSE for a row
// that is no result.
BOOLEAN T_NAV_GROUP_bOpenSearchResultMenu(U16 id);
// A month-first date text ("%d/%d/%d") that names a real day (years
// 2000 + yy, Gregorian leap years).
BOOLEAN T_NAV_GROUP_bValidMonthFirstDate(const char* pcText);
// The dialog window of a search mode (for tests and the drawing).
POPUP_EDIT_WINDOW* T_NAV_GROUP_pSearchWindow(SEARCHBY_MENU_MODE mode);
