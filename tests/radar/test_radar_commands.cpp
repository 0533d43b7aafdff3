// The scanner's commands byte for byte, the range tables, the sector angles
// between the display's frame and the scanner's, and the settings message
// on the wire.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/datatype.h"
#include "radar/u_radar.h"
#include "radar/u_radar_server.h"
#include "kernel/h_memory.h"

namespace {

// Checks the scanner commands at two levels, then the tables and messages around them. A builder
// writes its command into the shared buffer s_sOutMsg and returns the length, or 0 for a refused
// value; Built copies the bytes out before the next builder overwrites them. The handlers build
// and send, and RecordWire collects each send in g_wire, so order and number can be compared. The
// remaining tests cover sector angles, range tables and the serialised setting change, and need no
// scanner.
std::vector<U8> Built(U32 len) { return std::vector<U8>(s_sOutMsg, s_sOutMsg + len); }

// Every send of the handlers, as the scanner would receive it.
std::vector<std::vector<U8>> g_wire;
// The bytes are copied because every command reuses the same buffer. TRUE tells the sender that
// the command went out.
BOOLEAN RecordWire(const U8* p, U32 n) {
  g_wire.emplace_back(p, p + n);
  return TRUE;
}

// A command is a lead character, a command byte, its arguments and a carriage return. Values of
// two bytes go high byte first: 1000 is sent as 0x03 0xE8. A range needs 17 bits, so its top bit
// moves into the command byte: index 16 is 88896 or 0x15B40, which gives 0x21 0x5B 0x40, while 231
// fits and keeps 0x20. The switches for EXP and the automatic modes send 0x11 for on and 0x00 for
// off.
TEST(RadarCommands, EveryBuilderByteForByte) {
  // Refusals matter as much as the bytes. Some builders have an upper limit, as FTC with 136 and
  // gain with 255. Others take single values only: image sizes 240 and 480 pass but 300 does not,
  // and video level 4 passes but 3 does not. Transmission wants the wire's own 0x11, so 1 is
  // refused.
  struct Case {
    const char* name;
    std::function<U32()> build;
    std::vector<U8> bytes;  // empty: refused
  } cases[] = {
      {"bearing 0", [] { return U_RADAR_SERVER_nBearing(0); }, {'&', 0x10, 0x00, 0x00, 0x0D}},
      {"range index 16", [] { return U_RADAR_SERVER_nOperationRange(0, s_aOpRangeValues[16]); },
       {'&', 0x21, 0x5B, 0x40, 0x0D}},
      {"range index 15", [] { return U_RADAR_SERVER_nOperationRange(0, s_aOpRangeValues[15]); },
       {'&', 0x21, 0x04, 0x70, 0x0D}},
      {"range index 0", [] { return U_RADAR_SERVER_nOperationRange(0, s_aOpRangeValues[0]); },
       {'&', 0x20, 0x00, 0xE7, 0x0D}},
      {"range id 2", [] { return U_RADAR_SERVER_nOperationRange(2, 1852); }, {'&', 0x28, 0x07, 0x3C, 0x0D}},
      {"range id 3", [] { return U_RADAR_SERVER_nOperationRange(3, 1852); }, {}},
      {"heading line", [] { return U_RADAR_SERVER_nHeadingLineAdjustment(0x3FF); }, {'&', 0x30, 0x03, 0xFF, 0x0D}},
      {"manual tune end", [] { return U_RADAR_SERVER_nManualTuning(0x22); }, {'$', 'A', 0x22, 0x0D}},
      {"auto tune done", [] { return U_RADAR_SERVER_nAutoTuneDoneResp('3'); }, {'#', 'A', '3', 0x0D}},
      {"trigger delay", [] { return U_RADAR_SERVER_nTriggerDelay(166); }, {'&', 'D', 166, 0x0D}},
      {"EXP on", [] { return U_RADAR_SERVER_nEXPOnOff(TRUE); }, {'&', 'E', 0x11, 0x0D}},
      {"EXP off", [] { return U_RADAR_SERVER_nEXPOnOff(FALSE); }, {'&', 'E', 0x00, 0x0D}},
      {"FTC 136", [] { return U_RADAR_SERVER_nFTCAdjustment(136); }, {'&', 'F', 136, 0x0D}},
      {"FTC 137", [] { return U_RADAR_SERVER_nFTCAdjustment(137); }, {}},
      {"gain 255", [] { return U_RADAR_SERVER_nGainAdjustment(255); }, {'$', 'G', 0xFF, 0x0D}},
      {"gain 256", [] { return U_RADAR_SERVER_nGainAdjustment(256); }, {}},
      {"IR", [] { return U_RADAR_SERVER_nInterferenceRejection(2); }, {'&', 'I', 2, 0x0D}},
      {"auto tuning", [] { return U_RADAR_SERVER_nAutoTuning(0); }, {'&', 'M', 0, 0x0D}},
      {"auto tuning 1", [] { return U_RADAR_SERVER_nAutoTuning(1); }, {}},
      {"serial number", [] { return U_RADAR_SERVER_nSerialNumber(0x11); }, {'$', 'N', 0x11, 0x0D}},
      {"serial number 0", [] { return U_RADAR_SERVER_nSerialNumber(0); }, {}},
      {"direction mode", [] { return U_RADAR_SERVER_nDirectionMode(0x48); }, {'&', 'R', 0x48, 0x0D}},
      {"STC 256", [] { return U_RADAR_SERVER_nSTCAdjustment(256); }, {}},
      {"STC 170", [] { return U_RADAR_SERVER_nSTCAdjustment(170); }, {'$', 'S', 0xAA, 0x0D}},
      {"fine tune", [] { return U_RADAR_SERVER_nFineTuning(9); }, {'$', 'T', 9, 0x0D}},
      {"coarse tune 300", [] { return U_RADAR_SERVER_nCoarseTuning(300); }, {}},
      {"unknown X", [] { return U_RADAR_SERVER_nUnknown3(0x1234); }, {'&', 'X', 0x12, 0x34, 0x0D}},
      {"unknown Y", [] { return U_RADAR_SERVER_nUnknown4(1); }, {'&', 'Y', 0x00, 0x01, 0x0D}},
      {"warm-up ack", [] { return U_RADAR_SERVER_nWarmupAck(); }, {'#', 'a', 0x11, 0x0D}},
      {"0x62", [] { return U_RADAR_SERVER_nDefaultUnknown_62(0); }, {'&', 'b', 0, 0x0D}},
      {"0x62 1", [] { return U_RADAR_SERVER_nDefaultUnknown_62(1); }, {}},
      {"unknown c", [] { return U_RADAR_SERVER_nUnknown5(7); }, {'$', 'c', 7, 0x0D}},
      {"auto gain off", [] { return U_RADAR_SERVER_nAutoGain(FALSE); }, {'$', 'g', 0x00, 0x0D}},
      {"transfer mode", [] { return U_RADAR_SERVER_nTransferMode(0x22); }, {'&', 'i', 0x22, 0x0D}},
      {"transfer mode 0x33", [] { return U_RADAR_SERVER_nTransferMode(0x33); }, {}},
      {"model code", [] { return U_RADAR_SERVER_nModelCodeRequest(); }, {'&', 'r', 0xFF, 0x0D}},
      {"trails", [] { return U_RADAR_SERVER_nTrailSetting(0); }, {'&', 's', 0, 0x0D}},
      {"transmit", [] { return U_RADAR_SERVER_nTransmission(0x11); }, {'&', 't', 0x11, 0x0D}},
      {"stand by", [] { return U_RADAR_SERVER_nTransmission(0x00); }, {'&', 't', 0x00, 0x0D}},
      {"transmit 1", [] { return U_RADAR_SERVER_nTransmission(1); }, {}},
      {"width 240", [] { return U_RADAR_SERVER_nRadarImageSizeX(240); }, {'&', 'x', 0x00, 0xF0, 0x0D}},
      {"height 480", [] { return U_RADAR_SERVER_nRadarImageSizeY(480); }, {'&', 'y', 0x01, 0xE0, 0x0D}},
      {"width 300", [] { return U_RADAR_SERVER_nRadarImageSizeX(300); }, {}},
      {"auto STC/FTC on", [] { return U_RADAR_SERVER_nAutoSTC_FTC(TRUE); }, {'$', 0x80, 0x11, 0x0D}},
      {"auto gain preset 50", [] { return U_RADAR_SERVER_nAutoGainPreset(50); }, {'&', 0x81, 50, 0x0D}},
      {"auto gain preset 51", [] { return U_RADAR_SERVER_nAutoGainPreset(51); }, {}},
      {"manual gain preset", [] { return U_RADAR_SERVER_nManualGainPreset(11); }, {'&', 0x82, 11, 0x0D}},
      {"auto STC preset 51", [] { return U_RADAR_SERVER_nAutoSTCPreset(51); }, {}},
      {"manual STC preset", [] { return U_RADAR_SERVER_nManualSTCPreset(0); }, {'&', 0x84, 0, 0x0D}},
      {"main bang", [] { return U_RADAR_SERVER_nMainBangSuppression(221); }, {'&', 0x86, 221, 0x0D}},
      {"harbour STC", [] { return U_RADAR_SERVER_nHarborSTCPreset(0); }, {'&', 0x87, 0, 0x0D}},
      {"STC curve 8", [] { return U_RADAR_SERVER_nSTCCurvePreset(8); }, {'&', 0x88, 8, 0x0D}},
      {"STC curve 9", [] { return U_RADAR_SERVER_nSTCCurvePreset(9); }, {}},
      {"read status", [] { return U_RADAR_SERVER_nReadStatus(); }, {'&', 0x9A, 0x11, 0x0D}},
      {"0x9B", [] { return U_RADAR_SERVER_nDefaultUnknown_9b(0); }, {'&', 0x9B, 0, 0, 0x0D}},
      {"0x9B 1", [] { return U_RADAR_SERVER_nDefaultUnknown_9b(1); }, {}},
      {"sector", [] { return U_RADAR_SERVER_nSectorTransmissionOff(1000, 24); },
       {'&', 0x9C, 0x03, 0xE8, 0x00, 0x18, 0x0D}},
      {"resolution 1024", [] { return U_RADAR_SERVER_nSweepResolution(1024); }, {'&', 0xA0, 0x04, 0x00, 0x0D}},
      {"resolution 300", [] { return U_RADAR_SERVER_nSweepResolution(300); }, {}},
      {"sweeps 4096", [] { return U_RADAR_SERVER_nSweepsPerRotation(4096); }, {'&', 0xA1, 0x10, 0x00, 0x0D}},
      {"sweeps 512", [] { return U_RADAR_SERVER_nSweepsPerRotation(512); }, {}},
      {"video 4", [] { return U_RADAR_SERVER_nVideoLevel(4); }, {'&', 0xA2, 4, 0x0D}},
      {"video 3", [] { return U_RADAR_SERVER_nVideoLevel(3); }, {}},
      {"per packet 8", [] { return U_RADAR_SERVER_nSweepsPerPacket(8); }, {'&', 0xA3, 8, 0x0D}},
      {"per packet 16", [] { return U_RADAR_SERVER_nSweepsPerPacket(16); }, {}},
      {"pulse 2", [] { return U_RADAR_SERVER_nPulseWidth(2); }, {}},
      {"rotation 1", [] { return U_RADAR_SERVER_nAntennaRotationSpeed(1); }, {'&', 0xA5, 1, 0x0D}},
      {"MAC", [] { return U_RADAR_SERVER_nMacAddressRequest(); }, {'&', 0xA7, 0x11, 0x0D}},
      {"IP", [] { return U_RADAR_SERVER_nIpAddressRequest(); }, {'&', 0xA9, 0x11, 0x0D}},
      {"park 512", [] { return U_RADAR_SERVER_nParkPosition(512); }, {'&', 0xAA, 0x02, 0x00, 0x0D}},
      {"heartbeat", [] { return U_RADAR_SERVER_nHeartBeat(); }, {'&', 0xAB, 0x11, 0x0D}},
      {"demo off", [] { return U_RADAR_SERVER_nDemoMode(0); }, {'&', 0xAC, 0, 0x0D}},
      {"0xB8", [] { return U_RADAR_SERVER_nUnknown1(6); }, {'&', 0xB8, 6, 0x0D}},
      {"0xFB", [] { return U_RADAR_SERVER_nDefaultUnknown_fb(); }, {'&', 0xFB, 0, 0x0D}},
      {"0xFC", [] { return U_RADAR_SERVER_nDefaultUnknown_fc(); }, {'&', 0xFC, 1, 0x0D}},
      {"subnet", [] { return U_RADAR_SERVER_nSubnetMaskRequest(); }, {'&', 0xFD, 0x11, 0x0D}},
      {"set subnet", [] {
         // The mask is four bytes in the order in which they are sent, not a U32, so the host's
         // byte order plays no part.
         const U8 mask[4] = {255, 255, 255, 0};
         return U_RADAR_SERVER_nSubnetMaskSetting(mask);
       },
       {'&', 0xFE, 255, 255, 255, 0, 0x0D}},
      {"broadcast off", [] { return U_RADAR_SERVER_nBroadcastSetting(FALSE); }, {'&', 0xFF, 0x00, 0x0D}},
  };
  for (const Case& c : cases) {
    // The builder runs right before its bytes are compared, because the next one overwrites the
    // buffer.
    const U32 len = c.build();
    EXPECT_EQ(len, c.bytes.size()) << c.name;
    // After a refusal the buffer may still hold an earlier command, so its contents say nothing.
    if (len) {
      EXPECT_EQ(Built(len), c.bytes) << c.name;
      // The NUL lies beyond the returned length and is not part of what is sent.
      EXPECT_EQ(s_sOutMsg[len], 0) << c.name << ": the NUL after the carriage return";
    }
  }
}

// One handler may send several commands, and a value its builder refuses drops only that command.
// Of the radar data 1024, 512, 4, 4 the second is an invalid number of sweeps, so three commands
// remain, in their usual order.
TEST(RadarCommands, HandlersSendOnceAndRefusedValuesSendNothing) {
  U_RADAR_SERVER_vSetSendSink(RecordWire);
  // Two handlers convert before they build. FTC takes a level: 8 becomes 136, while 9, beyond the
  // last level, is sent as 0 and not refused. The sector handler turns display angles into the
  // scanner's: with a heading line of 12 both ends move back by 24, so 1000 and 24 become 976
  // (0x03D0) and 0.
  struct Case {
    const char* name;
    std::function<void()> send;
    std::vector<std::vector<U8>> wire;
  } cases[] = {
      {"gain 255", [] { U_RADAR_SERVER_vOnSetGain(255); }, {{'$', 'G', 0xFF, 0x0D}}},
      {"gain 256", [] { U_RADAR_SERVER_vOnSetGain(256); }, {}},
      {"image size 300", [] { U_RADAR_SERVER_vOnSetImageSize(300); }, {}},
      {"image size 240", [] { U_RADAR_SERVER_vOnSetImageSize(240); },
       {{'&', 'x', 0x00, 0xF0, 0x0D}, {'&', 'y', 0x00, 0xF0, 0x0D}}},
      {"FTC level 8", [] { U_RADAR_SERVER_vOnSetFTC(8); }, {{'&', 'F', 136, 0x0D}}},
      {"FTC level 9", [] { U_RADAR_SERVER_vOnSetFTC(9); }, {{'&', 'F', 0, 0x0D}}},
      {"range index 16", [] { U_RADAR_SERVER_vOnSetOpRange(16); }, {{'&', 0x21, 0x5B, 0x40, 0x0D}}},
      {"range index 17", [] { U_RADAR_SERVER_vOnSetOpRange(17); }, {}},
      {"radar data with one refused", [] { U_RADAR_SERVER_vOnRadarData(1024, 512, 4, 4); },
       {{'&', 0xA0, 0x04, 0x00, 0x0D}, {'&', 0xA2, 4, 0x0D}, {'&', 0xA3, 4, 0x0D}}},
      {"sector 1000..24 offset 0", [] { U_RADAR_SERVER_vOnSectorTransmissionOff(1000, 24, 1024 - 0); },
       {{'&', 0x9C, 0x03, 0xE8, 0x00, 0x18, 0x0D}}},
      {"sector 1000..24 offset 12", [] { U_RADAR_SERVER_vOnSectorTransmissionOff(1000, 24, 1024 - 12); },
       {{'&', 0x9C, 0x03, 0xD0, 0x00, 0x00, 0x0D}}},
      {"preset values request", [] { U_RADAR_SERVER_vPresetValuesRequest(); },
       {{'&', 0xA9, 0x11, 0x0D},
        {'&', 0xFD, 0x11, 0x0D},
        {'&', 0xA7, 0x11, 0x0D},
        {'&', 'r', 0xFF, 0x0D},
        {'$', 'N', 0x11, 0x0D}}},
  };
  for (const Case& c : cases) {
    // Emptied for each case, as the comparison below covers the complete list: an extra, missing
    // or swapped send fails it.
    g_wire.clear();
    c.send();
    EXPECT_EQ(g_wire, c.wire) << c.name;
  }
  // A length 0 puts nothing on the wire and fails.
  g_wire.clear();
  // The send function takes its length from this shared variable, so setting it to 0 imitates a
  // refused build.
  s_u32MsgLength = 0;
  EXPECT_FALSE(U_RADAR_SERVER_bSendMessageToRadar());
  EXPECT_TRUE(g_wire.empty());
  // Without this the sink would stay in place for tests that run later in the same process.
  U_RADAR_SERVER_vSetSendSink(nullptr);
}

// Angles run from 0 to 1023 and wrap. One step of the heading line shifts them by two: towards the
// scanner the expected angle is the display's minus twice the heading line, and on the way back
// twice the heading line is added. With a heading line of 1, angle 5 becomes 3 one way and 7 the
// other.
TEST(RadarCommands, SectorAnglesBetweenTheFrames) {
  struct Case {
    U32 angle, headingLine, toScanner, fromScanner;
  } cases[] = {
      {1000, 0, 1000, 1000 - 2048 + 2048},  // offset 1024: nothing added
      {24, 0, 24, 24},
      {1000, 12, 976, 1000 + 24 - 2048 + 2048},
      {24, 12, 0, 48},
      {0, 0, 0, 0},  // 0 - 2048 wraps to 0
      {0, 512, 0, 0},
      {5, 1, 3, 7},
  };
  for (const Case& c : cases) {
    // The two directions take different second arguments: this one wants 1024 minus the heading
    // line, the other the heading line itself.
    EXPECT_EQ(U_RADAR_SERVER_u32SectorToScanner(c.angle, 1024 - c.headingLine), c.toScanner)
        << c.angle << " with heading line " << c.headingLine;
    // The table writes some results before wrapping; the mask brings them into range, so 1000 + 24
    // = 1024 is expected as 0.
    EXPECT_EQ(U_RADAR_SERVER_u32SectorFromScanner(c.angle, c.headingLine), c.fromScanner & 0x3FF)
        << c.angle << " with heading line " << c.headingLine;
  }
  // A heading line offset past 1024 makes the offset negative: a negative
  // angle gets 1024 once.
  EXPECT_EQ(U_RADAR_SERVER_u32SectorToScanner(4, static_cast<U32>(1024 - 1030)), 4u - 12u + 1024u);
  // A round trip through both frames gives the angle back.
  for (U32 h : {0u, 1u, 100u, 511u, 1023u})
    for (U32 a : {0u, 1u, 500u, 1023u})
      EXPECT_EQ(U_RADAR_SERVER_u32SectorFromScanner(U_RADAR_SERVER_u32SectorToScanner(a, 1024 - h), h), a);
}

// Ties the range tables to each other: the same index must give the same range in nautical miles,
// in metres and in rings, and a change to one table alone fails here.
TEST(RadarRanges, TablesConversionsAndModels) {
  for (U32 i = 0; i < RADAR_NUM_RANGES; i++) {
    // Metres are cut off, not rounded: 0.125 * 1852 is 231.5 and the table holds 231.
    EXPECT_EQ(s_aOpRangeValues[i], static_cast<U32>(static_cast<double>(RADAR_RANGE_IN_NM[i]) * 1852.0)) << i;
    EXPECT_EQ(U_RADAR_fConvertIdxToRange(i), RADAR_RANGE_IN_NM[i]);
    // Going from index to range and back must end at the same index, so no range may appear twice
    // in the table.
    EXPECT_EQ(U_RADAR_SERVER_u32ConvertRangeToIdx(RADAR_RANGE_IN_NM[i]), i);
  }
  EXPECT_EQ(s_aOpRangeValues[0], 231u);
  EXPECT_EQ(s_aOpRangeValues[16], 88896u);
  const U8 rings[RADAR_NUM_RANGES] = {2, 2, 2, 3, 4, 6, 8, 6, 8, 6, 8, 6, 8, 6, 8, 6, 8};
  // Compares all 17 entries at once, so a failure does not tell which one differs.
  EXPECT_EQ(0, std::memcmp(s_au8NumberOfRangeRings, rings, sizeof rings));
  // A range has to match a table entry exactly; 0.126 is not taken as 0.125. The answer 17 is one
  // past the last index and means not found, so a caller must check for it before using it as an
  // index.
  struct RangeCase {
    float nm;
    U32 idx;
  } ranges[] = {{0.125f, 0}, {48.0f, 16}, {36.0f, 15}, {20.0f, 17}, {0.126f, 17}, {0.0f, 17}};
  for (const RangeCase& c : ranges) EXPECT_EQ(U_RADAR_SERVER_u32ConvertRangeToIdx(c.nm), c.idx) << c.nm;
  // The result is the largest range index for a model. Model 10 reaches 16 and model 14 reaches
  // 15; the others tried here, among them 0 and 255, get 13.
  struct ModelCase {
    U32 model, largest;
  } models[] = {{0, 13}, {9, 13}, {10, 16}, {11, 13}, {12, 13}, {13, 13}, {14, 15}, {255, 13}};
  for (const ModelCase& c : models) EXPECT_EQ(U_RADAR_u32MaxOperationalRange(c.model), c.largest) << c.model;
}

// Follows one setting through the type description that both units rely on: first the layout, then
// a round trip, then the raw stream. The range is chosen because 0.125f has a bit pattern that is
// easy to find, 0x3E000000.
TEST(RadarMessages, SettingChangeOnTheWire) {
  RADAR_SETTING_CHANGE change = {};
  change.Cmd = CMD_ID_RADAR_SETTING_CHANGE;
  change.FourCharId = FCID("CRRG");
  const float range = 0.125f;
  // A plain assignment would turn 0.125 into the integer 0; copying the bytes keeps the float
  // whole.
  std::memcpy(&change.dbValue, &range, sizeof range);
  change.bValid = TRUE;
  EXPECT_EQ(change.dbValue, 0x3E000000u);
  EXPECT_EQ(DT_RADAR_SETTING_CHANGE.nSizeofType, 16);
  EXPECT_EQ(DT_RADAR_SETTING_CHANGE.nVersion, 1);
  // The end that the description works out must equal the size it declares, or the two would
  // disagree about the structure's length.
  EXPECT_EQ(DATATYPE_nStructEnd(&DT_RADAR_SETTING_CHANGE), 16);
  // Members count from 0, so 2 is the value and 3 the validity flag. The offsets are compared with
  // the compiler's own, which catches a member added to the structure but not to the description,
  // or the reverse.
  EXPECT_EQ(DATATYPE_nMemberOffset(&DT_RADAR_SETTING_CHANGE, 2), (int)offsetof(RADAR_SETTING_CHANGE, dbValue));
  EXPECT_EQ(DATATYPE_nMemberOffset(&DT_RADAR_SETTING_CHANGE, 3), (int)offsetof(RADAR_SETTING_CHANGE, bValid));
  EXPECT_EQ(DATATYPE_nStructEnd(&DT_RADAR_REQUEST_DATA), 8);
  // Serialised and read back: the float's bits arrive unchanged.
  void* stream = nullptr;
  int remaining = 0, size = 0;
  // The stream pointer starts as null and is filled by the serializer; the block is then the
  // test's to free.
  ASSERT_GT(DT_RADAR_SETTING_CHANGE.pfSerialize(&change, &stream, &remaining, &size, &DT_RADAR_SETTING_CHANGE), 0);
  void* back = nullptr;
  // The reader is told how many bytes there are, which is the size the writer has just reported.
  int left = size, used = 0;
  ASSERT_GT(DT_RADAR_SETTING_CHANGE.pfDeserialize(&back, stream, &left, &used, &DT_RADAR_SETTING_CHANGE), 0);
  const auto* got = static_cast<const RADAR_SETTING_CHANGE*>(back);
  EXPECT_EQ(got->Cmd, CMD_ID_RADAR_SETTING_CHANGE);
  EXPECT_EQ(got->FourCharId, FCID("CRRG"));
  // Compared as an integer, so that every bit counts and no float conversion can hide a change.
  EXPECT_EQ(got->dbValue, 0x3E000000u);
  EXPECT_EQ(got->bValid, TRUE);
  // The wire holds the value's four bytes as the stream writes a U32.
  const U8* w = static_cast<const U8*>(stream);
  bool found = false;
  // Other data may stand before the value, so each offset is tried; i + 4 <= size keeps the last
  // read inside the stream.
  for (int i = 0; i + 4 <= size; i++) {
    // The word is put together low byte first by shifting, which gives the same result on a host
    // of either byte order.
    U32 le = static_cast<U32>(w[i]) | static_cast<U32>(w[i + 1]) << 8 | static_cast<U32>(w[i + 2]) << 16 |
             static_cast<U32>(w[i + 3]) << 24;
    found = found || le == 0x3E000000u;
  }
  EXPECT_TRUE(found) << "0x3E000000 not in the stream";
  // The structure goes back through the description that created it, the stream straight to
  // H_MEMORY.
  DT_RADAR_SETTING_CHANGE.pfDeallocate(back, TRUE, &DT_RADAR_SETTING_CHANGE);
  H_MEMORY_vFree(stream);
}

}  // namespace
