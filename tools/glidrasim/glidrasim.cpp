// glidrasim: a stand-in Glidra trolling-motor controller, so that the
// display's link to the motor can be run and seen without the motor. It
// speaks the link's gmsg messages as the controller does:
// - finds the display's link by service location (a search for
//   service:Glidra.dravelkin on its interface, PELVAR_NETIF, then the
//   attributes of the URL found), or takes --display a.b.c.d;
// - listens for the display's messages on its own port and registers with
//   the display's link (GMSG_ID_GLIDRA_REGISTER: its link version and that
//   port);
// - authenticates: sends a random block, a fresh data key and a challenge
//   enciphered with the link's authentication key, and checks the answer
//   (the challenge enciphered with the data key, the random word raised by
//   the answer addend); the key settings are the link's built-in values or
//   those of --config (the unit's configuration file form);
// - reports its status every second (GMSG_ID_GLIDRA_STATUS_REPORT) for
//   --report-seconds, then falls silent;
// - answers the display's version queries and logs every message it gets,
//   enciphered commands deciphered with the data key: "command 56 0 0";
// - stores the waypoint of --store-waypoint in the unit, answers the
//   unit's erase command with the erase report and takes (acknowledges) the
//   waypoints the unit exports ("waypoint NAME received");
// - stores the path of --store-path in the unit (a grid of 17 x 17 points
//   100 m apart round lat,lon, walked row by row), logs the paths the unit
//   sends it to follow ("path NAME to follow, flags 1, 578 words (1C0056)")
//   and the routes ("route of 3 points from 0, flags 0 (1C005E)");
// - answers a go-to the unit sends ("go to NAME, flags 8000 (1C004F)") as
//   the motor does: it reports the go-to back as its own;
// - starts the route of --route (points lat,lon;lat,lon...) --route-after
//   seconds after the authentication, or with --route-when once that file
//   is there, and logs the unit's answer;
// - with --data-key-file writes the bodies' data key there (hex), for a
//   test that deciphers what it captured;
// - sends the command records of --commands (command[:parameter], one a
//   second) and logs the display's acknowledgements ("ack token 7 value 1").
// Everything it receives is checked (header, sizes); what does not fit is
// logged and dropped. It ends after --seconds (default 600).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/gmsg.h"
#include "common/gmsg_ids.h"
#include "common/service.h"
#include "kernel/h_memory.h"
#include "motorlink/gmsg_glidra.h"
#include "motorlink/u_aes.h"
#include "motorlink/u_glcrypt.h"
#include "network/t_ethernet.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr U32 kMaxBody = 65536;
constexpr size_t kMaxPeers = 8;

struct Options {
  std::string display;  // empty: found by service location
  U16 displayPort = GLIDRA_GMSG_PORT;
  std::string config;
  U16 port = 50946;
  U32 version = 0x02010000u;
  int seconds = 600;
  int reportSeconds = 100000;
  // Command records sent after the authentication, one a second: "40,53:1".
  std::vector<std::pair<U32, U32>> commands;
  // A waypoint the motor marked, stored in the unit after the authentication:
  // "lat,lon,name".
  std::string storeWaypoint;
  // A path stored in the unit: "lat,lon,name".
  std::string storePath;
  // A route the motor starts: "lat,lon;lat,lon;...", and when.
  std::string route;
  int routeAfter = 20;
  // A file whose coming starts the route instead (a test's cue).
  std::string routeWhen;
  // Where the data key of the bodies goes (hex) once authenticated, so that
  // a test can decipher what it captured; empty: nowhere.
  std::string dataKeyFile;
};

struct Peer {
  int fd = -1;
  U32 address = 0;
  std::vector<U8> in;
};

void Log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vprintf(fmt, ap);
  va_end(ap);
  std::printf("\n");
  std::fflush(stdout);
}

std::string Text(U32 address) {
  char buf[INET_ADDRSTRLEN] = "?";
  in_addr a{};
  a.s_addr = address;
  inet_ntop(AF_INET, &a, buf, sizeof buf);
  return buf;
}

bool ParseOptions(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return false;
    const char* v = argv[++i];
    if (a == "--display") o->display = v;
    else if (a == "--display-port") o->displayPort = static_cast<U16>(std::strtoul(v, nullptr, 0));
    else if (a == "--config") o->config = v;
    else if (a == "--port") o->port = static_cast<U16>(std::strtoul(v, nullptr, 0));
    else if (a == "--version") o->version = static_cast<U32>(std::strtoul(v, nullptr, 0));
    else if (a == "--seconds") o->seconds = std::atoi(v);
    else if (a == "--report-seconds") o->reportSeconds = std::atoi(v);
    else if (a == "--store-waypoint") o->storeWaypoint = v;
    else if (a == "--store-path") o->storePath = v;
    else if (a == "--route") o->route = v;
    else if (a == "--route-after") o->routeAfter = std::atoi(v);
    else if (a == "--route-when") o->routeWhen = v;
    else if (a == "--data-key-file") o->dataKeyFile = v;
    else if (a == "--commands") {
      for (const char* c = v; *c != '\0';) {
        char* end = nullptr;
        const U32 cmd = static_cast<U32>(std::strtoul(c, &end, 0));
        U32 param = 0;
        if (end == c) return false;
        if (*end == ':') param = static_cast<U32>(std::strtoul(end + 1, &end, 0));
        o->commands.push_back({cmd, param});
        c = *end == ',' ? end + 1 : end;
        if (*end != ',' && *end != '\0') return false;
      }
    }
    else return false;
  }
  return o->port != 0 && o->seconds > 0;
}

// The wire form of one message: header, then the body by its descriptor.
bool Compose(U32 id, const G_DATA_TYPE* type, void* value, U32 own, U16 port, U32 to, U64 token,
             std::vector<U8>* wire) {
  std::vector<U8> body;
  if (type != nullptr) {
    const int n = type->pfLength(value, type);
    if (n < 0) return false;
    body.resize(static_cast<size_t>(n));
    void* cursor = body.data();
    int remaining = n, size = 0;
    const int rc = type->pfSerialize(value, &cursor, &remaining, &size, type);
    if (rc < 0) return false;
    body.resize(static_cast<size_t>(rc));
  }
  GMSG_HEADER h{};
  h.u32MsgSignature = GMSG_SIGNATURE;
  h.u32MsgId = id;
  h.u32MsgSize = static_cast<U32>(body.size());
  GMSG_vMakeSocketAddress(&h.SrcAddress, own, port);
  GMSG_vMakeSocketAddress(&h.DstAddress, to, 0);
  h.u64Token = token;
  h.__u64ReplyToken = GMSG_NO_TOKEN;
  wire->assign(GMSG_HEADER_SIZE, 0);
  GMSG_vEncodeHeader(&h, wire->data());
  wire->insert(wire->end(), body.begin(), body.end());
  return true;
}

bool SendAll(int fd, const std::vector<U8>& wire) {
  size_t done = 0;
  while (done < wire.size()) {
    const ssize_t n = send(fd, wire.data() + done, wire.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The first service:Glidra URL any unit announces, with its address.
BOOLEAN TakeFirst(const char* pcURL, U32 u32From, void* pvCookie) {
  auto* found = static_cast<std::pair<std::string, U32>*>(pvCookie);
  *found = {pcURL, u32From};
  return FALSE;
}

U32 Le32(const U8* p) { return (U32)p[0] | (U32)p[1] << 8 | (U32)p[2] << 16 | (U32)p[3] << 24; }

class Controller {
 public:
  Controller(const Options& o, U32 own, U32 display, U16 displayPort)
      : m_o(o), m_own(own), m_display(display), m_displayPort(displayPort) {}

  // Connects to the display's link and keeps the connection for sending.
  bool Connect() {
    if (m_link >= 0) return true;
    m_link = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = m_own;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = m_display;
    to.sin_port = htons(m_displayPort);
    if (m_link < 0 || bind(m_link, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        connect(m_link, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
      if (m_link >= 0) close(m_link);
      m_link = -1;
      return false;
    }
    m_peers.push_back(Peer{m_link, m_display, {}});
    return true;
  }

  bool Send(U32 id, const G_DATA_TYPE* type, void* value, U64 token) {
    std::vector<U8> wire;
    if (!Connect() || !Compose(id, type, value, m_own, m_o.port, m_display, token, &wire)) return false;
    if (SendAll(m_link, wire)) return true;
    Drop(m_link);
    m_link = -1;
    return false;
  }

  void Register() {
    GMSG_GLIDRA_REGISTER r{m_o.version, m_o.port};
    if (Send(GMSG_ID_GLIDRA_REGISTER, &DT_GLIDRA_REGISTER, &r, ++m_token))
      Log("glidrasim: REGISTER sent to %s:%u (version %08X, port %u)", Text(m_display).c_str(), m_displayPort,
          m_o.version, m_o.port);
  }

  void Authenticate() {
    std::random_device rd;
    for (U8& b : m_request.au8Random) b = static_cast<U8>(rd());
    for (U8& b : m_request.au8Key) b = static_cast<U8>(rd());
    for (U8& b : m_request.au8Chal) b = static_cast<U8>(rd());
    GLCRYPT_AUTH wire = m_request;
    U_GLCRYPT_vEncryptAuth(&wire);
    if (Send(GMSG_ID_GLIDRA_AUTH, &DT_GLIDRA_AUTH, &wire, ++m_token)) {
      m_authToken = m_token;
      Log("glidrasim: AUTH sent");
    }
  }

  void Report() {
    GMSG_GLIDRA_STATUS s{};
    s.u8PropStatus = 0;
    s.u8PropThrust = 4;
    s.u16MotorHeading = 90;
    if (Send(GMSG_ID_GLIDRA_STATUS_REPORT, &DT_GLIDRA_STATUS, &s, ++m_token) && ++m_reports % 5 == 1)
      Log("glidrasim: status report %u sent", m_reports);
  }

  // The waypoint of --store-waypoint, once.
  void StoreWaypoint() {
    if (m_o.storeWaypoint.empty() || m_stored) return;
    m_stored = true;
    double lat = 0, lon = 0;
    char name[13] = {};
    if (sscanf(m_o.storeWaypoint.c_str(), "%lf,%lf,%12s", &lat, &lon, name) != 3) return;
    GMSG_GLDA_U_WAYPOINT w{};
    for (int i = 0; i < 12 && name[i] != 0; i++) w.uName[i] = static_cast<U8>(name[i]);
    w.s32coordY = static_cast<S32>(lat * 6000000.0);
    w.s32coordX = static_cast<S32>(lon * 6000000.0);
    w.u8status = 1;
    w.u8icon = 4;
    w.u32DateTime = 1000;
    if (Send(GMSG_ID_GLDA_U_STORE_WAYPOINT, &DT_GLDA_U_WAYPOINT, &w, ++m_token))
      Log("glidrasim: waypoint %s stored, token %llu", name, (unsigned long long)m_token);
  }

  // The path of --store-path, once.
  void StorePath() {
    if (m_o.storePath.empty() || m_pathStored) return;
    m_pathStored = true;
    double lat = 0, lon = 0;
    char name[13] = {};
    if (sscanf(m_o.storePath.c_str(), "%lf,%lf,%12s", &lat, &lon, name) != 3) return;
    // 100 m steps: 1/1112 degree of latitude, that over cos(lat) of longitude.
    const double dLat = 100.0 / 111200.0, dLon = dLat / std::cos(lat * 3.14159265358979 / 180.0);
    std::vector<S32> words;
    for (int row = -8; row <= 8; row++)
      for (int k = -8; k <= 8; k++) {
        const int col = (row & 1) ? -k : k;
        words.push_back(static_cast<S32>((lon + col * dLon) * 6000000.0));
        words.push_back(static_cast<S32>((lat + row * dLat) * 6000000.0));
      }
    GMSG_GLDA_U_TREKLA t{};
    for (int i = 0; i < 12 && name[i] != 0; i++) t.uName[i] = static_cast<U8>(name[i]);
    t.u32UID_L = 0x600D;
    t.u32UID_H = 0x7;
    t.u32DateTime = 2000;
    t.u32TotalLength = 17 * 17 * 328;
    t.daPoints.nMembers = static_cast<int>(words.size());
    t.daPoints.pData = words.data();
    if (Send(GMSG_ID_GLDA_U_STORE_TREKLA, &DT_GLDA_U_TREKLA, &t, ++m_token))
      Log("glidrasim: path %s stored, %zu points, token %llu", name, words.size() / 2, (unsigned long long)m_token);
  }

  // The route of --route, once, when its time came.
  void StartRoute() {
    if (m_o.route.empty() || m_routeSent) return;
    if (!m_o.routeWhen.empty() ? access(m_o.routeWhen.c_str(), F_OK) != 0 : ++m_routeWait < m_o.routeAfter) return;
    m_routeSent = true;
    std::vector<GMSG_GLDA_U_WAYPOINT> pts;
    for (const char* c = m_o.route.c_str(); *c != '\0';) {
      double lat = 0, lon = 0;
      int used = 0;
      if (sscanf(c, "%lf,%lf%n", &lat, &lon, &used) != 2) break;
      GMSG_GLDA_U_WAYPOINT w{};
      char name[13];
      snprintf(name, sizeof name, "RT%d", static_cast<int>(pts.size()) + 1);
      for (int i = 0; i < 12 && name[i] != 0; i++) w.uName[i] = static_cast<U8>(name[i]);
      w.s32coordY = static_cast<S32>(lat * 6000000.0);
      w.s32coordX = static_cast<S32>(lon * 6000000.0);
      w.u8status = 2;
      w.u8icon = 4;
      w.u32DateTime = 3000;
      pts.push_back(w);
      c += used;
      if (*c == ';') c++;
    }
    GMSG_GLDA_U_ROUTE r{};
    const char* name = "MOTOR ROUTE";
    for (int i = 0; name[i] != 0; i++) r.uName[i] = static_cast<U8>(name[i]);
    r.u32commFlags = 0x40000;  // a temporary route
    r.u32Count = static_cast<U32>(pts.size());
    r.u32DateTime = 3000;
    r.u32TargetPt = 1;
    r.s32OriginPtX = pts.empty() ? 0 : pts[0].s32coordX;
    r.s32OriginPtY = pts.empty() ? 0 : pts[0].s32coordY;
    r.daWaypts.nMembers = static_cast<int>(pts.size());
    r.daWaypts.pData = pts.data();
    if (Send(GMSG_ID_GLDA_U_FOLLOW_ROUTE, &DT_GLDA_U_ROUTE, &r, ++m_token))
      Log("glidrasim: route of %zu points started, token %llu", pts.size(), (unsigned long long)m_token);
  }

  // The next command record of --commands, if any is left.
  bool SendCommand() {
    if (m_nextCommand >= m_o.commands.size()) return false;
    const auto [cmd, param] = m_o.commands[m_nextCommand++];
    GMSG_GLIDRA_CMD c{cmd, param, 0};
    if (Send(GMSG_ID_GLIDRA_COMMAND, &DT_GLIDRA_COMMAND, &c, ++m_token))
      Log("glidrasim: command %u %u sent, token %llu", cmd, param, (unsigned long long)m_token);
    return true;
  }

  void Accept(int listener) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    const int fd = accept4(listener, reinterpret_cast<sockaddr*>(&a), &len, SOCK_CLOEXEC);
    if (fd < 0) return;
    if (a.sin_addr.s_addr != m_display || m_peers.size() >= kMaxPeers) {
      Log("glidrasim: connection from %s refused", Text(a.sin_addr.s_addr).c_str());
      close(fd);
      return;
    }
    m_peers.push_back(Peer{fd, a.sin_addr.s_addr, {}});
  }

  void Poll(int listener, int ms) {
    std::vector<pollfd> fds{{listener, POLLIN, 0}};
    for (const Peer& p : m_peers) fds.push_back({p.fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), ms) <= 0) return;
    if (fds[0].revents & POLLIN) Accept(listener);
    std::vector<int> gone;
    for (size_t i = 1; i < fds.size(); i++) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      Peer* p = Find(fds[i].fd);
      if (p == nullptr) continue;
      U8 buf[8192];
      const ssize_t n = recv(p->fd, buf, sizeof buf, 0);
      if (n <= 0) {
        gone.push_back(p->fd);
        continue;
      }
      p->in.insert(p->in.end(), buf, buf + n);
      if (!Take(p)) gone.push_back(p->fd);
    }
    for (int fd : gone) Drop(fd);
  }

  bool Authenticated() const { return m_authenticated; }
  bool Registered() const { return m_registered; }

 private:
  Peer* Find(int fd) {
    for (Peer& p : m_peers)
      if (p.fd == fd) return &p;
    return nullptr;
  }

  void Drop(int fd) {
    for (size_t i = 0; i < m_peers.size(); i++)
      if (m_peers[i].fd == fd) {
        close(fd);
        m_peers.erase(m_peers.begin() + static_cast<long>(i));
        break;
      }
    if (fd == m_link) m_link = -1;
  }

  // Every whole message the peer sent; false ends the connection.
  bool Take(Peer* p) {
    while (p->in.size() >= static_cast<size_t>(GMSG_HEADER_SIZE)) {
      GMSG_HEADER h{};
      if (!GMSG_bDecodeHeader(p->in.data(), &h) || h.u32MsgSize > kMaxBody) {
        Log("glidrasim: a header that is none from %s: connection closed", Text(p->address).c_str());
        return false;
      }
      if (p->in.size() < GMSG_HEADER_SIZE + h.u32MsgSize) break;
      std::vector<U8> body(p->in.begin() + GMSG_HEADER_SIZE, p->in.begin() + GMSG_HEADER_SIZE + h.u32MsgSize);
      p->in.erase(p->in.begin(), p->in.begin() + GMSG_HEADER_SIZE + h.u32MsgSize);
      Handle(h, body);
    }
    return true;
  }

  void Handle(const GMSG_HEADER& h, std::vector<U8>& body) {
    switch (h.u32MsgId) {
      case GMSG_ID_GLIDRA_REGISTER_ACK:
        if (body.size() == 4) {
          m_registered = true;
          Log("glidrasim: registered, answer %04X token %llu", Le32(body.data()), (unsigned long long)h.u64Token);
          return;
        }
        break;
      case GMSG_ID_GLIDRA_AUTH:
        if (body.size() == sizeof(GLCRYPT_AUTH)) {
          CheckAnswer(body.data(), h.u64Token);
          return;
        }
        break;
      case GMSG_ID_GLIDRA_CONFIG_ITEM:
        if (body.size() == 16) {
          const U32 id = Le32(body.data() + 8);
          Log("glidrasim: setting %c%c%c%c %u", (char)(id & 0xFF), (char)(id >> 8 & 0xFF), (char)(id >> 16 & 0xFF),
              (char)(id >> 24), Le32(body.data() + 12));
          return;
        }
        break;
      case GMSG_ID_GLIDRA_STARTUP_CONFIG:
        if (body.size() >= 16) {
          Log("glidrasim: settings list of %u", Le32(body.data() + 8));
          return;
        }
        break;
      case GMSG_ID_GLDA_U_STORE_WP_ACK:
        if (body.size() >= 8) {
          Log("glidrasim: store ack status %u", Le32(body.data() + 4));
          return;
        }
        break;
      case GMSG_ID_GLDA_U_STORE_WAYPOINT: {
        // The unit exports a waypoint: kept and acknowledged.
        void* value = nullptr;
        int remaining = static_cast<int>(body.size()), size = 0;
        if (DT_GLDA_U_WAYPOINT.pfDeserialize(&value, body.data(), &remaining, &size, &DT_GLDA_U_WAYPOINT) >= 0 &&
            value != nullptr) {
          auto* w = static_cast<GMSG_GLDA_U_WAYPOINT*>(value);
          char name[13] = {};
          for (int i = 0; i < 12; i++) name[i] = w->uName[i] < 128 ? static_cast<char>(w->uName[i]) : '?';
          Log("glidrasim: waypoint %s received (%06X)", name, h.u32MsgId);
          w->u32commFlags = 1;
          Send(GMSG_ID_GLDA_U_STORE_WP_ACK, &DT_GLDA_U_WAYPOINT, w, h.u64Token);
        }
        if (value != nullptr) DT_GLDA_U_WAYPOINT.pfDeallocate(value, TRUE, &DT_GLDA_U_WAYPOINT);
        return;
      }
      case GMSG_ID_GLDA_U_STORE_TREKLA_ACK:
      case GMSG_ID_GLIDRA_FOLLOW_ROUTE_ACK: {
        // A path payload (deciphered) or a status word.
        if (h.u32MsgId == GMSG_ID_GLIDRA_FOLLOW_ROUTE_ACK && body.size() == 4) {
          Log("glidrasim: route start ack status %u", Le32(body.data()));
          return;
        }
        void* value = nullptr;
        int remaining = static_cast<int>(body.size()), size = 0;
        if (h.u32MsgId == GMSG_ID_GLDA_U_STORE_TREKLA_ACK &&
            DT_GLDA_U_TREKLA.pfDeserialize(&value, body.data(), &remaining, &size, &DT_GLDA_U_TREKLA) >= 0 &&
            value != nullptr)
          Log("glidrasim: path store ack status %u", static_cast<GMSG_GLDA_U_TREKLA*>(value)->u32commFlags);
        if (value != nullptr) DT_GLDA_U_TREKLA.pfDeallocate(value, TRUE, &DT_GLDA_U_TREKLA);
        if (value != nullptr) return;
        break;
      }
      case GMSG_ID_GLDA_U_GOTO_WAYPOINT: {
        // The unit sends the motor to a waypoint: the motor reports it back as its go-to.
        void* value = nullptr;
        int remaining = static_cast<int>(body.size()), size = 0;
        if (DT_GLDA_U_WAYPOINT.pfDeserialize(&value, body.data(), &remaining, &size, &DT_GLDA_U_WAYPOINT) >= 0 &&
            value != nullptr) {
          auto* w = static_cast<GMSG_GLDA_U_WAYPOINT*>(value);
          char name[13] = {};
          for (int i = 0; i < 12; i++) name[i] = w->uName[i] < 128 ? static_cast<char>(w->uName[i]) : '?';
          Log("glidrasim: go to %s, flags %X (%06X)", name, w->u32commFlags, h.u32MsgId);
          w->u32commFlags = 0;
          w->s32OriginPtX = w->s32coordX;
          w->s32OriginPtY = w->s32coordY - 6000;
          Send(GMSG_ID_GLDA_U_GOTO_WAYPOINT, &DT_GLDA_U_WAYPOINT, w, ++m_token);
        }
        if (value != nullptr) DT_GLDA_U_WAYPOINT.pfDeallocate(value, TRUE, &DT_GLDA_U_WAYPOINT);
        if (value != nullptr) return;
        break;
      }
      case GMSG_ID_GLDA_U_FOLLOW_TREKLA: {
        void* value = nullptr;
        int remaining = static_cast<int>(body.size()), size = 0;
        if (DT_GLDA_U_TREKLA.pfDeserialize(&value, body.data(), &remaining, &size, &DT_GLDA_U_TREKLA) >= 0 &&
            value != nullptr) {
          const auto* t = static_cast<const GMSG_GLDA_U_TREKLA*>(value);
          char name[13] = {};
          for (int i = 0; i < 12; i++) name[i] = t->uName[i] < 128 ? static_cast<char>(t->uName[i]) : '?';
          Log("glidrasim: path %s to follow, flags %X, %d words (%06X)", name, t->u32commFlags, t->daPoints.nMembers,
              h.u32MsgId);
        }
        if (value != nullptr) DT_GLDA_U_TREKLA.pfDeallocate(value, TRUE, &DT_GLDA_U_TREKLA);
        if (value != nullptr) return;
        break;
      }
      case GMSG_ID_GLDA_U_FOLLOW_ROUTE: {
        void* value = nullptr;
        int remaining = static_cast<int>(body.size()), size = 0;
        if (DT_GLDA_U_ROUTE.pfDeserialize(&value, body.data(), &remaining, &size, &DT_GLDA_U_ROUTE) >= 0 &&
            value != nullptr) {
          const auto* r = static_cast<const GMSG_GLDA_U_ROUTE*>(value);
          Log("glidrasim: route of %d points from %u, flags %X (%06X)", r->daWaypts.nMembers, r->u32TargetPt,
              r->u32commFlags, h.u32MsgId);
        }
        if (value != nullptr) DT_GLDA_U_ROUTE.pfDeallocate(value, TRUE, &DT_GLDA_U_ROUTE);
        if (value != nullptr) return;
        break;
      }
      case GMSG_ID_GLIDRA_ACK:
        if (body.size() == 4) {
          Log("glidrasim: ack token %llu value %u", (unsigned long long)h.u64Token, Le32(body.data()));
          return;
        }
        break;
      case GMSG_ID_GLIDRA_COMMAND: {
        void* value = nullptr;
        int remaining = static_cast<int>(body.size()), size = 0;
        const int rc = DT_GLIDRA_COMMAND.pfDeserialize(&value, body.data(), &remaining, &size, &DT_GLIDRA_COMMAND);
        if (rc >= 0 && value != nullptr) {
          const auto* c = static_cast<const GMSG_GLIDRA_CMD*>(value);
          Log("glidrasim: command %u %u %u", c->u32Command, c->u32CmdParam1, c->u32CmdParam2);
          if (c->u32Command == 27) {
            // The motor's data erased: told as a status change.
            U32 erased = 28u << 16;
            Send(GMSG_ID_GLIDRA_STATUS_CHANGE, &DT_UNSIGNED32, &erased, ++m_token);
            Log("glidrasim: erase reported");
          }
        } else {
          Log("glidrasim: command of %zu bytes does not decipher", body.size());
        }
        if (value != nullptr) DT_GLIDRA_COMMAND.pfDeallocate(value, TRUE, &DT_GLIDRA_COMMAND);
        return;
      }
      case GMSG_ID_GLIDRA_SWUPDATE:
        if (body.size() == 8 && body[4] == GLIDRA_SWUPD_HAVE_VERSION) {
          Log("glidrasim: version query '%c'", body[5]);
          GMSG_GLIDRA_SWUPD v{GLIDRA_SWUPD_HAVE_VERSION, body[5], static_cast<U16>(body[5] == 'C' ? 0x0312 : 0)};
          Send(GMSG_ID_GLIDRA_SWUPDATE, &DT_GLIDRA_SWUPD, &v, h.u64Token);
          return;
        }
        break;
      default:
        break;
    }
    Log("glidrasim: message %06X, %u bytes, token %llu", h.u32MsgId, h.u32MsgSize, (unsigned long long)h.u64Token);
  }

  void CheckAnswer(const U8* p, U64 token) {
    GLCRYPT_AUTH answer;
    std::memcpy(&answer, p, sizeof answer);
    U_GLCRYPT_vDecryptAuth(&answer);
    U32 rk[U_AES_MAX_ROUND_KEY_WORDS];
    const int nr = U_AES_nSetupEncrypt(rk, m_request.au8Key, 128);
    U8 response[16];
    U_AES_vEncrypt(rk, nr, m_request.au8Chal, response);
    const U32 word = Le32(m_request.au8Random) + U_GLCRYPT_u32AnswerAddend();
    const bool ok = token == m_authToken && std::memcmp(answer.au8Chal, response, 16) == 0 &&
                    Le32(answer.au8Random) == word && std::memcmp(answer.au8Random + 4, m_request.au8Random + 4, 12) == 0 &&
                    std::memcmp(answer.au8Key, m_request.au8Key, 16) == 0;
    if (!ok) {
      Log("glidrasim: authentication answer wrong: the display does not hold the key");
      return;
    }
    m_authenticated = true;
    // The bodies the display sends are enciphered with the data key given.
    U_GLCRYPT_vSetDataKey(m_request.au8Key);
    U_GLCRYPT_vSetIVector(m_request.au8Random);
    if (!m_o.dataKeyFile.empty()) {
      if (FILE* f = std::fopen(m_o.dataKeyFile.c_str(), "w")) {
        for (U8 b : m_request.au8Key) std::fprintf(f, "%02x", b);
        std::fclose(f);
      }
    }
    Log("glidrasim: authenticated");
  }

  const Options& m_o;
  U32 m_own, m_display;
  U16 m_displayPort;
  int m_link = -1;
  std::vector<Peer> m_peers;
  U64 m_token = 0, m_authToken = 0;
  U32 m_reports = 0;
  size_t m_nextCommand = 0;
  bool m_stored = false, m_pathStored = false, m_routeSent = false;
  int m_routeWait = 0;
  GLCRYPT_AUTH m_request{};
  bool m_registered = false, m_authenticated = false;
};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, &o)) {
    std::fprintf(stderr,
                 "usage: glidrasim [--display a.b.c.d] [--display-port n] [--config file] [--port n] [--version n] [--seconds n] "
                 "[--report-seconds n] [--commands c[:p],...] [--store-waypoint lat,lon,name] [--store-path lat,lon,name] [--route lat,lon;...] [--route-after s] [--route-when file] [--data-key-file f]\n");
    return 1;
  }
  signal(SIGPIPE, SIG_IGN);
  if (!U_GLCRYPT_bLoadSettings(o.config.empty() ? nullptr : o.config.c_str())) {
    std::fprintf(stderr, "glidrasim: the key settings of %s are refused\n", o.config.c_str());
    return 2;
  }
  U32 own = 0;
  if (!T_ETHERNET_bGetLocalAddress(&own)) {
    std::fprintf(stderr, "glidrasim: no address on the interface (PELVAR_NETIF)\n");
    return 2;
  }
  const Clock::time_point end = Clock::now() + std::chrono::seconds(o.seconds);
  U32 display = 0;
  U16 displayPort = o.displayPort;
  if (!o.display.empty()) {
    display = inet_addr(o.display.c_str());
  } else {
    // The display announces its link once it has an address: ask until it does.
    SERVICE_HANDLE h = SERVICE_hOpenServiceHandle();
    std::pair<std::string, U32> found{"", 0};
    while (h != nullptr && found.second == 0 && Clock::now() < end) {
      SERVICE_bFindURLs(h, "service:Glidra.dravelkin", TakeFirst, &found);
      if (found.second == 0) sleep(1);
    }
    if (found.second == 0) {
      std::fprintf(stderr, "glidrasim: no display announces the link\n");
      return 3;
    }
    display = found.second;
    // The port the URL names: service:Glidra.dravelkin://a.b.c.d:port
    const size_t colon = found.first.rfind(':');
    if (colon != std::string::npos) {
      const unsigned long port = std::strtoul(found.first.c_str() + colon + 1, nullptr, 10);
      if (port > 0 && port < 65536) displayPort = static_cast<U16>(port);
    }
    Log("glidrasim: found %s at %s", found.first.c_str(), Text(display).c_str());
    SERVICE_ENTRY entry{};
    entry.pcURL = const_cast<char*>(found.first.c_str());
    char* attributes = nullptr;
    if (SERVICE_bGetAttributes(h, &entry, nullptr, &attributes) && attributes != nullptr) {
      Log("glidrasim: attributes %s", attributes);
      SERVICE_bFreeAttribute(attributes);
    }
    SERVICE_vCloseServiceHandle(h);
  }
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = own;
  at.sin_port = htons(o.port);
  if (bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(listener, 4) != 0) {
    std::perror("glidrasim: listening port");
    return 2;
  }
  Log("glidrasim: controller at %s:%u, display %s", Text(own).c_str(), o.port, Text(display).c_str());
  Controller c(o, own, display, displayPort);
  const Clock::time_point reportEnd = Clock::now() + std::chrono::seconds(o.reportSeconds);
  Clock::time_point next = Clock::now();
  bool silent = false;
  while (Clock::now() < end) {
    if (Clock::now() >= next) {
      next += std::chrono::seconds(1);
      if (!c.Registered()) {
        c.Register();
      } else if (!c.Authenticated()) {
        c.Authenticate();
      } else if (Clock::now() < reportEnd) {
        c.StoreWaypoint();
        c.StorePath();
        c.StartRoute();
        c.SendCommand();
        c.Report();
      } else if (!silent) {
        silent = true;
        Log("glidrasim: silent from now on");
      }
    }
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
    c.Poll(listener, static_cast<int>(wait < 0 ? 0 : wait > 1000 ? 1000 : wait));
  }
  Log("glidrasim: done");
  return 0;
}
