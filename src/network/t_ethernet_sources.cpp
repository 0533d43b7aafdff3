// The network source lists and the choice of a source: per tab a doubly
// linked list of the sources known on the network (this unit's own
// included), greyed while unavailable, in the byte order of their names; the
// choice of each tab, carried out (sonar input, selected transducers, GPS
// input) and saved in the settings so that a restart restores it.
//
// Entries come from other units (the service directory, the NMEA 2000
// gateway): names and model texts are copied bounded and terminated, an NMEA
// 2000 description is checked within its 64 bytes before a line of it is
// read, ids compare on their low 24 bits, and a list holds at most
// MAX_NETSOURCE_ENTRIES entries (more are logged and dropped).
//
// Everything here runs under resource 82 (RES_NET_DIALOG, nestable), which
// the view task's drawing, the network source task, the service location
// client and the NMEA tasks share.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "common/datadict.h"
#include "common/ui_text.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "network/t_ethernet.h"
#include "network/t_slp_client.h"
#include "sonar/s_transducer.h"
#include "sonar/t_n_ping.h"
#include "sonar/t_temp.h"
#include "system/h_database.h"
#include "ui/t_startup.h"

namespace {

const char* const None[NUM_LANGUAGES] = UI_TEXT(None);
const char* const Temp_Source_Transducer[NUM_LANGUAGES] = UI_TEXT(Temp_Source_Transducer);
const char* const Aux_Temperature[NUM_LANGUAGES] = UI_TEXT(Aux_Temperature);
const char* const GPS_Source_Internal[NUM_LANGUAGES] = UI_TEXT(GPS_Source_Internal);
const char* const GPS_Source_External[NUM_LANGUAGES] = UI_TEXT(GPS_Source_External);
const char* const GPS_Source_NMEA2K[NUM_LANGUAGES] = UI_TEXT(GPS_Source_NMEA2K);
const char* const Fix[NUM_LANGUAGES] = UI_TEXT(Fix);

// Ids carry extra marks above bit 23, such as the tab number that a temperature entry gets in bits
// 30 and 31. Comparing under this mask recognises a unit whichever of these marks its id bears.
constexpr U32 ID_MASK = 0xFFFFFF;
// Means "no choice", in the tab controls as well as in the saved items. A cleared choice is
// written to the settings as this value, so a valid item alone does not prove that something was
// chosen.
constexpr U32 NONE_ID = 0xFFFFFFFF;
constexpr int STATUS_TAB = 9;
constexpr int GPS_LIST = 8;
constexpr int FIRST_TEMP_LIST = 4;
constexpr int NUM_TEMP_TABS = 4;
constexpr size_t TEXT_CHARS = 20;  // column and model texts
// A name buffer needs one byte more for the terminator, which is why the unit names in this file
// are read into arrays of 13.
constexpr size_t NAME_CHARS = 12;
// The highest model number passed on for a text; a larger one is shown with the text of this
// number.
constexpr U32 MAX_MODEL_TEXT = 71;
// The NMEA 0183 GPS input as the NMEA 2000 view knows it.
constexpr U32 NMEA0183_GPS_DEVICE = 0;
constexpr U32 EXTERNAL_NMEA0183_DEVICE = 1;

// A tab: its kind, its items and its choice.
struct ETH_TAB_MENU_CTRL {
  FOURCHARID fcid;      // saved-source item
  FOURCHARID info;      // info item
  const char* namePrefix;
  // Fixed for each tab but tab 1, where T_ETHERNET_bSelectNetSource changes it between the two
  // imaging kinds to follow the entry last selected.
  U32 typeData;         // NET_SOURCE_TYPE
  // The full id of the chosen source, or NONE_ID. T_ETHERNET_vTakeSavedChoices can fill it before
  // any entry exists, so it may be set while pSavedItem is still null.
  U32 u32SelectedValue;
  // Points into the tab's list and does not own the entry. Whoever frees the entries must null it,
  // as vClearLists does.
  NETSOURCE_ITEM* pSavedItem;
  BOOLEAN bActive;
};

// Indexed by tab, like the info items, name prefixes and kinds below. The order of these tables
// must stay the same, since one index is used for all of them.
const FOURCHARID s_afcidTabSaved[NUM_NETSOURCE_LISTS] = {FCID("SN2D"), FCID("SNPB"), FCID("SNFK"),
                                                      FCID("S360"), FCID("SNT1"), FCID("SNT2"),
                                                      FCID("SNT3"), FCID("SNT4"), FCID("SNGP")};
const FOURCHARID s_afcidTabInfo[NUM_NETSOURCE_LISTS] = {FCID("S0NS"), FCID("S1NS"), FCID("S2NS"),
                                                     FCID("S3NS"), FCID("ST1D"), FCID("ST2D"),
                                                     FCID("ST3D"), FCID("ST4D"), FCID("SDNG")};
const char* const s_sPrefix[NUM_NETSOURCE_TABS] = {"SEN", "SPB", "SSD", "SMS", "ST1",
                                                   "ST2", "ST3", "ST4", "SGN", "SUN"};
// Four tabs share the temperature kind, so code that walks the tabs by kind visits four lists for
// one temperature source.
const U32 s_aTabKind[NUM_NETSOURCE_TABS] = {SONAR_SOURCE_2D, SONAR_SOURCE_PB, SONAR_SOURCE_FK, SONAR_SOURCE_360,
                                            TEMP_SOURCE,     TEMP_SOURCE,     TEMP_SOURCE,     TEMP_SOURCE,
                                            GPS_SOURCE,      STATUS_SOURCE};
// The selected-transducer item of each sonar kind.
const FOURCHARID s_afcidYst[NUM_SONAR_SOURCES] = {FCID("YST1"), FCID("YST2"), FCID("YST3"), FCID("YST4")};

// Guarded by RES_NET_DIALOG. An entry is greyed or overwritten in place while the lists live, and
// vClearLists is what frees entries.
NETSOURCE_MENU s_sourceLists[NUM_NETSOURCE_TABS];
ETH_TAB_MENU_CTRL s_tabCtrl[NUM_NETSOURCE_TABS];
bool s_bTabsInitialised = false;
S32 s_s8ActiveTab = STATUS_TAB;
// Grows with the sources and the saved choices and does not shrink in vRecountTempTabs; removing
// or clearing all sources sets it back to 0.
int s_numTempTabs = 0;
// Per dialog slot (tabs 0-8): a lost dialog found no other source of the kind.
BOOLEAN s_bNoSourceActive[NUM_NETSOURCE_LISTS] = {};
// This flag and the next record which local sensor has been given to a temperature tab as its
// default, so that T_ETHERNET_vSetDefaultTemp can hand the other one to the next tab.
BOOLEAN s_bAssignedTransTemp = FALSE;
BOOLEAN s_bAssignedAuxTemp = FALSE;
// The last connection state handled, 0 or 1. The start value -1 equals neither, so the first
// report gets through whichever state it brings.
int s_nLastNmea2kStatus = -1;
U8 s_u8Nmea2kCounter = 0;

// The not-found dialogs of the sonar kinds and GPS (tab + 1, the dialog numbers).
constexpr U32 DIALOG_NOT_FOUND_BASE = 1;

// Holds the resource for the scope it is declared in. Since the resource is nestable, a public
// function here may call another one while it already holds the lock.
class ListLock {
 public:
  ListLock() : m_hold(RES_NET_DIALOG) {}

 private:
  L_MUTEX_Hold m_hold;
};

// Runs once until T_ETHERNET_vClearNetSources resets the flag. Public functions that read the tab
// controls call it first, under the lock, so that no order of start-up calls is needed between
// them.
void vInitTabs(void) {
  if (s_bTabsInitialised) return;
  for (int t = 0; t < NUM_NETSOURCE_TABS; t++) {
    ETH_TAB_MENU_CTRL& c = s_tabCtrl[t];
    // The last tab, the status tab, has neither a list nor saved items, hence the zero.
    c.fcid = t < NUM_NETSOURCE_LISTS ? s_afcidTabSaved[t] : 0;
    c.info = t < NUM_NETSOURCE_LISTS ? s_afcidTabInfo[t] : 0;
    c.namePrefix = s_sPrefix[t];
    c.typeData = s_aTabKind[t];
    c.u32SelectedValue = NONE_ID;
    c.pSavedItem = nullptr;
    c.bActive = t == STATUS_TAB ? TRUE : FALSE;
  }
  s_s8ActiveTab = STATUS_TAB;
  s_bTabsInitialised = true;
}

// True requires both a successful fetch and a valid value. On false the content of *pValue must
// not be relied on, so callers test the result first or preset the variable.
bool bFetchValid(FOURCHARID fcid, U32* pValue) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchU32(fcid, pValue, &bValid, nullptr) && bValid;
}

// A choice counts as saved when both the id and the info word are valid and differ from NONE_ID.
// The outputs are written even when the result is false: with a valid id but no info word, *pSaved
// holds the id and *pInfo stays NONE_ID or what the fetch left there.
bool bSavedChoice(int nTab, U32* pSaved, U32* pInfo) {
  U32 saved = NONE_ID, info = NONE_ID;
  const bool b = bFetchValid(s_afcidTabSaved[nTab], &saved) && saved != NONE_ID &&
                 bFetchValid(s_afcidTabInfo[nTab], &info) && info != NONE_ID;
  if (pSaved) *pSaved = saved;
  if (pInfo) *pInfo = info;
  return b;
}

// This unit's 24-bit id; FALSE while "SMAC" is not valid.
bool bLocalId(U32* pId) {
  U32 mac = 0;
  if (!bFetchValid(FCID("SMAC"), &mac)) return false;
  *pId = mac & ID_MASK;
  return true;
}

// While this unit's own id is unknown nothing counts as local, so its own entries are then treated
// like those of another unit.
bool bIsLocal(U32 u32Id) {
  U32 local = 0;
  return bLocalId(&local) && (u32Id & ID_MASK) == local;
}

bool bSonarKind(U32 eType) { return eType < NUM_SONAR_SOURCES; }
bool bImagingKind(U32 eType) { return eType == SONAR_SOURCE_PB || eType == SONAR_SOURCE_FK; }
U32 u32Merged(U32 eType) { return eType == SONAR_SOURCE_FK ? SONAR_SOURCE_PB : eType; }
// Tabs 1 and 2, the two imaging kinds, share list 1 because at most one of them can be the choice.
// Slot 2 of s_sourceLists therefore receives no entries.
int nListOfTab(int nTab) { return nTab == 2 ? 1 : nTab; }
bool bValidList(int n) { return n >= 0 && n < NUM_NETSOURCE_LISTS; }

// Copies at most n characters of a text that may not be terminated, and
// terminates it (dst holds n + 1 bytes).
void vCopyBounded(char* dst, const char* src, size_t n) {
  // Looks at no more than n bytes, so a source without a terminator is not read past its field. A
  // null source gives an empty text.
  const size_t len = src ? strnlen(src, n) : 0;
  if (len) std::memcpy(dst, src, len);
  dst[len] = '\0';
}

// The reference to an array of 21 fixes the size at compile time: 20 characters and the
// terminator. A shorter field does not compile.
void vCopyText(char (&dst)[21], const char* src) { vCopyBounded(dst, src, TEXT_CHARS); }

void vWriteU32(FOURCHARID fcid, U32 v) { H_DATABASE_bUpdateValueU32(fcid, v, P_NORMAL); }

// Display texts of an entry in the current language (again on a language change).
void vSetColumnTexts(NETSOURCE_ITEM* p) {
  const int lang = nCurrentLanguage();
  // Must come before the general GPS branch below, which would otherwise take these entries and
  // label them internal or external by their col3 value.
  if (p->eType == GPS_SOURCE && p->eModel == NETSOURCE_NMEA2K_MODEL) {
    vCopyText(p->col3Str, GPS_Source_NMEA2K[lang]);
    vCopyText(p->col4Str, Fix[lang]);
  } else if (bSonarKind(p->eType)) {
    // The value comes from an announcement and may exceed a byte. Clamping keeps 256 from turning
    // into transducer 0 in the cast.
    const U8 xducer = static_cast<U8>(p->eCol3Val > 255 ? 255 : p->eCol3Val);
    vCopyText(p->col3Str, S_TRANSDUCER_pasGetTransducerName(xducer)[lang]);
    vCopyText(p->col4Str, p->eCol4Val == 0 ? None[lang]
                                           : S_TRANSDUCER_pbyteGetFrequencyString(xducer, static_cast<U8>(p->eType)));
  } else if (p->eType == TEMP_SOURCE) {
    vCopyText(p->col3Str, p->eCol3Val == 0 ? Temp_Source_Transducer[lang]
                          : p->eCol3Val == 1 ? Aux_Temperature[lang]
                                             : "");
    p->col4Str[0] = '\0';
  } else if (p->eType == GPS_SOURCE) {
    vCopyText(p->col3Str, p->eCol3Val == 1 ? GPS_Source_Internal[lang] : GPS_Source_External[lang]);
    constexpr U32 LAST_FIX = GPS_FIXTYPE_FIX, UNKNOWN_FIX = GPS_FIXTYPE_UNKNOWN;
    // A fix type beyond the last known one is shown as unknown, so that the text lookup gets a
    // value it has a text for.
    const U32 fix = p->eCol4Val > LAST_FIX ? UNKNOWN_FIX : p->eCol4Val;
    vCopyText(p->col4Str, T_ETHERNET_pGps()->pfnFixTypeText(fix)[lang]);
  }
}

// A new entry of another source than an NMEA 2000 one; null without memory.
NETSOURCE_ITEM* pNewEntry(const char* name, U32 modelName, U32 col3Val, U32 col4Val, U32 id, U32 eType,
                          BOOLEAN bSaved) {
  // Value-initialised, so the links are null, the entry is not selected and the bytes behind short
  // texts start out equal. The comparisons of whole name fields in eMatch and vInsertSorted depend
  // on that. The caller owns the result until it is linked into a list.
  auto* p = new (std::nothrow) NETSOURCE_ITEM{};
  if (!p) return nullptr;
  p->eModel = modelName;
  p->eCol3Val = col3Val;
  p->eCol4Val = col4Val;
  p->id = id;
  p->eType = eType;
  // An entry rebuilt from the settings starts greyed: it stands for a remembered choice, and the
  // source has yet to announce itself.
  p->bGrayed = bSaved;
  vCopyText(p->modelStr, T_ETHERNET_vGetModelFromEnum(modelName > MAX_MODEL_TEXT ? MAX_MODEL_TEXT : modelName));
  // An entry of this unit takes the unit's own current name and ignores the passed one.
  // T_ETHERNET_vSaveNetSource later compares against the same name to tell an own GPS from one on
  // the network.
  if (bIsLocal(id)) {
    char own[13];
    T_ETHERNET_vGetUnitName(own, "SUN");
    vCopyBounded(p->sourceName, own, NAME_CHARS);
  } else {
    vCopyBounded(p->sourceName, name, NAME_CHARS);
  }
  vSetColumnTexts(p);
  return p;
}

// Links p ahead of "at", or at the tail when "at" is null. The list takes over ownership. Head and
// tail are set where a neighbour is missing, so an empty list gets p as both.
void vInsertBefore(NETSOURCE_MENU& list, NETSOURCE_ITEM* at, NETSOURCE_ITEM* p) {
  p->pNextItem = at;
  p->pPrevItem = at ? at->pPrevItem : list.pTailItem;
  if (p->pPrevItem)
    p->pPrevItem->pNextItem = p;
  else
    list.pHeadItem = p;
  if (at)
    at->pPrevItem = p;
  else
    list.pTailItem = p;
  list.numMenuItems++;
}

// Inserted in the byte order of the names; among equal names the larger
// col3 value first.
void vInsertSorted(NETSOURCE_MENU& list, NETSOURCE_ITEM* p) {
  NETSOURCE_ITEM* at = list.pHeadItem;
  while (at) {
    const int c = std::memcmp(p->sourceName, at->sourceName, sizeof p->sourceName);
    // Stopping here places p before the entry. With equal names, a col3 value of 1 goes ahead of
    // 0, while an equal value walks on and lands behind the older entry.
    if (c < 0 || (c == 0 && p->eCol3Val > at->eCol3Val)) break;
    at = at->pNextItem;
  }
  vInsertBefore(list, at, p);
}

int nCount(int nList) {
  int n = 0;
  for (const NETSOURCE_ITEM* p = s_sourceLists[nList].pHeadItem; p; p = p->pNextItem) n++;
  return n;
}

// At most one entry of a list is meant to be selected; the functions that set the flag clear it on
// the others, so the first hit is the choice.
NETSOURCE_ITEM* pChosen(int nList) {
  for (NETSOURCE_ITEM* p = s_sourceLists[nList].pHeadItem; p; p = p->pNextItem)
    if (p->bSelected) return p;
  return nullptr;
}

// Compares addresses and does not read through pItem, so a caller can ask about a pointer before
// it uses it.
bool bInList(int nList, const NETSOURCE_ITEM* pItem) {
  for (const NETSOURCE_ITEM* p = s_sourceLists[nList].pHeadItem; p; p = p->pNextItem)
    if (p == pItem) return true;
  return false;
}

// The dialog slot of a kind without source (sonar kinds 0-3 and GPS).
int nNoSourceSlot(U32 eType) {
  // Both imaging kinds map to slot 1, in line with their common list. Temperature and status give
  // -1, which vReannounce takes as nothing to ask again.
  if (bSonarKind(eType)) return static_cast<int>(u32Merged(eType));
  return eType == GPS_SOURCE ? GPS_LIST : -1;
}

// The not-found dialog of a tab (the rows of the selection: the sonar kinds,
// GPS, the four temperatures); the lost dialog is 9 further.
U32 u32NotFoundDialog(int nTab) {
  if (nTab < FIRST_TEMP_LIST) return DIALOG_NOT_FOUND_BASE + static_cast<U32>(nTab);
  if (nTab == GPS_LIST) return DIA_GPS_SOURCE_NOT_FOUND;
  // The temperature dialogs follow one another in tab order: tab 6 gives the first temperature
  // dialog plus 2.
  return DIA_TEMP1_SOURCE_NOT_FOUND + static_cast<U32>(nTab - FIRST_TEMP_LIST);
}

// A kind that had no source left gets its not-found dialog again with the
// new alternatives.
void vReannounce(U32 eType) {
  const int slot = nNoSourceSlot(eType);
  if (slot < 0 || !s_bNoSourceActive[slot]) return;
  // The kind had been given up ("Turn Off"): with a new source the question
  // is asked afresh, even where the user had answered it.
  T_ETHERNET_vDismissDialog(slot);
  T_ETHERNET_vShowDialog(u32NotFoundDialog(slot), NONE_ID);
  // Cleared once the question has been asked, so further sources of the kind do not raise it again
  // until T_ETHERNET_vSetNoSourceActive sets the slot anew.
  s_bNoSourceActive[slot] = FALSE;
}

void vDismissTabDialog(int nList) {
  const U32 notFound = u32NotFoundDialog(nList);
  // Either of the two dialogs may be showing for the tab, so both the not-found and the lost one
  // are dismissed.
  T_ETHERNET_vDismissDialogByMessage(notFound);
  T_ETHERNET_vDismissDialogByMessage(notFound + DIA_SONAR_2D_SOURCE_LOST - DIA_SONAR_2D_SOURCE_NOT_FOUND);
}

void vRecountTempTabs(void);

// ---- NMEA 2000 GPS entries ------------------------------------------------------------------

// Finds the two line feeds and the terminator of a description; FALSE (with
// the log line) when they are not all within its 64 bytes.
bool bCheckDescription(const char* d, int* pLf1, int* pLf2) {
  int lf1 = -1, lf2 = -1, end = -1;
  // Each byte is judged in one stage, so the search for the second line feed starts behind the
  // first. For the bytes a, LF, b, LF, c, NUL the results are 1, 3 and 5. A terminator met before
  // the second line feed ends the loop with end still -1, which fails the check below.
  for (int i = 0; i < NMEA2K_GPS_NAME_SIZE; i++) {
    if (lf1 < 0) {
      if (d[i] == '\n') lf1 = i;
      if (d[i] == '\0') break;
    } else if (lf2 < 0) {
      if (d[i] == '\n') lf2 = i;
      if (d[i] == '\0') break;
    } else if (d[i] == '\0') {
      end = i;
      break;
    }
  }
  if (lf1 < 0 || lf2 < 0 || end < 0) {
    log_me("Wrong source: %d,%d,%d", lf1, lf2, end);
    return false;
  }
  *pLf1 = lf1;
  *pLf2 = lf2;
  return true;
}

// The chosen NMEA 2000 GPS taken again: its description saved, the gateway
// told, the NMEA 0183 input left aside.
void vConfirmNmea2kChoice(NETSOURCE_ITEM* p) {
  // TRUE stores the description, FALSE reads it back, as vAddNmea2kSource does to recognise the
  // choice after a restart.
  T_ETHERNET_vHandleNMEA2kGPSName(TRUE, p->nmea2kSourceInfo);
  T_ETHERNET_pGps()->pfnSelectNmea2kGps(p->nmea2kSourceInfo, TRUE);
  // In use before the gateway judges which of its GPS devices is chosen.
  T_ETHERNET_pGps()->pfnNmea2kGpsInUse(NMEA0183_GPS_DEVICE);
  T_ETHERNET_pGps()->pfnSwitchNmea2kGps();
  H_DATABASE_bUpdateValueBoolean(FCID("SGPD"), TRUE, P_NORMAL);
  vWriteU32(FCID("SGPP"), P_NMEA2K_GPS);
}

void vAddNmea2kSource(const char* name, U32 col3Val, U32 col4Val, U32 u32UniqueID) {
  // A col3 value of 0 marks an announcement that is dropped without a log line.
  if (col3Val == 0) return;
  int lf1 = 0, lf2 = 0;
  if (!bCheckDescription(name, &lf1, &lf2)) return;
  char description[NMEA2K_GPS_NAME_SIZE] = {};
  // All 64 bytes are copied, also those behind the terminator, so the caller must pass a buffer of
  // at least that size and not just a terminated string.
  std::memcpy(description, name, NMEA2K_GPS_NAME_SIZE);

  NETSOURCE_MENU& list = s_sourceLists[GPS_LIST];
  // The same device announced again is refreshed in place, its id kept.
  for (NETSOURCE_ITEM* p = list.pHeadItem; p; p = p->pNextItem) {
    // A device is identified by its complete description of 64 bytes. Its fix value is not part of
    // that, so a changed fix refreshes the entry and does not add a second one.
    if (p->eModel != NETSOURCE_NMEA2K_MODEL || std::memcmp(p->nmea2kSourceInfo, description, sizeof description))
      continue;
    p->eCol4Val = col4Val;
    p->bGrayed = FALSE;
    vSetColumnTexts(p);
    T_ETHERNET_vUpdateNetworkSourceTabs(GPS_SOURCE);
    return;
  }
  // Checked after the search above, so a device already listed is still refreshed when the list is
  // full.
  if (list.numMenuItems >= MAX_NETSOURCE_ENTRIES) {
    log_me("T_ETHERNET_vAddNetSource: GPS list full, NMEA 2000 source dropped");
    return;
  }
  auto* p = new (std::nothrow) NETSOURCE_ITEM{};
  if (!p) return;
  // The text between the two line feeds, without either of them: with feeds at 1 and 3 it is 1
  // character long. Adjacent feeds give 0 and so an empty model text.
  const int modelLen = lf2 - lf1 - 1;
  vCopyBounded(p->modelStr, description + lf1 + 1, static_cast<size_t>(modelLen < 12 ? modelLen : 12));
  vCopyBounded(p->sourceName, description + lf2 + 1, NAME_CHARS);
  std::memcpy(p->nmea2kSourceInfo, description, sizeof description);
  p->eModel = NETSOURCE_NMEA2K_MODEL;
  p->eCol3Val = NETSOURCE_NMEA2K_MODEL;
  p->eCol4Val = col4Val;
  p->eType = GPS_SOURCE;
  // Made up locally from the order of arrival, from 0xFF00 to 0xFFFF with the 8-bit counter. Such
  // an id means nothing after a restart, so the saved choice is recognised by the description
  // instead.
  p->id = 0xFF00 + s_u8Nmea2kCounter++;
  (void)u32UniqueID;
  vSetColumnTexts(p);
  U32 serial = 0;
  // Reads the leading digits of the name as the serial number: "1234AB" gives 1234, and a name
  // without a leading digit gives 0. Eight digits reach at most 99999999, which fits 32 bits.
  for (int i = 0; i < 8 && p->sourceName[i] >= '0' && p->sourceName[i] <= '9'; i++)
    serial = serial * 10 + static_cast<U32>(p->sourceName[i] - '0');
  // The gateway is given the device before vConfirmNmea2kChoice below may select it there.
  T_ETHERNET_pGps()->pfnAddNmea2kGps(description, serial, static_cast<U8>(col4Val));

  char saved[NMEA2K_GPS_NAME_SIZE] = {};
  T_ETHERNET_vHandleNMEA2kGPSName(FALSE, saved);
  BOOLEAN bSgpd = FALSE, bValid = FALSE;
  // The device is the saved choice when SGPD says that an NMEA 2000 GPS was in use and the stored
  // description matches completely. The description alone is not enough, because it stays stored
  // when another GPS is chosen later.
  const bool bChosen = H_DATABASE_bFetchBoolean(FCID("SGPD"), &bSgpd, &bValid, nullptr) && bValid && bSgpd &&
                       std::memcmp(saved, description, sizeof saved) == 0;
  if (bChosen) {
    // The earlier choice is dropped before p gets the flag, so that pChosen does not find the
    // older entry ahead of it.
    for (NETSOURCE_ITEM* q = list.pHeadItem; q; q = q->pNextItem) q->bSelected = FALSE;
    p->bSelected = TRUE;
  }
  // The null position appends the entry at the tail, in the order of arrival.
  vInsertBefore(list, nullptr, p);
  if (bChosen) {
    s_tabCtrl[GPS_LIST].pSavedItem = p;
    s_tabCtrl[GPS_LIST].u32SelectedValue = p->id;
    vConfirmNmea2kChoice(p);
  }
  T_ETHERNET_vUpdateNetworkSourceTabs(GPS_SOURCE);
}

// ---- Adding ---------------------------------------------------------------------------------

enum class MATCH { NONE, DUPLICATE, REPLACE };

MATCH eMatch(const NETSOURCE_ITEM* old, const NETSOURCE_ITEM* p) {
  // Entries of different units do not match. Two temperature or GPS sources of one unit share
  // these bits and differ in col3, so the test below keeps them as separate entries.
  if ((old->id & ID_MASK) != (p->id & ID_MASK)) return MATCH::NONE;
  if (old->eCol3Val != p->eCol3Val) {
    // Another transducer of the same unit's sonar kind takes the entry's place.
    return bSonarKind(p->eType) && old->eType == p->eType ? MATCH::REPLACE : MATCH::NONE;
  }
  // The same source with a new name, another col4 text or, for GPS, another fix value refreshes
  // the old entry. For GPS the values are compared as well as the texts.
  if (std::memcmp(old->sourceName, p->sourceName, sizeof old->sourceName) != 0 ||
      std::memcmp(old->col4Str, p->col4Str, TEXT_CHARS) != 0 || (p->eType == GPS_SOURCE && old->eCol4Val != p->eCol4Val))
    return MATCH::REPLACE;
  return MATCH::DUPLICATE;
}

// Returns the entry inserted into this list, or null.
NETSOURCE_ITEM* pAddToList(int nList, const char* name, U32 modelName, U32 col3Val, U32 col4Val, U32 id, U32 eType,
                           BOOLEAN bSaved) {
  // The new entry is built first, because eMatch compares finished names and texts. From here to
  // the insertion this function owns it, and each way out that does not insert it has to delete
  // it.
  NETSOURCE_MENU& list = s_sourceLists[nList];
  NETSOURCE_ITEM* p = pNewEntry(name, modelName, col3Val, col4Val, id, eType, bSaved);
  if (!p) {
    log_me("T_ETHERNET_vAddNetSource: no memory for a source");
    return nullptr;
  }
  for (NETSOURCE_ITEM* old = list.pHeadItem; old; old = old->pNextItem) {
    const MATCH m = eMatch(old, p);
    if (m == MATCH::NONE) continue;
    if (m == MATCH::DUPLICATE) {
      delete p;
      // A live announcement makes a greyed entry available again. One rebuilt from the settings
      // proves nothing about the source, so it leaves the state alone.
      if (!bSaved && old->bGrayed) {
        old->bGrayed = FALSE;
        log_me("T_ETHERNET_vAddNetSource: list %d: %06X available again", nList, static_cast<unsigned>(id & ID_MASK));
      }
    } else {
      // The assignment below copies the links and the selection of the unlinked entry too, so
      // these are set aside and put back. Overwriting in place keeps the address, and with it the
      // tab's pSavedItem, and the position in the list.
      NETSOURCE_ITEM* next = old->pNextItem;
      NETSOURCE_ITEM* prev = old->pPrevItem;
      const BOOLEAN bSelected = old->bSelected;
      *old = *p;
      old->pNextItem = next;
      old->pPrevItem = prev;
      old->bSelected = bSelected;
      delete p;
      // The settings still describe the entry as it was, for example with its former transducer,
      // so a chosen and available entry is saved again.
      if (old->bSelected && !old->bGrayed) T_ETHERNET_vSaveNetSource(static_cast<U8>(nList));
    }
    vReannounce(eType);
    if (old->bSelected && !old->bGrayed) vDismissTabDialog(nList);
    // Null also for a source that was already known. The caller takes a non-null result as a newly
    // listed source and does its first-time work for that case alone.
    return nullptr;
  }
  // Comes after the search for a match, so a full list still lets its known sources refresh and
  // refuses just new ones.
  if (list.numMenuItems >= MAX_NETSOURCE_ENTRIES) {
    log_me("T_ETHERNET_vAddNetSource: list %d full, source %06X dropped", nList, static_cast<unsigned>(id & ID_MASK));
    delete p;
    return nullptr;
  }
  vInsertSorted(list, p);
  log_me("T_ETHERNET_vAddNetSource: list %d: %s %06X kind %u%s", nList, p->sourceName,
         static_cast<unsigned>(id & ID_MASK), static_cast<unsigned>(eType), p->bGrayed ? " (greyed)" : "");
  return p;
}

// The sonar kinds 0 to 3 give 1, 2, 4 and 8, and GPS gives 16. For temperature the 0 makes the
// caller skip the first-start handling.
U32 u32FirstStartBit(U32 eType) {
  if (bSonarKind(eType)) return 1u << eType;
  return eType == GPS_SOURCE ? 16u : 0u;
}

// ---- Temperature tabs -----------------------------------------------------------------------

void vRecountTempTabs(void) {
  // One list is enough for counting, since T_ETHERNET_vAddNetSource offers a temperature source to
  // the lists of all four tabs.
  const int n = nCount(FIRST_TEMP_LIST);
  int m = 0;
  // Finds the highest tab with a saved choice, not the number of choices. With one source and a
  // choice saved for the third tab, n is 1 and m is 3, so three tabs are counted.
  for (int k = 0; k < NUM_TEMP_TABS; k++)
    if (bSavedChoice(FIRST_TEMP_LIST + k, nullptr, nullptr)) m = k + 1;
  int count = n > m ? n : m;
  if (count > NUM_TEMP_TABS) count = NUM_TEMP_TABS;
  if (count > s_numTempTabs) s_numTempTabs = count;
  for (int k = 0; k < s_numTempTabs; k++) {
    ETH_TAB_MENU_CTRL& tab = s_tabCtrl[FIRST_TEMP_LIST + k];
    if (tab.bActive) continue;
    // A tab that opens without a saved choice gets a local sensor as its default. Tabs that are
    // already active were skipped above, so their choice is not touched.
    if (!bSavedChoice(FIRST_TEMP_LIST + k, nullptr, nullptr))
      T_ETHERNET_vSetDefaultTemp(static_cast<U8>(FIRST_TEMP_LIST + k));
    tab.bActive = TRUE;
  }
  vWriteU32(FCID("ITMC"), static_cast<U32>(s_numTempTabs));
}

// Greys this unit's entries of a kind in its lists.
void vGreyLocal(U32 eType) {
  U32 local = 0;
  if (!bLocalId(&local)) return;
  const int nList = T_ETHERNET_nListOfKind(eType);
  if (nList < 0) return;
  // Compares the exact kind, so in the common imaging list greying one kind leaves an entry of the
  // other kind as it is.
  for (NETSOURCE_ITEM* p = s_sourceLists[nList].pHeadItem; p; p = p->pNextItem)
    if ((p->id & ID_MASK) == local && p->eType == eType) p->bGrayed = TRUE;
  T_ETHERNET_vUpdateNetworkSourceTabs(eType);
}

// The entry of a list of this unit (24 bits) with that col3 value.
NETSOURCE_ITEM* pFind(int nList, U32 u32Id, bool bCol3, U32 u32Col3) {
  for (NETSOURCE_ITEM* p = s_sourceLists[nList].pHeadItem; p; p = p->pNextItem)
    if ((p->id & ID_MASK) == (u32Id & ID_MASK) && (!bCol3 || p->eCol3Val == u32Col3)) return p;
  return nullptr;
}

void vSetSelectedTransducers(U32 kind, const NETSOURCE_ITEM* pChosenItem) {
  // 0 stands for no transducer. A greyed choice is written as 0 as well, and the replacement by
  // the connected transducer below applies to a non-zero value, so it cannot bring a greyed choice
  // back.
  U32 t = pChosenItem && !pChosenItem->bGrayed ? pChosenItem->eCol3Val : 0;
  // This unit's own entry names the transducer of its last announcement,
  // which lags a change of "Connected Transducer" by up to one announcement:
  // its sonar is the transducer connected now, as the ping task wrote it.
  U32 connected = 0;
  if (t != 0 && kind != SONAR_SOURCE_360 && bIsLocal(pChosenItem->id) && bFetchValid(FCID("SSTS"), &connected) &&
      connected <= 254)
    t = connected;
  switch (kind) {
    case SONAR_SOURCE_2D: vWriteU32(s_afcidYst[0], t); break;
    case SONAR_SOURCE_PB:
      vWriteU32(s_afcidYst[1], t);
      // The imaging kinds share one choice, so selecting one has to withdraw the transducer of the
      // other. The next case does the same the other way round.
      vWriteU32(s_afcidYst[2], 0);
      break;
    case SONAR_SOURCE_FK:
      vWriteU32(s_afcidYst[2], t);
      vWriteU32(s_afcidYst[1], 0);
      break;
    case SONAR_SOURCE_360: vWriteU32(s_afcidYst[3], t); break;
    default: break;
  }
}

// The kind's bit of a ping mask set or cleared.
void vMaskBit(FOURCHARID fcid, U32 kind, bool bSet) {
  U32 mask = 0;
  // A mask that is not valid counts as empty. For example, setting kind 1 in mask 5 gives 7, and
  // clearing kind 2 in 7 gives 3. Without a change nothing is written.
  if (!bFetchValid(fcid, &mask)) mask = 0;
  const U32 bit = 1u << kind;
  const U32 next = bSet ? (mask | bit) : (mask & ~bit);
  if (next != mask) vWriteU32(fcid, next);
}

// Frees the entries and resets the choice in memory, but leaves the saved items in the settings,
// from which T_ETHERNET_vSetupNetworkMenus can restore it. Pointers obtained from
// T_ETHERNET_pGetNetSource are invalid afterwards.
void vClearLists(void) {
  for (int l = 0; l < NUM_NETSOURCE_LISTS; l++) {
    NETSOURCE_ITEM* p = s_sourceLists[l].pHeadItem;
    while (p) {
      NETSOURCE_ITEM* next = p->pNextItem;
      delete p;
      p = next;
    }
    s_sourceLists[l] = NETSOURCE_MENU{};
    s_tabCtrl[l].pSavedItem = nullptr;
    s_tabCtrl[l].u32SelectedValue = NONE_ID;
  }
}

}  // namespace

// ---- Lists ----------------------------------------------------------------------------------

int T_ETHERNET_nListOfKind(U32 eType) {
  switch (eType) {
    case SONAR_SOURCE_2D: return 0;
    case SONAR_SOURCE_PB:
    case SONAR_SOURCE_FK: return 1;
    case SONAR_SOURCE_360: return 3;
    // The first of four temperature lists stands for the kind. Code that has to reach every
    // temperature tab loops over the tabs instead of using this result.
    case TEMP_SOURCE: return FIRST_TEMP_LIST;
    case GPS_SOURCE: return GPS_LIST;
    default: return -1;
  }
}

U32 T_ETHERNET_u32TabKind(int nTab) {
  if (nTab < 0 || nTab >= NUM_NETSOURCE_TABS) return INVALID_SOURCE;
  ListLock hold;
  vInitTabs();
  return s_tabCtrl[nTab].typeData;
}

void T_ETHERNET_vAddNetSource(const char* name, U32 modelName, U32 col3Val, U32 col4Val, U32 u32UniqueID, U32 eType,
                              BOOLEAN bSaved) {
  if (!name) return;
  ListLock hold;
  vInitTabs();
  // Sources with this model number carry a packed description in place of a name and go their own
  // way; with a kind other than GPS they are ignored.
  if (modelName == NETSOURCE_NMEA2K_MODEL) {
    if (eType == GPS_SOURCE) vAddNmea2kSource(name, col3Val, col4Val, u32UniqueID);
    return;
  }
  if (eType > GPS_SOURCE) {
    log_me("T_ETHERNET_vAddNetSource: source %06X of kind %u has no list", static_cast<unsigned>(u32UniqueID & ID_MASK),
           static_cast<unsigned>(eType));
    return;
  }
  const U32 merged = u32Merged(eType);
  NETSOURCE_ITEM* pInserted = nullptr;
  for (int t = 0; t < NUM_NETSOURCE_TABS; t++) {
    const U32 kind = s_tabCtrl[t].typeData;
    // For an imaging kind both tabs 1 and 2 pass, and both lead to list 1. The second pass then
    // meets the entry of the first one and ends in pAddToList as a duplicate.
    if (merged == SONAR_SOURCE_PB ? !bImagingKind(kind) : kind != merged) continue;
    const int nList = nListOfTab(t);
    U32 id = u32UniqueID;
    // Gives the copy in each temperature list an id of its own by putting the tab number in the
    // top two bits: tab 6 yields 2 and thus sets 0x80000000. T_ETHERNET_bSelectNetSource compares
    // full ids, while searches by unit mask these bits off.
    if (eType == TEMP_SOURCE) id = (id & 0x3FFFFFFF) | (static_cast<U32>(t - FIRST_TEMP_LIST) << 30);
    NETSOURCE_ITEM* p = pAddToList(nList, name, modelName, col3Val, col4Val, id, eType, bSaved);
    if (p && !pInserted) pInserted = p;
  }
  if (pInserted) {
    const U32 bit = u32FirstStartBit(eType);
    U32 ssfb = 0;
    // A set bit asks for the first source of this kind to be handled specially. It is cleared
    // before the call, so that the handling happens once even if the call adds sources in turn.
    if (bit && bFetchValid(FCID("SSFB"), &ssfb) && (ssfb & bit)) {
      vWriteU32(FCID("SSFB"), ssfb & ~bit);
      T_ETHERNET_vHandleNetworkSource(pInserted);
    }
    // This unit's sonar stays listed but unavailable while no transducer is detected.
    if (bSonarKind(eType) && bIsLocal(pInserted->id) && !T_STARTUP_bIsSonarTransducerDetected())
      pInserted->bGrayed = TRUE;
    vReannounce(eType);
    if (eType == TEMP_SOURCE) vRecountTempTabs();
  }
  T_ETHERNET_vUpdateNetworkSourceTabs(merged);
}

// Greys the matching entry and does not remove it, so a choice outlives the absence of its source
// and pointers to the entry stay valid. intExt is compared with the col3 value, which tells two
// sources of one unit apart.
void T_ETHERNET_vDeleteNetSource(U32 uniqueId, U32 intExt, U32 eType) {
  if (eType > GPS_SOURCE) return;
  ListLock hold;
  vInitTabs();
  const U32 merged = u32Merged(eType);
  bool bAdvancedDone = false;
  for (int t = 0; t < NUM_NETSOURCE_TABS; t++) {
    const U32 kind = s_tabCtrl[t].typeData;
    if (merged == SONAR_SOURCE_PB ? !bImagingKind(kind) : kind != merged) continue;
    const int nList = nListOfTab(t);
    // Tabs 1 and 2 both lead here, and one pass over their common list is enough.
    if (nList == 1) {
      if (bAdvancedDone) continue;
      bAdvancedDone = true;
    }
    for (NETSOURCE_ITEM* p = s_sourceLists[nList].pHeadItem; p; p = p->pNextItem) {
      const bool bKind = merged == SONAR_SOURCE_PB ? bImagingKind(p->eType) : p->eType == eType;
      if ((p->id & ID_MASK) == (uniqueId & ID_MASK) && p->eCol3Val == intExt && bKind) {
        p->bGrayed = TRUE;
        break;
      }
    }
  }
  T_ETHERNET_vUpdateNetworkSourceTabs(merged);
}

void T_ETHERNET_vNetsourceConnected(U32 u32fcid, U32 u32Mac) {
  int nList = -1;
  switch (u32fcid) {
    case FCID("SN2D"): nList = 0; break;
    case FCID("SNPB"):
    case FCID("SNFK"): nList = 1; break;
    case FCID("S360"): nList = 3; break;
    case FCID("SNT1"): nList = 4; break;
    case FCID("SNT2"): nList = 5; break;
    case FCID("SNT3"): nList = 6; break;
    case FCID("SNT4"): nList = 7; break;
    case FCID("SNGP"): nList = GPS_LIST; break;
    default: return;
  }
  U32 mac = u32Mac;
  // NONE_ID stands for this unit. If its own id is not known yet, nothing can be matched and the
  // call has no effect.
  if (mac == NONE_ID && !bLocalId(&mac)) return;
  ListLock hold;
  for (NETSOURCE_ITEM* p = s_sourceLists[nList].pHeadItem; p; p = p->pNextItem)
    if (p->bGrayed && (p->id & ID_MASK) == (mac & ID_MASK)) p->bGrayed = FALSE;
}

void T_ETHERNET_vHandleNMEA2kNetSourceStatus(BOOLEAN bConnected, U8 u8col4) {
  ListLock hold;
  const int status = bConnected ? 1 : 0;
  // Acts on a change of state alone, so a repeated report does not tell the gateway again that a
  // GPS went into or out of use.
  if (status == s_nLastNmea2kStatus) return;
  s_nLastNmea2kStatus = status;
  // With no GPS chosen on this unit the gateway's own pick (the largest
  // serial number) counts as the chosen one.
  const bool bNoChoice = pChosen(GPS_LIST) == nullptr;
  for (NETSOURCE_ITEM* p = s_sourceLists[GPS_LIST].pHeadItem; p; p = p->pNextItem) {
    // A value of 255 addresses every NMEA 2000 entry; any other value addresses those with that
    // fix value.
    if (p->eModel != NETSOURCE_NMEA2K_MODEL || (u8col4 != 255 && p->eCol4Val != u8col4)) continue;
    p->bGrayed = bConnected ? FALSE : TRUE;
    if (!p->bSelected && !(bNoChoice && T_ETHERNET_pGps()->pfnIsSelectedNmea2kGps(p->nmea2kSourceInfo)))
      continue;
    if (bConnected)
      T_ETHERNET_pGps()->pfnNmea2kGpsInUse(NMEA0183_GPS_DEVICE);
    else
      T_ETHERNET_pGps()->pfnNmea2kGpsOutOfUse(NMEA0183_GPS_DEVICE, EXTERNAL_NMEA0183_DEVICE);
  }
}

int T_ETHERNET_nGetSourceCount(int nIndex, BOOLEAN* pbLocal, U32* pu32UniqueID, U32* pu32Col3Value) {
  U32 local = 0;
  // Returns before the output parameters are written, so callers should preset them.
  if (!bLocalId(&local) || !bValidList(nIndex)) return 0;
  ListLock hold;
  BOOLEAN bLocal = FALSE;
  int count = 0;
  U32 id = NONE_ID, col3 = 0;
  for (const NETSOURCE_ITEM* p = s_sourceLists[nIndex].pHeadItem; p; p = p->pNextItem) {
    // Counts the available sources of other units. The first available entry of this unit ends the
    // walk, so with *pbLocal set the count covers the entries listed ahead of it.
    if (p->bGrayed) continue;
    if ((p->id & ID_MASK) == local) {
      // Sonar entries of this unit do not count while no transducer is detected, even if they are
      // not greyed yet.
      if (nIndex <= 2 && !T_STARTUP_bIsSonarTransducerDetected()) continue;
      bLocal = TRUE;
      break;
    }
    count++;
    id = p->id;
    col3 = p->eCol3Val;
  }
  // An id is reported for a single other source, which a caller can then take without asking. With
  // three of them and none of this unit, the result is 3 with NONE_ID and 0.
  if (count != 1 && !bLocal) {
    id = NONE_ID;
    col3 = 0;
  }
  if (pbLocal) *pbLocal = bLocal;
  if (pu32UniqueID) *pu32UniqueID = id;
  if (pu32Col3Value) *pu32Col3Value = col3;
  return count;
}

void T_ETHERNET_vUpdateNetworkSourceTabs(U32 eType) {
  const U32 merged = u32Merged(eType);
  const int nList = T_ETHERNET_nListOfKind(merged);
  if (nList < 0) return;
  ListLock hold;
  vInitTabs();
  // Greyed entries count too, so a tab stays open while its sources are merely unavailable.
  int i = nCount(nList);
  if (i > NUM_TEMP_TABS) i = NUM_TEMP_TABS;
  if (merged == TEMP_SOURCE) {
    for (int k = 0; k < NUM_TEMP_TABS; k++) s_tabCtrl[FIRST_TEMP_LIST + k].bActive = k < i ? TRUE : FALSE;
    // If the open tab has just been deactivated, the screen falls back to the status tab. With two
    // sources, tabs 4 and 5 are active, and an open tab 6 or 7 is left.
    if (s_s8ActiveTab >= FIRST_TEMP_LIST + i && s_s8ActiveTab < FIRST_TEMP_LIST + NUM_TEMP_TABS)
      s_s8ActiveTab = STATUS_TAB;
    return;
  }
  s_tabCtrl[nList].bActive = i > 0 ? TRUE : FALSE;
  if (i == 0 && s_s8ActiveTab == nList) s_s8ActiveTab = STATUS_TAB;
}

void T_ETHERNET_vSetupLocalSonarSources(void) {
  ListLock hold;
  vInitTabs();
  U32 enabled = 0, detected = 0, xducer = 0, local = 0;
  // This unit offers its sonar when it is enabled, a transducer is detected and both the
  // transducer and the own id are known. If one of these fails, its entries of all sonar kinds are
  // greyed.
  if (bFetchValid(FCID("SSEN"), &enabled) && enabled && bFetchValid(FCID("ITXD"), &detected) &&
      detected == 1 && bFetchValid(FCID("SSTS"), &xducer) && bLocalId(&local)) {
    char name[13];
    T_ETHERNET_vGetUnitName(name, "SUN");
    const U32 model = T_SLP_CLIENT_u32GetDeviceModelNameEnum();
    // One bit for each sonar kind the transducer supports, so a single transducer can lead to
    // several entries.
    const U32 kinds = S_TRANSDUCER_u32GetSonarSources(static_cast<U8>(xducer > 255 ? 255 : xducer));
    for (U32 kind = 0; kind < NUM_SONAR_SOURCES; kind++) {
      if (!(kinds & (1u << kind))) continue;
      T_ETHERNET_vAddNetSource(name, model, xducer, kind == SONAR_SOURCE_360 ? NETSOURCE_SECOND_SOURCE : xducer, local,
                               kind, FALSE);
    }
  } else {
    for (U32 kind : {SONAR_SOURCE_2D, SONAR_SOURCE_FK, SONAR_SOURCE_PB, SONAR_SOURCE_360}) vGreyLocal(kind);
  }
}

void T_ETHERNET_vSetupLocalTempSources(void) {
  U32 local = 0;
  if (!bLocalId(&local)) return;
  ListLock hold;
  vInitTabs();
  // The defaults are dealt out afresh after each setup, starting again with the transducer sensor.
  s_bAssignedTransTemp = FALSE;
  s_bAssignedAuxTemp = FALSE;
  char name[13];
  T_ETHERNET_vGetUnitName(name, "SUN");
  const U32 model = T_SLP_CLIENT_u32GetDeviceModelNameEnum();
  if (T_TEMP_bIsSensorPresent(0))
    T_ETHERNET_vAddNetSource(name, model, 0, 0, local, TEMP_SOURCE, FALSE);
  else
    T_ETHERNET_vDeleteNetSource(local, 0, TEMP_SOURCE);
  // The second sensor has col3 value 1 and an id with its own offset, so it stands beside the
  // first as a separate entry. A sensor that is not present has its entry greyed, if it has one.
  if (T_TEMP_bIsSensorPresent(1))
    T_ETHERNET_vAddNetSource(name, model, 1, 0, local + NETSOURCE_SECOND_SOURCE, TEMP_SOURCE, FALSE);
  else
    T_ETHERNET_vDeleteNetSource(local + NETSOURCE_SECOND_SOURCE, 1, TEMP_SOURCE);
}

void T_ETHERNET_vSetupLocalGPSSources(void) {
  U32 local = 0;
  if (!bLocalId(&local)) return;
  ListLock hold;
  vInitTabs();
  char name[13];
  T_ETHERNET_vGetUnitName(name, "SUN");
  const U32 model = T_SLP_CLIENT_u32GetDeviceModelNameEnum();
  U32 v = 0;
  // Col3 value 0 is the external input and 1 the internal receiver; vSetColumnTexts and
  // T_ETHERNET_vSetDefaultGPS rely on the same values.
  if (bFetchValid(FCID("GPSE"), &v) && v)
    T_ETHERNET_vAddNetSource(name, model, 0, T_ETHERNET_pGps()->pfnExternalFix(), local, GPS_SOURCE, FALSE);
  else
    T_ETHERNET_vDeleteNetSource(local, 0, GPS_SOURCE);
  v = 0;
  if (bFetchValid(FCID("GPSI"), &v) && v)
    T_ETHERNET_vAddNetSource(name, model, 1, T_ETHERNET_pGps()->pfnInternalFix(), local + NETSOURCE_SECOND_SOURCE,
                             GPS_SOURCE, FALSE);
  else
    T_ETHERNET_vDeleteNetSource(local + NETSOURCE_SECOND_SOURCE, 1, GPS_SOURCE);
}

// Empties the lists but keeps the tab states, the last NMEA 2000 state and the no-source flags,
// unlike T_ETHERNET_vClearNetSources, which resets these as well.
void T_ETHERNET_vRemoveAllNetSources(void) {
  ListLock hold;
  vInitTabs();
  // The source screen is not drawn from these entries while it is closed;
  // with no screen built yet every call finds it closed.
  vClearLists();
  s_numTempTabs = 0;
}

void T_ETHERNET_vClearNetSources(void) {
  ListLock hold;
  // Makes vInitTabs run in full again, which also returns the screen to the status tab and
  // restores the kind of tab 1.
  s_bTabsInitialised = false;
  vInitTabs();
  vClearLists();
  s_numTempTabs = 0;
  s_nLastNmea2kStatus = -1;
  s_bAssignedTransTemp = FALSE;
  s_bAssignedAuxTemp = FALSE;
  for (BOOLEAN& b : s_bNoSourceActive) b = FALSE;
}

void T_ETHERNET_vUpdateSourceTexts(void) {
  ListLock hold;
  for (int l = 0; l < NUM_NETSOURCE_LISTS; l++)
    for (NETSOURCE_ITEM* p = s_sourceLists[l].pHeadItem; p; p = p->pNextItem) vSetColumnTexts(p);
}

void T_ETHERNET_vSetupNetworkMenus(void) {
  ListLock hold;
  vInitTabs();
  // Without a network link the lists are left as they are and just the menus are registered.
  if (!T_ETHERNET_bEthernetLinkFound()) {
    T_ETHERNET_vRegisterNetworkMenus();
    return;
  }
  // The local sources come before the saved choices. A saved choice of this unit then meets its
  // available entry as a duplicate, instead of being inserted greyed.
  T_ETHERNET_vSetupLocalSonarSources();
  T_ETHERNET_vSetupLocalTempSources();
  T_ETHERNET_vSetupLocalGPSSources();
  for (int t = 0; t < NUM_NETSOURCE_LISTS; t++) {
    U32 saved = NONE_ID, info = NONE_ID;
    const bool bSaved = bSavedChoice(t, &saved, &info);
    if (bFetchValid(s_afcidTabSaved[t], &saved)) log_me("[%d]: tab %d, savedID = %X", __LINE__, t, saved);
    if (bFetchValid(s_afcidTabInfo[t], &info)) log_me("[%d]: tab %d, itemInfo = %X", __LINE__, t, info);
    if (!bSaved) {
      if (t == GPS_LIST) T_ETHERNET_vSetDefaultGPS();
      continue;
    }
    // The info word holds, from the top byte down, model, col3, col4 and kind, as
    // T_ETHERNET_vSaveNetSource packs it. 0x12010304 would be model 0x12, col3 1, col4 3 and kind
    // 4.
    const U32 kind = info & 0xFF;
    if (kind != s_tabCtrl[t].typeData) {
      log_me("Wrong source at tab - %d Source Type - %d", t, static_cast<int>(kind));
      continue;
    }
    char name[13];
    T_ETHERNET_vGetUnitName(name, s_sPrefix[t]);
    T_ETHERNET_vAddNetSource(name, info >> 24, (info >> 16) & 0xFF, (info >> 8) & 0xFF, saved, kind, TRUE);
    const int nList = nListOfTab(t);
    // A temperature or GPS source needs the col3 value, since one unit can offer two of them. For
    // sonar the unit is enough, as its transducer may have changed since the choice was saved.
    NETSOURCE_ITEM* p = pFind(nList, saved, kind == TEMP_SOURCE || kind == GPS_SOURCE, (info >> 16) & 0xFF);
    if (p)
      T_ETHERNET_bSelectNetSource(nList, p, FALSE);
    else
      log_me("[%d]%s: item %X not found", __LINE__, __func__, saved);
  }
  T_ETHERNET_vRegisterNetworkMenus();
}

int T_ETHERNET_nTempTabCount(void) {
  ListLock hold;
  return s_numTempTabs;
}

BOOLEAN T_ETHERNET_bTabActive(int nTab) {
  if (nTab < 0 || nTab >= NUM_NETSOURCE_TABS) return FALSE;
  ListLock hold;
  vInitTabs();
  return s_tabCtrl[nTab].bActive;
}

// The lock ends with this call, but the pointer refers to the live entry. A caller must hold
// RES_NET_DIALOG itself for as long as it uses the pointer, or take a copy with
// T_ETHERNET_bGetNetSource.
NETSOURCE_ITEM* T_ETHERNET_pGetNetSource(int nList, int n) {
  if (!bValidList(nList) || n < 0) return nullptr;
  ListLock hold;
  NETSOURCE_ITEM* p = s_sourceLists[nList].pHeadItem;
  for (int i = 0; p && i < n; i++) p = p->pNextItem;
  return p;
}

// Finds and copies the entry under one hold of the lock, so the texts cannot change halfway. With
// a null pItem it just tells whether the entry exists. The links in the copy still point into the
// live list and should not be followed.
BOOLEAN T_ETHERNET_bGetNetSource(int nList, int n, NETSOURCE_ITEM* pItem) {
  ListLock hold;
  const NETSOURCE_ITEM* p = T_ETHERNET_pGetNetSource(nList, n);
  if (!p) return FALSE;
  if (pItem) *pItem = *p;
  return TRUE;
}

// The position holds until the list changes, because a sorted insertion can shift it. The lock has
// to span this call and the use of the index if both must agree.
int T_ETHERNET_nFindNetSource(int nList, U32 u32Id) {
  if (!bValidList(nList)) return -1;
  ListLock hold;
  int i = 0;
  for (const NETSOURCE_ITEM* p = s_sourceLists[nList].pHeadItem; p; p = p->pNextItem, i++)
    if ((p->id & ID_MASK) == (u32Id & ID_MASK)) return i;
  return -1;
}

int T_ETHERNET_nNetSourceCount(int nList) {
  if (!bValidList(nList)) return 0;
  ListLock hold;
  return nCount(nList);
}

U32 T_ETHERNET_u32SelectedValue(int nTab) {
  if (!bValidList(nTab)) return NONE_ID;
  ListLock hold;
  vInitTabs();
  return s_tabCtrl[nTab].u32SelectedValue;
}

// Takes over the saved ids alone. No entry is looked up and no input is switched;
// T_ETHERNET_vSetupNetworkMenus does that.
void T_ETHERNET_vTakeSavedChoices(void) {
  ListLock hold;
  vInitTabs();
  for (int t = 0; t < NUM_NETSOURCE_LISTS; t++) {
    U32 saved = 0;
    if (bFetchValid(s_afcidTabSaved[t], &saved) && saved != 0xFFFFFF) s_tabCtrl[t].u32SelectedValue = saved;
  }
}

// ---- The choice -------------------------------------------------------------------------------

BOOLEAN T_ETHERNET_bSelectNetSource(S32 s32Tab, NETSOURCE_ITEM* pSourceToSelect, BOOLEAN bUserPressed) {
  if (!bValidList(s32Tab)) return FALSE;
  const int nList = nListOfTab(s32Tab);
  ListLock hold;
  vInitTabs();
  if (!s_sourceLists[nList].pHeadItem || !pSourceToSelect || !bInList(nList, pSourceToSelect)) {
    log_me("[%d]: T_ETHERNET_bSelectNetSource - pItem NULL!!! -- tab = %d, source = %d", __LINE__,
           static_cast<int>(s32Tab), pSourceToSelect ? static_cast<int>(pSourceToSelect->eType) : -1);
    return FALSE;
  }
  // List 1 takes the kind of the selected entry, so that the switch, the masks and the saved items
  // below work on the imaging kind actually chosen.
  if (bImagingKind(pSourceToSelect->eType)) s_tabCtrl[nList].typeData = pSourceToSelect->eType;
  const U32 kind = s_tabCtrl[nList].typeData;

  enum { NO_SWITCH, SWITCH_LOCAL, SWITCH_NETWORK } eSwitch = NO_SWITCH;
  bool bChanged = false;
  NETSOURCE_ITEM* pClear = nullptr;
  U32 u32NetTransducer = 0, u32NetId = 0;
  for (NETSOURCE_ITEM* p = s_sourceLists[nList].pHeadItem; p; p = p->pNextItem) {
    // Compares the full id, not its low 24 bits, so that two sources of one unit are told apart.
    const bool bThis = p->eModel == pSourceToSelect->eModel && p->eType == pSourceToSelect->eType &&
                       p->id == pSourceToSelect->id;
    if (!bThis) {
      p->bSelected = FALSE;
      continue;
    }
    if (!p->bSelected) {
      p->bSelected = TRUE;
      bChanged = true;
      if (kind < NUM_SONAR_SOURCES) {
        if (bIsLocal(p->id)) {
          eSwitch = SWITCH_LOCAL;
        } else if (!p->bGrayed) {
          // A greyed source of another unit is selected and saved but not switched to, so the
          // choice is remembered while the source is away.
          eSwitch = SWITCH_NETWORK;
          u32NetTransducer = p->eCol3Val;
          u32NetId = p->id;
        }
      }
    } else if (bUserPressed) {
      // Pressing the chosen entry again takes the choice back. Calls from the program pass FALSE,
      // so restoring the same choice twice does not clear it.
      pClear = p;
    }
  }
  if (bChanged) {
    log_me("T_ETHERNET_bSelectNetSource: tab %d source %06X%s", nList, static_cast<unsigned>(pSourceToSelect->id & ID_MASK),
           pSourceToSelect->bGrayed ? " (greyed)" : "");
    vDismissTabDialog(nList);
    // Saved before the sonar is switched, so the settings already name the new source when the
    // ping side acts on it.
    T_ETHERNET_vSaveNetSource(static_cast<U8>(nList));
    if (eSwitch == SWITCH_LOCAL && T_STARTUP_bIsSonarTransducerDetected())
      T_N_PING_vSwitchToLocalSonar(static_cast<U16>(kind));
    else if (eSwitch == SWITCH_NETWORK)
      T_N_PING_vSwitchToNetworkSonar(static_cast<U16>(kind), u32NetTransducer, u32NetId);
    if (kind < NUM_SONAR_SOURCES) vSetSelectedTransducers(kind, pChosen(nList));
    return TRUE;
  }
  if (pClear) {
    vDismissTabDialog(nList);
    if (nList == GPS_LIST) vWriteU32(FCID("SGPP"), P_NVR);
    pClear->bSelected = FALSE;
    if (kind < NUM_SONAR_SOURCES) {
      // The kind is taken out of the ping mask it was running under: ELPM for this unit's sonar,
      // ENPM for one on the network.
      vMaskBit(bIsLocal(pClear->id) ? FCID("ELPM") : FCID("ENPM"), kind, false);
      vSetSelectedTransducers(kind, nullptr);
    }
    // One imaging kind keeps its saved items under tab 2, although its tab control is that of list
    // 1.
    const int itemTab = kind == SONAR_SOURCE_FK ? 2 : nList;
    vWriteU32(s_afcidTabSaved[itemTab], NONE_ID);
    vWriteU32(s_afcidTabInfo[itemTab], NONE_ID);
    s_tabCtrl[nList].u32SelectedValue = NONE_ID;
    s_tabCtrl[nList].pSavedItem = nullptr;
    return TRUE;
  }
  return FALSE;
}

// Flips the entry, where T_ETHERNET_bSelectNetSource sets it, and for sonar works directly on the
// ping masks without calling the switch functions.
BOOLEAN T_ETHERNET_bToggleNetSource(S32 s32Tab, NETSOURCE_ITEM* pSourceToSelect) {
  if (!bValidList(s32Tab)) return FALSE;
  const int nList = nListOfTab(s32Tab);
  ListLock hold;
  vInitTabs();
  if (!pSourceToSelect || !bInList(nList, pSourceToSelect)) return FALSE;
  const U32 kind = s_tabCtrl[nList].typeData;
  for (NETSOURCE_ITEM* p = s_sourceLists[nList].pHeadItem; p; p = p->pNextItem)
    if (p != pSourceToSelect) p->bSelected = FALSE;
  pSourceToSelect->bSelected = pSourceToSelect->bSelected ? FALSE : TRUE;
  if (kind < NUM_SONAR_SOURCES) {
    const bool bLocal = bIsLocal(pSourceToSelect->id);
    if (pSourceToSelect->bSelected) {
      // Setting the bit in one mask and clearing it in the other keeps a sonar kind from being
      // pinged locally and over the network at once.
      vMaskBit(bLocal ? FCID("ELPM") : FCID("ENPM"), kind, true);
      vMaskBit(bLocal ? FCID("ENPM") : FCID("ELPM"), kind, false);
    } else {
      vMaskBit(bLocal ? FCID("ELPM") : FCID("ENPM"), kind, false);
    }
  }
  if (pSourceToSelect->bSelected) vDismissTabDialog(nList);
  T_ETHERNET_vSaveNetSource(static_cast<U8>(nList));
  return TRUE;
}

// Writes the entry that is selected now, so callers set the flags first. With nothing selected it
// stores NONE_ID, which a restart reads as no choice.
void T_ETHERNET_vSaveNetSource(U8 u8Tab) {
  if (u8Tab >= NUM_NETSOURCE_LISTS) return;
  const int nTab = nListOfTab(u8Tab);
  ListLock hold;
  vInitTabs();
  ETH_TAB_MENU_CTRL& tab = s_tabCtrl[nTab];
  NETSOURCE_ITEM* p = pChosen(nTab);
  if (!p) {
    vWriteU32(s_afcidTabSaved[nTab], NONE_ID);
    vWriteU32(s_afcidTabInfo[nTab], NONE_ID);
    tab.pSavedItem = nullptr;
    tab.u32SelectedValue = NONE_ID;
    return;
  }
  const bool bNmea2k = p->eType == GPS_SOURCE && p->eModel == NETSOURCE_NMEA2K_MODEL;
  U32 local = 0;
  const bool bMac = bLocalId(&local);
  int itemTab = nTab;
  if (bNmea2k) {
    vConfirmNmea2kChoice(p);
  } else if (p->eType == GPS_SOURCE) {
    vWriteU32(FCID("SNGP"), p->id);
    T_ETHERNET_pGps()->pfnNmea2kGpsOutOfUse(NMEA0183_GPS_DEVICE, EXTERNAL_NMEA0183_DEVICE);
    H_DATABASE_bUpdateValueBoolean(FCID("SGPD"), FALSE, P_NORMAL);
    // The GPS input follows from the id: equal to the own id means external, the own id plus the
    // second-source offset means internal, and another id means a GPS on the network. While the
    // own id is unknown this cannot be decided and P_NVR is used.
    U32 sgpp = P_NETWORK_GPS;
    if (!bMac)
      sgpp = P_NVR;
    else if (p->id == local)
      sgpp = P_EXTERNAL_GPS;
    else if (p->id == local + NETSOURCE_SECOND_SOURCE)
      sgpp = P_INTERNAL_GPS;
    vWriteU32(FCID("SGPP"), sgpp);
    T_ETHERNET_pGps()->pfnSwitchNmea2kGps();
  } else if (bImagingKind(p->eType)) {
    itemTab = p->eType == SONAR_SOURCE_FK ? 2 : 1;
    // The saved id of the other imaging tab is erased, so that a restart restores one imaging
    // choice and not two.
    vWriteU32(s_afcidTabSaved[itemTab == 1 ? 2 : 1], NONE_ID);
    vWriteU32(s_afcidTabSaved[itemTab], p->id);
  } else {
    vWriteU32(s_afcidTabSaved[nTab], p->id);
  }
  // Stored under the prefix of the tab whose items were written, because
  // T_ETHERNET_vSetupNetworkMenus reads the name back by that tab.
  T_ETHERNET_vSaveUnitName(p->sourceName, P_NORMAL, s_sPrefix[itemTab]);
  U32 info = (p->eModel & 0xFF) << 24 | (p->eCol3Val & 0xFF) << 16 | (p->eCol4Val & 0xFF) << 8 | (p->eType & 0xFF);
  // For the imaging kinds the col4 byte repeats the col3 byte: with col3 0x22 the two middle bytes
  // of the word read 0x2222.
  if (bImagingKind(p->eType)) info = (info & 0xFFFF00FF) | (p->eCol3Val & 0xFF) << 8;
  if (bNmea2k) info = 0xFF000008 | (p->eCol4Val & 0xFF) << 8;
  vWriteU32(s_afcidTabInfo[itemTab], info);
  tab.u32SelectedValue = p->id;
  tab.pSavedItem = p;
  if (p->eType == GPS_SOURCE && !bNmea2k) {
    char own[13];
    T_ETHERNET_vGetUnitName(own, "SUN");
    // A GPS whose name is not this unit's own counts as a network GPS, whatever the comparison of
    // ids gave above. This has to come after the earlier write to SGPP, which it overrides.
    if (std::strncmp(own, p->sourceName, NAME_CHARS) != 0) vWriteU32(FCID("SGPP"), P_NETWORK_GPS);
  }
}

// Selects a source that is already listed and returns FALSE if it is not. It passes no user press,
// so asking again for the current choice returns FALSE and leaves it in place.
BOOLEAN T_ETHERNET_bSetNetSource(U32 eType, U32 u32Index, U32 u32UniqueID, U32 u32Col3) {
  int nList = -1;
  bool bCol3 = false;
  if (bSonarKind(eType)) {
    nList = static_cast<int>(eType);
  } else if (eType == TEMP_SOURCE && u32Index < NUM_TEMP_TABS) {
    nList = FIRST_TEMP_LIST + static_cast<int>(u32Index);
    bCol3 = true;
  } else if (eType == GPS_SOURCE) {
    nList = GPS_LIST;
    bCol3 = true;
  } else {
    return FALSE;
  }
  ListLock hold;
  NETSOURCE_ITEM* p = pFind(nList, u32UniqueID, bCol3, u32Col3);
  if (!p) return FALSE;
  return T_ETHERNET_bSelectNetSource(nList, p, FALSE);
}

BOOLEAN T_ETHERNET_bSetDefaultLocalSource(U32 eType, U32 u32Index) {
  if (eType == TEMP_SOURCE && u32Index < NUM_TEMP_TABS) {
    T_ETHERNET_vSetDefaultTemp(static_cast<U8>(FIRST_TEMP_LIST + u32Index));
    return TRUE;
  }
  if (eType == GPS_SOURCE) {
    T_ETHERNET_vSetDefaultGPS();
    return TRUE;
  }
  // A sonar kind is accepted without a selection being made here; an unknown kind gives FALSE.
  return bSonarKind(eType) ? TRUE : FALSE;
}

void T_ETHERNET_vSetDefaultTemp(U8 u8Index) {
  U32 local = 0;
  if (u8Index < FIRST_TEMP_LIST || u8Index >= FIRST_TEMP_LIST + NUM_TEMP_TABS || !bLocalId(&local)) return;
  ListLock hold;
  const BOOLEAN bTrans = T_TEMP_bIsSensorPresent(0);
  const BOOLEAN bAux = T_TEMP_bIsSensorPresent(1);
  // With both sensors present, the first call finds both flags FALSE and takes the transducer, the
  // second finds them different and takes the auxiliary sensor, and later calls find both TRUE and
  // take the transducer. With one sensor each call takes that one.
  if (bTrans && (s_bAssignedTransTemp == s_bAssignedAuxTemp || !bAux)) {
    if (NETSOURCE_ITEM* p = pFind(u8Index, local, true, 0)) T_ETHERNET_bSelectNetSource(u8Index, p, FALSE);
    s_bAssignedTransTemp = TRUE;
  } else if (bAux) {
    if (NETSOURCE_ITEM* p = pFind(u8Index, local, true, 1)) T_ETHERNET_bSelectNetSource(u8Index, p, FALSE);
    s_bAssignedAuxTemp = TRUE;
  }
}

void T_ETHERNET_vSetDefaultGPS(void) {
  U32 local = 0;
  if (!bLocalId(&local)) return;
  ListLock hold;
  U32 v = 0;
  NETSOURCE_ITEM* p = nullptr;
  // The external input goes first: with both GPSE and GPSI set, the external entry is looked up
  // and the internal one is not considered.
  if (bFetchValid(FCID("GPSE"), &v) && v)
    p = pFind(GPS_LIST, local, true, 0);
  else if (bFetchValid(FCID("GPSI"), &v) && v)
    p = pFind(GPS_LIST, local, true, 1);
  if (p) T_ETHERNET_bSelectNetSource(GPS_LIST, p, FALSE);
}

// ---- Shared with the dialogs and the screen -------------------------------------------------

void T_ETHERNET_vSetNoSourceActive(int nSlot) {
  if (!bValidList(nSlot)) return;
  ListLock hold;
  // Read by vReannounce, which asks the question again when a new source of the kind arrives. Both
  // imaging kinds are looked up under slot 1, and the temperature slots are not consulted there.
  s_bNoSourceActive[nSlot] = TRUE;
}

int T_ETHERNET_nActiveTab(void) {
  ListLock hold;
  vInitTabs();
  return s_s8ActiveTab;
}

// Does not check whether the tab is active. If its list is empty, the next
// T_ETHERNET_vUpdateNetworkSourceTabs for its kind returns the screen to the status tab.
void T_ETHERNET_vSetActiveTab(int nTab) {
  if (nTab < 0 || nTab >= NUM_NETSOURCE_TABS) return;
  ListLock hold;
  vInitTabs();
  s_s8ActiveTab = nTab;
}
