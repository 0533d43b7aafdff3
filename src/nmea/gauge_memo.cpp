// The kept gauge drawing steps: see gauge_memo.h.
//
// A kept step holds runs of buffer pixels (every pixel its key may touch,
// runs joined across small gaps, whose pixels it leaves as they were) and
// the runs' values before and after its last drawing. A copy-in first
// compares every run with its "before" and only then writes: a step whose
// pixels underneath changed is drawn again, never half copied. The table
// is small and searched by hash; the least recently used step gives way.
#include "nmea/gauge_memo.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::size_t KEPT_STEPS = 256;
// Touched pixels closer than this are kept as one run.
constexpr U32 RUN_GAP = 64;
// A step touching more than this is not kept (a whole-screen picture).
constexpr std::size_t MAX_PIXELS = 200000;
// All kept steps together hold at most this many pixels (about 8 MB with
// their before and after values and runs); the least recently used give way.
constexpr std::size_t KEPT_PIXELS = 1000000;

// What a step's pixels depend on besides its key: the buffer's shape.
struct Geometry {
  U32 u32Stride, u32Rows;
  S32 s32High;
  PIXEL l, t, r, b;
  bool operator==(const Geometry&) const = default;
};

struct Kept {
  bool bUsed = false;
  bool bValues = false;
  bool bTooLarge = false;  // always drawn
  bool bProbed = false;    // runs found (a key met once is only drawn)
  U64 u64Hash = 0;
  U64 u64LastUse = 0;
  Geometry geometry{};
  std::vector<U8> key;
  std::vector<U32> runAt, runLength;
  std::vector<U16> before, after;
};

Kept s_kept[KEPT_STEPS];
// The hashes of s_kept (0: unused), searched first.
U64 s_au64Hash[KEPT_STEPS];
U64 s_u64Clock = 0;
BOOLEAN s_bEnabled = TRUE;
U32 s_u32Replays = 0, s_u32Draws = 0;
std::vector<U16> s_probe[2];
std::vector<U32> s_changed[2];

Geometry geometryOf(const BITMAP* p) {
  return {p->__u32PixelWidthOfBuffer, p->__u32PixelHeightOfBuffer, p->pixels_high_full_screen,
          p->s32ClipLeft,           p->s32ClipTop,               p->s32ClipRight,
          p->s32ClipBottom};
}

U64 u64Mix(U64 h, U64 w) {
  h ^= w;
  h *= 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

U64 u64Hash(const U8* p, std::size_t n, const Geometry& g) {
  U64 h = n;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    U64 w;
    std::memcpy(&w, p + i, sizeof w);
    h = u64Mix(h, w);
  }
  U64 tail = 0;
  std::memcpy(&tail, p + i, n - i);
  h = u64Mix(h, tail);
  U64 ag[(sizeof g + 7) / 8] = {};
  std::memcpy(ag, &g, sizeof g);
  for (U64 w : ag) h = u64Mix(h, w);
  return h;
}

// The pixels of a probe buffer that are no longer u16Fill, in order; each
// is put back, so the buffer stays all u16Fill.
void vCollectChanged(std::vector<U16>& buf, U16 u16Fill, std::vector<U32>* pOut) {
  pOut->clear();
  const std::size_t n = buf.size();
  // Whole blocks are compared with a block of the fill by the library's
  // compare, which is many times a plain loop's speed: a step touches few.
  constexpr std::size_t BLOCK = 256;
  static U16 s_au16Block[2][BLOCK];
  U16* pBlock = s_au16Block[u16Fill == 0 ? 0 : 1];
  if (pBlock[0] != u16Fill) std::fill_n(pBlock, BLOCK, u16Fill);
  std::size_t i = 0;
  for (; i + BLOCK <= n; i += BLOCK) {
    if (std::memcmp(&buf[i], pBlock, sizeof s_au16Block[0]) == 0) continue;
    for (std::size_t k = i; k < i + BLOCK; ++k)
      if (buf[k] != u16Fill) {
        pOut->push_back(static_cast<U32>(k));
        buf[k] = u16Fill;
      }
  }
  for (; i < n; ++i)
    if (buf[i] != u16Fill) {
      pOut->push_back(static_cast<U32>(i));
      buf[i] = u16Fill;
    }
}

// Every pixel the step may touch, as runs; FALSE when too many or no probe
// buffer could be had.
bool bProbe(const BITMAP* pBitmap, GAUGE_MEMO_DRAW pfnDraw, void* pvContext, Kept* k) {
  const std::size_t n = static_cast<std::size_t>(pBitmap->__u32PixelWidthOfBuffer) * pBitmap->__u32PixelHeightOfBuffer;
  static const U16 fills[2] = {0x0000, 0xFFFF};
  for (int i = 0; i < 2; ++i) {
    if (s_probe[i].size() != n) s_probe[i].assign(n, fills[i]);
    BITMAP probe = *pBitmap;
    probe.pBuffer = reinterpret_cast<U32*>(s_probe[i].data());
    pfnDraw(&probe, pvContext);
    vCollectChanged(s_probe[i], fills[i], &s_changed[i]);
  }
  if (s_changed[0].size() + s_changed[1].size() > 2 * MAX_PIXELS) return false;
  std::vector<U32> all;
  all.reserve(s_changed[0].size() + s_changed[1].size());
  std::merge(s_changed[0].begin(), s_changed[0].end(), s_changed[1].begin(), s_changed[1].end(),
             std::back_inserter(all));
  all.erase(std::unique(all.begin(), all.end()), all.end());
  if (all.size() > MAX_PIXELS) return false;
  k->runAt.clear();
  k->runLength.clear();
  for (U32 at : all) {
    if (!k->runAt.empty() && at - (k->runAt.back() + k->runLength.back()) < RUN_GAP) {
      k->runLength.back() = at + 1 - k->runAt.back();
      continue;
    }
    k->runAt.push_back(at);
    k->runLength.push_back(1);
  }
  std::size_t total = 0;
  for (U32 len : k->runLength) total += len;
  k->before.resize(total);
  k->after.resize(total);
  return true;
}

void vRead(const U16* px, const Kept& k, std::vector<U16>* pTo) {
  U16* to = pTo->data();
  for (std::size_t r = 0; r < k.runAt.size(); ++r) {
    std::memcpy(to, px + k.runAt[r], k.runLength[r] * sizeof(U16));
    to += k.runLength[r];
  }
}

// Runs are mostly short: compared and copied in place, the library's
// calls only for long ones.
constexpr U32 SHORT_RUN = 12;

bool bSameBefore(const U16* px, const Kept& k) {
  const U16* from = k.before.data();
  for (std::size_t r = 0; r < k.runAt.size(); ++r) {
    const U32 n = k.runLength[r];
    const U16* at = px + k.runAt[r];
    if (n <= SHORT_RUN) {
      U16 diff = 0;
      for (U32 i = 0; i < n; ++i) diff |= static_cast<U16>(at[i] ^ from[i]);
      if (diff != 0) return false;
    } else if (std::memcmp(at, from, n * sizeof(U16)) != 0) {
      return false;
    }
    from += n;
  }
  return true;
}

void vWriteAfter(U16* px, const Kept& k) {
  const U16* from = k.after.data();
  for (std::size_t r = 0; r < k.runAt.size(); ++r) {
    const U32 n = k.runLength[r];
    U16* at = px + k.runAt[r];
    if (n <= SHORT_RUN)
      for (U32 i = 0; i < n; ++i) at[i] = from[i];
    else
      std::memcpy(at, from, n * sizeof(U16));
    from += n;
  }
}

Kept* pFind(const CGaugeKey& key, U64 u64Hash, const Geometry& g) {
  for (std::size_t i = 0; i < KEPT_STEPS; ++i) {
    if (s_au64Hash[i] != u64Hash) continue;
    const Kept& k = s_kept[i];
    if (k.bUsed && k.geometry == g && k.key.size() == key.nLength() &&
        std::memcmp(k.key.data(), key.pBytes(), key.nLength()) == 0)
      return &s_kept[i];
  }
  return nullptr;
}

Kept* pMakeRoom(void) {
  Kept* pOldest = &s_kept[0];
  for (Kept& k : s_kept) {
    if (!k.bUsed) return &k;
    if (k.u64LastUse < pOldest->u64LastUse) pOldest = &k;
  }
  return pOldest;
}

// Forgets the least recently used steps other than k while all together
// hold more than KEPT_PIXELS.
void vKeepWithinBudget(const Kept* k) {
  for (;;) {
    std::size_t total = 0;
    Kept* pOldest = nullptr;
    for (Kept& e : s_kept) {
      if (!e.bUsed) continue;
      total += e.before.size();
      if (&e != k && (pOldest == nullptr || e.u64LastUse < pOldest->u64LastUse)) pOldest = &e;
    }
    if (total <= KEPT_PIXELS || pOldest == nullptr) return;
    s_au64Hash[pOldest - s_kept] = 0;
    *pOldest = Kept{};
  }
}

}  // namespace

CGaugeKey::CGaugeKey(GAUGE_MEMO_SITE eSite) { Add(static_cast<U32>(eSite)); }

void CGaugeKey::vAddBytes(const void* p, std::size_t n) {
  if (m_nLength + n > ROOM) {
    m_bUsable = FALSE;
    return;
  }
  std::memcpy(m_au8Bytes + m_nLength, p, n);
  m_nLength += n;
}

CGaugeKey& CGaugeKey::AddText(const char* pText) {
  if (pText == nullptr) {
    Add(static_cast<U8>(0xFF));
    return *this;
  }
  vAddBytes(pText, std::strlen(pText) + 1);
  return *this;
}

void GAUGE_MEMO_vDraw(BITMAP* pBitmap, const CGaugeKey& key, GAUGE_MEMO_DRAW pfnDraw, void* pvContext) {
  if (pfnDraw == nullptr) return;
  if (!s_bEnabled || !key.bUsable() || pBitmap == nullptr || pBitmap->pBuffer == nullptr) {
    ++s_u32Draws;
    pfnDraw(pBitmap, pvContext);
    return;
  }
  U16* px = reinterpret_cast<U16*>(pBitmap->pBuffer);
  const Geometry g = geometryOf(pBitmap);
  const U64 h = u64Hash(key.pBytes(), key.nLength(), g);
  Kept* k = pFind(key, h, g);
  if (k != nullptr && k->bTooLarge) {
    k->u64LastUse = ++s_u64Clock;
    ++s_u32Draws;
    pfnDraw(pBitmap, pvContext);
    return;
  }
  if (k != nullptr && k->bValues && bSameBefore(px, *k)) {
    vWriteAfter(px, *k);
    k->u64LastUse = ++s_u64Clock;
    ++s_u32Replays;
    return;
  }
  if (k == nullptr) {
    // A key met for the first time is only drawn: a value that changes
    // every frame never pays for the probes.
    k = pMakeRoom();
    *k = Kept{};
    k->bUsed = true;
    k->u64Hash = h;
    s_au64Hash[k - s_kept] = h;
    k->geometry = g;
    k->key.assign(key.pBytes(), key.pBytes() + key.nLength());
    k->u64LastUse = ++s_u64Clock;
    ++s_u32Draws;
    pfnDraw(pBitmap, pvContext);
    return;
  }
  if (!k->bProbed) {
    k->bProbed = true;
    if (!bProbe(pBitmap, pfnDraw, pvContext, k)) {
      k->bTooLarge = true;
      k->runAt.clear();
      k->runLength.clear();
      k->before.clear();
      k->after.clear();
      k->u64LastUse = ++s_u64Clock;
      ++s_u32Draws;
      pfnDraw(pBitmap, pvContext);
      return;
    }
    k->u64LastUse = ++s_u64Clock;
    vKeepWithinBudget(k);
  }
  vRead(px, *k, &k->before);
  ++s_u32Draws;
  pfnDraw(pBitmap, pvContext);
  vRead(px, *k, &k->after);
  k->bValues = true;
  k->u64LastUse = ++s_u64Clock;
}

void GAUGE_MEMO_vForgetAll(void) {
  for (Kept& k : s_kept) k = Kept{};
  for (U64& h : s_au64Hash) h = 0;
  s_probe[0] = {};
  s_probe[1] = {};
}

void GAUGE_MEMO_vEnable(BOOLEAN bEnable) {
  s_bEnabled = bEnable;
  if (!bEnable) GAUGE_MEMO_vForgetAll();
}

U32 GAUGE_MEMO_u32Replays(void) { return s_u32Replays; }
U32 GAUGE_MEMO_u32Draws(void) { return s_u32Draws; }
