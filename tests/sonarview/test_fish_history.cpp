// Fish history: the linking distances by columns back, the arch rule, the
// strict test, simulated lists, duplicates, ring wrap in both directions,
// the alarm semaphores and the symbols drawn per column.
#include <gtest/gtest.h>

#include <memory>

#include "graphics/g_icons.h"
#include "graphics/graphics_test.h"
#include "kernel/l_sema.h"
#include "sonarview/s_fishmark_history.h"
#include "sonarview_test.h"

namespace {

class FishHistory : public SonarViewTest {
 protected:
  void SetUp() override {
    SonarViewTest::SetUp();
    S_FISHMARK_vSetReverseScroll(FALSE);
    history = std::make_unique<FISH_TARGET_HISTORY>();
    S_FISHMARK_vInitialiseHistory(history.get());
    alarms();
  }
  void TearDown() override {
    S_FISHMARK_vSetReverseScroll(FALSE);
    SonarViewTest::TearDown();
  }
  // A fish that passes the strict test.
  static FISH_TARGET fish(U32 depth, U8 size = 0, U8 beam = 0) {
    FISH_TARGET f{};
    f.u32DepthInSamples = depth;
    f.u8Size = size;
    f.u8Peak = 100;
    f.beam = beam;
    f.criteria = {50, 200, FALSE, 100, 400, 200};
    return f;
  }
  static FISH_TARGET_LIST list(std::initializer_list<FISH_TARGET> fishes) {
    FISH_TARGET_LIST l{};
    for (const FISH_TARGET& f : fishes) l.target[l.u8NumberOfTargets++] = f;
    return l;
  }
  void add(FISH_TARGET_LIST l) { S_FISHMARK_vAddFishTargetListToHistory(history.get(), &l); }
  FISH_TARGET_LIST& newest() { return history->Items[history->u16IndexToMostRecentTargets]; }
  // The alarm semaphores signalled since the last call: "L", "M", "S".
  static std::string alarms() {
    std::string s;
    const struct {
      SEMA sema;
      char c;
    } all[] = {{SEMA_FISH_ALARM_LARGE, 'L'}, {SEMA_FISH_ALARM_MEDIUM, 'M'}, {SEMA_FISH_ALARM_SMALL, 'S'}};
    for (const auto& a : all) {
      if (L_SEMA_GetWaitingTaskID(a.sema) == -lsSEMA_DONE) s += a.c;
      L_SEMA_SetPending(a.sema);
    }
    return s;
  }
  std::unique_ptr<FISH_TARGET_HISTORY> history;
};

}  // namespace

TEST_F(FishHistory, LinkingDistances) {
  EXPECT_EQ(S_FISHMARK_u32OneFootSamples(), 8u);
  EXPECT_EQ(S_FISHMARK_u32ThreeFeetSamples(), 23u);
  g_u32SpeedOfSoundInWater = 1463;
  EXPECT_EQ(S_FISHMARK_u32OneFootSamples(), 8u);
  EXPECT_EQ(S_FISHMARK_u32ThreeFeetSamples(), 24u);
  g_u32SpeedOfSoundInWater = 1500;

  // An old fish at 1000, then empty columns, then a new fish `distance`
  // shallower: linked only within min(k x 8, 23) samples k columns back.
  struct Case {
    U32 back;
    U32 distance;
    bool linked;
  } cases[] = {{1, 7, true},   {1, 8, false},  {2, 8, true},   {2, 15, true},  {2, 16, false},
               {3, 16, true},  {3, 22, true},  {3, 23, false}, {12, 22, true}, {12, 23, false},
               {13, 0, false}};
  for (const Case& c : cases) {
    S_FISHMARK_vInitialiseHistory(history.get());
    add(list({fish(1000)}));
    for (U32 k = 1; k < c.back; k++) S_FISHMARK_vAddEmptyFishTargetListToHistory(history.get());
    const FISH_TARGET* first = &history->Items[1].target[0];
    FISH_TARGET young = fish(1000 - c.distance);
    young.criteria.u8MaxPeakAmplitude = young.u8Peak;  // fails the strict test when new
    add(list({young}));
    const FISH_TARGET& f = newest().target[0];
    if (c.linked) {
      EXPECT_EQ(f.pPreviousInstance, first) << c.back << " " << c.distance;
      EXPECT_FALSE(f.criteria.bRemovedFish) << c.back << " " << c.distance;
      EXPECT_TRUE(first->bIgnoreThisFish) << "the symbol moves to the newest instance";
    } else {
      EXPECT_TRUE(f.criteria.bRemovedFish) << c.back << " " << c.distance;
      EXPECT_TRUE(f.bIgnoreThisFish) << c.back << " " << c.distance;
      EXPECT_FALSE(first->bIgnoreThisFish);
    }
  }
}

TEST_F(FishHistory, TheNearestColumnDecidesAndArchesKeepTheShallowerSymbol) {
  // Fish at 1000 three columns back and at 1010 one column back: the new
  // fish at 1012 links to the nearer one only.
  add(list({fish(1000, 2)}));
  S_FISHMARK_vAddEmptyFishTargetListToHistory(history.get());
  add(list({fish(1030)}));
  const U32 nearSlot = history->u16IndexToMostRecentTargets;
  add(list({fish(1034, 1)}));
  EXPECT_EQ(newest().target[0].pPreviousInstance, &history->Items[nearSlot].target[0]);
  EXPECT_FALSE(history->Items[1].target[0].bIgnoreThisFish);
  EXPECT_EQ(newest().target[0].u8Size, 1);  // the larger of 0 and 1
  EXPECT_FALSE(newest().target[0].bIgnoreThisFish);

  // The falling side of an arch: more than 16 samples deeper than the fish it
  // links to, the new instance is hidden and the older keeps the larger size.
  S_FISHMARK_vInitialiseHistory(history.get());
  add(list({fish(1000, 0, 1)}));
  S_FISHMARK_vAddEmptyFishTargetListToHistory(history.get());
  S_FISHMARK_vAddEmptyFishTargetListToHistory(history.get());
  add(list({fish(1017, 2, 0)}));  // 17 deeper, three columns back
  const FISH_TARGET& deeper = newest().target[0];
  EXPECT_EQ(deeper.pPreviousInstance, &history->Items[1].target[0]);
  EXPECT_TRUE(deeper.bIgnoreThisFish);
  EXPECT_EQ(deeper.beam, 1);  // the 200 kHz beam's instance names the beam
  EXPECT_FALSE(history->Items[1].target[0].bIgnoreThisFish);
  EXPECT_EQ(history->Items[1].target[0].u8Size, 2);
  // A removed fish is never linked to.
  S_FISHMARK_vInitialiseHistory(history.get());
  FISH_TARGET removed = fish(1000);
  removed.u8Peak = 10;  // at or below the minimum: removed when new
  add(list({removed}));
  EXPECT_TRUE(newest().target[0].criteria.bRemovedFish);
  add(list({fish(1002)}));
  EXPECT_EQ(newest().target[0].pPreviousInstance, nullptr);
}

TEST_F(FishHistory, StrictTestForNewFishOnly) {
  struct Case {
    const char* what;
    U8 peak;
    U32 elongation;
    bool removed;
  } cases[] = {{"inside", 100, 200, false},         {"peak at the maximum", 200, 200, true},
               {"peak at the minimum", 50, 200, true}, {"just under the shortest", 100, 99, true},
               {"the shortest", 100, 100, false},     {"the longest", 100, 400, false},
               {"just over the longest", 100, 401, true}};
  for (const Case& c : cases) {
    S_FISHMARK_vInitialiseHistory(history.get());
    FISH_TARGET f = fish(3000);
    f.u8Peak = c.peak;
    f.criteria.u32ElongationUs = c.elongation;
    FISH_TARGET_LIST l = list({f});
    S_FISHMARK_vAddFishTargetListToHistory(history.get(), &l);
    EXPECT_EQ(!!newest().target[0].criteria.bRemovedFish, c.removed) << c.what;
    EXPECT_EQ(!!newest().target[0].bIgnoreThisFish, c.removed) << c.what;
    if (c.removed) {
      EXPECT_EQ(l.target[0].pPreviousInstance, &l.target[0]) << c.what;
    }
    // The same echo seen in the column before stays.
    add(list({fish(3000)}));
    add(list({f}));
    EXPECT_FALSE(newest().target[0].criteria.bRemovedFish) << c.what;
  }
  // A simulated list is stored as it comes.
  S_FISHMARK_vInitialiseHistory(history.get());
  FISH_TARGET f = fish(3000);
  f.u8Peak = 255;
  FISH_TARGET_LIST l = list({f});
  l.bSimulatedFishList = TRUE;
  add(l);
  EXPECT_FALSE(newest().target[0].criteria.bRemovedFish);
  EXPECT_TRUE(newest().bSimulatedFishList);
}

TEST_F(FishHistory, DuplicatesEmptyColumnsAndTheRingInBothDirections) {
  add(list({fish(500, 1), fish(900, 2)}));
  S_FISHMARK_vDuplicateFishTargetListInHistory(history.get());
  EXPECT_EQ(history->u16IndexToMostRecentTargets, 2);
  EXPECT_EQ(newest().u8NumberOfTargets, 2);
  for (int i = 0; i < 2; i++) {
    EXPECT_TRUE(history->Items[1].target[i].bIgnoreThisFish) << i;
    EXPECT_FALSE(history->Items[2].target[i].bIgnoreThisFish) << i;
    EXPECT_EQ(history->Items[2].target[i].pPreviousInstance, &history->Items[1].target[i]) << i;
  }
  // Forward: 819 is followed by 0; a few hundred columns wrap the ring.
  for (U32 n = 3; n < 1000; n++) {
    if (n % 3 == 0)
      add(list({fish(100 + 40 * (n % 50))}));
    else
      S_FISHMARK_vAddEmptyFishTargetListToHistory(history.get());
    ASSERT_EQ(history->u16IndexToMostRecentTargets, n % 820) << n;
  }
  EXPECT_EQ(history->Items[999 % 820].u8NumberOfTargets, 1);  // 999 is a multiple of 3
  EXPECT_EQ(history->Items[999 % 820].target[0].u32DepthInSamples, 100u + 40 * (999 % 50));
  EXPECT_EQ(history->Items[998 % 820].u8NumberOfTargets, 0);
  // Reverse: 0 is followed by 819.
  history->u16IndexToMostRecentTargets = 0;
  S_FISHMARK_vSetReverseScroll(TRUE);
  add(list({fish(700)}));
  EXPECT_EQ(history->u16IndexToMostRecentTargets, 819);
  S_FISHMARK_vAddEmptyFishTargetListToHistory(history.get());
  EXPECT_EQ(history->u16IndexToMostRecentTargets, 818);
  history->u16IndexToMostRecentTargets = 819;
  S_FISHMARK_vSetReverseScroll(FALSE);
  S_FISHMARK_vAddEmptyFishTargetListToHistory(history.get());
  EXPECT_EQ(history->u16IndexToMostRecentTargets, 0);
}

TEST_F(FishHistory, AlarmBySetting) {
  struct Case {
    U32 setting;
    U8 size;
    const char* signalled;
  } cases[] = {{FISH_SIZE_ALARM_OFF, 2, ""}, {FISH_SIZE_ALARM_SML, 0, "S"}, {FISH_SIZE_ALARM_SML, 1, "M"},
               {FISH_SIZE_ALARM_ML, 0, ""},  {FISH_SIZE_ALARM_ML, 1, "M"},  {FISH_SIZE_ALARM_ML, 2, "L"},
               {FISH_SIZE_ALARM_L, 0, ""},   {FISH_SIZE_ALARM_L, 1, ""},    {FISH_SIZE_ALARM_L, 2, "L"}};
  for (const Case& c : cases) {
    S_FISHMARK_vInitialiseHistory(history.get());
    add(list({fish(600, c.size)}));
    S_FISHMARK_vCheckAlarm(history.get(), c.setting);
    EXPECT_EQ(alarms(), c.signalled) << c.setting << " " << (int)c.size;
    // The same fish in the next column is no new fish.
    add(list({fish(601, c.size)}));
    S_FISHMARK_vCheckAlarm(history.get(), c.setting);
    EXPECT_EQ(alarms(), "") << c.setting << " " << (int)c.size;
  }
  // One semaphore per call, the largest size first.
  S_FISHMARK_vInitialiseHistory(history.get());
  add(list({fish(100, 0), fish(300, 1), fish(600, 2)}));
  S_FISHMARK_vCheckAlarm(history.get(), FISH_SIZE_ALARM_SML);
  EXPECT_EQ(alarms(), "L");
}

TEST_F(FishHistory, StandardViewDrawsEachColumnsSymbols) {
  using gtest_graphics::TestBitmap;
  TestBitmap bm(800, 600, 0x0001);
  // Newest column: a large fish at sample 500 of 0..1000; the column before:
  // a small fish at 250.
  add(list({fish(250, 0, 1)}));
  add(list({fish(500, 2, 1)}));
  // Oldest == newest: only the newest column's fish.
  S_FISHMARK_vDrawStandardFishHistory(bm.get(), history.get(), 400, 400, 0, 599, 0, 1000, U_METRES, 0xFFFF, FALSE);
  const int large = bm.countNot(0x0001);
  EXPECT_GT(large, 0);
  // y = 600 - 500 x 600 / 1000 = 300; the symbol's lower-left at (400 - 22, 301),
  // clipped to the one column 400.
  for (int y = 0; y < 600; y++)
    for (int x : {399, 401}) ASSERT_EQ(bm.at(x, y), 0x0001) << x << "," << y;
  bool any = false;
  for (int y = 301; y < 301 + 23; y++) any |= bm.at(400, y) != 0x0001;
  EXPECT_TRUE(any);
  for (int y = 0; y < 301; y++) ASSERT_EQ(bm.at(400, y), 0x0001) << y;

  TestBitmap wide(800, 600, 0x0001);
  S_FISHMARK_vDrawStandardFishHistory(wide.get(), history.get(), 200, 400, 0, 599, 0, 1000, U_METRES, 0xFFFF, FALSE);
  // The small fish (32 x 18) of column 399 at y = 600 - 150 = 450.
  bool small = false;
  for (int y = 451; y < 451 + 18; y++) small |= wide.at(399 - 10, y) != 0x0001;
  EXPECT_TRUE(small);
  // A fish outside the sample range is not drawn.
  TestBitmap none(800, 600, 0x0001);
  S_FISHMARK_vDrawStandardFishHistory(none.get(), history.get(), 200, 400, 0, 599, 500, 1000, U_METRES, 0xFFFF, FALSE);
  for (int y = 0; y < 600; y++) ASSERT_EQ(none.at(400, y), 0x0001) << y;
}

TEST_F(FishHistory, FishmarkPlusLabelsAndTheBottomLockedView) {
  using gtest_graphics::TestBitmap;
  FISH_TARGET f = fish(500, 1, 1);
  f.bIdPlusThisFish = TRUE;
  add(list({f}));
  TestBitmap plain(800, 600, 0x0001), labelled(800, 600, 0x0001);
  FISH_TARGET_LIST l = newest();
  newest().target[0].bIdPlusThisFish = FALSE;
  S_FISHMARK_vDrawStandardFishHistory(plain.get(), history.get(), 300, 400, 0, 599, 0, 1000, U_METRES, 0xF800, FALSE);
  newest() = l;
  S_FISHMARK_vDrawStandardFishHistory(labelled.get(), history.get(), 300, 400, 0, 599, 0, 1000, U_METRES, 0xF800, FALSE);
  // The label sits above the symbol (y + 2 + 20 and up): 500 samples at
  // 1500 m/s are 9.75 m, "9.8".
  int labelPixels = 0;
  for (int y = 301 + 20; y < 301 + 20 + 17; y++)
    for (int x = 380; x <= 400; x++) labelPixels += labelled.at(x, y) != plain.at(x, y);
  EXPECT_GT(labelPixels, 20);

  // Bottom lock: smoothed bottom 1000 in every stored column, 300 samples
  // above and 100 below over 400 rows.
  FULL_SCREEN_TSU* store = pTsuStoreOfBeam(1);
  for (TSU_STORE_COLUMN& slot : store->aTsuStore) slot.u32SmoothedDepthInSamples = 1000;
  store->u32NextFreeColumn = 0;  // the newest slot is 819
  S_FISHMARK_vInitialiseHistory(history.get());
  FISH_TARGET above = fish(850, 1, 1), below = fish(1050, 1, 1);
  above.bIdPlusThisFish = below.bIdPlusThisFish = TRUE;
  add(list({above}));
  TestBitmap lockAbove(800, 600, 0x0001);
  S_FISHMARK_vDrawBottomLockFishHistory(lockAbove.get(), history.get(), store, 300, 400, 400, 300, 100, U_METRES,
                                        0xF800);
  // y = 600 - 400 x (850 - 1000 + 300) / 400 = 450: symbol from 451, label from 436 down.
  int symbol = 0, label = 0;
  for (int x = 380; x <= 400; x++) {
    for (int y = 451; y < 471; y++) symbol += lockAbove.at(x, y) != 0x0001;
    for (int y = 435; y < 451; y++) label += lockAbove.at(x, y) != 0x0001;
  }
  EXPECT_GT(symbol, 0);
  EXPECT_GT(label, 0);
  // Below the smoothed bottom the fish is drawn but gets no label (the
  // height above the bottom would be negative).
  S_FISHMARK_vInitialiseHistory(history.get());
  add(list({below}));
  TestBitmap lockBelow(800, 600, 0x0001);
  S_FISHMARK_vDrawBottomLockFishHistory(lockBelow.get(), history.get(), store, 300, 400, 400, 300, 100, U_METRES,
                                        0xF800);
  // y = 600 - 400 x 350 / 400 = 250.
  symbol = label = 0;
  for (int x = 380; x <= 400; x++) {
    for (int y = 251; y < 271; y++) symbol += lockBelow.at(x, y) != 0x0001;
    for (int y = 200; y < 251; y++) label += lockBelow.at(x, y) != 0x0001;
  }
  EXPECT_GT(symbol, 0);
  EXPECT_EQ(label, 0);
  // Nothing outside the window's rows (600 - 400 = 200 up).
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 800; x++) ASSERT_EQ(lockBelow.at(x, y), 0x0001) << x << "," << y;
}

TEST_F(FishHistory, VerticalViewAndSymbolsNobodyHas) {
  using gtest_graphics::TestBitmap;
  // Depth runs left from x 599 to x 0; the newest row is 700.
  add(list({fish(1000, 2, 3)}));
  TestBitmap bm(600, 800, 0x0001);
  const POINT deepestOldest = {0, 0}, shallowestYoungest = {599, 700};
  S_FISHMARK_vDrawVerticalFishHistory(history.get(), bm.get(), &deepestOldest, &shallowestYoungest, 2000, U_METRES,
                                      FALSE);
  // d = 1000 x 600 / 2000 = 300: x = 599 + 1 - 300 = 300, y = 700 - 26.
  EXPECT_GT(bm.countNot(0x0001), 0);
  bool at = false;
  for (int y = 674; y < 726; y++)
    for (int x = 300; x < 324; x++) at |= bm.at(x, y) != 0x0001;
  EXPECT_TRUE(at);
  for (int y = 0; y < 800; y++)
    for (int x = 0; x < 300; x++) ASSERT_EQ(bm.at(x, y), 0x0001) << x << "," << y;

  // A list planted by another unit's simulator with a beam or size no symbol
  // exists for draws nothing and counts for no alarm.
  S_FISHMARK_vInitialiseHistory(history.get());
  FISH_TARGET odd = fish(500, 7, 9);
  FISH_TARGET_LIST l = list({odd});
  l.bSimulatedFishList = TRUE;
  add(l);
  TestBitmap blank(800, 600, 0x0001);
  S_FISHMARK_vDrawStandardFishHistory(blank.get(), history.get(), 0, 799, 0, 599, 0, 1000, U_METRES, 0xFFFF, TRUE);
  S_FISHMARK_vDrawVerticalFishHistory(history.get(), blank.get(), &deepestOldest, &shallowestYoungest, 2000,
                                      U_METRES, FALSE);
  EXPECT_EQ(blank.countNot(0x0001), 0);
  S_FISHMARK_vCheckAlarm(history.get(), FISH_SIZE_ALARM_SML);
  EXPECT_EQ(alarms(), "");
}

TEST(FishSymbols, SizesOfTheFifteenSymbols) {
  struct Case {
    const ICON* icon;
    U32 w, h;
  } cases[] = {{&SmfishClr_icon, 32, 18}, {&MedfishClr_icon, 42, 20}, {&LrgfishClr_icon, 44, 23},
               {&Smfish_icon, 32, 18},    {&Medfish_icon, 42, 20},    {&Lrgfish_icon, 44, 23},
               {&fish_scl_icon, 22, 14},  {&fish_mcl_icon, 28, 16},   {&fish_lcl_icon, 32, 18},
               {&fish_scr_icon, 22, 14},  {&fish_mcr_icon, 28, 16},   {&fish_lcr_icon, 32, 18},
               {&VertFishS_icon, 16, 32}, {&VertFishM_icon, 20, 40},  {&VertFishL_icon, 24, 52}};
  for (const Case& c : cases) {
    EXPECT_EQ(G_ICON_u32GetWidth(c.icon), c.w);
    EXPECT_EQ(G_ICON_u32GetHeight(c.icon), c.h);
  }
  EXPECT_EQ(FishIconsHorizontal[0][2], &LrgfishClr_icon);
  EXPECT_EQ(FishIconsHorizontal[3][0], &fish_scr_icon);
  EXPECT_EQ(FishIconsVertical[2][1], &VertFishM_icon);
  EXPECT_EQ(FishIconsVertical[1][1], &Medfish_icon);
}
