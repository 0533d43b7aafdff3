// The info task: the data-box settings and menus, the readout choices, the
// boxes' palette and the one-second beat.
//
// The readout choice lists are handed to the menu task by pointer. A rebuild
// writes the lists the menus do not hold (two sets are kept and used in
// turn), so the menus never read a list while it is being written.
#include "ui/t_info.h"

#include <atomic>
#include <cstring>

#include "common/db_msg.h"
#include "graphics/g_color.h"
#include "graphics/g_truetype.h"
#include "graphics/u_fonts.h"
#include "kernel/l_gen.h"
#include "kernel/l_clock.h"
#include "kernel/l_log.h"
#include "kernel/l_sema.h"
#include "kernel/l_timer.h"
#include "platform/error.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "system/model.h"
#include "platform/u_reset.h"
#include "ui/t_alarm.h"
#include "ui/t_info_format.h"
#include "ui/t_info_texts.h"
#include "ui/u_menu.h"
#include "ui/u_texts.h"

namespace {

constexpr TICKS BEAT_MS = 1000;
// Names are compared by their first characters only.
constexpr size_t NAME_COMPARE_LENGTH = 10;
// Slot ids, defaults and titles are parallel arrays of this length, matched by index, so a
// reordering in one has to be repeated in the others.
constexpr U32 NUM_SLOTS = 5;

const FOURCHARID s_afcidNavigationSlots[NUM_SLOTS] = {FCID("SC50"), FCID("SC51"), FCID("SC52"), FCID("SC53"),
                                                      FCID("SC54")};
const FOURCHARID s_afcidSlots[NUM_SLOTS] = {FCID("SC55"), FCID("SC56"), FCID("SC57"), FCID("SC58"), FCID("SC59")};
// Entry i is the default of s_afcidNavigationSlots[i], so "SC51" starts as "QXTE". The ids begin
// with 'B' or 'Q' because the navigation boxes choose from the merged list.
const FOURCHARID s_afcidNavigationDefaults[NUM_SLOTS] = {FCID("BDEP"), FCID("QXTE"), FCID("BSPD"), FCID("BHDG"),
                                                         FCID("QBRG")};
const FOURCHARID s_afcidDefaults[NUM_SLOTS] = {FCID("BDEP"), FCID("BPOS"), FCID("BSPD"), FCID("BHDG"),
                                               FCID("BVLT")};
const LANG_TEXT s_apReadoutTitles[NUM_SLOTS] = {Readout_1, Readout_2, Readout_3, Readout_4, Readout_5};

// The four colours of the data boxes (entries 128 to 131) by palette.
constexpr U32 INFO_PALETTE_FIRST = 128;
constexpr U32 INFO_PALETTE_SIZE = 4;
const COLOR acInfoPaletteBlueBackground[INFO_PALETTE_SIZE] = {0x2815, 0x7BFF, 0x8C94, 0xFFFF};
const COLOR acInfoPaletteBlackBackground[INFO_PALETTE_SIZE] = {0x0000, 0x5AF5, 0x424A, 0xFFFF};
const COLOR acInfoPaletteWhiteBackground[INFO_PALETTE_SIZE] = {0xFFFF, 0xB5B4, 0x424A, 0x0000};

// Menus.
const LANG_TEXT s_apDigitsChoices[] = {Small_Tenths, Large_Tenths, No_Tenths};
// Value i is what choosing text i stores. T_INFO_vCreateMenus passes the number of entries as a
// literal, so a new choice needs both tables and that number changed.
const U32 s_au32DigitsValues[] = {SMALL_TENTHS, LARGE_TENTHS, NO_TENTHS};
const LANG_TEXT s_apDepthChoicesDomestic[] = {Feet, Fathoms};
const U32 s_au32DepthValuesDomestic[] = {U_FEET, U_FATHOMS};
const LANG_TEXT s_apDepthChoices[] = {Meters, Feet, Fathoms};
const U32 s_au32DepthValues[] = {U_METRES, U_FEET, U_FATHOMS};
const LANG_TEXT s_apSelectReadouts[] = {Select_Readouts};
const LANG_TEXT s_apSelectNavReadouts[] = {Select_Nav_Readouts};

// ---- State ------------------------------------------------------------------------

std::atomic<BOOLEAN> s_bBlinkStateOn{TRUE};
std::atomic<S32> s_nPropIconId{0};
std::atomic<S32> s_eCurrentView{USED_BY_NONE};
std::atomic<U8> s_u8Alpha{0};
// Until this is set, data notices and readout changes are ignored. vRunSystem sets it once the
// menus exist.
std::atomic<BOOLEAN> s_bRunning{FALSE};

// Owned by the info task's thread.
TIMER_INFO* s_pTimer = nullptr;
// FALSE only before the first build, when there are no selectors to take out of the menus yet.
bool s_bChoicesRegistered = false;
// Set while the navigation sub-menu is out of "Setup" because an NMEA 2000 view is shown. It
// spares repeated rebuilds during that time.
bool s_bNavReadoutsWithdrawn = false;
// Two sets of lists used in turn: [set][0] the 'B' list, [set][1] the merged one.
INFO_CHOICE_LIST s_aLists[2][2];
// Index of the set registered last. It starts at 0, so the first rebuild fills set 1, the next one
// set 0, and so on.
std::atomic<int> s_nCurrentSet{0};

// Relies on the NMEA 2000 views having consecutive numbers in the view enumeration.
bool bIsNmea2kView(S32 s32View) { return s32View >= NMEA2K_DATA_VIEW && s32View <= NMEA2K_ONEENGINE_VIEW; }

// A missing name counts as an empty string, so strncmp never gets a null pointer and such an entry
// sorts to the front.
const char* pcName(LANG_TEXT pName, U32 nLang) {
  if (pName == nullptr || pName[nLang] == nullptr) return "";
  return pName[nLang];
}

// Names that agree in their first 10 bytes are equal here: "Temperature 1" and "Temperature 2"
// both compare as "Temperatur".
int nCompareNames(LANG_TEXT a, LANG_TEXT b, U32 nLang) {
  return strncmp(pcName(a, nLang), pcName(b, nLang), NAME_COMPARE_LENGTH);
}

void vInsertAt(INFO_CHOICE_LIST* pList, U32 u32At, LANG_TEXT pName, U32 u32Value) {
  if (pList->u32Count >= INFO_MAX_CHOICES || u32At > pList->u32Count) return;
  // Moves from the end backwards so that no entry is overwritten before it is copied. With 3
  // entries and u32At 1, entry 2 goes to 3 and 1 to 2, then the new one takes place 1.
  for (U32 i = pList->u32Count; i > u32At; i--) {
    pList->apNames[i] = pList->apNames[i - 1];
    pList->au32Values[i] = pList->au32Values[i - 1];
  }
  pList->apNames[u32At] = pName;
  pList->au32Values[u32At] = u32Value;
  pList->u32Count++;
}

// "Off" and every named item whose id begins with cFirst, sorted by name
// (an equal name goes after the ones already there); once full, later
// items are left out.
void vFetchAllBeginningWith(char cFirst, INFO_CHOICE_LIST* pList, U32 nLang) {
  pList->u32Count = 0;
  // "Off" is not pinned to the top: a name that compares smaller is later inserted before it. Its
  // value 0 is what T_INFO_bFCIDIsValidSelection rejects as no selection.
  vInsertAt(pList, 0, Info_Off, 0);
  MULTI_FETCH_CONTROL_STRUCTURE walk;
  // The same structure goes into each fetch of the loop, so it is cleared once here and must not
  // be reset between calls.
  memset(&walk, 0, sizeof walk);
  walk.cMatch = (BYTE)cFirst;
  while (H_DATABASE_bFetchNextBeginningWith(&walk)) {
    if (walk.extras.ppcText == nullptr || pList->u32Count >= INFO_MAX_CHOICES) continue;
    U32 u32At = 0;
    while (u32At < pList->u32Count && nCompareNames(pList->apNames[u32At], walk.extras.ppcText, nLang) <= 0) u32At++;
    vInsertAt(pList, u32At, walk.extras.ppcText, walk.id);
  }
}

// The navigation boxes' list: list Q with each entry of list B put in front
// of the first entry whose name is not smaller, unless that entry is the
// same readout.
void vCombineChoices(const INFO_CHOICE_LIST& b, const INFO_CHOICE_LIST& q, INFO_CHOICE_LIST* pOut, U32 nLang) {
  *pOut = q;
  // Entries go in one at a time, so a later one is compared with those already merged. Here an
  // equal name goes in front of the existing entry, unlike in vFetchAllBeginningWith.
  for (U32 i = 0; i < b.u32Count; i++) {
    U32 u32At = 0;
    while (u32At < pOut->u32Count && nCompareNames(pOut->apNames[u32At], b.apNames[i], nLang) < 0) u32At++;
    // Both lists carry "Off" with value 0. The search stops at the one from list Q and this test
    // skips the second, so "Off" appears once.
    if (u32At < pOut->u32Count && pOut->au32Values[u32At] == b.au32Values[i]) continue;
    vInsertAt(pOut, u32At, b.apNames[i], b.au32Values[i]);
  }
}

void vRegisterReadoutSubMenu(LANG_TEXT pTitle, MENU_PRIORITY ePriority, const LANG_TEXT* pChoice) {
  U_MENU_bRegisterMainSubMenu(pTitle, Setup, ePriority, pChoice, pChoice, nullptr, 1, M_ADVANCED);
}

// Takes the selectors out of both sub-menus. The results are ignored because after a withdrawal
// the selectors are already gone.
void vUnregisterReadoutSelectors(void) {
  for (LANG_TEXT pTitle : s_apReadoutTitles) {
    U_MENU_bUnregisterSubMenuItem(Select_Readouts, pTitle);
    U_MENU_bUnregisterSubMenuItem(Select_Nav_Readouts, pTitle);
  }
}

// The menu task gets the addresses of the arrays inside the list, so the list must outlive the
// call and stay unchanged while registered. The priority rises with i, which keeps the five boxes
// in order.
void vRegisterSelectors(LANG_TEXT pSubMenu, const FOURCHARID* pSlots, const INFO_CHOICE_LIST& list) {
  for (U32 i = 0; i < NUM_SLOTS; i++)
    U_MENU_bRegisterSubMenuSelectorMenu(s_apReadoutTitles[i], pSubMenu, nullptr, (MENU_PRIORITY)(MENU_PRIORITY_0 + i),
                                        pSlots[i], list.u32Count, list.apNames, list.au32Values, M_BASIC);
}

// The fallback is put into v first and the fetch result is ignored, so s32Absent comes back when
// the fetch writes nothing.
S32 s32Fetch(FOURCHARID fcid, S32 s32Absent) {
  S32 v = s32Absent;
  H_DATABASE_bFetchS32(fcid, &v, nullptr, nullptr);
  return v;
}

void vSelectLanguage(void) {
  S32 s32Language = 0;
  // Without a readable "SLNG" the font set in use is left alone.
  if (H_DATABASE_bFetchS32(FCID("SLNG"), &s32Language, nullptr, nullptr)) U_FONTS_vSelectFontSet((LANGUAGE)s32Language);
}

void vLoadPaletteSetting(void) {
  S32 s32Palette = DEFAULT_PALETTE;
  H_DATABASE_bFetchS32(FCID("SPAL"), &s32Palette, nullptr, nullptr);
  T_INFO_vLoadPalette(s32Palette);
}

void vHandleNewData(const MESSAGE_NEW_DATA* pMsg) {
  switch (pMsg->FourCharId) {
    case FCID("SPAL"):
      T_INFO_vLoadPalette(pMsg->dbValue.s32Val);
      break;
    case FCID("INIP"):
      T_INFO_vUpdateInfoboxChoices();
      break;
    case FCID("CVEW"):
      s_eCurrentView = pMsg->dbValue.s32Val;
      break;
    case FCID("SLNG"):
      // The lists are sorted by the names in the current language, so another language needs a new
      // order as well as other texts.
      T_INFO_vUpdateInfoboxChoices();
      vSelectLanguage();
      // Rendered glyphs are kept by byte: those of the old set must go.
      G_TRUETYPE_vRemoveList();
      // Without this the old texts could stay on the screen until the next beat.
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
      break;
    default:
      break;
  }
}

void vRunSystem(void) {
  // A repeated CMD_ID_RUN_SYSTEM must not register the menus again.
  if (s_bRunning) return;
  T_INFO_vCreateMenus();
  T_INFO_vUpdateInfoboxChoices();
  // Changes before now were not followed: take the view and palette afresh.
  s_eCurrentView = s32Fetch(FCID("CVEW"), s_eCurrentView);
  vLoadPaletteSetting();
  s_bRunning = TRUE;
  if (s_pTimer == nullptr) {
    // When the timer cannot be started the task still runs, but without beats: the blink state and
    // propeller frame stand still and the countdown is not checked from here.
    s_pTimer = L_TIMER_Start(nullptr, BEAT_MS, BEAT_MS, SEMA_TIMER_INFO);
    if (s_pTimer == nullptr) log_me("info: no timer, the boxes do not blink");
  }
}

}  // namespace

// ---- Settings and palette ---------------------------------------------------------

void T_INFO_vSetDefaultSettings(BOOLEAN bForce) {
  // A reset has to replace what the user chose, so it writes with the priority of the user's own
  // values. The start-up call writes the same values as mere defaults.
  const U32 u32Priority = bForce ? P_NORMAL : P_DEFAULT_SETTING;
  for (U32 i = 0; i < NUM_SLOTS; i++) {
    H_DATABASE_bUpdateEverythingU32(s_afcidNavigationSlots[i], s_afcidNavigationDefaults[i], u32Priority, D_FCID,
                                    nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingU32(s_afcidSlots[i], s_afcidDefaults[i], u32Priority, D_FCID, nullptr,
                                    DB_TIMEOUT_NEVER);
  }
  H_DATABASE_bUpdateEverythingU32(FCID("SFMT"), LARGE_TENTHS, u32Priority, D_UNKNOWN, Digits_Format,
                                  DB_TIMEOUT_NEVER);
}

void T_INFO_vLoadPalette(S32 s32Palette) {
  // PALETTE1 and unknown values both get the white set. T_INFO_u8ConvertAlphaVector treats them
  // alike too, so colours and transparency stay matched.
  const COLOR* pColors = s32Palette == PALETTE2   ? acInfoPaletteBlueBackground
                         : s32Palette == PALETTE3 ? acInfoPaletteBlackBackground
                                                  : acInfoPaletteWhiteBackground;
  COLOR_vSetColorTableSection(INFO_PALETTE_FIRST, INFO_PALETTE_SIZE, pColors);
}

// ---- Menus and readout choices ---------------------------------------------------

void T_INFO_vCreateMenus(void) {
  U_MENU_bRegisterMainSelectorMenu(Digits_Format, Setup, MENU_DIGITS_FORMAT, FCID("SFMT"), 3, s_apDigitsChoices,
                                   s_au32DigitsValues, M_ADVANCED);
  // Domestic models are not offered metres. Both variants write the same item with the same unit
  // values, so a stored unit means the same on either.
  if (MODEL_bDomesticModel())
    U_MENU_bRegisterMainSelectorMenu(Units_Depth, Setup, MENU_UNITS_DEPTH, FCID("YUDP"), 2, s_apDepthChoicesDomestic,
                                     s_au32DepthValuesDomestic, M_BASIC);
  else
    U_MENU_bRegisterMainSelectorMenu(Units_Depth, Setup, MENU_UNITS_DEPTH, FCID("YUDP"), 3, s_apDepthChoices,
                                     s_au32DepthValues, M_BASIC);
}

// Takes the selectors out, rebuilds both lists in the spare set, then registers the selectors on
// the new lists. An NMEA 2000 view ends a later rebuild early, while the first call always goes
// through to the end.
void T_INFO_vUpdateInfoboxChoices(void) {
  if (!s_bChoicesRegistered) {
    vRegisterReadoutSubMenu(Select_Readouts, MENU_DIGITAL_READOUTS, s_apSelectReadouts);
    vRegisterReadoutSubMenu(Select_Nav_Readouts, MENU_DIGITAL_NAV_READOUTS, s_apSelectNavReadouts);
    s_bChoicesRegistered = true;
  } else {
    const bool bNmea2k = bIsNmea2kView(s32Fetch(FCID("CVEW"), NO_VIEW_PRIORITY));
    // The navigation sub-menu is already withdrawn and the view still does not want it, so nothing
    // has to change.
    if (s_bNavReadoutsWithdrawn && bNmea2k) return;
    // The selectors point into the set registered last and have to go before new ones with the
    // same titles are added.
    vUnregisterReadoutSelectors();
    vRegisterReadoutSubMenu(Select_Readouts, MENU_DIGITAL_READOUTS, s_apSelectReadouts);
    if (bNmea2k) {
      // The lists are not rebuilt on this path, so T_INFO_pReadoutChoices keeps returning the
      // previous ones. The next call made on another view does the full rebuild and puts the
      // sub-menu back.
      U_MENU_bUnregisterMainMenuItem(Select_Nav_Readouts, Setup);
      s_bNavReadoutsWithdrawn = true;
      return;
    }
  }
  vRegisterReadoutSubMenu(Select_Nav_Readouts, MENU_DIGITAL_NAV_READOUTS, s_apSelectNavReadouts);
  s_bNavReadoutsWithdrawn = false;

  const int nSet = 1 - s_nCurrentSet.load();
  const U32 nLang = (U32)nCurrentLanguage();
  // List Q is only an ingredient of the merged list and no menu points to it, so it can live on
  // the stack.
  INFO_CHOICE_LIST q;
  vFetchAllBeginningWith('B', &s_aLists[nSet][0], nLang);
  vFetchAllBeginningWith('Q', &q, nLang);
  vCombineChoices(s_aLists[nSet][0], q, &s_aLists[nSet][1], nLang);
  // The index moves on only when both lists are complete, so T_INFO_pReadoutChoices does not hand
  // out a half-built one.
  s_nCurrentSet = nSet;
  vRegisterSelectors(Select_Readouts, s_afcidSlots, s_aLists[nSet][0]);
  vRegisterSelectors(Select_Nav_Readouts, s_afcidNavigationSlots, s_aLists[nSet][1]);
}

const INFO_CHOICE_LIST* T_INFO_pReadoutChoices(BOOLEAN bNavigation) {
  // The pointer leads into the live set, not to a copy: the second full rebuild after this call
  // writes that set again.
  return &s_aLists[s_nCurrentSet.load()][bNavigation ? 1 : 0];
}

// ---- The task ---------------------------------------------------------------------

void T_INFO_vInit(void) {
  // TRUE means the item could not be written because another writer owns it. Messages for this
  // task would then go elsewhere, so the unit is reset.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TINF"), M_INFO, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER)) {
    ERROR_error(__FILE__, __LINE__, "Somebody else registered the Info Task Maibox");
    U_RESET_vReset(FALSE, FALSE);
  }
  T_INFO_vSetDefaultSettings(FALSE);
  // Notices that arrive before the first CMD_ID_RUN_SYSTEM are dropped, so the values are read
  // directly below, and vRunSystem reads the view and palette once more.
  for (FOURCHARID fcid : {FCID("SLNG"), FCID("INIP"), FCID("CVEW"), FCID("SPAL")})
    H_DATABASE_bRegisterForDataWithConditions(fcid, M_INFO, TRUE, FALSE, FALSE);
  vSelectLanguage();
  vLoadPaletteSetting();
  s_eCurrentView = s32Fetch(FCID("CVEW"), USED_BY_NONE);
  H_DATABASE_bUpdateEverythingS32(FCID("ITAW"), 0, P_NORMAL, D_TIME, nullptr, DB_TIMEOUT_NEVER);
  // The id begins with 'B' and the kind is D_FCID, which makes the countdown a readout definition:
  // the next list build offers it under the name Timer.
  H_DATABASE_bUpdateEverythingU32(FCID("BTAW"), FCID("ITAW"), P_NORMAL, D_FCID, Timer, DB_TIMEOUT_NEVER);
}

void T_INFO_vHandleMessage(GENERIC_MESSAGE* pMsg) {
  switch (pMsg->Cmd) {
    case CMD_ID_RESET_POS:
      T_INFO_vSetDefaultSettings(TRUE);
      break;
    case CMD_ID_RUN_SYSTEM:
      vRunSystem();
      break;
    case CMD_ID_NEW_DATA:
      if (s_bRunning) vHandleNewData(reinterpret_cast<const MESSAGE_NEW_DATA*>(pMsg));
      break;
    default:
      break;
  }
}

void T_INFO_vBeat(void) {
  // The frame runs 0, 1, 2, 0. The speed box may set it back to 0 between beats.
  s_nPropIconId = (s_nPropIconId.load() + 1) % 3;
  T_ALARM_vCheckTimer();
  s_bBlinkStateOn = s_bBlinkStateOn.load() ? FALSE : TRUE;
  // Signalled last, so the redraw finds the new frame and blink state. A blinking value is shown
  // for one second and hidden for the next.
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_INFO_vReadoutsChanged(void) {
  if (s_bRunning) T_INFO_vUpdateInfoboxChoices();
}

BOOLEAN T_INFO_bRunning(void) { return s_bRunning.load(); }

void T_INFO_vMain(void) {
  T_INFO_vInit();
  static const SEMA waitList[] = {SEMA_MBOX_INFO, SEMA_INFOBOX_UPDATE, SEMA_TIMER_INFO, 0};
  for (;;) {
    const ERC sema = L_SEMA_WaitMultiple(waitList);
    switch (sema) {
      case SEMA_MBOX_INFO:
        // Empties the mailbox in one go, so no message is left waiting for a further signal.
        while (RTXCMSG* pMsg = L_MBOX_Receive(M_INFO)) {
          T_INFO_vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(pMsg));
          // Only after the handler is done, since it reads the message in place.
          H_MEMORY_vDumpMail(pMsg);
        }
        break;
      case SEMA_INFOBOX_UPDATE:
        T_INFO_vReadoutsChanged();
        break;
      case SEMA_TIMER_INFO:
        T_INFO_vBeat();
        break;
      default:
        // A failing wait would return at once again and again; the pause keeps this loop from
        // taking the processor away from other tasks.
        if (sema < 0) L_CLOCK_Sleep(10);
        break;
    }
  }
}

// ---- State the drawing reads -------------------------------------------------------

BOOLEAN T_INFO_bBlinkState(void) { return s_bBlinkStateOn.load(); }

S32 T_INFO_nPropIconId(void) { return s_nPropIconId.load(); }

void T_INFO_vResetPropIconId(void) { s_nPropIconId = 0; }

LAYER_ID T_INFO_eCurrentView(void) { return (LAYER_ID)s_eCurrentView.load(); }

U8 T_INFO_u8Alpha(void) { return s_u8Alpha.load(); }

void T_INFO_vSetAlpha(U32 u32AlphaVector) { s_u8Alpha = T_INFO_u8ConvertAlphaVector(u32AlphaVector); }

// Reads the palette from the database, not from what T_INFO_vLoadPalette last loaded. With the
// vector 0x00804020, PALETTE2 gives 0x40, PALETTE3 gives 0x80 and the others 0x20.
U8 T_INFO_u8ConvertAlphaVector(U32 u32AlphaVector) {
  U32 u32Palette = PALETTE1;
  H_DATABASE_bFetchU32(FCID("SPAL"), &u32Palette, nullptr, nullptr);
  switch (u32Palette) {
    case PALETTE2: return (U8)((u32AlphaVector >> 8) & 0xFF);
    case PALETTE3: return (U8)((u32AlphaVector >> 16) & 0xFF);
    default: return (U8)(u32AlphaVector & 0xFF);
  }
}

BOOLEAN T_INFO_bFCIDNonZero(FOURCHARID fcid) {
  DB_DATA_TYPE v{};
  // Starts as FALSE, so an item counts only when the fetch reports it as valid.
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetch(fcid, &v, &bValid, nullptr) && bValid && v.u32Val != 0 ? TRUE : FALSE;
}

BOOLEAN T_INFO_bFCIDIsValidSelection(FOURCHARID fcid) {
  DB_DATA_TYPE v{};
  DB_ATTRIBUTES a{};
  // The first fetch reads the slot and the second checks the item it names. Value 0 is the "Off"
  // choice and fails before the second fetch.
  if (!H_DATABASE_bFetch(fcid, &v, nullptr, &a) || a.DataType != D_FCID || v.u32Val == 0) return FALSE;
  // Asks only whether the named item exists; whether its value is valid is not looked at.
  return H_DATABASE_bFetch(v.u32Val, nullptr, nullptr, nullptr);
}
