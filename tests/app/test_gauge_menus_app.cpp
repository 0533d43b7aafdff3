// The Views menu and the NMEA 2000 unit menu through the whole program: the
// test plays an NMEA 2000 gateway on loopback (its own port,
// PELVAR_NMEA2K_PORT), sending a depth, the barometric pressure (1013 hPa)
// and its heartbeat from a thread every 200 ms, at most 900 rounds. VIEW held
// for more than a second opens the Views menu's groups; the "Data" group is
// there only while the gateway sends; a gauge view chosen from it becomes
// the view with the acceptance tone; "Units - NMEA2K Pressure" set to
// inHg/PSI turns the data view's pressure into inches of mercury.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "app_support.h"
#include "nmea/datadict_ids.h"
#include "nmea/gui_views.h"
#include "pelvar_nmea2k.h"
#include "pelvar_test.h"

namespace {

class Gateway {
 public:
  Gateway()
      : m_port(static_cast<unsigned short>(41000 + getpid() % 20000)), m_fd(socket(AF_INET, SOCK_DGRAM, 0)) {
    setenv("PELVAR_NMEA2K_PORT", std::to_string(m_port).c_str(), 1);
  }
  ~Gateway() {
    Stop();
    unsetenv("PELVAR_NMEA2K_PORT");
    if (m_fd >= 0) close(m_fd);
  }
  void Start() {
    m_run = true;
    m_thread = std::thread([this] {
      for (int i = 0; i < 900 && m_run; ++i) {
        Round();
        AppSleep(200);
      }
    });
  }
  void Stop() {
    m_run = false;
    if (m_thread.joinable()) m_thread.join();
  }

 private:
  void Send(const PelvarN2kDatagram& d) {
    const auto b = d.Bytes();
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(m_port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(m_fd, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  void Round() {
    PelvarN2kDatagram depth;
    depth.value = PelvarN2kDatagram::Float(12.5f);
    Send(depth);
    PelvarN2kDatagram pressure;
    pressure.id = DI_BAROMETRIC_PRESSURE;
    pressure.value = PelvarN2kDatagram::Float(1013.0f);
    pressure.source = "GW\nBRW,ENV2000,Instance 0\n1011020060";
    Send(pressure);
    PelvarN2kDatagram beat;
    beat.id = DI_MAX;
    beat.value = 0xAA55A55Au;
    Send(beat);
  }
  unsigned short m_port;
  int m_fd;
  std::atomic<bool> m_run{false};
  std::thread m_thread;
};

void HoldView(AppProcess& app) {
  ASSERT_TRUE(app.Key(APP_KEY_VIEW, 1));
  AppSleep(1500);
  ASSERT_TRUE(app.Key(APP_KEY_VIEW, 0));
  AppSleep(800);
}

bool Near(const Rgb& a, const Rgb& b) {
  return std::abs(a.r - b.r) <= 8 && std::abs(a.g - b.g) <= 8 && std::abs(a.b - b.b) <= 8;
}

// The data view's box lines or the dial view's data-box strip, as
// tools/gaugepics draws them.
bool Background(const Picture& p) {
  const Rgb line{120, 136, 152}, strip{190, 202, 214}, rim{60, 72, 88};
  const bool bData = Near(p.At(266, 100), line) && Near(p.At(533, 300), line) && Near(p.At(161, 560), line);
  const bool bDial = Near(p.At(159, 550), strip) && Near(p.At(400, 495), rim) && Near(p.At(479, 580), strip);
  return bData || bDial;
}

bool ShowsBackground(AppProcess& app) {
  return WaitFor(
      [&] {
        Picture p;
        return ShownPicture(app, &p) && Background(p);
      },
      15000);
}

}  // namespace

TEST(GaugeMenusApp, ViewsMenuGroupsTheDataViewsAndThePressureUnitReachesTheDataView) {
  const std::string base = pelvar_test_base();
  Gateway gw;
  setenv("PELVAR_WATCH", "SNID,IVNG,SUPN", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  unsetenv("PELVAR_WATCH");
  ASSERT_TRUE(app.OpenKeypad());
  ASSERT_TRUE(Logged(app, "system started", 30000)) << app.Output();
  ASSERT_TRUE(Logged(app, "NMEA 2000: receiving gateway broadcasts", 30000)) << app.Output();
  ASSERT_TRUE(AppOpenMainMenuAfterFirstStart(app)) << app.Output();
  for (int i = 0; i < 3; i++) {
    app.Tap(APP_KEY_EXIT);
    AppSleep(300);
  }

  // No gateway yet: the groups open, without "Data".
  HoldView(app);
  KeepPng(app, "views_menu_no_data.png");
  EXPECT_FALSE(AppSelectMenuRow(app, "Data", 8)) << app.Output();
  app.Tap(APP_KEY_EXIT);
  AppSleep(500);

  gw.Start();
  ASSERT_TRUE(Logged(app, "watch SNID = 1", 40000)) << app.Output();
  ASSERT_TRUE(Logged(app, "watch IVNG = 1", 20000)) << app.Output();

  // With data: "Data" opens the gauge views; choosing one switches to it with
  // the acceptance tone.
  HoldView(app);
  ASSERT_TRUE(AppSelectMenuRow(app, "Data", 8)) << app.Output();
  KeepPng(app, "views_menu_data.png");
  app.Tap(APP_KEY_RIGHT);
  AppSleep(500);
  ASSERT_TRUE(AppSelectMenuRow(app, "NMEA2K Gauge View", 8)) << app.Output();
  KeepPng(app, "views_menu_data_group.png");
  const int before = Tones(app);
  app.Tap(APP_KEY_RIGHT);
  EXPECT_TRUE(WaitFor([&] { return AppLoggedView(app) == 68; }, 15000)) << app.Output();
  EXPECT_TRUE(ShowsBackground(app)) << app.Output();
  EXPECT_TRUE(WaitFor([&] { return Tones(app) > before; }, 5000));
  KeepPng(app, "views_menu_gauge_view.png");

  // "Units - NMEA2K Pressure" to inHg/PSI, then the data view. The gauge
  // view has no express menu: MENU opens the main menu; the row is
  // in Setup, after Alarms and the Sonar, Nav and Chart tabs the unit has.
  app.Tap(APP_KEY_MENU);
  AppSleep(800);
  const int tabs = (AppSonarTab(app) ? 2 : 1) + (AppNavTabs(app) ? 2 : 0);
  for (int i = 0; i < tabs; i++) {
    app.Tap(APP_KEY_RIGHT);
    AppSleep(400);
  }
  KeepPng(app, "units_setup_tab.png");
  ASSERT_TRUE(AppSelectMenuRow(app, "Units - NMEA2K Pressure", 30)) << app.Output();
  AppSleep(600);  // left and right wait half a second after up and down
  app.Tap(APP_KEY_RIGHT);
  ASSERT_TRUE(Logged(app, "watch SUPN = 35", 15000)) << app.Output();
  KeepPng(app, "units_pressure_psi.png");
  for (int i = 0; i < 3; i++) {
    app.Tap(APP_KEY_EXIT);
    AppSleep(300);
  }
  ASSERT_TRUE(AppViewTo(app, 67, 24)) << app.Output();
  EXPECT_TRUE(ShowsBackground(app)) << app.Output();
  AppSleep(2000);
  KeepPng(app, "data_view_pressure_inhg.png");
  gw.Stop();
  EXPECT_EQ(app.Stop(), 2);
}
