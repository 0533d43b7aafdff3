// ETHBCASTTASK: the NMEA 2000 gateway broadcast receiver.
//
// The road through it: the task waits for a known system state; in normal
// run it receives UDP datagrams on the unit's own interface and hands each
// one to T_ETHBCAST_bHandleDatagram, which checks it (length, tags, CRC,
// version, len, data id, in that order), registers its source and stores the
// value (nmea2k_source, datamgr), passes the chosen GPS's values to the NMEA
// task (u_nmea_adaptor) and keeps the table of GPS devices with their loss
// time-out. In the simulation and shop states the values come from the
// table of t_ethbcast_sim.cpp instead, every 100 ms.
//
// Every datagram is outside input: nothing in it is used before the checks
// above have passed, the source text is cut at 63 characters, and only
// senders on the interface's own subnet are heard. The task has no mailbox
// of its own in its design, but the kernel gives it mailbox 65: whatever
// arrives there is released between receives, so that no sender waits.
#include "nmea/t_ethbcast.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "common/datadict.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "network/t_ethernet.h"
#include "nmea/datadict_ids.h"
#include "nmea/nmea2k_source.h"
#include "nmea/t_nmea.h"
#include "nmea/u_nmea_adaptor.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"

namespace {

std::atomic<bool> s_bPosition{false};
// Which halves of the chosen GPS's position have come (bit 0 latitude, bit
// 1 longitude): the position counts only once both have.
std::atomic<U32> s_u32Halves{0};
std::atomic<float> s_fLat{0.0f};
std::atomic<float> s_fLon{0.0f};

struct GPS_INFOMATION {
  char name[NMEA2K_SOURCE_TEXT];
  U32 u32serial;
  U8 u8slot;
  U32 u32LastUpdate;
  BOOLEAN bAvail;
};

// The GPS table is also changed by the network tasks; this lock is never
// held while calling out.
std::recursive_mutex s_gpsLock;
GPS_INFOMATION s_GPSinfo[ETHBCAST_GPS_ENTRIES];
U8 s_u8GPSNum = 0;
U8 s_u8SelectedGPS = ETHBCAST_GPS_ENTRIES;
char s_pSelectedGPSName[NMEA2K_SOURCE_TEXT];

constexpr U32 GPS_LOST_MS = 5000;
constexpr int RECEIVE_WAIT_MS = 500;
constexpr int RECEIVE_BUFFER = 1024;

U32 u32Le32(const U8* p) {
  return static_cast<U32>(p[0]) | (static_cast<U32>(p[1]) << 8) | (static_cast<U32>(p[2]) << 16) |
         (static_cast<U32>(p[3]) << 24);
}
U16 u16Le16(const U8* p) { return static_cast<U16>(p[0] | (p[1] << 8)); }

constexpr U16 u16TableEntry(U32 i) {
  U16 crc = static_cast<U16>(i << 8);
  for (int b = 0; b < 8; ++b) crc = static_cast<U16>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
  return crc;
}
struct CrcTable {
  U16 t[256];
  constexpr CrcTable() : t() {
    for (U32 i = 0; i < 256; ++i) t[i] = u16TableEntry(i);
  }
};
constexpr CrcTable s_crc;
static_assert(s_crc.t[1] == 0x1021);

void vReleaseMail(void) {
  while (RTXCMSG* p = L_MBOX_Receive(M_ETHBCAST)) H_MEMORY_vDumpMail(p);
}

bool bSameName(const char* a, const char* b) { return std::memcmp(a, b, NMEA2K_SOURCE_TEXT) == 0; }

void vWriteSgpp(U32 u32Value) { H_DATABASE_bUpdateValueU32(FCID("SGPP"), u32Value, P_NORMAL); }

// The GPS table's share of a position from a device (DI_POSITION_1 only).
void vTrackGpsDevices(const char* pSource, U32 now) {
  struct Change {
    U8 slot;
    bool bConnected;
  };
  Change changes[2 * ETHBCAST_GPS_ENTRIES];
  int nChanges = 0;
  {
    std::lock_guard<std::recursive_mutex> hold(s_gpsLock);
    for (U8 i = 0; i < s_u8GPSNum; ++i) {
      GPS_INFOMATION& g = s_GPSinfo[i];
      if (!bSameName(g.name, pSource)) continue;
      if (!g.bAvail) changes[nChanges++] = {g.u8slot, true};
      g.u32LastUpdate = now;
      g.bAvail = TRUE;
    }
    for (U8 i = 0; i < s_u8GPSNum; ++i) {
      GPS_INFOMATION& g = s_GPSinfo[i];
      if (g.bAvail && now - g.u32LastUpdate > GPS_LOST_MS) {
        g.bAvail = FALSE;
        changes[nChanges++] = {g.u8slot, false};
      }
    }
  }
  for (int i = 0; i < nChanges; ++i) {
    const Change& c = changes[i];
    char name[NMEA2K_SOURCE_TEXT] = "";
    {
      std::lock_guard<std::recursive_mutex> hold(s_gpsLock);
      for (U8 k = 0; k < s_u8GPSNum; ++k)
        if (s_GPSinfo[k].u8slot == c.slot) std::memcpy(name, s_GPSinfo[k].name, sizeof name);
    }
    const auto bUserGps = [&] {
      return NMEA2kSource_bIsSelectedNMEA2kGPS(DI_POSITION_1, name) && U_NMEA_Adaptor_bNMEA2kGPSSelected();
    };
    if (c.bConnected) {
      T_ETHERNET_vHandleNMEA2kNetSourceStatus(TRUE, c.slot);
      if (bUserGps()) vWriteSgpp(ID_NMEA2K_GPS);
    } else {
      // Asked before the report: the report itself takes the GPS out of use.
      const bool bUser = bUserGps();
      T_ETHERNET_vHandleNMEA2kNetSourceStatus(FALSE, c.slot);
      if (bUser) vWriteSgpp(ID_AUTO_SELECT);
    }
    T_ETHBCAST_vSwtichGPS();
  }
}

}  // namespace

U16 T_ETHBCAST_u16Crc(const U8* pData, size_t nBytes) {
  U16 crc = 0;
  for (size_t i = 0; i < nBytes; ++i)
    crc = static_cast<U16>(((crc << 8) | pData[i]) ^ s_crc.t[crc >> 8]);
  return crc;
}

U16 T_ETHBCAST_u16Port(void) {
  const char* text = getenv("PELVAR_NMEA2K_PORT");
  if (text == nullptr || *text == '\0') return ETHBCAST_PORT;
  char* end = nullptr;
  const long v = strtol(text, &end, 10);
  return (*end == '\0' && v > 0 && v < 65536) ? static_cast<U16>(v) : ETHBCAST_PORT;
}

ETHBCAST_RESULT T_ETHBCAST_eCheckDatagram(const U8* p, size_t n) {
  if (p == nullptr || n < 32 || n % 4 != 0) return ETHBCAST_BAD_LENGTH;
  if (u32Le32(p) != ETHBCAST_START_TAG) return ETHBCAST_BAD_START;
  if (u32Le32(p + n - 4) != ETHBCAST_END_TAG) return ETHBCAST_BAD_END;
  if (T_ETHBCAST_u16Crc(p + 6, n - 10) != u16Le16(p + 4)) return ETHBCAST_BAD_CRC;
  if (p[8] != 1) return ETHBCAST_BAD_VERSION;
  // The fields below are read at fixed offsets: the datagram must be exactly
  // the single-item packet, not merely claim its len.
  if (u16Le16(p + 6) != ETHBCAST_ITEM_LEN || n != ETHBCAST_ITEM_SIZE) return ETHBCAST_BAD_LEN;
  if (u32Le32(p + 24) > DI_MAX) return ETHBCAST_BAD_ID;
  return ETHBCAST_OK;
}

BOOLEAN T_ETHBCAST_bHandleDatagram(const U8* p, size_t n) {
  if (T_ETHBCAST_eCheckDatagram(p, n) != ETHBCAST_OK) return FALSE;
  const U32 u32Value = u32Le32(p + 20);
  const U32 u32Id = u32Le32(p + 24);
  char source[NMEA2K_SOURCE_TEXT];
  const size_t len = strnlen(reinterpret_cast<const char*>(p + 28), NMEA2K_SOURCE_TEXT - 1);
  std::memcpy(source, p + 28, len);
  std::memset(source + len, 0, sizeof source - len);
  if (NMEA2kSource_bCheckNMEA2KGateway(u32Id, u32Value, source)) return TRUE;
  // DI_MAX is only the heartbeat: as an index it would be one past every table.
  if (u32Id >= DI_MAX) return FALSE;
  return T_ETHBCAST_bHandleValue(u32Id, static_cast<DATA_TYPE>(p[11]), u32Value, source);
}

BOOLEAN T_ETHBCAST_bHandleValue(U32 u32Id, DATA_TYPE eType, U32 u32Value, const char* pSource) {
  if (u32Id == DI_NULL || u32Id >= DI_MAX || pSource == nullptr) return FALSE;
  char source[NMEA2K_SOURCE_TEXT];
  const size_t len = strnlen(pSource, NMEA2K_SOURCE_TEXT - 1);
  std::memcpy(source, pSource, len);
  std::memset(source + len, 0, sizeof source - len);
  U32 u32Index = 0;
  U8 u8Selected = 0;
  NMEA2kSource_bSaveSource(u32Id, source, &u32Index, &u8Selected);
  // A kind "none" or a full list leaves no selection: nothing is stored.
  if (u8Selected != 0) NMEA2kSource_bUpdateData(u32Index, u8Selected, u32Id, eType, u32Value);
  bool bChosen = false;
  {
    std::lock_guard<std::recursive_mutex> hold(s_gpsLock);
    bChosen = s_pSelectedGPSName[0] != '\0' && bSameName(source, s_pSelectedGPSName);
  }
  if (bChosen) {
    if (u32Id == DI_POSITION_1 || u32Id == DI_POSITION_2) {
      eType = D_POSITION_LAT;
      float f = 0.0f;
      std::memcpy(&f, &u32Value, 4);
      const float fLimit = u32Id == DI_POSITION_1 ? 90.0f : 180.0f;
      if (std::isfinite(f) && std::fabs(f) <= fLimit) {
        (u32Id == DI_POSITION_1 ? s_fLat : s_fLon).store(f);
        if ((s_u32Halves.fetch_or(u32Id == DI_POSITION_1 ? 1u : 2u) | (u32Id == DI_POSITION_1 ? 1u : 2u)) == 3u)
          s_bPosition = true;
      }
    }
    U_NMEA_Adaptor_vDataAdapt(FALSE, u32Id, 0, &u32Value);
  }
  const U32 now = NMEA2kSource_u32Now();
  NMEA2kSource_bDataRefresh(now == 0 ? 1 : now);
  if (u32Id == DI_POSITION_1) vTrackGpsDevices(source, now);
  return TRUE;
}

void T_ETHBCAST_vAddGPSinfo(const char* pName, U32 u32Serial, U8 u8Slot) {
  if (pName == nullptr) return;
  std::lock_guard<std::recursive_mutex> hold(s_gpsLock);
  if (s_u8GPSNum >= ETHBCAST_GPS_ENTRIES) {
    log_me("NMEA 2000: GPS table full, device not added");
    return;
  }
  GPS_INFOMATION& g = s_GPSinfo[s_u8GPSNum++];
  std::memset(g.name, 0, sizeof g.name);
  std::memcpy(g.name, pName, strnlen(pName, NMEA2K_SOURCE_TEXT - 1));
  g.u32serial = u32Serial;
  g.u8slot = u8Slot;
  g.u32LastUpdate = NMEA2kSource_u32Now();
  g.bAvail = TRUE;
}

void T_ETHBCAST_vSwtichGPS(void) {
  char name[NMEA2K_SOURCE_TEXT];
  {
    std::lock_guard<std::recursive_mutex> hold(s_gpsLock);
    if (s_u8GPSNum == 0) return;
    int candidate = -1;
    for (int i = 0; i < s_u8GPSNum; ++i) {
      const GPS_INFOMATION& g = s_GPSinfo[i];
      if (!g.bAvail) continue;
      if (NMEA2kSource_bIsSelectedNMEA2kGPS(DI_POSITION_1, g.name) && U_NMEA_Adaptor_bNMEA2kGPSSelected()) {
        candidate = i;
        break;
      }
      if (candidate < 0 || g.u32serial > s_GPSinfo[candidate].u32serial) candidate = i;
    }
    if (candidate < 0 || candidate == s_u8SelectedGPS) return;
    s_u8SelectedGPS = static_cast<U8>(candidate);
    // Another device: its position starts afresh.
    s_u32Halves = 0;
    s_bPosition = false;
    std::memcpy(s_pSelectedGPSName, s_GPSinfo[candidate].name, sizeof s_pSelectedGPSName);
    std::memcpy(name, s_pSelectedGPSName, sizeof name);
  }
  NMEA2kSource_vSelectNMEA2kGPS(name, FALSE);
}

void T_ETHBCAST_vRestoreDefault(void) {
  std::lock_guard<std::recursive_mutex> hold(s_gpsLock);
  s_u8GPSNum = 0;
  s_u8SelectedGPS = ETHBCAST_GPS_ENTRIES;
  std::memset(s_pSelectedGPSName, 0, sizeof s_pSelectedGPSName);
  std::memset(s_GPSinfo, 0, sizeof s_GPSinfo);
  s_bPosition = false;
  s_u32Halves = 0;
}

BOOLEAN T_ETHBCAST_bGetChosenGPS(char* pName) {
  std::lock_guard<std::recursive_mutex> hold(s_gpsLock);
  if (s_u8SelectedGPS >= ETHBCAST_GPS_ENTRIES) return FALSE;
  if (pName != nullptr) std::memcpy(pName, s_pSelectedGPSName, NMEA2K_SOURCE_TEXT);
  return TRUE;
}

BOOLEAN T_ETHBCAST_bFetctNMEA2kPosition(float* pfLatitude, float* pfLongitude) {
  if (!s_bPosition.load() || pfLatitude == nullptr || pfLongitude == nullptr) return FALSE;
  *pfLatitude = s_fLat.load();
  *pfLongitude = s_fLon.load();
  return TRUE;
}

void T_ETHBCAST_vStoreNMEA2kPosition(BOOLEAN bValid, float fLatitude, float fLongitude) {
  s_fLat.store(fLatitude);
  s_fLon.store(fLongitude);
  s_bPosition.store(bValid != FALSE);
}

// ---- The task ---------------------------------------------------------------------

namespace {

// Waits for a state the task acts on; TRUE for simulation, FALSE for receive.
bool bWaitForState(void) {
  for (;;) {
    S32 s32State = 0;
    BOOLEAN bValid = FALSE;
    if (H_DATABASE_bFetchS32(FCID("CCST"), &s32State, &bValid, nullptr) && bValid) {
      if (s32State == STATE_NORMAL_RUN || s32State == STATE_UPDATING_CODE) return false;
      if (s32State == STATE_SIMULATION || s32State == STATE_POINT_OF_SALE) return true;
    }
    vReleaseMail();
    L_CLOCK_Sleep(RECEIVE_WAIT_MS);
  }
}

// A UDP socket bound to the address (network order) and the gateway port; -1
// with a log line when it cannot be had.
int nBind(U32 u32Address) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    log_me("NMEA 2000: no socket (%s)", strerror(errno));
    return -1;
  }
  const int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(T_ETHBCAST_u16Port());
  a.sin_addr.s_addr = u32Address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    log_me("NMEA 2000: cannot bind port %u (%s)", static_cast<unsigned>(T_ETHBCAST_u16Port()), strerror(errno));
    close(fd);
    return -1;
  }
  return fd;
}

void vReceive(void) {
  for (;;) {
    U32 u32Local = 0, u32Mask = 0;
    if (!T_ETHERNET_bGetSubnet(&u32Local, &u32Mask)) {
      vReleaseMail();
      L_CLOCK_Sleep(RECEIVE_WAIT_MS);
      continue;
    }
    vReleaseMail();
    L_CLOCK_Sleep(RECEIVE_WAIT_MS);
    // The unit's own interface only: its address, and its subnet's
    // broadcast address, where the gateway's broadcasts arrive (a socket
    // bound to a unicast address does not get them). On a PC that is
    // loopback unless PELVAR_NETIF names another, never the machine's real
    // network.
    int fds[2] = {nBind(u32Local), -1};
    const U32 u32Broadcast = u32Local | ~u32Mask;
    if (fds[0] < 0) continue;
    if (u32Broadcast != u32Local) fds[1] = nBind(u32Broadcast);
    log_me("NMEA 2000: receiving gateway broadcasts on port %u", static_cast<unsigned>(T_ETHBCAST_u16Port()));
    U8 buffer[RECEIVE_BUFFER];
    for (bool bOpen = true; bOpen;) {
      vReleaseMail();
      pollfd pfd[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
      const int r = poll(pfd, fds[1] >= 0 ? 2 : 1, RECEIVE_WAIT_MS);
      if (r == 0 || (r < 0 && errno == EINTR)) continue;
      for (int i = 0; i < 2 && bOpen; ++i) {
        if (r > 0 && (fds[i] < 0 || (pfd[i].revents & (POLLIN | POLLERR | POLLHUP)) == 0)) continue;
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        const ssize_t n =
            r > 0 ? recvfrom(fds[i], buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLen) : -1;
        if (n <= 0) {
          log_me("wrong packet got:%d\r\n", static_cast<int>(n));
          bOpen = false;
          break;
        }
        if (!T_ETHERNET_bGetSubnet(&u32Local, &u32Mask) ||
            !T_ETHERNET_bSameSubnet(from.sin_addr.s_addr, u32Local, u32Mask)) {
          // Said for the first and then every 1000th, not for each.
          static U32 s_u32Ignored = 0;
          if (s_u32Ignored++ % 1000 == 0) {
            char text[INET_ADDRSTRLEN] = "?";
            inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
            log_me("NMEA 2000: datagram from %s, off the unit's subnet: ignored", text);
          }
          continue;
        }
        T_ETHBCAST_bHandleDatagram(buffer, static_cast<size_t>(n));
      }
    }
    for (int fd : fds)
      if (fd >= 0) close(fd);
  }
}

}  // namespace

void T_ETHBCAST_vMain(void) {
  if (bWaitForState()) {
    H_DATABASE_bUpdateValueBoolean(FCID("CSIM"), TRUE, P_NORMAL);
    T_ETHBCAST_vSimulate();
  }
  H_DATABASE_bUpdateValueBoolean(FCID("CSIM"), FALSE, P_NORMAL);
  vReceive();
}
