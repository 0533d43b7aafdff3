// The log, process exits, fatal-error support and small process utilities.
#pragma once

#include "kernel/l_types.h"

// Writes one log line: "%5d.%03d %5d.%03d %2d %s %s\r\n" (time since the
// previous line, log clock, task number, task name, text of at most 255
// characters).
void log_me(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Logs the text, then exits with status 1.
[[noreturn]] void bail_out(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Logs "exit from file %s line #%d status %d" and ends the process.
[[noreturn]] void lm_exit(const char* fname, int lineno, int status);

// Prepares the log and the process signals; main calls it first. Blocks
// SIGINT and SIGTERM in the calling thread (every later thread
// inherits that) and hands them to a thread of their own.
void L_LOG_vInit(void);
// Writes the dump of every kernel table to the log (switched to standard
// error) as the given thread's debugging output.
void L_LOG_vDumpAll(void);

const char* get_task_name(int n);
const char* get_semaphore_name(int n);
const char* get_queue_name(int n);
const char* get_mutex_name(int n);
const char* get_mailbox_name(int n);
const char* get_memory_name(int n);

char* itoa(int value, char* optr, int radix);
long atoh(const char* cptr);
void show_linux_priority(const char* cptr);

// The base directory: $PELVAR_CWD, or "/usr/pelvar".
const char* L_UTILS_cpGetPathnamePtr(void);
// Sets the calendar clock from a UTC time (seconds since 1970) when it is at
// least an hour away from the last time set.
void L_UTILS_vSetSysDate(U32 u32DateTime);
