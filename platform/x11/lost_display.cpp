// On X11 desktops the program ends at once when its connection to the X server is lost, with a
// message and status 1. Xlib's own handler calls exit(), whose teardown closes the display once
// more through the toolkit after the renderer's static objects are destroyed: Mesa's llvmpipe on
// Debian 13 riscv64 crashes there, in LLVM. With the server gone there is nothing to tear down.
#include <X11/Xlib.h>

#include <cstdio>
#include <unistd.h>

namespace {

// Says that the connection is lost, and ends the program without its exit-time teardown.
int endOnLostConnection(Display *display)
{
    std::fprintf(stderr, "The connection to the X server %s was lost\n", DisplayString(display));
    _exit(1);
}

// Installed before main, for the display the toolkit opens.
__attribute__((constructor)) void handleLostConnection()
{
    XSetIOErrorHandler(endOnLostConnection);
}

} // namespace
