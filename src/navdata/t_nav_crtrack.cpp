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
#include <bit>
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
//
// Which entries go is settled once, at the end: the add drops the oldest
// unit only when a new entry would not fit, so the units it has dropped
// by the end are the fewest oldest ones that leave at most a full ring,
// which is what the end drops. A plain run of records (no marker, no step
// of -32,768, no point past the date line or the edge) is the ring's
// entries byte for byte, so such a run is taken a block at a time: one
// pass for the point and box, then one copy.
// A growing array of ring entries that leaves new room uninitialised: the
// replay writes every entry it makes room for.
class ENTRIES {
 public:
  size_t size() const { return m_n; }
  const TRACK_DELTA_DEPTH_TRIPLE* data() const { return m_p.get(); }
  const TRACK_DELTA_DEPTH_TRIPLE& operator[](size_t k) const { return m_p[k]; }
  void reserve(size_t n) {
    if (n <= m_cap) return;
    std::unique_ptr<TRACK_DELTA_DEPTH_TRIPLE[]> p(new TRACK_DELTA_DEPTH_TRIPLE[n]);
    if (m_n > 0) std::memcpy(p.get(), m_p.get(), m_n * sizeof p[0]);
    m_p = std::move(p);
    m_cap = n;
  }
  // Room for n more entries at the end, uninitialised.
  TRACK_DELTA_DEPTH_TRIPLE* pGrow(size_t n) {
    if (m_n + n > m_cap) reserve(std::max(m_n + n, 2 * m_cap));
    m_n += n;
    return m_p.get() + m_n - n;
  }
  void push_back(const TRACK_DELTA_DEPTH_TRIPLE& d) { *pGrow(1) = d; }

 private:
  std::unique_ptr<TRACK_DELTA_DEPTH_TRIPLE[]> m_p;
  size_t m_n = 0, m_cap = 0;
};

struct RING_BUILDER {
  ENTRIES e;
  bool bNone = true;
  POINT ptOldest{}, ptNewest{}, ptLL{}, ptUR{};
  // Where each gap's marker pair begins, oldest first.
  std::vector<size_t> aMarker;
  // The point after the first n entries, for some n (the ends of blocks).
  std::vector<std::pair<size_t, POINT>> aKnown;

  bool bEmpty() const { return bNone; }
  POINT ptLast() const { return ptNewest; }
  void vPush(S16 dx, S16 dy, U16 u16Depth) { e.push_back({dx, dy, u16Depth}); }
  void vAdd(POINT pt, U16 u16Depth, BOOLEAN bGap) {
    pt = U_NAV_ptFoldTrackPoint(pt);
    if (bNone) {
      ptOldest = ptNewest = ptLL = ptUR = pt;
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
        aMarker.push_back(e.size());
        vPush(MARKER_FIRST, MARKER_FIRST, 0);
        vPush(MARKER_SECOND, MARKER_SECOND, 0);
      }
      vPush((S16)dx, (S16)dy, u16Depth);
      ptNewest = pt;
      ptLL = POINT{std::min(ptLL.x, pt.x), std::min(ptLL.y, pt.y)};
      ptUR = POINT{std::max(ptUR.x, pt.x), std::max(ptUR.y, pt.y)};
      return;
    }
  }
  void vStep(S16 dx, S16 dy, U16 u16Depth, BOOLEAN bGap) { vAdd(ptStep(ptNewest, dx, dy), u16Depth, bGap); }
  // Takes the leading records of p (nRecords of them) that form a plain
  // run; how many it took. Blocks whose points all stay in range and whose
  // steps are all plain are taken whole; the block that is not is taken up
  // to its first record that needs the add's own rules.
  size_t nPlainRun(const U8* p, size_t nRecords) {
    if (bNone) return 0;
    constexpr size_t BLOCK = 64;
    size_t nDone = 0;
    while (nDone < nRecords) {
      const size_t m = std::min(BLOCK, nRecords - nDone);
      const U8* q = p + nDone * CRTRACK_RECORD_SIZE;
      // A step of -32,768 on either axis, or of +32,767 (a marker's first
      // half, and rare enough to take singly), or a depth that looks like
      // one (rarer still): the block is taken one record at a time.
      S16 nMin = 32767, nMax = -32768;
      for (size_t j = 0; j < m * 3; j++) {
        const S16 w = (S16)u16Get(q + 2 * j);
        nMin = std::min(nMin, w);
        nMax = std::max(nMax, w);
      }
      const bool bad = nMin == -32768 || nMax == 32767;
      S32 x = ptNewest.x, y = ptNewest.y, lx = ptLL.x, ly = ptLL.y, ux = ptUR.x, uy = ptUR.y;
      // A point inside the box needs no more: one test an axis.
      U32 wx = (U32)(ux - lx), wy = (U32)(uy - ly);
      const size_t nLoop = bad ? 0 : m;
#pragma GCC unroll 4
      for (size_t i = 0; i < nLoop; i++) {
        x += (S16)u16Get(q + i * CRTRACK_RECORD_SIZE);
        y += (S16)u16Get(q + i * CRTRACK_RECORD_SIZE + 2);
        if ((U32)(x - lx) > wx || (U32)(y - ly) > wy) {
          lx = std::min(lx, x);
          ux = std::max(ux, x);
          ly = std::min(ly, y);
          uy = std::max(uy, y);
          wx = (U32)(ux - lx);
          wy = (U32)(uy - ly);
        }
      }
      size_t nTake = m;
      // Every point of the block lies within the box it leaves.
      if (bad || lx < -TRACK_MAX_EASTING || ux > TRACK_MAX_EASTING || ly < -TRACK_MAX_NORTHING ||
          uy > TRACK_MAX_NORTHING) {
        q = p + nDone * CRTRACK_RECORD_SIZE;
        x = ptNewest.x, y = ptNewest.y, lx = ptLL.x, ly = ptLL.y, ux = ptUR.x, uy = ptUR.y;
        for (nTake = 0; nTake < m; nTake++, q += CRTRACK_RECORD_SIZE) {
          const S32 dx = (S16)u16Get(q), dy = (S16)u16Get(q + 2);
          const S32 nx = x + dx, ny = y + dy;
          if (dx == -32768 || dy == -32768 || dx == 32767 || nx < -TRACK_MAX_EASTING || nx > TRACK_MAX_EASTING ||
              ny < -TRACK_MAX_NORTHING || ny > TRACK_MAX_NORTHING)
            break;
          x = nx;
          y = ny;
          lx = std::min(lx, x);
          ux = std::max(ux, x);
          ly = std::min(ly, y);
          uy = std::max(uy, y);
        }
      }
      ptNewest = POINT{x, y};
      ptLL = POINT{lx, ly};
      ptUR = POINT{ux, uy};
      nDone += nTake;
      // A point on the date line itself may stand for either side of it,
      // where the walk from the oldest would take the other: none is kept.
      if (nTake > 0 && x != TRACK_MAX_EASTING && x != -TRACK_MAX_EASTING) aKnown.emplace_back(e.size() + nDone, ptNewest);
      if (nTake < m) break;
    }
    TRACK_DELTA_DEPTH_TRIPLE* pTo = e.pGrow(nDone);
    if constexpr (std::endian::native == std::endian::little) {
      static_assert(sizeof(TRACK_DELTA_DEPTH_TRIPLE) == CRTRACK_RECORD_SIZE);
      std::memcpy(pTo, p, nDone * CRTRACK_RECORD_SIZE);
    } else {
      for (size_t i = 0; i < nDone; i++, p += CRTRACK_RECORD_SIZE)
        pTo[i] = {(S16)u16Get(p), (S16)u16Get(p + 2), u16Get(p + 4)};
    }
    return nDone;
  }
  // The point after the first n entries: from the nearest known point
  // before it, over the entries between (a marker's halves move nothing).
  POINT ptAfter(size_t n) const {
    size_t k = 0;
    POINT pt = ptOldest;
    auto it = std::upper_bound(aKnown.begin(), aKnown.end(), n,
                               [](size_t v, const std::pair<size_t, POINT>& a) { return v < a.first; });
    if (it != aKnown.begin()) {
      --it;
      k = it->first;
      pt = it->second;
    }
    for (; k < n; k++) {
      const TRACK_DELTA_DEPTH_TRIPLE& d = e[k];
      if (bMarkerSecond(d) || (k + 1 < e.size() && bMarkerFirst(d) && bMarkerSecond(e[k + 1]))) continue;
      pt = U_NAV_ptFoldTrackPoint(POINT{(S32)((S64)pt.x + d.x), (S32)((S64)pt.y + d.y)});
    }
    return pt;
  }
  void vWriteTo(TRACK* pTrack) const {
    TRACK_HEADER& h = pTrack->sHeader;
    U_NAV_vClearTrack(&h);
    if (bNone) return;
    // The oldest units dropped until a full ring is left: single entries,
    // or a marker pair with its step.
    size_t s = 0;
    auto m = aMarker.begin();
    while (e.size() - s > (size_t)MAX_TRACK_DELTAS) {
      const size_t nOver = e.size() - s - MAX_TRACK_DELTAS;
      while (m != aMarker.end() && *m < s) ++m;
      if (m == aMarker.end() || *m - s >= nOver) {
        s += nOver;
        break;
      }
      s = *m + 3;
      ++m;
    }
    const size_t n = e.size() - s;
    if (n > 0) std::memcpy(pTrack->aDelta, e.data() + s, n * sizeof e[0]);
    h.u16FirstDelta = 0;
    h.u16Count = (U16)(n + 1);
    h.ptFirst = ptAfter(s);
    h.ptLast = ptNewest;
    h.ptLowerLeft = ptLL;
    h.ptUpperRight = ptUR;
  }
};

// The ring's own add takes a plain run one record at a time.
size_t nPlainRun(TRACK_SINK&, const U8*, size_t) { return 0; }
size_t nPlainRun(RING_BUILDER& ring, const U8* p, size_t nRecords) { return ring.nPlainRun(p, nRecords); }

// Reads a log a piece at a time, so a replay holds no copy of a whole
// file beside the ring it builds.
class LOG_READER {
 public:
  // Reads through pBuffer (nBuffer bytes, at least 64) when given one.
  LOG_READER(const char* pcPath, U8* pBuffer, size_t nBuffer) : m_pBuf(pBuffer), m_nCap(nBuffer) {
    m_fd = open(pcPath, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) return;
    struct stat st;
    if (fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(m_fd);
      m_fd = -1;
      return;
    }
    m_nLeft = st.st_size < MAX_LOG_READ ? (long)st.st_size : MAX_LOG_READ;
    if (m_pBuf == nullptr || m_nCap < 64) {
      m_own.reset(new U8[CHUNK]);
      m_pBuf = m_own.get();
      m_nCap = CHUNK;
    }
  }
  ~LOG_READER() {
    if (m_fd >= 0) close(m_fd);
  }
  LOG_READER(const LOG_READER&) = delete;
  LOG_READER& operator=(const LOG_READER&) = delete;
  // The next n bytes (n at most 64), or nullptr when the file ends sooner.
  const U8* pPeek(size_t n) {
    if (m_end - m_at < n) vFill();
    return m_end - m_at >= n ? m_pBuf + m_at : nullptr;
  }
  // Bytes that pPeek's pointer may be read to.
  size_t nHeld() const { return m_end - m_at; }
  void vSkip(size_t n) { m_at += n; }

 private:
  static constexpr size_t CHUNK = 48 * 1024;
  void vFill() {
    if (m_fd < 0) return;
    std::memmove(m_pBuf, m_pBuf + m_at, m_end - m_at);
    m_end -= m_at;
    m_at = 0;
    while (m_nLeft > 0 && m_end < m_nCap) {
      const size_t nWant = std::min(m_nCap - m_end, (size_t)m_nLeft);
      ssize_t n = read(m_fd, m_pBuf + m_end, nWant);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        m_nLeft = 0;
        break;
      }
      m_end += (size_t)n;
      m_nLeft -= n;
    }
  }
  int m_fd = -1;
  long m_nLeft = 0;
  U8* m_pBuf;
  size_t m_nCap;
  std::unique_ptr<U8[]> m_own;
  size_t m_at = 0, m_end = 0;
};

template <typename SINK>
int nReplay(SINK& sink, const char* pcFileName, U8* pBuffer = nullptr, size_t nBuffer = 0) {
  if (pcFileName == nullptr) return 0;
  LOG_READER rd(pcFileName, pBuffer, nBuffer);
  const U8* b = rd.pPeek(CRTRACK_BASE_SIZE);
  if (b == nullptr) return 0;
  const POINT ptBase{(S32)u32Get(b), (S32)u32Get(b + 4)};
  const U16 u16BaseDepth = u16Get(b + 8);
  rd.vSkip(CRTRACK_BASE_SIZE);
  bool bBaseHeld = true;
  long pos = CRTRACK_BASE_SIZE;
  auto rec = [](const U8* p, S16* dx, S16* dy, U16* d) {
    *dx = (S16)u16Get(p);
    *dy = (S16)u16Get(p + 2);
    *d = u16Get(p + 4);
  };
  auto addBase = [&](BOOLEAN bGap) {
    sink.vAdd(ptBaseInRange(ptBase), u16BaseDepth, bGap);
    bBaseHeld = false;
  };
  for (;;) {
    const U8* p = rd.pPeek(CRTRACK_RECORD_SIZE);
    if (p == nullptr) break;
    if (!bBaseHeld) {
      const size_t nRun = nPlainRun(sink, p, rd.nHeld() / CRTRACK_RECORD_SIZE);
      if (nRun > 0) {
        rd.vSkip(nRun * CRTRACK_RECORD_SIZE);
        pos += (long)nRun * CRTRACK_RECORD_SIZE;
        continue;
      }
    }
    S16 dx, dy;
    U16 depth;
    rec(p, &dx, &dy, &depth);
    BOOLEAN bGap = FALSE;
    if (dx == MARKER_FIRST && dy == MARKER_FIRST) {
      // A gap is appended as one 18-byte unit: cut short at the end of the
      // file, it is a cut append, not a movement.
      p = rd.pPeek(3 * CRTRACK_RECORD_SIZE);
      if (p == nullptr) break;
      S16 dx2, dy2;
      U16 depth2;
      rec(p + CRTRACK_RECORD_SIZE, &dx2, &dy2, &depth2);
      if (dx2 == MARKER_SECOND && dy2 == MARKER_SECOND) {
        rec(p + 2 * CRTRACK_RECORD_SIZE, &dx, &dy, &depth);
        rd.vSkip(3 * CRTRACK_RECORD_SIZE);
        pos += 3 * CRTRACK_RECORD_SIZE;
        bGap = TRUE;
      } else {
        if (bBaseHeld) addBase(FALSE);
        sink.vStep(dx, dy, 0, FALSE);
        sink.vStep(dx2, dy2, depth2, FALSE);
        rd.vSkip(2 * CRTRACK_RECORD_SIZE);
        pos += 2 * CRTRACK_RECORD_SIZE;
        continue;
      }
    } else {
      rd.vSkip(CRTRACK_RECORD_SIZE);
      pos += CRTRACK_RECORD_SIZE;
    }
    if (bBaseHeld && bGap && dx == 1 && dy == 1) {
      addBase(TRUE);
      continue;
    }
    if (bBaseHeld) addBase(FALSE);
    sink.vStep(dx, dy, depth, bGap);
  }
  // A log of the track's first point alone holds just its base.
  if (bBaseHeld) addBase(FALSE);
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
  ring.aKnown.reserve((2 * MAX_TRACK_DELTAS) / 64 + 64);
  // The track is written only at the end: until then it is the read buffer.
  U8* pBuffer = reinterpret_cast<U8*>(pTrack);
  nReplay(ring, sFile(1).c_str(), pBuffer, sizeof(TRACK));
  s_currentTrackOffset = nReplay(ring, sFile(2).c_str(), pBuffer, sizeof(TRACK));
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
