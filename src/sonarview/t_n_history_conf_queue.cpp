// The 360 unit's question and statement boxes.
#include "sonarview/t_n_history_conf_queue.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "common/datadict.h"
#include "common/ui_text.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_string.h"
#include "kernel/l_clock.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "system/u_client.h"
#include "ui/u_menu_controls.h"

namespace {

// Shows a message or question box over the current view and turns key presses into its yes or no
// action. T_N_HISTORY_CONF_vSetup puts a node in the list at s_pConf and registers the keys and
// the drawing layer; T_N_HISTORY_CONF_vRender then draws the head, and
// T_N_HISTORY_CONF_bHandleKeys runs an action and closes it through vCloseHead. These three share
// the list, mode and deadline under RES_HISTORY_CONF. A box whose time is up is not closed while
// drawing: the renderer posts a key to the history task, which handles it like a real one.
const char* const Yes[NUM_LANGUAGES] = UI_TEXT(Yes);
const char* const No[NUM_LANGUAGES] = UI_TEXT(No);

constexpr U32 KEYS_QUESTION = KEY_MASK_CURSOR;
constexpr U32 KEYS_STATEMENT = KEY_MASK_ALL_BUT_POWER;
// The cursor is taken out because vSetup registers it in a separate call with other flags.
constexpr U32 KEYS_STATEMENT_OTHERS = KEY_MASK_ALL_BUT_POWER & ~KEY_MASK_CURSOR;
constexpr U32 KEYS_REFUSED = KEY_MASK_INFO | KEY_MASK_GOTO | KEY_MASK_MARK;
constexpr U16 CENTRED_LINE_WIDTH = 576;

CONF_INFO_NODE* s_pConf = nullptr;
U8 s_u8Mode = CONF_MODE_STATEMENT;
U32 s_u32SelfClose = 0;
BOOLEAN s_bDialogPopuped = FALSE;
BOOLEAN s_bDisplayOnSplit = FALSE;
U32 s_u32SplitSize = 100;
U32 s_u32LineWidth = CENTRED_LINE_WIDTH;
char cBuffer[CONF_MAX_LINE_CHARS + 2];
// Counts every box set up or closed: a yes or no action that changed the
// queue itself leaves the queue as it made it.
U32 s_u32Changes = 0;

// The cast makes the time wrap after about 49.7 days, so deadlines are compared by signed
// difference, never with a plain less-than.
U32 u32FreeRunningMilliseconds(void) { return static_cast<U32>(L_CLOCK_qwGetTimeInMillis()); }
std::atomic<U32 (*)(void)> s_pfnClock{u32FreeRunningMilliseconds};
U32 u32Now(void) { return s_pfnClock.load()(); }

U32 u32KeysOfMode(U8 mode) { return mode == CONF_MODE_STATEMENT ? KEYS_STATEMENT : KEYS_QUESTION; }

// The keys and the layer are given up once the queue is empty.
void vGiveUpKeysAndLayer(U32 u32Keys) {
  U_KEYBOARD_bUnregisterKeys(M_HISTORY, u32Keys);
  U_VIEW_bUnRegisterLayer(SWEEP_NOTE_LAYER);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// Closes the box shown (RES_HISTORY_CONF held).
void vCloseHead(void) {
  CONF_INFO_NODE* p = s_pConf;
  if (!p) return;
  s_bDialogPopuped = FALSE;
  s_u32SelfClose = 0;
  s_pConf = p->pNext;
  s_u32Changes++;
  // s_u8Mode still belongs to the box being closed, so the keys given up are the ones its mode
  // registered.
  if (!s_pConf) vGiveUpKeysAndLayer(u32KeysOfMode(s_u8Mode));
  H_MEMORY_vFree(p);
}

S32 s32Fetch(FOURCHARID id, S32 absent) {
  S32 v = absent;
  return H_DATABASE_bFetchS32(id, &v, nullptr, nullptr) ? v : absent;
}

// bHandleKeys takes a west press as the no answer in a question, and as any other key in a
// statement. Going through the mailbox keeps the action out of the drawing callback.
void vSendSelfCloseKey(void) {
  auto* m = U_CLIENT_pNewMessage<MSG_KEY_CHANGE>(CMD_ID_KEY_CHANGE);
  m->key = KEY_MASK_CURSOR;
  m->state = KEY_DOWN;
  m->cursor = CURSOR_WEST;
  U_CLIENT_bPost(M_HISTORY, m, EXTREMELY_HIGH_PRIORITY);
}

COLOR C(int index) { return gCOLOR_pcolColorTable[index]; }

}  // namespace

void T_N_HISTORY_CONF_vDivideStatement(CONF_INFO_NODE* p) {
  U16 width = CENTRED_LINE_WIDTH;
  s_bDisplayOnSplit = FALSE;
  s_u32SplitSize = 100;
  const LAYER_ID view = U_VIEW_eCurrentView();
  if (view == SONAR_PPI_PLUS_2D_VIEW_PRIORITY || view == SONAR_PPI_PLUS_CHART_VIEW_PRIORITY) {
    const S32 a = s32Fetch(view == SONAR_PPI_PLUS_2D_VIEW_PRIORITY ? FCID("SZP2") : FCID("SZPC"), 100);
    // A split position outside 0 to 50 (a setting other units write too)
    // centres the box on the screen.
    if (a >= 0 && a <= 50) {
      s_bDisplayOnSplit = TRUE;
      s_u32SplitSize = static_cast<U32>(100 - a);
      // With a split position of 30: 800 * 70 - 8000 is 48000, over 100 gives 480, and 8/10 of
      // that is 384 pixels. Position 0 gives 576, the centred width. An absent item reads as 100
      // and so leaves the box centred.
      width = static_cast<U16>(((800 * (100 - a) - 8000) / 100) * 8 / 10);
    }
  }
  s_u32LineWidth = width;
  // The splitter fills up to U_DIALOG_MAX_LINES lines: the node keeps the first ten.
  LINEOFTEXT all[U_DIALOG_MAX_LINES];
  const U16 n = U_DIALOG_u16ExtractTextIntoLines(p->pStatement, all, std_16x17_font_def_ptr, width);
  p->nLines = std::min<int>(n, CONF_MAX_LINES);
  std::copy(all, all + p->nLines, p->lines);
}

void T_N_HISTORY_CONF_vSetup(const char* pStatement, CONF_ACTION pYes, CONF_ACTION pNo, U8 mode, U32 selfclose) {
  L_MUTEX_Hold hold(RES_HISTORY_CONF);
  if (s_bDialogPopuped) {
    log_me("[%d]: t_n_history - dialog already popped up, return", __LINE__);
    return;
  }
  if (s_pConf) vCloseHead();
  auto* p = static_cast<CONF_INFO_NODE*>(H_MEMORY_pvMalloc(sizeof(CONF_INFO_NODE)));
  std::memset(static_cast<void*>(p), 0, sizeof *p);
  s_bDialogPopuped = TRUE;
  // Only the pointer is kept, so the caller's text must outlive the box; the lines found by the
  // splitter are read from it at drawing time.
  p->pStatement = pStatement ? pStatement : "";
  p->nLang = static_cast<U32>(nCurrentLanguage());
  if (p->nLang >= NUM_LANGUAGES) p->nLang = 0;
  p->pYes = pYes;
  p->pNo = pNo;
  T_N_HISTORY_CONF_vDivideStatement(p);
  s_u8Mode = mode > CONF_MODE_YES_NO ? CONF_MODE_YES_NO : mode;
  // selfclose is in seconds and 0 means no deadline: 5 at clock 12000 gives 17000.
  s_u32SelfClose = selfclose ? u32Now() + 1000 * selfclose : 0;
  s_u32Changes++;
  CONF_INFO_NODE** pp = &s_pConf;
  while (*pp) pp = &(*pp)->pNext;
  *pp = p;
  // Keys and layer are registered only when the new node is the head, so once for a queue that was
  // empty.
  if (s_pConf == p) {
    U_KEYBOARD_bRegisterKeys(M_HISTORY, KEYS_QUESTION, KEY_DOWN, TRUE, TRUE, CURSOR_8, REGISTER_POP_UP);
    if (s_u8Mode == CONF_MODE_STATEMENT)
      U_KEYBOARD_bRegisterKeys(M_HISTORY, KEYS_STATEMENT_OTHERS, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                               REGISTER_POP_UP);
    U_VIEW_bRegisterLayer(T_N_HISTORY_CONF_vRender, SWEEP_NOTE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                          nullptr);
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_N_HISTORY_CONF_vReset(U32) {
  L_MUTEX_Hold hold(RES_HISTORY_CONF);
  while (s_pConf) vCloseHead();
  s_bDialogPopuped = FALSE;
  s_u32SelfClose = 0;
}

BOOLEAN T_N_HISTORY_CONF_bHandleKeys(const MSG_KEY_CHANGE* pMsg) {
  L_MUTEX_Hold hold(RES_HISTORY_CONF);
  if (!s_pConf || !pMsg) return FALSE;
  // A statement closes on any key message passed in, whatever its key or state; the checks below
  // are for questions.
  if (s_u8Mode == CONF_MODE_STATEMENT) {
    vCloseHead();
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    return TRUE;
  }
  if (pMsg->key & KEYS_REFUSED) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return TRUE;
  }
  // FALSE hands the key back as not used. Cursor releases are swallowed further down, so that one
  // press answers once.
  if (pMsg->key != KEY_MASK_CURSOR) return FALSE;
  if (pMsg->state != KEY_DOWN) return TRUE;
  CONF_ACTION action = nullptr;
  if (pMsg->cursor == CURSOR_EAST) {
    action = s_pConf->pYes;
  } else if (pMsg->cursor == CURSOR_WEST) {
    action = s_pConf->pNo;
  } else {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return TRUE;
  }
  // Worked out before the action runs, because the action may set up another box and change
  // s_u8Mode.
  const BOOLEAN bKeep = (pMsg->cursor == CURSOR_WEST && s_u8Mode == CONF_MODE_YES) ? TRUE : FALSE;
  const U32 changes = s_u32Changes;
  if (action) action();  // may reset the queue or set up another box (the lock nests)
  if (bKeep) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return TRUE;
  }
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  // If the action closed or replaced the box, the head is no longer the one answered, and closing
  // it would remove the wrong box.
  if (s_u32Changes == changes) vCloseHead();
  return TRUE;
}

void T_N_HISTORY_CONF_vRender(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  L_MUTEX_Hold hold(RES_HISTORY_CONF);
  CONF_INFO_NODE* p = s_pConf;
  if (!p || !pBitmap) return;
  T_N_HISTORY_CONF_vDivideStatement(p);
  S32 widest = 0;
  for (int i = 0; i < p->nLines; i++) widest = std::max<S32>(widest, p->lines[i].u16WidthOfLine);
  const S32 w = widest + 15;
  const S32 s = static_cast<S32>(s_u32SplitSize);
  // A box 315 wide with a split size of 70 starts at 240 + (560 - 315) / 2 = 362; centred on the
  // screen it starts at 242.
  const S32 x = s_bDisplayOnSplit ? (80000 - 800 * s) / 100 + ((800 * s / 100 - w) / 2) : (800 - w) / 2;
  // Two lines give 98 with the answer row and 65 without it.
  const S32 h = 24 * p->nLines + 50 - (s_u8Mode == CONF_MODE_STATEMENT ? 33 : 0);
  const S32 y = (pBitmap->pixels_high - h) / 2;

  POINT o = {x, y};
  G_BOX_vDrawRounded(pBitmap, C(67), &o, static_cast<U32>(w), static_cast<U32>(h), 5);
  POINT o1 = {x + 1, y + 1};
  G_BOX_vDrawRounded(pBitmap, C(67), &o1, static_cast<U32>(w - 2), static_cast<U32>(h - 2), 3);
  POINT o2 = {x + 2, y + 2};
  G_BOX_vDrawRoundedFilled(pBitmap, C(35), &o2, static_cast<U32>(w - 4), static_cast<U32>(h - 4), 3);
  for (int i = 0; i < p->nLines; i++) {
    const U32 n = std::min<U32>(p->lines[i].u8NumberOfCharsInLine, CONF_MAX_LINE_CHARS);
    std::memcpy(cBuffer, p->lines[i].pcStartOfText, n);
    cBuffer[n] = 0;
    // y grows upwards: with h at 98 the first line sits at y + 71 and the second at y + 47, above
    // the answers at y + 9.
    POINT at = {x + 10, y + h - 27 - 24 * i};
    G_STRING_vPut(pBitmap, C(68), &at, std_16x17_font_def_ptr, cBuffer);
  }
  if (s_u8Mode == CONF_MODE_YES_NO) {
    U_MENU_vDrawArrowLeft(pBitmap, POINT{x + 23, y + 5}, 26, C(68));
    POINT at = {x + 31, y + 9};
    G_STRING_vPut(pBitmap, C(68), &at, std_16x17_font_def_ptr, No[p->nLang]);
  }
  if (s_u8Mode != CONF_MODE_STATEMENT) {
    U_MENU_vDrawArrowRight(pBitmap, POINT{x + w - 24, y + 5}, 26, C(68));
    const S32 yes = static_cast<S32>(G_STRING_u32GetWidth(std_16x17_font_def_ptr, Yes[p->nLang]));
    POINT at = {x + w - 24 - 4 - yes, y + 9};
    G_STRING_vPut(pBitmap, C(68), &at, std_16x17_font_def_ptr, Yes[p->nLang]);
  }
  // The signed difference survives the wrap: at 4294967290 a deadline of 5 gives -11, not yet due.
  // The deadline is cleared before posting, so further frames do not send the key again.
  if (s_u32SelfClose != 0 && static_cast<S32>(u32Now() - s_u32SelfClose) >= 0) {
    s_u32SelfClose = 0;
    log_me("t_n_history: the dialog closes itself");
    vSendSelfCloseKey();
  }
}

void T_N_HISTORY_CONF_vRemoveAllMatching(const char* pStatement) {
  BOOLEAN bRemoved = FALSE;
  CONF_INFO_NODE** pp = &s_pConf;
  while (*pp) {
    CONF_INFO_NODE* p = *pp;
    // Compares addresses, not characters, so the caller must pass the same pointer it gave to
    // vSetup.
    if (p->pStatement == pStatement) {
      *pp = p->pNext;
      s_u32Changes++;
      bRemoved = TRUE;
      H_MEMORY_vFree(p);
    } else {
      pp = &p->pNext;
    }
  }
  if (bRemoved && !s_pConf) vGiveUpKeysAndLayer(KEYS_STATEMENT);
}

const char* T_N_HISTORY_CONF_pcShown(void) {
  L_MUTEX_Hold hold(RES_HISTORY_CONF);
  return s_pConf ? s_pConf->pStatement : nullptr;
}

U32 T_N_HISTORY_CONF_u32Queued(void) {
  L_MUTEX_Hold hold(RES_HISTORY_CONF);
  U32 n = 0;
  for (const CONF_INFO_NODE* p = s_pConf; p; p = p->pNext) n++;
  return n;
}

U32 T_N_HISTORY_CONF_u32LineWidth(void) { return s_u32LineWidth; }

BOOLEAN T_N_HISTORY_CONF_bOnSplit(void) { return s_bDisplayOnSplit; }

int T_N_HISTORY_CONF_nShownLines(void) {
  L_MUTEX_Hold hold(RES_HISTORY_CONF);
  return s_pConf ? s_pConf->nLines : 0;
}

// Null brings back the system clock. A deadline already set keeps the old clock's time base, so
// change the clock before setting up a box that closes itself.
void T_N_HISTORY_CONF_vSetClock(U32 (*pfnNow)(void)) {
  s_pfnClock = pfnNow ? pfnNow : u32FreeRunningMilliseconds;
}
