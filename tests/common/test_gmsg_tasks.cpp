// Network messaging with the gmsg task and the socket task running: two
// network mailboxes of this program, and plain sockets playing peers byte by
// byte, all on loopback addresses.
#include <fcntl.h>
#include <poll.h>

#include "common/gmsg.h"
#include "gmsg_test.h"
#include "kernel/l_sema.h"
#include "network/t_ethernet.h"
#include "network/t_sudp_out.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// A connection to the mailbox's port is refused (one that is taken is
// closed again at once).
bool ConnectRefused(const GMSG_ADDRESS& a) {
  // A connection that is still taken is closed before returning, so a test can call this over and
  // over while it waits for the listener to go without running out of descriptors.
  const int fd = RawConnect(a.u.Socket.u32Address, static_cast<U16>(a.u.Socket.u32Port));
  if (fd >= 0) close(fd);
  return fd < 0;
}

// The full round trip: A's request reaches B, whose handler notes PING and sends the text back,
// and A's handler notes PONG. Both handlers write into the same g_seen, so the order of the two
// events can be compared as one list.
TEST_F(GmsgTasks, RequestIsAnsweredWithItsReply) {
  GmsgRegister(kBoxA);
  const GMSG_ADDRESS b = GmsgRegister(kBoxB);
  char text[] = "ping 7";
  ASSERT_TRUE(U_GMSG_bRequest(kBoxA.mbox, &b, GMSG_ID_TEST_PING, &DT_STRING, text, 77));
  ASSERT_TRUE(GmsgPumpUntil([] { return GmsgSaw("PONG ping 7"); }, 5000));
  EXPECT_EQ(g_seen.events, (std::vector<std::string>{"PING ping 7", "PONG ping 7"}));
  EXPECT_TRUE(g_seen.lastWasReply);
  EXPECT_EQ(g_seen.lastRequestText, "ping 7") << "the reply brings the request it answers";
}

// The mailbox is its own peer here. Pumping kBoxA alone is enough, because both the request and
// its reply end up in that one mailbox.
TEST_F(GmsgTasks, MessageToTheUnitItselfComesBack) {
  const GMSG_ADDRESS a = GmsgRegister(kBoxA);
  char text[] = "self";
  ASSERT_TRUE(U_GMSG_bRequest(kBoxA.mbox, &a, GMSG_ID_TEST_PING, &DT_STRING, text, 1));
  ASSERT_TRUE(GmsgPumpUntil([] { return GmsgSaw("PONG self"); }, 5000, {kBoxA}));
  EXPECT_TRUE(g_seen.lastWasReply);
}

// A request must not be left hanging when the receiver has no handler for its id: the asker gets
// status 2. The status names the id and the token (44) of the request, so the asker can tell which
// of its requests failed.
TEST_F(GmsgTasks, RequestNoMapHandlesGetsStatusTwo) {
  GmsgRegister(kBoxA);
  const GMSG_ADDRESS b = GmsgRegister(kBoxB);
  ASSERT_TRUE(U_GMSG_bRequest(kBoxA.mbox, &b, GMSG_ID_TEST_03, nullptr, nullptr, 44));
  ASSERT_TRUE(GmsgPumpUntil([] { return GmsgSaw("STATUS 2"); }, 5000));
  EXPECT_EQ(g_seen.lastStatus.u32MsgId, static_cast<U32>(GMSG_ID_TEST_03));
  EXPECT_EQ(g_seen.lastStatus.u64Token, 44u);
  EXPECT_TRUE(g_seen.lastWasReply);

  // A plain message of an unmapped id is only logged.
  g_seen.events.clear();
  ASSERT_TRUE(U_GMSG_bSendMsgNoReply(kBoxA.mbox, &b, GMSG_ID_TEST_03, nullptr, nullptr, 45));
  // Here the pump is expected to fail: it runs for the whole 500 ms and no event may turn up,
  // neither from a handler nor as a status back to A.
  EXPECT_FALSE(GmsgPumpUntil([] { return !g_seen.events.empty(); }, 500));
}

TEST_F(GmsgTasks, BodyThatIsNotItsTypeNeverReachesTheHandler) {
  GmsgRegister(kBoxA);
  const GMSG_ADDRESS b = GmsgRegister(kBoxB);
  // GMSG_ID_TEST_02 carries a 20-byte status; four bytes are sent.
  U32 four = 4;
  // The type passed here decides what goes on the wire, so the id and the body disagree on
  // purpose. The receiver answers with the same status 2 as for an unmapped id, and the missing
  // VALUE line shows that the handler did not run.
  ASSERT_TRUE(U_GMSG_bRequest(kBoxA.mbox, &b, GMSG_ID_TEST_02, &DT_UNSIGNED32, &four, 3));
  ASSERT_TRUE(GmsgPumpUntil([] { return GmsgSaw("STATUS 2"); }, 5000));
  EXPECT_FALSE(GmsgSaw("VALUE 4"));
  EXPECT_EQ(g_seen.lastStatus.u32MsgId, static_cast<U32>(GMSG_ID_TEST_02));
}

TEST_F(GmsgTasks, RequestWithoutAnswerTimesOutAfterTwelveTicks) {
  GmsgRegister(kBoxA);
  U16 port = 0;
  // Nothing accepts from this socket until the time-out is over. The kernel still completes the
  // connection from the listening queue, so sending succeeds and the missing reply alone ends the
  // request.
  const int silent = RawListen(Loopback(), &port);
  GMSG_ADDRESS peer;
  GMSG_vMakeSocketAddress(&peer, Loopback(), port);
  char text[] = "anyone?";
  const auto start = steady_clock::now();
  ASSERT_TRUE(U_GMSG_bRequest(kBoxA.mbox, &peer, GMSG_ID_TEST_PING, &DT_STRING, text, 99));
  ASSERT_TRUE(GmsgPumpUntil([] { return GmsgSaw("STATUS 3"); }, 10000, {kBoxA}));
  const auto waited = std::chrono::duration_cast<milliseconds>(steady_clock::now() - start).count();
  // Twelve ticks make 3000 ms, but the first may come right after the request was sent, so as
  // little as 11 * 250 = 2750 ms can pass. The upper limit of 8000 ms leaves room for a slow
  // machine.
  EXPECT_GE(waited, 11 * 250) << "twelve ticks of 250 ms, the first one partial";
  EXPECT_LT(waited, 8000);
  EXPECT_EQ(g_seen.lastStatus.u32MsgId, static_cast<U32>(GMSG_ID_TEST_PING));
  EXPECT_EQ(g_seen.lastStatus.u64Token, 99u);
  EXPECT_TRUE(g_seen.lastWasReply) << "the status takes the pending request";

  // A reply that comes late matches nothing and is still handled.
  const int conn = RawAccept(silent, 1000);
  ASSERT_GE(conn, 0);
  // The request has been waiting in the silent peer's queue. Its body is 8 bytes: the seven
  // characters of "anyone?" and the closing zero.
  const Bytes request = RawRead(conn, GMSG_HEADER_SIZE + 8, 1000);
  ASSERT_EQ(request.size(), static_cast<size_t>(GMSG_HEADER_SIZE + 8));
  U64 replyToken;
  // The reply token sits in the 8 bytes at offset 64 of the header. It is copied from the request,
  // so the late reply carries the right token and goes unmatched just because the status has
  // already taken the request.
  memcpy(&replyToken, request.data() + 64, 8);
  Bytes late = WireHeader(GMSG_ID_TEST_PONG, GMSG_FLAG_REPLY, 5, Loopback(), port, 0, 0, 99, replyToken);
  late.insert(late.end(), {'l', 'a', 't', 'e', 0});
  RawSend(conn, late);
  ASSERT_TRUE(GmsgPumpUntil([] { return GmsgSaw("PONG late"); }, 5000, {kBoxA}));
  EXPECT_FALSE(g_seen.lastWasReply);

  // With no request left the task's timer stands; the next request starts
  // it again and times out as the first did.
  g_seen.events.clear();
  // The clock is started afresh and the events are cleared, because the first STATUS 3 would
  // otherwise satisfy the wait at once. Token 100 tells this time-out from the first one, which
  // had 99.
  const auto again = steady_clock::now();
  ASSERT_TRUE(U_GMSG_bRequest(kBoxA.mbox, &peer, GMSG_ID_TEST_PING, &DT_STRING, text, 100));
  ASSERT_TRUE(GmsgPumpUntil([] { return GmsgSaw("STATUS 3"); }, 10000, {kBoxA}));
  const auto waitedAgain = std::chrono::duration_cast<milliseconds>(steady_clock::now() - again).count();
  EXPECT_GE(waitedAgain, 11 * 250);
  EXPECT_LT(waitedAgain, 8000);
  EXPECT_EQ(g_seen.lastStatus.u64Token, 100u);
  close(conn);
  close(silent);
}

TEST_F(GmsgTasks, ReplyHeaderHasItsWireBytes) {
  const GMSG_ADDRESS b = GmsgRegister(kBoxB);
  // The header names a source where somebody really listens, so a reply sent to that address would
  // find a taker. Reading the reply from the client socket shows that the request's own connection
  // was used.
  U16 back = 0;
  const int listener = RawListen(Loopback(), &back);
  const int client = RawConnect(b.u.Socket.u32Address, static_cast<U16>(b.u.Socket.u32Port));
  ASSERT_GE(client, 0);
  // Length 3 counts 'h', 'i' and the closing zero. The two 64-bit values at the end are the token
  // and the reply token, and the reply must bring both back unchanged.
  Bytes request = WireHeader(GMSG_ID_TEST_PING, GMSG_FLAG_REQUEST, 3, Loopback(), back, b.u.Socket.u32Address,
                             b.u.Socket.u32Port, 0x1122334455667788ull, 5);
  request.insert(request.end(), {'h', 'i', 0});
  RawSend(client, request);
  ASSERT_TRUE(GmsgPumpUntil([] { return GmsgSaw("PING hi"); }, 5000, {kBoxB}));
  // The reply comes back over the request's connection.
  Bytes expected = WireHeader(GMSG_ID_TEST_PONG, GMSG_FLAG_REPLY, 3, b.u.Socket.u32Address, b.u.Socket.u32Port,
                              Loopback(), back, 0x1122334455667788ull, 5);
  expected.insert(expected.end(), {'h', 'i', 0});
  // Header and body are compared in one go. Against the request, source and destination have
  // changed places, the id is PONG and the flag says reply.
  EXPECT_EQ(RawRead(client, expected.size(), 3000), expected);
  close(client);
  close(listener);
}

TEST_F(GmsgTasks, ForgedSourceIsAnsweredOverTheRequestsOwnConnection) {
  const GMSG_ADDRESS b = GmsgRegister(kBoxB);
  U16 third = 0;
  // This listener stands for the host that the forged header names. A connection arriving here
  // would mean that a peer can make the unit contact somebody else.
  const int thirdHost = RawListen(Loopback(1), &third);
  // The peer sits at 127.0.0.3 and names 127.0.0.1 as its source.
  const int client = RawConnect(b.u.Socket.u32Address, static_cast<U16>(b.u.Socket.u32Port), Loopback(3));
  ASSERT_GE(client, 0);
  Bytes request = WireHeader(GMSG_ID_TEST_PING, GMSG_FLAG_REQUEST, 3, Loopback(1), third, b.u.Socket.u32Address,
                             b.u.Socket.u32Port, 1, 6);
  request.insert(request.end(), {'h', 'o', 0});
  RawSend(client, request);
  ASSERT_TRUE(GmsgPumpUntil([] { return GmsgSaw("PING ho"); }, 5000, {kBoxB}));
  const Bytes reply = RawRead(client, GMSG_HEADER_SIZE + 3, 3000);
  ASSERT_EQ(reply.size(), static_cast<size_t>(GMSG_HEADER_SIZE + 3));
  // The id follows the four signature bytes, low byte first, so byte 4 is the lowest byte of the
  // message id.
  EXPECT_EQ(reply[4], GMSG_ID_TEST_PONG & 0xFF);
  EXPECT_EQ(RawAccept(thirdHost, 300), -1) << "the unit never connects to the named host";
  close(client);

  // Nor when the request's connection is gone before the reply: then the
  // reply goes to the named source only when that is the true peer.
  GMSG_HEADER header = {};
  header.u32MsgSignature = GMSG_SIGNATURE;
  header.u32MsgId = GMSG_ID_TEST_PING;
  header.u32MsgFlags = GMSG_FLAG_REQUEST;
  GMSG_vMakeSocketAddress(&header.SrcAddress, Loopback(1), third);
  GMSG_INFO received = {};
  received.bReceived = TRUE;
  received.pMsgHeader = &header;
  received.u64Connection = 999999;  // closed meanwhile
  received.u32PeerAddress = Loopback(3);
  EXPECT_FALSE(U_GMSG_bReplyWithStatus(kBoxB.mbox, &received, 1));
  EXPECT_EQ(RawAccept(thirdHost, 300), -1);
  // Now the named source and the true peer agree, and the same call has to succeed by making a new
  // connection to the listener.
  received.u32PeerAddress = Loopback(1);
  EXPECT_TRUE(U_GMSG_bReplyWithStatus(kBoxB.mbox, &received, 1));
  const int trueSource = RawAccept(thirdHost, 3000);
  EXPECT_GE(trueSource, 0);
  close(trueSource);
  close(thirdHost);
}

// If a connection were filed under the source its header names, whoever claims A's address would
// receive what is meant for A. The test lets B hear from such a peer first and then has B send to
// A.
TEST_F(GmsgTasks, ForgedSourceDoesNotCaptureMessagesForThatAddress) {
  const GMSG_ADDRESS a = GmsgRegister(kBoxA);
  const GMSG_ADDRESS b = GmsgRegister(kBoxB);
  // A peer at 127.0.0.3 names mailbox A as its source.
  const int forger = RawConnect(b.u.Socket.u32Address, static_cast<U16>(b.u.Socket.u32Port), Loopback(3));
  Bytes m = WireHeader(GMSG_ID_TEST_02, 0, 20, a.u.Socket.u32Address, a.u.Socket.u32Port, b.u.Socket.u32Address,
                       b.u.Socket.u32Port, 0, ~0ull);
  // The body is read as words with the low byte first: 1, then 8, and the bytes not listed are
  // zero. The handler reports the second word as VALUE 8.
  const U8 body[20] = {1, 0, 0, 0, 8};
  m.insert(m.end(), body, body + 20);
  RawSend(forger, m);
  ASSERT_TRUE(GmsgPumpUntil([] { return GmsgSaw("VALUE 8"); }, 5000, {kBoxB}));
  // What B sends to A reaches A, not the forger.
  GMSG_STATUS v = {11, 0, 0};
  // B sends to the very address the forger has just claimed. This must travel over a connection of
  // its own to A, and the forger's socket must stay silent.
  ASSERT_TRUE(U_GMSG_bSendMsgNoReply(kBoxB.mbox, &a, GMSG_ID_TEST_02, &DT_GMSG_STATUS, &v, 0));
  EXPECT_TRUE(GmsgPumpUntil([] { return GmsgSaw("VALUE 11"); }, 5000, {kBoxA}));
  EXPECT_FALSE(RawReadable(forger, 100));
  close(forger);
}

// Either fault can be told from the header alone: a signature that is not the expected one, and a
// body length one above the largest allowed. No body is ever sent, so the unit has to close
// without waiting for one.
TEST_F(GmsgTasks, BadHeadersCloseTheConnection) {
  const GMSG_ADDRESS b = GmsgRegister(kBoxB);
  const U32 ip = b.u.Socket.u32Address, port = b.u.Socket.u32Port;
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"signature", WireHeader(GMSG_ID_TEST_02, 0, 0, ip, 1, ip, port, 0, 0, "HTTP")},
      {"body above the largest", WireHeader(GMSG_ID_TEST_02, 0, GMSG_MAX_BODY_SIZE + 1, ip, 1, ip, port, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so that a size of 1 means this connection was reported and not the
    // one before it.
    g_seen.disconnects.clear();
    const int client = RawConnect(ip, static_cast<U16>(port));
    ASSERT_GE(client, 0);
    RawSend(client, c.bytes);
    EXPECT_TRUE(RawClosed(client, 3000));
    EXPECT_TRUE(GmsgPumpUntil([] { return g_seen.disconnects.size() == 1; }, 3000, {kBoxB}));
    close(client);
  }
  // Neither header may reach a handler or produce a status; the disconnect reports are kept in a
  // list of their own.
  EXPECT_TRUE(g_seen.events.empty());
}

TEST_F(GmsgTasks, BurstsAndHeadersInPiecesAllArrive) {
  const GMSG_ADDRESS b = GmsgRegister(kBoxB);
  const U32 ip = b.u.Socket.u32Address, port = b.u.Socket.u32Port;
  const int client = RawConnect(ip, static_cast<U16>(port));
  ASSERT_GE(client, 0);
  // Builds one complete message whose body carries v in its second word. The body is 20 bytes, the
  // length announced in the header and the size this id requires.
  auto value = [&](U32 v) {
    Bytes m = WireHeader(GMSG_ID_TEST_02, 0, 20, ip, 1, ip, port, 0, ~0ull);
    const U8 body[20] = {1, 0, 0, 0, U8(v), 0, 0, 0, 0x16, 0, 0x15, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    m.insert(m.end(), body, body + 20);
    return m;
  };
  // Six messages in one burst: five in one pass, the sixth after.
  Bytes burst;
  for (U32 v = 1; v <= 6; ++v) {
    const Bytes m = value(v);
    burst.insert(burst.end(), m.begin(), m.end());
  }
  RawSend(client, burst);
  // The wait is for six events, the comparison after it for their order. A message left over from
  // the first pass must be taken up without any further bytes arriving on the connection.
  ASSERT_TRUE(GmsgPumpUntil([] { return g_seen.events.size() == 6; }, 5000, {kBoxB}));
  EXPECT_EQ(g_seen.events,
            (std::vector<std::string>{"VALUE 1", "VALUE 2", "VALUE 3", "VALUE 4", "VALUE 5", "VALUE 6"}));

  // A header that arrives in two pieces is waited for.
  const Bytes m = value(7);
  // 30 bytes end inside the header, which reaches at least to offset 72 with its reply token. The
  // pause lets the unit see this piece by itself; without it both pieces could be read as one.
  RawSend(client, Bytes(m.begin(), m.begin() + 30));
  std::this_thread::sleep_for(milliseconds(150));
  RawSend(client, Bytes(m.begin() + 30, m.end()));
  EXPECT_TRUE(GmsgPumpUntil([] { return GmsgSaw("VALUE 7"); }, 5000, {kBoxB}));
  // A short read in the middle of a header must not be mistaken for a bad header or a closed peer.
  EXPECT_TRUE(g_seen.disconnects.empty());
  close(client);
}

TEST_F(GmsgTasks, PeerThatClosesIsReportedOnce) {
  const GMSG_ADDRESS b = GmsgRegister(kBoxB);
  const U32 ip = b.u.Socket.u32Address, port = b.u.Socket.u32Port;
  const int client = RawConnect(ip, static_cast<U16>(port));
  // The header names port 4321, while the client socket has whatever port the system gave it. The
  // report at the end can thus be checked to carry the named address and not the socket's.
  Bytes m = WireHeader(GMSG_ID_TEST_02, 0, 20, Loopback(), 4321, ip, port, 0, ~0ull);
  const U8 body[20] = {1, 0, 0, 0, 9};
  m.insert(m.end(), body, body + 20);
  RawSend(client, m);
  ASSERT_TRUE(GmsgPumpUntil([] { return GmsgSaw("VALUE 9"); }, 5000, {kBoxB}));
  close(client);
  ASSERT_TRUE(GmsgPumpUntil([] { return !g_seen.disconnects.empty(); }, 5000, {kBoxB}));
  // The condition is never true, so this pumps for the full 300 ms and gives a second report the
  // time to show up before they are counted.
  GmsgPumpUntil([] { return false; }, 300, {kBoxB});
  ASSERT_EQ(g_seen.disconnects.size(), 1u);
  EXPECT_EQ(g_seen.disconnects[0].Mailbox, kBoxB.mbox);
  EXPECT_EQ(g_seen.disconnects[0].Address.u.Socket.u32Port, 4321u) << "the address its first message named";
}

TEST_F(GmsgTasks, LargeMessagesCrossInPieces) {
  GmsgRegister(kBoxA);
  const GMSG_ADDRESS b = GmsgRegister(kBoxB);
  // 65536 is one more than a 16-bit length can hold, and the other size lies four bytes below the
  // largest body. Neither can be expected to pass through a socket in a single read.
  for (U32 size : {65536u, GMSG_MAX_BODY_SIZE - 4}) {
    SCOPED_TRACE(size);
    Bytes data(size);
    // The bytes run 3, 10, 17 and so on, wrapping at 256. The expected line holds both size and
    // checksum, so it appears when the data arrives complete and unchanged.
    for (U32 i = 0; i < size; ++i) data[i] = static_cast<U8>(i * 7 + 3);
    C_BUFFER buffer = {static_cast<int>(size), data.data()};
    ASSERT_TRUE(U_GMSG_bSendMsgNoReply(kBoxA.mbox, &b, GMSG_ID_TEST_04, &DT_BUFFER, &buffer, 0));
    const std::string expected = "BUFFER " + std::to_string(size) + " " + std::to_string(GmsgChecksum(data));
    EXPECT_TRUE(GmsgPumpUntil([&] { return GmsgSaw(expected); }, 10000));
  }
}

TEST_F(GmsgTasks, DatagramsArriveAsRadarData) {
  const GMSG_ADDRESS a = GmsgRegister(kBoxA, TRUE);
  ASSERT_NE(a.u.Socket.u32Port, 0u);
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa = {};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = Loopback();
  sa.sin_port = htons(static_cast<U16>(a.u.Socket.u32Port));
  // On a stream a read of zero bytes means that the peer has closed, on a datagram socket it is a
  // valid empty message. The mailbox must go on reading afterwards, which the second datagram
  // proves.
  ASSERT_EQ(sendto(fd, "", 0, 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0) << "an empty datagram first";
  ASSERT_EQ(sendto(fd, "echo", 4, 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 4);
  EXPECT_TRUE(GmsgPumpUntil([] { return GmsgSaw("RAW echo"); }, 5000, {kBoxA}));
  close(fd);
}

TEST_F(GmsgTasks, SegmentedTransportHandsOverWholeMessages) {
  GmsgRegister(kBoxA);
  const GMSG_ADDRESS b = GmsgRegister(kBoxB);
  // Out: the composed message in its wire form goes to the multicast sender.
  L_MBOX_DefineSema(M_SUDPOUT, SEMA_MBOX_SUDPOUT);
  GMSG_STATUS v = {12, 0, 0};
  const GMSG_ALT_TRANSPORT alt = {FALSE, 0, 1};
  ASSERT_TRUE(U_GMSG_bSendMsgNoReplyAlt(kBoxA.mbox, &b, GMSG_ID_TEST_02, &DT_GMSG_STATUS, &v, 3, &alt));
  // The test takes the message in place of the sending task, so it can inspect what would have
  // gone out and then feed it back in.
  MSG_SUDP_OUT_SEND* out = reinterpret_cast<MSG_SUDP_OUT_SEND*>(L_MBOX_Receive(M_SUDPOUT));
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->header.Cmd, CMD_ID_SUDP_OUT_SEND);
  EXPECT_EQ(out->u32Address, b.u.Socket.u32Address);
  EXPECT_EQ(out->u32Port, b.u.Socket.u32Port);
  EXPECT_EQ(out->u32MultiPacket, 1u);
  ASSERT_EQ(out->u32MessageLength, static_cast<U32>(GMSG_HEADER_SIZE + 20));
  const Bytes wire(out->ucpMessage, out->ucpMessage + GMSG_HEADER_SIZE);
  // The source address is zero in this form, and the reply token is all ones, as in the other
  // messages here that expect no reply.
  EXPECT_EQ(wire, WireHeader(GMSG_ID_TEST_02, 0, 20, 0, 0, b.u.Socket.u32Address, b.u.Socket.u32Port, 3, ~0ull));

  // In: the receiver hands the same block over to the gmsg task.
  MSG_GMSG_NEW_MESSAGE_EXT* in = static_cast<MSG_GMSG_NEW_MESSAGE_EXT*>(H_MEMORY_pvMalloc(sizeof *in));
  memset(in, 0, sizeof *in);
  in->Header.Cmd = CMD_ID_GMSG_NEW_MESSAGE_EXT;
  in->Mailbox = kBoxB.mbox;
  // The message block changes hands without being copied. It now belongs to the new message, so
  // below only the envelope it came in is freed, and not before the length has been read from it.
  in->cpMessageBody = out->ucpMessage;
  in->u32MessageLength = out->u32MessageLength;
  H_MEMORY_vFree(out);
  ASSERT_EQ(L_MBOX_Send(M_GMSG, in, 3, 0), 0);
  EXPECT_TRUE(GmsgPumpUntil([] { return GmsgSaw("VALUE 12"); }, 5000, {kBoxB}));
}

TEST_F(GmsgTasks, WithdrawnMailboxIsFreedWhenItsLastMessageIsHandled) {
  GmsgRegister(kBoxA);
  const GMSG_ADDRESS b = GmsgRegister(kBoxB);
  GMSG_STATUS v = {5, 0, 0};
  // The entry is looked up before the mailbox is withdrawn, because afterwards the lookup by id
  // returns null while the entry itself is still held.
  GMSG_REG_MAILBOX_NODE* entry = U_GMSG_pFindMailboxNodeById(kBoxB.mbox);
  ASSERT_TRUE(U_GMSG_bSendMsgNoReply(kBoxA.mbox, &b, GMSG_ID_TEST_02, &DT_GMSG_STATUS, &v, 0));
  // Waited for as the message queued in the task's mailbox: the reading
  // count alone also rises for a moment while the socket task accepts the
  // connection, and a look at that moment saw it fall back.
  pollfd queued = {L_MBOX_nEventFd(kBoxB.mbox), POLLIN, 0};
  ASSERT_GE(queued.fd, 0);
  ASSERT_EQ(poll(&queued, 1, 10000), 1) << "the message reaches the task's mailbox";
  ASSERT_GT(entry->Mailbox.nReading, 0) << "the message waits in the task's mailbox, its hold kept";
  // FALSE does not mean that nothing happened: the mailbox can no longer be found from here on,
  // but its entry and its socket stay until the waiting message has been taken.
  EXPECT_FALSE(U_GMSG_bUnregisterMailbox(kBoxB.mbox)) << "only marked while in use";
  EXPECT_EQ(U_GMSG_pFindMailboxNodeById(kBoxB.mbox), nullptr);
  // Its socket closes once the message left in the mailbox has been taken.
  EXPECT_TRUE(GmsgPumpUntil([&] { return ConnectRefused(b); }, 5000, {kBoxB})) << "its socket is closed";
  EXPECT_FALSE(GmsgSaw("VALUE 5")) << "a withdrawn mailbox dispatches nothing";
}

TEST_F(GmsgTasks, ShutdownClosesEverything) {
  GmsgRegister(kBoxA);
  const GMSG_ADDRESS b = GmsgRegister(kBoxB);
  GMSG_STATUS v = {1, 0, 0};
  // One message is enough to open a connection, and both of its ends lie in this program: A's
  // outgoing one and B's accepted one. Hence the two disconnect reports expected after the
  // shutdown.
  ASSERT_TRUE(U_GMSG_bSendMsgNoReply(kBoxA.mbox, &b, GMSG_ID_TEST_02, &DT_GMSG_STATUS, &v, 0));
  ASSERT_TRUE(GmsgPumpUntil([] { return GmsgSaw("VALUE 1"); }, 5000));
  GENERIC_MESSAGE shutdown = {};
  shutdown.Cmd = CMD_ID_SHUTDOWN;
  ASSERT_EQ(L_MBOX_SendWait(M_GMSG, &shutdown, 3, SEMA_USER_TEST), 0);
  // A limit a loaded machine meets; the wait ends as soon as both are told.
  EXPECT_TRUE(GmsgPumpUntil([] { return g_seen.disconnects.size() >= 2; }, 20000)) << "each connection's owner is told";
  // The listening socket goes with its mailbox, once the mailbox's last
  // message (the report of its connection) has been taken.
  EXPECT_TRUE(GmsgPumpUntil([&] { return ConnectRefused(b); }, 5000));
  // After the shutdown the task takes no new mailboxes, not even one that was registered before.
  EXPECT_FALSE(U_GMSG_bRegisterMailbox(kBoxB.mbox, kBoxB.res, kBoxB.ackSema, g_testMap, 0));
}

TEST(GmsgNoNetwork, WithoutAnAddressNothingIsSent) {
  pelvar_test_base();
  // The interface named here is not meant to exist, and it must be set before the tasks start,
  // since they look for their address on it.
  setenv("PELVAR_NETIF", "pelvar-none", 1);
  GmsgStartTasks();
  EXPECT_FALSE(T_ETHERNET_bIsAddressReady());
  // Starts as TRUE, so that the FALSE expected below must have come from the database.
  BOOLEAN ready = TRUE;
  EXPECT_TRUE(H_DATABASE_bFetchBoolean(FCID("IERD"), &ready, nullptr, nullptr));
  EXPECT_FALSE(ready);
  EXPECT_FALSE(U_GMSG_bRegisterMailbox(kBoxA.mbox, kBoxA.res, kBoxA.ackSema, g_testMap, 0));
  // A datagram mailbox needs no address of its own, but sends nothing either.
  ASSERT_TRUE(U_GMSG_bRegisterMailboxAll(kBoxB.mbox, kBoxB.res, kBoxB.ackSema, g_testMap, 0, TRUE));
  GMSG_ADDRESS peer;
  GMSG_vMakeSocketAddress(&peer, Loopback(), 9);
  char data[] = "x";
  EXPECT_FALSE(U_GMSG_bSendUdpMsgNoReply(kBoxB.mbox, &peer, 0, nullptr, data, 0, 1));
  // Registering A failed above for want of an address, so this send is refused for its mailbox
  // before the network matters.
  EXPECT_FALSE(U_GMSG_bSendMsgNoReply(kBoxA.mbox, &peer, GMSG_ID_TEST_01, nullptr, nullptr, 0))
      << "an unregistered mailbox sends nothing";
}

TEST(GmsgTaskStart, SecondOwnerOfTheDirectoryItemStopsTheUnit) {
  // In this style the child process starts the test program anew and runs this test from its
  // beginning, instead of going on from the fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The unit runs in a child that starts this test again: both use one base.
  std::string base;
  // The variable is set just in the child, which inherits it from the parent. Without it the child
  // would make a base directory of its own, and the parent would look for FATAL.LOG in the wrong
  // place.
  if (const char* inherited = getenv("PELVAR_TEST_GMSG_BASE")) {
    base = inherited;
    setenv("PELVAR_CWD", inherited, 1);
  } else {
    base = pelvar_test_base();
    setenv("PELVAR_TEST_GMSG_BASE", base.c_str(), 1);
  }
  // The directory item is first registered with mailbox 99. When the gmsg task starts and finds
  // its item taken, it must end the program with code 10, not share the item.
  EXPECT_EXIT(
      {
        H_DATABASE_vInit();
        H_DATABASE_bUpdateEverythingU32(FCID("TMSG"), 99, P_HIGHEST, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
        T_GMSG_vMain();
      },
      ::testing::ExitedWithCode(10), "");
  // Read by the parent after the child has gone. The text is compared letter for letter, so it has
  // to change together with the message in the task.
  EXPECT_NE(pelvar_test_read(base + "/FATAL.LOG").find("Somebody else registered the GMSG Task Maibox"),
            std::string::npos);
}

}  // namespace
