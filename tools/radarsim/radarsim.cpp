// radarsim: a stand-in radar scanner on the network, so that the radar
// master of the program can be run and seen without the scanner. It binds
// UDP port 10001 (or --port) of --address (default every address) and answers the
// master's commands at the address and port they came from:
// - '&' 0x9A read status: '#' 0x9A and a 67-byte status record (byte 2
//   bit 0 standby once warmed up, bit 1 while sending sweeps);
// - '&' 'r' model code request: '#' 'r' and the model (--model, default 10);
// - '&' 0xA9 / '&' 0xFD: '#' 0xA9 / '#' 0xFD and its address / mask;
// - '&' 0xAB heartbeat: '#' 0xAB, but not while transmitting (a real
//   scanner is silent on heartbeats then);
// - '&' 't' 0x11 / 0x00: '#' 't' and the same byte; while transmitting it
//   streams image packets ('{', a 44-byte header, then n = 4 sweeps of
//   s = 512 samples, R = 1024 sweeps a turn, --rate packets a second,
//   default 40) from a pattern: rings every 128 samples, a spoke every
//   quarter turn;
// - '&' 0x9C sector: '#' 0x9C with the same start and end;
// - '&' 'M' automatic tuning: '$' 'A' '3' a second later.
// During its warm-up (--warmup seconds, default 0) it reports '$' 'a' and
// the seconds left to the last sender each second, then '$' 'a' 0x11.
// --error L reports '$' 'e' L once at the first command. Each command
// received is printed as hex ("radarsim: got 26 9A 11 0D from ...") and
// each packet stream start and stop too. It ends after --seconds (default
// 600) or at SIGTERM.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

struct Options {
  std::string address = "0.0.0.0";
  int port = 10001;
  int model = 10;
  int seconds = 600;
  int warmup = 0;
  int rate = 40;
  char error = 0;
  unsigned mask = 0xFFFFFF00u;  // host order
};

int g_fd = -1;
sockaddr_in g_master = {};
bool g_haveMaster = false;

void Send(const sockaddr_in& to, const std::vector<unsigned char>& bytes) {
  sendto(g_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

std::string Hex(const unsigned char* p, size_t n) {
  std::string s;
  char b[4];
  for (size_t i = 0; i < n && i < 16; i++) {
    snprintf(b, sizeof b, "%s%02X", i ? " " : "", p[i]);
    s += b;
  }
  return s;
}

// One packet of sweeps from the pattern: two 4-bit samples a byte, the
// first in the high nibble.
std::vector<unsigned char> Packet(unsigned sweep) {
  const unsigned n = 4, s = 512, R = 1024;
  std::vector<unsigned char> p(44 + n * (s / 2), 0);
  p[0] = '{';
  p[37] = static_cast<unsigned char>(n);
  p[38] = s & 0xFF;
  p[39] = s >> 8;
  p[40] = R & 0xFF;
  p[41] = R >> 8;
  p[42] = sweep & 0xFF;
  p[43] = sweep >> 8;
  for (unsigned k = 0; k < n; k++) {
    const bool spoke = (sweep + k) % 256 < 4;
    for (unsigned i = 0; i < s; i++) {
      const unsigned level = spoke ? 12 : (i % 128 >= 124 ? 15 : (i >= 16 && i % 37 == 0 ? 6 : 0));
      unsigned char& b = p[44 + k * (s / 2) + i / 2];
      b = static_cast<unsigned char>(i % 2 == 0 ? (b & 0x0F) | level << 4 : (b & 0xF0) | level);
    }
  }
  return p;
}

std::vector<unsigned char> Status(bool warm, bool sending) {
  std::vector<unsigned char> r(67, 0);
  r[0] = '#';
  r[1] = 0x9A;
  r[2] = static_cast<unsigned char>((warm ? 1 : 0) | (sending ? 2 : 0));
  r[6] = 166;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i], v = argv[i + 1];
    if (k == "--address") o.address = v;
    else if (k == "--port") o.port = atoi(v.c_str());
    else if (k == "--model") o.model = atoi(v.c_str());
    else if (k == "--seconds") o.seconds = atoi(v.c_str());
    else if (k == "--warmup") o.warmup = atoi(v.c_str());
    else if (k == "--rate") o.rate = atoi(v.c_str()) > 0 ? atoi(v.c_str()) : 1;
    else if (k == "--error") o.error = v.empty() ? 0 : v[0];
    else {
      fprintf(stderr, "radarsim: unknown option %s\n", k.c_str());
      return 2;
    }
  }
  signal(SIGTERM, OnSignal);
  signal(SIGINT, OnSignal);
  setvbuf(stdout, nullptr, _IOLBF, 0);
  g_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(g_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  setsockopt(g_fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
  sockaddr_in me = {};
  me.sin_family = AF_INET;
  me.sin_port = htons(static_cast<unsigned short>(o.port));
  if (inet_pton(AF_INET, o.address.c_str(), &me.sin_addr) != 1 ||
      bind(g_fd, reinterpret_cast<sockaddr*>(&me), sizeof me) != 0) {
    perror("radarsim: bind");
    return 1;
  }
  printf("radarsim: model %d on %s:%d\n", o.model, o.address.c_str(), o.port);
  const auto start = Clock::now();
  const auto end = start + std::chrono::seconds(o.seconds);
  auto nextSecond = start + std::chrono::seconds(1);
  auto nextPacket = start;
  auto tuneDone = Clock::time_point::max();
  bool transmitting = false, warm = o.warmup <= 0, errorSent = false;
  unsigned sweep = 0;
  while (!g_stop && Clock::now() < end) {
    const auto now = Clock::now();
    if (now >= nextSecond) {
      nextSecond += std::chrono::seconds(1);
      const int left = o.warmup - static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(now - start).count());
      if (!warm && g_haveMaster) {
        warm = left <= 0;
        Send(g_master, {'$', 'a', static_cast<unsigned char>(warm ? 0x11 : left), 0x0D});
      }
    }
    if (now >= tuneDone && g_haveMaster) {
      tuneDone = Clock::time_point::max();
      Send(g_master, {'$', 'A', '3', 0x0D});
    }
    if (transmitting && g_haveMaster && now >= nextPacket) {
      nextPacket = now + std::chrono::microseconds(1000000 / o.rate);
      Send(g_master, Packet(sweep));
      sweep = (sweep + 4) % 1024;
    }
    pollfd pfd = {g_fd, POLLIN, 0};
    if (poll(&pfd, 1, transmitting ? 5 : 100) <= 0) continue;
    unsigned char buf[2048];
    sockaddr_in from = {};
    socklen_t fl = sizeof from;
    const ssize_t n = recvfrom(g_fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fl);
    if (n < 2) continue;
    if (buf[0] != '&' && buf[0] != '$' && buf[0] != '#') continue;
    char who[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &from.sin_addr, who, sizeof who);
    printf("radarsim: got %s from %s:%u\n", Hex(buf, static_cast<size_t>(n)).c_str(), who, ntohs(from.sin_port));
    g_master = from;
    g_haveMaster = true;
    if (o.error && !errorSent) {
      errorSent = true;
      Send(from, {'$', 'e', static_cast<unsigned char>(o.error), 0x0D});
    }
    if (buf[0] != '&' || n < 3) continue;
    switch (buf[1]) {
      case 0x9A:
        Send(from, Status(warm, transmitting));
        break;
      case 'r':
        Send(from, {'#', 'r', static_cast<unsigned char>(o.model), 0x0D});
        break;
      case 0xA9: {
        in_addr a = me.sin_addr;
        if (a.s_addr == 0) {
          // Bound to every address: the one its answers leave from.
          const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
          sockaddr_in local = {};
          socklen_t ll = sizeof local;
          if (probe >= 0 && connect(probe, reinterpret_cast<const sockaddr*>(&from), sizeof from) == 0 &&
              getsockname(probe, reinterpret_cast<sockaddr*>(&local), &ll) == 0)
            a = local.sin_addr;
          if (probe >= 0) close(probe);
        }
        const unsigned char* b = reinterpret_cast<const unsigned char*>(&a.s_addr);
        Send(from, {'#', 0xA9, b[0], b[1], b[2], b[3], 0x0D});
        break;
      }
      case 0xFD:
        Send(from, {'#', 0xFD, static_cast<unsigned char>(o.mask >> 24), static_cast<unsigned char>(o.mask >> 16),
                    static_cast<unsigned char>(o.mask >> 8), static_cast<unsigned char>(o.mask), 0x0D});
        break;
      case 0xAB:
        if (!transmitting) Send(from, {'#', 0xAB, 0x0D});
        break;
      case 't':
        if (buf[2] == 0x11 || buf[2] == 0x00) {
          const bool on = buf[2] == 0x11;
          if (on != transmitting) printf("radarsim: sweeps %s\n", on ? "on" : "off");
          transmitting = on;
          Send(from, {'#', 't', buf[2], 0x0D});
        }
        break;
      case 0x9C:
        if (n >= 7) Send(from, {'#', 0x9C, buf[2], buf[3], buf[4], buf[5], 0x0D});
        break;
      case 'M':
        tuneDone = Clock::now() + std::chrono::seconds(1);
        break;
      default:
        break;
    }
  }
  printf("radarsim: end\n");
  return 0;
}
