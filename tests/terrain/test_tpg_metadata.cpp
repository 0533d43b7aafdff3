// TPG metadata: a file without a section, two keys appended and then
// written again in place, inline and heap values through a write and a
// read, the 256-key table, removal keeping the order, the first of two
// equal ids, and sections a card could hold refused before anything is
// taken for them.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "chartgen/chartgen_tpg.h"
#include "image_fixtures.h"
#include "pelvar_test.h"
#include "terrain/tpg_metadata.h"

namespace {

// The metadata tests never look at the pixels, so one flat grey is enough.
void MetadataGrey(int, int, int, int, uint8_t* p) { p[0] = p[1] = p[2] = 128; }

const std::string& Base() {
  static const std::string dir = pelvar_test_base();
  return dir;
}

// Writes the same path afresh on each call. With default options the file has no metadata section.
std::string Tpg(const chartgen::TpgOptions& o = {}) {
  const std::string path = Base() + "/meta.tpg";
  image_test::WriteBytes(path, chartgen::TpgFile(64, 64, 64, MetadataGrey, o, nullptr));
  return path;
}

// Reads a little-endian value whatever the host's byte order. The casts come before the shifts
// because a byte of 128 or more shifted by 24 would not fit a signed int.
uint32_t Get32(const std::vector<uint8_t>& f, size_t at) {
  return (uint32_t)f[at] | (uint32_t)f[at + 1] << 8 | (uint32_t)f[at + 2] << 16 | (uint32_t)f[at + 3] << 24;
}

}  // namespace

TEST(TpgMetadata, WriteAppendsThenRewritesInPlaceAndReadsBack) {
  const std::string path = Tpg();
  // Opened for update: the section is added to the existing file, and a mode starting with w would
  // empty it first.
  FILE* f = fopen(path.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  TpgMetadataSection s;
  // No section is a success with no keys, and the read itself sets up s, which is not initialised
  // beforehand.
  EXPECT_EQ(TpgMetadata_Read(f, &s), 0);
  EXPECT_EQ(TpgMetadata_GetKeyCount(&s), 0u);
  const uint8_t two[4] = {1, 2, 3, 4}, five[5] = {9, 8, 7, 6, 5};
  // The arguments after the id are the element size and the element count, so this value is 2 x 2
  // = 4 bytes.
  ASSERT_EQ(TpgMetadata_AddValue(&s, 7, 2, 2, two), 0);
  ASSERT_EQ(TpgMetadata_AddValue(&s, 9, 1, 5, five), 0);
  const size_t before = image_test::ReadBytes(path).size();
  ASSERT_EQ(TpgMetadata_Write(f, &s), 0);
  // The file is read by its path while f is still open, so the write must already have flushed its
  // bytes.
  std::vector<uint8_t> after = image_test::ReadBytes(path);
  // An 8-byte section header, two 16-byte directory entries, then the 4 and 5 bytes of data.
  ASSERT_EQ(after.size(), before + 8 + 32 + 4 + 5);
  // The file header's field at 48 holds the section's offset, here the old end of the file.
  EXPECT_EQ(Get32(after, 48), before);
  EXPECT_EQ(memcmp(&after[before], "0100", 4), 0);
  EXPECT_EQ(Get32(after, before + 4), 2u);
  // An entry is id, element size, data offset and count. The offset counts from the section's
  // start: 8 + 2 x 16 = 40.
  EXPECT_EQ(std::vector<uint32_t>({Get32(after, before + 8), Get32(after, before + 12), Get32(after, before + 16),
                                   Get32(after, before + 20)}),
            std::vector<uint32_t>({7, 2, 40, 2}));
  // Again: in place, the header unchanged.
  ASSERT_EQ(TpgMetadata_Write(f, &s), 0);
  const std::vector<uint8_t> again = image_test::ReadBytes(path);
  EXPECT_EQ(again, after);
  TpgMetadataSection back;
  ASSERT_EQ(TpgMetadata_Read(f, &back), 0);
  ASSERT_EQ(TpgMetadata_GetKeyCount(&back), 2u);
  uint8_t got[5] = {};
  ASSERT_EQ(TpgMetadata_GetValue(&back, 7, 0, 2, got), 0);
  EXPECT_EQ(memcmp(got, two, 4), 0);
  // Reads four elements from index 1, which are 8, 7, 6, 5. From index 2 the same four would end
  // at 6, past the count of 5.
  ASSERT_EQ(TpgMetadata_GetValue(&back, 9, 1, 4, got), 0);
  EXPECT_EQ(memcmp(got, five + 1, 4), 0);
  EXPECT_EQ(TpgMetadata_GetValue(&back, 9, 2, 4, got), TPG_META_ERR_KEY) << "past the element count";
  U32 size = 0, count = 0;
  ASSERT_EQ(TpgMetadata_GetKeyInfo(&back, 9, &size, &count), 0);
  EXPECT_EQ(size, 1u);
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(TpgMetadata_GetKeyInfo(&back, 8, &size, &count), TPG_META_ERR_KEY);
  TpgMetadata_ReleaseMetadataSection(&back);
  TpgMetadata_ReleaseMetadataSection(&s);
  fclose(f);
}

TEST(TpgMetadata, TheTableAndItsOrder) {
  TpgMetadataSection s;
  TpgMetadata_InitMetadataSection(&s);
  for (int i = 0; i < 256; i++) ASSERT_EQ(TpgMetadata_AddValue(&s, i, 4, 1, &i), 0);
  // All 256 places are taken, so one more key is refused.
  EXPECT_EQ(TpgMetadata_AddValue(&s, 256, 4, 1, nullptr), TPG_META_ERR_KEY);
  ASSERT_EQ(TpgMetadata_RemoveValue(&s, 100), 0);
  EXPECT_EQ(TpgMetadata_GetKeyCount(&s), 255u);
  // Later keys move down one place: index 99 still holds id 99, index 100 now holds 101 and index
  // 254 holds 255.
  for (U32 i = 0; i < s.count; i++) ASSERT_EQ(s.keys[i]->id, (S32)(i < 100 ? i : i + 1));
  EXPECT_EQ(TpgMetadata_RemoveValue(&s, 100), TPG_META_ERR_KEY);
  TpgMetadata_RemoveAllValues(&s);
  EXPECT_EQ(TpgMetadata_RemoveValue(&s, 1), TPG_META_ERR_KEY) << "empty";
  // Two keys of one id: the first is seen and removed first.
  const uint32_t a = 11, b = 22;
  TpgMetadata_AddValue(&s, 5, 4, 1, &a);
  TpgMetadata_AddValue(&s, 5, 4, 1, &b);
  uint32_t v = 0;
  TpgMetadata_GetValue(&s, 5, 0, 1, &v);
  EXPECT_EQ(v, a);
  TpgMetadata_RemoveValue(&s, 5);
  TpgMetadata_GetValue(&s, 5, 0, 1, &v);
  EXPECT_EQ(v, b);
  TpgMetadata_ReleaseMetadataSection(&s);
}

TEST(TpgMetadata, SectionsBeyondTheirLimitsAreRefused) {
  // The offsets follow the section's layout: 4 is the key count, 12 the first entry's element
  // size. 257 keys are one over the table, while 100 keys pass that limit but need 1600 bytes of
  // directory.
  struct Case {
    const char* what;
    std::vector<chartgen::TpgKeyValue> keys;
    size_t patchAt;  // from the section's start; 0: none
    uint32_t value;
    S32 result;
  } cases[] = {
      {"a version below 0100", {{1, 1, 1, {7}}}, 1, 0x30303030, TPG_META_ERR_VERSION},
      {"more keys than the table holds", {{1, 1, 1, {7}}}, 4, 257, TPG_META_ERR_KEY},
      {"a directory past the file", {{1, 1, 1, {7}}}, 4, 100, TPG_META_ERR_SHORT},
      {"element size x count past 32 bits", {{1, 1, 1, {7}}}, 12, 0x10000, TPG_META_ERR_SHORT},
      {"a key's data past the file", {{1, 1, 1, {7}}}, 16, 1000, TPG_META_ERR_SHORT},
  };
  for (const Case& c : cases) {
    chartgen::TpgOptions o;
    o.metadata = c.keys;
    std::vector<uint8_t> file = chartgen::TpgFile(64, 64, 64, MetadataGrey, o, nullptr);
    const size_t at = Get32(file, 48);
    if (c.patchAt == 1) memcpy(&file[at], "0099", 4);
    // Size 0x10000 times count 0x10001 is 0x100010000, which cut to 32 bits leaves only 0x10000.
    // The product has to be checked at a greater width.
    if (c.patchAt == 12) {
      chartgen::TpgPut32(file, at + 8 + 4, c.value);
      chartgen::TpgPut32(file, at + 8 + 12, 0x10001);
    } else if (c.patchAt > 1) {
      // For 16 the extra 4 lands on the entry's count at 20, so the key claims 1000 one-byte
      // elements.
      chartgen::TpgPut32(file, at + c.patchAt + (c.patchAt == 16 ? 4 : 0), c.value);
    }
    const std::string path = Base() + "/bad_meta.tpg";
    image_test::WriteBytes(path, file);
    FILE* f = fopen(path.c_str(), "rb");
    TpgMetadataSection s;
    EXPECT_EQ(TpgMetadata_Read(f, &s), c.result) << c.what;
    // A refused read leaves no keys behind, even when the fault lies in an entry.
    EXPECT_EQ(TpgMetadata_GetKeyCount(&s), 0u) << c.what;
    fclose(f);
  }
}
