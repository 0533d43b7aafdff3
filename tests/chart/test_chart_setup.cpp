// Chart discovery and set-up on the chart task with generated cards: the
// card name from the volume label or the first chart, the pairing of a
// chart set, "IPEN", the Chart Select menu and the saved choice of a
// missing card, the bound of 372 files per card, a Lakeside card, the chart
// language, and a chart file truncated under the set-up.
#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include <cmath>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <fstream>
#include <string>
#include <vector>

#include "chart/t_chart.h"
#include "chart/t_chart_setup.h"
#include "chart/u_chart_cache.h"
#include "kernel/l_log.h"
#include "kernel/l_task.h"
#include "chart_card.h"
#include "chartgen/chartgen_card.h"
#include "pelvar_menu_held.h"
#include "pelvar_task_test.h"
#include "ui/t_alarm.h"
#include "ui/u_menu.h"

namespace {

namespace fs = std::filesystem;

std::vector<U8> FileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<U8>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void Write(const std::string& path, const std::vector<U8>& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
}

// The chart task as a worker that runs one body at a time behind its
// recovery point, so that a test can run several set-ups.
// Never destroyed: the worker still waits on them when the process exits.
std::mutex& g_lock = *new std::mutex;
std::condition_variable& g_wake = *new std::condition_variable;
void (*g_pfWork)(void) = nullptr;
int g_outcome = 0;  // 0 running, 1 finished, 2 recovered

// Its wait is not the kernel's: the end of the process wakes it through
// this, so that it stops at once.
void WakeWorker() {
  { std::lock_guard<std::mutex> hold(g_lock); }
  g_wake.notify_all();
}

void Worker() {
  L_TASK_vOnTerminateWake(WakeWorker);
  for (;;) {
    void (*pfWork)(void) = nullptr;
    {
      std::unique_lock<std::mutex> hold(g_lock);
      g_wake.wait(hold, [] { return g_pfWork != nullptr || L_TASK_bTerminated(); });
      pfWork = g_pfWork;
    }
    L_TASK_vCheckTerminated();
    int outcome = 2;
    jmp_buf* pJump = U_CHART_CACHE_pJumpBuffer();
    if (setjmp(*pJump) == 0) {
      pfWork();
      outcome = 1;
    }
    {
      std::lock_guard<std::mutex> hold(g_lock);
      g_pfWork = nullptr;
      g_outcome = outcome;
    }
    g_wake.notify_all();
  }
}

// Runs the body on the chart task: 1 when it came to its end, 2 when a
// read took the recovery jump, 0 when it did not end within two minutes.
int OnChartTask(void (*pfWork)(void)) {
  static const bool s_bStarted = [] {
    TaskParams[CHARTTASK - 1].TParamStartFunction = Worker;
    return L_TASK_Start(CHARTTASK) == 0;
  }();
  if (!s_bStarted) return 0;
  std::unique_lock<std::mutex> hold(g_lock);
  g_outcome = 0;
  g_pfWork = pfWork;
  g_wake.notify_all();
  g_wake.wait_for(hold, std::chrono::minutes(2), [] { return g_outcome != 0; });
  return g_outcome;
}

class ChartSetup : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    U_CHART_CACHE_vInit();
    H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    // The generator's set, whose files the tests name as they need.
    std::string error;
    ASSERT_TRUE(chartgen::WriteCard(m_dir + "/gen", &error)) << error;
    const std::string g = m_dir + "/gen/MAROVIA/CHARTS/" + chartgen::CHART_STEM;
    m_nv2 = FileBytes(g + ".NV2");
    m_bp2 = FileBytes(g + ".BP2");
    m_ap = FileBytes(g + ".AP");
    L_SEMA_SetPending(SEMA_CHART3D_SETUP);
  }
  std::string Card(int slot) { return m_dir + "/board/mnt/mmc" + std::to_string(slot); }
  void AbcCard(int slot, bool bLabel) {
    const std::string charts = Card(slot) + "/MAROVIA/CHARTS/";
    Write(charts + "ABC.NV2", m_nv2);
    Write(charts + "ABC.BP2", m_bp2);
    Write(charts + "ABC.AP", m_ap);
    if (bLabel) Write(Card(slot) + "/MYCARD", {});
  }
  static void Present(int slot, bool b) {
    H_DATABASE_bUpdateEverythingBoolean(slot == 0 ? FCID("CSD0") : FCID("CSD1"), b ? TRUE : FALSE, P_NORMAL,
                                        D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  }
  static void RunChartSetUp() { T_CHART_vSetupCharts(12, FALSE); }
  // Runs the set-up on the chart task; TRUE when it came to its end.
  static bool RunSetup() {
    return OnChartTask(RunChartSetUp) == 1;
  }
  static std::string CardName(int slot) {
    void* p = nullptr;
    if (!H_DATABASE_bFetchVoidPointer(slot == 0 ? FCID("CCHA") : FCID("CCH1"), &p, nullptr, nullptr)) return "<none>";
    return p == nullptr ? "<null>" : static_cast<const char*>(p);
  }
  // The English choices of the last Chart Select registration.
  static std::vector<std::string> Choices() {
    std::vector<std::string> v;
    bool bSeen = false;
    pelvar_test_drain(M_MENU, [&](GENERIC_MESSAGE* g) {
      if (g->Cmd != CMD_ID_REGISTER_MENU_ITEM) return std::string();
      const MENU_DESCRIPTOR& d = reinterpret_cast<MSG_ADD_MENU_ITEM*>(g)->descriptor;
      if (d.menuPriority != MENU_CHART_SELECT) return std::string();
      EXPECT_STREQ(d.pMenuName[0], "Chart Select");
      EXPECT_EQ(d.parameters.selector.FourCharId, FCID("SCSL"));
      pelvar_expect_menu_held(d);
      v.clear();
      bSeen = true;
      for (U32 i = 0; i < d.parameters.selector.numberSelections; i++)
        v.push_back(d.parameters.selector.pSelectionList[i][0]);
      return std::string();
    });
    if (!bSeen) v.push_back("<no registration>");
    return v;
  }
  static std::vector<std::string> Notes() {
    std::vector<std::string> v;
    pelvar_test_drain(M_ALARM, [&](GENERIC_MESSAGE* g) {
      const auto* a = reinterpret_cast<const ALARM_SET_MESSAGE*>(g);
      if (g->Cmd == CMD_ID_SET_ALARM && a->Priority == NAV_UI_ALARM && a->pMessageString) v.push_back(a->pMessageString);
      return std::string();
    });
    return v;
  }
  // The chart id of the list entry holding a file name (-2 when none).
  static S32 IdOf(const char* pcName) {
    for (S32 i = 0; i < T_CHART_nNumCharts(); i++) {
      const S32 id = T_CHART_pChartListEntry(i)->iChartId;
      if (id >= 0 && strcmp(U_CHART_CACHE_pcGetFileName(id), pcName) == 0) return id;
    }
    return -2;
  }
  std::vector<U8> m_nv2, m_bp2, m_ap;
};

}  // namespace

TEST_F(ChartSetup, TheCardNameThePairedSetAndTheMenu) {
  struct Case {
    const char* what;
    bool bLabel;
    const char* name;
  } cases[] = {{"with the volume label", true, "MYCARD"}, {"without a label", false, "ABC"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Card(0));
    AbcCard(0, c.bLabel);
    Present(0, true);
    ASSERT_TRUE(RunSetup());
    EXPECT_EQ(CardName(0), c.name);
    EXPECT_EQ(T_CHART_nNumCharts(), 3);
    const S32 nv2 = IdOf("ABC.NV2"), bp2 = IdOf("ABC.BP2"), ap = IdOf("ABC.AP");
    ASSERT_GE(nv2, 0);
    ASSERT_GE(bp2, 0);
    ASSERT_GE(ap, 0);
    EXPECT_EQ(U_CHART_CACHE_s32GetBP2ChartId(nv2), bp2);
    EXPECT_EQ(U_CHART_CACHE_s32GetAPChartId(nv2), ap);
    BOOLEAN bPen = FALSE;
    EXPECT_TRUE(H_DATABASE_bFetchBoolean(FCID("IPEN"), &bPen, nullptr, nullptr) && bPen);
    EXPECT_EQ(Choices(), (std::vector<std::string>{"Auto", "Chartaq", "Left Chart Card"}));
    EXPECT_TRUE(T_CHART_READB_bIsChartCard(0));
    EXPECT_FALSE(T_CHART_READB_bIsLakesideCard(0));
    // The chart's own tables: text resources, the BP2 file's port services
    // and a best zoom level for each of its maps.
    S32 entry = -1;
    for (S32 i = 0; i < T_CHART_nNumCharts(); i++)
      if (T_CHART_pChartListEntry(i)->iChartId == nv2) entry = i;
    ASSERT_GE(entry, 0);
    EXPECT_EQ(T_CHART_pChartListEntry(entry)->ucChartSelectFileType, CHART_SELECT_BOTTOMCHART);
    EXPECT_NE(T_CHART_pResourceContext(entry), nullptr);
    EXPECT_NE(T_CHART_pBluePagesTable(entry, TRUE), nullptr);
    const MAPDIRECTORY2* d = T_CHART_pMapDirectory(entry);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->iNumOfMaps, chartgen::MAP_COUNT);
    for (S32 j = 0; j < d->iNumOfMaps; j++) {
      const MAPHEADER2& h = d->sMapHeader[j];
      const S32 best = (S32)lrint(log(h.fMinField * 0.00026993904776301513) * 1.4426950420544162) + h.sEnvLim.iMaxOvz + 15;
      EXPECT_EQ(T_CHART_s32BestChartScale(entry, j), best) << "map " << j;
    }
    EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_CHART3D_SETUP), -lsSEMA_DONE) << "semaphore 141 not signalled";
    L_SEMA_SetPending(SEMA_CHART3D_SETUP);
  }
}

TEST_F(ChartSetup, ASavedCardChoiceWithoutItsCardBecomesAutoWithANote) {
  struct Case {
    const char* what;
    bool bLeft, bRight;
    S32 saved, expected;
    bool bNote;
  } cases[] = {
      {"no card, right card chosen", false, false, 4, 0, true},
      {"left card only, right card chosen", true, false, 4, 0, true},
      {"left card only, left card chosen", true, false, 2, 2, false},
      {"right card only, left card chosen", false, true, 2, 0, true},
      {"no card, internal chart chosen", false, false, 1, 1, false},
      {"a value no menu offers", true, true, 9, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Card(0));
    fs::remove_all(Card(1));
    if (c.bLeft) AbcCard(0, true);
    if (c.bRight) AbcCard(1, true);
    Present(0, c.bLeft);
    Present(1, c.bRight);
    H_DATABASE_bUpdateEverythingS32(FCID("SCSL"), c.saved, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    Notes();
    ASSERT_TRUE(RunSetup());
    S32 now = -1;
    H_DATABASE_bFetchS32(FCID("SCSL"), &now, nullptr, nullptr);
    EXPECT_EQ(now, c.expected);
    const std::vector<std::string> notes = Notes();
    if (c.bNote)
      EXPECT_EQ(notes, std::vector<std::string>{"Selected Chart Card not found. Switching to Auto Chart Select."});
    else
      EXPECT_TRUE(notes.empty());
    if (!c.bLeft && !c.bRight) {
      EXPECT_EQ(Choices(), std::vector<std::string>{"Auto"});
    }
    Choices();
  }
}

TEST_F(ChartSetup, ACardContributesAtMost372FilesAndNv3MakesALakesideCard) {
  const std::string charts = Card(0) + "/MAROVIA/CHARTS/";
  for (int i = 0; i < 400; i++) {
    char name[16];
    snprintf(name, sizeof name, "C%03d.BP2", i);
    Write(charts + name, m_bp2);
  }
  Write(Card(1) + "/MAROVIA/CHARTS/LAKE.NV3", m_nv2);
  Present(0, true);
  Present(1, true);
  ASSERT_TRUE(RunSetup());
  S32 fromSlot0 = 0, lake = -1;
  for (S32 i = 0; i < T_CHART_nNumCharts(); i++) {
    const S32 id = T_CHART_pChartListEntry(i)->iChartId;
    if (id >= 0 && U_CHART_CACHE_s32GetChartDevice(id) == 0) fromSlot0++;
    if (id >= 0 && strcmp(U_CHART_CACHE_pcGetFileName(id), "LAKE.NV3") == 0) lake = i;
  }
  EXPECT_EQ(fromSlot0, 372);
  EXPECT_EQ(T_CHART_nNumCharts(), 373);
  ASSERT_GE(lake, 0);
  EXPECT_EQ(T_CHART_pChartListEntry(lake)->ucChartSelectFileType, CHART_SELECT_TOPLAKESIDE);
  EXPECT_TRUE(T_CHART_READB_bIsLakesideCard(1));
  EXPECT_FALSE(T_CHART_READB_bIsChartCard(1));
  EXPECT_EQ(CardName(1), "LAKE");
  EXPECT_EQ(Choices(), (std::vector<std::string>{"Auto", "Right Lakeside Card"}));
}

TEST(ChartLanguage, TheUiLanguageGivesTheChartLanguageAndBluePages) {
  struct Case {
    U32 language;
    const char* code;
    S32 bluePages;
  } cases[] = {{0, "EN", 1}, {1, "DA", 1}, {4, "FR", 3}, {5, "DE", 4}, {8, "IT", 2},
               {12, "ES", 5}, {14, "CS", 1}, {15, "EN", 1}, {20, "EN", 1}, {21, "EN", 1}, {0xFFFFFFFFu, "EN", 1}};
  for (const Case& c : cases) {
    S32 bp = -1;
    EXPECT_STREQ(T_CHART_pcChartLanguage(c.language, &bp), c.code) << c.language;
    EXPECT_EQ(bp, c.bluePages) << c.language;
  }
}

namespace {

std::string g_truncate;
void TruncateChart() { truncate(g_truncate.c_str(), 512); }

}  // namespace

TEST_F(ChartSetup, AChartTruncatedUnderTheSetUpEndsUnusable) {
  AbcCard(0, true);
  Present(0, true);
  g_truncate = Card(0) + "/MAROVIA/CHARTS/ABC.NV2";
  T_CHART_SETUP_vSetAfterDiscoveryHook(TruncateChart);
  ASSERT_TRUE(RunSetup()) << "the set-up did not end";
  T_CHART_SETUP_vSetAfterDiscoveryHook(nullptr);
  EXPECT_EQ(IdOf("ABC.NV2"), -2) << "the truncated chart is still in use";
  EXPECT_GE(T_CHART_nSetupRestarts(), 1);
  EXPECT_LE(T_CHART_nSetupRestarts(), CHART_SETUP_RESTARTS);
  EXPECT_GE(IdOf("ABC.BP2"), 0) << "the rest of the card stays";
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_CHART3D_SETUP), -lsSEMA_DONE);
}

// The internal charts are the files of the fixed list that the internal
// folder holds, exactly as named (a link counts as its target), in the
// list's order; other files there are not charts, and a missing folder
// gives none.
TEST_F(ChartSetup, InternalChartsAreTheListedNamesTheFolderHoldsInTheListsOrder) {
  const std::string internal = std::string(L_UTILS_cpGetPathnamePtr()) + "/MAROVIA/CHARTS/";
  Write(internal + "WEST.nv2", m_nv2);
  Write(internal + "world.nv2", m_nv2);
  Write(internal + "OTHER.nv2", m_nv2);
  Write(internal + "wi.nv2", m_nv2);
  fs::create_symlink(internal + "WEST.nv2", internal + "MI.nv2");
  auto internals = [] {
    std::vector<std::string> v;
    for (S32 i = 0; i < T_CHART_nNumCharts(); i++) {
      const CHARTCONFIG2* e = T_CHART_pChartListEntry(i);
      if (e->iChartId >= 0 && e->ucChartSelectFileType == CHART_SELECT_INTERNAL)
        v.push_back(U_CHART_CACHE_pcGetFileName(e->iChartId));
    }
    return v;
  };
  ASSERT_TRUE(RunSetup());
  EXPECT_EQ(internals(), (std::vector<std::string>{"world.nv2", "MI.nv2", "WEST.nv2"}));
  fs::remove_all(std::string(L_UTILS_cpGetPathnamePtr()) + "/MAROVIA");
  ASSERT_TRUE(RunSetup());
  EXPECT_TRUE(internals().empty());
}
