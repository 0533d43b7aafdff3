// Dialogs and message blocks: the word-wrapper, the framed dialog box centred
// on the screen (optionally with icons at its sides, or with left and right
// choices underneath) and the filled block of wrapped text at an anchor.
//
// Texts are zero-terminated byte strings in the font set's code; words are
// runs of characters other than the space; there is no line-feed handling.
// Dialog colours come from the colour table: frame 130, fill 128, text 131.
#pragma once

#include "graphics/g_bitmap.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"

// One line of wrapped text.
typedef struct tag_LINEOFTEXT {
  const char* pcStartOfText;     // into the caller's text
  U8 u8NumberOfCharsInLine;
  U16 u16WidthOfLine;            // pixels, without the last glyph's blank column
} LINEOFTEXT;

// The most lines a text is wrapped into; text beyond them is dropped.
constexpr U16 U_DIALOG_MAX_LINES = 20;

typedef enum : S32 {
  JUSTIFICATION_NOT_USED = 0,
  JUSTIFICATION_LEFT = 1,
  JUSTIFICATION_RIGHT = 2,
  JUSTIFICATION_CENTER = 3,
  JUSTIFICATION_TOP = 4,
  JUSTIFICATION_BOTTOM = 5,
  JUSTIFICATION_SCREEN_CENTER = 6
} JUSTIFICATION;

// Wraps the text into lines of at most u16WidthInPixels (a word wider than
// that gets a line of its own and is not broken) into pLinesOfTextArray,
// which holds U_DIALOG_MAX_LINES entries. Returns the number of lines (0 for
// an empty or null text).
U16 U_DIALOG_u16ExtractTextIntoLines(const char* pChar, LINEOFTEXT* pLinesOfTextArray, const FONT_DEF* pFont,
                                     U16 u16WidthInPixels);
// The pixel width of the widest word (sum of its characters' widths).
U32 U_DIALOG_u32GetMaxWordLength(const char* pString, const FONT_DEF* pFont);

// A dialog box centred horizontally with the wrapped text and optional icons
// (null for none). Text justification: left, right or centre (any other
// value left). Box justification: JUSTIFICATION_CENTER or
// JUSTIFICATION_SCREEN_CENTER (centred above the lowest 105 rows),
// JUSTIFICATION_TOP or JUSTIFICATION_BOTTOM (lower edge on row 105); any
// other value is fatal ("Invalid box justification").
void U_DIALOG_vDrawDialog(BITMAP* pBitmap, const char* pString, const FONT_DEF* pFont, U16 u16PixelsBetweenLines,
                          U16 u16BoxWidth, const ICON* pLeftHandIcon, const ICON* pRightHandIcon,
                          JUSTIFICATION TextJustification, JUSTIFICATION BoxJustification);
// The same box without icons and, below the text, the left choice (arrow and
// pLeftString) when NoOption and the right choice (pRightString and arrow)
// when YesOption.
void U_DIALOG_vDrawDialogWithConfirm(BITMAP* pBitmap, const char* pString, const FONT_DEF* pFont,
                                     U16 u16PixelsBetweenLines, U16 u16BoxWidth, const char* pLeftString,
                                     const char* pRightString, JUSTIFICATION TextJustification,
                                     JUSTIFICATION BoxJustification, BOOLEAN NoOption, BOOLEAN YesOption);
// A filled block of the text wrapped to u32BoxWidth, placed at the anchor:
// JUSTIFICATION_TOP hangs it from the anchor's row, JUSTIFICATION_BOTTOM
// stands it on it, JUSTIFICATION_CENTER centres it on it; any other value is
// fatal. Returns the block's height.
U32 U_DIALOG_u32DrawMessageBlock(BITMAP* pBitmap, const char* pString, const FONT_DEF* pFont,
                                 U32 u32PixelsBetweenLines, JUSTIFICATION TextJustification,
                                 JUSTIFICATION BoxJustification, POINT* ppointAnchor, U32 u32BoxWidth,
                                 COLOR colorBackground, COLOR colorForeground);
// The block and a two-pixel rounded outline around it.
void U_DIALOG_vDrawMessageBlockOutlined(BITMAP* pBitmap, const char* pString, const FONT_DEF* pFont,
                                        U32 u32PixelsBetweenLines, JUSTIFICATION TextJustification,
                                        JUSTIFICATION BoxJustification, POINT* ppointAnchor, U32 u32BoxWidth,
                                        COLOR colorBackground, COLOR colorForeground, COLOR colorOutline);
