// Proximity flags: beside the waypoints nearest to the boat, or to the
// cursor while it is active, a small flag with the distance in the user's
// distance unit. The waypoint renderer fills the proximity table during the
// chart overlay's waypoint pass; the overlay then flags at most ten of them.
#pragma once

#include "nav/t_nav.h"
#include "overlay/t_nav_labels.h"

// The most flags one draw shows, and the flag pieces' measures.
constexpr U32 NAV_PROX_MAX_FLAGS = 10;
constexpr S32 NAV_PROX_FLAG_HEIGHT = 59;  // PBox_R, PBox_L
constexpr S32 NAV_PROX_FLAG_WIDTH = 32;
constexpr S32 NAV_PROX_CLOTH_HEIGHT = 37;  // PBox_End_R, PBox_End_L, PBox_Middle
// The rows of the pole next to the waypoint, on its icon: no label's.
constexpr S32 NAV_PROX_POLE_FOOT = 8;
// While the cursor is active the cursor bar covers the top: a flag reaching
// this row hangs down.
constexpr S32 NAV_PROX_CURSOR_TOP = 552;

// One collected waypoint: its position and its distances (metres) from the
// boat and from the view centre.
typedef struct {
  float fDistToBoat;
  float fDistToCenter;
  POINT ptWyptMM;
} WP_NODE;

// The qsort comparators, ascending: 0 equal, 1 when the first is greater,
// -1 otherwise.
int T_NAV_nCompareDistToBoat(const void* pX, const void* pY);
int T_NAV_nCompareDistToCenter(const void* pX, const void* pY);

// The flag's text for a distance in metres by the distance unit "SUDS" in
// language nLang: statute miles (2) feet below 1000 ft, else miles with two
// decimals; kilometres (4) metres below 1000 m, else kilometres; nautical
// miles with feet (32) feet while the distance times 3.7755 is below 1000,
// else nautical miles; nautical miles with metres (33) metres below 1000 m,
// else nautical miles; any other value kilometres.
void T_NAV_vFormatProximityDistance(float fDistance, char* pcText, U32 u32Size, U32 nLang);

// Where a flag goes against the bitmap's clip rectangle (y upwards).
typedef struct {
  BOOLEAN bDown;   // hangs below the waypoint
  BOOLEAN bLeft;   // points left
  BOOLEAN bDrawn;  // fits its side after the flips
  S32 nLength;     // width(PBox_R) + width(PBox_End_R) - 15 + text width
  S32 nMiddles;    // middle pieces under the text
  POINT ptText;    // the text's lower-left corner
} NAV_PROX_FLAG_PLACE;
// The side the edges choose: up and right where the flag fits, down near
// the top (the cursor bar's row while the cursor is active), left near the
// right edge.
NAV_PROX_FLAG_PLACE T_NAV_tPlaceProximityFlag(const BITMAP* pBitmap, const POINT* pt, S32 nTextWidth,
                                              BOOLEAN bCursorActive);
// The flag on the side given; bDrawn when it fits the clip there.
NAV_PROX_FLAG_PLACE T_NAV_tPlaceProximityFlagAs(const BITMAP* pBitmap, const POINT* pt, S32 nTextWidth,
                                                BOOLEAN bCursorActive, BOOLEAN bDown, BOOLEAN bLeft);
// The boxes a placed flag covers (overlay/t_nav_labels.h): its pole on the
// waypoint and its cloth; returns their number.
U32 T_NAV_nProximityFlagBoxes(const NAV_PROX_FLAG_PLACE* pPlace, const POINT* pt, NAV_LABEL_BOX (&aBox)[2]);
// The first side, from the edges' choice on (then the other side, then
// hanging the other way), that fits and whose boxes no earlier label of the
// draw holds, claimed; bDrawn FALSE when no side is free.
NAV_PROX_FLAG_PLACE T_NAV_tClaimProximityFlag(const BITMAP* pBitmap, const POINT* pt, S32 nTextWidth,
                                              BOOLEAN bCursorActive);

// Draws one flag anchored at the waypoint's window pixel pt with the
// distance WP_Dist (metres), on the first free side (T_NAV_tClaimProximityFlag).
void T_NAV_vDrawProximityFlag(NAV_VIEW_INFO* pNVI, POINT* pt, float WP_Dist);
