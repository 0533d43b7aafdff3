// Path identities and the SHA-1 under them, judged by coreutils' sha1sum;
// navigation's commands to the motor as the link task's mailbox receives
// them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "motorlink/t_glidra.h"
#include "motorlink/u_glidra.h"
#include "motorlink/u_glidra_common.h"
#include "motorlink/u_sha1.h"
#include "motorlink/u_nav_glidra.h"
#include "pelvar_task_test.h"
#include "system/u_convert.h"

namespace {

// The digest sha1sum gives for these bytes, as 40 hexadecimal digits.
std::string Sha1sum(const std::vector<U8>& bytes) {
  const std::string base = pelvar_test_base();
  const std::string path = base + "/bytes";
  FILE* f = fopen(path.c_str(), "wb");
  // An empty string here, or a run that prints nothing, is caught by the callers: both assert that
  // the digest has 40 digits before they use it.
  if (!f) return "";
  // With no bytes nothing is written, but the file has been created, so sha1sum still has an empty
  // input to digest.
  if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  std::string out;
  pelvar_test_run("sha1sum '" + path + "'", &out);
  std::error_code ec;
  // The error_code form reports a failed removal through ec instead of throwing, so cleaning up
  // cannot end the test.
  std::filesystem::remove_all(base, ec);
  // sha1sum prints the file name after the digest, so the first 40 characters are kept.
  return out.substr(0, 40);
}

// Writes the five state words most significant digit first, as sha1sum prints them. Each 9-byte
// write is eight digits and a zero, and the next word overwrites that zero; the last write starts
// at 32 and ends exactly at text[40].
std::string Hex(const SHA1_CTX& c) {
  char text[41];
  for (int i = 0; i < 5; i++) snprintf(text + 8 * i, 9, "%08x", c.H[i]);
  return text;
}

// Feeds the bytes in runs of at most piece, so 65 bytes in pieces of 64 make calls of 64 and 1.
// The piece must not be zero, or the loop would not advance. Empty input makes no input call at
// all, which tests completing straight after a reset.
std::string Digest(const std::vector<U8>& bytes, size_t piece) {
  SHA1_CTX c;
  U_SHA1_vReset(&c);
  for (size_t at = 0; at < bytes.size(); at += piece)
    U_SHA1_vInput(&c, bytes.data() + at, (U32)std::min(piece, bytes.size() - at));
  EXPECT_FALSE(U_SHA1_bFinal(&c));
  return Hex(c);
}

}  // namespace

// The lengths sit around the padding edges. SHA-1 appends one marker byte and an 8-byte length, so
// 55 bytes still fit one 64-byte block (55 + 1 + 8) while 56 need a second; 119 and 120 are the
// same edge one block later.
TEST(Sha1, DigestsEqualSha1sumAcrossBlockEdgesAndPieces) {
  for (size_t n : {0, 1, 3, 55, 56, 57, 63, 64, 65, 119, 120, 1000}) {
    std::vector<U8> bytes(n);
    // 37 is odd, so the values repeat only after 256 bytes and neighbouring blocks differ; a block
    // hashed twice or out of order changes the digest.
    for (size_t i = 0; i < n; i++) bytes[i] = (U8)(i * 37 + 11);
    const std::string expected = Sha1sum(bytes);
    ASSERT_EQ(expected.size(), 40u);
    // Pieces of 7 do not divide a block: the tenth starts at byte 63, so one byte ends the first
    // block and six open the next. Pieces of 64 fill blocks exactly, and 1000 gives each input in
    // a single call.
    for (size_t piece : {1, 7, 64, 1000}) EXPECT_EQ(Digest(bytes, piece), expected) << n << " bytes in " << piece;
  }
  // Input after completion corrupts the context; a completed context only reports.
  SHA1_CTX c;
  U_SHA1_vReset(&c);
  U_SHA1_vInput(&c, "abc", 3);
  EXPECT_FALSE(U_SHA1_bFinal(&c));
  EXPECT_EQ(Hex(c), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // Completing again must not pad and hash a second time; the digest compared at the end would
  // differ if it did.
  EXPECT_FALSE(U_SHA1_bFinal(&c));
  U_SHA1_vInput(&c, "d", 1);
  EXPECT_TRUE(c.bCorrupted);
  EXPECT_TRUE(U_SHA1_bFinal(&c));
  // The late "d" sets the corrupted flag but leaves the digest words as they were.
  EXPECT_EQ(Hex(c), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

// Rebuilds the hashed bytes by hand in the order MAC, name, count, time, and derives the expected
// identity from sha1sum's digest, independently of the library's own SHA-1.
TEST(TreklaUid, IdentityOfAFixedRecordEqualsTheOneFromSha1sum) {
  const U8 mac[6] = {0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
  const struct Case {
    const char* what;
    const U8* mac;
    const char* name;
    size_t nameBytes;  // hashed: up to the zero, at most 12
    U32 count;
    U32 time;
  } cases[] = {
      {"MAC, name, count and time", mac, "Drop-off", 8, 214, 0x6A1B2C3Du},
      {"no MAC", nullptr, "Drop-off", 8, 214, 0x6A1B2C3Du},
      {"empty name", mac, "", 0, 1, 0},
      {"a full name without its zero", mac, "ABCDEFGHIJKLMNOP", 12, 352, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<U8> bytes;
    // Without a MAC nothing is put in its place, not even six zeros, so the name comes first.
    if (c.mac) bytes.insert(bytes.end(), c.mac, c.mac + 6);
    bytes.insert(bytes.end(), c.name, c.name + c.nameBytes);
    // Both numbers are hashed least significant byte first: a count of 214 gives D6 00 00 00.
    for (U32 v : {c.count, c.time})
      for (int i = 0; i < 4; i++) bytes.push_back((U8)(v >> (8 * i)));
    const std::string hex = Sha1sum(bytes);
    ASSERT_EQ(hex.size(), 40u);
    const U64 h0 = std::stoull(hex.substr(0, 8), nullptr, 16), h1 = std::stoull(hex.substr(8, 8), nullptr, 16);
    // The first digest word fills the low 32 bits. Of the second word the low 12 bits are kept and
    // a 6 is set above them, in bits 44 to 47; the top 16 bits stay zero.
    const U64 expected = h0 | (((h1 & 0xFFF) | 0x6000) << 32);
    const U64 uid = U_GLIDRA_COMMON_u64MakeTreklaUID(c.mac, c.name, c.count, c.time);
    EXPECT_EQ(uid, expected);
    EXPECT_EQ((uid >> 44) & 0xF, 6u);
    EXPECT_EQ(uid >> 48, 0u);
  }
  // The record's own fields, with this unit's address: the same identity as
  // from the fields; nothing else of the record changes.
  std::vector<U8> record(TREKLA_RECORD_SIZE, 0xA5);
  const U32 count = 17, time = 123456789;
  std::memcpy(&record[TREKLA_OFFSET_COUNT], &count, 4);
  std::memcpy(&record[TREKLA_OFFSET_DATETIME], &time, 4);
  // Nine letters, two written zeros and the literal's own closing zero make the 12 bytes of the
  // name field.
  std::memcpy(&record[TREKLA_OFFSET_NAME], "Weed line\0\0", 12);
  std::vector<U8> before = record;
  U_GLIDRA_COMMON_vGenerateTreklaUID(record.data());
  U64 uid = 0;
  std::memcpy(&uid, &record[TREKLA_OFFSET_UID], 8);
  EXPECT_EQ(uid, U_GLIDRA_COMMON_u64TreklaUID("Weed line", count, time));
  // Puts the old filler back over the identity, so that comparing the whole records shows a stray
  // write anywhere else.
  std::memcpy(&record[TREKLA_OFFSET_UID], &before[TREKLA_OFFSET_UID], 8);
  EXPECT_EQ(record, before);
}

TEST(TreklaUid, AKnownCaseOfMacNameCountAndTime) {
  // Checked with python's hashlib: the digest's words as the identity takes them.
  const U8 mac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
  // A constant that does not depend on the byte order built in the test above. Read by its parts:
  // EE73C6B7 is the first digest word, 57D the low 12 bits of the second, and the 6 before it the
  // fixed mark.
  EXPECT_EQ(U_GLIDRA_COMMON_u64MakeTreklaUID(mac, "TK0001", 10, 0x12345678u), 0x0000657DEE73C6B7ull);
}

// Each row calls one sender, takes the message straight from the mailbox and compares its command,
// flags, indices and payload.
TEST(GlidraCommands, EachSenderPostsItsCommandToTheLinkTask) {
  const std::string base = pelvar_test_base();
  while (RTXCMSG* p = L_MBOX_Receive(M_GLIDRA)) H_MEMORY_vDumpMail(p);
  const POINT pts[3] = {{1, 2}, {3, 4}, {5, 6}};
  const U8 waypoint[28] = {3, 0, 0, 0, 9};
  // Room for two U16 numbers, taken from the heap because the list messages carry this very
  // pointer and the receiving side, here the test, frees it.
  U16* wpts = static_cast<U16*>(H_MEMORY_pvMallocNoWait(4));
  const struct Case {
    const char* what;
    // The lambdas capture nothing, so they convert to plain function pointers; the test's local
    // data has to reach them as arguments.
    void (*send)(const POINT*, const U8*, U16*);
    S32 cmd;
    U32 flags, item, sub;
    // Names the payload checks to run below; an empty text requires a null data pointer.
    const char* data;  // "": none
  } cases[] = {
      {"stop", [](const POINT*, const U8*, U16*) { U_GLIDRA_vStopGoto(); }, 12, 0, 0, 0, ""},
      {"go to and hold", [](const POINT*, const U8*, U16*) { U_GLIDRA_vGotoWaypoint(7, TRUE); }, 1, 0x100, 7, 0, ""},
      {"go to", [](const POINT*, const U8*, U16*) { U_GLIDRA_vGotoWaypoint(9, FALSE); }, 1, 0, 9, 0, ""},
      {"route", [](const POINT*, const U8*, U16*) { U_GLIDRA_vFollowRoute(4, TRUE); }, 4, 1, 4, 0, ""},
      {"route from", [](const POINT*, const U8*, U16*) { U_GLIDRA_vFollowRouteFromPt(4, 3, FALSE); }, 4, 0, 4, 3, ""},
      {"skip", [](const POINT*, const U8*, U16*) { U_GLIDRA_vSkipNextRoutePt(); }, 6, 0, 0, 0, ""},
      {"reverse", [](const POINT*, const U8*, U16*) { U_GLIDRA_vReverseRoute(); }, 11, 0, 0, 0, ""},
      {"one parameter", [](const POINT*, const U8*, U16*) { U_GLIDRA_vSendCommandOneParam(45, 2); }, 54, 2, 45, 0,
       ""},
      {"path", [](const POINT*, const U8*, U16*) { U_GLIDRA_vFollowTrekla(5, TRUE); }, 2, 1, 5, 0, ""},
      {"autopilot", [](const POINT*, const U8*, U16*) { U_GLIDRA_vAdjustAutoPilot(270); }, 25, 0, 270, 0, ""},
      {"back-track", [](const POINT*, const U8*, U16*) { U_GLIDRA_vFollowBackTrack(8); }, 10, 0, 8, 0, ""},
      {"erase all", [](const POINT*, const U8*, U16*) { U_GLIDRA_vDeleteAllTWR(); }, 27, 0, 0, 0, ""},
      {"delete waypoint", [](const POINT*, const U8* w, U16*) { U_GLIDRA_vDeleteWaypoint(w); }, 31, 0, 0, 0,
       "waypoint"},
      {"contour", [](const POINT* p, const U8*, U16*) { U_GLIDRA_vFollowContour(p, 3, "Ledge 12 feet deep"); }, 7,
       0, 0, 0, "contour"},
      {"extend", [](const POINT* p, const U8*, U16*) { U_GLIDRA_vExtendFTContour(p, 3); }, 8, 0, 0, 0, "extend"},
      {"offset", [](const POINT* p, const U8*, U16*) { U_GLIDRA_vOffsetFTContour(p, 3); }, 9, 0, 0, 0, "extend"},
      {"delete data", [](const POINT*, const U8*, U16* w) { U_GLIDRA_vDeleteWptsTrkqs(2, w, 0, nullptr); }, 35, 0,
       0, 0, "lists"},
      {"export", [](const POINT*, const U8*, U16* w) { U_GLIDRA_vExportToGlidra(2, w, 0, nullptr); }, 26, 0, 0, 0,
       "lists"},
      {"record", [](const POINT*, const U8*, U16*) { U_GLIDRA_vRecord(TRUE); }, 13, 1, 0, 0, ""},
      {"stop recording", [](const POINT*, const U8*, U16*) { U_GLIDRA_vRecord(FALSE); }, 13, 0, 0, 0, ""},
      {"software update", [](const POINT*, const U8*, U16*) { U_GLIDRA_bRequestSwUpdate(347, 50945); }, 37, 50945,
       347, 0, ""},
      {"versions", [](const POINT*, const U8*, U16*) { U_GLIDRA_vQuerySoftwareVersions(FALSE, TRUE); }, 38, 2, 0, 0,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.send(pts, waypoint, wpts);
    RTXCMSG* p = L_MBOX_Receive(M_GLIDRA);
    ASSERT_NE(p, nullptr);
    auto* m = reinterpret_cast<GLIDRA_DATA_MSG*>(p);
    EXPECT_EQ(m->msg.Cmd, CMD_ID_GLIDRA);
    EXPECT_EQ(m->eGlidraCmd, c.cmd);
    EXPECT_EQ(m->u32flags, c.flags);
    EXPECT_EQ(m->u32ItemIndex, c.item);
    EXPECT_EQ(m->u32SubIndex, c.sub);
    const std::string data = c.data;
    if (data.empty()) {
      EXPECT_EQ(m->pMsgData, nullptr);
    }
    const U8* d = static_cast<const U8*>(m->pMsgData);
    if (data == "waypoint") {
      EXPECT_EQ(std::memcmp(d, waypoint, 28), 0);
    }
    // Contour, extension and offset share one layout: a header with the point count and name, then
    // the points. The name is cut to 12 bytes without a closing zero, "Ledge 12 fee"; the two
    // calls that take no name leave 12 zeros.
    if (data == "contour" || data == "extend") {
      U32 n = 0;
      std::memcpy(&n, d + TREKLA_OFFSET_COUNT, 4);
      EXPECT_EQ(n, 3u);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + TREKLA_OFFSET_NAME), 12),
                data == "contour" ? std::string("Ledge 12 fee") : std::string(12, '\0'));
      EXPECT_EQ(std::memcmp(d + TREKLA_HEADER_SIZE, pts, sizeof pts), 0);
    }
    if (data == "lists") {
      const auto* l = static_cast<const GL_MULTIPOINT_DATA*>(m->pMsgData);
      EXPECT_EQ(l->nWayptCount, 2);
      // The same pointer, not a copy: the list changes hands with the message.
      EXPECT_EQ(l->paWayptList, wpts);
      EXPECT_EQ(l->nTrkqCount, 0);
      EXPECT_EQ(l->paTrkqList, nullptr);
      EXPECT_EQ(l->nWayptSent, 0);
      // Frees the list as the receiver would, then makes a new one, since a later row sends a list
      // too.
      H_MEMORY_vFree(wpts);
      wpts = static_cast<U16*>(H_MEMORY_pvMallocNoWait(4));
    }
    // The payload is a block of its own, freed before the mail that holds its pointer.
    if (m->pMsgData) H_MEMORY_vFree(m->pMsgData);
    H_MEMORY_vDumpMail(p);
    // One call posts exactly one message; a leftover would also be mistaken for the next row's.
    EXPECT_EQ(L_MBOX_Receive(M_GLIDRA), nullptr);
  }
  // The list made after the last row that sent one was never handed over, so it is still the
  // test's to free.
  H_MEMORY_vFree(wpts);
  // Until a controller links: none ever connected, no versions, no recording.
  EXPECT_EQ(T_GLIDRA_u16GetVersion(), 0);
  EXPECT_EQ(T_GLIDRA_u16GetRemoteSwVersion(), 0);
  EXPECT_FALSE(T_GLIDRA_bIsTreklaRecordActive());
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

// Changes settings one at a time and asks the queries again, so each answer is seen to follow the
// stored values.
TEST(GlidraQueries, NavigationStateFromTheSettings) {
  const std::string base = pelvar_test_base();
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  EXPECT_FALSE(U_NAV_GLIDRA_bIsGlidraConnectedBefore());
  EXPECT_FALSE(U_NAV_GLIDRA_bIsTreklaNavActive());
  EXPECT_FALSE(U_NAV_GLIDRA_bIsCursorPointCloseForGlidraNav());
  H_DATABASE_bUpdateValueBoolean(FCID("SIUF"), TRUE, P_NORMAL);
  EXPECT_TRUE(U_NAV_GLIDRA_bIsGlidraConnectedBefore());
  // Active needs both the switch on and mode 1 or 2; the last row shows that mode 1 does not count
  // while the switch is off.
  const struct {
    bool on;
    S32 mode;
    bool active;
  } modes[] = {{true, 1, true}, {true, 2, true}, {true, 0, false}, {true, 3, false}, {false, 1, false}};
  for (const auto& m : modes) {
    H_DATABASE_bUpdateValueBoolean(FCID("GLNO"), m.on, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("GLMD"), m.mode, P_NORMAL);
    EXPECT_EQ(U_NAV_GLIDRA_bIsTreklaNavActive() != FALSE, m.active) << m.on << " " << m.mode;
  }
  // A quarter of a statute mile is 402.336 m (the internal distance unit).
  for (const auto& [metres, close] : {std::pair{402.0f, true}, std::pair{403.0f, false}}) {
    H_DATABASE_bUpdateValueFloat(FCID("ICBD"), metres, P_NORMAL);
    EXPECT_EQ(U_NAV_GLIDRA_bIsCursorPointCloseForGlidraNav() != FALSE, close) << metres;
  }
  // Exactly the field's 12 bytes, with no room for a closing zero, so the strings below are built
  // with an explicit length.
  char name[12];
  U_GLIDRA_vUpdateContourStr("Ledge 12 feet deep");
  T_GLIDRA_vGetActiveStr(name);
  EXPECT_EQ(std::string(name, 12), "Ledge 12 fee");
  U_GLIDRA_vUpdateContourStr("Rock");
  T_GLIDRA_vGetActiveStr(name);
  // The shorter name must clear the rest of the field; otherwise "e 12 fee" from the name before
  // would remain after "Rock".
  EXPECT_EQ(std::string(name, 12), std::string("Rock") + std::string(8, '\0'));
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}
