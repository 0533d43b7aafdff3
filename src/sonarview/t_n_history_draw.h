// Putting one sonar window on the frame: the copy of its circular history
// (a column block copy for the ordinary right-to-left picture, a pixel copy
// in any orientation for the turned and vertical pictures), the fish
// symbols over it, the labelled depth lines and the depth scale (the upper
// and lower range digits, the divider beside a window that stops short of
// the frame's right edge and the mark of a range set by hand).
//
// Frame coordinates: x from 0 at the left to 799, y from 0 at the bottom row
// to 599 at the top; a window of height h spans the rows 600 - h to 599.
// Colours are entries of the shared colour table: 128 the readout palette's
// background, 130 its line and 131 its text colour, 32 black and 35 white.
// Everything runs on the view task's thread inside a draw function.
#pragma once

#include "common/datadict.h"
#include "graphics/g_bitmap.h"
#include "kernel/l_types.h"
#include "sonarview/t_n_history_windows.h"

constexpr S32 SONAR_FRAME_HIGH = 600;
constexpr S32 SONAR_FRAME_RIGHT = 799;
// The transparency levels of the shaded boxes behind numbers for the white,
// blue and black readout palettes, one byte each.
constexpr U32 SONAR_LABEL_ALPHA_VECTOR = 86u | (140u << 8) | (140u << 16);

// Small drawing steps the sonar views share: the current language's text of
// a table (its first when that one is missing), a filled box (nothing when
// w or h is not positive) and a line, in frame coordinates.
const char* pcSonarText(const char* const* ppText);
void vSonarBox(BITMAP* pBitmap, COLOR color, S32 x, S32 y, S32 w, S32 h);
void vSonarLine(BITMAP* pBitmap, COLOR color, S32 x0, S32 y0, S32 x1, S32 y1);

// Set only while the combination overlay draws: ordinary windows then get
// neither depth lines nor a depth scale.
extern BOOLEAN s_bSonarDoNotDisplayScale;

// One window over the columns u32LeftPixel to u32RightPixel and the top
// u32Height rows: the history, the fish symbols (bFishmark), the depth lines
// (u32DepthLines, white over the Plumbscan picture) and the depth scale
// (bDrawScale) right-aligned to u32RightPixel + 3, or to 799 without divider
// when the window reaches column 796.
void vDrawSonarWindow(BITMAP* pBitmap, SONAR_WINDOW* pWindow, U32 u32LeftPixel, U32 u32RightPixel, U32 u32Height,
                      UNIT_TYPE unitsDepth, U32 u32DepthLines, BOOLEAN bFishmark, BOOLEAN bDrawScale);
// The newest u32DestinationWidthInPixels columns of the history, the newest
// in frame column u32XOffset and the older ones to its left, every row to the
// same row, under the history's Resource. No columns, or more than lie left
// of the offset, is a fatal programming error ("Invalid Columns/Offset").
void vCopyHistoryToBitmap(BITMAP* pBmp, SONAR_HISTORY* pHistory, U32 u32DestinationWidthInPixels, U32 u32XOffset);
// The window's history into the rectangle spanned by two frame points, a
// frame row or column at a time: pShallowYoungest takes the shallowest sample of the newest
// column, pDeepOldest the deepest sample of the oldest column shown. Time
// runs along x (depth along y), or along y with the window's
// bVerticalScroll. Stops once the view task cancels the frame. No lock.
void vCopyHistoryToBitmapGeneric(BITMAP* pBmp, SONAR_WINDOW* pWindow, const POINT* pDeepOldest,
                                 const POINT* pShallowYoungest);
// The same copy pixel by pixel through the pixel layer: the form the fast
// one is checked against.
void vCopyHistoryToBitmapGenericByPixel(BITMAP* pBmp, SONAR_WINDOW* pWindow, const POINT* pDeepOldest,
                                        const POINT* pShallowYoungest);
// The two range digits right-aligned to u32RightPixel for a window whose
// top row is 599 - u32TopOffset, with the divider (unless suppressed or at
// the frame's right edge) and the manual mark left of the lower digits.
void vDrawDepthScale(BITMAP* pBitmap, U32 u32RightPixel, U32 u32UpperDigits, U32 u32LowerDigits, U32 u32Height,
                     U32 u32TopOffset, BOOLEAN bManualFlag, BOOLEAN bSuppressDivider);
// u32DepthLines lines dividing the range into equal parts, labelled in
// tenths of the unit (whole units when the range has more than one unit per
// two rows), labels right-aligned to u32RightPixel on shaded boxes.
void vDrawDepthLines(BITMAP* pBitmap, U32 u32DepthLines, U32 u32LeftPixel, U32 u32RightPixel, U32 u32Height,
                     U32 u32TopOffset, U32 u32UpperDigits, U32 u32LowerDigits);
// The same over a Plumbscan window at the top of the frame, in white (black
// with the Plumbscan palette "SDSC" 2), labelled in every view.
void vDrawDepthLinesWhite(BITMAP* pBitmap, U32 u32DepthLines, U32 u32LeftPixel, U32 u32RightPixel, U32 u32Height,
                          U32 u32UpperDigits, U32 u32LowerDigits);

// The value of depth line k (1 to n, from the shallowest) of n in tenths,
// and its text ("45", "12.5", "0.5"); for tests and the zoom view.
U32 u32DepthLineTenths(U32 k, U32 n, U32 u32UpperDigits, U32 u32LowerDigits, U32 u32Height);
void vDepthLineLabel(U32 u32Tenths, char* pcText, U32 u32Size);
// The row of a line of u32Tenths in a window of that height and bottom row.
S32 s32DepthLineRow(U32 u32Tenths, U32 u32UpperDigits, U32 u32LowerDigits, U32 u32Height, S32 s32BottomRow);
// A shaded box of colour 128 at the readout palette's transparency.
void vDrawShadedBox(BITMAP* pBitmap, S32 x, S32 y, U32 u32Width, U32 u32Height);
