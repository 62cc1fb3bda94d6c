// A stand-in for a program that paints its window in steps, for testing the screenshot tool:
// shows a 500 x 500 window titled ":)", black, and once the X server has shown it, paints it
// white, then draws a grey (90, 90, 90) square of 100 x 100 pixels in the middle, each a drawing
// of its own, and waits to be ended. Only the last is a picture.
#include <X11/Xlib.h>

#include <unistd.h>

int main()
{
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return 1;
    }
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 100, 100, 500, 500, 0, 0,
                                              BlackPixel(display, screen));
    XStoreName(display, window, ":)");
    XSelectInput(display, window, ExposureMask);
    XMapWindow(display, window);
    XEvent shown;
    XWindowEvent(display, window, ExposureMask, &shown);

    XColor grey{};
    grey.red = grey.green = grey.blue = 90 * 257;
    XAllocColor(display, DefaultColormap(display, screen), &grey);
    GC gc = XCreateGC(display, window, 0, nullptr);
    XSetForeground(display, gc, WhitePixel(display, screen));
    XFillRectangle(display, window, gc, 0, 0, 500, 500);
    XSync(display, False);
    XSetForeground(display, gc, grey.pixel);
    XFillRectangle(display, window, gc, 200, 200, 100, 100);
    XFreeGC(display, gc);
    XSync(display, False);
    pause();
    return 0;
}
