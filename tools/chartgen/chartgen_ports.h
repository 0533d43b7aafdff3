// The port-services database of the test cards (the card's ".BP2" file and
// the copy inside the vector chart): sites with their names, positions,
// services, files, photos and named values, the service catalogue every
// database carries with its texts in English and French, and the options
// that write the faults the reader must withstand.
#pragma once

#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

namespace chartgen {

// The service catalogue: groups (table 6) and items (table 7), 1-based
// codes. Group 1 and item 1 share their code (a swap of type and code
// shows). Engine repairs lie two groups deep.
enum : uint16_t { GROUP_FUEL = 1, GROUP_WATER = 2, GROUP_REPAIRS = 3, GROUP_ENGINE = 4, GROUP_INFORMATION = 5 };
enum : uint16_t {
  ITEM_DIESEL = 1,          // under Fuel
  ITEM_PETROL = 2,          // under Fuel
  ITEM_FRESH_WATER = 3,     // under Water
  ITEM_ENGINE_REPAIRS = 4,  // under Engine, under Repairs
  ITEM_SLIPWAY = 5,         // top level
  ITEM_PILOT_BOOK = 6,      // under Information; data in table 16
  ITEM_PHOTOS = 7,          // under Information; data in table 15
  ITEM_PORT_DETAILS = 8,    // under Information; data in table 256 (named values)
  ITEM_TIDES = 9,           // data in table 13
  ITEM_CURRENTS = 10,       // data in table 14
};
constexpr int SERVICE_GROUPS = 5, SERVICE_ITEMS = 10;
// The texts of a group or item (type 0 group, 1 item) in English and
// French.
const char* ServiceText(int type, uint16_t code, bool french = false);

// The languages of every database: English (code 1) and French (code 3).
constexpr int BP_LANGUAGE_ENGLISH = 1, BP_LANGUAGE_FRENCH = 3;
// The named values' names: "Tel." in English is "T\xe9l\xe9phone" in French.
const char* const TEL_NAME_EN = "Tel.";
const char* const TEL_NAME_FR = "T\xe9l\xe9phone";
const char* const DEPTH_NAME_EN = "Depth";
const char* const BERTHS_NAME_EN = "Berths";
const char* const FUEL_DOCK_NAME_EN = "Fuel dock";
const char* const IDS_NAME_EN = "Ids";
const char* const MASTER_NAME_EN = "Harbour master";
const char* const NUMBER_NAME_EN = "Number";

// The named values of a port (table 256, described in table 17), in this
// order: "Depth" (type 2, kind 0x21: a 16-bit value / 32), "Berths" (type
// 2, kind 3: signed 16-bit, 0x7FFF not given, 0x7FFE undetermined), "Fuel
// dock" (type 0: enumerant 1 "Yes", 2 "No"), "Ids" (a counted list of
// 32-bit values, kind 130), "Tel." (type 1, kind 0: a counted text),
// "Harbour master" (type 1, kind 1: a token, the name below) and "Number"
// (type 4, kind 2: a 32-bit id).
struct PortValues {
  const char* telephone = "";
  uint16_t depth32 = 64;
  uint16_t berths = 0x7FFF;
  uint8_t fuelDock = 1;
  std::vector<uint32_t> ids = {7, 9};
  uint32_t number = 4711;
};
const char* const HARBOUR_MASTER = "J. Smith";

// A photo or file entry of a site (table 15): its S-57 object code, its
// file (a name of table 16) and its unique id.
struct SitePhoto {
  uint8_t s57;
  const char* file;
  uint32_t uniqueId;
};

// A tide or current station's data as a chart stores them: the format
// word of its service data record (bits 0-1 unit, 2-3 current kind, 4-7
// method) and its data block; a secondary station names its reference by
// the reference's site (1-based; a negative number writes an offset outside
// the reference's table) and the reference's table (13 or 14; 0: the
// station's own).
struct StationRecord {
  uint16_t format = 0;
  std::vector<uint8_t> bytes;
  int referenceSite = 0;
  uint16_t referenceTable = 0;
};

// The not-given marker of a station's reals.
float NotGiven();
// Station blocks field by field (reals little-endian IEEE singles): a
// harmonic tide primary (levels, datum and n (amplitude, phase) pairs:
// 36 + 8 n bytes) and secondary (high- and low-water time offsets in
// minutes, ratios and height offsets: 28 bytes); a harmonic current
// primary (flood and ebb directions, datum, pairs; with a second axis, its
// datum and pairs after them) and secondary (time differences in minutes,
// speed ratios and, when given, the directions: 28 or 64 bytes); a tabular
// standard port of method 8 (the single values of series 1 to 13 and, when
// given, the twelve of series 14: 88 or 132 bytes) or 9 (the 14 lists);
// a tabular secondary port (eight time and four height differences and,
// when given, twelve further values: 64 or 112 bytes); a tabular current
// (its value and 13 rows of (u8, u16, real, u16, real): 177 bytes).
using Pairs = std::vector<std::pair<float, float>>;
std::vector<uint8_t> HarmonicTideRecord(int16_t meridian, const float levels[4], float datum, const Pairs& constituents);
std::vector<uint8_t> SecondaryTideRecord(int16_t meridian, float hwTime, float hwRatio, float hwHeight, float lwTime,
                                         float lwRatio, float lwHeight);
std::vector<uint8_t> HarmonicCurrentRecord(int16_t meridian, float flood, float ebb, float datum, const Pairs& major,
                                           const Pairs* minor = nullptr, float datum2 = 0);
std::vector<uint8_t> SecondaryCurrentRecord(int16_t meridian, const float times[4], float floodRatio, float ebbRatio,
                                            const float* directions = nullptr);
std::vector<uint8_t> TabularTideRecord(int16_t meridian, const float levels[4], const float singles[13],
                                       const float* monthly = nullptr);
std::vector<uint8_t> TabularTideListsRecord(int16_t meridian, const float levels[4],
                                            const std::vector<std::vector<float>>& lists);
std::vector<uint8_t> TabularSecondaryRecord(const float times[8], const float heights[4],
                                            const float* further = nullptr);
struct TabularCurrentRow {
  uint8_t a;
  uint16_t b;
  float c;
  uint16_t d;
  float e;
};
std::vector<uint8_t> TabularCurrentRecord(int16_t value, const TabularCurrentRow rows[13]);

// The stations of the test card (and of the tests that show their days):
// a harmonic tide station (datum 0.5 m; rows 0 to 3 of the constituent
// table, M2 1.0 m at 0, S2 0.3 m at 30, K1 0.15 m at 90 and O1 0.1 m at
// 120 degrees), a tabular standard port (method 9: mean level 0.5 m, M2
// 1.0 m at 0 degrees, nothing else) and a harmonic reversing current
// (flood 5 and ebb 185 degrees true, M2 2.0 kn).
StationRecord CardTideStation();
StationRecord CardTabularPort();
StationRecord CardCurrentStation();

struct Site {
  const char* name;
  uint32_t qualifierCode;  // 0 port, 17 tide station, 25 current station
  int32_t x, y;            // Mercator metres
  // Services listed in this order (items of the catalogue), then one
  // entry per pilot-book file, one for the photos and one for the values.
  std::vector<uint16_t> services = {};
  std::vector<const char*> pilotBooks = {};
  std::vector<SitePhoto> photos = {};
  std::optional<PortValues> values = {};
  // A secondary site: the 1-based position of its main port in the list.
  int mainSite = 0;
  int16_t iconDx = 0, iconDy = 0;
  uint32_t rangeExponent = 6;
  // Its tide (table 13) and current (table 14) station data.
  std::optional<StationRecord> tide = {}, current = {};
};

// Faults the reader must withstand, written on request.
struct PortServicesOptions {
  // The directory's record count as written (-1: the true count); 8 or
  // fewer is refused before any entry is read.
  int directoryCount = -1;
  // Tables left out of the directory by id.
  std::vector<uint16_t> omitTables = {};
  // The last language's name reaches the language table's end without
  // its NUL.
  bool languageNameUnended = false;
  // Format 3 files: a header of this many bytes with the vector chart's
  // signature at offset 4 before the directory (0: none).
  uint16_t headerBytes = 0;
  // A group written without a text (token code 0), 0: none.
  uint16_t untextedGroup = 0;
  // The last site's service count claims this many more entries than it
  // has, so that its list runs past the site table's end.
  uint16_t listPastEnd = 0;
};

// The port-services database listing these sites; offsets inside are
// relative to its start.
std::vector<uint8_t> PortServicesFile(const std::vector<Site>& sites, const PortServicesOptions& options = {});

}  // namespace chartgen
