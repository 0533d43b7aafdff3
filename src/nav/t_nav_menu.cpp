// What the menu task asks of the navigation task. The navigation engine is
// not there yet: a go-to from the menu has no waypoint to go to, and a timed
// notice is kept and logged until the alarm task shows it.
#include "nav/t_nav_menu.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "kernel/l_log.h"
#include "system/h_database.h"

namespace {

std::atomic<bool> s_bGpsDetected{false};
std::mutex s_noteLock;
char s_acNote[256];
S32 s_nNoteCountdown = 0;

}  // namespace

BOOLEAN T_NAV_bGPSDetected(void) { return s_bGpsDetected.load() ? TRUE : FALSE; }

void T_NAV_vSetGPSDetected(void) { s_bGpsDetected = true; }

void T_NAV_vGoToWaypointInMenu(void) { log_me("navigation: no waypoint under the cursor to go to"); }

void T_NAV_vSetNavUINoteWithTimeout(LANG_TEXT pMessageText, const char* sParam, S32 nUINoteCountdown,
                                    BOOLEAN bParamWyptName) {
  if (pMessageText == nullptr) return;
  const char* text = pMessageText[nCurrentLanguage()];
  if (text == nullptr || text[0] == 0) text = pMessageText[0];
  if (text == nullptr) return;
  // The first field in braces takes the parameter.
  std::string out(text);
  const size_t open = out.find('{');
  if (open != std::string::npos) {
    const size_t close = out.find('}', open);
    if (close != std::string::npos) out.replace(open, close - open + 1, sParam != nullptr ? sParam : "");
  }
  std::lock_guard<std::mutex> hold(s_noteLock);
  snprintf(s_acNote, sizeof s_acNote, "%s", out.c_str());
  s_nNoteCountdown = nUINoteCountdown;
  log_me("navigation notice (%d): %s", (int)nUINoteCountdown, s_acNote);
}

void T_NAV_vGetNavUINote(char* pcText, U32 u32Size, S32* pnCountdown) {
  std::lock_guard<std::mutex> hold(s_noteLock);
  if (pcText != nullptr && u32Size > 0) snprintf(pcText, u32Size, "%s", s_acNote);
  if (pnCountdown != nullptr) *pnCountdown = s_nNoteCountdown;
}
