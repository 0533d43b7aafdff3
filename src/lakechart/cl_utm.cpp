// UTM conversion and fixed-point maths (see cl_utm.h).
//
// The "LLTRAN.txt" correction reads outside input: its header gives the
// cells per row n and the record length r; a cell whose row or column is
// negative or not below n, a record length that does not hold a record, or
// a record that does not give its numbers leaves the point where it is,
// with a log line. The record is read into a terminated buffer of the
// library heap before it is parsed.
#include "lakechart/cl_utm.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kernel/l_log.h"
#include "lakechart/cl_files.h"
#include "lakechart/cl_malloc.h"

// Converts points between latitude/longitude and UTM metres on a table of ellipsoids, and provides
// integer sine, cosine and square root. The geographic wrappers all end in LLtoUTM or UTMtoLL; the
// latter takes a closed-form estimate from vInverse and corrects it by projecting it forward again
// with LLtoUTM. The grid correction is a separate step that moves a UTM point by the affine terms
// of one cell. That cell, s_Cell, is the one state kept between calls: it is filled from the file
// on demand and emptied by ClResetGridCorrection. Rows of this table are picked by position, so a
// row's place must stay equal to its id.
const Ellipsoid ellipsoid[CL_ELLIPSOIDS] = {
    {-1, "Placeholder", 0, 0},
    {1, "Airy", 6377563, 0.00667054},
    {2, "Australian National", 6378160, 0.006694542},
    {3, "Bessel 1841", 6377397, 0.006674372},
    {4, "Bessel 1841 (Nambia) ", 6377484, 0.006674372},
    {5, "Clarke 1866", 6378206, 0.006768658},
    {6, "Clarke 1880", 6378249, 0.006803511},
    {7, "Everest", 6377276, 0.006637847},
    {8, "Fischer 1960 (Mercury) ", 6378166, 0.006693422},
    {9, "Fischer 1968", 6378150, 0.006693422},
    {10, "GRS 1967", 6378160, 0.006694605},
    {11, "GRS 1980", 6378137, 0.00669438},
    {12, "Helmert 1906", 6378200, 0.006693422},
    {13, "Hough", 6378270, 0.00672267},
    {14, "International", 6378388, 0.00672267},
    {15, "Krassovsky", 6378245, 0.006693422},
    {16, "Modified Airy", 6377340, 0.00667054},
    {17, "Modified Everest", 6377304, 0.006637847},
    {18, "Modified Fischer 1960", 6378155, 0.006693422},
    {19, "South American 1969", 6378160, 0.006694542},
    {20, "WGS 60", 6378165, 0.006693422},
    {21, "WGS 66", 6378145, 0.006694542},
    {22, "WGS-72", 6378135, 0.006694318},
    {23, "WGS-84", 6378137, 0.00669438},
};

// 256 x sin(2 pi i / 512), truncated toward zero.
const S32 m_sinTable[512] = {
    0, 3, 6, 9, 12, 15, 18, 21, 25, 28, 31, 34, 37, 40, 43, 46,
    49, 53, 56, 59, 62, 65, 68, 71, 74, 77, 80, 83, 86, 89, 92, 95,
    97, 100, 103, 106, 109, 112, 115, 117, 120, 123, 126, 128, 131, 134, 136, 139,
    142, 144, 147, 149, 152, 155, 157, 159, 162, 164, 167, 169, 171, 174, 176, 178,
    181, 183, 185, 187, 189, 191, 193, 195, 197, 199, 201, 203, 205, 207, 209, 211,
    212, 214, 216, 217, 219, 221, 222, 224, 225, 227, 228, 230, 231, 232, 234, 235,
    236, 237, 238, 239, 241, 242, 243, 244, 244, 245, 246, 247, 248, 249, 249, 250,
    251, 251, 252, 252, 253, 253, 254, 254, 254, 255, 255, 255, 255, 255, 255, 255,
    256, 255, 255, 255, 255, 255, 255, 255, 254, 254, 254, 253, 253, 252, 252, 251,
    251, 250, 249, 249, 248, 247, 246, 245, 244, 244, 243, 242, 241, 239, 238, 237,
    236, 235, 234, 232, 231, 230, 228, 227, 225, 224, 222, 221, 219, 217, 216, 214,
    212, 211, 209, 207, 205, 203, 201, 199, 197, 195, 193, 191, 189, 187, 185, 183,
    181, 178, 176, 174, 171, 169, 167, 164, 162, 159, 157, 155, 152, 149, 147, 144,
    142, 139, 136, 134, 131, 128, 126, 123, 120, 117, 115, 112, 109, 106, 103, 100,
    97, 95, 92, 89, 86, 83, 80, 77, 74, 71, 68, 65, 62, 59, 56, 53,
    49, 46, 43, 40, 37, 34, 31, 28, 25, 21, 18, 15, 12, 9, 6, 3,
    0, -3, -6, -9, -12, -15, -18, -21, -25, -28, -31, -34, -37, -40, -43, -46,
    -49, -53, -56, -59, -62, -65, -68, -71, -74, -77, -80, -83, -86, -89, -92, -95,
    -97, -100, -103, -106, -109, -112, -115, -117, -120, -123, -126, -128, -131, -134, -136, -139,
    -142, -144, -147, -149, -152, -155, -157, -159, -162, -164, -167, -169, -171, -174, -176, -178,
    -181, -183, -185, -187, -189, -191, -193, -195, -197, -199, -201, -203, -205, -207, -209, -211,
    -212, -214, -216, -217, -219, -221, -222, -224, -225, -227, -228, -230, -231, -232, -234, -235,
    -236, -237, -238, -239, -241, -242, -243, -244, -244, -245, -246, -247, -248, -249, -249, -250,
    -251, -251, -252, -252, -253, -253, -254, -254, -254, -255, -255, -255, -255, -255, -255, -255,
    -256, -255, -255, -255, -255, -255, -255, -255, -254, -254, -254, -253, -253, -252, -252, -251,
    -251, -250, -249, -249, -248, -247, -246, -245, -244, -244, -243, -242, -241, -239, -238, -237,
    -236, -235, -234, -232, -231, -230, -228, -227, -225, -224, -222, -221, -219, -217, -216, -214,
    -212, -211, -209, -207, -205, -203, -201, -199, -197, -195, -193, -191, -189, -187, -185, -183,
    -181, -178, -176, -174, -171, -169, -167, -164, -162, -159, -157, -155, -152, -149, -147, -144,
    -142, -139, -136, -134, -131, -128, -126, -123, -120, -117, -115, -112, -109, -106, -103, -100,
    -97, -95, -92, -89, -86, -83, -80, -77, -74, -71, -68, -65, -62, -59, -56, -53,
    -49, -46, -43, -40, -37, -34, -31, -28, -25, -21, -18, -15, -12, -9, -6, -3,
};

namespace cl_utm {

// Scale on the zone's central meridian. LLtoUTM multiplies by it and vInverse divides by it, so
// both must use the same value.
constexpr double K0 = 0.9996;
constexpr double DEG2RAD = 0.017453292519943295;
constexpr double RAD2DEG = 57.29577951308232;

// Row 0 has a zero radius, which would make vInverse divide by zero, so 0 and any number outside
// the table fall back to WGS-84.
const Ellipsoid& rEllipsoid(int n) { return ellipsoid[n >= 1 && n < CL_ELLIPSOIDS ? n : CL_WGS84]; }

// Gives the zone a point really lies in, which feeds the zone text and not the projection.
// dLonNorm must be at least -180 and below 180: 180 itself would give zone 61.
int nNaturalZone(double dLat, double dLonNorm) {
  int zone = (int)((dLonNorm + 180) / 6) + 1;
  // Zone 32 is widened to the west here: at latitude 60, longitude 5 the plain formula gives
  // (int)(185 / 6) + 1 = 31, and this line makes it 32.
  if (dLat >= 56.0 && dLat < 64.0 && dLonNorm >= 3.0 && dLonNorm < 12.0) zone = 32;
  // In this band zones 32, 34 and 36 are not used and their neighbours are widened: at latitude
  // 78, longitude 8 the formula gives 32 and the result is 31.
  if (dLat >= 72.0 && dLat < 84.0) {
    if (dLonNorm >= 0.0 && dLonNorm < 9.0)
      zone = 31;
    else if (dLonNorm >= 9.0 && dLonNorm < 21.0)
      zone = 33;
    else if (dLonNorm >= 21.0 && dLonNorm < 33.0)
      zone = 35;
    else if (dLonNorm >= 33.0 && dLonNorm < 42.0)
      zone = 37;
  }
  return zone;
}

// The last loaded cell of the grid correction.
struct Cell {
  // False until a whole record has parsed; while it is false the numbers below mean nothing and
  // bInCell refuses every point.
  bool bLoaded;
  double minE, minN, maxE, maxN, basX, basY, a1, b1, c1, a2, b2, c2;
};
// Replaced as a whole by bLoadCell on success, so a failed load leaves the earlier cell in force.
Cell s_Cell{};

// The edges belong to the cell. A NaN coordinate fails the comparisons and counts as outside.
bool bInCell(const DPOINT* p) {
  return s_Cell.bLoaded && p->x >= s_Cell.minE && p->x <= s_Cell.maxE && p->y >= s_Cell.minN && p->y <= s_Cell.maxN;
}

// Applies the affine terms to the offset from the cell's base point, which itself maps to (a1,
// a2). In the second row c2 goes with dx and b2 with dy, so b1 and b2 are the main terms and c1
// and c2 the cross terms. A cell with a1 = basX, a2 = basY, b1 = b2 = 1 and c1 = c2 = 0 leaves
// points unchanged.
void vTransform(DPOINT* p) {
  const double dx = p->x - s_Cell.basX, dy = p->y - s_Cell.basY;
  const double x = s_Cell.a1 + s_Cell.b1 * dx + s_Cell.c1 * dy;
  const double y = s_Cell.a2 + s_Cell.c2 * dx + s_Cell.b2 * dy;
  p->x = x;
  p->y = y;
}

// Caps the record length taken from the file header, and with it the heap block bLoadCell asks
// for.
constexpr int LLTRAN_MAX_RECORD = 4096;

// Finds the cell by dividing the point's offset from the grid origin by the cell size, then reads
// that one record. True means s_Cell now holds the record, not that the point lies inside the
// bounds the record states; the caller must still ask bInCell.
bool bLoadCell(const DPOINT* p) {
  char path[CL_PATH_BYTES];
  if (snprintf(path, sizeof path, "%sLLTRAN.txt", TARQPath) >= (int)sizeof path) return false;
  FILE* f = fopen(path, "rb");
  if (f == nullptr) return false;
  // One byte more than is read, so the text is terminated for sscanf even when all 100 bytes
  // arrive.
  char head[101] = {};
  const size_t got = fread(head, 1, 100, f);
  head[got] = 0;
  int n = 0, r = 0;
  double w = 0, h = 0, ox = 0, oy = 0;
  bool ok = false;
  // The record length must exceed 2 because parsing starts at the record's third byte. Writing !(w
  // > 0) rather than w <= 0 also refuses NaN. The %i conversions take a leading 0 as octal, so
  // "010" reads as 8.
  if (sscanf(head, "%i %i %lf %lf %lf %lf", &n, &r, &w, &h, &ox, &oy) != 6 || n <= 0 || r <= 2 ||
      r > LLTRAN_MAX_RECORD || !(w > 0) || !(h > 0) || !isfinite(ox) || !isfinite(oy)) {
    log_me("lake chart: LLTRAN.txt header refused");
  } else {
    // floor, not a cast, keeps a point just below the origin out: an offset of -0.5 cells becomes
    // -1 and is refused, where truncation would give cell 0. The range test is made on doubles,
    // before the casts to long, so a huge quotient never reaches them.
    const double row = floor((p->y - oy) / h), col = floor((p->x - ox) / w);
    if (!(row >= 0 && row < n && col >= 0 && col < n)) {
      log_me("lake chart: LLTRAN.txt has no cell for %.0f, %.0f", p->x, p->y);
    } else {
      // Records follow the 100-byte header row by row, n to a row. With n = 10 and r = 200, row 2
      // and column 3 give 100 + 23 * 200 = 4700.
      const long at = 100 + ((long)col + (long)row * n) * (long)r;
      char* rec = static_cast<char*>(cl_malloc((U32)r + 1));
      if (rec != nullptr) {
        if (fseek(f, at, SEEK_SET) == 0 && fread(rec, 1, (size_t)r, f) == (size_t)r) {
          rec[r] = 0;
          // Parsed into a local first, so that a record that breaks off half way cannot leave
          // s_Cell with mixed values.
          Cell c{};
          double unused = 0;
          // The first 12 numbers are required; a thirteenth is accepted but not used.
          if (sscanf(rec + 2, "%lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf", &c.minE, &c.minN, &c.maxE,
                     &c.maxN, &c.basX, &c.basY, &c.a1, &c.b1, &c.c1, &c.a2, &c.b2, &c.c2, &unused) >= 12) {
            c.bLoaded = true;
            s_Cell = c;
            ok = true;
          } else {
            log_me("lake chart: LLTRAN.txt record of cell %.0f, %.0f refused", row, col);
          }
        } else {
          log_me("lake chart: LLTRAN.txt record of cell %.0f, %.0f missing", row, col);
        }
        cl_free(rec);
      }
    }
  }
  fclose(f);
  return ok;
}

}  // namespace cl_utm

using namespace cl_utm;

char UTMLetterDesignator(double dLat) {
  if (dLat <= 84 && dLat >= 72) return 'X';
  static const char bands[] = "CDEFGHJKLMNPQRSTUVW";
  if (dLat < 72 && dLat >= -80) {
    const int i = (int)floor((dLat + 80) / 8);
    return bands[i < 0 ? 0 : i > 18 ? 18 : i];
  }
  return 'Z';
}

// Note the order of the outputs: northing comes before easting, the reverse of x and y in DPOINT.
// The caller's nZone sets the central meridian even when the point lies in another zone; only the
// text tells the natural one.
void LLtoUTM(int nEllipsoid, double dLat, double dLon, double* pdNorthing, double* pdEasting, int nZone,
             char* pcZoneText, int nHemisphere) {
  const Ellipsoid& e = rEllipsoid(nEllipsoid);
  const double a = e.dEquatorialRadius, e2 = e.dEccentricitySquared;
  // Brings longitudes of 180 and above back into range: 190 becomes 370 - 360 - 180 = -170.
  const double lon = (dLon + 180) - (int)((dLon + 180) / 360) * 360 - 180;
  const double latRad = dLat * DEG2RAD, lonRad = lon * DEG2RAD;
  if (pcZoneText != nullptr) snprintf(pcZoneText, 4, "%d%c", nNaturalZone(dLat, lon), UTMLetterDesignator(dLat));
  // Central meridian of the zone in degrees: zone 32 gives 9.
  const double lonOrigin = nZone * 6 - 183;
  const double lonOriginRad = lonOrigin * DEG2RAD;
  const double ep2 = e2 / (1 - e2);
  const double s = sin(latRad), c = cos(latRad), t = tan(latRad);
  const double N = a / sqrt(1 - e2 * s * s);
  const double T = t * t;
  const double C = ep2 * c * c;
  // Longitude difference from the central meridian, scaled by the cosine of the latitude. It is
  // the variable of both series, so their accuracy falls as the point moves away from the
  // meridian.
  const double A = c * (lonRad - lonOriginRad);
  // Length of the meridian arc from the equator to the latitude, the northing before scaling when
  // A is 0.
  const double M = a * ((1 - e2 / 4 - 3 * e2 * e2 / 64 - 5 * e2 * e2 * e2 / 256) * latRad -
                        (3 * e2 / 8 + 3 * e2 * e2 / 32 + 45 * e2 * e2 * e2 / 1024) * sin(2 * latRad) +
                        (15 * e2 * e2 / 256 + 45 * e2 * e2 * e2 / 1024) * sin(4 * latRad) -
                        (35 * e2 * e2 * e2 / 3072) * sin(6 * latRad));
  *pdEasting = K0 * N *
                   (A + (1 - T + C) * A * A * A / 6 +
                    (5 - 18 * T + T * T + 72 * C - 58 * ep2) * A * A * A * A * A / 120) +
               500000.0;
  double northing = K0 * (M + N * t *
                                  (A * A / 2 + (5 - T + 9 * C + 4 * C * C) * A * A * A * A / 24 +
                                   (61 - 58 * T + T * T + 600 * C - 330 * ep2) * A * A * A * A * A * A / 720));
  if (nHemisphere < 1) northing += 10000000.0;
  *pdNorthing = northing;
}

namespace cl_utm {

// Takes off the false easting and northing, turns the northing into the latitude phi1 whose
// meridian arc has that length, then corrects for the distance D from the central meridian. The
// longitude is not wrapped and may pass 180 near the edge zones.
void vInverse(const Ellipsoid& e, double dNorthing, double dEasting, int nZone, int nHemisphere, double* pdLat,
              double* pdLon) {
  const double a = e.dEquatorialRadius, e2 = e.dEccentricitySquared;
  const double e1 = (1 - sqrt(1 - e2)) / (1 + sqrt(1 - e2));
  const double x = dEasting - 500000.0;
  const double y = nHemisphere < 1 ? dNorthing - 10000000.0 : dNorthing;
  const double lonOrigin = nZone * 6 - 183;
  const double ep2 = e2 / (1 - e2);
  const double M = y / K0;
  const double mu = M / (a * (1 - e2 / 4 - 3 * e2 * e2 / 64 - 5 * e2 * e2 * e2 / 256));
  const double phi1 = mu + (3 * e1 / 2 - 27 * e1 * e1 * e1 / 32) * sin(2 * mu) +
                      (21 * e1 * e1 / 16 - 55 * e1 * e1 * e1 * e1 / 32) * sin(4 * mu) +
                      (151 * e1 * e1 * e1 / 96) * sin(6 * mu);
  const double s = sin(phi1), c = cos(phi1), t = tan(phi1);
  const double N1 = a / sqrt(1 - e2 * s * s);
  const double T1 = t * t;
  const double C1 = ep2 * c * c;
  const double R1 = a * (1 - e2) / pow(1 - e2 * s * s, 1.5);
  const double D = x / (N1 * K0);
  const double lat = phi1 - (N1 * t / R1) *
                                (D * D / 2 - (5 + 3 * T1 + 10 * C1 - 4 * C1 * C1 - 9 * ep2) * D * D * D * D / 24 +
                                 (61 + 90 * T1 + 298 * C1 + 45 * T1 * T1 - 252 * ep2 - 3 * C1 * C1) * D * D * D * D *
                                     D * D / 720);
  const double lon = (D - (1 + 2 * T1 + C1) * D * D * D / 6 +
                      (5 - 2 * C1 + 28 * T1 - 3 * C1 * C1 + 8 * ep2 + 24 * T1 * T1) * D * D * D * D * D / 120) /
                     c;
  *pdLat = lat * RAD2DEG;
  *pdLon = lonOrigin + lon * RAD2DEG;
}

}  // namespace cl_utm

void UTMtoLL(int nEllipsoid, double dNorthing, double dEasting, int nZone, int nHemisphere, double* pdLat,
             double* pdLon) {
  const Ellipsoid& e = rEllipsoid(nEllipsoid);
  double lat = 0, lon = 0;
  vInverse(e, dNorthing, dEasting, nZone, nHemisphere, &lat, &lon);
  const double lonOrigin = nZone * 6 - 183;
  // Cases where the forward check would mislead, so the series result is returned unrefined. In
  // zone 60, for instance, a longitude of 181 would be wrapped by LLtoUTM to -179, 356 degrees
  // from the meridian at 177. The negated range test also catches NaN.
  const bool skip = fabs(lon - lonOrigin) > 60 || (nHemisphere >= 1 && lat < -45) || (nHemisphere < 1 && lat > 45) ||
                    !(lat >= -90 && lat <= 90 && lon >= -180 && lon <= 180);
  if (!skip) {
    // Projects a trial position and leaves target minus projection in *pdE and *pdN, the signs the
    // correction step below needs; returns the distance in metres.
    auto miss = [&](double la, double lo, double* pdE, double* pdN) {
      LLtoUTM(nEllipsoid, la, lo, pdN, pdE, nZone, nullptr, nHemisphere);
      *pdE = dEasting - *pdE;
      *pdN = dNorthing - *pdN;
      return hypot(*pdE, *pdN);
    };
    double dE = 0, dN = 0;
    if (miss(lat, lon, &dE, &dN) > 0.05) {
      // Partial derivatives per 0.001 degree, estimated once.
      double e0 = 0, n0 = 0, eLat = 0, nLat = 0, eLon = 0, nLon = 0;
      LLtoUTM(nEllipsoid, lat, lon, &n0, &e0, nZone, nullptr, nHemisphere);
      LLtoUTM(nEllipsoid, lat + 0.001, lon, &nLat, &eLat, nZone, nullptr, nHemisphere);
      LLtoUTM(nEllipsoid, lat, lon + 0.001, &nLon, &eLon, nZone, nullptr, nHemisphere);
      // Columns are latitude then longitude, rows easting then northing, in metres per 0.001
      // degree.
      const double j11 = eLat - e0, j12 = eLon - e0, j21 = nLat - n0, j22 = nLon - n0;
      const double det = j11 * j22 - j12 * j21;
      // Newton steps with a fixed matrix, solved by Cramer's rule; a zero determinant skips them.
      // After three steps the last position is kept even if it still misses by more than 0.05 m.
      for (int i = 0; i < 3 && det != 0.0; i++) {
        const double dLat = (dE * j22 - j12 * dN) / det;
        const double dLon = (j11 * dN - j21 * dE) / det;
        // The solution is in units of 0.001 degree: a northing miss of 1.11 m at about 111 m per
        // unit gives 0.01, so the latitude moves by 0.00001 degree.
        lat += dLat * 0.001;
        lon += dLon * 0.001;
        if (miss(lat, lon, &dE, &dN) <= 0.05) break;
      }
    }
  }
  *pdLat = lat;
  *pdLon = lon;
}

// The zone number is read back from the zone text, atoi stopping at the band letter. It can differ
// from nZone, to which the easting and northing still refer.
int Convert_Geodetic_To_UTM(double dLat, double dLon, int nZone, int* pnZoneNumber, void*, double* pdEasting,
                            double* pdNorthing, int nHemisphere) {
  char text[4] = {};
  LLtoUTM(CL_WGS84, dLat, dLon, pdNorthing, pdEasting, nZone, text, nHemisphere);
  if (pnZoneNumber != nullptr) *pnZoneNumber = atoi(text);
  return 0;
}

// x holds the longitude and y the latitude, while LLtoUTM takes latitude first and returns
// northing first, hence the crossed arguments.
void ConvertLatLontoUTM(DPOINT* p, int nZone, char* pcZoneText, int nHemisphere) {
  double e = 0, n = 0;
  LLtoUTM(CL_WGS84, p->y, p->x, &n, &e, nZone, pcZoneText, nHemisphere);
  p->x = e;
  p->y = n;
}

void ConvertUTMtoLatLon(DPOINT* p, int nZone, int nHemisphere) {
  double lat = 0, lon = 0;
  UTMtoLL(CL_WGS84, p->y, p->x, nZone, nHemisphere, &lat, &lon);
  p->x = lon;
  p->y = lat;
}

// The result is still in metres, not degrees. With bReload 0 and no cell loaded the point is left
// alone and the file is not opened, so a first call needs a nonzero bReload, also after
// ClResetGridCorrection. Once a cell is held, a point outside it loads its own cell; a nonzero
// bReload reads the file even for a point inside.
void ConvertUTMtoLatLon_grid(DPOINT* p, int bReload) {
  if (!bReload) {
    if (!s_Cell.bLoaded) return;
    if (bInCell(p)) {
      vTransform(p);
      return;
    }
  }
  // The second test matters because the record's own bounds need not agree with the cell computed
  // from the header.
  if (bLoadCell(p) && bInCell(p)) vTransform(p);
}

void ClResetGridCorrection(void) { s_Cell = Cell{}; }

// Scales by 512 / 1608, a full turn being 1608: 804 gives 256 and 402 gives 128. The product for
// 804 already exceeds 32 bits, hence S64. Only the low 16 bits of the angle count, so callers must
// keep it within -32768 to 32767. The mask folds negatives: -402 gives -128, then 384, where the
// sine is -256.
int FxIndex(S32 nAngle) {
  const S64 a = (S16)nAngle;
  return (int)((a * 42735993) / 134217728) & 511;
}

S32 FxSin(S32 nAngle) { return m_sinTable[FxIndex(nAngle)]; }
// Cosine is the sine a quarter turn, 128 entries, further on; angle 0 reads entry 128, which is
// 256, or 1.0.
S32 FxCos(S32 nAngle) { return m_sinTable[(FxIndex(nAngle) + 128) & 511]; }

U32 FxSqrt(U32 u32X) {
  // Two bits of the radicand a step, one bit of the root.
  U32 root = 0, rem = 0;
  for (int i = 0; i < 16; i++) {
    rem = (rem << 2) | (u32X >> 30);
    u32X <<= 2;
    root <<= 1;
    // Setting the next root bit adds 2 * old root + 1 to the square at this scale; root is already
    // shifted, so that is the old root times 4, plus 1.
    const U32 trial = (root << 1) | 1;
    if (rem >= trial) {
      rem -= trial;
      root |= 1;
    }
  }
  // The shift makes an 8.8 input give an 8.8 result: 1024 (4.0) has root 32, returned as 512
  // (2.0). The fraction of the integer root is dropped, so the result is always a multiple of 16.
  return root << 4;
}
