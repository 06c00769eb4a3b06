/*
 * Routes device requests to the installed backend functions and records quit requests and opened
 * addresses in one shared State, which can be read back with or without a backend.
 */
#include "engine/core/services.h"

#include "engine/core/log.h"

namespace engine::services {
namespace {
struct State {
  Backend backend;
  bool quit = false;
  std::vector<std::string> urls;
};
State& state() {
  static State s;
  return s;
}
bool safeUrl(const std::string& url) {
  if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return false;
  // Unsigned, so that bytes from 0x80 up do not turn negative and fail the test below.
  for (unsigned char c : url)
    if (c < 0x21 || c == 0x7f) return false;  // no spaces or control characters
  return true;
}
}  // namespace

void install(Backend b) { state().backend = std::move(b); }
// Drops the backend, the quit flag and the address list together, whereas install() replaces only
// the backend.
void reset() { state() = State{}; }

void quit() {
  // Set before the backend runs, so its callback already sees quitRequested() as true.
  state().quit = true;
  if (state().backend.quit) state().backend.quit();
}
bool quitRequested() { return state().quit; }
void clearQuitRequest() { state().quit = false; }

bool openUrl(const std::string& url) {
  if (!safeUrl(url)) {
    log::warn("services", "refused to open \"" + url + "\": only http and https addresses are opened");
    return false;
  }
  // Recorded before the backend is asked, so an address it fails to open is listed too; a refused
  // one is not.
  state().urls.push_back(url);
  if (state().backend.openUrl) return state().backend.openUrl(url);
  log::info("services", "open address " + url);
  return true;
}

void vibrate(int ms) {
  if (state().backend.vibrate) state().backend.vibrate(ms);
}

const std::vector<std::string>& openedUrls() { return state().urls; }

}  // namespace engine::services
