#pragma once
// The windowed game: the session's world in an SDL window with the GLES renderer, fed by
// keyboard and mouse, gamepads and touch.
#include "app/options.h"
#include "app/session.h"

namespace app {

// Runs until the window closes or the game quits; returns the process exit code.
// Starts the work the window's first frame needs that needs no GL (painting the interface's
// pictures) on worker threads, so that it runs beside the session's start and the opening
// of the window. Call before Session::start.
void prepareWindowed(const Options& options);
int runWindowed(Session& session, const Options& options);

}  // namespace app
