// Tide and current station records of generated port-services files
// loaded into the engines' working records: the constituent count's limit,
// dropped constituents, references of the wrong method or outside their
// table, the units, the tabular records of each method and length, the
// method-9 lists' caps, rotary and secondary currents, and a block longer
// than the buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tide_fixture.h"

namespace bp_test {

using chartgen::Pairs;
using chartgen::Site;
using chartgen::StationRecord;
namespace cg = chartgen;

// Four levels marked as not given. The loader has to bring the mark through, since a 0 would read
// as a real height.
const float kNoLevels[4] = {cg::NotGiven(), cg::NotGiven(), cg::NotGiven(), cg::NotGiven()};

// Builds n constituents of equal amplitude whose phases step by 7 degrees and wrap at 360, so
// entry 1 has 7 and entry 52 has 4. Neighbouring phases differ, which makes an entry read from the
// wrong place show up.
Pairs Constituents(int n, float amplitude = 0.5f) {
  Pairs p;
  for (int i = 0; i < n; i++) p.push_back({amplitude, (float)(i * 7 % 360)});
  return p;
}

// Takes the record by value and moves it on, so a named record passed in stays usable by the
// caller.
Site Station(const char* name, uint32_t q, StationRecord tide) { return StationSite(name, q, std::move(tide)); }

using Found = FoundStation;
// Sites count from 1 in the order given to Open. The tests use table 13 for stations of class 17
// and table 14 for those of class 25.
Found Find(BPTABLE* t, SINT site, int table) { return FindStation(t, site, table); }
ERRORCODE LoadTide(BPTABLE* t, SINT site, TC_NOAA_TIDE* p) { return LoadTideStation(t, site, p); }

TEST(TideStation, HarmonicTideConstituentsUpTo150) {
  struct Case {
    int n;
    ERRORCODE expected;
  } cases[] = {{150, ERR_SUCCESS}, {151, ERR_TC_TOO_MANY}, {0, ERR_SUCCESS}};
  // Each case builds its own file with one station, so the constituent count is what differs
  // between the runs. 150 is the last count accepted, and 0 is valid too.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    BpFile f;
    f.Open("H.BP2", {Station("S", 17, {0x00, cg::HarmonicTideRecord(-300, kNoLevels, 1.5f, Constituents(c.n))})});
    // Set by hand after opening, so that the local shift has a known offset to start from: 3600 -
    // (-18000) = 21600 seconds.
    f.get()->HarmonicInfoTable.LocalTimeOffset = 3600;
    static TC_NOAA_TIDE p;
    EXPECT_EQ(LoadTide(f.get(), 1, &p), c.expected);
    // After a refused load the contents of the record are not specified here, so nothing more is
    // compared.
    if (c.expected != ERR_SUCCESS) continue;
    EXPECT_EQ(p.primary.num_components, c.n);
    EXPECT_EQ(f.get()->HarmonicInfoTable.num_cst, c.n);
    // The working record holds heights in thousandths as whole numbers: 1.5 becomes 1500.
    EXPECT_EQ(p.primary.datum, 1500);
    // The file gives the zone in minutes and the working record in seconds: -300 becomes -18000.
    EXPECT_EQ(p.primary_zone_offset, -300 * 60);
    EXPECT_EQ(p.station_local_shift, 3600 + 300 * 60);
    EXPECT_TRUE(IsNaF(p.levels[0])) << "a level not given stays so";
    // With no constituents, c.n - 1 would index before the array. The check of entry 1 also needs
    // at least two, which the 150 case has.
    if (c.n > 0) {
      EXPECT_EQ(p.primary.components[0].amplitude, 500);
      EXPECT_EQ(p.primary.components[c.n - 1].index, c.n - 1);
      // Phases are kept as a fraction of a full turn in fixed point, not as degrees.
      EXPECT_EQ(p.primary.components[1].phase, tc_ToFixed(7.0 / 360.0));
    }
  }
}

TEST(TideStation, DroppedConstituentsFeetAndSecondaries) {
  // Entries 1 and 3 have no amplitude. Entry 0 has phase 0 and entry 1 phase 30, so the result
  // shows that the amplitude decides what is dropped, not the phase.
  Pairs some = {{1.0f, 0}, {0.0f, 30}, {0.3f, 30}, {0, 0}, {0.15f, 90}};
  const float feetLevels[4] = {1.0f, 2.0f, cg::NotGiven(), 4.0f};
  // Bit 0 of the format marks feet. The same datum of 1.0 would become 1000 with format 0x00, but
  // becomes 304 here.
  StationRecord primary{0x01, cg::HarmonicTideRecord(0, feetLevels, 1.0f, some)};
  // The last number is the reference's site, counted from 1, so this port refers to FEET. Its own
  // format lacks the feet bit, yet its height offsets are read in the reference's unit.
  StationRecord secondary{0x00, cg::SecondaryTideRecord(60, 10.0f, 1.1f, 0.25f, cg::NotGiven(), 0.9f, -0.1f), 1};
  StationRecord ofMethod4{0x40, cg::HarmonicTideRecord(0, kNoLevels, 0, some)};
  // Refers to site 3, which exists but has format 0x40, so the failure comes from the method and
  // not from the lookup.
  StationRecord wrongRef{0x00, cg::SecondaryTideRecord(0, 1, 1, 1, 1, 1, 1), 3};
  StationRecord outside{0x00, cg::SecondaryTideRecord(0, 1, 1, 1, 1, 1, 1), -1};
  BpFile f;
  f.Open("D.BP2", {Station("FEET", 17, primary), Station("SECONDARY", 17, secondary), Station("M4", 17, ofMethod4),
                   Station("WRONG", 17, wrongRef), Station("OUTSIDE", 17, outside)});
  static TC_NOAA_TIDE p;
  ASSERT_EQ(LoadTide(f.get(), 1, &p), ERR_SUCCESS);
  EXPECT_EQ(p.primary.num_components, 3) << "amplitudes of 0 are dropped";
  EXPECT_EQ(p.primary.components[1].index, 2) << "the kept keep their place in the record";
  EXPECT_EQ(p.primary.components[2].index, 4);
  EXPECT_EQ(p.primary.components[0].amplitude, 304);
  EXPECT_EQ(p.primary.datum, 304) << "304.8 mm truncated";
  // This field keeps the unrounded millimetres beside the whole number in the primary record.
  EXPECT_NEAR(p.datum, 304.8, 1e-4);
  EXPECT_NEAR(p.levels[1], 609.6, 1e-3);
  EXPECT_TRUE(IsNaF(p.levels[2]));

  ASSERT_EQ(LoadTide(f.get(), 2, &p), ERR_SUCCESS);
  // A secondary keeps its own zone, 60 minutes, apart from the reference's zone of 0.
  EXPECT_EQ(p.station_zone_offset, 3600);
  EXPECT_EQ(p.primary_zone_offset, 0);
  EXPECT_EQ(p.secondaryStation.hw_time_offset, 600);
  EXPECT_EQ(p.secondaryStation.hw_ratio, tc_ToFixed(1.1f));
  // 0.25 ft is 76.2 mm; adding 0.5 and truncating gives 76.
  EXPECT_EQ(p.secondaryStation.hw_height_offset, 76) << "0.25 ft in the reference's feet, rounded";
  EXPECT_TRUE(IsNaF(p.secondary[1])) << "the low-water time offset is not given";
  EXPECT_EQ(p.secondaryStation.lw_height_offset, -29) << "-30.48 + 0.5 truncated";
  EXPECT_EQ(p.primary.num_components, 3) << "the reference's constituents";

  EXPECT_EQ(LoadTide(f.get(), 4, &p), ERR_TC_WRONG_REFERENCE) << "a reference of method 4";
  EXPECT_EQ(LoadTide(f.get(), 5, &p), ERR_BP_DATA_OFFSET) << "a reference outside its table";
}

TEST(TideStation, TabularTideRecords) {
  float singles[13];
  for (int k = 0; k < 13; k++) singles[k] = (float)(k + 1);
  // Index 10 is series 11, which must load as 0 and not as the mark for a missing value.
  singles[10] = cg::NotGiven();
  float monthly[12];
  for (int k = 0; k < 12; k++) monthly[k] = 0.01f * (float)(k + 1);
  const float levels[4] = {1, 2, 3, 4};
  std::vector<std::vector<float>> lists(14);
  // Each list starts as its own series number, so a value read from a neighbouring list is
  // recognisable.
  for (int k = 0; k < 14; k++) lists[(size_t)k] = {(float)(k + 1)};
  lists[0] = std::vector<float>(12, 0.5f);  // 12 coefficients: 10 kept
  // Index 9 is the last coefficient kept. Its different value shows that the cut falls after it
  // and not before.
  lists[0][9] = 0.9f;
  lists[3] = std::vector<float>(14, 0.25f);  // 14 monthly values: 12 kept
  lists[11] = {cg::NotGiven(), cg::NotGiven()};
  // The eight times are not stored row by row: times[2] = 30 lands in [0][1] and times[7] = 80 in
  // [1][3].
  const float times[8] = {10, 20, 30, 40, 50, 60, 70, 80}, heights[4] = {0.1f, 0.2f, cg::NotGiven(), 0.4f};
  BpFile f;
  f.Open("BA.BP2", {Station("SHORT", 17, {0x80, cg::TabularTideRecord(60, levels, singles)}),
                    Station("LONG", 17, {0x81, cg::TabularTideRecord(60, levels, singles, monthly)}),
                    Station("LISTS", 17, {0x90, cg::TabularTideListsRecord(0, levels, lists)}),
                    Station("SECONDARY", 17, {0x20, cg::TabularSecondaryRecord(times, heights), 2}),
                    Station("BAD REF", 17, {0x20, cg::TabularSecondaryRecord(times, heights), 4})});
  BPTABLE* t = f.get();
  static TC_BA_TIDE p;
  auto load = [&](SINT site) {
    const Found fd = Find(t, site, 13);
    // Cleared before each load, so that flags and series from the previous station cannot satisfy
    // the next checks. The table pointer must be set again afterwards.
    p = {};
    p.pTable = t;
    U16 format = (U16)fd.format;
    return tc_BATideDataLoad(&p, fd.item, fd.offset, fd.refOffset, fd.length, &format);
  };
  ASSERT_EQ(load(1), ERR_SUCCESS);
  EXPECT_EQ(p.flags & 0x2000, 0) << "88 bytes: no series 14";
  EXPECT_EQ(p.series[13][0], 0.0);
  EXPECT_EQ(p.series[10][0], 0.0) << "series 11 not given is 0";
  EXPECT_EQ(p.series[8][0], 9.0);
  EXPECT_EQ(p.zone_offset, 3600);
  ASSERT_EQ(load(2), ERR_SUCCESS);
  EXPECT_EQ(p.flags & 0x2000, 0x2000) << "132 bytes: twelve values";
  EXPECT_NEAR(p.series[13][11], 0.12, 1e-6);
  EXPECT_NEAR(p.levels[3], 4 * 0.3048, 1e-6) << "feet to metres";
  ASSERT_EQ(load(3), ERR_SUCCESS);
  // Bit n stands for series n + 1 holding more than one value: series 1, 4 and 12 here. Series 12
  // counts although both its values are not given.
  EXPECT_EQ(p.flags, 0x1 | 0x8 | 0x800);
  EXPECT_NEAR(p.series[0][9], 0.9, 1e-6) << "ten coefficients kept";
  EXPECT_NEAR(p.series[3][11], 0.25, 1e-6);
  EXPECT_EQ(p.series[4][0], 5.0) << "the lists after a capped one keep their place";
  EXPECT_EQ(p.series[11][0], 0.0) << "series 12 not given is 0";
  EXPECT_EQ(p.series[13][0], 14.0);
  ASSERT_EQ(load(4), ERR_SUCCESS);
  EXPECT_EQ(p.time_differences[0][1], 30 * 60);
  EXPECT_EQ(p.time_differences[1][3], 80 * 60);
  EXPECT_NEAR(p.height_differences[3], 0.4 * 0.3048, 1e-6) << "in the reference's feet";
  EXPECT_TRUE(IsNaF(p.height_differences[2]));
  // Both formats are kept: the reference's feet bit decides the unit of the height differences,
  // while the station's own format shows it is a secondary.
  EXPECT_EQ(p.reference_format, 0x81);
  EXPECT_EQ(p.station_format, 0x20);
  EXPECT_EQ(load(5), ERR_TC_WRONG_REFERENCE) << "a secondary port as reference";
}

TEST(TideStation, HarmonicCurrentsReversingRotaryAndSecondary) {
  // The second minor pair has no amplitude, so the minor axis ends up with one component.
  const Pairs major = {{1.2f, 10}, {0.4f, 40}}, minor = {{0.3f, 100}, {0, 0}};
  const float times[4] = {-30, 15, 20, -10}, directions[2] = {45, 225};
  BpFile f;
  f.Open("C.BP2", {Station("REV", 25, {0x00, cg::HarmonicCurrentRecord(0, 80, 260, 0.5f, major)}),
                   Station("ROT", 25, {0x08, cg::HarmonicCurrentRecord(0, 80, 260, 0.5f, major, &minor, 0.1f)}),
                   Station("SEC", 25, {0x00, cg::SecondaryCurrentRecord(60, times, 0.8f, 1.2f, directions), 1}),
                   Station("SHORT", 25, {0x00, cg::SecondaryCurrentRecord(60, times, 0.8f, 1.2f), 1}),
                   Station("KNOTS100", 25, {0x02, cg::HarmonicCurrentRecord(0, 80, 260, 0.5f, major)})});
  BPTABLE* t = f.get();
  static TC_NOAA_CURRENT p;
  auto load = [&](SINT site) {
    const Found fd = Find(t, site, 14);
    // Resets the whole record for the current kind and ties it to the table before each load, so
    // no station sees leftovers from the one before.
    tc_InitGlobalsStruct(&p, TC_KIND_NOAA_CURRENT, t);
    U16 format = (U16)fd.format;
    return tc_NOAACurrentDataLoad(&p, fd.item, fd.offset, (SINT)fd.refTable, fd.refOffset, fd.length, &format);
  };
  ASSERT_EQ(load(1), ERR_SUCCESS);
  EXPECT_EQ(p.current[0].axis.datum, 500);
  EXPECT_EQ(p.current[0].axis.num_components, 2);
  EXPECT_EQ(p.current[0].axis.components[0].amplitude, 1200);
  // Directions are held in minutes of arc: 80 degrees is 4800.
  EXPECT_EQ(p.current[0].flood_direction, 80 * 60);
  EXPECT_EQ(p.current[0].ebb_direction, 260 * 60);
  ASSERT_EQ(load(2), ERR_SUCCESS);
  EXPECT_EQ(p.current[1].axis.datum, 100);
  EXPECT_EQ(p.current[1].axis.num_components, 1);
  // The minor axis points at an array inside the table object, so its components are not part of p
  // and depend on the table staying alive.
  EXPECT_EQ(p.current[1].axis.components, t->HarmonicInfoTable.MHC.HarmonicComponentB);
  EXPECT_EQ(p.rotary.reference_direction, 0) << "kind bits exactly 8";
  // This points into p itself; a plain copy of p would still refer to the original's rotary data.
  EXPECT_EQ(p.secondaryCurrent.pRotary, &p.rotary);
  ASSERT_EQ(load(3), ERR_SUCCESS);
  EXPECT_EQ(p.station_zone_offset, 3600);
  EXPECT_EQ(p.secondaryCurrent.slack_before_flood, -1800);
  EXPECT_EQ(p.secondaryCurrent.ebb_time, -600);
  EXPECT_EQ(p.secondaryCurrent.flood_ratio, tc_ToFixed(0.8f));
  EXPECT_EQ(p.secondaryCurrent.flood_direction, 45 * 60);
  EXPECT_EQ(p.current[0].axis.num_components, 2) << "the reference's constituents";
  ASSERT_EQ(load(4), ERR_SUCCESS);
  EXPECT_EQ(p.secondaryCurrent.flood_direction, 0) << "a record of 28 bytes names no direction";
  EXPECT_EQ(p.secondary_flood, 0.0);
  ASSERT_EQ(load(5), ERR_SUCCESS);
  // With format bit 0x02 the speeds are scaled by 100 instead of 1000, so 0.5 becomes 50.
  EXPECT_EQ(p.current[0].axis.datum, 50) << "speed factor 100";
  EXPECT_TRUE(p.current[0].factor100);
}

TEST(TideStation, TabularCurrentAndOverlongBlocks) {
  cg::TabularCurrentRow rows[13];
  // The second column grows by 45 per row up to 540, which shows that directions past 360 are
  // stored as they stand.
  for (int k = 0; k < 13; k++) rows[k] = {(uint8_t)k, (uint16_t)(45 * k), 1.0f + k, 7, 2.0f + k};
  cg::TabularCurrentRow missing[13];
  for (int k = 0; k < 13; k++) missing[k] = rows[k];
  // One missing speed in one row is enough to make the whole load fail.
  missing[6].e = cg::NotGiven();
  const float levels[4] = {1, 2, 3, 4};
  float singles[13] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  std::vector<std::vector<float>> huge(14, std::vector<float>(100, 1.0f));
  Site port = Station("PORT", 17, {0x80, cg::TabularTideRecord(0, levels, singles)});
  // The trailing numbers are the reference's site and its table: a current station of table 14
  // leaning on port 1 of table 13.
  Site stream = Station("STREAM", 25, {0x20, cg::TabularCurrentRecord(-5, rows), 1, 13});
  Site gap = Station("GAP", 25, {0x20, cg::TabularCurrentRecord(-5, missing)});
  Site big = Station("BIG", 17, {0x90, cg::TabularTideListsRecord(0, levels, huge)});
  BpFile f;
  f.Open("BC.BP2", {port, stream, gap, big});
  BPTABLE* t = f.get();
  static TC_BA_CURRENT c;
  static TC_BA_TIDE p;
  auto load = [&](SINT site) {
    const Found fd = Find(t, site, 14);
    // The loader fills two records, the stream's rows in c and the reference port in p, so both
    // are cleared each time.
    c = {};
    c.pTable = t;
    p = {};
    U16 format = (U16)fd.format;
    return tc_BACurrentDataLoad(&c, &p, fd.item, fd.offset, (SINT)fd.refTable, fd.refOffset, fd.length, &format);
  };
  ASSERT_EQ(load(2), ERR_SUCCESS);
  EXPECT_EQ(c.value, -5);
  EXPECT_EQ(c.rows[12][1], 540.0);
  EXPECT_EQ(c.rows[3][4], 5.0);
  EXPECT_EQ(t->HarmonicInfoTable.max_cst, 133u) << "the constituent set is read";
  EXPECT_EQ(p.series[8][0], 9.0) << "the reference standard port is loaded";
  EXPECT_EQ(load(3), ERR_TC_NOT_GIVEN);
  // 14 lists of 100 values: 5,646 bytes, more than the buffer holds.
  const Found fd = Find(t, 4, 13);
  // Confirms that the block really exceeds the buffer, so the error below is about its length.
  EXPECT_GT(fd.length, TC_UC_BUFFER_SIZE);
  p = {};
  p.pTable = t;
  U16 format = (U16)fd.format;
  EXPECT_EQ(tc_BATideDataLoad(&p, fd.item, fd.offset, 0, fd.length, &format), ERR_TC_TOO_MANY);
}

}  // namespace bp_test
