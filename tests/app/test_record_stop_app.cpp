// A sonar recording that the unit's stop cuts short, through the whole
// program: "Start Recording" in the review view's express menu records the
// simulator's pings to the card in slot 0 for some seconds, then the unit
// is stopped from outside while it records.
//  - SIGTERM stops the unit as a power-off does: the recording is closed
//    whole before the exit (its header of 64 bytes, its index entries the
//    header's count), and the review view lists it at the next start.
//  - kill -9 (what a power cut is to the program) leaves the ping files as
//    they were flushed; the next start finishes the recording from them
//    when the review view reads the card, lists it, and at most the last
//    seconds of pings are missing.
// The figures (bytes of pings a beam, seconds kept) are printed.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app_support.h"
#include "pelvar_test.h"

namespace fs = std::filesystem;
using std::chrono::steady_clock;

namespace {

std::vector<unsigned char> RecFileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

unsigned RecBe32(const std::vector<unsigned char>& b, size_t at) {
  return (unsigned(b[at]) << 24) | (unsigned(b[at + 1]) << 16) | (unsigned(b[at + 2]) << 8) | b[at + 3];
}

size_t RecFileSize(const std::string& path) {
  std::error_code ec;
  const auto n = fs::file_size(path, ec);
  return ec ? 0 : static_cast<size_t>(n);
}

// The recording's folder among the card's own files (what the unit mounts
// at /mnt/mmc0 while it runs).
std::string RecordingFolder(const std::string& base) { return base + "/cards/mmc0/RECORD/R00001"; }

// From the start-up options to the review view, its sonar views made.
bool ToReviewView(AppProcess& app, bool bFirstStart, std::string* why) {
  if (!AppStartFromOptions(app)) return *why = "no start from the options", false;
  if (bFirstStart && !AppLeaveQuickSetup(app)) return *why = "the quick setup stayed", false;
  if (!Logged(app, "register Chart/FK view", 120000)) return *why = "no chart view", false;
  if (!Logged(app, "sonar menus: views of the sonar sources", 60000)) return *why = "no sonar views", false;
  if (!AppViewTo(app, 71, 40)) return *why = "the review view was not reached with VIEW", false;
  return true;
}

// The recording's files as they lie: the header's bytes, and per beam the
// ping file's size and the index's entries (each checked against its ping
// record). The entries' count, the last time stamp of every beam.
struct Files {
  std::vector<unsigned char> header;
  size_t pingBytes[5] = {};
  unsigned entries = 0, lastStampMs = 0;
};

Files ReadFiles(const std::string& folder) {
  Files f;
  f.header = RecFileBytes(folder + ".DAT");
  for (int b = 0; b < 5; b++) {
    char name[16];
    std::snprintf(name, sizeof name, "/B%03d.SON", b);
    const std::vector<unsigned char> son = RecFileBytes(folder + name);
    f.pingBytes[b] = son.size();
    std::snprintf(name, sizeof name, "/B%03d.IDX", b);
    const std::vector<unsigned char> idx = RecFileBytes(folder + name);
    EXPECT_EQ(idx.size() % 8, 0u) << b;
    for (size_t e = 0; e + 8 <= idx.size(); e += 8) {
      const unsigned stamp = RecBe32(idx, e), at = RecBe32(idx, e + 4);
      EXPECT_LT(static_cast<size_t>(at) + 72, son.size() + 1) << b << " entry " << e / 8;
      if (static_cast<size_t>(at) + 72 > son.size()) break;
      EXPECT_EQ(RecBe32(son, at) & 0xFFFFFFFEu, 0xC0DEAB20u) << b;
      EXPECT_EQ(RecBe32(son, at + 10), stamp) << "the index and the record agree";
      f.entries++;
      f.lastStampMs = std::max(f.lastStampMs, stamp);
    }
  }
  return f;
}

// Starts the unit, records for at least seconds (and 100 KB of beam 0),
// then stops it with the signal; the milliseconds recorded before the stop.
long RecordThenStop(const std::string& base, int sig, int seconds) {
  AppProcess app(base, "fake_transducer nodisclaimer");
  std::string why;
  EXPECT_TRUE(ToReviewView(app, true, &why)) << why << "\n" << app.Output();
  if (!why.empty()) return -1;
  EXPECT_TRUE(app.Tap(APP_KEY_MENU));
  EXPECT_TRUE(AppSelectMenuRow(app, "Start Recording", 4));
  EXPECT_TRUE(app.Tap(APP_KEY_RIGHT));
  if (!Logged(app, "recording: /mnt/mmc0/RECORD/R00001 opened", 20000)) {
    ADD_FAILURE() << "no recording\n" << app.Output();
    return -1;
  }
  const auto opened = steady_clock::now();
  const std::string folder = RecordingFolder(base);
  EXPECT_TRUE(WaitFor(
      [&] {
        return RecFileSize(folder + "/B000.SON") >= 100000 && steady_clock::now() - opened >= std::chrono::seconds(seconds);
      },
      120000));
  KeepPng(app, sig == SIGKILL ? "recording_before_kill.png" : "recording_before_stop.png");
  const long ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - opened).count());
  const int status = app.Stop(sig);
  if (sig == SIGKILL) {
    EXPECT_EQ(status, -1) << "killed";
  } else {
    EXPECT_EQ(status, 2) << app.Output();
    EXPECT_NE(app.Output().find("recording: /mnt/mmc0/RECORD/R00001 closed"), std::string::npos)
        << "the stop closed the recording\n"
        << app.Output();
  }
  return ms;
}

// The next start lists the recording in the review view; the log of that
// start.
bool ListedAtTheNextStart(const std::string& base, std::string* log) {
  AppProcess app(base, "fake_transducer nodisclaimer");
  std::string why;
  if (!ToReviewView(app, false, &why)) {
    ADD_FAILURE() << why << "\n" << app.Output();
    return false;
  }
  const bool bListed = WaitFor([&] { return AppOnScreen(app, "R00001.DAT"); }, 30000);
  KeepPng(app, bListed ? "recording_listed.png" : "recording_not_listed.png");
  *log = app.Output();
  EXPECT_EQ(app.Stop(), 2);
  EXPECT_EQ(log->find("AddressSanitizer"), std::string::npos);
  return bListed;
}

}  // namespace

TEST(RecordStopApp, SigtermClosesTheRecordingAndTheNextStartListsIt) {
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  AppInstallSimulationFile(base);
  const long ms = RecordThenStop(base, SIGTERM, 8);
  ASSERT_GT(ms, 0);
  const std::string folder = RecordingFolder(base);
  const Files f = ReadFiles(folder);
  std::printf("SIGTERM after %ld ms of recording: header %zu bytes, %u index entries, beam 0 %zu bytes of pings\n", ms,
              f.header.size(), f.entries, f.pingBytes[0]);
  ASSERT_EQ(f.header.size(), 64u) << "the header written at the stop";
  EXPECT_EQ(RecBe32(f.header, 44), f.entries) << "every ping in the index";
  EXPECT_GT(f.entries, 0u);
  std::string log;
  EXPECT_TRUE(ListedAtTheNextStart(base, &log)) << log;
  EXPECT_EQ(log.find("was not closed"), std::string::npos) << "the stop left nothing to finish";
  std::error_code ec;
  fs::remove_all(base, ec);
}

TEST(RecordStopApp, KillNineLosesAtMostTheLastSeconds) {
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  AppInstallSimulationFile(base);
  const long ms = RecordThenStop(base, SIGKILL, 12);
  ASSERT_GT(ms, 0);
  const std::string folder = RecordingFolder(base);
  const Files cut = ReadFiles(folder);
  std::string log;
  const bool bListed = ListedAtTheNextStart(base, &log);
  const Files f = ReadFiles(folder);
  std::printf("kill -9 after %ld ms of recording: %zu / %zu / %zu / %zu bytes of pings kept (beams 0-3), "
              "header %zu bytes, %u index entries before the next start; after it header %zu bytes, %u pings, "
              "%u ms\n",
              ms, f.pingBytes[0], f.pingBytes[1], f.pingBytes[2], f.pingBytes[3], cut.header.size(), cut.entries,
              f.header.size(), f.entries, f.lastStampMs);
  EXPECT_TRUE(bListed) << log;
  EXPECT_NE(log.find("recording: R00001 was not closed: finished from its ping files"), std::string::npos) << log;
  ASSERT_EQ(f.header.size(), 64u);
  EXPECT_EQ(RecBe32(f.header, 44), f.entries) << "the header counts every indexed ping";
  EXPECT_EQ(RecBe32(f.header, 48), f.lastStampMs);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f.header[32])), "R00001.SON");
  // The pings reach the card every two seconds of pings; a loaded machine
  // may lag behind its pings by a little more.
  EXPECT_GE(static_cast<long>(f.lastStampMs), ms - 5000) << "more than the last seconds were lost";
  std::error_code ec;
  fs::remove_all(base, ec);
}
