// A FIFO where the unit expects a device file or a stand-in: every service
// that reads or writes one returns at once instead of waiting on the FIFO's
// other end.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

#include "common/nvr_msg.h"
#include "kernel/l_gen.h"
#include "kernel/l_options.h"
#include "platform/dd_speed.h"
#include "system/h_backlight.h"
#include "system/h_coproc.h"
#include "system/h_nvram.h"
#include "system/h_tone.h"
#include "test_hw_support.h"

namespace {

const char* const kAnalog = "/sys/class/backlight/lcd-bl/brightness";
const char* const kDigital = "/sys/class/backlight/pwm-backlight/brightness";

struct FifoCase {
  const char* name;
  const char* path;  // a board path, or a file name in the base directory
  bool bBoard;
  std::function<void()> run;
  // What the run leaves behind, given the log it wrote.
  std::function<void(const std::string& log)> check;
};

void PrintTo(const FifoCase& c, std::ostream* os) { *os << c.name; }

std::string HostPath(const FifoCase& c, const std::string& base) {
  return c.bBoard ? HwBoard(c.path) : base + "/" + c.path;
}

// Runs fn on a thread. When it has not returned within ms, the FIFO is fed
// from the other side until it lets go, and false is returned.
bool ReturnsWithin(const std::string& fifo, int ms, const std::function<void()>& fn) {
  std::atomic<bool> done{false};
  std::thread t([&] {
    fn();
    done = true;
  });
  for (int i = 0; i < ms / 10 && !done; i++) usleep(10000);
  const bool ok = done;
  while (!done) {
    int fd = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    if (fd >= 0) {
      char bytes[64];
      memset(bytes, '1', sizeof bytes);
      if (write(fd, bytes, sizeof bytes) < 0) {
      }
      usleep(50000);
      close(fd);
    }
  }
  t.join();
  return ok;
}

void ExpectAdcOff(const char* path, const std::string& log) {
  EXPECT_TRUE(opt_noadc);
  EXPECT_NE(log.find(std::string(path) + " is a FIFO, not a device: taken as missing"), std::string::npos) << log;
  EXPECT_NE(log.find("Could not open adc input dev files"), std::string::npos) << log;
}

const FifoCase kCases[] = {
    {"Battery", "/dev/ainput0", true, [] { H_COPROC_vInitialize(); },
     [](const std::string& log) { ExpectAdcOff("/dev/ainput0", log); }},
    {"TransducerTemperature", "/dev/ainput2", true, [] { H_COPROC_vReadAdcInputs(); },
     [](const std::string& log) { ExpectAdcOff("/dev/ainput2", log); }},
    {"BoardRevision", "/sys/module/board_am335x_vantrel/parameters/system_id", true,
     [] { H_BACKLIGHT_vSetup(M_DISPLAY); },
     [](const std::string& log) {
       EXPECT_EQ(H_BACKLIGHT_nRevisionBits(), 0);
       EXPECT_EQ(HwRead(kAnalog), "255");  // level 10 of the standard table
     }},
    {"AnalogueBacklight", kAnalog, true, [] { H_BACKLIGHT_vSetup(M_DISPLAY); },
     [](const std::string&) { EXPECT_EQ(HwRead(kDigital), "0\n"); }},
    {"DigitalBacklight", kDigital, true, [] { H_BACKLIGHT_vChangeIntensity(DISPLAY_BACKLIGHT_LOW); },
     [](const std::string&) { EXPECT_EQ(HwRead(kAnalog), "0\n"); }},
    {"Coprocessor", "/dev/sonar0", true,
     [] {
       H_COPROC_vInitialize();
       std::vector<U8> block(H_COPROC_DATA_BLOCK_BYTES);
       EXPECT_EQ(H_COPROC_u32Transfer(block.data(), H_COPROC_DATA_BLOCK_BYTES, RECEIVE_FROM_COPROC), 0xFFFFFFFFu);
     },
     [](const std::string& log) {
       EXPECT_FALSE(H_COPROC_bCoprocessorReady());
       EXPECT_NE(log.find("/dev/sonar0 is a FIFO"), std::string::npos) << log;
     }},
    {"Buzzer", "/dev/buzzer0", true,
     [] {
       H_TONE_vStartTone(2000.0f);
       H_TONE_vStopTone();
     },
     [](const std::string&) {
       // Someone listening at the FIFO hears the next tone, as from the device.
       int reader = open(HwBoard("/dev/buzzer0").c_str(), O_RDONLY | O_NONBLOCK);
       ASSERT_GE(reader, 0);
       H_TONE_vStartTone(1000.0f);
       S32 hz = 0;
       EXPECT_EQ(read(reader, &hz, sizeof hz), static_cast<ssize_t>(sizeof hz));
       EXPECT_EQ(hz, 1000);
       H_TONE_vStopTone();
       close(reader);
     }},
    {"PersonalData", "personal.dat", false,
     [] {
       PERSONALIZATION_DATA_BLOCK p;
       EXPECT_FALSE(H_NVRAM_bReadPersonalizationData(&p));
     },
     [](const std::string&) {}},
};

class HwFifo : public HwTest, public ::testing::WithParamInterface<FifoCase> {};

}  // namespace

TEST_P(HwFifo, ServiceReturnsAtOnce) {
  const FifoCase& c = GetParam();
  const std::string fifo = HostPath(c, m_base);
  unlink(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0) << fifo;
  testing::internal::CaptureStdout();
  const bool returned = ReturnsWithin(fifo, 5000, c.run);
  const std::string log = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(returned) << c.path << " held the service up\n" << log;
  c.check(log);
}

INSTANTIATE_TEST_SUITE_P(Devices, HwFifo, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FifoCase>& info) { return std::string(info.param.name); });

using HwFifoDeathTest = HwTest;

TEST_F(HwFifoDeathTest, PaddleWheelFifoIsAMissingPaddleWheel) {
  unlink(HwBoard("/dev/paddlewheel").c_str());
  ASSERT_EQ(mkfifo(HwBoard("/dev/paddlewheel").c_str(), 0666), 0);
  // An open that waits on the FIFO ends by the alarm instead of the reset.
  EXPECT_EXIT((HwLogToStderr(), alarm(5), DD_SPEED_vInit()), ::testing::ExitedWithCode(10),
              "/dev/paddlewheel is a FIFO(.|\n)*DD_SPEED_vInit open\\?");
}
