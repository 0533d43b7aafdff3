// Opening a lake chart set (see cl_files.h).
//
// Outside input: a setup file shorter than 24 bytes, a level count outside
// 0..18, grid levels whose sizes cannot make a grid, and symbol ranges of
// more than 4096 (symls2.bin) or 2500 (symlst.bin) symbols, or whose last
// symbol lies before the first, are refused with a log line; a refused
// setup or grid file leaves the set closed, a refused level is not valid,
// a refused symbol file leaves no symbol table.
#include "lakechart/cl_files.h"

#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kernel/l_log.h"
#include "lakechart/cl_dbio.h"
#include "lakechart/cl_malloc.h"
#include "lakechart/cl_utm.h"

// Loads the opening files of a chart set into library-wide values. TARQToVDInit runs the sequence:
// it drops the read cache, reads the setup file, then the grid levels, whose file names need the
// map prefix the setup supplied. Those two decide whether the opening succeeds; the tuning text
// and the symbol table come last and their results are ignored. The lake list functions stand
// apart and work only on text the caller holds. The values have no lock, so opening a set must not
// overlap with its use on another thread.
GridDefinition GridDefs[CL_MAX_GRIDS];
int GridDefsValid[CL_MAX_GRIDS];
int NumGridDefs = 0;
char TARQPath[CL_FOLDER_BYTES];
char MapPrefix[3] = "mn";
char LastSubFileLetter = 'D';
int UTMZone = 0;
int MaxDepthLayer = 7;
int UtmHemisphere = 1;
int isMetricEncoded = 0;
int isFTCChip = 0;
U32 g_u32SetGeneration = 0;
VDTuning g_Tuning;
S16 SymDepths[CL_MAX_SYMBOLS][2];
int SymFirst = 0, SymCount = 0;

namespace cl_files {

U8* s_pImageTiles = nullptr;
int s_nImageTiles = 0;
bool s_bDefaultsSet = false;

// Each byte is widened to U32 before its shift, since a top byte of 0x80 or more would not fit a
// signed int. FF FF FF FF gives -1 whatever the byte order of the machine.
S32 s32At(const U8* p) { return (S32)((U32)p[0] | ((U32)p[1] << 8) | ((U32)p[2] << 16) | ((U32)p[3] << 24)); }
S16 s16At(const U8* p) { return (S16)(p[0] | (p[1] << 8)); }

bool bPath(char* pcOut, const char* pcFolder, const char* pcPrefix, const char* pcName) {
  // snprintf returns the length the whole path needs, so a cut path is noticed: 255 characters
  // fit, 256 are refused.
  const int n = snprintf(pcOut, CL_PATH_BYTES, "%s%s%s", pcFolder, pcPrefix, pcName);
  return n > 0 && n < CL_PATH_BYTES;
}

// The whole of a small file into buf (at most uMax bytes); -1 when missing.
long lReadSmall(const char* pcPath, U8* pBuf, size_t uMax) {
  FILE* f = fopen(pcPath, "rb");
  if (f == nullptr) return -1;
  const size_t n = fread(pBuf, 1, uMax, f);
  fclose(f);
  return (long)n;
}

bool bReadSetup(const char* pcFolder) {
  char path[CL_PATH_BYTES];
  // One byte more than the 28-byte form, so that n tells a file of 28 bytes from a longer one.
  U8 b[29];
  if (!bPath(path, pcFolder, "", "setup.bin")) return false;
  const long n = lReadSmall(path, b, sizeof b);
  if (n < 0) return false;
  if (n < 24) {
    log_me("lake chart: %s of %ld bytes refused", path, n);
    return false;
  }
  UTMZone = s32At(b);
  MaxDepthLayer = s32At(b + 4);
  MapPrefix[0] = (char)b[8];
  MapPrefix[1] = (char)b[9];
  MapPrefix[2] = 0;
  LastSubFileLetter = (char)b[10];
  // The hemisphere field: at 24 in a file of 28 bytes, at 25 in one of 29
  // or more; without it the set is northern.
  UtmHemisphere = 1;
  // A positive field counts as 1, zero or a negative one as 0. A file of 24 to 27 bytes skips both
  // tests and keeps the 1 set above.
  if (n == 28) UtmHemisphere = s32At(b + 24) >= 1 ? 1 : 0;
  if (n >= 29) UtmHemisphere = s32At(b + 25) >= 1 ? 1 : 0;
  // At most 32 sub-files a level, lettered from 'A'.
  if (!(LastSubFileLetter >= 'A' && LastSubFileLetter < 'A' + 32)) {
    log_me("lake chart: last sub-file letter %d of %s taken as 'A'", (int)(U8)b[10], path);
    LastSubFileLetter = 'A';
  }
  if (UTMZone < 1 || UTMZone > 60) {
    log_me("lake chart: UTM zone %d of %s refused", (int)UTMZone, path);
    return false;
  }
  return true;
}

bool bWithin(S64 v) { return v > -CL_WORLD_LIMIT && v < CL_WORLD_LIMIT; }

// The checks lean on their order: the tile counts are bounded to a million before they are
// multiplied in 64 bits, so neither the tile total nor the far corner can overflow. That corner is
// computed from the origin and the tile sizes; maxX and maxY are not consulted.
bool bGridUsable(const GridDefinition& g) {
  return g.tileWidth > 0 && g.tileHeight > 0 && g.cols > 0 && g.rows > 0 && g.cols <= 1000000 &&
         g.rows <= 1000000 && (S64)g.cols * g.rows <= INT32_MAX && isfinite(g.mpp) && g.mpp > 0 &&
         bWithin(g.minX) && bWithin(g.minY) && bWithin((S64)g.minX + (S64)g.cols * g.tileWidth) &&
         bWithin((S64)g.minY + (S64)g.rows * g.tileHeight);
}

bool bReadGrids(const char* pcFolder) {
  char path[CL_PATH_BYTES];
  if (!bPath(path, pcFolder, MapPrefix, "grddef.bin")) return false;
  FILE* f = db_fopen(path, "rb");
  if (f == nullptr) return false;
  // Room for the count, 18 records and two trailer words: 4 + 44 * 18 + 8 = 804 bytes.
  U8 b[4 + CL_GRID_RECORD_BYTES * CL_MAX_GRIDS + 8];
  const size_t n = fread(b, 1, sizeof b, f);
  fclose(f);
  if (n < 4) {
    log_me("lake chart: %s too short", path);
    return false;
  }
  const S32 count = s32At(b);
  // The sign is tested before the cast to size_t, which would make a negative count huge. Three
  // levels need 4 + 44 * 3 = 136 bytes.
  if (count < 0 || count > CL_MAX_GRIDS || n < 4 + CL_GRID_RECORD_BYTES * (size_t)count) {
    log_me("lake chart: %s with %d levels in %zu bytes refused", path, (int)count, n);
    return false;
  }
  NumGridDefs = count;
  for (int i = 0; i < CL_MAX_GRIDS; i++) {
    GridDefs[i] = GridDefinition{};
    GridDefsValid[i] = 0;
  }
  for (int i = 0; i < count; i++) {
    const U8* r = b + 4 + CL_GRID_RECORD_BYTES * i;
    GridDefinition& g = GridDefs[i];
    g.id = s32At(r);
    g.minX = s32At(r + 4), g.minY = s32At(r + 8), g.maxX = s32At(r + 12), g.maxY = s32At(r + 16);
    g.tileWidth = s32At(r + 20), g.tileHeight = s32At(r + 24);
    g.cols = s32At(r + 28), g.rows = s32At(r + 32);
    U64 v = 0;
    for (int k = 7; k >= 0; k--) v = (v << 8) | r[36 + k];
    memcpy(&g.mpp, &v, sizeof g.mpp);
    if (!bGridUsable(g)) {
      log_me("lake chart: grid level %d of %s refused", i, path);
      // A refused level keeps its index, so the levels after it do not move; it has no tiles and
      // its valid flag stays 0.
      g.cols = g.rows = 0;
      continue;
    }
    // A level shows only when its first sub-file is there.
    char tile[CL_PATH_BYTES];
    char name[24];
    snprintf(name, sizeof name, "%dA.bin", (int)g.id);
    if (bPath(tile, pcFolder, MapPrefix, name)) {
      FILE* t = db_fopen(tile, "rb");
      GridDefsValid[i] = t != nullptr ? 1 : 0;
      if (t != nullptr) fclose(t);
    }
  }
  isMetricEncoded = 0;
  isFTCChip = 0;
  const size_t at = 4 + CL_GRID_RECORD_BYTES * count;
  // The trailer starts right behind the last record, at 136 for three levels, so its first word
  // needs a file of 140 bytes and its second 144. Either marker may stand in either word.
  for (size_t w = 0; w < 2; w++) {
    if (n < at + 4 * (w + 1)) break;
    const U32 word = (U32)s32At(b + at + 4 * w);
    if (word == CL_METRIC_MARKER) isMetricEncoded = 1;
    if (word == CL_FTC_MARKER) isFTCChip = 1;
  }
  return true;
}

// The first occurrence of the key; the text after it, or null.
const char* pcKey(const char* pcText, const char* pcKeyText) {
  // The match may lie anywhere, even within a longer word: a key "TS=" would be found inside
  // "CHARTTS=". So no key may be the tail of another one that can come before it.
  const char* p = strstr(pcText, pcKeyText);
  return p != nullptr ? p + strlen(pcKeyText) : nullptr;
}

// A missing key or a refused value leaves *pn as it was, so the earlier tuning holds. Parsing
// stops at the first character that is no digit: "4096 bytes" gives 4096.
void vNumber(const char* pcText, const char* pcKeyText, int* pn) {
  const char* p = pcKey(pcText, pcKeyText);
  if (p == nullptr) return;
  char* end = nullptr;
  const long v = strtol(p, &end, 10);
  if (end == p || v < INT32_MIN || v > INT32_MAX) {
    log_me("lake chart: tuning value %s refused", pcKeyText);
    return;
  }
  *pn = (int)v;
}

void vColour(const char* pcText, const char* pcKeyText, U32* pu32) {
  const char* p = pcKey(pcText, pcKeyText);
  if (p == nullptr) return;
  int r = 0, g = 0, b = 0;
  // %i takes decimal, 0x hexadecimal and, after a leading 0, octal, so 010 means 8. ClRgb keeps
  // the low byte of each part: 256 becomes 0.
  if (sscanf(p, "%i %i %i", &r, &g, &b) != 3) {
    log_me("lake chart: tuning colour %s refused", pcKeyText);
    return;
  }
  *pu32 = ClRgb(r, g, b);
}

// A buffer already held is kept, whatever size is asked for now; TARQToVDClose must release it
// before another size can take effect.
void vImageTilesInit(void) {
  if (s_pImageTiles != nullptr || g_Tuning.nImageBuf <= 0) return;
  // Multiplied in 64 bits because cl_malloc is given a U32 size: 63388 entries still fit, 63389 do
  // not.
  const U64 bytes = (U64)g_Tuning.nImageBuf * CL_IMAGE_TILE_ENTRY_BYTES;
  if (bytes > UINT32_MAX || !cl_chkmalloc((U32)bytes) ||
      (s_pImageTiles = static_cast<U8*>(cl_malloc((U32)bytes))) == nullptr) {
    s_nImageTiles = 0;
    return;
  }
  s_nImageTiles = g_Tuning.nImageBuf;
  ClMarkImageTilesEmpty();
}

}  // namespace cl_files

using namespace cl_files;

void ClDefaultTuning(void) {
  // The values match the fields of VDTuning by position, so a field added or moved there must be
  // added or moved here too.
  g_Tuning = VDTuning{0,
                      1048576,
                      0,
                      300,
                      48,
                      14,
                      16,
                      14,
                      ClRgb(0, 0, 0),
                      ClRgb(112, 112, 112),
                      ClRgb(0, 0, 255),
                      ClRgb(236, 0, 5),
                      ClRgb(178, 165, 99),
                      ClRgb(106, 196, 229),
                      ClRgb(0, 128, 255),
                      10,
                      20,
                      10,
                      20,
                      10,
                      5};
  s_bDefaultsSet = true;
}

bool ClSymbolDepths(int nSymbol, int* pnShallow, int* pnDeep) {
  // With SymFirst 100 and SymCount 50, symbols 100 to 149 map to entries 0 to 49. For others the
  // outputs are not written.
  const int i = nSymbol - SymFirst;
  if (i < 0 || i >= SymCount) return false;
  *pnShallow = SymDepths[i][0];
  *pnDeep = SymDepths[i][1];
  return true;
}

int TARQToVDInit(const char* pcFolder) {
  if (!s_bDefaultsSet) ClDefaultTuning();
  g_u32SetGeneration++;
  InitReadBuffer(1);
  ClResetGridCorrection();
  if (pcFolder == nullptr || strlen(pcFolder) >= CL_FOLDER_BYTES) return 0;
  snprintf(TARQPath, sizeof TARQPath, "%s", pcFolder);
  if (!bReadSetup(pcFolder)) return 0;
  if (!bReadGrids(pcFolder)) return 0;
  vImageTilesInit();
  LoadVDParms(pcFolder);
  LoadVDSymList(pcFolder);
  return UTMZone;
}

CL_BOOL TARQGetCardName(const char* pcFolder, char* pcDst, int nLen) {
  if (pcDst == nullptr || nLen <= 0) return 0;
  pcDst[0] = 0;
  char path[CL_PATH_BYTES];
  U8 b[24];
  if (pcFolder == nullptr || !bPath(path, pcFolder, "", "setup.bin")) return 0;
  const long n = lReadSmall(path, b, sizeof b);
  if (n < 0) return 0;
  int i = 0;
  // The name starts at byte 12 and ends at a zero byte, after 12 characters, at the end of the
  // file or after nLen - 1 characters. A setup file of 12 bytes or fewer gives an empty name and
  // still returns 1.
  for (; i < nLen - 1 && i < 12 && 12 + i < n && b[12 + i] != 0; i++) pcDst[i] = (char)b[12 + i];
  pcDst[i] = 0;
  return 1;
}

void TARQSelectMap(const char* pcPrefix) {
  if (pcPrefix == nullptr) return;
  MapPrefix[0] = pcPrefix[0];
  MapPrefix[1] = pcPrefix[0] != 0 ? pcPrefix[1] : 0;
  MapPrefix[2] = 0;
}

void TARQToVDClose(void) {
  g_u32SetGeneration++;
  InitReadBuffer(1);
  if (s_pImageTiles != nullptr) cl_free(s_pImageTiles);
  // Pointer and count are cleared together: ClMarkImageTilesEmpty writes through the pointer for
  // count entries, and the null pointer lets the next opening allocate again.
  s_pImageTiles = nullptr;
  s_nImageTiles = 0;
}

int TarqVd_lGetUtmZoneHemisphere(void) { return UtmHemisphere; }

CL_BOOL LoadVDParms(const char* pcFolder) {
  char path[CL_PATH_BYTES];
  if (!bPath(path, pcFolder, "", "VDParm.txt")) return 0;
  FILE* f = fopen(path, "rb");
  if (f == nullptr) return 0;
  // The keys are short lines near the top; a larger file is read as far as
  // the first 64 KiB.
  static char text[65537];
  const size_t n = fread(text, 1, sizeof text - 1, f);
  fclose(f);
  text[n] = 0;
  vNumber(text, "DBUG=", &g_Tuning.nDbug);
  vNumber(text, "READBUF=", &g_Tuning.nReadBuf);
  vNumber(text, "IMAGEBUF=", &g_Tuning.nImageBuf);
  vNumber(text, "SDF=", &g_Tuning.nSDF);
  vNumber(text, "DDF=", &g_Tuning.nDDF);
  vNumber(text, "CHARTTS=", &g_Tuning.nChartTS);
  vNumber(text, "CITYTS=", &g_Tuning.nCityTS);
  vNumber(text, "LAKETS=", &g_Tuning.nLakeTS);
  vColour(text, "CHARTTC=", &g_Tuning.u32ChartTC);
  vColour(text, "CITYTC=", &g_Tuning.u32CityTC);
  vColour(text, "LAKETC=", &g_Tuning.u32LakeTC);
  vColour(text, "HDC=", &g_Tuning.u32HDC);
  vColour(text, "DOC=", &g_Tuning.u32DOC);
  vColour(text, "SRC=", &g_Tuning.u32SRC);
  vColour(text, "XFC=", &g_Tuning.u32XFC);
  vNumber(text, "MXCOS=", &g_Tuning.nMXCOS);
  vNumber(text, "MXCTS=", &g_Tuning.nMXCTS);
  vNumber(text, "MNLTS=", &g_Tuning.nMNLTS);
  vNumber(text, "MNCTYTS=", &g_Tuning.nMNCTYTS);
  vNumber(text, "MXCTLS=", &g_Tuning.nMXCTLS);
  vNumber(text, "MXCTTS=", &g_Tuning.nMXCTTS);
  // A cache larger than the region could ever give is asked for in vain.
  if (g_Tuning.nReadBuf < 0) g_Tuning.nReadBuf = 0;
  if (g_Tuning.nImageBuf < 0) g_Tuning.nImageBuf = 0;
  return 1;
}

// symls2.bin holds 16-bit pairs and is preferred; symlst.bin holds signed bytes and is tried only
// when the first cannot be opened, not when it is refused. With neither file the old table stays
// and the result is 0, while a refused file empties the table and returns 1.
CL_BOOL LoadVDSymList(const char* pcFolder) {
  char path[CL_PATH_BYTES];
  bool bWide = true;
  if (!bPath(path, pcFolder, MapPrefix, "symls2.bin")) return 0;
  FILE* f = fopen(path, "rb");
  if (f == nullptr) {
    bWide = false;
    if (!bPath(path, pcFolder, MapPrefix, "symlst.bin")) return 0;
    f = fopen(path, "rb");
    if (f == nullptr) return 0;
  }
  U8 head[4];
  const int max = bWide ? CL_MAX_SYMBOLS : CL_MAX_SYMBOLS_SHORT;
  const size_t pair = bWide ? 4 : 2;
  bool ok = fread(head, 1, 4, f) == 4;
  const int first = s16At(head), last = s16At(head + 2);
  const int count = last - first + 1;
  static U8 data[CL_MAX_SYMBOLS * 4];
  // The range is checked before the read, because count sets how many bytes go into data.
  ok = ok && last >= first && count <= max && fread(data, 1, pair * (size_t)count, f) == pair * (size_t)count;
  fclose(f);
  // Stays 0 until every pair is stored, so after a refusal ClSymbolDepths finds nothing.
  SymCount = 0;
  if (!ok) {
    log_me("lake chart: symbol table %s refused", path);
    return 1;
  }
  SymFirst = first;
  for (int i = 0; i < count; i++) {
    if (bWide) {
      SymDepths[i][0] = s16At(data + 4 * i);
      SymDepths[i][1] = s16At(data + 4 * i + 2);
    } else {
      SymDepths[i][0] = (S8)data[2 * i];
      SymDepths[i][1] = (S8)data[2 * i + 1];
    }
  }
  SymCount = count;
  return 1;
}

void ClMarkImageTilesEmpty(void) {
  // An entry's grid level field (at its start here) set to 0 marks it empty.
  for (int i = 0; i < s_nImageTiles; i++) memset(s_pImageTiles + (size_t)i * CL_IMAGE_TILE_ENTRY_BYTES, 0, 4);
}

int ClImageTileEntries(void) { return s_nImageTiles; }

// A header and two records without a final line end have two '\n' and an open last line: three
// lines, result 2. Blank and malformed lines count too, so this is an upper bound for the records
// ClLakeListParse returns.
int ClLakeListLines(const char* pcText, size_t uLength) {
  if (uLength == 0) return 0;
  int lines = 0;
  for (size_t i = 0; i < uLength; i++) lines += pcText[i] == '\n';
  if (pcText[uLength - 1] != '\n') lines++;
  return lines > 0 ? lines - 1 : 0;
}

int ClLakeListParse(char* pcText, size_t uLength, LakeListRecord* pRecords, int nMax) {
  int count = 0;
  size_t at = 0;
  int line = 0;
  while (at < uLength && count < nMax) {
    size_t end = at;
    while (end < uLength && pcText[end] != '\n') end++;
    pcText[end < uLength ? end : uLength] = 0;  // the text is one byte longer
    char* p = pcText + at;
    at = end + 1;
    if (line++ == 0) continue;
    char* f[8];
    int k = 0;
    char* save = nullptr;
    // strtok_r takes a run of tabs as one separator, so an empty field among just eight leaves
    // seven and the line is refused. Text after the eighth field is ignored.
    for (char* t = strtok_r(p, "\t", &save); t != nullptr && k < 8; t = strtok_r(nullptr, "\t", &save)) f[k++] = t;
    if (k == 0) continue;
    LakeListRecord r{};
    bool ok = k == 8;
    if (ok) {
      bool bWordStart = true;
      for (char* c = f[0]; *c != 0; c++) {
        const unsigned char u = (unsigned char)*c;
        if (isalpha(u)) *c = (char)(bWordStart ? toupper(u) : tolower(u));
        // Only white space starts a word: "BIG SAND-LAKE" becomes "Big Sand-lake".
        bWordStart = isspace(u) != 0;
      }
      r.pcName = f[0];
      r.pcCounty = f[1];
      r.bHiDef = strncmp(f[7], "XF", 2) == 0 ? 1 : 0;
      // %lf accepts "nan" and "inf", hence the isfinite tests at the end.
      ok = sscanf(f[2], "%lf", &r.dLat) == 1 && sscanf(f[3], "%lf", &r.dLon) == 1 &&
           sscanf(f[4], "%d", &r.nWidth) == 1 && sscanf(f[5], "%d", &r.nHeight) == 1 &&
           sscanf(f[6], "%d", &r.nAcres) == 1 && isfinite(r.dLat) && isfinite(r.dLon);
    }
    if (!ok) {
      log_me("lake chart: lake list line %d refused", line);
      continue;
    }
    // The record points into pcText, so the caller must keep the text as long as the records.
    pRecords[count++] = r;
  }
  return count;
}
