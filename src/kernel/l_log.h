// The log, process exits, fatal-error support and small process utilities.
#pragma once

#include "kernel/l_types.h"

// Writes one log line: "%5d.%03d %5d.%03d %2d %s %s\r\n" (time since the
// previous line, log clock, task number, task name, text of at most 255
// characters).
void log_me(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// A failure that repeats while a peer is away (every connect, every send)
// is logged when it starts and when it ends, with its count, never at every
// attempt. pcKey names what fails (e.g. "connect 10.0.0.2:5000"); the first
// failure of an episode logs the formatted line and returns TRUE, later ones
// are counted only. At most L_LOG_EPISODES keys are kept; the oldest gives way.
constexpr int L_LOG_EPISODES = 64;
BOOLEAN L_LOG_bFailure(const char* pcKey, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// What pcKey names works again: "<key>: works again after N failures" is
// logged when it had failed; nothing otherwise.
void L_LOG_vRecovered(const char* pcKey);
// Logs the text, then exits with status 1.
[[noreturn]] void bail_out(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Logs "exit from file %s line #%d status %d" and ends the process.
[[noreturn]] void lm_exit(const char* fname, int lineno, int status);

// Prepares the log and the process signals; main calls it first. Blocks
// SIGINT, SIGTERM and SIGHUP in the calling thread (every later thread
// inherits that) and hands them to a thread of their own, which ends the
// process with status 2 (SIGINT first dumps every kernel table).
void L_LOG_vInit(void);
// Blocks SIGINT, SIGTERM and SIGHUP in the calling thread only; the program
// calls it before its static objects are built (a stop in the first moments
// then waits for L_LOG_vInit's thread instead of ending the process unsaved).
void L_LOG_vHoldExitSignals(void);
// Starts the thread that ends the process with status 4 once the log clock
// reaches quit_seconds, looking once a second (the first log line after
// that time ends it too). The command-line parser and log_me start it.
void L_LOG_vStartQuitTimer(void);
// Writes the dump of every kernel table to the log (switched to standard
// error) as the given thread's debugging output.
void L_LOG_vDumpAll(void);

// Records a fatal error: appends the calendar time and "error: %s in %s
// at %d" to FATAL.LOG in the base directory (each record ends with its line
// feed and names the source file by its base name), and logs the error line.
// ERROR_error of the system layer is this.
void L_LOG_vRecordFatal(const char* pFilename, U32 u32LineNumber, const char* pDescription);
// Resets the unit after a fatal error through the reset registered below.
[[noreturn]] void L_LOG_vReset(void);

// What the kernel needs from the floors above it, registered by the
// process start (Main) before the tasks run. Until then the kernel's own
// defaults hold: they keep test programs of the kernel self-contained.
//
// The reset of the unit; it must not return. Default: end the process with
// status 10, as the power-off of a PC does.
typedef void (*L_LOG_RESET_FUNCTION)(void);
void L_LOG_vSetReset(L_LOG_RESET_FUNCTION pfReset);
// Called before a SIGTERM, SIGINT or SIGHUP ends the process, to put what
// must survive a restart (the settings) in safe keeping. It runs on a thread
// of its own; the process ends once it returns, or after
// L_LOG_SIGNAL_EXIT_LIMIT_MS in any case. Default: none.
typedef void (*L_LOG_SIGNAL_EXIT_FUNCTION)(int nSignal);
constexpr S32 L_LOG_SIGNAL_EXIT_LIMIT_MS = 6000;
void L_LOG_vSetBeforeSignalExit(L_LOG_SIGNAL_EXIT_FUNCTION pfBeforeExit);
// Sets the calendar clock to a UTC date. Default: the request is logged and
// no clock is changed.
typedef void (*L_UTILS_DATE_SETTER)(int year, int month, int day, int hour, int minute, int second);
void L_UTILS_vSetDateSetter(L_UTILS_DATE_SETTER pfSetter);

const char* get_task_name(int n);
const char* get_semaphore_name(int n);
const char* get_queue_name(int n);
const char* get_mutex_name(int n);
const char* get_mailbox_name(int n);
const char* get_memory_name(int n);

char* itoa(int value, char* optr, int radix);
long atoh(const char* cptr);
void show_linux_priority(const char* cptr);

// The file name of a path: what follows its last '/' ("" for null).
const char* L_UTILS_cpBaseName(const char* pcPath);
// The base directory: $PELVAR_CWD, or "/usr/pelvar".
const char* L_UTILS_cpGetPathnamePtr(void);
// Sets the calendar clock (through the registered setter) from a UTC time
// (seconds since 1970) when it is at least an hour away from the last time
// set.
void L_UTILS_vSetSysDate(U32 u32DateTime);
