// Waypoint sharing through the whole program: two units in two network
// namespaces joined by a veth pair (PELVAR_NETIF names each unit's end),
// sharing on in both. B asks A (the stand-in for service location names A to
// B), A answers and asks back; A's shared waypoints, written by its store at
// start, reach B as one ADD slice, a waypoint marked on A afterwards as one
// more; A's locked waypoint never appears on the wire; B's
// flash store holds none of A's waypoints; a slice from a third namespace
// whose header claims A's address changes nothing on B. tshark, with no
// dissector of ours, captures A's end and the test reads the gmsg stream
// from the TCP payloads: every message a 72-byte header with its body, the
// ids 0x1A0001 and 0x1A0002 among them. Root only (skipped otherwise); the
// namespaces and veth pairs are made and removed by the test.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "app_support.h"
#include "common/gmsg_test.h"
#include "common/unit_process.h"
#include "navdata/t_nav_data.h"
#include "pelvar_test.h"
#include "kernel/l_log.h"
#include "system/h_nvram.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMarkKey = 36;  // the keypad's mark key

// A's waypoints in its store before it starts: two shared, one locked.
struct Seed {
  int slot;
  const char* name;
  bool locked;
} const kSeeds[] = {{0, "SHAREDONE", false}, {1, "SHAREDTWO", false}, {2998, "LOCKEDWPT", true}};

void WriteWaypoint(const std::string& base, const Seed& s) {
  WAYPOINT w{};
  w.u8Status = WPT_STATUS_SAVED;
  w.bWpNotShared = s.locked;
  w.u32DateTime = 1000000;
  w.pt = POINT{1000 * s.slot, 2000};
  std::snprintf(w.sName, sizeof w.sName, "%s", s.name);
  U8 image[WAYPOINT_RECORD_SIZE];
  T_NAV_DATA_vEncodeWaypoint(&w, image);
  const char header[] = {'\x10', '\x42', '\x02', '\x00', 2, 3, (char)(s.slot & 0xFF), (char)(s.slot >> 8)};
  fs::create_directories(base + "/wpts");
  std::ofstream f(base + "/wpts/" + std::to_string(s.slot), std::ios::binary);
  f.write(header, sizeof header);
  f.write(reinterpret_cast<const char*>(image), sizeof image);
}

std::string Base() {
  char tmpl[] = "/tmp/pelvar-share-XXXXXX";
  const std::string base = mkdtemp(tmpl);
  fs::create_directories(base + "/board");
  return base;
}

// A third namespace, joined to B's by a veth pair of its own on another
// subnet, with a route to the units' subnet through B.
struct ThirdNamespace {
  ThirdNamespace(const std::string& nsB, const std::string& unitsNet) {
    const std::string id = std::to_string(getpid() % 100000);
    ns = "pelvar-sh" + id + "c";
    ifB = "pvsh" + id + "b";
    ifC = "pvsh" + id + "c";
    net = "10.235." + std::to_string(getpid() % 250);
    ok = Shell("ip netns add " + ns) && Shell("ip link add " + ifB + " type veth peer name " + ifC) &&
         Shell("ip link set " + ifB + " netns " + nsB) && Shell("ip link set " + ifC + " netns " + ns) &&
         Shell("ip -n " + nsB + " addr add " + net + ".1/30 dev " + ifB) &&
         Shell("ip -n " + ns + " addr add " + net + ".2/30 dev " + ifC) && Shell("ip -n " + nsB + " link set " + ifB + " up") &&
         Shell("ip -n " + ns + " link set " + ifC + " up") && Shell("ip -n " + ns + " link set lo up") &&
         Shell("ip -n " + ns + " route add " + unitsNet + ".0/30 via " + net + ".1");
  }
  ~ThirdNamespace() { Shell("ip netns del " + ns); }
  std::string ns, ifB, ifC, net;
  bool ok = false;
};

// Runs the steps in a child process inside the namespace; whether all went.
bool InNamespace(const std::string& ns, const std::function<bool()>& steps) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(("/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
    _exit(fd >= 0 && setns(fd, CLONE_NEWNET) == 0 && steps() ? 0 : 1);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The bytes of tshark's hex field; anything else in it ends them.
Bytes FromHex(const std::string& hex) {
  Bytes b;
  for (size_t i = 0; i + 1 < hex.size() && isxdigit((unsigned char)hex[i]) && isxdigit((unsigned char)hex[i + 1]); i += 2)
    b.push_back((U8)std::stoul(hex.substr(i, 2), nullptr, 16));
  return b;
}

U32 Get32(const Bytes& b, size_t at) {
  return (U32)b[at] | (U32)b[at + 1] << 8 | (U32)b[at + 2] << 16 | (U32)b[at + 3] << 24;
}

// tshark's capture started in the background, its process ended by its id.
class Capture {
 public:
  Capture(const std::string& ns, const std::string& interface) {
    file = "/tmp/pelvar-share-" + std::to_string(getpid()) + ".pcapng";
    pidFile = file + ".pid";
    // The capture stops by itself after five minutes whatever happens here.
    Shell("{ ip netns exec " + ns + " tshark -q -a duration:300 -i " + interface + " -f 'tcp port 50816' -w " + file +
          " >/dev/null 2>&1 & echo $! > " + pidFile + "; }");
  }
  ~Capture() {
    Stop();
    std::remove(file.c_str());
    std::remove(pidFile.c_str());
  }
  bool Started(int ms) const {
    return WaitFor([&] { return fs::exists(file); }, ms);
  }
  void Stop() {
    const std::string pid = pelvar_test_read(pidFile);
    if (pid.empty() || stopped) return;
    stopped = true;
    const pid_t p = (pid_t)std::stol(pid);
    kill(p, SIGINT);
    WaitFor([&] { return kill(p, 0) != 0; }, 10000);
  }
  // The TCP payload bytes of each direction of each connection, in order.
  // Segments are placed by their sequence numbers: on a loaded machine TCP
  // retransmits, and a segment seen twice must not be counted twice. A
  // direction stops at the first bytes the capture missed (`gaps` names it).
  std::map<std::string, Bytes> Streams(std::set<std::string>* gaps) const {
    std::string out;
    pelvar_test_run("tshark -r " + file +
                        " -Y 'tcp.len > 0' -T fields -e tcp.stream -e ip.src -e tcp.seq -e tcp.payload",
                    &out);
    std::map<std::string, std::map<U64, Bytes>> segments;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      std::string stream, src, payload;
      U64 seq = 0;
      if (!(fields >> stream >> src >> seq >> payload)) continue;
      payload.erase(std::remove(payload.begin(), payload.end(), ':'), payload.end());
      Bytes& b = segments[stream + " " + src][seq];
      const Bytes more = FromHex(payload);
      if (more.size() > b.size()) b = more;
    }
    std::map<std::string, Bytes> streams;
    for (const auto& [key, bySeq] : segments) {
      Bytes& b = streams[key];
      U64 next = 1;  // tshark's relative numbers: the first byte after the SYN
      for (const auto& [seq, bytes] : bySeq) {
        if (seq > next) {
          gaps->insert(key);
          break;
        }
        const U64 skip = next - seq;
        if (skip < bytes.size()) b.insert(b.end(), bytes.begin() + (long)skip, bytes.end());
        next = std::max<U64>(next, seq + bytes.size());
      }
    }
    return streams;
  }
  std::string file, pidFile;
  bool stopped = false;
};

}  // namespace

TEST(NavSharingApp, TwoUnitsShareTheirWaypointsAndNothingElse) {
  VethPair veth;
  if (!veth.ok) GTEST_SKIP() << "network namespaces need root and ip netns";
  ThirdNamespace third(veth.nsB, veth.net);
  ASSERT_TRUE(third.ok);
  const bool bTshark = Shell("command -v tshark");
  const std::string addressOfA = veth.net + ".1", addressOfB = veth.net + ".2";
  const std::string baseA = Base(), baseB = Base();
  for (const Seed& s : kSeeds) WriteWaypoint(baseA, s);
  const std::string baseT = Base();
  AppSeedSettings({baseA, baseB}, baseT, {{FCID("SEND"), 1}});

  std::unique_ptr<Capture> capture;
  if (bTshark) {
    capture = std::make_unique<Capture>(veth.nsA, veth.ifA);
    ASSERT_TRUE(capture->Started(60000)) << "tshark did not start";
  }
  setenv("PELVAR_NETIF", veth.ifA.c_str(), 1);
  AppProcess a(baseA, "fake_transducer nodisclaimer", veth.nsA);
  // A runs its simulator: its boat's position is what MARK marks.
  ASSERT_TRUE(AppStartFromOptions(a)) << a.Output();
  setenv("PELVAR_NETIF", veth.ifB.c_str(), 1);
  setenv("PELVAR_NAV_PEER", addressOfA.c_str(), 1);
  AppProcess b(baseB, "fake_transducer nodisclaimer", veth.nsB);
  unsetenv("PELVAR_NAV_PEER");
  unsetenv("PELVAR_NETIF");

  // B asks, A answers with its slots in use (up to the group tree's
  // separator in the last slot) and asks back; each ends up holding the
  // other as the peer of space 1.
  ASSERT_TRUE(Logged(a, "NAVSTORE: 3 waypoints, 0 routes loaded, 3 group slots", 60000)) << a.Output();
  ASSERT_TRUE(Logged(b, "navigation test: asking " + addressOfA + " for its waypoints", 60000)) << b.Output();
  ASSERT_TRUE(Logged(a, "navigation: data request from " + addressOfB + " accepted, 3000 slots sent", 60000))
      << a.Output() << "\n---- b:\n" << b.Output();
  ASSERT_TRUE(Logged(b, "navigation: " + addressOfA + " shares its waypoints, space 1", 30000)) << b.Output();
  EXPECT_TRUE(Logged(b, "navigation: add slice of 3000 slots from 0 on from " + addressOfA + ", space 1", 30000))
      << b.Output();
  EXPECT_TRUE(Logged(a, "navigation: " + addressOfB + " shares its waypoints, space 1", 30000)) << a.Output();

  // MARK on A, past its first start's quick setup: the new waypoint goes to
  // B as one ADD slice of one slot.
  ASSERT_TRUE(Logged(a, "sonar menus: 2D views and menus of transducer 10", 60000)) << a.Output();
  ASSERT_TRUE(AppLeaveQuickSetup(a)) << a.Output();
  const size_t before = b.Output().size();
  ASSERT_TRUE(WaitFor([&] { return a.Tap(kMarkKey) && Logged(a, "mark: waypoint ", 3000); }, 60000)) << a.Output();
  EXPECT_TRUE(WaitFor([&] {
    return b.Output().find("navigation: add slice of 1 slots from", before) != std::string::npos;
  }, 30000)) << b.Output();

  // A slice from the third namespace claiming A's address: B drops it.
  const std::string addressOfC = third.net + ".2";
  const U32 ipA = inet_addr(addressOfA.c_str()), ipB = inet_addr(addressOfB.c_str());
  const size_t beforeSpoof = b.Output().size();
  ASSERT_TRUE(InNamespace(third.ns, [&] {
    const int fd = RawConnect(ipB, 50816);
    if (fd < 0) return false;
    // DELETE of slots 0 to 2999 of the sender's space.
    Bytes wire = WireHeader(0x1A0002, 0, 20, ipA, 50816, ipB, 50816, 0, GMSG_NO_TOKEN);
    for (U32 v : {1u, 2u, 0u, 3000u, 0u})
      for (int i = 0; i < 4; ++i) wire.push_back((U8)(v >> (8 * i)));
    const bool sent = send(fd, wire.data(), wire.size(), MSG_NOSIGNAL) == (ssize_t)wire.size();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // read before the close
    close(fd);
    return sent;
  })) << "the third namespace could not send";
  EXPECT_TRUE(Logged(b, "navigation: waypoint slice from " + addressOfC + " dropped: not a peer", 20000)) << b.Output();
  EXPECT_EQ(b.Output().find("delete slice", beforeSpoof), std::string::npos) << b.Output();

  // B keeps A's waypoints in memory only.
  std::error_code ec;
  if (fs::exists(baseB + "/wpts", ec))
    for (const auto& f : fs::directory_iterator(baseB + "/wpts")) {
      const std::string bytes = pelvar_test_read(f.path().string());
      EXPECT_EQ(bytes.find("SHARED"), std::string::npos) << f.path();
      EXPECT_EQ(bytes.find("WP00"), std::string::npos) << f.path();
    }

  EXPECT_EQ(b.Stop(), 2) << b.Output();
  EXPECT_EQ(a.Stop(), 2) << a.Output();
  EXPECT_EQ(a.Output().find("FATAL"), std::string::npos);
  EXPECT_EQ(b.Output().find("FATAL"), std::string::npos);

  if (capture) {
    capture->Stop();
    // Every direction of every connection is whole gmsg messages: "GMSG", the
    // id, the flags, the body size, the addresses and tokens, then the body.
    std::map<U32, int> ids;
    Bytes all;
    std::set<std::string> gaps;
    for (const auto& [key, stream] : capture->Streams(&gaps)) {
      size_t at = 0;
      while (at + 72 <= stream.size()) {
        ASSERT_EQ(std::string(stream.begin() + (long)at, stream.begin() + (long)at + 4), "GMSG") << key << " at " << at;
        const U32 size = Get32(stream, at + 12);
        ASSERT_LE(at + 72 + size, stream.size()) << key;
        ids[Get32(stream, at + 4)]++;
        at += 72 + size;
      }
      if (!gaps.count(key)) {
        EXPECT_EQ(at, stream.size()) << key << ": a message cut short";
      }
      all.insert(all.end(), stream.begin(), stream.end());
    }
    EXPECT_GE(ids[0x1A0001], 2) << "a request each way";
    EXPECT_GE(ids[0x1A0002], 2) << "the answer slice and the mark's slice";
    EXPECT_GE(ids[1], 2) << "a status each way";
    const std::string locked = "LOCKEDWPT", shared = "SHAREDONE";
    EXPECT_EQ(std::search(all.begin(), all.end(), locked.begin(), locked.end()), all.end()) << "the locked waypoint";
    EXPECT_NE(std::search(all.begin(), all.end(), shared.begin(), shared.end()), all.end()) << "a shared waypoint";
  }
  for (const std::string& base : {baseA, baseB, baseT}) fs::remove_all(base, ec);
}
