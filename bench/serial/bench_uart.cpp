// Received bytes through serial channel 3 as the unit takes them: a
// pseudo-terminal at the board's ttyO3, the port's reader filling its ring,
// the UART task's receive step handing the bytes to the owner's queue and
// the owner reading them off. The baseline reads the same pseudo-terminal
// with a plain read loop, in the same run. 1 MB a round, each byte checked.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <time.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_queue.h"
#include "kernel/l_sema.h"
#include "pelvar_pty.h"
#include "pelvar_test.h"
#include "platform/dd_board.h"
#include "platform/dd_uart.h"
#include "serial/t_uart.h"
#include "serial/u_uart.h"
#include "system/h_database.h"

namespace {

constexpr size_t kBytes = 1 << 20;
constexpr TASK kOwner = 19;

const std::vector<U8>& Pattern() {
  static const std::vector<U8> v = [] {
    std::vector<U8> p(kBytes);
    for (size_t i = 0; i < kBytes; i++) p[i] = static_cast<U8>((i * 7 + i / 251) & 0xFF);
    return p;
  }();
  return v;
}

// The far end writes the megabyte as fast as the line takes it.
std::thread Writer(PelvarPtyLink& line) {
  return std::thread([&line] { line.Write(Pattern().data(), Pattern().size()); });
}

using Clock = std::chrono::steady_clock;

// Processor time of the whole process (every thread of the path, the
// writer's too) in milliseconds.
double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void BM_UartChannel3Receive(benchmark::State& state) {
  const std::string base = pelvar_bench_base();
  H_DATABASE_vInit();
  PelvarPtyLink line("/dev/ttyO3", base + "/peer3");
  if (!line.Ok()) {
    state.SkipWithError("no pseudo-terminal (socat)");
    return;
  }
  T_UART_vInit();
  T_UART_vEndInitPeriod();
  MSG_CAPTURE_CHANNEL m{};
  m.Header.Cmd = CMD_ID_CAPTURE_CHANNEL;
  m.Header.msghdr.task = kOwner;
  m.uart = 3;
  T_UART_vHandleMessage(&m.Header);
  std::atomic<bool> stop{false};
  std::thread task([&] {
    while (!stop) T_UART_vHandleWake(T_UART_nWait());
  });
  const std::vector<U8>& want = Pattern();
  bool bOk = true;
  const double cpu0 = ProcessCpuMs();
  for (auto _ : state) {
    std::thread writer = Writer(line);
    size_t got = 0;
    const auto end = Clock::now() + std::chrono::seconds(60);
    U16 e[DD_UART_RING_SIZE];
    while (got < kBytes && Clock::now() < end) {
      L_SEMA_WaitTicks(SEMA_QUEUE_RX3, 100);
      for (ERC n; got < kBytes && (n = L_QUEUE_GetMany(Q_RECEIVE_UART3, e, DD_UART_RING_SIZE)) > 0;)
        for (ERC i = 0; i < n && got < kBytes; i++) bOk &= (e[i] & 0xFF) == want[got++];
    }
    if (got < kBytes) line.HangUp();
    writer.join();
    if (got < kBytes || !bOk) {
      state.SkipWithError(got < kBytes ? "bytes missing" : "bytes changed on the way");
      break;
    }
  }
  state.counters["process_cpu_ms"] = (ProcessCpuMs() - cpu0) / static_cast<double>(state.iterations());
  stop = true;
  L_SEMA_Signal(SEMA_QUEUE_TX0);
  task.join();
  // The port is closed with its line, so that the next run opens its own
  // (a reader still on this one would leave that run without bytes).
  DD_UART_vKill(3);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_UartChannel3Receive)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Baseline_PtyReadLoop(benchmark::State& state) {
  const std::string base = pelvar_bench_base();
  PelvarPtyLink line("/dev/ttyO3", base + "/peer3");
  const int fd = line.Ok() ? open(DD_BOARD_sPath("/dev/ttyO3").c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
  if (fd < 0) {
    state.SkipWithError("no pseudo-terminal (socat)");
    return;
  }
  struct termios t;
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
  const std::vector<U8>& want = Pattern();
  std::vector<U8> buf(DD_UART_RING_SIZE);
  bool bOk = true;
  const double cpu0 = ProcessCpuMs();
  for (auto _ : state) {
    std::thread writer = Writer(line);
    size_t got = 0;
    while (got < kBytes) {
      const ssize_t n = read(fd, buf.data(), buf.size());
      if (n <= 0) break;
      for (ssize_t i = 0; i < n && got < kBytes; i++) bOk &= buf[i] == want[got++];
    }
    if (got < kBytes) line.HangUp();
    writer.join();
    if (got < kBytes || !bOk) {
      state.SkipWithError(got < kBytes ? "bytes missing" : "bytes changed on the way");
      break;
    }
  }
  state.counters["process_cpu_ms"] = (ProcessCpuMs() - cpu0) / static_cast<double>(state.iterations());
  close(fd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_Baseline_PtyReadLoop)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
