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
