// Names of card files and buffered card files: the mount point of a path,
// the handle interface (append tail, whole-block seeks, short reads) and the
// command interface, and the brand picture read as a file.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/h_memory.h"
#include "kernel/l_log.h"
#include "pelvar_test.h"
#include "ui/u_file.h"
#include "storage/u_mmc.h"

namespace fs = std::filesystem;

namespace {

// Checks how card paths and device names are formed, then drives the buffered file layer through
// its handle and command interfaces and reads the built-in picture as a file. Files are filled
// with a repeating alphabet, so contents, lengths and positions can be compared exactly after
// writes, appends, reads and seeks. For the seek test a counting stream is slipped beneath the
// reader to show how much is really fetched. Control blocks go from open or initialise, through
// reads or writes, to close, and buffered bytes reach the file in full only at the close.
std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Byte i is the letter i mod 26, so a misplaced read shows up: an error of one 1024-byte block
// shifts the text by 10 letters.
std::string Pattern(size_t n) {
  std::string s(n, ' ');
  for (size_t i = 0; i < n; i++) s[i] = (char)('a' + i % 26);
  return s;
}

// A stream over a real one that counts the bytes read through it.
struct Counting {
  FILE* inner;
  size_t bytesRead = 0;
  int reads = 0;
};

// The counter must outlive the returned stream, which keeps a pointer to it. Closing that stream
// also closes the inner one, so the caller must not close both.
FILE* CountingStream(Counting* c) {
  cookie_io_functions_t io{};
  io.read = [](void* p, char* buf, size_t n) -> ssize_t {
    auto* c = static_cast<Counting*>(p);
    const size_t got = fread(buf, 1, n, c->inner);
    c->bytesRead += got;
    c->reads++;
    return (ssize_t)got;
  };
  io.seek = [](void* p, off64_t* off, int whence) -> int {
    auto* c = static_cast<Counting*>(p);
    // A cookie seek gets the wanted offset through off and must store the resulting position
    // there, returning 0, or -1 on failure.
    if (fseeko(c->inner, *off, whence) != 0) return -1;
    *off = ftello(c->inner);
    return 0;
  };
  io.close = [](void* p) -> int { return fclose(static_cast<Counting*>(p)->inner); };
  FILE* f = fopencookie(c, "rb", io);
  setvbuf(f, nullptr, _IONBF, 0);  // every read reaches the counter
  return f;
}

}  // namespace

TEST(CardFileNames, MountPointOfAPath) {
  struct Case {
    const char* path;
    const char* mark;
  } cases[] = {
      {"/mnt/mmc1/RECORD/R00001.DAT", "/mnt/mmc1"}, {"/mnt/mmc0/", "/mnt/mmc0"}, {"/mnt/mmc", "/mnt/mmc"},
      {"/usr/pelvar/data2/x", "/"},                   {"relative/mmc1", "relative/mmc1"}, {"/mn", "/"},
      {"", ""},
  };
  for (const Case& c : cases) {
    char buf[64];
    // The function shortens the path in place, so it gets a writable copy. Paths outside /mnt/mmc
    // that start with a slash become "/", while relative and empty ones stay as they are.
    snprintf(buf, sizeof buf, "%s", c.path);
    U_FILE_vMarkDeviceName(buf);
    EXPECT_STREQ(buf, c.mark) << c.path;
  }
  // A null path has nothing to compare; the call just has to return.
  U_FILE_vMarkDeviceName(nullptr);
}

TEST(CardFileNames, DeviceNamesOfTheEdgeCases) {
  const std::string cwd = L_UTILS_cpGetPathnamePtr();
  struct Case {
    const char* device;
    U32 unit;
    std::string name;
  } cases[] = {{"mvn", 0, cwd + "/"}, {"mvn", 2, cwd + "/data2/"}, {"mmc", 1, "/mnt/mmc1/"}};
  for (const Case& c : cases) {
    // The name comes back in memory that the caller owns and must release with H_MEMORY_vFree.
    char* pc = U_FILE_psCreateDeviceName(c.device, c.unit);
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(std::string(pc), c.name);
    H_MEMORY_vFree(pc);
  }
  EXPECT_TRUE(U_FILE_bCheckExtension("S00001.png", "PNG"));
  // The extension counts only after a dot, so neither a bare "PNG" nor "S00001PNG" matches. Case
  // does not matter, and an empty extension matches nothing here.
  EXPECT_FALSE(U_FILE_bCheckExtension("PNG", "PNG"));
  EXPECT_FALSE(U_FILE_bCheckExtension("S00001PNG", "PNG"));
  EXPECT_FALSE(U_FILE_bCheckExtension("S00001.png", ""));
}

TEST(BufferedFiles, ModesOpenAndRefuse) {
  const std::string path = pelvar_test_base() + "/modes.bin";
  struct Case {
    const char* mode;
    bool opens;
  } cases[] = {{"w", true}, {"wb", true}, {"a", true}, {"ab", true}, {"r", true},  {"rb", true},
               {"r+", false}, {"w+", false}, {"x", false}, {"", false},  {"rbx", false}};
  // The order matters: the write modes come first and create the file that the "r" and "rb" cases
  // then open.
  for (const Case& c : cases) {
    BUFFERED_IO_CONTROL* p = U_MMC_psBufferedOpen(path.c_str(), c.mode, nullptr, 0);
    EXPECT_EQ(p != nullptr, c.opens) << c.mode;
    if (p != nullptr) {
      // A null buffer with size 0 selects the default of 4096 bytes.
      EXPECT_EQ(p->numBufferSize, 4096);
      EXPECT_EQ(U_MMC_nBufferedClose(p), 0);
    }
  }
  EXPECT_EQ(U_MMC_psBufferedOpen((pelvar_test_base() + "/none/x").c_str(), "rb", nullptr, 0), nullptr);
  EXPECT_EQ(U_MMC_nBufferedClose(nullptr), -1);
}

TEST(BufferedFiles, WritesAppendsAndReadsInWholeBuffers) {
  const std::string path = pelvar_test_base() + "/append.bin";
  const std::string data = Pattern(100);
  // Lent to the writer as its buffer, so it has to stay in scope until the close writes out what
  // it still holds.
  char buf[16];
  // 37 bytes written with a 16-byte buffer: two whole buffers go out at once
  BUFFERED_IO_CONTROL* w = U_MMC_psBufferedOpen(path.c_str(), "wb", buf, 16);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(U_MMC_nBufferedWrite(data.data(), 37, w), 37);
  // The position counts bytes still in the buffer: 37 is two buffers of 16 plus 5 waiting.
  EXPECT_EQ(U_MMC_nBufferedTell(w), 37);
  EXPECT_EQ(U_MMC_nBufferedRead(buf, 1, w), 0) << "no reading in write mode";
  EXPECT_EQ(U_MMC_nBufferedWrite(data.data(), 0, w), 0);
  EXPECT_EQ(U_MMC_nBufferedClose(w), 0);
  EXPECT_EQ(Slurp(path), data.substr(0, 37));
  // Append: the 5-byte tail (37 mod 16) is taken back and written over itself.
  BUFFERED_IO_CONTROL* a = U_MMC_psBufferedOpen(path.c_str(), "ab", nullptr, 16);
  ASSERT_NE(a, nullptr);
  // 37 - 32 = 5 bytes are loaded back, so that the next whole buffer again starts at a multiple of
  // 16, at offset 32.
  EXPECT_EQ(a->numCount, 5);
  EXPECT_EQ(U_MMC_nBufferedTell(a), 37);
  EXPECT_EQ(U_MMC_nBufferedWrite(data.data() + 37, 63, a), 63);
  EXPECT_EQ(U_MMC_nBufferedClose(a), 0);
  EXPECT_EQ(Slurp(path), data) << "grows by exactly the bytes written";
  // Append to a file that is not there yet makes it.
  const std::string fresh = pelvar_test_base() + "/fresh.bin";
  a = U_MMC_psBufferedOpen(fresh.c_str(), "a", nullptr, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(U_MMC_nBufferedWrite("xyz", 3, a), 3);
  EXPECT_EQ(U_MMC_nBufferedClose(a), 0);
  EXPECT_EQ(Slurp(fresh), "xyz");
  // Reading past the end: what is there, then 0.
  BUFFERED_IO_CONTROL* r = U_MMC_psBufferedOpen(path.c_str(), "rb", nullptr, 16);
  ASSERT_NE(r, nullptr);
  std::vector<char> out(150);
  EXPECT_EQ(U_MMC_nBufferedRead(out.data(), 90, r), 90);
  // The position is the reader's own, 90, although whole buffers of 16 bytes would have taken the
  // file itself to 96.
  EXPECT_EQ(U_MMC_nBufferedTell(r), 90);
  EXPECT_EQ(U_MMC_nBufferedRead(out.data() + 90, 50, r), 10);
  EXPECT_EQ(U_MMC_nBufferedRead(out.data(), 50, r), 0);
  EXPECT_EQ(std::string(out.data(), 100), data);
  EXPECT_EQ(U_MMC_nBufferedWrite("x", 1, r), 0) << "no writing in read mode";
  EXPECT_EQ(U_MMC_nBufferedClose(r), 0);
}

TEST(BufferedFiles, SeeksReadNothingInTheBlockHeldAndOneBufferElsewhere) {
  const std::string path = pelvar_test_base() + "/seek.bin";
  const std::string data = Pattern(10000);
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is opened for reading.
  std::ofstream(path, std::ios::binary) << data;
  BUFFERED_IO_CONTROL* r = U_MMC_psBufferedOpen(path.c_str(), "rb", nullptr, 1024);
  ASSERT_NE(r, nullptr);
  Counting counting{r->pFile};
  // Swapped in before the first read, so that the first fill is counted too. Reading one byte then
  // costs one whole buffer of 1024.
  r->pFile = CountingStream(&counting);
  char c[4];
  ASSERT_EQ(U_MMC_nBufferedRead(c, 1, r), 1);
  ASSERT_EQ(counting.bytesRead, 1024u);
  struct Case {
    const char* what;
    long offset;
    int origin;
    // The last block starts at 9 x 1024 = 9216, so reading it yields 10000 - 9216 = 784 bytes. The
    // seeks from the end are expected to read it even when it is already held.
    int result;
    size_t bytesRead;  // by this seek
    long position;     // afterwards
  } cases[] = {
      {"forward in the block held", 700, 0, 0, 0, 700},
      {"back in the block held", -600, 1, 0, 0, 100},
      {"another block", 5000, 0, 0, 1024, 5000},
      {"back into the block held from the current", -3, 1, 0, 0, 4997},
      {"the last block from the end", -10, 2, 0, 10000 - 9216, 9990},
      {"to the very end", 0, 2, 0, 10000 - 9216, 10000},
      {"past the end: its block is read and found short", 100, 2, -1, 10000 - 9216, -2},
      {"before the start", -1, 0, -1, 0, -2},
      {"unknown origin", 0, 7, -1, 0, -2},
      {"back to the start", 0, 0, 0, 1024, 0},
  };
  for (const Case& k : cases) {
    // Taken anew for each case, so the check reads below are not charged to the next seek.
    const size_t before = counting.bytesRead;
    EXPECT_EQ(U_MMC_nBufferedSeek(r, k.offset, k.origin), k.result) << k.what;
    EXPECT_EQ(counting.bytesRead - before, k.bytesRead) << k.what;
    if (k.position >= 0) {
      EXPECT_EQ(U_MMC_nBufferedTell(r), k.position) << k.what;
      // At position 10000 there is no byte left to compare.
      if (k.position < 10000) {
        ASSERT_EQ(U_MMC_nBufferedRead(c, 1, r), 1) << k.what;
        EXPECT_EQ(c[0], data[(size_t)k.position]) << k.what;
        // Steps back over the byte just read, because the relative cases start from the position
        // of the case before: 700 - 600 = 100 and 5000 - 3 = 4997.
        U_MMC_nBufferedSeek(r, -1, 1);
      }
    }
  }
  // This closes the counting stream and, through it, the original file.
  EXPECT_EQ(U_MMC_nBufferedClose(r), 0);
  BUFFERED_IO_CONTROL* w = U_MMC_psBufferedOpen(path.c_str(), "wb", nullptr, 0);
  EXPECT_EQ(U_MMC_nBufferedSeek(w, 0, 0), -1) << "no seeking in write mode";
  EXPECT_EQ(U_MMC_nBufferedClose(w), 0);
}

TEST(BufferedFiles, CommandInterfaceWritesWholeBuffersAndReadsExactCounts) {
  const std::string path = pelvar_test_base() + "/cmd.bin";
  const std::string data = Pattern(9000);
  BUFFERED_IO_CONTROL ctl{};
  FILE* out0 = fopen(path.c_str(), "wb");
  setvbuf(out0, nullptr, _IONBF, 0);  // the file shows what the buffer wrote
  ASSERT_TRUE(U_MMC_bBufferedIO(INITIALIZE_WRITE, &ctl, nullptr, 0, out0));
  EXPECT_EQ(ctl.numBufferSize, 4096);
  // Here the count is the room left, whereas the handle opened for append above showed the bytes
  // held.
  EXPECT_EQ(ctl.numCount, 4096) << "free room";
  for (size_t i = 0; i < data.size();) {
    // The pieces are 1, 2, then 4 bytes long, so they start at 3, 7, 11 and so on. The one at 4095
    // straddles the first buffer boundary, and the last is cut to 1 byte at 8999.
    const int n = (int)std::min<size_t>(1 + i % 4, data.size() - i);
    ASSERT_TRUE(U_MMC_bBufferedIO(BUFFERED_WRITE, &ctl, (void*)(data.data() + i), n, nullptr));
    i += (size_t)n;
  }
  // 9000 bytes are two buffers of 4096 and 808 more, which wait for CLOSE_WRITE.
  EXPECT_EQ(fs::file_size(path), 8192u) << "only whole buffers until the close";
  EXPECT_TRUE(U_MMC_bBufferedIO(CLOSE_WRITE, &ctl, nullptr, 0, nullptr));
  EXPECT_EQ(ctl.pcBuffer, nullptr);
  EXPECT_EQ(Slurp(path), data);
  EXPECT_FALSE(U_MMC_bBufferedIO(BUFFERED_WRITE, &ctl, (void*)"x", 1, nullptr)) << "no buffer";
  char own[100];
  ASSERT_TRUE(U_MMC_bBufferedIO(INITIALIZE_READ, &ctl, own, sizeof own, fopen(path.c_str(), "rb")));
  // The buffer belongs to the caller, and this flag records that the control block did not
  // allocate it.
  EXPECT_FALSE(ctl.bAllocated);
  std::vector<char> out(9000);
  ASSERT_TRUE(U_MMC_bBufferedIO(BUFFERED_READ, &ctl, out.data(), 8999, nullptr));
  // One byte is left and two are asked for. This interface reports failure then, where
  // U_MMC_nBufferedRead would return the shorter count.
  EXPECT_FALSE(U_MMC_bBufferedIO(BUFFERED_READ, &ctl, out.data() + 8999, 2, nullptr)) << "the file ends first";
  EXPECT_EQ(std::string(out.data(), 8999), data.substr(0, 8999));
  EXPECT_TRUE(U_MMC_bBufferedIO(CLOSE_READ, &ctl, nullptr, 0, nullptr));
  EXPECT_FALSE(U_MMC_bBufferedIO(BUFFERED_READ, &ctl, out.data(), 1, nullptr));
  // An empty file gives no first fill.
  std::ofstream(pelvar_test_base() + "/empty.bin").close();
  EXPECT_FALSE(U_MMC_bBufferedIO(INITIALIZE_READ, &ctl, nullptr, 0, fopen((pelvar_test_base() + "/empty.bin").c_str(), "rb")));
  // Closing still succeeds after the failed first fill, so the same cleanup serves both outcomes.
  EXPECT_TRUE(U_MMC_bBufferedIO(CLOSE_READ, &ctl, nullptr, 0, nullptr));
  EXPECT_FALSE(U_MMC_bBufferedIO(99, &ctl, nullptr, 0, nullptr));
}

TEST(BufferedFiles, BrandPictureReadsToItsEnd) {
  const int size = U_MMC_nTarnwrightImageSize();
  ASSERT_GT(size, 8);
  unsigned char head[8];
  int pos = 0;
  ASSERT_EQ(U_MMC_nTarnwrightImageRead(head, 8, &pos), 8);
  EXPECT_EQ(memcmp(head, "\x89PNG\r\n\x1a\n", 8), 0);
  std::vector<unsigned char> buf(100);
  // The caller keeps the position and the read advances it: 5 bytes before the end, a request for
  // 100 gives 5 and leaves pos at size. At the end, or with a negative position, the result is 0.
  pos = size - 5;
  EXPECT_EQ(U_MMC_nTarnwrightImageRead(buf.data(), 100, &pos), 5);
  EXPECT_EQ(pos, size);
  EXPECT_EQ(U_MMC_nTarnwrightImageRead(buf.data(), 100, &pos), 0);
  pos = -1;
  EXPECT_EQ(U_MMC_nTarnwrightImageRead(buf.data(), 100, &pos), 0);
}
