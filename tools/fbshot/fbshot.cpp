// fbshot: the screen a running (or finished) unit shows, as a PNG file.
//
//   fbshot [--board DIR] [--screen N] OUT.png
//
// Reads the framebuffer stand-in DIR/dev/fb0 (four 800 x 600 RGB565 screens)
// and the pan state DIR/sys/class/graphics/fb0/pan ("xoffset,yoffset"); the
// shown screen is yoffset / 600 (screen 0 when there is no pan state yet).
// --screen picks a screen instead. DIR defaults to $PELVAR_BOARD, else
// $PELVAR_CWD/board, else /usr/pelvar/board. Exit status 0 on success, 1 on a
// bad command line, 2 when the screen cannot be read or the PNG written.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <string>
#include <vector>

#include "graphics/g_png.h"

namespace {

constexpr unsigned WIDTH = 800, HEIGHT = 600, SCREENS = 4;
constexpr size_t SCREEN_BYTES = (size_t)WIDTH * HEIGHT * 2;

std::string BoardRoot() {
  const char* board = getenv("PELVAR_BOARD");
  if (board && *board) return board;
  const char* cwd = getenv("PELVAR_CWD");
  return std::string(cwd && *cwd ? cwd : "/usr/pelvar") + "/board";
}

// The shown screen from the pan state, 0 when unknown.
int ShownScreen(const std::string& root) {
  std::ifstream in(root + "/sys/class/graphics/fb0/pan");
  std::string text;
  std::getline(in, text);
  unsigned x = 0, y = 0;
  if (sscanf(text.c_str(), "%u,%u", &x, &y) != 2) return 0;
  unsigned screen = y / HEIGHT;
  return screen < SCREENS ? (int)screen : 0;
}

int Usage() {
  fprintf(stderr, "usage: fbshot [--board DIR] [--screen N] OUT.png\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string root = BoardRoot(), out;
  int screen = -1;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--board") == 0 && i + 1 < argc) {
      root = argv[++i];
    } else if (strcmp(argv[i], "--screen") == 0 && i + 1 < argc) {
      char* end = nullptr;
      long n = strtol(argv[++i], &end, 10);
      if (!end || *end || n < 0 || n >= (long)SCREENS) return Usage();
      screen = (int)n;
    } else if (argv[i][0] == '-' || !out.empty()) {
      return Usage();
    } else {
      out = argv[i];
    }
  }
  if (out.empty()) return Usage();
  if (screen < 0) screen = ShownScreen(root);

  std::vector<U32> pixels(SCREEN_BYTES / 4);
  std::ifstream fb(root + "/dev/fb0", std::ios::binary);
  fb.seekg((std::streamoff)(screen * SCREEN_BYTES));
  if (!fb.read(reinterpret_cast<char*>(pixels.data()), (std::streamsize)SCREEN_BYTES)) {
    fprintf(stderr, "fbshot: cannot read screen %d of %s/dev/fb0\n", screen, root.c_str());
    return 2;
  }
  BITMAP bitmap;
  memset(&bitmap, 0, sizeof bitmap);
  bitmap.pBuffer = pixels.data();
  bitmap.pixels_wide = bitmap.pixels_wide_full_screen = WIDTH;
  bitmap.pixels_high = bitmap.pixels_high_full_screen = HEIGHT;
  bitmap.s32ClipRight = bitmap.s32ClipRight_full_screen = WIDTH - 1;
  bitmap.s32ClipTop = bitmap.s32ClipTop_full_screen = HEIGHT - 1;
  bitmap.__u32PixelWidthOfBuffer = WIDTH;
  bitmap.__u32PixelHeightOfBuffer = HEIGHT;
  if (!G_PNG_bWriteBitmap(&bitmap, out.c_str())) {
    fprintf(stderr, "fbshot: cannot write %s\n", out.c_str());
    return 2;
  }
  return 0;
}
