// Port-services databases written by chartgen for a case, opened from the
// test board's card and bound to a table in one of the three chart
// formats: format 3 the file itself, format 2 behind a vector chart's
// signature, format 1 behind the older header.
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
#include "pelvar_test.h"
#include "platform/dd_board.h"

namespace bp_test {

constexpr uint32_t FORMAT2_BASE = 40, FORMAT1_BASE = 64;

inline std::vector<uint8_t> InFormat(int format, const std::vector<uint8_t>& db, uint32_t format1Base = FORMAT1_BASE) {
  std::vector<uint8_t> f;
  auto put16 = [&](size_t at, uint32_t v) {
    f[at] = (uint8_t)v;
    f[at + 1] = (uint8_t)(v >> 8);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  if (format == 3) return db;
  if (format == 2) {
    f.assign(FORMAT2_BASE, 0);
    put32(4, 0x081273ABu);
  } else {
    // The header is 58 bytes whatever base it names.
    f.assign(format1Base < 58 ? 58 : format1Base, 0);
    put16(0, 58);
    put16(4, 0x9753);
    put16(6, 0x8642);
    put32(54, format1Base);
  }
  f.insert(f.end(), db.begin(), db.end());
  return f;
}

inline std::string WriteBoardFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  pelvar_test_base();
  const std::string board = "/mnt/mmc0/MAROVIA/CHARTS/" + name;
  const std::string host = DD_BOARD_sPath(board.c_str());
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  std::ofstream(host, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
  return board;
}

// A database in a file of the card, opened and bound (the chart task's
// calling order); the directory's result kept.
struct BpFile {
  U32 id = CHART_CACHE_NO_CHART;
  int format = 3;
  std::string board;
  std::unique_ptr<BPTABLE> table = std::make_unique<BPTABLE>();
  ERRORCODE directory = 0;

  void Open(const std::string& name, const std::vector<uint8_t>& db, int nFormat = 3, uint32_t format1Base = FORMAT1_BASE) {
    format = nFormat;
    board = WriteBoardFile(name, InFormat(nFormat, db, format1Base));
    if (!U_CHART_CACHE_bInitialised()) U_CHART_CACHE_vInit();
    id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, board.c_str(),
                                        nFormat == 3 ? CHART_FILETYPE_BP2 : CHART_FILETYPE_NV2);
    ASSERT_NE(id, CHART_CACHE_NO_CHART);
    bp_ResetBPTable(table.get());
    bp_SetBluePagesStatus(table.get(), (UCHAR)nFormat, nFormat == 2 ? FORMAT2_BASE : 0);
    directory = bp_ReadBPTableAddr(table.get(), (SINT)id);
  }
  void Open(const std::string& name, const std::vector<chartgen::Site>& sites,
            const chartgen::PortServicesOptions& options = {}, int nFormat = 3) {
    Open(name, chartgen::PortServicesFile(sites, options), nFormat);
  }
  // Opened with the site filters letting every site through (the generic
  // qualifier, all sites); the table.
  BPTABLE* OpenUnfiltered(const std::string& name, const std::vector<chartgen::Site>& sites) {
    Open(name, sites);
    bp_SetSiteFilters(table.get(), GENERIC_SITE, ALL_SITES, nullptr);
    return table.get();
  }
  BPTABLE* get() { return table.get(); }
};

// Sites near the equator, where a Mercator metre is a metre: (name,
// qualifier code, metres east, metres north) of (X0, Y0).
constexpr S32 X0 = 1000000, Y0 = 100000;
inline chartgen::Site At(const char* name, uint32_t q, S32 dx, S32 dy) { return {name, q, X0 + dx, Y0 + dy}; }

}  // namespace bp_test
