#pragma once
// The windowed game: the session's world in an SDL window with the GLES renderer, fed by
// keyboard and mouse, gamepads and touch.
#include "app/options.h"
#include "app/session.h"

namespace app {

// Starts the work the window's first frame needs that needs no GL (painting the interface's
// pictures, packing the fonts) on worker threads.
void prepareWindowed(const Options& options);
// Starts the session (prepareWindowed, then Session::start) on a worker thread while this
// thread opens the window and its renderer, then runs until the window closes or the game
// quits; returns the process exit code. The session must not have been started.
int runWindowed(Session& session, const Options& options);

}  // namespace app
