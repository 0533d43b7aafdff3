// gmsg messages on their own: the header's wire form, composing, the request
// list and its time-outs, and the checks on what a socket delivers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "common/gmsg.h"
#include "gmsg_test.h"
#include "pelvar_test.h"
#include "kernel/h_memory.h"

namespace {

class GmsgMessage : public ::testing::Test {
 protected:
  void SetUp() override { pelvar_test_base(); }
};

// Composes a message, encodes its header and compares it with bytes built independently by
// WireHeader, then decodes it again. The port 0x12345 needs more than 16 bits, so a narrower field
// would lose part of it.
TEST_F(GmsgMessage, HeaderGoesOnTheWireFieldByField) {
  GMSG_ADDRESS src, dst;
  GMSG_vMakeSocketAddress(&src, Loopback(1), 50496);
  GMSG_vMakeSocketAddress(&dst, Loopback(2), 0x12345);
  // The body is 3 bytes with its terminator, which is the size expected in the header.
  static char text[] = "hi";
  GMSG_INFO info;
  ASSERT_TRUE(GMSG_bCompose(&info, &src, &dst, GMSG_ID_TEST_PING, &DT_STRING, text, 0x1122334455667788ull,
                            GMSG_NO_TOKEN, 0, FALSE, 0));
  U8 wire[GMSG_HEADER_SIZE];
  GMSG_vEncodeHeader(info.pMsgHeader, wire);
  const Bytes expected = WireHeader(0x0015000C, 0, 3, Loopback(1), 50496, Loopback(2), 0x12345,
                                    0x1122334455667788ull, ~0ull);
  EXPECT_EQ(Bytes(wire, wire + GMSG_HEADER_SIZE), expected);
  EXPECT_EQ(memcmp(info.pRawMsg, "hi", 3), 0);

  GMSG_HEADER back;
  EXPECT_TRUE(GMSG_bDecodeHeader(wire, &back));
  EXPECT_EQ(back.u32MsgId, static_cast<U32>(GMSG_ID_TEST_PING));
  EXPECT_TRUE(GMSG_bAddressEqual(&back.DstAddress, &dst));
  // Spoils the fourth byte, part of the signature; the rest is unchanged, so the refusal depends
  // on it alone.
  wire[3] = 'X';
  EXPECT_FALSE(GMSG_bDecodeHeader(wire, &back));
  GMSG_bFree(&info);
}

TEST_F(GmsgMessage, ComposingSetsSizesTokensAndRefusesTooLargeBodies) {
  GMSG_ADDRESS dst;
  GMSG_vMakeSocketAddress(&dst, Loopback(), 1);
  GMSG_INFO info;
  // No descriptor: the message is the header alone.
  ASSERT_TRUE(GMSG_bCompose(&info, nullptr, &dst, GMSG_ID_TEST_01, nullptr, nullptr, 5, GMSG_NO_TOKEN, 0, FALSE, 0));
  EXPECT_EQ(info.pMsgHeader->u32MsgSize, 0u);
  // A message that is not a request gets the all-ones reply token.
  EXPECT_EQ(info.pMsgHeader->__u64ReplyToken, ~0ull);
  EXPECT_EQ(info.pMsgHeader->u64Token, 5u);
  GMSG_bFree(&info);
  // The unit's requests count 1, 2, ...
  for (U64 expected = 1; expected <= 2; ++expected) {
    // No request may be composed earlier in this test, or the numbers would start higher.
    ASSERT_TRUE(GMSG_bCompose(&info, nullptr, &dst, GMSG_ID_TEST_01, nullptr, nullptr, 0, GMSG_NO_TOKEN,
                              GMSG_FLAG_REQUEST, FALSE, 0));
    EXPECT_EQ(info.pMsgHeader->__u64ReplyToken, expected);
    GMSG_bFree(&info);
  }
  // The largest body fits the largest block; one byte more does not.
  std::vector<U8> data(GMSG_MAX_BODY_SIZE - 4, 0x5A);
  // The stream of a buffer starts with four bytes of size, so data of the maximum less 4 gives a
  // body of exactly the maximum.
  C_BUFFER buffer = {static_cast<int>(data.size()), data.data()};
  ASSERT_TRUE(GMSG_bCompose(&info, nullptr, &dst, GMSG_ID_TEST_01, &DT_BUFFER, &buffer, 0, GMSG_NO_TOKEN, 0, FALSE, 0));
  EXPECT_EQ(info.pMsgHeader->u32MsgSize, GMSG_MAX_BODY_SIZE);
  GMSG_bFree(&info);
  // The size now claims one byte more than the vector holds. The refusal has to come from the
  // computed length, before the data is copied.
  buffer.nSize += 1;
  EXPECT_FALSE(GMSG_bCompose(&info, nullptr, &dst, GMSG_ID_TEST_01, &DT_BUFFER, &buffer, 0, GMSG_NO_TOKEN, 0, FALSE, 0));
  // A failed compose leaves no header behind, so there is nothing to free.
  EXPECT_EQ(info.pMsgHeader, nullptr);
}

TEST_F(GmsgMessage, RequestsExpireOnceAfterTwelveTicksAndRepliesTakeThem) {
  GMSG_MAILBOX box = {};
  // The list is guarded by this mutex, so it must be set before the first call on the list.
  box.MsgRequestInfo.RequestMutex = RES_GMSG_TEST;
  GMSG_ADDRESS dst;
  GMSG_vMakeSocketAddress(&dst, Loopback(), 1);
  static char text[] = "depth?";
  GMSG_INFO request;
  ASSERT_TRUE(GMSG_bCompose(&request, nullptr, &dst, GMSG_ID_TEST_PING, &DT_STRING, text, 9, GMSG_NO_TOKEN,
                            GMSG_FLAG_REQUEST, FALSE, 0));
  // Puts a copy of the request on the pending list; the original still belongs to the test and is
  // freed at the end.
  ASSERT_TRUE(GMSG_bHandleRequests(&box.MsgRequestInfo, &request));
  EXPECT_FALSE(GMSG_bAddRequest(&box.MsgRequestInfo, &request)) << "a token is pending once";
  // One tick short of the limit, nothing may be reported yet.
  for (int tick = 1; tick < GMSG_REQUEST_TICKS; ++tick) {
    GMSG_bMessageTimeout(&box);
    EXPECT_EQ(GMSG_pFindExpiredRequest(&box.MsgRequestInfo), nullptr) << tick;
  }
  GMSG_bMessageTimeout(&box);
  GMSG_REQUEST_NODE* expired = GMSG_pFindExpiredRequest(&box.MsgRequestInfo);
  ASSERT_NE(expired, nullptr);
  EXPECT_EQ(expired->MsgRequest.u32MsgId, static_cast<U32>(GMSG_ID_TEST_PING));
  EXPECT_EQ(expired->MsgRequest.u64Token, 9u);
  // Reporting marks the node but leaves it on the list, which is why the late reply below still
  // finds its request.
  EXPECT_EQ(GMSG_pFindExpiredRequest(&box.MsgRequestInfo), nullptr) << "it expires once";

  // The reply to it takes over the copy of the request.
  GMSG_INFO reply = {};
  reply.bReceived = TRUE;
  // The header is a heap block because GMSG_bFree is called on the reply at the end. Copying the
  // request's header gives it the same reply token, by which the two are matched.
  reply.pMsgHeader = static_cast<GMSG_HEADER*>(H_MEMORY_pvMalloc(sizeof(GMSG_HEADER)));
  *reply.pMsgHeader = *request.pMsgHeader;
  reply.pMsgHeader->u32MsgFlags = GMSG_FLAG_REPLY;
  EXPECT_TRUE(GMSG_bHandleReplies(&box.MsgRequestInfo, &reply));
  EXPECT_TRUE(reply.bReply);
  ASSERT_NE(reply.pRequestMsg, nullptr);
  EXPECT_STREQ(static_cast<const char*>(reply.pRequestMsg), "depth?");
  // The match takes the node off the list, and the copied request body now hangs on the reply.
  EXPECT_EQ(box.MsgRequestInfo.pHead, nullptr);
  EXPECT_FALSE(GMSG_bHandleReplies(&box.MsgRequestInfo, &reply)) << "a second reply matches nothing";
  GMSG_bFree(&reply);
  GMSG_bFree(&request);
}

// What a socket delivers is checked before it is used.
TEST_F(GmsgMessage, ReceivedBytesAreCheckedBeforeUse) {
  // Announces a body of 3 bytes. The cases add the body, shorten it, or change the header.
  const Bytes good = WireHeader(GMSG_ID_TEST_PING, 0, 3, Loopback(), 1, Loopback(), 2, 7, ~0ull);
  auto withBody = [](Bytes b, const char* body, size_t n) {
    b.insert(b.end(), body, body + n);
    return b;
  };
  // Pairs the bytes sent with the expected verdict. The sizes one above the maximum and 0xFFFFFFFF
  // must be refused from the header; adding the header size to the latter would wrap in 32 bits.
  struct Case {
    const char* name;
    Bytes bytes;
    bool ok;
  } cases[] = {
      {"whole message", withBody(good, "hi", 3), true},
      {"header only, body missing", good, false},
      {"body cut short", withBody(good, "h", 1), false},
      {"short header", Bytes(good.begin(), good.begin() + 40), false},
      {"wrong signature", withBody(WireHeader(1, 0, 3, 0, 0, 0, 0, 0, 0, "GMSX"), "hi", 3), false},
      {"body above the largest", WireHeader(1, 0, GMSG_MAX_BODY_SIZE + 1, 0, 0, 0, 0, 0, 0), false},
      {"body of four gigabytes", WireHeader(1, 0, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int sv[2];
    // A connected local pair stands in for the network: the test writes at one end, the code under
    // test reads at the other.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    ASSERT_EQ(send(sv[0], c.bytes.data(), c.bytes.size(), 0), (ssize_t)c.bytes.size());
    // Ends the stream behind the bytes. Without it the reader would wait for the rest of a
    // shortened message.
    shutdown(sv[0], SHUT_WR);
    GSOCKET s = {};
    s.nSocket = sv[1];
    GMSG_INFO info;
    EXPECT_EQ(GMSG_bReceiveSocket(&s, &info), c.ok);
    if (c.ok) {
      EXPECT_EQ(info.pMsgHeader->u32MsgSize, 3u);
      EXPECT_STREQ(static_cast<const char*>(info.pRawMsg), "hi");
      EXPECT_TRUE(GMSG_bParse(&info, &DT_STRING));
      EXPECT_STREQ(static_cast<const char*>(info.pStructMsg), "hi");
      // Parsing needs 8 bytes for this type and the body has 3, so a descriptor that does not suit
      // the message fails instead of reading past it.
      EXPECT_FALSE(GMSG_bParse(&info, &DT_UNSIGNED64)) << "three bytes are no 64-bit value";
      GMSG_bFree(&info);
    } else {
      // After a refusal the info holds no message and must not need freeing.
      EXPECT_EQ(info.pMsgHeader, nullptr);
    }
    close(sv[0]);
    close(sv[1]);

    // The same bytes handed over whole by the segmented transport.
    void* block = H_MEMORY_pvMalloc(static_cast<U32>(c.bytes.size()));
    // The block is given up with the call below: the test frees just the info, and that on
    // success.
    memcpy(block, c.bytes.data(), c.bytes.size());
    const bool whole = c.ok;
    EXPECT_EQ(GMSG_bReceiveSocketAdapter(block, static_cast<U32>(c.bytes.size()), &info), whole);
    if (whole) GMSG_bFree(&info);
  }
}

TEST(GmsgSocket, SocketsBehaveAsTheProgramExpects) {
  // This test has no fixture, so it does the set-up itself.
  pelvar_test_base();
  // A blocking socket keeps status flags 0.
  GSOCKET s;
  ASSERT_TRUE(GSOCKET_bCreate(&s, 0, 0, FALSE, 0, FALSE));
  EXPECT_EQ(fcntl(s.nSocket, F_GETFL) & O_NONBLOCK, 0);
  GSOCKET_bClose(&s);

  // A connect to a port where nobody listens fails at once and closes.
  U16 port = 0;
  // Port 0 lets the system choose a free port, which RawListen stores. Closing the listener leaves
  // a port number where nobody answers.
  const int probe = RawListen(Loopback(), &port);
  close(probe);
  ASSERT_TRUE(GSOCKET_bCreate(&s, Loopback(), port, FALSE, 0, TRUE));
  // Kept because the failed connect resets nSocket to -1, and the old number is needed to check
  // that it was closed.
  const int fd = s.nSocket;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(GSOCKET_bConnect(&s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_EQ(s.nSocket, -1);
  // Must follow directly: the system hands out freed descriptor numbers again, and a newly opened
  // one could make this look open.
  EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "no descriptor left open";

  // Nothing queued reads as 0, as a closed peer does; a peek keeps the data.
  int sv[2];
  // Without SOCK_NONBLOCK the first receive on the empty socket would wait for ever.
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, sv), 0);
  GSOCKET r = {};
  r.nSocket = sv[1];
  char buf[8];
  EXPECT_EQ(GSOCKET_nReceive(&r, buf, sizeof buf), 0);
  ASSERT_EQ(send(sv[0], "abc", 3, 0), 3);
  // The peek reports three bytes and the receive after it gets the same three again.
  EXPECT_EQ(GSOCKET_nDataAvailable(&r, buf, sizeof buf), 3);
  EXPECT_EQ(GSOCKET_nReceive(&r, buf, sizeof buf), 3);
  close(sv[0]);
  close(sv[1]);

  // Interface addresses.
  U32 a = 0;
  EXPECT_TRUE(GSOCKET_bGetLocalAddress(&a, "lo"));
  // The address comes in the same byte order that Loopback uses.
  EXPECT_EQ(a, Loopback());
  EXPECT_FALSE(GSOCKET_bGetLocalAddress(&a, "pelvar-none"));
}

}  // namespace
