// The radar image data task on the test's thread: blanked sectors, sweeps
// placed on their bearings, the picture rebuilt from them (judged against
// atan2), resets by radar state and view, and the recording files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kernel/l_cmdid.h"
#include "pelvar_task_test.h"
#include "radar/t_radar_data.h"

namespace {

// A sweep mail: n sweeps of s samples from sweep position pos, sample k of
// sweep i holding (i + k) & 15.
MSG_RADAR_DATA* NewSweeps(U32 n, U32 s, U32 pos, U32 dataLen = 0) {
  auto* m = static_cast<MSG_RADAR_DATA*>(H_MEMORY_pvMalloc(sizeof(MSG_RADAR_DATA)));
  std::memset(m, 0, sizeof *m);
  m->header.Cmd = CMD_ID_RADAR_DATA;
  m->u32Step = 4;
  m->u32SweepPosition = pos;
  m->u32DataLen = dataLen ? dataLen : 44 + n * (s / 2);
  m->u32SweepsPerRevolution = 1024;
  m->u32SweepsPerPacket = n;
  m->u32RangeIdx = 3;
  m->u32Gain = 200;
  U8* d = reinterpret_cast<U8*>(m->u32Data);
  d[0] = '{';
  d[37] = static_cast<U8>(n);
  d[38] = s & 0xFF;
  d[39] = static_cast<U8>(s >> 8);
  d[40] = 1024 & 0xFF;
  d[41] = 1024 >> 8;
  d[42] = pos & 0xFF;
  d[43] = static_cast<U8>(pos >> 8);
  for (U32 i = 0; i < n; i++)
    for (U32 k = 0; k < s && 44 + i * (s / 2) + k / 2 < RADAR_DATA_BYTES; k++) {
      U8& b = d[44 + i * (s / 2) + k / 2];
      const U8 v = static_cast<U8>((i + k) & 15);
      b = k % 2 == 0 ? static_cast<U8>((b & 0x0F) | v << 4) : static_cast<U8>((b & 0xF0) | v);
    }
  return m;
}

class RadarData : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    T_RADAR_DATA_vResetForTest();
    T_RADAR_DATA_vInit();
    View(65);
  }
  void TearDown() override {
    T_RADAR_DATA_vResetForTest();
    PelvarDatabaseTest::TearDown();
  }
  static void Pump() { pelvar_test_pump(M_RADAR_DATA, T_RADAR_DATA_vHandleMail); }
  static void View(U32 v) {
    H_DATABASE_bUpdateValueU32(FCID("CVEW"), v, P_NORMAL);
    Pump();
  }
  static void Send(void* m) {
    ASSERT_EQ(L_MBOX_Send(M_RADAR_DATA, m, 3, 0), lsSUCCESS);
    Pump();
  }
  static void Sector(U32 start, U32 end) {
    auto* m = static_cast<MSG_SECTOR_BLANK_DATA*>(H_MEMORY_pvMalloc(sizeof(MSG_SECTOR_BLANK_DATA)));
    std::memset(m, 0, sizeof *m);
    m->header.Cmd = CMD_ID_SECTOR_BLANK_DATA;
    m->u32SectorBlankStart = start;
    m->u32SectorBlankEnd = end;
    Send(m);
  }
  // The lines that are 512 samples of 8.
  static std::vector<U32> Blanked() {
    std::vector<U32> lines;
    for (U32 l = 0; l < RADAR_LINES; l++) {
      bool all = true;
      for (U32 r = 0; r < RADAR_SAMPLES && all; r++) all = s_RadarRawData.u8Data[l][r] == 8;
      if (all) lines.push_back(l);
    }
    return lines;
  }
  static BOOLEAN Ready() {
    BOOLEAN b = 2;
    H_DATABASE_bFetchBoolean(FCID("CRDR"), &b, nullptr, nullptr);
    return b;
  }
  static U8 Pixel(U32 h, U32 v) { return s_RadarImage.u8ImageLayout[h][v]; }
};

std::vector<U32> Range(U32 from, U32 to) {
  std::vector<U32> v;
  for (U32 i = from; i <= to; i++) v.push_back(i);
  return v;
}

TEST_F(RadarData, BlankedSectors) {
  std::vector<U32> wrap = Range(0, 8);
  const std::vector<U32> top = Range(1000, 1023);
  wrap.insert(wrap.end(), top.begin(), top.end());
  // From 6 round to 5: 1022 lines, ending two before 5.
  std::vector<U32> most = Range(0, 3);
  const std::vector<U32> rest = Range(6, 1023);
  most.insert(most.end(), rest.begin(), rest.end());
  struct Case {
    U32 start, end;
    std::vector<U32> lines;
  } cases[] = {{1000, 10, wrap}, {10, 20, Range(10, 18)}, {300, 300, {}}, {1024, 10, Range(0, 8)},
               {0, 10, Range(0, 8)}, {10, 1024, Range(10, 1022)}, {5, 6, {}}, {6, 5, most}};
  for (const Case& c : cases) {
    T_RADAR_DATA_vResetForTest();
    Sector(c.start, c.end);
    EXPECT_EQ(Blanked(), c.lines) << c.start << ".." << c.end;
  }
  // Limits out of the turn are dropped.
  T_RADAR_DATA_vResetForTest();
  Sector(5000, 10);
  EXPECT_TRUE(Blanked().empty());
}

TEST_F(RadarData, SweepsPlacedOnTheirBearingsAtTheTick) {
  Send(NewSweeps(4, 512, 100));
  EXPECT_EQ(s_RadarRawData.s32Line, 4);
  EXPECT_TRUE(T_RADAR_DATA_bTimerExists());
  const BOOLEAN before = Ready();
  T_RADAR_DATA_vHandleEvent(SEMA_TIMER_RADAR_DATA);
  EXPECT_EQ(Ready(), before ? FALSE : TRUE);
  EXPECT_EQ(s_RadarRawData.s32Line, 0);
  for (U32 i = 0; i < 4; i++)
    for (U32 k : {0u, 1u, 255u, 511u}) EXPECT_EQ(s_RadarRawData.u8Data[100 + i][k], (i + k) & 15) << i << " " << k;
  EXPECT_EQ(s_RadarRawData.u8Data[99][5], 0);
  EXPECT_EQ(s_RadarRawData.u8Data[104][5], 0);
  // Along bearing 100/1024 turn (35.16 degrees) at radius 300.
  const double t = (100.5 / 1024.0) * 2 * M_PI;
  const U32 h = 511 + static_cast<U32>(std::lround(300 * std::sin(t))), v = 511 + static_cast<U32>(std::lround(300 * std::cos(t)));
  const U32 r = static_cast<U32>(std::floor(std::hypot(h - 511.0, v - 511.0)));
  EXPECT_EQ(Pixel(h, v), s_RadarRawData.u8Data[100][r]);
}

TEST_F(RadarData, PictureFromTheLinesAgainstAtan2) {
  // Each line's samples name the line; line 0 and line 256 count their range steps.
  for (U32 l = 0; l < RADAR_LINES; l++) std::memset(s_RadarRawData.u8Data[l], static_cast<int>(l & 0xFF), RADAR_SAMPLES);
  for (U32 r = 0; r < RADAR_SAMPLES; r++) {
    s_RadarRawData.u8Data[0][r] = static_cast<U8>(r & 0xFF);
    s_RadarRawData.u8Data[256][r] = static_cast<U8>((r + 7) & 0xFF);
  }
  std::memset(&s_RadarImage, 0xEE, sizeof s_RadarImage);
  T_RADAR_DATA_vRebuildPicture();
  EXPECT_EQ(Pixel(511, 1021), 510 & 0xFF);          // straight up, radius 510: line 0 sample 510
  EXPECT_EQ(Pixel(1022, 511), (511 + 7) & 0xFF);    // right, radius 511: line 256 sample 511
  for (int dh = -1; dh <= 1; dh++)
    for (int dv = -1; dv <= 1; dv++) EXPECT_EQ(Pixel(511 + dh, 511 + dv), 0xEE) << dh << " " << dv;
  // A diagonal pixel takes the first four mirrors' line only.
  EXPECT_EQ(Pixel(611, 611), 127);
  EXPECT_EQ(Pixel(411, 411), (512 + 127) & 0xFF);
  for (U32 i = 0; i < RADAR_IMAGE_SIZE; i++) {
    EXPECT_EQ(Pixel(1023, i), 0xEE) << i;
    EXPECT_EQ(Pixel(i, 1023), 0xEE) << i;
  }
  // Every pixel of the disc against its bearing by atan2: a pixel may take
  // the neighbouring line only within 1e-4 turn of their boundary.
  int wrong = 0, near = 0;
  double farthest = 0;
  for (int h = 0; h < 1023; h++)
    for (int v = 0; v < 1023; v++) {
      const int x = h - 511, y = v - 511;
      const int q = x * x + y * y;
      if (q < 4 || q > 262144) continue;
      if (x == 0 || y == 0) continue;  // the axes: lines 0, 256, 512, 768, with the range steps above
      double turn = std::atan2(static_cast<double>(x), static_cast<double>(y)) / (2 * M_PI);
      if (turn < 0) turn += 1.0;
      const double lines = turn * 1024.0;
      const U32 line = static_cast<U32>(std::floor(lines)) % 1024;
      if (line == 0 || line == 256 || (line == 1023 && x > 0) || (line == 255 && y < 0)) continue;
      if (Pixel(h, v) == (line & 0xFF)) continue;
      const double frac = lines - std::floor(lines);
      const double off = std::min(frac, 1.0 - frac) / 1024.0;
      if (off < 1e-4) {
        farthest = std::max(farthest, off);
        if (near++ < 10)
          std::printf("near a boundary: (%d, %d) in line %u shows line %u's sample\n", x, y, (unsigned)line,
                      (unsigned)Pixel(h, v));
      } else {
        wrong++;
      }
    }
  EXPECT_EQ(wrong, 0);
  std::printf("%d pixels near a line boundary took the neighbouring line, the farthest %.2g turn off it\n", near,
              farthest);
  // A tenth of a percent of the disc, all within a hair of the boundary
  // (the table's cotangents are whole numbers of 1/65536).
  EXPECT_LT(near, 2000);
  EXPECT_LT(farthest, 1e-5);
}

TEST_F(RadarData, ResetsByStateAndView) {
  Send(NewSweeps(4, 512, 0));
  T_RADAR_DATA_vHandleEvent(SEMA_TIMER_RADAR_DATA);
  const U8 shown = Pixel(511, 700);
  ASSERT_NE(shown, 0);
  // Timed transmission's pause keeps the picture.
  H_DATABASE_bUpdateValueBoolean(FCID("CRXT"), TRUE, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("CRSE"), RADAR_STATE_ACTIVE, P_NORMAL);
  Pump();
  BOOLEAN ready = Ready();
  H_DATABASE_bUpdateValueU32(FCID("CRSE"), RADAR_STATE_READY, P_NORMAL);
  Pump();
  EXPECT_EQ(Pixel(511, 700), shown);
  EXPECT_EQ(Ready(), ready);
  // Without it the standby clears the picture and says so.
  H_DATABASE_bUpdateValueBoolean(FCID("CRXT"), FALSE, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("CRSE"), RADAR_STATE_ACTIVE, P_NORMAL);
  Pump();
  H_DATABASE_bUpdateValueU32(FCID("CRSE"), RADAR_STATE_READY, P_NORMAL);
  Pump();
  EXPECT_EQ(Pixel(511, 700), 0);
  EXPECT_EQ(Ready(), ready ? FALSE : TRUE);
  EXPECT_FALSE(T_RADAR_DATA_bTimerExists());
  // Leaving the view stops the rebuilds; packets are dropped until it returns.
  Send(NewSweeps(4, 512, 0));
  EXPECT_TRUE(T_RADAR_DATA_bTimerExists());
  View(1);
  EXPECT_FALSE(T_RADAR_DATA_bTimerExists());
  Send(NewSweeps(4, 512, 8));
  EXPECT_EQ(s_RadarRawData.s32Line, 4);
  EXPECT_FALSE(T_RADAR_DATA_bTimerExists());
  View(66);
  Send(NewSweeps(4, 512, 8));
  EXPECT_TRUE(T_RADAR_DATA_bTimerExists());
  EXPECT_EQ(s_RadarRawData.s32Line, 8);
}

TEST_F(RadarData, MailsThatDoNotFitAndAFullBuffer) {
  struct Case {
    const char* why;
    U32 n, s, len;
  } cases[] = {{"shorter than a packet header", 4, 512, 43},
               {"beyond the mail's data", 4, 512, RADAR_DATA_BYTES + 1},
               {"beyond the mail's data by a header", 4, 512, RADAR_DATA_BYTES + 44},
               {"more sweeps than bearings", 1025, 2, 44 + 1025}};
  for (const Case& c : cases) {
    Send(NewSweeps(c.n, c.s, 0, c.len));
    EXPECT_EQ(s_RadarRawData.s32Line, 0) << c.why;
  }
  // Sweeps longer than a line are clipped to 512 bytes (1024 samples, of
  // which 512 are placed).
  Send(NewSweeps(2, 2048, 10));
  ASSERT_EQ(s_RadarRawData.s32Line, 2);
  EXPECT_EQ(s_RadarRawData.BufLine[0].s32BytesInLine, 512);
  // The buffer takes 1024 sweeps; the rest are dropped.
  for (int i = 0; i < 256; i++) Send(NewSweeps(4, 512, 0));
  EXPECT_EQ(s_RadarRawData.s32Line, 1024);
  T_RADAR_DATA_vHandleEvent(SEMA_TIMER_RADAR_DATA);
  EXPECT_EQ(s_RadarRawData.s32Line, 0);
  // No sweeps: only the timer.
  Send(NewSweeps(0, 512, 0, 44));
  EXPECT_EQ(s_RadarRawData.s32Line, 0);
}

TEST_F(RadarData, RecordingFiles) {
  const std::string here = std::filesystem::current_path().string();
  ASSERT_EQ(chdir(m_dir.c_str()), 0);
  H_DATABASE_bUpdateValueBoolean(FCID("CRRD"), TRUE, P_NORMAL);
  Pump();
  for (U32 i = 0; i < 3; i++) Send(NewSweeps(4, 512, 4 * i));
  H_DATABASE_bUpdateValueBoolean(FCID("CRRD"), FALSE, P_NORMAL);
  Pump();
  EXPECT_EQ(std::filesystem::file_size("RadarRecording1"), 3u * 4324u);
  // Read by Python's struct, as a reader of the file format would.
  const std::string check =
      "python3 -c \"import struct,sys; d=open('RadarRecording1','rb').read(); "
      "ok=all(d[k*4324:k*4324+4]==b'CRDR' and struct.unpack_from('<I',d,k*4324+20)[0]==131 and "
      "struct.unpack_from('<I',d,k*4324+32)[0]==1068 and struct.unpack_from('<I',d,k*4324+28)[0]==4*k and "
      "struct.unpack_from('<I',d,k*4324+44)[0]==3 and struct.unpack_from('<I',d,k*4324+48)[0]==200 and "
      "d[k*4324+52]==ord('{') for k in range(3)); sys.exit(0 if ok else 1)\"";
  EXPECT_EQ(pelvar_test_run(check, nullptr), 0);
  // The same packets as the recordings' own writer makes them.
  ASSERT_EQ(pelvar_test_run(std::string(PELVAR_RADARREC) + " expected --records 3 --range 3 --gain 200", nullptr), 0);
  EXPECT_EQ(pelvar_test_read("RadarRecording1"), pelvar_test_read("expected"));
  // Off and on again: the next number.
  H_DATABASE_bUpdateValueBoolean(FCID("CRRD"), TRUE, P_NORMAL);
  Pump();
  Send(NewSweeps(4, 512, 0));
  EXPECT_EQ(std::filesystem::file_size("RadarRecording2"), 4324u);
  // Outside the radar views nothing is recorded.
  View(1);
  Send(NewSweeps(4, 512, 4));
  EXPECT_EQ(std::filesystem::file_size("RadarRecording2"), 4324u);
  ASSERT_EQ(chdir(here.c_str()), 0);
}

}  // namespace
