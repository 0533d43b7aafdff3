/*
 * A polled state machine that announces this unit's alarm service and finds other units offering
 * one. The first poll settles whether the test runs at all; later polls retry the start until it
 * succeeds, then handle the test alarm and the timed search. The address bStart obtains is both
 * what gets registered and what vSearch uses to leave this unit out. Progress is kept in static
 * variables without a lock, so polls must not overlap.
 */
#include "network/t_slptest.h"

#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>

#include "common/service.h"
#include "common/u_gmsg.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "network/t_ethernet.h"
#include "common/datadict.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "platform/h_tick.h"
#include "ui/t_alarm.h"
#include "ui/t_alarm_peers.h"

namespace {

constexpr U32 kSearchEveryMs = 1000;

enum class Step { Off, Waiting, Searching };
Step s_step = Step::Off;
bool s_checked = false;
GMSG_ADDRESS s_own = {};
SERVICE_HANDLE s_handle = nullptr;
std::set<std::string> s_known;
U32 s_lastSearch = 0;
bool s_bRaised = false;
bool s_bCleared = false;

// Registers the alarm service and raises the test alarm; false while the
// unit is not ready for it.
bool bStart(const char* name) {
  // The alarm task takes alarms once the system runs (its state is known).
  S32 state = 0;
  // Only the success of the fetch counts; the value itself is not used.
  if (!H_DATABASE_bFetchS32(FCID("CCST"), &state, nullptr, nullptr)) return false;
  if (!T_ETHERNET_bIsAddressReady() || !U_GMSG_bGetMailboxAddress(&s_own, M_ALARM)) return false;
  // The handle outlives a failed try, so a retry does not open a second one.
  if (!s_handle && !(s_handle = SERVICE_hOpenServiceHandle())) return false;
  char text[32];
  if (SERVICE_bRegister(s_handle, "alarm", name, &s_own, nullptr)) {
    log_me("slp test: registered alarm/%s at %s", name, GMSG_pcAddressText(&s_own, text));
  } else {
    log_me("slp test: could not register alarm/%s", name);
  }
  // A refused registration still ends the start: this unit goes on to search without being
  // registered.
  return true;
}

// Raises the test alarm at the start, and clears it (as its source would)
// once the file "slp-test-clear" appears in the base directory.
void vAlarm(void) {
  const char* kind = getenv("PELVAR_SLP_TEST_ALARM");
  if (!kind || s_bCleared) return;
  const ALARM_PRIORITY ePriority = static_cast<ALARM_PRIORITY>(atoi(kind));
  if (!s_bRaised) {
    ALARM_SET_MESSAGE m{};
    m.Priority = ePriority;
    m.InitialToneID = TONE_USE_CUSTOM;
    m.ReminderToneID = TONE_USE_CUSTOM;
    // A refused post leaves the flag false, so the next poll tries again; the clear below works
    // the same way.
    s_bRaised = T_ALARM_bPostSetAlarm(&m) ? true : false;
    if (s_bRaised) log_me("slp test: raised alarm %d", (int)ePriority);
    return;
  }
  const char* base = getenv("PELVAR_CWD");
  const std::string trigger = std::string(base ? base : ".") + "/slp-test-clear";
  if (access(trigger.c_str(), F_OK) != 0) return;
  s_bCleared = T_ALARM_bPostClearAlarm(ePriority, NORMAL_PRIORITY) ? true : false;
  if (s_bCleared) log_me("slp test: cleared alarm %d", (int)ePriority);
}

void vSearch(void) {
  SERVICE_SEARCH_INFO info{};
  if (SERVICE_bSearch(s_handle, &info, "alarm", nullptr, 0, nullptr, SERVICE_SEARCH_GLOBAL)) {
    for (int i = 0; i < info.nCount; ++i) {
      const SERVICE_ENTRY& e = info.ServiceInfoArray[i];
      if (e.MsgAddress.MsgAddressType != GMSG_ADDRESS_SOCKET || GMSG_bAddressEqual(&e.MsgAddress, &s_own)) continue;
      // The set holds every URL already handled, so repeated searches offer each peer once.
      if (!s_known.insert(e.pcURL).second) continue;
      if (U_ALARM_bAddPeer(&e.MsgAddress)) log_me("slp test: peer %s", e.pcURL);
    }
  }
  SERVICE_bFreeSearchInfo(&info);
}

}  // namespace

void T_SLPTEST_vMain(void) { L_MBOX_vDiscardForever(M_SLPTEST); }

void T_SLPTEST_vPoll(void) {
  if (!s_checked) {
    s_checked = true;
    const char* name = getenv("PELVAR_SLP_TEST");
    s_step = (name && *name) ? Step::Waiting : Step::Off;
  }
  switch (s_step) {
    case Step::Off:
      return;
    case Step::Waiting:
      if (bStart(getenv("PELVAR_SLP_TEST"))) {
        s_step = Step::Searching;
        // Backdating by one interval makes the next poll search at once. Unsigned wrap does no
        // harm: at tick 400 this stores 4294966696, and 400 minus that is again 1000.
        s_lastSearch = H_TICK_u32ReadFreeRunningTimerInMilliSeconds() - kSearchEveryMs;
      }
      return;
    case Step::Searching:
      vAlarm();
      if (H_TICK_u32ReadFreeRunningTimerInMilliSeconds() - s_lastSearch < kSearchEveryMs) return;
      vSearch();
      // Read afresh, so the interval runs from the end of a search, however long it took.
      s_lastSearch = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
      return;
  }
}
