// The navigation readout boxes draw their bar and items where the info task
// places them, and nothing while their first item does not exist.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/g_buffers.h"
#include "overlay/t_nav_ibrf.h"
#include "pelvar_task_test.h"

using NavReadouts = PelvarDatabaseTest;

TEST_F(NavReadouts, EachBoxDrawsOnlyWithItsFirstItem) {
  constexpr int W = 800, H = 600;
  std::vector<U32> buf(W * H / 2);
  BITMAP header;
  BITMAP* bmp = G_BUFFERS_pCreateBitmap(W, H, &header, buf.data());
  const struct {
    const char* what;
    void (*draw)(BITMAP*, POINT*, U32, U32);
    const char* first;
  } boxes[] = {
      {"position", IBRF_vRenderPositionInfoBox, "ILTD"},
      {"time and date", IBRF_vRenderTimeDateInfoBox, "IDTM"},
      {"time", IBRF_vRenderTimeOnlyInfoBox, "IDTM"},
      {"cross-track error", IBRF_vRenderCrossTrackOverErrorDistanceToGoInfoBox, "IXTE"},
      {"time to go", IBRF_vRenderTimeToGoOverSpeedInfoBox, "ITTG"},
      {"distance travelled", IBRF_vRenderDistanceTraveledOverElapsedTimeInfoBox, "IDST"},
      {"next waypoint, time to go", IBRF_vRenderDistanceToGoOverTimeToGoInfoBox, "IDTG"},
      {"next waypoint, arrival", IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalInfoBox, "IDTG"},
      {"last waypoint, time to go", IBRF_vRenderDistanceToGoOverTimeToGoFinalInfoBox, "IDTF"},
      {"last waypoint, arrival", IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalFinalInfoBox, "IDTF"},
      {"course made good", IBRF_vRenderCourseMadeGoodOverSpeedMadeGoodInfoBox, "ICMG"},
      {"track", IBRF_vRenderCurrentTrackOverCourseMadeGoodInfoBox, "IHDG"},
  };
  for (const auto& b : boxes) {
    SCOPED_TRACE(b.what);
    H_DATABASE_vInit();
    POINT at = {100, 200};
    std::fill(buf.begin(), buf.end(), 0x5A5A5A5Au);
    b.draw(bmp, &at, 0, 0);
    EXPECT_EQ(std::count(buf.begin(), buf.end(), 0x5A5A5A5Au), (long)buf.size()) << "drawn without its item";
    const char id[5] = {b.first[0], b.first[1], b.first[2], b.first[3], 0};
    H_DATABASE_bUpdateValueU32(FCID(id), 5, P_NORMAL);
    b.draw(bmp, &at, 0, 0);
    EXPECT_LT(std::count(buf.begin(), buf.end(), 0x5A5A5A5Au), (long)buf.size());
    b.draw(nullptr, &at, 0, 0);
    b.draw(bmp, nullptr, 0, 0);
  }
  EXPECT_FALSE(T_NAV_INFO_bHandleKeys(nullptr));
}
