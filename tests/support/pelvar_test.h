// Helpers shared by the test programs.
#pragma once

#include <stddef.h>
#include <sys/types.h>

#include <string>

// Makes a fresh temporary base directory, points PELVAR_CWD and PELVAR_BOARD
// (base/board) at it and returns it. Call before the first kernel call of the
// test (each test runs in its own process).
std::string pelvar_test_base(void);

// Removes the base directories this process made with pelvar_test_base.
// The test main calls it when every case passed and the tasks have stopped;
// a failed run keeps them for a look.
void pelvar_test_remove_bases(void);

// Runs a command with /bin/sh, returns its exit status (-1 when it did not
// exit normally) and its standard output and error in *output.
int pelvar_test_run(const std::string& command, std::string* output);

// fork() for a program a test starts beside itself (a unit, a stand-in
// peer, socat): where the test's main thread forks, the child is killed as
// the test process ends, however it ends. A test CTest stopped at its time
// limit left its unit running for an hour, announcing its services on
// loopback to the tests after it. A child forked by another thread is left
// as fork() leaves it: the signal follows the thread that forked, and such a
// thread (one that drops a privilege for the child alone) ends before the
// child should.
pid_t pelvar_test_fork(void);

// The whole contents of a file ("" when it cannot be read).
std::string pelvar_test_read(const std::string& path);

// How many pages of the n bytes from p (p on a page boundary) are resident:
// memory the process holds, as against pages given back to the system.
size_t pelvar_test_resident_pages(const void* p, size_t n);

// Whether p lies in the calling thread's stack: a pointer a registration
// hands to another task must never do so (the frame is gone when it is read).
bool pelvar_test_on_stack(const void* p);

// Marks a test suite whose cases are steps of one behaviour sharing what its
// SetUpTestSuite made (a started unit): tests/support/test_main.cpp runs them
// one after the other, in the order written, in one process, where every other
// suite's cases each get a fork of their own. Each case should still pass
// when run alone (it makes what it needs when no earlier step did). Put it
// after the suite's fixture, at file scope.
#define PELVAR_TEST_ONE_PROCESS_SUITE(suite) \
  [[maybe_unused]] static const bool pelvar_one_process_##suite = pelvar_test_one_process_suite(#suite)
bool pelvar_test_one_process_suite(const char* suite);

// Marks a suite of program tests whose cases each need the machine to
// themselves (a test that loads a processor with busy siblings on purpose
// would starve the units of the tests beside it): CTest runs each of its
// cases with no other program test beside it (cmake/gtest_suites.cmake,
// from --pelvar_alone_suites). Put it at file scope.
#define PELVAR_TEST_ALONE_SUITE(suite) \
  [[maybe_unused]] static const bool pelvar_alone_##suite = pelvar_test_alone_suite(#suite)
bool pelvar_test_alone_suite(const char* suite);

// pelvar_test_base for a benchmark program: the same once per program, the
// directory removed when the program exits.
std::string pelvar_bench_base(void);
