// Helpers of the menu task tests: text tables, registration messages handed
// straight to the task's message handler, and key events.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/db_msg.h"
#include "pelvar_test.h"
#include "system/h_database.h"
#include "ui/t_menu.h"
#include "ui/t_menu_keys.h"
#include "ui/t_menu_open.h"
#include "ui/t_menu_store.h"

#define MENU_TEST_ALL(s) {s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s}
#define MENU_TEST_TEXT(name, s) const char* const name[NUM_LANGUAGES] = MENU_TEST_ALL(s)

namespace menu_test {

inline void Send(void* pMsg, CMD_ID cmd) {
  auto* g = static_cast<GENERIC_MESSAGE*>(pMsg);
  g->Cmd = cmd;
  T_MENU_vHandleMessage(g);
}

inline void Tab(LANG_TEXT name, TAB_PRIORITY prio, MENU_USER_LEVEL level = M_BASIC) {
  MSG_ADD_MENU_TAB m{};
  m.pTabName = name;
  m.priority = prio;
  m.menuUserLevel = level;
  Send(&m, CMD_ID_REGISTER_MENU_TAB);
}

inline void UnTab(LANG_TEXT name) {
  MSG_REMOVE_TAB m{};
  m.pTabName = name;
  Send(&m, CMD_ID_UNREGISTER_MENU_TAB);
}

inline void SubMenu(LANG_TEXT name) {
  MSG_ADD_SUB_MENU m{};
  m.pSubMenuName = name;
  Send(&m, CMD_ID_REGISTER_SUB_MENU);
}

inline void InfoMenu(LANG_TEXT name) {
  MSG_ADD_INFO_MENU m{};
  m.pInfoMenuName = name;
  Send(&m, CMD_ID_REGISTER_INFO_MENU);
}

// Opens the info menu with the named actions (pShow must outlive the menu).
inline void ShowInfo(LANG_TEXT name, const LANG_TEXT* pShow, U8 count) {
  MSG_ACTIVATE_INFO_MENU m{};
  m.pInfoMenuName = name;
  m.pActiveMenus = pShow;
  m.u8numActiveMenus = count;
  Send(&m, CMD_ID_ACTIVATE_INFO_MENU);
}

inline void HotMenu(LAYER_ID view, SPLIT_WINDOW_TYPE type) {
  MSG_ADD_HOT_MENU m{};
  m.view = view;
  m.type = type;
  Send(&m, CMD_ID_REGISTER_HOT_MENU);
}

// An action item (the simplest control) with the target fields given.
inline MSG_ADD_MENU_ITEM ActionItem(LANG_TEXT title, S32 prio, MENU_USER_LEVEL level = M_BASIC) {
  MSG_ADD_MENU_ITEM m{};
  m.view = USED_BY_ALL;
  m.splitType = SPLIT_FULL_WINDOW;
  m.descriptor.pMenuName = title;
  m.descriptor.menuPriority = (MENU_PRIORITY)prio;
  m.descriptor.menuUserLevel = level;
  m.descriptor.control = M_ACTION;
  return m;
}

inline void AddToTab(LANG_TEXT tab, LANG_TEXT title, S32 prio, MENU_USER_LEVEL level = M_BASIC) {
  MSG_ADD_MENU_ITEM m = ActionItem(title, prio, level);
  m.pTabName = tab;
  Send(&m, CMD_ID_REGISTER_MENU_ITEM);
}

// A slider of the given kind on "SSS2" (u32Value, 10 unless given, from 1
// to 20) in the express menu of the view, with labels at the range's ends
// when given.
inline void HotSlider(LAYER_ID view, LANG_TEXT title, S32 prio, MENU_CONTROL eControl, LANG_TEXT left = nullptr,
                      LANG_TEXT right = nullptr, U32 u32Value = 10) {
  static const MENU_LIMITS limits[] = {{U_NONE, 1.0f, 20.0f, 1.0f}};
  H_DATABASE_bUpdateEverythingU32(FCID("SSS2"), u32Value, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
  MSG_ADD_MENU_ITEM m = ActionItem(title, prio);
  m.view = view;
  m.descriptor.control = eControl;
  m.descriptor.parameters.slider.FourCharId = FCID("SSS2");
  m.descriptor.parameters.slider.pLimits = limits;
  m.descriptor.parameters.slider.pCtrlTextLeft = left;
  m.descriptor.parameters.slider.pCtrlTextRight = right;
  Send(&m, CMD_ID_REGISTER_MENU_ITEM);
}

inline void AddToHot(LAYER_ID view, SPLIT_WINDOW_TYPE side, LANG_TEXT title, S32 prio) {
  MSG_ADD_MENU_ITEM m = ActionItem(title, prio);
  m.view = view;
  m.splitType = side;
  Send(&m, CMD_ID_REGISTER_MENU_ITEM);
}

// The view shown full screen ("CVEW", "CVAS").
inline void ShowView(LAYER_ID view) {
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), view, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("CVAS"), SPLIT_FULL_WINDOW, P_NORMAL);
}

inline void NewData(const char (&id)[5], U32 value) {
  H_DATABASE_bUpdateValueU32(FCID(id), value, P_NORMAL);
  MESSAGE_NEW_DATA m{};
  m.FourCharId = FCID(id);
  m.dbValue = DB_VALUE_U32(value);
  m.bValid = TRUE;
  Send(&m, CMD_ID_NEW_DATA);
}

inline void Key(U32 key, KEY_STATE state, CURSOR_POSITION cursor = CURSOR_UP, U32 count = 1) {
  MSG_KEY_CHANGE k{};
  k.key = key;
  k.state = state;
  k.cursor = cursor;
  k.count = count;
  Send(&k, CMD_ID_KEY_CHANGE);
}

// The titles of a list, in order.
inline std::vector<LANG_TEXT> Titles(const MENU_LIST& list) {
  std::vector<LANG_TEXT> out;
  for (const MENU_ITEM* p = list.pFirstItem; p != nullptr; p = p->pNextMenu) out.push_back(p->pMenuTitle);
  return out;
}

// The titles of the shown list.
inline std::vector<LANG_TEXT> Shown() {
  const MENU_STATE& m = T_MENU_rState();
  std::vector<LANG_TEXT> out;
  for (S32 i = 0; i < m.numActiveMenuItems; i++) out.push_back(m.activeMenuList[i]->pMenuTitle);
  return out;
}

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = pelvar_test_base();
    H_DATABASE_vInit();
    T_MENU_vResetStore();
  }
  void TearDown() override {
    T_MENU_vResetStore();
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }
  std::string m_dir;
};

}  // namespace menu_test
