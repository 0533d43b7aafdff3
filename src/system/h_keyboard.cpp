// Logical key events from the raw keypad state.
#include "system/h_keyboard.h"

#include <initializer_list>

#include "kernel/l_timer.h"
#include "platform/dd_keyboard.h"

namespace {

// Both are in milliseconds: a key held with repeat on gives its first repeat about 500 ms after
// the press and further ones about every 200 ms.
constexpr S32 FIRST_REPEAT_MS = 500;
constexpr S32 NEXT_REPEAT_MS = 200;

// Indexed by HKEY_ID. Each key has one changed flag, not a queue, so a second change before the
// fetch replaces the first. Fetch the events after each poll.
H_KEY_STATE s_keyState[HKEY_NUM_KEYS];
// Raw states of the last poll, indexed by physical key.
BOOLEAN s_bState[DKEY_NUM_KEYS];
BOOLEAN s_bKeysWaiting = FALSE;

// The twelve plain keys and their physical keys.
struct PlainKey {
  HKEY_ID key;
  int device;
};
const PlainKey s_plainKeys[] = {
    {HKEY_POWER, DKEY_POWER},       {HKEY_MENU, DKEY_MENU},           {HKEY_VIEW, DKEY_VIEW},
    {HKEY_EXIT, DKEY_EXIT},         {HKEY_ZOOM_IN, DKEY_ZOOM_IN},     {HKEY_ZOOM_OUT, DKEY_ZOOM_OUT},
    {HKEY_MARK, DKEY_MARK},         {HKEY_INFO, DKEY_INFO},           {HKEY_GOTO, DKEY_GOTO},
    {HKEY_SOFT_KEY_1, DKEY_SOFT_KEY_1}, {HKEY_SOFT_KEY_2, DKEY_SOFT_KEY_2}, {HKEY_SOFT_KEY_3, DKEY_SOFT_KEY_3},
};

// Cursor keys as a number: up 1, down 2, left 4, right 8.
const CURSOR_POSITION s_cursorDirection[11] = {CURSOR_UP,         CURSOR_NORTH,      CURSOR_SOUTH,     CURSOR_ILLEGAL,
                                               CURSOR_WEST,       CURSOR_NORTH_WEST, CURSOR_SOUTH_WEST, CURSOR_ILLEGAL,
                                               CURSOR_EAST,       CURSOR_NORTH_EAST, CURSOR_SOUTH_EAST};
// Same index as s_cursorDirection; 2 marks the diagonals, which CURSOR_4 refuses.
const U8 s_cursorKeysCounted[11] = {0, 1, 1, 0, 1, 2, 2, 0, 1, 2, 2};

// The result of L_TIMER_GetElapsed is dropped here: the call is made for the time stamp in
// elapsed, from which the first repeat check measures.
void H_KEYBOARD_vInitRepeat(H_KEY_STATE& k) {
  k.count_down = FIRST_REPEAT_MS;
  k.acceleration_count = 1;
  k.elapsed = 0;
  L_TIMER_GetElapsed(&k.elapsed);
}

BOOLEAN H_KEYBOARD_bRepeatCheck(H_KEY_STATE& k) {
  if (!k.repeat || k.count_down == 0) return FALSE;
  // With polls 40 ms apart, the 13th takes 500 to -20 and gives a repeat; adding 200 leaves 180
  // for the next.
  k.count_down -= static_cast<S32>(L_TIMER_GetElapsed(&k.elapsed));
  if (k.count_down > 0) return FALSE;
  // Added, not set: a late poll does not stretch the rhythm.
  k.count_down += NEXT_REPEAT_MS;
  k.changed = TRUE;
  // Without accelerate the count stays at 1, so repeats look like the first press.
  if (k.accelerate) k.acceleration_count++;
  return TRUE;
}

// Turns a level into an event by comparing it with the stored state. A release leaves
// acceleration_count alone: after a press and two accelerated repeats it reports 3.
BOOLEAN H_KEYBOARD_bCheck(HKEY_ID key, BOOLEAN bPressed) {
  H_KEY_STATE& k = s_keyState[key];
  if (bPressed) {
    if (k.state != KEY_DOWN) {
      k.changed = TRUE;
      k.state = KEY_DOWN;
      if (k.repeat) H_KEYBOARD_vInitRepeat(k);
      return TRUE;
    }
    return H_KEYBOARD_bRepeatCheck(k);
  }
  if (k.state != KEY_UP) {
    k.state = KEY_UP;
    k.changed = TRUE;
    return TRUE;
  }
  return FALSE;
}

// Works out the cursor direction; a change of direction while the key stays
// down is an event of its own.
BOOLEAN H_KEYBOARD_bProcCursor(void) {
  // Up with left gives 1 + 4 = 5, CURSOR_NORTH_WEST. Sums above 10, such as left with right (12),
  // lie beyond the tables and are illegal.
  int combination = (s_bState[DKEY_CURSOR_UP] ? 1 : 0) | (s_bState[DKEY_CURSOR_DOWN] ? 2 : 0) |
                    (s_bState[DKEY_CURSOR_LEFT] ? 4 : 0) | (s_bState[DKEY_CURSOR_RIGHT] ? 8 : 0);
  CURSOR_POSITION direction = combination <= 10 ? s_cursorDirection[combination] : CURSOR_ILLEGAL;
  int counted = combination <= 10 ? s_cursorKeysCounted[combination] : 0;
  H_KEY_STATE& k = s_keyState[HKEY_CURSOR];
  if (k.c_mode == CURSOR_4 && counted == 2) direction = CURSOR_ILLEGAL;
  if (direction == k.cursor) return FALSE;
  k.cursor = direction;
  k.changed = TRUE;
  return TRUE;
}

}  // namespace

void H_KEYBOARD_vInit(void) {
  DD_KEYBOARD_vInit();
  for (H_KEY_STATE& k : s_keyState) {
    k.cursor = CURSOR_UP;
    k.c_mode = NOT_CURSOR_KEY;
    k.accelerate = FALSE;
    k.repeat = FALSE;
    k.elapsed = 0;
  }
  // Must precede the first poll, which already uses the mode to judge diagonals.
  s_keyState[HKEY_CURSOR].c_mode = CURSOR_4;
  // Keys held at start take their state without an event.
  DD_KEYBOARD_vSkipRecord();
  H_KEYBOARD_bProcessKeys();
  // The first poll finds state 0 and marks even released keys as changed, hence the clearing.
  for (H_KEY_STATE& k : s_keyState) k.changed = FALSE;
}

BOOLEAN H_KEYBOARD_bProcessKeys(void) {
  s_bKeysWaiting = DD_KEYBOARD_bNextState(s_bState);
  BOOLEAN bResult = FALSE;
  // The |= calls the check for each key; a short-circuiting || would leave later keys unprocessed
  // after the first event.
  for (const PlainKey& p : s_plainKeys) bResult |= H_KEYBOARD_bCheck(p.key, s_bState[p.device]);
  H_KEYBOARD_bProcCursor();
  BOOLEAN bCursorPressed = s_bState[DKEY_CURSOR_UP] || s_bState[DKEY_CURSOR_DOWN] || s_bState[DKEY_CURSOR_LEFT] ||
                           s_bState[DKEY_CURSOR_RIGHT];
  // The merged key stays down while any of the four is held, so rolling from one to another gives
  // no release and does not restart the repeat.
  bResult |= H_KEYBOARD_bCheck(HKEY_CURSOR, bCursorPressed);
  return bResult;
}

BOOLEAN H_KEYBOARD_bFetchKeyEvent(HKEY_ID* phKey, KEY_STATE* pState, U32* pu32RepeatCount,
                                  CURSOR_POSITION* pCursor) {
  for (int i = 0; i < HKEY_NUM_KEYS; i++) {
    H_KEY_STATE& k = s_keyState[i];
    if (!k.changed) continue;
    // Fetching consumes the event, even when output pointers are null.
    k.changed = FALSE;
    if (phKey) *phKey = static_cast<HKEY_ID>(i);
    if (pState) *pState = k.state;
    if (pu32RepeatCount) *pu32RepeatCount = k.acceleration_count;
    if (pCursor) *pCursor = k.cursor;
    return TRUE;
  }
  return FALSE;
}

void H_KEYBOARD_vSetupKey(HKEY_ID key, BOOLEAN bRepeat, BOOLEAN bAccelerate, CURSOR_MODE cursor_mode) {
  if (key < 0 || key >= HKEY_NUM_KEYS) return;
  H_KEY_STATE& k = s_keyState[key];
  k.c_mode = cursor_mode;
  k.accelerate = bAccelerate;
  k.changed = FALSE;
  k.repeat = bRepeat;
  if (bRepeat) {
    // A key already held starts repeating from this call, not from its press.
    H_KEYBOARD_vInitRepeat(k);
  } else {
    k.count_down = 0;
    k.acceleration_count = 0;
    k.elapsed = 0;
  }
}

BOOLEAN H_KEYBOARD_bPollNeeded(void) {
  // Presses and releases read but not yet stepped through need the next
  // poll even when every key is up by now.
  if (DD_KEYBOARD_bTestKeyActive() || s_bKeysWaiting) return TRUE;
  for (BOOLEAN b : s_bState)
    if (b) return TRUE;
  for (const H_KEY_STATE& k : s_keyState)
    if (k.state == KEY_DOWN || k.changed) return TRUE;
  return FALSE;
}

void H_KEYBOARD_vSetChangeHook(void (*pfnChanged)(void)) { DD_KEYBOARD_vSetChangeHook(pfnChanged); }

BOOLEAN H_KEYBOARD_bIsDown(HKEY_ID hKey) {
  if (hKey < 0 || hKey >= HKEY_NUM_KEYS) return FALSE;
  return s_keyState[hKey].state == KEY_DOWN;
}

BOOLEAN H_KEYBOARD_bKeysWaiting(void) { return s_bKeysWaiting; }

U32 H_KEYBOARD_u32EdgeMs(HKEY_ID hKey) {
  if (hKey == HKEY_CURSOR) {
    U32 latest = 0;
    for (int d : {DKEY_CURSOR_UP, DKEY_CURSOR_DOWN, DKEY_CURSOR_LEFT, DKEY_CURSOR_RIGHT}) {
      const U32 ms = DD_KEYBOARD_u32KeyEdgeMs(d);
      // The signed difference survives the 32-bit wrap: 0x10 against 0xFFFFFFF0 gives 32, so it is
      // later. A zero time never replaces a known one.
      if (latest == 0 || (ms != 0 && static_cast<S32>(ms - latest) > 0)) latest = ms;
    }
    return latest;
  }
  for (const PlainKey& p : s_plainKeys)
    if (p.key == hKey) return DD_KEYBOARD_u32KeyEdgeMs(p.device);
  return 0;
}

BOOLEAN H_KEYBOARD_bIsPowerPressed(void) {
  // A local buffer keeps s_bState as the last poll left it.
  BOOLEAN state[DKEY_NUM_KEYS];
  DD_KEYBOARD_vGetState(state);
  return state[DKEY_POWER];
}
