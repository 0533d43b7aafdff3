// Fish history: linking new fish to older columns, the strict test, the
// fish alarm and the fish symbols over the sonar pictures.
#include "sonarview/s_fishmark_history.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>

#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icons.h"
#include "graphics/g_string.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "sonar/t_n_process.h"
#include "system/u_convert.h"
#include "ui/t_info.h"

// Keeps a ring of fish lists, one per display column, and draws the fish symbols from it. An
// added, repeated or empty column takes the slot next to the newest, and the newest index then
// moves there. Before a list is stored, its fish are compared with those of the preceding columns,
// and bIgnoreThisFish is set so that the symbol stays on one sighting of a fish. The alarm check
// reads the newest column, so it has to follow the add. The drawing operations walk down the ring,
// turn depths into pixels and skip the hidden fish.
const ICON* const FishIconsHorizontal[FISH_SYMBOL_BEAMS][FISH_SYMBOL_SIZES] = {
    {&SmfishClr_icon, &MedfishClr_icon, &LrgfishClr_icon},
    {&Smfish_icon, &Medfish_icon, &Lrgfish_icon},
    {&fish_scl_icon, &fish_mcl_icon, &fish_lcl_icon},
    {&fish_scr_icon, &fish_mcr_icon, &fish_lcr_icon}};
const ICON* const FishIconsVertical[FISH_SYMBOL_BEAMS][FISH_SYMBOL_SIZES] = {
    {&SmfishClr_icon, &MedfishClr_icon, &LrgfishClr_icon},
    {&Smfish_icon, &Medfish_icon, &Lrgfish_icon},
    {&VertFishS_icon, &VertFishM_icon, &VertFishL_icon},
    {&VertFishS_icon, &VertFishM_icon, &VertFishL_icon}};

namespace {

std::atomic<BOOLEAN> s_bReverseScroll{FALSE};

constexpr U32 LAST_SLOT = FISH_HISTORY_COLUMNS - 1;
constexpr U32 LABEL_BOX_HEIGHT = 16;
constexpr U32 LABEL_ALPHA_VECTOR = 0x8C8C56;
constexpr COLOR LABEL_BOX_ENTRY = 128;

// Slot 5 gives 4 and slot 0 wraps to 819. An index beyond 819 also lands on 819, so the result is
// a valid slot whatever comes in.
U32 u32SlotDown(U32 u32Slot) { return u32Slot == 0 || u32Slot > LAST_SLOT ? LAST_SLOT : u32Slot - 1; }
U32 u32SlotUp(U32 u32Slot) { return u32Slot >= LAST_SLOT ? 0 : u32Slot + 1; }

U32 u32NextSlot(const FISH_TARGET_HISTORY* p) {
  return s_bReverseScroll ? u32SlotDown(p->u16IndexToMostRecentTargets) : u32SlotUp(p->u16IndexToMostRecentTargets);
}
// One column further back from u32Slot.
U32 u32OlderSlot(U32 u32Slot) { return s_bReverseScroll ? u32SlotUp(u32Slot) : u32SlotDown(u32Slot); }

U32 u32Count(const FISH_TARGET_LIST& list) {
  return std::min<U32>(list.u8NumberOfTargets, FISH_MAX_TARGETS);
}

U32 u32Newest(const FISH_TARGET_HISTORY* p) { return std::min<U32>(p->u16IndexToMostRecentTargets, LAST_SLOT); }

U32 u32Difference(U32 a, U32 b) { return a > b ? a - b : b - a; }

// The symbol of a fish; null for a beam or size no symbol exists for (a list
// planted by another unit's simulator carries whatever it carries).
const ICON* pSymbol(const ICON* const table[FISH_SYMBOL_BEAMS][FISH_SYMBOL_SIZES], U32 beam, U32 size) {
  return beam < FISH_SYMBOL_BEAMS && size < FISH_SYMBOL_SIZES ? table[beam][size] : nullptr;
}

// The peak limits are exclusive, the elongation limits inclusive: with a minimum peak of 50, a
// peak of 50 fails and 51 passes, while an elongation equal to its minimum passes.
BOOLEAN bStrictTest(const FISH_TARGET& f) {
  const FISH_CRITERIA& c = f.criteria;
  return c.u8MinPeakAmplitude < f.u8Peak && f.u8Peak < c.u8MaxPeakAmplitude &&
         c.u32MinElongationUs <= c.u32ElongationUs && c.u32ElongationUs <= c.u32MaxElongationUs;
}

// A copy of the caller's bitmap whose clips are narrowed to the rectangle.
BITMAP clippedCopy(const BITMAP* pBmp, PIXEL left, PIXEL right, PIXEL bottom, PIXEL top) {
  BITMAP b = *pBmp;
  b.s32ClipLeft = std::max(b.s32ClipLeft, left);
  b.s32ClipRight = std::min(b.s32ClipRight, right);
  b.s32ClipBottom = std::max(b.s32ClipBottom, bottom);
  b.s32ClipTop = std::min(b.s32ClipTop, top);
  b.s32ClipLeft_full_screen = std::max(b.s32ClipLeft_full_screen, left);
  b.s32ClipRight_full_screen = std::min(b.s32ClipRight_full_screen, right);
  b.s32ClipBottom_full_screen = std::max(b.s32ClipBottom_full_screen, bottom);
  b.s32ClipTop_full_screen = std::min(b.s32ClipTop_full_screen, top);
  return b;
}

// A depth of u32Samples in the display unit: "%.1f" below 9.95, else "%.0f".
void vFormatDepth(char* pcText, size_t size, U32 u32Samples, UNIT_TYPE units) {
  // A sample is 26 microseconds of echo time; 0.0000005 turns microseconds into seconds and halves
  // the path for the way there and back. 100 samples at 1500 m/s give 1.95 m.
  const float fMetres = (float)g_u32SpeedOfSoundInWater * 0.0000005f * (float)(u32Samples * 26u);
  if (units != U_METRES && units != U_FEET && units != U_FATHOMS) units = U_METRES;
  const double d = dGenericConvert(fMetres, U_METRES, units);
  snprintf(pcText, size, d < 9.95 ? "%.1f" : "%.0f", d);
}

// The label: a shaded box and the text, the text's lower-left corner at
// (column - width / 2, y).
void vDrawLabel(BITMAP* pBmp, PIXEL column, PIXEL y, U32 u32Samples, UNIT_TYPE units, COLOR NumberColor) {
  char text[24];
  vFormatDepth(text, sizeof text, u32Samples, units);
  const U32 w = G_STRING_u32GetWidth(std_11x14_font_def_ptr, text);
  POINT at = {column - (PIXEL)(w / 2), y};
  const POINT box = {at.x - 1, at.y - 1};
  G_BOX_vDrawFilledAlpha(pBmp, gCOLOR_pcolColorTable[LABEL_BOX_ENTRY], &box, w + 1, LABEL_BOX_HEIGHT,
                         T_INFO_u8ConvertAlphaVector(LABEL_ALPHA_VECTOR));
  G_STRING_vPut(pBmp, NumberColor, &at, std_11x14_font_def_ptr, text);
}

// Callers hold RES_FISHMARK and work out u32Slot first, because u32NextSlot depends on the index
// that changes here.
void vStore(FISH_TARGET_HISTORY* p, U32 u32Slot, const FISH_TARGET_LIST* pList) {
  S_FISHMARK_vCopyFishTargetList(&p->Items[u32Slot], pList);
  p->u16IndexToMostRecentTargets = (U16)u32Slot;
}

}  // namespace

U32 S_FISHMARK_u32OneFootSamples(void) {
  // A speed of zero would divide by zero, so 1463 is used instead. Adding 13, half of 26, rounds
  // to the nearest sample: 304800 / 1500 = 203 and (203 + 13) / 26 = 8.
  const U32 c = g_u32SpeedOfSoundInWater ? g_u32SpeedOfSoundInWater : 1463;
  return (304800u / c + 13) / 26;
}

U32 S_FISHMARK_u32ThreeFeetSamples(void) {
  const U32 c = g_u32SpeedOfSoundInWater ? g_u32SpeedOfSoundInWater : 1463;
  return (914400u / c + 13) / 26;
}

void S_FISHMARK_vSetReverseScroll(BOOLEAN bState) { s_bReverseScroll = bState; }

// Besides the caller's list this changes fish already in the ring, which may be hidden or given a
// larger size. Links point into ring slots, so a link names the older fish only until its slot is
// filled again. Simulated lists are stored without linking or strict test.
void S_FISHMARK_vAddFishTargetListToHistory(FISH_TARGET_HISTORY* pFishTargetHistory,
                                            FISH_TARGET_LIST* pFishTargetList) {
  if (!pFishTargetHistory || !pFishTargetList) return;
  L_MUTEX_Hold hold(RES_FISHMARK);
  const U32 u32Next = u32NextSlot(pFishTargetHistory);
  const U32 n = u32Count(*pFishTargetList);
  if (!pFishTargetList->bSimulatedFishList) {
    const U32 u32OneFoot = S_FISHMARK_u32OneFootSamples(), u32ThreeFeet = S_FISHMARK_u32ThreeFeetSamples();
    // The fish that are new and shown when the search starts.
    BOOLEAN abSearched[FISH_MAX_TARGETS] = {};
    // Noted before the linking, so that a fish arriving already linked or hidden is left alone by
    // the strict test below.
    for (U32 i = 0; i < n; i++) {
      const FISH_TARGET& f = pFishTargetList->target[i];
      abSearched[i] = f.pPreviousInstance == nullptr && !f.bIgnoreThisFish;
    }
    U32 u32Slot = u32Newest(pFishTargetHistory);
    // Begins at the newest stored column, as the new list is not in the ring yet. A fish linked in
    // a nearer column is skipped in the older ones, so the nearest column with a match wins.
    for (U32 k = 1; k <= FISH_LINK_COLUMNS; k++, u32Slot = u32OlderSlot(u32Slot)) {
      FISH_TARGET_LIST& older = pFishTargetHistory->Items[u32Slot];
      // The allowed distance grows with the gap in columns up to a cap: at 1500 m/s it is 8
      // samples one column back, 16 two back and 23 from three back on.
      const U32 u32MaxDistance = std::min(k * u32OneFoot, u32ThreeFeet);
      for (U32 i = 0; i < n; i++) {
        FISH_TARGET& cur = pFishTargetList->target[i];
        if (cur.pPreviousInstance != nullptr || cur.bIgnoreThisFish) continue;
        // The loop goes on after a match, so several fish of one column can be joined to the same
        // new fish; the last one remains as its link.
        for (U32 j = 0; j < u32Count(older); j++) {
          FISH_TARGET& prev = older.target[j];
          // A rejected fish is no earlier sighting; otherwise a later fish could avoid the strict
          // test by linking to it.
          if (prev.criteria.bRemovedFish) continue;
          if (u32Difference(cur.u32DepthInSamples, prev.u32DepthInSamples) >= u32MaxDistance) continue;
          // A hidden older fish counts only when it is shallower than the new one, which then
          // continues a falling side and is hidden too. At equal or greater depth it is passed
          // over and cannot hide the new fish.
          if (prev.bIgnoreThisFish && !(prev.u32DepthInSamples < cur.u32DepthInSamples)) continue;
          cur.pPreviousInstance = &prev;
          // Beam 1 is handed on, so a symbol that moves to the newer fish keeps the icons of that
          // row.
          if (prev.beam == 1) cur.beam = 1;
          if (prev.bIgnoreThisFish) {
            cur.bIgnoreThisFish = TRUE;
          } else if (cur.u32DepthInSamples > prev.u32DepthInSamples + FISH_ARCH_SAMPLES) {
            // The falling, deeper side of an arch: the symbol stays above.
            cur.bIgnoreThisFish = TRUE;
            // The older fish keeps the symbol and takes the larger size. At 1500 m/s and three or
            // more columns back, a fish at 117 to 122 samples after one at 100 ends here, while
            // one at 116 takes the symbol over. One or two columns back the allowed distance is
            // too small for this case.
            prev.u8Size = std::max(prev.u8Size, cur.u8Size);
          } else {
            // The symbol moves to the newer sighting, and the larger size goes with it, so a fish
            // does not shrink along its chain.
            prev.bIgnoreThisFish = TRUE;
            cur.u8Size = std::max(prev.u8Size, cur.u8Size);
          }
        }
      }
    }
    // A fish not seen in the last columns must pass the strict test.
    for (U32 i = 0; i < n; i++) {
      FISH_TARGET& f = pFishTargetList->target[i];
      if (!abSearched[i] || f.pPreviousInstance != nullptr || bStrictTest(f)) continue;
      f.bIgnoreThisFish = TRUE;
      f.criteria.bRemovedFish = TRUE;
      // The link to itself is no older sighting: it makes the field non-null, which the search and
      // the alarm check read as not new. bRemovedFish keeps later columns from linking to this
      // fish.
      f.pPreviousInstance = &f;
    }
  }
  vStore(pFishTargetHistory, u32Next, pFishTargetList);
}

void S_FISHMARK_vDuplicateFishTargetListInHistory(FISH_TARGET_HISTORY* pFishTargetHistory) {
  if (!pFishTargetHistory) return;
  L_MUTEX_Hold hold(RES_FISHMARK);
  FISH_TARGET_LIST& source = pFishTargetHistory->Items[u32Newest(pFishTargetHistory)];
  const U32 u32Next = u32NextSlot(pFishTargetHistory);
  vStore(pFishTargetHistory, u32Next, &source);
  FISH_TARGET_LIST& copy = pFishTargetHistory->Items[u32Next];
  // Hiding the source must wait until the copy is made, or the copy would be hidden as well. The
  // link keeps the alarm check from taking the repeated fish for new ones.
  for (U32 i = 0; i < u32Count(copy); i++) {
    copy.target[i].pPreviousInstance = &source.target[i];
    source.target[i].bIgnoreThisFish = TRUE;
  }
}

void S_FISHMARK_vAddEmptyFishTargetListToHistory(FISH_TARGET_HISTORY* pFishTargetHistory) {
  if (!pFishTargetHistory) return;
  L_MUTEX_Hold hold(RES_FISHMARK);
  const U32 u32Next = u32NextSlot(pFishTargetHistory);
  pFishTargetHistory->Items[u32Next].u8NumberOfTargets = 0;
  pFishTargetHistory->Items[u32Next].bSimulatedFishList = FALSE;
  pFishTargetHistory->u16IndexToMostRecentTargets = (U16)u32Next;
}

// Nothing is marked as reported, so a second call for the same column signals again; call it once
// after each add.
void S_FISHMARK_vCheckAlarm(const FISH_TARGET_HISTORY* pTargetHistory, U32 FishAlarmSize) {
  if (!pTargetHistory) return;
  const FISH_TARGET_LIST& list = pTargetHistory->Items[u32Newest(pTargetHistory)];
  BOOLEAN abFound[FISH_SYMBOL_SIZES] = {};
  for (U32 i = 0; i < u32Count(list); i++) {
    const FISH_TARGET& f = list.target[i];
    if (!f.bIgnoreThisFish && f.pPreviousInstance == nullptr && f.u8Size < FISH_SYMBOL_SIZES) abFound[f.u8Size] = TRUE;
  }
  if (FishAlarmSize == FISH_SIZE_ALARM_OFF) return;
  // A large fish signals under each setting except off, a medium one is left out under
  // FISH_SIZE_ALARM_L, and a small one needs FISH_SIZE_ALARM_SML. New small and medium fish under
  // FISH_SIZE_ALARM_L therefore signal nothing.
  if (abFound[2])
    L_SEMA_Signal(SEMA_FISH_ALARM_LARGE);
  else if (FishAlarmSize != FISH_SIZE_ALARM_L && abFound[1])
    L_SEMA_Signal(SEMA_FISH_ALARM_MEDIUM);
  else if (FishAlarmSize == FISH_SIZE_ALARM_SML && abFound[0])
    L_SEMA_Signal(SEMA_FISH_ALARM_SMALL);
}

void S_FISHMARK_vDrawStandardFishHistory(BITMAP* pBmp, FISH_TARGET_HISTORY* pTargetHistory, PIXEL OldestColumn,
                                         PIXEL NewestColumn, PIXEL BottomPixel, PIXEL TopPixel,
                                         U32 u32UpperSamples, U32 u32LowerSamples, UNIT_TYPE DepthUnits,
                                         COLOR NumberColor, BOOLEAN bSlanted) {
  if (!pBmp || !pTargetHistory || u32LowerSamples <= u32UpperSamples) return;
  L_MUTEX_Hold hold(RES_FISHMARK);
  const PIXEL span = abs(OldestColumn - NewestColumn);
  // In a slanted picture the oldest column lies span rows lower, so the clip reaches down that far
  // to keep its symbols.
  BITMAP b = clippedCopy(pBmp, std::min(OldestColumn, NewestColumn), std::max(OldestColumn, NewestColumn),
                         BottomPixel - (bSlanted ? span : 0), TopPixel);
  const PIXEL step = OldestColumn > NewestColumn ? 1 : -1;
  U32 u32Slot = u32Newest(pTargetHistory);
  if (s_bReverseScroll) u32Slot = u32SlotDown(u32Slot);
  PIXEL bottom = BottomPixel, top = TopPixel;
  const U32 u32Span = u32LowerSamples - u32UpperSamples;
  // The limit of 820 columns keeps a wider picture from walking the ring a second time and
  // repeating its fish.
  for (PIXEL column = NewestColumn, n = 0; n <= span && n < (PIXEL)FISH_HISTORY_COLUMNS; column += step, n++) {
    const FISH_TARGET_LIST& list = pTargetHistory->Items[u32Slot];
    for (U32 i = 0; i < u32Count(list); i++) {
      const FISH_TARGET& f = list.target[i];
      if (f.bIgnoreThisFish || f.u32DepthInSamples <= u32UpperSamples || f.u32DepthInSamples >= u32LowerSamples)
        continue;
      const ICON* pIcon = pSymbol(FishIconsHorizontal, f.beam, f.u8Size);
      if (!pIcon) continue;
      const S64 rows = (S64)top + 1 - bottom;
      // Rows are counted down from the top edge. With rows 0 to 599 and samples 0 to 1000, depth
      // 250 gives 600 - 250 * 600 / 1000 = 450. The 64-bit product cannot overflow at large
      // depths.
      const PIXEL y = (PIXEL)((S64)top + 1 - (S64)(f.u32DepthInSamples - u32UpperSamples) * rows / (S64)u32Span);
      const POINT at = {column - (PIXEL)(G_ICON_u32GetWidth(pIcon) / 2), y + 1};
      G_ICON_vPut(&b, pIcon, &at);
      if (f.bIdPlusThisFish)
        vDrawLabel(&b, column, y + 2 + (PIXEL)G_ICON_u32GetHeight(pIcon), f.u32DepthInSamples, DepthUnits,
                   NumberColor);
    }
    if (bSlanted) {
      bottom--;
      top--;
    }
    u32Slot = u32SlotDown(u32Slot);
  }
}

void S_FISHMARK_vDrawBottomLockFishHistory(BITMAP* pBmp, FISH_TARGET_HISTORY* pTargetHistory,
                                           const FULL_SCREEN_TSU* pTSUStore, PIXEL LeftHandEdgePixel,
                                           PIXEL RightHandEdgePixel, U32 u32DisplayHeight, U32 u32UpperSamples,
                                           U32 u32LowerSamples, UNIT_TYPE DepthUnits, COLOR NumberColor) {
  if (!pBmp || !pTargetHistory || !pTSUStore || u32UpperSamples + u32LowerSamples == 0) return;
  L_MUTEX_Hold hold(RES_FISHMARK);
  const S32 s32Height = (S32)std::min<U32>(u32DisplayHeight, 600);
  BITMAP b = clippedCopy(pBmp, LeftHandEdgePixel, RightHandEdgePixel, 600 - s32Height, 599);
  U32 u32Slot = u32Newest(pTargetHistory);
  // The column before the next free one is the newest, and it is paired with the newest fish list.
  // Both indices then step back together, so the pairing needs one fish list, if only an empty
  // one, for each stored column.
  U32 u32StoreSlot = pTSUStore->u32NextFreeColumn % TSU_COLUMNS;
  u32StoreSlot = u32StoreSlot == 0 ? TSU_COLUMNS - 1 : u32StoreSlot - 1;
  for (PIXEL column = RightHandEdgePixel, n = 0; column >= LeftHandEdgePixel && n < (PIXEL)FISH_HISTORY_COLUMNS;
       column--, n++) {
    const U32 bottom = pTSUStore->aTsuStore[u32StoreSlot].u32SmoothedDepthInSamples;
    const FISH_TARGET_LIST& list = pTargetHistory->Items[u32Slot];
    for (U32 i = 0; i < u32Count(list); i++) {
      const FISH_TARGET& f = list.target[i];
      const U32 depth = f.u32DepthInSamples;
      // Written as sums because bottom - u32UpperSamples would wrap in shallow water. With the
      // bottom at 50 and 100 samples shown above it, 50 < 100 + depth correctly holds.
      if (f.bIgnoreThisFish || !(bottom < u32UpperSamples + depth && depth < u32LowerSamples + bottom)) continue;
      const ICON* pIcon = pSymbol(FishIconsHorizontal, f.beam, f.u8Size);
      if (!pIcon) continue;
      // Samples below the upper edge of the window. With the bottom at 1000, 200 samples above it,
      // 100 below and 600 rows, depth 900 gives 100, a third of the window, so y = 600 - 200 =
      // 400.
      const U64 u64Down = (U64)(depth + u32UpperSamples - bottom);
      const PIXEL y = 600 - (PIXEL)((U64)s32Height * u64Down / (u32UpperSamples + u32LowerSamples));
      const POINT at = {column - (PIXEL)(G_ICON_u32GetWidth(pIcon) / 2), y + 1};
      G_ICON_vPut(&b, pIcon, &at);
      // The height above the bottom; a fish below the smoothed bottom has none.
      if (f.bIdPlusThisFish && depth <= bottom) vDrawLabel(&b, column, y - 14, bottom - depth, DepthUnits, NumberColor);
    }
    u32Slot = u32SlotDown(u32Slot);
    u32StoreSlot = u32StoreSlot == 0 ? TSU_COLUMNS - 1 : u32StoreSlot - 1;
  }
}

void S_FISHMARK_vDrawVerticalFishHistory(FISH_TARGET_HISTORY* pTargetHistory, BITMAP* pBmp,
                                         const POINT* pDeepestOldest, const POINT* pShallowestYoungest,
                                         U32 u32LowerSamples, UNIT_TYPE DepthUnits, BOOLEAN bBroadflankActive) {
  if (!pBmp || !pTargetHistory || !pDeepestOldest || !pShallowestYoungest || u32LowerSamples == 0) return;
  L_MUTEX_Hold hold(RES_FISHMARK);
  const POINT& DO = *pDeepestOldest;
  const POINT& SY = *pShallowestYoungest;
  const S32 s32Rows = std::clamp<S32>(SY.y + 1 - DO.y, 0, (S32)FISH_HISTORY_COLUMNS);
  BITMAP b = clippedCopy(pBmp, std::min(DO.x, SY.x), std::max(DO.x, SY.x), std::min(DO.y, SY.y),
                         std::max(DO.y, SY.y));
  const U32 W = (U32)abs(DO.x - SY.x) + 1;
  U32 u32Slot = u32Newest(pTargetHistory);
  for (S32 count = 0; count < s32Rows; count++) {
    const PIXEL row = SY.y - count;
    const FISH_TARGET_LIST& list = pTargetHistory->Items[u32Slot];
    const U32 n = bBroadflankActive ? std::min<U32>(u32Count(list), 1) : u32Count(list);
    for (U32 i = 0; i < n; i++) {
      const FISH_TARGET& f = list.target[i];
      if (f.bIgnoreThisFish || row < 0 || f.u32DepthInSamples >= u32LowerSamples) continue;
      const ICON* pIcon = pSymbol(FishIconsVertical, f.beam, bBroadflankActive ? 1 : f.u8Size);
      if (!pIcon) continue;
      const PIXEL d = (PIXEL)((U64)f.u32DepthInSamples * W / u32LowerSamples);
      // The side of the symbol that faces deeper water lies at the fish's depth. With 480 pixels
      // for 1000 samples, depth 500 gives d = 240: a 20-pixel icon starts at 220 when depth runs
      // right from 0, and at 240 when it runs left from 479.
      const PIXEL x = DO.x > SY.x ? SY.x + d - (PIXEL)G_ICON_u32GetWidth(pIcon) : SY.x + 1 - d;
      const POINT at = {x, row - (PIXEL)(G_ICON_u32GetHeight(pIcon) / 2)};
      G_ICON_vPut(&b, pIcon, &at);
    }
    u32Slot = u32SlotDown(u32Slot);
  }
}
