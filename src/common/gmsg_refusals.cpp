// The refusals of gmsg peers, counted per peer and logged at most every
// GMSG_REFUSAL_LOG_MS (gmsg.h). A peer that sends malformed messages as fast
// as it can costs the log a few lines every ten seconds, whatever its rate;
// peers beyond the table's rows are summed, so that many addresses (a
// datagram's sender can be any) cannot fill the log either. What was
// counted after a line is logged once its ten seconds are up, by the gmsg
// socket task (GMSG_vLogDueRefusals), so that the count of a burst that
// ended is never lost; the first count after a line wakes that task through
// the hook it set, so that it waits for the time the lines are due.
//
// Locking: s_lock guards the table; the lines are written under it (a line
// is short and the log never calls back here); the wake is called outside
// it.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <mutex>

#include "common/gmsg.h"
#include "kernel/l_clock.h"
#include "kernel/l_log.h"

namespace {

constexpr size_t REFUSAL_TEXT = 160;

struct REFUSAL_PEER {
  U32 u32Address;  // network order
  U64 u64Count;    // refused since the last lines; 0: the row is free
  char acLast[REFUSAL_TEXT];
};

std::mutex s_lock;
REFUSAL_PEER s_aPeers[GMSG_REFUSAL_PEERS];
U64 s_u64Others = 0;  // refusals of peers no row was free for
U64 s_u64LastLines = 0;
bool s_bLogged = false;
std::atomic<GMSG_REFUSAL_WAKE> s_pfWake{nullptr};

const char* pcPeer(U32 u32Address, char (&text)[16]) {
  if (u32Address == 0) return "a peer not known";
  const U8* ip = reinterpret_cast<const U8*>(&u32Address);
  snprintf(text, sizeof text, "%u.%u.%u.%u", ip[0], ip[1], ip[2], ip[3]);
  return text;
}

// Whether anything was counted since the last lines; s_lock held.
bool bPending(void) {
  bool bAny = s_u64Others > 0;
  for (const REFUSAL_PEER& p : s_aPeers) bAny = bAny || p.u64Count > 0;
  return bAny;
}

// The lines of everything counted; the rows are free again.
void vLogLines(void) {
  for (REFUSAL_PEER& p : s_aPeers) {
    if (p.u64Count == 0) continue;
    char peer[16];
    log_me("gmsg: %llu message(s) from %s refused; the last: %s", (unsigned long long)p.u64Count,
           pcPeer(p.u32Address, peer), p.acLast);
    p.u64Count = 0;
  }
  if (s_u64Others > 0)
    log_me("gmsg: %llu message(s) from further peers refused", (unsigned long long)s_u64Others);
  s_u64Others = 0;
}

// The lines when they are due (none in the last GMSG_REFUSAL_LOG_MS);
// s_lock held. TRUE when they were written.
bool bLogIfDue(void) {
  const U64 now = L_CLOCK_qwGetTimeInMillis();
  if (s_bLogged && now - s_u64LastLines < GMSG_REFUSAL_LOG_MS) return false;
  s_bLogged = true;
  s_u64LastLines = now;
  vLogLines();
  return true;
}

// Counts one refusal; s_lock held. TRUE when it is the first counted since
// the last lines and they are not due yet: the socket task is to be woken,
// so that it logs them when they are.
bool bCount(U32 u32PeerAddress, const char* text) {
  const bool bWasQuiet = !bPending();
  REFUSAL_PEER* pRow = nullptr;
  for (REFUSAL_PEER& p : s_aPeers)
    if (p.u64Count > 0 && p.u32Address == u32PeerAddress) pRow = &p;
  for (REFUSAL_PEER& p : s_aPeers)
    if (pRow == nullptr && p.u64Count == 0) pRow = &p;
  if (pRow == nullptr) {
    s_u64Others++;
  } else {
    pRow->u32Address = u32PeerAddress;
    pRow->u64Count++;
    snprintf(pRow->acLast, sizeof pRow->acLast, "%s", text);
  }
  return !bLogIfDue() && bWasQuiet;
}

}  // namespace

void GMSG_vRefused(U32 u32PeerAddress, const char* pcFormat, ...) {
  char text[REFUSAL_TEXT];
  va_list ap;
  va_start(ap, pcFormat);
  vsnprintf(text, sizeof text, pcFormat, ap);
  va_end(ap);
  bool bWake = false;
  {
    std::lock_guard<std::mutex> hold(s_lock);
    bWake = bCount(u32PeerAddress, text);
  }
  const GMSG_REFUSAL_WAKE pfWake = s_pfWake.load();
  if (bWake && pfWake != nullptr) pfWake();
}

U64 GMSG_u64RefusalLinesDue(void) {
  std::lock_guard<std::mutex> hold(s_lock);
  return bPending() ? s_u64LastLines + GMSG_REFUSAL_LOG_MS : 0;
}

void GMSG_vLogDueRefusals(void) {
  std::lock_guard<std::mutex> hold(s_lock);
  if (bPending()) bLogIfDue();
}

void GMSG_vSetRefusalWake(GMSG_REFUSAL_WAKE pfWake) { s_pfWake = pfWake; }

void GMSG_vResetRefusals(void) {
  std::lock_guard<std::mutex> hold(s_lock);
  for (REFUSAL_PEER& p : s_aPeers) p.u64Count = 0;
  s_u64Others = 0;
  s_bLogged = false;
  s_u64LastLines = 0;
}
