// A pseudo-terminal pair made by socat for the tests and benchmarks of the
// serial ports: one end linked at a port's board path (the unit's UART),
// the other opened raw here as the device at the far end of the line.
#pragma once

#include <sys/types.h>

#include <string>

class PelvarPtyLink {
 public:
  // Links a pair: boardPath ("/dev/ttyO3") under $PELVAR_BOARD, the far end
  // at peerPath. Ok() tells whether both ends came within a few seconds.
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
