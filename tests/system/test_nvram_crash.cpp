// A crash in the middle of a save never tears the store: a child process
// saves generation after generation of settings and data blocks and is
// killed with SIGKILL at random moments, many times. After each kill the
// store, opened as the next start would open it, holds exactly the last
// committed generation or the one being saved: every value of one save,
// never a mixture or garbage.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "pelvar_test.h"
#include "system/h_nvram.h"

namespace {

constexpr U32 kSettings = 64;     // settings rewritten by every generation
constexpr U32 kNewSlotBase = 10000;  // generation g also adds slot kNewSlotBase + g

FOURCHARID IdOfSlot(U32 slot) {
  auto c = [](U32 d) -> U32 { return d < 10 ? '0' + d : 'A' + d - 10; };
  return (U32)'S' | (c(slot / 1296) << 8) | (c((slot / 36) % 36) << 16) | (c(slot % 36) << 24);
}

U32 LE(const std::string& s, size_t off) {
  return (U32)(U8)s[off] | ((U32)(U8)s[off + 1] << 8) | ((U32)(U8)s[off + 2] << 16) | ((U32)(U8)s[off + 3] << 24);
}

// The child: saves generations for ever, reporting 'S' g before each save
// and 'C' g once it is committed.
[[noreturn]] void Saver(int fd) {
  if (H_NVRAM_eInit() == STATE_HARDWARE_FAILURE) _exit(3);
  NVR_ENTRY e;
  e.id = IdOfSlot(0);
  U32 g = H_NVRAM_bGetItemByID(&e) ? e.data.u32Val : 0;
  for (;;) {
    g++;
    for (U32 k = 0; k < kSettings; k++) {
      e.id = IdOfSlot(k * 37);
      e.data = DB_VALUE_U32(g);
      H_NVRAM_bWriteFCID(&e);
    }
    e.id = IdOfSlot(kNewSlotBase + g);
    e.data = DB_VALUE_U32(g);
    H_NVRAM_bWriteFCID(&e);
    SONAR_DATA_BLOCK block;
    for (U16& w : block.au16Data) w = (U16)g;
    char msg[5] = {'S'};
    std::memcpy(msg + 1, &g, 4);
    if (write(fd, msg, 5) != 5) _exit(4);
    H_NVRAM_vFlashWriteBack();
    H_NVRAM_bWriteSonarData(&block);
    msg[0] = 'C';
    if (write(fd, msg, 5) != 5) _exit(4);
  }
}

TEST(NvramCrash, KillDuringSavesLeavesOldOrNewValues) {
  const std::string dir = pelvar_test_base();
  std::mt19937 rng(12345);
  U32 committed = 0;  // last generation known to be durable
  int kills = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int round = 0; round < 200 && std::chrono::steady_clock::now() - start < std::chrono::seconds(12); round++) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      Saver(fds[1]);
    }
    close(fds[1]);
    // Wait until the child is saving, then kill it at a random moment.
    char first[5];
    ASSERT_EQ(read(fds[0], first, 5), 5);
    usleep(std::uniform_int_distribution<int>(0, 12000)(rng));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself, status " << status;
    kills++;
    U32 started = committed;
    U32 lastC = committed;
    char msg[5];
    std::memcpy(msg, first, 5);
    do {
      U32 g;
      std::memcpy(&g, msg + 1, 4);
      if (msg[0] == 'S') started = g;
      if (msg[0] == 'C') lastC = g;
    } while (read(fds[0], msg, 5) == 5);
    close(fds[0]);

    // Open the store as the next start would (finishing an interrupted save).
    H_NVRAM_vClose();
    ASSERT_NE(H_NVRAM_eInit(), STATE_HARDWARE_FAILURE);
    const std::string entries = pelvar_test_read(dir + "/nvr_entries.dat");
    const std::string bits = pelvar_test_read(dir + "/nvr_statbit.dat");
    if (lastC == 0 && entries.empty()) continue;  // killed before the first file appeared
    ASSERT_EQ(entries.size(), 186636u) << "round " << round;
    ASSERT_EQ(bits.size(), 5836u) << "round " << round;
    auto bit = [&](U32 slot) { return (LE(bits, 4 * (slot / 32)) >> (slot % 32)) & 1u; };
    // All rewritten settings hold one generation: the committed one or the one being saved.
    ASSERT_TRUE(bit(0));
    const U32 v = LE(entries, 0);
    ASSERT_TRUE(v == lastC || v == started) << "round " << round << " value " << v << " committed " << lastC
                                            << " started " << started;
    for (U32 k = 0; k < kSettings; k++) {
      ASSERT_TRUE(bit(k * 37));
      ASSERT_EQ(LE(entries, 4 * (k * 37)), v) << "slot " << k * 37 << " round " << round;
    }
    // Added slots: present exactly up to the stored generation, with their value.
    for (U32 g = 1; g <= started; g++) {
      const U32 slot = kNewSlotBase + g;
      if (g <= v) {
        ASSERT_TRUE(bit(slot)) << "generation " << g << " v " << v << " started " << started << " round " << round;
        ASSERT_EQ(LE(entries, 4 * slot), g);
      } else {
        ASSERT_FALSE(bit(slot)) << "generation " << g;
      }
    }
    // The data block is whole: one generation throughout.
    const std::string sonar = pelvar_test_read(dir + "/sonar.dat");
    if (!sonar.empty()) {
      ASSERT_EQ(sonar.size(), 508u);
      const U16 w0 = (U16)((U8)sonar[0] | ((U8)sonar[1] << 8));
      for (size_t i = 0; i < 508; i += 2) ASSERT_EQ((U16)((U8)sonar[i] | ((U8)sonar[i + 1] << 8)), w0);
      ASSERT_LE(w0, (U16)started);
    }
    committed = v;
  }
  EXPECT_GE(kills, 20);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
