#pragma once

// The program's window, opened inside a test or benchmark process on a private virtual X server
// so that the program's own functions can be called and their picture read back.

#include "x11harness.h"

#include <string>

// Starts Xvfb, points DISPLAY at it and opens a window exactly as the program does (500 x 500
// at (100, 100), titled ":)", RGBA, single-buffered, with depth), with the program's one-time
// state set. The toolkit's own handlers do nothing: callers draw themselves. On failure the
// returned server's pid is -1 and *error says why.
// From then on an X error fails the running test and names the failed request; between tests
// it is kept for closeProgramWindow to report.
XvfbServer openProgramWindow(int *argc, char **argv, std::string *error);

// Ends it all in an order that no renderer trips over: drawing finished, the context
// released, the window destroyed, the display closed, and only then the server stopped.
// False, with *error saying why, when an X error came between tests or during the teardown,
// or when more threads run once the display is closed than before the window opened (a thread
// of the renderer, say; an emulator's own threads are there before and after).
bool closeProgramWindow(XvfbServer &server, std::string *error);

// Resizes the window and waits until the window system and the renderer have taken it up.
bool resizeProgramWindow(int width, int height);

// Reads the lower-left width x height pixels of the window once drawing has finished.
Image readPicture(int width, int height);
