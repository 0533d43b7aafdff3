// The radar scanner's commands as the radar master sends them: every
// command is one UDP datagram of a prefix ('&', '$' or '#'), a command byte,
// a value (one byte, a big-endian 16-bit value, two of them, or four bytes)
// and a carriage return, built in the one output buffer s_sOutMsg. A builder
// fills the buffer and returns the length to send (4, 5 or 7), or 0 for a
// value it refuses; a handler builds its command, sends it once and logs its
// failure (a refused value sends nothing and fails). The master's task is
// the only user of the buffer.
//
// Also here: the operating ranges in metres as the scanner is told them,
// the range look-up, and the sector angles between the display's frame and
// the scanner's.
#pragma once

#include "kernel/l_types.h"
#include "radar/u_radar.h"

constexpr U32 RADAR_OUT_BUFFER_BYTES = 2100;
constexpr U16 RADAR_SCANNER_PORT = 10001;

extern U8 s_sOutMsg[RADAR_OUT_BUFFER_BYTES];
extern U32 s_u32MsgLength;
// The operating ranges in metres by range index (nautical miles x 1852, truncated).
extern const U32 s_aOpRangeValues[RADAR_NUM_RANGES];

// The index whose range equals fRange exactly, tested in table order; 17
// when none does (callers clamp it).
U32 U_RADAR_SERVER_u32ConvertRangeToIdx(float fRange);

// ---- Sending --------------------------------------------------------------------------------

// Sends s_sOutMsg (s_u32MsgLength bytes) as one datagram to the scanner
// broadcast address, port 10001, from mailbox 61. FALSE for length 0 or a
// failed send.
BOOLEAN U_RADAR_SERVER_bSendMessageToRadar(void);
// Where the commands go: 255.255.255.255 unless PELVAR_RADAR_BROADCAST names
// another IPv4 address (a test aid: a network namespace has no route for
// the limited broadcast). Network byte order.
U32 U_RADAR_SERVER_u32BroadcastAddress(void);
// Tests and fuzz targets: every send goes to the sink instead of the
// network (nullptr: the network again). The sink's result is the send's.
typedef BOOLEAN (*RADAR_SEND_SINK)(const U8* pau8Bytes, U32 u32Length);
void U_RADAR_SERVER_vSetSendSink(RADAR_SEND_SINK pfSink);

// ---- Builders (fill s_sOutMsg; 0 = refused) ---------------------------------------------------

U32 U_RADAR_SERVER_nBearing(U32 u32Bearing);
// Range id 0..2 and metres: command byte 0x20 + 4 x id + (metres >> 16), then
// bits 8-15 and 0-7 of the metres.
U32 U_RADAR_SERVER_nOperationRange(U32 u32Id, U32 u32Metres);
U32 U_RADAR_SERVER_nHeadingLineAdjustment(U32 u32Offset);
U32 U_RADAR_SERVER_nManualTuning(U32 u32Value);
U32 U_RADAR_SERVER_nAutoTuneDoneResp(U32 u32Value);
U32 U_RADAR_SERVER_nTriggerDelay(U32 u32Value);
U32 U_RADAR_SERVER_nEXPOnOff(BOOLEAN bOn);
U32 U_RADAR_SERVER_nFTCAdjustment(U32 u32Value);
U32 U_RADAR_SERVER_nGainAdjustment(U32 u32Value);
U32 U_RADAR_SERVER_nInterferenceRejection(U32 u32Value);
U32 U_RADAR_SERVER_nAutoTuning(U32 u32Value);
U32 U_RADAR_SERVER_nSerialNumber(U32 u32Value);
U32 U_RADAR_SERVER_nDirectionMode(U32 u32Value);
U32 U_RADAR_SERVER_nSTCAdjustment(U32 u32Value);
U32 U_RADAR_SERVER_nFineTuning(U32 u32Value);
U32 U_RADAR_SERVER_nCoarseTuning(U32 u32Value);
U32 U_RADAR_SERVER_nUnknown3(U32 u32Value);
U32 U_RADAR_SERVER_nUnknown4(U32 u32Value);
U32 U_RADAR_SERVER_nWarmupAck(void);
U32 U_RADAR_SERVER_nDefaultUnknown_62(U32 u32Value);
U32 U_RADAR_SERVER_nUnknown5(U32 u32Value);
U32 U_RADAR_SERVER_nAutoGain(BOOLEAN bOn);
U32 U_RADAR_SERVER_nTransferMode(U32 u32Value);
U32 U_RADAR_SERVER_nModelCodeRequest(void);
U32 U_RADAR_SERVER_nTrailSetting(U32 u32Value);
// 0x11 starts transmission, 0x00 stops it.
U32 U_RADAR_SERVER_nTransmission(U32 u32Value);
U32 U_RADAR_SERVER_nRadarImageSizeX(U32 u32Size);
U32 U_RADAR_SERVER_nRadarImageSizeY(U32 u32Size);
U32 U_RADAR_SERVER_nAutoSTC_FTC(BOOLEAN bOn);
U32 U_RADAR_SERVER_nAutoGainPreset(U32 u32Value);
U32 U_RADAR_SERVER_nManualGainPreset(U32 u32Value);
U32 U_RADAR_SERVER_nAutoSTCPreset(U32 u32Value);
U32 U_RADAR_SERVER_nManualSTCPreset(U32 u32Value);
U32 U_RADAR_SERVER_nMainBangSuppression(U32 u32Value);
U32 U_RADAR_SERVER_nHarborSTCPreset(U32 u32Value);
U32 U_RADAR_SERVER_nSTCCurvePreset(U32 u32Value);
U32 U_RADAR_SERVER_nReadStatus(void);
U32 U_RADAR_SERVER_nDefaultUnknown_9b(U32 u32Value);
U32 U_RADAR_SERVER_nSectorTransmissionOff(U32 u32Start, U32 u32End);
U32 U_RADAR_SERVER_nSweepResolution(U32 u32Value);
U32 U_RADAR_SERVER_nSweepsPerRotation(U32 u32Value);
U32 U_RADAR_SERVER_nVideoLevel(U32 u32Value);
U32 U_RADAR_SERVER_nSweepsPerPacket(U32 u32Value);
U32 U_RADAR_SERVER_nPulseWidth(U32 u32Value);
U32 U_RADAR_SERVER_nAntennaRotationSpeed(U32 u32Value);
U32 U_RADAR_SERVER_nMacAddressRequest(void);
U32 U_RADAR_SERVER_nIpAddressRequest(void);
U32 U_RADAR_SERVER_nParkPosition(U32 u32Position);
U32 U_RADAR_SERVER_nHeartBeat(void);
U32 U_RADAR_SERVER_nDemoMode(U32 u32Value);
U32 U_RADAR_SERVER_nUnknown1(U32 u32Value);
U32 U_RADAR_SERVER_nDefaultUnknown_fb(void);
U32 U_RADAR_SERVER_nDefaultUnknown_fc(void);
U32 U_RADAR_SERVER_nSubnetMaskRequest(void);
// The four octets in order.
U32 U_RADAR_SERVER_nSubnetMaskSetting(const U8 au8Mask[4]);
U32 U_RADAR_SERVER_nBroadcastSetting(BOOLEAN bOn);

// ---- Sector angles ------------------------------------------------------------------------------

// A display-frame angle (0..1023) for the scanner, with offset = 1024 - the
// heading line offset: x + 2 x offset (0 when the offset is 1024), a
// negative result plus 1024 once, any other its low 10 bits.
U32 U_RADAR_SERVER_u32SectorToScanner(U32 u32Angle, U32 u32Offset);
// A scanner-frame angle reported in '#' 0x9C for the display: v + 2h - 2048,
// low 10 bits, h the heading line offset.
U32 U_RADAR_SERVER_u32SectorFromScanner(U32 u32Angle, U32 u32HeadingLine);

// ---- Handlers (build, send once, log a failure) ----------------------------------------------------

void U_RADAR_SERVER_vOnBearing(U32 u32Bearing);
// The range of a range index 0..16 with id 0 (another index sends nothing).
void U_RADAR_SERVER_vOnSetOpRange(U32 u32RangeIdx);
void U_RADAR_SERVER_vOnHeadingLineAdjustment(U32 u32Offset);
void U_RADAR_SERVER_vManualTuneStart(void);
void U_RADAR_SERVER_vOnManualTuneEnd(void);
void U_RADAR_SERVER_vAutoTuneDone(U32 u32Value);
void U_RADAR_SERVER_vOnTriggerDelay(U32 u32Value);
void U_RADAR_SERVER_vOnEXPOnOff(BOOLEAN bOn);
// The FTC level 0..8 as 17 x level; a level above 8 as 0.
void U_RADAR_SERVER_vOnSetFTC(U32 u32Level);
void U_RADAR_SERVER_vOnSetGain(U32 u32Gain);
void U_RADAR_SERVER_vOnSetIR(U32 u32Value);
// Start of automatic tuning; whether the send succeeded.
BOOLEAN U_RADAR_SERVER_bAutoTuneStart(void);
void U_RADAR_SERVER_vOnDirectionMode(U32 u32Value);
void U_RADAR_SERVER_vOnSetSTC(U32 u32Value);
void U_RADAR_SERVER_vOnFineTuneSet(U32 u32Value);
void U_RADAR_SERVER_vOnCoarseTuneSet(U32 u32Value);
void U_RADAR_SERVER_vWarmupACK(void);
void U_RADAR_SERVER_vOnDefaultUnknown_62(U32 u32Value);
void U_RADAR_SERVER_vOnAutoGain(BOOLEAN bOn);
void U_RADAR_SERVER_vOnSetTransferMode(U32 u32Value);
void U_RADAR_SERVER_vOnTrailSetting(U32 u32Value);
void U_RADAR_SERVER_vOnStartTransmission(void);
BOOLEAN U_RADAR_SERVER_bStopTransmission(void);
// 0x78 and then 0x79 with the same size.
void U_RADAR_SERVER_vOnSetImageSize(U32 u32Size);
void U_RADAR_SERVER_vOnAutoSTC_FTC(BOOLEAN bOn);
void U_RADAR_SERVER_vOnAutoGainPreset(U32 u32Value);
void U_RADAR_SERVER_vOnManualGainPreset(U32 u32Value);
void U_RADAR_SERVER_vOnAutoSTCPreset(U32 u32Value);
void U_RADAR_SERVER_vOnManualSTCPreset(U32 u32Value);
void U_RADAR_SERVER_vOnMainBangSuppression(U32 u32Value);
void U_RADAR_SERVER_vOnHarborSTCPreset(U32 u32Value);
void U_RADAR_SERVER_vOnSTCCurvePreset(U32 u32Value);
void U_RADAR_SERVER_vSendReadStatusMessage(void);
void U_RADAR_SERVER_vOnDefaultUnknown_9b(U32 u32Value);
// Start and end in the display's frame, offset = 1024 - heading line offset.
void U_RADAR_SERVER_vOnSectorTransmissionOff(U32 u32Start, U32 u32End, U32 u32Offset);
// 0xA0, 0xA1, 0xA2 and 0xA3 in that order.
void U_RADAR_SERVER_vOnRadarData(U32 u32Resolution, U32 u32SweepsPerRotation, U32 u32VideoLevel,
                                 U32 u32SweepsPerPacket);
void U_RADAR_SERVER_vOnSetPulseWidth(U32 u32Value);
void U_RADAR_SERVER_vOnAntennaRotationSpeed(U32 u32Value);
void U_RADAR_SERVER_vOnParkPosition(U32 u32Position);
void U_RADAR_SERVER_vSendHeartBeat(void);
void U_RADAR_SERVER_vOnDemoMode(U32 u32Value);
void U_RADAR_SERVER_vOnUnknown1(U32 u32Value);
void U_RADAR_SERVER_vOnDefaultUnknown_fb(void);
void U_RADAR_SERVER_vOnDefaultUnknown_fc(void);
void U_RADAR_SERVER_vOnBroadcastSetting(BOOLEAN bOn);
// IP address, subnet mask, MAC address, model code and serial number
// requests, in that order, each sent whatever became of the one before.
void U_RADAR_SERVER_vPresetValuesRequest(void);
