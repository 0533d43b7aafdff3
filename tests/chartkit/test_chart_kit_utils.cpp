// The chart engine's string, number and date helpers: where they differ
// from the C library, the one-number formatter, and the calendar judged by
// coreutils' date on random moments of the whole 31-bit range and by the C
// library's gmtime_r on a regular sweep of it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "chartkit/ut_date.h"
#include "chartkit/ut_string.h"

TEST(ChartKitStrings, CountsBelowOneWriteNothingAndCopiesNeverPad) {
  char d[16];
  memset(d, 'x', sizeof d);
  ut_strncpy(d, "abc", 0);
  ut_strncpy(d, "abc", -3);
  EXPECT_EQ(d[0], 'x');
  // The count is the number of characters copied, and the terminator comes on top, so a
  // destination needs n + 1 bytes. Comparing five bytes also covers the one behind the terminator,
  // which has to keep its x.
  ut_strncpy(d, "abc", 3);
  EXPECT_EQ(std::string(d, 5), std::string("abc\0x", 5)) << "terminator at n, no padding after it";
  memset(d, 'x', sizeof d);
  // The source is longer than the count here. The C library's strncpy would leave the copy without
  // a terminator, while this one puts it at index 2.
  ut_strncpy(d, "abcdef", 2);
  EXPECT_EQ(std::string(d, 4), std::string("ab\0x", 4));
  ut_strcpy(d, "ab");
  ut_strncat(d, "cd", 0);
  EXPECT_STREQ(d, "ab");
  // The count limits what is taken from the source, not the final length: "ab" plus three of the
  // four characters gives "abcde".
  ut_strncat(d, "cdef", 3);
  EXPECT_STREQ(d, "abcde");
  ut_strcat(d, "!");
  EXPECT_STREQ(d, "abcde!");
  EXPECT_EQ(ut_strlen(d), 6);
}

TEST(ChartKitStrings, SignedByteComparesAndAsciiOnlyFolding) {
  // sign is the order expected with case and isign the order without it. The first literal is
  // written in two pieces because a hex escape swallows all hex digits after it, and b and c are
  // hex digits.
  struct Case {
    const char *a, *b;
    int sign, isign;
  } cases[] = {
      {"\x80" "bc", "Abc", -1, -1},  // 0x80 is negative: it sorts before A
      {"ABC", "abd", -1, -1},
      {"ABC", "abc", -1, 0},
      {"[", "{", -1, -1},  // only A-Z fold: 91 against 123
      {"abc", "abc", 0, 0},
      {"ab", "abc", -1, -1},
  };
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (const Case& c : cases) {
    EXPECT_EQ(sign(ut_strcmp(c.a, c.b)), c.sign) << c.a << " " << c.b;
    EXPECT_EQ(sign(ut_stricmp(c.a, c.b)), c.isign) << c.a << " " << c.b;
  }
  // The result is the byte difference itself, here -32. Folding by setting bit 0x20 would turn 91
  // into 123 and wrongly call the two equal.
  EXPECT_EQ(ut_stricmp("[", "{"), 91 - 123);
  // Three characters match after folding; with a count of four, x against y decides.
  EXPECT_EQ(ut_strnicmp("ABCx", "abcy", 3), 0);
  EXPECT_LT(ut_strnicmp("ABCx", "abcy", 4), 0);
  EXPECT_EQ(ut_strnicmp("a", "b", 0), 0);
}

TEST(ChartKitStrings, ItoaRadixes) {
  // Only radix 10 writes a minus sign. The other radixes print the 32-bit pattern, so -5 in radix
  // 16 is fffffffb. INT32_MIN is listed because its magnitude does not fit a signed 32-bit value.
  struct Case {
    S32 v;
    S32 radix;
    const char* text;
  } cases[] = {
      {-5, 10, "-5"},          {-5, 16, "fffffffb"}, {0, 2, "0"},   {5, 2, "101"},
      {INT32_MIN, 10, "-2147483648"}, {255, 16, "ff"}, {1234, 10, "1234"},
  };
  for (const Case& c : cases) {
    char b[40];
    EXPECT_EQ(ut_itoa(c.v, b, c.radix), b);
    EXPECT_STREQ(b, c.text) << c.v << " radix " << c.radix;
  }
  char b[8] = "keep";
  // An unsupported radix returns null and leaves the buffer as it was, so a caller has to check
  // the pointer before using the text.
  EXPECT_EQ(ut_itoa(5, b, 8), nullptr);
  EXPECT_STREQ(b, "keep");
}

TEST(ChartKitStrings, SprintfFormatsOneNumber) {
  // The character after the percent sign is the fill, and it goes in front of the sign: -2.5 in
  // width 5 becomes 0-2.5, where printf gives -02.5. Halves round away from zero, so 2.25 gives
  // 2.3. Text behind the conversion is dropped, and the result is the length of all that was
  // written, so "at 12.3" returns 7.
  struct Case {
    const char* format;
    double v;
    const char* text;
    S32 result;
  } cases[] = {
      {"% 3.1f", 7, "7.0", 3},
      {"% 3.1f", 2.25, "2.3", 3},
      {"% 3.1f", -3.14, "-3.1", 4},
      {"% 3.1f", 999.96, "1000.0", 6},
      {"% 3.1f", -0.04, "-0.0", 4},
      {"% 6.1f", 3.5, "   3.5", 6},
      {"%05.1f", -2.5, "0-2.5", 5},
      {"%06.1f", -2.5, "00-2.5", 6},
      {"% 4.2f", 1.5, "1.50", 4},
      {"% 0.2f", 0.05, "0.05", 4},
      {"% 0.1f", 0.05, "0.1", 3},
      {"% 0.0f", 0, "0", 1},
      {"% 0.0f", 123456789012.0, "123456789012", 12},
      {"at % 3.1f m and more", 12.34, "at 12.3", 7},
  };
  for (const Case& c : cases) {
    char b[64];
    // A buffer full of non-zero bytes makes a missing terminator show up in the string comparison.
    memset(b, 0x7F, sizeof b);
    EXPECT_EQ(ut_sprintf(b, c.format, c.v), c.result) << c.format << " " << c.v;
    EXPECT_STREQ(b, c.text) << c.format << " " << c.v;
  }
  char b[32];
  memset(b, 'x', sizeof b);
  EXPECT_EQ(ut_sprintf(b, "abc", 1.0), 0);
  EXPECT_EQ(std::string(b, 4), "abcx") << "no terminator without a conversion";
  memset(b, 'x', sizeof b);
  EXPECT_EQ(ut_sprintf(b, "%3.1f", 1.0), 0) << "no fill character: the third is no point";
  EXPECT_EQ(b[0], 'x');
  EXPECT_EQ(ut_sprintf(b, "% 3.", 1.0), 0);
  // Values without digits return 0 as well, but 0 does not promise an untouched buffer, as the
  // minus sign below shows.
  EXPECT_EQ(ut_sprintf(b, "% 3.1f", INFINITY), 0);
  EXPECT_EQ(ut_sprintf(b, "% 3.1f", -INFINITY), 0);
  EXPECT_EQ(b[0], '-') << "the sign was written before the digits ran out";
  EXPECT_EQ(ut_sprintf(b, "% 3.1f", NAN), 0);
}

namespace {

// Runs date -u over lines of input, one output line each.
std::vector<std::string> Date(const std::vector<std::string>& in, const char* format) {
  // mkstemp writes the chosen name over the X characters, so this must be a writable array. The
  // same name then serves the command and the unlink.
  char path[] = "/tmp/ut_date_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  FILE* f = fdopen(fd, "w");
  for (const std::string& s : in) fprintf(f, "%s\n", s.c_str());
  // Closing flushes the lines to disk before date reads them, and it closes fd too.
  fclose(f);
  // The quotes keep the spaces of the format inside one shell argument, so a format must not
  // contain a single quote itself. Error text is discarded; callers notice a failure by the number
  // of lines.
  const std::string cmd = std::string("date -u -f ") + path + " '+" + format + "' 2>/dev/null";
  std::vector<std::string> out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char line[128];
    while (fgets(line, sizeof line, p) != nullptr) out.emplace_back(line, strcspn(line, "\n"));
    pclose(p);
  }
  unlink(path);
  return out;
}

}  // namespace

TEST(ChartKitDates, AgreeWithCoreutilsDateInBothDirections) {
  // The fixed seed gives the same moments on each run, so a failure can be repeated.
  std::mt19937 rng(80);
  std::uniform_int_distribution<S32> any(0, INT32_MAX);
  // Besides both ends of the range these are 1 January 2000, noon on 29 February 2000 and midnight
  // on 29 February 1972.
  std::vector<S32> ts = {0, 946684800, INT32_MAX, 951825600, 68169600};
  while (ts.size() < 1000) ts.push_back(any(rng));
  std::vector<std::string> in;
  for (S32 t : ts) in.push_back("@" + std::to_string(t));
  // The first two fields mirror the packed forms, day-month-year and hour-minute-second read as
  // decimal numbers: noon on 29 February 2000 is 290200 and 120000. The rest is calendar text for
  // the way back.
  const std::vector<std::string> want = Date(in, "%-d%m%y %-H%M%S %Y-%m-%d %H:%M:%S");
  if (want.size() != ts.size()) GTEST_SKIP() << "coreutils date not usable";
  std::vector<std::string> back;
  for (size_t i = 0; i < ts.size(); i++) {
    UT_DATE d = 0;
    UT_TIME tm = 0;
    ASSERT_EQ(ut_time2date(ts[i], &d, &tm, 0), 0);
    unsigned wd = 0, wt = 0;
    ASSERT_EQ(sscanf(want[i].c_str(), "%u %u", &wd, &wt), 2);
    EXPECT_EQ(d, wd) << ts[i];
    EXPECT_EQ(tm, wt) << ts[i];
    // Everything after the second space is the calendar text, kept as input for the second run of
    // date.
    back.push_back(want[i].substr(want[i].find(' ', want[i].find(' ') + 1) + 1));
    UT_TIME_T t = -1;
    EXPECT_EQ(ut_date2time(0, d, tm, &t), 0);
    EXPECT_EQ(t, ts[i]);
  }
  // From calendar text to seconds the other way round.
  const std::vector<std::string> secs = Date(back, "%s");
  ASSERT_EQ(secs.size(), ts.size());
  for (size_t i = 0; i < ts.size(); i++) {
    UT_TM tm = {};
    int y, mo, d, h, mi, s;
    ASSERT_EQ(sscanf(back[i].c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s), 6);
    // Months count from 0 and years from 1900. The last two fields stay 0, so the conversion
    // cannot rely on them.
    tm = {s, mi, h, d, mo - 1, y - 1900, 0, 0};
    UT_TIME_T t = -1;
    EXPECT_EQ(ut_tm2gmt(&t, &tm), 0);
    EXPECT_EQ(std::to_string(t), secs[i]);
  }
}

// Seconds to calendar fields and back over the whole 32-bit range (every
// 37 days and a few hours, leap days and the century leap day included)
// agree with the C library's gmtime_r.
TEST(ChartKitDates, CalendarFieldsAgreeWithTheCLibraryOverTheRange) {
  int checked = 0;
  // The counter is 64 bits wide because the step past the last moment exceeds 32 bits.
  for (S64 t = 0; t <= 0x7FFFFFFF; t += 37 * 86400 + 12345) {
    // Each step tests the moment itself and the first and last second of its day, where an error
    // in the day count would show. The minimum keeps the last one inside the range.
    for (const S64 at : {t, t - t % 86400, std::min<S64>(t - t % 86400 + 86399, 0x7FFFFFFF)}) {
      UT_TM u{};
      ASSERT_EQ(ut_gmtime((UT_TIME_T)at, &u), 0);
      const time_t h = (time_t)at;
      struct tm c {};
      ASSERT_NE(gmtime_r(&h, &c), nullptr);
      ASSERT_EQ((std::array<int, 7>{u.tm_year, u.tm_mon, u.tm_mday, u.tm_hour, u.tm_min, u.tm_sec, u.tm_yday}),
                (std::array<int, 7>{c.tm_year, c.tm_mon, c.tm_mday, c.tm_hour, c.tm_min, c.tm_sec, c.tm_yday}))
          << at;
      UT_TIME_T back = -1;
      ASSERT_EQ(ut_tm2gmt(&back, &u), 0) << at;
      ASSERT_EQ(back, at);
      checked++;
    }
  }
  const S64 leap[] = {951782400 /* 29 Feb 2000 */, 1709164800 /* 29 Feb 2024 */, 2147483647};
  for (const S64 at : leap) {
    UT_TM u{};
    ut_gmtime((UT_TIME_T)at, &u);
    UT_TIME_T back = -1;
    EXPECT_EQ(ut_tm2gmt(&back, &u), 0);
    EXPECT_EQ(back, at);
  }
  // Guards against a loop that hardly runs: 670 steps of three moments make 2010 checks.
  EXPECT_GT(checked, 1000);
}

TEST(ChartKitDates, PackedDatesAndTheirLimits) {
  UT_DATE d = 0;
  UT_TIME tm = 0;
  EXPECT_EQ(ut_time2date(0, &d, &tm, 0), 0);
  EXPECT_EQ(d, 10170u);
  EXPECT_EQ(ut_time2date(2147483647, &d, &tm, 0), 0);
  EXPECT_EQ(d, 190138u);
  EXPECT_EQ(tm, 31407u);
  // The sum leaving the range in either direction writes nothing.
  d = tm = 7;
  // The sum of clock and offset has to stay within 0 to 2147483647; one second more is refused
  // with 4.
  EXPECT_EQ(ut_time2date(2147483647, &d, &tm, 1), 4);
  EXPECT_EQ(ut_time2date(3600, &d, &tm, 2147483647), 4);
  EXPECT_EQ(ut_time2date(10, &d, &tm, -11), 4);
  EXPECT_EQ(ut_time2date(-1, &d, &tm, 3600), 0) << "either order of clock and offset";
  EXPECT_EQ(ut_time2date(7, &d, &tm, 0), 0);
  EXPECT_EQ(tm, 7u);
  UT_TIME_T t = 0;
  // The offset is subtracted on the way back: 12:00 at one hour ahead is 11:00 UTC, 951825600 -
  // 3600.
  EXPECT_EQ(ut_date2time(3600, 290200, 120000, &t), 0);
  EXPECT_EQ(t, 951822000);
  EXPECT_EQ(ut_date2time(3600, 290201, 120000, &t), 3);
  // One second of offset puts the first midnight of 1970 at -1, before the range.
  EXPECT_EQ(ut_date2time(1, 10170, 0, &t), 3);
  EXPECT_EQ(t, -1);
  // Hours are not tested against 23: the count leaves 32 bits.
  t = 5;
  // 9990000 reads as 999 hours, which added to the last day of the range goes past 2147483647.
  EXPECT_EQ(ut_date2time(0, 190138, 9990000, &t), 3);
  EXPECT_EQ(t, 5);
  EXPECT_EQ(ut_date2time(INT32_MIN, 190138, 0, &t), 3);
  EXPECT_EQ(t, 5);
  // A result of 0 means valid and 1 invalid; -1 marks a check that is not made for that row.
  struct Valid {
    U32 v;
    S32 date, time;
  } valid[] = {{290200, 0, -1}, {290204, 0, -1}, {290201, 1, -1}, {311299, 0, -1}, {311300, 1, -1},
               {1299, 1, -1},   {235959, -1, 0}, {236000, -1, 1}, {1260, -1, 1},   {310470, 1, -1}};
  for (const Valid& c : valid) {
    if (c.date >= 0) {
      EXPECT_EQ(ut_dateisvalid(c.v), c.date) << c.v;
    }
    if (c.time >= 0) {
      EXPECT_EQ(ut_timeisvalid(c.v), c.time) << c.v;
    }
  }
  UT_DATETIME dt = {1, 2};
  EXPECT_EQ(ut_mkdatetime(&dt, 10170, 246000), 1);
  EXPECT_EQ(dt.Date, 1u);
  EXPECT_EQ(ut_mkdatetime(&dt, 10170, 120000), 0);
  EXPECT_EQ(dt.Time, 120000u);
  S32 y = 0;
  // Two-digit years turn at 70: 69 is 2069 and 70 is 1970.
  ut_getcompleteyear(10169, &y);
  EXPECT_EQ(y, 2069);
  ut_getcompleteyear(10170, &y);
  EXPECT_EQ(y, 1970);
  EXPECT_EQ(ut_yearofuttimet(-1, &y), 4);
  // 31 April has no second: the best lower bound stays.
  UT_TM apr31 = {0, 0, 0, 31, 3, 100, 0, 0};
  // The error result comes with a written value here, so t must not be taken as unchanged after a
  // 3.
  EXPECT_EQ(ut_tm2gmt(&t, &apr31), 3);
  EXPECT_EQ(t, 957139199) << "2000-04-30 23:59:59";
  UT_TM before = {0, 0, 0, 31, 11, 69, 0, 0};
  EXPECT_EQ(ut_tm2gmt(&t, &before), 3);
}

TEST(ChartKitDates, SignedOffsets) {
  // Offsets are packed as hours, minutes and seconds with one sign for the whole: 5400 seconds are
  // 1:30:00, or 13000. The largest is 9999:59:59, which is 35999999 seconds.
  struct Case {
    S32 secs;
    S32 ofs;
  } cases[] = {{-5400, -13000}, {5400, 13000}, {0, 0}, {35999999, 99995959}, {-35999999, -99995959}, {59, 59}};
  for (const Case& c : cases) {
    EXPECT_EQ(ut_secstotimeofs(c.secs), c.ofs) << c.secs;
    EXPECT_EQ(ut_timeofstosecs(c.ofs), c.secs) << c.ofs;
  }
  // Beyond the limit the answer is 0, which a caller cannot tell from a true zero offset.
  EXPECT_EQ(ut_secstotimeofs(36000000), 0);
  EXPECT_EQ(ut_secstotimeofs(-36000000), 0);
  EXPECT_EQ(ut_timeofstosecs(99995960), 0);
  // The sum carries in sixties but does not wrap at midnight: 23:30 plus 1:00 is 24:30.
  EXPECT_EQ(ut_addtimeofs(233000, 10000), 243000);
  EXPECT_EQ(ut_addtimeofs(-13000, 13000), 0);
  EXPECT_EQ(ut_addtimeofs(99995959, 1), 0);
  EXPECT_EQ(ut_addtimeofs(INT32_MAX, 1), 0);
}
