// The NVRAM task: first start, settings carried from one run to the next
// (also from a store written in place by earlier software), the layout
// version check, the save pass and its state rules, header items saved at
// once, the requests of other tasks, and a store that cannot be read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/nvr_msg.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "nvram_in_place.h"
#include "pelvar_test.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "system/h_nvram.h"
#include "system/t_nvram.h"
#include "system/u_shutdown.h"

namespace {

constexpr SEMA kAck = SEMA_USER_TEST;

U32 LE(const std::string& s, size_t off) {
  return (U32)(U8)s[off] | ((U32)(U8)s[off + 1] << 8) | ((U32)(U8)s[off + 2] << 16) | ((U32)(U8)s[off + 3] << 24);
}

void LogToStderr() { dup2(2, 1); }

FOURCHARID FCID_of(const char* s) {
  return (U32)(U8)s[0] | ((U32)(U8)s[1] << 8) | ((U32)(U8)s[2] << 16) | ((U32)(U8)s[3] << 24);
}

// Starts the NVRAM task and waits for its directory item.
void StartNvram(bool bInitDatabase = true) {
  if (bInitDatabase) H_DATABASE_vInit();
  L_MBOX_DefineSema(M_NVRAM, SEMA_MBOX_NVRAM);
  TaskParams[NVRTASK - 1].TParamStartFunction = T_NVRAM_vMain;
  ASSERT_EQ(L_TASK_Start(NVRTASK), 0);
  for (int i = 0; i < 1000; i++) {
    if (H_DATABASE_bFetch(FCID("TNVR"), nullptr, nullptr, nullptr)) {
      // One round trip: the task has set up its save timer and serves requests.
      GENERIC_MESSAGE m = {};
      m.Cmd = CMD_ID_READ_NMEA2K_DATA;  // ignored by the task
      ASSERT_EQ(L_MBOX_SendWait(M_NVRAM, &m, 3, SEMA_USER_TEST), 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  FAIL() << "the NVRAM task did not come up";
}

// Sends a request and waits until the task has handled it.
template <typename T>
void Request(T* msg, CMD_ID cmd) {
  msg->Header.Cmd = cmd;
  ASSERT_EQ(L_MBOX_SendWait(M_NVRAM, msg, 3, kAck), 0);
}

// Runs the save pass and waits for it to finish. The save semaphore stays
// signalled while the task drains its mailbox; once the task has taken it,
// or waits with it signalled (and so takes it before any later message), one
// round trip ends after the save.
void Save() {
  L_SEMA_Signal(SEMA_NVRAM_UPDATE);
  while (L_SEMA_GetWaitingTaskID(SEMA_NVRAM_UPDATE) == -lsSEMA_DONE)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  GENERIC_MESSAGE m = {};
  m.Cmd = CMD_ID_READ_NMEA2K_DATA;  // ignored by the task
  ASSERT_EQ(L_MBOX_SendWait(M_NVRAM, &m, 3, kAck), 0);
}

class NvramTask : public ::testing::Test {
 protected:
  void SetUp() override { m_dir = pelvar_test_base(); }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }
  std::string Entries() const { return pelvar_test_read(m_dir + "/nvr_entries.dat"); }
  std::string Bits() const { return pelvar_test_read(m_dir + "/nvr_statbit.dat"); }
  // The stored value of a slot on disk, or -1 when the slot is not stored.
  long long Stored(FOURCHARID id) const {
    const U32 slot = H_NVRAM_u32Slot(id);
    const std::string e = Entries(), b = Bits();
    if (e.size() != 186636 || b.size() != 5836) return -1;
    if (!((LE(b, 4 * (slot / 32)) >> (slot % 32)) & 1)) return -1;
    return LE(e, 4 * slot);
  }
  std::string m_dir;
};

using NvramTaskDeathTest = NvramTask;

TEST_F(NvramTask, FirstStartOnAnEmptyDirectory) {
  StartNvram();
  EXPECT_EQ(Stored(FCID("NVER")), 0xFFFFFFF8ll);
  EXPECT_EQ(LE(Entries(), 4 * 46656), 0xFFFFFFF8u);
  EXPECT_EQ(LE(Bits(), 4 * 1458) & 1u, 1u);
  BOOLEAN b = FALSE;
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(FCID("CNVR"), &b, nullptr, nullptr));
  EXPECT_TRUE(b);
  U32 mbox = 0;
  DB_ATTRIBUTES a;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("TNVR"), &mbox, nullptr, &a));
  EXPECT_EQ(mbox, 14u);
  EXPECT_EQ(a.DataType, D_MAILBOX);
  MULTI_FETCH_CONTROL_STRUCTURE w = {};
  w.cMatch = 'S';
  EXPECT_FALSE(H_DATABASE_bFetchNextBeginningWith(&w));  // no setting loaded
}

TEST_F(NvramTask, SettingsWrittenByOneRunAreReadByTheNext) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    StartNvram();
    H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SSS2"), 7, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SABC"), 5, P_DEFAULT_SETTING);
    H_DATABASE_bUpdateValueU32(FCID("SMDL"), 413, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("CXYZ"), 9, P_NORMAL);  // a state: not saved
    U_SHUTDOWN_vShutdown(nullptr);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  StartNvram();
  DATABASE_ELEMENT e;
  ASSERT_TRUE(H_DATABASE_bFetchElement(FCID("SSS2"), &e));
  EXPECT_TRUE(e.bCreated);
  EXPECT_EQ(e.dbValue.u32Val, 7u);
  EXPECT_EQ(e.u32Priority, (U32)P_NORMAL);
  ASSERT_TRUE(H_DATABASE_bFetchElement(FCID("SABC"), &e));
  EXPECT_EQ(e.dbValue.u32Val, 5u);
  EXPECT_EQ(e.u32Priority, (U32)P_NORMAL);  // saved settings load at priority 2
  // So a task's default no longer overrides it.
  EXPECT_TRUE(H_DATABASE_bUpdateValueU32(FCID("SABC"), 1, P_DEFAULT_SETTING));
  U32 v = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("SMDL"), &v, nullptr, nullptr));
  EXPECT_EQ(v, 413u);
  EXPECT_FALSE(H_DATABASE_bFetch(FCID("CXYZ"), nullptr, nullptr, nullptr));
}

TEST_F(NvramTask, AnotherLayoutVersionKeepsOnlyModelAndCountry) {
  NVR_ENTRY e;
  auto put = [&](FOURCHARID id, U32 v) {
    e.id = id;
    e.data = DB_VALUE_U32(v);
    ASSERT_TRUE(H_NVRAM_bWriteFCID(&e));
  };
  H_NVRAM_eInit();
  put(FCID("NVER"), (U32)-7);
  put(FCID("SMDL"), 413);
  put(FCID("SCFO"), 2);
  put(FCID("SSS2"), 5);
  H_NVRAM_vFlashWriteBack();
  SONAR_DATA_BLOCK block = {};
  ASSERT_TRUE(H_NVRAM_bWriteSonarData(&block));
  H_NVRAM_vClose();

  StartNvram();
  U32 v = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("SMDL"), &v, nullptr, nullptr));
  EXPECT_EQ(v, 413u);
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("SCFO"), &v, nullptr, nullptr));
  EXPECT_EQ(v, 2u);
  EXPECT_FALSE(H_DATABASE_bFetch(FCID("SSS2"), nullptr, nullptr, nullptr));
  EXPECT_EQ(Stored(FCID("NVER")), 0xFFFFFFF8ll);
  EXPECT_EQ(Stored(FCID("SMDL")), 413);
  EXPECT_EQ(Stored(FCID("SCFO")), 2);
  EXPECT_EQ(Stored(FCID("SSS2")), -1);
  MSG_READ_SONAR_DATA r = {};
  SONAR_DATA_BLOCK out;
  r.pSonarData = &out;
  r.bSuccess = TRUE;
  Request(&r, CMD_ID_READ_SONAR_DATA);
  EXPECT_FALSE(r.bSuccess);
}

TEST_F(NvramTask, ChangedAndChangedBackIsNotWritten) {
  StartNvram();
  H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SSS2"), 1, P_NORMAL);
  Save();
  EXPECT_EQ(Stored(FCID("SSS2")), 1);
  const U32 before = H_NVRAM_u32WriteBackCount();
  H_DATABASE_bUpdateValueU32(FCID("SSS2"), 2, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SSS2"), 1, P_NORMAL);
  Save();
  EXPECT_EQ(H_NVRAM_u32WriteBackCount(), before);  // nothing was rewritten
  H_DATABASE_bUpdateValueU32(FCID("SSS2"), 3, P_NORMAL);
  Save();
  EXPECT_EQ(H_NVRAM_u32WriteBackCount(), before + 1);
  EXPECT_EQ(Stored(FCID("SSS2")), 3);
}

TEST_F(NvramTask, NothingIsSavedWithoutASystemState) {
  StartNvram();
  H_DATABASE_bUpdateValueU32(FCID("SSS2"), 4, P_NORMAL);
  Save();
  EXPECT_EQ(Stored(FCID("SSS2")), -1);
}

TEST_F(NvramTask, PointOfSaleAndBurnInSaveOnlyTheListedSettings) {
  StartNvram();
  for (U32 state : {STATE_POINT_OF_SALE, STATE_BURN_IN}) {
    H_DATABASE_bUpdateValueU32(FCID("CCST"), state, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SSS2"), 9 + state, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), 4 + state, P_NORMAL);
    Save();
    EXPECT_EQ(Stored(FCID("SSS2")), -1) << state;
    EXPECT_EQ(Stored(FCID("SLNG")), 4 + state) << state;
  }
}

TEST_F(NvramTask, HeaderChangeIsWrittenAtOnce) {
  StartNvram();
  H_DATABASE_bUpdateValueU32(FCID("SMDL"), 414, P_NORMAL);
  bool seen = false;
  for (int i = 0; i < 500 && !seen; i++) {
    seen = Stored(FCID("SMDL")) == 414;
    if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(seen);
}

TEST_F(NvramTask, DataBlockRequests) {
  StartNvram();
  SONAR_DATA_BLOCK s;
  for (int i = 0; i < 254; i++) s.au16Data[i] = (U16)(7 * i);
  MSG_WRITE_SONAR_DATA w = {};
  w.pSonarData = &s;
  Request(&w, CMD_ID_WRITE_SONAR_DATA);
  EXPECT_TRUE(w.bSuccess);
  EXPECT_EQ(pelvar_test_read(m_dir + "/sonar.dat").size(), 508u);
  SONAR_DATA_BLOCK back = {};
  MSG_READ_SONAR_DATA r = {};
  r.pSonarData = &back;
  Request(&r, CMD_ID_READ_SONAR_DATA);
  EXPECT_TRUE(r.bSuccess);
  EXPECT_EQ(std::memcmp(&s, &back, sizeof s), 0);

  PERSONALIZATION_DATA_BLOCK p;
  for (int i = 0; i < 126; i++) p.au16Data[i] = (U16)(i + 1);
  MSG_WRITE_PERSONALIZED pw = {};
  pw.pPersonData = &p;
  Request(&pw, CMD_ID_WRITE_PERSONALIZED);
  EXPECT_TRUE(pw.bSuccess);
  PERSONALIZATION_DATA_BLOCK pb = {};
  MSG_READ_PERSONALIZED pr = {};
  pr.pPersonData = &pb;
  Request(&pr, CMD_ID_READ_PERSONALIZED);
  EXPECT_TRUE(pr.bSuccess);
  EXPECT_EQ(std::memcmp(&p, &pb, sizeof p), 0);
  MSG_WRITE_PERSONALIZED bad = {};
  bad.pPersonData = nullptr;
  bad.bSuccess = TRUE;
  Request(&bad, CMD_ID_WRITE_PERSONALIZED);
  EXPECT_FALSE(bad.bSuccess);
}

TEST_F(NvramTask, WriteRequestsAndFactoryResetNotice) {
  StartNvram();
  H_DATABASE_bUpdateValueU32(FCID("SLNG"), 3, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("CABC"), 3, P_NORMAL);
  MSG_NVRAM_WRITE_TO_NVR w = {};
  w.id = FCID("SLNG");
  Request(&w, CMD_ID_WRITE_TO_NVR);
  EXPECT_EQ(Stored(FCID("SLNG")), 3);
  w.id = FCID("CABC");  // neither 'F' nor 'S': ignored
  Request(&w, CMD_ID_WRITE_TO_NVR);
  // The factory reset puts the stored language back.
  H_DATABASE_bUpdateValueU32(FCID("SLNG"), 8, P_NORMAL);
  GENERIC_MESSAGE reset = {};
  reset.Cmd = CMD_ID_RESET_POS;
  ASSERT_EQ(L_MBOX_SendWait(M_NVRAM, &reset, 3, kAck), 0);
  U32 v = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("SLNG"), &v, nullptr, nullptr));
  EXPECT_EQ(v, 3u);
}

TEST_F(NvramTask, ItemsWithoutASlotDoNotOverwriteSlotZero) {
  StartNvram();
  H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("S000"), 11, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("FFST"), 12, P_NORMAL);
  Save();
  ::testing::internal::CaptureStdout();
  H_DATABASE_bUpdateValueU32(FCID("FQXZ"), 99, P_NORMAL);
  Save();
  const std::string log = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("FQXZ has no slot"), std::string::npos) << log;
  EXPECT_EQ(Stored(FCID("S000")), 11);
  EXPECT_EQ(Stored(FCID("FFST")), 12);
}

// Terrain mode and the side image's readouts, chosen in menus, are saved
// with the rest though the setting files have no slot for them.
TEST_F(NvramTask, MenuSettingsWithoutSlotAreSaved) {
  StartNvram();
  H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("S000"), 11, P_NORMAL);
  Save();
  const std::string entries = Entries();
  H_DATABASE_bUpdateValueU32(FCID("FKTM"), 1, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("FKRO"), 0, P_NORMAL);
  Save();
  EXPECT_EQ(Entries(), entries);
  const std::string menu = pelvar_test_read(m_dir + "/nvr_menu.dat");
  ASSERT_EQ(menu.size(), 16u);
  EXPECT_EQ(LE(menu, 0), FCID("FKTM"));
  EXPECT_EQ(LE(menu, 4), 1u);
  EXPECT_EQ(LE(menu, 8), FCID("FKRO"));
  EXPECT_EQ(LE(menu, 12), 0u);
}

TEST_F(NvramTask, ScratchRequestErasesTheStore) {
  StartNvram();
  H_DATABASE_bUpdateValueU32(FCID("SMDL"), 414, P_NORMAL);
  GENERIC_MESSAGE m = {};
  m.Cmd = CMD_ID_SCRATCH_NVR;
  ASSERT_EQ(L_MBOX_SendWait(M_NVRAM, &m, 3, kAck), 0);
  EXPECT_FALSE(std::filesystem::exists(m_dir + "/nvr_entries.dat"));
  EXPECT_FALSE(std::filesystem::exists(m_dir + "/nvr_statbit.dat"));
}

// Runs f in a child process (the task starts once per process) and expects
// it to end without a failure.
template <typename F>
void InChild(F f) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    f();
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
}

U32 Fetched(const char* id) {
  U32 v = 0xDEADBEEF;
  H_DATABASE_bFetchU32(FCID_of(id), &v, nullptr, nullptr);
  return v;
}

TEST_F(NvramTask, StoreWrittenInPlaceKeepsEveryValue) {
  using nvram_in_place::Write;
  // The values of a unit of earlier software: model, serial number,
  // language and a sonar setting; with and without "CREV".
  const std::vector<std::pair<const char*, U32>> values = {
      {"SMDL", 413}, {"SEDU", 123456}, {"SENU", 77}, {"SLNG", 3}, {"SSS2", 7}};
  for (bool bCrev : {false, true}) {
    SCOPED_TRACE(bCrev ? "ends at CREV" : "ends at NVER");
    for (const char* f : {"nvr_entries.dat", "nvr_statbit.dat"}) std::filesystem::remove(m_dir + "/" + f);
    ASSERT_TRUE(Write(m_dir, "NVER", (U32)-8));
    for (const auto& [id, v] : values) ASSERT_TRUE(Write(m_dir, id, v));
    if (bCrev) {
      ASSERT_TRUE(Write(m_dir, "CREV", 2));
    }
    ASSERT_EQ(Entries().size(), bCrev ? 186632u : 186628u);

    auto check = [&](bool bAdded) {
      for (const auto& [id, v] : values) EXPECT_EQ(Fetched(id), v) << id;
      if (bCrev) {
        EXPECT_EQ(Fetched("CREV"), 2u);
      }
      if (bAdded) {
        EXPECT_EQ(Fetched("SABC"), 5u);
      }
      BOOLEAN b = FALSE;
      EXPECT_TRUE(H_DATABASE_bFetchBoolean(FCID("CNVR"), &b, nullptr, nullptr) && b);
    };
    // A start, a change, a save (at shutdown), and the next start.
    InChild([&] {
      StartNvram();
      check(false);
      H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
      H_DATABASE_bUpdateValueU32(FCID("SABC"), 5, P_NORMAL);
      U_SHUTDOWN_vShutdown(nullptr);
    });
    EXPECT_EQ(Entries().size(), 186636u);
    EXPECT_EQ(Stored(FCID("SMDL")), 413);
    EXPECT_EQ(Stored(FCID("SEDU")), 123456);
    EXPECT_EQ(Stored(FCID("NVER")), 0xFFFFFFF8ll);
    InChild([&] {
      StartNvram();
      check(true);
    });
  }
}

TEST_F(NvramTask, UnreadableStoreRunsOnDefaultsAndIsLeftAsItIs) {
  using nvram_in_place::Write;
  const std::string bits = m_dir + "/nvr_statbit.dat";
  const std::string entries = m_dir + "/nvr_entries.dat";
  const std::string elsewhere = m_dir + "/elsewhere";
  auto writeStore = [&] {
    for (const std::string& f : {bits, entries, elsewhere}) std::filesystem::remove_all(f);
    ASSERT_TRUE(Write(m_dir, "NVER", (U32)-8));
    ASSERT_TRUE(Write(m_dir, "SMDL", 413));
    ASSERT_TRUE(Write(m_dir, "SSS2", 7));
  };
  // The unit starts, runs on defaults, takes changes and saves, and the
  // store is not touched; then whatever made it unreadable is mended, and
  // the next save saves or not as each case tells.
  struct Case {
    const char* name;
    std::function<void()> breakIt, mend;
    bool bSavedAfterMend;
  };
  const Case cases[] = {
      {"the bit map is a directory",
       [&] {
         std::filesystem::rename(bits, elsewhere);
         std::filesystem::create_directories(bits + "/x");
       },
       // The directory goes: the values left without their bit map are
       // kept aside, and the store is saved into as a new one.
       [&] { std::filesystem::remove_all(bits); }, true},
      {"the values file is a link",
       [&] {
         std::filesystem::rename(entries, elsewhere);
         std::filesystem::create_symlink(elsewhere, entries);
       },
       [] {}, false},
      {"the values file is a link, put back as a file while the unit runs",
       [&] {
         std::filesystem::rename(entries, elsewhere);
         std::filesystem::create_symlink(elsewhere, entries);
       },
       // Readable again, but this run's values are not saved over it.
       [&] {
         std::filesystem::remove(entries);
         std::filesystem::rename(elsewhere, entries);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeStore();
    const std::string origBits = pelvar_test_read(bits), origValues = pelvar_test_read(entries);
    c.breakIt();
    // What is at the store's two paths, links not followed, and what reads through them.
    auto state = [&] {
      std::string out;
      for (const std::string& f : {bits, entries, elsewhere})
        out += std::to_string((int)std::filesystem::symlink_status(f).type()) + ":" + pelvar_test_read(f) + "|";
      return out;
    };
    InChild([&] {
      ::testing::internal::CaptureStdout();
      StartNvram();
      BOOLEAN b = TRUE;
      EXPECT_TRUE(H_DATABASE_bFetchBoolean(FCID("CNVR"), &b, nullptr, nullptr));
      EXPECT_FALSE(b);
      EXPECT_FALSE(H_DATABASE_bFetch(FCID("SSS2"), nullptr, nullptr, nullptr));
      // The start-up task's header registration and a save change nothing.
      const std::string before = state();
      H_DATABASE_bUpdateValueU32(FCID("SMDL"), 500, P_NORMAL);
      MSG_NVRAM_WRITE_TO_HEADER h = {};
      h.id = FCID("SMDL");
      Request(&h, CMD_ID_WRITE_TO_HEADER);
      H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
      H_DATABASE_bUpdateValueU32(FCID("SSS2"), 8, P_NORMAL);
      Save();
      EXPECT_EQ(state(), before);
      c.mend();
      Save();
      if (c.bSavedAfterMend) {
        EXPECT_EQ(Stored(FCID("SSS2")), 8);
        EXPECT_EQ(Stored(FCID("SMDL")), 500);  // the header is saved again too
        EXPECT_EQ(Stored(FCID("NVER")), 0xFFFFFFF8ll);
        EXPECT_EQ(pelvar_test_read(entries + ".old.1"), origValues);
      } else {
        EXPECT_EQ(pelvar_test_read(entries), origValues);
        EXPECT_EQ(pelvar_test_read(bits), origBits);
      }
      const std::string log = ::testing::internal::GetCapturedStdout();
      EXPECT_NE(log.find("running on defaults"), std::string::npos) << log;
    });
  }
}

TEST_F(NvramTaskDeathTest, SecondRegistrationOfTheDirectoryItemIsFatal) {
  EXPECT_EXIT(
      {
        LogToStderr();
        H_DATABASE_vInit();
        H_DATABASE_bUpdateEverythingU32(FCID("TNVR"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
        StartNvram(false);
        std::this_thread::sleep_for(std::chrono::seconds(20));
        exit(0);
      },
      ::testing::ExitedWithCode(10), "Somebody else registered the NVR Task Maibox");
}

TEST_F(NvramTaskDeathTest, ForeignNvrStatusIsFatal) {
  EXPECT_EXIT(
      {
        LogToStderr();
        H_DATABASE_vInit();
        H_DATABASE_bUpdateValueBoolean(FCID("CNVR"), TRUE, P_HIGHEST);
        StartNvram(false);
        std::this_thread::sleep_for(std::chrono::seconds(20));
        exit(0);
      },
      ::testing::ExitedWithCode(10), "Somebody else registered the NVR status");
}

}  // namespace

TEST_F(NvramTask, PersonsChangeIsSavedTenSecondsAfterTheLastKey) {
  // A power cut at the battery switch loses at most this: the figures the
  // save timing keeps.
  EXPECT_EQ(T_NVRAM_SAVE_AFTER_CHANGE_MS, 10000u);
  EXPECT_EQ(T_NVRAM_SAVE_PERIOD_MS, 60000u);
  StartNvram();
  H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
  Save();
  const U32 before = H_NVRAM_u32WriteBackCount();
  EXPECT_EQ(T_NVRAM_s64SaveDueInMs(), -1);
  // Keys pressed in a row, a change among them: one save pass, due ten
  // seconds after the last key.
  T_NVRAM_vPersonChanged();
  H_DATABASE_bUpdateValueU32(FCID("SSS2"), 42, P_NORMAL);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The times are read around the last key: a loaded machine may hold this
  // thread back after it, and the save's delay is counted from before it.
  const auto lastKey = std::chrono::steady_clock::now();
  T_NVRAM_vPersonChanged();
  const S64 due = T_NVRAM_s64SaveDueInMs();
  const auto looked = std::chrono::steady_clock::now();
  EXPECT_GT(due + std::chrono::duration_cast<std::chrono::milliseconds>(looked - lastKey).count(), 9000);
  EXPECT_LE(due, 10000);
  EXPECT_EQ(Stored(FCID("SSS2")), -1);  // not yet: the person may go on
  const auto start = std::chrono::steady_clock::now();
  while (Stored(FCID("SSS2")) != 42 && std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto took = std::chrono::steady_clock::now() - lastKey;
  // The values file goes into place before the bit map does and the pass is
  // counted: a loaded machine may show the value a moment before the count.
  while (H_NVRAM_u32WriteBackCount() == before && std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(Stored(FCID("SSS2")), 42);
  EXPECT_GE(took, std::chrono::milliseconds(9000));
  EXPECT_EQ(H_NVRAM_u32WriteBackCount(), before + 1);
  EXPECT_EQ(T_NVRAM_s64SaveDueInMs(), -1);
}
