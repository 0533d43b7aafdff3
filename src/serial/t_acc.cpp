// ACCTASK: the accessories' supply and the accessory catalogue.
//
// The list is a vector of entries behind a lock that the drawing takes too:
// the task rebuilds or re-sorts it (a language change, a factory reset)
// while the view task may be drawing it, so a new list is made aside and
// swapped in under the lock, and the drawing works on the list under it.
// Names are compared over their first 30 characters in the current
// language, the first letter in upper case; equal names are listed once.
#include "serial/t_acc.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "common/datadict.h"
#include "common/db_msg.h"
#include "common/ui_text.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_line.h"
#include "graphics/g_string.h"
#include "ui/u_dialog.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "motorlink/t_glidra.h"
#include "network/t_eth_updater.h"
#include "sonar/t_temp.h"
#include "platform/error.h"
#include "system/h_accpower.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "system/t_startup_texts.h"
#include "platform/u_reset.h"
#include "ui/t_info_layer.h"
#include "ui/t_info_texts.h"
#include "ui/u_draw.h"
#include "ui/u_menu_controls.h"

// Defined with the trolling-motor link.
extern const char* const Glidra[NUM_LANGUAGES];

namespace {

const char* const NMEA_GATEWAY[NUM_LANGUAGES] = UI_TEXT(NMEA_GATEWAY);
const char* const Acc_GPS[NUM_LANGUAGES] = UI_TEXT(Acc_GPS);
const char* const View_Radar[NUM_LANGUAGES] = UI_TEXT(View_Radar);
const char* const mss_imaging[NUM_LANGUAGES] = UI_TEXT(mss_imaging);
const char* const Bluetooth_Remote[NUM_LANGUAGES] = UI_TEXT(Bluetooth_Remote);
const char* const Bluetooth_Remote_Dongle[NUM_LANGUAGES] = UI_TEXT(Bluetooth_Remote_Dongle);
const char* const Heading_Sensor_GPS[NUM_LANGUAGES] = UI_TEXT(Heading_Sensor_GPS);
const char* const Accessory_Test[NUM_LANGUAGES] = UI_TEXT(Accessory_Test);
const char* const Press_VIEW_for_Next_Screen[NUM_LANGUAGES] = UI_TEXT(Press_VIEW_for_Next_Screen);
const char* const Exit_SYSTEM_STATUS[NUM_LANGUAGES] = UI_TEXT(Exit_SYSTEM_STATUS);
const char* const UC_ACCESSORY_TEST[NUM_LANGUAGES] = UI_TEXT(UC_ACCESSORY_TEST);
const char* const Acc_CONNECTED[NUM_LANGUAGES] = UI_TEXT(Acc_CONNECTED);
const char* const Acc_UNCONNECTED[NUM_LANGUAGES] = UI_TEXT(Acc_UNCONNECTED);
const char* const View_Notice_Playback[NUM_LANGUAGES] = UI_TEXT(View_Notice_Playback);
const char* const View_Notice_Simulation[NUM_LANGUAGES] = UI_TEXT(View_Notice_Simulation);

// One row of the catalogue. A unitID other than 0 has its connection judged by the unit table, 0
// by the database item FourCharId. The name is a borrowed pointer to the texts by language, not a
// copy.
struct SUPPORTED_ACCESSORY {
  LANG_TEXT pAccessoryName;
  BOOLEAN bConnected;
  FOURCHARID FourCharId;
  U8 unitID;
  BOOLEAN bShowVer;
};

// The order here does not matter, since each row is inserted by name. bConnected is only a
// starting value; it is worked out anew whenever the rows are read.
const SUPPORTED_ACCESSORY sArrayAccessory[] = {
    {Temperature, FALSE, FCID("ITMP"), 0, FALSE},    {Info_Speed, FALSE, FCID("ISTW"), 0, FALSE},
    {NMEA_GATEWAY, FALSE, FCID("SNID"), 0, TRUE},    {Acc_GPS, FALSE, FCID("IPFI"), 0, FALSE},
    {View_Radar, FALSE, FCID("IRDR"), 0, FALSE},     {mss_imaging, FALSE, FCID("IMSS"), 0, TRUE},
    {Glidra, FALSE, FCID("GLUF"), 0, TRUE},          {Bluetooth_Remote, FALSE, FCID("IBTR"), 0, FALSE},
    {Bluetooth_Remote_Dongle, FALSE, FCID("IBTD"), 0, FALSE},
};

// The accessory-bus units' state: no communications task fills it.
enum UNIT_CONNECT : S32 {
  CONNECT_STARTUP_OFFLINE = 1,
  CONNECT_STARTUP_ONLINE_NO_DRIVER = 2,
  CONNECT_NO_DRIVER = 3,
  CONNECT_ONLINE = 4,
  CONNECT_OFFLINE = 5,
  CONNECT_GATEWAY = 6
};
struct UNIT_STATUS {
  UNIT_CONNECT unitStatus;
};
// All entries are zero, which is none of the UNIT_CONNECT values, so a row with a unit number
// shows as connected only in the point-of-sale state. Valid indexes are 0 to 30.
const UNIT_STATUS s_unit_status[31] = {};

// Not recursive: code that runs while it is held, such as the connection tests, must not call a
// T_ACC function that takes it again.
std::mutex s_listLock;  // the list, taken by the task and the drawing
std::vector<SUPPORTED_ACCESSORY> s_SupportedAccessoryList;
// Set by the shutdown message and cleared only by the test reset. From then on language changes
// and run messages are ignored.
bool s_bAccShutdown = false;
BOOLEAN s_bDiagnosticMode = FALSE;
// "SVAC" as it was before the diagnostic state forced it on; meaningful only while
// s_bDiagnosticMode is set.
U32 s_bInitialState = 0;

// The name's text for ordering: 30 characters, the first in upper case.
std::string sAccKey(LANG_TEXT p) {
  // A missing name gives an empty key, which sorts before any other.
  const char* s = p != nullptr ? U_MENU_pcText(p) : "";
  std::string k(s, std::min<size_t>(std::strlen(s), 30));
  // The cast keeps bytes above 127 from reaching toupper as negative numbers, which is undefined.
  if (!k.empty()) k[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(k[0])));
  return k;
}

// The result depends on the language in use at the moment, so an order made in one language does
// not hold in another.
int nAccCompare(LANG_TEXT a, LANG_TEXT b) { return sAccKey(a).compare(sAccKey(b)); }

// Inserts before the first entry that compares greater; an equal name is
// not listed twice.
void vAccInsert(std::vector<SUPPORTED_ACCESSORY>& list, const SUPPORTED_ACCESSORY& e) {
  // Relies on the list being sorted already: the search stops at the first greater name and would
  // miss an equal one behind it. With A and C listed, B goes in before C, and a second C is
  // dropped, leaving the first row with its own item and unit.
  for (auto it = list.begin(); it != list.end(); ++it) {
    const int c = nAccCompare(it->pAccessoryName, e.pAccessoryName);
    if (c == 0) return;
    if (c > 0) {
      list.insert(it, e);
      return;
    }
  }
  list.push_back(e);
}

// Succeeds only when the item can be read and is valid; callers treat the two failures alike.
bool bAccFetch(FOURCHARID id, DB_DATA_TYPE* pv) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetch(id, pv, &bValid, nullptr) && bValid;
}

U32 u32AccState(void) {
  U32 v = 0;
  H_DATABASE_bFetchU32(FCID("CCST"), &v, nullptr, nullptr);
  return v;
}

// The connection test of an entry (it may turn a GPS row into the GPS and
// heading sensor row and back).
BOOLEAN bAccConnected(SUPPORTED_ACCESSORY& e) {
  if (e.unitID != 0) {
    // Unit numbers come from two digits and can reach 99, so the bound keeps the look-up inside
    // the table; 31 and above count as state 0.
    const UNIT_CONNECT s = e.unitID < 31 ? s_unit_status[e.unitID].unitStatus : static_cast<UNIT_CONNECT>(0);
    return u32AccState() == STATE_POINT_OF_SALE || s == CONNECT_ONLINE || s == CONNECT_GATEWAY ? TRUE : FALSE;
  }
  DB_DATA_TYPE v{};
  // An unreadable or invalid item means not connected, whatever the kind of accessory.
  if (!bAccFetch(e.FourCharId, &v)) return FALSE;
  DB_DATA_TYPE other{};
  switch (e.FourCharId) {
    case FCID("ISTW"):
      // A boat at rest reports speed 0.0, so a valid water temperature from the same sensor also
      // counts as connected.
      return v.fVal != 0.0f || bAccFetch(FCID("ITMS"), &other) ? TRUE : FALSE;
    case FCID("IRDR"):
    case FCID("IBTR"):
    case FCID("IBTD"):
    case FCID("SNID"):
    case FCID("IMSS"):
    case FCID("GLUF"):
      return v.u32Val != 0 ? TRUE : FALSE;
    case FCID("IPFI"):
      if (bAccFetch(FCID("GPSC"), &other) && other.u32Val == 5) {
        // Changes the row in the shared list, so the caller must hold the lock. The next test then
        // takes the "GPSC" branch. The renamed row keeps its place until the list is next sorted.
        e.FourCharId = FCID("GPSC");
        e.pAccessoryName = Heading_Sensor_GPS;
        return TRUE;
      }
      return v.u32Val != 0 ? TRUE : FALSE;
    case FCID("GPSC"):
      // Turning into this row took the value 5, but any value other than 0 keeps it: a change from
      // 5 to 3 leaves the row as it is.
      if (v.u32Val != 0) return TRUE;
      // At 0 the row goes back to plain GPS, provided "IPFI" is 1 or 2; otherwise it stays and
      // shows as not connected.
      if (H_DATABASE_bFetch(FCID("IPFI"), &other, nullptr, nullptr) && (other.u32Val == 1 || other.u32Val == 2)) {
        e.FourCharId = FCID("IPFI");
        e.pAccessoryName = Acc_GPS;
        return TRUE;
      }
      return FALSE;
    default:
      // For the remaining items, the temperature among them, a valid value is enough, even if it
      // is zero.
      return TRUE;
  }
}

void vAccRow(SUPPORTED_ACCESSORY& e, ACC_ROW* r) {
  // Must come before the id and the name are read, because the test may replace both.
  r->bConnected = e.bConnected = bAccConnected(e);
  r->fcid = e.FourCharId;
  const char* name = e.pAccessoryName != nullptr ? U_MENU_pcText(e.pAccessoryName) : "";
  U32 version = 0;
  // The Glidra version comes from the motor link; the others are looked up by the displayed name,
  // so in the current language. Version 0 adds no text.
  if (e.bShowVer)
    version = e.FourCharId == FCID("GLUF") ? T_GLIDRA_u16GetVersion() : T_ETH_UPDATER_u32GetClientVersion(name);
  // A name with a version is cut at 30 characters to leave it room; the
  // others are shown whole.
  char ver[16];
  // Even the largest U32 fits: " v.4294967.295" takes 15 bytes with its terminator.
  T_ACC_vFormatVersion(version, ver, sizeof ver);
  if (e.bShowVer)
    std::snprintf(r->acName, sizeof r->acName, "%.30s%.10s", name, ver);
  else
    std::snprintf(r->acName, sizeof r->acName, "%s", name);
}

}  // namespace

void T_ACC_vFormatVersion(U32 u32Version, char* pcText, U32 u32Size) {
  if (pcText == nullptr || u32Size == 0) return;
  pcText[0] = 0;
  // The version is in thousandths: 2500 gives " v.2.500" and 12345 gives " v.12.345". For 0 the
  // text stays empty.
  if (u32Version != 0) std::snprintf(pcText, u32Size, " v.%4.3f", u32Version / 1000.0);
}

void T_ACC_vInitSupportedAccessories(void) {
  std::vector<SUPPORTED_ACCESSORY> list;
  // Drops whatever units an earlier search added, so a caller that wants them must search again
  // afterwards.
  for (const SUPPORTED_ACCESSORY& e : sArrayAccessory) vAccInsert(list, e);
  // Declared after the new list, so the lock is released first and the old rows are freed without
  // it.
  std::lock_guard<std::mutex> hold(s_listLock);
  s_SupportedAccessoryList.swap(list);
}

void T_ACC_vFindAllSupportedAccessories(void) {
  // The database is walked before the lock is taken, so the drawing does not wait for the search.
  std::vector<SUPPORTED_ACCESSORY> found;
  MULTI_FETCH_CONTROL_STRUCTURE walk;
  std::memset(&walk, 0, sizeof walk);
  walk.cMatch = 'X';
  while (H_DATABASE_bFetchNextBeginningWith(&walk)) {
    char t[5];
    FCID_pcText(walk.id, t);
    // The last two characters are the unit number if both are digits: an id ending in "07" gives
    // unit 7. Any other ending gives 0, and the row is then judged by its database item.
    const U8 unit = std::isdigit(static_cast<unsigned char>(t[2])) && std::isdigit(static_cast<unsigned char>(t[3]))
                        ? static_cast<U8>((t[2] - '0') * 10 + (t[3] - '0'))
                        : 0;
    found.push_back({walk.extras.ppcText, FALSE, walk.id, unit, FALSE});
  }
  {
    std::lock_guard<std::mutex> hold(s_listLock);
    // Starts from the present rows, so repeated searches add only names not yet listed, and a
    // built-in row wins over a found one of the same name.
    std::vector<SUPPORTED_ACCESSORY> list(s_SupportedAccessoryList);
    for (const SUPPORTED_ACCESSORY& e : found) {
      if (list.empty()) {
        list.push_back(e);
        continue;
      }
      if (e.pAccessoryName == nullptr) continue;
      vAccInsert(list, e);
    }
    s_SupportedAccessoryList.swap(list);
  }
  // Signalled after the inner block has released the lock, so a redraw it sets off need not wait
  // for this function.
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_ACC_vSortAccessoryList(void) {
  std::lock_guard<std::mutex> hold(s_listLock);
  // Needed after a language change: besides the display, vAccInsert relies on this order for its
  // next insertion.
  std::stable_sort(s_SupportedAccessoryList.begin(), s_SupportedAccessoryList.end(),
                   [](const SUPPORTED_ACCESSORY& a, const SUPPORTED_ACCESSORY& b) {
                     return nAccCompare(a.pAccessoryName, b.pAccessoryName) < 0;
                   });
}

U32 T_ACC_u32Rows(ACC_ROW* pRows, U32 u32Max) {
  std::lock_guard<std::mutex> hold(s_listLock);
  U32 n = 0;
  // The connection tests run here, at each reading, and may alter the rows, which is why even this
  // reader needs the lock. pRows must have room for u32Max rows; further entries are left out.
  for (SUPPORTED_ACCESSORY& e : s_SupportedAccessoryList) {
    if (n >= u32Max) break;
    vAccRow(e, &pRows[n++]);
  }
  return n;
}

void T_ACC_vDrawInventoryView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  if (pBitmap == nullptr) return;
  const COLOR* c = gCOLOR_pcolColorTable;
  // Rows count upwards from the bottom edge: the title band starts at H - 43, while the messages
  // begin at 105 and push the list up.
  const S32 H = pBitmap->pixels_high;
  POINT p = {0, 0};
  G_BOX_vDrawFilled(pBitmap, c[196], &p, static_cast<U32>(pBitmap->pixels_wide), static_cast<U32>(H));
  p = {0, 105};
  G_BOX_vDrawFilled(pBitmap, c[196], &p, 800, static_cast<U32>(H - 105));
  p = {0, H - 43};
  G_BOX_vDrawFilled(pBitmap, c[199], &p, 800, 43);
  const FONT_DEF* f16 = std_16x17_font_def_ptr;
  const FONT_DEF* f11 = std_11x14_font_def_ptr;
  const char* title = U_MENU_pcText(Startup_System_Status_Title);
  U_DRAW_vText(pBitmap, 196, (800 - static_cast<S32>(G_STRING_u32GetWidth(f16, title))) / 2, H - 35, f16, title);
  // Under the list, from row 105 up: in the diagnostic state how to leave
  // it, and above that the hint; the list stands on them.
  S32 y0 = 105;
  if (u32AccState() == STATE_DIAGNOSTIC) {
    POINT b = {0, y0};
    // The block's return value moves y0 up, so the hint and the list stand higher in the
    // diagnostic state than otherwise.
    y0 += static_cast<S32>(U_DIALOG_u32DrawMessageBlock(pBitmap, U_MENU_pcText(Exit_SYSTEM_STATUS), f11, 4,
                                                        JUSTIFICATION_CENTER, JUSTIFICATION_BOTTOM, &b, 800, c[196],
                                                        c[199]));
  }
  POINT a = {0, y0};
  y0 += static_cast<S32>(U_DIALOG_u32DrawMessageBlock(pBitmap, U_MENU_pcText(Press_VIEW_for_Next_Screen), f11, 4,
                                                      JUSTIFICATION_CENTER, JUSTIFICATION_BOTTOM, &a, 800, c[196],
                                                      c[199]));
  // The height left for the list box: with H = 480 and y0 = 145 it is 278. The three fills below
  // lie inside one another, and the innermost ends at y0 + L - 26, leaving a strip at the top for
  // the heading.
  const S32 L = (H - 57) - y0;
  U_DRAW_vRoundedFilled(pBitmap, 198, 0, y0, 800, L, 6);
  U_DRAW_vRoundedFilled(pBitmap, 197, 1, y0 + 1, 798, L - 2, 6);
  U_DRAW_vRoundedFilled(pBitmap, 196, 3, y0 + 3, 794, L - 29, 6);
  const char* heading = U_MENU_pcText(UC_ACCESSORY_TEST);
  U_DRAW_vText(pBitmap, 199, 3 + (794 - static_cast<S32>(G_STRING_u32GetWidth(f16, heading))) / 2, y0 + L - 20, f16,
               heading);
  // Rows are copied out first, so the list's lock is no longer held while they are drawn.
  ACC_ROW rows[64];
  const U32 n = T_ACC_u32Rows(rows, 64);
  // The first row lies just under the heading strip, and each further one 24 rows lower.
  S32 y = y0 + L - 47;
  for (U32 i = 0; i < n; i++) {
    U_DRAW_vText(pBitmap, 199, 14, y, f11, rows[i].acName);
    const char* state = U_MENU_pcText(rows[i].bConnected ? Acc_CONNECTED : Acc_UNCONNECTED);
    // The state text is right-aligned to end at column 794, whatever its width in the current
    // language.
    U_DRAW_vText(pBitmap, 199, 794 - static_cast<S32>(G_STRING_u32GetWidth(f11, state)), y, f11, state);
    const POINT l0 = {1, y - 5}, l1 = {799, y - 5};
    G_LINE_vDraw(pBitmap, c[198], &l0, &l1);
    y -= 24;
  }
}

void T_ACC_vInit(void) {
  // A failed update alone is not fatal: the item is read back, and only if it cannot be read or
  // names another mailbox does the unit log the error and reset.
  if (!H_DATABASE_bUpdateEverythingU32(FCID("TAUX"), M_ACCESSORY, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER) &&
      [] {
        U32 v = 0;
        return !H_DATABASE_bFetchU32(FCID("TAUX"), &v, nullptr, nullptr) || v != M_ACCESSORY;
      }()) {
    ERROR_error("./Working/SOURCE/t_acc", 405, "Somebody else registered the Accessory Communications Task Maibox");
    U_RESET_vReset(FALSE, FALSE);
  }
  H_ACCPOWER_vPowerOn();
  L_MBOX_DefineSema(M_ACC_REPLY, SEMA_ACC_REPLY);
  DB_DATA_TYPE v{};
  const DB_ATTRIBUTES attr = {D_UNKNOWN, Accessory_Test, DB_TIMEOUT_NEVER};
  // v is still zero here, so the default offered for "SVAC" is 0: catalogue off.
  H_DATABASE_vReadOrSetDefault(FCID("SVAC"), &v, P_NORMAL, &attr);
  U_VIEW_bRegisterLayer(T_ACC_vDrawInventoryView, DIAGNOSTIC_ACCESSORY_CATALOG, USED_BY_NONE, 0,
                        FCID("SVAC"), FALSE, View_Notice_Playback, View_Notice_Simulation, View_Notice_Simulation);
  U_VIEW_bRegisterLayer(T_INFO_vDrawInfoLayer_Instrumentation_SonarView, INFO_ACCESSORY_LAYER,
                        DIAGNOSTIC_ACCESSORY_CATALOG, 0, 0, TRUE, nullptr, nullptr, nullptr);
  // Fills in the built-in rows only; the units in the database are added when the run message
  // arrives.
  T_ACC_vInitSupportedAccessories();
  // Language changes then arrive in this task's mailbox as CMD_ID_NEW_DATA and lead to a new sort.
  H_DATABASE_bRegisterForDataWithConditions(FCID("SLNG"), M_ACCESSORY, TRUE, FALSE, FALSE);
}

void T_ACC_vHandleMessage(GENERIC_MESSAGE* pMsg) {
  switch (pMsg->Cmd) {
    case CMD_ID_SHUTDOWN:
      // Puts back the user's own "SVAC"; without this the value forced on for the diagnostic state
      // would remain.
      if (s_bDiagnosticMode) H_DATABASE_bUpdateValueU32(FCID("SVAC"), s_bInitialState, P_NORMAL);
      H_ACCPOWER_vPowerOff();
      s_bAccShutdown = true;
      break;
    case CMD_ID_NEW_DATA:
      // The message may be read as MESSAGE_NEW_DATA only because its command has been checked by
      // the case.
      if (!s_bAccShutdown && reinterpret_cast<const MESSAGE_NEW_DATA*>(pMsg)->FourCharId == FCID("SLNG"))
        T_ACC_vSortAccessoryList();
      break;
    case CMD_ID_RESET_POS:
      // The order matters: the first call replaces the list with the built-in rows, the second
      // adds the database's units to it.
      T_ACC_vInitSupportedAccessories();
      T_ACC_vFindAllSupportedAccessories();
      break;
    case CMD_ID_RUN_SYSTEM:
      if (s_bAccShutdown) break;
      if (u32AccState() == STATE_DIAGNOSTIC) {
        s_bDiagnosticMode = TRUE;
        U32 svac = 0;
        // The old value must be saved before TRUE is written below, as the shutdown restores it
        // from here.
        H_DATABASE_bFetchU32(FCID("SVAC"), &svac, nullptr, nullptr);
        s_bInitialState = svac;
        H_DATABASE_bUpdateValueU32(FCID("SVAC"), TRUE, P_NORMAL);
      }
      T_ACC_vFindAllSupportedAccessories();
      break;
    default:
      break;
  }
}

void T_ACC_vTestReset(void) {
  std::lock_guard<std::mutex> hold(s_listLock);
  // Leaves the list empty, without even the built-in rows; a test has to call
  // T_ACC_vInitSupportedAccessories itself.
  s_SupportedAccessoryList.clear();
  s_bAccShutdown = false;
  s_bDiagnosticMode = FALSE;
  s_bInitialState = 0;
}

void T_ACC_vMain(void) {
  T_ACC_vInit();
  // The list of semaphores ends with 0.
  static const SEMA s_aWait[] = {SEMA_MBOX_ACC, 0};
  for (;;) {
    L_SEMA_WaitMultiple(s_aWait);
    // Empties the mailbox on each wake-up, so several messages behind one signal are all handled.
    while (RTXCMSG* p = L_MBOX_Receive(M_ACCESSORY)) {
      T_ACC_vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(p));
      // The message is given back right after handling, so the handler must not keep a pointer to
      // it.
      H_MEMORY_vDumpMail(p);
    }
  }
}
