// Map datums: the shift of a WGS 84 position into the datum the user reads
// and types ("SDTM"), and back. Everything stored or computed stays WGS 84.
#pragma once

#include "kernel/l_types.h"

// A map datum ("SDTM"). Datums 0 to 29 have a shift row; 30 to 123 name
// datums without one, which convert with a zero shift. Held as a U32 so
// that the setting's value passes straight through.
typedef U32 DATUM_PLANE;
enum : U32 {
  DATUM_WGS_84 = 0,
  DATUM_Chatham_1971 = 1,
  DATUM_European_1950_mean = 2,
  DATUM_European_1979_mean = 3,
  DATUM_Ireland_1965 = 4,
  DATUM_Ordnance_Survey_of_Great_Britain_36 = 5,
  DATUM_Rome_1940 = 6,
  DATUM_Australian_Geodetic_1966 = 7,
  DATUM_Australian_Geodetic_1984 = 8,
  DATUM_Swiss_CH_1903 = 9,
  DATUM_Bermuda_1957 = 10,
  DATUM_Cape_Canaveral_Mean = 11,
  DATUM_Geodetic_Datum_1949 = 12,
  DATUM_LC_5_Astro = 13,
  DATUM_North_American_1927_Alaska = 14,
  DATUM_North_American_1927_Bahamas = 15,
  DATUM_North_American_1927_Canada_Mean = 16,
  DATUM_North_American_1927_Canal_Zone = 17,
  DATUM_North_American_1927_Carribean = 18,
  DATUM_North_American_1927_Central_America = 19,
  DATUM_North_American_1927_Cuba = 20,
  DATUM_North_American_1927_Greenland = 21,
  DATUM_North_American_1927_Mean = 22,
  DATUM_North_American_1927_Mexico = 23,
  DATUM_North_American_1927_San_Salvador = 24,
  DATUM_North_American_1983 = 25,
  DATUM_Old_Hawaiian_Mean = 26,
  DATUM_Puerto_Rico = 27,
  DATUM_South_American_1969_Mean = 28,
  DATUM_Tokyo_Mean = 29,
  DATUM_Custom_Datum = 30,
  DATUM_AFG = 31,
  DATUM_ARC_1950_mean = 32,
  DATUM_ARC_1960_mean = 33,
  DATUM_Adindan = 34,
  DATUM_Ain_El_Abd_1970 = 35,
  DATUM_Alaska_Canada_NAD27 = 36,
  DATUM_Anna_1_Astro_1965 = 37,
  DATUM_Ascension_Island_58 = 38,
  DATUM_Astro_B4_Sor_Atoll = 39,
  DATUM_Astro_Beacon_E = 40,
  DATUM_Astro_Pos_71_4 = 41,
  DATUM_Astronomic_Stn_52 = 42,
  DATUM_Bellevue_IGN = 43,
  DATUM_Bogota_Observatory = 44,
  DATUM_Bukit_Rimpah = 45,
  DATUM_Camp_Area_Astro = 46,
  DATUM_Campo_Inchauspe = 47,
  DATUM_Canton_Island_1966 = 48,
  DATUM_Cape = 49,
  DATUM_Carthage = 50,
  DATUM_Chua_Astro = 51,
  DATUM_Corrego_Alegre = 52,
  DATUM_Corrego_Alegre_Provisional = 53,
  DATUM_Cyprus = 54,
  DATUM_DOS_1968 = 55,
  DATUM_Djakarta_Batavia = 56,
  DATUM_Easter_lsland_1967 = 57,
  DATUM_Egypt = 58,
  DATUM_European_1950 = 59,
  DATUM_Finnish_Nautical_Chart = 60,
  DATUM_GUX_1_Astro = 61,
  DATUM_Gandajika_Base = 62,
  DATUM_Ghana = 63,
  DATUM_Guam_1963 = 64,
  DATUM_Gunung_Segara = 65,
  DATUM_Gunung_Serindung_1962 = 66,
  DATUM_Herat_North = 67,
  DATUM_Hjorsey_1955 = 68,
  DATUM_Hong_Kong_1963 = 69,
  DATUM_Hu_Tzu_Shan = 70,
  DATUM_ISTS_073_Astro_69 = 71,
  DATUM_Indian = 72,
  DATUM_Iran = 73,
  DATUM_Johnston_Island_61 = 74,
  DATUM_Kandawala = 75,
  DATUM_Kerguelen_Island = 76,
  DATUM_Kertau_48 = 77,
  DATUM_La_Reunion = 78,
  DATUM_Liberia_1964 = 79,
  DATUM_Luzon = 80,
  DATUM_Mahe_1971 = 81,
  DATUM_Marco_Astro = 82,
  DATUM_Masirah_Is_Nahrwan = 83,
  DATUM_Massawa = 84,
  DATUM_Merchich = 85,
  DATUM_Midway_Astro_61 = 86,
  DATUM_Mindanao = 87,
  DATUM_Minna = 88,
  DATUM_Montjong_Lowe = 89,
  DATUM_Nahrwan = 90,
  DATUM_Naparima_BWI = 91,
  DATUM_Observatorio_1966 = 92,
  DATUM_Old_Egyptian = 93,
  DATUM_Old_Hawaiian_Kauai = 94,
  DATUM_Old_Hawaiian_Maui = 95,
  DATUM_Old_Hawaiian_Oahu = 96,
  DATUM_Oman = 97,
  DATUM_Pico_De_Las_Nieves = 98,
  DATUM_Pitcairn_Astro_67 = 99,
  DATUM_Provisional_South_American_1956_mean = 100,
  DATUM_Provisional_South_Chilean_1963 = 101,
  DATUM_Qornoq = 102,
  DATUM_Quatar_National = 103,
  DATUM_SE_Asia_Indian = 104,
  DATUM_SAD69_Brazil = 105,
  DATUM_Santa_Braz = 106,
  DATUM_Santo_DOS = 107,
  DATUM_Sapper_Hill_43 = 108,
  DATUM_Schwarzeck = 109,
  DATUM_Sicily = 110,
  DATUM_Sierra_Leone_1960 = 111,
  DATUM_South_Asia = 112,
  DATUM_Southwest_Base = 113,
  DATUM_Tananarive_Observatory_25 = 114,
  DATUM_Thai_Viet_Indian = 115,
  DATUM_Timbalai_1948 = 116,
  DATUM_Tristan_Astro_1968 = 117,
  DATUM_Unites_Arab_Emirates_Nahrwan = 118,
  DATUM_Viti_Levu_1916 = 119,
  DATUM_WGS_72 = 120,
  DATUM_Wake_Eniwetok_60 = 121,
  DATUM_Yacare = 122,
  DATUM_Zanderij = 123,
  NO_MORE_DATUMS = 124
};

// Reference ellipsoids of the shift rows.
typedef enum : S32 {
  _AIRY = 0,
  _MODIFIED_AIRY = 1,
  _AUSTRALIAN_NATIONAL = 2,
  _BESSEL_1841 = 3,
  _BESSEL_1841_NAMBIA = 4,
  _CLARKE_1866 = 5,
  _CLARKE_1880 = 6,
  _EVEREST_INDIA_1830 = 7,
  _EVEREST_INDIA_1956 = 8,
  _EVEREST_MALAYSIA_1948 = 9,
  _EVEREST_MALAYSIA_1969 = 10,
  _EVEREST_BRUNEI = 11,
  _EVEREST_PAKISTAN = 12,
  _FISCHER_1960 = 13,
  _MODIFIED_FISCHER_1960 = 14,
  _FISCHER_1968 = 15,
  _GRS_1967 = 16,
  _GRS_1980 = 17,
  _HELMERT_1906 = 18,
  _HOUGH = 19,
  _INTERNATIONAL = 20,
  _KRASSOVSKY = 21,
  _SOUTH_AMERICAN_1969 = 22,
  _WGS_60 = 23,
  _WGS_66 = 24,
  _WGS_72 = 25,
  _WGS_84 = 26,
  _NO_MORE_ELLIPSOIDS = 27
} ELLIPSOID;

// WGS 84 minus the datum's ellipsoid (radius in metres, flattening in units
// of 1e-4), and the shift of the datum's centre to WGS 84's in metres.
typedef struct tag_ellipsoid_deltas {
  double da, df, dx, dy, dz;
} ELLIPSOID_DELTAS;

typedef struct tag_ellipsoid_spec {
  double EquatorialRadius, eccentricitySquared, flattening;
} ELLIPSOID_SPEC;

typedef struct tag_ellipsoid_param {
  ELLIPSOID Id;
  ELLIPSOID_SPEC spec;
} ELLIPSOID_PARAM;

typedef struct tag_geodetic_datum {
  DATUM_PLANE datum;
  ELLIPSOID ellipsoid;
  ELLIPSOID_DELTAS deltas;
} GEODETIC_DATUM;

// What one shift is given.
typedef struct tag_datum_info {
  ELLIPSOID_DELTAS deltas;
  ELLIPSOID_SPEC spec;
} DATUM_INFO;

// Radians and metres above the ellipsoid.
typedef struct tag_geodetic_position {
  double lat, lon, alt;
} GEODETIC_POSITION;

typedef struct tag_position_deltas {
  double d_phi, d_lambda, dh;
} POSITION_DELTAS;

// A WGS 84 latitude and longitude (degrees) in datum dp. Datums 0, 63, 89
// and 111 copy the input unchanged; otherwise the longitude comes back in
// (-180, 180].
void WGS84_2_Datum(double WLatDeg, double WLonDeg, double* pLatDeg, double* pLonDeg, DATUM_PLANE dp);
// A latitude and longitude in datum dp back to WGS 84; the datum comes
// first here.
void Datum_2_WGS84(DATUM_PLANE dp, double WLatDeg, double WLonDeg, double* pLatDeg, double* pLonDeg);
// The standard Molodensky shift at one position (the deltas turn a datum
// position into WGS 84).
void datum_Molodensky(DATUM_INFO* pDatum, GEODETIC_POSITION* pInput, POSITION_DELTAS* pOutput);
