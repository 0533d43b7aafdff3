// Tiled pictures (TPG) written from a picture function: the 52-byte header,
// the directory of 24-byte entries row after row, the tiles' shared prefix
// stored once (or the built-in 10 bytes), each tile a JPEG stream cut from
// the picture by libjpeg, and a metadata section. Options make the faults a
// reader must refuse.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

namespace chartgen {

struct TpgTile {
  int left, top, w, h;
  std::vector<uint8_t> jpeg;  // the whole stream (prefix and data)
  std::vector<uint8_t> rgb;   // the pixels it was cut from
};

struct TpgKeyValue {
  int32_t id;
  uint32_t elementSize, elementCount;
  std::vector<uint8_t> bytes;
};

struct TpgOptions {
  std::string tag = "TPG100a0";
  // The tiles' longest common start stored once; otherwise the built-in
  // prefix (the first 10 bytes of every stream) is selected.
  bool sharedPrefix = true;
  int quality = 90;
  std::vector<TpgKeyValue> metadata;  // none: no section
  // Faults.
  int noDataTile = -1;         // this tile's data length 0
  int overlongTile = -1;       // this tile's length past the tile buffer (T x T x 3 - prefix + 1)
  int tileBeyondFile = -1;     // this tile's data offset past the file's end
  int misplacedTile = -1;      // this tile's left one pixel off its place in the grid
  uint32_t acrossExtra = 0;    // tiles across beyond what the width needs
  bool directoryBeyondFile = false;
};

// The RGB picture at (x, y) of a w x h picture.
using TpgPixel = std::function<void(int x, int y, int w, int h, uint8_t* rgb)>;

// The file and, in *pTiles, each tile (row after row).
std::vector<uint8_t> TpgFile(int w, int h, int T, const TpgPixel& pixel, const TpgOptions& options,
                             std::vector<TpgTile>* pTiles);
// A baseline JPEG of RGB pixels at the quality.
std::vector<uint8_t> TpgEncodeJpeg(const std::vector<uint8_t>& rgb, int w, int h, int quality);
void TpgPut32(std::vector<uint8_t>& file, size_t at, uint32_t value);

}  // namespace chartgen
