// Readout formatting: one table of values of every unit family in the
// user's units, with the rounding edges where the decimals change, the
// clock and date texts, the widths of value and label, and the helpers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>

#include "graphics/g_string.h"
#include "info_test.h"
#include "nav/u_nav.h"
#include "ui/t_info_format.h"

using namespace info_test;

namespace {

// One row of the readout table. Store() writes value under "ITST" in the form its kind needs, the
// test sets the unit named by unitId, and the text and label that come back are compared with the
// last two fields.
struct Case {
  // Also the source of the test's name, with every character that is not a letter or digit turned
  // into an underscore. Two rows must therefore still differ after that replacement.
  const char* what;
  DATA_TYPE kind;
  // Kept as a double so that an edge such as 99.95 is narrowed to float just once, after the unit
  // conversion. The kinds stored as integers lose any fraction in the cast, so their rows hold
  // whole numbers.
  double value;           // in the unit named by `in` (converted to the internal unit first)
  // The input unit, independent of the unit shown. The row with 5.12 and U_NONE goes in as metres
  // per second and is read in knots: 5.12 / 0.5144 is about 9.952, past the edge at 9.95, so the
  // text is "10" without a decimal.
  UNIT_TYPE in;           // U_NONE: value is the raw internal value
  // With null the test writes no setting and the field unit is not used.
  const char* unitId;     // the unit setting, or null
  UNIT_TYPE unit;
  DIGITS_FORMAT format;
  // The exact text, trailing zeros included. 3.25 has an exact binary form and lies halfway
  // between two tenths; the rows expect "3.2", the even neighbour.
  const char* text;
  // Not always the name of the unit set: a short distance changes to metres or feet, so 0.5 km
  // expects "500" with "m". An empty string means no label, which is different from a null
  // pointer.
  const char* label;
};

// GoogleTest finds this overload through the namespace of Case and prints the row's description in
// its messages. Without it the parameter would appear as a dump of its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

// The float the database stores for a value given in unit `in`.
float Internal(DATA_TYPE kind, double value, UNIT_TYPE in) {
  // U_NONE skips the conversion, so the value must already be in the unit the database holds for
  // that kind.
  return in == U_NONE ? (float)value : (float)dConvertToInternal(value, kind, in);
}

// Rows come in pairs around an edge where the number of decimals changes, such as 99.94 ft
// ("99.9") and 99.95 ft ("100"). Where a label is written as two adjacent literals, the split ends
// the hex escape: in "\xBAC" the C would be read as a further hex digit.
const Case kCases[] = {
    // Speed: one decimal below 9.95 (99.95 in mph).
    {"9.94 kn", D_SPEED, 9.94, U_KNOTS, "SUSP", U_KNOTS, DONT_FORCE, "9.9", "kts"},
    {"9.95 kn", D_SPEED, 9.95, U_KNOTS, "SUSP", U_KNOTS, DONT_FORCE, "10", "kts"},
    {"9.96 kn", D_SPEED, 9.96, U_KNOTS, "SUSP", U_KNOTS, DONT_FORCE, "10", "kts"},
    {"5.12 m/s in knots", D_SPEED, 5.12, U_NONE, "SUSP", U_KNOTS, DONT_FORCE, "10", "kts"},
    {"99.9 mph", D_SPEED, 99.9, U_MPH, "SUSP", U_MPH, DONT_FORCE, "99.9", "mph"},
    {"99.96 mph", D_SPEED, 99.96, U_MPH, "SUSP", U_MPH, DONT_FORCE, "100", "mph"},
    {"9.96 mph", D_SPEED, 9.96, U_MPH, "SUSP", U_MPH, DONT_FORCE, "10.0", "mph"},
    {"5.4 kph no tenths", D_SPEED, 5.4, U_KPH, "SUSP", U_KPH, NO_TENTHS, "5", "kph"},
    {"speed without a unit setting", D_SPEED, 3.25, U_NONE, nullptr, U_NONE, DONT_FORCE, "3.2", ""},
    {"speed in a unit with no factor", D_SPEED, 3.25, U_NONE, "SUSP", U_MINUTES, DONT_FORCE, "3.2", ""},
    // Depth: one decimal below 99.95 in metres, feet and fathoms.
    {"99.94 ft", D_DEPTH, 99.94, U_FEET, "YUDP", U_FEET, DONT_FORCE, "99.9", "ft"},
    {"99.95 ft", D_DEPTH, 99.95, U_FEET, "YUDP", U_FEET, DONT_FORCE, "100", "ft"},
    {"12.34 m", D_DEPTH, 12.34, U_METRES, "YUDP", U_METRES, DONT_FORCE, "12.3", "m"},
    {"3.51 fathoms", D_DEPTH, 3.51, U_FATHOMS, "YUDP", U_FATHOMS, DONT_FORCE, "3.5", "fthm"},
    {"12.34 m no tenths", D_DEPTH, 12.34, U_METRES, "YUDP", U_METRES, NO_TENTHS, "12", "m"},
    {"depth in statute miles", D_DEPTH, 1.0, U_STAT_MILES, "YUDP", U_STAT_MILES, DONT_FORCE, "1", "sm"},
    // Distance: the magnitude; two decimals below 9.995, one below 99.95;
    // short distances in feet or metres.
    {"0.05 NM in feet", D_DISTANCE, 0.05, U_NAUT_MILES, "SUDS", U_NAUT_MILES_FT, DONT_FORCE, "304", "ft"},
    {"0.05 NM in metres", D_DISTANCE, 0.05, U_NAUT_MILES, "SUDS", U_NAUT_MILES_M, DONT_FORCE, "93", "m"},
    {"0.5 km", D_DISTANCE, 0.5, U_KM, "SUDS", U_KM, DONT_FORCE, "500", "m"},
    {"1.5 km", D_DISTANCE, 1.5, U_KM, "SUDS", U_KM, DONT_FORCE, "1.50", "km"},
    {"-1.234 NM", D_DISTANCE, -1.234, U_NAUT_MILES, "SUDS", U_NAUT_MILES_M, DONT_FORCE, "1.23", "nm"},
    {"9.99 sm", D_DISTANCE, 9.99, U_STAT_MILES, "SUDS", U_STAT_MILES, DONT_FORCE, "9.99", "sm"},
    {"9.995 sm", D_DISTANCE, 9.995, U_STAT_MILES, "SUDS", U_STAT_MILES, DONT_FORCE, "10.0", "sm"},
    {"99.95 sm", D_DISTANCE, 99.95, U_STAT_MILES, "SUDS", U_STAT_MILES, DONT_FORCE, "100", "sm"},
    {"0.1 sm stays in miles", D_DISTANCE, 0.1, U_STAT_MILES, "SUDS", U_STAT_MILES, DONT_FORCE, "0.10", "sm"},
    {"10.0 sm", D_DISTANCE, 10.0, U_STAT_MILES, "SUDS", U_STAT_MILES, DONT_FORCE, "10.0", "sm"},
    {"150 sm", D_DISTANCE, 150.0, U_STAT_MILES, "SUDS", U_STAT_MILES, DONT_FORCE, "150", "sm"},
    {"0.05 sm in feet", D_DISTANCE, 0.05, U_STAT_MILES, "SUDS", U_STAT_MILES, DONT_FORCE, "264", "ft"},
    {"0.05 NM plain stays in miles", D_DISTANCE, 0.05, U_NAUT_MILES, "SUDS", U_NAUT_MILES, DONT_FORCE, "0.05", ""},
    {"5 cm without a unit setting", D_DISTANCE, 0.05, U_NONE, nullptr, U_NONE, DONT_FORCE, "0.05", ""},
    // Temperature.
    {"20.04 C", D_TEMPERATURE, 20.04, U_CELSIUS, "SUTE", U_CELSIUS, DONT_FORCE, "20.0", "\xBA" "C"},
    {"20 C in F", D_TEMPERATURE, 20.0, U_CELSIUS, "SUTE", U_FAHRENHEIT, DONT_FORCE, "68.0", "\xBA" "F"},
    {"20 C in F no tenths", D_TEMPERATURE, 20.0, U_CELSIUS, "SUTE", U_FAHRENHEIT, NO_TENTHS, "68", "\xBA" "F"},
    // Bearing: whole degrees, 359.5 and more read 000.
    {"359.6 true", D_HEADING, 359.6, U_NONE, "SUHD", U_DEG_TRUE, DONT_FORCE, "000", "\xBA" "t"},
    {"359.4 true", D_HEADING, 359.4, U_NONE, "SUHD", U_DEG_TRUE, DONT_FORCE, "359", "\xBA" "t"},
    {"45 true", D_HEADING, 45.0, U_NONE, "SUHD", U_DEG_TRUE, DONT_FORCE, "045", "\xBA" "t"},
    {"magnetic without variation", D_HEADING, 45.0, U_NONE, "SUHD", U_DEG_MAGNETIC, DONT_FORCE, "---", ""},
    // Time: minutes and seconds below an hour, then hours and minutes.
    {"3599 s", D_TIME, 3599, U_NONE, nullptr, U_NONE, DONT_FORCE, "59:59", ""},
    {"3600 s", D_TIME, 3600, U_NONE, nullptr, U_NONE, DONT_FORCE, "1:00", ""},
    {"0 s", D_TIME, 0, U_NONE, nullptr, U_NONE, DONT_FORCE, "0:00", ""},
    {"negative time", D_TIME, -5, U_NONE, nullptr, U_NONE, DONT_FORCE, "---", ""},
    {"long time", D_LONG_TIME, 3661, U_NONE, nullptr, U_NONE, DONT_FORCE, "01:01:01", ""},
    {"negative long time", D_LONG_TIME, -1, U_NONE, nullptr, U_NONE, DONT_FORCE, "---", ""},
    // Voltage.
    {"12.34 V", D_VOLTAGE, 12.34, U_NONE, nullptr, U_NONE, DONT_FORCE, "12.3", "V"},
    {"12.64 V no tenths", D_VOLTAGE, 12.64, U_NONE, nullptr, U_NONE, NO_TENTHS, "13", "V"},
    // Pressure: whole hPa, tenths of inches of mercury.
    {"1013.2 hPa", D_PRESSURE, 1013.2, U_NONE, "SUPR", U_HECTOPASCALS, DONT_FORCE, "1013", "hPa"},
    {"1013.25 hPa in InHg", D_PRESSURE, 1013.25, U_NONE, "SUPR", U_INCHESHG, DONT_FORCE, "29.9", "In.Hg"},
    // The plain kinds.
    {"unknown", D_UNKNOWN, 42, U_NONE, nullptr, U_NONE, DONT_FORCE, "42", ""},
    {"float", D_FLOAT, 1.5, U_NONE, nullptr, U_NONE, DONT_FORCE, "1.50", ""},
    {"signed", D_SIGNED32, -7, U_NONE, nullptr, U_NONE, DONT_FORCE, "-7", ""},
    {"fixed point", D_FIXED_POINT, 98304, U_NONE, nullptr, U_NONE, DONT_FORCE, "1.50", ""},
    {"elevation", D_ELEVATION_ANGLE, 30, U_NONE, nullptr, U_NONE, DONT_FORCE, "30", "\xBA"},
    {"any other kind", D_MAILBOX, 31, U_NONE, nullptr, U_NONE, DONT_FORCE, "0000001f", ""},
    {"position without a format", D_POSITION_LAT, 45.5, U_NONE, nullptr, U_NONE, DONT_FORCE, "---", ""},
    {"date-time 0", D_DATETIME, 0, U_NONE, nullptr, U_NONE, DONT_FORCE, "", ""},
};

// Joins the shared fixture, with its database helpers, to a table row as parameter, so each row
// runs as a test of its own.
class InfoFormat : public InfoTest, public ::testing::WithParamInterface<Case> {};

// Stores the value with the storage form of its kind.
void Store(const Case& c) {
  // The kind decides which of the three helpers writes the item. A new integer kind needs its own
  // case here; otherwise it falls to the default and is stored as a float.
  switch (c.kind) {
    case D_TIME:
    case D_LONG_TIME:
    case D_SIGNED32:
    case D_FIXED_POINT:
    case D_ELEVATION_ANGLE:
      // The fixed point row shows the scale: 98304 / 65536 = 1.5, expected as "1.50". Signed
      // storage also keeps the negative times, which must read as dashes.
      PutS32("ITST", c.kind, (S32)c.value);
      break;
    case D_UNKNOWN:
    case D_MAILBOX:
    case D_DATETIME:
      // These kinds are cast to unsigned, so a negative value does not belong in their rows.
      PutU32("ITST", c.kind, (U32)c.value);
      break;
    default:
      PutFloat("ITST", c.kind, Internal(c.kind, c.value, c.in));
      break;
  }
}

}  // namespace

TEST_P(InfoFormat, ValueAndLabelInTheUsersUnits) {
  const Case& c = GetParam();
  if (c.unitId != nullptr) Set(c.unitId, (U32)c.unit);
  Store(c);
  // Preset so that a call that writes no text fails the comparison, also in the date-time row,
  // whose expected text is empty.
  char value[INFO_VALUE_TEXT_SIZE] = "untouched";
  const char* label = nullptr;
  BOOLEAN valid = FALSE;
  // No text has a width of -1, so a width that was not written shows up below.
  S32 vw = -1, uw = -1;
  const S32 sum = T_INFO_nInfoStrings(value, &label, &valid, 0, FCID("ITST"), f34x62_font_def_ptr,
                                      std_16x17_font_def_ptr, f34x62_font_def_ptr, c.format, 0, 20, &vw, &uw);
  EXPECT_STREQ(value, c.text) << c.what;
  // Stops the row at a null label, before the comparisons that follow.
  ASSERT_NE(label, nullptr) << c.what;
  EXPECT_STREQ(label, c.label) << c.what;
  EXPECT_TRUE(valid) << c.what;
  // Measured again from the expected text instead of the returned one, so the width is checked
  // independently of what the call wrote.
  EXPECT_EQ(vw, (S32)G_STRING_u32GetWidth(f34x62_font_def_ptr, c.text)) << c.what;
  EXPECT_EQ(uw, (S32)G_STRING_u32GetWidth(std_16x17_font_def_ptr, c.label)) << c.what;
  EXPECT_EQ(sum, vw + uw) << c.what;
}

// The lambda builds the test names. GoogleTest accepts only letters, digits and underscores there
// and refuses duplicates: "9.94 kn" becomes "9_94_kn", and a minus sign or a blank also becomes an
// underscore.
INSTANTIATE_TEST_SUITE_P(EveryUnitFamily, InfoFormat, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char* p = info.param.what; *p != 0; p++)
                             name += std::isalnum((unsigned char)*p) ? *p : '_';
                           return name;
                         });

TEST_F(InfoTest, MagneticBearingsAreCorrectedByTheVariation) {
  Set("SUHD", U_DEG_MAGNETIC);
  // The variation is taken off the heading. With 10 degrees, 5 gives -5, which wraps to 355; 15
  // gives 005; 369.6 gives 359.6, which rounds up to 360 and reads 000.
  PutFloat("IMGV", D_HEADING, 10.0f);
  char value[INFO_VALUE_TEXT_SIZE];
  const char* label = nullptr;
  // Only the first element names std::pair; it fixes the element type, and the braces after it are
  // converted to that type.
  for (auto [heading, text] : {std::pair{5.0f, "355"}, {15.0f, "005"}, {369.6f, "000"}}) {
    PutFloat("IHDG", D_HEADING, heading);
    T_INFO_nInfoStrings(value, &label, nullptr, 0, FCID("IHDG"), f34x62_font_def_ptr, std_16x17_font_def_ptr,
                        f34x62_font_def_ptr, DONT_FORCE, 0, 20, nullptr, nullptr);
    EXPECT_STREQ(value, text) << heading;
    EXPECT_STREQ(label, "\xBA" "m");
  }
}

TEST_F(InfoTest, AMissingItemFormatsToNothing) {
  char value[INFO_VALUE_TEXT_SIZE] = "untouched";
  const char* label = "untouched";
  BOOLEAN valid = TRUE;
  S32 vw = -1;
  // The return value of 0 is the sign of a missing item. Text, label and width keep what the
  // caller had in them, so a caller must not read them after a 0.
  EXPECT_EQ(T_INFO_nInfoStrings(value, &label, &valid, 0, FCID("INON"), f34x62_font_def_ptr, std_16x17_font_def_ptr,
                                f34x62_font_def_ptr, DONT_FORCE, 0, 20, &vw, nullptr),
            0);
  EXPECT_STREQ(value, "untouched");
  EXPECT_STREQ(label, "untouched");
  EXPECT_EQ(vw, -1);

  // T_INFO_vGetData: two blanks for the label of a missing item, the label
  // copied otherwise.
  char units[INFO_UNITS_TEXT_SIZE] = "";
  T_INFO_vGetData(FCID("INON"), nullptr, value, units, f34x62_font_def_ptr, std_16x17_font_def_ptr, 0);
  EXPECT_STREQ(units, "  ");
  PutFloat("IVLT", D_VOLTAGE, 12.5f);
  BOOLEAN bValid = FALSE;
  T_INFO_vGetData(FCID("IVLT"), &bValid, value, units, f34x62_font_def_ptr, std_16x17_font_def_ptr, 0);
  EXPECT_STREQ(value, "12.5");
  EXPECT_STREQ(units, "V");
  EXPECT_TRUE(bValid);
}

TEST_F(InfoTest, StaleValuesAreReportedInvalid) {
  Set("YUDP", U_METRES);
  PutFloat("IDEP", D_DEPTH, 3.0f, 1);
  char value[INFO_VALUE_TEXT_SIZE];
  BOOLEAN valid = TRUE;
  // Waits a little over a second, until the item stored with a last argument of 1 has become
  // stale.
  usleep(1100 * 1000);
  T_INFO_nInfoStrings(value, nullptr, &valid, 0, FCID("IDEP"), f34x62_font_def_ptr, std_16x17_font_def_ptr,
                      f34x62_font_def_ptr, DONT_FORCE, 0, 20, nullptr, nullptr);
  EXPECT_FALSE(valid);
  // Staleness changes only the flag. The last value is still formatted, and it is up to the caller
  // to look at valid.
  EXPECT_STREQ(value, "3.0");
}

TEST_F(InfoTest, SmallTenthsAreMeasuredInTheTenthsFont) {
  PutFloat("IVLT", D_VOLTAGE, 12.5f);
  char value[INFO_VALUE_TEXT_SIZE];
  S32 vw = 0;
  T_INFO_nInfoStrings(value, nullptr, nullptr, 0, FCID("IVLT"), f34x62_font_def_ptr, std_16x17_font_def_ptr,
                      f18x32_font_def_ptr, SMALL_TENTHS, 0, 20, &vw, nullptr);
  // The decimal point counts with the whole part, in the value font; only the digit after it is
  // measured in the smaller font.
  EXPECT_EQ(vw, (S32)(G_STRING_u32GetWidth(f34x62_font_def_ptr, "12.") + G_STRING_u32GetWidth(f18x32_font_def_ptr, "5")));
  // The same small tenths font is passed again, but LARGE_TENTHS measures the whole text in the
  // value font.
  T_INFO_nInfoStrings(value, nullptr, nullptr, 0, FCID("IVLT"), f34x62_font_def_ptr, std_16x17_font_def_ptr,
                      f18x32_font_def_ptr, LARGE_TENTHS, 0, 20, &vw, nullptr);
  EXPECT_EQ(vw, (S32)G_STRING_u32GetWidth(f34x62_font_def_ptr, "12.5"));
}

TEST_F(InfoTest, ClockAndDateInTheUsersFormats) {
  char time[INFO_TIME_TEXT_SIZE], date[INFO_TIME_TEXT_SIZE];
  // Without the formats: dashes; the zone is not applied without "SDST".
  T_INFO_vFormatTime(300, FALSE, TRUE, time, date, nullptr);
  EXPECT_STREQ(time, "---");
  EXPECT_STREQ(date, "---");

  Set("SITF", F_12HOUR);
  Set("SIDF", F_MMDDYY);
  // Zone and daylight saving are zero for the clock rows, so their times read directly as seconds
  // after midnight UTC.
  Set("SLTZ", 0);
  Set("SDST", 0);
  struct {
    time_t t;
    BOOLEAN seconds, ampm;
    const char* time;
  } clocks[] = {
      {300, FALSE, TRUE, "12:05 AM"},          // five minutes after midnight
      {13 * 3600, FALSE, TRUE, "1:00 PM"},
      {12 * 3600 + 7, TRUE, TRUE, "12:00:07 PM"},
      {13 * 3600, FALSE, FALSE, "1:00"},
  };
  for (const auto& c : clocks) {
    T_INFO_vFormatTime(c.t, c.seconds, c.ampm, time, nullptr, nullptr);
    EXPECT_STREQ(time, c.time) << c.t;
  }
  T_INFO_vFormatTime(300, FALSE, FALSE, nullptr, date, nullptr);
  EXPECT_STREQ(date, "01/01/70");

  // 2024-02-29 23:30 UTC; 60 minutes east and daylight saving: 01:30 on 1 March.
  const time_t leap = 1709249400;
  H_DATABASE_bUpdateValueS32(FCID("SLTZ"), 60, P_NORMAL);
  Set("SDST", 1);
  Set("SITF", F_24HOUR);
  Set("SIDF", F_DDMMYY);
  // AM/PM is requested here, yet the 24-hour format shows none. The shift of two hours crosses
  // midnight, so the date must move along with the time, from the leap day to 1 March.
  T_INFO_vFormatTime(leap, TRUE, TRUE, time, date, nullptr);
  EXPECT_STREQ(time, "01:30:00");
  EXPECT_STREQ(date, "01.03.24");
  Set("SIDF", F_YYMMDD);
  // Five hours west, no daylight saving: 18:30 on 29 February.
  H_DATABASE_bUpdateValueS32(FCID("SLTZ"), -300, P_NORMAL);
  Set("SDST", 0);
  T_INFO_vFormatTime(leap, FALSE, FALSE, time, date, nullptr);
  EXPECT_STREQ(time, "18:30");
  EXPECT_STREQ(date, "24.02.29");

  // A time of 0 gives empty texts; a date-time readout shows no AM/PM.
  T_INFO_vFormatTime(0, FALSE, TRUE, time, date, nullptr);
  EXPECT_STREQ(time, "");
  EXPECT_STREQ(date, "");
  Set("SITF", F_12HOUR);
  // The zone of -300 minutes is still set, so the readout is 18:30 local time, shown as "6:30" in
  // the 12-hour format.
  PutU32("ITMO", D_DATETIME, (U32)leap);
  char value[INFO_VALUE_TEXT_SIZE];
  T_INFO_nInfoStrings(value, nullptr, nullptr, 0, FCID("ITMO"), f34x62_font_def_ptr, std_16x17_font_def_ptr,
                      f34x62_font_def_ptr, DONT_FORCE, 0, 20, nullptr, nullptr);
  EXPECT_STREQ(value, "6:30");
}

TEST_F(InfoTest, PositionsInThePositionFormat) {
  Set("SIPF", F_DD_MM_MMM);
  // 45.5, like the other positions in these tests, has an exact float form, so the last decimals
  // of the minutes and degrees carry no conversion error.
  PutFloat("ICTD", D_POSITION_LAT, 45.5f);
  PutFloat("ICND", D_POSITION_LON, -122.25f);
  char value[INFO_VALUE_TEXT_SIZE];
  const char* label = nullptr;
  T_INFO_nInfoStrings(value, &label, nullptr, 0, FCID("ICTD"), std_16x17_font_def_ptr, std_16x17_font_def_ptr,
                      std_16x17_font_def_ptr, DONT_FORCE, 0, 20, nullptr, nullptr);
  // Half a degree is 30 minutes. The literal is split after the escape because the digits 3 and 0
  // would otherwise be taken as part of it.
  EXPECT_STREQ(value, "N 45\xBA" "30.000'");
  EXPECT_STREQ(label, "");
  Set("SIPF", F_DD_DDDDD);
  T_INFO_nInfoStrings(value, &label, nullptr, 0, FCID("ICND"), std_16x17_font_def_ptr, std_16x17_font_def_ptr,
                      std_16x17_font_def_ptr, DONT_FORCE, 0, 20, nullptr, nullptr);
  // The sign is shown only by the letter: -122.25 becomes W and the number is printed without a
  // minus.
  EXPECT_STREQ(value, "W 122.25000\xBA");
}

// The hemisphere letter is the language's own: one or two letters, in the
// language's font set.
TEST_F(InfoTest, PositionsWithTheHemisphereLettersOfTheLanguage) {
  Set("SIPF", F_DD_MM_MMM);
  PutFloat("ICTD", D_POSITION_LAT, 45.5f);
  PutFloat("ICND", D_POSITION_LON, 13.5f);
  // A quarter of a degree is 15 minutes, and the negative sign selects west. Longitudes are padded
  // to three digits ("019"), while the latitude has two.
  PutFloat("ICNW", D_POSITION_LON, -19.25f);
  const struct {
    FOURCHARID fcid;
    LANGUAGE lang;
    const char* text;
  } cases[] = {
      {FCID("ICND"), LANGUAGE_GERMAN, "O 013\xBA" "30.000'"},
      {FCID("ICNW"), LANGUAGE_HUNGARIAN, "Ny 019\xBA" "15.000'"},
      {FCID("ICTD"), LANGUAGE_RUSSIAN, "\x9A 45\xBA" "30.000'"},  // С, north
      {FCID("ICNW"), LANGUAGE_ENGLISH, "W 019\xBA" "15.000'"},
  };
  for (const auto& c : cases) {
    char value[INFO_VALUE_TEXT_SIZE];
    T_INFO_nInfoStrings(value, nullptr, nullptr, 0, c.fcid, std_16x17_font_def_ptr, std_16x17_font_def_ptr,
                        std_16x17_font_def_ptr, DONT_FORCE, c.lang, 20, nullptr, nullptr);
    EXPECT_STREQ(value, c.text) << c.lang;
  }
}

TEST_F(InfoTest, SplitTenths) {
  char integer[INFO_VALUE_TEXT_SIZE];
  // A marker, so that the null expected after a text without tenths must have been written by the
  // call.
  const char* tenths = "x";
  EXPECT_TRUE(T_INFO_pSplitTenths("12.5", integer, &tenths, TRUE));
  EXPECT_STREQ(integer, "12.");
  EXPECT_STREQ(tenths, "5");
  // FALSE drops the point from the whole part; the tenths are the same either way.
  EXPECT_TRUE(T_INFO_pSplitTenths("12.5", integer, &tenths, FALSE));
  EXPECT_STREQ(integer, "12");
  EXPECT_FALSE(T_INFO_pSplitTenths("125", integer, &tenths, TRUE));
  EXPECT_STREQ(integer, "125");
  EXPECT_EQ(tenths, nullptr);
  tenths = "x";
  // Without a buffer for the whole part the split is refused even though "1.5" has tenths, and the
  // tenths pointer is still cleared.
  EXPECT_FALSE(T_INFO_pSplitTenths("1.5", nullptr, &tenths, TRUE));
  EXPECT_EQ(tenths, nullptr);
}

TEST_F(InfoTest, FormatDistanceChangesTheUnitOfShortDistances) {
  char value[INFO_VALUE_TEXT_SIZE];
  // The unit is both input and output: the caller must take its label from the unit after the
  // call. 0.05 nautical miles are 92.6 m, or 303.8 ft, so the text is "304" and the unit becomes
  // feet.
  UNIT_TYPE unit = U_NAUT_MILES_FT;
  T_INFO_vFormatDistance(0.05 * 1852.0, &unit, value);
  EXPECT_STREQ(value, "304");
  EXPECT_EQ(unit, U_FEET);
  unit = U_KM;
  // The distance goes in as metres. 2500 m is long enough to stay in kilometres, so the unit is
  // unchanged.
  T_INFO_vFormatDistance(2500.0, &unit, value);
  EXPECT_STREQ(value, "2.50");
  EXPECT_EQ(unit, U_KM);
  // The depth also goes in as metres: 30.48 m is 100 ft, above the edge at 99.95, so no decimal is
  // shown.
  T_INFO_vFormatDepth(30.48, U_FEET, value, TRUE);
  EXPECT_STREQ(value, "100");
}
