// The test lake card: lake chart sets for any of a card's folders, in the
// layouts of the lake chart library (the files told in docs/chart-engine.md).
// The lake is an oval bowl over the test chart card's island area (its
// middle that of the card's detailed map, 1206000, 5704500 Mercator
// metres), deepest in its middle, laid out in UTM metres of zone 32 north:
// depth tiles at every grid level (a depth area code a band, contour codes
// where the band changes, land a plain colour that overlays leave
// transparent), the sub-file bounds, bitmap fonts rendered from DejaVu
// Sans, the lake list naming two lakes, and the chart's names, points
// (aids, a labelled object, highway shields), long texts, depth labels,
// object type names and symbol bitmaps.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace lakegen {

// The lake's middle (degrees) in the lake list; the same middle in UTM
// zone 32 north (GeoConvert -u -z 32).
constexpr double CENTRE_LAT = 45.7163;
constexpr double CENTRE_LON = 10.8333;
constexpr int ZONE = 32;
constexpr double CENTRE_E = 642679.845;
constexpr double CENTRE_N = 5064161.685;
// The bowl: half its width and height (metres); the deepest depth (feet,
// or quarter metres in a metric set) and the depth a band spans.
constexpr double LAKE_HALF_E = 3500;
constexpr double LAKE_HALF_N = 3300;
constexpr int DEEPEST_FEET = 60;
constexpr int DEEPEST_QUARTER_METRES = 72;
constexpr int BAND_STEP_FEET = 5;
constexpr int BAND_STEP_QUARTER_METRES = 6;
// Land, a plain colour (red, green, blue) that overlays leave out.
constexpr unsigned char LAND_RGB[3] = {214, 196, 150};

// The grid levels of a set: identifier (in file names), metres per pixel
// of its tiles and their side in pixels; coarsest first. Every level
// covers the same square of GRID_SIDE metres from (GRID_MIN_E, GRID_MIN_N).
// keepWithin (metres, 0 all): only tiles whose middle lies that near the
// lake's middle are stored.
struct Level {
  int id;
  double mpp;
  int tilePx;
  double keepWithin = 0;
};
constexpr double GRID_MIN_E = 638464;
constexpr double GRID_MIN_N = 5059584;
constexpr double GRID_SIDE = 8192;
// The map prefix of the sets' file names.
constexpr const char* MAP_PREFIX = "mn";

// The LLTRAN.txt correction written with a set: one cell of the whole grid
// square, shifting every point by these metres.
constexpr double LLTRAN_SHIFT_E = 1.5;
constexpr double LLTRAN_SHIFT_N = -2.5;

// The depth symbols of a set: symbol k (from 0) is the contour value
// k x band step for k = 0 .. CONTOURS - 1, and the depth area from
// (k - CONTOURS) x band step to one band step deeper above that.
constexpr int CONTOURS = 13;
constexpr int AREAS = 12;
// A tile's palette: land, the contour codes, the area codes.
constexpr int PALETTE_LAND = 0;
constexpr int PALETTE_CONTOUR = 1;
constexpr int PALETTE_AREA = PALETTE_CONTOUR + CONTOURS;

// The font sizes of the set's bitmap fonts ("f<size>.fnt").
constexpr int FONT_SIZES[] = {14, 16, 18};

// The depth of a world point (UTM metres): feet or quarter metres, or
// LAND.
constexpr int LAND = -32768;
typedef int (*DepthModel)(double e, double n, bool bMetric);
int BowlDepth(double e, double n, bool bMetric);

struct Set {
  std::string folder;  // below the card root: "", "RQ1/", "AER/" ...
  bool bMetric = false;
  bool bHighDefinition = true;  // depth codes of high definition (255), else standard (254)
  std::string cardName = "LAKE CARD";
  bool bLakeList = true;
  bool bFonts = true;
  bool bContourFollowing = true;  // the grid trailer's contour-following marker
  std::vector<Level> levels = {{1, 32, 256}, {2, 16, 256}, {3, 4, 256}};
  int indexB = 4;  // entries searched per index block
  DepthModel depth = BowlDepth;
  // Where a contour pixel is drawn as its area instead (a gap in the line);
  // null: nowhere.
  bool (*gap)(double e, double n) = nullptr;
  // Contour pixels a line is wide: 1 on the deeper side of a band's edge,
  // 2 on both sides (a line on a tile edge then lies in both tiles).
  int lineWidth = 1;
  bool bObjects = true;  // names, points, texts, depth labels, objlst.txt, symbols
};

// The chart's objects (UTM metres of each, from the lake's middle).
struct Named {
  const char* text;
  int population;
  double dx, dy;
};
constexpr Named LAKE_NAMES[] = {{"Lake Tarnwater", 5000, 0, 0}, {"Mill Pond", 100, 2300, 2200}};
constexpr Named CITY_NAMES[] = {{"Greenwood", 20000, -3800, 0}, {"Hamlet", 10, 3800, -1000}};
struct Point {
  int id, code, flag;
  const char* text;
  double dx, dy;
};
constexpr Point POINTS[] = {
    {1, 17, 0, "", 400, 100},            // a buoy (an aid)
    {2, 23, 0, "", -600, -300},          // a day marker
    {3, 40, 1, "Boat Ramp", -3000, 800},  // a labelled object
    {4, 41, 2, "", 2000, -2000},         // an aid with a long text in text.bin
    {5, 99, 0, "", 430, 130},            // a type objlst.txt does not name
};
constexpr const char* LONG_TEXT = "Fishing Pier\nOpen May to October";
struct Shield {
  int type;
  const char* text;
  double dx, dy;
};
constexpr Shield SHIELDS[] = {{5001, "12", -3600, 3000}, {5001, "12", -3560, 3000}, {5002, "215", 3600, -3200}};
constexpr const char* OBJECT_TYPES = "|17,Buoy\r|23,Day Marker\r|40,Boat Ramp\r|41,Fishing Pier\r";
// The cell-indexed container of the object files: {key, bytes} chunks in
// ascending key, n entries a block, the trailer's grid number.
std::vector<unsigned char> ContainerFile(int grid, const std::vector<std::pair<int, std::vector<unsigned char>>>& chunks,
                                         int n);
// The depth labels of a set: the contour values where they cross east and
// north of the lake's middle.
struct DepthLabel {
  int value;  // feet or quarter metres
  double e, n;
  int angleTenths;
  bool exempt;
};
std::vector<DepthLabel> DepthLabels(const Set& set);
// The object files of a set by name (written with it when bObjects).
std::vector<std::pair<std::string, std::vector<unsigned char>>> ObjectFiles(const Set& set);

// Contour sets, for contour following: a flat lake of two depths (feet)
// whose edge is one depth line, on a fine level of 4 m pixels in tiles of
// 256 (1024 m) over a coarse one, without names or points. By name:
//   "straight"   the line 30 along the northing of the lake's middle
//                (deeper south), drawn for CONTOUR_HALF_LENGTH metres
//                either side of the middle: a straight line with two ends;
//   "straight10" the same with the line 10 (10 feet south, 5 north);
//   "gaps"       "straight" with a gap of 4 pixels (16 m) west of the middle
//                at GAP4_WEST_E and one of 5 (20 m) east of it at GAP5_EAST_E;
//   "wide"       "straight" two pixels wide;
//   "tile-edge"  "wide" along the edge of two tile rows (TILE_EDGE_N): a
//                row of line pixels in each tile;
//   "closed"     a pit 40 feet deep and 2 x PIT_RADIUS across in a lake of
//                20: its edge a closed line;
//   "curved"     the bowl's rings.
// False for another name.
bool ContourSet(const std::string& name, Set* pSet);
constexpr double CONTOUR_HALF_LENGTH = 600;
constexpr double GAP4_WEST_E = -216;  // from the middle: the gap ends at -200
constexpr double GAP5_EAST_E = 200;   // the gap ends at 220
constexpr double TILE_EDGE_N = GRID_MIN_N + 5 * 1024;
constexpr double PIT_RADIUS = 60;
// The fine level's pixel (metres) of the contour sets.
constexpr double CONTOUR_PIXEL = 4;

// Writes one set into <root>/<folder>Tarnwright/.
bool WriteSet(const std::string& root, const Set& set, std::string* pError);
// The lake card of the program tests: the base set alone.
bool WriteCard(const std::string& root, std::string* pError);

// The bytes of the files of a set (for the fuzz corpus and the tests).
std::vector<unsigned char> SetupFile(const Set& set);
std::vector<unsigned char> GridFile(const Set& set);
std::vector<unsigned char> SymbolFile(const Set& set);
std::string LakeListText(void);
std::string TuningText(void);
std::string CorrectionText(void);
std::string FontListText(void);

// Tiles: the tile count a side of a level, and the sub-file letter of a
// tile (the southern half of the rows in 'A', the rest in 'B').
int TilesPerSide(const Level& l);
char SubFileOf(const Level& l, int tile);
// The decoded image of a tile: a bitmap file image of 54 header bytes, the
// 1024 palette bytes and side x side pixels, the bottom row first; empty
// when the tile is all land or outside keepWithin (it is not stored).
std::vector<unsigned char> TileImage(const Set& set, const Level& l, int tile);
// The byte run-length code and the LZO1X-1 compression (liblzo2) of the
// tile files.
std::vector<unsigned char> RunLength(const std::vector<unsigned char>& raw);
std::vector<unsigned char> Lzo(const std::vector<unsigned char>& raw);
struct TileData {
  int number;
  std::vector<unsigned char> data;  // compressed
};
// A tile file: the record run, the index blocks (B entries searched a
// block) and the 24-byte header.
std::vector<unsigned char> TileFile(const std::vector<TileData>& tiles, int side, int B);

// A bitmap font file of a size ("f<size>.fnt"), the glyphs of 32..126
// rendered from DejaVu Sans; empty with an error when the face is missing.
std::vector<unsigned char> FontFile(int size, std::string* pError);
// An 8-bit .bmp: rows given bottom row first, stored top-down when asked;
// palette entries as 0xRRGGBB; colours used 0 when the palette has 256.
std::vector<unsigned char> BmpFile(int w, int h, const std::vector<unsigned char>& bottomUp,
                                   const std::vector<unsigned>& palette, bool bTopDown);

}  // namespace lakegen
