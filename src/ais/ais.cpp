// VDM sentences into the AIS target table. The road: ais_MsgBreak splits the
// sentence into its fields, ais_DecodeSentence checks them and joins the
// parts of a message, ais_ReadRawMessage (ais_reader.cpp) reads the message's
// bits, DecodeData turns them into a target record with one validity flag per
// field group, and UpdateData merges that record into the vessel's slot, or
// ais_InsertTarget gives the vessel a slot of its own.
//
// Everything here runs on the NMEA task under resource 68, which guards the
// table and the reassembly state alike. Sentences are outside input: a field
// longer than AIS_MAX_FIELD fails its sentence, parts are joined only within
// one port, channel and sequential id in order 1, 2, ..., and a payload
// shorter than its message leaves the groups it lacks unflagged.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ais/ais.h"

namespace {

constexpr int AIS_FIELDS = 8;
// Ports with a reassembly of their own; any other port shares the last.
// Each port keeps one message in the making per channel (none, A, B, 1, 2):
// receivers interleave the two channels' messages.
constexpr int AIS_REASSEMBLY_PORTS = 8;
constexpr int AIS_CHANNELS = 5;

struct Fields {
  char f[AIS_FIELDS][AIS_MAX_FIELD + 1] = {};
};

// The message being collected on one port.
struct Reassembly {
  char acPayload[AIS_REASSEMBLY_SIZE] = {};
  int nChars = 0;
  U32 u32Total = 0;
  U32 u32Next = 0;  // the sentence number awaited; 0: nothing collected
  char cChannel = 0;
  U32 u32SeqId = 0;
};

Reassembly s_aReassembly[AIS_REASSEMBLY_PORTS][AIS_CHANNELS];

// The fields after the address field, up to CR or "*". FALSE when one is
// longer than AIS_MAX_FIELD or the sentence has no address field.
bool ais_MsgBreak(const char* s, Fields* out) {
  size_t n = 0;
  while (n < 6 && s[n] != '\0') n++;
  if (n < 6 || s[5] != ',') return false;
  const char* p = s + 6;
  int field = 0, len = 0;
  for (; *p != '\0' && *p != '\r' && *p != '\n' && *p != '*'; p++) {
    if (*p == ',') {
      if (++field >= AIS_FIELDS) break;
      len = 0;
      continue;
    }
    if (len >= AIS_MAX_FIELD) return false;
    out->f[field][len++] = *p;
  }
  return true;
}

// A whole number lo..hi written in at most two digits; an empty field gives
// emptyValue when that is not negative.
bool bNumber(const char* f, int lo, int hi, int emptyValue, U32* out) {
  if (f[0] == '\0') {
    if (emptyValue < 0) return false;
    *out = static_cast<U32>(emptyValue);
    return true;
  }
  int v = 0, n = 0;
  for (; f[n] != '\0'; n++) {
    if (f[n] < '0' || f[n] > '9' || n >= 2) return false;
    v = v * 10 + (f[n] - '0');
  }
  if (v < lo || v > hi) return false;
  *out = static_cast<U32>(v);
  return true;
}

// "A" or "B", 1 or 2 (kept as the digit), or none.
bool bChannel(const char* f, char* out) {
  if (f[0] == '\0') return *out = 0, true;
  if (f[1] != '\0') return false;
  if (f[0] == 'A' || f[0] == 'B' || f[0] == '1' || f[0] == '2') return *out = f[0], true;
  return false;
}

// Armoured characters enough for a type and an MMSI.
bool bSoundPayload(const char* p, int nChars, U32 u32FillBits) {
  U8 bits[AIS_REASSEMBLY_SIZE];
  return nChars <= AIS_REASSEMBLY_SIZE && ais_Dearmour(p, nChars, bits, sizeof bits) >= 0 &&
         nChars * 6 - static_cast<int>(u32FillBits) >= 38;
}

struct aisDataVDM {
  U32 u32Total = 0, u32Num = 0, u32SeqId = 0, u32FillBits = 0;
  char cChannel = 0;
  bool bMessage = false;
  AIS_RAW_MESSAGE msg{};
};

ERRORCODE ais_DecodeSentence(const char* pcSentence, int nPort, aisDataVDM* d) {
  Fields fields;
  if (!ais_MsgBreak(pcSentence, &fields)) return AIS_ERR_BAD_FIELD;
  const auto& f = fields.f;
  const bool bGood = bNumber(f[0], 1, 9, -1, &d->u32Total) && bNumber(f[1], 1, 9, -1, &d->u32Num) &&
                     bNumber(f[2], 0, 9, 0, &d->u32SeqId) && bChannel(f[3], &d->cChannel) &&
                     bNumber(f[5], 0, 5, -1, &d->u32FillBits) && d->u32Num <= d->u32Total;
  if (!bGood) return AIS_ERR_BAD_FIELD;
  const int nPayload = static_cast<int>(std::strlen(f[4]));
  const char* const pcChannel = std::strchr("AB12", d->cChannel == 0 ? 'x' : d->cChannel);
  const int nChannel = pcChannel == nullptr ? 0 : static_cast<int>(pcChannel - "AB12") + 1;
  Reassembly& r = s_aReassembly[std::clamp(nPort, 0, AIS_REASSEMBLY_PORTS - 1)][nChannel];
  if (d->u32Total == 1) {
    d->bMessage = ais_ReadRawMessage(f[4], nPayload, static_cast<int>(d->u32FillBits), &d->msg) != FALSE;
    // A sound message of a type not decoded is accepted and left alone.
    return d->bMessage || bSoundPayload(f[4], nPayload, d->u32FillBits) ? AIS_SUCCESS : AIS_ERR_BAD_FIELD;
  }
  if (d->u32Num == 1) {
    r = Reassembly{};
    r.u32Total = d->u32Total;
    r.cChannel = d->cChannel;
    r.u32SeqId = d->u32SeqId;
  } else if (r.u32Next != d->u32Num || r.u32Total != d->u32Total || r.cChannel != d->cChannel ||
             r.u32SeqId != d->u32SeqId) {
    // A part out of its order, or of another message: what was collected
    // cannot be completed any more.
    r = Reassembly{};
    return AIS_ERR_BAD_FIELD;
  }
  if (r.nChars < 0 || r.nChars > AIS_MAX_FIELD || r.nChars + nPayload > AIS_REASSEMBLY_SIZE) {
    r = Reassembly{};
    return AIS_ERR_BAD_FIELD;
  }
  std::memcpy(r.acPayload + r.nChars, f[4], static_cast<size_t>(nPayload));
  r.nChars += nPayload;
  r.u32Next = d->u32Num + 1;
  if (d->u32Num < d->u32Total) return AIS_SUCCESS;
  d->bMessage = ais_ReadRawMessage(r.acPayload, r.nChars, static_cast<int>(d->u32FillBits), &d->msg) != FALSE;
  r = Reassembly{};
  return d->bMessage ? AIS_SUCCESS : AIS_ERR_BAD_FIELD;
}

// Signed 1/10000 minute to degrees: whole degrees, then the minutes left.
double DmDecoder(S32 raw) {
  const U32 a = raw < 0 ? static_cast<U32>(-static_cast<S64>(raw)) : static_cast<U32>(raw);
  const double deg = static_cast<double>(a / 600000u) + static_cast<double>(a % 600000u) / 10000.0 / 60.0;
  return raw < 0 ? -deg : deg;
}

// A text field with anything but "@": trailing blanks, which pad the field
// on the air, are not part of it.
bool bSetName(char* dst, size_t room, const char* src) {
  size_t n = 0;
  while (n + 1 < room && src[n] != '\0' && src[n] != '\r' && src[n] != '\n') n++;
  while (n > 0 && src[n - 1] == ' ') n--;
  std::memcpy(dst, src, n);
  dst[n] = '\0';
  for (size_t i = 0; i < n; i++)
    if (dst[i] != '@') return true;
  return false;
}

// Whether the payload held bits up to (not including) end.
inline bool bHas(const AIS_RAW_MESSAGE& m, U32 end) { return m.present_bits >= end; }

// Where speed .. second start: 50 for class A, 46 for class B.
U32 u32PositionStart(U32 type) { return type == 18 || type == 19 ? 46 : 50; }

void vSpeedCoursePosition(const AIS_RAW_MESSAGE& m, aisTargetINFO& t) {
  BOOLEAN* v = t.validityFlag;
  const U32 p = u32PositionStart(m.type);
  v[SOG_FLAG_INDEX] = bHas(m, p + 10) && m.speed != 1023;
  if (v[SOG_FLAG_INDEX]) t.Sog = m.type == 9 ? m.speed : m.speed * 0.1;
  v[POSACC_FLAG_INDEX] = bHas(m, p + 11);
  if (v[POSACC_FLAG_INDEX]) t.PosAccuracy = m.accuracy ? LOWER_TEN_METERS : GREATER_TEN_METERS;
  v[COG_FLAG_INDEX] = bHas(m, p + 78) && m.course != 3600;
  if (v[COG_FLAG_INDEX]) t.Cog = m.course * 0.1;
  v[SHIPPOS_FLAG_INDEX] = FALSE;
  if (bHas(m, p + 66) && m.lat != 54600000 && m.lon != 108600000) {
    t.Latitude = DmDecoder(m.lat);
    t.Longitude = DmDecoder(m.lon);
    v[SHIPPOS_FLAG_INDEX] =
        t.Latitude >= -90.0 && t.Latitude <= 90.0 && t.Longitude >= -180.0 && t.Longitude <= 180.0;
  }
  const U32 secondEnd = m.type == 9 ? 134 : p + 93;
  v[UTCSEC_FLAG_INDEX] = bHas(m, secondEnd) && m.second < 60;
  if (v[UTCSEC_FLAG_INDEX]) t.TimeStamp_UTCsec = static_cast<U8>(m.second);
  if (m.type != 9) {
    v[TRUEHEAD_FLAG_INDEX] = bHas(m, p + 87) && m.heading < 360;
    if (v[TRUEHEAD_FLAG_INDEX]) t.TrueHeading = m.heading;
  }
}

void vTypeAndDimensions(const AIS_RAW_MESSAGE& m, U32 typeEnd, U32 dimEnd, aisTargetINFO& t) {
  BOOLEAN* v = t.validityFlag;
  v[SHIPTYPE_FLAG_INDEX] = bHas(m, typeEnd) && m.shiptype >= 1 && m.shiptype <= 99;
  if (v[SHIPTYPE_FLAG_INDEX]) t.ShipType = static_cast<U8>(m.shiptype);
  v[SHIPDIM_FLAG_INDEX] = bHas(m, dimEnd) && (m.to_bow || m.to_stern) && (m.to_port || m.to_starboard) &&
                          m.to_bow < 512 && m.to_stern < 512 && m.to_port < 64 && m.to_starboard < 64;
  if (v[SHIPDIM_FLAG_INDEX]) t.ShipDimension = {m.to_bow, m.to_stern, m.to_port, m.to_starboard};
}

}  // namespace

namespace ais_manager {

// A fresh record of a message: AIS_SUCCESS, or AIS_ERR_NOT_HANDLED for a
// type not decoded.
ERRORCODE DecodeData(const AIS_RAW_MESSAGE& m, aisTargetINFO& t) {
  BOOLEAN* v = t.validityFlag;
  std::fill(v, v + LAST_VALFLAG_INDEX, FALSE);
  t.MMSI = m.mmsi;
  v[MMSI_FLAG_INDEX] = TRUE;
  switch (m.type) {
    case 1: case 2: case 3: case 5: case 9: case 18: case 19: case 24:
      t.LastMsg = static_cast<U8>(m.type);
      v[LASTMSG_FLAG_INDEX] = TRUE;
      break;
    default:
      return AIS_ERR_NOT_HANDLED;
  }
  if (m.type <= 3) {
    v[NAVSTATUS_FLAG_INDEX] = bHas(m, 42) && m.status < 16;
    t.NavStatus = v[NAVSTATUS_FLAG_INDEX] ? static_cast<enNavStatus>(m.status) : NAV_STATUS_NOT_DEFINED;
    // 128 says "not available" and 129..255 turn to port, which this record
    // cannot hold: neither is a rate of turn.
    v[ROT_FLAG_INDEX] = bHas(m, 50) && m.turn <= 127;
    if (v[ROT_FLAG_INDEX]) t.Rot = {m.turn == 127 ? 5.0 : m.turn * 708.0 / 127.0, TRUE};
  }
  if (m.type <= 3 || m.type == 9 || m.type == 18 || m.type == 19) vSpeedCoursePosition(m, t);
  if (m.type == 9) {
    v[ALTITUDE_FLAG_INDEX] = bHas(m, 50) && m.altitude < 4095;
    if (v[ALTITUDE_FLAG_INDEX]) t.Altitude = m.altitude;
  }
  if (m.type == 5) {
    v[CALLSIGN_FLAG_INDEX] = bSetName(t.CallSign, sizeof t.CallSign, m.callsign);
    v[NAME_FLAG_INDEX] = bSetName(t.Name, sizeof t.Name, m.shipname);
    v[DEST_FLAG_INDEX] = bSetName(t.Destination, sizeof t.Destination, m.destination);
    vTypeAndDimensions(m, 240, 270, t);
    v[IMO_FLAG_INDEX] = bHas(m, 70) && m.imo >= 1 && m.imo <= 999999999;
    if (v[IMO_FLAG_INDEX]) t.IMO = m.imo;
    v[DRAUGHT_FLAG_INDEX] = bHas(m, 302) && m.draught != 0;
    if (v[DRAUGHT_FLAG_INDEX]) t.Draught = m.draught * 0.1;
    const bool bDate = m.eta_month >= 1 && m.eta_month <= 12 && m.eta_day >= 1 && m.eta_day <= 31;
    const bool bTime = m.eta_hour <= 23 && m.eta_minute <= 59;
    v[ETA_FLAG_INDEX] = bHas(m, 294) && (bDate || bTime);
    if (v[ETA_FLAG_INDEX])
      t.Eta = {m.eta_day * 10000 + m.eta_month * 100, m.eta_hour * 10000 + m.eta_minute * 100};
  }
  if (m.type == 19) {
    v[NAME_FLAG_INDEX] = bSetName(t.Name, sizeof t.Name, m.shipname);
    vTypeAndDimensions(m, 271, 301, t);
  }
  if (m.type == 24 && m.part == 0) v[NAME_FLAG_INDEX] = bSetName(t.Name, sizeof t.Name, m.shipname);
  if (m.type == 24 && m.part != 0) {
    v[CALLSIGN_FLAG_INDEX] = bSetName(t.CallSign, sizeof t.CallSign, m.callsign);
    vTypeAndDimensions(m, 48, 162, t);
  }
  return AIS_SUCCESS;
}

// Merges a fresh record into the vessel's: each group the message carries
// is taken over when flagged, else only loses its flag. AIS_SUCCESS when a
// group of the message ended flagged, else AIS_ERR_NOT_MERGED.
ERRORCODE UpdateData(int type, int part, const aisTargetINFO& n, aisTargetINFO& o) {
  bool bAny = false;
  auto group = [&](enValFlagIndex i, auto copy) {
    if (n.validityFlag[i]) {
      copy();
      o.validityFlag[i] = TRUE;
      bAny = true;
    } else {
      o.validityFlag[i] = FALSE;
    }
  };
  const bool bClassA = type >= 1 && type <= 3, bPosition = bClassA || type == 9 || type == 18 || type == 19;
  group(MMSI_FLAG_INDEX, [&] { o.MMSI = n.MMSI; });
  group(LASTMSG_FLAG_INDEX, [&] { o.LastMsg = n.LastMsg; });
  if (bClassA) {
    group(NAVSTATUS_FLAG_INDEX, [&] { o.NavStatus = n.NavStatus; });
    group(ROT_FLAG_INDEX, [&] { o.Rot = n.Rot; });
  }
  if (bPosition) {
    group(SOG_FLAG_INDEX, [&] { o.Sog = n.Sog; });
    group(POSACC_FLAG_INDEX, [&] { o.PosAccuracy = n.PosAccuracy; });
    group(COG_FLAG_INDEX, [&] { o.Cog = n.Cog; });
    group(SHIPPOS_FLAG_INDEX, [&] {
      o.Latitude = n.Latitude;
      o.Longitude = n.Longitude;
    });
    group(UTCSEC_FLAG_INDEX, [&] { o.TimeStamp_UTCsec = n.TimeStamp_UTCsec; });
    if (type != 9) group(TRUEHEAD_FLAG_INDEX, [&] { o.TrueHeading = n.TrueHeading; });
  }
  if (type == 9) group(ALTITUDE_FLAG_INDEX, [&] { o.Altitude = n.Altitude; });
  const bool bPartA = type == 24 && part == 0, bPartB = type == 24 && part != 0;
  if (type == 5 || type == 19 || bPartA) group(NAME_FLAG_INDEX, [&] { std::memcpy(o.Name, n.Name, sizeof o.Name); });
  if (type == 5 || bPartB)
    group(CALLSIGN_FLAG_INDEX, [&] { std::memcpy(o.CallSign, n.CallSign, sizeof o.CallSign); });
  if (type == 5 || type == 19 || bPartB) {
    group(SHIPTYPE_FLAG_INDEX, [&] { o.ShipType = n.ShipType; });
    group(SHIPDIM_FLAG_INDEX, [&] { o.ShipDimension = n.ShipDimension; });
  }
  if (type == 5) {
    group(DEST_FLAG_INDEX, [&] { std::memcpy(o.Destination, n.Destination, sizeof o.Destination); });
    group(IMO_FLAG_INDEX, [&] { o.IMO = n.IMO; });
    group(DRAUGHT_FLAG_INDEX, [&] { o.Draught = n.Draught; });
    group(ETA_FLAG_INDEX, [&] { o.Eta = n.Eta; });
  }
  return bAny ? AIS_SUCCESS : AIS_ERR_NOT_MERGED;
}

}  // namespace ais_manager

ERRORCODE ais_DecodeVDMMessage(const char* pcSentence, int nPort, AIS_RAW_MESSAGE* pMsg, BOOLEAN* pbComplete) {
  if (pcSentence == nullptr || pMsg == nullptr || pbComplete == nullptr) return AIS_ERR_BAD_FIELD;
  aisDataVDM d;
  const ERRORCODE e = ais_DecodeSentence(pcSentence, nPort, &d);
  *pbComplete = e == AIS_SUCCESS && d.bMessage;
  if (*pbComplete) *pMsg = d.msg;
  return e;
}

ERRORCODE ais_DecodeVDM(AISPOOL* pool, U32* pu32Num, U32* pu32Total, const char* pcSentence, UT_TIMEOFS time,
                        int nPort, U32* pu32Mmsi) {
  if (pu32Mmsi != nullptr) *pu32Mmsi = 0;
  if (pool == nullptr || pcSentence == nullptr) return AIS_ERR_BAD_FIELD;
  aisDataVDM d;
  const ERRORCODE e = ais_DecodeSentence(pcSentence, nPort, &d);
  if (pu32Num != nullptr) *pu32Num = d.u32Num;
  if (pu32Total != nullptr) *pu32Total = d.u32Total;
  if (e != AIS_SUCCESS || !d.bMessage) return e;
  aisTargetINFO record{};
  record.validTarget = ais_manager::DecodeData(d.msg, record) == AIS_SUCCESS;
  if (!record.validTarget) return AIS_ERR_NOT_HANDLED;
  if (pu32Mmsi != nullptr) *pu32Mmsi = record.MMSI;
  // The slots are sorted by MMSI: the vessel's slot, if any, is the first
  // whose MMSI is not below it.
  const U32 n = std::min<U32>(pool->NumOfTargets, AIS_MAX_TARGETS);
  const ais_DeviceInfo* const first = pool->TargetStruct;
  const ais_DeviceInfo* const found = std::lower_bound(
      first, first + n, record.MMSI, [](const ais_DeviceInfo& a, U32 mmsi) { return a.aisInfo.MMSI < mmsi; });
  if (found != first + n) {
    ais_DeviceInfo& slot = pool->TargetStruct[found - first];
    if (slot.aisInfo.validityFlag[MMSI_FLAG_INDEX] && slot.aisInfo.MMSI == record.MMSI) {
      slot.ReceiveLastTime = time;
      return ais_manager::UpdateData(static_cast<int>(d.msg.type), static_cast<int>(d.msg.part), record,
                                     slot.aisInfo);
    }
  }
  return ais_InsertTarget(pool, &record, time);
}

void ais_ResetReassembly(void) {
  for (auto& port : s_aReassembly)
    for (auto& r : port) r = Reassembly{};
}

// ---- The table ------------------------------------------------------------------------------

namespace {

void vResetSlot(ais_DeviceInfo* p) {
  *p = ais_DeviceInfo{};
  p->aisInfo.NavStatus = NAV_STATUS_NOT_DEFINED;
  p->aisInfo.PosAccuracy = LOWER_TEN_METERS;
}

}  // namespace

ERRORCODE ais_InitStruct(AISPOOL* pool) {
  if (pool == nullptr) return AIS_ERR_BAD_FIELD;
  for (auto& slot : pool->TargetStruct) vResetSlot(&slot);
  pool->NumOfTargets = 0;
  return AIS_SUCCESS;
}

ERRORCODE ais_InsertTarget(AISPOOL* pool, const aisTargetINFO* target, unsigned long time) {
  if (pool == nullptr || target == nullptr) return AIS_ERR_NOT_MERGED;
  const U32 n = std::min<U32>(pool->NumOfTargets, AIS_MAX_TARGETS);
  // A full table keeps the vessels it has; a new one waits for a slot that
  // the time-out frees.
  if (n >= AIS_MAX_TARGETS) return AIS_ERR_NOT_MERGED;
  U32 i = 0;
  while (i < n && pool->TargetStruct[i].aisInfo.MMSI < target->MMSI) i++;
  std::memmove(&pool->TargetStruct[i + 1], &pool->TargetStruct[i], sizeof pool->TargetStruct[0] * (n - i));
  ais_DeviceInfo& slot = pool->TargetStruct[i];
  vResetSlot(&slot);
  ais_CopyTarget(&slot.aisInfo, target);
  slot.ReceiveLastTime = static_cast<UT_TIMEOFS>(time);
  pool->NumOfTargets = n + 1;
  return AIS_SUCCESS;
}

void ais_CopyTarget(aisTargetINFO* dst, const aisTargetINFO* src) {
  if (dst == nullptr || src == nullptr) return;
  if (!src->validTarget) {
    dst->validTarget = FALSE;
    return;
  }
  *dst = *src;
}

void ais_RemoveTarget(AISPOOL* pool, U32 index) {
  if (pool == nullptr || pool->NumOfTargets == 0) return;
  const U32 n = std::min<U32>(pool->NumOfTargets, AIS_MAX_TARGETS);
  if (index < n)
    std::memmove(&pool->TargetStruct[index], &pool->TargetStruct[index + 1],
                 sizeof pool->TargetStruct[0] * (n - index - 1));
  pool->NumOfTargets = n - 1;
  vResetSlot(&pool->TargetStruct[n - 1]);
}
