// Helpers of the hardware-service tests: a fresh base directory with the
// board stand-ins, files under the board root and the log captured.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pelvar_test.h"
#include "platform/dd_board.h"
#include "platform/dd_standin.h"
#include "system/h_database.h"

inline std::string HwBoard(const char* path) { return DD_BOARD_sPath(path); }

inline void HwWrite(const char* boardPath, const std::string& text) {
  std::ofstream out(HwBoard(boardPath), std::ios::binary | std::ios::trunc);
  out << text;
}

inline std::string HwRead(const char* boardPath) { return pelvar_test_read(HwBoard(boardPath)); }

// Log lines go to standard output; a dying child shows them on standard error.
inline void HwLogToStderr() { dup2(2, 1); }

// A fresh base directory with every stand-in and an empty database.
class HwTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_base = pelvar_test_base();
    DD_STANDIN_vPrepare();
    H_DATABASE_vInit();
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(m_base, ec);
  }
  std::string m_base;
};
