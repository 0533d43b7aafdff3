// The current-track log: what each append writes, the roll-over threshold,
// the replay of whole records only, the normal-run state as its only
// state, and a child killed at random moments while it records.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "nav/t_nav_tick.h"
#include "nav/u_nav_track.h"
#include "navstore_fixture.h"

namespace {

long FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (long)st.st_size : -1;
}

std::vector<U8> FileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<U8>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<U8>& b) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(b.data()), (std::streamsize)b.size());
}

void Put16(std::vector<U8>& b, U16 v) {
  b.push_back((U8)v);
  b.push_back((U8)(v >> 8));
}
void Put32(std::vector<U8>& b, U32 v) {
  for (int i = 0; i < 4; i++) b.push_back((U8)(v >> (8 * i)));
}
std::vector<U8> Base(S32 x, S32 y, U16 depth) {
  std::vector<U8> b;
  Put32(b, (U32)x);
  Put32(b, (U32)y);
  Put16(b, depth);
  return b;
}
void Record(std::vector<U8>& b, S16 dx, S16 dy, U16 depth) {
  Put16(b, (U16)dx);
  Put16(b, (U16)dy);
  Put16(b, depth);
}

struct PT {
  S32 x, y;
  U16 depth;
  bool gap;
  bool operator==(const PT& o) const { return x == o.x && y == o.y && depth == o.depth && gap == o.gap; }
};

std::vector<PT> Points(TRACK* t) {
  std::vector<PT> v;
  U16 it = 0, depth = 0;
  POINT pt{};
  for (;;) {
    const TRACKPOINT_TYPE e = U_NAV_eScanTrack(t, &it, &pt, &depth);
    if (e == TRACKPOINT_INVALID) break;
    v.push_back(PT{pt.x, pt.y, depth, e == TRACKPOINT_GAP});
  }
  return v;
}

// What the tick does for one point in the normal-run state.
void Record(POINT pt, U16 depth, BOOLEAN gap) {
  TRACK* t = T_NAV_pGetCurrentTrack();
  U16 first = (U16)(t->sHeader.u16FirstDelta + t->sHeader.u16Count - 1);
  if (first != 0xFFFF) first = (U16)(first % MAX_TRACK_DELTAS);
  U_NAV_vAddTrackPoint(t, pt, depth, gap);
  T_NAV_vAddCurrentTrackPointsToNVRAM(first);
}

class TrackLog : public NavStore {
 protected:
  void SetUp() override {
    NavStore::SetUp();
    L_MUTEX_LockWait(RES_NAV_DATA);
    T_NAV_NVRAM_vEraseCurrentTrack();
    U_NAV_vClearTrack(&T_NAV_pGetCurrentTrack()->sHeader);
  }
  void TearDown() override { L_MUTEX_Unlock(RES_NAV_DATA); }
  std::string log1() { return T_NAV_NVRAM_pcCurrentTrackFile(1); }
  std::string log2() { return T_NAV_NVRAM_pcCurrentTrackFile(2); }
  std::unique_ptr<TRACK> fresh{new TRACK{}};
};

TEST_F(TrackLog, FirstAppendWritesTheBaseAndAGapItsMarker) {
  struct Case {
    const char* what;
    BOOLEAN gap;
    long size;
  } cases[] = {{"plain point", FALSE, 10}, {"gap point", TRUE, 28}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    T_NAV_NVRAM_vEraseCurrentTrack();
    U_NAV_vClearTrack(&T_NAV_pGetCurrentTrack()->sHeader);
    Record(POINT{1000, 2000}, 500, FALSE);
    if (c.gap) {
      // The log is erased with a point in the ring: the next point is a gap.
      T_NAV_NVRAM_vEraseCurrentTrack();
      Record(POINT{1500, 2500}, 700, TRUE);
    }
    EXPECT_EQ(FileSize(log2()), c.size);
    std::vector<U8> want = c.gap ? Base(1500, 2500, 700) : Base(1000, 2000, 0);
    if (c.gap) {
      Record(want, 0x7FFF, 0x7FFF, 700);
      Record(want, -32768, -32768, 700);
      Record(want, 1, 1, 700);
    }
    if (!c.gap) want[8] = FileBytes(log2())[8], want[9] = FileBytes(log2())[9];
    EXPECT_EQ(FileBytes(log2()), want);
    U_NAV_vClearTrack(&fresh->sHeader);
    EXPECT_EQ(T_NAV_NVRAM_vScanCurrentTrackFile(fresh.get(), log2().c_str()), (int)c.size);
    // The base alone is the track's one point (a restart right after the
    // first point, or right after a roll-over, keeps it); the start-gap
    // record makes the base a gap point.
    EXPECT_EQ(fresh->sHeader.u16Count, 1);
    EXPECT_EQ(fresh->sHeader.ptLast.x, c.gap ? 1500 : 1000);
  }
  // Appends to a log with its base: 6 bytes a point, 18 a gap.
  Record(POINT{1510, 2490}, 710, FALSE);
  EXPECT_EQ(FileSize(log2()), 34);
  Record(POINT{9000, 9000}, 720, TRUE);
  EXPECT_EQ(FileSize(log2()), 52);
}

TEST_F(TrackLog, RollsOverOnlyAbove131019Bytes) {
  Record(POINT{0, 0}, 1, FALSE);
  Record(POINT{5, 5}, 2, FALSE);
  struct Case {
    int length;
    bool rolls;
  } cases[] = {{131019, false}, {131020, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    unlink(log1().c_str());
    WriteBytes(log2(), std::vector<U8>((size_t)c.length, 0));
    T_NAV_NVRAM_vSetCurrentTrackLogLength(c.length);
    Record(POINT{10, 10}, 3, FALSE);
    if (c.rolls) {
      EXPECT_EQ(FileSize(log1()), c.length);
      EXPECT_EQ(FileSize(log2()), 10);
      EXPECT_EQ(FileBytes(log2()), Base(10, 10, 3));
    } else {
      EXPECT_EQ(FileSize(log1()), -1);
      EXPECT_EQ(FileSize(log2()), c.length + 6);
    }
  }
}

TEST_F(TrackLog, ReplayTakesWholeRecordsAndTheNextAppendCutsBack) {
  std::vector<U8> b = Base(1000, 2000, 500);
  Record(b, 10, -5, 510);
  WriteBytes(log2(), b);
  EXPECT_EQ(T_NAV_NVRAM_vScanCurrentTrackFile(fresh.get(), log2().c_str()), 16);
  EXPECT_EQ(Points(fresh.get()), (std::vector<PT>{{1000, 2000, 0, false}, {1010, 1995, 510, false}}));

  // A cut record: counted as nothing, and cut away before the next append.
  b.push_back(0x33);
  b.push_back(0x44);
  b.push_back(0x55);
  WriteBytes(log2(), b);
  T_NAV_NVRAM_vScanCurrentTrack(T_NAV_pGetCurrentTrack());
  EXPECT_EQ(T_NAV_NVRAM_nCurrentTrackLogLength(), 16);
  EXPECT_EQ(T_NAV_pGetCurrentTrack()->sHeader.u16Count, 2);
  Record(POINT{1020, 1990}, 520, FALSE);
  EXPECT_EQ(FileSize(log2()), 22);
  T_NAV_NVRAM_vScanCurrentTrack(fresh.get());
  EXPECT_EQ(Points(fresh.get()).back(), (PT{1020, 1990, 520, false}));

  // A gap cut short at the end of the file is a cut append, not a movement.
  std::vector<U8> g = b;
  g.resize(16);
  Record(g, 0x7FFF, 0x7FFF, 0);
  Record(g, -32768, -32768, 0);
  WriteBytes(log2(), g);
  EXPECT_EQ(T_NAV_NVRAM_vScanCurrentTrackFile(fresh.get(), log2().c_str()), 16);

  // Eastings wrap, northings hold at the edge.
  std::vector<U8> w = Base(20038000, 15433000, 1);
  Record(w, 500, 500, 2);
  WriteBytes(log2(), w);
  U_NAV_vClearTrack(&fresh->sHeader);
  T_NAV_NVRAM_vScanCurrentTrackFile(fresh.get(), log2().c_str());
  EXPECT_EQ(fresh->sHeader.ptLast.x, 20038500 - 40076600);
  EXPECT_EQ(fresh->sHeader.ptLast.y, 15433198);

  // A base no unit writes, far beyond the date line: brought onto the chart
  // (once it split the move to the next point for ever).
  for (int n : {1, 2}) {
    std::vector<U8> far = Base(2147483000, -2147483000, 1);
    Record(far, 5, 5, 2);
    WriteBytes(T_NAV_NVRAM_pcCurrentTrackFile(n), far);
  }
  T_NAV_NVRAM_vScanCurrentTrack(fresh.get());
  const std::vector<PT> got = Points(fresh.get());
  ASSERT_FALSE(got.empty());
  for (const PT& p : got) {
    EXPECT_LE(std::abs(p.x), TRACK_MAX_EASTING);
    EXPECT_LE(std::abs(p.y), TRACK_MAX_NORTHING);
  }
}

TEST_F(TrackLog, OutsideTheNormalRunStateTheFilesAreLeftAlone) {
  Record(POINT{100, 100}, 1, FALSE);
  Record(POINT{200, 100}, 1, FALSE);
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_SIMULATION, 2);
  TRACK* t = T_NAV_pGetCurrentTrack();
  U_NAV_vAddTrackPoint(t, POINT{300, 100}, 1, FALSE);
  T_NAV_NVRAM_vScanCurrentTrack(t);
  EXPECT_EQ(t->sHeader.u16Count, 3);
  T_NAV_NVRAM_vEraseCurrentTrack();
  EXPECT_EQ(FileSize(log2()), 16);
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, 2);
}

// A long recording with gaps, long moves and roll-overs replays as the ring
// holds it.
TEST_F(TrackLog, ReplayRebuildsTheRingThroughRollOvers) {
  std::mt19937 rng(7);
  POINT pt{-20030000, 100000};
  for (int i = 0; i < 30000; i++) {
    const int r = (int)(rng() % 1000);
    if (r < 3) pt.x += 70000;  // split by the ring into steps
    pt.x += (int)(rng() % 41) - 10;
    pt.y += (int)(rng() % 41) - 20;
    if (pt.x > 20038300) pt.x -= 40076600;
    Record(pt, (U16)i, r >= 3 && r < 8 ? TRUE : FALSE);
  }
  T_NAV_NVRAM_vScanCurrentTrack(fresh.get());
  EXPECT_GT(FileSize(log1()), 0);
  const std::vector<PT> ring = Points(T_NAV_pGetCurrentTrack());
  const std::vector<PT> replay = Points(fresh.get());
  ASSERT_EQ(replay.size(), ring.size());
  // The oldest point of a full ring carries no depth of its own; compare
  // from the second.
  for (size_t i = 1; i < ring.size(); i++) ASSERT_EQ(replay[i], ring[i]) << i;
}

// The start-up replay builds its ring apart from the ring's own add: over
// logs holding every kind of record (gaps, lone marker halves, steps of
// -32,768 and +32,767, crossings of the date line, the poles' edge, depths
// that look like markers) and of every length about a full ring, it leaves
// the header and points the add leaves.
TEST_F(TrackLog, StartUpReplayEqualsTheRingsOwnAdd) {
  struct Case {
    const char* what;
    S32 x, y;      // the base
    int nRecords;  // in each file
    int kind;      // which odd records are mixed in
  } cases[] = {
      {"plain drift, two full logs", 100000, 6000000, 21836, 0},
      {"plain drift, short logs", 100000, 6000000, 700, 0},
      {"gaps and odd records", -5000, 200000, 21836, 1},
      {"along the date line", 20037000, 100, 21836, 2},
      {"at the northern edge", 0, 15432000, 21836, 3},
      {"at the southern edge with gaps", 30000, -15432500, 21836, 4},
      {"over one full ring", 100, 100, 21000, 1},
      {"any bytes", 0, 0, 21836, 5},
      {"logs longer than a ring", 7000, -7000, 30000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::mt19937 rng((U32)c.nRecords + (U32)c.kind);
    for (int n : {1, 2}) {
      std::vector<U8> b = Base(c.x, c.y, 7);
      if (c.kind == 5) {
        // Whatever a damaged card holds, a cut record at the end included.
        b.clear();
        for (int i = 0; i < 6 * c.nRecords + 13; i++) b.push_back((U8)(rng() % 16 == 0 ? 0x7F + (rng() & 1) : rng()));
      }
      for (int i = 0; i < (c.kind == 5 ? 0 : c.nRecords); i++) {
        const int r = (int)(rng() % 1000);
        S16 dx = (S16)((int)(rng() % 41) - 20), dy = (S16)((int)(rng() % 41) - 20);
        const U16 depth = (U16)(r < 5 ? 0x7FFF + (r & 1) : rng() % 5000);
        if (c.kind == 2) dx = (S16)(dx + (i % 2000 < 1000 ? 300 : -300));
        if (c.kind >= 3) dy = (S16)(dy + (c.kind == 3 ? 25 : -25));
        if (c.kind == 4 && r < 20) {
          Record(b, 0x7FFF, 0x7FFF, 0);
          Record(b, -32768, -32768, 0);
        } else if (c.kind == 1 && r < 40) {
          switch (r % 8) {
            case 0:  // a gap
              Record(b, 0x7FFF, 0x7FFF, 0);
              Record(b, -32768, -32768, 0);
              break;
            case 1: dx = -32768; break;
            case 2: dy = -32768; break;
            case 3: dx = 32767; break;
            case 4: dy = 32767; break;
            case 5: Record(b, 0x7FFF, 0x7FFF, depth); break;  // a first half alone
            case 6: dx = 30000, dy = -30000; break;
            default: break;
          }
        }
        Record(b, dx, dy, depth);
      }
      WriteBytes(T_NAV_NVRAM_pcCurrentTrackFile(n), b);
    }
    T_NAV_NVRAM_vScanCurrentTrack(fresh.get());
    std::unique_ptr<TRACK> added(new TRACK{});
    U_NAV_vClearTrack(&added->sHeader);
    T_NAV_NVRAM_vScanCurrentTrackFile(added.get(), log1().c_str());
    T_NAV_NVRAM_vScanCurrentTrackFile(added.get(), log2().c_str());
    const TRACK_HEADER& g = fresh->sHeader;
    const TRACK_HEADER& w = added->sHeader;
    ASSERT_EQ(g.u16Count, w.u16Count);
    EXPECT_EQ(g.u16FirstDelta, 0);
    const POINT got[] = {g.ptFirst, g.ptLast, g.ptLowerLeft, g.ptUpperRight};
    const POINT want[] = {w.ptFirst, w.ptLast, w.ptLowerLeft, w.ptUpperRight};
    for (int k = 0; k < 4; k++) {
      EXPECT_EQ(got[k].x, want[k].x) << k;
      EXPECT_EQ(got[k].y, want[k].y) << k;
    }
    for (U32 k = 0; k + 1 < w.u16Count; k++) {
      const TRACK_DELTA_DEPTH_TRIPLE& a = fresh->aDelta[k];
      const TRACK_DELTA_DEPTH_TRIPLE& e = added->aDelta[(w.u16FirstDelta + k) % MAX_TRACK_DELTAS];
      ASSERT_TRUE(a.x == e.x && a.y == e.y && a.u16Depth == e.u16Depth) << k;
    }
    EXPECT_EQ(Points(fresh.get()), Points(added.get()));
  }
}

// ---- Kill at any moment -------------------------------------------------------

// Point i of the recording: eastings strictly increasing, so a point names its index.
POINT Nth(U32 i) { return POINT{1000 + (S32)i * 7, 5000 + (S32)(i % 100) * 3}; }

[[noreturn]] void Child(int fd, U32 from) {
  L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_NVRAM_vScanCurrentTrack(T_NAV_pGetCurrentTrack());
  for (U32 i = from;; i++) {
    // A restart begins a new segment, as the tick's power-on gap does.
    Record(Nth(i), (U16)(i & 0x7FFF), i == from || i % 37 == 0 ? TRUE : FALSE);
    if (write(fd, &i, sizeof i) != (ssize_t)sizeof i) _exit(4);
  }
}

TEST_F(TrackLog, KillAtAnyMomentReplaysAPrefixAndLaterAppendsStayAligned) {
  std::mt19937 rng(99);
  U32 next = 0;
  std::vector<bool> gapAt;
  int kills = 0;
  const auto start = std::chrono::steady_clock::now();
  // 45 s of rounds on a quiet machine; a loaded one goes on, up to a hard
  // limit, until the kills and the roll-over the checks at the end ask for.
  auto more = [&](int round) {
    const auto spent = std::chrono::steady_clock::now() - start;
    if (spent > std::chrono::seconds(240) || round >= 480) return false;
    return kills < 30 || next <= (U32)MAX_TRACK_DELTAS || (round < 120 && spent < std::chrono::seconds(45));
  };
  for (int round = 0; more(round); round++) {
    SCOPED_TRACE(round);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const U32 from = next;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      Child(fds[1], from);
    }
    close(fds[1]);
    U32 committed = 0;
    ASSERT_EQ(read(fds[0], &committed, sizeof committed), (ssize_t)sizeof committed);
    // A loaded machine that is still short of the roll-over after the quiet
    // machine's time lets every child write a good stretch of points before
    // the kill's random moment, counted in points, not time, as a slow
    // machine writes few in any time.
    const bool bBehind = std::chrono::steady_clock::now() - start > std::chrono::seconds(45) &&
                         next <= (U32)MAX_TRACK_DELTAS;
    if (bBehind) {
      const auto waitStart = std::chrono::steady_clock::now();
      U32 m = 0;
      while (committed < from + 1500 && std::chrono::steady_clock::now() - waitStart < std::chrono::seconds(20) &&
             read(fds[0], &m, sizeof m) == (ssize_t)sizeof m) {
        committed = m;
      }
    }
    usleep(std::uniform_int_distribution<int>(0, bBehind || round % 10 == 9 ? 400000 : 20000)(rng));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself, status " << status;
    kills++;
    U32 m = 0;
    while (read(fds[0], &m, sizeof m) == (ssize_t)sizeof m) committed = m;
    close(fds[0]);
    if (gapAt.size() < committed + 2) gapAt.resize(committed + 2);
    for (U32 i = from; i < committed + 2; i++) gapAt[i] = i == from || i % 37 == 0;

    U_NAV_vClearTrack(&fresh->sHeader);
    T_NAV_NVRAM_vScanCurrentTrack(fresh.get());
    const int length = T_NAV_NVRAM_nCurrentTrackLogLength();
    EXPECT_TRUE(length == 0 || (length >= 10 && (length - 10) % 6 == 0)) << length;
    const std::vector<PT> got = Points(fresh.get());
    ASSERT_FALSE(got.empty());
    ASSERT_EQ((got[0].x - 1000) % 7, 0);
    const U32 a = (U32)((got[0].x - 1000) / 7);
    for (size_t k = 0; k < got.size(); k++) {
      const POINT want = Nth(a + (U32)k);
      ASSERT_EQ(got[k].x, want.x) << "point " << k;
      ASSERT_EQ(got[k].y, want.y) << "point " << k;
      if (k > 0) {
        ASSERT_EQ(got[k].gap, (bool)gapAt[a + k]) << "point " << k;
      }
    }
    const U32 b = a + (U32)got.size() - 1;
    // The newest point replayed: the last one committed, the one being
    // written, or the one before when the log held its base alone.
    ASSERT_GE(b + 1, committed);
    ASSERT_LE(b, committed + 1);
    next = b + 1;
  }
  std::printf("%d kills, %u points\n", kills, next);
  EXPECT_GE(kills, 30);
  EXPECT_GT(next, (U32)MAX_TRACK_DELTAS);  // through at least one roll-over
}

}  // namespace
