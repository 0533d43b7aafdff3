// The tone task on the buzzer stand-in: the record of tones and silences
// shows the frequency and length of each pulse of key clicks, alarm tones and
// fish alarms, the modes decide what sounds, a playing burst drops requests
// by semaphore but is replaced by CMD_ID_PLAY_TONE, and notone keeps the
// buzzer shut.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_options.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "pelvar_test.h"
#include "platform/dd_board.h"
#include "platform/dd_standin.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "ui/t_tone.h"

namespace {

struct Sound {
  int ms;     // log clock at the start
  int hz;     // 0: silence
};

// One pulse heard: its frequency and how long it sounded.
struct Pulse {
  int hz;
  int start;
  int length;
};

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class Tone : public ::testing::Test {
 protected:
  void SetUp() override {
    m_base = pelvar_test_base();
    DD_STANDIN_vPrepare();
    H_DATABASE_vInit();
    L_MBOX_DefineSema(M_TONE, SEMA_MBOX_TONE);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(m_base, ec);
  }

  // Starts the tone task in the given mode ("STMD" written before it starts
  // when mode >= 0) and waits for its start chirp to end.
  void Start(int mode = -1) {
    if (mode >= 0) H_DATABASE_bUpdateValueU32(FCID("STMD"), (U32)mode, P_NORMAL);
    TaskParams[TONETASK - 1].TParamStartFunction = T_TONE_vMain;
    ASSERT_EQ(L_TASK_Start(TONETASK), 0);
    for (int i = 0; i < 500 && !H_DATABASE_bFetch(FCID("TTON"), nullptr, nullptr, nullptr); i++) Sleep(2);
    Sleep(150);
  }

  std::vector<Sound> Record() {
    std::vector<Sound> out;
    std::istringstream in(pelvar_test_read(DD_BOARD_sPath("/dev/buzzer0")));
    for (std::string line; std::getline(in, line);) {
      int s = 0, ms = 0, hz = 0;
      char word[16] = {};
      if (std::sscanf(line.c_str(), "%d.%d %15s %d", &s, &ms, word, &hz) < 3) continue;
      out.push_back({s * 1000 + ms, std::strcmp(word, "tone") == 0 ? hz : 0});
    }
    return out;
  }

  // The pulses heard from record entry `from` on.
  std::vector<Pulse> Pulses(size_t from = 0) {
    std::vector<Sound> r = Record();
    std::vector<Pulse> out;
    for (size_t i = from; i < r.size(); i++) {
      if (r[i].hz == 0) continue;
      int end = i + 1 < r.size() ? r[i + 1].ms : -1;
      out.push_back({r[i].hz, r[i].ms, end < 0 ? -1 : end - r[i].ms});
    }
    return out;
  }

  // The pulses from `from` on once `done` holds of them (5 s at most: a
  // loaded machine plays a burst late, never sooner).
  template <class Done>
  std::vector<Pulse> PulsesWhen(size_t from, Done done) {
    std::vector<Pulse> p = Pulses(from);
    for (int i = 0; i < 500 && !done(p); i++) {
      Sleep(10);
      p = Pulses(from);
    }
    return p;
  }

  void PlayTone(TONE_SEQUENCE seq, BOOLEAN bAlarm, const TONE_BURST* custom = nullptr) {
    auto* m = static_cast<MSG_PLAY_TONE*>(H_MEMORY_pvMalloc(sizeof(MSG_PLAY_TONE)));
    std::memset(m, 0, sizeof *m);
    m->header.Cmd = CMD_ID_PLAY_TONE;
    m->StandardToneID = seq;
    m->pCustomTone = custom;
    m->bAlarmTone = bAlarm;
    ASSERT_EQ(L_MBOX_Send(M_TONE, m, 3, 0), 0);
  }

  std::string m_base;
};

// Frequencies at the normal pitch, lengths within generous margins.
void ExpectPulses(const std::vector<Pulse>& got, const std::vector<std::pair<int, int>>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); i++) {
    EXPECT_EQ(got[i].hz, want[i].first) << "pulse " << i;
    EXPECT_GE(got[i].length, want[i].second - 5) << "pulse " << i;
    EXPECT_LE(got[i].length, want[i].second + 150) << "pulse " << i;
  }
}

}  // namespace

TEST(ToneLength, StandardAndCustomBursts) {
  EXPECT_EQ(T_TONE_u32CalculateToneLength(TONE_LARGE_FISH, nullptr), 240u);
  EXPECT_EQ(T_TONE_u32CalculateToneLength(TONE_TEST, nullptr), 3000u);
  EXPECT_EQ(T_TONE_u32CalculateToneLength(TONE_KEYCLICK_BAD, nullptr), 190u);
  EXPECT_EQ(T_TONE_u32CalculateToneLength(TONE_USE_CUSTOM, nullptr), 0u);
  TONE_BURST custom = {2, 3, {{{1, 2, 3}, 10, 5}, {{1, 2, 3}, 20, 0}, {{1, 2, 3}, 999, 999}}, 7};
  EXPECT_EQ(T_TONE_u32CalculateToneLength(TONE_USE_CUSTOM, &custom), 3u * (10 + 5 + 20 + 0 + 7));
  EXPECT_EQ(T_TONE_u32CalculateToneLength(NUM_STANDARD_TONES, &custom), 3u * 42);
  // Pulses beyond the five a burst holds are never counted.
  custom.u32NumPulses = 1000;
  custom.s32RepeatCount = 1;
  EXPECT_EQ(T_TONE_u32CalculateToneLength(TONE_USE_CUSTOM, &custom), 10u + 5 + 20 + 999 + 999 + 7);
  custom.s32RepeatCount = -1;
  EXPECT_EQ(T_TONE_u32CalculateToneLength(TONE_USE_CUSTOM, &custom), 0xFFFFFFFFu);
}

TEST_F(Tone, StartChirpKeyClicksFishAndAlarm) {
  Start();
  ExpectPulses(Pulses(), {{1000, 50}});  // the start chirp

  size_t mark = Record().size();
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  Sleep(250);
  ExpectPulses(Pulses(mark), {{1010, 70}});

  mark = Record().size();
  L_SEMA_Signal(SEMA_KEYCLICK_BAD);
  Sleep(350);
  ExpectPulses(Pulses(mark), {{1010, 70}, {990, 110}});

  mark = Record().size();
  L_SEMA_Signal(SEMA_FISH_ALARM_LARGE);
  Sleep(600);
  std::vector<Pulse> fish = Pulses(mark);
  ExpectPulses(fish, {{2090, 40}, {2090, 40}, {2090, 40}, {2090, 40}});
  for (size_t i = 1; i < fish.size(); i++) EXPECT_GE(fish[i].start - fish[i - 1].start, 60 - 5);

  mark = Record().size();
  L_SEMA_Signal(SEMA_FISH_ALARM_SMALL);
  Sleep(400);
  ExpectPulses(Pulses(mark), {{1390, 40}, {1390, 40}});

  mark = Record().size();
  PlayTone(TONE_ALARM_ALERT, TRUE);
  Sleep(400);
  ExpectPulses(Pulses(mark), {{2070, 150}});

  mark = Record().size();
  PlayTone(TONE_GENERAL_ALERT, FALSE);
  Sleep(900);
  ExpectPulses(Pulses(mark), {{2070, 150}, {2070, 150}, {2070, 150}});
}

TEST_F(Tone, ModesDecideWhatSounds) {
  struct Case {
    int mode;
    bool click, fish, alarm, other;
  } cases[] = {
      {TONE_MODE_SILENT, false, false, false, false},
      {TONE_MODE_ALARMS_ONLY, false, true, true, false},
  };
  Start(TONE_MODE_SILENT);
  EXPECT_TRUE(Record().empty());  // no start chirp without sounds
  for (const Case& c : cases) {
    H_DATABASE_bUpdateValueU32(FCID("STMD"), (U32)c.mode, P_NORMAL);
    Sleep(50);
    size_t mark = Record().size();
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    Sleep(200);
    EXPECT_EQ(Pulses(mark).size(), c.click ? 1u : 0u) << c.mode;
    mark = Record().size();
    L_SEMA_Signal(SEMA_FISH_ALARM_MEDIUM);
    Sleep(300);
    EXPECT_EQ(Pulses(mark).size(), c.fish ? 2u : 0u) << c.mode;
    mark = Record().size();
    PlayTone(TONE_ALARM_ALERT, TRUE);
    Sleep(300);
    EXPECT_EQ(Pulses(mark).size(), c.alarm ? 1u : 0u) << c.mode;
    mark = Record().size();
    PlayTone(TONE_KEYCLICK_GOOD, FALSE);
    Sleep(200);
    EXPECT_EQ(Pulses(mark).size(), c.other ? 1u : 0u) << c.mode;
  }
  // Key clicks also need "CKCK".
  H_DATABASE_bUpdateValueU32(FCID("STMD"), TONE_MODE_ALL, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("CKCK"), FALSE, P_NORMAL);
  Sleep(50);
  size_t mark = Record().size();
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  Sleep(200);
  EXPECT_TRUE(Pulses(mark).empty());
}

TEST_F(Tone, PlayingBurstDropsSemaphoresButIsReplacedByRequests) {
  Start();
  size_t mark = Record().size();
  L_SEMA_Signal(SEMA_FISH_ALARM_LARGE);
  Sleep(20);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);  // dropped: the fish alarm plays
  PulsesWhen(mark, [](const std::vector<Pulse>& q) { return q.size() >= 4; });
  Sleep(300);  // room for a click that was not dropped
  std::vector<Pulse> p = Pulses(mark);
  ASSERT_EQ(p.size(), 4u);
  for (const Pulse& x : p) EXPECT_EQ(x.hz, 2090);

  mark = Record().size();
  const auto t0 = std::chrono::steady_clock::now();
  L_SEMA_Signal(SEMA_FISH_ALARM_LARGE);
  Sleep(20);
  PlayTone(TONE_ALARM_ALERT, TRUE);  // replaces the fish alarm at once
  const auto sent = std::chrono::steady_clock::now() - t0;
  p = PulsesWhen(mark, [](const std::vector<Pulse>& q) { return !q.empty() && q.back().hz == 2070; });
  ASSERT_GE(p.size(), 2u);
  EXPECT_EQ(p.front().hz, 2090);
  EXPECT_EQ(p.back().hz, 2070);
  // Sent within 60 ms the alert leaves room for two fish pulses at most; a
  // loaded machine that held this thread back longer lets more play first.
  if (sent < std::chrono::milliseconds(60)) EXPECT_LE(p.size(), 3u);

  // A custom burst of the sender, and one that would play forever is
  // replaced by the next request.
  static const TONE_BURST forever = {1, -1, {{{5000, 600, 100}, 30, 30}}, 0};
  mark = Record().size();
  PlayTone(TONE_USE_CUSTOM, FALSE, &forever);
  p = PulsesWhen(mark, [](const std::vector<Pulse>& q) { return q.size() >= 4; });
  EXPECT_GE(p.size(), 4u);
  for (const Pulse& x : p) EXPECT_EQ(x.hz, 600);
  PlayTone(TONE_USE_CUSTOM, FALSE, nullptr);  // nothing to play: the burst goes on
  const size_t before = p.size();
  EXPECT_GT(PulsesWhen(mark, [before](const std::vector<Pulse>& q) { return q.size() > before; }).size(), before);
  mark = Record().size();
  PlayTone(TONE_ALARM_ALERT, TRUE);
  p = PulsesWhen(mark, [](const std::vector<Pulse>& q) { return !q.empty() && q.back().hz == 2070; });
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(p.back().hz, 2070);
  // The alert's own pulses end; then it is quiet again.
  size_t settled = Record().size();
  for (int i = 0; i < 25; i++) {
    Sleep(200);
    const size_t n = Record().size();
    if (n == settled) break;
    settled = n;
  }
  Sleep(200);
  EXPECT_EQ(Record().size(), settled);
}

TEST_F(Tone, ErrorClickIsNeverDropped) {
  // A refused menu choice: the menu's click is still sounding when the
  // refusal comes, or a fish alarm is; the error click follows either way.
  struct Case {
    SEMA first;
    int firstHz;
  } cases[] = {{SEMA_KEYCLICK_GOOD, 1010}, {SEMA_FISH_ALARM_LARGE, 2090}};
  Start();
  for (const Case& c : cases) {
    size_t mark = Record().size();
    L_SEMA_Signal(c.first);
    for (int i = 0; i < 500 && Pulses(mark).empty(); i++) Sleep(2);
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    std::vector<Pulse> p;
    for (int i = 0; i < 1000; i++) {
      p = Pulses(mark);
      if (!p.empty() && p.back().hz == 990) break;
      Sleep(5);
    }
    ASSERT_GE(p.size(), 3u) << c.firstHz;
    EXPECT_EQ(p.front().hz, c.firstHz);
    EXPECT_EQ(p[p.size() - 2].hz, 1010) << c.firstHz;
    EXPECT_EQ(p.back().hz, 990) << c.firstHz;
    Sleep(300);
  }
}

TEST_F(Tone, BadCustomBurstsPlayNothingAndDoNotSpin) {
  Start();
  static const TONE_BURST empty = {0, -1, {}, 0};
  static const TONE_BURST never = {1, 0, {{{5000, 600, 100}, 30, 30}}, 0};
  static const TONE_BURST many = {99, 1, {{{1, 601, 1}, 10, 0}, {{1, 602, 1}, 10, 0}, {{1, 603, 1}, 10, 0},
                                          {{1, 604, 1}, 10, 0}, {{1, 605, 1}, 10, 0}}, 0};
  size_t mark = Record().size();
  PlayTone(TONE_USE_CUSTOM, FALSE, &empty);
  PlayTone(TONE_USE_CUSTOM, FALSE, &never);
  Sleep(200);
  EXPECT_TRUE(Pulses(mark).empty());
  PlayTone(TONE_USE_CUSTOM, FALSE, &many);  // only the five pulses it holds
  Sleep(300);
  std::vector<Pulse> p = Pulses(mark);
  ASSERT_EQ(p.size(), 5u);
  for (int i = 0; i < 5; i++) EXPECT_EQ(p[i].hz, 601 + i);
  // The task still answers.
  mark = Record().size();
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  Sleep(200);
  EXPECT_EQ(Pulses(mark).size(), 1u);
}

TEST_F(Tone, PitchSettingIsCheckedAndPreviewed) {
  Start();
  auto ston = [] {
    U32 v = 0;
    H_DATABASE_bFetchU32(FCID("STON"), &v, nullptr, nullptr);
    return v;
  };
  EXPECT_EQ(ston(), (U32)PITCH_NORMAL);

  size_t mark = Record().size();
  H_DATABASE_bUpdateValueU32(FCID("STON"), PITCH_NORMAL, P_NORMAL);  // same pitch: nothing
  Sleep(150);
  EXPECT_TRUE(Pulses(mark).empty());

  H_DATABASE_bUpdateValueU32(FCID("STON"), 7, P_NORMAL);  // corrected to low, then previewed
  Sleep(200);
  EXPECT_EQ(ston(), (U32)PITCH_LOW);
  std::vector<Pulse> p = Pulses(mark);
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(p[0].hz, 875);  // the test burst at the low pitch
  Sleep(3200);
  p = Pulses(mark);
  ASSERT_EQ(p.size(), 6u);
  const int low[] = {875, 250, 1500, 875, 250, 1500};
  for (int i = 0; i < 6; i++) EXPECT_EQ(p[i].hz, low[i]);

  mark = Record().size();
  H_DATABASE_bUpdateValueU32(FCID("STON"), 0, P_NORMAL);  // corrected to high
  Sleep(200);
  EXPECT_EQ(ston(), (U32)PITCH_HIGH);
  p = Pulses(mark);
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(p[0].hz, 2575);

  // Factory reset: both settings back, written as the user's own values.
  H_DATABASE_bUpdateValueU32(FCID("STMD"), TONE_MODE_SILENT, P_NORMAL);
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  std::memset(m, 0, sizeof *m);
  m->Cmd = CMD_ID_RESET_POS;
  ASSERT_EQ(L_MBOX_Send(M_TONE, m, 3, 0), 0);
  Sleep(100);
  DATABASE_ELEMENT e;
  ASSERT_TRUE(H_DATABASE_bFetchElement(FCID("STMD"), &e));
  EXPECT_EQ(e.dbValue.u32Val, (U32)TONE_MODE_ALL);
  EXPECT_EQ(e.u32Priority, (U32)P_NORMAL);
  EXPECT_EQ(ston(), (U32)PITCH_NORMAL);
}

TEST_F(Tone, NotoneKeepsTheBuzzerShut) {
  opt_notone = TRUE;
  Start();
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  Sleep(150);
  L_SEMA_Signal(SEMA_FISH_ALARM_LARGE);
  Sleep(150);
  PlayTone(TONE_ALARM_ALERT, TRUE);
  Sleep(300);
  EXPECT_TRUE(Record().empty());
}

TEST_F(Tone, ShutdownSilencesAndTheTaskGoesOn) {
  Start();
  static const TONE_BURST forever = {1, -1, {{{5000, 600, 100}, 30, 30}}, 0};
  PlayTone(TONE_USE_CUSTOM, FALSE, &forever);
  Sleep(100);
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  std::memset(m, 0, sizeof *m);
  m->Cmd = CMD_ID_SHUTDOWN;
  ASSERT_EQ(L_MBOX_SendWaitTicks(M_TONE, m, 3, SEMA_SHUTDOWN_KEYB, 1000), 0);
  H_MEMORY_vFree(m);
  Sleep(50);
  size_t settled = Record().size();
  ASSERT_GT(settled, 0u);
  EXPECT_EQ(Record().back().hz, 0);  // silence
  Sleep(200);
  EXPECT_EQ(Record().size(), settled);
  PlayTone(TONE_ALARM_ALERT, TRUE);
  Sleep(300);
  EXPECT_EQ(Pulses(settled).size(), 1u);
}

TEST_F(Tone, TaskMailboxTakenIsFatal) {
  EXPECT_EXIT(
      {
        dup2(2, 1);
        H_DATABASE_bUpdateEverythingU32(FCID("TTON"), 40, P_TESTMODE, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
        T_TONE_vMain();
      },
      ::testing::ExitedWithCode(10), "Somebody else registered the Tone Task Maibox");
}
