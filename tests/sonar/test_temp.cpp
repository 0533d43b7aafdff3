// The water temperature task: the thermistor curve, offsets in either unit,
// the alarm's window and hysteresis, the shared send error count, the checks
// of received message bodies, and the task's handlers run on the test's
// thread with the alarm and menu tasks played by their mailboxes.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "sonar/t_temp.h"

#include "common/menu_priority.h"
#include "kernel/l_cmdid.h"
#include "network/t_slp_client.h"
#include "pelvar_task_test.h"
#include "system/u_convert.h"
#include "ui/t_alarm.h"
#include "ui/u_menu.h"

// ---- Arithmetic ------------------------------------------------------------------------

TEST(Temp, ThermistorCurvePassesItsPointsSmoothlyAndFalls) {
  // A table entry covers 64 counts of the 16-bit reading, so index 500 stands for raw 32000 to
  // 32063. Higher counts are colder: 99.9 °C at index 0 down to -65 °C at 1023.
  const struct {
    int index;
    float celsius;
  } points[] = {{0, 99.9f},   {1, 99.9f},    {2, 99.9f},    {100, 85.37f}, {117, 79.82f},  {200, 61.05f},
                {400, 35.51f}, {500, 26.04f}, {511, 25.04f}, {512, 24.95f}, {600, 17.14f},  {700, 8.1f},
                {800, -2.04f}, {900, -15.34f}, {925, -19.83f}, {1023, -65.0f}};
  for (const auto& p : points) EXPECT_NEAR(T_TEMP_fLookup(p.index * 64u), p.celsius, 1e-4) << p.index;
  // Equal neighbours have to pass, because indexes 0 to 2 all hold 99.9.
  for (U32 i = 1; i < 1024; i++) EXPECT_LE(T_TEMP_fLookup(i * 64), T_TEMP_fLookup((i - 1) * 64)) << i;
  // No kinks: the slope changes by little from one index to the next.
  for (U32 i = 3; i < 1023; i++) {
    // This is the step after index i less the step before it. The loop starts at 3 to stay clear
    // of the flat stretch ending at index 2, and stops at 1022 so that i + 1 is still a table
    // index.
    const float d2 = T_TEMP_fLookup((i + 1) * 64) - 2 * T_TEMP_fLookup(i * 64) + T_TEMP_fLookup((i - 1) * 64);
    EXPECT_LT(std::fabs(d2), 0.03f) << i;
  }
  // The plausible range is indexes 117 to 925.
  EXPECT_FALSE(T_TEMP_bPlausible(T_TEMP_fLookup(116 * 64)));
  // Index 117 holds 79.82 and 925 holds -19.83, both just inside the limits of 80 and -20, so one
  // index further out on either side is already refused.
  EXPECT_TRUE(T_TEMP_bPlausible(T_TEMP_fLookup(117 * 64)));
  EXPECT_TRUE(T_TEMP_bPlausible(T_TEMP_fLookup(925 * 64)));
  EXPECT_FALSE(T_TEMP_bPlausible(T_TEMP_fLookup(926 * 64)));
  // Only the 16 bits of a reading count.
  EXPECT_EQ(T_TEMP_fLookup(0x10000u + 32000u), T_TEMP_fLookup(32000u));
}

TEST(Temp, LocalTemperatureWithItsOffset) {
  // Raw 32063 still falls in index 500 and gives the same 26.04 as 32000: nothing is interpolated.
  // A Fahrenheit offset is a difference, so it is divided by 1.8 without the 32: 9 °F adds 5 °C
  // and gives 31.04.
  const struct {
    U32 raw;
    float offset;
    UNIT_TYPE units;
    float celsius;
  } cases[] = {
      {32000, 0.0f, U_CELSIUS, 26.04f},
      {32063, 0.0f, U_CELSIUS, 26.04f},
      {32000, 1.5f, U_CELSIUS, 27.54f},
      {32000, -10.0f, U_FAHRENHEIT, 26.04f - 5.555556f},
      {32000, 9.0f, U_FAHRENHEIT, 31.04f},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(T_TEMP_fLocalTemperature(c.raw, c.offset, c.units), c.celsius, 1e-4) << c.raw << " " << c.offset;
}

TEST(Temp, PlausibleOnlyStrictlyBetweenMinus20And80) {
  const struct {
    float celsius;
    bool plausible;
  } cases[] = {{-20.0f, false}, {-19.99f, true}, {79.99f, true}, {80.0f, false}, {0.0f, true},
               {std::numeric_limits<float>::quiet_NaN(), false}, {std::numeric_limits<float>::infinity(), false},
               {-std::numeric_limits<float>::infinity(), false}};
  // A NaN compares false with everything, so the check must be written as "inside the limits"; one
  // that looks for "too low or too high" would let it through.
  for (const auto& c : cases) EXPECT_EQ(T_TEMP_bPlausible(c.celsius) != FALSE, c.plausible) << c.celsius;
}

TEST(Temp, OffsetFollowsTheUnit) {
  // The offset is scaled by 1.8 and held within -10 to 10. The clamp loses information: 7 °C
  // becomes 10 °F, and turning that back gives 5.56 °C, not 7.
  const struct {
    float offset;
    UNIT_TYPE from, to;
    float result;
  } cases[] = {
      {7.0f, U_CELSIUS, U_FAHRENHEIT, 10.0f},     // 12.6, clamped
      {5.0f, U_CELSIUS, U_FAHRENHEIT, 9.0f},
      {-7.0f, U_CELSIUS, U_FAHRENHEIT, -10.0f},
      {9.0f, U_FAHRENHEIT, U_CELSIUS, 5.0f},
      {-10.0f, U_FAHRENHEIT, U_CELSIUS, -5.555556f},
      {7.0f, U_CELSIUS, U_CELSIUS, 7.0f},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(T_TEMP_fOffsetForUnits(c.offset, c.from, c.to), c.result, 1e-4) << c.offset;
  EXPECT_FLOAT_EQ(T_TEMP_fHysteresis(U_CELSIUS), 0.5f);
  // The hysteresis is half a degree of the chosen unit but is returned in °C: 0.5 °F is 0.278 °C.
  EXPECT_NEAR(T_TEMP_fHysteresis(U_FAHRENHEIT), 0.5f / 1.8f, 1e-6);
}

// The side the temperature comes from decides the limits. From below it sounds at 19.5 and is
// armed again at 19.0 or lower, or past 21.0. From above it sounds below 20.5 and is armed again
// below 19.0, or at 21.0 and higher. Which limits count as reached when met exactly thus differs
// between the sides, hence the pairs 19.0 and 18.99, 21.0 and 21.01 in the cases.
TEST(Temp, AlarmWindowAndHysteresis) {
  // Set point 20, window and hysteresis 0.5: "!" where the alarm sounds.
  const struct {
    const char* what;
    std::vector<float> temps;
    // One mark per temperature, after a filler dot that is cut off before the comparison. In the
    // first case the fourth temperature, 19.5, has the "!".
    const char* sounds;
  } cases[] = {
      {"rising from 19 it sounds at 19.5", {19.0f, 19.4f, 19.49f, 19.5f, 20.0f}, "....!."},
      {"re-armed only past 21.0, then below 20.5", {19.0f, 19.5f, 21.0f, 20.4f, 21.01f, 20.6f, 20.5f, 20.49f},
       "..!.....!"},
      {"or falling to 19.0", {19.0f, 19.5f, 19.01f, 19.5f, 19.0f, 19.5f}, "..!...!"},
      {"coming from above it sounds below 20.5", {22.0f, 20.5f, 20.49f}, "...!"},
      {"after that re-armed below 19.0 or from 21.0", {22.0f, 20.4f, 19.0f, 19.5f, 18.99f, 19.5f}, "..!...!"},
      {"from above, past 21.0 it waits to drop again", {22.0f, 20.4f, 21.0f, 20.4f}, "..!.!"},
  };
  for (const auto& c : cases) {
    // Each case needs a fresh state, as the side left over from the case before would decide its
    // first steps.
    TEMP_ALARM_STATE st = INITIAL_STATE;
    std::string s = ".";
    // The first temperature only chooses the side.
    for (float t : c.temps) s += T_TEMP_bAlarmStep(&st, t, 20.0f, 0.5f, 0.5f) ? '!' : '.';
    EXPECT_EQ(s.substr(1), std::string(c.sounds).substr(1)) << c.what;
  }
}

TEST(Temp, SendErrorsDropDestinationsFromTheTwelfthFailureInARow) {
  // The caller owns the counter. Failures raise it, and from the twelfth on a further failure asks
  // for the drop again, so both the 12th and the 13th show "D".
  U32 errors = 0;
  std::string drops;
  for (int i = 0; i < 13; i++) drops += T_TEMP_bCountSend(&errors, FALSE) ? 'D' : '.';
  EXPECT_EQ(drops, "...........DD");
  // One success sets the count back to 0, so the next run needs twelve failures of its own.
  EXPECT_FALSE(T_TEMP_bCountSend(&errors, TRUE));
  EXPECT_EQ(errors, 0u);
  drops.clear();
  for (int i = 0; i < 12; i++) drops += T_TEMP_bCountSend(&errors, FALSE) ? 'D' : '.';
  EXPECT_EQ(drops, "...........D");
}

// The raw count falls by 6400 over positions 0 to 240 and climbs back over the next 240. Position
// 479 is 35200 + 239 * 6400 / 240 = 41573 in whole numbers, and 480 is position 0 again. Since
// higher counts are colder, the cycle warms first.
TEST(Temp, PointOfSaleCycle) {
  EXPECT_EQ(T_TEMP_u32SimulatedRaw(0), 41600u);
  EXPECT_EQ(T_TEMP_u32SimulatedRaw(240), 35200u);
  EXPECT_EQ(T_TEMP_u32SimulatedRaw(479), 35200u + 239u * 6400u / 240u);
  EXPECT_EQ(T_TEMP_u32SimulatedRaw(480), 41600u);
  for (U16 p = 0; p < 480; p++) EXPECT_TRUE(T_TEMP_bPlausible(T_TEMP_fLookup(T_TEMP_u32SimulatedRaw(p)))) << p;
}

// ---- Received bodies -------------------------------------------------------------------

TEST(Temp, ReceivedBodiesAreCheckedBeforeUse) {
  // One message is built and then varied. The size must be exactly 12 and the type the reader's
  // own: 12 bytes with the request type are refused, as is a null type.
  GMSG_HEADER header{};
  tempNetworkDataType data{130, 18.5f};
  GMSG_INFO info{};
  info.pMsgHeader = &header;
  info.pDataType = &DT_TEMP_NETWORK_DATA;
  info.pStructMsg = &data;
  const struct {
    U32 size;
    const G_DATA_TYPE* type;
    bool read;
  } cases[] = {{12, &DT_TEMP_NETWORK_DATA, true},  {11, &DT_TEMP_NETWORK_DATA, false},
               {13, &DT_TEMP_NETWORK_DATA, false}, {0, &DT_TEMP_NETWORK_DATA, false},
               {12, &DT_TEMP_REQUEST_DATA, false}, {12, nullptr, false}};
  for (const auto& c : cases) {
    header.u32MsgSize = c.size;
    info.pDataType = c.type;
    tempNetworkDataType out{};
    EXPECT_EQ(U_TEMP_bReadNetworkData(&info, &out) != FALSE, c.read) << c.size;
    if (c.read) {
      EXPECT_EQ(out.u32UserData, 130u);
    }
  }
  // The last case left the type null. It is put back so that the refusal below comes from the null
  // body alone.
  info.pDataType = &DT_TEMP_NETWORK_DATA;
  info.pStructMsg = nullptr;
  tempNetworkDataType out{};
  EXPECT_FALSE(U_TEMP_bReadNetworkData(&info, &out));
  EXPECT_FALSE(U_TEMP_bReadNetworkData(nullptr, &out));
  tempRequestDataType request{1, 64};
  info.pDataType = &DT_TEMP_REQUEST_DATA;
  info.pStructMsg = &request;
  tempRequestDataType got{};
  // The header still says 12 from the last case, which is the size a request body needs as well.
  EXPECT_TRUE(U_TEMP_bReadRequestData(&info, &got));
  EXPECT_EQ(got.u32UserData, 64u);
  info.pMsgHeader = nullptr;
  EXPECT_FALSE(U_TEMP_bReadRequestData(&info, &got));
}

TEST(Temp, RequestsTakenOnlyFromTheLocalSubnet) {
  // The local address, the mask and the peers all come out in network byte order, so they can be
  // masked and compared without swapping bytes.
  auto ip = [](const char* text) { return static_cast<U32>(inet_addr(text)); };
  const U32 local = ip("10.9.0.1"), mask = ip("255.255.255.0");
  // The peer must agree with the local address under the mask, here in its first three bytes. A
  // flag of 1 or 0 is taken; 2 is refused even from a peer on the subnet.
  const struct {
    const char* what;
    tempRequestDataType request;
    const char* peer;
    bool taken;
  } cases[] = {
      {"register Temp.2 on the subnet", {1, 0x40}, "10.9.0.2", true},
      {"unregister on the subnet", {0, 0x41}, "10.9.0.254", true},
      {"another subnet", {1, 0x40}, "10.9.1.2", false},
      {"beyond any router", {1, 0x40}, "192.168.1.7", false},
      {"no address", {1, 0x40}, "0.0.0.0", false},
      {"flag 2", {2, 0x40}, "10.9.0.2", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.taken, T_TEMP_bRequestAcceptable(&c.request, ip(c.peer), local, mask) != FALSE);
  }
  tempRequestDataType any{1, 0};
  EXPECT_FALSE(T_TEMP_bRequestAcceptable(&any, ip("10.9.0.2"), 0, mask)) << "no address of its own";
}

// ---- The task --------------------------------------------------------------------------

namespace {

// The time the task sees. It moves only when a test changes it, so the start delay can be passed,
// or brought back, without waiting.
U32 g_now = 0;
U32 Now(void) { return g_now; }

// A test changes a database item and pumps the task's mailbox, which runs the handler at once.
// Results are then read from the database or drained from the alarm and menu mailboxes. Draining
// empties them, so each check sees just what was sent since the one before.
class TempTask : public PelvarDatabaseTest {
 protected:
  // The clock and the two mailbox items are set here because Start runs the task's init, which
  // should find them in place.
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    U_CONVERT_vInitialiseConversionUtility();
    g_now = 1000;
    T_TEMP_vSetClock(Now);
    Publish("TALR", M_ALARM);
    Publish("TMNU", M_MENU);
    // Without a reading of its own the inputs read as 0, far too hot.
    H_DATABASE_bUpdateEverythingU32(FCID("AD02"), 0, P_NORMAL, D_UNKNOWN, nullptr, 5);
    // The timeout of 5 matters to the tests: the temperature published from a reading is expected
    // to carry twice that, 10.
    H_DATABASE_bUpdateEverythingU32(FCID("AD00"), 0, P_NORMAL, D_UNKNOWN, nullptr, 5);
  }
  void TearDown() override {
    T_TEMP_vSetClock(nullptr);
    PelvarDatabaseTest::TearDown();
  }
  static void Publish(const char (&id)[5], MBOX mbox) {
    // An update returns FALSE when it went well. A failed assertion in here leaves this helper
    // only; SetUp would go on.
    ASSERT_FALSE(H_DATABASE_bUpdateEverythingU32(FCID(id), (U32)mbox, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER));
  }
  // Runs the init and its first messages, then throws away the alarms and menus they caused. The
  // clock ends at 6000, 5000 after the init, so a test that needs the start delay takes those 5000
  // off again.
  void Start() {
    T_TEMP_vInit();
    Pump();
    Alarms();
    Menus();
    g_now += 5000;  // the start delay is over
  }
  static void Pump() { pelvar_test_pump(M_WTEMP, T_TEMP_vHandleMessage); }
  // Writes the value alone, so the timeout given in SetUp stays, and pumps so that the task has
  // dealt with the reading on return.
  static void Raw(const char (&id)[5], U32 raw) {
    H_DATABASE_bUpdateValueU32(FCID(id), raw, P_NORMAL);
    Pump();
  }
  // The raw count whose table temperature is nearest to celsius.
  static U32 RawFor(float celsius) {
    // The result is the first count of the nearest entry. Around 20 °C entries lie about 0.09 °C
    // apart, so the reading is within about 0.05 °C of what was asked: 20.2 stays safely below the
    // alarm limit of 20.5.
    U32 best = 0;
    for (U32 i = 0; i < 1024; i++)
      if (std::fabs(T_TEMP_fLookup(i * 64) - celsius) < std::fabs(T_TEMP_fLookup(best * 64) - celsius)) best = i;
    return best * 64;
  }
  static float Float(const char (&id)[5], float absent = -999.0f) {
    // A fetch that writes nothing leaves the absent value, -999 by default, which no expected
    // temperature comes near.
    float f = absent;
    H_DATABASE_bFetchFloat(FCID(id), &f, nullptr, nullptr);
    return f;
  }
  static bool Exists(const char (&id)[5]) { return H_DATABASE_bFetch(FCID(id), nullptr, nullptr, nullptr) != FALSE; }
  // The alarms raised (+kind:text) and cleared (-kind).
  static std::string Alarms() {
    return pelvar_test_drain(M_ALARM, [](GENERIC_MESSAGE* g) {
      // The command tells which message type the pointer really is, so it must be checked before
      // the cast. A message without text is listed with an empty one.
      if (g->Cmd == CMD_ID_SET_ALARM) {
        auto* m = reinterpret_cast<ALARM_SET_MESSAGE*>(g);
        return "+" + std::to_string(m->Priority) + ":" + (m->pMessageString ? m->pMessageString : "");
      }
      if (g->Cmd == CMD_ID_CLEAR_ALARM)
        return "-" + std::to_string(reinterpret_cast<ALARM_CLEAR_MESSAGE*>(g)->Priority);
      return std::string();
    });
  }
  // The main-menu items registered (+name).
  static std::string Menus() {
    return pelvar_test_drain(M_MENU, [](GENERIC_MESSAGE* g) {
      if (g->Cmd != CMD_ID_REGISTER_MENU_ITEM) return std::string();
      return "+" + std::string(reinterpret_cast<MSG_ADD_MENU_ITEM*>(g)->descriptor.pMenuName[0]);
    });
  }
};

}  // namespace

TEST_F(TempTask, TransducerSensorPublishesWithItsMenusAndReadout) {
  Start();
  EXPECT_FALSE(T_TEMP_bIsSensorPresent(SENSOR_TRANSDUCER));
  EXPECT_FALSE(Exists("ITMT")) << "a reading of 0 is no plausible temperature";
  // Index 500, the first plausible reading: it makes the sensor present, publishes its temperature
  // and registers its menus.
  Raw("AD02", 32000);
  EXPECT_NEAR(Float("ITMT"), 26.04f, 1e-4);
  EXPECT_NEAR(Float("ITMP"), 26.04f, 1e-4);
  EXPECT_TRUE(T_TEMP_bIsSensorPresent(SENSOR_TRANSDUCER));
  EXPECT_EQ(pelvar_test_s32("IFTS", -1), 1);
  // "BTMP" holds the id of the item to show, not a temperature; "BTMX" does the same for the
  // auxiliary sensor.
  EXPECT_EQ(pelvar_test_s32("BTMP", 0), (S32)FCID("ITMP"));
  EXPECT_EQ(Menus(), "+Temp. Offset +Temp. Alarm");
  DB_ATTRIBUTES a{};
  H_DATABASE_bFetchFloat(FCID("ITMP"), nullptr, nullptr, &a);
  EXPECT_EQ(a.ppcText, (LANG_TEXT)Temperature);
  EXPECT_EQ(a.u32TimeOut, 10u) << "twice the reading's";
  // The paddle wheel second: the auxiliary temperature.
  Raw("AD00", 34000);
  EXPECT_NEAR(Float("ITMS"), T_TEMP_fLookup(34000), 1e-4);
  EXPECT_NEAR(Float("ITMP"), 26.04f, 1e-4) << "the transducer stays the primary one";
  EXPECT_EQ(pelvar_test_s32("BTMX", 0), (S32)FCID("ITMS"));
  EXPECT_EQ(Menus(), "+Aux. Temp. Offset +Aux. Temp. Alarm");
  EXPECT_EQ(Alarms(), "");
}

TEST_F(TempTask, OffsetInFahrenheitAndItsConversion) {
  // Unit and offset are stored before Start, so the init finds them and no conversion is set off:
  // -10 is already in °F.
  H_DATABASE_bUpdateEverythingU32(FCID("SUTE"), U_FAHRENHEIT, P_NORMAL, D_UNITS, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingFloat(FCID("SCAT"), -10.0f, P_NORMAL, D_FLOAT, nullptr, DB_TIMEOUT_NEVER);
  Start();
  Raw("AD02", 32000);
  EXPECT_NEAR(Float("ITMT"), 26.04f - 5.555556f, 1e-4);
  // Back to °C the offset is -5.5 and something; then 7 °C to °F is 10.
  H_DATABASE_bUpdateValueU32(FCID("SUTE"), U_CELSIUS, P_NORMAL);
  Pump();
  EXPECT_NEAR(Float("SCAT"), -5.555556f, 1e-4);
  H_DATABASE_bUpdateValueFloat(FCID("SCAT"), 7.0f, P_NORMAL);
  Pump();
  // The same count is written again, so the offset alone makes the difference: 26.04 + 7 = 33.04.
  Raw("AD02", 32000);
  EXPECT_NEAR(Float("ITMT"), 33.04f, 1e-4);
  H_DATABASE_bUpdateValueU32(FCID("SUTE"), U_FAHRENHEIT, P_NORMAL);
  Pump();
  EXPECT_FLOAT_EQ(Float("SCAT"), 10.0f);
  Raw("AD02", 32000);
  // The clamped 10 °F is what counts now, 5.56 °C instead of the 7 °C set before.
  EXPECT_NEAR(Float("ITMT"), 26.04f + 5.555556f, 1e-4);
}

TEST_F(TempTask, AlarmSoundsNearTheSetPointAfterTheStartDelay) {
  Start();
  // Back to 1000, the time of the init. The fall from 25 to 20 would sound the alarm if the delay
  // were over.
  g_now -= 5000;  // still within the start delay
  Raw("AD02", RawFor(25.0f));
  H_DATABASE_bUpdateValueFloat(FCID("SATM"), 20.0f, P_NORMAL);
  Pump();
  Raw("AD02", RawFor(20.0f));
  EXPECT_EQ(Alarms(), "") << "no alarm right after power-up";
  g_now += 5000;
  Raw("AD02", RawFor(25.0f));  // the state machine starts above
  Raw("AD02", RawFor(20.2f));
  EXPECT_EQ(Alarms(), "+" + std::to_string(WATER_TEMPERATURE_ALARM) + ":Temp. Alarm");
  // Still inside the window and not armed again, so the alarm is not sent a second time.
  Raw("AD02", RawFor(20.0f));
  EXPECT_EQ(Alarms(), "");
  // Implausible readings change nothing.
  Raw("AD02", 0);
  EXPECT_EQ(Alarms(), "");
  // Off: the alarm is cleared.
  H_DATABASE_bUpdateValueFloat(FCID("SATM"), 0.0f, P_NORMAL);
  Pump();
  EXPECT_EQ(Alarms(), "-" + std::to_string(WATER_TEMPERATURE_ALARM));
  // The same fall that sounded above stays silent with the set point at 0.
  Raw("AD02", RawFor(25.0f));
  Raw("AD02", RawFor(20.0f));
  EXPECT_EQ(Alarms(), "");
}

TEST_F(TempTask, OwnPaddleWheelAsTemp2FollowsItsInputWithoutTheNetwork) {
  H_DATABASE_bUpdateEverythingU32(FCID("SMAC"), 0x00ABCDEF, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  Start();
  H_DATABASE_bUpdateEverythingBoolean(FCID("SFEF"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  // The low 24 bits equal those of "SMAC", which makes this unit its own source. The address
  // 0x01123456 further down differs in them, and the slot then loses its local source.
  H_DATABASE_bUpdateEverythingU32(FCID("SNT2"), 0x01ABCDEF, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingU32(FCID("ITMC"), 2, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  Pump();
  EXPECT_EQ(Menus(), "+Temp1 Alarm +Temp2 Alarm");
  TEMP_SENSOR_CONTROL slot{};
  ASSERT_TRUE(T_TEMP_bGetSlot(SENSOR_TEMP2, &slot));
  EXPECT_EQ(slot.u32LocalSource, 1u);
  Raw("AD00", 32000);
  EXPECT_NEAR(Float("ITMS"), 26.04f, 1e-4);
  // Twice the reading's timeout of 5 would be 10, so here the minimum of 15 decides.
  DB_ATTRIBUTES a{};
  H_DATABASE_bFetchFloat(FCID("ITMS"), nullptr, nullptr, &a);
  EXPECT_EQ(a.u32TimeOut, 15u) << "a network slot keeps its value at least 15 s";
  EXPECT_FALSE(Exists("ITMT")) << "the paddle wheel is not Temp.1";
  EXPECT_FALSE(Exists("ITMP")) << "Temp.1 is the primary one in network mode";
  EXPECT_EQ(T_TEMP_pvNetworkDestinations(), nullptr) << "no network traffic";
  // The transducer's input is nobody's source.
  Raw("AD02", 30000);
  EXPECT_FALSE(Exists("ITMT"));
  // Its alarm is Temp2's.
  H_DATABASE_bUpdateValueFloat(FCID("SATX"), 20.0f, P_NORMAL);
  Pump();
  Raw("AD00", RawFor(25.0f));
  Raw("AD00", RawFor(20.2f));
  EXPECT_EQ(Alarms(), "+" + std::to_string(AUX_WATER_TEMPERATURE_ALARM) + ":Temp2 Alarm");
  // Another unit's address: Temp.2 no longer follows the input.
  H_DATABASE_bUpdateValueU32(FCID("SNT2"), 0x01123456, P_NORMAL);
  Pump();
  ASSERT_TRUE(T_TEMP_bGetSlot(SENSOR_TEMP2, &slot));
  EXPECT_EQ(slot.u32LocalSource, 0xFFFFFFFFu);
}

// The receive handler is called directly with a message built here. Its size and type are right,
// so the refusal does not come from the body check.
TEST_F(TempTask, TemperaturesFromTheNetworkOnlyFromTheServerInUse) {
  Start();
  H_DATABASE_bUpdateEverythingBoolean(FCID("SFEF"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  Pump();
  GMSG_HEADER header{};
  header.u32MsgSize = 12;
  tempNetworkDataType data{130, 18.5f};
  GMSG_INFO info{};
  info.pMsgHeader = &header;
  info.pDataType = &DT_TEMP_NETWORK_DATA;
  info.pStructMsg = &data;
  info.u32PeerAddress = 0x0100007F;
  // Temp.3 has no server: nothing is taken.
  T_TEMP_bHandleDataRecieve(M_WTEMP, &info, nullptr, nullptr);
  EXPECT_FALSE(Exists("IRTP"));
  data.u32UserData = 256;
  T_TEMP_bHandleDataRecieve(M_WTEMP, &info, nullptr, nullptr);
  EXPECT_FALSE(Exists("IRTP"));
  EXPECT_FALSE(T_TEMP_bIsSensorPresent(SENSOR_TEMP3));
}

// In network mode a local input is still found at its first plausible
// reading ("IFTS"/"IFTA"): the network source lists offer this unit's own
// sensors by them, and a temperature tab can only follow a sensor offered
// there. Its local menus wait until the unit leaves network mode.
TEST_F(TempTask, InNetworkModeALocalSensorIsFoundForTheSourceListsWithoutItsLocalMenus) {
  H_DATABASE_bUpdateEverythingU32(FCID("SMAC"), 0x00ABCDEF, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  Start();
  H_DATABASE_bUpdateEverythingBoolean(FCID("SFEF"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  Pump();
  // Drops the menus sent on entering network mode, so that the later check sees those caused by
  // readings.
  Menus();
  EXPECT_FALSE(T_TEMP_bIsSensorPresent(SENSOR_TRANSDUCER));
  Raw("AD02", 32000);
  EXPECT_TRUE(T_TEMP_bIsSensorPresent(SENSOR_TRANSDUCER));
  EXPECT_EQ(pelvar_test_s32("IFTS", -1), 1);
  EXPECT_FALSE(Exists("ITMP")) << "Temp.1 is the primary one in network mode";
  // An implausible reading finds nothing.
  Raw("AD00", 0);
  EXPECT_FALSE(T_TEMP_bIsSensorPresent(SENSOR_PADDLEWHEEL));
  EXPECT_NE(pelvar_test_s32("IFTA", 0), 1);
  EXPECT_EQ(Menus(), "") << "no local menus in network mode";
  // Out of network mode the next reading brings the local menus and readout.
  H_DATABASE_bUpdateValueBoolean(FCID("SFEF"), FALSE, P_NORMAL);
  Pump();
  Menus();
  Raw("AD02", 32000);
  EXPECT_NEAR(Float("ITMP"), 26.04f, 1e-4);
  EXPECT_EQ(Menus(), "+Temp. Offset +Temp. Alarm");
  // 32064 is index 501, a new temperature, so the task has a real change to handle and still must
  // not register the menus again.
  Raw("AD02", 32064);
  EXPECT_EQ(Menus(), "") << "once";
}
