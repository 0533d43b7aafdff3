// The whole program run as a person runs it, for the tests of tests/app:
// started in the background in a fresh base directory, driven through the
// keypad FIFO and looked at through the framebuffer stand-in.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/datadict.h"
#include "graphics/g_bitmap.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/nv_mercator.h"
#include "pelvar_nmea2k.h"

// Keypad codes of the input device.
enum AppKeyCode : int {
  APP_KEY_POWER = 46,
  APP_KEY_MENU = 50,
  APP_KEY_EXIT = 30,
  APP_KEY_VIEW = 28,
  APP_KEY_UP = 105,
  APP_KEY_DOWN = 108,
  APP_KEY_LEFT = 23,
  APP_KEY_RIGHT = 49,
  APP_KEY_MARK = 36,
  APP_KEY_ZOOM_IN = 106,
  APP_KEY_ZOOM_OUT = 103,
};

class AppProcess {
 public:
  // Starts the program in base (PELVAR_CWD base, board base/board) with
  // these arguments, inside the network namespace when one is named; its
  // output goes to base/out.log.
  AppProcess(const std::string& base, const std::string& args, const std::string& netns = "");
  ~AppProcess();
  // Opens the keypad FIFO once the program reads it (a loaded machine may
  // take long to start it); false when it never does.
  bool OpenKeypad(int ms = 60000);
  // One input_event of a key: value 1 pressed, 0 released.
  bool Key(int code, int value);
  // A press and, after ms, the release (a short tap of a person's finger).
  bool Tap(int code, int ms = 150);
  // The signal (SIGTERM unless told), then the exit status (-1 when it did
  // not exit normally).
  int Stop(int sig = SIGTERM);
  // The exit status once the program ends by itself within ms (-1 otherwise).
  int Wait(int ms);
  // The program's output so far.
  std::string Output() const;
  // The screen on display: the framebuffer screen the last pan points at,
  // as 32-bit words of two RGB565 pixels.
  bool ShownScreen(std::vector<U32>* pixels) const;
  // Writes the shown screen as a PNG, as the fbshot tool writes it (here in
  // the test's own process).
  bool ShownScreenPng(const std::string& path) const;

  const std::string base;
  const std::string board;
  // The process id (for looking at its /proc entries).
  pid_t Pid() const { return m_pid; }

 private:
  pid_t m_pid = -1;
  int m_fifo = -1;
  int m_status = -1;
  bool m_bStacksShown = false;  // the stacks of a failed test printed once
  // The output read so far: a look reads only what was added since (a
  // unit's log grows to megabytes, and tests look many times a second).
  mutable std::mutex m_outLock;
  mutable std::string m_out;
  mutable ino_t m_outFile = 0;
};

// A network namespace of the test's own with nothing but its loopback,
// removed again at the end: a unit started in it (AppProcess's netns) hears
// no other test's broadcasts, such as an NMEA 2000 gateway's on port 60000.
// Not ok without root; the unit then runs on the machine's network.
class AppOwnNetwork {
 public:
  explicit AppOwnNetwork(const std::string& tag);
  ~AppOwnNetwork();
  AppOwnNetwork(const AppOwnNetwork&) = delete;
  AppOwnNetwork& operator=(const AppOwnNetwork&) = delete;
  // The namespace's name when it was made, else "" (the machine's network).
  std::string Name() const { return ok ? ns : std::string(); }
  std::string ns;
  bool ok = false;
};

// An 8-bit RGB colour of a PNG.
struct Rgb {
  int r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream& operator<<(std::ostream& o, const Rgb& c);

// The 8-bit colour the PNG writer makes of an RGB565 colour.
Rgb Expand(COLOR c);

// A PNG read back: the pixel at (x, row from the top).
struct Picture {
  std::vector<unsigned char> pixels;
  unsigned width = 0, height = 0;
  bool Load(const std::string& path);
  Rgb At(unsigned x, unsigned row) const;
};

// The shown screen as the picture fbshot would make of it, read straight
// from the framebuffer: two units' screens taken this way are moments apart,
// not the seconds two fbshot runs take on a loaded machine.
bool ShownPicture(const AppProcess& app, Picture* p);
// The text in the picture in any of the menu, note and readout fonts,
// plain or highlighted; on the shown screen.
bool AppShowsText(const Picture& p, const char* text);
bool AppOnScreen(const AppProcess& app, const char* text);

// Where the text stands on the picture in the font: every pixel of its
// glyphs in one colour, every pixel between them in another; (x, row from the
// top) of its cell's top-left corner. False when it is nowhere. With
// bInkRowsOnly only the rows its glyphs reach count (for text drawn close
// to a frame that crosses the font's cell).
bool FindText(const Picture& p, const char* text, unsigned* px, unsigned* prow,
              const FONT_DEF* font = std_16x17_font_def_ptr, bool bInkRowsOnly = false);
// The same with only the rows above the font's descent counted, ink and
// blank: for a text whose descenders touch a frame of its own colour (the
// last line of a window drawn close to its border).
bool FindTextAboveDescent(const Picture& p, const char* text, unsigned* px, unsigned* prow,
                          const FONT_DEF* font = std_16x17_font_def_ptr);

// Where the icon stands on the picture, within columns x0..x1 and rows
// row0..row1 of its top-left corner: every pixel the icon draws there, in
// one screen colour for each of the icon's own colours and a different one
// for each (the unit's palette may give them other colours than this
// process's); (x, row from the top) of that corner.
bool AppFindIcon(const Picture& p, const ICON* pIcon, unsigned* px, unsigned* prow, unsigned x0 = 0,
                 unsigned row0 = 0, unsigned x1 = ~0u, unsigned row1 = ~0u);

// The gauge views' text in the program's TrueType face at a height from
// u32High down to u32Low (digits of fixed width, as values are drawn, or
// as units are): its fully inked pixels in one colour, every untouched
// pixel of its glyphs' box in another. The height it stands in.
bool AppFindGaugeText(const Picture& p, const char* text, bool bFixedDigits, U32 u32Low, U32 u32High,
                      U32* pu32Height = nullptr);

// Both temperature inputs read as no sensor, before the unit in base
// starts: the water temperature chart (on by default once a temperature
// comes) then draws nothing over the water column a test reads.
void NoTemperatureSensors(const std::string& base);
// Settings stores with the given U32 settings for units started on the
// bases: written by AppWriteNvram into this process's store (its folder is
// fresh, unless one was fixed before: it stays as first used), then its
// files copied.
void AppSeedSettings(const std::vector<std::string>& bases, const std::string& fresh,
                     std::initializer_list<std::pair<FOURCHARID, U32>> settings);

// Writes the settings of a unit that has its serial number (in the
// settings store of the process's PELVAR_CWD): without a transducer it then
// starts in the point-of-sale (shop demonstration) state.
void AppSerialNumbered(void);

// A serial line to the unit: a socat pty pair, one end linked at the board
// path (the unit's UART), the other opened here raw. Made and ended with the
// object.
class AppSerialLine {
 public:
  AppSerialLine(const std::string& boardPath, const std::string& peerPath);
  ~AppSerialLine();
  AppSerialLine(const AppSerialLine&) = delete;
  AppSerialLine& operator=(const AppSerialLine&) = delete;
  // Opens this end once socat made it; false after ms without.
  bool Open(int ms);
  void Write(const std::string& text);
  void Write(const std::vector<U8>& bytes);
  // The speed the unit set on its end (4800, 9600, 38400, 115200), 0 when
  // unknown.
  int UnitSpeed() const;
  // Sends the text when the unit listens at that speed; whether it did.
  bool Answer(int speed, const std::string& text);
  // Writes the whole text at once, as fast as the line takes it (a long
  // text fills the terminal's buffer: the rest follows as room comes);
  // false when ms pass first.
  bool WriteWhole(const std::string& text, int ms);
  // Everything the unit sent so far (taken in by every write too).
  const std::string& Read();

 private:
  std::string m_board, m_peer;
  pid_t m_pid = -1;
  int m_fd = -1;
  std::string m_in;
};

// Answers the GPS fix (NMEA sentences) on the serial line every quarter
// second until the unit takes it as a valid position (run it with
// PELVAR_WATCH=CGPS); false when ms pass first.
bool AppFeedFixUntilValid(AppProcess& app, AppSerialLine& line, const std::string& fix, int ms);
// The same until the unit logs the text (a card opened, a view listed):
// the fix goes on while the unit works.
bool AppFeedFixUntilLogged(AppProcess& app, AppSerialLine& line, const std::string& fix, const std::string& text,
                           int ms);
// VIEW, one press a look, until the view is on screen, the fix answered
// meanwhile so that the chart views stay offered; false when ms pass first.
bool AppViewToFeedingFix(AppProcess& app, AppSerialLine& line, const std::string& fix, int view, int ms);
// The chart tests' start: the keypad opened, "system started", the fix
// answered until valid, the quick setup left and VIEW pressed until the
// view is on screen; false, with the step that failed in *why, otherwise.
bool AppStartToViewWithFix(AppProcess& app, AppSerialLine& line, const std::string& fix, int view, std::string* why);
// A started unit with a GPS on one line and an AIS receiver on another: the
// fix and the vessels' sentences written until the receiver is known (which
// brings the "AIS" menu), the fix until the chart views are registered,
// then the first start's chart and side-imaging view waited for; false when
// a step never comes.
bool AppStartWithGpsAndAis(AppProcess& app, AppSerialLine& gps, AppSerialLine& ais,
                           const std::function<std::string()>& fix, const std::function<std::string()>& vessels);

// An NMEA 0183 sentence of that body: "$", the body, "*", its checksum, CR LF.
std::string AppNmeaSentence(const std::string& body);
// ddmm.mmmm,N or dddmm.mmmm,E of a latitude or longitude.
std::string AppNmeaAngle(double deg, bool bLatitude);
// RMC and GGA of a boat at a Mercator point (map units) making `knots` on
// `course` degrees; without a fix (bFix false) both say so.
std::string AppChartFix(long x, long y, double knots, int course, bool bFix = true);
// The same at a position in degrees (a still boat unless told otherwise).
std::string AppPositionFix(const POSITION& pos, double knots = 0.0, int course = 0, bool bFix = true);
// Colour k of a fresh unit's (white) cartography palette, as the PNG shows it.
Rgb AppChartKit(int k);
// The chart view's frame as it last logged it: the chart scale, the pixels
// a Mercator metre takes times 2^20 (ppm) and the pixel of the view's
// centre (cx from the left, cy up from the bottom); false when no frame was
// logged.
struct AppChartFrame {
  int scale = 0, ppm = 0, cx = 0, cy = 0;
};
bool AppLastChartFrame(const std::string& out, AppChartFrame* f);
// The best share, within 4 pixels of (x, row) as the anchor, of a chart
// icon's drawn pixels (the icon of that bitmap slot, its anchor given) that
// show in their kit colour: 1 where it stands whole, less where something
// printed later (a light over its buoy) covers part.
double AppChartIconShare(const Picture& p, unsigned x, unsigned row, int slot, int icon, POINT anchor);
// The best share of the icon's drawn pixels shown in their kit colour
// wherever it stands upright with its first drawn pixel in rows rowFrom to
// rowTo (a symbol whose place the test cannot work out).
double AppFindChartIcon(const Picture& p, int slot, int icon, unsigned rowFrom, unsigned rowTo);

// Writes these U32 settings, with the store's layout version, into the
// settings store of the process's PELVAR_CWD, as a unit that saved them.
void AppWriteNvram(std::initializer_list<std::pair<FOURCHARID, U32>> entries);
// The same for float settings (depths and distances in internal units, as
// the settings store keeps them: the float's four bytes).
void AppWriteNvramFloats(std::initializer_list<std::pair<FOURCHARID, float>> entries);

// EXIT until the first start's quick setup says it was left ("start-up:
// quick setup left"); the quick setup ignores a key pressed before it was
// drawn, so one EXIT may not be enough. FALSE when it never goes.
bool AppLeaveQuickSetup(AppProcess& app);

// The files of the store's "wpts" folder that hold waypoints, not the group
// tree's bodies, which take waypoint slots too.
std::vector<std::string> AppWaypointFiles(const std::string& base);

// A record file of the internal store in folder (made if missing): the
// version word, the record's type, record version and slot, then the record.
void AppWriteStoreRecord(const std::string& folder, char type, int slot, const U8* image, size_t n);

// A waypoint to seed a store with: its name and place.
struct AppSeedWaypoint {
  std::string name;
  POINT pt;
};
// The place of seeded waypoint n near the simulator's start (N 50 40', E 0).
POINT AppSeedPlace(int n);
// Waypoint records of an old store with no group tree in slots 10 on, saved
// at 1000 plus their slot: the start links them all into the root it builds.
void AppWriteOldStoreWaypoints(const std::string& base, const std::vector<AppSeedWaypoint>& wpts);
// "WP001" .. in slots 10 on, at AppSeedPlace.
void AppWriteNumberedWaypoints(const std::string& base, int count);

// Puts the simulator's sonar recording (SONARSIM/HDFK.SON and .IDX, made by
// the build) in base, where a unit started as "Simulator" pings from it.
void AppInstallSimulationFile(const std::string& base);

// Sleeps ms milliseconds.
void AppSleep(int ms);

// Looks every 20 ms until f() holds or ms have passed on the clock; whether
// it holds. The time-out is wall time, not a number of looks: a look that
// takes long itself (a screen through fbshot) does not stretch it. After a
// look that took long (a whole screen converted and searched) the next waits
// twice as long, so that looking takes at most a third of a processor from
// the unit looked at.
template <typename F>
bool WaitFor(F f, int ms) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < end) {
    const auto before = Clock::now();
    if (f()) return true;
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before).count();
    AppSleep(std::max(20, (int)std::min<long long>(2 * took, 1000)));
  }
  return f();
}

// Waits for the program's first frame, then a little for the start-up task
// to take the keys; false when the keypad or the frame never came.
bool WaitForSplash(AppProcess& app);
// Whether the program logs text within ms.
bool Logged(AppProcess& app, const std::string& text, int ms);
// Writes the shown screen as base/name with fbshot and keeps a copy in the
// build folder, to be looked at.
void KeepPng(AppProcess& app, const std::string& name);

// Pixels that differ between the part of the screen ImageMagick's geometry
// crop names ("WxH+X+Y") and the stored picture (-1 when ImageMagick cannot
// say); the cut-out is kept as the base's name.png. With
// PELVAR_PILOT_REFERENCE set the cut-out is stored instead, after the
// redraw a key's release makes.
long AppCropDiffers(AppProcess& app, const std::string& crop, const std::string& name, const std::string& stored);
// The tones the buzzer stand-in has sounded so far (a good key click is one,
// a bad one two).
int Tones(const AppProcess& app);
// The number of 32-bit words (two pixels each) in which two screens differ.
size_t Differ(const std::vector<U32>& a, const std::vector<U32>& b);
// From the splash, MENU and the start-up options' line taken with the right
// key (the simulator, without a transducer): true once the system started.
// MENU on the splash, then waits (up to 10 s) for the start-up options
// ("Simulator", "System Status" in the unit's language, the test's fonts
// being that language's set) to be on screen.
bool AppOpenStartupOptions(AppProcess& app, int lang = 0);
bool AppStartFromOptions(AppProcess& app, int lang = 0);
// From the start of a fresh unit with the stand-in transducer (10): the
// splash, pinging, the transducer's views made, then EXIT out of the first
// start's quick setup. False (with the output logged) when a step did not come.
bool AppPastQuickSetupWithSonar(AppProcess& app);
// After AppStartFromOptions on a first start: the quick setup left with
// EXIT, then MENU twice (the snapshot and recording view's express menu,
// then the main menu, on its first tab "Alarms").
bool AppOpenMainMenuAfterFirstStart(AppProcess& app);
// Hides the snapshot and recording view (the first view of a fresh unit) and,
// on a unit with sonar, the sonar views (and the simulator's 360 view) in the Views tab, from the view
// with no menu open, and leaves the main menu on its first tab: the unit then
// shows no view, as before any view existed. A unit with sonar has the Sonar
// tab after Alarms (AppSonarTab).
bool AppHideReviewView(AppProcess& app);
// The main menu has the Sonar tab (the transducer's views and menus were made).
bool AppSonarTab(AppProcess& app);
// The main menu has the Nav and Chart tabs, between the Sonar and Setup
// tabs, and the chart views come first in the Views tab: the unit knows a
// GPS (the simulator's boat stands in for one). Waits up to 8 s for the
// registration when a GPS is known.
bool AppNavTabs(AppProcess& app);
// Whether the screen shows text in font (bInk: only the rows the glyphs
// reach, for a title whose frame crosses the font's cell).
bool AppShowsInFont(AppProcess& app, const char* text, const FONT_DEF* font, bool bInk = false);
// Whether the "Waypoints, Routes, Tracks" window's list column shows text
// (the info panel on its right names the highlighted item too).
bool AppManagerListShows(AppProcess& app, const char* text);
// From a view with the Nav tabs (AppNavTabs): MENU until the main menu's
// Alarms tab, tab by tab to "Waypoints, Routes, Tracks", RIGHT; whether the
// manager logged its window open.
bool AppOpenNavManager(AppProcess& app);
// In the manager window: EXIT to its low bar and RIGHT into the options
// menu; whether the menu ("Set As Default") shows.
bool AppOpenManagerOptions(AppProcess& app);
// POWER held for the power-off: the exit status (10) or -1.
int AppPowerOff(AppProcess& app);
// Whether the menu row titled text (16x17 font) is the selected one.
bool AppRowSelected(const Picture& p, const char* text);
// In an open menu, DOWN tapped until the row titled text (16x17 font, in
// the bytes of the current language's font set) is the selected one, at
// most taps times: whether it got there. Rows are found by their text on the
// screen, so rows added to a menu later do not move the goal.
bool AppSelectMenuRow(AppProcess& app, const char* text, int taps = 40);
// From the main menu's first tab, LEFT tab by tab (at most `tabs`) until a
// tab holds the row `text`, which is then selected; a tab without it is left
// with EXIT back to the tabs first (LEFT on a row would change its setting).
// The Accessories tab is left of the first, or second from it when the unit
// has seen a network (the Network tab comes last).
bool AppLeftToTabWithRow(AppProcess& app, const char* text, int tabs = 4);
// From the main menu's tabs, RIGHT until the tab named `name` is the one
// shown (looked for once each step has been drawn), `steps` at most: a tab
// walk that does not count on which tabs a loaded unit has made by then.
bool AppRightToTab(AppProcess& app, const char* name, int steps = 10);
// The same with LEFT or RIGHT (key).
bool AppStepToTab(AppProcess& app, const char* name, int key, int steps = 10);

// The cursor bar's readouts along the top of the screen (46 rows left of the
// colour bar), as pixels of the screen kept as png in the unit's base.
bool AppBarReadouts(AppProcess& app, const char* png, std::vector<Rgb>* out);

// Checks the navigation tick's "gap" lines (PELVAR_NAV_LOG=1) of a unit's
// output: more than three ticks, none lost. A lost tick shows as a gap of two
// seconds; a sanitizer build on a loaded machine is allowed half a tick late.
void AppExpectNavTicksKeepTime(const std::string& out);

// Stops a unit a suite shared, which ends as a unit should, and removes its base.
void AppStopShared(std::unique_ptr<AppProcess>& app);

// The simulator's sonar cursor (tests/app/test_sim_position.cpp,
// test_nav_tick.cpp): the full-screen 2D view reached with VIEW (the colour
// bar's top and bottom cells in place), and the cursor placed with UP once
// the boat's positioned pings reach the middle of the picture, where the
// cursor opens (a column no ping filled has no place); TRUE when its bar
// (rows 0 to 45) shows.
bool AppToFull2DView(AppProcess& app);
// VIEW tapped, one view at a time, until the shown screen satisfies f: the
// screen is looked at first (a view already shown takes no tap); after each
// tap the view task's log of the next view is awaited (up to msPerView, the
// time a busy unit may take), then its picture for a few seconds. At most
// taps taps, enough for a second round of the views; whether the view came.
bool AppViewUntil(AppProcess& app, const std::function<bool(const Picture&)>& f, int taps = 24,
                  int msPerView = 8000);
// The view on screen as the view task last logged it ("view task: view N on
// screen"), -1 before the first.
int AppLoggedView(const AppProcess& app);
// VIEW tapped, each tap once the view task has logged the view of the one
// before, until it logs view layer: whether it came within taps taps. The
// picture of the view may follow a moment after.
bool AppViewTo(AppProcess& app, int layer, int taps = 16);
bool AppPlaceSonarCursorOverPings(AppProcess& app);

// The bottom row of column x of a sonar picture h rows high (from the top;
// -1 for none): where its longest run (at least four rows) off the column's
// background begins, below the top tenth.
int AppBottomRow(const Picture& p, unsigned x, int h);

// A stand-in NMEA 2000 gateway on loopback, on a port of its own
// (PELVAR_NMEA2K_PORT, for the units started after it): every 200 ms, at
// most 900 rounds, a thread sends the datagrams added, then the heartbeat.
class AppGateway {
 public:
  AppGateway();
  ~AppGateway();
  AppGateway(const AppGateway&) = delete;
  AppGateway& operator=(const AppGateway&) = delete;
  // Before Start: one more datagram for every round.
  void Add(unsigned id, unsigned value, const char* source);
  void Start();
  void Stop();

 private:
  void Round();
  unsigned short m_port;
  int m_fd;
  std::vector<PelvarN2kDatagram> m_round;
  std::atomic<bool> m_run{false};
  std::thread m_thread;
};

// The data view's box lines or the dial view's data-box strip, as
// tools/gaugepics draws them.
bool AppGaugeBackground(const Picture& p);
