// The test chart card: a small island with depth areas and soundings on two
// maps of different scales, a mainland coast across the map edges, navaids,
// ports, tide and current stations, text resources in two languages and
// aerial photos, written in the Marovia file layouts. The positions below
// are what tests look for in the card's picture.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "chartgen/chartgen_ports.h"

namespace chartgen {

// Map 0 (the detailed map): its lower-left corner in Mercator metres, its
// size in metres and its resolution in chart-file units (1 unit a metre).
constexpr int32_t LEFT = 1200000;
constexpr int32_t BOTTOM = 5700000;
constexpr int32_t WIDTH = 12000;
constexpr int32_t HEIGHT = 9000;
// Map 1 (the overview): four times the extent at the same resolution,
// around the same middle; its mainland reaches its own edges.
constexpr int32_t OVERVIEW_SCALE = 4;
constexpr int MAP_COUNT = 2;

// The head of the vector chart file's record chain (addresses): the chart
// information (2-byte length), a deleted map directory (tag bits 6-7 = 3, a
// 4-byte length) pointing nowhere, the languages (1-byte length), a deleted
// link (1-byte length, its address at LINK + 3) over a valid directory
// pointing nowhere (2-byte length), the map directory (tag bits 6-7 = 2),
// the port-services directory and the link to -1 (its address at END + 4).
constexpr uint32_t HEAD_DELETED_DIRECTORY = 24;
constexpr uint32_t HEAD_LANGUAGES = 34;
constexpr uint32_t HEAD_LINK = 51;
constexpr uint32_t HEAD_STALE_DIRECTORY = 58;
constexpr uint32_t HEAD_DIRECTORY = 66;
constexpr uint32_t HEAD_PORT_SERVICES = 80;
constexpr uint32_t HEAD_END = 88;

// The island's middle in map-0 units; the rings' radii (metres): land, the
// shallow depth area (0 to 5 m) and the deep one (5 to 20 m).
constexpr int32_t ISLE_X = 6000;
constexpr int32_t ISLE_Y = 4500;
constexpr int32_t R_LAND = 1200;
constexpr int32_t R_SHALLOW = 2000;
constexpr int32_t R_DEEP = 3200;
// Each ring's vertices lie within this of its radius.
constexpr int32_t RING_WOBBLE = 40;
// The mainland coast runs from the left map edge to the right one about
// this far up, land above it to the top (in the overview level on from the
// detailed map's edges to its own).
constexpr int32_t COAST_Y = 7000;
constexpr int32_t COAST_WOBBLE = 80;

struct Sounding {
  int32_t x, y;  // map-0 units
  double depth;  // metres, as the depth code gives it back
};

struct Navaid {
  int32_t x, y;     // map-0 units
  uint8_t s57Type;  // 71 light, 14 lateral buoy, 11 cardinal buoy, 5 cardinal and 7 lateral beacon,
                    // 143 topmark, 112 radar station
  // (attribute code, value bytes: one for E, the list for L, two for the
  // 16-bit sector limits 122 and 123 in hundredths of a degree). Navaids at
  // one position in a row form a group. A layer keeps one attribute mask a
  // class: every navaid of a class must carry the same attributes, else the
  // reader misreads the shorter ones, their layer ends at the first and the
  // chart task's render with it (no landmark, rock, wreck or annotation
  // after it is drawn). Navaids with other attributes go in a layer of
  // their own, as the buoy "A1" below.
  // Every light carries the sector limits: 0xFFFF where it has none.
  std::vector<std::pair<uint16_t, std::vector<uint8_t>>> attributes;
};

struct Photo {
  const char* name;
  int32_t left, bottom, right, top;  // Mercator metres
  int32_t lowest, highest;           // zoom levels
  int32_t pixelsWide = 32, pixelsHigh = 32;
};

// The rings of the picture (map-0 units), first vertex not repeated.
std::vector<std::pair<int32_t, int32_t>> Ring(int32_t radius, int seed);
std::vector<std::pair<int32_t, int32_t>> CoastLine();
const std::vector<Sounding>& Soundings();
const std::vector<Navaid>& Navaids();
// The sectored light (red, 0 to 90 degrees) and its red can buoy.
constexpr int32_t SECTOR_LIGHT_X = ISLE_X + 3200;
constexpr int32_t SECTOR_LIGHT_Y = ISLE_Y - 2200;
constexpr double SECTOR_LIGHT_FROM = 0, SECTOR_LIGHT_TO = 90;
// The card's sites: the port "ALPHA HARBOUR" (services, a telephone, a
// pilot-book file and a panoramic photo), the port "BETA MARINA", the tide
// station "ISLE TIDE" and the current station "ISLE CURRENT" (harmonic,
// CardTideStation and CardCurrentStation) and the tabular tide station "BAY
// TABULAR" (CardTabularPort), far in the south-east.
const std::vector<Site>& Sites();
const char* const ALPHA_TELEPHONE = "+44 1632 960123";
// The pilot-book page of the port as the tables name it, from the card's
// pilot-book folder on (its first page of ports, which chartgen_pilot
// writes).
const char* const ALPHA_PILOT_BOOK = "\\ports\\1.pbp";
// The port's photo: its entry (unique id of the ".PP" file's photo
// feature, which carries the image number and the folder text) and its
// JPEG on the card, a harbour picture of HarbourPixel's.
constexpr uint32_t ALPHA_PHOTO_ID = 1;
constexpr uint32_t ALPHA_PHOTO_NUMBER = 1;
constexpr uint16_t TEXT_PHOTO_FOLDER = 30;
const char* const PHOTO_FOLDER = "MAROVIA/CHARTS/PANO";
const char* const ALPHA_PHOTO_NAME = "1_ALPHA.JPG";
const char* const ALPHA_PHOTO_FILE = "MAROVIA/CHARTS/PANO/1_ALPHA.JPG";
constexpr int ALPHA_PHOTO_WIDTH = 1024, ALPHA_PHOTO_HEIGHT = 576;
// A pixel of a harbour picture w x h: a sky, a shore line, water with
// ripples a few pixels long and a mast.
void HarbourPixel(int x, int y, int w, int h, uint8_t* rgb);
// The tiled aerial picture (TPG) of the island's west part, a square of
// 2 x TOPDOWN_TPG_HALF metres about (TOPDOWN_TPG_X, TOPDOWN_TPG_Y), inside
// the coast and clear of the island's symbols: TOPDOWN_TPG_SIDE pixels a
// side in tiles of TOPDOWN_TPG_TILE, each pixel TopdownPixel's (broad
// fields, a track and a pond).
const char* const TOPDOWN_TPG_NAME = "ISLE3.tpg";
constexpr int TOPDOWN_TPG_SIDE = 1024, TOPDOWN_TPG_TILE = 256;
constexpr int32_t TOPDOWN_TPG_HALF = 450;
constexpr int32_t TOPDOWN_TPG_X = ISLE_X - 500, TOPDOWN_TPG_Y = ISLE_Y;
void TopdownPixel(int x, int y, int w, int h, uint8_t* rgb);
// A w x h JPEG at the path (the host's) at that quality, each pixel's red,
// green and blue from pixel(x, y, w, h, rgb); false with a reason when it
// cannot be written.
bool WriteJpeg(const std::string& path, int w, int h, int quality,
               const std::function<void(int x, int y, int w, int h, uint8_t* rgb)>& pixel, std::string* pError);
const std::vector<Photo>& Photos();

// A lake on the island (map-0 units): its middle and radius; it lies
// wholly inside the island's land ring, south-west of the island's middle.
constexpr int32_t LAKE_X = ISLE_X - 450;
constexpr int32_t LAKE_Y = ISLE_Y - 350;
constexpr int32_t R_LAKE = 300;

// Resource ids and texts: the map title and the light's name exist in both
// languages, the island's name in English only.
constexpr uint16_t TEXT_MAP_TITLE = 10;
constexpr uint16_t TEXT_ISLE_NAME = 20;
constexpr uint16_t TEXT_LIGHT_NAME = 21;
const char* const MAP_TITLE_EN = "Marovia Test Isle";
const char* const MAP_TITLE_DE = "Marovia Testinsel";
const char* const ISLE_NAME_EN = "Pelvar Isle";
const char* const LIGHT_NAME_EN = "Isle Point Light";
const char* const LIGHT_NAME_DE = "Inselspitze Feuer";

// Point symbols of map 0 (map-0 units): a landmark (a chimney) on the
// island, a rock awash, a dangerous wreck, the island's name as an
// annotation (centred on its point) and a sounding of 12.34 m.
constexpr int32_t LANDMARK_X = ISLE_X + 400, LANDMARK_Y = ISLE_Y - 300;
constexpr int32_t ROCK_X = ISLE_X + 1500, ROCK_Y = ISLE_Y - 1000;
constexpr int32_t WRECK_X = ISLE_X - 2200, WRECK_Y = ISLE_Y + 1800;
constexpr int32_t ANNOTATION_X = ISLE_X + 300, ANNOTATION_Y = ISLE_Y - 3000;
constexpr int32_t SPOT_X = ISLE_X - 1200, SPOT_Y = ISLE_Y - 1700;
constexpr double SPOT_DEPTH = 12.34;

// West of the island, off the marina and away from everything above: what
// the cursor window describes in words. A depth area of 2 to 5 m (a square,
// map-0 units), a bridge "Tower" across it from south-west to north-east
// through its middle (vertical clearance 12 m, horizontal 30.5 m; a
// slanting line, as the line search looks only at lines whose box holds
// the point), and south of them a green conical
// lateral buoy "A1" carrying a green flashing light (4 s, 3 miles) and a
// green cone topmark, one group. They lie in layers of their own after the
// others, and their names are English texts only.
constexpr int32_t SHOAL_LEFT = 600, SHOAL_BOTTOM = 4800, SHOAL_RIGHT = 2200, SHOAL_TOP = 6400;
constexpr double SHOAL_FROM = 2.0, SHOAL_TO = 5.0;
constexpr int32_t BRIDGE_WEST = 1100, BRIDGE_SOUTH = 5000, BRIDGE_EAST = 1700, BRIDGE_NORTH = 6200;
constexpr int32_t SHOAL_X = (SHOAL_LEFT + SHOAL_RIGHT) / 2, SHOAL_Y = (SHOAL_BOTTOM + SHOAL_TOP) / 2;
constexpr double BRIDGE_VERTICAL = 12.0, BRIDGE_HORIZONTAL = 30.5;
constexpr uint16_t TEXT_BRIDGE_NAME = 22;
const char* const BRIDGE_NAME = "Tower";
constexpr int32_t BUOY_A1_X = 1400, BUOY_A1_Y = 3800;
constexpr uint16_t TEXT_BUOY_A1_NAME = 23;
const char* const BUOY_A1_NAME = "A1";

const char* const CARD_LABEL = "MARTEST";
const char* const CHART_STEM = "TESTISLE";

// Writes the card under root ("<root>/MAROVIA/CHARTS/..."), with the
// island's 3D terrain dataset when asked (nTerrainTiles x nTerrainTiles
// tiles of 4096 m, odd, the island in the middle one); false with a reason
// when a file cannot be written.
bool WriteCard(const std::string& root, std::string* pError, bool bTerrain = false, int nTerrainTiles = 5);
// The bytes of the vector chart file alone, for tests that change them.
std::vector<uint8_t> VectorChartFile();
// An aerial-photo chart file listing these photos (in one spatial block
// around map 0).
std::vector<uint8_t> PhotoChartFile(const std::vector<Photo>& photos);

// A second, small card: map 0's land is the island with a lake in it, a
// land area and a coastline of several contours each (the island's shore
// in two strings, the second going on with the same contour, then the
// lake's shore as a new contour), and nothing else.
constexpr int32_t R_ISLE_LAKE = 500;
const char* const LAKE_ISLE_STEM = "LAKEISLE";
std::vector<uint8_t> LakeIsleChartFile();
bool WriteLakeIsleCard(const std::string& root, std::string* pError);

// A chart file for the attribute and text readers: one map whose features
// carry attributes of every storage kind (both markers, masks leaving
// attributes out), an 8-bit English and a 16-bit French language, and more
// English text records than the text index holds.
struct KitFeature {
  uint8_t s57Type;
  uint8_t zoom;
  const char* what;
};
const std::vector<KitFeature>& KitFeatures();
constexpr uint16_t KIT_TEXT_LIGHT = 9;
constexpr uint16_t KIT_TEXT_30 = 30;
constexpr uint16_t KIT_TEXT_FIRST_ONLY = 40;
constexpr uint16_t KIT_TEXT_SYMBOLS = 41;
constexpr uint16_t KIT_FIRST_MANY = 100;
constexpr uint32_t KIT_RECORDS = 5100;
const char* const KIT_TEXT_30_EN = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
std::vector<uint8_t> KitChartFile();

// A chart file of one map (the test card's map 0: a metre a unit) holding
// the layers given, for the presentation's tests. Attributes are given by
// storage: 'E' an enumeration (values[0]), 'L' a list, 'M' a 32-bit number
// already multiplied by the attribute's divisor (raw), 'W' (or 'J') a 16-bit
// word (raw: a text resource id, or a J number times its divisor), 'R' the
// attribute's bytes as given (values).
struct TestAttr {
  uint16_t code;
  char storage;
  std::vector<uint8_t> values;
  int32_t raw = 0;
};
struct TestFeature {
  uint8_t s57;
  std::vector<TestAttr> attrs;
  // Areas and lines: rings or lines in map units (an area's rings closed by
  // the writer); points: the one point.
  std::vector<std::vector<std::pair<int32_t, int32_t>>> contours;
  std::pair<int32_t, int32_t> point = {0, 0};
  // Lowest zoom level << 4 | highest (a display control has an entry per
  // level between).
  uint8_t zoom = 0x0F;
  // A spot sounding's depth (layer code 140), metres.
  double depth = 0;
};
struct TestLayer {
  uint8_t code;
  std::vector<TestFeature> features;
  // A Depth layer's band in tenths of its unit (0x7FFFFFFF unset) and the
  // unit: 0 metres, 1 feet, 2 fathoms.
  int32_t lower = 0, upper = 0;
  int unitBits = 0;
};
// With texts, an English language holding them (resource id, text).
std::vector<uint8_t> LayerChartFile(const std::vector<TestLayer>& layers,
                                    const std::vector<std::pair<uint16_t, std::string>>& texts = {});

}  // namespace chartgen
