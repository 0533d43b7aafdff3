// The board stand-ins: created on a fresh board root, left alone when
// present, and the fake sonar coprocessor's answers and faults.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "pelvar_test.h"
#include "platform/dd_adc.h"
#include "platform/dd_board.h"
#include "platform/dd_coproc.h"
#include "platform/dd_standin.h"

namespace {

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string Board(const char* path) { return DD_BOARD_sPath(path); }

// A command of the given sequences, each {noise samples, samples}.
std::vector<U8> Command(const std::vector<std::pair<U16, U16>>& sequences) {
  // Starts from zeros, so sequences that are not given stay empty.
  std::vector<U8> c(DD_COPROC_COMMAND_BYTES, 0);
  for (size_t i = 0; i < sequences.size(); i++) {
    U8* s = c.data() + i * DD_COPROC_SEQUENCE_BYTES;
    s[0] = 200;  // 200 kHz
    // Differs from sequence to sequence, so an echo of the wrong one is noticed.
    s[2] = static_cast<U8>(10 + i);
    s[32] = 26;
    // The sample counts are stored low byte first: 300 would give 44 and 1.
    s[33] = static_cast<U8>(sequences[i].second);
    s[34] = static_cast<U8>(sequences[i].second >> 8);
    s[35] = static_cast<U8>(sequences[i].first);
    s[36] = static_cast<U8>(sequences[i].first >> 8);
    s[40] = 1;  // the coprocessor reports the transmit-failure flag itself
  }
  // Six sequences of 41 bytes fill bytes 0 to 245, and the number in use follows them.
  c[246] = static_cast<U8>(sequences.size());
  return c;
}

class StandIns : public ::testing::Test {
 protected:
  void SetUp() override { m_base = pelvar_test_base(); }
  void TearDown() override {
    // With an error code the removal reports a failure there instead of throwing out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(m_base, ec);
  }
  std::string m_base;
};

}  // namespace

TEST_F(StandIns, FreshBoardRootGetsEveryDevice) {
  DD_STANDIN_vPrepare();
  const char* files[] = {"/dev/sonar0",
                         "/dev/ainput0",
                         "/dev/ainput1",
                         "/dev/ainput2",
                         "/dev/paddlewheel",
                         "/dev/buzzer0",
                         "/sys/class/backlight/lcd-bl/brightness",
                         "/sys/class/backlight/pwm-backlight/brightness",
                         "/sys/module/board_am335x_vantrel/parameters/system_id"};
  for (const char* f : files) {
    struct stat st;
    ASSERT_EQ(stat(Board(f).c_str(), &st), 0) << f;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << f;
    EXPECT_EQ(pelvar_test_read(Board(f)), DD_STANDIN_pcDefault(f)) << f;
  }
  struct stat st;
  // The input device is a pipe and is kept out of the list above: it is no regular file, and
  // reading it could wait for a writer.
  ASSERT_EQ(stat(Board("/dev/input/event6").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  // Serial ports get no stand-in: an absent port stays absent.
  EXPECT_NE(stat(Board("/dev/ttyO1").c_str(), &st), 0);
}

TEST_F(StandIns, ExistingDevicesAreLeftAsTheyAre) {
  // Sets up the board's folders first, since writing a file does not create the folder it goes in.
  DD_BOARD_vPrepare();
  WriteFile(Board("/dev/ainput0"), "1234\n");
  DD_STANDIN_vPrepare();
  EXPECT_EQ(pelvar_test_read(Board("/dev/ainput0")), "1234\n");
  // A removed device comes back at the next set-up only.
  unlink(Board("/dev/ainput1").c_str());
  DD_STANDIN_vPrepare();
  EXPECT_EQ(pelvar_test_read(Board("/dev/ainput1")), "2400\n");
}

TEST_F(StandIns, AnalogueInputsReadTheirText) {
  DD_STANDIN_vPrepare();
  int fd = DD_ADC_nOpen("/dev/ainput0");
  ASSERT_GE(fd, 0);
  // A good reading returns 2, the size of the U16. Leading blanks are accepted; 65536 does not
  // fit, and it, words and an empty file return 0.
  struct {
    const char* text;
    int result;
    U16 value;
  } cases[] = {{"2000\n", 2, 2000}, {"  65535", 2, 65535}, {"0", 2, 0}, {"65536\n", 0, 0}, {"volts\n", 0, 0}, {"", 0, 0}};
  for (auto& c : cases) {
    // The file is rewritten in place while fd stays open, so the read has to start from the
    // beginning of the text again.
    WriteFile(Board("/dev/ainput0"), c.text);
    U16 v = 0;
    EXPECT_EQ(DD_ADC_nReadInput(fd, &v), c.result) << c.text;
    if (c.result == 2) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  DD_ADC_vClose(fd);
  EXPECT_EQ(DD_ADC_u16Read(), 0);
}

TEST_F(StandIns, FakeCoprocessorAnswersEachSequenceInShape) {
  DD_STANDIN_vPrepare();
  int fd = DD_COPROC_nOpen("/dev/sonar0");
  ASSERT_GE(fd, 0);
  std::vector<U8> answer(DD_COPROC_MAX_ANSWER);
  // Before any command: an idle answer, header and an empty sequence.
  EXPECT_EQ(DD_COPROC_nRead(fd, answer.data(), DD_COPROC_MAX_ANSWER), 45);

  // The answers are 4 + 41 + 3 * 150 = 495 bytes for the first sequence and 4 + 41 + 3 * 30 = 135
  // for the second.
  std::vector<U8> cmd = Command({{50, 100}, {10, 20}});
  ASSERT_EQ(DD_COPROC_nWrite(fd, cmd.data(), DD_COPROC_COMMAND_BYTES), static_cast<ssize_t>(DD_COPROC_COMMAND_BYTES));
  for (int seq : {0, 1, 0}) {  // the sequences in turn, over again
    U32 noise = seq == 0 ? 50 : 10, samples = seq == 0 ? 100 : 20;
    ssize_t n = DD_COPROC_nRead(fd, answer.data(), DD_COPROC_MAX_ANSWER);
    ASSERT_EQ(n, static_cast<ssize_t>(4 + 41 + 3 * (noise + samples))) << seq;
    EXPECT_EQ(answer[1], seq);
    EXPECT_EQ(answer[2], 2);
    const U8* echoed = answer.data() + 4;
    // Only 40 of the 41 bytes come back as sent. The last was sent as 1 and has to return as 0.
    for (int i = 0; i < 40; i++) EXPECT_EQ(echoed[i], cmd[seq * 41 + i]) << "byte " << i;
    EXPECT_EQ(echoed[40], 0);  // transmitted fine
    const U8* data = answer.data() + 45;
    EXPECT_EQ(data[0], data[1]);
    // Samples take 3 bytes and the noise comes first, so this compares the last noise sample with
    // the first one after it.
    EXPECT_LT(data[3 * (noise - 1)], data[3 * noise]);  // the ring-down stands above the noise
  }
  // A reader with a small buffer gets the sequence cut to fit, counts included.
  ASSERT_EQ(DD_COPROC_nWrite(fd, cmd.data(), DD_COPROC_COMMAND_BYTES), static_cast<ssize_t>(DD_COPROC_COMMAND_BYTES));
  ssize_t n = DD_COPROC_nRead(fd, answer.data(), 200);
  // 200 - 45 leaves 155 bytes, room for 51 whole samples: all 50 of the noise and 1 of the other
  // 100.
  ASSERT_EQ(n, 4 + 41 + 3 * 51);
  EXPECT_EQ(answer[4 + 35] | (answer[4 + 36] << 8), 50);
  EXPECT_EQ(answer[4 + 33] | (answer[4 + 34] << 8), 1);
  DD_COPROC_vClose(fd);
}

TEST_F(StandIns, FakeCoprocessorFaults) {
  DD_STANDIN_vPrepare();
  int fd = DD_COPROC_nOpen("/dev/sonar0");
  ASSERT_GE(fd, 0);
  std::vector<U8> answer(DD_COPROC_MAX_ANSWER);
  std::vector<U8> cmd = Command({{50, 100}});
  // Only whole commands of one to six sequences are taken.
  EXPECT_EQ(DD_COPROC_nWrite(fd, cmd.data(), 100), -1);
  EXPECT_EQ(errno, EINVAL);
  std::vector<U8> none = Command({});
  EXPECT_EQ(DD_COPROC_nWrite(fd, none.data(), DD_COPROC_COMMAND_BYTES), -1);

  // The fake looks at its file's text on each call, so the fault takes effect without opening the
  // device again.
  WriteFile(Board("/dev/sonar0"), "fail\n");
  EXPECT_EQ(DD_COPROC_nWrite(fd, cmd.data(), DD_COPROC_COMMAND_BYTES), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(DD_COPROC_nRead(fd, answer.data(), DD_COPROC_MAX_ANSWER), -1);
  EXPECT_EQ(errno, EIO);

  WriteFile(Board("/dev/sonar0"), "short\n");
  EXPECT_EQ(DD_COPROC_nWrite(fd, cmd.data(), DD_COPROC_COMMAND_BYTES), static_cast<ssize_t>(DD_COPROC_COMMAND_BYTES));
  // The command is taken whole, but the answer is only 8 bytes, less than the 45 of a header and
  // an empty sequence.
  EXPECT_EQ(DD_COPROC_nRead(fd, answer.data(), DD_COPROC_MAX_ANSWER), 8);

  WriteFile(Board("/dev/sonar0"), "ok\n");
  // No new command was written since the short answer, so the last one accepted is still in use.
  EXPECT_EQ(DD_COPROC_nRead(fd, answer.data(), DD_COPROC_MAX_ANSWER), 4 + 41 + 3 * 150);
  // "noise N": the noise samples at N instead of the usual level.
  for (const auto& [text, level] : {std::pair{"noise 200\n", 200}, std::pair{"ok\n", int{DD_COPROC_NOISE_LEVEL}}}) {
    WriteFile(Board("/dev/sonar0"), text);
    ASSERT_EQ(DD_COPROC_nRead(fd, answer.data(), DD_COPROC_MAX_ANSWER), 4 + 41 + 3 * 150);
    EXPECT_EQ(answer[45], level) << text;
    // The last of the 50 noise samples, to show that the level holds from the first to the end.
    EXPECT_EQ(answer[45 + 3 * 49], level) << text;
  }
  DD_COPROC_vClose(fd);
  // No device at the path.
  unlink(Board("/dev/sonar0").c_str());
  EXPECT_EQ(DD_COPROC_nOpen("/dev/sonar0"), -1);
}

TEST(Unit, StartsAndRunsOnAFreshBoardRoot) {
  std::string base = pelvar_test_base();
  std::string out;
  // If the program hung, timeout would end it after 60 seconds with a status of its own, 124, so a
  // 4 is the program's own exit.
  int status = pelvar_test_run("cd " + base + " && exec timeout 60 " PELVAR_PROGRAM " nodisclaimer quit_sec 2", &out);
  EXPECT_EQ(status, 4) << out;
  struct stat st;
  EXPECT_EQ(stat((base + "/board/dev/sonar0").c_str(), &st), 0);
  EXPECT_EQ(stat((base + "/board/dev/input/event6").c_str(), &st), 0);
  EXPECT_NE(stat((base + "/FATAL.LOG").c_str(), &st), 0) << pelvar_test_read(base + "/FATAL.LOG");
  std::error_code ec;
  // This test has no fixture, so it removes its folder itself.
  std::filesystem::remove_all(base, ec);
}
