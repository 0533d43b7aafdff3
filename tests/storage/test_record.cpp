// Sonar recording to a card: the files a recording leaves, byte for byte,
// how the writer behaves at the edges (numbers, a full card, write faults,
// beams out of range), and how a recording that was never closed (a power
// cut, a crash) is finished from its ping files when the card is read.
#include <errno.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "pelvar_task_test.h"
#include "platform/dd_board.h"
#include "sonar/u_ping.h"
#include "storage/t_mmc.h"
#include "system/h_database.h"

namespace fs = std::filesystem;

namespace {

// Turns a card number into the host path of its mount point: 0 gives the first slot, any other
// number the second.
std::string Slot(int n) { return DD_BOARD_sPath(n == 0 ? "/mnt/mmc0" : "/mnt/mmc1"); }

// A file that cannot be opened comes back as an empty vector and not as an error, so callers check
// the size before they index into the bytes.
std::vector<U8> Bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<U8>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Reads big-endian without a bounds check: the caller must know that at + 3 lies inside b. The
// bytes 00 00 01 58 give 344.
U32 Be32(const std::vector<U8>& b, size_t at) {
  return (U32(b[at]) << 24) | (U32(b[at + 1]) << 16) | (U32(b[at + 2]) << 8) | b[at + 3];
}

// The fetch result is ignored. The start value survives when the database hands nothing back, and
// WriterTable expects exactly that value for a counter that was not set.
U32 Item(FOURCHARID id) {
  U32 v = 0xDEADBEEF;
  H_DATABASE_bFetchU32(id, &v, nullptr, nullptr);
  return v;
}

// Stand-in stream faults: the next write or tell fails with this errno.
int g_writeErrno = 0, g_tellErrno = 0;
// While this is FALSE the volume query fails, and a recording is still expected to open although
// g_freeKB is 0. The free-space cases in WriterTable set both.
BOOLEAN g_volumeKnown = FALSE;
U32 g_freeKB = 0;
// With a fault armed nothing reaches the file. The count returned is short for any n above 0, as
// after a partial fwrite, and errno carries the reason the writer has to turn into a status.
size_t FaultyWrite(const void* p, size_t s, size_t n, FILE* f) {
  if (g_writeErrno == 0) return fwrite(p, s, n, f);
  errno = g_writeErrno;
  return n / 2;
}
// Fails the way ftell does, with -1 and errno set, so the writer meets the same signs as with a
// real stream.
long FaultyTell(FILE* f) {
  if (g_tellErrno == 0) return ftell(f);
  errno = g_tellErrno;
  return -1;
}
// The structure is filled in even when the answer is FALSE, so a caller must go by the return
// value and not by the contents.
BOOLEAN FakeVolume(const char*, VOL_INFO* p) {
  *p = VOL_INFO{512, 1000000, g_freeKB};
  return g_volumeKnown;
}
// With both errno values at 0 the stream functions pass straight through to stdio, so the table
// stays installed for tests that need no fault.
const T_MMC_RECORD_IO kFaulty = {FaultyWrite, FaultyTell, FakeVolume};

class Record : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    for (int n : {0, 1}) {
      std::error_code ec;
      fs::remove_all(Slot(n), ec);
      fs::create_directories(Slot(n));
      // Slot 0 alone holds a writable card, so recordings land where Rec() looks for them.
      T_MMC_vSetCardFlags((U32)n, n == 0 ? CARD_PRESENT_FLAG | CARD_WRITE_ENABLED : 0);
    }
    // These globals outlive a test; a fault left armed by one would break the next.
    g_writeErrno = g_tellErrno = 0;
    g_volumeKnown = FALSE;
    T_MMC_vSetRecordIO(&kFaulty);
    m_d.pu8RawSonarData = m_samples.data();
  }
  // The recording is closed first, while the stream functions it was opened with are still
  // installed. This also runs when nothing is open, as after a test that closed its own recording.
  void TearDown() override {
    T_MMC_vCloseSonarMMCFiles(TRUE);
    T_MMC_vSetRecordIO(nullptr);
    PelvarDatabaseTest::TearDown();
  }
  // Fills the one shared descriptor and hands it to the writer. The samples are a ramp, sample i
  // holding the low byte of i, so a shifted or truncated copy shows up. The loop stops at the end
  // of the buffer even if a larger count is passed on.
  void Ping(U32 beam, U32 timeMs, U32 samples = 100, BOOLEAN simulated = FALSE) {
    m_d.Beam = static_cast<BEAM>(beam);
    m_d.u32TimeStampMilliSeconds = timeMs;
    m_d.u32NumberOfSamples = samples;
    m_d.bSimulated = simulated;
    for (U32 i = 0; i < samples && i < m_samples.size(); i++) m_samples[i] = static_cast<U8>(i);
    T_MMC_vSaveRawDataToMMC(&m_d);
  }

 public:
  // Public because the setup functions in WriterTable call it through a Record pointer, which
  // protected access would refuse to a class derived from Record.
  std::string Rec(const char* name) { return Slot(0) + "/RECORD/" + name; }

 protected:
  std::vector<U8> m_samples = std::vector<U8>(PING_MAX_SAMPLES + 100);
  PING_DESCRIPTOR m_d{};
};

}  // namespace

TEST_F(Record, GoldenBytesOfThreePings) {
  // A heading of exactly 0 is stored as a valid value before recording starts, so that the check
  // at byte 25 can tell it from a missing one.
  H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), 0.0f, P_NORMAL, D_HEADING, nullptr, DB_TIMEOUT_NEVER);
  ASSERT_TRUE(T_MMC_bOpenSonarMMCFiles());
  EXPECT_TRUE(T_MMC_bRecordingOpen());
  EXPECT_TRUE(fs::exists(Rec("R00001.DAT")));
  {
    // The start of the header at once (a power cut keeps the place and the
    // time); the counts wait for the close.
    const std::vector<U8> start = Bytes(Rec("R00001.DAT"));
    // Fatal on a mismatch, because the checks below index up to byte 32 and beyond.
    ASSERT_EQ(start.size(), T_MMC_RECORD_HEADER_START_BYTES);
    EXPECT_EQ(start[0], 0xC1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&start[32])), "R00001.SON");
  }
  char listed[THUMBNAIL_NAME_SIZE] = "";
  // Drops the cached list so that the search looks at the card again while the recording is open.
  T_MMC_vInvalidateThumbnailList();
  EXPECT_EQ(T_MMC_eFindLatestThumbnail(listed, THUMBNAIL_RECORDING_TYPE, nullptr), THUMBNAIL_NONE)
      << "an open recording is not offered";
  // Recorded times count from the first ping, not from 0: the stamps 5000, 5100 and 5250 must
  // appear in the files as 0, 100 and 250.
  const U32 t0 = 5000;
  Ping(0, t0);
  Ping(0, t0 + 100);
  Ping(0, t0 + 250);
  T_MMC_vCloseSonarMMCFiles(FALSE);
  EXPECT_FALSE(T_MMC_bRecordingOpen());

  // The list is not invalidated by hand this time: closing the recording must itself make the new
  // entry visible.
  EXPECT_EQ(T_MMC_eFindLatestThumbnail(listed, THUMBNAIL_RECORDING_TYPE, nullptr), THUMBNAIL_RECORDING_TYPE);
  EXPECT_STREQ(listed, "/mnt/mmc0/RECORD/R00001.DAT");
  const std::vector<U8> h = Bytes(Rec("R00001.DAT"));
  ASSERT_EQ(h.size(), SONAR_RECORD_THUMB_HEADER_SIZE);
  EXPECT_EQ(h[0], 0xC1);
  EXPECT_EQ(h[1], 255) << "no water type";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&h[32])), "R00001.SON");
  // Big-endian counts from byte 44 on: three pings, 250 ms from first to last, 172 (a 72-byte
  // record header plus 100 samples), 100 samples, and a beam mask with bit 0 set for beam 0.
  EXPECT_EQ(Be32(h, 44), 3u);
  EXPECT_EQ(Be32(h, 48), 250u);
  EXPECT_EQ(Be32(h, 52), 172u);
  EXPECT_EQ(Be32(h, 56), 100u);
  EXPECT_EQ(Be32(h, 60), 1u);

  const std::vector<U8> son = Bytes(Rec("R00001/B000.SON"));
  // Three records of 72 + 100 bytes.
  ASSERT_EQ(son.size(), 516u);
  // The marker ends in 21 for a real ping. Then tag 80 with four bytes of ping index, and tag 81,
  // whose time stamp starts at byte 10.
  EXPECT_EQ(std::vector<U8>(son.begin(), son.begin() + 10),
            (std::vector<U8>{0xC0, 0xDE, 0xAB, 0x21, 0x80, 0, 0, 0, 0, 0x81}));
  EXPECT_EQ(Be32(son, 25), 0x00010000u) << "a valid heading of 0 is told from none";
  EXPECT_EQ(son[71], 0x21) << "end of the tagged header";
  EXPECT_EQ(Be32(son, 172 + 10), 100u) << "the second ping's time stamp";
  // Samples start right after the 72 header bytes, so the ramp puts the value 99 at byte 171, the
  // last of the first record.
  EXPECT_EQ(son[72 + 99], 99);
  const std::vector<U8> idx = Bytes(Rec("R00001/B000.IDX"));
  ASSERT_EQ(idx.size(), 24u);
  // Pairs of time stamp and byte offset of the record in the SON file: (0, 0), (100, 172), (250,
  // 344).
  const U32 expected[6] = {0, 0, 100, 172, 250, 344};
  for (int i = 0; i < 6; i++) EXPECT_EQ(Be32(idx, 4 * i), expected[i]) << i;

  // The reader takes back what the writer wrote.
  const std::vector<U8> record(son.begin() + 172, son.begin() + 344);
  std::vector<U8> back(PING_MAX_SAMPLES);
  PING_DESCRIPTOR d{};
  d.pu8RawSonarData = back.data();
  ASSERT_TRUE(T_MMC_bParsePingRecord(record.data(), (U32)record.size(), &d));
  EXPECT_EQ(d.u32TimeStampMilliSeconds, 100u);
  EXPECT_EQ(d.u32PingIndex, 1u);
  EXPECT_EQ(d.u32NumberOfSamples, 100u);

  // A simulated ping's marker ends 20.
  ASSERT_TRUE(T_MMC_bOpenSonarMMCFiles());
  // The second recording takes the next number, and beam 1 gets a file of its own. Ten samples
  // make 72 + 10 = 82 bytes.
  Ping(1, 0, 10, TRUE);
  T_MMC_vCloseSonarMMCFiles(FALSE);
  const std::vector<U8> sim = Bytes(Rec("R00002/B001.SON"));
  ASSERT_EQ(sim.size(), 82u);
  EXPECT_EQ(sim[3], 0x20);
  EXPECT_EQ(Item(FCID("SFSR")), 2u);
}

TEST_F(Record, WriterTable) {
  struct Case {
    const char* what;
    std::function<void(Record*)> setup;
    BOOLEAN opens;
    const char* folder;  // the recording folder expected, or the one that must not be left
    U32 sfsr;
  };
  // Stores the last number used; opening a recording is expected to take the one after it.
  auto counter = [](U32 v) { H_DATABASE_bUpdateValueU32(FCID("SFSR"), v, P_NORMAL); };
  const Case cases[] = {
      {"no counter: 1", [](Record*) {}, TRUE, "R00001", 1},
      {"after 41: 42", [&](Record*) { counter(41); }, TRUE, "R00042", 42},
      {"99999 wraps to 1", [&](Record*) { counter(99999); }, TRUE, "R00001", 1},
      {"20 taken: the 21st",
       [](Record* t) {
         // Pads the number to five digits: 7 gets four zeros and becomes R00007, 20 gets three and
         // becomes R00020. With no counter stored the search begins at 1, so the twenty folders
         // use up twenty tries and number 21 succeeds.
         for (int i = 1; i <= 20; i++) fs::create_directories(t->Rec(("R" + std::string(5 - std::to_string(i).size(), '0') + std::to_string(i)).c_str()));
       },
       TRUE, "R00021", 21},
      {"21 taken: none, the first stored",
       [](Record* t) {
         // R00022 would be free, but the search must give up after 21 taken numbers and leave the
         // counter at 1, the first one it tried.
         for (int i = 1; i <= 21; i++) fs::create_directories(t->Rec(("R" + std::string(5 - std::to_string(i).size(), '0') + std::to_string(i)).c_str()));
       },
       FALSE, "R00022", 1},
      {"200 KB free: refused and removed", [](Record*) { g_volumeKnown = TRUE; g_freeKB = 200; }, FALSE, "R00001", 1},
      {"201 KB free", [](Record*) { g_volumeKnown = TRUE; g_freeKB = 201; }, TRUE, "R00001", 1},
      {"no writable card", [](Record*) { T_MMC_vSetCardFlags(0, CARD_PRESENT_FLAG); }, FALSE, "R00001", 0xDEADBEEF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The first TearDown undoes the framework's own SetUp and the framework undoes the last one
    // here, so the calls stay paired. The restart also has to clear the database: the case without
    // a writable card expects no counter at all, though earlier cases stored one.
    TearDown();
    SetUp();
    // Must come after SetUp, which would reset the card flags and volume values that a case
    // changes.
    c.setup(this);
    EXPECT_EQ(T_MMC_bOpenSonarMMCFiles(), c.opens);
    // Checked for refused openings too: with too little space the number 1 is still stored, while
    // without a writable card nothing is.
    EXPECT_EQ(Item(FCID("SFSR")), c.sfsr);
    if (c.opens) {
      EXPECT_TRUE(fs::is_directory(Rec(c.folder)));
      // Closed without a ping: nothing anyone could play back or would
      // find in the list, so nothing is left.
      T_MMC_vCloseSonarMMCFiles(FALSE);
      EXPECT_FALSE(fs::exists(Rec((std::string(c.folder) + ".DAT").c_str())));
      EXPECT_FALSE(fs::exists(Rec(c.folder)));
    } else {
      EXPECT_FALSE(fs::exists(Rec(c.folder)));
      EXPECT_FALSE(fs::exists(Rec((std::string(c.folder) + ".DAT").c_str())));
    }
  }
}

TEST_F(Record, PacingBeamAndBeamsOutOfRange) {
  ASSERT_TRUE(T_MMC_bOpenSonarMMCFiles());
  struct Step {
    U32 beam, timeMs, pacing;
  };
  // The pacing beam shows a ping's effect one ping late: after the very first ping it is still
  // 255, and beam 0 appears with the ping that follows.
  std::vector<Step> steps = {{0, 0, 255}, {2, 10, 0}};  // nothing counted down yet; then beam 0 paces
  // Beam 0 falls silent: its count-down runs out over beam 2's pings.
  for (U32 i = 1; i <= 7; i++) steps.push_back({2, 10 + 100 * i, 0});
  steps.push_back({2, 810, 2});
  steps.push_back({4, 815, 2});  // beam 4 takes no part
  steps.push_back({4, 820, 2});
  // Beam 0 is back, but again this shows only with the next ping, at 905 ms, whichever beam sends
  // it.
  steps.push_back({0, 900, 2});
  steps.push_back({1, 905, 0});
  for (const Step& s : steps) {
    Ping(s.beam, s.timeMs);
    EXPECT_EQ(T_MMC_u32RecordingPacingBeam(), s.pacing) << s.beam << " at " << s.timeMs;
  }
  // Although it takes no part in pacing, beam 4 is recorded in its own file like the others.
  EXPECT_TRUE(fs::exists(Rec("R00001/B004.SON")));
  H_DATABASE_bUpdateValueU32(FCID("CSRE"), 1, P_NORMAL);
  // Beam 5 is the first number out of range. It must end the recording with a write error and
  // reset CSRE, which was set to 1 just before so that the change can be seen.
  Ping(5, 200);
  EXPECT_FALSE(T_MMC_bRecordingOpen());
  EXPECT_EQ(T_MMC_eStatus(), MMC_WRITE_ERROR);
  EXPECT_EQ(Item(FCID("CSRE")), 0u);
  const std::vector<U8> h = Bytes(Rec("R00001.DAT"));
  ASSERT_EQ(h.size(), 64u) << "the recording is kept";
  // Two opening steps, seven in the loop and five after it make 14; the refused ping is not
  // counted. The mask 0x17 has bits 0, 1, 2 and 4 set, the beams that were recorded.
  EXPECT_EQ(Be32(h, 44), 14u);
  EXPECT_EQ(Be32(h, 60), 0x17u);
}

TEST_F(Record, StreamFaultsStopTheRecording) {
  struct Case {
    const char* what;
    // Points at the global to arm, so one table covers both failing writes and failing position
    // queries.
    int* fault;
    int error;
    SAVE_STATUS status;
  } cases[] = {
      {"card full", &g_writeErrno, ENOSPC, MMC_FULL},
      {"file at its size limit", &g_writeErrno, EFBIG, MMC_FILE_TOO_BIG},
      {"position past the limit", &g_tellErrno, EOVERFLOW, MMC_FILE_TOO_BIG},
      {"card gone", &g_writeErrno, EIO, MMC_WRITE_ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    ASSERT_TRUE(T_MMC_bOpenSonarMMCFiles());
    H_DATABASE_bUpdateValueU32(FCID("CSRE"), 1, P_NORMAL);
    // Starts from a known status, so that the one read after the fault must come from the fault.
    T_MMC_vSetStatusOnly(SUCCESS);
    Ping(0, 0);
    *c.fault = c.error;
    // The failing ping. The fault is cleared right after it, so the checks that follow show a
    // recording that was stopped and not one that merely fails again.
    Ping(0, 100);
    *c.fault = 0;
    EXPECT_FALSE(T_MMC_bRecordingOpen());
    EXPECT_EQ(T_MMC_eStatus(), c.status);
    EXPECT_EQ(Item(FCID("CSRE")), 0u);
    const std::vector<U8> h = Bytes(Rec("R00001.DAT"));
    ASSERT_EQ(h.size(), 64u) << "kept with the pings written before";
    // The first ping counts, the failed one does not.
    EXPECT_EQ(Be32(h, 44), 1u);
    Ping(0, 200);  // after the stop: nothing
    // The stream would work again by now, so a recording still running would add an entry. The
    // index stays at one entry of 8 bytes.
    EXPECT_EQ(fs::file_size(Rec("R00001/B000.IDX")), 8u);
    T_MMC_vRemoveMessage();
  }
}

TEST_F(Record, ProgressItemsFollowThePacingBeam) {
  ASSERT_TRUE(T_MMC_bOpenSonarMMCFiles());
  // The first ping only sets the start: the recorded time is still 0 while the byte count already
  // holds one record of 72 + 100.
  Ping(0, 1000);
  EXPECT_EQ(Item(FCID("CRTS")), 0u);
  EXPECT_EQ(Item(FCID("CRBS")), 172u);
  Ping(0, 1100);
  Ping(0, 1300);
  // The last interval is 1300 - 1100 = 200 ms, the average (100 + 200) / 2 = 150 ms and the total
  // 1300 - 1000 = 300 ms.
  EXPECT_EQ(Item(FCID("CRCP")), 200u);
  EXPECT_EQ(Item(FCID("CRAV")), 150u);
  EXPECT_EQ(Item(FCID("CRTS")), 300u);
  EXPECT_EQ(Item(FCID("CRPB")), 172u);
  Ping(4, 1350);
  EXPECT_EQ(Item(FCID("CRTS")), 300u) << "beam 4 never paces";
  // Bytes are counted for beam 4 as well, although the time above stays at 300 and does not move
  // on to 350.
  EXPECT_EQ(Item(FCID("CRBS")), 4u * 172);
}

// Between flushes the files reach the card in whole buffers; every two
// seconds of pings all that waits goes (a power cut loses at most those).
TEST_F(Record, PingsReachTheCardEveryTwoSecondsOfPings) {
  ASSERT_TRUE(T_MMC_bOpenSonarMMCFiles());
  const std::string idx = Rec("R00001/B000.IDX"), son = Rec("R00001/B000.SON");
  // Stamps run from 0 to 1990 ms, just short of the flush. By then 1,600 index bytes and 200
  // records of 76 bytes are waiting.
  for (U32 i = 0; i < 200; i++) Ping(0, 10 * i, 4);
  EXPECT_EQ(fs::file_size(idx), 0u) << "1.99 s of pings wait in the buffers";
  EXPECT_EQ(fs::file_size(son), 0u);
  Ping(0, 2000, 4);
  EXPECT_EQ(fs::file_size(idx), 201u * 8) << "two seconds of pings: all the entries";
  EXPECT_EQ(fs::file_size(son), 201u * 76);
  // These 600 pings span only 600 ms, so no timed flush falls due. They add 4,800 index bytes: one
  // full buffer of 4,096 goes out and 704 bytes wait for the close.
  for (U32 i = 1; i <= 600; i++) Ping(0, 2000 + i, 4);
  EXPECT_EQ(fs::file_size(idx), 201u * 8 + 4096) << "between flushes, whole index buffers";
  T_MMC_vCloseSonarMMCFiles(FALSE);
  // Closing writes the rest: 1 + 200 + 600 entries.
  EXPECT_EQ(fs::file_size(idx), 801u * 8);
}

namespace {

// A ping record as the writer makes it: beam, ping index, time stamp and
// samples.
std::vector<U8> RecordBytes(U32 beam, U32 index, U32 stampMs, U32 samples) {
  // The output is sized for the largest possible result, header plus samples, and then cut to the
  // length the encoder returns.
  std::vector<U8> raw(samples, 0x5A), out(SONAR_RECORD_PING_HEADER_BYTES + samples);
  PING_DESCRIPTOR d{};
  d.Beam = static_cast<BEAM>(beam);
  d.u32NumberOfSamples = samples;
  d.pu8RawSonarData = raw.data();
  out.resize(T_MMC_u32EncodePingRecord(&d, index, stampMs, 0, 0, 0, out.data()));
  return out;
}

void Write(const std::string& path, const std::vector<U8>& bytes) {
  // Replaces what was there; an empty vector leaves an empty file, which the test below uses for
  // the lost index.
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

// What a power cut leaves, made by hand, then the card read: the recording
// is finished from its ping files (whole records only, up to the first
// damaged one), listed and its counts right; one without a whole ping is
// removed; the open recording is left alone.
TEST_F(Record, AnUnclosedRecordingIsFinishedWhenTheCardIsRead) {
  struct Beam {
    U32 beam;
    U32 records;     // whole records at 100 ms, ping indexes interleaved
    size_t cutTail;  // bytes of a further record cut off by the power cut (0: none)
    int damageAt;    // the record whose marker is damaged (-1: none)
  };
  struct Case {
    const char* what;
    bool header;  // the start of the header was written
    std::vector<Beam> beams;
    bool listed;
    // Counts come from whole records and the time from the latest stamp: 30 + 29 pings give 59,
    // beam 0 ends at 29 x 100 = 2900 ms and beams 0 and 2 give mask 0x5. Damage at record 4 leaves
    // records 0 to 3, so 4 pings and 300 ms.
    U32 pings, totalMs, mask;
  } const cases[] = {
      {"two beams, a cut last record", true, {{0, 30, 100, -1}, {2, 29, 0, -1}}, true, 59, 2900, 0x5},
      {"no header at all: its stand-in", false, {{1, 5, 0, -1}}, true, 5, 400, 0x2},
      {"a damaged record ends its beam", true, {{0, 10, 0, 4}}, true, 4, 300, 0x1},
      {"no whole ping: removed", true, {{0, 0, 50, -1}}, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    const std::string folder = Rec("R00007"), header = Rec("R00007.DAT");
    fs::create_directories(folder);
    if (c.header) {
      SONAR_RECORD_THUMB_HEADER h{};
      h.u8Version = SONAR_RECORD_VERSION;
      h.bWaypointValid = TRUE;
      // A recognisable date, checked afterwards to prove that the finished header kept the start
      // found on the card.
      h.RecordingStartWaypoint.u32DateTime = 123456789;
      snprintf(h.RecordingStartWaypoint.sName, sizeof h.RecordingStartWaypoint.sName, "R00007.SON");
      std::vector<U8> bytes(SONAR_RECORD_THUMB_HEADER_SIZE);
      T_MMC_vEncodeRecordHeader(&h, bytes.data());
      // Encoded whole and then cut to the part an open recording has on the card.
      bytes.resize(T_MMC_RECORD_HEADER_START_BYTES);
      Write(header, bytes);
    }
    for (const Beam& b : c.beams) {
      std::vector<U8> son;
      for (U32 i = 0; i < b.records; i++) {
        // Record lengths grow by one byte each, starting at 112, so the offsets 0, 112, 225 can be
        // found only by walking the file, not by multiplying a fixed size.
        std::vector<U8> r = RecordBytes(b.beam, i * (U32)c.beams.size() + b.beam, 100 * i, 40 + i);
        // Breaks the second marker byte, so the record can no longer be recognised.
        if ((int)i == b.damageAt) r[1] = 0;
        son.insert(son.end(), r.begin(), r.end());
      }
      if (b.cutTail > 0) {
        // A full record here would be 572 bytes with a later stamp. A piece of 100 bytes holds the
        // header and 28 samples, one of 50 not even the header; if either were counted, pings and
        // total time would be off.
        const std::vector<U8> r = RecordBytes(b.beam, 999, 100 * b.records, 500);
        son.insert(son.end(), r.begin(), r.begin() + (std::ptrdiff_t)b.cutTail);
      }
      char name[16];
      std::snprintf(name, sizeof name, "/B%03u.SON", b.beam);
      Write(folder + name, son);
      std::snprintf(name, sizeof name, "/B%03u.IDX", b.beam);
      Write(folder + name, {});  // the index buffer never reached the card
    }
    T_MMC_vInvalidateThumbnailList();
    char listed[THUMBNAIL_NAME_SIZE] = "";
    U32 position = 0;
    // Asking for the first entry makes the list be read anew, and the unfinished recording has to
    // be completed or removed on the way.
    const THUMBNAIL_TYPE kind = T_MMC_eFindFirstThumbNail(listed, &position);
    if (!c.listed) {
      EXPECT_EQ(kind, THUMBNAIL_NONE);
      EXPECT_FALSE(fs::exists(folder));
      EXPECT_FALSE(fs::exists(header));
      continue;
    }
    ASSERT_EQ(kind, THUMBNAIL_RECORDING_TYPE);
    EXPECT_STREQ(listed, "/mnt/mmc0/RECORD/R00007.DAT");
    const std::vector<U8> h = Bytes(header);
    ASSERT_EQ(h.size(), SONAR_RECORD_THUMB_HEADER_SIZE);
    SONAR_RECORD_THUMB_HEADER back{};
    T_MMC_vDecodeRecordHeader(h.data(), &back);
    EXPECT_EQ(back.u8Version, SONAR_RECORD_VERSION);
    EXPECT_STREQ(back.RecordingStartWaypoint.sName, "R00007.SON");
    EXPECT_EQ(back.bWaypointValid, c.header ? TRUE : FALSE) << "the start the writer left is kept";
    if (c.header) EXPECT_EQ(back.RecordingStartWaypoint.u32DateTime, 123456789u);
    EXPECT_EQ(back.u32NumberOfPings, c.pings);
    EXPECT_EQ(back.u32TotalTimeMs, c.totalMs);
    EXPECT_EQ(back.u32BeamMask, c.mask);
    // Each index: one entry per whole record, pointing at it.
    U32 entries = 0;
    for (const Beam& b : c.beams) {
      char name[16];
      std::snprintf(name, sizeof name, "/B%03u.IDX", b.beam);
      const std::vector<U8> idx = Bytes(folder + name);
      std::snprintf(name, sizeof name, "/B%03u.SON", b.beam);
      const std::vector<U8> son = Bytes(folder + name);
      ASSERT_EQ(idx.size() % 8, 0u);
      for (size_t e = 0; e < idx.size(); e += 8) {
        const U32 at = Be32(idx, e + 4);
        // Keeps the reads below inside the file and asks for at least one byte after the 72-byte
        // header.
        ASSERT_LT(at + 72, son.size());
        // The lowest marker bit differs between real and simulated pings, so it is masked out
        // before comparing.
        EXPECT_EQ(Be32(son, at) & 0xFFFFFFFEu, 0xC0DEAB20u);
        EXPECT_EQ(Be32(son, at + 10), Be32(idx, e));
        entries++;
      }
    }
    // Summed over the beams, so a missing entry, or one made for a cut or damaged record, shows
    // here.
    EXPECT_EQ(entries, c.pings);
  }
}

TEST_F(Record, TheOpenRecordingIsNotTakenForAnUnfinishedOne) {
  ASSERT_TRUE(T_MMC_bOpenSonarMMCFiles());
  // Thirty pings reach 2900 ms, past the flush at two seconds, so whole records are on the card
  // beside a short header: the same picture a power cut leaves.
  for (U32 i = 0; i < 30; i++) Ping(0, 100 * i);
  EXPECT_TRUE(T_MMC_bIsOpenRecording("/mnt/mmc0/RECORD/R00001.DAT"));
  T_MMC_vInvalidateThumbnailList();
  char listed[THUMBNAIL_NAME_SIZE] = "";
  U32 position = 0;
  EXPECT_EQ(T_MMC_eFindFirstThumbNail(listed, &position), THUMBNAIL_NONE);
  EXPECT_FALSE(T_MMC_bFinishUnclosedRecording("/mnt/mmc0/RECORD/R00001.DAT"));
  // The refused finish must not have touched the header.
  EXPECT_EQ(fs::file_size(Rec("R00001.DAT")), T_MMC_RECORD_HEADER_START_BYTES);
  // The writer still has to work after the list was read: this ping is the 31st in the final
  // count.
  Ping(0, 3000);
  T_MMC_vCloseSonarMMCFiles(FALSE);
  EXPECT_FALSE(T_MMC_bIsOpenRecording("/mnt/mmc0/RECORD/R00001.DAT"));
  const std::vector<U8> h = Bytes(Rec("R00001.DAT"));
  ASSERT_EQ(h.size(), 64u);
  EXPECT_EQ(Be32(h, 44), 31u) << "the writer's own counts";
}
