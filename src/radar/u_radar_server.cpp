// The radar scanner's commands: builders into the one output buffer and the
// handlers that send them (see u_radar_server.h). Values travel big-endian;
// a builder refuses what the scanner does not take, and a refused command
// puts nothing on the wire.
#include "radar/u_radar_server.h"

#include <arpa/inet.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "common/gmsg.h"
#include "common/u_gmsg.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"

// Each builder overwrites this buffer from its first byte, so a command has to be sent before the
// next one is built.
U8 s_sOutMsg[RADAR_OUT_BUFFER_BYTES];
// Set by bSendAs, not by the builders, which only return their length. Zero means that there is
// nothing to send.
U32 s_u32MsgLength = 0;

// The ranges of RADAR_RANGE_IN_NM in metres, at 1852 m to the nautical mile with fractions
// dropped: 0.125 NM is 231.5 and stands as 231, 48 NM is 88896. The last two entries do not fit in
// 16 bits, which U_RADAR_SERVER_nOperationRange allows for.
const U32 s_aOpRangeValues[RADAR_NUM_RANGES] = {231,   463,   926,   1389,  1852,  2778,  3704,  5556, 7408,
                                                11112, 14816, 22224, 29632, 44448, 59264, 66672, 88896};

namespace {

constexpr U8 AMP = '&';
constexpr U8 DOLLAR = '$';
constexpr U8 HASH = '#';
constexpr U8 CR = 0x0D;
constexpr U8 ON = 0x11;
constexpr U8 OFF = 0x00;

// Null selects the UDP path. It is atomic so that the sink can be changed by a different thread
// from the one that sends.
std::atomic<RADAR_SEND_SINK> s_pfSink{nullptr};

// Prefix, command byte, the value's bytes and the carriage return, with a
// NUL after it that is not sent; the length to send.
U32 u32Build(U8 u8Prefix, U8 u8Command, const U8* pau8Value, U32 u32ValueBytes) {
  s_sOutMsg[0] = u8Prefix;
  s_sOutMsg[1] = u8Command;
  std::memcpy(&s_sOutMsg[2], pau8Value, u32ValueBytes);
  s_sOutMsg[2 + u32ValueBytes] = CR;
  s_sOutMsg[3 + u32ValueBytes] = 0;
  // Counts prefix, command and carriage return besides the value: 4 for a byte, 5 for a word, 7
  // for the four bytes of a sector. The buffer needs one byte more than this for the NUL.
  return 3 + u32ValueBytes;
}

// Keeps only the low eight bits, so a builder with a limit has to test the value before it calls
// this.
U32 u32Byte(U8 u8Prefix, U8 u8Command, U32 u32Value) {
  const U8 v = static_cast<U8>(u32Value);
  return u32Build(u8Prefix, u8Command, &v, 1);
}

// High byte first, whatever the host's byte order: 926 (0x039E) goes out as 03 9E. Bits above the
// sixteenth are dropped here.
U32 u32Word(U8 u8Prefix, U8 u8Command, U32 u32Value) {
  const U8 v[2] = {static_cast<U8>(u32Value >> 8), static_cast<U8>(u32Value)};
  return u32Build(u8Prefix, u8Command, v, 2);
}

// On is sent as 0x11, not as 1, and any non-zero bOn counts as on.
U32 u32OnOff(U8 u8Prefix, U8 u8Command, BOOLEAN bOn) { return u32Byte(u8Prefix, u8Command, bOn ? ON : OFF); }

bool bOneOf(U32 v, std::initializer_list<U32> accepted) {
  for (U32 a : accepted)
    if (v == a) return true;
  return false;
}

// Stores the length, sends once and logs a failure under the handler's name.
BOOLEAN bSendAs(const char* pcName, U32 u32Length) {
  // The 0 of a refused command is stored as well. Otherwise the length of the previous command
  // would remain and that command, still in the buffer, would be sent again.
  s_u32MsgLength = u32Length;
  if (U_RADAR_SERVER_bSendMessageToRadar()) return TRUE;
  log_me("%s: command not sent", pcName);
  return FALSE;
}

// An unset or empty variable selects broadcast silently, while text that does not parse is logged
// first, cut to 20 characters. The address is in network byte order, as inet_pton leaves it; the
// all-ones broadcast address reads the same in either order.
U32 u32ReadBroadcast(void) {
  const char* env = getenv("PELVAR_RADAR_BROADCAST");
  in_addr a;
  if (env && *env && inet_pton(AF_INET, env, &a) == 1) return a.s_addr;
  if (env && *env) log_me("radar: PELVAR_RADAR_BROADCAST \"%.20s\" is no IPv4 address, broadcast used", env);
  return 0xFFFFFFFFu;
}

}  // namespace

// Exact comparison works because the ranges are multiples of 0.125, which a float holds without
// rounding; a computed value that is slightly off finds nothing. The result is then 17, an index
// that U_RADAR_SERVER_vOnSetOpRange refuses.
U32 U_RADAR_SERVER_u32ConvertRangeToIdx(float fRange) {
  for (U32 i = 0; i < RADAR_NUM_RANGES; i++)
    if (RADAR_RANGE_IN_NM[i] == fRange) return i;
  return RADAR_NUM_RANGES;
}

// ---- Sending --------------------------------------------------------------------------------

U32 U_RADAR_SERVER_u32BroadcastAddress(void) {
  // The environment is read at the first call only, so a later change of the variable has no
  // effect until the program restarts.
  static const U32 s_u32Address = u32ReadBroadcast();
  return s_u32Address;
}

void U_RADAR_SERVER_vSetSendSink(RADAR_SEND_SINK pfSink) { s_pfSink = pfSink; }

BOOLEAN U_RADAR_SERVER_bSendMessageToRadar(void) {
  // This is where a refused command ends: its length of 0 returns FALSE before either the sink or
  // the socket is reached.
  if (s_u32MsgLength == 0 || s_u32MsgLength > RADAR_OUT_BUFFER_BYTES) return FALSE;
  // The pointer is loaded once, so the test and the call use the same sink even if it is replaced
  // in between. A sink takes the place of the UDP send, and its result becomes the caller's.
  if (RADAR_SEND_SINK sink = s_pfSink.load()) return sink(s_sOutMsg, s_u32MsgLength);
  GMSG_ADDRESS dst;
  GMSG_vMakeSocketAddress(&dst, U_RADAR_SERVER_u32BroadcastAddress(), RADAR_SCANNER_PORT);
  return U_GMSG_bSendUdpMsgNoReply(M_RADAR_SERVER, &dst, 0, nullptr, s_sOutMsg, 0, s_u32MsgLength);
}

// ---- Builders -------------------------------------------------------------------------------

U32 U_RADAR_SERVER_nBearing(U32 v) { return u32Word(AMP, 0x10, v); }

U32 U_RADAR_SERVER_nOperationRange(U32 u32Id, U32 u32Metres) {
  if (u32Id > 2) return 0;
  // A range needs up to 17 bits but the value carries 16, so the bits above go into the command
  // byte. For id 0, 88896 m (0x15B40) becomes command 0x21 with value 5B 40, and 1852 m keeps
  // command 0x20. The ids lie 4 apart, which leaves two such bits before one id's commands would
  // run into the next.
  const U8 command = static_cast<U8>(0x20 + 4 * u32Id + (u32Metres >> 16));
  return u32Word(AMP, command, u32Metres);
}

U32 U_RADAR_SERVER_nHeadingLineAdjustment(U32 v) { return u32Word(AMP, 0x30, v); }
// One command serves both ends of manual tuning: the handlers send 0x00 to start it and 0x22 to
// end it.
U32 U_RADAR_SERVER_nManualTuning(U32 v) { return u32Byte(DOLLAR, 'A', v); }
U32 U_RADAR_SERVER_nAutoTuneDoneResp(U32 v) { return u32Byte(HASH, 'A', v); }
U32 U_RADAR_SERVER_nTriggerDelay(U32 v) { return u32Byte(AMP, 'D', v); }
U32 U_RADAR_SERVER_nEXPOnOff(BOOLEAN b) { return u32OnOff(AMP, 'E', b); }
// The limit is the top of the scale that U_RADAR_SERVER_vOnSetFTC produces, 17 times level 8.
U32 U_RADAR_SERVER_nFTCAdjustment(U32 v) { return v <= 136 ? u32Byte(AMP, 'F', v) : 0; }
// The test has to come before the value is cut to a byte: 256 would otherwise go out as gain 0.
U32 U_RADAR_SERVER_nGainAdjustment(U32 v) { return v <= 255 ? u32Byte(DOLLAR, 'G', v) : 0; }
U32 U_RADAR_SERVER_nInterferenceRejection(U32 v) { return u32Byte(AMP, 'I', v); }
U32 U_RADAR_SERVER_nAutoTuning(U32 v) { return v == 0 ? u32Byte(AMP, 'M', v) : 0; }
U32 U_RADAR_SERVER_nSerialNumber(U32 v) { return v == ON ? u32Byte(DOLLAR, 'N', v) : 0; }
U32 U_RADAR_SERVER_nDirectionMode(U32 v) { return u32Byte(AMP, 'R', v); }
U32 U_RADAR_SERVER_nSTCAdjustment(U32 v) { return v <= 255 ? u32Byte(DOLLAR, 'S', v) : 0; }
U32 U_RADAR_SERVER_nFineTuning(U32 v) { return v <= 255 ? u32Byte(DOLLAR, 'T', v) : 0; }
U32 U_RADAR_SERVER_nCoarseTuning(U32 v) { return v <= 255 ? u32Byte(DOLLAR, 'U', v) : 0; }
U32 U_RADAR_SERVER_nUnknown3(U32 v) { return u32Word(AMP, 'X', v); }
U32 U_RADAR_SERVER_nUnknown4(U32 v) { return u32Word(AMP, 'Y', v); }
U32 U_RADAR_SERVER_nWarmupAck(void) { return u32Byte(HASH, 'a', ON); }
U32 U_RADAR_SERVER_nDefaultUnknown_62(U32 v) { return v == 0 ? u32Byte(AMP, 'b', v) : 0; }
U32 U_RADAR_SERVER_nUnknown5(U32 v) { return u32Byte(DOLLAR, 'c', v); }
U32 U_RADAR_SERVER_nAutoGain(BOOLEAN b) { return u32OnOff(DOLLAR, 'g', b); }
U32 U_RADAR_SERVER_nTransferMode(U32 v) { return bOneOf(v, {0x00, 0x11, 0x22}) ? u32Byte(AMP, 'i', v) : 0; }
// This request carries 0xFF, whereas the status, address, mask and serial number requests carry
// ON.
U32 U_RADAR_SERVER_nModelCodeRequest(void) { return u32Byte(AMP, 'r', 0xFF); }
U32 U_RADAR_SERVER_nTrailSetting(U32 v) { return u32Byte(AMP, 's', v); }
U32 U_RADAR_SERVER_nTransmission(U32 v) { return bOneOf(v, {ON, OFF}) ? u32Byte(AMP, 't', v) : 0; }
U32 U_RADAR_SERVER_nRadarImageSizeX(U32 v) { return bOneOf(v, {240, 480}) ? u32Word(AMP, 'x', v) : 0; }
U32 U_RADAR_SERVER_nRadarImageSizeY(U32 v) { return bOneOf(v, {240, 480}) ? u32Word(AMP, 'y', v) : 0; }
U32 U_RADAR_SERVER_nAutoSTC_FTC(BOOLEAN b) { return u32OnOff(DOLLAR, 0x80, b); }
// The automatic presets for gain and STC stop at 50; their manual counterparts, 0x82 and 0x84,
// have no limit of their own here.
U32 U_RADAR_SERVER_nAutoGainPreset(U32 v) { return v <= 50 ? u32Byte(AMP, 0x81, v) : 0; }
U32 U_RADAR_SERVER_nManualGainPreset(U32 v) { return u32Byte(AMP, 0x82, v); }
U32 U_RADAR_SERVER_nAutoSTCPreset(U32 v) { return v <= 50 ? u32Byte(AMP, 0x83, v) : 0; }
U32 U_RADAR_SERVER_nManualSTCPreset(U32 v) { return u32Byte(AMP, 0x84, v); }
U32 U_RADAR_SERVER_nMainBangSuppression(U32 v) { return u32Byte(AMP, 0x86, v); }
U32 U_RADAR_SERVER_nHarborSTCPreset(U32 v) { return u32Byte(AMP, 0x87, v); }
U32 U_RADAR_SERVER_nSTCCurvePreset(U32 v) { return v <= 8 ? u32Byte(AMP, 0x88, v) : 0; }
U32 U_RADAR_SERVER_nReadStatus(void) { return u32Byte(AMP, 0x9A, ON); }
U32 U_RADAR_SERVER_nDefaultUnknown_9b(U32 v) { return v == 0 ? u32Word(AMP, 0x9B, v) : 0; }

// Both angles share one command, start before end and each high byte first. They must already be
// in the scanner's frame, since nothing is converted here.
U32 U_RADAR_SERVER_nSectorTransmissionOff(U32 u32Start, U32 u32End) {
  const U8 v[4] = {static_cast<U8>(u32Start >> 8), static_cast<U8>(u32Start), static_cast<U8>(u32End >> 8),
                   static_cast<U8>(u32End)};
  return u32Build(AMP, 0x9C, v, 4);
}

U32 U_RADAR_SERVER_nSweepResolution(U32 v) { return bOneOf(v, {256, 512, 1024}) ? u32Word(AMP, 0xA0, v) : 0; }
U32 U_RADAR_SERVER_nSweepsPerRotation(U32 v) { return bOneOf(v, {1024, 2048, 4096}) ? u32Word(AMP, 0xA1, v) : 0; }
U32 U_RADAR_SERVER_nVideoLevel(U32 v) { return bOneOf(v, {2, 4}) ? u32Byte(AMP, 0xA2, v) : 0; }
U32 U_RADAR_SERVER_nSweepsPerPacket(U32 v) { return bOneOf(v, {2, 4, 8}) ? u32Byte(AMP, 0xA3, v) : 0; }
U32 U_RADAR_SERVER_nPulseWidth(U32 v) { return v <= 1 ? u32Byte(AMP, 0xA4, v) : 0; }
U32 U_RADAR_SERVER_nAntennaRotationSpeed(U32 v) { return v <= 1 ? u32Byte(AMP, 0xA5, v) : 0; }
U32 U_RADAR_SERVER_nMacAddressRequest(void) { return u32Byte(AMP, 0xA7, ON); }
U32 U_RADAR_SERVER_nIpAddressRequest(void) { return u32Byte(AMP, 0xA9, ON); }
U32 U_RADAR_SERVER_nParkPosition(U32 v) { return u32Word(AMP, 0xAA, v); }
U32 U_RADAR_SERVER_nHeartBeat(void) { return u32Byte(AMP, 0xAB, ON); }
U32 U_RADAR_SERVER_nDemoMode(U32 v) { return u32Byte(AMP, 0xAC, v); }
U32 U_RADAR_SERVER_nUnknown1(U32 v) { return u32Byte(AMP, 0xB8, v); }
U32 U_RADAR_SERVER_nDefaultUnknown_fb(void) { return u32Byte(AMP, 0xFB, 0); }
U32 U_RADAR_SERVER_nDefaultUnknown_fc(void) { return u32Byte(AMP, 0xFC, 1); }
U32 U_RADAR_SERVER_nSubnetMaskRequest(void) { return u32Byte(AMP, 0xFD, ON); }
// The four mask bytes are copied in the order given, with no byte swapping, so the caller supplies
// them in the order they are to be sent.
U32 U_RADAR_SERVER_nSubnetMaskSetting(const U8 au8Mask[4]) { return u32Build(AMP, 0xFE, au8Mask, 4); }
U32 U_RADAR_SERVER_nBroadcastSetting(BOOLEAN b) { return u32OnOff(AMP, 0xFF, b); }

// ---- Sector angles ------------------------------------------------------------------------------

U32 U_RADAR_SERVER_u32SectorToScanner(U32 u32Angle, U32 u32Offset) {
  // The offset is 1024 less the heading line offset: past 1024 that is a
  // negative number.
  const S64 a = u32Offset == 1024 ? 0 : 2 * static_cast<S64>(static_cast<S32>(u32Offset));
  // The net effect is the angle less twice the heading line offset, within one turn. With a
  // heading line offset of 10, u32Offset is 1014, and angle 100 gives 100 + 2028 = 2128, which the
  // mask reduces to 80. With u32Offset at -6, angle 5 gives -7 and so 1017.
  const S64 x = static_cast<S64>(u32Angle) + a;
  if (x < 0) return static_cast<U32>(x + 1024);
  return static_cast<U32>(x) & 0x3FF;
}

U32 U_RADAR_SERVER_u32SectorFromScanner(U32 u32Angle, U32 u32HeadingLine) {
  // Undoes U_RADAR_SERVER_u32SectorToScanner, but takes the heading line offset itself, not 1024
  // less it: 80 with a heading line of 10 gives 100 again. The subtraction may wrap below zero
  // without harm to the result, because 2048 and the 32-bit range are both whole multiples of
  // 1024.
  return (u32Angle + 2 * u32HeadingLine - 2048) & 0x3FF;
}

// ---- Handlers -------------------------------------------------------------------------------

void U_RADAR_SERVER_vOnBearing(U32 v) { bSendAs("U_RADAR_SERVER_vOnBearing", U_RADAR_SERVER_nBearing(v)); }

void U_RADAR_SERVER_vOnSetOpRange(U32 u32RangeIdx) {
  // The index is checked before the table is read. One past the end yields length 0, so it is
  // logged and nothing is sent. The range always goes out under id 0.
  const U32 len = u32RangeIdx < RADAR_NUM_RANGES ? U_RADAR_SERVER_nOperationRange(0, s_aOpRangeValues[u32RangeIdx]) : 0;
  bSendAs("U_RADAR_SERVER_vOnSetOpRange", len);
}

void U_RADAR_SERVER_vOnHeadingLineAdjustment(U32 v) {
  bSendAs("U_RADAR_SERVER_vOnHeadingLineAdjustment", U_RADAR_SERVER_nHeadingLineAdjustment(v));
}
void U_RADAR_SERVER_vManualTuneStart(void) {
  bSendAs("U_RADAR_SERVER_vManualTuneStart", U_RADAR_SERVER_nManualTuning(0x00));
}
void U_RADAR_SERVER_vOnManualTuneEnd(void) {
  bSendAs("U_RADAR_SERVER_vOnManualTuneEnd", U_RADAR_SERVER_nManualTuning(0x22));
}
void U_RADAR_SERVER_vAutoTuneDone(U32 v) {
  bSendAs("U_RADAR_SERVER_vAutoTuneDone", U_RADAR_SERVER_nAutoTuneDoneResp(v));
}
void U_RADAR_SERVER_vOnTriggerDelay(U32 v) {
  bSendAs("U_RADAR_SERVER_vOnTriggerDelay", U_RADAR_SERVER_nTriggerDelay(v));
}
void U_RADAR_SERVER_vOnEXPOnOff(BOOLEAN b) { bSendAs("U_RADAR_SERVER_vOnEXPOnOff", U_RADAR_SERVER_nEXPOnOff(b)); }
void U_RADAR_SERVER_vOnSetFTC(U32 u32Level) {
  // Spreads levels 0 to 8 over the scanner's scale in steps of 17: level 3 is sent as 51, level 8
  // as 136. A level above 8 is not refused but sent as 0.
  bSendAs("U_RADAR_SERVER_vOnSetFTC", U_RADAR_SERVER_nFTCAdjustment(u32Level <= 8 ? 17 * u32Level : 0));
}
void U_RADAR_SERVER_vOnSetGain(U32 v) { bSendAs("U_RADAR_SERVER_vOnSetGain", U_RADAR_SERVER_nGainAdjustment(v)); }
void U_RADAR_SERVER_vOnSetIR(U32 v) { bSendAs("U_RADAR_SERVER_vOnSetIR", U_RADAR_SERVER_nInterferenceRejection(v)); }
// Returns the result of the send, as U_RADAR_SERVER_bStopTransmission does, so that the caller can
// react to a failure; the void handlers only log it.
BOOLEAN U_RADAR_SERVER_bAutoTuneStart(void) {
  return bSendAs("U_RADAR_SERVER_bAutoTuneStart", U_RADAR_SERVER_nAutoTuning(0));
}
void U_RADAR_SERVER_vOnDirectionMode(U32 v) {
  bSendAs("U_RADAR_SERVER_vOnDirectionMode", U_RADAR_SERVER_nDirectionMode(v));
}
void U_RADAR_SERVER_vOnSetSTC(U32 v) { bSendAs("U_RADAR_SERVER_vOnSetSTC", U_RADAR_SERVER_nSTCAdjustment(v)); }
void U_RADAR_SERVER_vOnFineTuneSet(U32 v) { bSendAs("U_RADAR_SERVER_vOnFineTuneSet", U_RADAR_SERVER_nFineTuning(v)); }
void U_RADAR_SERVER_vOnCoarseTuneSet(U32 v) {
  bSendAs("U_RADAR_SERVER_vOnCoarseTuneSet", U_RADAR_SERVER_nCoarseTuning(v));
}
void U_RADAR_SERVER_vWarmupACK(void) { bSendAs("U_RADAR_SERVER_vWarmupACK", U_RADAR_SERVER_nWarmupAck()); }
void U_RADAR_SERVER_vOnDefaultUnknown_62(U32 v) {
  bSendAs("U_RADAR_SERVER_vOnDefaultUnknown_62", U_RADAR_SERVER_nDefaultUnknown_62(v));
}
void U_RADAR_SERVER_vOnAutoGain(BOOLEAN b) { bSendAs("U_RADAR_SERVER_vOnAutoGain", U_RADAR_SERVER_nAutoGain(b)); }
void U_RADAR_SERVER_vOnSetTransferMode(U32 v) {
  bSendAs("U_RADAR_SERVER_vOnSetTransferMode", U_RADAR_SERVER_nTransferMode(v));
}
void U_RADAR_SERVER_vOnTrailSetting(U32 v) {
  bSendAs("U_RADAR_SERVER_vOnTrailSetting", U_RADAR_SERVER_nTrailSetting(v));
}
void U_RADAR_SERVER_vOnStartTransmission(void) {
  bSendAs("U_RADAR_SERVER_vOnStartTransmission", U_RADAR_SERVER_nTransmission(ON));
}
BOOLEAN U_RADAR_SERVER_bStopTransmission(void) {
  return bSendAs("U_RADAR_SERVER_bStopTransmission", U_RADAR_SERVER_nTransmission(OFF));
}
void U_RADAR_SERVER_vOnSetImageSize(U32 u32Size) {
  // Width and height are separate commands, so the first must be sent before the second is built
  // over it. A size other than 240 or 480 is refused by both and logged twice.
  bSendAs("U_RADAR_SERVER_vOnSetImageSize", U_RADAR_SERVER_nRadarImageSizeX(u32Size));
  bSendAs("U_RADAR_SERVER_vOnSetImageSize", U_RADAR_SERVER_nRadarImageSizeY(u32Size));
}
void U_RADAR_SERVER_vOnAutoSTC_FTC(BOOLEAN b) {
  bSendAs("U_RADAR_SERVER_vOnAutoSTC_FTC", U_RADAR_SERVER_nAutoSTC_FTC(b));
}
void U_RADAR_SERVER_vOnAutoGainPreset(U32 v) {
  bSendAs("U_RADAR_SERVER_vOnAutoGainPreset", U_RADAR_SERVER_nAutoGainPreset(v));
}
void U_RADAR_SERVER_vOnManualGainPreset(U32 v) {
  bSendAs("U_RADAR_SERVER_vOnManualGainPreset", U_RADAR_SERVER_nManualGainPreset(v));
}
void U_RADAR_SERVER_vOnAutoSTCPreset(U32 v) {
  bSendAs("U_RADAR_SERVER_vOnAutoSTCPreset", U_RADAR_SERVER_nAutoSTCPreset(v));
}
void U_RADAR_SERVER_vOnManualSTCPreset(U32 v) {
  bSendAs("U_RADAR_SERVER_vOnManualSTCPreset", U_RADAR_SERVER_nManualSTCPreset(v));
}
void U_RADAR_SERVER_vOnMainBangSuppression(U32 v) {
  bSendAs("U_RADAR_SERVER_vOnMainBangSuppression", U_RADAR_SERVER_nMainBangSuppression(v));
}
void U_RADAR_SERVER_vOnHarborSTCPreset(U32 v) {
  bSendAs("U_RADAR_SERVER_vOnHarborSTCPreset", U_RADAR_SERVER_nHarborSTCPreset(v));
}
void U_RADAR_SERVER_vOnSTCCurvePreset(U32 v) {
  bSendAs("U_RADAR_SERVER_vOnSTCCurvePreset", U_RADAR_SERVER_nSTCCurvePreset(v));
}
void U_RADAR_SERVER_vSendReadStatusMessage(void) {
  bSendAs("U_RADAR_SERVER_vSendReadStatusMessage", U_RADAR_SERVER_nReadStatus());
}
void U_RADAR_SERVER_vOnDefaultUnknown_9b(U32 v) {
  bSendAs("U_RADAR_SERVER_vOnDefaultUnknown_9b", U_RADAR_SERVER_nDefaultUnknown_9b(v));
}

void U_RADAR_SERVER_vOnSectorTransmissionOff(U32 u32Start, U32 u32End, U32 u32Offset) {
  // Start and end are moved by the same offset, so the sector keeps its width: 100 to 200 with
  // u32Offset 1014 is sent as 80 to 180. The offset is 1024 less the heading line offset.
  bSendAs("U_RADAR_SERVER_vOnSectorTransmissionOff",
          U_RADAR_SERVER_nSectorTransmissionOff(U_RADAR_SERVER_u32SectorToScanner(u32Start, u32Offset),
                                                U_RADAR_SERVER_u32SectorToScanner(u32End, u32Offset)));
}

void U_RADAR_SERVER_vOnRadarData(U32 u32Resolution, U32 u32SweepsPerRotation, U32 u32VideoLevel,
                                 U32 u32SweepsPerPacket) {
  // Each of the four settings is checked and sent on its own; if one is refused it is logged and
  // the others still go out.
  bSendAs("U_RADAR_SERVER_vOnRadarData", U_RADAR_SERVER_nSweepResolution(u32Resolution));
  bSendAs("U_RADAR_SERVER_vOnRadarData", U_RADAR_SERVER_nSweepsPerRotation(u32SweepsPerRotation));
  bSendAs("U_RADAR_SERVER_vOnRadarData", U_RADAR_SERVER_nVideoLevel(u32VideoLevel));
  bSendAs("U_RADAR_SERVER_vOnRadarData", U_RADAR_SERVER_nSweepsPerPacket(u32SweepsPerPacket));
}

void U_RADAR_SERVER_vOnSetPulseWidth(U32 v) {
  bSendAs("U_RADAR_SERVER_vOnSetPulseWidth", U_RADAR_SERVER_nPulseWidth(v));
}
void U_RADAR_SERVER_vOnAntennaRotationSpeed(U32 v) {
  bSendAs("U_RADAR_SERVER_vOnAntennaRotationSpeed", U_RADAR_SERVER_nAntennaRotationSpeed(v));
}
void U_RADAR_SERVER_vOnParkPosition(U32 v) {
  bSendAs("U_RADAR_SERVER_vOnParkPosition", U_RADAR_SERVER_nParkPosition(v));
}
void U_RADAR_SERVER_vSendHeartBeat(void) { bSendAs("U_RADAR_SERVER_vSendHeartBeat", U_RADAR_SERVER_nHeartBeat()); }
void U_RADAR_SERVER_vOnDemoMode(U32 v) { bSendAs("U_RADAR_SERVER_vOnDemoMode", U_RADAR_SERVER_nDemoMode(v)); }
void U_RADAR_SERVER_vOnUnknown1(U32 v) { bSendAs("U_RADAR_SERVER_vOnUnknown1", U_RADAR_SERVER_nUnknown1(v)); }
void U_RADAR_SERVER_vOnDefaultUnknown_fb(void) {
  bSendAs("U_RADAR_SERVER_vOnDefaultUnknown_fb", U_RADAR_SERVER_nDefaultUnknown_fb());
}
void U_RADAR_SERVER_vOnDefaultUnknown_fc(void) {
  bSendAs("U_RADAR_SERVER_vOnDefaultUnknown_fc", U_RADAR_SERVER_nDefaultUnknown_fc());
}
void U_RADAR_SERVER_vOnBroadcastSetting(BOOLEAN b) {
  bSendAs("U_RADAR_SERVER_vOnBroadcastSetting", U_RADAR_SERVER_nBroadcastSetting(b));
}

void U_RADAR_SERVER_vPresetValuesRequest(void) {
  // The five requests go out one after another without waiting for an answer. The word added to
  // each name shows in the log which of them failed.
  bSendAs("U_RADAR_SERVER_vPresetValuesRequest IP", U_RADAR_SERVER_nIpAddressRequest());
  bSendAs("U_RADAR_SERVER_vPresetValuesRequest subnet", U_RADAR_SERVER_nSubnetMaskRequest());
  bSendAs("U_RADAR_SERVER_vPresetValuesRequest MAC", U_RADAR_SERVER_nMacAddressRequest());
  bSendAs("U_RADAR_SERVER_vPresetValuesRequest model", U_RADAR_SERVER_nModelCodeRequest());
  // ON is the one value that the serial number builder accepts.
  bSendAs("U_RADAR_SERVER_vPresetValuesRequest serial", U_RADAR_SERVER_nSerialNumber(ON));
}
