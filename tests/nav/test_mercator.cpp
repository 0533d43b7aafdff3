// Mercator metres and degrees, and which views show a chart.
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/u_view.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nav.h"

// Positions are turned into whole metres and back, so the error allowed on return comes from
// rounding to a metre. A longitude of exactly -180 is accepted.
TEST(Mercator, DegreesToMetresAndBack) {
  struct Case {
    double lat, lon;
  } cases[] = {{0.0, 0.0}, {34.325, -83.958333}, {-45.5, 170.25}, {79.5, 179.9}, {60.0, -180.0}};
  for (const Case& c : cases) {
    const POSITION pos{c.lat, c.lon};
    POINT mm{};
    ASSERT_EQ(nv_DegrToMeter(&pos, &mm), NV_SUCCESS) << c.lat;
    EXPECT_NEAR(mm.x, c.lon * 111323.8715697006, 0.5);
    POSITION back{};
    ASSERT_EQ(nv_MeterToDegr(&mm, &back), NV_SUCCESS) << c.lat;
    EXPECT_NEAR(back.lat, c.lat, 1e-4) << c.lat;  // a metre is about 1e-5 degrees
    EXPECT_NEAR(back.lon, c.lon, 1e-5) << c.lon;
    // At latitude 0 both sides are false: the equator's northing must not come out positive.
    EXPECT_EQ(mm.y > 0, c.lat > 0);
  }
  // The equator's northing, and a latitude of 45 degrees on the sphere of
  // 6378388 m with the latitude factor.
  POSITION p45{45.0, 0.0};
  POINT mm{};
  nv_DegrToMeter(&p45, &mm);
  // tan(45) is 1, so the latitude factor goes into the arctangent by itself.
  const double k = std::atan(0.9932811555305968);
  EXPECT_NEAR(mm.y, 6378388.0 * std::log(std::tan((k + 1.570796327) * 0.5)), 1.0);
}

// Latitude is looked at before longitude. A coordinate that fails is set to 0, and one not yet
// reached keeps its old value, which is why the targets start at 7 and 5.0.
TEST(Mercator, OutOfRangeCoordinates) {
  POINT mm{7, 7};
  POSITION north{80.5, 10.0};
  EXPECT_EQ(nv_DegrToMeter(&north, &mm), NV_ERR_LATITUDE);
  EXPECT_EQ(mm.y, 0);
  EXPECT_EQ(mm.x, 7);  // untouched
  POSITION east{10.0, 181.0};
  EXPECT_EQ(nv_DegrToMeter(&east, &mm), NV_ERR_LONGITUDE);
  EXPECT_EQ(mm.x, 0);
  EXPECT_GT(mm.y, 0);  // stored before the longitude was looked at

  POSITION pos{5.0, 5.0};
  POINT far{0, 15433199};
  EXPECT_EQ(nv_MeterToDegr(&far, &pos), NV_ERR_LATITUDE);
  EXPECT_EQ(pos.lat, 0.0);
  EXPECT_EQ(pos.lon, 5.0);
  // 180 * 111323.8716 is about 20038297, so this easting lies some 4 m past the date line.
  POINT wide{20038301, 100};
  EXPECT_EQ(nv_MeterToDegr(&wide, &pos), NV_ERR_LONGITUDE);
  EXPECT_EQ(pos.lon, 0.0);
}

TEST(NavViews, ChartViews) {
  for (LAYER_ID v : {CHART_VIEW_PRIORITY, CHART_PLUS_2D_VIEW_PRIORITY, CHART_PLUS_PLUMBSCAN_VIEW_PRIORITY,
                     CHART_PLUS_SIDESCAN_VIEW_PRIORITY, CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY,
                     CHART_PLUS_CHART_VIEW_PRIORITY, CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY,
                     RADAR_PLUS_CHART_VIEW_PRIORITY})
    EXPECT_TRUE(T_NAV_bIsMyChartView(v)) << v;
  // A combined view whose name begins with CHART_PLUS need not count: CHART_PLUS_FK_VIEW_PRIORITY
  // is refused here.
  for (LAYER_ID v : {SONAR_VIEW_PRIORITY, BIRDS_EYE_VIEW_PRIORITY, CHART_PLUS_FK_VIEW_PRIORITY,
                     PLUMBSCAN_VIEW_PRIORITY})
    EXPECT_FALSE(T_NAV_bIsMyChartView(v)) << v;
}
