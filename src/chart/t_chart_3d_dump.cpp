// The 3D chart's screen dump: the first screen of the framebuffer.
#include "chart/t_chart_3d_dump.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/dd_board.h"

void T_CHART_3D_vDumpActiveDisplayBuffer(U32* pu32Buffer) {
  constexpr size_t SCREEN_BYTES = 960000;
  if (pu32Buffer == nullptr) return;
  std::string path = DD_BOARD_sPath("/dev/fb0");
  int fd = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char* p = reinterpret_cast<char*>(pu32Buffer);
  size_t done = 0;
  while (done < SCREEN_BYTES) {
    ssize_t n = read(fd, p + done, SCREEN_BYTES - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += (size_t)n;
  }
  close(fd);
}
