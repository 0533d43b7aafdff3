// A fresh NMEA task for the parser and port-state tests: its ports made,
// its waits on a clock of the test's own, everything it sends collected per
// UART channel instead of sent.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/l_cmdid.h"
#include "nmea/t_nmea_gps.h"
#include "pelvar_task_test.h"
#include "system/u_convert.h"

namespace nmea_test {

constexpr U8 UART_NUM_CHANNELS_FOR_TEST = 4;

// Port numbers wrap modulo 4, so port 5 shares port 1's string. The strings outlive a test, which
// is why SetUp clears them.
inline std::string& Sent(U8 port) {
  static std::string s[UART_NUM_CHANNELS_FOR_TEST];
  return s[port % UART_NUM_CHANNELS_FOR_TEST];
}

// The count carries on from one test to the next, since SetUp does not reset it; compare
// differences, not absolute values.
inline U32& FakeMillis() {
  static U32 ms = 100000;
  return ms;
}

// Returns at once, moving the clock on by one millisecond per tick, so a wait of 50 ticks takes
// FakeNow from 100000 to 100050.
inline void FakeSleep(TICKS t) { FakeMillis() += static_cast<U32>(t); }
inline U32 FakeNow() { return FakeMillis(); }

inline void Collect(U8 port, const U8* p, S32 n) { Sent(port).append(reinterpret_cast<const char*>(p), n); }

// Only the low eight bits count: 0x1A gives "1A", and 5 gives "05".
inline std::string Hex2(unsigned v) {
  static const char h[] = "0123456789ABCDEF";
  return {h[(v >> 4) & 15], h[v & 15]};
}

// The text after "$" of "$body*hh".
inline std::string WithChecksum(const std::string& body) {
  unsigned x = 0;
  for (unsigned char c : body) x ^= c;
  return body + "*" + Hex2(x);
}

// An id is four characters plus the terminator. A failed fetch and an invalid value both give
// `absent`, so a stored value equal to it cannot be told apart.
inline U32 U32Of(const char (&id)[5], U32 absent = 0xDEADBEEF) {
  U32 v = absent;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID(id), &v, &bValid, nullptr) || !bValid) return absent;
  return v;
}

inline float FloatOf(const char (&id)[5], float absent = -9999.0f) {
  float v = absent;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchFloat(FCID(id), &v, &bValid, nullptr) || !bValid) return absent;
  return v;
}

inline bool Exists(const char (&id)[5]) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetch(FCID(id), nullptr, &bValid, nullptr) && bValid;
}

}  // namespace nmea_test

class NmeaTaskTest : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    U_CONVERT_vInitialiseConversionUtility();
    T_NMEA_vResetForTest();
    T_NMEA_vInit();
    H_DATABASE_bUpdateEverythingU32(FCID("SDTM"), 0, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
    // Empties both mailboxes of anything queued so far, so that a test starts without leftover
    // mail.
    Drain();
    T_NMEA_vSetClock(nmea_test::FakeSleep, nmea_test::FakeNow);
    T_NMEA_vSetTransmitTap(nmea_test::Collect);
    for (U8 i = 0; i < nmea_test::UART_NUM_CHANNELS_FOR_TEST; ++i) nmea_test::Sent(i).clear();
  }
  void TearDown() override {
    T_NMEA_vSetTransmitTap(nullptr);
    T_NMEA_vSetClock(nullptr, nullptr);
    Drain();
    PelvarDatabaseTest::TearDown();
  }
  static void Drain() {
    while (RTXCMSG* p = L_MBOX_Receive(M_NMEA)) H_MEMORY_vDumpMail(p);
    while (RTXCMSG* p = L_MBOX_Receive(M_BT_REMOTE)) H_MEMORY_vDumpMail(p);
  }
  // One sentence (body without "$" and checksum) through the parser.
  static void Parse(GPS_SOURCE_ID id, const std::string& body, bool bChecksum = true) {
    // With bChecksum false the body goes in unchanged, letting a test supply a wrong checksum or
    // none.
    std::string s = bChecksum ? nmea_test::WithChecksum(body) : body;
    std::vector<char> buf(s.begin(), s.end());
    buf.push_back('\0');
    NMEA_PORT_INFO* p = T_NMEA_pGetPortInfo(id);
    // A failure here leaves only Parse; the calling test carries on.
    ASSERT_NE(p, nullptr);
    T_NMEA_vParseSentence(buf.data(), p);
  }
  static NMEA_PORT_INFO* Port(GPS_SOURCE_ID id) { return T_NMEA_pGetPortInfo(id); }
};
