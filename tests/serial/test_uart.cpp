// The UART task's channels: who gets a channel, which bytes reach its
// receive queue, and the client calls' answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iterator>
#include <chrono>
#include <string>
#include <thread>

#include "kernel/l_cmdid.h"
#include "kernel/l_queue.h"
#include "kernel/l_sema.h"
#include "pelvar_pty.h"
#include "pelvar_task_test.h"
#include "platform/dd_uart.h"
#include "serial/t_uart.h"
#include "serial/u_uart.h"

namespace {

constexpr TASK NMEA = 19, PCC = 21, TEST = 26;

BOOLEAN Capture(TASK who, U8 ch, BYTE c, SEMA s) {
  MSG_CAPTURE_CHANNEL m{};
  m.Header.Cmd = CMD_ID_CAPTURE_CHANNEL;
  m.Header.msghdr.task = who;
  m.uart = ch;
  m.byteMatchCharacter = c;
  m.semaphore = s;
  T_UART_vHandleMessage(&m.Header);
  return m.flag;
}

void Release(TASK who, U8 ch, BOOLEAN b4800) {
  MSG_DISCONNECT m{};
  m.Header.Cmd = CMD_ID_DISCONNECT;
  m.Header.msghdr.task = who;
  m.channel = ch;
  m.flag = b4800;
  T_UART_vHandleMessage(&m.Header);
}

BOOLEAN Rate(TASK who, U8 ch, U32 baud) {
  MSG_CHANGE_BAUD_RATE m{};
  m.Header.Cmd = CMD_ID_CHANGE_BAUD_RATE;
  m.Header.msghdr.task = who;
  m.uart = ch;
  m.baud_rate = baud;
  T_UART_vHandleMessage(&m.Header);
  return m.flag;
}

void Receive(U8 ch, const std::string& s) {
  for (unsigned char c : s) T_UART_vReceiveByte(ch, c);
}

std::string Queue(U8 ch) {
  std::string s;
  U16 e = 0;
  while (L_QUEUE_Get(T_UART_nGetQueue(ch, FALSE), &e) == lsSUCCESS) s += static_cast<char>(e & 0xFF);
  return s;
}

bool Fired(SEMA s) { return L_SEMA_WaitTicks(s, 0) == lsSUCCESS; }

class Uart : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    T_UART_vInit();
    for (SEMA s : {SEMA_NMEA_DETECTED, SEMA_OPEN_GPS_CHANNEL, SEMA_PC_CONNECT}) L_SEMA_SetPending(s);
  }
};

TEST_F(Uart, BytesOfTheFirstMomentsAreDropped) {
  Capture(NMEA, 1, 0, 0);
  Receive(1, "$GPGGA\r\n");
  EXPECT_EQ(Queue(1), "");
  T_UART_vEndInitPeriod();
  Receive(1, "$GP");
  EXPECT_EQ(Queue(1), "$GP") << "an allocated channel takes every byte";
}

TEST_F(Uart, ALineStartingWithTheMatchCharacterHandsTheChannelOver) {
  T_UART_vEndInitPeriod();
  ASSERT_TRUE(Capture(NMEA, 3, '$', SEMA_NMEA_DETECTED));
  ASSERT_TRUE(Capture(PCC, 3, '#', SEMA_PC_CONNECT));
  Receive(3, "abc#x\r");
  EXPECT_FALSE(Fired(SEMA_PC_CONNECT)) << "a match character inside a line";
  Receive(3, "$G");
  EXPECT_TRUE(Fired(SEMA_NMEA_DETECTED));
  EXPECT_EQ(T_UART_taskOwner(3), NMEA);
  EXPECT_EQ(Queue(3), "$G");
  Receive(3, "\r#1");
  EXPECT_FALSE(Fired(SEMA_PC_CONNECT)) << "an owned channel is not taken by a lock";
  EXPECT_EQ(Queue(3), "\r#1");
}

// The bytes of one wake-up reach the owner's queue in one put: the owner,
// woken by the queue's one signal, finds them all; a lock's character in
// the run hands the channel over with the bytes before it dropped.
TEST_F(Uart, TheBytesOfOneWakeUpReachTheQueueAtOnce) {
  T_UART_vEndInitPeriod();
  ASSERT_TRUE(Capture(NMEA, 1, 0, 0));
  const std::string sentence = "$GPGLL,4916.45,N,12311.12,W,225444,A*31\r\n";
  L_SEMA_WaitTicks(SEMA_QUEUE_RX1, 0);
  std::atomic<ERC> heldAtWake{-1};
  std::thread owner([&] {
    if (L_SEMA_WaitTicks(SEMA_QUEUE_RX1, 10000) == lsSUCCESS) heldAtWake = L_QUEUE_Inquire(Q_RECEIVE_UART1);
  });
  for (int i = 0; i < 1000 && L_SEMA_GetWaitingTaskID(SEMA_QUEUE_RX1) < 0; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  T_UART_vReceiveBytes(1, reinterpret_cast<const U8*>(sentence.data()), static_cast<U32>(sentence.size()));
  owner.join();
  EXPECT_EQ(heldAtWake.load(), static_cast<ERC>(sentence.size()));
  EXPECT_EQ(Queue(1), sentence);

  ASSERT_TRUE(Capture(NMEA, 3, '$', SEMA_NMEA_DETECTED));
  const std::string noise = "xx\r";
  T_UART_vReceiveBytes(3, reinterpret_cast<const U8*>((noise + sentence).data()),
                       static_cast<U32>(noise.size() + sentence.size()));
  EXPECT_TRUE(Fired(SEMA_NMEA_DETECTED));
  EXPECT_EQ(Queue(3), sentence);
}

// A run the owner's queue has no room for is not dropped: what does not fit
// waits and goes in first once the owner made room, and the port's ring is
// left alone meanwhile (the driver holds the line back).
TEST_F(Uart, BytesTheQueueHasNoRoomForWaitAndFollowInOrder) {
  T_UART_vEndInitPeriod();
  ASSERT_TRUE(Capture(NMEA, 2, 0, 0));
  const QUEUE q = T_UART_nGetQueue(2, FALSE);
  U16 e = '#';
  while (L_QUEUE_Put(q, &e) == lsSUCCESS) {
  }
  const ERC depth = L_QUEUE_Inquire(q);
  for (int i = 0; i < 100; i++) L_QUEUE_Get(q, &e);  // room for 100
  std::string second;
  for (int i = 0; second.size() < 1300; i++) second += "!AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0*" + std::to_string(10 + i % 90) + "\r\n";
  T_UART_vReceiveBytes(2, reinterpret_cast<const U8*>(second.data()), static_cast<U32>(second.size()));
  EXPECT_EQ(L_QUEUE_Inquire(q), depth) << "the queue is full";
  EXPECT_TRUE(T_UART_bReceivedBytesWaiting(2));
  T_UART_vReceiveBytes(2, reinterpret_cast<const U8*>("$X\r\n"), 4);  // came later: waits behind
  std::string got;
  for (int round = 0; round < 100 && T_UART_bReceivedBytesWaiting(2); round++) {
    while (L_QUEUE_Get(q, &e) == lsSUCCESS)
      if (e != '#') got += static_cast<char>(e & 0xFF);
    T_UART_vHandleReceive(2);  // the task's next try
  }
  EXPECT_FALSE(T_UART_bReceivedBytesWaiting(2));
  got += Queue(2);
  EXPECT_EQ(got, second + "$X\r\n") << "every byte, in the order it came";
}

TEST_F(Uart, OwnershipRules) {
  T_UART_vEndInitPeriod();
  struct Case {
    const char* what;
    TASK who;
    U8 ch;
    BYTE c;
    SEMA s;
    BOOLEAN granted;
  } steps[] = {
      {"allocate a free channel", NMEA, 1, 0, 0, TRUE},
      {"a lock on an allocated channel", PCC, 1, '#', SEMA_PC_CONNECT, FALSE},
      {"another task's allocation", PCC, 1, 0, 0, FALSE},
      {"the owner allocates again", NMEA, 1, 0, 0, TRUE},
      {"force takes it from anyone", TEST, 1, 0, -1, TRUE},
      {"a lock on a free channel", NMEA, 2, '!', SEMA_NMEA_DETECTED, TRUE},
      {"channel 4", NMEA, 4, 0, 0, FALSE},
  };
  for (const Case& c : steps) EXPECT_EQ(Capture(c.who, c.ch, c.c, c.s), c.granted) << c.what;
  EXPECT_EQ(T_UART_taskOwner(1), TEST);

  // Two locks with one character: the newer one is taken.
  ASSERT_TRUE(Capture(PCC, 0, '!', SEMA_PC_CONNECT));
  ASSERT_TRUE(Capture(NMEA, 0, '!', SEMA_NMEA_DETECTED));
  Receive(0, "\r!");
  EXPECT_EQ(T_UART_taskOwner(0), NMEA);
  EXPECT_FALSE(Fired(SEMA_PC_CONNECT));
  EXPECT_TRUE(Capture(PCC, 0, '#', SEMA_PC_CONNECT)) << "owned, but locks exist";
  EXPECT_FALSE(Capture(NMEA, 0, 0, 0)) << "the owner through a lock cannot allocate while locks exist";
}

TEST_F(Uart, RatesAndRelease) {
  T_UART_vEndInitPeriod();
  ASSERT_TRUE(Capture(NMEA, 1, 0, 0));
  EXPECT_FALSE(Rate(PCC, 1, 9600)) << "not the owner";
  EXPECT_EQ(T_UART_u32CurrentBaudRate(1), 38400u);
  EXPECT_TRUE(Rate(NMEA, 1, 9600));
  EXPECT_EQ(T_UART_u32CurrentBaudRate(1), 9600u);
  Release(PCC, 1, TRUE);
  EXPECT_EQ(T_UART_taskOwner(1), NMEA) << "a release by another task changes nothing";
  EXPECT_EQ(T_UART_u32CurrentBaudRate(1), 9600u);
  Release(NMEA, 1, TRUE);
  EXPECT_EQ(T_UART_taskOwner(1), 0);
  EXPECT_EQ(T_UART_u32CurrentBaudRate(1), 4800u);
  ASSERT_TRUE(Capture(NMEA, 1, 0, 0));
  Release(NMEA, 1, FALSE);
  EXPECT_EQ(T_UART_u32CurrentBaudRate(1), 38400u);
  // After a release the channel waits for the next line.
  ASSERT_TRUE(Capture(NMEA, 1, '$', SEMA_NMEA_DETECTED));
  Receive(1, "$mid-line\n$A");
  EXPECT_EQ(Queue(1), "$A");
}

// A command for a device goes to the transmit queue in one put: the UART
// task, woken by its one signal, finds it whole (a put a byte woke it up to
// once a byte, the probes of an empty port ten times a second).
TEST_F(Uart, ACommandReachesTheTransmitQueueAtOnce) {
  std::string command;
  for (int i = 0; i < 4; i++) command += "$PUBX,40,GLL,0,0,0,0*5C\r\n";
  L_QUEUE_Purge(Q_TRANSMIT_UART3);
  L_SEMA_WaitTicks(SEMA_QUEUE_TX3, 0);
  std::atomic<ERC> heldAtWake{-1};
  std::thread task([&] {
    if (L_SEMA_WaitTicks(SEMA_QUEUE_TX3, 10000) == lsSUCCESS) heldAtWake = L_QUEUE_Inquire(Q_TRANSMIT_UART3);
  });
  for (int i = 0; i < 1000 && L_SEMA_GetWaitingTaskID(SEMA_QUEUE_TX3) < 0; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(U_UART_bTransmitData(3, command.data(), static_cast<int>(command.size())));
  task.join();
  EXPECT_EQ(heldAtWake.load(), static_cast<ERC>(command.size()));
  std::string taken;
  U8 b = 0;
  while (L_QUEUE_Get(Q_TRANSMIT_UART3, &b) == lsSUCCESS) taken += static_cast<char>(b);
  EXPECT_EQ(taken, command);
}

TEST_F(Uart, ClientCalls) {
  EXPECT_TRUE(U_UART_bTransmitData(1, "", 0));
  EXPECT_FALSE(U_UART_bTransmitData(4, "x", 1));
  L_QUEUE_Purge(Q_TRANSMIT_UART3);
  EXPECT_TRUE(U_UART_bTransmitData(3, "$PQ\r\n", 5));
  EXPECT_EQ(L_QUEUE_Inquire(Q_TRANSMIT_UART3), 5);
  L_QUEUE_Purge(Q_TRANSMIT_UART3);
  // The requests go to the mailbox "TURT" names.
  EXPECT_FALSE(U_UART_bAllocateChannel(4));
  ASSERT_TRUE(U_UART_bChangeBaudRate(2, 9600));
  RTXCMSG* p = L_MBOX_Receive(M_COM1A);
  ASSERT_NE(p, nullptr);
  const auto* m = reinterpret_cast<MSG_CHANGE_BAUD_RATE*>(p);
  EXPECT_EQ(m->Header.Cmd, CMD_ID_CHANGE_BAUD_RATE);
  EXPECT_EQ(m->uart, 2);
  EXPECT_EQ(m->baud_rate, 9600u);
  H_MEMORY_vDumpMail(p);
}

// Each semaphore of the task's list names one step of one channel: the
// list's order is the order in which the task serves what fired together.
TEST(UartWaitList, EachSemaphoreNamesItsStep) {
  constexpr UART_STEP RX = UART_STEP_RECEIVE, TX = UART_STEP_TRANSMIT, ERR = UART_STEP_ERROR,
                      TURN = UART_STEP_TURNAROUND;
  const struct {
    SEMA sema;
    UART_STEP step;
    U8 channel;
  } list[] = {
      {4, RX, 0},    {6, RX, 1},     {3, TX, 0},      {5, TX, 1},    {15, TX, 0},  {17, TX, 1},
      {97, TURN, 0}, {98, TURN, 1},  {93, TURN, 0},   {94, TURN, 1}, {34, UART_STEP_MAILBOX, 0},
      {11, ERR, 0},  {8, RX, 2},     {7, TX, 2},      {19, TX, 2},   {99, TURN, 2}, {95, TURN, 2},
      {12, ERR, 1},  {13, ERR, 2},   {10, RX, 3},     {9, TX, 3},    {21, TX, 3},  {100, TURN, 3},
      {96, TURN, 3}, {14, ERR, 3},   {245, UART_STEP_INIT_END, 0},
  };
  static_assert(std::size(list) == T_UART_WAIT_LIST_SIZE);
  const SEMA* wait = T_UART_pWaitList();
  for (size_t i = 0; i < std::size(list); i++) {
    EXPECT_EQ(wait[i], list[i].sema) << "entry " << i;
    U8 ch = 0;
    EXPECT_EQ(T_UART_eStepOf(list[i].sema, &ch), list[i].step) << "semaphore " << list[i].sema;
    if (list[i].step != UART_STEP_MAILBOX && list[i].step != UART_STEP_INIT_END)
      EXPECT_EQ(ch, list[i].channel) << "semaphore " << list[i].sema;
  }
  EXPECT_EQ(wait[T_UART_WAIT_LIST_SIZE], 0) << "the list ends with 0";
  for (SEMA other : {SEMA(SEMA_QUEUE_RX3), SEMA(SEMA_NMEA_DETECTED), SEMA(0)})
    EXPECT_EQ(T_UART_eStepOf(other, nullptr), UART_STEP_NONE) << "semaphore " << other;
}

// A receive error reported by the port: the port is set up again at the
// rate it had, both queues are emptied and input resumes at the next line;
// the owner and the locks stay. A status of 0 changes nothing.
TEST_F(Uart, AReceiveErrorEmptiesTheQueuesAndWaitsForTheNextLine) {
  T_UART_vEndInitPeriod();
  ASSERT_TRUE(Capture(PCC, 2, '#', SEMA_PC_CONNECT));
  ASSERT_TRUE(Capture(NMEA, 2, 0, 0));
  ASSERT_TRUE(Rate(NMEA, 2, 9600));
  Receive(2, "$GPG");
  ASSERT_TRUE(U_UART_bTransmitData(2, "$PQ\r\n", 5));
  L_SEMA_WaitTicks(SEMA_UART2_RECEIVE_ERROR, 0);

  T_UART_vHandleWake(SEMA_UART2_RECEIVE_ERROR);  // no error reported: nothing happens
  EXPECT_EQ(L_QUEUE_Inquire(Q_TRANSMIT_UART2), 5);
  EXPECT_EQ(L_QUEUE_Inquire(Q_RECEIVE_UART2), 4);

  DD_UART_vTestRxError(2, 0x08, 0);
  ASSERT_TRUE(Fired(SEMA_UART2_RECEIVE_ERROR)) << "the port signals its error";
  testing::internal::CaptureStdout();
  T_UART_vHandleWake(SEMA_UART2_RECEIVE_ERROR);
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("uart 2: receive error 0x08, port set up again at 9600 baud"), std::string::npos) << log;
  EXPECT_EQ(L_QUEUE_Inquire(Q_TRANSMIT_UART2), 0);
  EXPECT_EQ(L_QUEUE_Inquire(Q_RECEIVE_UART2), 0);
  EXPECT_EQ(T_UART_taskOwner(2), NMEA);
  EXPECT_EQ(T_UART_u32CurrentBaudRate(2), 9600u);
  Receive(2, "GA,1234\r\n$GPRMC");
  EXPECT_EQ(Queue(2), "\n$GPRMC") << "the rest of the broken line is skipped";
  // The lock is still there: released, the channel goes to the PC link on
  // its character.
  Release(NMEA, 2, FALSE);
  Receive(2, "x\r#");
  EXPECT_TRUE(Fired(SEMA_PC_CONNECT));
  EXPECT_EQ(T_UART_taskOwner(2), PCC);

  // Bytes the port itself lost are counted in the log.
  DD_UART_vTestRxError(2, 0, 7);
  testing::internal::CaptureStdout();
  T_UART_vHandleReceive(2);
  const std::string lost = testing::internal::GetCapturedStdout();
  EXPECT_NE(lost.find("uart 2: 7 received bytes lost by the port"), std::string::npos) << lost;
}

// After the shutdown request the ports are closed, owners and locks gone,
// and what a task still puts into a transmit queue is thrown away.
TEST_F(Uart, AfterShutdownTransmittedBytesAreDiscarded) {
  T_UART_vEndInitPeriod();
  ASSERT_TRUE(Capture(NMEA, 3, '$', SEMA_NMEA_DETECTED));
  ASSERT_TRUE(Capture(PCC, 1, 0, 0));
  GENERIC_MESSAGE shutdown{};
  shutdown.Cmd = CMD_ID_SHUTDOWN;
  T_UART_vHandleMessage(&shutdown);
  EXPECT_FALSE(T_UART_bChannelIsOwned(1));
  Receive(3, "\r$G");
  EXPECT_FALSE(Fired(SEMA_NMEA_DETECTED)) << "the locks are gone";
  for (U8 ch : {U8(1), U8(3)}) {
    const std::string text = "$PSMT,0,0,0,2,1,0*28\r\n";
    EXPECT_TRUE(U_UART_bTransmitData(ch, text.data(), static_cast<int>(text.size())));
    const SEMA tx = ch == 1 ? SEMA_QUEUE_TX1 : SEMA_QUEUE_TX3;
    EXPECT_TRUE(Fired(tx));
    T_UART_vHandleWake(tx);
    EXPECT_EQ(L_QUEUE_Inquire(T_UART_nGetQueue(ch, TRUE)), 0) << "channel " << int(ch);
    EXPECT_EQ(L_QUEUE_Inquire(T_UART_nGetQueue(ch, FALSE)), 0) << "channel " << int(ch);
  }
}

// A pseudo-terminal at the board's ttyO3 and the task's own loop running:
// bursts written at once on the line reach an owner that reads slower than
// they come, every byte in order (a queue with no room holds the bytes back
// in the ring and the line, it never drops them).
TEST_F(Uart, BurstsOnTheLineReachASlowOwnerWholeAndInOrder) {
  PelvarPtyLink line("/dev/ttyO3", m_dir + "/peer3");
  ASSERT_TRUE(line.Ok());
  T_UART_vInit();  // the port is there now
  T_UART_vEndInitPeriod();
  ASSERT_TRUE(Capture(NMEA, 3, 0, 0));
  std::atomic<bool> stop{false};
  std::thread task([&] {
    while (!stop) T_UART_vHandleWake(T_UART_nWait());
  });
  // Four bursts of 4,000 bytes, each one write: more than the queue, the
  // ring and what the task holds back together.
  std::string sent;
  for (int i = 0; sent.size() < 16000; i++) {
    char l[32];
    snprintf(l, sizeof l, "$GPTXT,%06d,burst*00\r\n", i);
    sent += l;
  }
  sent.resize(16000);
  std::thread writer([&] {
    for (size_t at = 0; at < sent.size(); at += 4000) line.Write(sent.data() + at, 4000);
  });
  std::string got;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  U16 e = 0;
  while (got.size() < sent.size() && std::chrono::steady_clock::now() < end) {
    // 200 bytes every 2 ms: 100 kB/s, slower than the pseudo-terminal.
    for (int i = 0; i < 200 && L_QUEUE_Get(Q_RECEIVE_UART3, &e) == lsSUCCESS; i++) got += static_cast<char>(e & 0xFF);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (got.size() < sent.size()) line.HangUp();  // a writer still blocked returns
  writer.join();
  stop = true;
  L_SEMA_Signal(SEMA_QUEUE_TX0);
  task.join();
  EXPECT_EQ(got.size(), sent.size());
  EXPECT_TRUE(got == sent) << "first difference at "
                           << std::mismatch(got.begin(), got.end(), sent.begin(), sent.end()).first - got.begin();
}

}  // namespace
