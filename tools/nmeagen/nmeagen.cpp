// nmeagen: the demonstration boat's GPS receiver and AIS traffic.
//
//   nmeagen write LOG
//       writes one loop of the boat round the test card's island, with the
//       AIS vessels around it, as an NMEA 0183 log (one sentence a line,
//       CR LF; see nmeagen_log.h).
//   nmeagen play LOG DEVICE [--ais DEVICE] [--once] [--fix-file FILE] [--from SECOND]
//       writes the log's sentences into DEVICE (the far end of a serial
//       line, such as a socat pseudo-terminal) at the log's own pace, a
//       second's sentences a second, over again from the start after its
//       last line (unless --once). With --ais, the AIS sentences ("!") go to
//       that device instead: the unit takes a port that carries AIS for an
//       AIS receiver's, and a GPS on a port of its own. The time and date fields are stamped
//       afresh with the clock of the moment they stand for, so that the
//       unit's clock runs on through every loop. With --fix-file, the
//       position of each RMC written goes into FILE ("<lat> <lon> <second>"),
//       written whole each time, for whoever wants the current fix.
//       --from starts at that second of the log.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "nmeagen/nmeagen_log.h"

namespace {

volatile sig_atomic_t s_stop = 0;
void OnSignal(int) { s_stop = 1; }

int Usage() {
  fprintf(stderr,
          "usage: nmeagen write LOG\n"
          "       nmeagen play LOG DEVICE [--ais DEVICE] [--once] [--fix-file FILE] [--from SECOND]\n");
  return 2;
}

int Write(const char* path) {
  FILE* f = fopen(path, "wb");
  if (f == nullptr) {
    fprintf(stderr, "nmeagen: cannot write %s: %s\n", path, strerror(errno));
    return 1;
  }
  for (const nmeagen::Line& l : nmeagen::Log()) fprintf(f, "%s\r\n", l.text.c_str());
  if (fclose(f) != 0) {
    fprintf(stderr, "nmeagen: cannot write %s: %s\n", path, strerror(errno));
    return 1;
  }
  printf("nmeagen: %d seconds of the demonstration boat written to %s\n", nmeagen::LoopSeconds(), path);
  return 0;
}

// The hhmmss of an RMC or GGA sentence as seconds of the day; -1 for any
// other sentence.
int SecondsOfDay(const std::string& s) {
  if (s.size() < 14 || s[0] != '$') return -1;
  const std::string type = s.substr(3, 3);
  if (type != "RMC" && type != "GGA") return -1;
  const size_t comma = s.find(',');
  if (comma == std::string::npos || s.size() < comma + 7) return -1;
  int h = 0, m = 0, sec = 0;
  if (sscanf(s.c_str() + comma + 1, "%2d%2d%2d", &h, &m, &sec) != 3) return -1;
  return h * 3600 + m * 60 + sec;
}

void WriteFix(const std::string& path, const std::string& rmc, long long second) {
  // $GPRMC,hhmmss.ss,A,ddmm.mmmm,N,dddmm.mmmm,E,...
  std::vector<std::string> f;
  size_t start = 0;
  for (;;) {
    const size_t c = rmc.find(',', start);
    f.push_back(rmc.substr(start, c == std::string::npos ? std::string::npos : c - start));
    if (c == std::string::npos) break;
    start = c + 1;
  }
  if (f.size() < 7 || f[3].size() < 4 || f[5].size() < 5) return;
  auto angle = [](const std::string& v, int degreeDigits, const std::string& hemisphere) {
    const double d = atof(v.substr(0, degreeDigits).c_str()) + atof(v.substr(degreeDigits).c_str()) / 60.0;
    return hemisphere == "S" || hemisphere == "W" ? -d : d;
  };
  const std::string tmp = path + ".new";
  FILE* out = fopen(tmp.c_str(), "w");
  if (out == nullptr) return;
  fprintf(out, "%.7f %.7f %lld\n", angle(f[3], 2, f[4]), angle(f[5], 3, f[6]), second);
  if (fclose(out) == 0) rename(tmp.c_str(), path.c_str());
}

double Now() {
  struct timespec t {};
  clock_gettime(CLOCK_REALTIME, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

void SleepUntil(double when) {
  for (;;) {
    const double left = when - Now();
    if (left <= 0 || s_stop) return;
    struct timespec t {};
    t.tv_sec = static_cast<time_t>(left);
    t.tv_nsec = static_cast<long>((left - t.tv_sec) * 1e9);
    nanosleep(&t, nullptr);
  }
}

int OpenDevice(const char* device) {
  const int fd = open(device, O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) fprintf(stderr, "nmeagen: cannot open %s: %s\n", device, strerror(errno));
  return fd;
}

bool WriteAll(int fd, const std::string& text, const char* device) {
  for (size_t done = 0; done < text.size() && !s_stop;) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      fprintf(stderr, "nmeagen: writing %s: %s\n", device, strerror(errno));
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

int Play(const char* logPath, const char* device, const char* aisDevice, bool once, const std::string& fixFile,
         int from) {
  std::ifstream in(logPath, std::ios::binary);
  if (!in) {
    fprintf(stderr, "nmeagen: cannot read %s\n", logPath);
    return 1;
  }
  // The log's lines, each with its second (the time of the RMC or GGA last
  // met before it, counted from the first).
  struct Timed {
    int second;
    std::string text;
  };
  std::vector<Timed> lines;
  int first = -1, current = 0;
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const int sod = SecondsOfDay(line);
    if (sod >= 0) {
      if (first < 0) first = sod;
      current = (sod - first + 86400) % 86400;
    }
    lines.push_back({current, line});
  }
  if (lines.empty()) {
    fprintf(stderr, "nmeagen: %s holds no sentence\n", logPath);
    return 1;
  }
  const int period = lines.back().second + 1;
  const int fd = OpenDevice(device);
  if (fd < 0) return 1;
  const int aisFd = aisDevice != nullptr ? OpenDevice(aisDevice) : fd;
  if (aisFd < 0) return 1;
  signal(SIGTERM, OnSignal);
  signal(SIGINT, OnSignal);
  signal(SIGHUP, OnSignal);
  signal(SIGPIPE, SIG_IGN);
  // Second 0 of the play stands for the whole second now.
  const double t0 = std::floor(Now()) + 1;
  size_t i = 0;
  while (i < lines.size() && lines[i].second < from) i++;
  long long loop = 0;
  const int start = from;
  bool failed = false;
  while (!s_stop) {
    if (i == lines.size()) {
      if (once) break;
      i = 0;
      loop++;
    }
    const Timed& l = lines[i++];
    const long long played = loop * period + l.second - start;
    SleepUntil(t0 + played);
    if (s_stop) break;
    const long long utc = static_cast<long long>(t0) + played;
    const std::string text = nmeagen::Restamped(l.text, utc) + "\r\n";
    const bool bAis = text[0] == '!';
    if (!WriteAll(bAis ? aisFd : fd, text, bAis && aisDevice ? aisDevice : device)) {
      failed = true;
      break;
    }
    if (!fixFile.empty() && text.compare(3, 3, "RMC") == 0) WriteFix(fixFile, text, played + start);
  }
  if (aisFd != fd) close(aisFd);
  close(fd);
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "write") return Write(argv[2]);
  if (argc >= 4 && std::string(argv[1]) == "play") {
    bool once = false;
    const char* ais = nullptr;
    std::string fixFile;
    int from = 0;
    for (int k = 4; k < argc; k++) {
      const std::string a = argv[k];
      if (a == "--once") {
        once = true;
      } else if (a == "--ais" && k + 1 < argc) {
        ais = argv[++k];
      } else if (a == "--fix-file" && k + 1 < argc) {
        fixFile = argv[++k];
      } else if (a == "--from" && k + 1 < argc) {
        char* end = nullptr;
        const long v = strtol(argv[++k], &end, 10);
        if (end == argv[k] || *end != '\0' || v < 0 || v > 86399) return Usage();
        from = static_cast<int>(v);
      } else {
        return Usage();
      }
    }
    return Play(argv[2], argv[3], ais, once, fixFile, from);
  }
  return Usage();
}
