// Framing speed: a generated 10 MB mix of NMEA 0183 sentences, u-blox
// POSLLH and VELNED messages and SiRF MID 41 messages through the framer of
// one port, beside a baseline that does the least any line splitter must:
// one memchr pass for "\n" over the same buffer. Argument 0: the streams
// receivers send; 1: binary-heavy; 2: the sentences alone (the framer
// without the database writes that binary messages make).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kernel/l_cmdid.h"
#include "kernel/l_options.h"
#include "nmea/t_nmea.h"
#include "system/h_database.h"

namespace {

std::string Sentence(const std::string& body) {
  unsigned x = 0;
  for (unsigned char c : body) x ^= c;
  static const char h[] = "0123456789ABCDEF";
  return "$" + body + "*" + h[x >> 4] + h[x & 15] + "\r\n";
}

void Append(std::vector<U8>& out, const std::vector<U8>& frame) { out.insert(out.end(), frame.begin(), frame.end()); }

std::vector<U8> Ubx(U8 id, size_t n) {
  std::vector<U8> f = {0xB5, 0x62, 0x01, id, static_cast<U8>(n), 0};
  f.resize(6 + n + 2, 0x21);
  T_NMEA_vAppendUBloxChecksum(f.data());
  return f;
}

std::vector<U8> Sirf41() {
  std::vector<U8> f = {0xA0, 0xA2, 0, 91, 41};
  f.resize(4 + 91 + 2, 0x03);
  T_NMEA_vAppendNavmanChecksum(f.data());
  f.push_back(0xB0);
  f.push_back(0xB3);
  return f;
}

// Streams as receivers send them. Epoch: one second of a u-blox receiver
// with velocity and position-error messages on (GGA, RMC, VTG, GSA, three
// GSV, GLL, POSLLH, VELNED), a SiRF MID 41 every tenth epoch, AIS lines
// between (kind 0; kind 2 without the binary messages). Binary-heavy: the three kinds of frame in equal turns, as a
// worst case of the database writes binary messages make.
std::vector<U8> Build(int nKind) {
  const bool bBinaryHeavy = nKind == 1;
  std::vector<U8> mix;
  std::mt19937 rng(10);
  const std::string gga = Sentence("GPGGA,171926.00,4404.14063,N,12118.85478,W,1,12,0.91,1147.2,M,-21.3,M,,");
  const std::string rmc = Sentence("GPRMC,171926.00,A,4404.14063,N,12118.85478,W,0.117,,180315,,,A");
  const std::string vtg = Sentence("GPVTG,,T,,M,0.117,N,0.216,K,A");
  const std::string gsa = Sentence("GPGSA,A,3,01,11,08,19,28,32,03,18,,,,,1.64,0.91,1.36");
  const std::string gsv = Sentence("GPGSV,3,1,10,66,37,078,27,67,62,349,26,68,20,296,25,75,04,018,");
  const std::string gll = Sentence("GPGLL,4404.14066,N,12118.85481,W,171925.00,A,A");
  const std::string vdm = "!AIVDM,1,1,,B,13aGhtw0R<OJf=6LgQ?Ad1FF05`L,0*24\r\n";
  const std::vector<U8> posllh = Ubx(0x02, 28), velned = Ubx(0x12, 36), sirf = Sirf41();
  const auto text = [&](const std::string& t) { mix.insert(mix.end(), t.begin(), t.end()); };
  for (int epoch = 0; mix.size() < 10u * 1024 * 1024; ++epoch) {
    if (bBinaryHeavy) {
      switch (rng() % 8) {
        case 0: Append(mix, posllh); break;
        case 1: Append(mix, velned); break;
        case 2: Append(mix, sirf); break;
        case 3: text(vdm); break;
        case 4: text(gsv); break;
        case 5: text(rmc); break;
        default: text(gga); break;
      }
      continue;
    }
    for (const std::string* t : {&gga, &rmc, &vtg, &gsa, &gsv, &gsv, &gsv, &gll}) text(*t);
    if (nKind == 2) continue;
    Append(mix, posllh);
    Append(mix, velned);
    if (epoch % 10 == 0) Append(mix, sirf);
    if (rng() % 2 == 0) text(vdm);
  }
  return mix;
}

const std::vector<U8>& Mix(int nKind) {
  static const std::vector<U8> kinds[3] = {Build(0), Build(1), Build(2)};
  return kinds[nKind < 0 || nKind > 2 ? 0 : nKind];
}

NMEA_PORT_INFO* Port() {
  static NMEA_PORT_INFO* p = [] {
    opt_nolog = TRUE;
    H_DATABASE_vInit();
    MESSAGE_NEW_DATA m{};
    m.Header.Cmd = CMD_ID_NEW_DATA;
    m.FourCharId = FCID("CCST");
    m.dbValue.s32Val = STATE_NORMAL_RUN;
    m.bValid = TRUE;
    T_NMEA_vHandleMessage(&m.Header);
    return T_NMEA_pInitPortInfo(ID_EXTERNAL_AIS);  // listen-only: nothing is sent back
  }();
  return p;
}

void BM_Baseline_MemchrLines(benchmark::State& state) {
  const std::vector<U8>& mix = Mix(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    size_t lines = 0;
    const U8* p = mix.data();
    const U8* end = p + mix.size();
    while (const void* nl = std::memchr(p, '\n', static_cast<size_t>(end - p))) {
      ++lines;
      p = static_cast<const U8*>(nl) + 1;
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * mix.size()));
}
BENCHMARK(BM_Baseline_MemchrLines)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_FrameMix(benchmark::State& state) {
  const std::vector<U8>& mix = Mix(static_cast<int>(state.range(0)));
  // The framer's input is the receive queue's 16-bit elements, taken in
  // blocks as the task takes them.
  const std::vector<U16> elements(mix.begin(), mix.end());
  NMEA_PORT_INFO* port = Port();
  for (auto _ : state) {
    for (size_t at = 0; at < elements.size(); at += NMEA_RX_BLOCK)
      T_NMEA_vFrameElements(port, elements.data() + at, std::min<size_t>(NMEA_RX_BLOCK, elements.size() - at));
    benchmark::DoNotOptimize(port->pRxParseInfo->nCharCount);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * mix.size()));
}
BENCHMARK(BM_FrameMix)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
