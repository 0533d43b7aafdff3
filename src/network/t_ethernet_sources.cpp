// The network source list of the Ethernet task, least form until the network
// sources are built: a list and the NMEA 2000 call-backs. Kept apart from the
// task so that what links only the address test does not need the NMEA side.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "common/datadict.h"
#include "network/t_ethernet.h"
#include "nmea/nmea2k_source.h"
#include "nmea/t_ethbcast.h"
#include "nmea/u_nmea_adaptor.h"

// ---- Network sources (least form) ------------------------------------------------

namespace {

struct NET_SOURCE {
  std::string text;
  U32 u32Model;
  U32 u32Serial;
  U8 u8Slot;
  U32 u32Kind;
  bool bSelected;
  bool bGreyed;
};

std::mutex s_sourcesLock;
std::vector<NET_SOURCE> s_sources;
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

}  // namespace

void T_ETHERNET_vAddNetSource(const char* pSourceText, U32 u32Model, U32 u32DataId, U8 u8Slot, U32 u32UniqueId,
                              U32 u32SourceKind, BOOLEAN bSaved) {
  (void)u32DataId;
  (void)u32UniqueId;
  (void)bSaved;
  if (pSourceText == nullptr) return;
  const std::string text(pSourceText, strnlen(pSourceText, 63));
  NET_SOURCE e{text, u32Model, 0, u8Slot, u32SourceKind, false, false};
  if (u32Model == NMEA2K_BUS_MODEL) {
    e.u32Serial = static_cast<U32>(std::strtoul(sLine(text, 2).c_str(), nullptr, 10));
    e.bSelected = NMEA2kSource_bIsSelectedNMEA2kGPS(DI_POSITION_1, text.c_str()) != FALSE;
  }
  {
    std::lock_guard<std::mutex> hold(s_sourcesLock);
    if (s_sources.size() >= MAX_NET_SOURCES) return;
    s_sources.push_back(e);
  }
  if (u32Model == NMEA2K_BUS_MODEL) T_ETHBCAST_vAddGPSinfo(text.c_str(), e.u32Serial, u8Slot);
}

void T_ETHERNET_vHandleNMEA2kNetSourceStatus(BOOLEAN bConnected, U8 u8Slot) {
  std::vector<NET_SOURCE> selected;
  {
    std::lock_guard<std::mutex> hold(s_sourcesLock);
    const int status = bConnected ? 1 : 0;
    if (status == s_nLastNmea2kStatus) return;
    s_nLastNmea2kStatus = status;
    for (NET_SOURCE& e : s_sources) {
      if (e.u32Model != NMEA2K_BUS_MODEL || (u8Slot != 255 && e.u8Slot != u8Slot)) continue;
      e.bGreyed = !bConnected;
      if (e.bSelected) selected.push_back(e);
    }
  }
  for (const NET_SOURCE& e : selected) {
    if (bConnected)
      U_NMEA_Adaptor_vUnregisterToNMEA2kView(e.u8Slot);
    else
      U_NMEA_Adaptor_vRegisterToNMEA2kView(e.u8Slot, e.u32Kind);
  }
}

void T_ETHERNET_vClearNetSources(void) {
  std::lock_guard<std::mutex> hold(s_sourcesLock);
  s_sources.clear();
  s_nLastNmea2kStatus = -1;
}
