// The tiled-picture writer of the test cards: tiles encoded one by one with
// the same tables, so that their streams agree up to the frame header,
// whose size differs at the right and bottom edges; that common start is
// the shared prefix.
#include "chartgen/chartgen_tpg.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include <jpeglib.h>

namespace chartgen {

// Cuts a picture into tiles, compresses each through libjpeg and lays the result out as one
// little-endian file. TpgFile asks the pixel function for each tile's pixels, encodes them with
// TpgEncodeJpeg, and then appends header, shared prefix, directory, tile data and metadata to one
// growing vector. The vector's size at each step is the offset that TpgPut32 writes back into
// space reserved earlier, so the order of the appends fixes the layout. TpgPut32 does not grow the
// vector: the four bytes must already exist.
void TpgPut32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
  for (int k = 0; k < 4; k++) f[at + k] = (uint8_t)(v >> (8 * k));
}

// Expects w * h * 3 bytes, rows from the top without padding. Errors go to libjpeg's standard
// handler, which prints a message and ends the process.
std::vector<uint8_t> TpgEncodeJpeg(const std::vector<uint8_t>& rgb, int w, int h, int quality) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = (JDIMENSION)w;
  c.image_height = (JDIMENSION)h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so it has to be set before this call.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  for (int y = 0; y < h; y++) {
    JSAMPROW row = const_cast<uint8_t*>(&rgb[(size_t)y * w * 3]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // libjpeg allocates the memory destination with malloc and leaves it to the caller, so it
  // outlives the destroy call and is freed here after the copy.
  std::vector<uint8_t> v(out, out + size);
  free(out);
  return v;
}

std::vector<uint8_t> TpgFile(int w, int h, int T, const TpgPixel& pixel, const TpgOptions& o,
                             std::vector<TpgTile>* pTiles) {
  // Rounded up: 600 pixels in tiles of 256 give (600 + 255) / 256 = 3 across, the last 600 - 512 =
  // 88 wide.
  const int across = (w + T - 1) / T, down = (h + T - 1) / T;
  std::vector<TpgTile> tiles;
  for (int r = 0; r < down; r++)
    for (int c = 0; c < across; c++) {
      TpgTile t{c * T, r * T, std::min(T, w - c * T), std::min(T, h - r * T), {}, {}};
      t.rgb.resize((size_t)t.w * t.h * 3);
      for (int y = 0; y < t.h; y++)
        for (int x = 0; x < t.w; x++) pixel(t.left + x, t.top + y, w, h, &t.rgb[((size_t)y * t.w + x) * 3]);
      t.jpeg = TpgEncodeJpeg(t.rgb, t.w, t.h, o.quality);
      tiles.push_back(std::move(t));
    }
  // The shared prefix: the streams' common start (at most 4096 bytes).
  size_t prefix = 10;
  if (o.sharedPrefix) {
    // Starts as the whole first stream and can only shrink as each tile is compared.
    prefix = tiles[0].jpeg.size();
    for (const TpgTile& t : tiles) {
      size_t k = 0;
      while (k < prefix && k < t.jpeg.size() && t.jpeg[k] == tiles[0].jpeg[k]) k++;
      prefix = k;
    }
    prefix = std::min<size_t>(prefix, 4096);
  }
  std::vector<uint8_t> f(52, 0);
  memcpy(f.data(), o.tag.data(), std::min<size_t>(8, o.tag.size()));
  TpgPut32(f, 8, (uint32_t)T);
  TpgPut32(f, 20, (uint32_t)w);
  TpgPut32(f, 24, (uint32_t)h);
  TpgPut32(f, 28, (uint32_t)across + o.acrossExtra);
  TpgPut32(f, 32, (uint32_t)down);
  TpgPut32(f, 44, (uint32_t)prefix);
  if (o.sharedPrefix) {
    TpgPut32(f, 40, (uint32_t)f.size());
    f.insert(f.end(), tiles[0].jpeg.begin(), tiles[0].jpeg.begin() + (long)prefix);
  }
  const size_t dir = f.size();
  TpgPut32(f, 36, o.directoryBeyondFile ? 0x7FFFFF00u : (uint32_t)dir);
  // All entries are reserved before any data, so that entry i stays at dir + 24 * i.
  f.resize(dir + tiles.size() * 24);
  for (size_t i = 0; i < tiles.size(); i++) {
    const TpgTile& t = tiles[i];
    const size_t e = dir + i * 24;
    const uint32_t length = (uint32_t)(t.jpeg.size() - prefix);
    // The fault options hold a row-major tile index; their default of -1 matches none.
    TpgPut32(f, e, (uint32_t)t.left + ((int)i == o.misplacedTile ? 1 : 0));
    TpgPut32(f, e + 4, (uint32_t)t.top);
    TpgPut32(f, e + 8, (uint32_t)t.w);
    TpgPut32(f, e + 12, (uint32_t)t.h);
    TpgPut32(f, e + 16, (int)i == o.tileBeyondFile ? 0x7FFFFFF0u : (uint32_t)f.size());
    uint32_t stored = length;
    if ((int)i == o.noDataTile) stored = 0;
    // With T = 256 and a prefix of 600 this is 196009, so prefix and data together make 196609,
    // one byte more than 256 * 256 * 3.
    if ((int)i == o.overlongTile) stored = (uint32_t)((size_t)T * T * 3 - prefix + 1);
    TpgPut32(f, e + 20, stored);
    f.insert(f.end(), t.jpeg.begin() + (long)prefix, t.jpeg.end());
    // An overlong tile's claimed bytes are in the file.
    if ((int)i == o.overlongTile && stored > length) f.resize(f.size() + (stored - length), 0);
  }
  if (!o.metadata.empty()) {
    const size_t at = f.size();
    TpgPut32(f, 48, (uint32_t)at);
    f.resize(at + 8 + 16 * o.metadata.size());
    memcpy(&f[at], "0100", 4);
    TpgPut32(f, at + 4, (uint32_t)o.metadata.size());
    for (size_t k = 0; k < o.metadata.size(); k++) {
      const TpgKeyValue& v = o.metadata[k];
      const size_t e = at + 8 + 16 * k;
      TpgPut32(f, e, (uint32_t)v.id);
      TpgPut32(f, e + 4, v.elementSize);
      // Value offsets count from the section's start, not the file's: with two entries the first
      // value lies at 8 + 2 * 16 = 40.
      TpgPut32(f, e + 8, (uint32_t)(f.size() - at));
      TpgPut32(f, e + 12, v.elementCount);
      f.insert(f.end(), v.bytes.begin(), v.bytes.end());
    }
  }
  if (pTiles != nullptr) *pTiles = std::move(tiles);
  return f;
}

}  // namespace chartgen
