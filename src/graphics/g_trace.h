// The integer traces of circles, arcs and rounded corners, and a walk over
// only the part of a trace that can be seen (shared by the drawing modules,
// not a public interface).
//
// Each trace runs at twice the resolution: a state is (i, q, s), the point
// pair of a state is a = i / 2 and b = q / 2, i grows by one per step and q
// shrinks by at most one. The three traces differ in their steps:
//   CIRCLE       s = -Q;  s += 2i + 1, i += 1; if s >= 0: q -= 1, s -= 2q + 1;
//                the states are those with q >= i (and the first)
//   CORNER       s = -Q;  s += 2i + 1, i += 1; if s > 0: q -= 1, s -= 2q + 1;
//                the states are those with i <= q (and the first)
//   CORNER_FILL  s = -Q;  s += i, i += 1; if s >= 0: s -= q, q -= 1;
//                the states are those with q >= i (and the first)
// with q = Q at i = 0. Every state also has a closed form (q is the largest
// value that keeps s below, or for CORNER at most, 0), so a walk can start
// anywhere: a shape far larger than the bitmap costs only the steps whose
// points or rows can land in it.
#pragma once

#include "kernel/l_types.h"

namespace g_trace {

enum class KIND { CIRCLE, CORNER, CORNER_FILL };

struct STATE {
  long long i, q, s;
};

// Values lo..hi (inclusive); empty when lo > hi.
struct RANGE {
  long long lo, hi;
};

class TRACE {
 public:
  // Q: the doubled radius (the circle's diameter), 0 to 2^31 - 2.
  TRACE(KIND eKind, long long Q);
  // The state at step i (0 <= i <= lastI()), as the steps from 0 reach it.
  STATE stateAt(long long i) const;
  void vStep(STATE* p) const {
    if (m_eKind == KIND::CORNER_FILL) {
      p->s += p->i;
      p->i += 1;
      if (p->s >= 0) {
        p->s -= p->q;
        p->q -= 1;
      }
      return;
    }
    p->s += 2 * p->i + 1;
    p->i += 1;
    if (m_eKind == KIND::CIRCLE ? p->s >= 0 : p->s > 0) {
      p->q -= 1;
      p->s -= 2 * p->q + 1;
    }
  }
  // The last step that is a state of the trace.
  long long lastI() const { return m_lastI; }
  // The first step whose q is v or less (lastI() + 1 when there is none).
  long long firstWithQAtMost(long long v) const;

 private:
  long long qAt(long long i) const;
  KIND m_eKind;
  long long m_Q;
  long long m_lastI;
};

// What a drawing needs of a trace. Its points or rows lie at a coordinate
// c + a or c - a (an "a coordinate") and at one c + b or c - b (a "b
// coordinate"); each of them matters only inside some range of the bitmap.
class PLAN {
 public:
  explicit PLAN(bool bEvenOnly) : m_bEvenOnly(bEvenOnly) {}
  // Every state whose c + nSign x a lies in r is visited.
  void vWalkWhereA(long long c, int nSign, RANGE r);
  // Where no a coordinate matters, the last state of each run of one b
  // with c + nSign x b in r is visited.
  void vVisitRunsWhereB(long long c, int nSign, RANGE r);
  // Also the first state of each stretch that is not walked.
  void vVisitFirstOfEachStretch() { m_bFirst = true; }

  // Visits the states in increasing order: visit(state). The walked steps
  // call it inline; the rest is found by vRest.
  template <class F>
  void vRun(const TRACE& t, F& visit) const {
    RANGE walk[MAX_RANGES];
    const int nWalk = nWalks(t, walk);
    auto rest = [](void* pv, const STATE& st) { (*static_cast<F*>(pv))(st); };
    long long pos = 0;
    for (int k = 0; k < nWalk; k++) {
      if (pos < walk[k].lo) vRest(t, pos, walk[k].lo - 1, rest, &visit);
      STATE st = t.stateAt(walk[k].lo);
      for (;;) {
        if (!m_bEvenOnly || (st.i & 1) == 0) visit(st);
        if (st.i >= walk[k].hi) break;
        t.vStep(&st);
      }
      vCount(walk[k].hi - walk[k].lo + 1);
      pos = walk[k].hi + 1;
    }
    if (pos <= t.lastI()) vRest(t, pos, t.lastI(), rest, &visit);
  }

 private:
  static constexpr int MAX_RANGES = 8;  // of each kind; more are not kept
  // The walked steps, merged and in order; returns their number.
  int nWalks(const TRACE& t, RANGE* pWalk) const;
  // The visits of the steps g0..g1, which are not walked.
  void vRest(const TRACE& t, long long g0, long long g1, void (*pfnVisit)(void*, const STATE&), void* pv) const;
  static void vCount(long long n);
  bool m_bEvenOnly;
  bool m_bFirst = false;
  int m_nA = 0, m_nB = 0;
  RANGE m_aA[MAX_RANGES];  // a values
  RANGE m_aB[MAX_RANGES];  // b values
};

// States stepped or visited by this thread's walks, for tests of the work a
// drawing takes.
U64 u64Work(void);

}  // namespace g_trace
