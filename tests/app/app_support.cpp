#include "app_support.h"

#include "cardslot/cardslot_lib.h"
#include "pelvar_pty.h"
#include "system/t_startup_texts.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <netinet/in.h>
#include <png.h>
#include <signal.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string_view>
#include <thread>
#include <utility>

#include "chart/t_chart.h"
#include "chartkit/gr_draw.h"
#include "chartkit/gr_icon.h"
#include "chartkit/plt_install.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_icon.h"
#include "graphics/g_pixel.h"
#include "graphics/g_png.h"
#include "graphics/g_string.h"
#include "graphics/g_truetype.h"
#include "common/unit_process.h"
#include "graphics/nv_mercator.h"
#include "navdata/t_nav_data.h"
#include "nmea/datadict_ids.h"
#include "pelvar_test.h"
#include "sonarview/t_n_history_palette.h"
#include "kernel/l_log.h"
#include "system/h_nvram.h"

namespace {
constexpr int W = 800, H = 600;
constexpr size_t SCREEN_BYTES = (size_t)W * H * 2;
}  // namespace

void AppSleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

AppProcess::AppProcess(const std::string& b, const std::string& args, const std::string& netns)
    : base(b), board(b + "/board") {
  // A key written after the program ended fails the write instead of
  // ending the test with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  // A card in each slot at power-on, as the board held them before cards
  // came through their slots: what a test put at a slot's mount point
  // becomes that card's files (tools/cardslot).
  for (int slot : {0, 1}) {
    std::error_code ec;
    const std::string mount = board + "/mnt/mmc" + std::to_string(slot);
    if (std::filesystem::exists(std::filesystem::symlink_status(board + "/dev/" + cardslot::DiskName(slot), ec)))
      continue;
    const std::string files = base + "/cards/mmc" + std::to_string(slot);
    std::filesystem::create_directories(base + "/cards", ec);
    if (std::filesystem::is_directory(std::filesystem::symlink_status(mount, ec)) && !std::filesystem::exists(files))
      std::filesystem::rename(mount, files, ec);
    std::filesystem::create_directories(files, ec);
    std::filesystem::create_directories(mount, ec);
    std::filesystem::create_directories(board + "/dev", ec);
    cardslot::Card card;
    card.folder = files;
    cardslot::Insert(board, slot, card, nullptr);
  }
  const std::string prefix = netns.empty() ? "" : "ip netns exec " + netns + " ";
  // A unit on the machine's own network has its message services on free
  // ports (where the test did not name them): the units of other tests
  // beside it, on this machine or another run's, then neither take its
  // sonar service's port (it pings only once the port is its own) nor hear
  // its alarms and data. Its service location agent too: on the shared
  // port every unit of the run answered every other's searches with the
  // same address and MAC, so a unit took another test's GPS for its own
  // and raised "GPS source lost" over its screen when that test ended.
  std::string ports;
  if (netns.empty()) {
    for (const char* name : {"PELVAR_SONAR_PORT", "PELVAR_ALARM_PORT", "PELVAR_NMEA_PORT", "PELVAR_TEMP_PORT", "PELVAR_NAV_PORT",
                             "PELVAR_GLIDRA_PORT"})
      if (!getenv(name)) ports += std::string(name) + "=" + std::to_string(FreePort(SOCK_STREAM)) + " ";
    if (!getenv("PELVAR_SLP_PORT")) ports += "PELVAR_SLP_PORT=" + std::to_string(FreePort(SOCK_DGRAM)) + " ";
  }
  const std::string command = "cd '" + base + "' && exec " + prefix + "env PELVAR_HEADLESS=1 PELVAR_CWD='" + base +
                              "' PELVAR_BOARD='" + board + "' " + ports + PELVAR_PROGRAM " " + args + " >>'" + base +
                              "/out.log' 2>&1";
  m_pid = pelvar_test_fork();
  if (m_pid == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), (char*)nullptr);
    _exit(127);
  }
}

AppOwnNetwork::AppOwnNetwork(const std::string& tag) : ns("pelvar-" + tag + std::to_string(getpid() % 100000)) {
  ok = geteuid() == 0 && Shell("ip netns add " + ns) && Shell("ip -n " + ns + " link set lo up");
}

AppOwnNetwork::~AppOwnNetwork() {
  if (ok) Shell("ip netns del " + ns);
}

namespace {

// The stacks of every thread of a unit that a failed test leaves running:
// a unit that stopped answering shows where each task waits. Only where
// gdb is at hand, and bounded in time.
void PrintStacks(pid_t pid) {
  if (access("/usr/bin/gdb", X_OK) != 0 || access("/usr/bin/timeout", X_OK) != 0) return;
  if (kill(pid, 0) != 0) return;
  const std::string command = "/usr/bin/timeout 60 /usr/bin/gdb -p " + std::to_string(pid) +
                              " -batch -nx -ex 'thread apply all bt 30' 2>/dev/null | grep -E '^(Thread|#)' | head -n 1500";
  printf("The unit's threads at the failure (pid %d):\n", (int)pid);
  fflush(stdout);
  if (system(command.c_str()) != 0) printf("(no stacks)\n");
  fflush(stdout);
}

}  // namespace

AppProcess::~AppProcess() {
  if (m_fifo >= 0) close(m_fifo);
  if (m_pid > 0 && ::testing::Test::HasFailure() && !m_bStacksShown) PrintStacks(m_pid);
  if (m_pid > 0) {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
}

bool AppProcess::OpenKeypad(int ms) {
  for (int i = 0; i < ms / 10 && m_fifo < 0; i++) {
    m_fifo = open((board + "/dev/input/event6").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fifo < 0) AppSleep(10);
  }
  return m_fifo >= 0;
}

bool AppProcess::Key(int code, int value) {
  struct {
    struct timeval time;
    unsigned short type;
    unsigned short code;
    int value;
  } ev{};
  ev.type = 1;
  ev.code = (unsigned short)code;
  ev.value = value;
  return m_fifo >= 0 && write(m_fifo, &ev, sizeof ev) == (ssize_t)sizeof ev;
}

bool AppProcess::Tap(int code, int ms) {
  const bool down = Key(code, 1);
  AppSleep(ms);
  return Key(code, 0) && down;
}

int AppProcess::Wait(int ms) {
  for (int i = 0; i <= ms / 10 && m_pid > 0; i++) {
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
      m_pid = -1;
      m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    AppSleep(10);
  }
  return m_pid > 0 ? -1 : m_status;
}

int AppProcess::Stop(int sig) {
  // Where the test has failed already, where each task waits first.
  if (m_pid > 0 && ::testing::Test::HasFailure() && !m_bStacksShown) {
    m_bStacksShown = true;
    PrintStacks(m_pid);
  }
  if (m_pid > 0) kill(m_pid, sig);
  return Wait(20000);
}

std::string AppProcess::Output() const {
  std::lock_guard<std::mutex> hold(m_outLock);
  const int fd = open((base + "/out.log").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return m_out;
  struct stat st {};
  // Another file in its place (removed and started afresh): read it whole.
  if (fstat(fd, &st) == 0 && (st.st_ino != m_outFile || (off_t)m_out.size() > st.st_size)) {
    m_out.clear();
    m_outFile = st.st_ino;
  }
  char buf[65536];
  for (ssize_t n; (n = pread(fd, buf, sizeof buf, (off_t)m_out.size())) > 0;) m_out.append(buf, (size_t)n);
  close(fd);
  return m_out;
}

bool AppProcess::ShownScreen(std::vector<U32>* pixels) const {
  int x = 0, y = 0;
  FILE* pan = fopen((board + "/sys/class/graphics/fb0/pan").c_str(), "r");
  if (!pan) return false;
  const int n = fscanf(pan, " %d , %d", &x, &y);
  fclose(pan);
  if (n != 2 || y < 0 || y % H != 0 || y / H > 3) return false;
  FILE* fb = fopen((board + "/dev/fb0").c_str(), "rb");
  if (!fb) return false;
  // Every word is read from the file: a buffer of the size is kept as it is,
  // not cleared first.
  if (pixels->size() != SCREEN_BYTES / 4) pixels->resize(SCREEN_BYTES / 4);
  const bool ok = fseek(fb, (long)(y / H) * (long)SCREEN_BYTES, SEEK_SET) == 0 &&
                  fread(pixels->data(), 1, SCREEN_BYTES, fb) == SCREEN_BYTES;
  fclose(fb);
  return ok;
}

bool AppProcess::ShownScreenPng(const std::string& path) const {
  // As tools/fbshot writes it (its own tests run it as a person does), but
  // in this process: the program tests take thousands of pictures, and a
  // process started for each took a tenth of their processor time. The
  // shown screen from the pan state, screen 0 where there is none yet.
  unsigned screen = 0;
  if (FILE* pan = fopen((board + "/sys/class/graphics/fb0/pan").c_str(), "r")) {
    char line[64] = "";
    unsigned x = 0, y = 0;
    if (fgets(line, sizeof line, pan) && sscanf(line, "%u,%u", &x, &y) == 2 && y / H < 4) screen = y / H;
    fclose(pan);
  }
  static thread_local std::vector<U32> pixels;
  if (pixels.size() != SCREEN_BYTES / 4) pixels.resize(SCREEN_BYTES / 4);
  FILE* fb = fopen((board + "/dev/fb0").c_str(), "rb");
  if (!fb) return false;
  const bool ok = fseek(fb, (long)screen * (long)SCREEN_BYTES, SEEK_SET) == 0 &&
                  fread(pixels.data(), 1, SCREEN_BYTES, fb) == SCREEN_BYTES;
  fclose(fb);
  if (!ok) return false;
  BITMAP bitmap;
  memset(&bitmap, 0, sizeof bitmap);
  G_BUFFERS_pCreateBitmap(W, H, &bitmap, pixels.data());
  return G_PNG_bWriteBitmap(&bitmap, path.c_str()) != FALSE;
}

std::ostream& operator<<(std::ostream& o, const Rgb& c) { return o << "(" << c.r << "," << c.g << "," << c.b << ")"; }

Rgb Expand(COLOR c) {
  const int r = (c >> 11) & 0x1F, g = (c >> 5) & 0x3F, b = c & 0x1F;
  return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
}

bool Picture::Load(const std::string& path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return false;
  width = image.width;
  height = image.height;
  return true;
}

Rgb Picture::At(unsigned x, unsigned row) const {
  const unsigned char* p = &pixels[((size_t)row * width + x) * 3];
  return {p[0], p[1], p[2]};
}

std::string AppNmeaAngle(double deg, bool bLatitude) {
  const double a = fabs(deg);
  const int d = (int)a;
  char buf[32];
  snprintf(buf, sizeof buf, bLatitude ? "%02d%07.4f,%c" : "%03d%07.4f,%c", d, (a - d) * 60.0,
           bLatitude ? (deg >= 0 ? 'N' : 'S') : (deg >= 0 ? 'E' : 'W'));
  return buf;
}

std::string AppPositionFix(const POSITION& pos, double knots, int course, bool bFix) {
  const std::string at = AppNmeaAngle(pos.lat, true) + "," + AppNmeaAngle(pos.lon, false);
  char way[32];
  snprintf(way, sizeof way, ",%.1f,%d.0,150524,,", knots, course);
  return AppNmeaSentence("GPRMC,123519," + std::string(bFix ? "A," : "V,") + at + way) +
         AppNmeaSentence("GPGGA,123519," + at + (bFix ? ",1,08,0.9,1.0,M,0.0,M,," : ",0,00,,,M,,M,,"));
}

std::string AppChartFix(long x, long y, double knots, int course, bool bFix) {
  POINT mm = {(S32)x, (S32)y};
  POSITION pos{};
  nv_MeterToDegr(&mm, &pos);
  return AppPositionFix(pos, knots, course, bFix);
}

Rgb AppChartKit(int k) { return Expand(T_CHART_pcolCartographyPalette(1)[k]); }

bool AppLastChartFrame(const std::string& out, AppChartFrame* f) {
  const size_t at = out.rfind("chart view: scale ");
  return at != std::string::npos && sscanf(out.c_str() + at, "chart view: scale %d at %d pixels, centre pixel %d,%d",
                                            &f->scale, &f->ppm, &f->cx, &f->cy) == 4;
}

namespace {

// A chart icon's inked pixels as the raster library prints it upright: each
// one's column right of and row above the printing position, and its kit
// colour. None when the slot has no such icon.
struct IconInk {
  int dx, dy, kit;
};
std::vector<IconInk> ChartIconInk(int slot, int icon) {
  // (Installed again if the process has them already: the same tables.)
  static const ERRORCODE installed = plt_InstallPatternsAndBitmaps();
  (void)installed;
  static U16 palette[256];
  for (int i = 0; i < 256; i++) palette[i] = (U16)i;
  gr_SetColorPalette(palette);
  std::vector<U32> words(64 * 64 / 2, 0xFFFFFFFFu);
  GR_CONTEXT gc;
  gr_InitGC(&gc, 64, 64, words.data());
  gr_SetTranspAttr(&gc, 1, 7);
  gr_SetBitmapZoom(&gc, 1, 1);
  gr_SetBitmapDirection(&gc, 0);  // upright, as the point drawer prints
  gr_SetAbsPenPos(&gc, 8, 8);
  std::vector<IconInk> ink;
  if (!ch2_bOk(gr_PrintBitmapWithType(&gc, slot, icon))) return ink;
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      const U16 k = gr_u16GetPixel(&gc, x, y);
      if (k != 0xFFFF) ink.push_back({x - 8, y - 8, k});
    }
  return ink;
}

// The share of the ink shown with the icon printed at picture column x and
// row (the printing position, whose rows count up).
double InkShare(const Picture& p, const std::vector<IconInk>& ink, long x, long row) {
  if (ink.empty()) return 0;
  int shown = 0;
  for (const IconInk& i : ink) {
    const long px = x + i.dx, prow = row - i.dy;
    shown += px >= 0 && prow >= 0 && px < (long)p.width && prow < (long)p.height &&
             p.At((unsigned)px, (unsigned)prow) == AppChartKit(i.kit);
  }
  return (double)shown / (double)ink.size();
}

}  // namespace

double AppChartIconShare(const Picture& p, unsigned x0, unsigned row0, int slot, int icon, POINT anchor) {
  const std::vector<IconInk> ink = ChartIconInk(slot, icon);
  double best = 0;
  for (int dy = -4; dy <= 4; dy++)
    for (int dx = -4; dx <= 4; dx++)
      best = std::max(best, InkShare(p, ink, (long)x0 + dx - anchor.x, (long)row0 + dy + anchor.y));
  return best;
}

double AppFindChartIcon(const Picture& p, int slot, int icon, unsigned rowFrom, unsigned rowTo) {
  const std::vector<IconInk> ink = ChartIconInk(slot, icon);
  if (ink.empty()) return 0;
  // Only where the first inked pixel's colour stands.
  const IconInk& first = ink.front();
  const Rgb c = AppChartKit(first.kit);
  double best = 0;
  for (unsigned row = rowFrom; row <= rowTo && row < p.height; row++)
    for (unsigned x = 0; x < p.width; x++)
      if (p.At(x, row) == c) best = std::max(best, InkShare(p, ink, (long)x - first.dx, (long)row + first.dy));
  return best;
}

bool AppOnScreen(const AppProcess& app, const char* text) {
  // A test waiting for a text looks many times a second: the picture's
  // buffer is kept between looks.
  static thread_local Picture p;
  return ShownPicture(app, &p) && AppShowsText(p, text);
}

bool ShownPicture(const AppProcess& app, Picture* p) {
  static thread_local std::vector<U32> words;
  if (!app.ShownScreen(&words)) return false;
  // The framebuffer holds the rows from the top, as the picture does (the
  // bitmap's logical row H - 1 - row is buffer row row), two RGB565 pixels
  // to a word, the left one in the low half.
  const size_t n = (size_t)W * H;
  p->width = W;
  p->height = H;
  if (p->pixels.size() != n * 3) p->pixels.resize(n * 3);
  const U16* in = reinterpret_cast<const U16*>(words.data());
  unsigned char* out = p->pixels.data();
  for (size_t i = 0; i < n; i++) {
    const Rgb c = Expand(in[i]);
    out[3 * i] = (unsigned char)c.r;
    out[3 * i + 1] = (unsigned char)c.g;
    out[3 * i + 2] = (unsigned char)c.b;
  }
  return true;
}

bool WaitForSplash(AppProcess& app) {
  if (!app.OpenKeypad()) return false;
  const bool shown = WaitFor([&] { return std::filesystem::exists(app.board + "/sys/class/graphics/fb0/pan"); }, 30000);
  // The start-up task takes the keys before it starts the menu task; the
  // keyboard task then has the registration a moment later.
  const bool keys = Logged(app, "MENUTASK task started", 30000);
  AppSleep(300);
  return shown && keys;
}

bool Logged(AppProcess& app, const std::string& text, int ms) {
  return WaitFor([&] { return app.Output().find(text) != std::string::npos; }, ms);
}

void NoTemperatureSensors(const std::string& base) {
  std::filesystem::create_directories(base + "/board/dev");
  for (const char* input : {"/board/dev/ainput1", "/board/dev/ainput2"}) {
    FILE* f = fopen((base + input).c_str(), "w");
    ASSERT_NE(f, nullptr) << input;
    fputs("4048\n", f);
    fclose(f);
  }
}

void KeepPng(AppProcess& app, const std::string& name) {
  app.ShownScreenPng(app.base + "/" + name);
  std::error_code ec;
  std::filesystem::copy_file(app.base + "/" + name, std::string(PELVAR_BINARY_DIR) + "/" + name,
                             std::filesystem::copy_options::overwrite_existing, ec);
}

long AppCropDiffers(AppProcess& app, const std::string& crop, const std::string& name, const std::string& stored) {
  const std::string shot = app.base + "/" + name + "_screen.png", window = app.base + "/" + name + ".png";
  if (!app.ShownScreenPng(shot)) return -1;
  const std::string cut = "convert " + shot + " -crop " + crop + " +repage " + window;
  if (std::system(cut.c_str()) != 0) return -1;
  if (getenv("PELVAR_PILOT_REFERENCE") != nullptr) {
    AppSleep(3000);
    app.ShownScreenPng(shot);
    std::system(cut.c_str());
    std::system(("cp " + window + " " + stored).c_str());
    return 0;
  }
  std::string out;
  pelvar_test_run("compare -metric AE " + window + " " + stored + " null: 2>&1", &out);
  char* end = nullptr;
  const double n = strtod(out.c_str(), &end);
  // The last look is kept beside the tests' other pictures, to see what
  // differed when a test fails.
  std::error_code ec;
  for (const std::string& f : {shot, window})
    std::filesystem::copy_file(f, std::string(PELVAR_BINARY_DIR) + "/" + std::filesystem::path(f).filename().string(),
                               std::filesystem::copy_options::overwrite_existing, ec);
  return end == out.c_str() ? -1 : (long)n;
}

int Tones(const AppProcess& app) {
  std::istringstream lines(pelvar_test_read(app.board + "/dev/buzzer0"));
  int n = 0;
  for (std::string line; std::getline(lines, line);) n += line.find(" tone ") != std::string::npos;
  return n;
}

size_t Differ(const std::vector<U32>& a, const std::vector<U32>& b) {
  size_t n = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  for (size_t i = 0; i < a.size() && i < b.size(); i++) n += a[i] != b[i];
  return n;
}

bool AppOpenStartupOptions(AppProcess& app, int lang) {
  if (!app.Tap(APP_KEY_MENU)) return false;
  // The options themselves, drawn in answer (a loaded machine may take a
  // while): a screen that merely changed may be another one taking over.
  return WaitFor(
      [&] { return AppOnScreen(app, Startup_Simulator[lang]) && AppOnScreen(app, Startup_System_Status[lang]); },
      10000);
}

bool AppStartFromOptions(AppProcess& app, int lang) {
  if (!WaitForSplash(app) || !AppOpenStartupOptions(app, lang)) return false;
  return app.Tap(APP_KEY_RIGHT) && Logged(app, "system started, state 4", 20000);
}

bool AppPastQuickSetupWithSonar(AppProcess& app) {
  if (!WaitForSplash(app) || !Logged(app, "t_n_ping: pinging transducer 10\r", 30000) ||
      !Logged(app, "sonar menus: 2D views and menus of transducer 10", 60000)) {
    ADD_FAILURE() << app.Output();
    return false;
  }
  // The sonar may be up before the quick setup is drawn: EXIT until the
  // unit says it left it.
  const bool ok = AppLeaveQuickSetup(app);
  AppSleep(600);
  return ok;
}

bool AppOpenMainMenuAfterFirstStart(AppProcess& app) {
  // A unit with a transducer makes its sonar views a few seconds into its
  // first start, and the view they bring closes a menu opened before them:
  // the menu is opened once the transducer has been looked for and its
  // views are made (a loaded machine takes longer than a quiet one).
  WaitFor(
      [&] {
        const std::string out = app.Output();
        return out.find("transducer not detected") != std::string::npos ||
               out.find("sonar menus: views of the sonar sources") != std::string::npos;
      },
      30000);
  AppSleep(1500);
  // EXIT until the quick setup says it was left: it ignores a key pressed
  // before it was drawn, which a busy machine draws late.
  // A test that left it already (or opens the menu again) goes on.
  if (app.Output().find("start-up: quick setup left") == std::string::npos && !AppLeaveQuickSetup(app))
    return false;
  AppSleep(500);
  for (int i = 0; i < 2; i++) {
    if (!app.Tap(APP_KEY_MENU)) return false;
    AppSleep(500);
  }
  return true;
}

namespace {

// Waits until the screen holds still between two looks (10 s at most).
void WaitForStillScreen(AppProcess& app) {
  // Two pictures swapped between looks, so the looks reuse their buffers.
  Picture last, q;
  WaitFor(
      [&] {
        if (!ShownPicture(app, &q)) return false;
        const bool bSame = q.pixels == last.pixels;
        std::swap(last, q);
        return bSame;
      },
      10000);
}

}  // namespace

bool AppHideReviewView(AppProcess& app) {
  // A unit with sonar (the simulator too) has, once its transducer's views
  // are made, the Sonar tab after Alarms and the 2D sonar views before the
  // snapshot and recording view. A loaded machine makes them seconds later.
  const bool bSonar = Logged(app, "sonar menus: 2D views and menus of transducer", 15000);
  // The imaging and combined views follow the 2D ones; navigation adds its
  // chart and sonar views once it knows the sonar (each view it brings
  // closes a menu opened before it).
  if (bSonar) Logged(app, "sonar menus: views of the sonar sources", 15000);
  if (bSonar && AppNavTabs(app)) Logged(app, "navigation: chart and 2D sonar view on", 8000);
  AppSleep(500);
  WaitForStillScreen(app);
  auto tap = [&app](int code) {
    const bool ok = app.Tap(code);
    AppSleep(400);
    return ok;
  };
  // The rows already stepped to "Hidden": a try that finds the menu closed
  // under it (a view the unit brought late) starts again from the next one.
  std::vector<std::string> done;
  for (int attempt = 0; attempt < 3; attempt++) {
    if (attempt > 0) {
      std::fprintf(stderr, "the Views tab is opened again (try %d)\n", attempt + 1);
      for (int i = 0; i < 4; i++)
        if (!tap(APP_KEY_EXIT)) return false;
      WaitForStillScreen(app);
    }
    // A unit that knows a GPS (the simulator's boat stands in for one) has
    // the Nav and Chart tabs before Setup and the chart views before the
    // sonar ones.
    const bool bChart = AppNavTabs(app);
    const std::string out = app.Output();
    const size_t on = out.rfind("navigation: chart and 2D sonar view on"),
                 off = out.rfind("navigation: chart and 2D sonar view off");
    const bool bChart2D = bChart && on != std::string::npos && (off == std::string::npos || off < on);
    const int tabs = (bSonar ? 3 : 2) + (bChart ? 2 : 0);
    // The view's express menu, the main menu, its Views tab, each view's row
    // stepped to "Hidden", back up to the tabs and left to the first tab.
    // Each step waits for its tab in the strip: a loaded unit draws the main
    // menu late, and a RIGHT taken while the express menu is still the open
    // one acts there and leaves the main menu short of its Views tab.
    auto stripShows = [&app](const char* name) {
      return WaitFor(
          [&] {
            Picture p;
            unsigned x = 0, row = 0;
            return ShownPicture(app, &p) && FindTextAboveDescent(p, name, &x, &row, std_11x14_font_def_ptr) &&
                   row < 32;
          },
          10000);
    };
    if (!tap(APP_KEY_MENU) || !tap(APP_KEY_MENU)) return false;
    // (The menu opens on the tab it was left on: a try that broke off
    // elsewhere is stepped back to the first.)
    if (!stripShows("Alarms") && !AppStepToTab(app, "Alarms", APP_KEY_LEFT, 8)) {
      std::fprintf(stderr, "the main menu's first tab was not shown\n");
      continue;
    }
    for (int i = 0; i < tabs; i++)
      if (!tap(APP_KEY_RIGHT)) return false;
    if (!stripShows("Views")) {
      std::fprintf(stderr, "the Views tab was not reached in %d steps\n", tabs);
      KeepPng(app, "views_tab_not_reached.png");
      continue;
    }
    // The simulator stands in for the rotating sonar too: its 360 view.
    const bool b360 = bSonar && Logged(app, "360 menus: registered", 1500);
    // The rows in the tab's order, so that each is a step or two below the
    // one before: the chart views, the chart's combinations as navigation
    // made them, the side-imaging transducer's imaging views, the 2D views
    // and their side and 2D split, the rotating sonar's, the NMEA 2000 gauge
    // views (offered in the simulator too), the snapshot and recording view.
    std::vector<const char*> rows;
    if (bChart)
      rows.insert(rows.end(), {"Bird's Eye View", "Chart/Bird's Eye Combo View", "Chart/Chart Combo View", "Chart View"});
    if (bChart && out.find("register Chart/PB view") != std::string::npos) rows.push_back("Chart/Down Combo View");
    if (bChart2D) rows.push_back("Chart/Sonar Combo View");
    if (bChart && out.find("register Chart/FK view") != std::string::npos) rows.push_back("Chart/Side Combo View");
    if (bSonar)
      rows.insert(rows.end(), {"Plumbscan View", "Down/Side Combo View", "Down/Sonar Combo View",
                               "Down/Side/Sonar Combo View", "Flankscan View", "Sonar View", "Sonar Zoom View"});
    if (b360) rows.push_back("360 View");
    if (bChart && out.find("navigation: chart and rotating sonar view on") != std::string::npos)
      rows.push_back("360/Chart Combo View");
    const size_t gaugesOn = out.rfind("gauge views: rows in the Views tab");
    const size_t gaugesOff = out.rfind("gauge views: rows taken from the Views tab");
    if (gaugesOn != std::string::npos && (gaugesOff == std::string::npos || gaugesOff < gaugesOn))
      rows.insert(rows.end(), {"NMEA2K Data Box", "NMEA2K Gauge View", "NMEA2K Two Engine View", "NMEA2K One Engine View"});
    rows.push_back("Snapshot and Recording View");
    bool bAll = true;
    for (const char* row : rows) {
      if (std::find(done.begin(), done.end(), row) != done.end()) continue;
      if (!AppSelectMenuRow(app, row) || !tap(APP_KEY_LEFT)) {
        std::fprintf(stderr, "the Views tab's row \"%s\" was not found selected\n", row);
        KeepPng(app, "views_tab_row_not_found.png");
        bAll = false;
        break;
      }
      // "Side/Sonar Combo View" is also found in "Down/Side/Sonar Combo View":
      // it is taken as the row under "Split Sonar View" (hidden already).
      if (bSonar && std::string(row) == "Sonar Zoom View" &&
          (!AppSelectMenuRow(app, "Split Sonar View") || !tap(APP_KEY_DOWN) || !tap(APP_KEY_LEFT))) {
        bAll = false;
        break;
      }
      done.emplace_back(row);
    }
    if (!bAll) continue;
    if (!tap(APP_KEY_EXIT)) return false;
    for (int i = 0; i < tabs; i++)
      if (!tap(APP_KEY_LEFT)) return false;
    if (!tap(APP_KEY_EXIT) || !tap(APP_KEY_EXIT)) return false;
    // The caller's next key (MENU, to the main menu now that no view is left)
    // must find the menu closed and the views gone: a loaded unit takes the
    // keys above seconds later. The screen holding still tells.
    AppSleep(1000);
    WaitForStillScreen(app);
    return true;
  }
  return false;
}

bool AppSonarTab(AppProcess& app) { return Logged(app, "sonar menus: Sonar tab", 0); }

bool AppNavTabs(AppProcess& app) {
  if (!Logged(app, "navigation: GPS detected", 0)) return false;
  return Logged(app, "navigation: chart views and menus registered", 8000);
}

int AppPowerOff(AppProcess& app) {
  if (!app.Key(APP_KEY_POWER, 1)) return -1;
  AppSleep(3600);
  if (!app.Key(APP_KEY_POWER, 0)) return -1;
  return app.Wait(15000);
}

namespace {

// The screen's pixels as one word each (0xRRGGBB), in *pPacked (empty for
// a picture short of its pixels). A buffer of the size is reused as it is.
void vPack(const Picture& p, std::vector<U32>* pPacked) {
  const size_t n = (size_t)p.width * p.height;
  const size_t nWords = p.pixels.size() < n * 3 ? 0 : n;
  if (pPacked->size() != nWords) pPacked->resize(nWords);
  const unsigned char* in = p.pixels.data();
  U32* out = pPacked->data();
  for (size_t i = 0; i < nWords; i++) out[i] = (U32)in[3 * i] << 16 | (U32)in[3 * i + 1] << 8 | in[3 * i + 2];
}

std::vector<U32> Packed(const Picture& p) {
  std::vector<U32> packed;
  vPack(p, &packed);
  return packed;
}

// Where a w x h cell stands on the packed screen with every ink pixel in one
// colour and every gap pixel in another (offsets from the cell's corner).
// The search compares one word per pixel at offsets from the cell's
// corner: it looks at every place of the screen, many times while a test
// waits, and a call per pixel compared took most of a processor.
bool FindCell(const Picture& p, const std::vector<U32>& packed, const std::vector<std::pair<unsigned, unsigned>>& ink,
              const std::vector<std::pair<unsigned, unsigned>>& gap, unsigned w, unsigned h, unsigned* px,
              unsigned* prow) {
  if (ink.empty() || gap.empty() || packed.empty()) return false;
  std::vector<size_t> inkAt, gapAt;
  for (const auto& [dx, dr] : ink) inkAt.push_back((size_t)dr * p.width + dx);
  for (const auto& [dx, dr] : gap) gapAt.push_back((size_t)dr * p.width + dx);
  // The first ink pixel, then the first gap pixel (most places of a plain
  // background end there), then the last ink pixel, the farthest from the
  // first (most places of a picture, the sonar's or the chart's, end there;
  // the next pixel of a stroke is often the same colour). The order of the
  // looks changes no result.
  if (inkAt.size() > 2) std::swap(inkAt[1], inkAt.back());
  const U32* screen = packed.data();
  const size_t* inks = inkAt.data();
  const size_t* gaps = gapAt.data();
  const size_t nInk = inkAt.size(), nGap = gapAt.size();
  for (unsigned row = 0; row + h <= p.height; row++) {
    for (unsigned x = 0; x + w <= p.width; x++) {
      const U32* cell = screen + (size_t)row * p.width + x;
      const U32 c = cell[inks[0]];
      if (cell[gaps[0]] == c) continue;
      bool all = true;
      for (size_t i = 1; all && i < nInk; i++) all = cell[inks[i]] == c;
      for (size_t i = 1; all && i < nGap; i++) all = cell[gaps[i]] != c;
      if (all) {
        *px = x;
        *prow = row;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

namespace {

enum class TextRows { All, Ink, AboveDescent };

// With packed, the picture already packed (AppShowsText packs it once for
// all its searches).
bool FindTextRows(const Picture& p, const char* text, unsigned* px, unsigned* prow, const FONT_DEF* font,
                  TextRows eRows, const std::vector<U32>* packed = nullptr) {
  const U32 w = G_STRING_u32GetWidth(font, text), h = G_FONTS_u32GetHeight(font);
  std::vector<U32> words(((w + 1) & ~1u) * ((h + 1) & ~1u) / 2);
  BITMAP bm;
  G_BUFFERS_pCreateBitmap(w, h, &bm, words.data());
  const U32 descent = G_FONTS_u32GetDescenderHeight(font);
  POINT at = {0, (S32)descent};
  G_STRING_vPut(&bm, 0xFFFF, &at, font, text);
  std::vector<std::pair<unsigned, unsigned>> ink, gap;
  for (U32 row = 0; row < h; row++)
    for (U32 x = 0; x < w; x++)
      (G_PIXEL_colorGetLogicalPixel(&bm, (S32)x, (S32)(h - 1 - row)) ? ink : gap).push_back({x, row});
  if (eRows == TextRows::AboveDescent) {
    const auto below = [&](const std::pair<unsigned, unsigned>& g) { return g.second >= h - descent; };
    std::erase_if(ink, below);
    std::erase_if(gap, below);
  }
  if (ink.empty() || gap.empty()) return false;
  if (eRows != TextRows::All) {
    const unsigned top = ink.front().second, bottom = ink.back().second;
    std::erase_if(gap, [&](const std::pair<unsigned, unsigned>& g) { return g.second < top || g.second > bottom; });
  }
  if (packed == nullptr) {
    static thread_local std::vector<U32> own;
    vPack(p, &own);
    packed = &own;
  }
  return FindCell(p, *packed, ink, gap, w, h, px, prow);
}

}  // namespace

bool FindText(const Picture& p, const char* text, unsigned* px, unsigned* prow, const FONT_DEF* font,
              bool bInkRowsOnly) {
  return FindTextRows(p, text, px, prow, font, bInkRowsOnly ? TextRows::Ink : TextRows::All);
}

bool FindTextAboveDescent(const Picture& p, const char* text, unsigned* px, unsigned* prow, const FONT_DEF* font) {
  return FindTextRows(p, text, px, prow, font, TextRows::AboveDescent);
}

namespace {

struct IconPixel {
  int col, row;  // from the icon's top-left corner
  COLOR index;   // its palette index
};

void vCollectIconPixel(BITMAP*, const POINT*, S32 nX, S32 nY, COLOR color, void* pv) {
  auto* pCollect = static_cast<std::pair<std::vector<IconPixel>*, S32>*>(pv);
  pCollect->first->push_back({(int)nX, (int)(pCollect->second - 1 - nY), color});
}

}  // namespace

bool AppFindIcon(const Picture& p, const ICON* pIcon, unsigned* px, unsigned* prow, unsigned x0, unsigned row0,
                 unsigned x1, unsigned row1) {
  if (pIcon == nullptr || pIcon->nWidth <= 0 || pIcon->nHeight <= 0) return false;
  // The icon decoded in this process with a palette that gives each colour
  // its index: its shape, not the unit's colours for it.
  static const COLOR kIndexPalette[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  G_ICON_vSetIconPalette(kIndexPalette);
  std::vector<IconPixel> pixels;
  std::pair<std::vector<IconPixel>*, S32> collect{&pixels, pIcon->nHeight};
  const POINT origin = {0, 0};
  G_ICON_vDecompressAndPutIndirect(nullptr, pIcon, &origin, vCollectIconPixel, &collect);
  if (pixels.empty()) return false;
  const unsigned w = (unsigned)pIcon->nWidth, h = (unsigned)pIcon->nHeight;
  x1 = std::min(x1, p.width >= w ? p.width - w : 0);
  row1 = std::min(row1, p.height >= h ? p.height - h : 0);
  for (unsigned row = row0; row <= row1; row++) {
    for (unsigned x = x0; x <= x1; x++) {
      // One screen colour for each of the icon's colours, and none twice.
      Rgb shown[16];
      bool have[16] = {};
      int nColours = 0;
      bool bMatch = true;
      for (const IconPixel& ip : pixels) {
        const Rgb c = p.At(x + (unsigned)ip.col, row + (unsigned)ip.row);
        const unsigned k = ip.index & 15u;
        if (!have[k]) {
          for (unsigned j = 0; j < 16 && bMatch; j++)
            if (have[j] && shown[j] == c) bMatch = false;
          have[k] = true;
          shown[k] = c;
          nColours++;
        } else if (!(shown[k] == c)) {
          bMatch = false;
        }
        if (!bMatch) break;
      }
      if (bMatch && nColours > 1) {
        *px = x;
        *prow = row;
        return true;
      }
    }
  }
  return false;
}

bool AppShowsText(const Picture& p, const char* text) {
  unsigned x = 0, row = 0;
  static thread_local std::vector<U32> packed;
  vPack(p, &packed);
  // Only the rows with ink: where the text stands with its whole cell's
  // gaps clear, it stands with those of its ink rows clear too, so the
  // whole cell's search would only repeat the screen's scan.
  for (const FONT_DEF* font : {std_16x17_font_def_ptr, std_11x14_font_def_ptr, std_9x13_font_def_ptr,
                               f15x21_font_def_ptr, f13x19_font_def_ptr})
    if (FindTextRows(p, text, &x, &row, font, TextRows::Ink, &packed)) return true;
  return false;
}

bool AppFindGaugeText(const Picture& p, const char* text, bool bFixedDigits, U32 u32Low, U32 u32High, U32* pu32Height) {
  if (!G_TRUETYPE_bInit()) return false;
  const std::vector<U32> packed = Packed(p);
  for (U32 height = u32High; height >= u32Low && height > 0; height--) {
    // white on black in a cell with room around the text, then only the
    // glyphs' box: full ink (white) and untouched (black); the blended edge
    // pixels are left out, as the background under them differs
    const U32 size = G_TRUETYPE_u32PixelSize(height);
    const U32 w = (bFixedDigits ? G_TRUETYPE_u32GetWidthNumWidthFixed(text, height, 2)
                                : G_TRUETYPE_u32GetWidth(text, height, 2)) +
                  2 * size,
              h = 2 * size;
    if (w <= 2 * size) continue;
    std::vector<U32> words(((w + 1) & ~1u) * ((h + 1) & ~1u) / 2);
    BITMAP bm;
    G_BUFFERS_pCreateBitmap(w, h, &bm, words.data());
    const POINT at = {(S32)size, (S32)(size / 2)};
    if (bFixedDigits)
      G_TRUETYPE_vPutNumWidthFixed(&bm, text, &at, 0xFFFF, height, 2);
    else
      G_TRUETYPE_vPut(&bm, text, &at, 0xFFFF, height, 2);
    unsigned left = w, right = 0, top = h, bottom = 0;
    for (U32 row = 0; row < h; row++)
      for (U32 x = 0; x < w; x++)
        if (G_PIXEL_colorGetLogicalPixel(&bm, (S32)x, (S32)(h - 1 - row)) == 0xFFFF) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, row);
          bottom = std::max(bottom, row);
        }
    if (left > right) continue;
    std::vector<std::pair<unsigned, unsigned>> ink, gap;
    for (U32 row = top; row <= bottom; row++)
      for (U32 x = left; x <= right; x++) {
        const COLOR c = G_PIXEL_colorGetLogicalPixel(&bm, (S32)x, (S32)(h - 1 - row));
        if (c == 0xFFFF) ink.push_back({x - left, row - top});
        if (c == 0) gap.push_back({x - left, row - top});
      }
    unsigned x = 0, row = 0;
    if (FindCell(p, packed, ink, gap, right - left + 1, bottom - top + 1, &x, &row)) {
      if (pu32Height != nullptr) *pu32Height = height;
      return true;
    }
  }
  return false;
}

bool AppRowSelected(const Picture& p, const char* text) {
  // The selected row is filled with colour 64, the others with 65; the
  // title stands 6 pixels into its row.
  unsigned x = 0, row = 0;
  return FindText(p, text, &x, &row) && x >= 3 && p.At(x - 3, row + 8) == Expand(gCOLOR_pcolColorTable[64]);
}

namespace {

// The menu's rows as shown: the box the unselected rows' colour fills, a
// row's height more above and below for a selected first or last row, and
// what is drawn in it (0 with no menu). A step of the selection moves the
// selected row's fill or, in a list that scrolls, changes the titles.
size_t MenuRows(const Picture& p) {
  const Rgb plain = Expand(gCOLOR_pcolColorTable[65]);
  unsigned left = p.width, right = 0, top = p.height, bottom = 0;
  const unsigned char* px = p.pixels.data();
  for (unsigned row = 0; row < p.height; row++)
    for (unsigned x = 0; x < p.width; x++, px += 3)
      if (px[0] == plain.r && px[1] == plain.g && px[2] == plain.b) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, row);
        bottom = std::max(bottom, row);
      }
  if (left > right) return 0;
  constexpr unsigned kRow = 40;
  top = top > kRow ? top - kRow : 0;
  bottom = std::min(p.height - 1, bottom + kRow);
  size_t h = std::hash<unsigned>()(left) ^ (std::hash<unsigned>()(top) << 1);
  for (unsigned row = top; row <= bottom; row++) {
    const unsigned char* line = &p.pixels[((size_t)row * p.width + left) * 3];
    h = h * 1000003u ^ std::hash<std::string_view>()(std::string_view((const char*)line, (size_t)(right - left + 1) * 3));
  }
  return h;
}

}  // namespace

bool AppLeftToTabWithRow(AppProcess& app, const char* text, int tabs) {
  for (int i = 0; i < tabs; i++) {
    if (!app.Tap(APP_KEY_LEFT)) return false;
    AppSleep(450);
    if (AppSelectMenuRow(app, text, 6)) return true;
    if (!app.Tap(APP_KEY_EXIT)) return false;
    AppSleep(450);
  }
  return false;
}

bool AppRightToTab(AppProcess& app, const char* name, int steps) { return AppStepToTab(app, name, APP_KEY_RIGHT, steps); }

bool AppStepToTab(AppProcess& app, const char* name, int key, int steps) {
  // The shown tab's name is written in the tab strip, the top 32 rows (a
  // row below may hold the name too, as "Timer Setup" in Alarms does).
  auto inStrip = [&] {
    Picture p;
    if (!ShownPicture(app, &p)) return false;
    // Written in the small menu font; the strip's edge cuts the name's
    // descenders ("Setup").
    unsigned x = 0, row = 0;
    return FindTextAboveDescent(p, name, &x, &row, std_11x14_font_def_ptr) && row < 32;
  };
  for (int i = 0;; i++) {
    WaitForStillScreen(app);
    if (inStrip()) return true;
    if (i == steps || !app.Tap(key)) {
      std::fprintf(stderr, "no tab \"%s\" found\n", name);
      KeepPng(app, "tab_not_found.png");
      return false;
    }
    AppSleep(400);
  }
}

bool AppSelectMenuRow(AppProcess& app, const char* text, int taps) {
  for (int i = 0;; i++) {
    // Read straight from the framebuffer: an fbshot run per look costs
    // seconds on a loaded machine, and the Views tab takes dozens of looks.
    Picture p;
    const bool bShown = ShownPicture(app, &p);
    if (bShown && AppRowSelected(p, text)) return true;
    if (i == taps || !app.Tap(APP_KEY_DOWN)) return false;
    // The next look waits for the step to be drawn: a look at the screen
    // before the menu task has taken the key would send another, and a
    // loaded machine then steps past the row on every round of the list.
    // Rows that stay (the last row of a list that does not wrap) are looked
    // at again after a while; a drawn step is looked at once it holds still.
    const size_t before = bShown ? MenuRows(p) : 0;
    AppSleep(400);
    size_t last = before;
    int still = 0;
    Picture q;
    WaitFor(
        [&] {
          if (!ShownPicture(app, &q)) return false;
          const size_t now = MenuRows(q);
          still = (now == last) ? still + 1 : 0;
          last = now;
          return now != before && still >= 1;
        },
        4000);
  }
}

namespace {

// The views the view task has logged so far, oldest first.
std::vector<int> LoggedViews(const AppProcess& app) {
  static const std::string kLine = "view task: view ";
  std::vector<int> views;
  const std::string out = app.Output();
  for (size_t at = out.find(kLine); at != std::string::npos; at = out.find(kLine, at + 1))
    views.push_back(std::atoi(out.c_str() + at + kLine.size()));
  return views;
}

}  // namespace

int AppLoggedView(const AppProcess& app) {
  const std::vector<int> views = LoggedViews(app);
  return views.empty() ? -1 : views.back();
}

bool AppViewTo(AppProcess& app, int layer, int taps) {
  for (int i = 0; i < taps; i++) {
    const std::vector<int> before = LoggedViews(app);
    if (!before.empty() && before.back() == layer) return true;
    if (!app.Tap(APP_KEY_VIEW)) return false;
    // The next view, or the end of the stepping when VIEW has nowhere to go.
    WaitFor([&] { return LoggedViews(app).size() > before.size(); }, 8000);
  }
  return AppLoggedView(app) == layer;
}

bool AppViewUntil(AppProcess& app, const std::function<bool(const Picture&)>& f, int taps, int msPerView) {
  Picture p;
  const auto bShown = [&] { return ShownPicture(app, &p) && f(p); };
  // A view is taken when it still holds two seconds later: on a loaded
  // machine the picture of the view before the last VIEW can be drawn late,
  // after the next view was logged, and is then soon drawn over.
  const auto bHolds = [&] {
    if (!WaitFor(bShown, 3000)) return false;
    AppSleep(2000);
    return bShown();
  };
  if (WaitFor(bShown, 1500) && bHolds()) return true;
  for (int i = 0; i < taps; i++) {
    const size_t n = LoggedViews(app).size();
    if (!app.Tap(APP_KEY_VIEW)) return false;
    // The view task logs the next view before drawing it; then its picture
    // is given a moment. A view drawn later still is passed, and met again
    // on the next round of VIEW.
    WaitFor([&] { return LoggedViews(app).size() > n; }, msPerView);
    if (bHolds()) return true;
  }
  return false;
}

bool AppToFull2DView(AppProcess& app) {
  const COLOR* palette = T_N_HISTORY_pc2DPalette(1);
  const bool b = AppViewUntil(app, [&](const Picture& p) {
    return p.At(780, 7) == Expand(palette[31]) && p.At(780, 15 * 30 + 7) == Expand(palette[1]);
  });
  KeepPng(app, "view_looked_at.png");
  return b;
}

void AppExpectNavTicksKeepTime(const std::string& out) {
  const std::string kGap = "navigation tick: gap ";
  int nTicks = 0;
  for (size_t at = out.find(kGap); at != std::string::npos; at = out.find(kGap, at + 1)) {
    nTicks++;
    EXPECT_LT(std::strtol(out.c_str() + at + kGap.size(), nullptr, 10), 1500) << out.substr(at, 60);
  }
  EXPECT_GT(nTicks, 3);
}

bool AppBarReadouts(AppProcess& app, const char* png, std::vector<Rgb>* out) {
  constexpr unsigned kBarRows = 46;
  Picture p;
  if (!app.ShownScreenPng(app.base + "/" + png) || !p.Load(app.base + "/" + png)) return false;
  out->clear();
  for (unsigned row = 0; row < kBarRows; row++)
    for (unsigned x = 0; x < 760; x++) out->push_back(p.At(x, row));
  return true;
}

void AppStopShared(std::unique_ptr<AppProcess>& app) {
  if (!app) return;
  EXPECT_EQ(app->Stop(), 2) << app->Output();
  EXPECT_EQ(app->Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(app->base, ec);
  app.reset();
}

bool AppPlaceSonarCursorOverPings(AppProcess& app) {
  constexpr unsigned kBarRows = 46;
  const auto bHistoryUnderTheCursor = [&] {
    Picture p;
    if (!ShownPicture(app, &p)) return false;
    std::vector<Rgb> colours;
    for (unsigned row = 60; row < 480; row++)
      if (std::find(colours.begin(), colours.end(), p.At(300, row)) == colours.end()) colours.push_back(p.At(300, row));
    return colours.size() > 6;
  };
  const auto bCursorBar = [&] {
    Picture p;
    if (!ShownPicture(app, &p)) return false;
    const Rgb line = p.At(10, kBarRows + 1);
    if (line == p.At(10, kBarRows + 60)) return false;
    for (unsigned x = 10; x < 600; x++)
      if (!(p.At(x, kBarRows + 1) == line)) return false;
    return true;
  };
  if (!WaitFor(bHistoryUnderTheCursor, 240000)) return false;
  for (int i = 0; i < 10; i++) {
    if (!app.Tap(APP_KEY_UP)) return false;
    if (WaitFor(bCursorBar, 2000)) return true;
  }
  return false;
}

// The bottom row of column x of a sonar picture h rows high (from the top;
// -1 for none): where its longest run (at least four rows) off the column's
// background begins, below the surface clutter and ring-down of the top
// tenth.
int AppBottomRow(const Picture& p, unsigned x, int h) {
  std::map<int, int> n;
  for (int row = 0; row < h; row++) {
    const Rgb c = p.At(x, (unsigned)row);
    n[(c.r << 16) | (c.g << 8) | c.b]++;
  }
  const int bg = std::max_element(n.begin(), n.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
  auto off = [&](int row) {
    const Rgb c = p.At(x, (unsigned)row);
    return ((c.r << 16) | (c.g << 8) | c.b) != bg;
  };
  int best = -1, bestLength = 3;
  for (int r = h / 10; r < h;) {
    int e = r;
    while (e < h && off(e)) e++;
    if (e - r > bestLength) {
      best = r;
      bestLength = e - r;
    }
    r = e + 1;
  }
  return best;
}

// The layout version, then each item with its value as `Value` stores it.
template <typename T, typename Value>
static void WriteNvramValues(std::initializer_list<std::pair<FOURCHARID, T>> entries, Value value) {
  H_NVRAM_eInit();
  NVR_ENTRY e;
  e.id = FCID("NVER");
  e.data = DB_VALUE_U32((U32)NVR_LAYOUT_VERSION);
  ASSERT_TRUE(H_NVRAM_bWriteFCID(&e));
  for (const auto& [id, v] : entries) {
    e.id = id;
    e.data = value(v);
    ASSERT_TRUE(H_NVRAM_bWriteFCID(&e));
  }
  H_NVRAM_vFlashWriteBack();
  H_NVRAM_vClose();
}

void AppWriteNvram(std::initializer_list<std::pair<FOURCHARID, U32>> entries) {
  WriteNvramValues(entries, [](U32 v) { return DB_VALUE_U32(v); });
}

void AppWriteNvramFloats(std::initializer_list<std::pair<FOURCHARID, float>> entries) {
  WriteNvramValues(entries, [](float v) { return DB_VALUE_FLOAT(v); });
}

void AppSerialNumbered(void) { AppWriteNvram({{FCID("SENU"), 123456}}); }

void AppInstallSimulationFile(const std::string& base) {
  std::filesystem::create_directories(base + "/SONARSIM");
  for (const char* f : {"HDFK.SON", "HDFK.IDX"})
    std::filesystem::copy_file(std::string(PELVAR_BINARY_DIR) + "/SONARSIM/" + f, base + "/SONARSIM/" + f);
}

AppSerialLine::AppSerialLine(const std::string& boardPath, const std::string& peerPath)
    : m_board(boardPath), m_peer(peerPath) {
  std::filesystem::create_directories(std::filesystem::path(boardPath).parent_path());
  m_pid = PelvarSocatStart(boardPath, peerPath, peerPath + ".socat.log");
}

AppSerialLine::~AppSerialLine() {
  if (m_fd >= 0) close(m_fd);
  PelvarSocatStop(m_pid);
}

bool AppSerialLine::Open(int ms) {
  if (!PelvarSocatReady(m_pid, m_peer + ".socat.log", ms)) return false;
  m_fd = open(m_peer.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (m_fd < 0) return false;
  termios t{};
  tcgetattr(m_fd, &t);
  cfmakeraw(&t);
  tcsetattr(m_fd, TCSANOW, &t);
  return true;
}

// A write also takes in what the unit sent meanwhile, so that a line the
// test only writes to never fills up under the unit's own output.
void AppSerialLine::Write(const std::string& text) {
  (void)!write(m_fd, text.data(), text.size());
  Read();
}

void AppSerialLine::Write(const std::vector<U8>& bytes) {
  (void)!write(m_fd, bytes.data(), bytes.size());
  Read();
}

int AppSerialLine::UnitSpeed() const {
  const int fd = open(m_board.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return 0;
  termios t{};
  const bool ok = tcgetattr(fd, &t) == 0;
  close(fd);
  if (!ok) return 0;
  switch (cfgetospeed(&t)) {
    case B4800: return 4800;
    case B9600: return 9600;
    case B38400: return 38400;
    case B115200: return 115200;
    default: return 0;
  }
}

bool AppSerialLine::Answer(int speed, const std::string& text) {
  if (UnitSpeed() != speed) return false;
  return write(m_fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

bool AppSerialLine::WriteWhole(const std::string& text, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  size_t at = 0;
  while (at < text.size() && std::chrono::steady_clock::now() < end) {
    const ssize_t n = write(m_fd, text.data() + at, text.size() - at);
    if (n > 0) {
      at += static_cast<size_t>(n);
      continue;
    }
    pollfd p = {m_fd, POLLOUT, 0};
    poll(&p, 1, 50);
  }
  return at == text.size();
}

const std::string& AppSerialLine::Read() {
  char buf[512];
  ssize_t n;
  while ((n = read(m_fd, buf, sizeof buf)) > 0) m_in.append(buf, static_cast<size_t>(n));
  return m_in;
}

std::string AppNmeaSentence(const std::string& body) {
  unsigned x = 0;
  for (unsigned char c : body) x ^= c;
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", x);
  return "$" + body + tail;
}

std::vector<std::string> AppWaypointFiles(const std::string& base) {
  std::vector<std::string> v;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(base + "/wpts", ec)) {
    if (!e.is_regular_file()) continue;
    const std::string record = pelvar_test_read(e.path().string());
    if (record.size() >= 8 + 28) {
      WAYPOINT w{};
      T_NAV_DATA_vDecodeWaypoint(reinterpret_cast<const U8*>(record.data()) + 8, &w);
      if (w.u8Status == WPT_STATUS_GROUP_HEADER || w.u8Status == WPT_STATUS_GROUP_BODY ||
          w.u8Status == WPT_STATUS_GROUP_RESERVED)
        continue;
    }
    v.push_back(e.path().string());
  }
  std::sort(v.begin(), v.end());
  return v;
}

bool AppLeaveQuickSetup(AppProcess& app) {
  const size_t before = app.Output().size();
  return WaitFor(
      [&] {
        if (!app.Tap(APP_KEY_EXIT)) return false;
        return WaitFor([&] { return app.Output().find("start-up: quick setup left", before) != std::string::npos; },
                       2000);
      },
      30000);
}

AppGateway::AppGateway()
    : m_port(static_cast<unsigned short>(41000 + getpid() % 20000)), m_fd(socket(AF_INET, SOCK_DGRAM, 0)) {
  setenv("PELVAR_NMEA2K_PORT", std::to_string(m_port).c_str(), 1);
}

AppGateway::~AppGateway() {
  Stop();
  unsetenv("PELVAR_NMEA2K_PORT");
  if (m_fd >= 0) close(m_fd);
}

void AppGateway::Add(unsigned id, unsigned value, const char* source) {
  PelvarN2kDatagram d;
  d.id = id;
  d.value = value;
  d.source = source;
  m_round.push_back(d);
}

void AppGateway::Start() {
  m_run = true;
  m_thread = std::thread([this] {
    // Bounded, but as long as a program test may run (300 s): a loaded
    // machine's slow test must not lose its gateway halfway.
    for (int i = 0; i < 1500 && m_run; ++i) {
      Round();
      AppSleep(200);
    }
  });
}

void AppGateway::Stop() {
  m_run = false;
  if (m_thread.joinable()) m_thread.join();
}

void AppGateway::Round() {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(m_port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const auto send = [&](const PelvarN2kDatagram& d) {
    const auto b = d.Bytes();
    sendto(m_fd, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
  };
  for (const PelvarN2kDatagram& d : m_round) send(d);
  PelvarN2kDatagram beat;
  beat.id = DI_MAX;
  beat.value = 0xAA55A55Au;
  send(beat);
}

bool AppGaugeBackground(const Picture& p) {
  const auto near = [](const Rgb& a, const Rgb& b) {
    return std::abs(a.r - b.r) <= 8 && std::abs(a.g - b.g) <= 8 && std::abs(a.b - b.b) <= 8;
  };
  const Rgb line{120, 136, 152}, strip{190, 202, 214}, rim{60, 72, 88};
  const bool bData = near(p.At(266, 100), line) && near(p.At(533, 300), line) && near(p.At(161, 560), line);
  const bool bDial = near(p.At(159, 550), strip) && near(p.At(400, 495), rim) && near(p.At(479, 580), strip);
  return bData || bDial;
}

void AppSeedSettings(const std::vector<std::string>& bases, const std::string& fresh,
                     std::initializer_list<std::pair<FOURCHARID, U32>> settings) {
  setenv("PELVAR_CWD", fresh.c_str(), 1);
  AppWriteNvram(settings);
  const std::string own = L_UTILS_cpGetPathnamePtr();
  for (const std::string& base : bases)
    for (const char* f : {"nvr_entries.dat", "nvr_statbit.dat", "nvr_menu.dat"})
      if (std::filesystem::exists(own + "/" + f))
        std::filesystem::copy_file(own + "/" + f, base + "/" + f, std::filesystem::copy_options::overwrite_existing);
}

void AppWriteStoreRecord(const std::string& folder, char type, int slot, const U8* image, size_t n) {
  std::filesystem::create_directories(folder);
  const std::string head = {'\x10', '\x42', '\x02', '\x00', type, '\x03', (char)(slot & 0xFF), (char)(slot >> 8)};
  std::ofstream(folder + "/" + std::to_string(slot), std::ios::binary)
      << head << std::string(reinterpret_cast<const char*>(image), n);
}

POINT AppSeedPlace(int n) {
  const int slot = 10 + n;
  return POINT{slot * 37 - 50000, 6800000 + slot * 11};
}

void AppWriteOldStoreWaypoints(const std::string& base, const std::vector<AppSeedWaypoint>& wpts) {
  int slot = 10;
  for (const AppSeedWaypoint& seed : wpts) {
    WAYPOINT w{};
    w.u8Status = WPT_STATUS_SAVED;
    w.u32DateTime = 1000 + (U32)slot;
    w.pt = seed.pt;
    std::snprintf(w.sName, sizeof w.sName, "%s", seed.name.c_str());
    U8 image[WAYPOINT_RECORD_SIZE];
    T_NAV_DATA_vEncodeWaypoint(&w, image);
    AppWriteStoreRecord(base + "/wpts", '\x02', slot++, image, sizeof image);
  }
}

void AppWriteNumberedWaypoints(const std::string& base, int count) {
  std::vector<AppSeedWaypoint> wpts;
  for (int n = 0; n < count; n++) {
    char name[16];
    std::snprintf(name, sizeof name, "WP%03d", n + 1);
    wpts.push_back({name, AppSeedPlace(n)});
  }
  AppWriteOldStoreWaypoints(base, wpts);
}

bool AppShowsInFont(AppProcess& app, const char* text, const FONT_DEF* font, bool bInk) {
  Picture p;
  unsigned x = 0, row = 0;
  return ShownPicture(app, &p) && FindText(p, text, &x, &row, font, bInk);
}

bool AppManagerListShows(AppProcess& app, const char* text) {
  Picture p;
  if (!ShownPicture(app, &p)) return false;
  for (unsigned row = 0; row < p.height; row++)
    for (unsigned x = 399; x < p.width; x++) std::memset(&p.pixels[((size_t)row * p.width + x) * 3], 0, 3);
  unsigned x = 0, row = 0;
  return FindText(p, text, &x, &row, std_11x14_font_def_ptr);
}

bool AppOpenNavManager(AppProcess& app) {
  if (!WaitFor(
          [&] {
            // The main menu opens on its alarms (a trolling motor that may
            // navigate takes the arrival and off-course alarms over).
            return app.Tap(APP_KEY_MENU) && WaitFor(
                                                [&] {
                                                  return AppShowsInFont(app, "Arrival Alarm", std_16x17_font_def_ptr) ||
                                                         AppShowsInFont(app, "Alarm Tone", std_16x17_font_def_ptr) ||
                                                         AppShowsInFont(app, "Timer Setup", std_16x17_font_def_ptr);
                                                },
                                                4000);
          },
          40000))
    return false;
  bool bFound = false;
  for (int tab = 0; tab < 10 && !bFound; tab++) {
    if (!app.Tap(APP_KEY_RIGHT)) return false;
    AppSleep(400);
    bFound = AppSelectMenuRow(app, "Waypoints, Routes, Tracks", 16);
    if (!bFound) {
      if (!app.Tap(APP_KEY_EXIT)) return false;
      AppSleep(400);
    }
  }
  return bFound && app.Tap(APP_KEY_RIGHT) && Logged(app, "navigation data manager: window open", 20000);
}

bool AppOpenManagerOptions(AppProcess& app) {
  if (!app.Tap(APP_KEY_EXIT)) return false;
  AppSleep(500);
  return app.Tap(APP_KEY_RIGHT) &&
         WaitFor([&] { return AppShowsInFont(app, "Set As Default", std_11x14_font_def_ptr); }, 15000);
}

bool AppFeedFixUntilLogged(AppProcess& app, AppSerialLine& line, const std::string& fix, const std::string& text,
                           int ms) {
  return WaitFor(
      [&] {
        line.Answer(4800, fix);
        AppSleep(250);
        return Logged(app, text, 0);
      },
      ms);
}

bool AppFeedFixUntilValid(AppProcess& app, AppSerialLine& line, const std::string& fix, int ms) {
  return AppFeedFixUntilLogged(app, line, fix, "watch CGPS = 6 valid", ms);
}

bool AppViewToFeedingFix(AppProcess& app, AppSerialLine& line, const std::string& fix, int view, int ms) {
  return WaitFor(
      [&] {
        line.Answer(4800, fix);
        return AppLoggedView(app) == view || AppViewTo(app, view, 1);
      },
      ms);
}

bool AppStartToViewWithFix(AppProcess& app, AppSerialLine& line, const std::string& fix, int view, std::string* why) {
  const auto failed = [&](const char* step) {
    *why = step;
    return false;
  };
  if (!app.OpenKeypad()) return failed("the keypad was never read");
  if (!Logged(app, "system started", 60000)) return failed("the system never started");
  if (!AppFeedFixUntilValid(app, line, fix, 90000)) return failed("the fix was never valid");
  if (!AppLeaveQuickSetup(app)) return failed("the quick setup never went");
  if (!AppViewToFeedingFix(app, line, fix, view, 120000)) return failed("VIEW never reached the view");
  why->clear();
  return true;
}

bool AppStartWithGpsAndAis(AppProcess& app, AppSerialLine& gps, AppSerialLine& ais,
                           const std::function<std::string()>& fix, const std::function<std::string()>& vessels) {
  if (!WaitFor(
          [&] {
            gps.Write(fix());
            ais.Write(vessels());
            return Logged(app, "NMEA: AIS receiver", 500);
          },
          60000))
    return false;
  // With the receiver's position the chart views come, and a first start's
  // view (the chart and side-imaging view) is shown once it registers: menus
  // opened before that would be closed by the change of view.
  if (!WaitFor(
          [&] {
            gps.Write(fix());
            return Logged(app, "navigation: chart views and menus registered", 500);
          },
          60000))
    return false;
  WaitFor([&] { return AppLoggedView(app) == CHART_PLUS_SIDESCAN_VIEW_PRIORITY; }, 20000);
  return true;
}
