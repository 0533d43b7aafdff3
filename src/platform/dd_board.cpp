// Board paths mapped under the board root.
#include "platform/dd_board.h"

#include <stdlib.h>
#include <sys/stat.h>

#include "kernel/l_log.h"

const std::string& DD_BOARD_sRoot(void) {
  // Never destroyed: tasks still running while the process exits keep
  // opening their board paths after static destructors have run.
  static const std::string& root = *new std::string([] {
    const char* env = getenv("PELVAR_BOARD");
    if (env && *env) return std::string(env);
    return std::string(L_UTILS_cpGetPathnamePtr()) + "/board";
  }());
  return root;
}

std::string DD_BOARD_sPath(const char* pcBoardPath) {
  if (!pcBoardPath) return std::string();
  std::string path(pcBoardPath);
  if (path.empty() || path[0] != '/') return path;
  // A board path never climbs out of the board root.
  size_t pos = 0;
  while (pos < path.size()) {
    size_t next = path.find('/', pos + 1);
    std::string part = path.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1);
    if (part == "..") return std::string();
    if (next == std::string::npos) break;
    pos = next;
  }
  return DD_BOARD_sRoot() + path;
}

void DD_BOARD_vPrepare(void) {
  static const char* const folders[] = {"", "/dev", "/dev/input", "/sys", "/mnt", "/mnt/mmc0", "/mnt/mmc1",
                                        "/etc", "/etc/network", "/tmp"};
  for (const char* f : folders) {
    std::string p = DD_BOARD_sRoot() + f;
    mkdir(p.c_str(), 0755);
  }
}
