// A crash in the middle of a save never tears the store: a child process
// saves generation after generation of settings and data blocks and is
// killed with SIGKILL at random moments, many times; and a save, the
// clean-up of an interrupted save and a failing save are each stopped after
// every one of their steps. After each stop the store, opened as the next
// start would open it, holds exactly the last committed generation or the
// one being saved: every value of one save, never a mixture or garbage.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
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

// Generation g: the rewritten settings hold g, and slot kNewSlotBase + g is
// added.
void StoreGeneration(U32 g) {
  NVR_ENTRY e;
  for (U32 k = 0; k < kSettings; k++) {
    e.id = IdOfSlot(k * 37);
    e.data = DB_VALUE_U32(g);
    H_NVRAM_bWriteFCID(&e);
  }
  e.id = IdOfSlot(kNewSlotBase + g);
  e.data = DB_VALUE_U32(g);
  H_NVRAM_bWriteFCID(&e);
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
    StoreGeneration(g);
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
  // 12 s of rounds on a quiet machine; a loaded one goes on, up to a hard
  // limit, until it has killed as often as the check below asks.
  auto more = [&](int round) {
    const auto spent = std::chrono::steady_clock::now() - start;
    if (spent > std::chrono::seconds(120) || round >= 600) return false;
    return kills < 20 || (round < 200 && spent < std::chrono::seconds(12));
  };
  for (int round = 0; more(round); round++) {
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

// ---- Stopped at every step ----------------------------------------------------
// A child runs an operation on the store and is stopped (as by a kill) right
// after its k-th change of a store file, for k = 1, 2, ... until the
// operation runs to its end. After each stop the store, opened as the next
// start opens it, must hold one whole save.

int s_stopAt;
int s_steps;
void StopHook(const char*, const char*) {
  if (++s_steps == s_stopAt) _exit(77);
}

// Runs op in a child stopped after its k-th step; true when it was stopped.
bool RunStoppedAt(int k, const std::function<void()>& op) {
  pid_t pid = fork();
  if (pid == 0) {
    s_stopAt = k;
    s_steps = 0;
    H_NVRAM_vClose();  // opened anew, as a start opens it
    H_NVRAM_vSetStepHook(StopHook);
    op();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status)) << status;
  return WIFEXITED(status) && WEXITSTATUS(status) == 77;
}

// The generation the store holds, checked whole; 0 when it is torn.
U32 StoredGeneration(U32 newest) {
  H_NVRAM_vClose();
  if (H_NVRAM_eInit() != STATE_ACTIVE) return 0;
  NVR_ENTRY e;
  e.id = IdOfSlot(0);
  if (!H_NVRAM_bGetItemByID(&e)) return 0;
  const U32 g = e.data.u32Val;
  for (U32 k = 0; k < kSettings; k++) {
    e.id = IdOfSlot(k * 37);
    if (!H_NVRAM_bGetItemByID(&e) || e.data.u32Val != g) return 0;
  }
  for (U32 n = 1; n <= newest; n++) {
    e.id = IdOfSlot(kNewSlotBase + n);
    const bool bSet = H_NVRAM_bGetItemByID(&e);
    if (bSet != (n <= g) || (bSet && e.data.u32Val != n)) return 0;
  }
  return g;
}

// The setting files of the base directory, by name.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& f : std::filesystem::directory_iterator(dir))
    if (f.is_regular_file()) files[f.path().filename().string()] = pelvar_test_read(f.path().string());
  return files;
}

void Restore(const std::string& dir, const std::map<std::string, std::string>& files) {
  for (const auto& f : std::filesystem::directory_iterator(dir))
    if (f.path().filename().string().rfind("nvr_", 0) == 0) std::filesystem::remove_all(f.path());
  for (const auto& [name, data] : files) std::ofstream(dir + "/" + name, std::ios::binary) << data;
}

TEST(NvramCrash, StoppedAtAnyStepLeavesOneWholeSave) {
  const std::string dir = pelvar_test_base();
  H_NVRAM_eInit();
  StoreGeneration(1);
  H_NVRAM_vFlashWriteBack();
  ASSERT_EQ(StoredGeneration(1), 1u);
  const auto committed = Snapshot(dir);
  // Generation 2 saved up to both new files written, nothing renamed yet.
  ASSERT_TRUE(RunStoppedAt(2, [] {
    StoreGeneration(2);
    H_NVRAM_vFlashWriteBack();
  }));
  const auto interrupted = Snapshot(dir);
  ASSERT_EQ(interrupted.count("nvr_entries.dat.new"), 1u);
  ASSERT_EQ(interrupted.count("nvr_statbit.dat.new"), 1u);

  struct Case {
    const char* name;
    const std::map<std::string, std::string>* start;
    std::function<void()> op;
    std::function<void()> after;  // puts back what the operation needed broken
    U32 want;                     // the generation it ends with when not stopped
  };
  const std::string entries = dir + "/nvr_entries.dat";
  const Case cases[] = {
      {"a save", &committed, [] {
         H_NVRAM_eInit();
         StoreGeneration(2);
         H_NVRAM_vFlashWriteBack();
       }, [] {}, 2},
      {"the clean-up of a save that never took effect", &interrupted, [] { H_NVRAM_eInit(); }, [] {}, 1},
      {"a save whose values cannot be put in place", &committed,
       [&] {
         H_NVRAM_eInit();
         std::filesystem::rename(entries, entries + ".keep");
         std::filesystem::create_directories(entries + "/busy");
         StoreGeneration(2);
         H_NVRAM_vFlashWriteBack();
       },
       [&] {
         std::filesystem::remove_all(entries);
         std::filesystem::rename(entries + ".keep", entries);
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool stopped = true;
    for (int k = 1; stopped && k < 20; k++) {
      Restore(dir, *c.start);
      stopped = RunStoppedAt(k, c.op);
      c.after();
      const U32 g = StoredGeneration(2);
      if (stopped) {
        EXPECT_TRUE(g == 1 || g == 2) << "stopped after step " << k << ": " << g;
      } else {
        EXPECT_EQ(g, c.want);
      }
    }
    EXPECT_FALSE(stopped);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
