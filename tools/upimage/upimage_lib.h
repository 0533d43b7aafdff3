// Software images for the card update as this project's update tools write
// them: the body (the code the outside updater flashes), then a 512-byte
// description block of zero-ended "key=value" texts, zeros after the last:
//   model=<model code or "all">   version=<thousandths>
//   length=<the body's bytes>     crc32=<CRC-32 of the body, 8 hex digits>
// (CRC-32 as zlib and PNG compute it). The crc32 text is left out only when
// the block has no room for it after the others; the unit then checks the
// length alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace upimage {

constexpr size_t kBlockSize = 512;

// The CRC-32 of the bytes.
uint32_t Crc32(const std::vector<uint8_t>& body);

// The description block of a body: the texts given (model, version and any
// others), then length and crc32. Empty when the given texts and the length
// do not fit the block.
std::vector<uint8_t> Block(const std::vector<std::string>& texts, const std::vector<uint8_t>& body);

// The image: the body, then its block; empty when the block is.
std::vector<uint8_t> Image(const std::vector<std::string>& texts, const std::vector<uint8_t>& body);

}  // namespace upimage
