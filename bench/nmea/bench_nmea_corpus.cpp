// NMEA and AIS over the gpsd corpus against gpsdecode: every "$" and "!"
// line of the corpus's receiver logs and AIS sample (daemon/*.log and
// sample.aivdm) concatenated five times (58,340 NMEA and 8,535 AIS lines of
// the reference corpus), through the framer and parser of the external GPS
// port ("$" lines) and of the AIS port ("!" lines, AIS tracking on, so that
// the vessels fill the target table as they come), in the corpus's order.
// The baseline in the same run is gpsd's own decoder, gpsdecode (Debian
// package gpsd-clients), reading the same bytes from a file into /dev/null;
// both are timed in CPU seconds (gpsdecode's from its rusage). Argument 0:
// every line; 1: the NMEA lines alone; 2: the AIS lines alone.
//
// The corpus is PELVAR_GPSD_CORPUS, else /work/shared/reference/gpsd, else
// the part of it kept beside the tests (tests/nmea/data/gpsd); the label
// says which. A run that decoded nothing (no sentence parsed, no vessel in
// the table) fails.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/l_cmdid.h"
#include "kernel/l_mutex.h"
#include "kernel/l_options.h"
#include "nav/t_nmea_ais.h"
#include "nmea/t_nmea_gps.h"
#include "pelvar_test.h"
#include "system/h_database.h"
#include "system/u_convert.h"

extern char** environ;

namespace {

std::string GpsdCorpusDir() {
  if (const char* env = getenv("PELVAR_GPSD_CORPUS"); env != nullptr && env[0] != '\0') return env;
  if (std::filesystem::is_directory("/work/shared/reference/gpsd/daemon")) return "/work/shared/reference/gpsd";
  std::string f = __FILE__;
  return f.substr(0, f.rfind("/bench/nmea/")) + "/tests/nmea/data/gpsd";
}

// The corpus's files in name order: the logs of daemon/ (or of the folder
// itself), then sample.aivdm.
std::vector<std::string> GpsdCorpusFiles(const std::string& dir) {
  std::vector<std::string> files;
  const std::string logs = std::filesystem::is_directory(dir + "/daemon") ? dir + "/daemon" : dir;
  for (const auto& e : std::filesystem::directory_iterator(logs))
    if (e.path().extension() == ".log") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  files.push_back(dir + "/sample.aivdm");
  return files;
}

// The corpus's lines of a kind, with their line ends, five times over.
struct GpsdCorpus {
  std::string text;  // as gpsdecode reads it
  size_t nLines = 0;
};

const GpsdCorpus& GpsdLines(int nKind) {
  static GpsdCorpus corpora[3];
  GpsdCorpus& c = corpora[nKind];
  if (!c.text.empty()) return c;
  std::string once;
  for (const std::string& path : GpsdCorpusFiles(GpsdCorpusDir())) {
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      if (line.empty()) continue;
      const bool bNmea = line[0] == '$', bAis = line[0] == '!';
      if ((nKind == 0 && (bNmea || bAis)) || (nKind == 1 && bNmea) || (nKind == 2 && bAis)) {
        once += line + "\n";
        c.nLines++;
      }
    }
  }
  for (int i = 0; i < 5; i++) c.text += once;
  c.nLines *= 5;
  return c;
}

// The same bytes as blocks of the receive queues' elements, each block the
// next run of lines of one kind, as the two ports' queues would hand them to
// the task (at most NMEA_RX_BLOCK elements a wake-up).
struct GpsdBlock {
  bool bAis;
  std::vector<U16> elements;
};

std::vector<GpsdBlock> GpsdBlocks(const std::string& text) {
  std::vector<GpsdBlock> blocks;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at) + 1, text.size());
    const bool bAis = text[at] == '!';
    if (blocks.empty() || blocks.back().bAis != bAis ||
        blocks.back().elements.size() + (end - at) > static_cast<size_t>(NMEA_RX_BLOCK))
      blocks.push_back({bAis, {}});
    blocks.back().elements.insert(blocks.back().elements.end(), text.begin() + static_cast<long>(at),
                                  text.begin() + static_cast<long>(end));
    at = end;
  }
  return blocks;
}

U64 g_u64Sentences = 0;
void vCount(const char*, NMEA_PORT_INFO*) { g_u64Sentences++; }
void vDiscardSent(U8, const U8*, S32) {}
void vNoPause(TICKS) {}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_Baseline_Gpsdecode(benchmark::State& state) {
  const GpsdCorpus& c = GpsdLines(static_cast<int>(state.range(0)));
  const std::string file = pelvar_bench_base() + "/corpus.txt";
  std::ofstream(file, std::ios::binary) << c.text;
  const char* const argv[] = {"gpsdecode", nullptr};
  for (auto _ : state) {
    posix_spawn_file_actions_t io;
    posix_spawn_file_actions_init(&io);
    posix_spawn_file_actions_addopen(&io, STDIN_FILENO, file.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&io, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int e = posix_spawnp(&pid, "gpsdecode", &io, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&io);
    int status = 0;
    rusage used{};
    if (e != 0 || wait4(pid, &status, 0, &used) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("gpsdecode did not run (Debian package gpsd-clients)");
      break;
    }
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    state.SetIterationTime(seconds(used.ru_utime) + seconds(used.ru_stime));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.text.size()));
  state.counters["lines"] = static_cast<double>(c.nLines);
}
BENCHMARK(BM_Baseline_Gpsdecode)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_GpsdCorpus(benchmark::State& state) {
  const GpsdCorpus& c = GpsdLines(static_cast<int>(state.range(0)));
  const std::vector<GpsdBlock> blocks = GpsdBlocks(c.text);
  opt_nolog = TRUE;
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  T_NMEA_vInit();
  H_DATABASE_bUpdateEverythingU32(FCID("SDTM"), 0, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateValueBoolean(FCID("SAIS"), TRUE, P_NORMAL);
  T_NMEA_vSetTransmitTap(vDiscardSent);
  T_NMEA_vSetClock(vNoPause, nullptr);
  T_NMEA_vSetSentenceTap(vCount);
  NMEA_PORT_INFO* const gps = T_NMEA_pGetPortInfo(ID_EXTERNAL_GPS);
  NMEA_PORT_INFO* const ais = T_NMEA_pGetPortInfo(ID_EXTERNAL_AIS);
  U64 u64Sentences = 0;
  U32 u32MostTargets = 0;
  for (auto _ : state) {
    // Each run as gpsdecode's: no vessel known at its start.
    T_NMEA_vAisClear();
    g_u64Sentences = 0;
    const double t0 = ThreadCpuSeconds();
    for (const GpsdBlock& b : blocks) T_NMEA_vFrameElements(b.bAis ? ais : gps, b.elements.data(), b.elements.size());
    state.SetIterationTime(ThreadCpuSeconds() - t0);
    u64Sentences = g_u64Sentences;
    u32MostTargets = std::max(u32MostTargets, T_NMEA_u32GetAisNumOfTargets());
  }
  T_NMEA_vSetSentenceTap(nullptr);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.text.size()));
  state.counters["lines"] = static_cast<double>(c.nLines);
  state.counters["parsed"] = static_cast<double>(u64Sentences);
  state.counters["vessels"] = static_cast<double>(u32MostTargets);
  state.SetLabel(GpsdCorpusDir());
  if (u64Sentences < c.nLines / 2 || (state.range(0) != 1 && u32MostTargets == 0))
    state.SkipWithError("the corpus was not decoded");
}
BENCHMARK(BM_GpsdCorpus)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
