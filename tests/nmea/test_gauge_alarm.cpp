// The instrument alarms: rows raised and cleared against the Alarms tab's
// thresholds, the "off" values, switches written back, and the tick's
// handling of values that are not there.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/l_cmdid.h"
#include "nmea/gauge_alarm.h"
#include "nmea/gauge_view.h"
#include "nmea/nmea2k_source.h"
#include "nmea/t_ethbcast.h"
#include "pelvar_task_test.h"
#include "system/h_database.h"
#include "system/u_convert.h"
#include "ui/t_alarm.h"

namespace {

// "S9" for a raised kind 9, "C9" for a cleared one, in the order sent.
std::string Sent(void) {
  // Empties the alarm mailbox into one text with the kinds separated by spaces, checking the tones
  // and the message text of each set message on the way. A message of any other kind shows up as
  // "?", so it makes the comparison fail and does not go unnoticed.
  return pelvar_test_drain(M_ALARM, [](GENERIC_MESSAGE* m) {
    if (m->Cmd == CMD_ID_SET_ALARM) {
      const auto* a = reinterpret_cast<ALARM_SET_MESSAGE*>(m);
      EXPECT_EQ(a->InitialToneID, TONE_GENERAL_ALERT);
      EXPECT_EQ(a->ReminderToneID, TONE_USE_CUSTOM);
      EXPECT_NE(a->pMessageString, nullptr);
      return "S" + std::to_string(a->Priority);
    }
    if (m->Cmd == CMD_ID_CLEAR_ALARM) return "C" + std::to_string(reinterpret_cast<ALARM_CLEAR_MESSAGE*>(m)->Priority);
    return std::string("?");
  });
}

// Copies the bits unchanged instead of converting the number, since values travel as raw 32-bit
// words: 20.0 becomes 0x41A00000, not 20.
U32 Bits(float f) {
  U32 u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

class GaugeAlarm : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    U_CONVERT_vInitialiseConversionUtility();
    H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    // The Alarms tab's defaults: every row off.
    for (const char* s : {"SDA1", "SDA2", "SWTP"}) SetFloat(s, 0.0f, s[1] == 'D' ? D_DEPTH : D_TEMPERATURE);
    // Air is the one row whose "off" value is not 0: a threshold of 0 degrees works for it, as the
    // last test shows.
    SetFloat("SATP", -41.0f, D_TEMPERATURE);
    SetFloat("SAI1", 0.0f, D_PERCENT);
    for (const char* s : {"SAI2", "SAI4", "SAI5", "SAI6", "SAI7", "SAI8", "SAI9", "SAIA", "SAIC"}) SetU32(s, 0);
    SetU32("SUDP", U_METRES);
    SetU32("SUTE", U_CELSIUS);
  }
  // The instance is released before the mailbox is emptied, so the next test or case starts with
  // all rows down and no old messages.
  void TearDown() override {
    CAlarm::vReleaseAlarmInstance();
    Sent();
    PelvarDatabaseTest::TearDown();
  }
  static FOURCHARID Id(const char* s) {
    return (U32)(U8)s[0] | ((U32)(U8)s[1] << 8) | ((U32)(U8)s[2] << 16) | ((U32)(U8)s[3] << 24);
  }
  // The data type is stored along with the number. The fuel threshold SAI1 is a float percentage,
  // unlike the other SAI items, which are plain U32 switches.
  static void SetFloat(const char* s, float f, DATA_TYPE t) {
    H_DATABASE_bUpdateEverythingFloat(Id(s), f, P_NORMAL, t, nullptr, DB_TIMEOUT_NEVER);
  }
  static void SetU32(const char* s, U32 u) {
    H_DATABASE_bUpdateEverythingU32(Id(s), u, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
  }
};

}  // namespace

TEST_F(GaugeAlarm, RowsRaiseAndClearByTheirThresholds) {
  struct Setting {
    const char* id;
    float f;     // threshold items with a unit
    U32 u;       // switches and unit items (used when type is D_UNSIGNED32)
    DATA_TYPE type;
  };
  // For depths and temperatures raw holds the bits of a float. For fuel and the engine states it
  // is a plain integer, so a raw 10 is compared with a threshold of 20.0.
  struct Step {
    DATA_ID id;
    U32 raw;
    const char* sent;
  };
  struct Case {
    const char* what;
    std::vector<Setting> settings;
    std::vector<Step> steps;
  };
  // Things to note in the table: thresholds stay in metres or Celsius whatever unit is displayed,
  // so 30.5 m exceeds 30 m in feet as well. The high row is checked before the low one, hence "C47
  // S48" going down and "S47 C48" coming back. "Off" for air has to be recognised after a change
  // of unit too, since -41 F is (-41 - 32) * 5 / 9 = -40.5555 C.
  const Case cases[] = {
      {"shallow off, deep 30 m: 35 m raises the deep alarm",
       {{"SDA2", 30.0f, 0, D_DEPTH}},
       {{DI_DEPTH, Bits(35.0f), "S9"}, {DI_DEPTH, Bits(36.0f), ""}, {DI_DEPTH, Bits(29.0f), "C9"}}},
      {"a depth equal to the threshold changes nothing",
       {{"SDA1", 10.0f, 0, D_DEPTH}},
       {{DI_DEPTH, Bits(10.0f), ""}, {DI_DEPTH, Bits(9.0f), "S8"}, {DI_DEPTH, Bits(10.0f), ""},
        {DI_DEPTH, Bits(11.0f), "C8"}}},
      {"deep 30 m shown in feet: the same depths",
       {{"SDA2", 30.0f, 0, D_DEPTH}, {"SUDP", 0, U_FEET, D_UNSIGNED32}},
       {{DI_DEPTH, Bits(30.5f), "S9"}}},
      {"water 20 C: 25 raises high once, 15 clears it and raises low",
       {{"SWTP", 20.0f, 0, D_TEMPERATURE}},
       {{DI_SEA_TEMPERATURE, Bits(25.0f), "S47"},
        {DI_SEA_TEMPERATURE, Bits(25.0f), ""},
        {DI_SEA_TEMPERATURE, Bits(15.0f), "C47 S48"},
        {DI_SEA_TEMPERATURE, Bits(25.0f), "S47 C48"}}},
      {"air left at -41.0 never alarms",
       {},
       {{DI_AIR_TEMPERATURE_OUTSIDE, Bits(-60.0f), ""}, {DI_AIR_TEMPERATURE_OUTSIDE, Bits(60.0f), ""}}},
      {"air at -41.0 in Fahrenheit is still off",
       {{"SUTE", 0, U_FAHRENHEIT, D_UNSIGNED32}},
       {{DI_AIR_TEMPERATURE_OUTSIDE, Bits(-60.0f), ""}, {DI_AIR_TEMPERATURE_OUTSIDE, Bits(60.0f), ""}}},
      {"air stored as -41 F in Celsius (-40.5555) is off",
       {{"SATP", -40.55555f, 0, D_TEMPERATURE}},
       {{DI_AIR_TEMPERATURE_OUTSIDE, Bits(-60.0f), ""}, {DI_AIR_TEMPERATURE_OUTSIDE, Bits(60.0f), ""}}},
      {"air set to 10 C works both ways",
       {{"SATP", 10.0f, 0, D_TEMPERATURE}},
       {{DI_AIR_TEMPERATURE_OUTSIDE, Bits(12.0f), "S49"}, {DI_AIR_TEMPERATURE_OUTSIDE, Bits(8.0f), "C49 S50"}}},
      {"a check-engine switch holding 2 compares with 2 once, then is off",
       {{"SAI2", 0, 2, D_UNSIGNED32}},
       {{DI_CHECK_ENGINE, 2, "S55"}, {DI_CHECK_ENGINE, 2, "C55"}, {DI_CHECK_ENGINE, 2, ""}}},
      {"check engine on: 1 raises, 0 clears",
       {{"SAI2", 0, 1, D_UNSIGNED32}},
       {{DI_CHECK_ENGINE, 0, ""}, {DI_CHECK_ENGINE, 1, "S55"}, {DI_CHECK_ENGINE, 1, ""}, {DI_CHECK_ENGINE, 0, "C55"}}},
      {"a switched-off engine row neither raises nor clears",
       {{"SAI4", 0, 0, D_UNSIGNED32}},
       {{DI_ENGINE_OVER_TEMPERATORE, 1, ""}, {DI_ENGINE_OVER_TEMPERATORE, 0, ""}}},
      {"the water-in-fuel state has no alarm",
       {{"SAI2", 0, 1, D_UNSIGNED32}, {"SAI4", 0, 1, D_UNSIGNED32}, {"SAIC", 0, 1, D_UNSIGNED32}},
       {{DI_ENGINE_WATER_IN_FUEL, 1, ""}, {DI_ENGINE_WATER_IN_FUEL, 0, ""}}},
      {"total fuel 20 percent (a float slider): 10 raises, 30 clears",
       {{"SAI1", 20.0f, 0, D_PERCENT}},
       {{DI_TOTAL_FUEL_LEVEL, 10, "S54"}, {DI_TOTAL_FUEL_LEVEL, 30, "C54"}, {DI_TOTAL_FUEL_LEVEL, 20, ""}}},
      {"each engine warning raises its own kind",
       {{"SAI5", 0, 1, D_UNSIGNED32}, {"SAIA", 0, 1, D_UNSIGNED32}, {"SAIC", 0, 1, D_UNSIGNED32}},
       {{DI_ENGINE_LOW_OIL_PRESSURE, 1, "S57"}, {DI_ENGINE_WATER_FLOW, 1, "S62"},
        {DI_ENGINE_CHARGE_INDICATOR, 1, "S63"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Runs the fixture's set-up again for each case, on top of the one gtest does itself, to get a
    // new database and an alarm object with no row raised. Both functions must therefore stand
    // being called more than once within a test.
    SetUp();
    for (const Setting& s : c.settings) {
      if (s.type == D_UNSIGNED32) SetU32(s.id, s.u);
      else SetFloat(s.id, s.f, s.type);
    }
    CAlarm* pAlarm = CAlarm::pGetInstance();
    ASSERT_NE(pAlarm, nullptr);
    int n = 0;
    for (const Step& st : c.steps) {
      DB_DATA_TYPE v = DB_VALUE_U32(st.raw);
      pAlarm->vCheckNMEA2KAlarms(st.id, &v);
      // The mailbox is emptied after every step, so each comparison sees just the messages of that
      // step; an empty text means the row did not change.
      EXPECT_EQ(Sent(), st.sent) << "step " << n++;
    }
    TearDown();
  }
}

TEST_F(GaugeAlarm, ASwitchAboveOneIsWrittenBackFalse) {
  SetU32("SAI2", 2);
  DB_DATA_TYPE v = DB_VALUE_U32(0);
  CAlarm::pGetInstance()->vCheckNMEA2KAlarms(DI_CHECK_ENGINE, &v);
  // Starts at 7, so the 0 expected below has to come from the database and cannot be the
  // variable's first value.
  U32 u = 7;
  BOOLEAN bValid = FALSE;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("SAI2"), &u, &bValid, nullptr));
  EXPECT_TRUE(bValid);
  EXPECT_EQ(u, 0u);
}

TEST_F(GaugeAlarm, TheTickSkipsValuesThatAreNotThere) {
  NMEA2kSource_vSetClock(+[]() -> U32 { return 1000; });
  T_ETHBCAST_vRestoreDefault();
  NMEA2kSource_bInit();
  // The two thresholds overlap on purpose: 35 m is shallower than 50 and deeper than 30, so a
  // single depth raises both alarms.
  SetFloat("SDA1", 50.0f, D_DEPTH);
  SetFloat("SDA2", 30.0f, D_DEPTH);
  // Deep raised by a value, then ticks with no depth stored: both rows stay.
  CAlarm* pAlarm = CAlarm::pGetInstance();
  DB_DATA_TYPE v = DB_VALUE_U32(Bits(35.0f));
  pAlarm->vCheckNMEA2KAlarms(DI_DEPTH, &v);
  EXPECT_EQ(Sent(), "S8 S9");
  // Were a missing depth taken as 0, it would lie below 30 and clear the deep alarm. The tick has
  // to leave both rows as they are.
  for (int i = 0; i < 3; ++i) pAlarm->OnTick();
  EXPECT_EQ(Sent(), "");
  EXPECT_TRUE(pAlarm->pFind(SHALLOW_WATER_DEPTH2_ALARM)->GetStatus());
  EXPECT_TRUE(pAlarm->pFind(DEEP_WATER_DEPTH2_ALARM)->GetStatus());
  // A depth that arrives is read by the tick: 60 m clears the shallow alarm.
  T_ETHBCAST_bHandleValue(DI_DEPTH, D_FLOAT, Bits(60.0f), "GW\nBRW,DEP2000,Instance 0\n1");
  pAlarm->OnTick();
  // 60 m is beyond 50, which ends the shallow alarm. It is still deeper than 30, so the deep alarm
  // stays up and sends nothing new.
  EXPECT_EQ(Sent(), "C8");
  // This fixture does not handle the clock, so the test has to take its own one out again.
  NMEA2kSource_vSetClock(nullptr);
}

TEST_F(GaugeAlarm, TheViewManagersTickDrivesTheAlarmsAndItsEndReleasesThem) {
  SetFloat("SDA2", 30.0f, D_DEPTH);
  CAlarm* pAlarm = CAlarm::pGetInstance();
  DB_DATA_TYPE v = DB_VALUE_U32(Bits(35.0f));
  pAlarm->vCheckNMEA2KAlarms(DI_DEPTH, &v);
  EXPECT_EQ(Sent(), "S9");
  // Deleting the view manager also releases the alarm object, so pAlarm must not be used after
  // this line; the instance is fetched again instead. If it had survived, row 9 would still be up
  // and the second check would send nothing.
  delete CViewMgr::GetInstance();
  // A new instance starts with every row down: the same depth raises again.
  CAlarm::pGetInstance()->vCheckNMEA2KAlarms(DI_DEPTH, &v);
  EXPECT_EQ(Sent(), "S9");
}

// The start-up writes the Alarms tab's defaults in steps: an air threshold
// of 0 for a moment raised the high alarm, and the "off" value written next
// must end it.
TEST_F(GaugeAlarm, AThresholdSwitchedOffEndsTheAlarmItRaised) {
  CAlarm* pAlarm = CAlarm::pGetInstance();
  DB_DATA_TYPE air = DB_VALUE_U32(Bits(20.0f));
  SetFloat("SATP", 0.0f, D_TEMPERATURE);
  pAlarm->vCheckNMEA2KAlarms(DI_AIR_TEMPERATURE_OUTSIDE, &air);
  EXPECT_EQ(Sent(), "S" + std::to_string(AIR_TEMPERATURE_HIGH_ALARM));
  SetFloat("SATP", -41.0f, D_TEMPERATURE);
  // The threshold is read afresh on every check, so the change takes effect at once. Being
  // switched off must not just skip the row: the alarm raised at 20 degrees against 0 would
  // otherwise stay up with nothing left to end it.
  pAlarm->vCheckNMEA2KAlarms(DI_AIR_TEMPERATURE_OUTSIDE, &air);
  EXPECT_EQ(Sent(), "C" + std::to_string(AIR_TEMPERATURE_HIGH_ALARM));
  EXPECT_FALSE(pAlarm->pFind(AIR_TEMPERATURE_HIGH_ALARM)->GetStatus());
  // Once cleared, the switched-off row stays quiet; the clear message is not sent again at each
  // check.
  pAlarm->vCheckNMEA2KAlarms(DI_AIR_TEMPERATURE_OUTSIDE, &air);
  EXPECT_EQ(Sent(), "");
}
