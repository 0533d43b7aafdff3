// Helpers of the readout tests: a fresh database with the unit tables, items
// of a given kind, readout definitions in the box slots, and a screen-sized
// bitmap to draw boxes into.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "graphics/g_color.h"
#include "graphics/graphics_test.h"
#include "pelvar_task_test.h"
#include "system/h_database.h"
#include "system/u_convert.h"
#include "ui/t_info.h"

namespace info_test {

// The id of a four-character code given at run time.
inline FOURCHARID Fcid(const char* id) {
  FOURCHARID f = 0;
  std::memcpy(&f, id, 4);
  return f;
}

// An item of kind `kind` holding the float value (a time-out of `timeout`
// seconds makes it go stale).
inline void PutFloat(const char* id, DATA_TYPE kind, float value, U32 timeout = DB_TIMEOUT_NEVER) {
  H_DATABASE_bUpdateEverythingFloat(Fcid(id), value, P_NORMAL, kind, nullptr, timeout);
}
inline void PutU32(const char* id, DATA_TYPE kind, U32 value, U32 timeout = DB_TIMEOUT_NEVER) {
  H_DATABASE_bUpdateEverythingU32(Fcid(id), value, P_NORMAL, kind, nullptr, timeout);
}
inline void PutS32(const char* id, DATA_TYPE kind, S32 value) {
  H_DATABASE_bUpdateEverythingS32(Fcid(id), value, P_NORMAL, kind, nullptr, DB_TIMEOUT_NEVER);
}
// A setting written with the user's rank.
inline void Set(const char* id, U32 value) { H_DATABASE_bUpdateValueU32(Fcid(id), value, P_NORMAL); }

// The readout definition `readout` naming the data item `data`, and the box
// slot `slot` showing it.
inline void Readout(const char* readout, const char* data, LANG_TEXT name = nullptr) {
  H_DATABASE_bUpdateEverythingU32(Fcid(readout), Fcid(data), P_NORMAL, D_FCID, name, DB_TIMEOUT_NEVER);
}
inline void Slot(const char* slot, U32 readout) {
  H_DATABASE_bUpdateEverythingU32(Fcid(slot), readout, P_NORMAL, D_FCID, nullptr, DB_TIMEOUT_NEVER);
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
