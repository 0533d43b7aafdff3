// The integer traces of circles, arcs and rounded corners, and the walk over
// their visible part.
#include "graphics/g_trace.h"

#include <algorithm>

namespace g_trace {

namespace {

thread_local U64 s_u64Work = 0;

// floor(sqrt(n)) in integers: Newton's steps from above.
unsigned long long u64Isqrt(unsigned long long n) {
  if (n == 0) return 0;
  const int bits = 64 - __builtin_clzll(n);
  unsigned long long x = 1ull << ((bits + 1) / 2);
  for (;;) {
    const unsigned long long y = (x + n / x) / 2;
    if (y >= x) return x;
    x = y;
  }
}

// Sorts ranges by their low end and joins those that overlap or touch.
int nMerge(RANGE* p, int n) {
  std::sort(p, p + n, [](const RANGE& x, const RANGE& y) { return x.lo < y.lo; });
  int m = 0;
  for (int k = 0; k < n; k++) {
    if (m > 0 && p[k].lo <= p[m - 1].hi + 1)
      p[m - 1].hi = std::max(p[m - 1].hi, p[k].hi);
    else
      p[m++] = p[k];
  }
  return m;
}

// The values of c + nSign x v that lie in r, as values v >= 0.
RANGE rangeOf(long long c, int nSign, RANGE r) {
  if (r.lo > r.hi) return {1, 0};
  RANGE v = nSign > 0 ? RANGE{r.lo - c, r.hi - c} : RANGE{c - r.hi, c - r.lo};
  if (v.lo < 0) v.lo = 0;
  return v;
}

}  // namespace

U64 u64Work(void) { return s_u64Work; }

TRACE::TRACE(KIND eKind, long long Q) : m_eKind(eKind), m_Q(Q) {
  // The largest i with qAt(i) >= i (qAt(i) - i falls with i).
  long long lo = 0, hi = Q + 1;
  while (lo < hi) {
    const long long mid = lo + (hi - lo + 1) / 2;
    s_u64Work++;
    if (qAt(mid) >= mid)
      lo = mid;
    else
      hi = mid - 1;
  }
  m_lastI = lo;
}

// q at step i: the largest value that keeps s below 0 (at most 0 for CORNER).
long long TRACE::qAt(long long i) const {
  if (i == 0) return m_Q;
  const long long Q = m_Q;
  switch (m_eKind) {
    case KIND::CIRCLE: {  // s = i^2 + q^2 - Q^2 - Q < 0
      const long long n = Q * Q + Q - i * i - 1;
      return n < 0 ? -1 : (long long)u64Isqrt((unsigned long long)n);
    }
    case KIND::CORNER: {  // s = i^2 + q^2 - Q^2 - Q <= 0
      const long long n = Q * Q + Q - i * i;
      return n < 0 ? -1 : (long long)u64Isqrt((unsigned long long)n);
    }
    case KIND::CORNER_FILL: {  // 2s = i^2 - i + q^2 + q - Q^2 - 3Q < 0
      const long long x = Q * Q + 3 * Q - i * i + i;
      if (x <= 0) return -1;
      return ((long long)u64Isqrt(4ull * (unsigned long long)x - 3) - 1) / 2;
    }
  }
  return -1;
}

STATE TRACE::stateAt(long long i) const {
  const long long q = qAt(i), Q = m_Q;
  const __int128 i2 = (__int128)i * i, q2 = (__int128)q * q, Q2 = (__int128)Q * Q;
  const __int128 s = m_eKind == KIND::CORNER_FILL ? (i2 - i + q2 + q - Q2 - 3 * (__int128)Q) / 2 : i2 + q2 - Q2 - Q;
  return {i, q, (long long)s};
}

long long TRACE::firstWithQAtMost(long long v) const {
  long long lo = 0, hi = m_lastI + 1;
  while (lo < hi) {
    const long long mid = lo + (hi - lo) / 2;
    s_u64Work++;
    if (qAt(mid) <= v)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

void PLAN::vWalkWhereA(long long c, int nSign, RANGE r) {
  const RANGE a = rangeOf(c, nSign, r);
  if (a.lo <= a.hi && m_nA < MAX_RANGES) m_aA[m_nA++] = a;
}

void PLAN::vVisitRunsWhereB(long long c, int nSign, RANGE r) {
  const RANGE b = rangeOf(c, nSign, r);
  if (b.lo <= b.hi && m_nB < MAX_RANGES) m_aB[m_nB++] = b;
}

void PLAN::vCount(long long n) { s_u64Work += (U64)n; }

int PLAN::nWalks(const TRACE& t, RANGE* pWalk) const {
  int n = 0;
  for (int k = 0; k < m_nA; k++) {
    const RANGE w = {2 * m_aA[k].lo, std::min(t.lastI(), 2 * m_aA[k].hi + 1)};
    if (w.lo <= w.hi) pWalk[n++] = w;
  }
  return nMerge(pWalk, n);
}

// The last state of each run of a b that matters, and the first state when
// asked for.
void PLAN::vRest(const TRACE& t, long long g0, long long g1, void (*pfnVisit)(void*, const STATE&), void* pv) const {
  if (m_nB == 0 && !m_bFirst) return;
  if (m_bEvenOnly) {
    g0 += g0 & 1;
    g1 -= g1 & 1;
  }
  if (g0 > g1) return;
  const long long bTop = t.stateAt(g0).q / 2, bBottom = t.stateAt(g1).q / 2;
  RANGE b[MAX_RANGES + 1];
  int nB = 0;
  for (int k = 0; k < m_nB; k++) {
    const RANGE r = {std::max(m_aB[k].lo, bBottom), std::min(m_aB[k].hi, bTop)};
    if (r.lo <= r.hi) b[nB++] = r;
  }
  if (m_bFirst) b[nB++] = {bTop, bTop};
  nB = nMerge(b, nB);
  // Larger b first: the runs follow each other in that order.
  for (int k = nB - 1; k >= 0; k--) {
    long long next = t.firstWithQAtMost(2 * b[k].hi + 1);
    for (long long v = b[k].hi; v >= b[k].lo; v--) {
      const long long start = std::max(g0, next);
      next = t.firstWithQAtMost(2 * v - 1);
      long long end = std::min(g1, next - 1);
      if (m_bEvenOnly) end -= end & 1;
      if (end >= start) {
        s_u64Work++;
        pfnVisit(pv, t.stateAt(end));
      }
    }
  }
}

}  // namespace g_trace
