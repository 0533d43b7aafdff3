// Buzzer tones and silences, as the stand-in logs them.
#include <sstream>
#include <vector>

#include "kernel/l_options.h"
#include "system/h_tone.h"
#include "test_hw_support.h"

namespace {

using HwTone = HwTest;

// A newline at the end of the text adds no empty last line, so the size of the result is the
// number of log entries, and 0 for an empty log.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// "12.345 tone 2000" -> milliseconds and the rest.
std::pair<long, std::string> Split(const std::string& line) {
  size_t dot = line.find('.');
  size_t space = line.find(' ');
  // 12 * 1000 + 345 = 12345. This needs exactly three digits after the dot: "12.5" would give
  // 12005.
  long ms = std::stol(line.substr(0, dot)) * 1000 + std::stol(line.substr(dot + 1, space - dot - 1));
  return {ms, line.substr(space + 1)};
}

}  // namespace

TEST_F(HwTone, FrequenciesAndSilencesAreLoggedInOrder) {
  H_TONE_vInit();
  H_TONE_vStopTone();  // nothing sounds: nothing to silence
  H_TONE_vStartTone(2000.7f);
  H_TONE_vStartTone(1000.0f);
  usleep(20 * 1000);
  H_TONE_vStopTone();
  H_TONE_vStopTone();
  H_TONE_vStartTone(3500.0f);
  H_TONE_vStopTone();
  std::vector<std::string> lines = Lines(HwRead("/dev/buzzer0"));
  // The loop below indexes expected[] by line number, so a wrong count has to end the test here.
  ASSERT_EQ(lines.size(), 5u) << HwRead("/dev/buzzer0");
  // 2000.7 is cut to 2000, a new tone replaces a sounding one without a silence between, and the
  // repeated stop logs nothing.
  const char* expected[] = {"tone 2000", "tone 1000", "silence", "tone 3500", "silence"};
  long last = -1;
  for (size_t i = 0; i < lines.size(); i++) {
    auto [ms, text] = Split(lines[i]);
    EXPECT_EQ(text, expected[i]);
    // Two entries may fall in the same millisecond, so equal times are allowed.
    EXPECT_GE(ms, last);
    last = ms;
  }
  EXPECT_GE(Split(lines[2]).first - Split(lines[1]).first, 20);
}

TEST_F(HwTone, NoToneOptionKeepsTheBuzzerShut) {
  opt_notone = TRUE;
  H_TONE_vStartTone(2000.0f);
  H_TONE_vStopTone();
  EXPECT_EQ(HwRead("/dev/buzzer0"), "");
}

TEST_F(HwTone, SecondDeviceNameAndNoDevice) {
  // The fixture has prepared only the first name, so after the renaming the tone must find the
  // second.
  std::rename(HwBoard("/dev/buzzer0").c_str(), HwBoard("/dev/buzzer").c_str());
  H_TONE_vStartTone(440.0f);
  H_TONE_vStopTone();
  EXPECT_EQ(Lines(HwRead("/dev/buzzer")).size(), 2u);
  unlink(HwBoard("/dev/buzzer").c_str());
  H_TONE_vStartTone(440.0f);  // silent, and no harm done
  H_TONE_vStopTone();
}
