// The base folder of one fuzz process: made at the first call, named by
// PELVAR_CWD (and, for targets that read cards, PELVAR_BOARD), and removed
// when the process ends. It lies in memory (/dev/shm) where the machine has
// that: the stores flush every file they write to storage, which on a disk
// made a target run a handful of inputs a second; in memory a flush costs
// nothing and the code runs the same.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

// The folder for a fuzz process's files: /dev/shm when it can be written,
// else /tmp.
inline std::string FUZZ_sScratchRoot(void) { return access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp"; }

inline const std::string& FUZZ_sBaseFolder(const char* pcTag, bool bBoard = false) {
  static std::string s_base;
  if (!s_base.empty()) return s_base;
  std::string pattern = FUZZ_sScratchRoot() + "/pelvar_fuzz_" + pcTag + "_XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) abort();
  s_base = pattern;
  setenv("PELVAR_CWD", s_base.c_str(), 1);
  if (bBoard) setenv("PELVAR_BOARD", s_base.c_str(), 1);
  atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(s_base, ec);
    if (ec) fprintf(stderr, "could not remove %s\n", s_base.c_str());
  });
  return s_base;
}

// Empties a folder and makes it again (with the folders above it), in the
// process itself: a shell started for it cost a sanitized fuzz process
// more than the input it served.
inline void FUZZ_vFreshFolder(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  std::filesystem::create_directories(path, ec);
  if (ec) abort();
}

// Writes the input as a file (nothing when it cannot be made).
inline void FUZZ_vWriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  fwrite(data, 1, size, f);
  fclose(f);
}
