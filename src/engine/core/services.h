#pragma once
// What game code asks of the device: quit, open an address in the browser, vibrate, and
// whether the app is paused. Headless runs keep the defaults (quit sets a flag, the others
// are logged); the platform layer installs the real ones when a window exists.
#include <functional>
#include <string>
#include <vector>

namespace engine::services {

struct Backend {
  std::function<void()> quit;
  std::function<bool(const std::string& url)> openUrl;
  std::function<void(int milliseconds)> vibrate;
};

// Replaces the backend; empty members keep the headless default.
void install(Backend backend);
void reset();

void quit();
bool quitRequested();
void clearQuitRequest();
// Opens an http(s) address in the platform's browser; anything else is refused.
bool openUrl(const std::string& url);
void vibrate(int milliseconds = 300);
// Addresses asked for so far (tests look at what a button opened).
const std::vector<std::string>& openedUrls();

}  // namespace engine::services
