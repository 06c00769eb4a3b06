// The SDL platform layer: window and context, app lifecycle events, sinks, clocks, services.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/platform/platform.h"
#include "engine/platform/window.h"
#include "support/temp_dir.h"

using namespace engine;
using namespace engine::platform;

namespace {

// Zeroing the union first leaves the fields that are not set here with known values.
SDL_Event appEvent(Uint32 type) {
  SDL_Event e{};
  e.type = type;
  return e;
}

// Window changes share one event type; the kind of change travels in window.event.
SDL_Event windowEvent(Uint8 which) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = which;
  return e;
}

// Opens a real window for each test and counts its pause and resume callbacks. The window is
// destroyed before the services are reset, because while it lives it answers service requests.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services::reset();
    WindowOptions o;
    o.vsync = false;
    o.msaaSamples = 0;
    std::string error;
    window = Window::create(o, &error);
    // A skip in SetUp keeps the test body from running, so bodies may use the window without a
    // null check. TearDown still runs, and resetting an empty pointer is harmless.
    if (!window) GTEST_SKIP() << "no window here: " << error;
    window->onPause([this] { ++pauses; });
    window->onResume([this] { ++resumes; });
  }
  void TearDown() override {
    window.reset();
    services::reset();
  }
  std::unique_ptr<Window> window;
  int pauses = 0, resumes = 0;
};

struct Recorder : EventSink {
  std::vector<Uint32> seen;
  void onEvent(const SDL_Event& e) override { seen.push_back(e.type); }
};

}  // namespace

TEST_F(WindowTest, OpensAPhoneShapedGlesWindow) {
  // SetUp leaves width and height alone, so this is the default size, measured in pixels of the
  // drawable.
  EXPECT_EQ(window->drawableSize(), Vec2(1560, 720));
  EXPECT_GE(window->pixelScale(), 1.0f);
  EXPECT_NE(SDL_GL_GetCurrentContext(), nullptr);
  int profile = 0, major = 0;
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
  EXPECT_EQ(profile, SDL_GL_CONTEXT_PROFILE_ES);
  EXPECT_EQ(major, 3);
  EXPECT_FALSE(window->paused());
  EXPECT_FALSE(window->shouldQuit());
}

// Phones send "will enter background" then "did enter background"; the game must commit and
// stop exactly once, and start again once on return.
TEST_F(WindowTest, BackgroundingPausesOnceAndForegroundResumes) {
  // The first event already pauses; the second finds the window paused and must not call the
  // callback again, so the count stays at 1.
  window->dispatch(appEvent(SDL_APP_WILLENTERBACKGROUND));
  window->dispatch(appEvent(SDL_APP_DIDENTERBACKGROUND));
  EXPECT_TRUE(window->paused());
  EXPECT_EQ(pauses, 1);
  window->dispatch(appEvent(SDL_APP_WILLENTERFOREGROUND));
  EXPECT_EQ(resumes, 0) << "not back until it did enter the foreground";
  window->dispatch(appEvent(SDL_APP_DIDENTERFOREGROUND));
  EXPECT_FALSE(window->paused());
  EXPECT_EQ(resumes, 1);

  // Focus loss and minimising pause too, and overlapping causes resume only when all end.
  window->dispatch(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  // Two causes are now active but they add one pause, taking the count from 1 to 2. Restoring ends
  // the minimised cause and leaves the focus cause, so the window stays paused until focus
  // returns.
  window->dispatch(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
  EXPECT_EQ(pauses, 2);
  window->dispatch(windowEvent(SDL_WINDOWEVENT_RESTORED));
  EXPECT_TRUE(window->paused()) << "still without focus";
  window->dispatch(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
  EXPECT_FALSE(window->paused());
  EXPECT_EQ(resumes, 2);

  window->dispatch(appEvent(SDL_APP_TERMINATING));
  EXPECT_EQ(pauses, 3) << "terminating saves like backgrounding";
  EXPECT_TRUE(window->shouldQuit());
}

TEST(WindowOptionsTest, FocusLossCanBeIgnoredOnDesktop) {
  WindowOptions o;
  o.pauseOnFocusLoss = false;
  o.msaaSamples = 0;
  o.width = 640;
  o.height = 360;
  auto window = Window::create(o);
  if (!window) GTEST_SKIP() << "no window here";
  EXPECT_EQ(window->drawableSize(), Vec2(640, 360));
  window->dispatch(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  EXPECT_FALSE(window->paused());
  // The option covers focus loss alone: going to the background still pauses.
  window->dispatch(appEvent(SDL_APP_DIDENTERBACKGROUND));
  EXPECT_TRUE(window->paused());
}

TEST_F(WindowTest, SinksSeeEveryEventInOrderAndMayLeaveWhileCalled) {
  Recorder a, b;
  // Registered ahead of a, it removes a while the event is being handed round. The walk over the
  // sinks must then skip a and still reach b, without missing it because the list became shorter.
  FunctionSink leaver([&](const SDL_Event&) { window->removeEventSink(&a); });
  window->addEventSink(&leaver);
  window->addEventSink(&a);
  window->addEventSink(&b);
  window->addEventSink(&b);  // once only
  SDL_Event user{};
  user.type = SDL_USEREVENT;
  SDL_PushEvent(&user);
  window->pumpEvents();
  EXPECT_TRUE(a.seen.empty()) << "removed by the sink before it";
  ASSERT_FALSE(b.seen.empty());
  // Counts user events only, since the pump may also deliver window events of the system's own. A
  // count of 1 also shows that adding b twice registered it once.
  EXPECT_EQ(std::count(b.seen.begin(), b.seen.end(), static_cast<Uint32>(SDL_USEREVENT)), 1);
  window->removeEventSink(&b);
  SDL_PushEvent(&user);
  window->pumpEvents();
  EXPECT_EQ(std::count(b.seen.begin(), b.seen.end(), static_cast<Uint32>(SDL_USEREVENT)), 1);
}

TEST_F(WindowTest, QuitComesFromTheSystemOrTheGame) {
  SDL_Event quit = appEvent(SDL_QUIT);
  SDL_PushEvent(&quit);
  window->pumpEvents();
  EXPECT_TRUE(window->shouldQuit());

  // The first window goes before the second is made. Its quit request must not carry over to the
  // new one.
  window.reset();
  auto second = Window::create({});
  if (!second) GTEST_SKIP();
  EXPECT_FALSE(second->shouldQuit());
  services::quit();  // the game's quit button
  EXPECT_TRUE(second->shouldQuit());
}

TEST_F(WindowTest, ResizingReportsTheNewDrawableSize) {
  std::vector<Vec2> sizes;
  window->onResize([&](Vec2 s) { sizes.push_back(s); });
  SDL_SetWindowSize(window->sdlWindow(), 1280, 600);
  window->pumpEvents();
  // Sent by hand as well, so a size event is handled even if the pump brought none. The callback
  // may therefore run more than once, which is why the last size is checked.
  window->dispatch(windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED));
  EXPECT_EQ(window->drawableSize(), Vec2(1280, 600));
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back(), Vec2(1280, 600));
}

// While a window exists the device answers the game's requests; once it is gone the
// headless defaults (log only) are back, so tests never open a browser.
TEST_F(WindowTest, DeviceServicesComeAndGoWithTheWindow) {
  EXPECT_FALSE(vibrateDevice(200)) << "no controller or motor here";
  services::vibrate(200);  // a no-op, not a crash
  EXPECT_FALSE(services::openUrl("file:///etc/passwd")) << "only web addresses";
  window.reset();
  // Starts after the window is gone, so it catches the message of the headless default, which logs
  // the address and reports success.
  LogCapture log;
  EXPECT_TRUE(services::openUrl("https://example.org/privacy"));
  EXPECT_EQ(log.count(LogLevel::Info, "https://example.org/privacy"), 1);
}

TEST(FrameClockTest, MeasuresRealTimeClampsStallsAndRestartsAfterAPause) {
  double now = 10.0;
  // Takes a replaceable time source, the longest delta to report and the delta for a first frame.
  // The test moves time by changing now.
  FrameClock clock([&] { return now; }, 0.25f, 1.0f / 60.0f);
  EXPECT_FLOAT_EQ(clock.tick(), 1.0f / 60.0f) << "the first frame has no previous one";
  now += 0.021;
  EXPECT_NEAR(clock.tick(), 0.021f, 1e-6f);
  now += 3.0;  // a hitch
  EXPECT_FLOAT_EQ(clock.tick(), 0.25f);
  // The stall must not be carried over: after 3 s was reported as 0.25, the next tick measures
  // from the real last time and gives 0.01.
  now += 0.01;
  EXPECT_NEAR(clock.tick(), 0.01f, 1e-6f);
  // Reset forgets the previous time, so the 600 s gap is not measured, not even as a clamped 0.25.
  clock.reset();
  now += 600.0;  // the app slept in the background
  EXPECT_FLOAT_EQ(clock.tick(), 1.0f / 60.0f);
  EXPECT_NEAR(clock.lastDelta(), 1.0f / 60.0f, 1e-7f);
  now -= 1.0;  // a clock that steps back never gives a negative frame
  EXPECT_GE(clock.tick(), 0.0f);

  FrameClock real;
  real.tick();
  SDL_Delay(20);
  // The bound is below the 20 ms delay to leave room for timer rounding.
  EXPECT_GT(real.tick(), 0.015f);
}

TEST(LocalClock, DatesAndDayNumbersFollowTheLocalCalendar) {
  // Pins the zone so local dates equal UTC dates; tzset makes the C library read the variable
  // again.
  setenv("TZ", "UTC", 1);
  tzset();
  setClockOverride(1709251200);  // 2024-03-01 00:00:00 UTC
  const LocalDateTime d = localNow();
  EXPECT_EQ(d.year, 2024);
  EXPECT_EQ(d.month, 3);
  EXPECT_EQ(d.day, 1);
  // Weekdays count from Sunday as 0, so Friday is 5.
  EXPECT_EQ(d.weekday, 5);
  const LocalDateTime before = localTimeAt(1709251200 - 1);  // leap day, 23:59:59
  EXPECT_EQ(before.day, 29);
  EXPECT_EQ(d.localDayNumber() - before.localDayNumber(), 1);
  EXPECT_EQ(localTimeAt(0).localDayNumber(), 0);
  // Day numbers count whole local days from 1970-01-01: 1709251200 / 86400 is 19783, and one
  // second earlier belongs to day 19782.
  EXPECT_EQ(d.localDayNumber(), 1709251200 / 86400);
  // The override is global, so leaving it set would freeze the date for later tests in this
  // process.
  setClockOverride(std::nullopt);
  EXPECT_GT(localNow().year, 2023);
}

TEST(DataFolder, IsTheWritableRotlineFolderUnderTheUsersDataHome) {
  testing_support::TempDir home;
  // Points the data home at a temporary folder so the test never touches the user's real progress.
  // It is unset before the checks, so a failing one cannot leave it pointing at a deleted folder.
  setenv("XDG_DATA_HOME", home.path().c_str(), 1);
  const auto path = dataFolder();
  unsetenv("XDG_DATA_HOME");
  // The folder the store has always lived in: a new name would leave progress behind.
  EXPECT_EQ(path, home.path() / "rotline/");
  EXPECT_TRUE(std::filesystem::is_directory(path));
  std::ofstream(path / "probe.txt") << "ok";
  EXPECT_TRUE(std::filesystem::exists(path / "probe.txt"));
}
