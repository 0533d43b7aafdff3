// The UART task's channels: who gets a channel, which bytes reach its
// receive queue, and the client calls' answers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "kernel/l_cmdid.h"
#include "kernel/l_queue.h"
#include "kernel/l_sema.h"
#include "pelvar_task_test.h"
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

}  // namespace
