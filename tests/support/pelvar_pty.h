// A pseudo-terminal pair made by socat for the tests and benchmarks of the
// serial ports: one end linked at a port's board path (the unit's UART),
// the other opened raw here as the device at the far end of the line.
#pragma once

#include <sys/types.h>

#include <string>

// socat linking two new pseudo-terminals at linkA and linkB, its notices
// (-d -d) written to logPath. The child's pid (a test's fork: it ends with
// the test), -1 when it could not be started.
pid_t PelvarSocatStart(const std::string& linkA, const std::string& linkB, const std::string& logPath);

// Whether the socat started so moves bytes within ms: both ends made, their
// modes set and its transfer loop entered. A far end opened and written to
// before then can hold the terminal's write lock that socat waits for to
// set the modes, and then neither moves again.
bool PelvarSocatReady(pid_t pid, const std::string& logPath, int ms);

// Ends a socat PelvarSocatStart started: asked to end, killed after 2 s,
// reaped. Nothing for a pid at or below 0.
void PelvarSocatStop(pid_t pid);

class PelvarPtyLink {
 public:
  // Links a pair: boardPath ("/dev/ttyO3") under $PELVAR_BOARD, the far end
  // at peerPath. Ok() tells whether socat was moving bytes within 30 s and
  // the far end is open.
  PelvarPtyLink(const char* boardPath, const std::string& peerPath);
  ~PelvarPtyLink() { HangUp(); }
  // The far end hangs up: closed, socat ended (a write blocked on the line
  // returns).
  void HangUp();
  PelvarPtyLink(const PelvarPtyLink&) = delete;
  PelvarPtyLink& operator=(const PelvarPtyLink&) = delete;
  bool Ok() const { return m_fd >= 0; }
  // The far end, opened raw (blocking).
  int Fd() const { return m_fd; }
  // Writes all of the bytes in as few writes as the terminal takes.
  bool Write(const void* p, size_t n);

 private:
  pid_t m_pid = -1;
  int m_fd = -1;
};
