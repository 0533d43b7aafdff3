// The current-track log.
//
// Every point the engine adds to the current track is appended to
// "cr_track/track.2" as 6 bytes (dx, dy, depth; s16, s16, u16,
// little-endian) after a 10-byte base record (x, y, depth; s32, s32, u16),
// instead of rewriting the 131,072-byte ring. A gap is the ring's marker
// pair (0x7FFF, 0x7FFF), (-32768, -32768) and the step after it, written as
// one 18-byte append; a gap at the base is the marker and the record (1, 1).
// Once the log passes 131,019 bytes (a base and a full ring of steps) the
// next append renames it to "track.1" and begins a new "track.2", so a
// replay of both restores at least a full ring.
//
// What a kill or power cut at any moment leaves: the log is only ever
// appended to, so at worst its last append is cut. The replay uses whole
// records only (a gap's 18 bytes count as one) and the log length it
// leaves is the end of the last whole one; before the next append the file
// is cut back to that length, so every later record lands on its boundary.
// A roll-over cut between its unlink and its rename leaves "track.2" alone,
// which the replay reads as before. An erase flushes the folder, so a saved
// track's points do not come back as the current track after a power cut.
//
// The log is written, replayed and erased in the normal-run state alone
// (the tick tests "CCST" before it appends), and appended to only once this
// run has replayed or erased it: the state is known after the first ticks
// may run, and an append before the replay would cut the stored track
// away. Its length is a single global touched only under RES_NAV_DATA,
// which every caller holds.
#include "navdata/t_nav_crtrack.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kernel/l_log.h"
#include "nav/u_nav_track.h"
#include "navdata/t_nav_nvram.h"
#include "system/h_database.h"

namespace {

constexpr S16 MARKER_FIRST = 0x7FFF;
constexpr S16 MARKER_SECOND = -32768;
constexpr S32 TURN = 40076600;
// A log the unit wrote never passes 131,037 bytes; the replay reads no more
// than two of those from a file it finds, whoever wrote it.
constexpr long MAX_LOG_READ = 2 * 131072;

int s_currentTrackOffset = 0;
// Set by the first replay or erase of this run: until then the files hold
// a track the ring does not, and an append would cut it away.
bool s_bLogTaken = false;

BOOLEAN bNormalRun(void) {
  S32 n = 0;
  return H_DATABASE_bFetchS32(FCID("CCST"), &n, nullptr, nullptr) && n == STATE_NORMAL_RUN ? TRUE : FALSE;
}

std::string sFile(int nFile) {
  return std::string(T_NAV_NVRAM_pcFolder(0)) + (nFile == 1 ? "/track.1" : "/track.2");
}

void vPut16(U8* p, U16 v) {
  p[0] = (U8)v;
  p[1] = (U8)(v >> 8);
}
void vPut32(U8* p, U32 v) {
  for (int i = 0; i < 4; i++) p[i] = (U8)(v >> (8 * i));
}
U16 u16Get(const U8* p) { return (U16)(p[0] | (p[1] << 8)); }
U32 u32Get(const U8* p) { return (U32)p[0] | ((U32)p[1] << 8) | ((U32)p[2] << 16) | ((U32)p[3] << 24); }

U8* pPutRecord(U8* p, S16 dx, S16 dy, U16 u16Depth) {
  vPut16(p, (U16)dx);
  vPut16(p + 2, (U16)dy);
  vPut16(p + 4, u16Depth);
  return p + CRTRACK_RECORD_SIZE;
}
U8* pPutEntry(U8* p, const TRACK_DELTA_DEPTH_TRIPLE& d) { return pPutRecord(p, d.x, d.y, d.u16Depth); }

U16 u16Ring(U32 n) { return (U16)(n % MAX_TRACK_DELTAS); }

// The point ring entry nEnd leads to: the newest point walked back over the
// steps after nEnd up to the newest one, the marker pairs among them
// skipped. Exact however many entries one tick wrote (a long move is split
// into several steps, and a roll-over may fall on the first of them).
POINT ptReachedBy(const TRACK* pTrack, U16 nEnd, U16 nLast) {
  POINT pt = pTrack->sHeader.ptLast;
  U32 n = (nLast + MAX_TRACK_DELTAS - nEnd) % MAX_TRACK_DELTAS;
  U16 i = nLast;
  while (n > 0) {
    const U16 iPrev = u16Ring(i + MAX_TRACK_DELTAS - 1u);
    const TRACK_DELTA_DEPTH_TRIPLE& d = pTrack->aDelta[i];
    const TRACK_DELTA_DEPTH_TRIPLE& e = pTrack->aDelta[iPrev];
    if (n >= 2 && d.x == MARKER_SECOND && d.y == MARKER_SECOND && e.x == MARKER_FIRST && e.y == MARKER_FIRST) {
      i = u16Ring(iPrev + MAX_TRACK_DELTAS - 1u);
      n -= 2;
      continue;
    }
    pt = U_NAV_ptFoldTrackPoint(POINT{(S32)((S64)pt.x - d.x), (S32)((S64)pt.y - d.y)});
    i = iPrev;
    n--;
  }
  return pt;
}

BOOLEAN bWriteAll(int fd, const U8* p, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t w = write(fd, p + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return FALSE;
    done += (size_t)w;
  }
  return TRUE;
}

void vSyncFolder(void) {
  int fd = open(T_NAV_NVRAM_pcFolder(0), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// The point a record leads to from the newest point: eastings wrap, northings
// hold at the edge.
POINT ptStep(const POINT& last, S16 dx, S16 dy) {
  S64 x = (S64)last.x + dx;
  if (x > TRACK_MAX_EASTING) x -= TURN;
  else if (x < -TRACK_MAX_EASTING) x += TURN;
  S64 y = (S64)last.y + dy;
  if (y > TRACK_MAX_NORTHING) y = TRACK_MAX_NORTHING;
  else if (y < -TRACK_MAX_NORTHING) y = -TRACK_MAX_NORTHING;
  return POINT{(S32)x, (S32)y};
}

// A base point as the chart holds it, whatever the file says: a point
// beyond the date line more than once round would never come within a
// step's reach of the track, and the ring would split the move for ever.
POINT ptBaseInRange(POINT pt) {
  S64 x = ((S64)pt.x + TRACK_MAX_EASTING) % TURN;
  if (x < 0) x += TURN;
  x -= TRACK_MAX_EASTING;
  const S32 y = std::clamp(pt.y, -TRACK_MAX_NORTHING, TRACK_MAX_NORTHING);
  return POINT{(S32)x, y};
}

// Replays into a track through the ring's own add.
struct TRACK_SINK {
  TRACK* pTrack;
  bool bEmpty() const { return pTrack->sHeader.u16Count == 0; }
  POINT ptLast() const { return pTrack->sHeader.ptLast; }
  void vAdd(POINT pt, U16 u16Depth, BOOLEAN bGap) { U_NAV_vAddTrackPoint(pTrack, pt, u16Depth, bGap); }
  void vStep(S16 dx, S16 dy, U16 u16Depth, BOOLEAN bGap) { vAdd(ptStep(ptLast(), dx, dy), u16Depth, bGap); }
};

bool bMarkerFirst(const TRACK_DELTA_DEPTH_TRIPLE& d) { return d.x == MARKER_FIRST && d.y == MARKER_FIRST; }
bool bMarkerSecond(const TRACK_DELTA_DEPTH_TRIPLE& d) { return d.x == MARKER_SECOND && d.y == MARKER_SECOND; }

S32 s32FoldEasting(S64 x) {
  if (x > TRACK_MAX_EASTING) x -= TURN;
  else if (x < -TRACK_MAX_EASTING) x += TURN;
  return (S32)x;
}

// Builds the ring a start-up replay leaves, as the ring's add would, but
// with its entries in a plain array whose oldest ones are passed over
// rather than moved: two full logs add twice what the ring keeps. The ring
// is written once at the end, its oldest entry at index 0. It keeps the
// add's rules: steps beyond 32,767 m split in halves, a gap's marker pair
// before its step, the oldest entry (a marker and its step together) going
// when the ring is full, the box growing over every point added.
struct RING_BUILDER {
  std::vector<TRACK_DELTA_DEPTH_TRIPLE> e;
  size_t s = 0;  // the oldest entry kept
  bool bNone = true;
  POINT ptFirst{}, ptNewest{}, ptLL{}, ptUR{};

  size_t nEntries() const { return e.size() - s; }
  bool bEmpty() const { return bNone; }
  POINT ptLast() const { return ptNewest; }
  void vDropOldest() {
    if (nEntries() == 0) return;
    size_t nDrop = 1, kStep = 0;
    if (nEntries() > 2 && bMarkerFirst(e[s]) && bMarkerSecond(e[s + 1])) nDrop = 3, kStep = 2;
    const TRACK_DELTA_DEPTH_TRIPLE& d = e[s + kStep];
    ptFirst = U_NAV_ptFoldTrackPoint(POINT{(S32)((S64)ptFirst.x + d.x), (S32)((S64)ptFirst.y + d.y)});
    s += nDrop;
  }
  void vAdd(POINT pt, U16 u16Depth, BOOLEAN bGap) {
    pt = U_NAV_ptFoldTrackPoint(pt);
    if (bNone) {
      ptFirst = ptNewest = ptLL = ptUR = pt;
      bNone = false;
      return;
    }
    for (;;) {
      const S32 dx = s32FoldEasting((S64)pt.x - ptNewest.x);
      const S32 dy = pt.y - ptNewest.y;
      if (dx > 32767 || dx < -32767 || dy > 32767 || dy < -32767) {
        const S64 u = (S64)ptNewest.x + dx;
        vAdd(POINT{s32FoldEasting(((S64)ptNewest.x + u) / 2), (S32)(((S64)ptNewest.y + pt.y) / 2)}, u16Depth, bGap);
        continue;
      }
      if (bGap) {
        while (nEntries() > (size_t)MAX_TRACK_DELTAS - 3) vDropOldest();
        e.push_back({MARKER_FIRST, MARKER_FIRST, 0});
        e.push_back({MARKER_SECOND, MARKER_SECOND, 0});
      } else if (nEntries() >= (size_t)MAX_TRACK_DELTAS) {
        vDropOldest();
      }
      e.push_back({(S16)dx, (S16)dy, u16Depth});
      ptNewest = pt;
      ptLL = POINT{std::min(ptLL.x, pt.x), std::min(ptLL.y, pt.y)};
      ptUR = POINT{std::max(ptUR.x, pt.x), std::max(ptUR.y, pt.y)};
      return;
    }
  }
  // A record's step: where it neither wraps nor reaches the edge (nearly
  // always) it is the ring's entry as it stands.
  void vStep(S16 dx, S16 dy, U16 u16Depth, BOOLEAN bGap) {
    const S64 x = (S64)ptNewest.x + dx, y = (S64)ptNewest.y + dy;
    if (bGap || bNone || x > TRACK_MAX_EASTING || x < -TRACK_MAX_EASTING || y > TRACK_MAX_NORTHING ||
        y < -TRACK_MAX_NORTHING) {
      vAdd(ptStep(ptNewest, dx, dy), u16Depth, bGap);
      return;
    }
    if (nEntries() >= (size_t)MAX_TRACK_DELTAS) vDropOldest();
    e.push_back({dx, dy, u16Depth});
    ptNewest = POINT{(S32)x, (S32)y};
    if (ptNewest.x < ptLL.x) ptLL.x = ptNewest.x;
    if (ptNewest.y < ptLL.y) ptLL.y = ptNewest.y;
    if (ptNewest.x > ptUR.x) ptUR.x = ptNewest.x;
    if (ptNewest.y > ptUR.y) ptUR.y = ptNewest.y;
  }
  void vWriteTo(TRACK* pTrack) const {
    TRACK_HEADER& h = pTrack->sHeader;
    U_NAV_vClearTrack(&h);
    if (bNone) return;
    const size_t n = nEntries();
    if (n > 0) std::memcpy(pTrack->aDelta, e.data() + s, n * sizeof e[0]);
    h.u16FirstDelta = 0;
    h.u16Count = (U16)(n + 1);
    h.ptFirst = ptFirst;
    h.ptLast = ptNewest;
    h.ptLowerLeft = ptLL;
    h.ptUpperRight = ptUR;
  }
};

long nReadLog(const std::string& path, std::unique_ptr<U8[]>& buf) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  const long nWant = st.st_size < MAX_LOG_READ ? (long)st.st_size : MAX_LOG_READ;
  buf.reset(new U8[(size_t)nWant + 1]);
  long done = 0;
  while (done < nWant) {
    ssize_t n = read(fd, buf.get() + done, (size_t)(nWant - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  close(fd);
  return done;
}

template <typename SINK>
int nReplay(SINK& sink, const char* pcFileName) {
  if (pcFileName == nullptr) return 0;
  std::unique_ptr<U8[]> buf;
  const long n = nReadLog(pcFileName, buf);
  if (n < CRTRACK_BASE_SIZE) return 0;
  const U8* b = buf.get();
  const POINT ptBase{(S32)u32Get(b), (S32)u32Get(b + 4)};
  const U16 u16BaseDepth = u16Get(b + 8);
  bool bBaseHeld = true;
  long pos = CRTRACK_BASE_SIZE;
  auto rec = [b](long at, S16* dx, S16* dy, U16* d) {
    *dx = (S16)u16Get(b + at);
    *dy = (S16)u16Get(b + at + 2);
    *d = u16Get(b + at + 4);
  };
  auto addBase = [&](BOOLEAN bGap) {
    sink.vAdd(ptBaseInRange(ptBase), u16BaseDepth, bGap);
    bBaseHeld = false;
  };
  while (pos + CRTRACK_RECORD_SIZE <= n) {
    S16 dx, dy;
    U16 depth;
    rec(pos, &dx, &dy, &depth);
    BOOLEAN bGap = FALSE;
    if (dx == MARKER_FIRST && dy == MARKER_FIRST) {
      // A gap is appended as one 18-byte unit: cut short at the end of the
      // file, it is a cut append, not a movement.
      if (pos + 3 * CRTRACK_RECORD_SIZE > n) break;
      S16 dx2, dy2;
      U16 depth2;
      rec(pos + CRTRACK_RECORD_SIZE, &dx2, &dy2, &depth2);
      if (dx2 == MARKER_SECOND && dy2 == MARKER_SECOND) {
        rec(pos + 2 * CRTRACK_RECORD_SIZE, &dx, &dy, &depth);
        pos += 3 * CRTRACK_RECORD_SIZE;
        bGap = TRUE;
      } else {
        if (bBaseHeld) addBase(FALSE);
        sink.vStep(dx, dy, 0, FALSE);
        sink.vStep(dx2, dy2, depth2, FALSE);
        pos += 2 * CRTRACK_RECORD_SIZE;
        continue;
      }
    } else {
      pos += CRTRACK_RECORD_SIZE;
    }
    if (bBaseHeld && bGap && dx == 1 && dy == 1) {
      addBase(TRUE);
      continue;
    }
    if (bBaseHeld) addBase(FALSE);
    sink.vStep(dx, dy, depth, bGap);
  }
  return (int)pos;
}

}  // namespace

const char* T_NAV_NVRAM_pcCurrentTrackFile(int nFile) {
  static thread_local std::string s;
  s = sFile(nFile);
  return s.c_str();
}

int T_NAV_NVRAM_nCurrentTrackLogLength(void) { return s_currentTrackOffset; }
void T_NAV_NVRAM_vSetCurrentTrackLogLength(int nLength) { s_currentTrackOffset = nLength < 0 ? 0 : nLength; }

void T_NAV_NVRAM_vAddCurrentTrackPoint(const TRACK* pTrack, U16 nDeltaIndex, U16 nLastDeltaIndex, BOOLEAN bGapPoint) {
  if (pTrack == nullptr || nDeltaIndex >= MAX_TRACK_DELTAS) return;
  if (nLastDeltaIndex != 0xFFFF && nLastDeltaIndex >= MAX_TRACK_DELTAS) return;
  if (!s_bLogTaken) return;
  const std::string path2 = sFile(2);
  if (s_currentTrackOffset > CRTRACK_ROLL_OVER) {
    const std::string path1 = sFile(1);
    unlink(path1.c_str());
    if (rename(path2.c_str(), path1.c_str()) != 0 && errno != ENOENT)
      log_me("NAVSTORE: cannot roll %s over: %s", path2.c_str(), strerror(errno));
    s_currentTrackOffset = 0;
  }
  int fd = open(path2.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return;
  // Whatever lies beyond the last whole record (a cut append, or a file
  // another hand shortened) goes before this append lands.
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return;
  }
  if (st.st_size < s_currentTrackOffset) s_currentTrackOffset = 0;
  if (st.st_size != s_currentTrackOffset && ftruncate(fd, s_currentTrackOffset) != 0) {
    close(fd);
    return;
  }
  if (lseek(fd, s_currentTrackOffset, SEEK_SET) < 0) {
    close(fd);
    return;
  }
  U8 buf[CRTRACK_BASE_SIZE + 3 * CRTRACK_RECORD_SIZE];
  U8* p = buf;
  if (s_currentTrackOffset == 0) {
    POINT pt = pTrack->sHeader.ptLast;
    U16 u16Depth = pTrack->aDelta[nDeltaIndex].u16Depth;
    if (nLastDeltaIndex != 0xFFFF) {
      const U16 nEnd = bGapPoint ? u16Ring(nDeltaIndex + 2u) : nDeltaIndex;
      pt = ptReachedBy(pTrack, nEnd, nLastDeltaIndex);
      u16Depth = pTrack->aDelta[nEnd].u16Depth;
    }
    vPut32(p, (U32)pt.x);
    vPut32(p + 4, (U32)pt.y);
    vPut16(p + 8, u16Depth);
    p += CRTRACK_BASE_SIZE;
    if (bGapPoint) {
      p = pPutRecord(p, MARKER_FIRST, MARKER_FIRST, u16Depth);
      p = pPutRecord(p, MARKER_SECOND, MARKER_SECOND, u16Depth);
      p = pPutRecord(p, 1, 1, u16Depth);
    }
  } else if (bGapPoint) {
    for (U32 k = 0; k < 3; k++) p = pPutEntry(p, pTrack->aDelta[u16Ring(nDeltaIndex + k)]);
  } else {
    p = pPutEntry(p, pTrack->aDelta[nDeltaIndex]);
  }
  // One write: a kill cuts the append as a whole or within its last record.
  if (bWriteAll(fd, buf, (size_t)(p - buf))) s_currentTrackOffset += (int)(p - buf);
  close(fd);
}

int T_NAV_NVRAM_vScanCurrentTrackFile(TRACK* pTrack, const char* pcFileName) {
  if (pTrack == nullptr) return 0;
  TRACK_SINK sink{pTrack};
  return nReplay(sink, pcFileName);
}

void T_NAV_NVRAM_vScanCurrentTrack(TRACK* pTrack) {
  if (pTrack == nullptr || !bNormalRun()) return;
  RING_BUILDER ring;
  ring.e.reserve(2 * MAX_TRACK_DELTAS + 64);
  nReplay(ring, sFile(1).c_str());
  s_currentTrackOffset = nReplay(ring, sFile(2).c_str());
  ring.vWriteTo(pTrack);
  s_bLogTaken = true;
  log_me("NAVSTORE: current track of %u points from its log (%d bytes)", (unsigned)pTrack->sHeader.u16Count,
         s_currentTrackOffset);
}

void T_NAV_NVRAM_vEraseCurrentTrack(void) {
  if (!bNormalRun()) return;
  unlink(sFile(1).c_str());
  unlink(sFile(2).c_str());
  vSyncFolder();
  s_currentTrackOffset = 0;
  s_bLogTaken = true;
}
