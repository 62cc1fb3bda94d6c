#pragma once

// Running programs on a private virtual X server and reading back what their windows show: the
// harness of every test that draws, and of the screenshot tool.

#include "image.h"

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// The Xlib types used below, declared as Xlib declares them so that this header does not bring
// in Xlib's macros (None, Bool, Status, ...), which clash with other headers.
struct _XDisplay; // NOLINT(bugprone-reserved-identifier): Xlib's own name
using Display = struct _XDisplay;
using Window = unsigned long;

// Milliseconds since an arbitrary fixed point, for deadlines.
long long nowMs();

// How many times slower than an idle amd64 machine of two cores this process finds the machine:
// a fixed piece of floating-point arithmetic, timed once when first asked, against its time
// there; never below 1. An emulator (QEMU runs the cross-built tests) or other jobs beside this
// one raise it.
double machineSlowness();

// A wait's bound here: nominalMs, its bound on that idle machine, times machineSlowness(). Every
// timeoutMs that the functions below take is such a nominal bound.
long long boundMs(int nominalMs);

// That bound in words, for a message: "69.0 s (30.0 s on an idle machine, times 2.3)".
std::string describeBound(int nominalMs);

// Waits until the display has an event queued, or fd (when not -1) is readable; false when the
// deadline (in nowMs's terms) passes first, or has passed already: a caller that events keep
// busy still stops then.
bool waitForEvent(Display *display, int fd, long long deadline);

// A virtual X server (Xvfb) started for this process, and the display name that reaches it.
struct XvfbServer {
    pid_t pid = -1;
    std::string display;
};

// Starts Xvfb on a free display number with a 1600 x 1200 true-colour screen. On failure the
// returned pid is -1 and *error says why, naming the package to install where Xvfb is missing.
XvfbServer startXvfb(std::string *error);

// Stops the server and waits for it to end.
void stopXvfb(XvfbServer &server);

// Starts program with args and DISPLAY set to display; its standard error goes to errorPath, or
// when that is empty to this process's own. Returns the child's pid, or -1.
pid_t spawnProgram(const std::string &program, const std::vector<std::string> &args, const std::string &display,
                   const std::string &errorPath);

// Waits up to timeoutMs for the child to end, told by the kernel through a pidfd; true and its
// raw wait status when it did.
bool waitForExit(pid_t pid, int timeoutMs, int *status);

// Ends the child with SIGKILL if it still runs, and reaps it.
void killProgram(pid_t pid);

// X errors. Xlib's default handler ends the whole process on the first one, before a test can
// say which failed or tidy up. The harness's handler instead hands each error, in words, to a
// reporter; and while a query about a window runs, it takes an error saying that the window is
// gone (BadWindow, BadDrawable, BadMatch) as the window no longer being there. Other programs'
// windows may go at any moment: Wine makes and destroys helper windows all the time.

// What becomes of an X error that no query takes up: the reporter gets it in words that name
// the failed request, "X error BadAlloc (insufficient resources for operation) from request
// X_CreatePixmap (53) on resource 0x400001".
using XErrorReporter = void (*)(const std::string &message);

// Puts the harness's handler in place of Xlib's for every connection of this process, errors
// going to report, and reads the display's extensions, so that a failed request can be named
// without asking the server from inside the handler.
void handleXErrors(Display *display, XErrorReporter report);

// The top-level windows that are shown on the screen, bottom to top.
std::vector<Window> shownTopLevelWindows(Display *display);

// The window's title, or "" when it has none or is gone.
std::string windowTitle(Display *display, Window window);

// Where a window stands on the screen and how large it is.
struct Geometry {
    int x, y, width, height;
};

// The window's position relative to the screen's top-left corner, and its size; all zero when
// the window is gone.
Geometry geometryOf(Display *display, Window window);

// The top-level windows titled title that are shown on the screen.
std::vector<Window> shownWindowsTitled(Display *display, const std::string &title);

// A top-level window shown with the title title, or 0 if there is none.
Window findWindowByTitle(Display *display, const std::string &title);

// Waits up to timeoutMs for a top-level window titled title to be shown, learning of windows made,
// mapped and renamed from the root window's events: on the test's own X server, the child pid's.
// The pid is watched only to notice that the child ended first. Gives 0, and says why in *why,
// when no such window appears or the child ends first; the child is not reaped.
Window waitForProgramWindow(Display *display, pid_t pid, const std::string &title, int timeoutMs, std::string *why);

// Reads the window's current contents from the X server; empty when the window is gone or not
// shown.
Image grabWindow(Display *display, Window window);

// Reads the window, and again each time the X server reports drawing on it (DAMAGE), until done
// accepts a read during which nothing more was drawn, or timeoutMs pass, or the child drawer (when
// given) has ended and left no drawing to take up. Returns the last read.
Image waitForDrawing(Display *display, Window window, const std::function<bool(const Image &)> &done, int timeoutMs,
                     pid_t drawer = 0);

// Waits up to timeoutMs until the window is width x height and its program has drawn a picture
// on it: more than one colour, as a window does not show before it is first painted, with
// nothing drawn while it was read. A program that draws with OpenGL puts each finished frame on
// the window at once. Returns that read, or an empty image if there was none in time: a window
// never painted is no picture of it.
Image waitForPicture(Display *display, Window window, int width, int height, int timeoutMs);
