// Board driver of the sonar coprocessor character device: a write sends one
// command block, a read returns one answer. When the board path holds a
// regular file (the stand-in), the coprocessor is played by a fake inside the
// program. The fake takes each command (247 bytes: six 41-byte transmit
// sequences and their count, 1 to 6) and answers one sequence per read, in
// turn and over again until the next command: a 4-byte header (0xA5, the
// sequence's index, the count, 0), the sequence as executed (its fail flag
// clear), then for each of the sequence's noise and receive sample times one
// byte per receiver channel (0, 1, 2). An enabled channel hears noise at
// DD_COPROC_NOISE_LEVEL, then DD_COPROC_u8SceneSample: the echo of a fired
// pulse on its output (a transmit ring-down and a bottom at 10 m), or the
// background; a disabled channel reads 0. The read returns when the ping has
// run its listening time (sample times x sample period, at most a second).
// The stand-in's first word selects its behaviour, read at every transfer:
//   "ok" (or anything else)  normal answers;
//   "fail"                   every write and read fails (EIO);
//   "short"                  writes are taken, every answer is 8 bytes;
//   "echo N"                 normal answers, but every echo sample reads N
//                            (0 to 255) in place of the scene;
//   "flat"                   normal answers from the built-in scene even
//                            when a scene is registered;
//   "noise N"                normal answers whose noise samples read N
//                            (0 to 255) in place of DD_COPROC_NOISE_LEVEL.
// A scene registered with DD_COPROC_vSetScene (the program registers the
// simulated lake) fills the echoes of the channels in place of the built-in
// ring-down and 10 m bottom.
#pragma once

#include <sys/types.h>

#include "kernel/l_types.h"

// Sizes of the command and of the largest answer.
constexpr U32 DD_COPROC_COMMAND_BYTES = 247;   // six 41-byte sequences and the count
constexpr U32 DD_COPROC_SEQUENCE_BYTES = 41;
constexpr U32 DD_COPROC_ANSWER_HEADER = 4;
constexpr U32 DD_COPROC_MAX_ANSWER = 165251;   // 4 + 247 + 3 x 55,000

// The fake's scene.
constexpr U8 DD_COPROC_NOISE_LEVEL = 10;
U8 DD_COPROC_u8SceneSample(BOOLEAN bEcho, U32 u32Sample);

// The longest a command waits to be taken and an answer to come (the
// longest ping runs well within it).
constexpr int DD_COPROC_ANSWER_LIMIT_MS = 3000;

// Opens the device read-write: the descriptor, or -1 (errno set; a FIFO at
// the path is refused, platform/dd_standin.h).
int DD_COPROC_nOpen(const char* pcBoardPath);
// One write / one read, with the results of write(2) / read(2); -1 with
// errno ETIMEDOUT when the device did not take the command or answer within
// DD_COPROC_ANSWER_LIMIT_MS.
ssize_t DD_COPROC_nWrite(int fd, const U8* pau8Data, U32 u32Size);
ssize_t DD_COPROC_nRead(int fd, U8* pau8Data, U32 u32Size);
void DD_COPROC_vClose(int fd);
// The fake's last command taken (DD_COPROC_COMMAND_BYTES into
// pau8Command, which may be null); returns how many commands it took since
// the stand-in was opened.
U32 DD_COPROC_u32LastCommand(U8* pau8Command);
// How many reads the fake was asked for since the stand-in was opened,
// failed ones too.
U32 DD_COPROC_u32Reads(void);
// A scene: fills u32Samples samples of the echo that receiver channel
// u8Channel hears of a pulse of u16FrequencykHz. Called under the fake's
// lock, on the reading thread.
typedef void (*DD_COPROC_SCENE)(U8 u8Channel, U16 u16FrequencykHz, U8* pau8Samples, U32 u32Samples);
void DD_COPROC_vSetScene(DD_COPROC_SCENE pfScene);
