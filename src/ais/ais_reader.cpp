// Reading an AIS message out of its armoured payload, at the bit positions of
// ITU-R M.1371. Every field is read through one bounded reader: bits past the
// end of the payload read as 0 and are counted absent (present_bits says
// where the payload ended), so a short payload never reads past its text.
#include <cstring>

#include "ais/ais.h"

namespace {

// Six-bit value of an armoured character; -1 outside the armouring.
inline int nArmour(char c) {
  const int v = static_cast<unsigned char>(c);
  if (v >= 48 && v <= 87) return v - 48;
  if (v >= 96 && v <= 119) return v - 56;
  return -1;
}

// Message bits, most significant first, of at most 128 characters; eight
// bytes of room beyond them so that a field is read with one 64-bit load.
struct AISReader {
  U8 bits[AIS_REASSEMBLY_SIZE * 6 / 8 + 8] = {};
  U32 nBits = 0;

  bool bLoad(const char* p, int nChars, int nFill) {
    if (nChars < 0 || nChars > AIS_REASSEMBLY_SIZE) return false;
    U32 acc = 0;
    int nAcc = 0, nOut = 0;
    for (int i = 0; i < nChars; i++) {
      const int v = nArmour(p[i]);
      if (v < 0) return false;
      acc = acc << 6 | static_cast<U32>(v);
      nAcc += 6;
      if (nAcc >= 8) {
        nAcc -= 8;
        bits[nOut++] = static_cast<U8>(acc >> nAcc);
      }
    }
    if (nAcc > 0) bits[nOut] = static_cast<U8>(acc << (8 - nAcc));
    const int nTotal = nChars * 6 - (nFill > 0 && nFill <= 5 ? nFill : 0);
    nBits = nTotal > 0 ? static_cast<U32>(nTotal) : 0;
    return true;
  }
  // A field cut short by the payload's end reads as the bits it has.
  U32 Width(U32 start, U32 width) const { return start >= nBits ? 0 : start + width > nBits ? nBits - start : width; }
  U32 u(U32 start, U32 width) const {
    const U32 w = Width(start, width);
    if (w == 0) return 0;
    U64 v = 0;
    for (U32 i = 0; i < 8; i++) v = v << 8 | bits[(start >> 3) + i];
    return static_cast<U32>((v << (start & 7)) >> (64 - w));
  }
  S32 s(U32 start, U32 width) const {
    width = Width(start, width);
    if (width == 0) return 0;
    const U32 v = u(start, width);
    return (v & (1u << (width - 1))) ? static_cast<S32>(v | ~((1u << width) - 1)) : static_cast<S32>(v);
  }
  // Six-bit text: ends at its first "@" or where the payload ends.
  void text(U32 start, U32 nChars, char* out) const {
    U32 i = 0;
    for (; i < nChars && start + (i + 1) * 6 <= nBits; i++) {
      const U32 v = u(start + i * 6, 6);
      if (v == 0) break;
      out[i] = static_cast<char>(v < 32 ? v + 64 : v);
    }
    out[i] = '\0';
  }
};

void vDimensions(const AISReader& r, U32 start, AIS_RAW_MESSAGE* m) {
  m->to_bow = r.u(start, 9);
  m->to_stern = r.u(start + 9, 9);
  m->to_port = r.u(start + 18, 6);
  m->to_starboard = r.u(start + 24, 6);
}

// Messages 1-3, 18 and 19 share speed .. second, shifted by four bits.
void vPosition(const AISReader& r, U32 start, AIS_RAW_MESSAGE* m) {
  m->speed = r.u(start, 10);
  m->accuracy = r.u(start + 10, 1);
  m->lon = r.s(start + 11, 28);
  m->lat = r.s(start + 39, 27);
  m->course = r.u(start + 66, 12);
  m->heading = r.u(start + 78, 9);
  m->second = r.u(start + 87, 6);
}

}  // namespace

int ais_Dearmour(const char* pcPayload, int nChars, U8* pBits, int nRoomBytes) {
  if (pcPayload == nullptr || pBits == nullptr || nChars < 0 || nChars * 6 > nRoomBytes * 8) return -1;
  U32 acc = 0;
  int nAcc = 0, nOut = 0;
  for (int i = 0; i < nChars; i++) {
    const int v = nArmour(pcPayload[i]);
    if (v < 0) return -1;
    acc = acc << 6 | static_cast<U32>(v);
    nAcc += 6;
    if (nAcc >= 8) {
      nAcc -= 8;
      pBits[nOut++] = static_cast<U8>(acc >> nAcc);
    }
  }
  if (nAcc > 0) pBits[nOut] = static_cast<U8>(acc << (8 - nAcc));
  return nChars * 6;
}

BOOLEAN ais_ReadRawMessage(const char* pcPayload, int nChars, int nFillBits, AIS_RAW_MESSAGE* m) {
  if (pcPayload == nullptr || m == nullptr) return FALSE;
  AISReader r;
  if (!r.bLoad(pcPayload, nChars, nFillBits)) return FALSE;
  *m = AIS_RAW_MESSAGE{};
  m->present_bits = r.nBits;
  // Type, repeat and MMSI name the vessel: without them nothing is stored.
  if (r.nBits < 38) return FALSE;
  m->type = r.u(0, 6);
  m->repeat = r.u(6, 2);
  m->mmsi = r.u(8, 30);
  switch (m->type) {
    case 1:
    case 2:
    case 3:
      m->status = r.u(38, 4);
      m->turn = r.u(42, 8);
      vPosition(r, 50, m);
      m->maneuver = r.u(143, 2);
      m->raim = r.u(148, 1);
      m->radio = r.u(149, 19);
      return TRUE;
    case 5:
      m->ais_version = r.u(38, 2);
      m->imo = r.u(40, 30);
      r.text(70, 7, m->callsign);
      r.text(112, 20, m->shipname);
      m->shiptype = r.u(232, 8);
      vDimensions(r, 240, m);
      m->epfd = r.u(270, 4);
      m->eta_month = r.u(274, 4);
      m->eta_day = r.u(278, 5);
      m->eta_hour = r.u(283, 5);
      m->eta_minute = r.u(288, 6);
      m->draught = r.u(294, 8);
      r.text(302, 20, m->destination);
      m->dte = r.u(422, 1);
      return TRUE;
    case 9:
      m->altitude = r.u(38, 12);
      m->speed = r.u(50, 10);
      m->accuracy = r.u(60, 1);
      m->lon = r.s(61, 28);
      m->lat = r.s(89, 27);
      m->course = r.u(116, 12);
      m->second = r.u(128, 6);
      m->regional = r.u(134, 8);
      m->dte = r.u(142, 1);
      m->raim = r.u(147, 1);
      m->radio = r.u(148, 20);
      return TRUE;
    case 18:
      m->reserved = r.u(38, 8);
      vPosition(r, 46, m);
      m->regional = r.u(139, 2);
      m->raim = r.u(147, 1);
      m->radio = r.u(148, 20);
      return TRUE;
    case 19:
      m->reserved = r.u(38, 8);
      vPosition(r, 46, m);
      m->regional = r.u(139, 4);
      r.text(143, 20, m->shipname);
      m->shiptype = r.u(263, 8);
      vDimensions(r, 271, m);
      m->epfd = r.u(301, 4);
      m->raim = r.u(305, 1);
      m->dte = r.u(306, 1);
      return TRUE;
    case 24:
      if (r.nBits < 40) return FALSE;
      m->part = r.u(38, 2);
      if (m->part == 0) {
        r.text(40, 20, m->shipname);
      } else if (m->part == 1) {
        m->shiptype = r.u(40, 8);
        r.text(90, 7, m->callsign);
        vDimensions(r, 132, m);
      }
      return TRUE;
    default:
      return FALSE;
  }
}
