// Lookups into the global service directory, the multicast join and leave
// requests for sonar and radar streams, and the peer check after start-up.
//
// Each lookup takes the directory's resource only while it copies out the
// entries its filters keep, then reads the copy without the lock. Every
// value read came from another unit and is checked before use.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/service.h"
#include "common/slp.h"
#include "common/gsocket.h"
#include "common/u_service_directory.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "network/t_ethernet.h"
#include "network/t_slp_client.h"
#include "network/t_sudp_in.h"
#include "platform/dd_netif.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "platform/h_tick.h"
#include "system/model.h"
#include "ui/t_startup.h"
#include "system/u_client.h"

// Turns the unit, address or row a caller names into attribute filters, runs them over the
// directory and reads addresses, ports, groups or numbers out of the entries that match.
// bFilteredCopy is the common way in to the directory, and T_SLP_CLIENT_bEntryMatches decides each
// match. The stream requests chain these lookups from server address to MAC to multicast group,
// then post a join or leave through T_SUDP_IN_bRequest. The peer check runs the same lookups over
// the rows and reports selected sources that are not listed. State kept between calls is the
// rotating module's id and the flag that the peer check has run, both atomic.
const FOURCHARID selectorItems[NUM_SOURCE_ROWS] = {FCID("SN2D"), FCID("SNPB"), FCID("SNFK"),
                                                   FCID("S360"), FCID("SNGP"), FCID("SNT1"),
                                                   FCID("SNT2"), FCID("SNT3"), FCID("SNT4")};
// Indexed by the same row number as selectorItems, so both tables must keep one order: rows 0-3
// sonar, 4 GPS, 5-8 temperature. The four temperature rows share one filter, so the filter alone
// does not tell them apart.
const char* const selectorFilters[NUM_SOURCE_ROWS] = {
    "(service=sonar2DStream)",     "(service=sonarPBStream)",     "(service=sonarFKStream)",
    "(service=sonar360Stream)",    "(service=gpsStream)",         "(service=temperatureStream)",
    "(service=temperatureStream)", "(service=temperatureStream)", "(service=temperatureStream)"};

namespace {

// Value held until T_SLP_CLIENT_vSetSweepingMac is called, and again after
// T_SLP_CLIENT_vResetPeerCheck.
constexpr U32 kSweepingMacUnknown = 0xFFFFAAAA;
// The check needs a time above this, so it first runs at 75,000 ms.
constexpr U32 kPeerCheckAfterMs = 74999;
// mac2string puts these three octets in front of the 24 bits it is given. string2mac drops the
// first three octets without comparing them to this prefix.
constexpr U8 kMacPrefix[3] = {0x00, 0x06, 0x58};  // as T_STARTUP_EDIT_vFormatMACAddress writes it

std::atomic<U32> s_u32SweepingMac{kSweepingMacUnknown};
std::atomic<bool> doneOnce{false};

using Entries = std::vector<std::string>;

// The directory entries that hold every filter, copied out under the
// directory's resource. FALSE when there is no directory.
bool bFilteredCopy(const std::vector<std::string>& filters, Entries* pOut) {
  // The directory stays held from here to the release below, so nothing in between may return
  // early. Matches are appended in directory order, which gives front() and back() their meaning
  // for the callers; pOut is not cleared first.
  ServiceDirectoryType* dir = U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory();
  if (!dir) return false;
  const U32 n = U_SERVICE_DIRECTORY_u32GetNumberOfItems(dir);
  for (U32 i = 0; i < n; ++i) {
    const char* entry = U_SERVICE_DIRECTORY_u32GetItem(dir, i);
    bool keep = entry != nullptr;
    // A null entry has already cleared keep, so the matcher is not called for it. One failed
    // filter drops the entry.
    for (const std::string& f : filters) keep = keep && T_SLP_CLIENT_bEntryMatches(entry, f.c_str());
    if (keep) pOut->push_back(entry);
  }
  U_SERVICE_DIRECTORY_vReleaseGobalServiceDirectory(dir);
  return true;
}

// The value of one attribute of an entry; false when absent.
bool bAttribute(const std::string& entry, const char* pcTag, std::string* pValue) {
  // The parser hands over a text that must be given back with SERVICE_bFreeAttribute, so it is
  // copied into the string first. On failure *pValue keeps its old content.
  char* v = nullptr;
  if (!SERVICE_bParseAttribute(entry.c_str(), pcTag, &v) || !v) return false;
  pValue->assign(v);
  SERVICE_bFreeAttribute(v);
  return true;
}

// Only the low 24 bits reach the filter, so a selection value with an instance code in its top
// byte finds the same unit as the bare MAC.
std::string MacFilter(U32 u32Mac) {
  char mac[18];
  mac2string(u32Mac, mac);
  return std::string("(macaddress=") + mac + ")";
}

std::string AddressFilter(U32 u32Ip) {
  char ip[16];
  T_SLP_CLIENT_vIpText(u32Ip, ip);
  return std::string("(address=") + ip + ")";
}

// A decimal number of the whole text (no sign, no blanks, at most U32).
bool bDecimal(const std::string& text, U32* pu32Value) {
  // Ten digits are enough for 4294967295. The digit test comes first because strtoul itself would
  // accept blanks and a sign.
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long v = strtoul(text.c_str(), &end, 10);
  // Ten digits can still exceed U32: 4294967296 fits a 64-bit unsigned long and is caught by the
  // comparison, while a 32-bit long reports it through errno.
  if (errno != 0 || *end != 0 || v > 0xFFFFFFFFul) return false;
  *pu32Value = static_cast<U32>(v);
  return true;
}

// Accepts 1 to 65535 and leaves the output alone otherwise, so a caller may later narrow the value
// to U16 without loss.
bool bPort(const std::string& text, U32* pu32Port) {
  U32 v = 0;
  if (!bDecimal(text, &v) || v < 1 || v > 65535) return false;
  *pu32Port = v;
  return true;
}

// A multicast group of the unit's transport: dotted, inside 239.0.0.0/8.
bool bGroup(const std::string& text, U32* pu32Group) {
  U32 g = 0;
  // Addresses are held in network order with the first octet in the low byte, as
  // T_SLP_CLIENT_vIpText prints them, so this tests the leading 239.
  if (!makeIPAddress(text.c_str(), &g) || (g & 0xFF) != 239) return false;
  *pu32Group = g;
  return true;
}

// Address and port of one entry; a missing or unreadable address counts as
// 0.0.0.0 and a port as 0, each making the result false.
bool bServerOf(const std::string& entry, U32* pu32Ip, U32* pu32Port, const char* pcWho) {
  // Address and port are judged separately, and both outputs are written even when the result is
  // false. A caller can therefore receive a good address together with port 0.
  std::string text;
  bool ok = true;
  U32 ip = 0, port = 0;
  if (!bAttribute(entry, "address", &text) || !makeIPAddress(text.c_str(), &ip)) {
    log_me("%s: SERVICE_bParseAttribute address failed!", pcWho);
    ip = 0;
    ok = false;
  }
  if (!bAttribute(entry, "port", &text) || !bPort(text, &port)) {
    log_me("%s: SERVICE_bParseAttribute port failed!", pcWho);
    port = 0;
    ok = false;
  }
  if (pu32Ip) *pu32Ip = ip;
  if (pu32Port) *pu32Port = port;
  return ok;
}

// A number attribute of the last entry of a row's server; 0 when missing.
U32 u32ServerNumber(U32 u32ServerIP, U32 u32ServerPort, U32 u32MapIndex, const char* pcTag, const char* pcWho) {
  // Must come before the row is used as an index into selectorFilters.
  if (u32MapIndex >= NUM_SOURCE_ROWS) return 0;
  Entries found;
  const std::string port = "(port=" + std::to_string(u32ServerPort) + ")";
  if (!bFilteredCopy({selectorFilters[u32MapIndex], AddressFilter(u32ServerIP), port}, &found)) {
    log_me("%s: U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory failed!", pcWho);
    return 0;
  }
  if (found.empty()) {
    log_me("%s: U_SERVICE_DIRECTORY_pcFindElementsMatchingAttributes failed!", pcWho);
    return 0;
  }
  std::string text;
  U32 value = 0;
  // With several matches the last one is read, in line with
  // T_SLP_CLIENT_bGetServerFromMACAndInstance. A returned 0 can mean no directory, no match, an
  // unreadable number or an announced 0; only the log tells the failures apart.
  if (!bAttribute(found.back(), pcTag, &text) || !bDecimal(text, &value)) {
    log_me("%s: SERVICE_bParseAttribute %s failed!", pcWho, pcTag);
    return 0;
  }
  return value;
}

}  // namespace

// ---- Texts ------------------------------------------------------------------------------

void mac2string(U32 u32Mac, char* pcText) {
  snprintf(pcText, 18, "%02x:%02x:%02x:%02x:%02x:%02x", kMacPrefix[0], kMacPrefix[1], kMacPrefix[2],
           static_cast<unsigned>((u32Mac >> 16) & 0xFF), static_cast<unsigned>((u32Mac >> 8) & 0xFF),
           static_cast<unsigned>(u32Mac & 0xFF));
}

// Keeps the last three octets: "00:06:58:12:34:56" gives 0x123456. A result never exceeds
// 0xFFFFFF, so it cannot collide with the 0xFFFFFFFF that T_SLP_CLIENT_u32GetMACFromAddress
// returns for no match.
BOOLEAN string2mac(const char* pcText, U32* pu32Mac) {
  if (!pcText || strlen(pcText) != 17) return FALSE;
  U32 mac = 0;
  for (int i = 0; i < 6; ++i) {
    const char* p = pcText + 3 * i;
    if (!isxdigit(static_cast<unsigned char>(p[0])) || !isxdigit(static_cast<unsigned char>(p[1])) ||
        (i < 5 && p[2] != ':'))
      return FALSE;
    const char pair[3] = {p[0], p[1], 0};
    const U32 octet = static_cast<U32>(strtoul(pair, nullptr, 16));
    if (i >= 3) mac = (mac << 8) | octet;
  }
  if (pu32Mac) *pu32Mac = mac;
  return TRUE;
}

// The low byte is printed first, the reverse of reading the U32 as a number. Sixteen bytes hold
// the longest text, 15 characters, and its terminator.
void T_SLP_CLIENT_vIpText(U32 u32Ip, char* pcText) {
  snprintf(pcText, 16, "%u.%u.%u.%u", u32Ip & 0xFF, (u32Ip >> 8) & 0xFF, (u32Ip >> 16) & 0xFF, (u32Ip >> 24) & 0xFF);
}

// *pu32Ip is written only on success, so callers that go on after a failure must set their own
// value. A null pu32Ip just checks the text.
BOOLEAN makeIPAddress(const char* pcText, U32* pu32Ip) {
  in_addr a{};
  if (!pcText || inet_pton(AF_INET, pcText, &a) != 1) return FALSE;
  if (pu32Ip) *pu32Ip = a.s_addr;
  return TRUE;
}

BOOLEAN T_SLP_CLIENT_bEntryMatches(const char* pcEntry, const char* pcFilter) {
  if (!pcEntry || !pcFilter) return FALSE;
  SLP_ATTRIBUTES want, have;
  if (!SLP_bParseAttributes(pcFilter, &want) || !SLP_bParseAttributes(pcEntry, &have)) return FALSE;
  // Each wanted attribute needs a partner in the entry, while further attributes of the entry are
  // ignored. If a tag occurs twice in the entry, either occurrence may satisfy the filter.
  for (const auto& w : want) {
    bool found = false;
    for (const auto& h : have) {
      // The value counts must agree too, so a filter with one value does not match an attribute
      // that lists two.
      if (!SLP_bEqualNoCase(w.first, h.first) || w.second.size() != h.second.size()) continue;
      bool same = true;
      for (size_t i = 0; same && i < w.second.size(); ++i) {
        std::string a, b;
        // Both sides are unescaped before comparing, so the same value matches however it was
        // escaped. Text that cannot be unescaped counts as different, and the order of values
        // matters.
        same = SLP_bUnescape(w.second[i], &a) && SLP_bUnescape(h.second[i], &b) && a == b;
      }
      if (same) {
        found = true;
        break;
      }
    }
    if (!found) return FALSE;
  }
  return TRUE;
}

// ---- Lookups ------------------------------------------------------------------------------

U32 T_SLP_CLIENT_u32GetMACFromAddress(U32 u32IpAddress) {
  // Filters by address alone, whatever the service, and takes the MAC of the first entry.
  // 0xFFFFFFFF stands for every failure.
  Entries found;
  if (!bFilteredCopy({AddressFilter(u32IpAddress)}, &found)) {
    log_me("T_SLP_CLIENT_u32GetMACFromAddress: U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory failed!");
    return 0xFFFFFFFF;
  }
  std::string text;
  U32 mac = 0;
  if (found.empty() || !bAttribute(found.front(), "macaddress", &text) || !string2mac(text.c_str(), &mac))
    return 0xFFFFFFFF;
  return mac;
}

BOOLEAN T_SLP_CLIENT_bGetServerFromMACAndInstance(const char* serviceString, U32 mac, const char* pcInstance,
                                                  U32* u32ServerIP, U32* u32ServerPort) {
  std::vector<std::string> filters = {serviceString ? serviceString : "", MacFilter(mac)};
  // Escaping keeps reserved characters in the instance from being read as filter syntax; the
  // matcher undoes it. A null or empty instance adds no filter, which is how
  // T_SLP_CLIENT_bGetServerFromMAC asks for any instance.
  if (pcInstance && *pcInstance) filters.push_back(std::string("(instance=") + SLP_Escape(pcInstance, FALSE) + ")");
  Entries found;
  if (!bFilteredCopy(filters, &found) || found.empty()) return FALSE;
  // Every match is read and overwrites the outputs, but one unreadable entry makes the whole
  // result FALSE. In the loop bServerOf stands before "&& ok" so that it still runs after an
  // earlier failure. With no match the outputs stay untouched.
  bool ok = true;
  // The last match wins.
  for (const std::string& e : found) ok = bServerOf(e, u32ServerIP, u32ServerPort, "T_SLP_CLIENT_bGetServerFromMAC") && ok;
  return ok ? TRUE : FALSE;
}

BOOLEAN T_SLP_CLIENT_bGetServerFromMAC(const char* serviceString, U32 mac, U32* u32ServerIP, U32* u32ServerPort) {
  return T_SLP_CLIENT_bGetServerFromMACAndInstance(serviceString, mac, nullptr, u32ServerIP, u32ServerPort);
}

BOOLEAN T_SLP_CLIENT_bGetServerFromMACFromItem(const char* item, U32 mac, U32* u32ServerIP, U32* u32ServerPort) {
  (void)mac;
  // Works on an entry text the caller already has, so it takes no directory lock, and the MAC
  // plays no part.
  if (!item) return FALSE;
  return bServerOf(item, u32ServerIP, u32ServerPort, "T_SLP_CLIENT_bGetServerFromMACFromItem") ? TRUE : FALSE;
}

BOOLEAN T_SLP_CLIENT_bGetMulticastAddressFromMAC(const char* pcServiceString, U32 u32Mac, char* pcGroup) {
  Entries found;
  if (!bFilteredCopy({pcServiceString ? pcServiceString : "", MacFilter(u32Mac)}, &found) || found.empty())
    return FALSE;
  std::string text;
  U32 group = 0;
  if (!bAttribute(found.front(), "multicastaddress", &text) || !bGroup(text, &group)) {
    log_me("T_SLP_CLIENT_bGetMulticastAddressFromMAC: SERVICE_bParseAttribute multicastaddress failed!");
    return FALSE;
  }
  // The group is written back from its parsed value rather than copied from the entry, so pcGroup
  // needs 16 bytes at most. It is left untouched on failure.
  T_SLP_CLIENT_vIpText(group, pcGroup);
  return TRUE;
}

BOOLEAN T_SLP_CLIENT_bSonarServerListed(U32 u32Row, U32 u32Server, U32* pu32Mac) {
  // Rows above the 360 sonar are refused, which also keeps the index into selectorFilters in
  // range.
  if (u32Row > SERVICE_SEL_SONAR_360 || u32Server == 0) return FALSE;
  const U32 mac = T_SLP_CLIENT_u32GetMACFromAddress(u32Server);
  if (mac == 0xFFFFFFFF) return FALSE;
  Entries found;
  if (!bFilteredCopy({selectorFilters[u32Row], MacFilter(mac)}, &found) || found.empty()) return FALSE;
  // The later steps find the server by MAC, so the MAC must lead to this server alone. If two
  // units list this row's service under one MAC, one entry's address differs from u32Server and
  // the answer is FALSE for both.
  for (const std::string& e : found) {
    std::string text;
    U32 ip = 0;
    if (!bAttribute(e, "address", &text) || !makeIPAddress(text.c_str(), &ip) || ip != u32Server) return FALSE;
  }
  if (pu32Mac) *pu32Mac = mac;
  return TRUE;
}

void T_SLP_CLIENT_vRegisterForMulticast(U32 u32Fcid, const char* pcServiceString, U32 u32Mac, BOOLEAN bRegister) {
  // The item alone picks the port, and PB and FK share one. Any other item returns without a
  // request.
  U16 port = 0;
  if (u32Fcid == FCID("SN2D")) {
    port = 50880;
  } else if (u32Fcid == FCID("SNPB") || u32Fcid == FCID("SNFK")) {
    port = 50882;
  } else if (u32Fcid == FCID("S360")) {
    port = 50883;
  } else {
    return;
  }
  char group[16];
  U32 g = 0;
  if (!T_SLP_CLIENT_bGetMulticastAddressFromMAC(pcServiceString, u32Mac, group) || !makeIPAddress(group, &g)) return;
  // The slot takes only the server's own datagrams.
  U32 server = 0, serverPort = 0;
  if (!T_SLP_CLIENT_bGetServerFromMAC(pcServiceString, u32Mac, &server, &serverPort)) server = 0;
  log_me("T_SLP_CLIENT_vRegisterForMulticast: %s %s port %u", bRegister ? "join" : "leave", group, port);
  if (!T_SUDP_IN_bRequest(bRegister, port, M_NETPING, TRUE, TRUE, g, server))
    log_me("T_SLP_CLIENT_vRegisterForMulticast: request not posted");
}

BOOLEAN T_SLP_CLIENT_bRegisterForSonarStream(U32 u32Row, U32 u32Server, BOOLEAN bRegister) {
  U32 mac = 0;
  char announced[16];
  // The listing check comes first: it bounds the row for the table lookups and supplies the MAC.
  // The group is fetched here only to learn whether there is one, since
  // T_SLP_CLIENT_vRegisterForMulticast looks it up again and returns nothing. TRUE therefore does
  // not prove that the request was posted.
  if (!T_SLP_CLIENT_bSonarServerListed(u32Row, u32Server, &mac) ||
      !T_SLP_CLIENT_bGetMulticastAddressFromMAC(selectorFilters[u32Row], mac, announced))
    return FALSE;
  T_SLP_CLIENT_vRegisterForMulticast(selectorItems[u32Row], selectorFilters[u32Row], mac, bRegister);
  return TRUE;
}

BOOLEAN T_SLP_CLIENT_bRegisterForRadarMulticast(const char* pMulticastAddress, U32 u32Port, BOOLEAN bRegister) {
  U32 g = 0;
  // The zeroed 17th byte ends the text whatever strncpy copies. A dotted address has at most 15
  // characters, so a longer text is still refused after being cut at 16.
  char group[17] = {};
  if (pMulticastAddress) strncpy(group, pMulticastAddress, 16);
  // A text that is not a group of the transport is asked for as none.
  if (!bGroup(group, &g)) g = 0;
  // Checked before the cast to U16, which would turn 65537 into port 1. A refused port posts
  // nothing but still returns TRUE, as every path here does.
  if (u32Port == 0 || u32Port > 65535) {
    log_me("T_SLP_CLIENT_bRegisterForRadarMulticast: port %u refused", u32Port);
    return TRUE;
  }
  T_SUDP_IN_bRequest(bRegister, static_cast<U16>(u32Port), M_RADAR_CLIENT, TRUE, TRUE, g, 0);
  return TRUE;
}

BOOLEAN T_SLP_CLIENT_bFindRadarMasterService(char* pServerIp, char* pMulticastIp, U32* u32RadarMasterState) {
  Entries found;
  if (!bFilteredCopy({"(service=radarMaster)"}, &found) || found.empty()) return FALSE;
  const std::string& e = found.front();
  std::string text;
  U32 v = 0;
  if (!bAttribute(e, "multicastaddress", &text) || !bGroup(text, &v)) {
    log_me("T_SLP_CLIENT_bFindRadarMasterService: SERVICE_bParseAttribute multicastaddress failed!");
    v = 0;
  }
  if (pMulticastIp) T_SLP_CLIENT_vIpText(v, pMulticastIp);
  if (!bAttribute(e, "address", &text) || !makeIPAddress(text.c_str(), &v)) {
    log_me("T_SLP_CLIENT_bFindRadarMasterService: SERVICE_bParseAttribute address failed!");
    // v still holds the group from the step above, and a failed parse does not change it. Without
    // this reset the group would be given out as the server's address.
    v = 0;
  }
  if (pServerIp) T_SLP_CLIENT_vIpText(v, pServerIp);
  const bool bState = bAttribute(e, "unitState", &text);
  if (!bState) {
    log_me("T_SLP_CLIENT_bFindRadarMasterService: SERVICE_bParseAttribute unutState failed!");
    text = "Unknown";
  }
  // Only the first six characters count, so any state beginning with "Normal" gives 3. Everything
  // else gives 4, including the "Unknown" set above for a missing attribute.
  if (u32RadarMasterState) *u32RadarMasterState = text.compare(0, 6, "Normal") == 0 ? 3 : 4;
  return bState ? TRUE : FALSE;
}

// This unit counts as master when an address can be read for the server alias; the output is
// written only then.
BOOLEAN T_SLP_CLIENT_bIsRadarMaster(U32* pu32IPAddress) {
  U32 a = 0;
  if (!GSOCKET_bGetLocalAddress(&a, DD_NETIF_pcServerAlias())) return FALSE;
  if (pu32IPAddress) *pu32IPAddress = a;
  return TRUE;
}

U32 T_SLP_CLIENT_u32GetTransducerFromServerIP(U32 u32ServerIP, U32 u32ServerPort, U32 u32MapIndex) {
  return u32ServerNumber(u32ServerIP, u32ServerPort, u32MapIndex, "transducer",
                         "T_SLP_CLIENT_u32GetTransducerFromServerIP");
}

U32 T_SLP_CLIENT_u32GetSupportedBeams(U32 u32ServerIP, U32 u32ServerPort, U32 u32MapIndex) {
  return u32ServerNumber(u32ServerIP, u32ServerPort, u32MapIndex, "transducer-beams",
                         "T_SLP_CLIENT_bGetSupportedBeams");
}

U32 T_SLP_CLIENT_u32GetSweepingMac(void) { return s_u32SweepingMac.load(); }
void T_SLP_CLIENT_vSetSweepingMac(U32 u32Mac) { s_u32SweepingMac = u32Mac; }

BOOLEAN T_SLP_CLIENT_bIsConnected(FOURCHARID fcid) {
  for (U32 row = 0; row < NUM_SOURCE_ROWS; ++row) {
    if (selectorItems[row] != fcid) continue;
    const selectorServiceMapType* r = T_SLP_CLIENT_pGetSelectorRow(static_cast<int>(row));
    // Only a served remote connection counts: a row on its local source, or one still registering,
    // gives FALSE.
    return r && r->eClientState == CLIENT_STATE_REMOTE_CONNECTED ? TRUE : FALSE;
  }
  return FALSE;
}

U32 T_SLP_CLIENT_u32GetDeviceModelNameEnum(void) { return MODEL_u32NetworkDeviceName(); }

// ---- The peer check ---------------------------------------------------------------------

BOOLEAN T_SLP_CLIENT_bCheckForPeersAndWarnAt(U32 u32NowMs) {
  if (doneOnce || u32NowMs <= kPeerCheckAfterMs) return FALSE;
  // Set only once the time has come, so earlier calls do not use up the single run.
  doneOnce = true;
  U32 own = 0;
  if (!H_DATABASE_bFetchU32(FCID("SMAC"), &own, nullptr, nullptr)) own = 0;
  // Reduced to 24 bits to compare with mac below, which has lost its instance code in the same
  // way.
  own &= 0xFFFFFF;
  for (U32 row = 0; row < NUM_SOURCE_ROWS; ++row) {
    U32 sel = 0;
    BOOLEAN valid = FALSE;
    // Rows whose item cannot be read, is not valid or holds 0xFFFFFFFF are passed over without a
    // report.
    if (!H_DATABASE_bFetchU32(selectorItems[row], &sel, &valid, nullptr) || !valid || sel == 0xFFFFFFFF) continue;
    const U32 mac = sel & 0xFFFFFF;
    // This unit's own selection needs no directory entry while its transducer is detected. Without
    // one it is looked up like any other source.
    if (mac == own && T_STARTUP_bIsSonarTransducerDetected()) continue;
    U32 ip = 0, port = 0;
    // The address and port are not used, only the result, so an entry with an unreadable address
    // or port counts as not found.
    if (T_SLP_CLIENT_bGetServerFromMAC(selectorFilters[row], mac, &ip, &port)) continue;
    // The rotating sonar module is listed before its own id is known.
    if (sel == T_SLP_CLIENT_u32GetSweepingMac()) continue;
    log_me("T_SLP_CLIENT_vCheckForPeersAndWarn: source of row %u (%06x) not found", row, mac);
    GMSG_ADDRESS none{};
    // Reports number the rows from 1, so the GPS row 4 is sent as 5. The address stays zero
    // because no server was found.
    T_SLP_CLIENT_vReportLost(row + 1, &none, CONNECTION_LOST_NOT_FOUND);
  }
  return TRUE;
}

void T_SLP_CLIENT_vCheckForPeersAndWarn(void) {
  T_SLP_CLIENT_bCheckForPeersAndWarnAt(H_TICK_u32ReadFreeRunningTimerInMilliSeconds());
}

void T_SLP_CLIENT_vResetPeerCheck(void) {
  doneOnce = false;
  s_u32SweepingMac = kSweepingMacUnknown;
}
