// The point-of-sale demonstration control: the mode, the demonstration timer,
// the start step, the default cycle, the key handling, the restart and the
// notices that drive them.
//
// RES_POS_TUTORIAL is held around every timer step, the tutorial's EXIT and
// cursor-east handling and the card notices, so that the overlay never sees a
// half-carried-out command.
#include "ui/t_keyboard_pos.h"

#include <pthread.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/datadict.h"
#include "common/ui_text.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_string.h"
#include "ui/t_view.h"
#include "ui/u_dialog.h"
#include "graphics/u_view.h"
#include "kernel/l_clock.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "kernel/l_timer.h"
#include "platform/dd_board.h"
#include "ui/u_file.h"
#include "platform/error.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "platform/u_reset.h"
#include "ui/t_keyboard.h"
#include "ui/t_keyboard_script.h"
#include "ui/u_menu.h"
#include "ui/u_texts.h"

namespace {

// ---- Texts ------------------------------------------------------------------------------

const char* const Demo_Balloons[NUM_LANGUAGES] = UI_TEXT(Demo_Balloons);
const char* const Hidden[NUM_LANGUAGES] = UI_TEXT(Hidden);
const char* const Visible[NUM_LANGUAGES] = UI_TEXT(Visible);
const char* const POS_Tour_Welcome_Title[NUM_LANGUAGES] = UI_TEXT(POS_Tour_Welcome_Title);
const char* const POS_Tour_Welcome[NUM_LANGUAGES] = UI_TEXT(POS_Tour_Welcome);
const char* const POS_Tour_Side_Imaging[NUM_LANGUAGES] = UI_TEXT(POS_Tour_Side_Imaging);
const char* const POS_Tour_Sonar[NUM_LANGUAGES] = UI_TEXT(POS_Tour_Sonar);
const char* const POS_Tour_Chart_Sonar[NUM_LANGUAGES] = UI_TEXT(POS_Tour_Chart_Sonar);
const char* const POS_Tour_Review[NUM_LANGUAGES] = UI_TEXT(POS_Tour_Review);
const char* const POS_Tour_Self_Test[NUM_LANGUAGES] = UI_TEXT(POS_Tour_Self_Test);
const char* const POS_Tour_Try_Title[NUM_LANGUAGES] = UI_TEXT(POS_Tour_Try_Title);
const char* const POS_Tour_Try[NUM_LANGUAGES] = UI_TEXT(POS_Tour_Try);

// Choice and value pair up by index: Hidden stores 0, Visible stores 1. Keep both arrays in the
// same order and at length 2, the count passed when the menu is registered.
LANG_TEXT const s_balloonChoices[2] = {Hidden, Visible};
const U32 s_balloonValues[2] = {0, 1};

constexpr FOURCHARID FCID_CCST = FCID("CCST");
constexpr FOURCHARID FCID_CKCK = FCID("CKCK");
constexpr FOURCHARID FCID_SDBV = FCID("SDBV");
constexpr FOURCHARID FCID_CDSM = FCID("CDSM");
constexpr FOURCHARID FCID_CSD0 = FCID("CSD0");
constexpr FOURCHARID FCID_CSD1 = FCID("CSD1");

// ---- The default cycle ------------------------------------------------------------------

typedef struct {
  LAYER_ID changeView;  // NO_VIEW_PRIORITY leaves the view alone
  FOURCHARID changeDatabaseItem;
  U32 changeDatabaseItemTo;
  U32 issueKeyStroke;  // key mask, 0 for none
  KEY_STATE changeKeyState;
  CURSOR_POSITION changeCursorPosition;
  // Copied into the count field of the key message that the step sends.
  U32 repeatCount;
  FOURCHARID sendKeyTo;  // the task-directory item of the mailbox that gets the key
  const char* const* pMessageString;
  POINT anchor;
  U32 boxWidth;
  // Milliseconds from carrying out this entry until the timer runs the next one.
  TICKS delayToNextState;
} POS_SCRIPT_ITEM;

// One round takes 5 + 85 + 20 = 110 seconds: the side view stays for the first 90, the chart view
// for the last 20. With zeros in the database and key fields and no message text, these entries
// change nothing but the view. The number of entries is repeated as a literal 3 in the index
// arithmetic of the step and of the draw function.
const POS_SCRIPT_ITEM s_scriptItems[3] = {
    {SONAR_SIDEVIEW, 0, 0, 0, KEY_UP, CURSOR_UP, 0, 0, nullptr, {0, 0}, 0, 5000},
    {SONAR_SIDEVIEW, 0, 0, 0, KEY_UP, CURSOR_UP, 0, 0, nullptr, {0, 0}, 0, 85000},
    {CHART_PLUS_2D_VIEW_PRIORITY, 0, 0, 0, KEY_UP, CURSOR_UP, 0, 0, nullptr, {0, 0}, 0, 20000},
};

// ---- Control state (keyboard task; the draw function reads the atomics) -----------------

BOOLEAN s_bPOSMode = FALSE;
// Null until the first start and again after a release; T_KEYBOARD_vPOSRunSystem takes null to
// mean that no step is pending.
TIMER_INFO* s_pPOSTimer = nullptr;
// Set once the start step has run. Clearing it is how a restart works: the next timer expiry then
// runs the start step again and reads the cards afresh.
BOOLEAN s_bTutorialStarted = FALSE;
// Set at the end of the start step for the default cycle too, so code that means a scripted
// tutorial also tests s_bUseDefaultPOS.
BOOLEAN s_bInTutorial = FALSE;
std::atomic<bool> s_bUseDefaultPOS{false};
BOOLEAN s_bUsingExtScript = FALSE;
// Set by the first key press while the customer has the unit; the default cycle's next step sees
// it and begins again at entry 0.
BOOLEAN s_bPOSKeyPressDetected = FALSE;
// The entry the next step will carry out, not the one on show, which is the entry before it.
std::atomic<U32> s_u32POSScriptIndex{0};
// The tutorial holds every key but power.
BOOLEAN s_bKeysRegistered = FALSE;
BOOLEAN s_bMenuRegistered = FALSE;
BOOLEAN s_bSubscribedCards = FALSE;
BOOLEAN s_bUseBuiltIn = TRUE;

// The script being run: a card's copy, or the built-in one composed at the
// start step.
std::vector<char> s_scriptText;

void vKeyClicks(BOOLEAN bOn) { H_DATABASE_bUpdateValueBoolean(FCID_CKCK, bOn, P_NORMAL); }

void vRegisterOverlay(void) {
  U_VIEW_bRegisterLayer(T_KEYBOARD_vDrawPOSMessage, POS_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                        nullptr);
}

void vSignalView(void) { L_SEMA_Signal(SEMA_VIEW_UPDATE); }

// Clearing the pointer makes the next T_KEYBOARD_vStartPOSTimer allocate a new timer instead of
// starting a released one.
void vReleaseTimer(void) {
  if (s_pPOSTimer == nullptr) return;
  L_TIMER_Release(s_pPOSTimer);
  s_pPOSTimer = nullptr;
}

// The flag keeps the registration single, since both the start step and a return to the
// point-of-sale state come here. The events go to this task's own mailbox, for presses and
// releases alike, and T_KEYBOARD_vHandleKeys tells the two apart.
void vRegisterTutorialKeys(void) {
  if (s_bKeysRegistered) return;
  U_KEYBOARD_bRegisterKeys(M_KEYB, KEY_MASK_ALL_BUT_POWER, KEY_CHANGE, FALSE, FALSE, CURSOR_4,
                           REGISTER_POS_TUTORIAL);
  s_bKeysRegistered = TRUE;
}

void vUnregisterTutorialKeys(void) {
  if (!s_bKeysRegistered) return;
  U_KEYBOARD_bUnregisterKeys(M_KEYB, KEY_MASK_ALL_BUT_POWER);
  s_bKeysRegistered = FALSE;
}

// A failed fetch or an invalid item counts as not being in the point-of-sale state.
bool bStateIsPOS(void) {
  S32 s32State = 0;
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchS32(FCID_CCST, &s32State, &bValid, nullptr) && bValid && s32State == STATE_POINT_OF_SALE;
}

std::string sCardScriptPath(int slot) {
  return DD_BOARD_sPath(slot == 0 ? "/mnt/mmc0" : "/mnt/mmc1") + "/" + POS_SCRIPT_NAME;
}

// Reads a card's script; false (with a log line) when there is none that can
// be used: missing, not a plain file, empty or larger than the limit.
bool bReadCardScript(int slot, std::vector<char>* pText) {
  const std::string path = sCardScriptPath(slot);
  FILE* f = U_FILE_pOpenCardFile(path.c_str());
  if (f == nullptr) return false;
  struct stat st;
  bool ok = false;
  // The check is made on the open handle, so it describes the very file that is read below.
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    log_me("demo: card %d: %s is no file", slot, POS_SCRIPT_NAME);
  } else if (st.st_size > (off_t)POS_SCRIPT_MAX_BYTES) {
    log_me("demo: card %d: %s refused, %lld bytes (at most %u)", slot, POS_SCRIPT_NAME, (long long)st.st_size,
           (unsigned)POS_SCRIPT_MAX_BYTES);
  } else {
    pText->resize((size_t)st.st_size);
    // The second resize trims the buffer to the bytes that arrived: if 500 were expected and 480
    // read, the script is 480 bytes long, with no zeros at its tail.
    pText->resize(fread(pText->data(), 1, pText->size(), f));
    ok = !pText->empty();
    if (ok)
      log_me("demo: running %s of card %d (%u bytes)", POS_SCRIPT_NAME, slot, (unsigned)pText->size());
    else
      log_me("demo: card %d: %s is empty", slot, POS_SCRIPT_NAME);
  }
  fclose(f);
  return ok;
}

// Looks only at presence and file type. Size and content are judged later by bReadCardScript in
// the start step, so a file that is refused there still causes a restart, which then falls back to
// the other card or the built-in script.
bool bCardHoldsScript(int slot) {
  struct stat st;
  return stat(sCardScriptPath(slot).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// ---- The built-in script ------------------------------------------------------------------

// The views the built-in tutorial visits, in order, with their balloon's text;
// a view this unit does not have is left out.
struct TOUR_STOP {
  LAYER_ID layer;
  const char* const* text;
};
// The order here is the order of the tour. The layer selects the view to look up; the name shown
// comes from the layer's own registration.
const TOUR_STOP s_tour[] = {
    {SONAR_SIDEVIEW, POS_Tour_Side_Imaging},
    {SONAR_VIEW_PRIORITY, POS_Tour_Sonar},
    {CHART_PLUS_2D_VIEW_PRIORITY, POS_Tour_Chart_Sonar},
    {CAPTURE_REVIEW_VIEW_PRIORITY, POS_Tour_Review},
    {DIAGNOSTIC_SELF_TEST, POS_Tour_Self_Test},
};

constexpr int TOUR_BALLOON_X = 190;
constexpr int TOUR_BALLOON_Y = 130;
constexpr U32 TOUR_BALLOON_WIDTH = 420;
// The body is wrapped to this width (the pen starts 3 pixels into the box).
constexpr U32 TOUR_TEXT_WIDTH = 410;

// The text's words in lines of at most TOUR_TEXT_WIDTH pixels of the 11x14 font.
std::vector<std::string> vWrap(const char* text) {
  // Words are added greedily: each is tried on the current line, and the line is closed when the
  // joined text would be too wide or too long. Runs of spaces collapse to one.
  std::vector<std::string> lines;
  std::string line;
  const char* p = text;
  while (*p) {
    while (*p == ' ') p++;
    const char* w = p;
    while (*p && *p != ' ') p++;
    // Only trailing spaces were left, so there is no further word.
    if (p == w) break;
    const std::string word(w, p);
    const std::string joined = line.empty() ? word : line + " " + word;
    // The test for an empty line lets a word wider than the limit stand on a line of its own;
    // without it an empty line would be stored ahead of that word.
    if (!line.empty() && (G_STRING_u32GetWidth(std_11x14_font_def_ptr, joined.c_str()) > TOUR_TEXT_WIDTH ||
                          joined.size() >= POS_LINE_SIZE)) {
      lines.push_back(line);
      line = word;
    } else {
      line = joined;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

void vAddBalloon(std::string& s, const char* title, const char* text) {
  const std::vector<std::string> lines = vWrap(text);
  std::string t(title);
  // The title is written between double quotes in the command, so quotes inside it become
  // apostrophes and cannot end it early.
  for (char& c : t)
    if (c == '"') c = '\'';
  char head[POS_LINE_SIZE + 40];
  // The number of text lines is part of the command, so it must match the lines appended next. A
  // title Sonar with two wrapped lines gives: BALLOON 190 130 420 2 "Sonar". Titles are cut to 39
  // bytes.
  snprintf(head, sizeof head, "BALLOON %d %d %u %u \"%.39s\"\n", TOUR_BALLOON_X, TOUR_BALLOON_Y,
           (unsigned)TOUR_BALLOON_WIDTH, (unsigned)lines.size(), t.c_str());
  s += head;
  for (const std::string& l : lines) s += l + "\n";
  // T_KEYBOARD_vComposeTourWhenDue finds the end of the welcome balloon by searching for the last
  // two commands written here. Change the text in both places together.
  s += "ENDBALLOON\nWAIT 8\nNOBALLOON\nWAIT 1\n";
}

// Carries the search into the layer walk and the name back out, as the callback has no captures
// and gets just one untyped pointer.
struct VIEW_NAME_FIND {
  LAYER_ID layer;
  int lang;
  const char* name;
};

}  // namespace

std::string T_KEYBOARD_sBuiltInScript(int nLanguage) {
  // An empty result is a valid answer: the start step then runs the default cycle.
  if (!s_bUseBuiltIn || nLanguage < 0 || nLanguage >= NUM_LANGUAGES) return "";
  std::string s =
      "// The built-in tour, composed for this unit's views\n"
      "CHAPTER TOUR\n"
      "EXITMESSAGEBOX\n";
  vAddBalloon(s, POS_Tour_Welcome_Title[nLanguage], POS_Tour_Welcome[nLanguage]);
  for (const TOUR_STOP& stop : s_tour) {
    VIEW_NAME_FIND find = {stop.layer, nLanguage, nullptr};
    T_VIEW_vWalkLayers(
        [](const T_VIEW_LAYER_INFO* p, void* pv) -> BOOLEAN {
          auto* f = static_cast<VIEW_NAME_FIND*>(pv);
          // Entries of the same layer that are bound to a use, have no display item or have no
          // names are passed over, and the walk goes on. The first that fits supplies the name and
          // ends it.
          if (p->layer != f->layer || p->where_used != USED_BY_NONE || p->fcidDisplay == 0 || p->pString == nullptr)
            return TRUE;
          f->name = p->pString[f->lang];
          return FALSE;
        },
        &find);
    // A view without a name the script can give is left out.
    if (find.name == nullptr || find.name[0] == '\0' || strlen(find.name) > 34) continue;
    s += std::string("VIEW ") + find.name + "\n";
    vAddBalloon(s, find.name, stop.text[nLanguage]);
  }
  vAddBalloon(s, POS_Tour_Try_Title[nLanguage], POS_Tour_Try[nLanguage]);
  return s;
}

// Takes effect at the next composition. A built-in tour already running is kept, because an empty
// result makes T_KEYBOARD_vComposeTourWhenDue return early.
void T_KEYBOARD_vUseBuiltInScripts(BOOLEAN bUse) { s_bUseBuiltIn = bUse; }

// ---- Timer ------------------------------------------------------------------------------------

void T_KEYBOARD_vStartPOSTimer(TICKS ms) {
  // The timer is allocated on first use and then kept, so a further call restarts the same timer
  // with the new delay. Later callers rely on this to replace a delay set just before.
  if (s_pPOSTimer == nullptr) {
    s_pPOSTimer = L_TIMER_Allocate();
    if (s_pPOSTimer == nullptr) {
      ERROR_error(__FILE__, __LINE__, "No POS timer");
      U_RESET_vReset(0, 0);
      return;
    }
  }
  // Delays below 1 are raised to 1.
  L_TIMER_Start(s_pPOSTimer, ms < 1 ? 1 : ms, 0, SEMA_TIMER_POS);
}

// Waits in slices of one poll period and returns TRUE as soon as the semaphore arrives. Time is
// counted in whole slices, so a limit of 100 ms allows three of them, 120 ms, plus the time spent
// polling. A limit of 0 returns FALSE without looking at the semaphore.
BOOLEAN T_KEYBOARD_bWaitForPicture(SEMA sema, TICKS ms) {
  // The keyboard task's own step: let the overlay draw and the keys (the
  // power key's countdown above all) go on while the card task reads.
  const bool bHeld = L_MUTEX_GetOwnerTaskID(RES_POS_TUTORIAL) == L_TASK_GetID(pthread_self());
  if (bHeld) L_MUTEX_Unlock(RES_POS_TUTORIAL);
  BOOLEAN bCame = FALSE;
  for (TICKS waited = 0; waited < ms && !bCame; waited += T_KEYBOARD_POLL_MS) {
    bCame = L_SEMA_WaitTicks(sema, T_KEYBOARD_POLL_MS) == 0 ? TRUE : FALSE;
    if (bHeld) T_KEYBOARD_vPollKeys();
  }
  // Taken back before returning, because the caller's scope still counts on holding it and will
  // release it. Tutorial state may have been used by other threads in between.
  if (bHeld) L_MUTEX_LockWait(RES_POS_TUTORIAL);
  return bCame;
}

// ---- Steps ------------------------------------------------------------------------------------

static void T_KEYBOARD_vHandleTutorialStart(void) {
  // Set before the work, so later expiries go on to the script or the default cycle instead of
  // starting over.
  s_bTutorialStarted = TRUE;
  T_KEYBOARD_vSendResetMessages();
  s_scriptText.clear();
  s_bUsingExtScript = FALSE;
  // Card 0 is tried first, and the first usable script ends the search, so card 1 is read only
  // when card 0 has none.
  for (int slot = 0; slot < 2 && !s_bUsingExtScript; slot++)
    if (bReadCardScript(slot, &s_scriptText)) s_bUsingExtScript = TRUE;
  if (!s_bUsingExtScript) {
    const std::string builtIn = T_KEYBOARD_sBuiltInScript(nCurrentLanguage());
    s_scriptText.assign(builtIn.begin(), builtIn.end());
    if (!s_scriptText.empty()) log_me("demo: running the built-in script (%u bytes)", (unsigned)s_scriptText.size());
  }
  T_KEYBOARD_vSetScript(s_scriptText.data(), (U32)s_scriptText.size());
  // From here on an empty text means the default cycle. That mode leaves the keys registered to
  // their owners, so a customer's press works the unit while T_KEYBOARD_vPOSKeyHook notices it.
  s_bUseDefaultPOS = s_scriptText.empty();
  if (!s_bUseDefaultPOS) {
    vRegisterTutorialKeys();
    vKeyClicks(FALSE);
    // Each start makes the balloons visible again, whatever was chosen before. The registration
    // that follows brings later changes to T_KEYBOARD_bPOSHandleNewData.
    H_DATABASE_bUpdateEverythingBoolean(FCID_SDBV, TRUE, P_DEFAULT_SETTING, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bRegisterForDataWithConditions(FCID_SDBV, M_KEYB, TRUE, FALSE, FALSE);
    // The menu entry outlives a restart, so it is registered once; a failed registration leaves
    // the flag FALSE and is tried again at the next start.
    if (!s_bMenuRegistered)
      s_bMenuRegistered = U_MENU_bRegisterMainSelectorMenu(Demo_Balloons, Setup, MENU_PRIORITY_0, FCID_SDBV, 2,
                                                           s_balloonChoices, s_balloonValues, M_ADVANCED);
    T_KEYBOARD_vSetDefaultExitBox();
  } else {
    log_me("demo: no script, the default cycle runs");
  }
  vRegisterOverlay();
  T_KEYBOARD_vStartPOSTimer(100);
  s_bInTutorial = TRUE;
}

// One step of the default cycle. It ends in one of three ways: the state was left and the overlay
// goes, a customer's session has timed out and the cycle restarts, or the next entry is carried
// out and the timer set for the one after.
static void T_KEYBOARD_vHandlePOSReset(void) {
  if (!bStateIsPOS()) {
    if (s_pPOSTimer != nullptr) {
      vReleaseTimer();
      s_bPOSMode = FALSE;
    }
    U_VIEW_bUnRegisterLayer(POS_MESSAGE_LAYER);
    vSignalView();
    return;
  }
  // The timer was last set by a key press, so reaching this point means the idle time passed
  // without another. The short delay lets entry 0 run as a step of its own, after the reset
  // messages are out.
  if (s_bPOSKeyPressDetected) {
    T_KEYBOARD_vStartPOSTimer(2);
    s_bPOSKeyPressDetected = FALSE;
    vKeyClicks(FALSE);
    T_KEYBOARD_vSendResetMessages();
    s_u32POSScriptIndex = 0;
    vRegisterOverlay();
    vSignalView();
    return;
  }
  const U32 index = s_u32POSScriptIndex.load() % 3;
  const POS_SCRIPT_ITEM& item = s_scriptItems[index];
  if (item.changeView != NO_VIEW_PRIORITY) H_DATABASE_bUpdateValueS32(FCID("CVEW"), item.changeView, P_NORMAL);
  if (item.changeDatabaseItem != 0)
    H_DATABASE_bUpdateValueU32(item.changeDatabaseItem, item.changeDatabaseItemTo, P_NORMAL);
  U32 mbox = 0;
  // The destination mailbox is looked up in the database at the time of sending; when the lookup
  // fails the key is skipped and the cycle goes on.
  if (item.issueKeyStroke != 0 && H_DATABASE_bFetchU32(item.sendKeyTo, &mbox, nullptr, nullptr)) {
    auto* msg = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvMalloc(sizeof(MSG_KEY_CHANGE)));
    memset(msg, 0, sizeof *msg);
    msg->header.Cmd = CMD_ID_KEY_CHANGE;
    msg->key = item.issueKeyStroke;
    msg->state = item.changeKeyState;
    msg->count = item.repeatCount;
    msg->cursor = item.changeCursorPosition;
    // A sent message belongs to the receiver; one that could not be sent still belongs here and is
    // freed.
    if (L_MBOX_Send((MBOX)mbox, msg, NORMAL_PRIORITY, 0) != 0) H_MEMORY_vFree(msg);
  }
  T_KEYBOARD_vStartPOSTimer(item.delayToNextState);
  // Stored after the entry is carried out: running entry 2 leaves 0 here, which the draw function
  // maps back to entry 2.
  s_u32POSScriptIndex = (index + 1) % 3;
}

// The built-in tour names the views the unit has when a pass of it begins:
// a transducer's views register seconds after the demonstration starts, and
// change with the transducer. A pass that would differ is composed again.
// On a slow start the views may still be registering while the welcome
// balloon shows: until the pass leaves that balloon, the views that came
// meanwhile are taken into the same pass (its text so far is unchanged).
static void T_KEYBOARD_vComposeTourWhenDue(void) {
  // A card's script is never replaced here, and neither is a script with a preamble count other
  // than zero.
  if (s_bUsingExtScript || s_bUseDefaultPOS || T_KEYBOARD_u32PreambleCount() != 0) return;
  const U32 offset = T_KEYBOARD_u32ScriptOffset();
  // At the start or past the end no command of the pass is half done, so the whole text may be
  // exchanged.
  const bool bPassBoundary = offset == 0 || offset >= s_scriptText.size();
  if (!bPassBoundary) {
    static constexpr char kWelcomeEnd[] = "NOBALLOON\nWAIT 1\n";
    const std::string_view text(s_scriptText.data(), s_scriptText.size());
    const size_t welcomeEnd = text.find(kWelcomeEnd);
    // The size of the array includes its terminator, hence the minus 1. The marker is 17
    // characters, so a welcome balloon whose marker begins at 200 allows changes up to offset 217,
    // just behind its last WAIT.
    if (welcomeEnd == std::string_view::npos || offset > welcomeEnd + sizeof kWelcomeEnd - 1) return;
  }
  const std::string tour = T_KEYBOARD_sBuiltInScript(nCurrentLanguage());
  if (tour.empty() || (tour.size() == s_scriptText.size() && std::equal(tour.begin(), tour.end(), s_scriptText.begin())))
    return;
  // The script resumes at the same offset, so the new text must match the old one byte for byte up
  // to there. If it differs, for example after a change of language, the exchange waits for the
  // next pass.
  if (!bPassBoundary &&
      (tour.size() < offset || !std::equal(s_scriptText.begin(), s_scriptText.begin() + offset, tour.begin())))
    return;
  s_scriptText.assign(tour.begin(), tour.end());
  if (bPassBoundary) {
    T_KEYBOARD_vResetScript(0);
    T_KEYBOARD_vSetScript(s_scriptText.data(), (U32)s_scriptText.size());
    T_KEYBOARD_vSetDefaultExitBox();
  } else {
    T_KEYBOARD_vSetScript(s_scriptText.data(), (U32)s_scriptText.size());
    // Set after the new script is handed over, so that the pass continues where it was and does
    // not show the welcome again.
    T_KEYBOARD_vSetFilePointer(offset);
  }
  log_me("demo: the built-in tour composed for the views there are now (%u bytes)", (unsigned)s_scriptText.size());
}

// Runs one step per timer expiry, choosing between start, default cycle and script. The steps set
// the timer for their successor, and the mutex is released before the key clicks are switched off.
void T_KEYBOARD_vPOSTimerStep(void) {
  if (!s_bPOSMode) return;  // an expiry from before the mode was left
  {
    L_MUTEX_Hold hold(RES_POS_TUTORIAL);
    if (!s_bTutorialStarted)
      T_KEYBOARD_vHandleTutorialStart();
    else if (s_bUseDefaultPOS)
      T_KEYBOARD_vHandlePOSReset();
    else {
      T_KEYBOARD_vComposeTourWhenDue();
      T_KEYBOARD_vProcessPOSScript();
    }
  }
  vKeyClicks(FALSE);
}

// Undoes the start step and schedules a new one in 100 ms. Both callers hold RES_POS_TUTORIAL, as
// the overlay must not see the script being dropped. The menu entry and the card subscriptions
// stay.
void T_KEYBOARD_vRestartTutorial(void) {
  T_KEYBOARD_vResetScript(7);
  s_bTutorialStarted = FALSE;
  s_bInTutorial = FALSE;
  s_bPOSKeyPressDetected = FALSE;
  s_bUseDefaultPOS = false;
  if (s_bUsingExtScript) {
    s_scriptText.clear();
    s_scriptText.shrink_to_fit();
    s_bUsingExtScript = FALSE;
  }
  T_KEYBOARD_vSetScript(nullptr, 0);
  vUnregisterTutorialKeys();
  H_DATABASE_bUpdateEverythingBoolean(FCID_CDSM, FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  T_KEYBOARD_vStartPOSTimer(100);
}

// ---- Keys -----------------------------------------------------------------------------------

void T_KEYBOARD_vPOSKeyHook(void) {
  // A running scripted tutorial holds the keys itself and answers them in T_KEYBOARD_vHandleKeys.
  // This hook serves the default cycle and the time before a start step, such as after EXIT.
  if (!s_bPOSMode || (s_bInTutorial && !s_bUseDefaultPOS)) return;
  if (!s_bPOSKeyPressDetected) {
    s_bPOSKeyPressDetected = TRUE;
    vKeyClicks(TRUE);
    H_DATABASE_bUpdateValueU32(FCID("SCPP"), 0, P_NORMAL);
    log_me("demo: handed over to the customer");
  }
  // Each key press pushes the restart back by the full idle time, so the demonstration returns
  // only after the customer stops.
  T_KEYBOARD_vStartPOSTimer(POS_IDLE_RESTART_MS);
  U_VIEW_bUnRegisterLayer(POS_MESSAGE_LAYER);
  vSignalView();
}

void T_KEYBOARD_vHandleKeys(MSG_KEY_CHANGE* pMsg) {
  if (pMsg == nullptr || !s_bInTutorial || !s_bPOSMode) return;
  const bool bPress = pMsg->state == KEY_DOWN;
  if (pMsg->key == KEY_MASK_EXIT) {
    vKeyClicks(TRUE);
    // The restart belongs to the press alone; a release would otherwise carry it out a second
    // time.
    if (!bPress) return;
    {
      L_MUTEX_Hold hold(RES_POS_TUTORIAL);
      T_KEYBOARD_vRestartTutorial();
    }
    // Replaces the 100 ms delay just set by the restart, so the customer keeps the unit until the
    // idle time has passed.
    T_KEYBOARD_vStartPOSTimer(POS_IDLE_RESTART_MS);
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    vSignalView();
    log_me("demo: EXIT, handed over to the customer");
    return;
  }
  if (!bPress) {
    vKeyClicks(FALSE);
    return;
  }
  vKeyClicks(TRUE);
  if (pMsg->key == KEY_MASK_CURSOR && pMsg->cursor == CURSOR_EAST) {
    BOOLEAN bOffer = FALSE;
    {
      L_MUTEX_Hold hold(RES_POS_TUTORIAL);
      // The result picks the good or bad click, which is signalled after the mutex is released.
      bOffer = T_KEYBOARD_bEnterMoreInfo();
    }
    L_SEMA_Signal(bOffer ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
    return;
  }
  // Other keys have no function during the tutorial and get the bad click.
  L_SEMA_Signal(SEMA_KEYCLICK_BAD);
}

// ---- Mode and notices --------------------------------------------------------------------------

static void T_KEYBOARD_vSubscribeCards(void) {
  if (s_bSubscribedCards) return;
  H_DATABASE_bRegisterForDataWithConditions(FCID_CSD0, M_KEYB, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FCID_CSD1, M_KEYB, TRUE, FALSE, FALSE);
  s_bSubscribedCards = TRUE;
}

// Begins the demonstration without waiting for a state notice. Unlike T_KEYBOARD_vEnterPOS it
// leaves an existing timer alone and does not take the tutorial's keys back.
void T_KEYBOARD_vPOSRunSystem(void) {
  s_bPOSMode = TRUE;
  vKeyClicks(FALSE);
  T_KEYBOARD_vSubscribeCards();
  if (!s_bTutorialStarted) {
    {
      L_MUTEX_Hold hold(RES_POS_TUTORIAL);  // the overlay reads the box
      T_KEYBOARD_vSetExitBox(-1, -1);
    }
    if (s_pPOSTimer == nullptr) T_KEYBOARD_vStartPOSTimer(100);
  }
  // A scripted tutorial in progress already registered the overlay in its start step.
  if (!s_bInTutorial || s_bUseDefaultPOS) {
    vRegisterOverlay();
    vSignalView();
  }
  T_KEYBOARD_vSendResetMessages();
  log_me("demo: point-of-sale state, the demonstration starts");
}

static void T_KEYBOARD_vEnterPOS(void) {
  s_bPOSMode = TRUE;
  vKeyClicks(FALSE);
  T_KEYBOARD_vSubscribeCards();
  // A tutorial that was under way takes its keys back.
  if (s_bInTutorial && !s_bUseDefaultPOS) vRegisterTutorialKeys();
  // The script and its position were kept on leaving, so this early step continues the
  // demonstration instead of starting it again.
  T_KEYBOARD_vStartPOSTimer(2);
  vRegisterOverlay();
  vSignalView();
  T_KEYBOARD_vSendResetMessages();
  log_me("demo: point-of-sale state again, the demonstration goes on");
}

static void T_KEYBOARD_vLeavePOS(void) {
  if (!s_bPOSMode) return;
  // Cleared first, so that an expiry already signalled is ignored by T_KEYBOARD_vPOSTimerStep. The
  // started flags and the script stay as they are for a later return.
  s_bPOSMode = FALSE;
  vKeyClicks(TRUE);
  U_VIEW_bUnRegisterLayer(POS_MESSAGE_LAYER);
  vReleaseTimer();
  // The keys go back to their owners while the unit is out of the state.
  vUnregisterTutorialKeys();
  vSignalView();
  log_me("demo: point-of-sale state left");
}

// Returns TRUE when the notice was one of this control's items, even if nothing had to be done,
// and FALSE to leave it to the caller.
BOOLEAN T_KEYBOARD_bPOSHandleNewData(const MESSAGE_NEW_DATA* pMsg) {
  const FOURCHARID id = pMsg->FourCharId;
  if (id == FCID_CCST) {
    if (pMsg->bValid && pMsg->dbValue.s32Val == STATE_POINT_OF_SALE)
      T_KEYBOARD_vEnterPOS();
    else
      T_KEYBOARD_vLeavePOS();
    return TRUE;
  }
  if (id == FCID_CSD0 || id == FCID_CSD1) {
    if (!s_bPOSMode) return TRUE;
    const int slot = id == FCID_CSD0 ? 0 : 1;
    L_MUTEX_Hold hold(RES_POS_TUTORIAL);
    // When a card is taken out, the check fails and the tutorial goes on from its copy in memory.
    if (bCardHoldsScript(slot)) {
      log_me("demo: card %d holds %s, the tutorial restarts", slot, POS_SCRIPT_NAME);
      T_KEYBOARD_vRestartTutorial();
    }
    return TRUE;
  }
  if (id == FCID_SDBV) {
    // Hiding the balloons also clears this item; showing them again leaves it alone.
    if (!pMsg->dbValue.u32Val)
      H_DATABASE_bUpdateEverythingBoolean(FCID_CDSM, FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    vSignalView();
    return TRUE;
  }
  return FALSE;
}

// Resets the flags and drops the timer pointer without releasing or unregistering anything, so it
// must run before the demonstration has started a timer or taken keys. The choice made with
// T_KEYBOARD_vUseBuiltInScripts is not touched.
void T_KEYBOARD_vPOSInit(void) {
  s_bPOSMode = FALSE;
  s_pPOSTimer = nullptr;
  s_bTutorialStarted = s_bInTutorial = FALSE;
  s_bUseDefaultPOS = false;
  s_bUsingExtScript = s_bPOSKeyPressDetected = FALSE;
  s_bKeysRegistered = s_bMenuRegistered = s_bSubscribedCards = FALSE;
  s_u32POSScriptIndex = 0;
  s_scriptText.clear();
  T_KEYBOARD_vSetScript(nullptr, 0);
  T_KEYBOARD_vResetScript(6);
}

// ---- The default cycle's overlay -----------------------------------------------------------------

BOOLEAN T_KEYBOARD_bDrawDefaultPOS(BITMAP* pBitmap) {
  // FALSE means the default cycle is not active. TRUE is returned even when the current entry has
  // no message to draw.
  if (!s_bUseDefaultPOS.load()) return FALSE;
  const U32 index = s_u32POSScriptIndex.load();
  // Steps back from the next entry to the one on show: index 1 gives entry 0, and index 0 gives
  // entry 2 by the wrap.
  const POS_SCRIPT_ITEM& item = s_scriptItems[index == 0 ? 2 : (index - 1) % 3];
  if (item.pMessageString != nullptr) {
    // The table is constant, so the drawing call gets the address of a copy.
    POINT anchor = item.anchor;
    U_DIALOG_vDrawMessageBlockOutlined(pBitmap, item.pMessageString[nCurrentLanguage()], std_11x14_font_def_ptr, 0,
                                       JUSTIFICATION_CENTER, JUSTIFICATION_BOTTOM, &anchor, item.boxWidth,
                                       gCOLOR_pcolColorTable[35], gCOLOR_pcolColorTable[32],
                                       gCOLOR_pcolColorTable[32]);
  }
  return TRUE;
}

// ---- State ------------------------------------------------------------------------------------------

BOOLEAN T_KEYBOARD_bPOSMode(void) { return s_bPOSMode; }
// Also TRUE during the default cycle; combine it with T_KEYBOARD_bUsingDefaultPOS to tell the two
// apart.
BOOLEAN T_KEYBOARD_bInTutorial(void) { return s_bInTutorial; }
BOOLEAN T_KEYBOARD_bUsingDefaultPOS(void) { return s_bUseDefaultPOS.load() ? TRUE : FALSE; }
BOOLEAN T_KEYBOARD_bUsingCardScript(void) { return s_bUsingExtScript; }
U32 T_KEYBOARD_u32POSScriptIndex(void) { return s_u32POSScriptIndex.load(); }
TICKS T_KEYBOARD_tPOSTimerRemaining(void) { return s_pPOSTimer != nullptr ? L_TIMER_GetRemaining(s_pPOSTimer) : 0; }
