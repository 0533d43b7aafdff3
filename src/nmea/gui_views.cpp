// The dial gauge view and what every gauge view shares: see gui_views.h.
//
// The road through a frame: the static part (backgrounds, fixed texts) is
// drawn into the shared bitmap only when asked or when another view's is
// there, then copied whole; fills, needles and turning cards follow; the
// frame picture goes over them; the data-box strip is copied again so that
// the frame does not cover it; titles, units and values come last. A bar or
// arc whose item has no room in its range (hi = lo) draws no fill rather
// than dividing by zero.
#include "nmea/gui_views.h"

#include <cstdio>
#include <initializer_list>
#include <cstring>

#include "graphics/g_color.h"
#include "graphics/g_icons.h"
#include "graphics/g_truetype.h"
#include "nmea/gauge_memo.h"
#include "nmea/nmea2k_data.h"
#include "system/h_database.h"

namespace {

// The view whose static part the shared bitmap holds.
const CGaugeViewBase* s_pStaticOwner = nullptr;

// Each run of four arguments is font, x, y and justification: first for the title, then the unit,
// then the value. No colour is given here, because GAUGE_vSetTextColours writes the colours before
// the table is handed to a window.
#define GT(tf, tx, ty, tj, uf, ux, uy, uj, df, dx, dy, dj, add) \
  {tf, tx, ty, tj, 0, uf, ux, uy, uj, 0, df, dx, dy, dj, 0, add, 0, 0, 0, 0}

constexpr FONT_JUSTFIED L = LEFT_JUSTFIED;
constexpr FONT_JUSTFIED C = CENTER_JUSTFIED;
constexpr FONT_JUSTFIED R = RIGHT_JUSTFIED;

// The index is the slot: 0 and 3 are the side bars, 1, 2, 4 and 5 the arcs, 6 and 7 the compasses,
// 8 to 12 the data boxes. The bars have value font 0 because Draw writes no value text for them.
tGAUGE_TEXT sCthaleGaugeDynamicTextLayout[13] = {
    GT(15, 3, 37, L, 17, 3, 479, L, 0, 0, 0, L, 0.0f),
    GT(15, 250, 103, C, 17, 250, 158, C, 28, 250, 137, C, 0.0f),
    GT(15, 553, 103, C, 17, 553, 158, C, 28, 553, 137, C, 0.0f),
    GT(15, 797, 37, R, 17, 797, 479, R, 0, 0, 0, R, 0.0f),
    GT(15, 250, 262, C, 17, 250, 317, C, 28, 250, 296, C, 0.0f),
    GT(15, 553, 262, C, 17, 553, 317, C, 28, 553, 296, C, 0.0f),
    GT(15, 250, 426, C, 17, 250, 487, C, 28, 250, 463, C, 0.0f),
    GT(15, 553, 426, C, 17, 553, 487, C, 28, 553, 463, C, 0.0f),
    GT(16, 3, 517, L, 16, 157, 519, R, 57, 157, 596, R, 0.09f),
    GT(16, 165, 517, L, 16, 317, 519, R, 57, 317, 596, R, 0.09f),
    GT(16, 325, 517, L, 16, 477, 519, R, 57, 477, 596, R, 0.09f),
    GT(16, 485, 517, L, 16, 637, 519, R, 57, 637, 596, R, 0.09f),
    GT(16, 645, 517, L, 16, 797, 519, R, 57, 797, 596, R, 0.09f),
};
t_TEXT sCthaleGaugeStaticTextLayout[44];

// The entry's range stays zero here. An equal minimum and maximum is a case that readers of the
// range must handle, as fLevelFraction does by returning -1.
GAUGEPROPERTY Arc(S32 x, S32 y) {
  GAUGEPROPERTY g{};
  g.mark = {340.0f, 220.0f, 16, 4, 16, 0, -1};
  g.text = {19, FALSE};
  g.radius = {{x, y}, 90, 120, 0};
  g.pointer = {nullptr, &Cthale_sgauge_Major_tick, &Cthale_sgauge_Minor_tick, nullptr};
  g.moreinfo = {123, 120, 300.0f};
  return g;
}
GAUGEPROPERTY Compass(S32 x, S32 y, const IMAGE32* pNeedle) {
  GAUGEPROPERTY g{};
  g.mark = {90.0f, 360.0f, 24, 3, 24, 0, -1};
  g.text = {19, TRUE};
  g.radius = {{x, y}, 90, 120, 15};
  g.pointer = {pNeedle, &Cthale_sgauge_Major_tick, &Cthale_sgauge_Minor_tick, nullptr};
  g.moreinfo = {123, 120, 0.0f};
  return g;
}

// Indexed by slot like the text layout. The bars' entries are empty but still needed, as Draw
// takes their scale from range. Draw also adds whole dial entries to its keys, so a changed entry
// gives a new key.
GAUGEPROPERTY sGaugeCthaleLayout[13] = {
    {},
    Arc(250, 132),
    Arc(550, 132),
    {},
    Arc(250, 293),
    Arc(550, 293),
    Compass(250, 453, &Cthale_compassCOG),
    Compass(550, 453, &Cthale_compassHDG),
    {},
    {},
    {},
    {},
    {},
};

// One setting for each slot, in slot order, holding the number of the data item shown there.
const FOURCHARID s_gaugeSlotSettings[13] = {FCID("SR02"), FCID("SR04"), FCID("SR06"), FCID("SR08"), FCID("SR10"),
                                            FCID("SR12"), FCID("SR14"), FCID("SR16"), FCID("SR18"), FCID("SR20"),
                                            FCID("SR22"), FCID("SR24"), FCID("SR26")};

// Read from the table at each call, so Draw's dials and bar labels follow a changed colour, while
// the layout tables keep the one they were given.
COLOR colourText(void) { return gCOLOR_pcolColorTable[32]; }

void vPutImage(BITMAP* p, const IMAGE32& img, S32 x, S32 y) {
  const POINT at{x, y};
  G_IMAGE32_vPut(p, &img, &at);
}

// A fixed picture over the frame, kept as a step (gauge_memo.h).
void vPutKeptImage(BITMAP* p, const IMAGE32& img, S32 x, S32 y) {
  // The picture is identified by its address and position, not its pixels, so an image altered in
  // place would still have the same key.
  CGaugeKey key(GAUGE_MEMO_PICTURE);
  key.Add(&img).Add(x).Add(y);
  GAUGE_MEMO_vDraw(p, key, [&](BITMAP* b) { vPutImage(b, img, x, y); });
}

}  // namespace

// Every text colour of the gauge tables is entry 32 of the colour table as
// it stands when the first view is made.
void GAUGE_vSetTextColours(tGAUGE_TEXT* pGauge, U32 nGauge, t_TEXT* pText, U32 nText) {
  const COLOR c = colourText();
  for (U32 i = 0; i < nGauge; ++i) pGauge[i].tColor = pGauge[i].uColor = pGauge[i].dColor = c;
  for (U32 i = 0; i < nText; ++i) pText[i].tColor = c;
}

// ---- CGaugeViewBase ----------------------------------------------------------------

CGaugeViewBase::CGaugeViewBase(U32 u32ViewID) : CView(u32ViewID), bNeedDrawStaticPart(TRUE) {}

CGaugeViewBase::~CGaugeViewBase() {
  // Without this the pointer would dangle, and a new view created at the same address would pass
  // for the owner of a picture it never drew.
  if (s_pStaticOwner == this) s_pStaticOwner = nullptr;
}

// Draws nothing itself. It drops the kept steps and asks for new font sizes, and the flag makes
// the next bPrepareStaticPart redraw the background.
void CGaugeViewBase::vSetRedrawStaticPart(void) {
  GAUGE_MEMO_vForgetAll();
  m_DigitalWnd.RecalcTUVFontSizeEnable();
  bNeedDrawStaticPart = TRUE;
}

BOOLEAN CGaugeViewBase::bOwnsStaticPart(void) const { return s_pStaticOwner == this ? TRUE : FALSE; }

// Returns FALSE when there is no shared bitmap to draw into, and Draw then leaves the frame
// untouched. Two views taking turns each redraw at the switch, since the bitmap holds one static
// part at a time.
BOOLEAN CGaugeViewBase::bPrepareStaticPart(void) {
  BITMAP* pStatic = CDigitalWnd::pScreenBitmap;
  if (pStatic == nullptr || pStatic->pBuffer == nullptr) return FALSE;
  if (bNeedDrawStaticPart || s_pStaticOwner != this) {
    // Cleared before drawing, so a request raised while DrawStaticPart runs is kept for the next
    // frame.
    bNeedDrawStaticPart = FALSE;
    DrawStaticPart();
    s_pStaticOwner = this;
  }
  return TRUE;
}

// Maps lo to fBase and hi to fBase + fScale, without clamping. With 0 to 100, base 0.053 and scale
// 0.948, a value of 50 gives 0.053 + 0.474 = 0.527. The result -1 means that there is nothing to
// fill.
float CGaugeViewBase::fLevelFraction(float fValue, S32 lo, S32 hi, float fBase, float fScale) {
  if (hi == lo) return -1.0f;
  const float f = fBase + fScale * (fValue - static_cast<float>(lo)) / static_cast<float>(hi - lo);
  if (!(f == f)) return -1.0f;  // NaN
  return f;
}

// Label k of five, from lo at k = 0 to hi at k = 4, with fractions dropped towards lo: 0 to 30
// gives 0, 7, 15, 22, 30. Unsigned arithmetic lets a negative lo work: -10 to 10 has span 20, so k
// = 1 gives -5. The span must stay below 2^30, or span * k wraps at k = 4.
S32 CGaugeViewBase::s32QuarterLabel(S32 lo, S32 hi, U32 k) {
  const U32 span = static_cast<U32>(hi) - static_cast<U32>(lo);
  return static_cast<S32>(static_cast<U32>(lo) + span * k / 4u);
}

// *pf may be used only after TRUE; the early returns leave it as it was.
BOOLEAN CGaugeViewBase::bSlotValue(U32 u32Slot, float* pf) {
  if (u32Slot >= MAX_SOURCE_SLOT_CNT || pf == nullptr) return FALSE;
  CNMEA2kData* pDict = CNMEA2kData::pGetInstance();
  if (pDict == nullptr || pDict->pFind(m_DataId[u32Slot]) == nullptr) return FALSE;
  DB_DATA_TYPE raw = GetData(u32Slot);
  return pDict->bGetValue(m_DataId[u32Slot], raw, pf);
}

void CGaugeViewBase::vDrawSlotValue(BITMAP* pBitmap, U32 u32Slot) {
  if (u32Slot >= MAX_SOURCE_SLOT_CNT) return;
  CNMEA2kData* pDict = CNMEA2kData::pGetInstance();
  const DATA_ID id = m_DataId[u32Slot];
  DB_DATA_TYPE data = GetData(u32Slot);
  U32 u32Type = D_UNKNOWN;
  // The tests run in order, and the first failure falls through to "---". An item that is unknown,
  // has no type or has no value therefore still shows something in its place.
  if (pDict != nullptr && pDict->pFind(id) != nullptr && pDict->bGetDataType(id, &u32Type) &&
      pDict->bGetValue(id, &data)) {
    m_DigitalWnd.DrawValue(pBitmap, &data, static_cast<DATA_TYPE>(u32Type), u32Slot, id);
    return;
  }
  m_DigitalWnd.DrawValue(pBitmap, "---", u32Slot);
}

// Uses the slot as an index without testing it, as vDrawSlotUnit does, so the caller must pass a
// valid slot. Without a name, nothing is drawn.
void CGaugeViewBase::vDrawSlotTitle(BITMAP* pBitmap, U32 u32Slot) {
  char s[GAUGE_VIEW_TEXT];
  CNMEA2kData* pDict = CNMEA2kData::pGetInstance();
  if (pDict != nullptr && pDict->bGetName(m_DataId[u32Slot], s)) m_DigitalWnd.DrawTitle(pBitmap, s, u32Slot);
}

void CGaugeViewBase::vDrawSlotUnit(BITMAP* pBitmap, U32 u32Slot) {
  char s[GAUGE_VIEW_TEXT];
  CNMEA2kData* pDict = CNMEA2kData::pGetInstance();
  if (pDict != nullptr && pDict->bGetUnit(m_DataId[u32Slot], s)) m_DigitalWnd.DrawUnit(pBitmap, s, u32Slot);
}

void CGaugeViewBase::vDrawNarrowTitle(BITMAP* pBitmap, U32 u32Slot) {
  char s[GAUGE_VIEW_TEXT];
  CNMEA2kData* pDict = CNMEA2kData::pGetInstance();
  if (pDict == nullptr || !pDict->bGetName(m_DataId[u32Slot], s) || m_DigitalWnd.m_pGaugeTextArray == nullptr ||
      u32Slot >= m_DigitalWnd.m_u32TotalCount)
    return;
  // Starts from the layout's title font and shrinks until the text is at most 87 wide or the
  // smallest font is reached, where a long title may still be wider. Unless that limit is reached,
  // one more size is taken off: if 13 is the first to fit, 12 is drawn.
  U32 h = m_DigitalWnd.m_pGaugeTextArray[u32Slot].u32tfont;
  while (h > GAUGE_MIN_FONT && G_TRUETYPE_u32GetWidth(s, h, 2) > 87) --h;
  m_DigitalWnd.DrawTitle(pBitmap, s, u32Slot, h > GAUGE_MIN_FONT ? h - 1 : h);
}

// Draws into the shared bitmap rather than the frame, so it belongs in DrawStaticPart. Title and
// unit are sized in one call, an empty text is skipped, and the spacer is drawn only with a unit.
void CGaugeViewBase::vDrawBoxTexts(U32 u32Slot, char* pTitle, char* pUnit) {
  BITMAP* pStatic = CDigitalWnd::pScreenBitmap;
  U32 th = 0, uh = 0;
  m_DigitalWnd.CalcFontSize(u32Slot, pTitle, pUnit, &th, &uh);
  if (pTitle[0] != '\0') m_DigitalWnd.DrawTitle(pStatic, pTitle, u32Slot, th);
  if (pUnit[0] != '\0') {
    m_DigitalWnd.DrawUnit(pStatic, pUnit, u32Slot, uh);
    m_DigitalWnd.DrawUnitSpacer(pStatic, &ZZ_Cthale_D_unitsspacer, nullptr, pUnit, u32Slot, uh, 0);
  }
}

// ---- CthaleNMEA2KGaugeView --------------------------------------------------------------

CthaleNMEA2KGaugeView::CthaleNMEA2KGaugeView(U32 u32ViewID) : CView(u32ViewID), CGaugeViewBase(u32ViewID) {
  m_u32DataWndCnt = 13;
  // The layout tables are shared by all instances of this view, so they are coloured once, before
  // the first window receives them.
  static bool s_bColoured = false;
  if (!s_bColoured) {
    GAUGE_vSetTextColours(sCthaleGaugeDynamicTextLayout, 13, sCthaleGaugeStaticTextLayout, 44);
    s_bColoured = true;
  }
  m_DigitalGauge.Initialize(sGaugeCthaleLayout, 13);
  m_DigitalWnd.Initiaze(sCthaleGaugeDynamicTextLayout, 13, sCthaleGaugeStaticTextLayout, 44);
  // Must follow the two initialisations, because SetSource passes each item on to m_DigitalGauge.
  InitializeDataSource(13);
  bNeedDrawStaticPart = TRUE;
}

// The gauge and the data source each keep the item of a slot, so both are told here; setting only
// one would let a dial's scale and its value belong to different items.
BOOLEAN CthaleNMEA2KGaugeView::SetSource(DATA_ID dataid, U32 index) {
  if (index > 12) return FALSE;
  m_DigitalGauge.SetSourceFromCSV(dataid, index);
  return CDataSource::SetSource(dataid, index);
}

void CthaleNMEA2KGaugeView::InitializeDataSource(U32 u32DataSlotCount) {
  for (U32 i = 0; i < u32DataSlotCount && i < 13; ++i) {
    U32 v = 0;
    BOOLEAN bValid = FALSE;
    // A setting that is unreadable, invalid or not below DI_MAX leaves the slot's present source
    // alone.
    if (H_DATABASE_bFetchU32(s_gaugeSlotSettings[i], &v, &bValid, nullptr) && bValid && v < DI_MAX)
      SetSource(static_cast<DATA_ID>(v), i);
  }
}

void CthaleNMEA2KGaugeView::UpdateDataSource(void) {
  InitializeDataSource(m_u32DataWndCnt);
  // The titles and units of the data boxes are part of the static picture, so new sources need it
  // redrawn, and their texts may need other font sizes.
  bNeedDrawStaticPart = TRUE;
  m_DigitalWnd.RecalcTUVFontSizeEnable();
}

void CthaleNMEA2KGaugeView::vAdjustDIRange(void) {
  // Hands the gauge the items it already has, so that it looks up their data again; the slots'
  // sources do not change.
  for (U32 i = 0; i < 13; ++i) m_DigitalGauge.SetSourceFromCSV(m_DataId[i], i);
}

void CthaleNMEA2KGaugeView::DrawStaticPart(void) {
  BITMAP* p = CDigitalWnd::pScreenBitmap;
  if (p == nullptr) return;
  vPutImage(p, Cthale_G_background, 0, 0);
  // One background for each of the three rows of dials, drawn before the data-box picture so that
  // the latter lies on top.
  for (S32 y : {338, 180, 22}) vPutImage(p, Cthale_gauge_background, 118, y);
  vPutImage(p, Cthale_G_databox, 0, 0);
  CNMEA2kData* pDict = CNMEA2kData::pGetInstance();
  for (U32 i = 8; i <= 12; ++i) {
    // Both texts start empty, so without a dictionary vDrawBoxTexts draws neither title nor unit.
    char title[GAUGE_VIEW_TEXT] = "", unit[GAUGE_VIEW_TEXT] = "";
    if (pDict != nullptr) {
      pDict->bGetName(m_DataId[i], title);
      pDict->bGetUnit(m_DataId[i], unit);
    }
    vDrawBoxTexts(i, title, unit);
  }
}

void CthaleNMEA2KGaugeView::Draw(BITMAP* pBitmap, int x, int y) {
  (void)x;
  (void)y;
  if (pBitmap == nullptr) return;
  if (!bPrepareStaticPart()) return;
  m_DigitalWnd.CopyBitmap(pBitmap, 800, 600);
  float v = 0.0f;
  // Each dial (fill, marks and scale; the turned card and its needle) is
  // kept as a step: its key is the whole entry, the value and the colour.
  const COLOR c = colourText();
  // Part of each dial and bar key, so that a change of map gives new keys and the lettering is
  // drawn again.
  const int nMap = G_TRUETYPE_nCurrentMap();
  for (U32 i : {1u, 2u, 4u, 5u}) {
    const bool bValue = bSlotValue(i, &v);
    CGaugeKey key(GAUGE_MEMO_ARC_DIAL);
    // v still holds an earlier slot's value when this one has none, so 0 is added in its place.
    // Adding bValue as well keeps a true reading of 0 apart from no reading.
    key.Add(i).Add(sGaugeCthaleLayout[i]).Add(bValue).Add(bValue ? v : 0.0f).Add(c).Add(nMap);
    GAUGE_MEMO_vDraw(pBitmap, key, [&](BITMAP* p) {
      // The fill goes first, so that the marks and scale figures lie over it.
      if (bValue) m_DigitalGauge.DrawDynamicFill(p, &Cthale_sgaugefill, i, v);
      m_DigitalGauge.DrawMark(p, i);
      m_DigitalGauge.DrawText(p, i);
    });
  }
  for (U32 i : {6u, 7u}) {
    // Without a value the card is drawn for heading 0.
    const float fHeading = bSlotValue(i, &v) ? v : 0.0f;
    CGaugeKey key(GAUGE_MEMO_COMPASS);
    key.Add(i).Add(sGaugeCthaleLayout[i]).Add(fHeading).Add(c).Add(nMap);
    GAUGE_MEMO_vDraw(pBitmap, key, [&](BITMAP* p) { m_DigitalGauge.DrawFixedPointer(p, i, fHeading); });
  }
  const struct {
    U32 slot;
    S32 x;
    S32 labelX;
  } bars[] = {{0, 0, 30}, {3, 720, 770}};
  for (const auto& b : bars) {
    const GAUGEPROPERTYRANGE& r = sGaugeCthaleLayout[b.slot].range;
    float f = -1.0f;
    // At the minimum the bar is filled to 0.053, at the maximum to 1.001. On a scale of 0 to 100
    // the fraction turns negative below about -5.6, and no fill is drawn.
    if (bSlotValue(b.slot, &v)) f = fLevelFraction(v, r.s32MinTrueValue, r.s32MaxTrueValue, 0.053f, 0.948f);
    // Folds all negative results into -1, so that every frame without a fill has the same key for
    // the same scale.
    if (!(f >= 0.0f)) f = -1.0f;
    CGaugeKey key(GAUGE_MEMO_LEVEL_BAR);
    key.Add(b.slot).Add(b.x).Add(b.labelX).Add(r).Add(f).Add(c).Add(nMap);
    GAUGE_MEMO_vDraw(pBitmap, key, [&](BITMAP* p) {
      if (f >= 0.0f) {
        const POINT at{b.x, 152};
        G_IMAGE32_PART_vPutNew(p, &Cthale_G_barfill, &at, 1.0f, f);
      }
      for (U32 k = 0; k < 5; ++k) {
        char s[16];
        std::snprintf(s, sizeof s, "%d", static_cast<int>(s32QuarterLabel(r.s32MinTrueValue, r.s32MaxTrueValue, k)));
        const U32 w = G_TRUETYPE_u32GetWidth(s, 15, 1);
        // Half the width is taken off to centre the label on labelX: a text 16 wide at labelX 30
        // starts at 22. The five labels stand 90 apart, from 164 for the minimum to 524 for the
        // maximum.
        const POINT at{b.labelX - static_cast<S32>(w / 2), static_cast<S32>(164 + 90 * k)};
        G_TRUETYPE_vPut(p, s, &at, c, 15, 1);
      }
    });
  }
  vPutKeptImage(pBitmap, ZZ_Cthale_gauge_merge, 0, 0);
  // Overwrites whatever lies in the strip, so the box values must be drawn after it, as the loop
  // below does.
  m_DigitalWnd.CopyBitmap(pBitmap, 800, 105);
  for (U32 i = 0; i <= 12; ++i) {
    // The bars show their reading by the fill, so they get a fitted title and a unit but no value
    // text.
    if (i == 0 || i == 3) {
      vDrawNarrowTitle(pBitmap, i);
      vDrawSlotUnit(pBitmap, i);
      continue;
    }
    // Slots 8 to 12 skip this, because their titles and units came with the static picture; only
    // their values are drawn for each frame.
    if (i <= 7) {
      vDrawSlotTitle(pBitmap, i);
      vDrawSlotUnit(pBitmap, i);
    }
    vDrawSlotValue(pBitmap, i);
  }
}
