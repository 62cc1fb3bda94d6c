// rosette.exe, the Windows build, run under Wine on an X server of the test's own and watched
// from outside through Xlib with the same checks as the Linux program. Its pictures are compared
// pixel for pixel with those of the Linux build, started on the same server. The tests run in
// Wine's environment (tests/windows/CMakeLists.txt), which Wine's processes inherit from them.
#include "picture.h"
#include "program_fixture.h"
#include "x11harness.h"

#include <X11/Xlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Where Windows itself has the window: its outer frame and its client area, in screen pixels;
// and the system's dots per inch.
struct WindowsPlacement {
    bool found = false;
    int frameLeft = 0, frameTop = 0, frameRight = 0, frameBottom = 0;
    int clientLeft = 0, clientTop = 0, clientRight = 0, clientBottom = 0;
    int systemDpi = 0;
};

// The display scaling the tests run at, as dots per inch: 96 (100 %), or ROSETTE_EXPECTED_DPI
// where the Wine prefix was set to another (144 for 150 %, say).
int expectedDpi()
{
    const char *dpi = std::getenv("ROSETTE_EXPECTED_DPI");
    return dpi != nullptr && *dpi != '\0' ? std::atoi(dpi) : 96;
}

// The programs run on the Wine server that the tests' fixture started for the prefix (or, for
// an installed copy, the installer test for its own), each on the test's X server.
class WindowsProgram : public ProgramFixture {
protected:
    // Starts rosette.exe under Wine, the build's or an installed copy, through report_exit, and
    // waits for its window. Wine finds the program on its drive Z:, which is the Linux root.
    Window launch()
    {
        std::string program = "Z:" + programUnderTest(ROSETTE_EXE);
        std::replace(program.begin(), program.end(), '/', '\\');
        return ProgramFixture::launch({WINE_PATH, REPORT_EXIT_EXE, program}, {});
    }

    // The exit code Windows gave the program, as report_exit wrote it: under Wine the Unix wait
    // status may instead be SIGKILL, sent by Wine's server to a process that was slow to go
    // after it had exited (see report_exit.cpp).
    bool exitedWithZero(int status, std::string *how) const override
    {
        const std::string output = errorOutput();
        const std::size_t at = output.rfind("exit code ");
        if (at == std::string::npos) {
            *how = describeStatus(status) + ", with no exit code reported";
            return false;
        }
        *how = output.substr(at, output.find_first_of("\r\n", at) - at);
        return *how == "exit code 0";
    }

    // The Linux build's picture in a window of the given size, drawn on this test's server
    // before the Windows program starts there. The window is resized once its first picture is
    // complete, as in the other resize tests: Mesa's software renderer reads a window's size
    // again only after a flush, so a window resized before its first picture was flushed may
    // keep the area it gained unpainted (seen in 1 of 200 starts resized at once).
    Image linuxPicture(Size size)
    {
        Window window = ProgramFixture::launch({ROSETTE_PATH}, {});
        Image picture;
        if (window != 0) {
            picture = waitForRosette(window, 500, 500);
            if (size.width != 500 || size.height != 500) {
                picture = resizeTo(window, size.width, size.height);
            }
        }
        killProgram(program_);
        program_ = -1;
        EXPECT_TRUE(findWindowByTitle(display_, ":)") == 0) << "the Linux program's window is still shown";
        return picture;
    }

    // Asks Windows, through a helper run under Wine beside the program, where the window stands.
    static WindowsPlacement placement()
    {
        WindowsPlacement p;
        FILE *helper = popen(WINE_PATH " " WINDOW_FRAME_EXE, "r");
        if (helper == nullptr) {
            return p;
        }
        p.found = std::fscanf(helper, "frame %d %d %d %d client %d %d %d %d dpi %d", &p.frameLeft, &p.frameTop,
                              &p.frameRight, &p.frameBottom, &p.clientLeft, &p.clientTop, &p.clientRight,
                              &p.clientBottom, &p.systemDpi) == 9;
        p.found = pclose(helper) == 0 && p.found;
        return p;
    }
};

TEST_F(WindowsProgram, OpensOneWindowTitledSmileyWithA500x500ClientArea)
{
    const Window window = launch();
    ASSERT_NE(window, 0u);
    EXPECT_EQ(windowTitle(display_, window), ":)");
    // Wine also maps 1 x 1 windows of its own, so only the program's title is counted.
    EXPECT_EQ(shownWindowsTitled(display_, ":)").size(), 1u);

    // On X11 the window's own area is placed at (100, 100). Windows places the outer frame
    // there, title bar and borders included, with the client area inside it. Wine, with no
    // window manager to draw a frame, maps just the client area as the X window, where Windows
    // has it: right of and below (100, 100) by the frame's border and title bar.
    const WindowsPlacement windows = placement();
    ASSERT_TRUE(windows.found) << "the helper did not find the window";
    EXPECT_EQ(windows.frameLeft, 100);
    EXPECT_EQ(windows.frameTop, 100);
    EXPECT_EQ(windows.clientRight - windows.clientLeft, 500);
    EXPECT_EQ(windows.clientBottom - windows.clientTop, 500);
    EXPECT_GT(windows.clientLeft, windows.frameLeft);
    EXPECT_GT(windows.clientTop, windows.frameTop + (windows.clientLeft - windows.frameLeft)) << "no title bar";

    // At any display scaling the client area is 500 x 500 real pixels. On Windows that holds
    // because the program's manifest declares it aware of scaling (program_carries_icon_version_
    // and_manifest checks the declaration); unaware, at 150 % Windows would stretch its picture
    // to 750 x 750. Wine 8 stretches no program and takes every window to be aware per monitor,
    // with or without the manifest, so here the size and the picture are what can be checked.
    EXPECT_EQ(windows.systemDpi, expectedDpi()) << "the display scaling the test was started for";

    const Geometry geometry = geometryOf(display_, window);
    EXPECT_EQ(geometry.x, windows.clientLeft);
    EXPECT_EQ(geometry.y, windows.clientTop);
    EXPECT_EQ(geometry.width, 500);
    EXPECT_EQ(geometry.height, 500);
}

TEST_F(WindowsProgram, ShowsTheLinuxBuildsPicturePixelForPixel)
{
    const Image linux = linuxPicture({500, 500});
    expectRosette(linux, 500, 500);
    const Window window = launch();
    ASSERT_NE(window, 0u);
    const Image picture = waitFor(window, [&](const Image &p) { return samePicture(p, linux, 0); });
    expectRosette(picture, 500, 500);
    EXPECT_TRUE(samePicture(picture, linux, 0));
}

TEST_F(WindowsProgram, RepaintsTheSamePictureWhenExposed)
{
    expectSamePictureAfterExpose(launch());
}

class WindowsResized : public WindowsProgram, public ::testing::WithParamInterface<Size> {};

TEST_P(WindowsResized, StretchesThePictureAsTheLinuxBuildDoes)
{
    const Size size = GetParam();
    const Image linux = linuxPicture(size);
    expectRosette(linux, size.width, size.height);

    const Window window = launch();
    ASSERT_NE(window, 0u);
    const Image picture =
        expectStretchedOnResize(window, size, [&](const Image &p) { return samePicture(p, linux, 0); });
    EXPECT_TRUE(samePicture(picture, linux, 0));
}

INSTANTIATE_TEST_SUITE_P(Window, WindowsResized, ::testing::Values(Size{1000, 500}, Size{500, 1000}), sizeName);

TEST_F(WindowsProgram, IsFoundDrawnAndClosedAmongWindowsThatComeAndGo)
{
    startWindowChurn();
    expectFoundDrawnAndClosedAmidChurn(launch(), 20000);
}

TEST_F(WindowsProgram, ExitsWithStatusZeroWhenItsWindowIsClosed)
{
    const Window window = launch();
    ASSERT_NE(window, 0u);
    expectRosette(waitForRosette(window, 500, 500), 500, 500);

    // Wine turns WM_DELETE_WINDOW into the WM_CLOSE message that Windows sends, and freeglut ends
    // the program on it; under Wine that takes two to three seconds.
    expectExitStatusZeroWhenClosed(window, 20000);
}

} // namespace
