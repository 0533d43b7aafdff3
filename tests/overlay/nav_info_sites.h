// Port-services tables written for a case (chartgen's site files on the
// test card) and stand-in tide and current sources, shared by the
// cursor information window's site, graph and pilot-book tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "chart/u_chart_cache.h"
#include "chartgen/chartgen_card.h"
#include "chartkit/bp_services.h"
#include "chartkit/bp_table.h"
#include "chartkit/tc_tides.h"
#include "platform/dd_board.h"

namespace sites_test {

// A port-services file of these sites on slot 0's card, opened: its table.
struct SiteTable {
  U32 id = CHART_CACHE_NO_CHART;
  std::unique_ptr<BPTABLE> table = std::make_unique<BPTABLE>();

  void Open(const std::string& stem, const std::vector<chartgen::Site>& sites,
            const chartgen::PortServicesOptions& options = {}) {
    const std::string board = "/mnt/mmc0/MAROVIA/CHARTS/" + stem + ".BP2";
    const std::string host = DD_BOARD_sPath(board.c_str());
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    const std::vector<uint8_t> bytes = chartgen::PortServicesFile(sites, options);
    std::ofstream(host, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    if (!U_CHART_CACHE_bInitialised()) U_CHART_CACHE_vInit();
    id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, board.c_str(), CHART_FILETYPE_BP2);
    ASSERT_NE(id, CHART_CACHE_NO_CHART);
    bp_ResetBPTable(table.get());
    bp_SetBluePagesStatus(table.get(), 3, 0);
    ASSERT_EQ(bp_ReadBPTableAddr(table.get(), (SINT)id), ERR_SUCCESS);
    ASSERT_EQ(bp_SetLanguage(table.get(), chartgen::BP_LANGUAGE_ENGLISH), ERR_SUCCESS);
  }
  BPTABLE* get() { return table.get(); }
};

// Sites around a point: (name, qualifier code, metres east, metres north).
inline std::vector<chartgen::Site> SitesAround(S32 x, S32 y,
                                               const std::vector<std::tuple<const char*, uint32_t, S32, S32>>& v) {
  std::vector<chartgen::Site> s;
  for (const auto& [name, q, dx, dy] : v) s.push_back({name, q, x + dx, y + dy});
  return s;
}

}  // namespace sites_test
