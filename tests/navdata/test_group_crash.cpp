// A kill at any moment never costs the group tree an item: a child creates
// and deletes groups, links and unlinks waypoints and runs collections, and
// is killed with SIGKILL at random moments. After each kill the next start
// finds the same root, and every waypoint that a group reached both before
// and after the change in flight is still there and still reached.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "navdata/t_nav_group_data.h"
#include "navstore_fixture.h"

namespace {

struct MSG {
  char cPhase;  // 'S' started, 'C' committed
  char cOp;     // 'G' new group a under b, 'W' new waypoint a into b, 'L' link a into b,
                // 'U' unlink a from b, 'D' delete group a, 'C' collection
  U16 a, b;
  U8 bDone;     // the operation's result, with 'C'
};

// The tree as groups and waypoints named by their keys ("G<n>", "K<n>"; the
// root is group 0).
struct MODEL {
  std::map<U32, U32> parent;                // group -> parent group
  std::map<U32, std::multiset<U32>> links;  // waypoint -> groups that link it
  std::set<U32> Reached() const {
    std::set<U32> out;
    for (const auto& [w, groups] : links)
      for (U32 g : groups) {
        U32 cur = g;
        int guard = 0;
        while (cur != 0 && parent.count(cur) && guard++ < 100) cur = parent.at(cur);
        if (cur == 0) {
          out.insert(w);
          break;
        }
      }
    return out;
  }
  void Apply(const MSG& m) {
    switch (m.cOp) {
      case 'G': parent[m.a] = m.b; break;
      case 'W':
      case 'L':
        if (m.bDone) links[m.a].insert(m.b);
        break;
      case 'U':
        if (m.bDone && links.count(m.a) && links[m.a].count(m.b)) links[m.a].erase(links[m.a].find(m.b));
        break;
      case 'D': parent.erase(m.a); break;
    }
  }
};

U32 KeyOf(const char* name, char c) {
  U32 k = 0;
  return name[0] == c && std::sscanf(name + 1, "%u", &k) == 1 ? k : 0xFFFFFFFF;
}

// The model of the tree in the tables, walked from the root.
MODEL Derive(U16 root) {
  MODEL m;
  std::vector<std::pair<U16, U32>> todo{{root, 0}};
  std::set<U16> seen{root};
  while (!todo.empty()) {
    auto [g, key] = todo.back();
    todo.pop_back();
    GROUP_SLOT* h = T_NAV_pGetGroupSlot(g);
    if (h == nullptr) continue;
    int guard = 0;
    for (U16 cur = h->header.u16FirstBodyIndex; cur != NAV_NO_ITEM && guard++ < 750;) {
      GROUP_SLOT* b = T_NAV_pGetGroupSlot(cur);
      if (b == nullptr || b->body.u8Status != WPT_STATUS_GROUP_BODY) break;
      for (U16 e : b->body.u16Item) {
        if (e < MAX_WAYPOINTS && s_Waypoint[0][e].u8Status == WPT_STATUS_SAVED) {
          const U32 k = KeyOf(s_Waypoint[0][e].sName, 'K');
          if (k != 0xFFFFFFFF) m.links[k].insert(key);
        } else if (T_NAV_bIsGroupId(e) && !seen.count(e)) {
          GROUP_SLOT* c = T_NAV_pGetGroupSlot(e);
          if (c == nullptr || c->header.u8Status != WPT_STATUS_GROUP_HEADER) continue;
          seen.insert(e);
          const U32 k = KeyOf(c->header.sName, 'G');
          m.parent[k] = key;
          todo.push_back({e, k});
        }
      }
      cur = b->body.u16NextIndex;
    }
  }
  return m;
}

U16 FindByName(char c, U32 key) {
  char name[12];
  std::snprintf(name, sizeof name, "%c%u", c, key);
  for (int i = 0; i < MAX_WAYPOINTS; i++) {
    const WAYPOINT& w = s_Waypoint[0][i];
    const bool bWanted = c == 'G' ? w.u8Status == WPT_STATUS_GROUP_HEADER : w.u8Status == WPT_STATUS_SAVED;
    if (bWanted && std::strncmp(w.sName, name, sizeof w.sName) == 0) return (U16)(c == 'G' ? 0xC000 + i : i);
  }
  return NAV_NO_ITEM;
}

[[noreturn]] void Child(int fd, U32 nextKey, U32 seed) {
  std::mt19937 rng(seed);
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  auto send = [fd](MSG m) {
    if (write(fd, &m, sizeof m) != (ssize_t)sizeof m) _exit(4);
  };
  for (;;) {
    const MODEL model = Derive(root);
    std::vector<U32> groups{0};
    for (const auto& [g, p] : model.parent) groups.push_back(g);
    std::vector<U32> waypoints;
    for (const auto& [w, gs] : model.links) waypoints.push_back(w);
    auto id = [&](U32 g) { return g == 0 ? root : FindByName('G', g); };
    const U32 r = rng() % 100;
    const U32 g = groups[rng() % groups.size()];
    if (groups.size() < 6 || r < 12) {
      const U32 k = nextKey++;
      send({'S', 'G', (U16)k, (U16)g, 0});
      GROUP_HEADER h{};
      h.u8Status = WPT_STATUS_GROUP_HEADER;
      h.u32DateTime = 5;
      h.u16ParentIndex = id(g);
      h.u16FirstBodyIndex = NAV_NO_ITEM;
      std::snprintf(h.sName, sizeof h.sName, "G%u", k);
      const U16 n = T_NAV_GROUP_DATA_nNewGroup(&h);
      if (n == NAV_NO_ITEM || !T_NAV_GROUP_DATA_bAddLink(id(g), n)) _exit(5);
      send({'C', 'G', (U16)k, (U16)g, 1});
    } else if (waypoints.size() < 30 || r < 40) {
      const U32 k = nextKey++;
      const bool bLocked = g == 0 && rng() % 3 == 0;
      send({'S', 'W', (U16)k, (U16)g, 0});
      WAYPOINT w{};
      w.u8Status = WPT_STATUS_SAVED;
      w.bWpNotShared = bLocked;
      w.u32DateTime = 77;
      w.pt = POINT{(S32)k * 10, (S32)k * 7};
      std::snprintf(w.sName, sizeof w.sName, "K%u", k);
      const U16 n = T_NAV_nAddWaypoint(&w, FALSE);
      if (n == NAV_NO_ITEM) _exit(6);
      const BOOLEAN b = T_NAV_GROUP_DATA_bAddLink(id(g), n);
      send({'C', 'W', (U16)k, (U16)g, (U8)b});
    } else if (r < 60) {
      const U32 k = waypoints[rng() % waypoints.size()];
      const U16 n = FindByName('K', k);
      if (n == NAV_NO_ITEM || s_Waypoint[0][n].bWpNotShared) continue;
      send({'S', 'L', (U16)k, (U16)g, 0});
      const BOOLEAN b = T_NAV_GROUP_DATA_bAddLink(id(g), n);
      send({'C', 'L', (U16)k, (U16)g, (U8)b});
    } else if (r < 80) {
      const U32 k = waypoints[rng() % waypoints.size()];
      const auto& gs = model.links.at(k);
      const U32 from = *std::next(gs.begin(), (long)(rng() % gs.size()));
      send({'S', 'U', (U16)k, (U16)from, 0});
      const BOOLEAN b = T_NAV_GROUP_DATA_bRemoveLink(id(from), FindByName('K', k));
      send({'C', 'U', (U16)k, (U16)from, (U8)b});
    } else if (r < 90 && g != 0) {
      const U32 p = model.parent.at(g);
      send({'S', 'D', (U16)g, (U16)p, 0});
      const U16 n = id(g);
      T_NAV_GROUP_DATA_bRemoveLink(id(p), n);
      T_NAV_GROUP_DATA_bDeleteGroup(n);
      send({'C', 'D', (U16)g, (U16)p, 1});
    } else {
      send({'S', 'C', 0, 0, 0});
      T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(root);
      send({'C', 'C', 0, 0, 1});
    }
  }
}

class GroupCrash : public NavStore {};

TEST_F(GroupCrash, KillAtAnyMomentKeepsTheRootAndEveryLinkedItem) {
  RemoveGroupFiles();
  StartWithTree();
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  ASSERT_NE(root, NAV_NO_ITEM);
  U32 nextKey = 1;
  std::mt19937 rng(5454);
  int kills = 0;
  const auto start = std::chrono::steady_clock::now();
  // 40 s of rounds on a quiet machine; a loaded one goes on, up to a hard
  // limit, until it has killed as often as the check at the end asks.
  auto more = [&](int round) {
    const auto spent = std::chrono::steady_clock::now() - start;
    if (spent > std::chrono::seconds(150) || round >= 600) return false;
    return kills < 30 || (round < 200 && spent < std::chrono::seconds(40));
  };
  for (int round = 0; more(round); round++) {
    SCOPED_TRACE(round);
    MODEL model = Derive(root);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      Child(fds[1], nextKey, (U32)round);
    }
    close(fds[1]);
    MSG m;
    ASSERT_EQ(read(fds[0], &m, sizeof m), (ssize_t)sizeof m);
    usleep(std::uniform_int_distribution<int>(0, 20000)(rng));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself, status " << status;
    kills++;
    MSG pending{};
    bool bPending = false;
    do {
      if (m.a >= nextKey && (m.cOp == 'G' || m.cOp == 'W')) nextKey = m.a + 1u;
      if (m.cPhase == 'S') {
        pending = m;
        bPending = true;
        continue;
      }
      bPending = false;
      model.Apply(m);
    } while (read(fds[0], &m, sizeof m) == (ssize_t)sizeof m);
    close(fds[0]);
    // Reached before the change in flight and after it, whatever its result.
    std::set<U32> required = model.Reached();
    if (bPending) {
      MODEL after = model;
      pending.bDone = 1;
      after.Apply(pending);
      const std::set<U32> r2 = after.Reached();
      std::set<U32> both;
      for (U32 k : required)
        if (r2.count(k)) both.insert(k);
      required = both;
    }

    StartWithTree();
    ASSERT_EQ(T_NAV_GROUP_DATA_nGetRootGroup(), root) << "the root was not found";
    const std::set<U32> reached = Derive(root).Reached();
    for (U32 k : required) ASSERT_TRUE(reached.count(k)) << "K" << k << " lost";
  }
  std::printf("%d kills\n", kills);
  EXPECT_GE(kills, 30);
}

}  // namespace
