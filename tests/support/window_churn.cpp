// A client that makes top-level windows come and go as fast as it can, for testing that whoever
// walks the window tree copes with windows that are gone by the time it asks about them, as
// Wine's helper windows often are. Each window is titled, mapped, unmapped and destroyed; a few
// live at a time, 20 x 20 pixels in the screen's lower-right corner, clear of the program's
// window at any size the tests give it. Runs until it is ended, or until its X server goes away
// or the process that started it ends.
#include <X11/Xlib.h>

#include <csignal>
#include <deque>
#include <sys/prctl.h>

int main()
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return 1;
    }
    const int screen = DefaultScreen(display);
    std::deque<Window> live;
    for (unsigned long made = 0;; ++made) {
        const int x = 1150 + static_cast<int>(made % 16) * 25;
        const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), x, 1160, 20, 20, 0, 0,
                                                  BlackPixel(display, screen));
        XStoreName(display, window, "churn");
        XMapWindow(display, window);
        live.push_back(window);
        if (live.size() > 8) {
            XUnmapWindow(display, live.front());
            XDestroyWindow(display, live.front());
            live.pop_front();
        }
        // Now and then the server is caught up with, so that the requests do not pile up.
        if (made % 32 == 0) {
            XSync(display, False);
        } else {
            XFlush(display);
        }
    }
}
