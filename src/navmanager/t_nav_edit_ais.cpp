// The AIS screens of the navigation edit screens: the CPA limits dialog and
// the AIS target list.
//
// The limits dialog keeps its two values as the texts it shows ("00.50NM",
// "05:07") and edits them digit by digit; nothing is written before the yes
// answer of "Save Changes?", and then only the value whose text changed.
// The texts are printed bounded: a limit too large for its room (set by
// another unit or a script) shows the largest value that fits.
//
// The target list holds only its selection: the AIS table (resource 68)
// reorders, gains and drops vessels while it is open, and the list follows
// the focused vessel by its MMSI. Resource order is 10 (the edit screens),
// then 68. Every write of the list's MMSI is made under 68, so the NMEA
// task's time-out, which already holds 68 when it drops a vessel, can
// correct the selection without taking 10 (taking 10 there would invert
// the order against a key handler holding 10 and waiting for 68).
#include "navmanager/t_nav_edit_ais.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ui_text.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_string.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "nav/t_nav.h"
#include "nav/t_nav_ais.h"
#include "nav/t_nav_conf.h"
#include "nav/t_nmea_ais.h"
#include "navmanager/t_nav_draw.h"
#include "navmanager/t_nav_edit.h"
#include "navmanager/t_nav_group.h"
#include "system/h_database.h"
#include "ui/t_alarm_texts.h"
#include "ui/t_info_box.h"
#include "ui/t_info_format.h"
#include "ui/t_menu.h"
#include "ui/u_menu_controls.h"

namespace {

const char* const CPA_Limits[NUM_LANGUAGES] = UI_TEXT(CPA_Limits);
const char* const CPA[NUM_LANGUAGES] = UI_TEXT(CPA);
const char* const TCPA[NUM_LANGUAGES] = UI_TEXT(TCPA);
const char* const Save[NUM_LANGUAGES] = UI_TEXT(Save);
const char* const Ais_Name[NUM_LANGUAGES] = UI_TEXT(Ais_Name);
const char* const MMSI[NUM_LANGUAGES] = UI_TEXT(MMSI);
const char* const IMO[NUM_LANGUAGES] = UI_TEXT(IMO);
const char* const Last_Message[NUM_LANGUAGES] = UI_TEXT(Last_Message);
const char* const Ais_Speed[NUM_LANGUAGES] = UI_TEXT(Ais_Speed);
const char* const Registration[NUM_LANGUAGES] = UI_TEXT(Registration);

AIS_EDIT_RECORD s_AisEdit{};
AIS_LIST_RECORD s_AisList{};
// The focused vessel's MMSI, also read by the NMEA task before it takes 68.
std::atomic<U32> s_u32AisListMMSI{0};

void vAisTone(bool bGood) { L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

void vAisSetMMSI(U32 u32MMSI) {
  s_AisList.nMMSI = u32MMSI;
  s_u32AisListMMSI = u32MMSI;
}

// ---- The limits dialog ----------------------------------------------------------------------

bool bAisIsDigit(char c) { return c >= '0' && c <= '9'; }

// The focused value's text and its length, null on a label.
char* pcAisFocusedText(size_t* pLen) {
  if (s_AisEdit.eState == AIS_EDIT_CPA_VALUE) {
    *pLen = std::strlen(s_AisEdit.sCPA);
    return s_AisEdit.sCPA;
  }
  if (s_AisEdit.eState == AIS_EDIT_TCPA_VALUE) {
    *pLen = std::strlen(s_AisEdit.sTCPA);
    return s_AisEdit.sTCPA;
  }
  return nullptr;
}

void vAisLimitsAskToSave(void) {
  T_NAV_CONF_vSetup(T_NAV_EDIT_pcText(Save_Changes, s_AisEdit.nLang), T_NAV_vAisLimitsSave, T_NAV_vAisLimitsCancel);
}

void vAisLimitsStep(int nStep) {
  size_t n = 0;
  char* pc = pcAisFocusedText(&n);
  if (pc == nullptr || s_AisEdit.nPosition < 0 || (size_t)s_AisEdit.nPosition >= n) return;
  char& c = pc[s_AisEdit.nPosition];
  if (!bAisIsDigit(c)) return;
  c = (char)('0' + ((c - '0') + nStep + 10) % 10);
  if (s_AisEdit.eState == AIS_EDIT_CPA_VALUE)
    s_AisEdit.bCPADirty = TRUE;
  else
    s_AisEdit.bTCPADirty = TRUE;
}

void vAisLimitsRight(void) {
  size_t n = 0;
  const char* pc = pcAisFocusedText(&n);
  if (pc == nullptr) return;
  for (size_t i = (size_t)s_AisEdit.nPosition + 1; i < n; i++) {
    if (bAisIsDigit(pc[i])) {
      s_AisEdit.nPosition = (S32)i;
      return;
    }
  }
  s_AisEdit.eState = s_AisEdit.eState == AIS_EDIT_CPA_VALUE ? AIS_EDIT_TCPA : AIS_EDIT_SAVE;
  s_AisEdit.nPosition = 0;
}

void vAisLimitsLeft(void) {
  size_t n = 0;
  const char* pc = pcAisFocusedText(&n);
  if (pc == nullptr) return;
  if (s_AisEdit.nPosition <= 0) {
    s_AisEdit.eState = s_AisEdit.eState == AIS_EDIT_CPA_VALUE ? AIS_EDIT_CPA : AIS_EDIT_TCPA;
    s_AisEdit.nPosition = 0;
    return;
  }
  for (S32 i = s_AisEdit.nPosition - 1; i >= 0; i--) {
    if (bAisIsDigit(pc[i])) {
      s_AisEdit.nPosition = i;
      return;
    }
  }
}

void vAisLimitsCursor(const MSG_KEY_CHANGE* pKey) {
  const bool bFirst = pKey->count == 1;
  const CURSOR_POSITION c = pKey->cursor;
  switch (s_AisEdit.eState) {
    case AIS_EDIT_CPA_VALUE:
    case AIS_EDIT_TCPA_VALUE:
      if (c == CURSOR_NORTH)
        vAisLimitsStep(+1);
      else if (c == CURSOR_SOUTH)
        vAisLimitsStep(-1);
      else if (c == CURSOR_EAST)
        vAisLimitsRight();
      else if (c == CURSOR_WEST)
        vAisLimitsLeft();
      else
        return;
      if (bFirst) vAisTone(true);
      return;
    case AIS_EDIT_CPA:
      if (c == CURSOR_EAST) {
        s_AisEdit.eState = AIS_EDIT_CPA_VALUE;
        s_AisEdit.nPosition = 0;
      } else if (c == CURSOR_SOUTH) {
        s_AisEdit.eState = AIS_EDIT_TCPA;
        s_AisEdit.nPosition = 0;
      } else if (c != CURSOR_NORTH && c != CURSOR_WEST) {
        return;
      }
      vAisTone(true);
      return;
    case AIS_EDIT_TCPA:
      if (c == CURSOR_NORTH || c == CURSOR_WEST) {
        s_AisEdit.eState = AIS_EDIT_CPA;
      } else if (c == CURSOR_EAST) {
        s_AisEdit.eState = AIS_EDIT_TCPA_VALUE;
        s_AisEdit.nPosition = 0;
      } else if (c == CURSOR_SOUTH) {
        s_AisEdit.eState = AIS_EDIT_SAVE;
      } else {
        return;
      }
      vAisTone(true);
      return;
    case AIS_EDIT_SAVE:
      if (c == CURSOR_NORTH || c == CURSOR_WEST) {
        s_AisEdit.eState = AIS_EDIT_TCPA;
        vAisTone(true);
      } else if (c == CURSOR_EAST) {
        vAisLimitsAskToSave();
        vAisTone(true);
      } else if (c == CURSOR_SOUTH) {
        vAisTone(false);
      }
      return;
    default: return;
  }
}

// ---- The target list ------------------------------------------------------------------------

// The target at an index, or null (caller holds 68).
ais_DeviceInfo* pAisTarget(S32 nIndex) {
  ais_DeviceInfo* p = nullptr;
  if (nIndex < 0 || !T_NMEA_bScanAisPoints(nIndex, &p)) return nullptr;
  return p;
}

void vAisListCursor(const MSG_KEY_CHANGE* pKey) {
  L_MUTEX_Hold hold(RES_AIS_DATA);
  const S32 nTargets = (S32)T_NMEA_u32GetAisNumOfTargets();
  switch (pKey->cursor) {
    case CURSOR_NORTH:
      if (s_AisList.nSelIndex - 1 < 0) {
        s_AisList.nSelIndex = 0;
        vAisTone(false);
        return;
      }
      s_AisList.nSelIndex--;
      if (s_AisList.nSelIndex < s_AisList.nStartIndex) s_AisList.nStartIndex--;
      break;
    case CURSOR_SOUTH:
      if (s_AisList.nSelIndex + 1 >= nTargets) {
        vAisTone(false);
        return;
      }
      s_AisList.nSelIndex++;
      if (s_AisList.nSelIndex > s_AisList.nStartIndex + 8) s_AisList.nStartIndex++;
      break;
    case CURSOR_EAST: {
      T_NAV_EDIT_vCloseScreen();
      T_MENU_vRemoveMenus();
      const ais_DeviceInfo* p = pAisTarget(s_AisList.nSelIndex);
      if (p != nullptr) T_NAV_vCursorToAisPoint(p);
      vAisTone(true);
      return;
    }
    case CURSOR_WEST: vAisTone(false); return;
    default: vAisTone(true); return;
  }
  const ais_DeviceInfo* p = pAisTarget(s_AisList.nSelIndex);
  vAisSetMMSI(p != nullptr ? p->aisInfo.MMSI : 0);
  vAisTone(true);
}

// Bounded text of a number into a cell.
void vAisCellText(BITMAP* pBitmap, S32 x, S32 y, const char* pc) {
  POINT p{x, y};
  G_STRING_vPut(pBitmap, gCOLOR_pcolColorTable[131], &p, std_11x14_font_def_ptr, pc);
}

// The columns' left edges (text starts) and the right end of the last cell.
// "Registration" starts 5 pixels left of where the layout puts it: in the
// list's font the English title is 142 pixels and the panel ends at 799.
constexpr S32 kAisColX[7] = {8, 115, 242, 369, 506, 588, 655};
constexpr S32 kAisListRight = 775;
// The room of the name's lines: from its text start to 3 pixels short of
// the cell's frame; the same for the country of registration, the last
// cell, whose frame ends at kAisListRight.
constexpr S32 kAisNameWidth = kAisColX[1] - 4 - 3 - kAisColX[0];
constexpr S32 kAisRegistrationWidth = kAisListRight - 3 - kAisColX[6];

// A text in at most nMax lines of the font, each within nWidth. A line
// ends at the last blank that lets it fit, else inside the word: after a
// hyphen of the word's own, or with one added. bFill breaks inside a word
// wherever a line is full (for a text of more words than the lines hold
// broken at blanks: "St Vincent Grenadines" in a country's column). FALSE
// when it needs more lines.
bool bWrapText(const char* pcText, const FONT_DEF* font, S32 nWidth, int nMax, bool bFill, char acLines[][24],
               int* pn) {
  std::string rest = pcText;
  int n = 0;
  auto fits = [&](const std::string& t) { return (S32)G_STRING_u32GetWidth(font, t.c_str()) <= nWidth; };
  while (!rest.empty()) {
    if (n == nMax) {
      *pn = n;
      return false;
    }
    std::string line;
    if (fits(rest)) {
      line = rest;
      rest.clear();
    } else {
      size_t blank = std::string::npos;
      for (size_t k = rest.find(' '); k != std::string::npos && fits(rest.substr(0, k)); k = rest.find(' ', k + 1))
        blank = k;
      // The most characters a line takes with a hyphen added.
      size_t k = 1;
      while (k + 1 < rest.size() && fits(rest.substr(0, k + 1) + "-")) k++;
      const size_t hyphen = rest.substr(0, k + 1).find_last_of('-');
      if (blank != std::string::npos && blank > 0 && !(bFill && k > blank + 1)) {
        line = rest.substr(0, blank);
        rest.erase(0, blank + 1);
      } else if (hyphen != std::string::npos && hyphen > 0 && (blank == std::string::npos || hyphen > blank) &&
                 fits(rest.substr(0, hyphen + 1))) {
        line = rest.substr(0, hyphen + 1);
        rest.erase(0, hyphen + 1);
      } else if (rest[k] == ' ') {
        line = rest.substr(0, k);
        rest.erase(0, k + 1);
      } else {
        line = rest.substr(0, k);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        line += "-";
        rest.erase(0, k);
      }
    }
    std::snprintf(acLines[n++], 24, "%s", line.c_str());
  }
  *pn = n;
  return true;
}

// A cell's text in the list's font (two lines at most), else in the small
// one (three), broken at blanks if it can be, else wherever a line is full;
// a text longer still keeps what fits. Its lines and font.
void vWrapCell(const char* pcText, S32 nWidth, char acLines[][24], U8* pu8Lines, BOOLEAN* pbSmall) {
  const struct {
    const FONT_DEF* font;
    int nLines;
    bool bFill;
  } tries[] = {{std_11x14_font_def_ptr, 2, false},
               {std_9x13_font_def_ptr, AIS_LIST_NAME_LINES, false},
               {std_11x14_font_def_ptr, 2, true},
               {std_9x13_font_def_ptr, AIS_LIST_NAME_LINES, true}};
  for (const auto& t : tries) {
    int n = 0;
    const bool bWhole = bWrapText(pcText, t.font, nWidth, t.nLines, t.bFill, acLines, &n);
    *pbSmall = t.font == std_9x13_font_def_ptr ? TRUE : FALSE;
    *pu8Lines = (U8)(n > 0 ? n : t.nLines);
    if (bWhole) return;
  }
}

// The lines of a cell about the middle of its row: two 20 pixels apart,
// three of the small font 16 apart (a line's descenders clear of the next
// one's capitals, the three inside the cell's frame).
void vCellLines(BITMAP* pBitmap, S32 x, S32 yRow, const char (*acLines)[24], U8 u8Lines, BOOLEAN bSmall) {
  const FONT_DEF* font = bSmall ? std_9x13_font_def_ptr : std_11x14_font_def_ptr;
  const S32 step = bSmall ? 16 : 20;
  const S32 yFirst = yRow - 2 + step * (u8Lines - 1) / 2;
  for (int k = 0; k < u8Lines && k < AIS_LIST_NAME_LINES; k++) {
    POINT at{x, yFirst - step * k};
    G_STRING_vPut(pBitmap, gCOLOR_pcolColorTable[131], &at, font, acLines[k]);
  }
}

}  // namespace

// ---- The limits texts -----------------------------------------------------------------------

void T_NAV_EDIT_vAisCpaText(float fCPA, char sCPA[8]) {
  double d = std::isfinite(fCPA) && fCPA > 0.0f ? (double)fCPA : 0.0;
  if (d > 99.99) d = 99.99;
  std::snprintf(sCPA, 8, "%5.2fNM", d);
  for (int i = 0; i < 5 && sCPA[i] != '\0'; i++)
    if (sCPA[i] == ' ') sCPA[i] = '0';
}

void T_NAV_EDIT_vAisTcpaText(U32 nTCPA, char sTCPA[6]) {
  U32 m = nTCPA / 60, s = nTCPA % 60;
  if (m > 99) m = 99, s = 59;
  std::snprintf(sTCPA, 6, "%2d:%2d", (int)m, (int)s);
  for (int i = 0; i < 5 && sTCPA[i] != '\0'; i++)
    if (sTCPA[i] == ' ') sTCPA[i] = '0';
}

// ---- The limits dialog ----------------------------------------------------------------------

void T_NAV_EDIT_vAisLimitsSetUp(void) {
  L_MUTEX_Hold hold(RES_NAV_EDIT);
  s_AisEdit = AIS_EDIT_RECORD{};
  s_AisEdit.eState = AIS_EDIT_CPA;
  s_AisEdit.nPosition = 0;
  s_AisEdit.nLang = (U32)nCurrentLanguage();
  float f = 0.0f;
  U32 u = 0;
  if (!H_DATABASE_bFetchFloat(FCID("SCPA"), &f, nullptr, nullptr)) f = 0.0f;
  if (!H_DATABASE_bFetchU32(FCID("STCP"), &u, nullptr, nullptr)) u = 0;
  s_AisEdit.fCPA = f;
  s_AisEdit.nTCPA = u;
  T_NAV_EDIT_vAisCpaText(f, s_AisEdit.sCPA);
  T_NAV_EDIT_vAisTcpaText(u, s_AisEdit.sTCPA);
  T_NAV_EDIT_vOpenScreen(NAV_EDIT_AIS_CPA_LIMIT, CPA_Limits, T_NAV_EDIT_vRender);
}

void T_NAV_vAisLimitsSave(void) {
  {
    L_MUTEX_Hold hold(RES_NAV_EDIT);
    if (s_AisEdit.bCPADirty) {
      s_AisEdit.fCPA = std::strtof(s_AisEdit.sCPA, nullptr);
      H_DATABASE_bUpdateValueFloat(FCID("SCPA"), s_AisEdit.fCPA, P_NORMAL);
    }
    if (s_AisEdit.bTCPADirty) {
      const char min[3] = {s_AisEdit.sTCPA[0], s_AisEdit.sTCPA[1], '\0'};
      const char sec[3] = {s_AisEdit.sTCPA[3], s_AisEdit.sTCPA[4], '\0'};
      s_AisEdit.nTCPA = (U32)(std::atoi(min) * 60 + std::atoi(sec));
      H_DATABASE_bUpdateValueU32(FCID("STCP"), s_AisEdit.nTCPA, P_NORMAL);
    }
    if (T_NAV_EDIT_eState() == NAV_EDIT_AIS_CPA_LIMIT) T_NAV_EDIT_vCloseScreen();
  }
  vAisTone(true);
}

void T_NAV_vAisLimitsCancel(void) {
  {
    L_MUTEX_Hold hold(RES_NAV_EDIT);
    if (T_NAV_EDIT_eState() == NAV_EDIT_AIS_CPA_LIMIT) T_NAV_EDIT_vCloseScreen();
  }
  vAisTone(true);
}

void T_NAV_EDIT_vAisLimitsKeys(const MSG_KEY_CHANGE* pKey) {
  if (pKey->key == KEY_MASK_EXIT) {
    if (s_AisEdit.eState == AIS_EDIT_CPA_VALUE || s_AisEdit.eState == AIS_EDIT_TCPA_VALUE) {
      s_AisEdit.eState = s_AisEdit.eState == AIS_EDIT_CPA_VALUE ? AIS_EDIT_CPA : AIS_EDIT_TCPA;
      s_AisEdit.nPosition = 0;
    } else if (s_AisEdit.bCPADirty || s_AisEdit.bTCPADirty) {
      vAisLimitsAskToSave();
    } else {
      T_NAV_EDIT_vCloseScreen();
    }
    vAisTone(true);
    return;
  }
  vAisLimitsCursor(pKey);
}

void T_NAV_vAisLimitsRender(BITMAP* pBitmap) {
  const U32 L = s_AisEdit.nLang;
  T_NAV_EDIT_vDrawPanel(pBitmap, 209, 216, 382, 198, CPA_Limits, L);
  const struct {
    LANG_TEXT label;
    S32 y;
    AIS_EDIT_STATE label_state, value_state;
    const char* value;
  } rows[] = {
      {CPA, 362, AIS_EDIT_CPA, AIS_EDIT_CPA_VALUE, s_AisEdit.sCPA},
      {TCPA, 306, AIS_EDIT_TCPA, AIS_EDIT_TCPA_VALUE, s_AisEdit.sTCPA},
      {Save, 250, AIS_EDIT_SAVE, AIS_EDIT_NONE, nullptr},
  };
  const FONT_DEF* font = std_16x17_font_def_ptr;
  for (const auto& r : rows) {
    T_NAV_EDIT_vDrawRowLabel(pBitmap, 220, r.y, T_NAV_EDIT_pcText(r.label, L), s_AisEdit.eState == r.label_state,
                             r.label_state == AIS_EDIT_SAVE);
    if (r.value == nullptr) continue;
    const bool bFocused = s_AisEdit.eState == r.value_state;
    T_NAV_EDIT_vDrawValueBox(pBitmap, 348, r.y - 5, 230, bFocused);
    S32 x = 348 + 5;
    for (S32 i = 0; r.value[i] != '\0'; i++) {
      const char one[2] = {r.value[i], '\0'};
      const S32 w = (S32)G_STRING_u32GetWidth(font, one);
      if (bFocused && i == s_AisEdit.nPosition) {
        const POINT a{x - 2, r.y - 4};
        G_BOX_vDraw(pBitmap, gCOLOR_pcolColorTable[130], &a, (U32)(w + 5), 23);
      }
      POINT p{x, r.y};
      G_STRING_vPut(pBitmap, gCOLOR_pcolColorTable[131], &p, font, one);
      x += w + 2;
    }
  }
}

// ---- The target list ------------------------------------------------------------------------

BOOLEAN T_NAV_vAisTargetListSetup(void) {
  BOOLEAN bAis = FALSE;
  if (!H_DATABASE_bFetchBoolean(FCID("SAIS"), &bAis, nullptr, nullptr) || !bAis) {
    log_me("AIS target list: not opened, tracking is off");
    return FALSE;
  }
  L_MUTEX_Hold hold(RES_NAV_EDIT);
  s_AisList.nSelIndex = 0;
  s_AisList.nStartIndex = 0;
  L_MUTEX_Hold ais(RES_AIS_DATA);
  vAisSetMMSI(0);
  const ais_DeviceInfo* p = pAisTarget(0);
  if (p == nullptr) {
    log_me("AIS target list: not opened, no vessel known");
    return FALSE;
  }
  vAisSetMMSI(p->aisInfo.MMSI);
  s_AisList.nLang = (U32)nCurrentLanguage();
  T_NAV_EDIT_vOpenScreen(NAV_AIS_LIST, nullptr, T_NAV_vAisRenderTargetList);
  log_me("AIS target list: opened, %u vessels", (unsigned)T_NMEA_u32GetAisNumOfTargets());
  return TRUE;
}

void T_NAV_EDIT_vAisListKeys(const MSG_KEY_CHANGE* pKey) {
  if (pKey->key == KEY_MASK_EXIT) {
    T_NAV_EDIT_vCloseScreen();
    vAisTone(true);
    return;
  }
  vAisListCursor(pKey);
}

void T_NAV_vDeleteTargetListIndex(U32 u32MMSI, int nIndex) {
  // The NMEA task holds 68 here: the list's MMSI is only written under 68.
  if (T_NAV_EDIT_eState() != NAV_AIS_LIST || u32MMSI == 0 || s_u32AisListMMSI.load() != u32MMSI) return;
  L_MUTEX_Hold ais(RES_AIS_DATA);
  if (s_u32AisListMMSI.load() != u32MMSI) return;
  const U32 u32Last = T_NMEA_u32GetAisNumOfTargets() - 1u;
  if ((U32)nIndex > u32Last || nIndex == 0) {
    vAisSetMMSI(0);
    nIndex--;
  }
  const ais_DeviceInfo* p = pAisTarget(nIndex);
  if (p != nullptr) vAisSetMMSI(p->aisInfo.MMSI);
}

void T_NAV_vAisRenderTargetList(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  if (pBitmap == nullptr) return;
  L_MUTEX_Hold hold(RES_NAV_EDIT);
  if (T_NAV_EDIT_eState() != NAV_AIS_LIST) return;
  L_MUTEX_Hold ais(RES_AIS_DATA);
  // The TCPA shown is for the boat as it is now.
  T_NMEA_vAisRefreshCollisionValues();
  // Keep the focus on the same vessel while the table reorders.
  if (s_AisList.nMMSI != 0) {
    const S32 i = T_NMEA_s32GetAisIndex(s_AisList.nMMSI);
    if (i >= 0 && i != s_AisList.nSelIndex) {
      s_AisList.nStartIndex += i - s_AisList.nSelIndex;
      if (s_AisList.nStartIndex < 0) s_AisList.nStartIndex = 0;
      s_AisList.nSelIndex = i;
    }
  }
  const U32 L = s_AisList.nLang;
  const S32 H = pBitmap->pixels_high_full_screen > 0 ? pBitmap->pixels_high_full_screen : pBitmap->pixels_high;
  const S32 top = H - 2, h = H - 1 - 104;
  if (h < 60) return;
  const POINT a{0, 104};
  G_BOX_vDrawRoundedFilled(pBitmap, gCOLOR_pcolColorTable[129], &a, 799, (U32)h, 6);
  G_BOX_vDrawRounded(pBitmap, gCOLOR_pcolColorTable[130], &a, 800, (U32)h, 3);

  const FONT_DEF* font = std_11x14_font_def_ptr;
  const S32 yTitle = top - 24;
  const LANG_TEXT titles[7] = {Ais_Name, MMSI, IMO, Last_Message,
                               Ais_Speed, TCPA, Registration};
  for (int c = 0; c < 7; c++) {
    if (c == 3 && G_STRING_u32GetWidth(font, T_NAV_EDIT_pcText(titles[c], L)) >= 128)
      T_INFO_vDrawTextRight(pBitmap, 496, yTitle, titles[c], font, L);
    else
      T_INFO_vDrawText(pBitmap, kAisColX[c], yTitle, titles[c], font, L);
  }

  const S32 nTargets = (S32)T_NMEA_u32GetAisNumOfTargets();
  S32 yRow = yTitle - 41;
  for (S32 r = 0; r < 9; r++, yRow -= 51) {
    const S32 i = s_AisList.nStartIndex + r;
    const ais_DeviceInfo* p = pAisTarget(i);
    if (p == nullptr) break;
    const bool bFocused = i == s_AisList.nSelIndex;
    const S32 yCell = yRow - 20;
    for (int c = 0; c < 7; c++) {
      const S32 x0 = kAisColX[c] - 6, x1 = c < 6 ? kAisColX[c + 1] - 4 : kAisListRight;
      const POINT cell{x0, yCell};
      if (bFocused) G_BOX_vDrawRoundedFilled(pBitmap, gCOLOR_pcolColorTable[128], &cell, (U32)(x1 - x0), 51, 3);
      G_BOX_vDrawRounded(pBitmap, gCOLOR_pcolColorTable[130], &cell, (U32)(x1 - x0), 51, 3);
    }
    AIS_LIST_ROW row;
    T_NAV_EDIT_vAisRowTexts(p, &row);
    vCellLines(pBitmap, kAisColX[0], yRow, row.acName, row.u8NameLines, row.bSmallName);
    vAisCellText(pBitmap, kAisColX[1], yRow - 2, row.acMMSI);
    vAisCellText(pBitmap, kAisColX[2], yRow - 2, row.acIMO);
    vAisCellText(pBitmap, kAisColX[3], yRow - 2, row.acLast);
    vAisCellText(pBitmap, kAisColX[4], yRow - 2, row.acSpeed);
    vAisCellText(pBitmap, kAisColX[5], yRow - 2, row.acTCPA);
    vCellLines(pBitmap, kAisColX[6], yRow, row.acRegistration, row.u8RegistrationLines, row.bSmallRegistration);
    if (bFocused) U_MENU_vDrawArrowRight(pBitmap, POINT{799 - 16, yRow - 2}, 17, gCOLOR_pcolColorTable[131]);
  }
  const bool bUp = s_AisList.nSelIndex > 0, bDown = s_AisList.nStartIndex + 9 < nTargets;
  if (bUp || bDown) {
    POINT t{799 - 61, 104};
    T_NAV_vDrawMoreDownTab(pBitmap, &t, bUp ? TRUE : FALSE, bDown ? TRUE : FALSE);
  }
}

void T_NAV_EDIT_vAisRowTexts(const ais_DeviceInfo* p, AIS_LIST_ROW* pRow) {
  *pRow = AIS_LIST_ROW{};
  if (p == nullptr) return;
  const aisTargetINFO& t = p->aisInfo;
  if (t.validityFlag[NAME_FLAG_INDEX]) {
    char name[sizeof t.Name + 1];
    std::snprintf(name, sizeof name, "%.*s", (int)sizeof t.Name, t.Name);
    // Three lines of the small font hold any name of the report's 20
    // characters.
    vWrapCell(name, kAisNameWidth, pRow->acName, &pRow->u8NameLines, &pRow->bSmallName);
  }
  std::snprintf(pRow->acMMSI, sizeof pRow->acMMSI, "%ld", (long)t.MMSI);
  if (t.validityFlag[IMO_FLAG_INDEX]) std::snprintf(pRow->acIMO, sizeof pRow->acIMO, "%ld", (long)t.IMO);
  char sDate[INFO_TIME_TEXT_SIZE] = "", sTime[INFO_TIME_TEXT_SIZE] = "";
  T_INFO_vFormatTime((time_t)p->ReceiveLastTime, TRUE, TRUE, sTime, sDate, nullptr);
  std::snprintf(pRow->acLast, sizeof pRow->acLast, "%s", sTime);
  if (t.validityFlag[SOG_FLAG_INDEX] && std::isfinite(t.Sog))
    std::snprintf(pRow->acSpeed, sizeof pRow->acSpeed, "%.2f", t.Sog < 0.0 ? 0.0 : t.Sog > 9999.0 ? 9999.0 : t.Sog);
  // Minutes as minutes and seconds, within the cell.
  const double d = std::isfinite(t.TCPA) && t.TCPA > 0.0 ? t.TCPA : 0.0;
  const U32 s = d >= 99.0 + 59.0 / 60.0 ? 99u * 60u + 59u : (U32)(d * 60.0 + 0.5);
  std::snprintf(pRow->acTCPA, sizeof pRow->acTCPA, "%02u:%02u", (unsigned)(s / 60), (unsigned)(s % 60));
  const char* pcReg = GetRegInfoFromMMSI((S32)t.MMSI);
  // A country's name runs past the screen's edge in one line ("United
  // Kingdom"): broken into lines of its cell as a vessel's name is.
  if (pcReg != nullptr && pcReg[0] != '\0')
    vWrapCell(pcReg, kAisRegistrationWidth, pRow->acRegistration, &pRow->u8RegistrationLines,
              &pRow->bSmallRegistration);
}

AIS_EDIT_RECORD T_NAV_EDIT_AisLimitsRecord(void) {
  L_MUTEX_Hold hold(RES_NAV_EDIT);
  return s_AisEdit;
}

AIS_LIST_RECORD T_NAV_EDIT_AisListRecord(void) {
  L_MUTEX_Hold hold(RES_NAV_EDIT);
  L_MUTEX_Hold ais(RES_AIS_DATA);
  return s_AisList;
}
