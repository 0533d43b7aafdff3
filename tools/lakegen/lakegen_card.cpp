#include "lakegen/lakegen_card.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <filesystem>

namespace lakegen {

namespace {

void vU32(std::vector<unsigned char>& b, unsigned v) {
  for (int i = 0; i < 4; i++) b.push_back((unsigned char)(v >> (8 * i)));
}
void vDouble(std::vector<unsigned char>& b, double d) {
  unsigned long long v;
  memcpy(&v, &d, sizeof v);
  for (int i = 0; i < 8; i++) b.push_back((unsigned char)(v >> (8 * i)));
}

// The palette: land, twelve blues from light to dark, contour, safety,
// highlight; the rest black.
void vPalette(std::vector<unsigned char>& b) {
  vU32(b, 17);
  unsigned char rgb[256][3] = {};
  rgb[0][0] = 214, rgb[0][1] = 196, rgb[0][2] = 150;
  for (int i = 0; i < 12; i++) {
    rgb[1 + i][0] = (unsigned char)(200 - 15 * i);
    rgb[1 + i][1] = (unsigned char)(230 - 12 * i);
    rgb[1 + i][2] = (unsigned char)(255 - 6 * i);
  }
  rgb[14][0] = 40, rgb[14][1] = 40, rgb[14][2] = 40;
  rgb[15][0] = 240, rgb[15][1] = 60, rgb[15][2] = 40;
  rgb[16][0] = 250, rgb[16][1] = 220, rgb[16][2] = 0;
  for (auto& c : rgb) b.insert(b.end(), c, c + 3);
}

bool bWrite(const std::filesystem::path& p, const void* data, size_t n, std::string* pError) {
  FILE* f = fopen(p.c_str(), "wb");
  if (f == nullptr || fwrite(data, 1, n, f) != n || fclose(f) != 0) {
    if (pError) *pError = "cannot write " + p.string();
    return false;
  }
  return true;
}

}  // namespace

std::vector<unsigned char> DepthFile(const Set& set) {
  std::vector<unsigned char> b = {'P', 'L', 'D', 'G'};
  vU32(b, 1);
  vU32(b, set.bMetric ? 1 : 0);
  vDouble(b, CENTRE_LON - HALF_LON);
  vDouble(b, CENTRE_LAT - HALF_LAT);
  vDouble(b, CENTRE_LON + HALF_LON);
  vDouble(b, CENTRE_LAT + HALF_LAT);
  vU32(b, COLS);
  vU32(b, ROWS);
  vU32(b, set.bMetric ? BAND_STEP_QUARTER_METRES : BAND_STEP_FEET);
  vPalette(b);
  const int deepest = set.bMetric ? DEEPEST_QUARTER_METRES : DEEPEST_FEET;
  for (int r = 0; r < ROWS; r++)
    for (int c = 0; c < COLS; c++) {
      const double x = (c - (COLS - 1) / 2.0) / ((COLS - 1) / 2.0), y = (r - (ROWS - 1) / 2.0) / ((ROWS - 1) / 2.0);
      const double q = x * x + y * y;
      const int d = q >= 0.9 ? -32768 : (int)lround(deepest * (1.0 - q / 0.9));
      b.push_back((unsigned char)(d & 0xFF));
      b.push_back((unsigned char)((d >> 8) & 0xFF));
    }
  vU32(b, 1);
  vDouble(b, CENTRE_LAT);
  vDouble(b, CENTRE_LON);
  const size_t n = strlen(MIDDLE_TEXT);
  b.push_back((unsigned char)n);
  b.push_back((unsigned char)(n >> 8));
  b.insert(b.end(), MIDDLE_TEXT, MIDDLE_TEXT + n);
  return b;
}

bool WriteSet(const std::string& root, const Set& set, std::string* pError) {
  const std::filesystem::path dir = std::filesystem::path(root) / (set.folder + "Tarnwright");
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    if (pError) *pError = "cannot make " + dir.string();
    return false;
  }
  unsigned char setup[24] = {};
  setup[0] = 32;  // UTM zone
  setup[4] = 7;   // depth layer
  setup[8] = 'm', setup[9] = 'n', setup[10] = 'D';
  // The name field is 12 bytes, zero-padded; a name of 12 has no end byte.
  memcpy(setup + 12, set.cardName.data(), set.cardName.size() < 12 ? set.cardName.size() : 12);
  if (!bWrite(dir / "setup.bin", setup, sizeof setup, pError)) return false;
  const std::vector<unsigned char> d = DepthFile(set);
  if (!bWrite(dir / "depths.bin", d.data(), d.size(), pError)) return false;
  if (!set.bLakeList) return true;
  char list[512];
  const int n = snprintf(list, sizeof list,
                         "NAME\tCOUNTY\tLAT\tLON\tWIDTH\tHEIGHT\tACRES\tEDITION\n"
                         "LAKE TARNWATER\tGreenwood\t%.4f\t%.4f\t7000\t6600\t2210\tXF1\n"
                         "mill pond\tGreenwood\t%.4f\t%.4f\t400\t300\t0\tST2\n",
                         CENTRE_LAT, CENTRE_LON, CENTRE_LAT + 0.02, CENTRE_LON + 0.03);
  return bWrite(dir / "lakelist.txt", list, (size_t)n, pError);
}

bool WriteCard(const std::string& root, std::string* pError) { return WriteSet(root, Set{}, pError); }

}  // namespace lakegen
