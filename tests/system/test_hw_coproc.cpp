// The sonar coprocessor link and the analogue inputs sampled with it.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "common/datadict.h"
#include "kernel/l_options.h"
#include "system/h_coproc.h"
#include "platform/h_tick.h"
#include "test_hw_support.h"

namespace {

using HwCoproc = HwTest;

// The value of an analogue item, or -1 when it was never written.
S64 Item(const char (&id)[5]) {
  U32 v = 0;
  // Widening to 64 bits keeps -1 apart from every U32 reading, 0xFFFFFFFF included.
  return H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr) ? static_cast<S64>(v) : -1;
}

// Changes only the text behind the three input paths. The database items follow when the next
// sampling runs, so a test can set new readings and still expect the old values.
void SetInputs(int battery, int external, int transducer) {
  HwWrite("/dev/ainput0", std::to_string(battery) + "\n");
  HwWrite("/dev/ainput1", std::to_string(external) + "\n");
  HwWrite("/dev/ainput2", std::to_string(transducer) + "\n");
}

// Builds a 247-byte command. Its 32 samples and 256 noise samples make up the 288 in the answer
// length that the transfer test expects.
std::vector<U8> OneSequenceCommand() {
  std::vector<U8> c(247, 0);
  c[33] = 32;     // samples
  c[35] = 0;      // noise samples (256)
  c[36] = 1;
  c[246] = 1;
  return c;
}

}  // namespace

TEST_F(HwCoproc, TransferBeforeInitialiseStillSamplesOnReceive) {
  SetInputs(100, 200, 300);
  std::vector<U8> buf(64);
  EXPECT_EQ(H_COPROC_u32Transfer(buf.data(), 64, SEND_TO_COPROC), 0xFFFFFFFFu);
  EXPECT_EQ(Item("AD05"), -1);  // a send samples nothing
  EXPECT_FALSE(H_COPROC_bCoprocessorReady());
  // The failed receive returns 0xFFFFFFFF, which as an unsigned count lies above the 8-byte limit
  // for sampling, so 100 becomes 100 * 16 = 1600 even without a link.
  EXPECT_EQ(H_COPROC_u32Transfer(buf.data(), 64, RECEIVE_FROM_COPROC), 0xFFFFFFFFu);
  // Raw readings times 16: battery, external and transducer temperature.
  EXPECT_EQ(Item("AD05"), 1600);
  EXPECT_EQ(Item("AD00"), 3200);
  EXPECT_EQ(Item("AD02"), 4800);
}

TEST_F(HwCoproc, InitialiseOpensOnceAndTransfersWholeBlocks) {
  testing::internal::CaptureStdout();
  H_COPROC_vInitialize();
  // The repeated call must leave the link ready and the inputs enabled, with no open failure in
  // the log.
  H_COPROC_vInitialize();
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("data block ptr = "), std::string::npos) << log;
  EXPECT_NE(log.find("and file handle = "), std::string::npos) << log;
  EXPECT_EQ(log.find("Could not open adc"), std::string::npos) << log;
  ASSERT_NE(gpu8NonCachedDataBlock, nullptr);
  EXPECT_TRUE(H_COPROC_bCoprocessorReady());
  EXPECT_FALSE(opt_noadc);

  std::vector<U8> cmd = OneSequenceCommand();
  EXPECT_EQ(H_COPROC_u32Transfer(cmd.data(), 247, SEND_TO_COPROC), 247u);
  // The length follows from the command sent just before: 32 + 256 = 288, three times that is 864,
  // and 4 + 41 more make 909 bytes. Without that send there would be no basis for the number.
  EXPECT_EQ(H_COPROC_u32Transfer(gpu8NonCachedDataBlock, H_COPROC_DATA_BLOCK_BYTES, RECEIVE_FROM_COPROC),
            4u + 41u + 3u * 288u);
  EXPECT_EQ(H_COPROC_u32Transfer(cmd.data(), 247, COPROC_INVALID), 0xFFFFFFFFu);
  EXPECT_EQ(H_COPROC_u32Transfer(cmd.data(), 247, static_cast<COPROC_DATA_DIRECTION>(7)), 0xFFFFFFFFu);
}

TEST_F(HwCoproc, SamplingIntervalAndShortAnswers) {
  H_COPROC_vInitialize();
  SetInputs(2000, 2400, 2400);
  std::vector<U8> buf(H_COPROC_DATA_BLOCK_BYTES);
  // An answer of 8 bytes or fewer does not sample.
  HwWrite("/dev/sonar0", "short\n");
  // Exactly 8 bytes is the edge of the rule: it still counts as short, so AD05 stays unwritten.
  EXPECT_EQ(H_COPROC_u32Transfer(buf.data(), H_COPROC_DATA_BLOCK_BYTES, RECEIVE_FROM_COPROC), 8u);
  EXPECT_EQ(Item("AD05"), -1);
  // A full answer samples.
  HwWrite("/dev/sonar0", "ok\n");
  // Taken before the transfer, so the time measured from here is never shorter than the real gap
  // between the sampling and the later read. A result below 450 therefore proves that the read
  // fell inside the 500 ms.
  const U32 before = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  EXPECT_GT(H_COPROC_u32Transfer(buf.data(), H_COPROC_DATA_BLOCK_BYTES, RECEIVE_FROM_COPROC), 8u);
  EXPECT_EQ(Item("AD05"), 32000);
  // Within 500 ms nothing is sampled again (checked only when this machine
  // was quick enough to ask within them) ...
  SetInputs(1000, 1100, 1200);
  H_COPROC_vReadAdcInputs();
  if (H_TICK_u32ElapsedTime(before, H_TICK_u32ReadFreeRunningTimerInMilliSeconds()) < 450) {
    EXPECT_EQ(Item("AD05"), 32000);
  }
  // ... after it, once more.
  usleep(600 * 1000);
  H_COPROC_vReadAdcInputs();
  EXPECT_EQ(Item("AD05"), 16000);
  EXPECT_EQ(Item("AD00"), 17600);
  EXPECT_EQ(Item("AD02"), 19200);
  // A failing device: -1 counts as a full answer and samples too.
  usleep(600 * 1000);
  // The pause before this has used up the interval, so only the result of the transfer decides
  // whether 10 turns into 160. The send cannot be the cause, since sends do not sample.
  SetInputs(10, 20, 30);
  HwWrite("/dev/sonar0", "fail\n");
  EXPECT_EQ(H_COPROC_u32Transfer(buf.data(), 247, SEND_TO_COPROC), 0xFFFFFFFFu);
  EXPECT_EQ(H_COPROC_u32Transfer(buf.data(), H_COPROC_DATA_BLOCK_BYTES, RECEIVE_FROM_COPROC), 0xFFFFFFFFu);
  EXPECT_EQ(Item("AD05"), 160);
}

TEST_F(HwCoproc, UnreadableInputKeepsItsValueWithOneLogLine) {
  H_COPROC_vInitialize();
  SetInputs(2000, 2400, 2400);
  HwWrite("/dev/ainput0", "twelve volts\n");
  testing::internal::CaptureStdout();
  H_COPROC_vReadAdcInputs();
  // Waits out the 500 ms interval so that the second call really tries the input again. Without
  // it, a single log line would prove nothing.
  usleep(600 * 1000);
  H_COPROC_vReadAdcInputs();
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(Item("AD05"), -1);
  // 2400 * 16: one unreadable input does not keep the others from being stored.
  EXPECT_EQ(Item("AD02"), 38400);
  size_t first = log.find("short read from /dev/ainput0");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find("short read", first + 1), std::string::npos) << log;
}

TEST_F(HwCoproc, MissingInputSwitchesSamplingOff) {
  unlink(HwBoard("/dev/ainput1").c_str());
  testing::internal::CaptureStdout();
  H_COPROC_vInitialize();
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("H_COPROC_vInitialize(): Could not open adc input dev files, disabling adc input"),
            std::string::npos)
      << log;
  EXPECT_TRUE(opt_noadc);
  H_COPROC_vReadAdcInputs();
  std::vector<U8> buf(H_COPROC_DATA_BLOCK_BYTES);
  EXPECT_GT(H_COPROC_u32Transfer(buf.data(), H_COPROC_DATA_BLOCK_BYTES, RECEIVE_FROM_COPROC), 8u);
  // AD05 comes from ainput0, which is still present: one missing input stops the sampling of all
  // three, while the receive above still delivers its answer.
  EXPECT_EQ(Item("AD05"), -1);
}

TEST_F(HwCoproc, NoAdcOptionReadsNothing) {
  // Set before the receive, because even a failed receive would otherwise sample the inputs.
  opt_noadc = TRUE;
  std::vector<U8> buf(64);
  H_COPROC_u32Transfer(buf.data(), 64, RECEIVE_FROM_COPROC);
  H_COPROC_vReadAdcInputs();
  EXPECT_EQ(Item("AD05"), -1);
}

TEST_F(HwCoproc, MissingCoprocessorIsNotReported) {
  unlink(HwBoard("/dev/sonar0").c_str());
  H_COPROC_vInitialize();
  EXPECT_FALSE(H_COPROC_bCoprocessorReady());
  std::vector<U8> buf(H_COPROC_DATA_BLOCK_BYTES);
  EXPECT_EQ(H_COPROC_u32Transfer(buf.data(), 247, SEND_TO_COPROC), 0xFFFFFFFFu);
  EXPECT_EQ(H_COPROC_u32Transfer(buf.data(), H_COPROC_DATA_BLOCK_BYTES, RECEIVE_FROM_COPROC), 0xFFFFFFFFu);
  EXPECT_EQ(Item("AD05"), 32000);  // the inputs are still read
}

TEST_F(HwCoproc, SilentCoprocessorEndsInNotConnected) {
  // A device that takes commands and never answers: a pseudo-terminal
  // nobody serves.
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  unlink(HwBoard("/dev/sonar0").c_str());
  // The link puts the terminal's slave side at the board path, while the test keeps the master
  // side open. The old file has to go first, as symlink does not replace an existing one.
  ASSERT_EQ(symlink(ptsname(master), HwBoard("/dev/sonar0").c_str()), 0);
  H_COPROC_vInitialize();
  ASSERT_TRUE(H_COPROC_bCoprocessorReady());
  std::vector<U8> cmd = OneSequenceCommand();
  std::vector<U8> buf(H_COPROC_DATA_BLOCK_BYTES);
  std::atomic<bool> done{false};
  // Plain variables written by the thread, so they may be read only after the join.
  U32 sent = 0, answer = 0;
  testing::internal::CaptureStdout();
  std::thread ping([&] {
    sent = H_COPROC_u32Transfer(cmd.data(), 247, SEND_TO_COPROC);
    answer = H_COPROC_u32Transfer(buf.data(), H_COPROC_DATA_BLOCK_BYTES, RECEIVE_FROM_COPROC);
    done = true;
  });
  // Waits up to 1000 * 10 ms = 10 s, well beyond the 3000 ms after which the receive should give
  // up.
  for (int i = 0; i < 1000 && !done; i++) usleep(10000);
  // Must be noted before the loop below, which can itself bring the transfer to an end and would
  // hide a hang.
  const bool bEnded = done;
  // A transfer still waiting is let go by an answer line.
  while (!done) {
    if (write(master, "x\n", 2) < 0) break;
    usleep(50000);
  }
  // Comes before any ASSERT that could leave the test: destroying a thread not yet joined ends the
  // whole program, and the thread uses this function's locals.
  ping.join();
  std::string log = testing::internal::GetCapturedStdout();
  close(master);
  ASSERT_TRUE(bEnded) << "the transfer waited for ever";
  EXPECT_EQ(sent, 247u);
  EXPECT_EQ(answer, 0xFFFFFFFFu);
  EXPECT_NE(log.find("sonar coprocessor: no answer within 3000 ms: not connected"), std::string::npos) << log;
  EXPECT_FALSE(H_COPROC_bCoprocessorReady());
  // From then on transfers fail at once.
  EXPECT_EQ(H_COPROC_u32Transfer(cmd.data(), 247, SEND_TO_COPROC), 0xFFFFFFFFu);
}
