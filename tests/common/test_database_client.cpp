// The remote database client: the request bodies on the wire, the status 2
// a unit without database ids answers, and the new-data unpacking.
#include "common/database.h"
#include "gmsg_test.h"

namespace {

// The body of the next request the raw server receives.
Bytes NextBody(int listener, U32* id) {
  // Kept between calls because the client sends all its requests over one connection, which can be
  // accepted only once. It therefore belongs to the first listener passed in.
  static int conn = -1;
  if (conn < 0) conn = RawAccept(listener, 5000);
  if (conn < 0) return {};
  const Bytes header = RawRead(conn, GMSG_HEADER_SIZE, 5000);
  if (header.size() != static_cast<size_t>(GMSG_HEADER_SIZE)) return {};
  *id = header[4] | header[5] << 8 | header[6] << 16 | header[7] << 24;
  EXPECT_EQ(header[8], GMSG_FLAG_REQUEST);
  // The low 16 bits of the little-endian size are enough for these short bodies: 0x0E, 0x00 is 14
  // bytes.
  const U32 size = header[12] | header[13] << 8;
  return RawRead(conn, size, 5000);
}

TEST_F(GmsgTasks, DatabaseClientRequestsOnTheWire) {
  const GMSG_ADDRESS a = GmsgRegister(kBoxA);
  (void)a;
  U16 port = 0;
  const int listener = RawListen(Loopback(), &port);
  GMSG_ADDRESS server = {};
  GMSG_vMakeSocketAddress(&server, Loopback(), port);
  DATABASE_CLIENT client = {};
  ASSERT_TRUE(DATABASE_bClientInitDatabase(&client, &server, kBoxA.mbox));

  U32 id = 0;
  ASSERT_TRUE(DATABASE_bClientFetchData(&client, "ABC", 1));
  // Version and string marker take four bytes each, the name and its terminator four more: 12 in
  // all.
  EXPECT_EQ(NextBody(listener, &id), (Bytes{0x01, 0, 0, 0, 0x21, 0x43, 0x65, 0x87, 'A', 'B', 'C', 0}));
  EXPECT_EQ(id, (U32)GMSG_ID_DATABASE_FETCH);

  ASSERT_TRUE(DATABASE_bClientRegisterData(&client, "D", TRUE, TRUE, TRUE, 2));
  Bytes body = NextBody(listener, &id);
  EXPECT_EQ(id, (U32)GMSG_ID_DATABASE_REGISTER);
  ASSERT_EQ(body.size(), 14u);
  // Byte 10 follows version (4), marker (4) and "D" with its terminator (2). The three BOOLEANs
  // are bits of it: all set give 7, the third alone gives 4.
  EXPECT_EQ(body[10], 7);
  ASSERT_TRUE(DATABASE_bClientRegisterData(&client, "D", FALSE, FALSE, TRUE, 3));
  body = NextBody(listener, &id);
  ASSERT_EQ(body.size(), 14u);
  EXPECT_EQ(body[10], 4);

  ASSERT_TRUE(DATABASE_bClientUnregisterData(&client, "D", 4));
  // The body has to be read even though it is not checked, or the next call would take it for a
  // header.
  NextBody(listener, &id);
  EXPECT_EQ(id, (U32)GMSG_ID_DATABASE_UNREGISTER);

  U32 value = 0xA1B2C3D4;
  ASSERT_TRUE(DATABASE_bClientUpdateData(&client, "D", &DT_UNSIGNED32, &value, 5));
  body = NextBody(listener, &id);
  EXPECT_EQ(id, (U32)GMSG_ID_DATABASE_UPDATE);
  // version, string marker, "D", buffer count 4, the value little-endian
  EXPECT_EQ(body, (Bytes{1, 0, 0, 0, 0x21, 0x43, 0x65, 0x87, 'D', 0, 4, 0, 0, 0, 0xD4, 0xC3, 0xB2, 0xA1}));
  close(listener);
}

// Box A asks box B in the same program. The handler table has no entry for the fetch id, so a
// status 2 comes back, naming the request by its id and its token 9.
TEST_F(GmsgTasks, DatabaseRequestToThisUnitGetsStatus2) {
  GmsgRegister(kBoxA);
  const GMSG_ADDRESS b = GmsgRegister(kBoxB);
  DATABASE_CLIENT client = {};
  DATABASE_bClientInitDatabase(&client, &b, kBoxA.mbox);
  ASSERT_TRUE(DATABASE_bClientFetchData(&client, "SLNG", 9));
  ASSERT_TRUE(GmsgPumpUntil([] { return GmsgSaw("STATUS 2"); }, 10000));
  EXPECT_EQ(g_seen.lastStatus.u32MsgId, (U32)GMSG_ID_DATABASE_FETCH);
  EXPECT_EQ(g_seen.lastStatus.u64Token, 9u);
}

TEST_F(GmsgTasks, DatabaseNewDataUnpacksAndReleases) {
  GMSG_STATUS value = {5, 6, 7};
  void* stream = nullptr;
  int remaining = 0, size = 0;
  ASSERT_GT(DT_GMSG_STATUS.pfSerialize(&value, &stream, &remaining, &size, &DT_GMSG_STATUS), 0);
  // The message only points to the stream, which has to live until the last use of msg.
  GMSG_DATABASE_NEW_DATA msg = {const_cast<char*>("D"), 1, {size, stream}};
  void* out = reinterpret_cast<void*>(1);
  ASSERT_TRUE(DATABASE_bGetNewData(&msg, &out, &DT_GMSG_STATUS));
  EXPECT_EQ(static_cast<GMSG_STATUS*>(out)->u64Token, 7u);
  // Released before the next call overwrites out, the only pointer to the unpacked value.
  EXPECT_TRUE(DATABASE_bFreeNewData(&msg, out, &DT_GMSG_STATUS));
  // A broken stream is refused; an empty buffer gives FALSE and NULL.
  msg.Buffer.nSize = 3;
  EXPECT_FALSE(DATABASE_bGetNewData(&msg, &out, &DT_GMSG_STATUS));
  EXPECT_EQ(out, nullptr);
  GMSG_DATABASE_NEW_DATA empty = {const_cast<char*>("D"), 0, {0, nullptr}};
  // Not null to begin with, so the null found afterwards must come from the call.
  out = reinterpret_cast<void*>(1);
  EXPECT_FALSE(DATABASE_bGetNewData(&empty, &out, &DT_GMSG_STATUS));
  EXPECT_EQ(out, nullptr);
  EXPECT_FALSE(DATABASE_bFreeNewData(&empty, &value, &DT_GMSG_STATUS));
  // The serialized stream stays with the test through all the calls and is released separately
  // from the unpacked value.
  H_MEMORY_vFree(stream);
}

}  // namespace
