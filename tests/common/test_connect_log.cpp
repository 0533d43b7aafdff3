// A peer switched off is tried again and again by every client of it: the
// log holds the episode (its first failure, and its end with the count),
// not a line an attempt.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "common/gsocket.h"
#include "gmsg_test.h"
#include "kernel/l_log.h"
#include "pelvar_test.h"

namespace {

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

}  // namespace

TEST(ConnectLog, RepeatedFailuresAreOneEpisode) {
  pelvar_test_base();
  U16 port = 0;
  close(RawListen(Loopback(), &port));
  const std::string peer = "127.0.0.1:" + std::to_string(port);
  testing::internal::CaptureStdout();
  for (int i = 0; i < 50; i++) {
    GSOCKET s;
    ASSERT_TRUE(GSOCKET_bCreate(&s, Loopback(), port, FALSE, 0, TRUE));
    EXPECT_FALSE(GSOCKET_bConnect(&s));
  }
  // The peer is back: the episode ends with its count.
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa = {};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = Loopback();
  sa.sin_port = htons(port);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  ASSERT_EQ(listen(listener, 8), 0);
  GSOCKET s;
  ASSERT_TRUE(GSOCKET_bCreate(&s, Loopback(), port, FALSE, 0, TRUE));
  EXPECT_TRUE(GSOCKET_bConnect(&s));
  GSOCKET_bClose(&s);
  close(listener);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(Count(out, "\n"), 2u) << out;
  EXPECT_EQ(Count(out, peer + ": connect failure"), 1u) << out;
  EXPECT_EQ(Count(out, peer + ": works again after 50 failures"), 1u) << out;
}

TEST(ConnectLog, EpisodesAreKeptPerKeyAndBounded) {
  pelvar_test_base();
  testing::internal::CaptureStdout();
  // Two keys interleaved: each logs its first failure only.
  for (int i = 0; i < 10; i++) {
    L_LOG_bFailure("a", "a fails");
    L_LOG_bFailure("b", "b fails");
  }
  L_LOG_vRecovered("a");
  L_LOG_vRecovered("a");  // no episode open: nothing
  L_LOG_bFailure("a", "a fails");
  // More keys than kept: the oldest gives way, nothing grows without bound.
  for (int i = 0; i < L_LOG_EPISODES + 5; i++) L_LOG_bFailure(("k" + std::to_string(i)).c_str(), "k fails");
  L_LOG_vRecovered("b");  // given way: its end is not logged
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(Count(out, "a fails"), 2u) << out;
  EXPECT_EQ(Count(out, "b fails"), 1u) << out;
  EXPECT_EQ(Count(out, "a: works again after 10 failures"), 1u) << out;
  EXPECT_EQ(Count(out, "b: works again"), 0u) << out;
  EXPECT_EQ(Count(out, "k fails"), (size_t)L_LOG_EPISODES + 5) << out;
}
