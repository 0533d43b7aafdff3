// The two- and one-engine views: see gui_views.h. One class draws both; the
// one-engine form differs only in its tables, its single tachometer and its
// single warning lamp. Both tachometers of the two-engine view are drawn on
// the same dial geometry (entry 7), the starboard one inside the port one.
// Level arcs whose item has no room in its range (hi = lo) draw no fill.
#include <cstdio>
#include <initializer_list>
#include <cstring>

#include "common/ui_text.h"
#include "graphics/g_color.h"
#include "graphics/g_icons.h"
#include "graphics/g_truetype.h"
#include "nmea/gauge_memo.h"
#include "nmea/gui_views.h"
#include "nmea/nmea2k_data.h"
#include "system/h_database.h"

namespace {

const char* const Mid_Tach[NUM_LANGUAGES] = UI_TEXT(Mid_Tach);
const char* const Gauge_Empty[NUM_LANGUAGES] = UI_TEXT(Gauge_Empty);
const char* const Gauge_Full[NUM_LANGUAGES] = UI_TEXT(Gauge_Full);

// Gives the language as an index into the text tables above. A language number below 0 or from
// NUM_LANGUAGES up becomes 0, so Draw can index the tables without a check of its own.
U32 u32Language(void) {
  const int n = nCurrentLanguage();
  return n >= 0 && n < NUM_LANGUAGES ? static_cast<U32>(n) : 0u;
}

// One row holds font, x, y and justification for the title, then the same for the unit, then for
// the value. A value font of 0, as in the first two rows of both tables, belongs to the level
// arcs, for which Draw writes no number.
#define GT(tf, tx, ty, tj, uf, ux, uy, uj, df, dx, dy, dj) \
  {tf, tx, ty, tj, 0, uf, ux, uy, uj, 0, df, dx, dy, dj, 0, 0.0f, 0, 0, 0, 0}

constexpr FONT_JUSTFIED L = LEFT_JUSTFIED;
constexpr FONT_JUSTFIED C = CENTER_JUSTFIED;
constexpr FONT_JUSTFIED R = RIGHT_JUSTFIED;

// Rows are indexed by slot. Rows 7 and 8 have the same title and unit places and differ only in
// the x of the value (330 and 470), which is why Draw writes the title and the unit once for both
// tachometers.
tGAUGE_TEXT sCthaleEngineDynamicTextLayout[9] = {
    GT(14, 130, 46, L, 14, 232, 46, R, 0, 0, 0, L),       GT(14, 565, 46, L, 14, 676, 46, R, 0, 0, 0, L),
    GT(14, 8, 322, L, 14, 152, 337, R, 35, 8, 374, L),     GT(14, 792, 322, R, 14, 649, 337, L, 35, 792, 374, R),
    GT(18, 130, 522, C, 18, 130, 597, C, 35, 130, 567, C), GT(20, 400, 445, C, 20, 400, 533, C, 40, 400, 501, C),
    GT(18, 670, 522, C, 18, 670, 597, C, 35, 670, 567, C), GT(20, 400, 192, C, 20, 400, 319, C, 40, 330, 293, C),
    GT(20, 400, 192, C, 20, 400, 319, C, 40, 470, 293, C),
};
tGAUGE_TEXT CthaleOneEngineTextLayout[8] = {
    GT(15, 130, 46, L, 14, 226, 46, R, 0, 0, 0, L),        GT(15, 570, 46, L, 14, 670, 46, R, 0, 0, 0, L),
    GT(13, 8, 325, L, 13, 110, 325, C, 40, 8, 374, L),     GT(13, 665, 325, L, 13, 792, 325, R, 40, 792, 374, R),
    GT(18, 130, 520, C, 18, 130, 587, C, 35, 130, 562, C), GT(20, 400, 445, C, 20, 400, 528, C, 40, 400, 493, C),
    GT(18, 670, 520, C, 18, 670, 587, C, 35, 670, 562, C), GT(20, 400, 192, C, 20, 400, 319, C, 50, 400, 270, C),
};

#define TX(f, x, y, j) {f, x, y, j, 0}
// Entries 0 to 4 are the labels of the left arc and 5 to 9 those of the right one, each from the
// bottom of the arc upwards. Entries 28 and 29 hold the engine numbers, so the empty entries
// between must stay for the indices to fit.
t_TEXT sCthaleEngineStaticTextLayout[30] = {
    TX(18, 34, 280, L),  TX(18, 46, 228, L),  TX(18, 65, 176, L),  TX(18, 96, 123, L),  TX(18, 140, 71, L),
    TX(18, 766, 280, R), TX(18, 755, 228, R), TX(18, 735, 176, R), TX(18, 704, 123, R), TX(18, 660, 71, R),
    {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
    TX(20, 330, 231, C), TX(20, 470, 231, C),
};
// Only the ten arc labels are given; the other entries are zeroed by the language. There is no
// entry 28 or 29 here, so the engine numbers must not be drawn with this table.
t_TEXT sCthaleOneEngineStaticTextLayout[28] = {
    TX(18, 34, 280, L),  TX(18, 46, 228, L),  TX(18, 65, 176, L),  TX(18, 96, 123, L),  TX(18, 140, 71, L),
    TX(18, 766, 280, R), TX(18, 756, 228, R), TX(18, 735, 176, R), TX(18, 704, 123, R), TX(18, 660, 71, R),
};

GAUGEPROPERTY Small(S32 x, float fStart, U32 u32Tick) {
  GAUGEPROPERTY g{};
  g.mark = {fStart, 211.0f, 16, 4, 16, 0, -1};
  g.text = {19, FALSE};
  g.radius = {{x, 549}, 90, u32Tick, 0};
  g.pointer = {nullptr, &Cthale_sgauge_Major_tick, &Cthale_sgauge_Minor_tick, nullptr};
  g.moreinfo = {123, 120, 271.0f};
  return g;
}
GAUGEPROPERTY Card(U32 u32Text, U32 u32Tick) {
  GAUGEPROPERTY g{};
  g.mark = {90.0f, 360.0f, 24, 3, 24, 0, -1};
  g.text = {20, TRUE};
  g.radius = {{400, 478}, u32Text, u32Tick, 0};
  g.pointer = {nullptr, &Cthale_sgauge_Major_tick, &Cthale_sgauge_Minor_tick, nullptr};
  g.moreinfo = {142, 139, 0.0f};
  return g;
}
// The range is fixed at 7 because Draw passes the speed in thousands of revolutions. SetSource
// loads no dictionary range into this entry, so the scale stays as written here.
GAUGEPROPERTY Tach(POINT c, float fStart, float fTotal, U32 u32Grid, U32 u32Text, U32 u32TextR, U32 u32Tick,
                   const IMAGE32* pNeedle, float fFill) {
  GAUGEPROPERTY g{};
  g.mark = {fStart, fTotal, u32Grid, 2, u32Grid, 0, -1};
  g.text = {u32Text, FALSE};
  g.radius = {c, u32TextR, u32Tick, 0};
  g.pointer = {pNeedle, nullptr, nullptr, nullptr};
  g.range = {7, 7, 0, 0};
  g.moreinfo = {0, 0, fFill};
  return g;
}
// Slots 0 to 3 have no dial geometry, only a range. With s32Max 0 both ends are 0, so the arc has
// no room and stays without a fill until a source brings a range.
GAUGEPROPERTY Level(S32 s32Max) {
  GAUGEPROPERTY g{};
  g.range = {s32Max, s32Max, 0, 0};
  return g;
}

// The index is the slot number: 0 and 1 are the level arcs, 2 and 3 plain numbers, 4 and 6 the
// small dials, 5 the compass, 7 and 8 the tachometers. Draw reads ranges straight from this table,
// so its order must match the text table and the settings below.
GAUGEPROPERTY sEngineViewLayout[9] = {
    Level(0),
    Level(0),
    Level(1),
    Level(1),
    Small(130, 344.5f, 118),
    Card(100, 139),
    Small(670, 344.5f, 118),
    Tach({400, 320}, 16.0f, 148.0f, 14, 28, 234, 296, &Cthale_eng_port_Pointer, 5.0f),
    Tach({400, 320}, 27.0f, 127.0f, 6, 28, 234, 296, &Cthale_eng_star_Pointer, 1.5f),
};
GAUGEPROPERTY sOneEngineViewLayout[8] = {
    Level(1),
    Level(1),
    Level(1),
    Level(1),
    Small(130, 344.6f, 123),
    Card(106, 145),
    Small(670, 344.6f, 123),
    Tach({397, 317}, 16.0f, 148.0f, 14, 25, 250, 280, &Cthale_1eng_Pointer, 1.5f),
};

// One setting for each of slots 0 to 6, in slot order. The tachometer slots have none, so
// UpdateDataSource does not touch their sources.
const FOURCHARID s_engineSettings[7] = {FCID("SR28"), FCID("SR30"), FCID("SR32"), FCID("SR34"),
                                        FCID("SR36"), FCID("SR38"), FCID("SR40")};
const FOURCHARID s_oneEngineSettings[7] = {FCID("SR46"), FCID("SR48"), FCID("SR50"), FCID("SR52"),
                                           FCID("SR54"), FCID("SR56"), FCID("SR58")};

// Decides which items get the empty, quarter and full labels instead of numbers. The fuel tanks
// are tested as a range, so the four tank ids must stay consecutive. Other percentages, such as
// the trim tabs, are labelled with numbers.
bool bPercentItem(DATA_ID id) {
  return id == DI_TOTAL_FUEL_LEVEL || (id >= DI_TANK_FUEL0_LEVEL && id <= DI_TANK_FUEL3_LEVEL) ||
         id == DI_HUMIDITY_OUTSIDE;
}

void vPutImage(BITMAP* p, const IMAGE32& img, S32 x, S32 y) {
  const POINT at{x, y};
  G_IMAGE32_vPut(p, &img, &at);
}

// A fixed picture over the frame, kept as a step (gauge_memo.h).
void vPutKeptImage(BITMAP* p, const IMAGE32& img, S32 x, S32 y) {
  // The key has to name everything that changes the pixels: here the picture, by its address, and
  // its place. Anything added to the drawing must be added to the key too, or a kept step with the
  // old look could be reused.
  CGaugeKey key(GAUGE_MEMO_PICTURE);
  key.Add(&img).Add(x).Add(y);
  GAUGE_MEMO_vDraw(p, key, [&](BITMAP* b) { vPutImage(b, img, x, y); });
}

}  // namespace


CthaleNMEA2KEngineView::CthaleNMEA2KEngineView(U32 u32ViewID) : CthaleNMEA2KEngineView(u32ViewID, false) {}

// CView is a virtual base, so the most derived class constructs it. The initializer here counts
// for a two-engine view, while the one-engine class passes the view id to CView itself.
CthaleNMEA2KEngineView::CthaleNMEA2KEngineView(U32 u32ViewID, bool bOneEngine)
    : CView(u32ViewID), CGaugeViewBase(u32ViewID), m_bOneEngine(bOneEngine) {
  m_u32DataWndCnt = 7;
  // The layout tables are shared by all instances and the flag by both forms. The first view
  // built, of either form, therefore has to colour both sets of tables.
  static bool s_bColoured = false;
  if (!s_bColoured) {
    GAUGE_vSetTextColours(sCthaleEngineDynamicTextLayout, 9, sCthaleEngineStaticTextLayout, 30);
    GAUGE_vSetTextColours(CthaleOneEngineTextLayout, 8, sCthaleOneEngineStaticTextLayout, 28);
    s_bColoured = true;
  }
  if (m_bOneEngine) {
    m_DigitalGauge.Initialize(sOneEngineViewLayout, 8);
    m_DigitalWnd.Initiaze(CthaleOneEngineTextLayout, 8, sCthaleOneEngineStaticTextLayout, 28);
  } else {
    m_DigitalGauge.Initialize(sEngineViewLayout, 9);
    m_DigitalWnd.Initiaze(sCthaleEngineDynamicTextLayout, 9, sCthaleEngineStaticTextLayout, 30);
  }
  // Must come after the layouts are set, since SetSource reaches into m_DigitalGauge. Called from
  // a constructor, it runs this class's version, which is also the one the one-engine view uses.
  UpdateDataSource();
}

// The answer is in bPercent; the return value is TRUE for every item.
BOOLEAN CthaleNMEA2KEngineView::bIsDataTypePercent(DATA_ID id, U8& bPercent) {
  bPercent = bPercentItem(id) ? TRUE : FALSE;
  return TRUE;
}

BOOLEAN CthaleNMEA2KEngineView::SetSource(DATA_ID dataid, U32 index) {
  // The highest slot depends on the form, as the one-engine tables end at entry 7.
  if (index > (m_bOneEngine ? 7u : 8u)) return FALSE;
  // Only slots 0 to 6 take their range from the item. The tachometers keep their scale of 7, which
  // fits the value in thousands that Draw gives them.
  if (index <= 6) m_DigitalGauge.SetSourceFromCSV(dataid, index);
  return CDataSource::SetSource(dataid, index);
}

void CthaleNMEA2KEngineView::UpdateDataSource(void) {
  const FOURCHARID* pSettings = m_bOneEngine ? s_oneEngineSettings : s_engineSettings;
  for (U32 i = 0; i < m_u32DataWndCnt && i < 7; ++i) {
    U32 v = 0;
    BOOLEAN bValid = FALSE;
    // A setting that is absent, invalid or not below DI_MAX is passed over, and the slot keeps the
    // source it had.
    if (H_DATABASE_bFetchU32(pSettings[i], &v, &bValid, nullptr) && bValid && v < DI_MAX)
      SetSource(static_cast<DATA_ID>(v), i);
  }
  bNeedDrawStaticPart = TRUE;
  m_DigitalWnd.RecalcTUVFontSizeEnable();
}

// Loads the ranges for the present items again without setting the sources anew, again leaving out
// the tachometers.
void CthaleNMEA2KEngineView::vAdjustDIRange(void) {
  for (U32 i = 0; i < 7; ++i) m_DigitalGauge.SetSourceFromCSV(m_DataId[i], i);
}

// Only the background is static here. Unlike in the data view, titles, units and labels are
// written on every frame.
void CthaleNMEA2KEngineView::DrawStaticPart(void) {
  if (CDigitalWnd::pScreenBitmap != nullptr) vPutImage(CDigitalWnd::pScreenBitmap, Cthale_eng_background, 0, 0);
}

void CthaleNMEA2KEngineView::Draw(BITMAP* pBitmap, int x, int y) {
  (void)x;
  (void)y;
  if (pBitmap == nullptr) return;
  if (!bPrepareStaticPart()) return;
  m_DigitalWnd.CopyBitmap(pBitmap, 800, 600);
  GAUGEPROPERTY* pLayout = m_bOneEngine ? sOneEngineViewLayout : sEngineViewLayout;
  // Shared by all the slots below. After a failed bSlotValue it may still hold another slot's
  // value, so it must not be used without checking the result.
  float v = 0.0f;
  // Every dial is kept as a step (gauge_memo.h), keyed by its whole entry,
  // its value and the colour.
  const COLOR c = gCOLOR_pcolColorTable[32];
  const int nMap = G_TRUETYPE_nCurrentMap();
  // Tachometers in thousands of revolutions a minute, both on entry 7.
  const struct {
    U32 slot;
    const IMAGE32* pFill;
    const IMAGE32* pNeedle;
  } tachs[] = {{7, m_bOneEngine ? &Cthale_eng_1engfill : &Cthale_eng_portfill,
                m_bOneEngine ? &Cthale_1eng_Pointer : &Cthale_eng_port_Pointer},
               {8, &Cthale_eng_starfill, &Cthale_eng_star_Pointer}};
  for (const auto& t : tachs) {
    // Slot 8 is skipped in the one-engine form, whose tables have no such entry. Without a value
    // neither fill nor needle is drawn.
    if ((t.slot == 8 && m_bOneEngine) || !bSlotValue(t.slot, &v)) continue;
    // 3500 revolutions become 3.5, the middle of the scale of 7.
    const float fRpm = v * 0.001f;
    CGaugeKey key(GAUGE_MEMO_ENGINE_TACH);
    // No colour or font map is needed in this key, as the step draws pictures only. The needle is
    // drawn after the fill so that it lies on top.
    key.Add(t.pFill).Add(t.pNeedle).Add(pLayout[7]).Add(fRpm);
    GAUGE_MEMO_vDraw(pBitmap, key, [&](BITMAP* p) {
      m_DigitalGauge.DrawDynamicFill(p, t.pFill, 7, fRpm);
      m_DigitalGauge.DrawOnlyFloatPointer(p, t.pNeedle, 7, fRpm);
    });
  }
  for (U32 i : {4u, 6u}) {
    const bool bValue = bSlotValue(i, &v);
    CGaugeKey key(GAUGE_MEMO_ARC_DIAL);
    // bValue is part of the key because a dial without a value and one with the value 0 look
    // different. Using 0 in place of a stale v keeps the key the same for every frame without a
    // value.
    key.Add(i).Add(pLayout[i]).Add(bValue).Add(bValue ? v : 0.0f).Add(c).Add(nMap);
    GAUGE_MEMO_vDraw(pBitmap, key, [&](BITMAP* p) {
      if (bValue) m_DigitalGauge.DrawDynamicFill(p, &Cthale_ENGgaugefill, i, v);
      m_DigitalGauge.DrawText(p, i);
    });
  }
  {
    // Without a heading the card is still drawn, turned to 0; the value text of slot 5 then shows
    // that there is none.
    const float fHeading = bSlotValue(5, &v) ? v : 0.0f;
    CGaugeKey key(GAUGE_MEMO_COMPASS);
    key.Add(5u).Add(pLayout[5]).Add(fHeading).Add(c).Add(nMap);
    GAUGE_MEMO_vDraw(pBitmap, key, [&](BITMAP* p) { m_DigitalGauge.DrawFixedPointer(p, 5, fHeading); });
  }
  const struct {
    U32 slot;
    const IMAGE32* pFill;
    S32 x;
  } arcs[] = {{0, &Cthale_eng_Lbgfill, 4}, {1, &Cthale_eng_Rbgfill, 590}};
  for (const auto& a : arcs) {
    const GAUGEPROPERTYRANGE& r = pLayout[a.slot].range;
    if (!bSlotValue(a.slot, &v)) continue;
    const float f = fLevelFraction(v, r.s32MinTrueValue, r.s32MaxTrueValue, 0.072f, 1.0f);
    if (f < 0.0f) continue;
    CGaugeKey key(GAUGE_MEMO_ENGINE_LEVEL);
    // The fraction is the key rather than the value, so a different value or range that gives the
    // same fill can use the same kept step.
    key.Add(a.pFill).Add(a.x).Add(f);
    GAUGE_MEMO_vDraw(pBitmap, key, [&](BITMAP* p) {
      const POINT at{a.x, 305};
      G_IMAGE32_PART_vPutNew(p, a.pFill, &at, 1.0f, f);
    });
  }
  // This must follow the dials and arcs, which it overlays, and precede the labels, lamps and
  // texts, which have to stay visible above it.
  vPutKeptImage(pBitmap, m_bOneEngine ? ZZ_Cthale_1eng_merge : ZZ_Cthale_2eng_merge, 0, 0);
  const U32 lang = u32Language();
  for (U32 side = 0; side < 2; ++side) {
    const DATA_ID id = m_DataId[side];
    const GAUGEPROPERTYRANGE& r = pLayout[side].range;
    for (U32 k = 0; k < 5; ++k) {
      char s[16];
      if (bPercentItem(id)) {
        static const char* const quarters[5] = {nullptr, "1/4", "1/2", "3/4", nullptr};
        const char* p = k == 0 ? Gauge_Empty[lang] : k == 4 ? Gauge_Full[lang] : quarters[k];
        std::snprintf(s, sizeof s, "%s", p != nullptr ? p : "");
      } else {
        // For a range of -40 to 140 the five labels are -40, 5, 50, 95 and 140.
        std::snprintf(s, sizeof s, "%d", static_cast<int>(s32QuarterLabel(r.s32MinTrueValue, r.s32MaxTrueValue, k)));
      }
      // The left arc uses entries 0 to 4 and the right one 5 to 9: the third quarter on the right
      // is 1 x 5 + 3 = 8.
      m_DigitalWnd.DrawText(pBitmap, s, side * 5 + k);
    }
  }
  if (!m_bOneEngine) {
    char one[] = "1", two[] = "2";
    m_DigitalWnd.DrawText(pBitmap, one, 28);
    m_DigitalWnd.DrawText(pBitmap, two, 29);
  }
  const S32 h = Cthale_eng_cel.s32Height;
  // The lamp lights only for exactly 1, so the no-value pattern 0xFFFFFFFF leaves it dark. The
  // one-engine lamp is centred in a 65 px band from y = 322; the two-engine lamps stand with their
  // lower edge at y = 394, whatever the picture's height.
  if (GetData1(DI_CHECK_ENGINE).u32Val == 1) {
    if (m_bOneEngine)
      vPutImage(pBitmap, Cthale_eng_cel, 490, 322 + (65 - h) / 2);
    else
      vPutImage(pBitmap, Cthale_eng_cel, 353, 394 - h);
  }
  if (!m_bOneEngine && GetData1(DI_ENGINE_OVER_TEMPERATORE).u32Val == 1) vPutImage(pBitmap, Cthale_eng_cel, 414, 394 - h);
  char tach[GAUGE_VIEW_TEXT];
  std::snprintf(tach, sizeof tach, "%s", Mid_Tach[lang] != nullptr ? Mid_Tach[lang] : "");
  m_DigitalWnd.DrawTitle(pBitmap, tach, 7);
  CNMEA2kData* pDict = CNMEA2kData::pGetInstance();
  for (U32 i = 0; i < 2; ++i) {
    // The buffers start empty because bGetName and bGetUnit can return without writing to them.
    char title[GAUGE_VIEW_TEXT] = "", unit[GAUGE_VIEW_TEXT] = "";
    if (pDict != nullptr) {
      pDict->bGetName(m_DataId[i], title);
      pDict->bGetUnit(m_DataId[i], unit);
    }
    U32 th = 0, uh = 0;
    // Title and unit of an arc share one line, so their font sizes are worked out together and
    // passed on to both drawing calls.
    m_DigitalWnd.CalcFontSize(i, title, unit, &th, &uh);
    m_DigitalWnd.DrawTitle(pBitmap, title, i, th);
    m_DigitalWnd.DrawUnit(pBitmap, unit, i, uh);
  }
  const U32 last = m_bOneEngine ? 7 : 8;
  // Slots 0 and 1 are finished above. The tachometer title is already drawn, and the unit of slot
  // 7 serves slot 8 as well, so from slot 7 on only the missing parts are added.
  for (U32 i = 2; i <= last; ++i) {
    if (i <= 6) vDrawSlotTitle(pBitmap, i);
    if (i != 8) vDrawSlotUnit(pBitmap, i);
    vDrawSlotValue(pBitmap, i);
  }
}
