#pragma once
// The windowed game: the session's world in an SDL window with the GLES renderer, fed by
// keyboard and mouse, gamepads and touch.
#include "app/options.h"
#include "app/session.h"

namespace app {

// Runs until the window closes or the game quits; returns the process exit code.
int runWindowed(Session& session, const Options& options);

}  // namespace app
