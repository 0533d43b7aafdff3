// The track appearance screens: a form of four rows (Visibility, Style,
// Color, Save) over one shared record. Values live in the record until the
// save, which writes only the items whose value changed (writer priority
// 2). The Color row exists only for the line styles that have a colour
// (1-3), and on the current-track screen only while the track is shown;
// the defaults offer one colour beyond the sixteen: a random one, stored as
// the setting 16 with a random actual colour (0-14) beside it.
//
// Every key and every drawing runs under resource 10 (held by the frame);
// the saves and the cancel also run from the confirmation queue, and take
// it themselves.
#include "navmanager/t_nav_edit_track.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "chart/t_chart.h"
#include "common/ui_text.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_string.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "nav/t_nav_conf.h"
#include "navmanager/t_nav_edit.h"
#include "navmanager/t_nav_group.h"
#include "system/h_database.h"
#include "ui/t_alarm_texts.h"
#include "ui/u_texts.h"

namespace {

const char* const Default_Track[NUM_LANGUAGES] = UI_TEXT(Default_Track);
const char* const Current_Track[NUM_LANGUAGES] = UI_TEXT(Current_Track);
const char* const Visibility[NUM_LANGUAGES] = UI_TEXT(Visibility);
const char* const Style[NUM_LANGUAGES] = UI_TEXT(Style);
const char* const Color[NUM_LANGUAGES] = UI_TEXT(Color);
const char* const Save[NUM_LANGUAGES] = UI_TEXT(Save);

TRK_EDIT_RECORD s_TrkEdit{};
// Atomic because T_NAV_vECTSave counts after releasing its hold and the reader takes no lock.
std::atomic<U32> s_u32TrkReRenders{0};

void vTrkTone(bool bGood) { L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

// Which of the two screens is meant comes from the open edit state, not from the record, so the
// answer holds only while that screen is the current state.
bool bTrkDefaults(void) { return T_NAV_EDIT_eState() == NAV_EDIT_TRACK_DEFAULT; }
bool bTrkHasColor(U32 u32Style) { return u32Style >= 1 && u32Style <= 3; }

// The array reference accepts only four-character ids at compile time. The default is set again
// after a failed fetch, so whatever the call may have left in u is not used.
U32 u32TrkRead(const char (&id)[5], U32 u32Default) {
  U32 u = u32Default;
  if (!H_DATABASE_bFetchU32(FCID(id), &u, nullptr, nullptr)) u = u32Default;
  return u;
}

// Clears the whole record, including the dirty flags and both callbacks, so an opener must call
// this before it loads values. The language is fixed here and stays the same while the screen is
// open.
void vTrkFill(void) {
  s_TrkEdit = TRK_EDIT_RECORD{};
  s_TrkEdit.eState = TRK_EDIT_VISIBILITY;
  s_TrkEdit.nPosition = 0;
  s_TrkEdit.nLang = (U32)nCurrentLanguage();
}

void vTrkGo(TRK_EDIT_STATE e) {
  s_TrkEdit.eState = e;
  s_TrkEdit.nPosition = 0;
}

// The row below Visibility and below the Style row's value.
TRK_EDIT_STATE eTrkBelowVisibility(void) {
  // A hidden current track shows just Visibility and Save, so the cursor must skip Style and Color
  // there. The defaults keep all rows even when hidden.
  return bTrkDefaults() || s_TrkEdit.bVisible ? TRK_EDIT_STYLE : TRK_EDIT_SAVE;
}
TRK_EDIT_STATE eTrkBelowStyle(void) { return bTrkHasColor(s_TrkEdit.u32Style) ? TRK_EDIT_COLOR : TRK_EDIT_SAVE; }

// Moves the colour one step; a step past either end returns before the dirty flags are set, so it
// does not count as a change. The current track steps the actual colour within 0-15. The defaults
// step the setting within 0-16 and make the actual colour follow it.
void vTrkColorStep(bool bUp) {
  TRK_EDIT_RECORD& t = s_TrkEdit;
  if (!bTrkDefaults()) {
    if (bUp ? t.u32ActualColor >= 15 : t.u32ActualColor == 0) {
      vTrkTone(false);
      return;
    }
    t.u32ActualColor = bUp ? t.u32ActualColor + 1 : t.u32ActualColor - 1;
  } else if (!bUp) {
    if (t.u32ColorSetting == 0) {
      vTrkTone(false);
      return;
    }
    // Leaving the random entry lands on the last plain colour: setting 16 becomes 15, the actual
    // colour becomes 15 and the random flag is dropped.
    t.u32ColorSetting = std::min<U32>(t.u32ColorSetting, TRK_EDIT_RANDOM_COLOR) - 1;
    t.u32ActualColor = t.u32ColorSetting;
    t.bUseRandomColor = FALSE;
  } else {
    if (t.u32ColorSetting > TRK_EDIT_RANDOM_COLOR || t.bUseRandomColor) {
      vTrkTone(false);
      return;
    }
    t.u32ColorSetting++;
    // Stepping down from 15 reaches 16: the flag goes on and a colour from 0 to 14 is drawn once,
    // here, so it stays the same until the setting is changed again.
    if (t.u32ColorSetting == TRK_EDIT_RANDOM_COLOR) {
      t.bUseRandomColor = TRUE;
      t.u32ActualColor = (U32)(std::rand() % 15);
    } else {
      t.u32ActualColor = t.u32ColorSetting;
    }
  }
  t.bColorDirty = TRUE;
  t.bDirty = TRUE;
  vTrkTone(true);
}

void vTrkCursor(CURSOR_POSITION c) {
  TRK_EDIT_RECORD& t = s_TrkEdit;
  const bool bN = c == CURSOR_NORTH, bE = c == CURSOR_EAST, bS = c == CURSOR_SOUTH, bW = c == CURSOR_WEST;
  if (!bN && !bE && !bS && !bW) return;  // diagonals: consumed, silent
  switch (t.eState) {
    case TRK_EDIT_VISIBILITY:
      if (bN || bW) {
        // There is no row above, so the focus stays put; the defaults still answer with the good
        // tone, the current track with the bad one.
        vTrkTone(bTrkDefaults());
      } else {
        vTrkGo(bE ? TRK_EDIT_VISIBILITY_VALUE : eTrkBelowVisibility());
        vTrkTone(true);
      }
      return;
    case TRK_EDIT_VISIBILITY_VALUE:
      if (bN || bS) {
        // North hides and south shows, and each works only from the other value. With the track
        // visible, north gives true == true and hides it; south gives false == true and is
        // refused.
        if (bN == (t.bVisible != FALSE)) {
          t.bVisible = bS ? TRUE : FALSE;
          t.bVisibleDirty = t.bDirty = TRUE;
          vTrkTone(true);
        } else {
          vTrkTone(false);
        }
        return;
      }
      // The next row is chosen from the value just set: after hiding the current track, east goes
      // straight to Save.
      vTrkGo(bE ? eTrkBelowVisibility() : TRK_EDIT_VISIBILITY);
      vTrkTone(true);
      return;
    case TRK_EDIT_STYLE:
      vTrkGo(bE ? TRK_EDIT_STYLE_VALUE : bS ? eTrkBelowStyle() : TRK_EDIT_VISIBILITY);
      vTrkTone(true);
      return;
    case TRK_EDIT_STYLE_VALUE:
      if (bN || bS) {
        if (bN ? t.u32Style == 0 : t.u32Style >= 3) {
          vTrkTone(false);
          return;
        }
        t.u32Style = bN ? t.u32Style - 1 : t.u32Style + 1;
        t.bStyleDirty = t.bDirty = TRUE;
        vTrkTone(true);
        return;
      }
      // Uses the style just picked: style 0 has no colour, so east goes to Save, while 1-3 go to
      // Color.
      vTrkGo(bE ? eTrkBelowStyle() : TRK_EDIT_STYLE);
      vTrkTone(true);
      return;
    case TRK_EDIT_COLOR:
      vTrkGo(bE ? TRK_EDIT_COLOR_VALUE : bS ? TRK_EDIT_SAVE : TRK_EDIT_STYLE);
      vTrkTone(true);
      return;
    case TRK_EDIT_COLOR_VALUE:
      if (bN || bS) {
        vTrkColorStep(bS);
        return;
      }
      vTrkGo(bE ? TRK_EDIT_SAVE : TRK_EDIT_COLOR);
      vTrkTone(true);
      return;
    case TRK_EDIT_SAVE:
      // East on Save is the confirm key. The frame already holds the resource here and the save
      // takes it again, so the hold has to nest. The save sounds its own tone, hence the plain
      // return.
      if (bE) {
        if (bTrkDefaults())
          T_NAV_vEDTSave();
        else
          T_NAV_vECTSave();
        return;
      }
      if (bS) {
        vTrkTone(bTrkDefaults());
        return;
      }
      // North and west go back to whichever row is drawn last above Save, mirroring the way down:
      // Visibility when hidden, else Color, or Style when the style has no colour.
      if (!bTrkDefaults() && !t.bVisible)
        vTrkGo(TRK_EDIT_VISIBILITY);
      else
        vTrkGo(bTrkHasColor(t.u32Style) ? TRK_EDIT_COLOR : TRK_EDIT_STYLE);
      vTrkTone(true);
      return;
    default: return;
  }
}

// A save or cancel may run later from the confirmation queue, so the state is checked first; a
// different edit screen open by then is left alone.
void vTrkCloseIfOpen(void) {
  const NAV_EDIT_STATE e = T_NAV_EDIT_eState();
  if (e == NAV_EDIT_TRACK_DEFAULT || e == NAV_EDIT_CURRENT_TRACK_APPEARANCE) T_NAV_EDIT_vCloseScreen();
}

void vTrkRender(BITMAP* pBitmap, bool bDefaults) {
  const TRK_EDIT_RECORD& t = s_TrkEdit;
  const U32 L = t.nLang;
  const bool bHidden = !bDefaults && !t.bVisible;
  struct {
    S32 x, y, h;
    S32 yVis, yStyle, yColor, ySave;
  } lay;
  // Larger y is higher on the screen: Visibility has the largest value and Save the smallest. In
  // the defaults the rows are 60 apart, from 357 down to 177. The zeros of the hidden layout are
  // not used, since Style and Color are skipped then.
  if (bDefaults)
    lay = {209, 151, 262, 357, 297, 237, 177};
  else if (!bHidden)
    lay = {209, 216, 198, 374, 336, 298, 241};
  else
    lay = {209, 314, 100, 377, 0, 0, 339};
  T_NAV_EDIT_vDrawPanel(pBitmap, lay.x, lay.y, 382, lay.h, bDefaults ? Default_Track : Current_Track, L);
  const FONT_DEF* font = std_16x17_font_def_ptr;
  const auto label = [&](LANG_TEXT text, S32 y, TRK_EDIT_STATE e) {
    T_NAV_EDIT_vDrawRowLabel(pBitmap, 220, y, T_NAV_EDIT_pcText(text, L), t.eState == e ? TRUE : FALSE,
                             e == TRK_EDIT_SAVE ? TRUE : FALSE);
  };
  // Visibility.
  label(Visibility, lay.yVis, TRK_EDIT_VISIBILITY);
  {
    const char* pcHidden = T_NAV_EDIT_pcText(Hidden, L);
    const char* pcVisible = T_NAV_EDIT_pcText(Visible, L);
    // Sized for the wider of the two words, so the box keeps its width when the value changes.
    const S32 w = (S32)std::max(G_STRING_u32GetWidth(font, pcHidden), G_STRING_u32GetWidth(font, pcVisible)) + 21;
    // The value follows a label longer than the column (most languages'
    // word for it), never under it.
    const S32 xValue =
        std::max<S32>(352, 220 + (S32)G_STRING_u32GetWidth(font, T_NAV_EDIT_pcText(Visibility, L)) + 14);
    T_NAV_EDIT_vDrawValueBox(pBitmap, xValue, lay.yVis - 5, w, t.eState == TRK_EDIT_VISIBILITY_VALUE ? TRUE : FALSE);
    POINT p{xValue + 10, lay.yVis};
    G_STRING_vPut(pBitmap, gCOLOR_pcolColorTable[131], &p, font, t.bVisible ? pcVisible : pcHidden);
  }
  if (!bHidden) {
    label(Style, lay.yStyle, TRK_EDIT_STYLE);
    T_NAV_EDIT_vDrawValueBox(pBitmap, 352, lay.yStyle - 5, 232, t.eState == TRK_EDIT_STYLE_VALUE ? TRUE : FALSE);
    // In the labels' ink: it shows on the panel and on the focused box's fill.
    T_NAV_EDIT_vDrawLineSample(pBitmap, t.u32Style, 356, 356 + 224, lay.yStyle - 5 + 12, gCOLOR_pcolColorTable[131]);
    // Without a colour the row is left out but Save keeps its place, so the panel does not change
    // size as the style is stepped.
    if (bTrkHasColor(t.u32Style)) {
      label(Color, lay.yColor, TRK_EDIT_COLOR);
      const S32 yb = lay.yColor - 5;
      T_NAV_EDIT_vDrawValueBox(pBitmap, 352, yb, 232, t.eState == TRK_EDIT_COLOR_VALUE ? TRUE : FALSE);
      const POINT frame{356, yb + 4};
      G_BOX_vDraw(pBitmap, gCOLOR_pcolColorTable[130], &frame, 224, 19);
      // The random entry is drawn as a strip of all sixteen colours, from entry 163 down to 148.
      // Fourteen bars of 14 and two of 13 make 222, exactly the inside of the 224 wide frame.
      if (bDefaults && t.bUseRandomColor) {
        S32 x = 357;
        for (int i = 0; i < 16; i++) {
          const S32 w = i < 14 ? 14 : 13;
          const POINT a{x, yb + 5};
          G_BOX_vDrawFilled(pBitmap, gCOLOR_pcolColorTable[163 - i], &a, (U32)w, 17);
          x += w;
        }
      } else {
        const POINT a{357, yb + 5};
        // Colour 0 is table entry 148 and colour 15 is entry 163; the limit keeps the index inside
        // that range.
        G_BOX_vDrawFilled(pBitmap, gCOLOR_pcolColorTable[148 + std::min<U32>(t.u32ActualColor, 15)], &a, 222, 17);
      }
    }
  }
  label(Save, lay.ySave, TRK_EDIT_SAVE);
}

}  // namespace

// ---- Openers ----------------------------------------------------------------------------------

void T_NAV_EDIT_vTrackDefaultsSetup(void) {
  L_MUTEX_Hold hold(RES_NAV_EDIT);
  vTrkFill();
  // A missing value counts as visible, and so does any stored value other than 0.
  s_TrkEdit.bVisible = u32TrkRead("SNDV", 0xFFFFFFFFu) != 0 ? TRUE : FALSE;
  s_TrkEdit.u32Style = std::min<U32>(u32TrkRead("SNDS", 0), 3);
  // Values above the random setting are cut to it, so a stored 200 becomes 16 and turns the random
  // flag on. The flag must agree with the setting, because the colour steps and the drawing test
  // it.
  s_TrkEdit.u32ColorSetting = std::min<U32>(u32TrkRead("SNRC", 0), TRK_EDIT_RANDOM_COLOR);
  s_TrkEdit.bUseRandomColor = s_TrkEdit.u32ColorSetting == TRK_EDIT_RANDOM_COLOR ? TRUE : FALSE;
  s_TrkEdit.u32ActualColor = std::min<U32>(u32TrkRead("SNDC", 0), 15);
  // Opened last, still under the hold, so the first drawing finds a complete record.
  T_NAV_EDIT_vOpenScreen(NAV_EDIT_TRACK_DEFAULT, Default_Track, T_NAV_EDIT_vRender);
}

void T_NAV_EDIT_vCurrentTrackAppearanceSetup(void) {
  L_MUTEX_Hold hold(RES_NAV_EDIT);
  vTrkFill();
  BOOLEAN b = TRUE;
  if (!H_DATABASE_bFetchBoolean(FCID("SCTV"), &b, nullptr, nullptr)) b = TRUE;
  s_TrkEdit.bVisible = b ? TRUE : FALSE;
  // Without stored values the current track gets style 3 and colour 7. The colour setting stays 0
  // from the fill, as this screen works on the actual colour alone.
  s_TrkEdit.u32Style = std::min<U32>(u32TrkRead("SNCP", 3), 3);
  s_TrkEdit.u32ActualColor = std::min<U32>(u32TrkRead("SNCC", 7), 15);
  s_TrkEdit.bUseRandomColor = FALSE;
  T_NAV_EDIT_vOpenScreen(NAV_EDIT_CURRENT_TRACK_APPEARANCE, Current_Track, T_NAV_EDIT_vRender);
}

// ---- Saves ------------------------------------------------------------------------------------

void T_NAV_vEDTSave(void) {
  {
    L_MUTEX_Hold hold(RES_NAV_EDIT);
    const TRK_EDIT_RECORD& t = s_TrkEdit;
    if (t.bVisibleDirty) H_DATABASE_bUpdateValueU32(FCID("SNDV"), t.bVisible ? 0xFFFFFFFFu : 0u, P_NORMAL);
    if (t.bStyleDirty) H_DATABASE_bUpdateValueU32(FCID("SNDS"), t.u32Style, P_NORMAL);
    // The setting and the actual colour are written together: the setting alone would say random
    // without telling which colour was drawn.
    if (t.bColorDirty) {
      H_DATABASE_bUpdateValueU32(FCID("SNRC"), t.u32ColorSetting, P_NORMAL);
      H_DATABASE_bUpdateValueU32(FCID("SNDC"), t.u32ActualColor, P_NORMAL);
    }
    vTrkCloseIfOpen();
    if (t.pCancel != nullptr) t.pCancel(t.nIndex);
  }
  vTrkTone(true);
}

// Saves the current track, then redraws the charts if style or colour was touched. A change of
// visibility alone asks for no redraw here.
void T_NAV_vECTSave(void) {
  bool bReRender = false;
  {
    L_MUTEX_Hold hold(RES_NAV_EDIT);
    const TRK_EDIT_RECORD& t = s_TrkEdit;
    if (t.bStyleDirty) H_DATABASE_bUpdateValueU32(FCID("SNCP"), t.u32Style, P_NORMAL);
    if (t.bColorDirty) H_DATABASE_bUpdateValueU32(FCID("SNCC"), t.u32ActualColor, P_NORMAL);
    if (t.bVisibleDirty) H_DATABASE_bUpdateValueBoolean(FCID("SCTV"), t.bVisible, P_NORMAL);
    vTrkCloseIfOpen();
    if (t.pSave != nullptr) t.pSave(t.nIndex);
    // Copied out while the record is held, because an opener could refill it once the hold ends.
    // The redraw itself runs after this function's own hold is released.
    bReRender = t.bColorDirty || t.bStyleDirty;
  }
  vTrkTone(true);
  if (bReRender) {
    s_u32TrkReRenders++;
    T_CHART_vReRenderAll();
  }
}

// The no answer: nothing is written, and the edited values stay in the record until the next
// opener clears it.
void T_NAV_vETCancel(void) {
  {
    L_MUTEX_Hold hold(RES_NAV_EDIT);
    vTrkCloseIfOpen();
    if (s_TrkEdit.pCancel != nullptr) s_TrkEdit.pCancel(s_TrkEdit.nIndex);
  }
  vTrkTone(true);
}

// ---- The frame's share ------------------------------------------------------------------------

void T_NAV_EDIT_vTrackAppearanceKeys(const MSG_KEY_CHANGE* pKey) {
  TRK_EDIT_RECORD& t = s_TrkEdit;
  // Anything but EXIT is treated as a cursor move, which sounds its own tone.
  if (pKey->key != KEY_MASK_EXIT) {
    vTrkCursor(pKey->cursor);
    return;
  }
  switch (t.eState) {
    // EXIT on a value goes back to its row label and keeps the edited value; leaving the screen
    // takes a second EXIT.
    case TRK_EDIT_VISIBILITY_VALUE: vTrkGo(TRK_EDIT_VISIBILITY); break;
    case TRK_EDIT_STYLE_VALUE: vTrkGo(TRK_EDIT_STYLE); break;
    case TRK_EDIT_COLOR_VALUE: vTrkGo(TRK_EDIT_COLOR); break;
    default:
      // With changes the screen stays open until the question is answered. The save to run is
      // picked now, while the edit state still tells which of the two screens is asking.
      if (t.bDirty) {
        T_NAV_CONF_vSetup(T_NAV_EDIT_pcText(Save_Changes, t.nLang), bTrkDefaults() ? T_NAV_vEDTSave : T_NAV_vECTSave,
                          T_NAV_vETCancel);
      } else {
        T_NAV_EDIT_vCloseScreen();
        if (t.pCancel != nullptr) t.pCancel(t.nIndex);
      }
      break;
  }
  vTrkTone(true);
}

// The screen is passed as an argument here, so the layout does not depend on the edit state.
void T_NAV_vTrackDefaultsRender(BITMAP* pBitmap) { vTrkRender(pBitmap, true); }
void T_NAV_vCurrentTrackAppearanceRender(BITMAP* pBitmap) { vTrkRender(pBitmap, false); }

// Returns a copy made under the hold, so the caller sees one consistent state and cannot alter the
// record.
TRK_EDIT_RECORD T_NAV_EDIT_TrackRecord(void) {
  L_MUTEX_Hold hold(RES_NAV_EDIT);
  return s_TrkEdit;
}

U32 T_NAV_EDIT_u32TrackReRenders(void) { return s_u32TrkReRenders.load(); }
