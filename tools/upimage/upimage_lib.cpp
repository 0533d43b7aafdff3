/*
 * Builds an image by appending a fixed-size block of texts to the body. Image relies on Block,
 * which takes the checksum from Crc32, and an empty vector carries a failure upward. Nothing is
 * kept between calls.
 */
#include "upimage/upimage_lib.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>

namespace upimage {

uint32_t Crc32(const std::vector<uint8_t>& body) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes at most a uInt of bytes a call.
  for (size_t at = 0; at < body.size();) {
    // A 2.5 GiB body takes three calls, each carrying on from the last crc.
    const size_t n = std::min<size_t>(body.size() - at, 1u << 30);
    crc = crc32(crc, body.data() + at, static_cast<uInt>(n));
    at += n;
  }
  return static_cast<uint32_t>(crc);
}

std::vector<uint8_t> Block(const std::vector<std::string>& texts, const std::vector<uint8_t>& body) {
  std::vector<std::string> all = texts;
  all.push_back("length=" + std::to_string(body.size()));
  char crc[32];
  snprintf(crc, sizeof crc, "crc32=%08x", Crc32(body));
  std::vector<uint8_t> block;
  // With 500 bytes used, a 10-character text ends at 511 and fits; 11 characters would reach 512
  // and are refused.
  const auto add = [&](const std::string& t) {
    // Room is left for the empty text that ends the list.
    if (block.size() + t.size() + 1 >= kBlockSize) return false;
    block.insert(block.end(), t.begin(), t.end());
    block.push_back(0);
    return true;
  };
  for (const std::string& t : all)
    if (!add(t)) return {};
  // A refused add leaves the block unchanged, so the result can be ignored.
  add(crc);
  block.resize(kBlockSize, 0);
  return block;
}

std::vector<uint8_t> Image(const std::vector<std::string>& texts, const std::vector<uint8_t>& body) {
  const std::vector<uint8_t> block = Block(texts, body);
  if (block.empty()) return {};
  std::vector<uint8_t> image = body;
  image.insert(image.end(), block.begin(), block.end());
  return image;
}

}  // namespace upimage
