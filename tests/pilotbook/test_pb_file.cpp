// The page file reader: block, byte, word and long reads at the handle's
// own offset, and its start and end flags.
#include <gtest/gtest.h>

#include "pilot_page.h"
#include "pilotbook/pb_file.h"

TEST(PageFileReader, ThreeByteFileInOneBlock) {
  HT_FILE f;
  ASSERT_EQ(pb_fileopen(PilotWrite("three", "abc").c_str(), &f), 0);
  EXPECT_EQ(f.start, 1u);
  EXPECT_EQ(f.end, 0u);
  char buf[512];
  long size = 512;
  pb_readblock(buf, &size, &f);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(std::string(buf, 3), "abc");
  EXPECT_EQ(f.end, 1u);
  EXPECT_EQ(f.start, 0u);
  size = 512;
  pb_readblock(buf, &size, &f);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(pb_fileclose(&f), 0);
  EXPECT_EQ(f.fileid, nullptr);
}

TEST(PageFileReader, LittleEndianAndInterleavedOffsets) {
  HT_FILE f;
  ASSERT_EQ(pb_fileopen(PilotWrite("bytes", std::string("\x01\x02\x03\x04\x05", 5)).c_str(), &f), 0);
  EXPECT_EQ(pb_readlong(&f), 0x04030201ul);
  EXPECT_EQ(f.offset, 4);
  f.offset = 0;
  EXPECT_EQ(pb_readword(&f), 0x0201u);
  // A read that moves the stream elsewhere does not shift the next one.
  fseek(f.fileid, 0, SEEK_SET);
  EXPECT_EQ(pb_readbyte(&f), 0x03u);
  f.offset = 4;
  EXPECT_EQ(f.end, 0u);
  EXPECT_EQ(pb_readbyte(&f), 0x05u);
  EXPECT_EQ(f.end, 1u);
  pb_fileclose(&f);
}

TEST(PageFileReader, EmptyAndMissingFiles) {
  HT_FILE f;
  ASSERT_EQ(pb_fileopen(PilotWrite("empty", "").c_str(), &f), 0);
  EXPECT_EQ(f.start, 1u);
  EXPECT_EQ(f.end, 1u);
  pb_fileclose(&f);
  f.offset = 7;
  EXPECT_EQ(pb_fileopen((pelvar_test_base() + "/none").c_str(), &f), -1);
  EXPECT_EQ(f.fileid, nullptr);
  EXPECT_EQ(f.offset, 0);
  EXPECT_EQ(pb_fileclose(&f), -1);
}
