// Fixed-width types and kernel object numbers used by every module.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint8_t U8;
typedef uint16_t U16;
typedef uint32_t U32;
typedef uint64_t U64;
typedef int8_t S8;
typedef int16_t S16;
typedef int32_t S32;
typedef int64_t S64;
typedef uint8_t BYTE;
typedef uint8_t BOOLEAN;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

typedef S32 TASK;      // 1..69 task table rows, 70 every other thread, 0 the caller
typedef S32 MBOX;      // 1..71
typedef S32 SEMA;      // 1..280, 0 none
typedef S32 RESOURCE;  // 1..104
typedef S32 MUTEX;     // a resource number in the portable lock layer
typedef S32 QUEUE;     // 1..12
typedef S32 MAP;       // 1..8
typedef U16 PRIORITY;  // 1 most urgent .. 100 least
typedef U32 TICKS;     // milliseconds
typedef S32 ERC;       // 0 or a negated LINUX_SVC_RETURN_CODES value

enum LINUX_SVC_RETURN_CODES {
  lsSUCCESS = 0,
  lsTIMEOUT = 1,
  lsSEMA_INVALID = 2,
  lsSEMA_OVERRUN = 3,
  lsSEMA_PENDING = 4,
  lsSEMA_DONE = 5,
  lsSEMA_WAIT_CONFLICT = 6,
  lsTASK_INVALID = 7,
  lsTASK_PARAMS = 8,
  lsTASK_MEMORY = 9,
  lsTASK_START = 10,
  lsNO_TIMER = 11,
  lsTIMER_ILLEGAL = 12,
  lsTIMER_UNINIT = 13,
  lsTIMER_INACTIVE = 14,
  lsNO_CLOCK = 15,
  lsQUEUE_INVALID = 16,
  lsQCOND_INVALID = 17,
  lsQUEUE_NO_MEMORY = 18,
  lsQUEUE_FULL = 19,
  lsQUEUE_EMPTY = 20,
  lsMUTEX_INVALID = 21,
  lsMUTEX_BUSY = 22,
  lsMUTEX_NESTED = 23,
  lsMAP_INVALID = 24,
  lsMAP_CROSSED = 25,
  lsMAP_NO_MEMORY = 26,
  lsMAP_NONE_AVAIL = 27,
  lsMBOX_INVALID = 28,
  lsCOUNT = 29
};

// Counts of the generated kernel object tables.
constexpr int NUM_TASKS = 69;
constexpr TASK MAIN_THREAD_TASK = 70;  // slot of every thread that is not a task
constexpr int NUM_TASK_SLOTS = 70;
constexpr int NUM_MAILBOXES = 71;
constexpr int NUM_SEMAPHORES = 280;
constexpr int NUM_RESOURCES = 104;
constexpr int NUM_QUEUES = 12;
constexpr int NUM_MAPS = 8;
constexpr int NUM_TIMERS = 50;
