// The NMEA 2000 source lists.
//
// Invariants: each list of the kinds 0 to 11 starts with the placeholder
// "BRW\nNone" (no selection, time stamps -1); devices are appended and never
// removed one by one, so a device keeps its position, which is part of the
// keys of its stored values, while it is in use. A list holds at most
// NMEA2K_MAX_SOURCES entries, so a position fits the key's low byte. Resource
// 95 guards the lists; the data store takes its own resource 94; no call
// holds both, and nothing outside this file is called under resource 95.
// The source texts come from the network: they are bounded to 63 characters
// before anything else reads them.
#include "nmea/nmea2k_source.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "network/t_ethernet.h"
#include "nmea/datamgr.h"
#include "nmea/gui.h"
#include "nmea/t_ethbcast.h"
#include "system/h_database.h"
#include "platform/h_tick.h"
#include "ui/t_alarm.h"

namespace {

// Silence longer than this, from the data and from the heartbeat separately, ends source validity
// and the gateway connection in NMEA2kSource_bDataRefresh.
constexpr U32 SOURCE_VALID_MS = 5000;
// NMEA2kSource_bIsSourceLost works with two limits: a stamp at most 10 s old marks a device as
// seen, and more than 60 s makes it a candidate for lost. Between the two the seen flag keeps its
// state, so a device that sends irregularly does not flip back and forth.
constexpr U32 SOURCE_LOST_MS = 60000;
constexpr U32 SOURCE_ALIVE_MS = 10000;
constexpr U32 NO_STAMP = 0xFFFFFFFFu;

// One device of a list. u8SelectedSourceInstance is a bit mask: bit 0 selects the device for
// instance 1, bit 1 for instance 2, and both may be set. u32TimeStamp[n] belongs to bit n; 0 means
// not stamped yet, NO_STAMP marks the placeholder, and the lost check skips both.
struct NMEA2kSourceInfo {
  char info[NMEA2K_SOURCE_TEXT];
  U8 u8SelectedSourceInstance;
  U32 u32TimeStamp[2];
};

struct NMEA2kSourceInstance {
  // The list position is the index handed to callers and used in the data store keys, so entries
  // must not be reordered.
  std::vector<NMEA2kSourceInfo> m_list;
  // Counts the placeholder as well, so one real device gives 2.
  U32 m_u32SourceCount;
  // 2 for engines and tanks, where the second device found is selected for instance 2 by itself; 0
  // for the other kinds.
  U8 m_u8RequestedSources;
};

std::array<NMEA2kSourceInstance, e_NMEA2kSourceMAX> s_NMEADataSources;
std::atomic<bool> m_bInited{false};
std::atomic<bool> m_bNMEA2kSourceValid{false};
std::atomic<bool> m_bNMEA2kGatewayConnected{false};
std::atomic<U32> m_bNMEA2kDataUpdatedTick{0};
std::atomic<U32> m_bNMEA2kHeartBeatUpdatedTick{0};
char NMEA2kSelectedGPSSource[NMEA2K_SOURCE_TEXT];  // under resource 95
// Seen-recently flag per kind; 13 and 14 for the second engine and tank.
std::array<std::atomic<bool>, 15> bIsSourceLostFirstTime{};

U32 u32FreeRunning(void) { return H_TICK_u32ReadFreeRunningTimerInMilliSeconds(); }
// Replaceable through NMEA2kSource_vSetClock, so the time limits can be run against a supplied
// clock.
std::atomic<U32 (*)(void)> s_pfnNow{u32FreeRunning};

constexpr U32 EngineID[] = {42,  71,  75,  83,  87,  91,  95,  111, 60,  67,  68,  178, 179, 180, 181, 182, 183, 184,
                            185, 186, 187, 188, 189, 190, 191, 192, 193, 194, 195, 196, 197, 198, 199, 200, 201};
static_assert(sizeof EngineID / sizeof EngineID[0] == 35);
constexpr U32 TankID[] = {47, 46, 51, 79};
constexpr U32 SpeedID[] = {1};
constexpr U32 DepthID[] = {8, 12};
constexpr U32 AttitudeID[] = {132, 133};
constexpr U32 HeadingID[] = {125, 126, 131};
constexpr U32 TempAirID[] = {155, 159};
constexpr U32 TempWaterID[] = {154};
constexpr U32 HumidityID[] = {160};
constexpr U32 PressureID[] = {158};
constexpr U32 WindID[] = {161, 162, 163, 164, 167};
constexpr U32 EngineID1[] = {43, 72, 76, 84, 88, 92, 96, 112, 61, 68};
constexpr U32 TankID1[] = {48, 46, 51, 80};
// Ids that stand for the second instance of a value. NMEA2kSource_bGetCurSelectedSource subtracts
// 1 to reach the first-instance id, for example 43 to 42 or 48 to 47, so an id may be added here
// only if its partner is directly below it.
constexpr U32 ForInstance2[] = {72, 76, 43, 68, 72, 76, 84, 88, 92, 96, 100,
                                104, 108, 112, 116, 120, 48, 53, 57, 61, 80, 179};

bool bIn(U32 id, const U32* p, size_t n) { return std::find(p, p + n, id) != p + n; }
template <size_t N>
bool bIn(U32 id, const U32 (&a)[N]) {
  return bIn(id, a, N);
}

bool bIsGpsId(U32 id) {
  switch (id) {
    case DI_SPEED_OVER_GROUND_GPS_SPEED: case DI_COURSE_OVER_GROUND_TRUE: case DI_COURSE_OVER_GROUND_MAGNETIC:
    case DI_POSITION_1: case DI_POSITION_2: case DI_ALTITUDE: case DI_GPS_FIX_TYPE:
    case DI_HORIZONTAL_DILUTION_OF_PRECISION: case DI_CURRENT_LOCAL_TIME: case DI_CURRENT_LOCAL_DATE:
    case DI_UTC_TIME:
      return true;
    default:
      return id >= DI_GNSS_NUMBER_OF_SVS && id <= DI_WASS_SNR_32;
  }
}

// Copies at most 63 characters of a text that may lack its terminator.
void vCopyText(char* pDest, const char* pSource) {
  // Stopping at 63 leaves room for at least one zero, and the memset clears the whole rest: a text
  // of 10 characters is followed by 54 zeros. Entries can therefore be copied as whole fixed-size
  // blocks without carrying stale bytes.
  const size_t n = strnlen(pSource, NMEA2K_SOURCE_TEXT - 1);
  std::memcpy(pDest, pSource, n);
  std::memset(pDest + n, 0, NMEA2K_SOURCE_TEXT - n);
}

bool bSameText(const char* a, const char* b) { return std::strncmp(a, b, NMEA2K_SOURCE_TEXT) == 0; }

bool bIsInstance2(U32 id) { return bIn(id, ForInstance2); }

// Reads before writing, so that the database is written only when SNID cannot be fetched or is 0,
// not for every incoming message.
void vWriteSnidPresent(void) {
  U32 u32Snid = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("SNID"), &u32Snid, &bValid, nullptr) || u32Snid == 0)
    H_DATABASE_bUpdateValueU32(FCID("SNID"), 1, P_NORMAL);
}

NMEA2kSourceInfo xPlaceholder(void) {
  NMEA2kSourceInfo p{};
  vCopyText(p.info, "BRW\nNone");
  p.u32TimeStamp[0] = p.u32TimeStamp[1] = NO_STAMP;
  return p;
}

}  // namespace

void NMEA2kSource_vSetClock(U32 (*pfnNow)(void)) { s_pfnNow = pfnNow ? pfnNow : u32FreeRunning; }
U32 NMEA2kSource_u32Now(void) { return s_pfnNow.load()(); }

// Maps a data id to the list its devices belong to, or to e_NMEA2kSourceMAX when it has none;
// callers must test for that before indexing. Ids found only in the second-instance tables, such
// as 43, also give e_NMEA2kSourceMAX.
U32 NMEA2kSource_u32GetSourceType(U32 id) {
  if (bIsGpsId(id)) return e_NMEA2kSourceGPS;
  if (bIn(id, EngineID)) return e_NMEA2kSourceEngine;
  if (bIn(id, TankID)) return e_NMEA2kSourceTank;
  if (bIn(id, SpeedID)) return e_NMEA2kSourceSpeed;
  if (bIn(id, DepthID)) return e_NMEA2kSourceDepth;
  if (bIn(id, AttitudeID)) return e_NMEA2kSourceAttitude;
  if (bIn(id, HeadingID)) return e_NMEA2kSourceHeading;
  if (bIn(id, TempAirID)) return e_NMEA2kSourceTempAir;
  if (bIn(id, TempWaterID)) return e_NMEA2kSourceTempWater;
  if (bIn(id, HumidityID)) return e_NMEA2kSourceHumidity;
  if (bIn(id, PressureID)) return e_NMEA2kSourcePressure;
  if (id >= DI_APPARENT_WIND_SPEED && id <= DI_VELOCITY_MADE_GOOD_WIND) return e_NMEA2kSourceWind;
  return e_NMEA2kSourceMAX;
}

// Builds the text a device is recognised by; pKey must hold NMEA2K_SOURCE_TEXT bytes. GPS, engine
// and tank keep the full text. For other kinds the part from the second comma up to the line break
// is cut out: "A,B,C\nD" becomes "A,B\nD". Devices that differ only in that part share one entry.
void NMEA2kSource_vKeyText(U32 u32Kind, const char* pSource, char* pKey) {
  vCopyText(pKey, pSource);
  if (u32Kind == e_NMEA2kSourceGPS || u32Kind == e_NMEA2kSourceEngine || u32Kind == e_NMEA2kSourceTank) return;
  char* pFirst = std::strchr(pKey, ',');
  char* pSecond = pFirst ? std::strchr(pFirst + 1, ',') : nullptr;
  if (pSecond == nullptr) return;
  char* pEnd = std::strchr(pSecond, '\n');
  if (pEnd == nullptr) pEnd = pSecond + std::strlen(pSecond);
  // The ranges overlap, hence memmove; the extra byte brings the terminator along. With no line
  // break after the second comma, pEnd is the end of the text and the key simply stops at that
  // comma.
  std::memmove(pSecond, pEnd, std::strlen(pEnd) + 1);
  const size_t n = std::strlen(pKey);
  // The shift leaves old characters behind the new terminator; they are cleared to keep the zero
  // padding of vCopyText.
  std::memset(pKey + n, 0, NMEA2K_SOURCE_TEXT - n);
}

BOOLEAN NMEA2kSource_bInit(void) {
  {
    L_MUTEX_Hold hold(RES_NMEASRC_MGR);
    for (U32 k = 0; k < e_NMEA2kSourceMAX; ++k) {
      NMEA2kSourceInstance& s = s_NMEADataSources[k];
      s.m_list.clear();
      s.m_u32SourceCount = 0;
      s.m_u8RequestedSources = (k == e_NMEA2kSourceEngine || k == e_NMEA2kSourceTank) ? 2 : 0;
      if (k <= e_NMEA2kSourceGPS) {
        s.m_list.push_back(xPlaceholder());
        s.m_u32SourceCount = 1;
      }
    }
    std::memset(NMEA2kSelectedGPSSource, 0, sizeof NMEA2kSelectedGPSSource);
  }
  for (auto& b : bIsSourceLostFirstTime) b = false;
  // Set once the lists have their placeholders, because NMEA2kSource_bSaveSource takes this flag
  // as leave to append. The result returned is the data store's alone.
  m_bInited = true;
  return DataMgr_bInit();
}

// Takes the placeholders away too; only NMEA2kSource_bInit puts them back.
void NMEA2kSource_vRemoveAllSouceList(void) {
  L_MUTEX_Hold hold(RES_NMEASRC_MGR);
  for (NMEA2kSourceInstance& s : s_NMEADataSources) s.m_list.clear();
}

// Registers the sender of a value and reports its list position and selection bits, which
// NMEA2kSource_bUpdateData takes next. TRUE means a new device was added. A known device gives
// FALSE with both outputs filled in, so FALSE alone does not mean failure. Either output pointer
// may be null.
BOOLEAN NMEA2kSource_bSaveSource(U32 u32DataId, const char* pSourceInfo, U32* pu32Index, U8* pu8Selected) {
  U32 u32Index = 0xFFFFFFFFu;
  U8 u8Selected = 0;
  // Captures by reference, so each return reports the index and bits as they stand at that moment.
  const auto out = [&](BOOLEAN b) {
    if (pu32Index) *pu32Index = u32Index;
    if (pu8Selected) *pu8Selected = u8Selected;
    return b;
  };
  if (!m_bInited) {
    std::printf("Fatal error not init \n");
    return out(FALSE);
  }
  if (pSourceInfo == nullptr) {
    std::printf("Fatal error pSourceInfo is NULL \n");
    return out(FALSE);
  }
  // The exchange lets just the first message after an invalid period write SNID unconditionally;
  // later messages go through the read-first check below. Both run before the kind is looked up,
  // so ids without a list count as a sign of life too.
  if (!m_bNMEA2kSourceValid.exchange(true)) H_DATABASE_bUpdateValueU32(FCID("SNID"), 1, P_NORMAL);
  vWriteSnidPresent();
  const U32 u32Kind = NMEA2kSource_u32GetSourceType(u32DataId);
  if (u32Kind >= e_NMEA2kSourceMAX) return out(FALSE);
  char key[NMEA2K_SOURCE_TEXT];
  NMEA2kSource_vKeyText(u32Kind, pSourceInfo, key);
  const U32 now = NMEA2kSource_u32Now();
  bool bChoose = false;
  {
    L_MUTEX_Hold hold(RES_NMEASRC_MGR);
    NMEA2kSourceInstance& s = s_NMEADataSources[u32Kind];
    for (size_t p = 0; p < s.m_list.size(); ++p) {
      NMEA2kSourceInfo& e = s.m_list[p];
      if (!bSameText(e.info, key)) continue;
      u32Index = static_cast<U32>(p);
      u8Selected = e.u8SelectedSourceInstance;
      // Only the stamps of instances this device is selected for move on; with bits 3 both do,
      // with bits 0 neither.
      for (int n = 0; n < 2; ++n)
        if (u8Selected & (1u << n)) e.u32TimeStamp[n] = now;
      return out(FALSE);
    }
    if (s.m_list.size() >= NMEA2K_MAX_SOURCES) {
      log_me("NMEA 2000: source list of kind %u full, device not added", static_cast<unsigned>(u32Kind));
      return out(FALSE);
    }
    NMEA2kSourceInfo e{};
    std::memcpy(e.info, key, sizeof e.info);
    e.u32TimeStamp[0] = e.u32TimeStamp[1] = 0;
    // The count before the append equals the new entry's position, as long as count and list size
    // stay in step.
    u32Index = s.m_u32SourceCount;
    const U32 u32Count = s.m_u32SourceCount + 1;
    // The first devices found are selected automatically. For engines the placeholder is at 0, the
    // first device at 1 gets bit value 1, the second at 2 gets bit value 2, and a third at 3 stays
    // unselected. Other kinds select just the first.
    if (u32Count == 2) {
      e.u8SelectedSourceInstance = 1;
      e.u32TimeStamp[0] = now;
    } else if (s.m_u8RequestedSources == 2 && u32Count == 3) {
      e.u8SelectedSourceInstance = 2;
      e.u32TimeStamp[1] = now;
    }
    try {
      s.m_list.push_back(e);
    } catch (const std::bad_alloc&) {
      return out(FALSE);
    }
    // Raised only after the append has succeeded, so running out of memory leaves count and list
    // matching.
    s.m_u32SourceCount = u32Count;
    u8Selected = e.u8SelectedSourceInstance;
    if (u32Kind == e_NMEA2kSourceGPS) {
      // The first GPS device added becomes the remembered one; later ones do not replace it.
      if (NMEA2kSelectedGPSSource[0] == '\0') std::memcpy(NMEA2kSelectedGPSSource, key, sizeof key);
      bChoose = true;
    }
  }
  // Done after the block has released resource 95, since these calls leave this module. A CSIM
  // flag that cannot be fetched counts as off.
  if (bChoose) {
    BOOLEAN bSim = FALSE;
    if (!H_DATABASE_bFetchBoolean(FCID("CSIM"), &bSim, nullptr, nullptr) || !bSim) {
      T_ETHERNET_vAddNetSource(key, 255, u32DataId, static_cast<U8>(u32Index), u32Index, 5, TRUE);
      T_ETHBCAST_vSwtichGPS();
    }
  }
  return out(TRUE);
}

BOOLEAN NMEA2kSource_bUpdateData(U32 u32Index, U8 u8Selected, U32 u32DataId, DATA_TYPE eType, U32 u32Raw) {
  // A device selected for no instance has nothing to store. The index test also turns away the
  // 0xFFFFFFFF that NMEA2kSource_bSaveSource reports when it found no position.
  if ((u8Selected & 3) == 0 || u32Index >= NMEA2K_MAX_SOURCES || u32DataId == DI_NULL || u32DataId >= DI_MAX)
    return FALSE;
  BOOLEAN bAll = TRUE;
  // Stores the value once per selected instance, each under its own key: bits 3 write for n = 1
  // and n = 2.
  for (U32 n = 1; n <= 2; ++n) {
    if ((u8Selected & (1u << (n - 1))) == 0) continue;
    // Rebuilt from the raw value in each pass; reusing it would add the offset twice for a device
    // selected for both instances.
    DB_DATA_TYPE v{};
    v.RawData = u32Raw;
    if (GUI_bDataAdjustOffset(u32DataId)) v.fVal += GUI_pGetDataOffsetArray()[u32DataId];
    if (u32DataId == DI_HEADING_TRUE || u32DataId == DI_HEADING_MAGNETIC) {
      // fmod, not repeated steps of 360: a gateway may send any float.
      if (std::isfinite(v.fVal)) {
        // Brings the heading into 0 to 359.9: 725 gives 5, -10 gives 350, and 359.95 gives 0. fmod
        // keeps the sign of its input, which is why negatives need the added turn.
        float f = std::fmod(v.fVal, 360.0f);
        if (f < 0.0f) f += 360.0f;
        if (f > 359.9f) f = 0.0f;
        v.fVal = f;
      } else {
        // The same pattern NMEA2kSource_bIsSourceLost reads as no value.
        v.RawData = 0xFFFFFFFFu;
      }
    }
    if (!DataMgr_bSaveData(DataMgr_u32Key(u32DataId, n, u32Index), eType, &v)) bAll = FALSE;
  }
  return bAll;
}

BOOLEAN NMEA2kSource_bCheckNMEA2KGateway(U32 u32DataId, U32 u32Value, const char* pSourceInfo) {
  (void)pSourceInfo;
  // Stored values need an id below DI_MAX, so DI_MAX itself is free to mark a heartbeat. TRUE
  // tells the caller that the message was one.
  if (u32DataId != DI_MAX || u32Value != NMEA2K_HEARTBEAT) return FALSE;
  m_bNMEA2kHeartBeatUpdatedTick = NMEA2kSource_u32Now();
  m_bNMEA2kGatewayConnected = true;
  return TRUE;
}

// Serves two callers: a nonzero tick records that data arrived at that time, and 0 asks for the
// timeout check. The tick must come from the same clock as NMEA2kSource_u32Now.
BOOLEAN NMEA2kSource_bDataRefresh(U32 u32Tick) {
  if (u32Tick != 0) {
    m_bNMEA2kSourceValid = true;
    m_bNMEA2kDataUpdatedTick = u32Tick;
    return TRUE;
  }
  const U32 now = NMEA2kSource_u32Now();
  // Unsigned subtraction survives the timer's wrap: now 1000 and a last tick of 0xFFFFFC18 give
  // 2000 ms, still valid.
  if (now - m_bNMEA2kDataUpdatedTick.load() > SOURCE_VALID_MS) {
    m_bNMEA2kSourceValid = false;
    // Tested only once the data is stale, so flowing data keeps a connected gateway connected even
    // without heartbeats.
    if (now - m_bNMEA2kHeartBeatUpdatedTick.load() > SOURCE_VALID_MS) m_bNMEA2kGatewayConnected = false;
  }
  return TRUE;
}

BOOLEAN NMEA2kSource_bIsSourceValid(void) { return m_bNMEA2kSourceValid ? TRUE : FALSE; }
BOOLEAN NMEA2kSource_bIsNMEA2kGatewayConnected(void) { return m_bNMEA2kGatewayConnected ? TRUE : FALSE; }

U32 NMEA2kSource_u32GetSourceCount(U32 u32Kind) {
  if (u32Kind >= e_NMEA2kSourceMAX) return 0;
  L_MUTEX_Hold hold(RES_NMEASRC_MGR);
  return s_NMEADataSources[u32Kind].m_u32SourceCount;
}

U32 NMEA2kSource_u32GetEngineCount(void) {
  const U32 n = NMEA2kSource_u32GetSourceCount(e_NMEA2kSourceEngine);
  // Leaves out the placeholder, and avoids wrapping below zero before the lists are filled.
  return n > 0 ? n - 1 : 0;
}

U32 NMEA2kSource_u32GetSourceIndex(U32 u32Kind, U8 u8InstanceBit) {
  if (u32Kind >= e_NMEA2kSourceMAX) return 0;
  L_MUTEX_Hold hold(RES_NMEASRC_MGR);
  const auto& l = s_NMEADataSources[u32Kind].m_list;
  for (size_t p = 0; p < l.size(); ++p)
    if (l[p].u8SelectedSourceInstance & u8InstanceBit) return static_cast<U32>(p);
  // With no device selected the result is one past the last position, so callers must compare it
  // with the list size before using it.
  return static_cast<U32>(l.size());
}

// Copies up to u32Max texts, placeholder first, and returns the selected position or 255. The scan
// runs on past u32Max, so a selection beyond the caller's buffer is still reported. pTexts may be
// null when only the position is wanted.
U32 NMEA2kSource_u32GetSourceInfo(U32 u32Kind, U8 u8InstanceBit, char (*pTexts)[NMEA2K_SOURCE_TEXT], U32 u32Max) {
  if (u32Kind >= e_NMEA2kSourceMAX) return 255;
  U32 u32Selected = 255;
  L_MUTEX_Hold hold(RES_NMEASRC_MGR);
  const auto& l = s_NMEADataSources[u32Kind].m_list;
  for (size_t p = 0; p < l.size(); ++p) {
    if (pTexts != nullptr && p < u32Max) std::memcpy(pTexts[p], l[p].info, NMEA2K_SOURCE_TEXT);
    if (u32Selected == 255 && (l[p].u8SelectedSourceInstance & u8InstanceBit)) u32Selected = static_cast<U32>(p);
  }
  return u32Selected;
}

BOOLEAN NMEA2kSource_bSetSelectedSource(U32 u32Kind, U8 u8InstanceBit, U32 u32Position) {
  if (u32Kind > e_NMEA2kSourceSatellite) return FALSE;
  L_MUTEX_Hold hold(RES_NMEASRC_MGR);
  auto& l = s_NMEADataSources[u32Kind].m_list;
  // Both bounds are needed: NMEA2kSource_vRemoveAllSouceList empties the list but leaves the
  // count.
  if (u32Position >= s_NMEADataSources[u32Kind].m_u32SourceCount || u32Position >= l.size()) return FALSE;
  // Taking the bit from every entry first keeps one device per instance. The other bit survives:
  // bits 3 with u8InstanceBit 2 become 1. Position 0 is accepted and means no device.
  for (auto& e : l) e.u8SelectedSourceInstance &= static_cast<U8>(~u8InstanceBit);
  l[u32Position].u8SelectedSourceInstance |= u8InstanceBit;
  return TRUE;
}

BOOLEAN NMEA2kSource_bGetCurSelectedSource(U32 u32DataId, U32* pu32Position) {
  if (pu32Position == nullptr) return FALSE;
  U32 id = u32DataId;
  U8 bit = 1;
  // Id 43 becomes 42 with bit value 2, so the engine list is searched for the device selected for
  // instance 2.
  if (bIsInstance2(id)) {
    id -= 1;
    bit = 2;
  }
  const U32 u32Kind = NMEA2kSource_u32GetSourceType(id);
  if (u32Kind >= e_NMEA2kSourceMAX) return FALSE;
  L_MUTEX_Hold hold(RES_NMEASRC_MGR);
  const NMEA2kSourceInstance& s = s_NMEADataSources[u32Kind];
  // A list holding just the placeholder has no device to report; GPS is exempt, so its position 0
  // can be returned.
  if (s.m_list.empty() || (u32Kind != e_NMEA2kSourceGPS && s.m_list.size() <= 1)) return FALSE;
  for (size_t p = 0; p < s.m_list.size(); ++p) {
    if (s.m_list[p].u8SelectedSourceInstance & bit) {
      if (p >= s.m_u32SourceCount) return FALSE;
      *pu32Position = static_cast<U32>(p);
      return TRUE;
    }
  }
  return FALSE;
}

// Meant to be polled. A stamp at most 10 s old sets the seen flag and clears the alarm; a stamp
// over 60 s old reports a loss, provided the flag was set. A device not seen since start is
// therefore not reported as lost.
BOOLEAN NMEA2kSource_bIsSourceLost(U32 u32Kind, U32 u32Instance, U32 u32Now) {
  if (u32Kind >= e_NMEA2kSourceMAX || u32Instance == 0 || u32Instance > 2) return FALSE;
  U32 t = NO_STAMP;
  {
    L_MUTEX_Hold hold(RES_NMEASRC_MGR);
    // The device selected for this instance: the first device with any
    // selection would be instance 1's, whose instance-2 stamp is never set,
    // and a lost second engine or tank would never be noticed.
    for (const auto& e : s_NMEADataSources[u32Kind].m_list) {
      if (e.u8SelectedSourceInstance & (1u << (u32Instance - 1))) {
        t = e.u32TimeStamp[u32Instance - 1];
        break;
      }
    }
  }
  // Another thread may stamp the device after the caller read u32Now. With t = 1001 and now = 1000
  // the subtraction below would wrap to 4294967295 and look like a loss.
  if (t == NO_STAMP || t == 0 || !(t < u32Now)) return FALSE;
  const bool bSecond = u32Instance == 2;
  size_t flag = u32Kind;
  if (bSecond) flag = u32Kind == e_NMEA2kSourceEngine ? 13 : 14;
  const U32 d = u32Now - t;
  if (d <= SOURCE_LOST_MS) {
    if (bIsSourceLostFirstTime[flag]) return FALSE;
    if (d <= SOURCE_ALIVE_MS) {
      // Relies on the alarm numbers running in the same order as the source kinds, starting at the
      // engine; the second engine and tank have alarms of their own.
      ALARM_PRIORITY eAlarm = static_cast<ALARM_PRIORITY>(DATASOURCE_ALARM_ENGINE + u32Kind);
      if (bSecond) eAlarm = u32Kind == e_NMEA2kSourceEngine ? DATASOURCE_ALARM_ENGINE2 : DATASOURCE_ALARM_TANK2;
      if (bSecond || u32Kind <= e_NMEA2kSourceWind) T_ALARM_bPostClearAlarm(eAlarm, 2);
      bIsSourceLostFirstTime[flag] = true;
    }
    return FALSE;
  }
  if (!bIsSourceLostFirstTime[flag]) return FALSE;
  // The first id of each kind's table stands for the whole kind when the data store is asked
  // below.
  U32 u32FirstId = 0;
  switch (u32Kind) {
    case e_NMEA2kSourceEngine: u32FirstId = bSecond ? EngineID1[0] : EngineID[0]; break;
    case e_NMEA2kSourceTank: u32FirstId = bSecond ? TankID1[0] : TankID[0]; break;
    case e_NMEA2kSourceSpeed: u32FirstId = SpeedID[0]; break;
    case e_NMEA2kSourceDepth: u32FirstId = DepthID[0]; break;
    case e_NMEA2kSourceAttitude: u32FirstId = AttitudeID[0]; break;
    case e_NMEA2kSourceHeading: u32FirstId = HeadingID[0]; break;
    case e_NMEA2kSourceTempAir: u32FirstId = TempAirID[0]; break;
    case e_NMEA2kSourceTempWater: u32FirstId = TempWaterID[0]; break;
    case e_NMEA2kSourceHumidity: u32FirstId = HumidityID[0]; break;
    case e_NMEA2kSourcePressure: u32FirstId = PressureID[0]; break;
    case e_NMEA2kSourceWind: u32FirstId = WindID[0]; break;
    default: break;
  }
  if (u32FirstId == 0) {
    std::printf("pDataIDArray is NULL !!!\n");
    return TRUE;
  }
  DB_DATA_TYPE v{};
  // A value still present in the store holds the report back; the flag stays set, so the next poll
  // asks again.
  if (DataMgr_bGetData(u32FirstId, &v, nullptr) && v.RawData != 0xFFFFFFFFu) return FALSE;
  // Makes this loss count once; a new report needs a fresh stamp first.
  bIsSourceLostFirstTime[flag] = false;
  return TRUE;
}

void NMEA2kSource_vSelectNMEA2kGPS(const char* pSourceInfo, BOOLEAN bSave) {
  if (pSourceInfo == nullptr) return;
  char text[NMEA2K_SOURCE_TEXT];
  vCopyText(text, pSourceInfo);
  L_MUTEX_Hold hold(RES_NMEASRC_MGR);
  auto& l = s_NMEADataSources[e_NMEA2kSourceGPS].m_list;
  // Comparing the full text works because GPS keys are stored uncut.
  const auto it = std::find_if(l.begin(), l.end(), [&](const NMEA2kSourceInfo& e) { return bSameText(e.info, text); });
  if (it == l.end()) {
    std::printf("Didn't find NMEA2k GPS!\n");
    return;
  }
  for (auto& e : l) e.u8SelectedSourceInstance &= static_cast<U8>(~1u);
  it->u8SelectedSourceInstance |= 1;
  // A newly chosen device gets a fresh 60 s before it can count as lost, while the placeholder
  // keeps NO_STAMP and stays out of that check.
  if (it->u32TimeStamp[0] != NO_STAMP) it->u32TimeStamp[0] = NMEA2kSource_u32Now();
  // Without bSave only the selection bit moves, and NMEA2kSource_bIsSelectedNMEA2kGPS goes on
  // matching the text remembered before.
  if (bSave) std::memcpy(NMEA2kSelectedGPSSource, text, sizeof text);
}

BOOLEAN NMEA2kSource_bIsSelectedNMEA2kGPS(U32 u32DataId, const char* pSourceInfo) {
  if (pSourceInfo == nullptr || NMEA2kSource_u32GetSourceType(u32DataId) != e_NMEA2kSourceGPS) return FALSE;
  char text[NMEA2K_SOURCE_TEXT];
  vCopyText(text, pSourceInfo);
  L_MUTEX_Hold hold(RES_NMEASRC_MGR);
  return NMEA2kSelectedGPSSource[0] != '\0' && bSameText(NMEA2kSelectedGPSSource, text) ? TRUE : FALSE;
}

BOOLEAN NMEA2kSource_bGPSAvailable(void) {
  L_MUTEX_Hold hold(RES_NMEASRC_MGR);
  return NMEA2kSelectedGPSSource[0] != '\0' ? TRUE : FALSE;
}
