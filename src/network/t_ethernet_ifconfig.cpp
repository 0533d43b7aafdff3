// The interface configuration file, the address queries and the multicast
// groups of the unit.
//
// The file "/etc/network/interfaces" (a board path) is run by ifup as root,
// so nothing of a message's text reaches it: the task writes it from the
// address items, and each text is checked to be a plain dotted address (or a
// MAC) before it is written. The file is never truncated in place: it is
// written whole to a temporary file beside it, flushed to the card with
// fsync and renamed over the old one, so a crash at any moment leaves either
// the old set-up or the new one, never a half-written file. Only the
// network source task writes it; the queries run on their callers' threads
// and share nothing but a short-lived socket each.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <cctype>
#include <string>

#include "common/datadict.h"
#include "common/ui_text.h"
#include "kernel/l_log.h"
#include "network/t_ethernet.h"
#include "platform/dd_board.h"
#include "platform/dd_ifupdown.h"
#include "system/h_database.h"
#include "ui/t_startup_edit.h"

namespace {

constexpr const char* INTERFACES_FILE = "/etc/network/interfaces";
constexpr U32 IFUPDOWN_TIMEOUT_MS = 60000;

// "a.b.c.d", each part 1-3 decimal digits up to 255.
bool bIsDottedAddress(const char* p) {
  if (!p) return false;
  for (int part = 0; part < 4; part++) {
    if (part > 0 && *p++ != '.') return false;
    int digits = 0, value = 0;
    while (isdigit(static_cast<unsigned char>(*p)) && digits < 4) value = value * 10 + (*p++ - '0'), digits++;
    if (digits == 0 || digits > 3 || value > 255) return false;
  }
  return *p == 0;
}

// Six two-digit hexadecimal bytes joined by ':'.
bool bIsMacText(const char* p) {
  if (!p || strlen(p) != 17) return false;
  for (int i = 0; i < 17; i++) {
    if (i % 3 == 2 ? p[i] != ':' : !isxdigit(static_cast<unsigned char>(p[i]))) return false;
  }
  return true;
}

bool bFetchItemU32(FOURCHARID fcid, U32* pValue) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchU32(fcid, pValue, &bValid, nullptr) && bValid;
}

bool bWriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The file replaced whole: temporary file, fsync, rename, fsync of the folder.
bool bReplaceFile(const std::string& path, const std::string& text) {
  const std::string temp = path + ".new";
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    log_me("T_ETHERNET_vHandleSaveNetworkInterfaceConfig: cannot write %s: %s", temp.c_str(), strerror(errno));
    return false;
  }
  const bool ok = bWriteAll(fd, text) && fsync(fd) == 0;
  const int e = errno;
  close(fd);
  if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
    log_me("T_ETHERNET_vHandleSaveNetworkInterfaceConfig: cannot replace %s: %s", path.c_str(),
           strerror(ok ? errno : e));
    unlink(temp.c_str());
    return false;
  }
  const std::string dir = path.substr(0, path.rfind('/'));
  const int dfd = open(dir.empty() ? "/" : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return true;
}

// The model list of the units and accessories a unit may meet on the boat's
// network; a unit announces its own number, others show the text. 71 is a
// model not in the list. 24 is the rotating sonar module, which the
// source lists know by that number (and the module announces).
const char* const caNetworkDeviceNames[NUM_NETWORK_DEVICE_NAMES - 1] = {
    "Pelvar 5",          "Pelvar 5 DI",       "Pelvar 5 SI",       "Pelvar 5 GPS",      "Pelvar 5 DI GPS",
    "Pelvar 5 SI GPS",   "Pelvar 7",          "Pelvar 7 DI",       "Pelvar 7 SI",       "Pelvar 7 GPS",
    "Pelvar 7 DI GPS",   "Pelvar 7 SI GPS",   "Pelvar 8",          "Pelvar 8 DI",       "Pelvar 8 SI",
    "Pelvar 8 GPS",      "Pelvar 8 DI GPS",   "Pelvar 8 SI GPS",   "Pelvar 9",          "Pelvar 9 DI",
    "Pelvar 9 SI",       "Pelvar 9 GPS",      "Pelvar 9 DI GPS",   "Pelvar 9 SI GPS",   "Orbiscan 360",
    "Pelvar 10 DI",      "Pelvar 10 SI",      "Pelvar 10 GPS",     "Pelvar 10 DI GPS",  "Pelvar 10 SI GPS",
    "Pelvar 12",         "Pelvar 12 DI",      "Pelvar 12 SI",      "Pelvar 12 GPS",     "Pelvar 12 DI GPS",
    "Pelvar 12 SI GPS",  "Pelvar 15",         "Pelvar 15 DI",      "Pelvar 15 SI",      "Pelvar 15 GPS",
    "Pelvar 15 DI GPS",  "Pelvar 15 SI GPS",  "Pelvar 16 Touch",   "Pelvar 16 Touch SI", "Pelvar 12 Touch",
    "Pelvar 12 Touch SI", "Pelvar 10 Touch",  "Pelvar 10 Touch SI", "Pelvar 9 Touch",   "Pelvar 9 Touch SI",
    "Pelvar 7 Touch",    "Pelvar 7 Touch SI", "Pelvar Black Box",  "Pelvar Black Box SI", "Pelvar 10",
    "Orbiscan 360 Pro",  "Ethernet Sonar",    "Ethernet Sonar SI", "Network GPS",       "Network GPS Heading",
    "Radar Scanner 18",  "Radar Scanner 24",  "Radar Scanner Open", "Temperature Module", "NMEA 2000 Gateway",
    "Ethernet Switch",   "Glidra Motor",      "Glidra Motor Pro",  "Remote Display",    "Remote Keypad",
    "Network Bridge",
};
static_assert(sizeof caNetworkDeviceNames / sizeof caNetworkDeviceNames[0] == NUM_NETWORK_DEVICE_NAMES - 1);

const char* const Model_Unknown[NUM_LANGUAGES] = UI_TEXT(Model_Unknown);

void vFormatItem(FOURCHARID fcid, char* pcText) {
  U32 v = 0;
  if (!bFetchItemU32(fcid, &v)) v = 0;
  snprintf(pcText, IPA_TEXT_SIZE, "%u.%u.%u.%u", (v >> 24) & 0xFF, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

}  // namespace

void T_ETHERNET_vHandleSaveNetworkInterfaceConfig(BOOLEAN bDynamic, const char* cpIPAddress, const char* cpNetMask,
                                                  const char* cpNetGateway, const char* cpMacAddress) {
  if (!bIsMacText(cpMacAddress) ||
      (!bDynamic && (!bIsDottedAddress(cpIPAddress) || !bIsDottedAddress(cpNetMask) ||
                     !bIsDottedAddress(cpNetGateway)))) {
    log_me("T_ETHERNET_vHandleSaveNetworkInterfaceConfig: not an address: nothing written");
    return;
  }
  std::string text =
      "# /etc/network/interfaces -- configuration file ofr ifup/ifdown -- written by Pelvar application.\n"
      "auto lo\n"
      "iface lo inet loopback\n"
      "\n";
  if (bDynamic) {
    text += "auto eth0\niface eth0 inet dhcp\n";
  } else {
    text += "auto eth0\niface eth0 inet static\n";
    text += std::string("\taddress ") + cpIPAddress + "\n";
    text += std::string("\tnetmask ") + cpNetMask + "\n";
    text += std::string("\tgateway ") + cpNetGateway + "\n";
  }
  text += std::string("\thwaddress ether ") + cpMacAddress + "\n";
  text +=
      "auto eth0:radar\n"
      "iface eth0:radar inet static\n"
      "\taddress 192.168.0.2\n"
      "\tnetmask 255.255.0.0\n"
      "\tnetwork 192.168.0.0\n"
      "\tbroadcast 192.168.255.255\n";
  const std::string path = DD_BOARD_sPath(INTERFACES_FILE);
  if (path.empty() || !bReplaceFile(path, text)) return;
  log_me("T_ETHERNET_vHandleSaveNetworkInterfaceConfig: %s written (%s)", INTERFACES_FILE,
         bDynamic ? "dhcp" : "static");
  DD_IFUPDOWN_bRun("/sbin/ifdown", "eth0", IFUPDOWN_TIMEOUT_MS);
  DD_IFUPDOWN_bRun("/sbin/ifup", "eth0", IFUPDOWN_TIMEOUT_MS);
}

void T_ETHERNET_vSaveInterfaceConfigFromItems(void) {
  char address[IPA_TEXT_SIZE], mask[IPA_TEXT_SIZE], gateway[IPA_TEXT_SIZE], mac[18];
  vFormatItem(FCID("SIPA"), address);
  vFormatItem(FCID("SIPM"), mask);
  vFormatItem(FCID("SIPG"), gateway);
  T_STARTUP_EDIT_vFormatMACAddress(mac);
  T_ETHERNET_vHandleSaveNetworkInterfaceConfig(T_ETHERNET_bIsDynamic(), address, mask, gateway, mac);
}

BOOLEAN T_ETHERNET_bIsDynamic(void) {
  U32 v = 0;
  return bFetchItemU32(FCID("SIPD"), &v) && v != 0;
}

BOOLEAN T_ETHERNET_vGetIPAddress(char* pcIPAddress) {
  U32 own = 0;
  const BOOLEAN bFound = T_ETHERNET_bGetLocalAddress(&own);
  if (!bFound) own = 0;
  if (pcIPAddress) {
    in_addr a{};
    a.s_addr = own;
    if (!inet_ntop(AF_INET, &a, pcIPAddress, INET_ADDRSTRLEN)) strcpy(pcIPAddress, "0.0.0.0");
  }
  return bFound;
}

void T_ETHERNET_vGetMulticastIpAddress(NET_SOURCE_TYPE eSource, U32* pu32MulticastIPAddress) {
  U32 own = 0;
  if (!T_ETHERNET_bGetLocalAddress(&own)) own = 0;
  if (pu32MulticastIPAddress) *pu32MulticastIPAddress = T_ETHERNET_u32MulticastGroup(eSource, own);
}

const char* T_ETHERNET_vGetModelFromEnum(U32 eId) {
  if (eId >= NUM_NETWORK_DEVICE_NAMES - 1) return Model_Unknown[nCurrentLanguage()];
  return caNetworkDeviceNames[eId];
}

void T_ETHERNET_vUpdateDynamicAddress(U32 u32IPAddress, U32 u32SubnetMask, U32 u32Gateway) {
  log_me("T_ETHERNET_vUpdateDynamicAddress: update SIPA to %X", u32IPAddress);
  H_DATABASE_bUpdateValueU32(FCID("SIPA"), u32IPAddress, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SIPM"), u32SubnetMask, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SIPG"), u32Gateway, P_NORMAL);
}
