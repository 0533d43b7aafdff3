// Network messaging: serialising and deserialising a 64 KiB record, each
// beside a memcpy of the same bytes, and request/reply round trips of a
// 72-byte and of a 64 KiB message between two network mailboxes over
// loopback, beside the same bytes echoed over a plain loopback connection.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "network/t_gmsg.h"
#include "common/u_gmsg.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_task.h"
#include "pelvar_test.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"

namespace {

// ---- a 64 KiB record -----------------------------------------------------------

// One sounding: 16 bytes in memory, 20 in the stream (version, then fields).
struct SOUNDING {
  // The fields fill 4 + 2 + 2 + 8 = 16 bytes without padding; the stream adds a 4-byte version to
  // each element.
  U32 u32DepthMm;
  S16 s16TempCenti;
  U16 u16Flags;
  U64 u64TimeMs;
};
// The entries stand in the order of the struct's fields and a null ends the list. A field added to
// or moved in SOUNDING needs the same change here.
const G_DATA_TYPE* const SOUNDING_LIST[] = {&DT_UNSIGNED32, &DT_SIGNED16, &DT_UNSIGNED16, &DT_UNSIGNED64, nullptr};
const G_DATA_TYPE DT_SOUNDING = DATATYPE_STRUCT("DT_SOUNDING", SOUNDING, SOUNDING_LIST);
const G_DATA_TYPE* const SOUNDING_ELEMENT[] = {&DT_SOUNDING, nullptr};
const G_DATA_TYPE DT_SOUNDINGS =
    DATATYPE_OF_ELEMENT("DT_SOUNDINGS", G_DF_DYNAMIC_ARRAY, sizeof(DYNAMIC_ARRAY), SOUNDING_ELEMENT);
// A record of 4096 soundings (64 KiB in memory) and one of 64 KiB of samples.
struct TRACK {
  U32 u32Id;
  DYNAMIC_ARRAY Soundings;
};
const G_DATA_TYPE* const TRACK_LIST[] = {&DT_UNSIGNED32, &DT_SOUNDINGS, nullptr};
const G_DATA_TYPE DT_TRACK = DATATYPE_STRUCT("DT_TRACK", TRACK, TRACK_LIST);
const G_DATA_TYPE* const U8_ELEMENT[] = {&DT_UNSIGNED8, nullptr};
const G_DATA_TYPE DT_SAMPLES = DATATYPE_OF_ELEMENT("DT_SAMPLES", G_DF_DYNAMIC_ARRAY, sizeof(DYNAMIC_ARRAY), U8_ELEMENT);
struct PING {
  U32 u32Id;
  DYNAMIC_ARRAY Samples;
};
const G_DATA_TYPE* const PING_LIST[] = {&DT_UNSIGNED32, &DT_SAMPLES, nullptr};
const G_DATA_TYPE DT_PING = DATATYPE_STRUCT("DT_PING", PING, PING_LIST);

// Both records hold this much array data, as 4096 soundings of 16 bytes or as 65536 single bytes,
// so the two runs differ in the number and kind of elements, not in the amount of data.
constexpr int kRecordBytes = 65536;

// The two dynamic arrays point into the vectors, which own the storage. The vectors must not be
// resized after construction, and a copy of this struct would still point at the original's data.
struct Records {
  std::vector<SOUNDING> soundings = std::vector<SOUNDING>(kRecordBytes / sizeof(SOUNDING));
  std::vector<U8> samples = std::vector<U8>(kRecordBytes);
  TRACK track = {};
  PING ping = {};
  Records() {
    for (size_t i = 0; i < soundings.size(); ++i)
      soundings[i] = {static_cast<U32>(i * 13), static_cast<S16>(i % 2000), static_cast<U16>(i), i * 1000};
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<U8>(i * 7);
    track = {1, {static_cast<int>(soundings.size()), soundings.data()}};
    ping = {2, {static_cast<int>(samples.size()), samples.data()}};
  }
  // Returns an untyped pointer, so it must be paired with Type() for the same number: 0 is the
  // track, 1 the ping.
  void* Value(int which) { return which ? static_cast<void*>(&ping) : static_cast<void*>(&track); }
  const G_DATA_TYPE* Type(int which) { return which ? &DT_PING : &DT_TRACK; }
};
Records& TheRecords() {
  static Records r;
  return r;
}

// Serialises a record into a buffer of its stream's size.
void BM_SerializeRecord(benchmark::State& state) {
  Records& r = TheRecords();
  const G_DATA_TYPE* t = r.Type(static_cast<int>(state.range(0)));
  void* value = r.Value(static_cast<int>(state.range(0)));
  const int n = t->pfLength(value, t);
  std::vector<U8> out(static_cast<size_t>(n));
  for (auto _ : state) {
    // The cursor and the counts are passed by address, so they are set afresh for each iteration
    // to start at the head of the buffer with all n bytes free.
    void* cursor = out.data();
    int remaining = n, size = 0;
    benchmark::DoNotOptimize(t->pfSerialize(value, &cursor, &remaining, &size, t));
  }
  // Counts the record's bytes in memory rather than the stream's length, so the rate compares
  // directly with the memcpy baseline.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kRecordBytes);
}
BENCHMARK(BM_SerializeRecord)->ArgName("samples")->Arg(0)->Arg(1);

// Deserialises the record's stream into a fresh value and releases it.
void BM_DeserializeRecord(benchmark::State& state) {
  Records& r = TheRecords();
  const G_DATA_TYPE* t = r.Type(static_cast<int>(state.range(0)));
  // Starting from a null stream with no room leaves the allocation to the serialiser, unlike the
  // benchmark above, which supplies the buffer. The stream is released with H_MEMORY_vFree after
  // the loop, and size becomes the input length of each pass.
  void* stream = nullptr;
  int remaining = 0, size = 0;
  t->pfSerialize(r.Value(static_cast<int>(state.range(0))), &stream, &remaining, &size, t);
  for (auto _ : state) {
    // A null value makes the deserialiser allocate the record. Releasing it in the same pass keeps
    // memory from growing with the iteration count, and puts allocation and release inside the
    // measured time.
    void* value = nullptr;
    int left = size, used = 0;
    benchmark::DoNotOptimize(t->pfDeserialize(&value, stream, &left, &used, t));
    t->pfDeallocate(value, TRUE, t);
  }
  H_MEMORY_vFree(stream);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kRecordBytes);
}
BENCHMARK(BM_DeserializeRecord)->ArgName("samples")->Arg(0)->Arg(1);

// The baseline: memcpy of the record's 64 KiB.
void BM_MemcpyRecord(benchmark::State& state) {
  std::vector<U8> from(kRecordBytes, 1), to(kRecordBytes);
  for (auto _ : state) {
    memcpy(to.data(), from.data(), kRecordBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kRecordBytes);
}
BENCHMARK(BM_MemcpyRecord);

// ---- round trips over loopback ---------------------------------------------------

constexpr MBOX kClient = M_NMEA, kServer = M_WTEMP;

// Sends the received body back under the pong id with the type it arrived with, so one handler
// serves both the empty and the 64 KiB request.
BOOLEAN Echo(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*) {
  return U_GMSG_bReply(Mailbox, pMsgInfo, GMSG_ID_TEST_PONG, pMsgInfo->pDataType, pMsgInfo->pStructMsg);
}
// Cleared before each request and set by Answer when the reply is handled, which is what ends the
// waiting loop.
bool s_bAnswered = false;
BOOLEAN Answer(MBOX, GMSG_INFO*, void*, void*) {
  s_bAnswered = true;
  return TRUE;
}
// Both mailboxes register this one map: the server end uses the two Echo rows, the client end the
// pong row. The zero row ends it.
const GMSG_MAP_INFO s_map[] = {
    {GMSG_ID_TEST_PING, Echo, &DT_BUFFER, nullptr, nullptr},
    {GMSG_ID_TEST_01, Echo, nullptr, nullptr, nullptr},
    {GMSG_ID_TEST_PONG, Answer, nullptr, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr},
};

// Filled in by Network(), so it is usable only once that has returned true.
GMSG_ADDRESS s_server;

// The gmsg task and the socket task, and the two mailboxes.
bool Network() {
  // The static result makes the set-up run once, however often the benchmark function is entered;
  // a failure is remembered and not tried again.
  static bool ok = [] {
    // Static so that the captureless exit handler can use it. It is constructed before the handler
    // is registered, so the handler runs before it is destroyed.
    static const std::string s_dir = pelvar_test_base();
    atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(s_dir, ec);
    });
    H_DATABASE_vInit();
    L_MBOX_DefineSema(M_GMSG, SEMA_MBOX_GMSG);
    L_MBOX_DefineSema(kClient, SEMA_MBOX_NMEA);
    L_MBOX_DefineSema(kServer, SEMA_MBOX_WTEMP);
    // Task numbers start at 1 and the table at 0. The entry functions are put in place before the
    // tasks are started.
    TaskParams[GMSGTASK - 1].TParamStartFunction = T_GMSG_vMain;
    TaskParams[GMSGSOCKETTASK - 1].TParamStartFunction = T_GMSG_vSocketMain;
    L_TASK_Start(GMSGTASK);
    L_TASK_Start(GMSGSOCKETTASK);
    return U_GMSG_bRegisterMailbox(kClient, RES_NMEA, SEMA_GMSG_NMEA, s_map, 0) &&
           U_GMSG_bRegisterMailbox(kServer, RES_TEMP, SEMA_GMSG_TEMP, s_map, 0) &&
           U_GMSG_bGetMailboxAddress(&s_server, kServer);
  }();
  return ok;
}

// Hands every message of a mailbox to its map.
void Serve(MBOX mbox) {
  // Empties the mailbox and returns when nothing is waiting. Messages with other commands are
  // dropped, and each one is freed here whether handled or not.
  while (RTXCMSG* p = L_MBOX_Receive(mbox)) {
    if (reinterpret_cast<GENERIC_MESSAGE*>(p)->Cmd == CMD_ID_GMSG_RECEIVE)
      U_GMSG_bHandleReceive(reinterpret_cast<MSG_GMSG_RECEIVE*>(p));
    H_MEMORY_vDumpMail(p);
  }
}

// One request and its reply: 72 bytes each way with no body, or a buffer
// making 64 KiB of stream.
void BM_GmsgRoundTrip(benchmark::State& state) {
  if (!Network()) {
    state.SkipWithError("no loopback network");
    return;
  }
  const bool big = state.range(0) != 0;
  // The header and 4 more bytes are taken off, so the whole message comes to 64 KiB: 72 + 4 +
  // 65460 = 65536.
  std::vector<U8> data(kRecordBytes - GMSG_HEADER_SIZE - 4, 0x5A);
  C_BUFFER buffer = {static_cast<int>(data.size()), data.data()};
  for (auto _ : state) {
    s_bAnswered = false;
    const BOOLEAN sent = big ? U_GMSG_bRequest(kClient, &s_server, GMSG_ID_TEST_PING, &DT_BUFFER, &buffer, 1)
                             : U_GMSG_bRequest(kClient, &s_server, GMSG_ID_TEST_01, nullptr, nullptr, 1);
    if (!sent) {
      state.SkipWithError("request not sent");
      break;
    }
    // This one thread plays both ends: serving the server mailbox sends the reply, and serving the
    // client mailbox runs Answer. Both are polled in turn until the reply has come through.
    while (!s_bAnswered) {
      Serve(kServer);
      Serve(kClient);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * (big ? kRecordBytes : GMSG_HEADER_SIZE));
}
// Wall-clock time is used because part of the work is done by the messaging tasks, which this
// thread's CPU time would not show.
BENCHMARK(BM_GmsgRoundTrip)->ArgName("64KiB")->Arg(0)->Arg(1)->UseRealTime();

// The baseline: the same bytes sent over a plain loopback connection and
// echoed back by a thread.
void BM_LoopbackEcho(benchmark::State& state) {
  const size_t size = state.range(0) ? kRecordBytes : GMSG_HEADER_SIZE;
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa = {};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof sa;
  bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  listen(listener, 1);
  // The port was left at 0, so the system chose a free one at bind; it is read back here for the
  // client to connect to.
  getsockname(listener, reinterpret_cast<sockaddr*>(&sa), &len);
  const int client = socket(AF_INET, SOCK_STREAM, 0);
  // The connection completes into the listen queue, so the same thread can connect first and
  // accept afterwards.
  connect(client, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  const int server = accept(listener, nullptr, nullptr);
  const int one = 1;
  // Without this, small sends could be held back to be merged, and the baseline would measure that
  // delay.
  setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // The client side sends and then receives, the echo side the reverse, and a failed first half
  // skips the second. Each call builds its own buffer of the message size.
  auto exchange = [size](int fd, bool first) {
    std::vector<U8> buf(size, 0x5A);
    auto all = [&](bool sending) {
      // A stream socket may move fewer bytes than asked, so this repeats until the whole message
      // is through. An error or a closed connection gives false, and MSG_NOSIGNAL turns a send to
      // a closed peer into an error instead of a signal.
      for (size_t done = 0; done < size;) {
        const ssize_t n = sending ? send(fd, buf.data() + done, size - done, MSG_NOSIGNAL) : recv(fd, buf.data() + done, size - done, 0);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
      }
      return true;
    };
    return first ? all(true) && all(false) : all(false) && all(true);
  };
  std::thread echo([&] {
    while (exchange(server, false)) {
    }
  });
  for (auto _ : state) exchange(client, true);
  // The shutdown makes the echo thread's receive return 0, which ends its loop. The thread is
  // joined before the sockets are closed, so no descriptor is closed while it is still in use.
  shutdown(client, SHUT_RDWR);
  echo.join();
  close(client);
  close(server);
  close(listener);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * static_cast<int64_t>(size));
}
BENCHMARK(BM_LoopbackEcho)->ArgName("64KiB")->Arg(0)->Arg(1)->UseRealTime();

}  // namespace
