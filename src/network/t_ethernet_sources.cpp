// The network source lists of the Ethernet task, least form until the network
// sources are built: one list per tab, the NMEA 2000 call-backs, the choice
// marked and logged, and the first-start hand-over to the settling. Kept
// apart from the task so that what links only the address test does not
// need the NMEA side. The lists are guarded by s_sourcesLock; no call out of
// this module is made while it is held.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "common/datadict.h"
#include "kernel/l_log.h"
#include "network/t_ethernet.h"
#include "nmea/nmea2k_source.h"
#include "nmea/t_ethbcast.h"
#include "nmea/u_nmea_adaptor.h"
#include "system/h_database.h"

namespace {

struct NET_SOURCE {
  NETSOURCE_ITEM item;
  std::string text;  // the whole text given (an NMEA 2000 description)
  U32 u32Serial;
  U8 u8Slot;
};

std::mutex s_sourcesLock;
std::vector<NET_SOURCE> s_lists[NUM_NETSOURCE_LISTS];
BOOLEAN s_bSideImagingChosen = FALSE;
int s_nLastNmea2kStatus = -1;

// Line n (0 first) of a source text.
std::string sLine(const std::string& text, int n) {
  size_t start = 0;
  for (int i = 0; i < n; ++i) {
    const size_t nl = text.find('\n', start);
    if (nl == std::string::npos) return std::string();
    start = nl + 1;
  }
  const size_t end = text.find('\n', start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

constexpr U32 NMEA2K_BUS_MODEL = 255;
constexpr size_t MAX_NET_SOURCES = 64;
constexpr U32 ID_MASK = 0xFFFFFF;

// The first-start bit of a kind in "SSFB" (0 for a kind without one).
U32 u32FirstStartBit(U32 eType) {
  if (eType < NUM_SONAR_SOURCES) return 1u << eType;
  return eType == GPS_SOURCE ? 16u : 0u;
}

bool bValidList(int nList) { return nList >= 0 && nList < NUM_NETSOURCE_LISTS; }

}  // namespace

int T_ETHERNET_nListOfKind(U32 eType) {
  switch (eType) {
    case SONAR_SOURCE_2D: return 0;
    case SONAR_SOURCE_PB:
    case SONAR_SOURCE_FK: return 1;
    case SONAR_SOURCE_360: return 3;
    case TEMP_SOURCE: return 4;
    case GPS_SOURCE: return 8;
    default: return -1;
  }
}

U32 T_ETHERNET_u32TabKind(int nTab) {
  static const U32 kinds[NUM_NETSOURCE_LISTS] = {SONAR_SOURCE_2D, SONAR_SOURCE_PB, SONAR_SOURCE_FK, SONAR_SOURCE_360,
                                                 TEMP_SOURCE,     TEMP_SOURCE,     TEMP_SOURCE,     TEMP_SOURCE,
                                                 GPS_SOURCE};
  if (!bValidList(nTab)) return INVALID_SOURCE;
  if (nTab == 1) {
    std::lock_guard<std::mutex> hold(s_sourcesLock);
    return s_bSideImagingChosen ? SONAR_SOURCE_FK : SONAR_SOURCE_PB;
  }
  return kinds[nTab];
}

void T_ETHERNET_vAddNetSource(const char* pSourceText, U32 u32Model, U32 u32DataId, U8 u8Slot, U32 u32UniqueId,
                              U32 u32SourceKind, BOOLEAN bSaved) {
  if (pSourceText == nullptr) return;
  const int nList = u32Model == NMEA2K_BUS_MODEL ? 8 : T_ETHERNET_nListOfKind(u32SourceKind);
  if (nList < 0) return;
  const std::string text(pSourceText, strnlen(pSourceText, NMEA2K_GPS_NAME_SIZE - 1));
  NET_SOURCE e{};
  e.text = text;
  e.u8Slot = u8Slot;
  e.item.eModel = u32Model;
  e.item.eCol3Val = u32DataId;
  e.item.eCol4Val = u8Slot;
  e.item.id = u32UniqueId;
  e.item.eType = u32SourceKind;
  snprintf(e.item.sourceName, sizeof e.item.sourceName, "%s", sLine(text, u32Model == NMEA2K_BUS_MODEL ? 2 : 0).c_str());
  if (u32Model == NMEA2K_BUS_MODEL) {
    e.u32Serial = static_cast<U32>(std::strtoul(sLine(text, 2).c_str(), nullptr, 10));
    e.item.bSelected = NMEA2kSource_bIsSelectedNMEA2kGPS(DI_POSITION_1, text.c_str()) != FALSE;
  } else {
    // A remembered source not announced yet waits greyed.
    e.item.bGrayed = bSaved;
  }
  bool bInserted = false;
  {
    std::lock_guard<std::mutex> hold(s_sourcesLock);
    std::vector<NET_SOURCE>& list = s_lists[nList];
    if (u32Model != NMEA2K_BUS_MODEL) {
      for (NET_SOURCE& old : list) {
        if ((old.item.id & ID_MASK) != (u32UniqueId & ID_MASK) || old.item.eType != u32SourceKind ||
            old.item.eCol3Val != e.item.eCol3Val)
          continue;
        // Listed already: refreshed in place, keeping its choice.
        const BOOLEAN bSelected = old.item.bSelected;
        const BOOLEAN bGrayed = old.item.bGrayed && bSaved;
        old = e;
        old.item.bSelected = bSelected;
        old.item.bGrayed = bGrayed;
        return;
      }
    }
    if (list.size() >= MAX_NET_SOURCES) return;
    auto at = list.begin();
    if (u32Model != NMEA2K_BUS_MODEL) {
      while (at != list.end() && memcmp(at->item.sourceName, e.item.sourceName, sizeof e.item.sourceName) <= 0) ++at;
    } else {
      at = list.end();
    }
    list.insert(at, e);
    bInserted = true;
  }
  if (u32Model == NMEA2K_BUS_MODEL) {
    T_ETHBCAST_vAddGPSinfo(text.c_str(), e.u32Serial, u8Slot);
    return;
  }
  // The first source of a kind after a first start is taken once it settles.
  const U32 bit = u32FirstStartBit(u32SourceKind);
  U32 ssfb = 0;
  BOOLEAN bValid = FALSE;
  if (bInserted && bit && !e.item.bGrayed && H_DATABASE_bFetchU32(FCID("SSFB"), &ssfb, &bValid, nullptr) && bValid &&
      (ssfb & bit)) {
    H_DATABASE_bUpdateValueU32(FCID("SSFB"), ssfb & ~bit, P_NORMAL);
    T_ETHERNET_vHandleNetworkSource(&e.item);
  }
}

BOOLEAN T_ETHERNET_bGetNetSource(int nList, int n, NETSOURCE_ITEM* pItem) {
  std::lock_guard<std::mutex> hold(s_sourcesLock);
  if (!bValidList(nList) || n < 0 || static_cast<size_t>(n) >= s_lists[nList].size()) return FALSE;
  if (pItem) *pItem = s_lists[nList][static_cast<size_t>(n)].item;
  return TRUE;
}

int T_ETHERNET_nFindNetSource(int nList, U32 u32Id) {
  std::lock_guard<std::mutex> hold(s_sourcesLock);
  if (!bValidList(nList)) return -1;
  for (size_t i = 0; i < s_lists[nList].size(); i++)
    if ((s_lists[nList][i].item.id & ID_MASK) == (u32Id & ID_MASK)) return static_cast<int>(i);
  return -1;
}

BOOLEAN T_ETHERNET_bSelectNetSource(int nTab, int n, BOOLEAN bSave) {
  const int nList = nTab == 2 ? 1 : nTab;
  U32 id = 0;
  {
    std::lock_guard<std::mutex> hold(s_sourcesLock);
    if (!bValidList(nList) || n < 0 || static_cast<size_t>(n) >= s_lists[nList].size()) return FALSE;
    for (NET_SOURCE& e : s_lists[nList]) e.item.bSelected = FALSE;
    NET_SOURCE& chosen = s_lists[nList][static_cast<size_t>(n)];
    chosen.item.bSelected = TRUE;
    id = chosen.item.id;
    if (nList == 1) s_bSideImagingChosen = chosen.item.eType == SONAR_SOURCE_FK;
  }
  log_me("T_ETHERNET_bSelectNetSource: tab %d source %06X%s", nTab, id & ID_MASK, bSave ? " saved" : "");
  return TRUE;
}

void T_ETHERNET_vHandleNMEA2kNetSourceStatus(BOOLEAN bConnected, U8 u8Slot) {
  std::vector<NET_SOURCE> selected;
  {
    std::lock_guard<std::mutex> hold(s_sourcesLock);
    const int status = bConnected ? 1 : 0;
    if (status == s_nLastNmea2kStatus) return;
    s_nLastNmea2kStatus = status;
    for (NET_SOURCE& e : s_lists[8]) {
      if (e.item.eModel != NMEA2K_BUS_MODEL || (u8Slot != 255 && e.u8Slot != u8Slot)) continue;
      e.item.bGrayed = !bConnected;
      if (e.item.bSelected) selected.push_back(e);
    }
  }
  for (const NET_SOURCE& e : selected) {
    if (bConnected)
      U_NMEA_Adaptor_vUnregisterToNMEA2kView(e.u8Slot);
    else
      U_NMEA_Adaptor_vRegisterToNMEA2kView(e.u8Slot, e.item.eType);
  }
}

void T_ETHERNET_vClearNetSources(void) {
  std::lock_guard<std::mutex> hold(s_sourcesLock);
  for (auto& list : s_lists) list.clear();
  s_bSideImagingChosen = FALSE;
  s_nLastNmea2kStatus = -1;
}
