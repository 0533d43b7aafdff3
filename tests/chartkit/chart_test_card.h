// The generated test chart card on the test board's slot 0, opened into the
// chart file table.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "chart/u_chart_cache.h"
#include "chartgen/chartgen_card.h"
#include "chartkit/ch2_map.h"
#include "chartkit/ch2_record.h"
#include "pelvar_test.h"
#include "platform/dd_board.h"

// Write makes the card's files and Open turns them into chart file ids, which LoadMaps needs, so
// the order is Write, Open, LoadMaps. A test may replace a chart file between Write and Open, as
// PlChart does with its own layers.
struct ChartTestCard {
  U32 nv2 = CHART_CACHE_NO_CHART, bp2 = CHART_CACHE_NO_CHART, ap = CHART_CACHE_NO_CHART;
  U32 psg = CHART_CACHE_NO_CHART, pp = CHART_CACHE_NO_CHART;
  std::string charts;  // host path of the card's chart folder

  // A failed ASSERT returns from this method alone, with charts still empty; the calling test runs
  // on unless it checks for fatal failures.
  void Write() {
    pelvar_test_base();
    U_CHART_CACHE_vInit();
    std::string error;
    ASSERT_TRUE(chartgen::WriteCard(DD_BOARD_sPath("/mnt/mmc0"), &error)) << error;
    charts = DD_BOARD_sPath("/mnt/mmc0/MAROVIA/CHARTS/");
  }
  void Open() {
    const std::string base = std::string("/mnt/mmc0/MAROVIA/CHARTS/") + chartgen::CHART_STEM;
    nv2 = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, (base + ".NV2").c_str(), CHART_FILETYPE_NV2);
    bp2 = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, (base + ".BP2").c_str(), CHART_FILETYPE_BP2);
    psg = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, (base + ".PSG").c_str(), CHART_FILETYPE_PSG);
    pp = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, (base + ".PP").c_str(), CHART_FILETYPE_PP);
    ap = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, (base + ".AP").c_str(), CHART_FILETYPE_AP);
    // The ids psg and pp are not asserted, so a test using them must compare them with
    // CHART_CACHE_NO_CHART itself.
    ASSERT_NE(nv2, CHART_CACHE_NO_CHART);
    ASSERT_NE(bp2, CHART_CACHE_NO_CHART);
    ASSERT_NE(ap, CHART_CACHE_NO_CHART);
  }
  // The headers of the vector chart's maps.
  void LoadMaps(MAPHEADER2 (&headers)[4], SINT* pCount) {
    // The 4 is the room in headers, which the array reference parameter enforces at compile time.
    MAPDIRECTORY2 dir = {0, 4, headers};
    const CHARTCONFIG2 cfg = {(SINT)nv2, TRUE, 2};
    ASSERT_EQ(ch2_LoadMapDirectory(&cfg, &dir, pCount), ERR_SUCCESS);
  }
};
