// The popup chart's selection, the snapshot thumbnail beside its waypoint
// and the snapshot view, drawn into real surfaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "chartkit/gr_draw.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_icons.h"
#include "graphics/u_view.h"
#include "nav/t_nav.h"
#include "nav/t_nav_cursor.h"
#include "navdata/t_nav_data.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_trekla.h"
#include "overlay/t_nav_overlay.h"
#include "overlay/t_nav_popup.h"
#include "overlay/t_nav_snapshot.h"
#include "pelvar_task_test.h"
#include "storage/t_mmc.h"
#include "system/h_database.h"

namespace nav_snapshot_test {

// These also size the pixel memory: a U32 word holds two 16-bit pixels, so the bitmap takes W * H
// / 2 = 240000 words.
constexpr int W = 800, H = 600;
constexpr U16 BACK = 0x0841;

// The reference to an array of five chars accepts just a four-character literal with its
// terminator, so an id of the wrong length does not compile.
void vSnapSetU32(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}
void vSnapSetBool(const char (&id)[5], BOOLEAN b) {
  H_DATABASE_bUpdateEverythingBoolean(FCID(id), b, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}

struct Note {
  std::string what;
  S32 n;
};
// Global because the observer is a plain function without a context argument. Tests that count
// notes after several draws clear it between them.
std::vector<Note> g_snapNotes;
void vSnapRecord(const char* pcWhat, const void*, S32 n) { g_snapNotes.push_back({pcWhat, n}); }
// Counts exact matches of the whole text, so "trekla" does not count "trekla line". The comparison
// adds 0 or 1 for each note.
int SnapCount(const std::string& what) {
  int k = 0;
  for (const Note& n : g_snapNotes) k += n.what == what;
  return k;
}

// A chart of 800 x 600 at a pixel a Mercator metre, centre (0, 0) at
// (400, 300), unturned; the buffer has guard rows above and below the
// bitmap's own that no drawing may touch.
class NavSnapshot : public PelvarDatabaseTest {
 protected:
  // 4 * 800 / 2 = 1600 words, or 3200 pixels.
  static constexpr size_t GUARD = 4 * W / 2;  // four rows of words
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    store.assign(GUARD + W * H / 2 + GUARD, 0xDEADBEEFu);
    // Both halves of each word get the background colour, giving 0x08410841. The guards keep
    // 0xDEADBEEF, so a stray write shows.
    std::fill(store.begin() + GUARD, store.begin() + GUARD + W * H / 2, (U32)BACK << 16 | BACK);
    bmp = G_BUFFERS_pCreateBitmap(W, H, &header, store.data() + GUARD);
    nvi = NAV_VIEW_INFO{};
    nvi.pBitmap = bmp;
    // The context is set over the same memory as the bitmap, past the lower guard. Pix can
    // therefore read back what was drawn through either.
    gr_InitGC(&nvi.GrContext, W, H, store.data() + GUARD);
    gr_SetBitmapZoom(&nvi.GrContext, 1, 1);
    gr_SetBitmapDirection(&nvi.GrContext, 0);
    gr_ResetRotationContext(&nvi.RotContext);
    nvi.CenterOffset = {400, 300};
    nvi.nPixelsPerMMM = 1 << 20;
    nvi.nWindowWidth = W;
    nvi.nWindowHeight = H;
    nvi.nChartScale = 12;
    // The waypoint tables are global and outlive a test, so they are zeroed here and again in
    // TearDown.
    std::memset(s_Waypoint, 0, sizeof s_Waypoint);
    for (auto& n : s_nMaxUsedWaypointIndex) n = 0;
    // Two colours unlike BACK, so the thumbnail tests can tell frame and mat (0x1111) from the
    // border (0x2222).
    gCOLOR_pcolColorTable[128] = 0x1111;
    gCOLOR_pcolColorTable[131] = 0x2222;
    g_snapNotes.clear();
    T_NAV_OVERLAY_vSetObserver(vSnapRecord);
  }
  void TearDown() override {
    T_NAV_OVERLAY_vSetObserver(nullptr);
    // The preview points at a member of the NavThumbnail fixture, which is destroyed after
    // TearDown. It has to be withdrawn before then.
    T_NAV_vSetSnapshotThumbnailPreview(nullptr);
    std::memset(s_Waypoint, 0, sizeof s_Waypoint);
    for (auto& n : s_nMaxUsedWaypointIndex) n = 0;
    PelvarDatabaseTest::TearDown();
  }
  static WAYPOINT& Waypoint(U32 id, S32 x, S32 y, const char* name) {
    // The id carries the space above bit 12 and the slot in the low 12 bits: 0x1005 is space 1,
    // slot 5.
    const U32 space = id >> 12, slot = id & 0xFFF;
    WAYPOINT& w = s_Waypoint[space][slot];
    w = WAYPOINT{};
    w.u8Status = WPT_STATUS_SAVED;
    w.u8Icon = 3;
    w.u32DateTime = 1 + id;
    w.pt = {x, y};
    std::strncpy(w.sName, name, sizeof w.sName);
    // Raises the space's used count to cover this slot and does not lower it, so waypoints may be
    // added in any order.
    s_nMaxUsedWaypointIndex[space] = std::max(s_nMaxUsedWaypointIndex[space], (S32)slot + 1);
    return w;
  }
  U16 Pix(S32 x, S32 y) const { return gr_u16GetPixel(&nvi.GrContext, x, y); }
  // Both corners are included: a box from 248 to 252 is five pixels wide.
  int CountColour(U16 c, S32 x0, S32 y0, S32 x1, S32 y1) const {
    int n = 0;
    for (S32 y = y0; y <= y1; y++)
      for (S32 x = x0; x <= x1; x++) n += Pix(x, y) == c;
    return n;
  }
  bool GuardsIntact() const {
    // Walks the two guards together, the first from its start and the second back from the end of
    // the store.
    for (size_t i = 0; i < GUARD; i++)
      if (store[i] != 0xDEADBEEFu || store[store.size() - 1 - i] != 0xDEADBEEFu) return false;
    return true;
  }
  // Backs both the bitmap and the drawing context, so it must not be resized after SetUp: both
  // hold its address.
  std::vector<U32> store;
  BITMAP header{};
  BITMAP* bmp = nullptr;
  NAV_VIEW_INFO nvi{};
};

// ---- Popup selection ------------------------------------------------------------------------

TEST(NavPopupItems, KindsAndIndexesOfTheSelectionIds) {
  // The unit number sits above the low six bits: 5 * 64 is 0x140, so track 7 of this unit has the
  // id 0x8147.
  constexpr U16 UNIT = 5 * 64;
  const struct {
    U16 id;
    NAV_POPUP_ITEM kind;
    U32 index;
  } cases[] = {
      {0x0000, NAV_POPUP_WAYPOINT, 0},       {0x0BB7, NAV_POPUP_WAYPOINT, 2999},
      {0x0BB8, NAV_POPUP_SKIPPED, 0},        {0x1005, NAV_POPUP_WAYPOINT, 0x1005},  // another unit's space
      {0x8800, NAV_POPUP_ROUTE, 0},          {0x8831, NAV_POPUP_ROUTE, 49},
      {0x8832, NAV_POPUP_SKIPPED, 0},        {0xC800, NAV_POPUP_SKIPPED, 0},
      {0x8000 | UNIT | 7, NAV_POPUP_TRACK, 7}, {0x8000 | UNIT | 50, NAV_POPUP_SKIPPED, 0},
      {0x8000 | (6 * 64) | 7, NAV_POPUP_SKIPPED, 0},  // another unit's track
      {0x9000 | UNIT | 7, NAV_POPUP_SKIPPED, 0},      // bit 12 differs
      {0x4C00, NAV_POPUP_TREKLA, 0},         {0x4C31, NAV_POPUP_TREKLA, 49},
      {0x4C32, NAV_POPUP_SKIPPED, 0},        {0x4E01, NAV_POPUP_SKIPPED, 0},        // bit 9
      {0xCC01, NAV_POPUP_SKIPPED, 0},        {0x4801, NAV_POPUP_SKIPPED, 0},        // bit 15; no bit 10
      {0x4005, NAV_POPUP_SKIPPED, 0},
  };
  for (const auto& c : cases) {
    // A start value that no case expects, so an index left unset is noticed. It is compared just
    // for the kinds that are drawn; a skipped id promises nothing about it.
    U32 index = 12345;
    EXPECT_EQ(T_NAV_ePopupItem(c.id, UNIT, &index), c.kind) << std::hex << c.id;
    if (c.kind != NAV_POPUP_SKIPPED) {
      EXPECT_EQ(index, c.index) << std::hex << c.id;
    }
  }
}

TEST_F(NavSnapshot, PopupEmptyListDrawsTheBoatOnly) {
  Waypoint(1, 10, 10, "A");
  // The list ends at 0xFFFF, which stands first here. The valid waypoint and route ids behind it
  // must not be reached.
  U16 list[] = {0xFFFF, 1, 0x8800};
  for (U16* p : {list, (U16*)nullptr}) {
    g_snapNotes.clear();
    T_NAV_vDrawChartTwrSelected(&nvi, p);
    // Stops the test before front() is called on an empty vector, which would be undefined.
    ASSERT_FALSE(g_snapNotes.empty());
    EXPECT_EQ(g_snapNotes.front().what, "boat");
    for (const Note& n : g_snapNotes)
      EXPECT_TRUE(n.what.find("waypoint") == std::string::npos && n.what.find("popup") == std::string::npos &&
                  n.what.find("trekla") == std::string::npos)
          << n.what;
  }
}

TEST_F(NavSnapshot, PopupDrawsTheSelectedItemsAndSkipsOthers) {
  // Makes this unit number 5, so the track id built with 6 * 64 in the list below belongs to
  // another unit.
  T_NAV_GROUP_DATA_vSetu7UnitID(5 * 64);
  vSnapSetBool("SNWD", TRUE);
  Waypoint(1, -300, 100, "FIRST");
  Waypoint(2, 0, 100, "SECOND");
  Waypoint(3, 250, -100, "THIRDWPT");
  ROUTE* r = T_NAV_pGetRoute(2);
  ASSERT_NE(r, nullptr);
  // SetUp does not reset the route and trekla storage, so the test copies both entries here and
  // puts them back at its end.
  const ROUTE keepRoute = *r;
  *r = ROUTE{};
  r->nCount = 2;
  r->u32DateTime = 9;
  // The route runs from (-300, 100) to (0, 100), on screen from (100, 400) to (400, 400). The
  // colour check looks around its middle at (250, 400).
  r->anWaypoint[0] = 1;
  r->anWaypoint[1] = 2;
  TREKLA* k = T_NAV_pGetTrekla(3);
  ASSERT_NE(k, nullptr);
  const TREKLA keepTrekla = *k;
  k->tHeader.nCount = 2;
  k->aTrackPoints[0] = {-200, -200};
  k->aTrackPoints[1] = {200, -200};
  // In order: route 2, trekla 3, track 1 of unit 6, waypoint 3 and the end mark. Waypoint 3
  // follows the skipped track, so its label also shows that a skipped id does not end the list.
  U16 list[] = {0x8802, 0x4C03, (U16)(0x8000 | (6 * 64) | 1), 3, 0xFFFF};
  T_NAV_vDrawChartTwrSelected(&nvi, list);
  EXPECT_EQ(g_snapNotes.front().what, "boat");
  // The route's one line in kit colour 21 between its waypoints.
  EXPECT_GT(CountColour(21, 400 - 150 - 2, 400 - 2, 400 - 150 + 2, 400 + 2), 0);
  EXPECT_EQ(SnapCount("trekla"), 1);
  EXPECT_EQ(SnapCount("popup skipped"), 1) << "another unit's track";
  // The waypoint with its whole name: no declutter limit in the popup.
  bool bLabel = false;
  for (const Note& n : g_snapNotes) bLabel = bLabel || (n.what == "waypoint label" && n.n == 3);
  EXPECT_TRUE(bLabel);
  *r = keepRoute;
  *k = keepTrekla;
}

// ---- Thumbnail --------------------------------------------------------------------------------

TEST_F(NavSnapshot, ThumbnailPlacement) {
  // The gap between waypoint and thumbnail follows the cursor icon's half width, so the expected
  // positions are computed from it and not fixed.
  const S32 g = (S32)Waypointcursor_icon.nWidth / 2;
  ASSERT_GT(g, 0);
  // The frame is 214 by 164. Centred on x = 692 its left side is 585, which equals 799 - 214 and
  // still fits. At 693 it would be 586, so it is held at 585 while the leader stays at 693. On the
  // left there is no such limit: 5 - 107 gives -102.
  const struct {
    const char* what;
    S32 x, y;
    BOOLEAN beside;
    bool placed;
    POINT corner, leader;
  } cases[] = {
      {"below, centred", 0, 0, FALSE, true, {400 - 107, 300 - g - 164}, {400, 301 - g}},
      {"at the edge still fits", 292, 0, FALSE, true, {692 - 107, 300 - g - 164}, {692, 301 - g}},
      {"past the right edge", 293, 0, FALSE, true, {799 - 214, 300 - g - 164}, {693, 301 - g}},
      {"near the left edge, not moved", -395, 0, FALSE, true, {5 - 107, 300 - g - 164}, {5, 301 - g}},
      {"beside, chart and side imaging", 100, 50, TRUE, true, {500 + g, 350 - 82}, {501 + g, 350}},
      {"beyond the chart's square", 900, 0, FALSE, false, {0, 0}, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NAV_THUMBNAIL_PLACE place{};
    ASSERT_EQ(T_NAV_bPlaceThumbnail(&nvi, POINT{c.x, c.y}, c.beside, 799, &place) != FALSE, c.placed);
    // A refused placement has no position to compare.
    if (!c.placed) continue;
    EXPECT_EQ(place.ptCorner.x, c.corner.x);
    EXPECT_EQ(place.ptCorner.y, c.corner.y);
    EXPECT_EQ(place.ptLeader.x, c.leader.x);
    EXPECT_EQ(place.ptLeader.y, c.leader.y);
    EXPECT_EQ(place.ptAt.x, 400 + c.x);
    EXPECT_EQ(place.ptAt.y, 300 + c.y);
  }
}

class NavThumbnail : public NavSnapshot {
 protected:
  void SetUp() override {
    NavSnapshot::SetUp();
    data = std::make_unique<THUMBNAIL_DATA_FILE>();
    // The top bit keeps picture pixels apart from the background, frame and border colours. The
    // values repeat after 32767 pixels; within that, each pixel is different and a shifted or
    // flipped picture is caught.
    for (U32 i = 0; i < THUMBNAIL_PIXELS; i++) data->ImageData[i] = (U16)(0x8000 | (i % 0x7FFF));
    thumb = THUMBNAIL_HEADER_TYPE{};
    thumb.eType = THUMBNAIL_IMAGE_TYPE;
    thumb.snapshot = data.get();
  }
  // The chart draw that records the geometry.
  void Record() {
    // The preview must be set before the overlay is drawn, since the layer drawn later relies on
    // what this chart draw recorded.
    T_NAV_vSetSnapshotThumbnailPreview(&thumb);
    T_NAV_vDrawChartOverlay(&nvi, TRUE, FALSE);
  }
  // The layer, for a screenshot taken at (x, y).
  void Layer(S32 x, S32 y) {
    // Moves just the screenshot's position. The recorded geometry stays, so one Record can serve
    // several layers.
    data->Header.Image_Waypoint.pt = {x, y};
    // Drops the notes of the chart draw and of earlier layers, so the counts that follow belong to
    // this layer alone.
    g_snapNotes.clear();
    T_NAV_vDrawPreviewThumbnail(bmp, nullptr);
  }
  void Draw(S32 x, S32 y) {
    Record();
    Layer(x, y);
  }
  U16 Picture(U32 c, U32 r) const { return data->ImageData[r * THUMBNAIL_WIDTH + c]; }
  std::unique_ptr<THUMBNAIL_DATA_FILE> data;
  THUMBNAIL_HEADER_TYPE thumb{};
};

TEST_F(NavThumbnail, FramePictureBottomRowFirstAndLeader) {
  const S32 g = (S32)Waypointcursor_icon.nWidth / 2;
  Draw(0, 100);
  // The waypoint is at (400, 400) on screen; the frame's corner lies half its width to the left
  // and its height plus g below.
  const POINT c = {400 - 107, 400 - g - 164};
  EXPECT_EQ(Pix(c.x, c.y), 0x1111) << "frame";
  EXPECT_EQ(Pix(c.x + 1, c.y + 1), 0x2222) << "border";
  EXPECT_EQ(Pix(c.x + 6, c.y + 6), 0x1111) << "mat";
  // The last pixel of the frame: 7 + 200 + 7 columns and 7 + 150 + 7 rows make 214 by 164.
  EXPECT_EQ(Pix(c.x + 213, c.y + 163), 0x1111);
  // Stored row 0 is the picture's bottom row.
  for (auto [col, row] : {std::pair<U32, U32>{0, 0}, {199, 0}, {0, 149}, {123, 77}, {199, 149}})
    EXPECT_EQ(Pix(c.x + 7 + (S32)col, c.y + 7 + (S32)row), Picture(col, row)) << col << "," << row;
  EXPECT_EQ(SnapCount("thumbnail leader"), 1);
  EXPECT_TRUE(GuardsIntact());
  // In the chart and side-imaging view, right of the waypoint.
  vSnapSetU32("CVEW", CHART_PLUS_FK_VIEW_PRIORITY);
  // Both steps are repeated, because the changed view moves the thumbnail and the geometry
  // recorded before would be out of date.
  Draw(0, 100);
  EXPECT_EQ(Pix(400 + g + 7, 400 - 82 + 7), Picture(0, 0));
}

// The picture and frame are cut at the bitmap's clip and buffer: drawn
// near the corners of a clipped window, nothing outside it changes.
TEST_F(NavThumbnail, NearTheEdgesNothingOutsideTheClipIsWritten) {
  // A window of 600 by 500 pixels inside the bitmap, with a margin on each side where a drawing
  // past the clip would show.
  bmp->s32ClipLeft = 100, bmp->s32ClipRight = 699, bmp->s32ClipBottom = 50, bmp->s32ClipTop = 549;
  Record();
  // Copied after Record, so the chart drawing, which may touch the whole bitmap, does not count as
  // a change.
  const std::vector<U32> before = store;
  // The first three spots lie 5 pixels inside corners of the clip, such as (105, 55). The next two
  // are one pixel from the bitmap's own corners, outside the clip, and the last is on the clip's
  // bottom row.
  const POINT spots[] = {{-295, -245}, {295, 245}, {-295, 245}, {-399, -299}, {399, 299}, {0, -250}};
  for (const POINT& s : spots) {
    SCOPED_TRACE(s.x);
    Layer(s.x, s.y);
    EXPECT_EQ(SnapCount("thumbnail frame"), 1);
  }
  EXPECT_TRUE(GuardsIntact());
  long outside = 0, inside = 0;
  for (S32 y = 0; y < H; y++)
    for (S32 x = 0; x < W; x++) {
      const bool in = x >= 100 && x <= 699 && y >= 50 && y <= 549;
      // Index in 16-bit pixels: the guard's words count double, and rows are stored from the top
      // down while y grows upwards. Pixel (0, 599) is therefore at 3200, the first after the
      // guard.
      const size_t i = GUARD * 2 + (size_t)(H - 1 - y) * W + x;
      const U16 was = reinterpret_cast<const U16*>(before.data())[i];
      const U16 now = reinterpret_cast<const U16*>(store.data())[i];
      if (was != now) (in ? inside : outside)++;
    }
  EXPECT_EQ(outside, 0);
  // Without this the test would also pass if the layer drew nothing at all.
  EXPECT_GT(inside, 1000);
}

TEST_F(NavThumbnail, AWrongSizedFileShowsTheFrameWithoutItsPicture) {
  thumb.bWrongSizeThumbnail = TRUE;
  const S32 g = (S32)Waypointcursor_icon.nWidth / 2;
  Draw(0, 100);
  const POINT c = {400 - 107, 400 - g - 164};
  EXPECT_EQ(Pix(c.x, c.y), 0x1111);
  // With the picture shown this pixel would be 0x8000, the first stored one.
  EXPECT_EQ(Pix(c.x + 7, c.y + 7), 0x1111) << "the mat where the picture would be";
  // No preview: nothing at all.
  T_NAV_vSetSnapshotThumbnailPreview(nullptr);
  g_snapNotes.clear();
  T_NAV_vDrawPreviewThumbnail(bmp, nullptr);
  EXPECT_EQ(SnapCount("thumbnail frame"), 0);
}

// ---- Snapshot view ---------------------------------------------------------------------------

TEST_F(NavSnapshot, SnapshotViewDrawsNothingWithoutAnImage) {
  // The copy includes the guard rows, so the single comparison covers writes outside the bitmap
  // too.
  const std::vector<U32> before = store;
  T_NAV_vRenderViewSnapshot(bmp, nullptr);
  EXPECT_EQ(store, before);
}

}  // namespace nav_snapshot_test
