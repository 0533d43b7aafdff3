// sonar360: a stand-in rotating 360 sonar unit on the network, so that the
// 360 client paths of the program can be run and seen without the
// accessory. It serves source 3 on the sonar service as a unit does:
// - takes register and unregister requests (GMSG_ID_SONAR_REQUEST_DATA) for
//   source 3 from units on its own subnet;
// - answers a registration with its state items (control changes of the
//   settings "MSSS" 1, "MBMT" 0, "MSE1" 0, "MHBT", advise 1), which connect
//   the client;
// - sends a heartbeat ("MHBT", counting) to its clients every second;
// - takes the deploy and retract requests ("YMDR", "YMRR" true) and answers
//   them after the set delays: deployed "MSSS" 2; retracted "MSE1" 2 and
//   "MSSS" 1;
// - while deployed, multicasts a ping of each of its two beams (2 looking
//   along the motor position, 3 the opposite way) to its group 239.4.c.d on
//   port 50883 (1,040-byte segments) at each motor position, 8 steps a ping
//   round the 1,600-step turn clockwise; the position word holds the
//   position, the steps the ping covers and the clockwise bit, as the
//   receiving unit paints them; from a scene: a basin whose wall is 12 to
//   24 m off, a few fish;
// - announces its stream by service location as the module does, so that
//   units find it in their service directory: its SLPv2 agent answers on
//   the SLP port (427, or PELVAR_SLP_PORT) of its address and the group
//   239.255.255.253 for service:sonar360Stream.dravelkin://<address>:<port>/base,
//   with the module's model (24), its rotating transducer (16) and beams,
//   its name, its MAC text and its ping group.
// Everything it receives is checked (header, sizes, sources); what does not
// fit is logged and dropped. It ends after --seconds (default 600).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cctype>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/datadict.h"
#include "common/gmsg.h"
#include "common/gmsg_ids.h"
#include "common/service.h"
#include "network/t_ethernet.h"
#include "network/t_slp_client.h"
#include "network/t_slpd.h"
#include "network/t_sudp_out.h"
#include "sonar/s_transducer.h"
#include "sonar/u_ping.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr U16 kPingPort = 50883;
constexpr U32 kSamples = 1200;          // 26 us apart: about 23 m
constexpr U32 kStepsPerPing = 8;
constexpr U32 kStepsPerTurn = 1600;
constexpr U32 kClockwise = 0x80;        // of the position word
constexpr U8 kTransmitCycles = 7;       // as the pod's side elements transmit
constexpr U32 kMaxBody = 64;            // every message taken is a few words
constexpr size_t kMaxClients = 8;
constexpr int kModel = 24;              // the rotating sonar module among the network models
constexpr U8 kTransducer = 16;          // its rotating transducer

struct Options {
  // A loopback address of its own: a unit on 127.0.0.1 keeps its SLP port.
  std::string address = "127.0.0.2";
  std::string mac = "00:06:58:36:0a:02";
  std::string name = "Orbiscan";
  U32 netmask = 0x00FFFFFFu;  // 255.255.255.0, network order
  U16 port = 50688;
  int deployMs = 3000;
  int retractMs = 3000;
  int seconds = 600;
  int pingMs = 50;
};

struct Client {
  int fd = -1;
  U32 address = 0;       // network order
  bool registered = false;
  std::vector<U8> in;    // bytes of a message not yet whole
};

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::printf("\n");
  std::fflush(stdout);
}

std::string Text(U32 address) {
  char t[INET_ADDRSTRLEN] = {};
  in_addr a{};
  a.s_addr = address;
  inet_ntop(AF_INET, &a, t, sizeof t);
  return t;
}

bool ParseOptions(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return false;
    const char* v = argv[++i];
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    const bool number = *end == '\0' && n >= 0 && n <= 86400000;
    if (a == "--netmask") {
      in_addr mask{};
      if (!inet_aton(v, &mask)) return false;
      o->netmask = mask.s_addr;
    } else if (a == "--address") {
      in_addr probe{};
      if (!inet_aton(v, &probe)) return false;
      o->address = v;
    } else if (a == "--mac") {
      // Six pairs of hex digits, written in small letters as units write
      // theirs (their directory filters match the text as it stands).
      U32 parsed = 0;
      if (std::strlen(v) != 17 || !string2mac(v, &parsed)) return false;
      o->mac = v;
      for (char& c : o->mac) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (a == "--name") {
      // The unit name units show: at most 12 characters, no SLP reserved ones.
      const std::string name = v;
      if (name.empty() || name.size() > 12 || name.find_first_of("(),\\!<=>~;*+") != std::string::npos) return false;
      o->name = name;
    } else if (a == "--port" && number && n > 0 && n < 65536) {
      o->port = static_cast<U16>(n);
    } else if (a == "--deploy-ms" && number) {
      o->deployMs = static_cast<int>(n);
    } else if (a == "--retract-ms" && number) {
      o->retractMs = static_cast<int>(n);
    } else if (a == "--seconds" && number && n > 0) {
      o->seconds = static_cast<int>(n);
    } else if (a == "--ping-ms" && number && n >= 10) {
      o->pingMs = static_cast<int>(n);
    } else {
      return false;
    }
  }
  return true;
}

// One gmsg message {version 1, words} over the client's connection.
bool SendWords(Client& c, U32 u32Id, U32 u32Own, U16 u16Port, std::initializer_list<U32> words) {
  GMSG_HEADER h{};
  h.u32MsgSignature = GMSG_SIGNATURE;
  h.u32MsgId = u32Id;
  h.u32MsgSize = static_cast<U32>(4 * (words.size() + 1));
  GMSG_vMakeSocketAddress(&h.SrcAddress, u32Own, u16Port);
  GMSG_vMakeSocketAddress(&h.DstAddress, c.address, 0);
  h.u64Token = GMSG_NO_TOKEN;
  h.__u64ReplyToken = GMSG_NO_TOKEN;
  std::vector<U8> wire(GMSG_HEADER_SIZE);
  GMSG_vEncodeHeader(&h, wire.data());
  auto put = [&](U32 v) {
    for (int i = 0; i < 4; i++) wire.push_back(static_cast<U8>(v >> (8 * i)));
  };
  put(1);
  for (U32 w : words) put(w);
  return send(c.fd, wire.data(), wire.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(wire.size());
}

U32 Le32(const U8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<U32>(p[3]) << 24); }

// The 360 pod's picture: a basin wall between 12 and 24 m round the turn,
// and three fish at fixed bearings.
void ScenePing(U32 step, U8 beam, U8* samples) {
  if (beam == 3) step = (step + kStepsPerTurn / 2) % kStepsPerTurn;  // it looks the other way
  const double angle = 2.0 * M_PI * step / kStepsPerTurn;
  const double wall = 18.0 + 6.0 * std::sin(2.0 * angle) * std::cos(angle);
  const double metresPerSample = 26e-6 * 1463.0 / 2.0;
  for (U32 s = 0; s < kSamples; s++) {
    const double d = s * metresPerSample;
    int v = 8 + static_cast<int>((s * 2654435761u >> 27) & 7);  // a little noise
    if (d < 0.6) v = 160;                                       // ring-down
    if (d >= wall && d < wall + 1.5) v = 230 - static_cast<int>((d - wall) * 60);
    if (d >= wall + 1.5) v = 40;
    static const struct { U32 step; double metres; } fish[] = {{200, 6.0}, {700, 9.5}, {1250, 4.0}};
    for (const auto& f : fish)
      if ((step + kStepsPerTurn - f.step) % kStepsPerTurn < 24 && std::fabs(d - f.metres) < 0.25)
        v = 200;
    samples[s] = static_cast<U8>(beam == 3 ? v * 7 / 8 : v);
  }
}

void SendPing(int fd, const sockaddr_in& group, U32 sequence, U32 step, U8 beam) {
  static U8 samples[kSamples];
  ScenePing(step, beam, samples);
  PING_DESCRIPTOR d{};
  d.Beam = beam;
  d.u8TransmitPower = 1;
  d.u8TransmitCycles = kTransmitCycles;
  d.u32NumberOfSamples = kSamples;
  d.pu8RawSonarData = samples;
  d.u32SamplePeriodMicroSeconds = 26;
  d.u8Transducer = 16;
  d.u32TransmitFrequencyHertz = 455000;
  d.u32PingIndex = sequence;
  d.u32PPIPositionInfo = (step << 16) | kStepsPerPing | kClockwise;
  static U8 image[PING_IMAGE_HEADER_BYTES + kSamples];
  const U32 length = U_PING_u32MakeMulticastImage(&d, image, sizeof image);
  U8 datagram[SUDP_DATAGRAM_BYTES];
  for (U32 part = 0; part < T_SUDP_OUT_u32PartsOf(length); part++) {
    if (!T_SUDP_OUT_bMakeDatagram(image, length, sequence, part, datagram)) return;
    sendto(fd, datagram, sizeof datagram, 0, reinterpret_cast<const sockaddr*>(&group), sizeof group);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, &o)) {
    std::fprintf(stderr,
                 "usage: sonar360 [--address a.b.c.d] [--netmask a.b.c.d] [--port n] [--mac xx:xx:xx:xx:xx:xx] "
                 "[--name text] [--deploy-ms n] [--retract-ms n] [--ping-ms n] [--seconds n]\n");
    return 1;
  }
  signal(SIGPIPE, SIG_IGN);
  const U32 own = inet_addr(o.address.c_str());
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  const int one = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = own;
  at.sin_port = htons(o.port);
  if (bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(listener, 4) != 0) {
    std::perror("sonar360: sonar service");
    return 2;
  }
  // The pings leave from its own address, whatever the interface's first one.
  const int pings = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  from.sin_addr.s_addr = own;
  in_addr out{};
  out.s_addr = own;
  if (bind(pings, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      setsockopt(pings, IPPROTO_IP, IP_MULTICAST_IF, &out, sizeof out) != 0) {
    std::perror("sonar360: ping socket");
    return 2;
  }
  sockaddr_in group{};
  group.sin_family = AF_INET;
  group.sin_port = htons(kPingPort);
  {
    const U8* a = reinterpret_cast<const U8*>(&own);
    U8* g = reinterpret_cast<U8*>(&group.sin_addr.s_addr);
    g[0] = 239, g[1] = 4, g[2] = a[2], g[3] = a[3];
  }
  Log("sonar360: serving the rotating sonar at %s:%u, pings to %s:%u", o.address.c_str(), o.port,
      Text(group.sin_addr.s_addr).c_str(), kPingPort);

  // The announcement, with the attributes a unit gives its sonar streams.
  int slpUnicast = -1, slpGroup = -1;
  SERVICE_HANDLE service = SERVICE_hOpenServiceHandle();
  {
    char attributes[512];
    std::snprintf(attributes, sizeof attributes,
                  "(unitname=%s),(unitmodel=%d),(transducer=%u),(transducer-beams=%u),(macaddress=%s),"
                  "(supported-beams=%u),(multicastaddress=%s)",
                  o.name.c_str(), kModel, static_cast<unsigned>(kTransducer),
                  static_cast<unsigned>(S_TRANSDUCER_u32GetBeamsForTransducerAndSource(kTransducer, SONAR_SOURCE_360)),
                  o.mac.c_str(), static_cast<unsigned>(S_TRANSDUCER_u32GetBeamsForTransducer(kTransducer)),
                  Text(group.sin_addr.s_addr).c_str());
    GMSG_ADDRESS stream{};
    GMSG_vMakeSocketAddress(&stream, own, o.port);
    if (!service || !SERVICE_bRegister(service, "sonar360Stream", "base", &stream, attributes) ||
        !T_SLPD_bOpen(own, &slpUnicast, &slpGroup)) {
      std::fprintf(stderr, "sonar360: service location on %s port %u not opened\n", o.address.c_str(),
                   SERVICE_u16SlpPort());
      return 2;
    }
    Log("sonar360: announcing service:sonar360Stream.%s://%s:%u/base on SLP port %u: %s", SERVICE_NAMING_AUTHORITY,
        o.address.c_str(), o.port, SERVICE_u16SlpPort(), attributes);
  }

  U32 state = 1;  // 1 connected and retracted, 2 deployed
  Clock::time_point deployAt = Clock::time_point::max(), retractAt = Clock::time_point::max();
  const Clock::time_point end = Clock::now() + std::chrono::seconds(o.seconds);
  Clock::time_point nextBeat = Clock::now(), nextPing = Clock::now();
  U32 beat = 0, sequence = 0, step = 0;
  std::vector<Client> clients;
  auto toAll = [&](std::initializer_list<U32> words) {
    for (Client& c : clients)
      if (c.registered && !SendWords(c, GMSG_ID_SONAR_CONTROL_CHANGE, own, o.port, words))
        Log("sonar360: send to %s failed", Text(c.address).c_str());
  };

  while (Clock::now() < end) {
    std::vector<pollfd> fds{{listener, POLLIN, 0}};
    for (const Client& c : clients) fds.push_back({c.fd, POLLIN, 0});
    pollfd slp[2] = {{slpUnicast, POLLIN, 0}, {slpGroup, POLLIN, 0}};
    fds.insert(fds.end(), slp, slp + 2);
    poll(fds.data(), fds.size(), 10);
    // Service requests: each answered (or, malformed, dropped) by the agent.
    if ((fds[fds.size() - 2].revents | fds.back().revents) & POLLIN) {
      for (int i = 0; i < 4 && T_SLPD_bServeOnce(slpUnicast, slpGroup, own, 0);) i++;
    }
    fds.resize(fds.size() - 2);
    if (fds[0].revents & POLLIN) {
      sockaddr_in from{};
      socklen_t length = sizeof from;
      const int fd = accept(listener, reinterpret_cast<sockaddr*>(&from), &length);
      if (fd >= 0 && clients.size() < kMaxClients) {
        clients.push_back({fd, from.sin_addr.s_addr, false, {}});
      } else if (fd >= 0) {
        Log("sonar360: no room for %s", Text(from.sin_addr.s_addr).c_str());
        close(fd);
      }
    }
    // The clients that were polled; one just accepted waits for the next round.
    for (size_t i = 0; i + 1 < fds.size(); i++) {
      Client& c = clients[i];
      if (!(fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      U8 buffer[512];
      const ssize_t got = recv(c.fd, buffer, sizeof buffer, 0);
      if (got <= 0) {
        Log("sonar360: %s gone", Text(c.address).c_str());
        close(c.fd);
        c.fd = -1;
        continue;
      }
      c.in.insert(c.in.end(), buffer, buffer + got);
      while (c.in.size() >= static_cast<size_t>(GMSG_HEADER_SIZE)) {
        GMSG_HEADER h{};
        if (!GMSG_bDecodeHeader(c.in.data(), &h) || h.u32MsgSize > kMaxBody) {
          Log("sonar360: bad message from %s, connection dropped", Text(c.address).c_str());
          close(c.fd);
          c.fd = -1;
          c.in.clear();
          break;
        }
        if (c.in.size() < GMSG_HEADER_SIZE + h.u32MsgSize) break;
        const U8* body = c.in.data() + GMSG_HEADER_SIZE;
        const U32 words = h.u32MsgSize / 4;
        if (h.u32MsgId == GMSG_ID_SONAR_REQUEST_DATA && words == 4 && Le32(body + 12) == 3 && Le32(body + 4) <= 1) {
          if (!T_ETHERNET_bSameSubnet(c.address, own, o.netmask)) {
            Log("sonar360: request from %s, not on the subnet: ignored", Text(c.address).c_str());
          } else if (Le32(body + 4) == 1) {
            c.registered = true;
            Log("sonar360: client %s registered", Text(c.address).c_str());
            const U32 items[][2] = {{FCID("MSSS"), state}, {FCID("MBMT"), 0}, {FCID("MSE1"), 0}, {FCID("MHBT"), beat}};
            for (const auto& item : items)
              SendWords(c, GMSG_ID_SONAR_CONTROL_CHANGE, own, o.port, {item[0], item[1], 1});
          } else {
            c.registered = false;
            Log("sonar360: client %s unregistered", Text(c.address).c_str());
          }
        } else if (h.u32MsgId == GMSG_ID_SONAR_CONTROL_CHANGE && words == 4 && c.registered) {
          const U32 id = Le32(body + 4), value = Le32(body + 8);
          if (id == FCID("YMDR") && value && state != 2 && deployAt == Clock::time_point::max()) {
            Log("sonar360: deploy requested");
            deployAt = Clock::now() + std::chrono::milliseconds(o.deployMs);
            toAll({FCID("MSE1"), 1, 1});
          } else if (id == FCID("YMRR") && value && state == 2 && retractAt == Clock::time_point::max()) {
            Log("sonar360: retract requested");
            retractAt = Clock::now() + std::chrono::milliseconds(o.retractMs);
          }
        } else if (h.u32MsgId != GMSG_ID_STATUS && h.u32MsgId != GMSG_ID_SONAR_PING_DEPTH_DATA) {
          Log("sonar360: message %08X of %u bytes from %s dropped", h.u32MsgId, h.u32MsgSize,
              Text(c.address).c_str());
        }
        c.in.erase(c.in.begin(), c.in.begin() + GMSG_HEADER_SIZE + h.u32MsgSize);
      }
    }
    for (size_t i = clients.size(); i-- > 0;)
      if (clients[i].fd < 0) clients.erase(clients.begin() + static_cast<long>(i));

    const Clock::time_point now = Clock::now();
    if (now >= deployAt) {
      deployAt = Clock::time_point::max();
      state = 2;
      Log("sonar360: deployed");
      toAll({FCID("MSE1"), 0, 1});
      toAll({FCID("MSSS"), 2, 1});
    }
    if (now >= retractAt) {
      retractAt = Clock::time_point::max();
      state = 1;
      Log("sonar360: retracted");
      toAll({FCID("MSE1"), 2, 1});
      toAll({FCID("MSSS"), 1, 1});
    }
    if (now >= nextBeat) {
      nextBeat = now + std::chrono::seconds(1);
      toAll({FCID("MHBT"), ++beat, 1});
    }
    if (state == 2 && now >= nextPing) {
      nextPing = now + std::chrono::milliseconds(o.pingMs);
      for (U8 beam : {2, 3}) SendPing(pings, group, ++sequence, step, beam);
      step = (step + kStepsPerPing) % kStepsPerTurn;
      if (sequence % 200 == 2) Log("sonar360: ping %u at step %u", sequence, step);
    }
  }
  close(slpUnicast);
  close(slpGroup);
  SERVICE_vCloseServiceHandle(service);
  Log("sonar360: done");
  return 0;
}
