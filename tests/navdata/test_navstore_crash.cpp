// A kill at any moment never tears the navigation store: a child adds,
// edits, moves and deletes waypoints and routes and is killed with SIGKILL
// at random moments, a few hundred times. After each kill the store, loaded
// as the next start loads it, holds every record as its old or its new
// version: nothing half written, nothing lost, nothing unknown.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>

#include "navstore_fixture.h"

namespace {

struct MSG {
  char cPhase;  // 'S' started, 'C' committed
  char cOp;     // 'A' add, 'E' edit, 'M' move, 'D' delete (waypoints); 'r' store, 'x' delete (routes)
  U16 u16Key;   // waypoint name number or route slot
  U32 u32Version;
};

// Waypoints are named "K<n>" and carry their version in the depth.
WAYPOINT Keyed(U32 key, U32 version) {
  WAYPOINT w{};
  w.u8Status = WPT_STATUS_SAVED;
  w.u16Depth = (U16)version;
  w.u32DateTime = 77;
  w.pt = POINT{(S32)key * 10, (S32)key * 7};
  std::snprintf(w.sName, sizeof w.sName, "K%u", key);
  return w;
}

[[noreturn]] void Child(int fd, U32 nextKey, U32 seed) {
  std::memset(s_Waypoint, 0, sizeof s_Waypoint);
  std::memset(s_Route, 0, sizeof s_Route);
  T_NAV_vInitTracksWaypointsRoutes();
  std::mt19937 rng(seed);
  auto send = [fd](MSG m) {
    if (write(fd, &m, sizeof m) != (ssize_t)sizeof m) _exit(4);
  };
  for (;;) {
    std::vector<int> used;
    for (int i = 0; i < MAX_WAYPOINTS; i++)
      if (s_Waypoint[0][i].u8Status == WPT_STATUS_SAVED) used.push_back(i);
    const int pick = used.empty() ? 0 : used[rng() % used.size()];
    U32 key = 0;
    if (!used.empty()) std::sscanf(s_Waypoint[0][pick].sName, "K%u", &key);
    const U32 r = rng() % 100;
    if (used.size() < 40 || (r < 30 && used.size() < 150)) {
      WAYPOINT w = Keyed(nextKey, 1);
      send({'S', 'A', (U16)nextKey, 1});
      if (T_NAV_nAddWaypoint(&w, FALSE) == NAV_NO_ITEM) _exit(5);
      send({'C', 'A', (U16)nextKey, 1});
      nextKey++;
    } else if (r < 55) {
      WAYPOINT w = s_Waypoint[0][pick];
      w.u16Depth++;
      send({'S', 'E', (U16)key, w.u16Depth});
      T_NAV_vSaveWaypoint((U32)pick, &w, FALSE, FALSE);
      send({'C', 'E', (U16)key, w.u16Depth});
    } else if (r < 70) {
      const U32 v = s_Waypoint[0][pick].u16Depth;
      send({'S', 'M', (U16)key, v});
      T_NAV_u16MoveWaypoint(pick);
      send({'C', 'M', (U16)key, v});
    } else if (r < 85) {
      send({'S', 'D', (U16)key, 0});
      T_NAV_bDeleteWaypoint((U32)pick, FALSE);
      send({'C', 'D', (U16)key, 0});
    } else if (r < 95) {
      const U16 slot = (U16)(rng() % MAX_ROUTES);
      ROUTE route{};
      route.nCount = 2;
      route.u32DateTime = s_Route[slot].u32DateTime + 1;
      route.anWaypoint[0] = (U16)pick;
      route.anWaypoint[1] = (U16)pick;
      std::snprintf(route.sName, sizeof route.sName, "R%u", slot);
      send({'S', 'r', slot, route.u32DateTime});
      T_NAV_vRouteStore(slot, &route, FALSE, FALSE);
      send({'C', 'r', slot, route.u32DateTime});
    } else {
      const U16 slot = (U16)(rng() % MAX_ROUTES);
      send({'S', 'x', slot, 0});
      T_NAV_bDeleteRoute(slot, FALSE);
      send({'C', 'x', slot, 0});
    }
  }
}

TEST_F(NavStore, KillAtAnyMomentKeepsOldOrNewRecords) {
  std::map<U32, U32> waypoints;  // key -> version of every stored waypoint
  std::map<U32, U32> routes;     // slot -> version of every stored route
  U32 nextKey = 1;
  std::mt19937 rng(4242);
  int kills = 0;
  const auto start = std::chrono::steady_clock::now();
  // 40 s of rounds on a quiet machine; a loaded one goes on, up to a hard
  // limit, until it has killed as often as the check at the end asks.
  auto more = [&](int round) {
    const auto spent = std::chrono::steady_clock::now() - start;
    if (spent > std::chrono::seconds(150) || round >= 900) return false;
    return kills < 50 || (round < 300 && spent < std::chrono::seconds(40));
  };
  for (int round = 0; more(round); round++) {
    SCOPED_TRACE(round);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const U32 roundKey = nextKey;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      Child(fds[1], roundKey, (U32)round);
    }
    close(fds[1]);
    MSG first;
    ASSERT_EQ(read(fds[0], &first, sizeof first), (ssize_t)sizeof first);
    usleep(std::uniform_int_distribution<int>(0, 15000)(rng));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself, status " << status;
    kills++;
    // Replay the committed operations; keep the one in progress apart.
    MSG m = first, pending{};
    bool bPending = false;
    do {
      if (m.cPhase == 'S') {
        pending = m;
        bPending = true;
        continue;
      }
      bPending = false;
      switch (m.cOp) {
        case 'A':
        case 'E':
        case 'M': waypoints[m.u16Key] = m.u32Version; break;
        case 'D': waypoints.erase(m.u16Key); break;
        case 'r': routes[m.u16Key] = m.u32Version; break;
        case 'x': routes.erase(m.u16Key); break;
      }
      if (m.cOp == 'A') nextKey = std::max(nextKey, (U32)m.u16Key + 1);
    } while (read(fds[0], &m, sizeof m) == (ssize_t)sizeof m);
    close(fds[0]);
    if (bPending && pending.cOp == 'A') nextKey = std::max(nextKey, (U32)pending.u16Key + 1);

    Restart();
    // Every stored waypoint is a known one at its committed version, or the
    // one in progress at its new version; an interrupted move may leave two copies.
    std::map<U32, std::vector<int>> found;
    for (int i = 0; i < MAX_WAYPOINTS; i++) {
      const WAYPOINT& w = s_Waypoint[0][i];
      if (w.u8Status == WPT_STATUS_FREE) continue;
      ASSERT_EQ(w.u8Status, WPT_STATUS_SAVED) << "slot " << i;
      U32 key = 0;
      ASSERT_EQ(std::sscanf(w.sName, "K%u", &key), 1) << "slot " << i;
      ASSERT_EQ(w.pt.x, (S32)key * 10);
      found[key].push_back(i);
      const bool bIsPending = bPending && pending.u16Key == key && pending.cOp != 'r' && pending.cOp != 'x';
      const auto it = waypoints.find(key);
      const bool bOld = it != waypoints.end() && it->second == w.u16Depth;
      const bool bNew = bIsPending && pending.cOp != 'D' && pending.u32Version == w.u16Depth;
      ASSERT_TRUE(bOld || bNew || (bIsPending && pending.cOp == 'D' && it != waypoints.end() && it->second == w.u16Depth))
          << "slot " << i << " K" << key << " version " << w.u16Depth;
    }
    for (const auto& [key, version] : waypoints) {
      const bool bIsPending = bPending && pending.u16Key == key && pending.cOp == 'D';
      ASSERT_TRUE(found.count(key) || bIsPending) << "K" << key << " lost";
      if (found.count(key) && found[key].size() > 1) {
        ASSERT_TRUE(bPending && pending.cOp == 'M' && pending.u16Key == key) << "K" << key << " twice";
      }
    }
    for (int slot = 0; slot < MAX_ROUTES; slot++) {
      const ROUTE& r = s_Route[slot];
      const bool bIsPending = bPending && (pending.cOp == 'r' || pending.cOp == 'x') && pending.u16Key == slot;
      const auto it = routes.find((U32)slot);
      if (r.u32DateTime == 0) {
        ASSERT_TRUE(it == routes.end() || (bIsPending && pending.cOp == 'x')) << "route " << slot << " lost";
        continue;
      }
      ASSERT_EQ(r.nCount, 2u);
      const bool bOld = it != routes.end() && it->second == r.u32DateTime;
      const bool bNew = bIsPending && pending.cOp == 'r' && pending.u32Version == r.u32DateTime;
      ASSERT_TRUE(bOld || bNew) << "route " << slot << " version " << r.u32DateTime;
    }
    // What the store now holds is the committed state of the next round.
    waypoints.clear();
    for (auto& [key, slots] : found) {
      waypoints[key] = s_Waypoint[0][slots[0]].u16Depth;
      for (size_t k = 1; k < slots.size(); k++) T_NAV_bDeleteWaypoint((U32)slots[k], FALSE);
    }
    routes.clear();
    for (int slot = 0; slot < MAX_ROUTES; slot++)
      if (s_Route[slot].u32DateTime != 0) routes[(U32)slot] = s_Route[slot].u32DateTime;
  }
  std::printf("%d kills\n", kills);
  EXPECT_GE(kills, 50);
  for (const char* folder : {"wpts", "routes"})
    for (const auto& e : std::filesystem::directory_iterator(base + "/" + folder))
      EXPECT_EQ(e.path().filename().string().find('.'), std::string::npos) << e.path();
}

}  // namespace
