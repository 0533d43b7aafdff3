// Internal flash service orders: the order file read as its rules say (keys
// compared exactly, methods in any case, the first line of a key counts, 512
// bytes and 10 lines looked at, a FILE that would leave the card refused),
// when an order acts, and the transfers against the PC's flash (the base
// directory and its "intflash.img"): compare, image, copy, with their texts.
#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/g_buffers.h"
#include "graphics/g_pixel_access.h"
#include "kernel/l_gen.h"
#include "pelvar_task_test.h"
#include "platform/dd_board.h"
#include "platform/dd_intflash.h"
#include "storage/u_intflash.h"
#include "kernel/h_memory.h"

namespace fs = std::filesystem;

namespace {

// An ofstream does not make missing folders, so the parents come first. The temporary stream
// closes at the end of its statement, before the tested code opens the file.
void PutFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// n bytes of a pattern that differs from piece to piece.
std::string Bytes(size_t n, int seed = 1) {
  std::string s(n, '\0');
  // 31 * 4096 is a multiple of 256, so without the i / 4096 term each 4096 bytes would look the
  // same and a piece read twice would go unseen. With seed 1, byte 0 is 1 and byte 4096 is 2. Seed
  // 2 gives a different value at every index.
  for (size_t i = 0; i < n; i++) s[i] = (char)((i * 31 + i / 4096 + (size_t)seed) & 0xFF);
  return s;
}

struct ServiceCalls {
  int stops = 0;
  int ends = 0;
  BOOLEAN reset = FALSE;
};
// Global because the service callbacks get no context argument; SetUp clears it so that counts do
// not carry over between tests.
ServiceCalls g_service;
void RecordStop() { g_service.stops++; }
void RecordEnd(BOOLEAN bReset) {
  g_service.ends++;
  g_service.reset = bReset;
}

class CardIntflash : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    card = DD_BOARD_sPath("/mnt/mmc0");
    fs::create_directories(card);
    flash = DD_INTFLASH_sRoot();
    g_service = ServiceCalls{};
    const U_INTFLASH_SERVICE s = {RecordStop, RecordEnd};
    U_INTFLASH_vSetService(&s);
  }
  // Both strings come from H_MEMORY so that Run can give the record to U_INTFLASH_vFreeInf, the
  // same way a parsed one is released. The + 1 leaves room for the terminator strcpy writes.
  INTFLASH_INF_DATA Order(const char* file, INTFLASH_METHOD m, const char* sig) {
    INTFLASH_INF_DATA d;
    d.pFileName = static_cast<char*>(H_MEMORY_pvMalloc(strlen(file) + 1));
    strcpy(d.pFileName, file);
    d.eMethod = m;
    d.pSignature = static_cast<char*>(H_MEMORY_pvMalloc(strlen(sig) + 1));
    strcpy(d.pSignature, sig);
    return d;
  }
  // Goes straight to U_INTFLASH_bRunOrder, past the order file and the check whether the order
  // acts, so a test can run a copy or compare with any signature. The order is freed before the
  // caller reads Result(), so the result text must not depend on its strings.
  bool Run(const char* file, INTFLASH_METHOD m, const char* sig = "INTFLASH_SIGNATURE_CHARTAQ") {
    INTFLASH_INF_DATA d = Order(file, m, sig);
    const bool ok = U_INTFLASH_bRunOrder(&d, card.c_str()) != FALSE;
    U_INTFLASH_vFreeInf(&d);
    return ok;
  }
  std::string Result() const { return U_INTFLASH_pcResultText(); }
  std::string card, flash;
};

}  // namespace

TEST(CardIntflashOrder, OrderFilesAreReadByTheirRules) {
  struct Case {
    const char* what;
    std::string text;
    bool ok;
    const char* file;
    INTFLASH_METHOD method;
    const char* signature;
  } cases[] = {
      {"a copy order in lower case, blanks around",
       "  FILE = charts.img \r\nMETHOD=copy\r\nSIGNATURE =  INTFLASH_SIGNATURE_CHARTAQ\r\n", true, "charts.img",
       INTFLASH_METHOD_COPY, "INTFLASH_SIGNATURE_CHARTAQ"},
      {"compare, line feeds and runs of them", "METHOD=Compare\n\n\nFILE=MAP\nSIGNATURE=X Y\n", true, "MAP",
       INTFLASH_METHOD_COMPARE, "X Y"},
      {"image, carriage returns alone", "FILE=out/flash.img\rMETHOD=IMAGE\rSIGNATURE=S", true, "out/flash.img",
       INTFLASH_METHOD_IMAGE, "S"},
      {"the first line of a key counts", "FILE=a\nFILE=b\nMETHOD=copy\nSIGNATURE=s\nSIGNATURE=t", true, "a",
       INTFLASH_METHOD_COPY, "s"},
      {"no SIGNATURE", "FILE=a\nMETHOD=copy\n", false, nullptr, INTFLASH_METHOD_UNDEFINED, nullptr},
      {"an empty SIGNATURE", "FILE=a\nMETHOD=copy\nSIGNATURE=  \n", false, nullptr, INTFLASH_METHOD_UNDEFINED,
       nullptr},
      {"an unknown method", "FILE=a\nMETHOD=erase\nSIGNATURE=s", false, nullptr, INTFLASH_METHOD_UNDEFINED, nullptr},
      {"keys are exact", "file=a\nMETHOD=copy\nSIGNATURE=s", false, nullptr, INTFLASH_METHOD_UNDEFINED, nullptr},
      {"a longer key is another key", "MYFILE=a\nMETHOD=copy\nSIGNATURE=s", false, nullptr,
       INTFLASH_METHOD_UNDEFINED, nullptr},
      {"an absolute FILE", "FILE=/etc/passwd\nMETHOD=copy\nSIGNATURE=s", false, nullptr, INTFLASH_METHOD_UNDEFINED,
       nullptr},
      {"a FILE going up", "FILE=maps/../../x\nMETHOD=compare\nSIGNATURE=s", false, nullptr,
       INTFLASH_METHOD_UNDEFINED, nullptr},
      {"a FILE of two dots", "FILE=..\nMETHOD=image\nSIGNATURE=s", false, nullptr, INTFLASH_METHOD_UNDEFINED,
       nullptr},
      {"a key on the eleventh line", "FILE=a\nMETHOD=copy\n1\n2\n3\n4\n5\n6\n7\n8\nSIGNATURE=s", false, nullptr,
       INTFLASH_METHOD_UNDEFINED, nullptr},
      {"a key after byte 512", "FILE=a\nMETHOD=copy\n" + std::string(520, ' ') + "\nSIGNATURE=s", false, nullptr,
       INTFLASH_METHOD_UNDEFINED, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The test gives d no values, so the null checks below need the parser to set both pointers on
    // refusal too.
    INTFLASH_INF_DATA d;
    EXPECT_EQ(U_INTFLASH_bParseIntflashInfText(c.text.data(), c.text.size(), &d), c.ok ? TRUE : FALSE);
    if (c.ok) {
      EXPECT_STREQ(d.pFileName, c.file);
      EXPECT_EQ(d.eMethod, c.method);
      EXPECT_STREQ(d.pSignature, c.signature);
    } else {
      EXPECT_EQ(d.pFileName, nullptr);
      EXPECT_EQ(d.pSignature, nullptr);
    }
    // Also called for refused orders, so U_INTFLASH_vFreeInf has to accept null strings.
    U_INTFLASH_vFreeInf(&d);
  }
  // The value starts after the first equals sign and loses only its outer blanks, so the second
  // "=" stays. The caller owns the string and frees it.
  char* p = U_INTFLASH_psParseIntflashInfLine(" SIGNATURE =  a = b ", "SIGNATURE");
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, "a = b");
  H_MEMORY_vFree(p);
  EXPECT_EQ(U_INTFLASH_psParseIntflashInfLine("SIGNATURE a", "SIGNATURE"), nullptr);
  // The text before the equals sign is empty as well, so a plain comparison would match; an empty
  // key must still find nothing.
  EXPECT_EQ(U_INTFLASH_psParseIntflashInfLine("= a", ""), nullptr);
}

TEST(CardIntflashOrder, CopyActsOnADifferentSignatureTheOthersOnAnEqualOne) {
  struct Case {
    INTFLASH_METHOD method;
    const char* flash;  // the signature file's text, null: none
    BOOLEAN acts;
  } cases[] = {
      {INTFLASH_METHOD_COPY, "SIG", FALSE},    {INTFLASH_METHOD_COPY, "OTHER", TRUE},
      {INTFLASH_METHOD_COPY, nullptr, TRUE},   {INTFLASH_METHOD_COMPARE, "SIG", TRUE},
      {INTFLASH_METHOD_COMPARE, "OTHER", FALSE}, {INTFLASH_METHOD_COMPARE, nullptr, FALSE},
      {INTFLASH_METHOD_IMAGE, "SIG", TRUE},    {INTFLASH_METHOD_IMAGE, "SIG2", FALSE},
  };
  // A flash without a signature counts as different: a copy acts, a compare does not. "SIG2"
  // against "SIG" shows that the whole text is compared and not just its start.
  for (const Case& c : cases) {
    INTFLASH_INF_DATA d = {nullptr, c.method, const_cast<char*>("SIG")};
    EXPECT_EQ(U_INTFLASH_bOrderActs(&d, c.flash), c.acts) << c.method << " " << (c.flash ? c.flash : "(none)");
  }
}

TEST_F(CardIntflash, ImagesAreComparedInPieces) {
  // Two full pieces and a short one of 1000 bytes, so the comparison has to handle a last piece
  // that is not full.
  const std::string image = Bytes(2 * INTFLASH_PIECE_BYTES + 1000);
  PutFile(card + "/flash.img", image);
  PutFile(DD_INTFLASH_sImage(), image + "the flash is larger than the image");
  EXPECT_TRUE(Run("flash.img", INTFLASH_METHOD_COMPARE));
  EXPECT_EQ(Result(), "Image flash.img was compared successfully");
  std::string changed = image;
  // The flipped bit lies in the short third piece, so the mismatch is found only if the comparison
  // runs to the image's end.
  changed[2 * INTFLASH_PIECE_BYTES + 5] ^= 1;
  PutFile(card + "/flash.img", changed);
  EXPECT_FALSE(Run("flash.img", INTFLASH_METHOD_COMPARE));
  EXPECT_EQ(Result(), "File data mismatch on compare image flash.img");
  fs::remove(DD_INTFLASH_sImage());
  // The card's file is still there; it is the flash side that cannot be opened, yet the text names
  // the order's FILE.
  EXPECT_FALSE(Run("flash.img", INTFLASH_METHOD_COMPARE));
  EXPECT_EQ(Result(), "Couldn't open image flash.img");
  EXPECT_FALSE(Run("gone.img", INTFLASH_METHOD_COMPARE));
  EXPECT_EQ(Result(), "Couldn't find image/directory gone.img for compare");
}

TEST_F(CardIntflash, FoldersAreComparedWithTheFlashRootAndItsSignature) {
  PutFile(card + "/MAP/a.dat", "alpha");
  PutFile(card + "/MAP/sub/b.dat", Bytes(INTFLASH_PIECE_BYTES + 7));
  PutFile(flash + "/a.dat", "alpha");
  PutFile(flash + "/sub/b.dat", Bytes(INTFLASH_PIECE_BYTES + 7));
  PutFile(flash + "/intflash.sig", "INTFLASH_SIGNATURE_CHARTAQ");
  EXPECT_TRUE(Run("MAP", INTFLASH_METHOD_COMPARE));
  EXPECT_EQ(Result(), "Directory MAP was compared successfully");
  EXPECT_FALSE(Run("MAP", INTFLASH_METHOD_COMPARE, "INTFLASH_SIGNATURE_NVBMAP"));
  EXPECT_EQ(Result(), "Signature mismatch");
  PutFile(flash + "/sub/b.dat", Bytes(INTFLASH_PIECE_BYTES + 7, 2));
  EXPECT_FALSE(Run("MAP", INTFLASH_METHOD_COMPARE));
  EXPECT_EQ(Result(), "File data mismatch on compare " + card + "/MAP/sub/b.dat");
  // "alphabet" begins with "alpha", but 8 bytes against 5 fail: unlike an image, a folder's file
  // must match in size. sub/b.dat still differs too, and the text has to name a.dat.
  PutFile(flash + "/a.dat", "alphabet");
  EXPECT_FALSE(Run("MAP", INTFLASH_METHOD_COMPARE));
  EXPECT_EQ(Result(), "File size mismatch on compare " + card + "/MAP/a.dat");
  fs::remove(flash + "/a.dat");
  EXPECT_FALSE(Run("MAP", INTFLASH_METHOD_COMPARE));
  EXPECT_EQ(Result(), "Open file failed on compare " + card + "/MAP/a.dat");
}

TEST_F(CardIntflash, ACopiedImageReplacesTheFlashAndItsSignature) {
  const std::string image = Bytes(INTFLASH_PIECE_BYTES * 2 + 3);
  PutFile(card + "/charts.img", image);
  PutFile(DD_INTFLASH_sImage(), "old image");
  EXPECT_TRUE(Run("charts.img", INTFLASH_METHOD_COPY, "INTFLASH_SIGNATURE_NVBMAP"));
  EXPECT_EQ(Result(), "Image charts.img was copied successfully");
  EXPECT_EQ(pelvar_test_read(DD_INTFLASH_sImage()), image);
  EXPECT_EQ(pelvar_test_read(flash + "/intflash.sig"), "INTFLASH_SIGNATURE_NVBMAP")
      << "the same order does not act again after the reset";
  // A folder is not copied, and says so.
  PutFile(card + "/MAP/a.dat", "alpha");
  EXPECT_FALSE(Run("MAP", INTFLASH_METHOD_COPY));
  EXPECT_EQ(Result(), "Directory MAP cannot be copied, only an image");
  EXPECT_FALSE(fs::exists(flash + "/a.dat"));
  EXPECT_FALSE(Run("none.img", INTFLASH_METHOD_COPY));
  EXPECT_EQ(Result(), "Couldn't find image/directory none.img for copy");
  EXPECT_EQ(pelvar_test_read(DD_INTFLASH_sImage()), image) << "a failed order leaves the flash";
}

TEST_F(CardIntflash, AFileThatLeadsOutOfTheCardIsNotUsed) {
  const std::string outside = m_dir + "/outside";
  PutFile(outside + "/secret.img", Bytes(1000));
  // Both names pass the rules for FILE, being relative and without "..", so only following the
  // links shows that they lead off the card. The targets exist, which means a plain open would
  // succeed.
  fs::create_symlink(outside + "/secret.img", card + "/link.img");
  fs::create_symlink(outside, card + "/linkdir");
  EXPECT_FALSE(Run("link.img", INTFLASH_METHOD_COPY));
  EXPECT_EQ(Result(), "Couldn't find image/directory link.img for copy");
  EXPECT_FALSE(fs::exists(DD_INTFLASH_sImage()));
  EXPECT_FALSE(Run("linkdir/secret.img", INTFLASH_METHOD_COMPARE));
  EXPECT_EQ(Result(), "Couldn't find image/directory linkdir/secret.img for compare");
  // A signature and an image are put on the flash, since a flash with an image but no intflash.sig
  // ends in "Nothing to image", as ABlankFlashHasNothingToImage shows, and the target path would
  // not be what is tested.
  PutFile(flash + "/intflash.sig", "INTFLASH_SIGNATURE_CHARTAQ");
  PutFile(DD_INTFLASH_sImage(), Bytes(20000));
  // new.img does not exist yet, so the folder it would be made in has to be checked, not the file
  // itself.
  EXPECT_FALSE(Run("linkdir/new.img", INTFLASH_METHOD_IMAGE));
  EXPECT_EQ(Result(), "Couldn't create image linkdir/new.img");
  EXPECT_FALSE(fs::exists(outside + "/new.img"));
}

TEST_F(CardIntflash, AnImageEndsOneBlockAfterTheSignature) {
  std::string flashImage = Bytes(3 * INTFLASH_PIECE_BYTES);
  // In the second piece, two blocks in, so the search has to go past the first piece and keep its
  // offset across pieces.
  const size_t at = INTFLASH_PIECE_BYTES + 2 * INTFLASH_SIGNATURE_BLOCK;
  // the signature text off a block boundary does not count
  memcpy(&flashImage[100], "INTFLASH_SIGNATURE_CHARTAQ", 26);
  memcpy(&flashImage[at], "INTFLASH_SIGNATURE_CHARTAQ", 26);
  PutFile(DD_INTFLASH_sImage(), flashImage);
  PutFile(flash + "/intflash.sig", "INTFLASH_SIGNATURE_CHARTAQ");
  EXPECT_TRUE(Run("out.img", INTFLASH_METHOD_IMAGE));
  EXPECT_EQ(Result(), "Image out.img was created successfully");
  // The block that begins with the signature is the last one kept: bytes 0 to at +
  // INTFLASH_SIGNATURE_BLOCK - 1 are written and the rest of the three pieces is left out.
  EXPECT_EQ(pelvar_test_read(card + "/out.img"), flashImage.substr(0, at + INTFLASH_SIGNATURE_BLOCK));
}

TEST_F(CardIntflash, ABlankFlashHasNothingToImage) {
  PutFile(DD_INTFLASH_sImage(), Bytes(1000));
  EXPECT_FALSE(Run("out.img", INTFLASH_METHOD_IMAGE));
  EXPECT_EQ(Result(), "Nothing to image");
  EXPECT_FALSE(fs::exists(card + "/out.img"));
}

TEST_F(CardIntflash, AnOrderOnTheCardActsOnlyWhenItsRulesSaySo) {
  PutFile(flash + "/intflash.sig", "INTFLASH_SIGNATURE_CHARTAQ");
  const std::string image = Bytes(5000);
  PutFile(card + "/flash.img", image);
  PutFile(DD_INTFLASH_sImage(), image);
  // Copying what the flash already carries, or no order: nothing happens.
  PutFile(card + "/intflash.inf", "FILE=flash.img\r\nMETHOD=COPY\r\nSIGNATURE=INTFLASH_SIGNATURE_CHARTAQ\r\n");
  EXPECT_FALSE(U_INTFLASH_bUpdateIntFlash(0));
  // Without SIGNATURE the text is refused by the parser, as OrderFilesAreReadByTheirRules shows,
  // so this is the no-order case.
  PutFile(card + "/intflash.inf", "FILE=flash.img\r\nMETHOD=COMPARE\r\n");
  EXPECT_FALSE(U_INTFLASH_bUpdateIntFlash(0));
  EXPECT_EQ(g_service.stops, 0);
  // A compare acts: the other tasks stop, the service screen shows the
  // result, and the unit halts (no reset).
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
  PutFile(card + "/intflash.inf", "FILE=flash.img\r\nMETHOD=compare\r\nSIGNATURE=INTFLASH_SIGNATURE_CHARTAQ\r\n");
  EXPECT_TRUE(U_INTFLASH_bUpdateIntFlash(0));
  EXPECT_EQ(g_service.stops, 1);
  EXPECT_EQ(g_service.ends, 1);
  EXPECT_FALSE(g_service.reset);
  EXPECT_STREQ(U_INTFLASH_pcProgressText(), "DONE: Image flash.img was compared successfully");
  EXPECT_EQ(pelvar_test_s32("CVEW", -1), COLOR_TEST9_PRIORITY);
  // CCST was set to STATE_NORMAL_RUN before the order, so the new value shows that running the
  // order changed it.
  EXPECT_EQ(pelvar_test_s32("CCST", -1), STATE_UPDATING_CODE);
  EXPECT_EQ(pelvar_test_clicks(), "G");
  // the service screen: its colour and the text
  BITMAP* b = G_BUFFERS_pCreateFullScreenBitmap();
  U_INTFLASH_vDrawProgressScreen(b, nullptr);
  EXPECT_EQ(g_raster::pu16Pixels(b)[5], 0x2080);
  G_BUFFERS_vFreeFullScreenBitmap(b);
}
