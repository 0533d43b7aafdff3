// The confirmation queue.
//
// A singly linked list of heap nodes whose head is the question on screen;
// new questions go to the tail. Resource RES_NAV_CONF (11) guards the list
// for every operation; nothing else is done under it. An answer unlinks its
// node under the lock and runs the chosen routine after releasing it: a
// routine may end navigation (taking RES_NAV_DATA, 9) or queue and remove
// questions, and the threads that hold 9 while queuing a question (skipping
// the last waypoint) take the two in the order 9 then 11, so an answer never
// holds 11 while it waits for 9. Unlinking first also means a routine that
// removes questions by statement cannot take away the next, unrelated one.
//
// While the list holds a question, layer 292 is registered over every view
// and the navigation mailbox holds dialog-box registrations of every key;
// both go when the last question leaves.
#include "nav/t_nav_conf.h"

#include <algorithm>
#include <cstring>

#include "common/ui_text.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_string.h"
#include "graphics/g_icons.h"
#include "kernel/l_gen.h"
#include "system/h_database.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "system/h_keyboard.h"
#include "ui/u_menu_controls.h"

namespace {

const char* const Confirm_[NUM_LANGUAGES] = UI_TEXT(Confirm_);
const char* const No[NUM_LANGUAGES] = UI_TEXT(No);
const char* const Yes[NUM_LANGUAGES] = UI_TEXT(Yes);

constexpr U16 LINE_WIDTH_PX = 533;
// The mask has every bit of the low sixteen except 0x10, the cursor key, because vQueue registers
// that key separately with other options.
constexpr U32 KEYS_BUT_CURSOR = 0xFFEF;
constexpr U32 KEY_EXIT = 0x8;
constexpr U32 KEY_CURSOR = 0x10;
constexpr U32 KEYS_REFUSED = 0x200 | 0x100 | 0x80;  // INFO, GOTO, MARK
constexpr S32 RENDER_LOCK_TICKS = 100;
constexpr U32 OUTLINE_COLOR = 67;
constexpr U32 TEXT_COLOR = 68;
constexpr U32 FILL_COLOR = 71;

CONF_INFO_NODE* s_pConf = nullptr;

// A language without a text of its own falls back to entry 0 of the table.
const char* pcText(const char* const* table) {
  const char* p = table[nCurrentLanguage()];
  return p != nullptr ? p : table[0];
}

// The caller holds the lock. The next question takes the screen; with none
// left the keys and the layer are given back.
CONF_INFO_NODE* pUnlinkHead() {
  // The node returned belongs to the caller, who must delete it. An empty list gives null and
  // leaves the keys and the layer alone.
  CONF_INFO_NODE* p = s_pConf;
  if (p == nullptr) return nullptr;
  s_pConf = p->pNext;
  p->pNext = nullptr;
  if (s_pConf == nullptr) {
    U_KEYBOARD_bUnregisterKeys(M_NAV, KEY_MASK_ALL_BUT_POWER);
    U_VIEW_bUnRegisterLayer(NAV_CONF_LAYER);
  }
  return p;
}

// Takes over the node. The statement is wrapped once, here, and vSize and the renderer work from
// the stored lines; as the text itself is not copied, the caller's string has to outlive the
// question.
void vQueue(CONF_INFO_NODE* pNode) {
  L_MUTEX_Hold hold(RES_NAV_CONF);
  pNode->nLang = (S32)nCurrentLanguage();
  pNode->nLines = pNode->pStatement != nullptr
                      ? (S32)U_DIALOG_u16ExtractTextIntoLines(pNode->pStatement, pNode->lines,
                                                               std_16x17_font_def_ptr, LINE_WIDTH_PX)
                      : 0;
  // vSize and the renderer index lines[] up to nLines, so the count must stay within the array.
  pNode->nLines = std::clamp<S32>(pNode->nLines, 0, CONF_MAX_LINES);
  if (s_pConf == nullptr) {
    s_pConf = pNode;
    U_KEYBOARD_bRegisterKeys(M_NAV, KEYS_BUT_CURSOR, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_DIALOG_BOX);
    U_KEYBOARD_bRegisterKeys(M_NAV, KEY_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
    U_VIEW_bRegisterLayer(T_NAV_CONF_vRender, NAV_CONF_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr);
    return;
  }
  // Keys and layer are already held for the head, so a later question is only appended and waits
  // its turn in the order of asking.
  CONF_INFO_NODE* p = s_pConf;
  while (p->pNext != nullptr) p = p->pNext;
  p->pNext = pNode;
}

// A null routine still gets an audible answer; when there is a routine, no click is signalled
// here.
void vRun(CONF_FUNCTION pfn) {
  if (pfn != nullptr) pfn();
  else L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

U32 u32Width(const char* p) { return p != nullptr ? G_STRING_u32GetWidth(std_16x17_font_def_ptr, p) : 0; }

void vSize(const CONF_INFO_NODE* p, U32* pW, U32* pH, U32* pHeader) {
  const U32 header = p->pTitle != nullptr || p->pTitleIcon != nullptr ? 36 : 0;
  const U32 h = 24 * (U32)p->nLines + 42 + header;
  // The icon counts twice because the title alone is centred and the icon stands to its left, so
  // equal room is needed on the right.
  const U32 a = u32Width(p->pTitle) + 2 * (p->pTitleIcon != nullptr ? G_ICON_u32GetWidth(p->pTitleIcon) : 0);
  U32 l = 0;
  for (S32 i = 0; i < p->nLines; i++) l = std::max<U32>(l, p->lines[i].u16WidthOfLine);
  U32 w = l + 4 < a ? a + 16 : l + 20;
  // Long choice texts can widen the box beyond what statement and heading need.
  w = std::max(w, u32Width(p->pLeftChoice) + u32Width(p->pRightChoice));
  *pW = w;
  *pH = h;
  if (pHeader != nullptr) *pHeader = header;
}

}  // namespace

// The title and choice texts are picked when the question is queued, so a language change while it
// waits does not alter them.
void T_NAV_CONF_vSetup(const char* pStatement, CONF_FUNCTION pYes, CONF_FUNCTION pNo) {
  auto* p = new CONF_INFO_NODE{};
  p->pStatement = pStatement;
  p->pYes = pYes;
  p->pNo = pNo;
  p->pTitle = pcText(Confirm_);
  p->pTitleIcon = &confirm_icon;
  p->pLeftChoice = pcText(No);
  p->pRightChoice = pcText(Yes);
  vQueue(p);
}

void T_NAV_CONF_vShowOptions(const char* pTitle, const ICON* pTitleIcon, const char* pStatement,
                             const char* pLeftChoice, const char* pRightChoice, CONF_FUNCTION pfLeftAction,
                             CONF_FUNCTION pfRightAction) {
  auto* p = new CONF_INFO_NODE{};
  p->pStatement = pStatement;
  // The right action goes into pYes and the left into pNo, so EXIT runs the left action whatever
  // its text says.
  p->pYes = pfRightAction;
  p->pNo = pfLeftAction;
  p->pTitle = pTitle;
  p->pTitleIcon = pTitleIcon;
  p->pLeftChoice = pLeftChoice;
  p->pRightChoice = pRightChoice;
  vQueue(p);
}

// FALSE means the key was not used, either because no question is queued or because the key is
// none of those handled here.
BOOLEAN T_NAV_CONF_bHandleKeys(const MSG_KEY_CHANGE* pKey) {
  if (pKey == nullptr) return FALSE;
  CONF_INFO_NODE* pAnswered = nullptr;
  CONF_FUNCTION pfn = nullptr;
  // Zero means no click is due; the signal is noted under the lock and sent after its release.
  SEMA click = 0;
  {
    L_MUTEX_Hold hold(RES_NAV_CONF);
    if (s_pConf == nullptr) return FALSE;
    if (pKey->key == KEY_EXIT) {
      pAnswered = pUnlinkHead();
      pfn = pAnswered->pNo;
    } else if (pKey->key == KEY_CURSOR) {
      if (pKey->cursor == CURSOR_EAST || pKey->cursor == CURSOR_WEST) {
        pAnswered = pUnlinkHead();
        pfn = pKey->cursor == CURSOR_EAST ? pAnswered->pYes : pAnswered->pNo;
      } else {
        // Up, down and other cursor values are refused with the bad click, and the question stays
        // on screen.
        click = SEMA_KEYCLICK_BAD;
      }
    } else if ((pKey->key & KEYS_REFUSED) != 0) {
      click = SEMA_KEYCLICK_BAD;
    } else {
      return FALSE;
    }
  }
  // The node is already out of the list, so a routine that resets the queue or removes questions
  // cannot delete it a second time.
  if (pAnswered != nullptr) {
    vRun(pfn);
    delete pAnswered;
  }
  if (click != 0) L_SEMA_Signal(click);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  return TRUE;
}

void T_NAV_CONF_vRender(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  if (pBitmap == nullptr) return;
  // The wait is bounded so that a busy queue costs the view task one drawing of the box and does
  // not stall it.
  const ERC erc = L_MUTEX_LockTime(RES_NAV_CONF, RENDER_LOCK_TICKS);
  // A nested lock result counts as holding the lock, so drawing goes on and reaches the unlock at
  // the end.
  if (erc != lsSUCCESS && erc != -lsMUTEX_NESTED) return;
  const CONF_INFO_NODE* p = s_pConf;
  if (p != nullptr) {
    const COLOR* table = gCOLOR_pcolColorTable;
    U32 w = 0, h = 0, header = 0;
    vSize(p, &w, &h, &header);
    const S32 x = (pBitmap->pixels_wide - (S32)w) / 2;
    const S32 y = (pBitmap->pixels_high - (S32)h) / 2;
    POINT at{x, y};
    G_BOX_vDrawRounded(pBitmap, table[OUTLINE_COLOR], &at, w, h, 5);
    at = POINT{x + 1, y + 1};
    G_BOX_vDrawRounded(pBitmap, table[OUTLINE_COLOR], &at, w - 2, h - 2, 3);
    at = POINT{x + 2, y + 2};
    G_BOX_vDrawRoundedFilled(pBitmap, table[FILL_COLOR], &at, w - 4, h - 4, 3);
    // Heights grow upwards from y. With y 100 and h 126, top is 226, the rule under the title lies
    // at 190, the text lines at 166 and 142, and the choices at 109.
    const S32 top = y + (S32)h;
    if (header != 0) {
      for (S32 i = 0; i < (S32)w; i++) {
        POINT dot{x + i, top - 36};
        G_BOX_vDrawFilled(pBitmap, table[OUTLINE_COLOR], &dot, 1, 1);
      }
      const S32 titleX = x + ((S32)w - (S32)u32Width(p->pTitle)) / 2;
      if (p->pTitle != nullptr) {
        POINT t{titleX, top - 28};
        G_STRING_vPut(pBitmap, table[TEXT_COLOR], &t, std_16x17_font_def_ptr, p->pTitle);
      }
      if (p->pTitleIcon != nullptr) {
        POINT i{titleX - 6 - (S32)G_ICON_u32GetWidth(p->pTitleIcon), top - 29};
        G_ICON_vPut(pBitmap, p->pTitleIcon, &i);
      }
    }
    for (S32 n = 0; n < p->nLines; n++) {
      char line[102];
      // A wrapped line is a slice of the statement with a length and no terminator, so it is
      // copied, at most 100 characters, and ended before drawing.
      const size_t len = std::min<size_t>(p->lines[n].u8NumberOfCharsInLine, 100);
      std::memcpy(line, p->lines[n].pcStartOfText, len);
      line[len] = 0;
      POINT t{x + 10, top - (S32)header - 24 - 24 * n};
      G_STRING_vPut(pBitmap, table[TEXT_COLOR], &t, std_16x17_font_def_ptr, line);
    }
    U_MENU_vDrawArrowLeft(pBitmap, POINT{x + 23, y + 5}, 26, table[TEXT_COLOR]);
    if (p->pLeftChoice != nullptr) {
      POINT t{x + 31, y + 9};
      G_STRING_vPut(pBitmap, table[TEXT_COLOR], &t, std_16x17_font_def_ptr, p->pLeftChoice);
    }
    U_MENU_vDrawArrowRight(pBitmap, POINT{x + (S32)w - 24, y + 5}, 26, table[TEXT_COLOR]);
    if (p->pRightChoice != nullptr) {
      POINT t{x + (S32)w - 24 - 4 - (S32)u32Width(p->pRightChoice), y + 9};
      G_STRING_vPut(pBitmap, table[TEXT_COLOR], &t, std_16x17_font_def_ptr, p->pRightChoice);
    }
  }
  L_MUTEX_Unlock(RES_NAV_CONF);
}

// Nodes are moved to a private chain under the lock and freed after its release. Going through
// pUnlinkHead means the last one also gives back the keys and the layer.
void T_NAV_CONF_vReset(U32) {
  CONF_INFO_NODE* pGone = nullptr;
  {
    L_MUTEX_Hold hold(RES_NAV_CONF);
    while (CONF_INFO_NODE* p = pUnlinkHead()) {
      p->pNext = pGone;
      pGone = p;
    }
  }
  while (pGone != nullptr) {
    CONF_INFO_NODE* p = pGone;
    pGone = p->pNext;
    delete p;
  }
}

void T_NAV_CONF_vRemoveAllMatching(const char* pStatement) {
  L_MUTEX_Hold hold(RES_NAV_CONF);
  while (s_pConf != nullptr && s_pConf->pStatement == pStatement) delete pUnlinkHead();
  // Matching heads are gone by now, through pUnlinkHead so that an emptied queue gives back its
  // keys. The rest are unlinked through their predecessor.
  for (CONF_INFO_NODE* p = s_pConf; p != nullptr;) {
    CONF_INFO_NODE* pNext = p->pNext;
    if (pNext != nullptr && pNext->pStatement == pStatement) {
      // p stays where it is after a removal, so neighbours are tested too: in A, B, B, C both B go
      // before p moves on to C.
      p->pNext = pNext->pNext;
      delete pNext;
    } else {
      p = pNext;
    }
  }
}

const char* T_NAV_CONF_pcShownStatement(void) {
  L_MUTEX_Hold hold(RES_NAV_CONF);
  return s_pConf != nullptr ? s_pConf->pStatement : nullptr;
}

U32 T_NAV_CONF_u32Queued(void) {
  L_MUTEX_Hold hold(RES_NAV_CONF);
  U32 n = 0;
  for (const CONF_INFO_NODE* p = s_pConf; p != nullptr; p = p->pNext) n++;
  return n;
}

void T_NAV_CONF_vBoxSize(U32* pu32Width, U32* pu32Height) {
  L_MUTEX_Hold hold(RES_NAV_CONF);
  U32 w = 0, h = 0;
  if (s_pConf != nullptr) vSize(s_pConf, &w, &h, nullptr);
  if (pu32Width != nullptr) *pu32Width = w;
  if (pu32Height != nullptr) *pu32Height = h;
}
