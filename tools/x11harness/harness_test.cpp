// The harness that every test that draws stands on, and the screenshot tool with it: X errors
// fail the running test and name the request, windows that are gone read as not there, a window
// is taken only once it shows more than one colour, and a missing Xvfb names its package. Run in
// a window of the program's, opened as the tests that draw open it (gl_test_main).
#include "x11harness.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <ostream>
#include <string>

namespace {

TEST(Harness, NamesThePackageToInstallWhenXvfbIsMissing)
{
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    setenv("PATH", "/nonexistent", 1);
    std::string error;
    XvfbServer server = startXvfb(&error);
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(server.pid, -1);
    EXPECT_NE(error.find("install the Debian package 'xvfb'"), std::string::npos) << "message: " << error;
}

// Asks the X server to unmap a window that does not exist, and waits for its answer.
void unmapMissingWindow()
{
    Display *display = glXGetCurrentDisplay();
    XUnmapWindow(display, 0x7fffffUL);
    XSync(display, False);
}

TEST(Harness, AnXErrorFailsTheTestAndNamesTheRequest)
{
    EXPECT_NONFATAL_FAILURE(unmapMissingWindow(), "X error BadWindow");
    EXPECT_NONFATAL_FAILURE(unmapMissingWindow(), "from request X_UnmapWindow");
}

// The queries about a window that another program may destroy at any moment: a window that is
// gone reads as not there, and fails nothing; an error after them is reported as before.
TEST(Harness, AWindowThatIsGoneReadsAsNotThere)
{
    Display *display = glXGetCurrentDisplay();
    const Window gone = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    XStoreName(display, gone, "gone");
    XMapWindow(display, gone);
    XDestroyWindow(display, gone);
    XSync(display, False);

    EXPECT_EQ(windowTitle(display, gone), "");
    const Geometry geometry = geometryOf(display, gone);
    EXPECT_EQ(geometry.width, 0);
    EXPECT_EQ(geometry.height, 0);
    EXPECT_TRUE(grabWindow(display, gone).rgb.empty());
    EXPECT_EQ(waitForPicture(display, gone, 10, 10, 0).width, 0);
    EXPECT_NONFATAL_FAILURE(unmapMissingWindow(), "X error BadWindow");
}

// What the screenshot tool takes for a picture: a window painted in more than one colour. One
// that shows only its background, as a window does before its program paints it, is none.
struct PaintedWindow {
    const char *name;
    bool painted;  // a black square drawn on white, or the black background alone
    int wantWidth; // the width of the picture read, 0 for none
};

void PrintTo(const PaintedWindow &c, std::ostream *out)
{
    *out << c.name;
}

class PictureOfAWindow : public ::testing::TestWithParam<PaintedWindow> {};

TEST_P(PictureOfAWindow, IsTakenOnlyOnceTheWindowShowsMoreThanOneColour)
{
    Display *display = glXGetCurrentDisplay();
    const int screen = DefaultScreen(display);
    const Window window =
        XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 40, 40, 0, 0, BlackPixel(display, screen));
    XMapWindow(display, window);
    if (GetParam().painted) {
        GC gc = XCreateGC(display, window, 0, nullptr);
        XSetForeground(display, gc, WhitePixel(display, screen));
        XFillRectangle(display, window, gc, 0, 0, 40, 40);
        XSetForeground(display, gc, BlackPixel(display, screen));
        XFillRectangle(display, window, gc, 10, 10, 20, 20);
        XFreeGC(display, gc);
    }
    XSync(display, False);
    // Nothing more is drawn, so the one read that a bound of 0 makes decides; a longer bound would
    // only be waited out in full for the unpainted window.
    EXPECT_EQ(waitForPicture(display, window, 40, 40, 0).width, GetParam().wantWidth);
    XDestroyWindow(display, window);
    XSync(display, False);
}

INSTANTIATE_TEST_SUITE_P(Harness, PictureOfAWindow,
                         ::testing::Values(PaintedWindow{"BackgroundAlone", false, 0},
                                           PaintedWindow{"SquareOnWhite", true, 40}),
                         [](const ::testing::TestParamInfo<PaintedWindow> &p) { return std::string(p.param.name); });

} // namespace
