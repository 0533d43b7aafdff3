// The battery task's arithmetic and thresholds: counts to volts, the
// undervoltage power-off, the high-voltage warning and the low-battery alarm.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "sonar/t_battery.h"

TEST(Battery, RawCountToVolts) {
  struct Case {
    U32 raw;
    float volts;
  } cases[] = {
      {0, 0.71f}, {63, 0.71f}, {64, 0.73f}, {500 * 64, 12.06f}, {2000 * 16, 12.06f}, {1023 * 64, 23.93f}, {65535, 23.93f},
  };
  for (const Case& c : cases) EXPECT_NEAR(T_BATTERY_fCalcVoltagefromRawAdcValue(c.raw), c.volts, 1e-4) << c.raw;
}

namespace {

// The actions of a run of readings, one letter each: S shutdown, H high
// warning set, h cleared, L low alarm set, - nothing.
std::string Readings(BATTERY_STATE* s, std::initializer_list<float> volts, BOOLEAN bKeyboardKnown = TRUE) {
  std::string r;
  for (float v : volts) {
    const BATTERY_ACTIONS a = T_BATTERY_Reading(s, v, bKeyboardKnown);
    std::string one;
    if (a.bRequestShutdown) one += 'S';
    if (a.bSetHighWarning) one += 'H';
    if (a.bClearHighWarning) one += 'h';
    if (a.bSetLowAlarm) one += 'L';
    r += one.empty() ? "-" : one;
    r += ' ';
  }
  return r;
}

}  // namespace

TEST(Battery, ThresholdsOfOneRunOfReadings) {
  struct Case {
    const char* what;
    float setpoint;
    std::initializer_list<float> volts;
    const char* actions;
  } cases[] = {
      {"one low reading alone does nothing", 8.0f, {7.9f, 8.1f, 7.9f, 8.0f}, "- - - - "},
      {"the second low reading in a row powers off, once", 8.0f, {12.0f, 7.9f, 7.5f, 6.0f}, "- - S - "},
      {"18 V warns, 17.99 V clears", 8.0f, {17.99f, 18.0f, 20.0f, 17.99f, 18.0f}, "- H - h H "},
      {"a set point of 8 V is off", 8.0f, {8.0f, 9.0f}, "- - "},
      {"at the set point the alarm rises once", 11.0f, {12.0f, 11.0f, 10.5f, 10.9f}, "- L - - "},
      {"above the set point and down again raises it anew", 11.0f, {11.0f, 11.2f, 10.9f}, "L - L "},
      {"low battery and undervoltage together", 11.0f, {7.0f, 7.0f}, "L S "},
  };
  for (const Case& c : cases) {
    BATTERY_STATE s = T_BATTERY_InitialState();
    T_BATTERY_bNewSetpoint(&s, c.setpoint);
    EXPECT_EQ(Readings(&s, c.volts), c.actions) << c.what;
  }
}

TEST(Battery, PowerOffWaitsForTheKeyboardTask) {
  BATTERY_STATE s = T_BATTERY_InitialState();
  // Without the keyboard task's mailbox the request is tried again at every
  // further low reading.
  EXPECT_EQ(Readings(&s, {7.0f, 7.0f, 7.0f}, FALSE), "- - - ");
  EXPECT_EQ(Readings(&s, {7.0f, 7.0f}), "S - ");
  // The 8-bit count wraps: readings 256 and 257 count as first and second.
  s = T_BATTERY_InitialState();
  for (int i = 0; i < 255; i++) T_BATTERY_Reading(&s, 7.0f, FALSE);
  EXPECT_EQ(Readings(&s, {7.0f, 7.0f, 7.0f}), "- - S ");
}

TEST(Battery, NewSetpointClearsThePendingAlarm) {
  BATTERY_STATE s = T_BATTERY_InitialState();
  EXPECT_FALSE(T_BATTERY_bNewSetpoint(&s, 11.0f));
  EXPECT_EQ(Readings(&s, {10.0f, 10.0f}), "L - ");
  // Off: the pending alarm is to be cleared, and no more rises.
  EXPECT_TRUE(T_BATTERY_bNewSetpoint(&s, 8.0f));
  EXPECT_EQ(Readings(&s, {10.0f}), "- ");
  // A new set point raises it again at the next reading under it.
  EXPECT_FALSE(T_BATTERY_bNewSetpoint(&s, 12.0f));
  EXPECT_EQ(Readings(&s, {10.0f}), "L ");
}
