// The navigation edit screens: small full-screen dialogs the navigation task
// opens over any view (the track appearance screens, the pickers, the AIS
// limits and the AIS target list). This is their common frame: the state
// that says which one is open, the opening and closing steps, the draw
// function of NAV_EDIT_LAYER and the key dispatch. One screen is open at a
// time; opening one replaces the open one. Resource 10 (RES_NAV_EDIT)
// guards the state and every screen's record.
#pragma once

#include "common/datadict.h"
#include "graphics/g_bitmap.h"
#include "graphics/u_view.h"
#include "ui/u_keyboard.h"

typedef enum : S32 {
  NAV_EDIT_NONE = 0,
  NAV_EDIT_SELECT_TRACK = 1,  // reserved: nothing opens it
  NAV_EDIT_CURRENT_TRACK_APPEARANCE = 2,
  NAV_EDIT_TRACK = 3,  // reserved
  NAV_EDIT_TRACK_DEFAULT = 4,
  NAV_EDIT_SELECT_WAYPOINT = 5,  // the waypoint picker and the lake list
  NAV_EDIT_WAYPOINT = 6,         // reserved
  NAV_EDIT_SELECT_ROUTE = 7,     // reserved
  NAV_EDIT_ROUTE = 8,            // reserved
  NAV_EDIT_ROUTE_INFO = 9,       // reserved
  NAV_EDIT_AIS_CPA_LIMIT = 10,
  NAV_AIS_LIST = 11,
  NAV_EDIT_SELECT_TWR_POINT = 12
} NAV_EDIT_STATE;

// The keys every screen takes (all but the cursor key; the power bit is
// ignored by the keyboard task), the cursor key, and what closing gives back.
constexpr U32 NAV_EDIT_KEYS = 0xFFEF;
constexpr U32 NAV_EDIT_CURSOR_KEY = 0x0010;
constexpr U32 NAV_EDIT_RELEASED_KEYS = 0xFFFE;
// The keys a screen other than the AIS list refuses with the refusal tone:
// zoom in, zoom out, mark, go-to and info.
constexpr U32 NAV_EDIT_REFUSED_KEYS = 0x20 | 0x40 | 0x80 | 0x100 | 0x200;

// The open screen (NAV_EDIT_NONE for none) and its title table (null for
// none or for the AIS list, which draws its own header).
NAV_EDIT_STATE T_NAV_EDIT_eState(void);
LANG_TEXT T_NAV_EDIT_pTitle(void);
// TRUE for the states a screen can be open in (not NONE, not reserved).
BOOLEAN T_NAV_EDIT_bIsScreenState(NAV_EDIT_STATE eState);

// The last steps of every opener, after it filled its screen's record (the
// caller holds resource 10; taken again here): title and state set, the keys
// of the navigation task's mailbox registered as a dialog box (every key but
// the cursor key without repeat, then the cursor key in four directions with
// repeat and acceleration) and pfnDraw registered on NAV_EDIT_LAYER for
// every view. A screen already open is closed first, so that its keys and
// layer are not registered twice. A reserved or NONE state opens nothing.
void T_NAV_EDIT_vOpenScreen(NAV_EDIT_STATE eState, LANG_TEXT pTitle, DRAW_FUNCTION* pfnDraw);
// The closing steps: state NONE, the keys released, the layer removed.
// Nothing when no screen is open. The caller holds resource 10, or is
// T_NAV_EDIT_vResetState's.
void T_NAV_EDIT_vCloseScreen(void);

// Draw function of NAV_EDIT_LAYER (view task): the open screen, under
// resource 10. The window argument is not used.
void T_NAV_EDIT_vRender(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);
// A key of the navigation task's mailbox, after the confirmation queue and
// the manager window declined it: TRUE when a screen consumed it (the view
// is then asked to redraw, semaphore 106). With no screen open every key
// passes (FALSE). EXIT and the cursor key go to the open screen; the AIS
// list refuses every other key (tone 103); the other screens refuse zoom,
// mark, go-to and info (tone 103) and let the rest pass without a redraw.
BOOLEAN T_NAV_EDIT_bHandleKeys(const MSG_KEY_CHANGE* pKey);
// The navigation defaults: under resource 10 closes any screen, then writes
// the pickers' list order "SNWS" = 0 (by name) with that writer priority,
// never timing out.
void T_NAV_EDIT_vReset(U32 u32Priority);
// Closes any screen without resource 10 and without a tone (the navigation
// task, holding resource 9, before it ends all navigation at once).
void T_NAV_EDIT_vResetState(void);

// ---- The screens' share --------------------------------------------------------------------
// What the frame calls in the open screen's module: its drawing (under
// resource 10) and its EXIT and cursor keys (under resource 10; the screen
// gives its own tones and may close itself).
void T_NAV_vTrackDefaultsRender(BITMAP* pBitmap);
void T_NAV_vCurrentTrackAppearanceRender(BITMAP* pBitmap);
void T_NAV_EDIT_vTrackAppearanceKeys(const MSG_KEY_CHANGE* pKey);
void T_NAV_vSelectWaypointRender(BITMAP* pBitmap);
void T_NAV_vSelectTWRPointRender(BITMAP* pBitmap);
void T_NAV_EDIT_vPickerKeys(const MSG_KEY_CHANGE* pKey);
void T_NAV_vAisLimitsRender(BITMAP* pBitmap);
void T_NAV_EDIT_vAisLimitsKeys(const MSG_KEY_CHANGE* pKey);
void T_NAV_EDIT_vAisListKeys(const MSG_KEY_CHANGE* pKey);

// ---- Drawing shared by the form screens (track appearance, CPA limits) ----------------------
// The dialog panel at (x, y), w by h: a rounded box in colour 128, two
// rounded outlines in 131 one pixel apart inside it and a rounded filled
// box in 129 inside those; then the title box with the title in nLang.
void T_NAV_EDIT_vDrawPanel(BITMAP* pBitmap, S32 x, S32 y, S32 w, S32 h, LANG_TEXT pTitle, U32 nLang);
// A row's label in colour 131 at x on its baseline. Focused: framed by a
// rounded outline in 130 (9 wider than the text, 27 high, its lower edge 5
// below the baseline) filled in 128; bArrow (the Save row) widens the frame
// to 18 past the text and puts a right arrow after the text.
void T_NAV_EDIT_vDrawRowLabel(BITMAP* pBitmap, S32 x, S32 baseline, const char* pcText, BOOLEAN bFocused,
                              BOOLEAN bArrow);
// A value box at (x, y) w by 27, outline in 130, filled in 128 (w by 25)
// while focused.
void T_NAV_EDIT_vDrawValueBox(BITMAP* pBitmap, S32 x, S32 y, S32 w, BOOLEAN bFocused);
// The sample line of a track or path style (0 track-point dots 13 apart,
// 1 dashed, 2 thin, 3 two pixels wide) from x0 at height y up to x1 (not
// drawn, as the chart engine ends its lines) in the colour ink, drawn with
// the chart engine's context, dots and pattern as the chart draws a track.
void T_NAV_EDIT_vDrawLineSample(BITMAP* pBitmap, U32 u32Style, S32 x0, S32 x1, S32 y, COLOR ink);
// The text of a 22-language table in language nLang ("" for none).
const char* T_NAV_EDIT_pcText(LANG_TEXT pText, U32 nLang);
