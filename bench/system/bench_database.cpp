// Settings database: writes with 0, 1 and 10 subscribers, fetches and walks,
// each beside a baseline doing the same work on a standard map under a plain
// mutex, with notices taken from malloc.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/db_msg.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"

namespace {

// Setup fills the settings database and Plain builds the map, each once and with the same 600
// items; neither is reset, so items one benchmark adds are still there for the next. In the write
// pairs a changed value queues one notice per subscriber, and the queues are emptied every 40
// writes and again after the loop. Fetches and walks then read the same two stores.
constexpr U32 kItems = 600;
constexpr U32 kDrainEvery = 40;  // writes between two drains of the subscribers' mailboxes
const MBOX kSubscribers[10] = {M_DISPLAY, M_VIEW, M_INFO, M_CHART, M_MENU, M_NAV, M_TONE, M_NMEA, M_ALARM, M_PCCOM};

// The i-th item of the set-up: 'Z' and three base-36 digits.
FOURCHARID ItemId(U32 i) {
  // Values 0 to 9 give '0' to '9', and 10 to 35 give 'A' to 'Z'. The first character sits in the
  // lowest byte: item 599 has digits 0, 16 and 23, hence Z0GN.
  auto c = [](U32 d) -> U32 { return d < 10 ? '0' + d : 'A' + d - 10; };
  return (U32)'Z' | (c(i / 1296 % 36) << 8) | (c(i / 36 % 36) << 16) | (c(i % 36) << 24);
}

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  char tmpl[] = "/tmp/pelvar-bench-XXXXXX";
  const char* dir = mkdtemp(tmpl);
  if (dir) {
    setenv("PELVAR_CWD", dir, 1);
    // A static copy, because tmpl is gone by the time the exit handler runs. It is constructed
    // before atexit is called, so the handler runs before its destructor.
    static std::string s_dir = dir;
    atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(s_dir, ec);
    });
  }
  H_DATABASE_vInit();
  // A database of realistic size: a few hundred items in the table.
  for (U32 i = 0; i < kItems; i++) H_DATABASE_bUpdateValueU32(ItemId(i), i, P_NORMAL);
}

// ---- The baseline: a map under a plain mutex, notices from malloc ----------

struct PlainNotice {
  PlainNotice* next;
  FOURCHARID id;
  DB_DATA_TYPE value;
  bool valid;
};

struct PlainQueue {
  std::mutex lock;
  PlainNotice* head = nullptr;
  PlainNotice* tail = nullptr;
};

struct PlainItem {
  DB_DATA_TYPE value{};
  U32 priority = P_UNOWNED;
  U64 stamp = 0;
  U32 timeout = DB_TIMEOUT_NEVER;
  bool created = false;
  std::vector<int> subscribers;  // indexes into the queues
};

// Lock order is the database lock, then a queue's lock; PlainDrain takes only the latter.
struct PlainDatabase {
  std::mutex lock;
  std::map<FOURCHARID, PlainItem> items;
  PlainQueue queues[10];
};

PlainDatabase& Plain() {
  static PlainDatabase* db = [] {
    auto* p = new PlainDatabase;
    for (U32 i = 0; i < kItems; i++) {
      PlainItem& e = p->items[ItemId(i)];
      e.value.u32Val = i;
      e.priority = P_NORMAL;
      e.created = true;
    }
    return p;
  }();
  return *db;
}

// The write rule and the notices, as the database does them.
bool PlainWrite(PlainDatabase& db, FOURCHARID id, DB_DATA_TYPE v, U32 p, U32 timeout) {
  std::lock_guard<std::mutex> hold(db.lock);
  PlainItem& e = db.items[id];
  U64 now = L_CLOCK_qwGetTimeInMillis();
  // The time-out is in seconds, the clock in milliseconds: with time-out 3 and stamp 10,000 the
  // value is stale from 13,000.
  bool fresh = e.timeout == DB_TIMEOUT_NEVER || now - e.stamp < (U64)e.timeout * 1000u;
  // A write is refused only if the item exists, its priority number is smaller than the writer's
  // and its value is still fresh. Equal priority overwrites.
  if (!(e.created && e.priority < p && fresh)) {
    // Must be worked out before the value is overwritten. A first write counts as a change
    // whatever its value.
    bool changed = e.value.RawData != v.RawData || !e.created;
    e.value = v;
    e.priority = p;
    e.stamp = now;
    e.timeout = timeout;
    e.created = true;
    if (changed) {
      for (int s : e.subscribers) {
        // malloc runs no constructor, so each field has to be set by hand.
        auto* n = static_cast<PlainNotice*>(malloc(sizeof(PlainNotice)));
        n->next = nullptr;
        n->id = id;
        n->value = v;
        n->valid = true;
        PlainQueue& q = db.queues[s];
        // Taken with the database lock still held, so notices queue in the order of the writes.
        std::lock_guard<std::mutex> qhold(q.lock);
        if (q.tail)
          q.tail->next = n;
        else
          q.head = n;
        q.tail = n;
      }
    }
  }
  // False after an accepted write; true means a refused write left a different value in place.
  return e.value.RawData != v.RawData;
}

void PlainDrain(PlainDatabase& db, int n) {
  for (int i = 0; i < n; i++) {
    PlainQueue& q = db.queues[i];
    for (;;) {
      PlainNotice* m;
      {
        std::lock_guard<std::mutex> hold(q.lock);
        m = q.head;
        if (!m) break;
        q.head = m->next;
        // Otherwise tail would point at the notice freed below and the next write would link onto
        // it.
        if (!q.head) q.tail = nullptr;
      }
      free(m);
    }
  }
}

// ---- Writes -----------------------------------------------------------------

void Drain(int n) {
  for (int i = 0; i < n; i++)
    while (RTXCMSG* m = L_MBOX_Receive(kSubscribers[i])) H_MEMORY_vDumpMail(m);
}

void BM_DatabaseWrite(benchmark::State& state) {
  Setup();
  const int subscribers = (int)state.range(0);
  // The count goes into the top byte, so 0, 1 and 10 subscribers use three different ids and one
  // case's subscriptions do not load another.
  const FOURCHARID id = FCID("IDP0") + ((U32)subscribers << 24);
  for (int i = 0; i < subscribers; i++) H_DATABASE_bRegisterForDataWithConditions(id, kSubscribers[i], TRUE, FALSE, FALSE);
  U32 v = 0;
  U32 pending = 0;
  for (auto _ : state) {
    // The counter makes each write a change, so that notices are sent. As floats, neighbouring
    // counts stay distinct up to 16,777,216.
    benchmark::DoNotOptimize(H_DATABASE_bUpdateEverythingFloat(id, (float)(v++), P_INTERNAL_GPS, D_DEPTH, nullptr, 3));
    if (subscribers && ++pending == kDrainEvery) {
      // Receivers take and free their notices; that cost is part of a write.
      Drain(subscribers);
      pending = 0;
    }
  }
  Drain(subscribers);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DatabaseWrite)->Arg(0)->Arg(1)->Arg(10);

void BM_BaselineWrite(benchmark::State& state) {
  PlainDatabase& db = Plain();
  const int subscribers = (int)state.range(0);
  const FOURCHARID id = FCID("IDP0") + ((U32)subscribers << 24);
  PlainItem& e = db.items[id];
  // The library may call this function several times while it settles the iteration count; without
  // the clear, subscribers would pile up.
  e.subscribers.clear();
  for (int i = 0; i < subscribers; i++) e.subscribers.push_back(i);
  U32 v = 0;
  U32 pending = 0;
  for (auto _ : state) {
    DB_DATA_TYPE value;
    value.fVal = (float)(v++);
    benchmark::DoNotOptimize(PlainWrite(db, id, value, P_INTERNAL_GPS, 3));
    if (subscribers && ++pending == kDrainEvery) {
      PlainDrain(db, subscribers);
      pending = 0;
    }
  }
  PlainDrain(db, subscribers);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BaselineWrite)->Arg(0)->Arg(1)->Arg(10);

// ---- Fetches ----------------------------------------------------------------

// A setting that never times out (time-out -1), and a measured value with
// a time-out of 3 seconds.
void BM_DatabaseFetch(benchmark::State& state) {
  Setup();
  const bool timesOut = state.range(0) != 0;
  const FOURCHARID id = timesOut ? FCID("IFET") : FCID("SFET");
  H_DATABASE_bUpdateEverythingFloat(id, 1.5f, P_NORMAL, D_DEPTH, nullptr, timesOut ? 3 : DB_TIMEOUT_NEVER);
  for (auto _ : state) {
    float f;
    BOOLEAN b;
    benchmark::DoNotOptimize(H_DATABASE_bFetchFloat(id, &f, &b, nullptr));
    benchmark::DoNotOptimize(f);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DatabaseFetch)->Arg(0)->Arg(1)->ArgName("timeout");

void BM_BaselineMapFetch(benchmark::State& state) {
  PlainDatabase& db = Plain();
  const FOURCHARID id = FCID("SFET");
  {
    // The scope releases the lock before the timed loop, which takes the same non-recursive mutex.
    std::lock_guard<std::mutex> hold(db.lock);
    db.items[id].value.fVal = 1.5f;
    db.items[id].created = true;
  }
  for (auto _ : state) {
    float f = 0;
    bool found;
    {
      std::lock_guard<std::mutex> hold(db.lock);
      auto it = db.items.find(id);
      found = it != db.items.end() && it->second.created;
      if (found) f = it->second.value.fVal;
    }
    benchmark::DoNotOptimize(found);
    benchmark::DoNotOptimize(f);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BaselineMapFetch);

// ---- Walks ------------------------------------------------------------------

void BM_DatabaseWalk(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    MULTI_FETCH_CONTROL_STRUCTURE w = {};
    w.cMatch = 'Z';  // the 600 items of the set-up
    int n = 0;
    while (H_DATABASE_bFetchNextBeginningWith(&w)) n++;
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_DatabaseWalk);

// One step takes the lock, moves the cursor to the next item of the letter
// and copies it out.
void BM_BaselineStepWalk(benchmark::State& state) {
  PlainDatabase& db = Plain();
  for (auto _ : state) {
    std::map<FOURCHARID, PlainItem>::iterator cursor;
    bool first = true;
    int n = 0;
    for (;;) {
      std::lock_guard<std::mutex> hold(db.lock);
      // The last character is the key's top byte, so ids starting with Z are not one run in the
      // map, and the loop below skips mismatches instead of stopping at one. On the first step
      // cursor has no position to advance from.
      cursor = first ? db.items.begin() : std::next(cursor);
      first = false;
      while (cursor != db.items.end() && ((cursor->first & 0xFF) != 'Z' || !cursor->second.created)) ++cursor;
      if (cursor == db.items.end()) break;
      DB_DATA_TYPE v = cursor->second.value;
      benchmark::DoNotOptimize(v);
      n++;
    }
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_BaselineStepWalk);

}  // namespace
