// Data boxes: a large value, its unit label and a short title on one of
// twenty backgrounds, with the box's own palette entries 128 (background),
// 129, 130 (border) and 131 (text). Drawn on the view task's thread by the
// layers that call them; they keep no state of their own.
//
// Positions are logical (y up from the bottom row) and give a box's
// lower-left corner; a negative x counts from the right edge of the bitmap
// (x + pixels_wide), a negative y from its top edge (y + pixels_high).
#pragma once

#include "graphics/g_bitmap.h"
#include "graphics/g_fonts.h"
#include "ui/t_info_format.h"

// The background of a box.
typedef enum : S32 {
  IBS_NONE = 1,
  IBS_GRAY_ROUNDED_BORDER = 2,
  IBS_GRAY_ROUNDED_BORDER_SANS_BACKGROUND = 3,
  IBS_RED_ROUNDED_BORDER = 4,
  IBS_BLACK_ROUNDED_BAR = 5,
  IBS_ALWAYS_BLACK_ROUNDED_BAR = 6,
  IBS_DK_GRAY_ROUNDED_BAR = 7,
  IBS_LT_GRAY_ROUNDED_BAR = 8,
  IBS_WHITE_ROUNDED_BAR = 9,
  IBS_ALWAYS_WHITE_ROUNDED_BAR = 10,
  IBS_BLACK_BAR = 11,
  IBS_ALWAYS_BLACK_BAR = 12,
  IBS_RED_BAR = 13,
  IBS_DK_GRAY_BAR = 14,
  IBS_LT_GRAY_BAR = 15,
  IBS_WHITE_BAR = 16,
  IBS_ALWAYS_WHITE_BAR = 17,
  IBS_SEMITRANSPARENT_WHITE_BAR = 18,
  IBS_SEMITRANSPARENT_WHITE_ROUNDED_BAR = 19,
  IBS_SEMITRANSPARENT_GRAY_ROUNDED_BORDER = 20
} INFO_BOX_STYLE;

// The arrangement of value, units and title.
typedef enum : S32 {
  INSTRUMENTATION_JUSTIFY_LEFT = 1,
  INSTRUMENTATION_JUSTIFY_CENTER = 2,
  INSTRUMENTATION_JUSTIFY_RIGHT = 3,
  INSTRUMENTATION_JUSTIFY_RIGHT_NO_TICK = 4,
  CHARTPLOTTER_JUSTIFY_RIGHT = 5,
  JUSTIFY_LEFT = 6,
  JUSTIFY_CENTER = 7,
  JUSTIFY_RIGHT = 8,
  JUSTIFY_LEFT_INDENTED = 9
} INFO_JUSTIFICATION;

// The widest box of the large digits; a wider one is drawn in the next
// smaller font.
constexpr S32 INFO_MAX_LARGE_BOX_WIDTH = 158;

// The background of a box of nWidth x nHeight at its lower-left corner.
void T_INFO_vDrawInfoBar(BITMAP* pBitmap, S32 nWidth, S32 nHeight, S32 nXPosition, S32 nYPosition,
                         INFO_BOX_STYLE eStyle);
// A complete box for the data item fcid: its background, then (for a valid
// value, or an invalid one while the blink state is on) the value, the unit
// label and the title placed by the justification. Returns the box's width,
// the largest of the label width + 4, the value width and nMinWidth; 0,
// drawing nothing, when the item does not exist. The readout "INVL" always
// shows dashes.
S32 T_INFO_nDrawDigitsInfoBox(BITMAP* pBitmap, S32 nMinWidth, S32 nHeight, S32 nXPosition, S32 nYPosition,
                              FOURCHARID fcid, const FONT_DEF* pValueFont, const FONT_DEF* pUnitsFont,
                              const FONT_DEF* pTenthsFont, DIGITS_FORMAT eForceFormat, INFO_BOX_STYLE eStyle,
                              INFO_JUSTIFICATION eJustification, U32 nLang);
// The same with the value font for the decimals and the format of "SFMT".
S32 T_INFO_nDrawInfoBox(BITMAP* pBitmap, S32 nMinWidth, S32 nHeight, S32 nXPosition, S32 nYPosition,
                        FOURCHARID fcid, const FONT_DEF* pValueFont, const FONT_DEF* pUnitsFont,
                        INFO_BOX_STYLE eStyle, INFO_JUSTIFICATION eJustification, U32 nLang);
// The box of the dark views: white text (entry 35), the value at the left
// with the label after it, the title at x + 108, no tick and no
// trolling-motor dashes.
S32 T_INFO_nDrawBlackDigitsInfoBox(BITMAP* pBitmap, S32 nMinWidth, S32 nHeight, S32 nXPosition, S32 nYPosition,
                                   FOURCHARID fcid, const FONT_DEF* pValueFont, const FONT_DEF* pUnitsFont,
                                   const FONT_DEF* pTenthsFont, DIGITS_FORMAT eForceFormat, INFO_BOX_STYLE eStyle,
                                   INFO_JUSTIFICATION eJustification, U32 nLang);
// The width a box would take: value and label widths + 13 for the bordered
// styles 2 and 20, + 1 for the others, at least nMinWidth; 0 when the item
// does not exist.
S32 T_INFO_nMeasureDigitsInfoBox(S32 nMinWidth, FOURCHARID fcid, const FONT_DEF* pValueFont,
                                 const FONT_DEF* pUnitsFont, const FONT_DEF* pTenthsFont, DIGITS_FORMAT eForceFormat,
                                 INFO_BOX_STYLE eStyle, U32 nLang);
S32 T_INFO_nMeasureInfoBox(S32 nMinWidth, FOURCHARID fcid, const FONT_DEF* pValueFont, const FONT_DEF* pUnitsFont,
                           INFO_BOX_STYLE eStyle, U32 nLang);

// The title of the readout fcid at *pt (nothing for an fcid without one); in
// std_11x14_font_def_ptr the point first moves 2 right and 1 up and keeps
// that change.
void T_INFO_vDrawInfoBoxTitle(BITMAP* pBitmap, POINT* pt, FOURCHARID fcid, const FONT_DEF* pFont, U32 nLang);
// A text of language nLang with its anchor at (x, y): in the title colour
// (white in the radar info and rotating-sonar views, else entry 131), in
// the info text colour (black in the radar info view, white in a
// rotating-sonar view, else entry 131), or in entry 131 ending at x (but
// starting no further left than 0).
void T_INFO_vDrawInfoTitleText(BITMAP* pBitmap, S32 x, S32 y, LANG_TEXT pText, const FONT_DEF* pFont, U32 nLang);
void T_INFO_vDrawText(BITMAP* pBitmap, S32 x, S32 y, LANG_TEXT pText, const FONT_DEF* pFont, U32 nLang);
void T_INFO_vDrawTextRight(BITMAP* pBitmap, S32 x, S32 y, LANG_TEXT pText, const FONT_DEF* pFont, U32 nLang);
// The propeller (turning while it runs, blinking while the motor steers
// without it) and the cruise-control mark above a speed box title, while
// the trolling-motor link may command the motor; *pt moves down to the
// propeller's lower-left corner.
void T_INFO_vDisplayGlidraSpeedBoxIcons(BITMAP* pBitmap, POINT* pt);

// TRUE when the rotating sonar picture fills the window being drawn: the
// view "CVEW" is 56, or 57 or 58 outside their left window.
BOOLEAN T_INFO_bIsMssView(void);
// TRUE when "CVEW" is one of the rotating-sonar views 56, 57, 58.
BOOLEAN T_INFO_bIsMssSplit(void);
// TRUE in the radar info view (the radar view, or the radar side of the
// radar-and-chart view).
BOOLEAN T_INFO_bIsRadarInfoView(void);
