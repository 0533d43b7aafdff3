// The sonar coprocessor device, and the fake that plays it on a PC.
#include "platform/dd_coproc.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string>

#include "platform/dd_standin.h"

namespace {

// Offsets in a transmit sequence (little-endian fields).
constexpr U32 SEQ_PULSES = 0;
constexpr U32 PULSE_BYTES = 7;
constexpr U32 PULSE_FREQ = 0;
constexpr U32 PULSE_MODE = 3;
constexpr U32 PULSE_OUTPUT = 4;
constexpr U32 MODE_NONE = 3;
constexpr U32 SEQ_SAMPLE_RATE = 32;
constexpr U32 SEQ_SAMPLES = 33;
constexpr U32 SEQ_NOISE_SAMPLES = 35;
constexpr U32 SEQ_RX_ENABLE = 39;
constexpr U32 SEQ_TX_FAIL = 40;
constexpr U32 CMD_COUNT = 246;
constexpr U32 MAX_SEQUENCES = 6;
constexpr U32 CHANNELS = 3;
constexpr U8 CHANNEL_OUTPUT[CHANNELS] = {0x01, 0x02, 0x04};
constexpr U8 CHANNEL_DISABLE[CHANNELS] = {0x02, 0x04, 0x10};

// The scene: the ring-down of the transmit and a bottom at 10 m (sample
// 513 at 26 us per sample) over a flat background.
constexpr U8 BACKGROUND_LEVEL = 12;
constexpr U32 BOTTOM_SAMPLE = 513;
constexpr U32 BOTTOM_LENGTH = 28;

struct Fake {
  std::mutex lock;
  int fd = -1;
  U8 command[DD_COPROC_COMMAND_BYTES] = {};
  U32 sequences = 0;  // sequences of the last command
  U32 next = 0;       // next sequence to answer
  bool commanded = false;
  U32 taken = 0;  // commands taken since the device was opened
  U32 reads = 0;  // reads asked for since the device was opened
};

Fake s_fake;

U16 Get16(const U8* p) { return static_cast<U16>(p[0] | (p[1] << 8)); }
void Put16(U8* p, U16 v) {
  p[0] = static_cast<U8>(v);
  p[1] = static_cast<U8>(v >> 8);
}

// The frequency (kHz) of the first pulse fired on channel c's output, or 0
// when the channel hears no echo.
U16 u16Echo(const U8* seq, U32 c) {
  for (U32 i = 0; i < 3; i++) {
    const U8* pulse = seq + SEQ_PULSES + i * PULSE_BYTES;
    const U16 f = Get16(pulse + PULSE_FREQ);
    if (f != 0 && pulse[PULSE_MODE] != MODE_NONE && (pulse[PULSE_OUTPUT] & CHANNEL_OUTPUT[c])) return f;
  }
  return 0;
}

DD_COPROC_SCENE s_pfScene = nullptr;
U8 s_au8Scene[DD_COPROC_MAX_ANSWER / CHANNELS];

// Builds the answer to one sequence into the caller's buffer; returns its size.
// nFlatEcho >= 0: every echo sample reads that level (the "echo N" stand-in);
// bScene: the registered scene hears the echoes.
ssize_t Answer(U8* out, U32 size, const U8* sequence, U32 index, U32 count, int nFlatEcho, bool bScene, U8 u8Noise,
               U32* pu32PingMicros) {
  U8 seq[DD_COPROC_SEQUENCE_BYTES];
  memcpy(seq, sequence, sizeof seq);
  seq[SEQ_TX_FAIL] = 0;
  U32 noise = Get16(seq + SEQ_NOISE_SAMPLES);
  U32 samples = Get16(seq + SEQ_SAMPLES);
  // What the fake did must fit the reader's buffer: fewer samples first.
  U32 room = size > DD_COPROC_ANSWER_HEADER + DD_COPROC_SEQUENCE_BYTES
                 ? (size - DD_COPROC_ANSWER_HEADER - DD_COPROC_SEQUENCE_BYTES) / CHANNELS
                 : 0;
  if (noise + samples > room) {
    samples = room > noise ? room - noise : 0;
    noise = std::min(noise, room);
    Put16(seq + SEQ_NOISE_SAMPLES, static_cast<U16>(noise));
    Put16(seq + SEQ_SAMPLES, static_cast<U16>(samples));
  }
  U8 full[DD_COPROC_ANSWER_HEADER + DD_COPROC_SEQUENCE_BYTES] = {0xA5, static_cast<U8>(index), static_cast<U8>(count),
                                                                 0};
  memcpy(full + DD_COPROC_ANSWER_HEADER, seq, sizeof seq);
  U32 head = std::min<U32>(size, sizeof full);
  memcpy(out, full, head);
  if (head < sizeof full) return head;
  U8* data = out + sizeof full;
  for (U32 c = 0; c < CHANNELS; c++) {
    const bool enabled = !(seq[SEQ_RX_ENABLE] & CHANNEL_DISABLE[c]);
    const U16 frequency = enabled ? u16Echo(seq, c) : 0;
    const bool echo = frequency != 0;
    for (U32 t = 0; t < noise; t++) data[CHANNELS * t + c] = enabled ? u8Noise : 0;
    U8* p = data + CHANNELS * noise + c;
    const bool scene = echo && bScene && nFlatEcho < 0 && s_pfScene && samples <= sizeof s_au8Scene;
    if (scene) s_pfScene(static_cast<U8>(c), frequency, s_au8Scene, samples);
    for (U32 t = 0; t < samples; t++) {
      U8 v = 0;
      if (scene)
        v = s_au8Scene[t];
      else if (enabled)
        v = (echo && nFlatEcho >= 0) ? static_cast<U8>(nFlatEcho) : DD_COPROC_u8SceneSample(echo, t);
      p[CHANNELS * t] = v;
    }
  }
  U32 rate = seq[SEQ_SAMPLE_RATE] ? seq[SEQ_SAMPLE_RATE] : 26;
  *pu32PingMicros = std::min<U32>((noise + samples) * rate, 1000000);
  return static_cast<ssize_t>(sizeof full + CHANNELS * (noise + samples));
}

// Waits until the device takes a command (POLLOUT) or has an answer
// (POLLIN), at most DD_COPROC_ANSWER_LIMIT_MS; FALSE with errno ETIMEDOUT
// when it never does. A device in error counts as ready: the transfer
// itself reports the error.
bool bDeviceReady(int fd, short events) {
  struct timespec start, now;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long elapsed =
        (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000LL;
    const int left = elapsed >= DD_COPROC_ANSWER_LIMIT_MS ? 0 : static_cast<int>(DD_COPROC_ANSWER_LIMIT_MS - elapsed);
    struct pollfd p = {fd, events, 0};
    const int r = poll(&p, 1, left);
    if (r > 0) return true;
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return true;
    errno = ETIMEDOUT;
    return false;
  }
}

// The level that the stand-in's "<word> N" gives (0 to 255), or -1.
int nStandInLevel(int fd, const char* pcWord) {
  char text[64];
  const ssize_t n = pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return -1;
  text[n] = 0;
  char word[8] = {};
  unsigned level = 0;
  if (sscanf(text, " %7s %u", word, &level) != 2 || strcasecmp(word, pcWord) != 0 || level > 255) return -1;
  return static_cast<int>(level);
}

// The level of the "echo N" stand-in (0 to 255), or -1 for the scene.
int nFlatEchoLevel(int fd) { return nStandInLevel(fd, "echo"); }

// The noise samples' level: "noise N", else DD_COPROC_NOISE_LEVEL.
U8 u8NoiseLevel(int fd) {
  const int n = nStandInLevel(fd, "noise");
  return n >= 0 ? static_cast<U8>(n) : DD_COPROC_NOISE_LEVEL;
}

}  // namespace

U8 DD_COPROC_u8SceneSample(BOOLEAN bEcho, U32 u32Sample) {
  const U32 t = u32Sample;
  if (!bEcho) return BACKGROUND_LEVEL;
  if (t < 40) return static_cast<U8>(220 - t * 4);
  if (t >= BOTTOM_SAMPLE && t < BOTTOM_SAMPLE + BOTTOM_LENGTH) return static_cast<U8>(200 - (t - BOTTOM_SAMPLE) * 4);
  return BACKGROUND_LEVEL;
}

int DD_COPROC_nOpen(const char* pcBoardPath) {
  int fd = DD_STANDIN_nOpen(pcBoardPath, O_RDWR);
  if (fd >= 0 && DD_STANDIN_bIsRegular(fd)) {
    std::lock_guard<std::mutex> hold(s_fake.lock);
    s_fake.fd = fd;
    s_fake.sequences = s_fake.next = 0;
    s_fake.commanded = false;
    s_fake.taken = 0;
    s_fake.reads = 0;
  }
  return fd;
}

ssize_t DD_COPROC_nWrite(int fd, const U8* pau8Data, U32 u32Size) {
  {
    std::lock_guard<std::mutex> hold(s_fake.lock);
    if (fd >= 0 && fd == s_fake.fd) {
      if (DD_STANDIN_sReadWord(fd) == "fail") {
        errno = EIO;
        return -1;
      }
      // The coprocessor takes whole commands of one to six sequences only.
      if (!pau8Data || u32Size < DD_COPROC_COMMAND_BYTES || pau8Data[CMD_COUNT] == 0 ||
          pau8Data[CMD_COUNT] > MAX_SEQUENCES) {
        errno = EINVAL;
        return -1;
      }
      memcpy(s_fake.command, pau8Data, DD_COPROC_COMMAND_BYTES);
      s_fake.sequences = pau8Data[CMD_COUNT];
      s_fake.next = 0;
      s_fake.commanded = true;
      s_fake.taken++;
      return static_cast<ssize_t>(u32Size);
    }
  }
  if (!bDeviceReady(fd, POLLOUT)) return -1;
  return write(fd, pau8Data, u32Size);
}

ssize_t DD_COPROC_nRead(int fd, U8* pau8Data, U32 u32Size) {
  U32 micros = 0;
  ssize_t result;
  {
    std::lock_guard<std::mutex> hold(s_fake.lock);
    if (fd < 0 || fd != s_fake.fd) return bDeviceReady(fd, POLLIN) ? read(fd, pau8Data, u32Size) : -1;
    s_fake.reads++;
    std::string mode = DD_STANDIN_sReadWord(fd);
    if (mode == "fail") {
      errno = EIO;
      return -1;
    }
    if (!pau8Data) {
      errno = EFAULT;
      return -1;
    }
    U32 index = 0;
    const U8* sequence = nullptr;
    static const U8 idle[DD_COPROC_SEQUENCE_BYTES] = {};
    if (s_fake.commanded) {
      // The sequences of the command in turn, over again until the next one.
      index = s_fake.next;
      s_fake.next = (s_fake.next + 1) % s_fake.sequences;
      sequence = s_fake.command + index * DD_COPROC_SEQUENCE_BYTES;
    } else {
      sequence = idle;
    }
    U32 size = mode == "short" ? std::min<U32>(u32Size, 8) : u32Size;
    result = Answer(pau8Data, size, sequence, index, s_fake.sequences, nFlatEchoLevel(fd), mode != "flat",
                    u8NoiseLevel(fd), &micros);
  }
  // The answer comes when the ping has run its time.
  if (micros) usleep(micros);
  return result;
}

void DD_COPROC_vClose(int fd) {
  if (fd < 0) return;
  {
    std::lock_guard<std::mutex> hold(s_fake.lock);
    if (fd == s_fake.fd) s_fake.fd = -1;
  }
  close(fd);
}

void DD_COPROC_vSetScene(DD_COPROC_SCENE pfScene) {
  std::lock_guard<std::mutex> hold(s_fake.lock);
  s_pfScene = pfScene;
}

U32 DD_COPROC_u32LastCommand(U8* pau8Command) {
  std::lock_guard<std::mutex> hold(s_fake.lock);
  if (pau8Command) memcpy(pau8Command, s_fake.command, DD_COPROC_COMMAND_BYTES);
  return s_fake.taken;
}

U32 DD_COPROC_u32Reads(void) {
  std::lock_guard<std::mutex> hold(s_fake.lock);
  return s_fake.reads;
}
