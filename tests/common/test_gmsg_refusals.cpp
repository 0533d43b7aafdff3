// The refusals of gmsg peers are counted, not logged one a line: the first
// after a quiet spell is logged at once, the ones after it wait for their
// lines (a line per peer, at most GMSG_REFUSAL_PEERS named, the rest summed)
// until GMSG_REFUSAL_LOG_MS are up, and the socket task is woken once, so
// that it logs them then however the peers go on.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <string>

#include "common/gmsg.h"
#include "kernel/l_clock.h"
#include "pelvar_test.h"

namespace {

std::atomic<int> g_refusalWakes{0};
void RefusalWake(void) { g_refusalWakes++; }

size_t LinesWith(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

U32 RefusingPeer(int n) { return htonl(0x0A090000u + (U32)n); }

}  // namespace

TEST(GmsgRefusals, ABurstOfManyPeersIsOneLineThenCountsThatWait) {
  pelvar_test_base();
  GMSG_vResetRefusals();
  g_refusalWakes = 0;
  GMSG_vSetRefusalWake(RefusalWake);
  EXPECT_EQ(GMSG_u64RefusalLinesDue(), 0u) << "nothing counted";
  testing::internal::CaptureStdout();
  const U64 before = L_CLOCK_qwGetTimeInMillis();
  GMSG_vRefused(RefusingPeer(1), "a header without its signature");
  // 12 peers, 100 refusals each: counted, not logged.
  for (int i = 0; i < 100; i++)
    for (int p = 1; p <= 12; p++) GMSG_vRefused(RefusingPeer(p), "body of message %08X does not match", 0x001A0001u + i);
  GMSG_vLogDueRefusals();  // not due yet
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(LinesWith(out, "\n"), 1u) << out;
  EXPECT_EQ(LinesWith(out, "gmsg: 1 message(s) from 10.9.0.1 refused; the last: a header without its signature"), 1u)
      << out;
  EXPECT_EQ(g_refusalWakes.load(), 1) << "the socket task is woken once, to log the lines when they are due";
  const U64 due = GMSG_u64RefusalLinesDue();
  EXPECT_GE(due, before + GMSG_REFUSAL_LOG_MS);
  EXPECT_LE(due, L_CLOCK_qwGetTimeInMillis() + GMSG_REFUSAL_LOG_MS);
  GMSG_vSetRefusalWake(nullptr);
  GMSG_vResetRefusals();
  EXPECT_EQ(GMSG_u64RefusalLinesDue(), 0u);
}
