// Helpers of the readout tests: a fresh database with the unit tables, items
// of a given kind, readout definitions in the box slots, and a screen-sized
// bitmap to draw boxes into.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "graphics/g_color.h"
#include "graphics/graphics_test.h"
#include "pelvar_task_test.h"
#include "system/h_database.h"
#include "system/u_convert.h"
#include "ui/t_info.h"

namespace info_test {

// An item of kind `kind` holding the float value (a time-out of `timeout`
// seconds makes it go stale).
inline void PutFloat(const char (&id)[5], DATA_TYPE kind, float value, U32 timeout = DB_TIMEOUT_NEVER) {
  H_DATABASE_bUpdateEverythingFloat(FCID(id), value, P_NORMAL, kind, nullptr, timeout);
}
inline void PutU32(const char (&id)[5], DATA_TYPE kind, U32 value, U32 timeout = DB_TIMEOUT_NEVER) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), value, P_NORMAL, kind, nullptr, timeout);
}
inline void PutS32(const char (&id)[5], DATA_TYPE kind, S32 value) {
  H_DATABASE_bUpdateEverythingS32(FCID(id), value, P_NORMAL, kind, nullptr, DB_TIMEOUT_NEVER);
}
// A setting written with the user's rank.
inline void Set(const char (&id)[5], U32 value) { H_DATABASE_bUpdateValueU32(FCID(id), value, P_NORMAL); }

// The readout definition `readout` naming the data item `data`, and the box
// slot `slot` showing it.
inline void Readout(const char (&readout)[5], const char (&data)[5], LANG_TEXT name = nullptr) {
  H_DATABASE_bUpdateEverythingU32(FCID(readout), FCID(data), P_NORMAL, D_FCID, name, DB_TIMEOUT_NEVER);
}
inline void Slot(const char (&slot)[5], U32 readout) {
  H_DATABASE_bUpdateEverythingU32(FCID(slot), readout, P_NORMAL, D_FCID, nullptr, DB_TIMEOUT_NEVER);
}

// The white palette (entries 128 to 131: white, light grey, dark grey, black).
constexpr COLOR BOX_WHITE = 0xFFFF;
constexpr COLOR BOX_BLACK = 0x0000;

class InfoTest : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    U_CONVERT_vInitialiseConversionUtility();
    T_INFO_vLoadPalette(PALETTE1);
  }
};

// Pixels of colour c inside the rectangle x0..x1, y0..y1 (logical, bounds included).
inline int CountIn(const gtest_graphics::TestBitmap& b, COLOR c, S32 x0, S32 y0, S32 x1, S32 y1) {
  int n = 0;
  for (S32 y = y0; y <= y1; y++)
    for (S32 x = x0; x <= x1; x++) n += b.at(x, y) == c;
  return n;
}

}  // namespace info_test
