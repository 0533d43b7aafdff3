// The network sonar: the readers of what other units send (ping images,
// segmented datagrams, sonar requests), the server's client lists and
// control changes, the multicast copy, and the client's taking of pings.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/datadict.h"
#include "common/gmsg_ids.h"
#include "kernel/l_gen.h"
#include "network/t_sudp_in.h"
#include "network/t_sudp_out.h"
#include "ping_task_test.h"
#include "sonar/t_n_ping.h"
#include "network/t_slp_client.h"
#include "sonar/t_n_sonar_server.h"
#include "sonar/t_net_ping_receive.h"
#include "sonar/u_ping.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "system/model.h"
#include "graphics/u_view.h"
#include "common/u_server_monitor.h"

namespace {

U32 Ip(const char* text) { return inet_addr(text); }

// ---- Readers ----------------------------------------------------------------------------

struct Image {
  // The finished image: PING_IMAGE_HEADER_BYTES of record, then the samples. Tests shorten,
  // lengthen or patch these bytes to imitate what a receiver may be handed.
  std::vector<U8> bytes;
  // Builds the image with the sender's own U_PING_u32MakeMulticastImage, so the reader is tested
  // against the real writer. Beam, period and position go in unchecked here, which lets a test
  // make images that the reader has to refuse.
  explicit Image(U32 samples, BEAM beam = 0, U32 period = 26, U32 position = 0) {
    static U8 raw[PING_MAX_SAMPLES];
    // The pattern is cut to 8 bits. Since 7 is odd it runs through all 256 values before
    // repeating, so a copy shifted by less than 256 samples would not compare equal.
    for (U32 i = 0; i < PING_MAX_SAMPLES; i++) raw[i] = static_cast<U8>(i * 7);
    PING_DESCRIPTOR d = {};
    d.Beam = beam;
    d.u32NumberOfSamples = samples;
    d.pu8RawSonarData = raw;
    d.u32SamplePeriodMicroSeconds = period;
    d.u32TransmitFrequencyHertz = 83000;
    d.fDepthMetres = 12.5f;
    d.u32PPIPositionInfo = position;
    // The buffer is sized to the record and its samples exactly, because the writer is told this
    // size as its limit.
    bytes.resize(PING_IMAGE_HEADER_BYTES + samples);
    U_PING_u32MakeMulticastImage(&d, bytes.data(), static_cast<U32>(bytes.size()));
  }
};

struct PoolSized {
  // One buffer for both kinds of data, as a pool descriptor has it: raw samples from offset 0, TVG
  // data from PING_MAX_SAMPLES on. The reader must fill this memory and leave the two pointers
  // alone.
  U8 buffers[PING_BUFFER_STRIDE] = {};
  PING_DESCRIPTOR d = {};
  PoolSized() {
    d.pu8RawSonarData = buffers;
    d.pu8TvgdData = buffers + PING_MAX_SAMPLES;
  }
};

// Reads a whole image of 3000 samples back. The samples must be copied into the descriptor's
// existing buffer: if the reader pointed the descriptor into the received bytes instead, the two
// pointer checks would fail.
TEST(NetworkPingImage, ReadBackWithItsSamplesAndBuffersKept) {
  const Image image(3000);
  auto* pool = new PoolSized;
  ASSERT_TRUE(T_NET_PING_RECEIVE_bReadPingImage(image.bytes.data(), static_cast<U32>(image.bytes.size()), &pool->d));
  EXPECT_EQ(pool->d.u32NumberOfSamples, 3000u);
  EXPECT_EQ(pool->d.u32TransmitFrequencyHertz, 83000u);
  EXPECT_FLOAT_EQ(pool->d.fDepthMetres, 12.5f);
  EXPECT_EQ(pool->d.pu8RawSonarData, pool->buffers);
  EXPECT_EQ(pool->d.pu8TvgdData, pool->buffers + PING_MAX_SAMPLES);
  EXPECT_EQ(0, memcmp(pool->buffers, image.bytes.data() + PING_IMAGE_HEADER_BYTES, 3000));
  // A ping read from the network must not pass for one of this unit's own.
  EXPECT_FALSE(pool->d.bIsLocal);
  delete pool;
}

// Walks the reader through the limits of its fields, one case at a time. A refused image must
// leave the descriptor as it was, while a position out of range is brought back into range and
// does not cost the ping.
TEST(NetworkPingImage, SizesBeamsPeriodsAndPositionsChecked) {
  struct Case {
    const char* what;
    U32 samples;      // in the record
    U32 length;       // bytes received
    BEAM beam;
    U32 period;
    U32 position;
    // Whether the reader accepts the image. The two values below are compared only when it does.
    bool taken;
    U32 samplesTaken;
    U32 positionTaken;
  };
  // The count is cut to the bytes that arrived: 2000 claimed with 500 behind the record gives 500.
  // The position is the upper half of its word and wraps at 1600: 0xFFFF is -1 and becomes 1599,
  // 1600 becomes 0, and the lower half (0x84, 4) passes unchanged. Beams 0 to 3 and periods 1 to
  // 1000 mark the accepted ranges.
  const Case cases[] = {
      {"shorter than the record", 0, PING_IMAGE_HEADER_BYTES - 1, 0, 26, 0, false, 0, 0},
      {"the record alone", 0, PING_IMAGE_HEADER_BYTES, 0, 26, 0, true, 0, 0},
      {"count beyond the bytes received", 2000, PING_IMAGE_HEADER_BYTES + 500, 0, 26, 0, true, 500, 0},
      {"beam 4", 10, PING_IMAGE_HEADER_BYTES + 10, 4, 26, 0, false, 0, 0},
      {"beam 255", 10, PING_IMAGE_HEADER_BYTES + 10, 255, 26, 0, false, 0, 0},
      {"period 0", 10, PING_IMAGE_HEADER_BYTES + 10, 1, 0, 0, false, 0, 0},
      {"period 1000", 10, PING_IMAGE_HEADER_BYTES + 10, 1, 1000, 0, true, 10, 0},
      {"period 1001", 10, PING_IMAGE_HEADER_BYTES + 10, 1, 1001, 0, false, 0, 0},
      {"position -1", 10, PING_IMAGE_HEADER_BYTES + 10, 2, 26, 0xFFFF0084u, true, 10, (1599u << 16) | 0x84u},
      {"position 1600", 10, PING_IMAGE_HEADER_BYTES + 10, 3, 26, (1600u << 16) | 4u, true, 10, 4u},
      {"position 1599", 10, PING_IMAGE_HEADER_BYTES + 10, 3, 26, (1599u << 16), true, 10, 1599u << 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image image(c.samples, c.beam, c.period, c.position);
    // The record still states c.samples; only the bytes behind it are cut, here to one less than
    // the record or to 500 samples out of 2000.
    image.bytes.resize(c.length);
    auto* pool = new PoolSized;
    // A value no case produces, so a write to the descriptor of a refused image shows up.
    pool->d.u32NumberOfSamples = 77;
    EXPECT_EQ(c.taken, T_NET_PING_RECEIVE_bReadPingImage(image.bytes.data(), c.length, &pool->d) != FALSE);
    if (c.taken) {
      EXPECT_EQ(pool->d.u32NumberOfSamples, c.samplesTaken);
      EXPECT_EQ(pool->d.u32PPIPositionInfo, c.positionTaken);
    } else {
      EXPECT_EQ(pool->d.u32NumberOfSamples, 77u);  // untouched
    }
    delete pool;
  }
}

// The other limit on the count: with enough bytes received, the size of the descriptor's sample
// buffer decides. Without that cut the copy would run on into the TVG data and past the buffer.
TEST(NetworkPingImage, CountAboveTheLargestPingCutToIt) {
  Image image(PING_MAX_SAMPLES);
  // The length received must not be what limits the count, so it allows 1000 samples more than the
  // maximum.
  image.bytes.resize(image.bytes.size() + 1000);  // more bytes than any ping has
  // Bytes 4 to 7 are the little-endian sample count, patched here to 0x7FFFFFFF.
  image.bytes[4] = 0xFF;
  image.bytes[5] = 0xFF;
  image.bytes[6] = 0xFF;
  image.bytes[7] = 0x7F;
  auto* pool = new PoolSized;
  ASSERT_TRUE(T_NET_PING_RECEIVE_bReadPingImage(image.bytes.data(), static_cast<U32>(image.bytes.size()), &pool->d));
  EXPECT_EQ(pool->d.u32NumberOfSamples, PING_MAX_SAMPLES);
  delete pool;
}

// Cuts a message into the datagrams a sender would make of it, in part order and all with the same
// sequence number. Each vector has the full SUDP_DATAGRAM_BYTES, the last one too, however little
// of the message is left for it.
std::vector<std::vector<U8>> Segments(const std::vector<U8>& message, U32 sequence) {
  std::vector<std::vector<U8>> out;
  const U32 n = static_cast<U32>(message.size());
  for (U32 part = 0; part < T_SUDP_OUT_u32PartsOf(n); part++) {
    std::vector<U8> d(SUDP_DATAGRAM_BYTES);
    // EXPECT and not ASSERT, because ASSERT returns without a value and so does not compile in a
    // function that returns one.
    EXPECT_TRUE(T_SUDP_OUT_bMakeDatagram(message.data(), n, sequence, part, d.data()));
    out.push_back(d);
  }
  return out;
}

// A ping image goes through the receive slot's reassembly whole; a message
// that lost a part is dropped and the next one comes whole.
TEST(SegmentedDatagrams, ReassembledInOrderAndBrokenMessagesDropped) {
  // 276 bytes of record and 3000 samples make 3276 bytes, which go out in four datagrams.
  std::vector<U8> message(PING_IMAGE_HEADER_BYTES + 3000);
  for (size_t i = 0; i < message.size(); i++) message[i] = static_cast<U8>(i * 13);
  const auto parts = Segments(message, 7);
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0][8], 4);  // part count, little-endian
  // The state one receive slot keeps between datagrams. It is the same object through the whole
  // test, so each stage also proves that the one before left it usable.
  SUDP_IN_REASSEMBLY r{};
  // Whether the datagram completed a message equal to `message`.
  auto add = [&](const std::vector<U8>& d, U32 n = SUDP_DATAGRAM_BYTES) {
    // The reassembler sets these only when a datagram completes the message. The buffer then
    // belongs to the caller, who has to free it with H_MEMORY_vFree.
    U8* whole = nullptr;
    U32 length = 0;
    if (!T_SUDP_IN_bReassemble(&r, d.data(), n, &whole, &length)) return false;
    const bool same = length == message.size() && memcmp(whole, message.data(), length) == 0;
    H_MEMORY_vFree(whole);
    // A message that completes with wrong bytes is a failure of its own; returning false alone
    // would look like a message still in progress.
    EXPECT_TRUE(same);
    return true;
  };
  // Parts 0 to 2 must report nothing finished; part 3 hands over the message.
  for (size_t i = 0; i < parts.size(); i++) EXPECT_EQ(i + 1 == parts.size(), add(parts[i]));

  // A missed part: that message is lost, the next one whole.
  EXPECT_FALSE(add(parts[0]));
  // Part 2 arrives where part 1 is due, which breaks the message. Part 3, though it is the last,
  // must then not complete it.
  EXPECT_FALSE(add(parts[2]));
  EXPECT_FALSE(add(parts[3]));
  // A new sequence number starts afresh, with nothing left over from the broken message 7.
  const auto next = Segments(message, 8);
  for (size_t i = 0; i < next.size(); i++) EXPECT_EQ(i + 1 == next.size(), add(next[i]));

  // Datagrams that do not agree with themselves.
  std::vector<U8> bad = parts[0];
  // One byte short of the fixed datagram size is enough for a refusal.
  EXPECT_FALSE(add(bad, SUDP_DATAGRAM_BYTES - 1));
  bad[12] = 0xFF, bad[13] = 0xFF, bad[14] = 0xFF, bad[15] = 0xFF;  // total length 4 GB
  EXPECT_FALSE(add(bad));
  bad = parts[3];
  // Byte 4 is the part's index and byte 8 the part count, so an index of 9 lies outside the
  // message.
  bad[4] = 9;  // part 9 of 4
  EXPECT_FALSE(add(bad));
  bad = parts[0];
  bad[8] = 1;  // one part for 3,276 bytes
  EXPECT_FALSE(add(bad));
  T_SUDP_IN_vResetReassembly(&r);
}

TEST(SonarRequest, TakenOnlyWellFormedFromTheLocalSubnet) {
  struct Case {
    const char* what;
    // In order: the register flag (1 registers, 0 unregisters), the largest sample count the
    // client wants, and the sonar source, 0 to 3. A sample count of 0 is no obstacle to
    // unregistering.
    sonarRequestDataType request;
    const char* peer;
    bool taken;
  };
  const U32 local = Ip("10.9.0.1"), mask = Ip("255.255.255.0");
  const Case cases[] = {
      {"register 2D", {1, 55000, 0}, "10.9.0.2", true},
      {"unregister 360", {0, 0, 3}, "10.9.0.200", true},
      {"another subnet", {1, 55000, 0}, "10.9.1.2", false},
      {"no address", {1, 55000, 0}, "0.0.0.0", false},
      {"source 4", {1, 55000, 4}, "10.9.0.2", false},
      {"flag 2", {2, 55000, 0}, "10.9.0.2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.taken, T_N_PING_bRequestAcceptable(&c.request, Ip(c.peer), local, mask) != FALSE);
  }
}

// ---- Server and client on the ping task -------------------------------------------------

struct Sent {
  // One message as the code under test gave it to the sender. Which payload is filled in depends
  // on id; the other one stays zero, and for further message ids both do.
  U32 address;
  U32 id;
  controlChangeType change;
  sonarRequestDataType request;
  U16 port;
};
// Every send attempted, in order, failed ones included. It is global because the sender is a plain
// function pointer without a context; SetUp empties it.
std::vector<Sent> g_sent;
std::vector<U32> g_multicastLengths;
// While TRUE, RecordSend reports failure, as for a peer that cannot be reached.
BOOLEAN g_bSendsFail = FALSE;

// Stands in for the network's send. The payload is copied by value, since pData is not kept after
// the call, and the attempt is recorded before the result is decided, so tests can also see what
// was tried in vain.
BOOLEAN RecordSend(U32 u32Address, U16 u16Port, U32 u32MsgId, const G_DATA_TYPE*, void* pData) {
  Sent s = {u32Address, u32MsgId, {}, {}, u16Port};
  if (u32MsgId == GMSG_ID_SONAR_CONTROL_CHANGE) s.change = *static_cast<const controlChangeType*>(pData);
  if (u32MsgId == GMSG_ID_SONAR_REQUEST_DATA) s.request = *static_cast<const sonarRequestDataType*>(pData);
  g_sent.push_back(s);
  return !g_bSendsFail;
}

// Only the length is kept; it is enough to tell whether a copy went out and how many samples it
// carried.
BOOLEAN RecordMulticast(U32, U16, const U8*, U32 u32Length) {
  g_multicastLengths.push_back(u32Length);
  return TRUE;
}

// Runs the ping task with the two recorders in place of the network. The client lists, source
// states and database items are global to the program, so SetUp and TearDown both put them back.
// Tests act through the module's calls, let the task work with ping_test_pump, then look at items,
// states and g_sent.
class NetworkSonar : public PingTaskTest {
 protected:
  void SetUp() override {
    PingTaskTest::SetUp();
    g_sent.clear();
    g_multicastLengths.clear();
    g_bSendsFail = FALSE;
    // The recorders go in before anything below can make the task send.
    T_N_PING_vSetSenders(RecordSend, RecordMulticast);
    T_N_PING_vDropAllClients();
    // Source by source: no state from an earlier test, and no server address, which the receivers
    // would otherwise still accept pings from.
    for (U16 n = 0; n < NUM_SONAR_SOURCES; n++) {
      U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_INIT, n);
      U_PING_vSetServerAddress(GMSG_ADDRESS{}, n);
    }
    for (const char* id : {"SSNF", "YSNF", "SSSV", "YSSV", "MSSS", "YMSS", "ECPM", "ENPM", "ELPM"})
      H_DATABASE_bUpdateEverythingU32(FCID_of(id), 0, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
    // Comes after the items are zeroed, so the values it starts from are known.
    T_N_PING_vRegisterDatabaseItems(FALSE);
    ping_test_pump();
    // Whatever the preparation itself caused to be sent is discarded; tests count messages
    // exactly.
    g_sent.clear();
  }
  void TearDown() override {
    T_N_PING_vDropAllClients();
    for (U16 n = 0; n < NUM_SONAR_SOURCES; n++) {
      U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_INIT, n);
      U_PING_vSetServerAddress(GMSG_ADDRESS{}, n);
    }
    for (const char* id : {"ENPM", "ELPM"})
      H_DATABASE_bUpdateEverythingU32(FCID_of(id), 0, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
    // One test sets this item; left TRUE it would change how the sonar views behave in those after
    // it.
    H_DATABASE_bUpdateEverythingBoolean(FCID("SFEF"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    ping_test_pump();
    // Only after the last pump, so that what the clean-up causes to be sent still ends in the
    // recorder.
    T_N_PING_vSetSenders(nullptr, nullptr);
    TakeReports();
    PingTaskTest::TearDown();
  }
  // The source selection's mailbox (55) served: the state its row 0..3
  // (the source) is left in.
  static SOURCE_ROW_STATE TakeReports(U32 u32Row = 0, U32* pu32Server = nullptr) {
    // Every waiting message must be a report the selection knows, otherwise the test fails with
    // its command. Reports are applied in order, so the state returned is the one after the latest
    // report; pu32Server, if given, receives the row's server.
    pelvar_test_drain(M_SLPCLIENT, [](GENERIC_MESSAGE* g) {
      EXPECT_TRUE(T_SLP_CLIENT_bHandleReport(g)) << g->Cmd;
      return std::string();
    });
    return T_SLP_CLIENT_eRowState(u32Row, pu32Server);
  }
  static FOURCHARID FCID_of(const char* s) {
    // Four characters and a terminator in a local array for FCID. The text must have at least four
    // characters, as they are read without a check.
    const char code[5] = {s[0], s[1], s[2], s[3], 0};
    return FCID(code);
  }
  // The control changes sent to one address, in sending order. Requests and other messages to it
  // are left out, so an empty result means no control change and not complete silence.
  std::vector<Sent> ChangesTo(U32 address) {
    std::vector<Sent> out;
    for (const Sent& s : g_sent)
      if (s.address == address && s.id == GMSG_ID_SONAR_CONTROL_CHANGE) out.push_back(s);
    return out;
  }
  // Takes a source to the connected state directly, without a service announcement or a server's
  // answer. The address and the REGISTER state have to be there first, as they would be when the
  // server answers; the pump then lets the task carry out what the connection entails.
  void Connect(U16 source, U32 server) {
    GMSG_ADDRESS a = {};
    a.u.Socket.u32Address = server;
    U_PING_vSetServerAddress(a, source);
    U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_REGISTER, source);
    T_N_PING_vSetConnected(source);
    ping_test_pump();
  }
};

// Follows a client from its registration, with the settings it is sent, to its removal, and checks
// how the client lists show in ECPM.
TEST_F(NetworkSonar, RegistrationListsTheClientAndSynchronisesItsControls) {
  const U32 c = Ip("10.9.0.2");
  // A value other than the zero SetUp left, so the synchronisation is seen to carry the current
  // setting.
  Write("SSNF", 3);
  g_sent.clear();
  T_N_PING_vRegisterClient(c, SONAR_SOURCE_2D, 55000);
  ping_test_pump();
  EXPECT_TRUE(T_N_PING_bIsClientOf(c, SONAR_SOURCE_2D));
  EXPECT_EQ(Item("ECPM") & 1u, 1u);
  const auto sync = ChangesTo(c);
  ASSERT_FALSE(sync.empty());
  bool bSawNoiseFilter = false;
  for (const Sent& s : sync) {
    // advise 1 marks a setting announced by the server; a change a client asks for has 0.
    EXPECT_EQ(s.change.advise, 1u);
    EXPECT_EQ(FCID_cFirst(s.change.fcid) == 'S' || FCID_cFirst(s.change.fcid) == 'M', true);  // settings only
    if (s.change.fcid == FCID("SSNF")) bSawNoiseFilter = s.change.value == 3;
  }
  EXPECT_TRUE(bSawNoiseFilter);

  // An imaging client is listed under both imaging sources.
  const U32 d = Ip("10.9.0.3");
  T_N_PING_vRegisterClient(d, SONAR_SOURCE_PB, 55000);
  ping_test_pump();
  EXPECT_TRUE(T_N_PING_bIsClientOf(d, SONAR_SOURCE_PB));
  EXPECT_TRUE(T_N_PING_bIsClientOf(d, SONAR_SOURCE_FK));
  // Bit 0 is the first client's 2D source and bit 1 the second one's PB. The additional listing
  // under FK sets no bit 2, which would have made this 7.
  EXPECT_EQ(Item("ECPM"), 3u);

  T_N_PING_vUnregisterClient(c, SONAR_SOURCE_2D);
  ping_test_pump();
  EXPECT_FALSE(T_N_PING_bIsClientOf(c, SONAR_SOURCE_2D));
  // Only bit 0 goes: the imaging client is not touched by the other's leaving.
  EXPECT_EQ(Item("ECPM"), 2u);
}

TEST_F(NetworkSonar, ClientsKeptThroughAFactoryResetOnTheNetwork) {
  // The unit's interface (loopback here) has its address: its clients,
  // which cannot learn of a reset, are served on.
  const U32 c = Ip("10.9.0.2");
  T_N_PING_vRegisterClient(c, SONAR_SOURCE_2D, 55000);
  ping_test_pump();
  // Allocated from the message memory because the mailbox takes it over: after the send the test
  // neither uses nor frees it.
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  memset(static_cast<void*>(m), 0, sizeof *m);
  m->Cmd = CMD_ID_RESET_POS;
  ASSERT_EQ(L_MBOX_Send(M_PING, m, 3, 0), 0);
  ping_test_pump();
  EXPECT_TRUE(T_N_PING_bIsClientOf(c, SONAR_SOURCE_2D));
  EXPECT_EQ(Item("ECPM") & 1u, 1u);
}

// Follows a change from one client through the server. YSNF is the control a client asks for; the
// server sets it together with the setting SSNF and announces the latter to the other 2D clients.
// The sender is left out, as it has the value already.
TEST_F(NetworkSonar, ClientChangeAppliedHereAndPassedToTheOthersNotBack) {
  const U32 c1 = Ip("10.9.0.2"), c2 = Ip("10.9.0.3"), stranger = Ip("10.9.0.9");
  Write("ELPM", 1);  // this unit shows its own 2D
  T_N_PING_vRegisterClient(c1, SONAR_SOURCE_2D, 55000);
  T_N_PING_vRegisterClient(c2, SONAR_SOURCE_2D, 55000);
  ping_test_pump();
  g_sent.clear();
  // The fields are the item, its value and advise; 0 makes this a request to change a control.
  controlChangeType change = {FCID("YSNF"), 5, 0};
  T_N_PING_vControlChangeFrom(c1, &change);
  ping_test_pump();
  EXPECT_EQ(Item("SSNF"), 5u);
  EXPECT_EQ(Item("YSNF"), 5u);
  EXPECT_TRUE(ChangesTo(c1).empty());  // no echo
  ASSERT_EQ(ChangesTo(c2).size(), 1u);
  EXPECT_EQ(ChangesTo(c2)[0].change.fcid, FCID("SSNF"));
  EXPECT_EQ(ChangesTo(c2)[0].change.advise, 1u);

  // Neither client nor server: nothing changes, nothing is sent.
  g_sent.clear();
  change = {FCID("YSNF"), 9, 0};
  T_N_PING_vControlChangeFrom(stranger, &change);
  ping_test_pump();
  EXPECT_EQ(Item("SSNF"), 5u);
  EXPECT_TRUE(g_sent.empty());

  // A 2D client may not change the rotating sonar's controls.
  change = {FCID("YMSS"), 2, 0};
  T_N_PING_vControlChangeFrom(c1, &change);
  ping_test_pump();
  // Still the zero from SetUp: being a client of one source gives no say over another.
  EXPECT_EQ(Item("MSSS"), 0u);
}

// Failed sends are counted per client, and the client is dropped when the count reaches
// SONAR_CLIENT_MAX_SEND_ERRORS. One failure less must keep it, with its count readable.
TEST_F(NetworkSonar, ClientDroppedAtTheTwelfthFailedSendInARow) {
  const U32 c = Ip("10.9.0.2");
  Write("ELPM", 1);
  T_N_PING_vRegisterClient(c, SONAR_SOURCE_2D, 55000);
  ping_test_pump();
  g_bSendsFail = TRUE;
  // A new value each time, so each write is a real change and costs one failed send.
  for (U32 i = 1; i <= SONAR_CLIENT_MAX_SEND_ERRORS - 1; i++) Write("YSNF", i);
  U32 errors = 0;
  // The record is looked up while it still exists. Either output may be null, as the calls here
  // show.
  ASSERT_TRUE(T_N_PING_bClientRecord(c, nullptr, &errors));
  EXPECT_EQ(errors, SONAR_CLIENT_MAX_SEND_ERRORS - 1);
  Write("YSNF", 20);
  EXPECT_FALSE(T_N_PING_bClientRecord(c, nullptr, nullptr));
  EXPECT_FALSE(T_N_PING_bIsClientOf(c, SONAR_SOURCE_2D));
  EXPECT_EQ(Item("ECPM") & 1u, 0u);
}

// The limit given at registration applies to the multicast copy: of 5000 samples the client gets
// 1000, and the descriptor, which this unit goes on to display, keeps its count.
TEST_F(NetworkSonar, ClientSampleLimitCutsOnlyItsCopy) {
  const U32 c = Ip("10.9.0.2");
  T_N_PING_vRegisterClient(c, SONAR_SOURCE_2D, 1000);
  ping_test_pump();
  PING_DESCRIPTOR* p = U_PING_pGetDescriptorNoWait();
  ASSERT_NE(p, nullptr);
  p->Beam = 0;
  p->u32NumberOfSamples = 5000;
  p->u32SamplePeriodMicroSeconds = 26;
  T_N_PING_vSendToNetworkDestinations(p, SONAR_SOURCE_2D);
  ASSERT_EQ(g_multicastLengths.size(), 1u);
  EXPECT_EQ(g_multicastLengths[0], PING_IMAGE_HEADER_BYTES + 1000);
  EXPECT_EQ(p->u32NumberOfSamples, 5000u);  // this unit's own picture keeps every sample
  U_PING_vReturnDescriptor(p);

  // No client of the source: nothing goes out.
  T_N_PING_vSendToNetworkDestinations(p, SONAR_SOURCE_FK);
  EXPECT_EQ(g_multicastLengths.size(), 1u);
}

TEST_F(NetworkSonar, ClientConnectsOnTheServersSynchronisationAndSendsItsChangesWithoutEcho) {
  const U32 server = Ip("10.9.0.1");
  GMSG_ADDRESS a = {};
  a.u.Socket.u32Address = server;
  U_PING_vSetServerAddress(a, SONAR_SOURCE_2D);
  U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_REGISTER, SONAR_SOURCE_2D);
  // The server's first advised setting doubles as its acceptance: it turns REGISTER into
  // CONNECTED, and the value lands in this unit's control YSNF.
  controlChangeType sync = {FCID("SSNF"), 4, 1};
  T_N_PING_vControlChangeFrom(server, &sync);
  ping_test_pump();
  EXPECT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_2D), NETWORK_CLIENT_STATE_CONNECTED);
  EXPECT_EQ(Item("ENPM") & 1u, 1u);
  EXPECT_EQ(Item("YSNF"), 4u);
  EXPECT_TRUE(ChangesTo(server).empty());  // a synchronisation is never sent back

  // The user changes the control here: it goes to the server as a control.
  Write("YSNF", 6);
  // Only now is there something for the server: the user's change, sent as the control YSNF with
  // advise 0. The server answers for the setting itself.
  const auto out = ChangesTo(server);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].change.fcid, FCID("YSNF"));
  EXPECT_EQ(out[0].change.value, 6u);
  EXPECT_EQ(out[0].change.advise, 0u);
}

// A server found in the directory is reached at the port its service
// announces, for every message to it (a unit beside another on one
// address announces its own); a client at the peer port.
TEST_F(NetworkSonar, ServerReachedAtItsAnnouncedPort) {
  const U32 server = Ip("10.9.0.1"), client = Ip("10.9.0.3");
  const U16 announced = 50700;
  // With equal ports the checks below would pass whichever one was used.
  ASSERT_NE(announced, T_N_PING_u16PeerPort());
  NETWORK_REGISTER_4DATA_MESSAGE m = {};
  m.bRegister = TRUE;
  m.ip = server;
  m.port = announced;
  m.userData = FCID("SN2D");
  ASSERT_TRUE(T_NET_PING_RECEIVE_bHandleServerConnection(&m));
  controlChangeType sync = {FCID("SSNF"), 4, 1};
  T_N_PING_vControlChangeFrom(server, &sync);
  ping_test_pump();
  ASSERT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_2D), NETWORK_CLIENT_STATE_CONNECTED);
  Write("YSNF", 6);
  T_N_PING_vSendDepthReport(SONAR_SOURCE_2D);
  // Gives the same unit a client as well, so both kinds of peer are served side by side and the
  // ports can be told apart.
  T_N_PING_vRegisterClient(client, SONAR_SOURCE_PB, 55000);
  ping_test_pump();
  std::vector<U32> toServer;
  for (const Sent& s : g_sent) {
    if (s.address == server) {
      toServer.push_back(s.id);
      EXPECT_EQ(s.port, announced) << std::hex << s.id;
    } else if (s.address == client) {
      EXPECT_EQ(s.port, T_N_PING_u16PeerPort()) << std::hex << s.id;
    }
  }
  // The three messages in order: the registration when the service was found, the changed control,
  // the depth report. The server's own synchronisation adds nothing.
  EXPECT_EQ(toServer, (std::vector<U32>{GMSG_ID_SONAR_REQUEST_DATA, GMSG_ID_SONAR_CONTROL_CHANGE,
                                        GMSG_ID_SONAR_PING_DEPTH_DATA}));
  TakeReports();
}

// A ping is taken only when its multicast group belongs to a connected source and its sender is
// that source's stored server. The count of free descriptors shows that a refused ping gives back
// whatever it took.
TEST_F(NetworkSonar, MulticastPingsTakenOnlyFromTheStoredServer) {
  const U32 server = Ip("10.9.0.1"), other = Ip("10.9.0.7");
  Connect(SONAR_SOURCE_2D, server);
  ASSERT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_2D), NETWORK_CLIENT_STATE_CONNECTED);
  const Image image(1000, 0);
  const U32 length = static_cast<U32>(image.bytes.size());
  const U32 group2D = Ip("239.0.0.1"), groupImaging = Ip("239.2.0.1");
  const U32 free = U_PING_u32FreeDescriptors();
  EXPECT_FALSE(T_NET_PING_RECEIVE_bTakeMulticastPing(image.bytes.data(), length, group2D, other));
  EXPECT_EQ(U_PING_u32FreeDescriptors(), free);
  // The right server but the wrong group: no imaging source is connected here, and the 2D
  // connection does not cover it.
  EXPECT_FALSE(T_NET_PING_RECEIVE_bTakeMulticastPing(image.bytes.data(), length, groupImaging, server));
  EXPECT_TRUE(T_NET_PING_RECEIVE_bTakeMulticastPing(image.bytes.data(), length, group2D, server));
  EXPECT_EQ(U_PING_u32FreeDescriptors(), free - 1);  // on its way to processing
  // A broken image from the server costs no descriptor.
  EXPECT_FALSE(T_NET_PING_RECEIVE_bTakeMulticastPing(image.bytes.data(), 100, group2D, server));
  EXPECT_EQ(U_PING_u32FreeDescriptors(), free - 1);

  // As the segmented multicast receiver hands them on: the slot's group
  // text and server say where a ping came from; the bytes are freed here.
  struct Case {
    const char* group;
    U32 server;
    // Descriptors the message should use up, 1 or 0, so it can be subtracted from the free count
    // directly.
    U32 taken;
  } cases[] = {{"239.0.0.1", server, 1}, {"239.0.0.1", other, 0}, {"239.2.0.1", server, 0}, {"not a group", server, 0}};
  for (const Case& c : cases) {
    auto* m = static_cast<MSG_SUDP_IN_RECEIVE*>(H_MEMORY_pvMalloc(sizeof(MSG_SUDP_IN_RECEIVE)));
    memset(m, 0, sizeof *m);
    m->header.Cmd = CMD_ID_SUDP_IN_RECEIVE;
    // The body is an allocation of its own, handed over with the message. The handler frees it and
    // sets the pointer to null whether or not the ping is taken; the message around it stays the
    // test's to free.
    m->cpMessageBody = static_cast<U8*>(H_MEMORY_pvMalloc(length));
    memcpy(m->cpMessageBody, image.bytes.data(), length);
    m->u32MessageLength = length;
    m->u32Port = 50880;
    snprintf(m->mcastAddress, sizeof m->mcastAddress, "%s", c.group);
    m->u32Server = c.server;
    // Read anew for each case, because a ping taken earlier still holds its descriptor.
    const U32 before = U_PING_u32FreeDescriptors();
    T_NET_PING_RECEIVE_vHandleMessage(&m->header);
    EXPECT_EQ(m->cpMessageBody, nullptr) << c.group;
    EXPECT_EQ(U_PING_u32FreeDescriptors(), before - c.taken) << c.group;
    H_MEMORY_vFree(m);
  }
}

// The view on display decides whether rotating sonar pings are worth a descriptor. Both sources
// stay connected throughout, so a refusal here comes from the view and not from the connection.
TEST_F(NetworkSonar, RotatingSonarPingsTakenOnlyInASweepingView) {
  const U32 server = Ip("10.9.0.1");
  Connect(SONAR_SOURCE_360, server);
  Connect(SONAR_SOURCE_2D, server);
  ASSERT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_360), NETWORK_CLIENT_STATE_CONNECTED);
  // Deployment is global and no part of SetUp, so it is remembered here and put back at the end.
  const BOOLEAN bDeployed = U_PING_bGetMSSDeployState();
  U_PING_vSetMSSDeployState(TRUE);
  const Image ping360(1200, 2, 26, 8u << 16), ping2D(1000, 0);
  const U32 group360 = Ip("239.4.0.1"), group2D = Ip("239.0.0.1");
  struct Case {
    LAYER_ID view;
    bool b360Taken;
  } cases[] = {{SONAR_VIEW_PRIORITY, false},
               {SONAR_PPI_DISPLAY_VIEW_PRIORITY, true},
               {SONAR_PPI_PLUS_2D_VIEW_PRIORITY, true},
               {SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, true},
               {SONAR_SIDEVIEW, false}};
  for (const Case& c : cases) {
    H_DATABASE_bUpdateEverythingU32(FCID("CVEW"), c.view, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
    const U32 free = U_PING_u32FreeDescriptors();
    EXPECT_EQ(T_NET_PING_RECEIVE_bTakeMulticastPing(ping360.bytes.data(), static_cast<U32>(ping360.bytes.size()),
                                                    group360, server) != FALSE,
              c.b360Taken)
        << "view " << c.view;
    EXPECT_EQ(U_PING_u32FreeDescriptors(), free - (c.b360Taken ? 1 : 0)) << "a dropped ping keeps no descriptor";
    // The 2D sonar goes on in every view.
    EXPECT_TRUE(T_NET_PING_RECEIVE_bTakeMulticastPing(ping2D.bytes.data(), static_cast<U32>(ping2D.bytes.size()),
                                                      group2D, server))
        << "view " << c.view;
    // Lets the task work off the pings just taken before the next view is tried.
    ping_test_pump();
  }
  U_PING_vSetMSSDeployState(bDeployed);
  // Gives up both servers through the module, so their connections do not outlast the test.
  for (U32 source : {SONAR_SOURCE_360, SONAR_SOURCE_2D}) T_N_PING_vForgetServer(server, source);
  ping_test_pump();
  TakeReports();
}

// The clock the server monitor reads in the time-out tests; it moves only when a test moves it.
U32 g_nowMs = 0;
U32 Now() { return g_nowMs; }

// The silence is measured from the last ping. Connected at 1000 ms, heard at 60000: the check at
// 119000 finds 59 seconds and keeps the server, the one at 120001 finds 60001 ms and gives it up.
TEST_F(NetworkSonar, ServerSilentForSixtySecondsIsLost) {
  const U32 server = Ip("10.9.0.1");
  g_nowMs = 1000;
  // Must come before Connect, or the connection would be timed by a different clock.
  U_SERVER_MONITOR_vSetClock(Now);
  Connect(SONAR_SOURCE_2D, server);
  ASSERT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_2D), NETWORK_CLIENT_STATE_CONNECTED);
  const Image image(100, 0);
  g_nowMs += 59000;
  EXPECT_TRUE(T_NET_PING_RECEIVE_bTakeMulticastPing(image.bytes.data(), static_cast<U32>(image.bytes.size()),
                                                    Ip("239.0.0.1"), server));  // heard: the minute starts again
  g_nowMs += 59000;
  U_SERVER_MONITOR_vCheckForTimeouts();
  ping_test_pump();
  EXPECT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_2D), NETWORK_CLIENT_STATE_CONNECTED);
  g_nowMs += 1001;
  U_SERVER_MONITOR_vCheckForTimeouts();
  ping_test_pump();
  EXPECT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_2D), NETWORK_CLIENT_STATE_DISCONNECTED);
  EXPECT_EQ(Item("ENPM") & 1u, 0u);
  EXPECT_EQ(TakeReports(SONAR_SOURCE_2D), SOURCE_ROW_DISCONNECTED) << "the selection heard of the time-out";
  // Back to the monitor's normal clock for the tests that follow.
  U_SERVER_MONITOR_vSetClock(nullptr);
}

TEST_F(NetworkSonar, RotatingUnitKeptByItsHeartbeatsWhileRetracted) {
  // A retracted 360 unit sends no pings: its heartbeats keep it, and its
  // source shows the rotating unit's views (transducer 16).
  const U32 server = Ip("10.9.0.1");
  // Zeroed first, so the 16 below can only come from the connection.
  H_DATABASE_bUpdateEverythingU32(FCID("YST4"), 0, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
  g_nowMs = 1000;
  U_SERVER_MONITOR_vSetClock(Now);
  Connect(SONAR_SOURCE_360, server);
  ASSERT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_360), NETWORK_CLIENT_STATE_CONNECTED);
  EXPECT_EQ(Item("YST4"), 16u);
  // Beats at 60000, 119000 and 178000 ms. From the second on, the connection is older than a
  // minute, so without the beats the check would drop the server.
  for (U32 beat = 1; beat <= 3; beat++) {
    g_nowMs += 59000;
    controlChangeType heartbeat = {FCID("MHBT"), beat, 1};
    T_N_PING_vControlChangeFrom(server, &heartbeat);
    U_SERVER_MONITOR_vCheckForTimeouts();
    ping_test_pump();
    EXPECT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_360), NETWORK_CLIENT_STATE_CONNECTED) << beat;
  }
  // A heartbeat from another address keeps nothing.
  g_nowMs += 59000;
  controlChangeType stranger = {FCID("MHBT"), 9, 1};
  // At 237000 ms, 59 seconds after the last real beat. If it counted, the check at 238001 would
  // still find the server alive; as it does not, 60001 ms have passed.
  T_N_PING_vControlChangeFrom(Ip("10.9.0.7"), &stranger);
  g_nowMs += 1001;
  U_SERVER_MONITOR_vCheckForTimeouts();
  ping_test_pump();
  EXPECT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_360), NETWORK_CLIENT_STATE_DISCONNECTED);
  EXPECT_EQ(TakeReports(SONAR_SOURCE_360), SOURCE_ROW_DISCONNECTED);
  U_SERVER_MONITOR_vSetClock(nullptr);
}

// A service from its announcement to its withdrawal: request sent, answer received, connection
// broken, request failed, registered again, withdrawn. After each stage the row of the source
// selection must agree with the state of the source.
TEST_F(NetworkSonar, ServiceFoundRegistersAndServiceLostUnregisters) {
  const U32 server = Ip("10.9.0.1");
  // This unit shows its own 2D sonar at first; choosing the server's has to clear that bit.
  Write("ELPM", 1);
  NETWORK_REGISTER_4DATA_MESSAGE m = {};
  m.bRegister = TRUE;
  m.ip = server;
  m.port = 50688;
  m.userData = FCID("SN2D");
  ASSERT_TRUE(T_NET_PING_RECEIVE_bHandleServerConnection(&m));
  ping_test_pump();
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].id, static_cast<U32>(GMSG_ID_SONAR_REQUEST_DATA));
  EXPECT_EQ(g_sent[0].address, server);
  EXPECT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_2D), NETWORK_CLIENT_STATE_REGISTER);
  EXPECT_EQ(Item("ELPM") & 1u, 0u);
  U32 reported = 0;
  EXPECT_EQ(TakeReports(SONAR_SOURCE_2D, &reported), SOURCE_ROW_REGISTER);
  EXPECT_EQ(reported, server);
  controlChangeType sync = {FCID("SSNF"), 4, 1};
  T_N_PING_vControlChangeFrom(server, &sync);
  ping_test_pump();
  EXPECT_EQ(Item("ENPM") & 1u, 1u);
  EXPECT_EQ(TakeReports(SONAR_SOURCE_2D), SOURCE_ROW_CONNECTED);
  // The server's connection breaks: reported lost, to be tried again.
  T_N_PING_bHandlePeerDisconnect(server, FALSE);
  ping_test_pump();
  EXPECT_EQ(TakeReports(SONAR_SOURCE_2D), SOURCE_ROW_TIMEOUT);
  // A register request that cannot be sent is reported as failed.
  g_bSendsFail = TRUE;
  m.userData = FCID("S360");
  EXPECT_FALSE(T_NET_PING_RECEIVE_bHandleServerConnection(&m));
  EXPECT_EQ(TakeReports(SONAR_SOURCE_360), SOURCE_ROW_TIMEOUT);
  g_bSendsFail = FALSE;
  m.userData = FCID("SN2D");
  ASSERT_TRUE(T_NET_PING_RECEIVE_bHandleServerConnection(&m));
  // The same synchronisation serves again: the source is back in REGISTER, and the server's answer
  // connects it.
  T_N_PING_vControlChangeFrom(server, &sync);
  ping_test_pump();
  TakeReports();

  m.bRegister = FALSE;
  ASSERT_TRUE(T_NET_PING_RECEIVE_bHandleServerConnection(&m));
  ping_test_pump();
  EXPECT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_2D), NETWORK_CLIENT_STATE_DISCONNECTED);
  EXPECT_EQ(Item("ENPM") & 1u, 0u);
  // A service code that stands for no sonar source is refused.
  m.userData = FCID("SNXX");
  EXPECT_FALSE(T_NET_PING_RECEIVE_bHandleServerConnection(&m));
}

// The stream requests posted to the segmented multicast receiver since the
// last call: "+port group" for a registration, "-port group" for a
// release; "?" marks one not for this server's raw segmented pings to the
// network ping receiver.
std::string StreamRequests(U32 u32Server) {
  // Empties the mailbox as it reads, so a call whose result is ignored serves to discard older
  // requests. Messages taken out belong to the reader and are freed with H_MEMORY_vDumpMail.
  std::string out;
  while (RTXCMSG* p = L_MBOX_Receive(M_SUDPIN)) {
    const auto* r = reinterpret_cast<const MSG_SUDP_IN_REGISTER*>(p);
    if (!out.empty()) out += ' ';
    if (r->header.Cmd != CMD_ID_SUDP_IN_REGISTER || r->mailBox != M_NETPING || !r->isRaw || !r->isMultiPacket ||
        r->u32Server != u32Server)
      out += '?';
    // The group text is read up to 16 characters at most, so a field filled to its end without a
    // terminator is not overrun.
    out += (r->doRegister ? "+" : "-") + std::to_string(r->port) + " " + std::string(r->mcastAddress, strnlen(r->mcastAddress, 16));
    H_MEMORY_vDumpMail(p);
  }
  return out;
}

// With the rotating transducer also chosen as the side source, one announcement has to register
// two sources and open two streams, and one withdrawal has to undo both.
TEST_F(NetworkSonar, RotatingUnitThatIsAlsoTheSideSourceTakenAndGivenUpWhole) {
  const U32 server = Ip("10.9.0.1");
  // Filled with 5, a value none of them is expected to end with, so items that were not reset
  // stand out.
  for (const char* id : {"YST3", "YISR", "YISS", "YASS", "YQSO", "YQSS", "YQSR", "YSPL", "YMDR"})
    H_DATABASE_bUpdateEverythingU32(FCID_of(id), 5, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
  Write("YST3", 16);
  NETWORK_REGISTER_4DATA_MESSAGE m = {};
  m.bRegister = TRUE;
  m.ip = server;
  m.port = 50688;
  m.userData = FCID("S360");
  StreamRequests(server);
  ASSERT_TRUE(T_NET_PING_RECEIVE_bHandleServerConnection(&m));
  ping_test_pump();
  // Both streams come to the network ping receiver, from that server only.
  EXPECT_EQ(StreamRequests(server), "+50883 239.4.0.1 +50882 239.2.0.1");
  // Registered at the one server for the rotating and the side-looking source.
  EXPECT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_360), NETWORK_CLIENT_STATE_REGISTER);
  EXPECT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_FK), NETWORK_CLIENT_STATE_REGISTER);
  ASSERT_EQ(g_sent.size(), 2u);
  for (const Sent& s : g_sent) {
    EXPECT_EQ(s.id, static_cast<U32>(GMSG_ID_SONAR_REQUEST_DATA));
    EXPECT_EQ(s.address, server);
  }
  g_sent.clear();
  m.bRegister = FALSE;
  ASSERT_TRUE(T_NET_PING_RECEIVE_bHandleServerConnection(&m));
  ping_test_pump();
  EXPECT_EQ(g_sent.size(), 2u) << "both given up";
  EXPECT_EQ(StreamRequests(server), "-50883 239.4.0.1 -50882 239.2.0.1");
  EXPECT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_FK), NETWORK_CLIENT_STATE_DISCONNECTED);
  auto item = [](const char* id) {
    // Starts at 5 as well, so an item that cannot be fetched fails the check and does not pass as
    // zero.
    U32 v = 5;
    H_DATABASE_bFetchU32(FCID_of(id), &v, nullptr, nullptr);
    return v;
  };
  for (const char* id : {"YISR", "YISS", "YASS", "YQSO", "YMDR"}) EXPECT_EQ(item(id), 0u) << id;
  for (const char* id : {"YQSS", "YQSR"}) EXPECT_EQ(item(id), 0xFFFFFFFFu) << id;
  EXPECT_EQ(Item("YSPL"), 1u);
}

// A transducer change goes out once per client and not once per listing. This client is listed
// under 2D and the imaging sources, yet must get a single message.
TEST_F(NetworkSonar, TransducerChangeReachesEveryClientOnce) {
  const U32 c = Ip("10.9.0.2");
  T_N_PING_vRegisterClient(c, SONAR_SOURCE_2D, 55000);
  T_N_PING_vRegisterClient(c, SONAR_SOURCE_FK, 55000);
  ping_test_pump();
  H_DATABASE_bUpdateEverythingS32(FCID("CCST"), 3, P_NORMAL, D_SIGNED32, nullptr, DB_TIMEOUT_NEVER);
  ping_test_pump();
  // Removes the synchronisation sent at registration, so only the change is counted.
  g_sent.clear();
  Write("SSTS", 3);
  int n = 0;
  for (const Sent& s : g_sent) n += s.id == static_cast<U32>(GMSG_ID_SONAR_TRANSDUCER_CHANGE) && s.address == c;
  EXPECT_EQ(n, 1);
}

}  // namespace

TEST_F(NetworkSonar, FactoryResetGivesUpEveryServerEvenUnheard) {
  const U32 s2d = Ip("10.9.0.1"), s360 = Ip("10.9.0.7");
  // Run once with working sends and once with failing ones: a server that cannot be told must be
  // given up all the same, or it would stay connected after the reset.
  for (const BOOLEAN bSendsFail : {FALSE, TRUE}) {
    SCOPED_TRACE(bSendsFail ? "the server cannot be told" : "the server is told");
    Connect(SONAR_SOURCE_2D, s2d);
    Connect(SONAR_SOURCE_360, s360);
    // Bit 0 for the 2D source and bit 3 for the 360 source: 1 + 8 = 9.
    ASSERT_EQ(Item("ENPM"), 9u);
    g_sent.clear();
    g_bSendsFail = bSendsFail;
    auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
    memset(static_cast<void*>(m), 0, sizeof *m);
    m->Cmd = CMD_ID_RESET_POS;
    ASSERT_EQ(L_MBOX_Send(M_PING, m, 3, 0), 0);
    ping_test_pump();
    g_bSendsFail = FALSE;
    // The attempts to unregister are recorded even when the sends fail, so the same list is
    // expected in both rounds.
    std::vector<std::pair<U32, U32>> unregistered;
    for (const Sent& s : g_sent)
      if (s.id == GMSG_ID_SONAR_REQUEST_DATA && s.request.registerFlag == 0)
        unregistered.push_back({s.address, s.request.u32SonarSource});
    EXPECT_EQ(unregistered, (std::vector<std::pair<U32, U32>>{{s2d, SONAR_SOURCE_2D}, {s360, SONAR_SOURCE_360}}));
    for (U16 n : {SONAR_SOURCE_2D, SONAR_SOURCE_360}) {
      GMSG_ADDRESS a = {};
      U_PING_vGetServerAddress(&a, n);
      EXPECT_EQ(a.u.Socket.u32Address, 0u) << n;
      EXPECT_NE(U_PING_eGetNetworkClientState(n), NETWORK_CLIENT_STATE_CONNECTED) << n;
    }
    EXPECT_EQ(Item("ENPM"), 0u);
    TakeReports();
  }
}

TEST_F(NetworkSonar, SonarViewsFollowTheConnectionOfAUnitWithoutTransducer) {
  // A unit on the network with no transducer of its own shows its server's
  // pictures while connected, also when connected again after giving the
  // server up.
  H_DATABASE_bUpdateEverythingBoolean(FCID("SFEF"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  const U32 server = Ip("10.9.0.1");
  // The second round shows that giving the server up leaves nothing behind that keeps the views
  // from coming back.
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round);
    Connect(SONAR_SOURCE_2D, server);
    EXPECT_EQ(Item("ISEN"), 1u);
    T_N_PING_bHandlePeerDisconnect(server, TRUE);
    ping_test_pump();
    EXPECT_EQ(Item("ISEN"), 0u);
    TakeReports();
  }
  // The unit chosen on the network source page no longer offers its sonar.
  Connect(SONAR_SOURCE_2D, server);
  // bRegister stays FALSE from the zeroed message, so this is a withdrawal of the service.
  NETWORK_REGISTER_4DATA_MESSAGE m = {};
  m.ip = server;
  m.port = 50688;
  m.userData = FCID("SN2D");
  ASSERT_TRUE(T_NET_PING_RECEIVE_bHandleServerConnection(&m));
  ping_test_pump();
  EXPECT_EQ(Item("ISEN"), 0u);
}

TEST_F(NetworkSonar, LostServerGivenUpAndForgotten) {
  const U32 server = Ip("10.9.0.1");
  Connect(SONAR_SOURCE_2D, server);
  // Written after the connection, so that a zero at the end proves that giving up the server
  // cleared it.
  Write("YST1", 4);
  g_sent.clear();
  T_N_PING_bHandlePeerDisconnect(server, TRUE);
  ping_test_pump();
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].id, static_cast<U32>(GMSG_ID_SONAR_REQUEST_DATA));
  EXPECT_EQ(g_sent[0].request.registerFlag, 0u);
  GMSG_ADDRESS a = {};
  U_PING_vGetServerAddress(&a, SONAR_SOURCE_2D);
  EXPECT_EQ(a.u.Socket.u32Address, 0u);  // the receive task leaves its group
  EXPECT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_2D), NETWORK_CLIENT_STATE_DISCONNECTED);
  EXPECT_EQ(Item("ENPM") & 1u, 0u);
  EXPECT_EQ(Item("YST1"), 0u);
  EXPECT_EQ(TakeReports(SONAR_SOURCE_2D), SOURCE_ROW_DISCONNECTED);
}

TEST_F(NetworkSonar, OneImagingSourceFromTheNetworkAtATime) {
  // Chosen on the network source page: both imaging sources leave this unit.
  Write("ELPM", 7);
  Write("YST3", 5);
  T_N_PING_vSwitchToNetworkSonar(SONAR_SOURCE_PB, 9, 0x123456);
  ping_test_pump();
  EXPECT_EQ(Item("ELPM"), 1u);
  EXPECT_EQ(Item("ENPM"), 2u);
  EXPECT_EQ(Item("YST2"), 9u);
  EXPECT_EQ(Item("YST3"), 0u);
  EXPECT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_PB), NETWORK_CLIENT_STATE_DISCONNECTED);
  EXPECT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_FK), NETWORK_CLIENT_STATE_DISCONNECTED);
  // A server of the side-looking sonar answering gives the down-looking one up.
  const U32 pb = Ip("10.9.0.3"), fk = Ip("10.9.0.4");
  Connect(SONAR_SOURCE_PB, pb);
  // Set again after the connection, so its later zero is due to FK taking over.
  Write("YST2", 9);
  Connect(SONAR_SOURCE_FK, fk);
  EXPECT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_FK), NETWORK_CLIENT_STATE_CONNECTED);
  EXPECT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_PB), NETWORK_CLIENT_STATE_DISCONNECTED);
  // Of the two imaging bits, 2 for PB and 4 for FK, only FK's may be left.
  EXPECT_EQ(Item("ENPM") & 6u, 4u);
  EXPECT_EQ(Item("YST2"), 0u);
  TakeReports();
}

// A change of YSSR from a listed client raises a flag that stays up until it is reset. Other
// controls do not raise it, nor does the same change from an address that is no client.
TEST_F(NetworkSonar, ClientChangeOfTheSideRangeMarkedForThisUnitsOwnTransducer) {
  const U32 c = Ip("10.9.0.2");
  Write("ELPM", 4);
  T_N_PING_vRegisterClient(c, SONAR_SOURCE_FK, 55000);
  ping_test_pump();
  // Cleared first, as the flag may still be up from registering the client or from an earlier
  // test.
  T_N_PING_vResetLocalSideScanRangeCondVar();
  controlChangeType depth = {FCID("YSSV"), 1, 0};  // not the side range
  T_N_PING_vControlChangeFrom(c, &depth);
  EXPECT_FALSE(T_N_PING_bSyncLocalSideScanRange());
  controlChangeType range = {FCID("YSSR"), 0x42200000, 0};
  T_N_PING_vControlChangeFrom(Ip("10.9.0.9"), &range);  // from nobody: ignored
  EXPECT_FALSE(T_N_PING_bSyncLocalSideScanRange());
  T_N_PING_vControlChangeFrom(c, &range);
  ping_test_pump();
  EXPECT_TRUE(T_N_PING_bSyncLocalSideScanRange());
  T_N_PING_vResetLocalSideScanRangeCondVar();
  EXPECT_FALSE(T_N_PING_bSyncLocalSideScanRange());
}

TEST(NetworkPingImage, PingsTheModelHasNoBeamForDropped) {
  // model is a mask of bits. The frequency decides together with it: 50000 Hz is dropped for 0x2
  // but shown for 0x4, and 262000 Hz is shown for 0x1000 where 800000 Hz is not. With a mask of 0
  // both frequencies tried are shown.
  const struct {
    U32 source, hertz, model;
    bool shown;
  } cases[] = {
      {SONAR_SOURCE_2D, 50000, 0x2, false},     {SONAR_SOURCE_2D, 50000, 0x4, true},
      {SONAR_SOURCE_2D, 83000, 0x4, false},     {SONAR_SOURCE_2D, 455000, 0x8, true},
      {SONAR_SOURCE_2D, 200000, 0, true},       {SONAR_SOURCE_FK, 800000, 0x1000, false},
      {SONAR_SOURCE_FK, 262000, 0x1000, true},  {SONAR_SOURCE_PB, 800000, 0, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(T_NET_PING_RECEIVE_bModelShowsPing(c.source, c.hertz, c.model) != FALSE, c.shown)
        << c.source << " " << c.hertz << " " << c.model;
}

// A client may ask for a unit this model does not offer. On MODEL_CODE_SPECIAL a request for
// metres sets feet, while the international model takes metres as asked and feet pass unchanged.
TEST_F(NetworkSonar, DepthInMetresFromAnotherUnitTakenAsFeetOnADomesticModel) {
  const U32 c = Ip("10.9.0.2");
  Write("ELPM", 1);
  T_N_PING_vRegisterClient(c, SONAR_SOURCE_2D, 55000);
  ping_test_pump();
  const struct {
    U32 model, value, taken;
  } cases[] = {{MODEL_CODE_INTERNATIONAL, U_METRES, U_METRES}, {MODEL_CODE_SPECIAL, U_METRES, U_FEET},
               {MODEL_CODE_SPECIAL, U_FEET, U_FEET}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.model);
    H_DATABASE_bUpdateEverythingU32(FCID("SMDL"), k.model, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
    // Puts the setting back before each case, so a result cannot be carried over from the previous
    // one.
    Write("SUDP", 0);
    controlChangeType units = {FCID("YUDP"), k.value, 0};
    T_N_PING_vControlChangeFrom(c, &units);
    ping_test_pump();
    EXPECT_EQ(Item("SUDP"), k.taken);
  }
  // The model code is not among the items SetUp resets, so the test leaves the international one
  // for those after it.
  H_DATABASE_bUpdateEverythingU32(FCID("SMDL"), MODEL_CODE_INTERNATIONAL, P_NORMAL, D_UNSIGNED32, nullptr,
                                  DB_TIMEOUT_NEVER);
}
