// The depth to ping and to listen to, and the receive bandwidths, of the
// unit's own pings, from the items the bottom finder, the display and the
// menus leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/datadict.h"
#include "sonar/s_transducer.h"
#include "sonar/t_n_ping.h"
#include "sonar/u_ping.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace {

const float kJitter[16] = {1.294f, 1.345f, 1.385f, 1.228f, 1.263f, 1.338f, 1.322f, 1.279f,
                           1.326f, 1.307f, 1.221f, 1.245f, 1.398f, 1.251f, 1.273f, 1.306f};

// The jitter entry f a listen depth was made with, or -1.
int JitterIndex(float listen, float d, float add) {
  for (int i = 0; i < 16; i++)
    if (std::fabs(listen - d * (kJitter[i] + add)) < 0.001f) return i;
  return -1;
}

class LocalPing : public ::testing::Test {
 protected:
  void SetUp() override {
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    U_PING_vSetDeepWaterMode(FALSE);
    U_PING_vSetBeamSelected(1);
    m_limit = S_TRANSDUCER_fMaximumDepthRangeMetres();
  }
  // A depth from the bottom finder, or none (the item gone).
  static void Depth(float metres, bool bFound = true) {
    if (bFound)
      H_DATABASE_bUpdateValueFloat(FCID("IDEP"), metres, P_NORMAL);
    else
      H_DATABASE_vDeleteEntry(FCID("IDEP"));
  }
  float m_limit = 0;
};

}  // namespace

TEST_F(LocalPing, KnownDepthsListenThroughTheJitterTable) {
  ASSERT_GT(m_limit, 160.0f);
  H_DATABASE_bUpdateValueFloat(FCID("CSLD"), 20.0f, P_NORMAL);
  struct {
    float depth;
    BEAM beam;
    S32 view;
    float d;    // the depth worked with
    float add;  // listen = d x (f + add)
  } cases[] = {
      {25.0f, 1, 0, 25.0f, 1.0f},      // beam 1, 2D view
      {12.0f, 1, 0, 20.0f, 1.0f},      // "CSLD" is the least
      {25.0f, 0, 0, 25.0f, 1.55f},     // the low-frequency beam
      {25.0f, 1, 51, 25.0f, 1.55f},    // the dual-beam view
      {100.0f, 1, 0, 100.0f, 0.0f},    // 80 m and deeper
  };
  int last = -1;
  for (auto& c : cases) {
    Depth(c.depth);
    U_PING_vSetBeamSelected(c.beam);
    float listen = 0;
    const float ping = T_N_PING_fLocalFindDepthToPing(&listen, c.view);
    EXPECT_FLOAT_EQ(ping, std::min(c.d * 1.25f, m_limit)) << c.depth;
    const int i = JitterIndex(listen, c.d, c.add);
    EXPECT_GE(i, 0) << c.depth << " listen " << listen;
    if (last >= 0) {
      EXPECT_EQ(i, (last + 1) % 16) << "the table in turn";
    }
    last = i;
  }
  EXPECT_FLOAT_EQ(U_PING_fGetCurrentDepth(), 100.0f);
}

TEST_F(LocalPing, UnfoundBottomLooksFiveMetresDeeperEachCall) {
  H_DATABASE_bUpdateValueFloat(FCID("CSLD"), 20.0f, P_NORMAL);
  float listen = 0;
  Depth(25.0f);
  T_N_PING_fLocalFindDepthToPing(&listen, 0);  // the search starts again
  for (int k = 0; k < 4; k++) {
    Depth(0.03f);  // counts as not found
    const float ping = T_N_PING_fLocalFindDepthToPing(&listen, 0);
    const float d = 60.0f + 5.0f * k;
    EXPECT_FLOAT_EQ(ping, std::min(d * 1.25f, m_limit)) << k;
    EXPECT_GE(JitterIndex(listen, d, d >= 80.0f ? 0.0f : 1.0f), 0) << k;
  }
  // An invalid depth searches too; "CSLD" deeper than 60 m starts there.
  H_DATABASE_bUpdateValueFloat(FCID("CSLD"), 90.0f, P_NORMAL);
  Depth(25.0f);
  T_N_PING_fLocalFindDepthToPing(&listen, 0);
  Depth(40.0f, false);
  EXPECT_FLOAT_EQ(T_N_PING_fLocalFindDepthToPing(&listen, 0), std::min(90.0f * 1.25f, m_limit));
  EXPECT_FLOAT_EQ(T_N_PING_fLocalFindDepthToPing(&listen, 0), std::min(95.0f * 1.25f, m_limit));
  EXPECT_FLOAT_EQ(U_PING_fGetCurrentDepth(), 0.0f);
}

TEST_F(LocalPing, DeepWaterListensToTheTransducersRange) {
  U_PING_vSetDeepWaterMode(TRUE);
  U_PING_vSetDepthKnownCnt(0);
  float listen = 0;
  Depth(25.0f);
  for (int k = 0; k < 4; k++) {  // depth-known counts 1 to 4
    EXPECT_FLOAT_EQ(T_N_PING_fLocalFindDepthToPing(&listen, 0), std::max(m_limit, 2.1336f)) << k;
    EXPECT_FLOAT_EQ(listen, std::max(m_limit, 2.1336f));
  }
  // The fifth known depth ends deep-water mode.
  EXPECT_FLOAT_EQ(T_N_PING_fLocalFindDepthToPing(&listen, 0), 31.25f);
  EXPECT_FALSE(U_PING_bGetDeepWaterMode());
}

TEST_F(LocalPing, AutomaticDepthRange) {
  struct {
    double value;  // in the unit
    U32 unit;
    BOOLEAN automatic;
  } cases[] = {
      {1.5, U_FEET, TRUE}, {2.5, U_FEET, FALSE}, {0.5, U_METRES, TRUE}, {1.5, U_METRES, FALSE},
      {0.9, U_FATHOMS, TRUE}, {1.1, U_FATHOMS, FALSE},
  };
  for (auto& c : cases) {
    const float metres = static_cast<float>(c.unit == U_FEET ? c.value * 0.3048 : c.unit == U_FATHOMS ? c.value * 1.8288 : c.value);
    EXPECT_EQ(T_N_PING_bAutoDepthRange(metres, c.unit), c.automatic) << c.value << " unit " << c.unit;
  }
}

TEST_F(LocalPing, Bandwidths) {
  struct {
    BEAM beam;
    FOURCHARID item;  // set before, or 0
    U32 value;
    U8 bandwidth;
  } cases[] = {
      {4, 0, 0, 3},
      {0, FCID("SSW1"), 0x102, 2},  // an override's low byte
      {0, FCID("CSFL"), 83, 1},     // low frequency above 60 kHz
      {0, FCID("CSFL"), 50, 3},     // 50 kHz, automatic range
      {1, 0, 0, 1},
      {1, FCID("SSW2"), 3, 3},
      {2, 0, 0, 3},
      {3, FCID("SSW3"), 1, 1},
  };
  for (auto& c : cases) {
    H_DATABASE_vInit();
    if (c.item) H_DATABASE_bUpdateValueU32(c.item, c.value, P_NORMAL);
    EXPECT_EQ(T_N_PING_u8FetchBandwidth(c.beam), c.bandwidth) << static_cast<int>(c.beam) << " " << c.value;
  }
}

// The lower range of the display, set by hand, does not bound the ping: over
// a 6 m bottom a 1 m lower range still pings and listens past the bottom;
// only the maximum depth to ping ("SSMD") bounds it, automatic below 2 feet.
TEST_F(LocalPing, OnlyTheMaximumDepthToPingBoundsThePing) {
  auto bits = [](float f) {
    U32 u;
    memcpy(&u, &f, sizeof u);
    return u;
  };
  struct Case {
    float lower, maximum;  // "YSLD", "SSMD" in metres
    float bound;           // 0: the transducer's range
  } cases[] = {
      {1.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {1.0f, 9.0f, 9.0f}, {0.0f, 9.0f, 9.0f},
  };
  H_DATABASE_bUpdateValueFloat(FCID("CSLD"), 1.0f, P_NORMAL);
  for (const Case& c : cases) {
    T_N_PING_vReactToNewData(FCID("SSMD"), bits(c.maximum));
    T_N_PING_vReactToNewData(FCID("YSLD"), bits(c.lower));
    Depth(6.0f);
    float listen = 0;
    const float ping = T_N_PING_fLocalFindDepthToPing(&listen, 0);
    const float bound = c.bound > 0.0f ? c.bound : m_limit;
    EXPECT_FLOAT_EQ(ping, std::min(10.0f * 1.25f, bound)) << "lower " << c.lower << " maximum " << c.maximum;
    EXPECT_GE(listen, std::min(10.0f * 2.0f, bound)) << "lower " << c.lower << " maximum " << c.maximum;
  }
  T_N_PING_vReactToNewData(FCID("SSMD"), 0);
  T_N_PING_vReactToNewData(FCID("YSLD"), 0);
}
