// The real program, started as a child process on a private virtual X server and watched from
// outside through Xlib: its window, its picture, and how it answers the window system.
#include "picture.h"
#include "program_fixture.h"
#include "x11harness.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The program under test, as the user's desktop starts it.
std::string programPath()
{
    return programUnderTest(ROSETTE_PATH);
}

// The buffers of a window's visual, as GLX describes them.
struct Buffers {
    bool openGL = false;
    bool rgba = false;
    bool doubleBuffered = false;
    int depthBits = 0;
};

// Reads from outside what GLX says of the visual that the window was made with.
Buffers buffersOf(Display *display, Window window)
{
    Buffers buffers;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        return buffers;
    }
    XVisualInfo wanted{};
    wanted.visualid = XVisualIDFromVisual(attributes.visual);
    int count = 0;
    XVisualInfo *info = XGetVisualInfo(display, VisualIDMask, &wanted, &count);
    if (info == nullptr) {
        return buffers;
    }
    int value = 0;
    buffers.openGL = glXGetConfig(display, info, GLX_USE_GL, &value) == 0 && value != 0;
    buffers.rgba = glXGetConfig(display, info, GLX_RGBA, &value) == 0 && value != 0;
    buffers.doubleBuffered = glXGetConfig(display, info, GLX_DOUBLEBUFFER, &value) == 0 && value != 0;
    if (glXGetConfig(display, info, GLX_DEPTH_SIZE, &value) == 0) {
        buffers.depthBits = value;
    }
    XFree(info);
    return buffers;
}

// Each test gets its own X server and starts the program on it.
class Program : public ProgramFixture {
protected:
    // Starts the program with the given arguments and waits for its window.
    Window launch(const std::vector<std::string> &args = {}) { return ProgramFixture::launch({programPath()}, args); }
};

TEST_F(Program, OpensOneWindowTitledSmileyAt100x100Of500x500)
{
    const Window window = launch();
    ASSERT_NE(window, 0u);
    EXPECT_EQ(windowTitle(display_, window), ":)");

    const Geometry geometry = geometryOf(display_, window);
    EXPECT_EQ(geometry.x, 100);
    EXPECT_EQ(geometry.y, 100);
    EXPECT_EQ(geometry.width, 500);
    EXPECT_EQ(geometry.height, 500);

    // Exactly one window is shown on the screen, the program's.
    EXPECT_EQ(shownTopLevelWindows(display_).size(), 1u) << "windows shown on the screen";
    EXPECT_EQ(shownWindowsTitled(display_, ":)").size(), 1u);
}

TEST_F(Program, AsksForAnRgbaSingleBufferedWindowWithADepthBuffer)
{
    const Window window = launch();
    ASSERT_NE(window, 0u);
    const Buffers buffers = buffersOf(display_, window);
    ASSERT_TRUE(buffers.openGL) << "the window's visual does not support OpenGL";
    EXPECT_TRUE(buffers.rgba) << "the window's visual is colour-indexed, not RGBA";
    EXPECT_FALSE(buffers.doubleBuffered) << "the window's visual is double-buffered";
    EXPECT_GT(buffers.depthBits, 0) << "the window has no depth buffer";
}

TEST_F(Program, ShowsTheGreyRosetteLeftOfAndAboveTheMiddle)
{
    const Window window = launch();
    ASSERT_NE(window, 0u);
    const Image picture = waitForRosette(window, 500, 500);
    expectRosette(picture, 500, 500);
    const Box drawn = boundsOf(picture, grey);
    EXPECT_NEAR(drawn.left, 131, 2);
    EXPECT_NEAR(drawn.right, 275, 2);
    EXPECT_NEAR(drawn.bottom, 244, 2);
    EXPECT_NEAR(drawn.top, 411, 2);
    EXPECT_TRUE(probePixel(picture, 195, 328, grey, 0)) << "the figure's centre";
}

TEST_F(Program, RepaintsTheSamePictureWhenExposed)
{
    expectSamePictureAfterExpose(launch());
}

class Resized : public Program, public ::testing::WithParamInterface<Size> {};

TEST_P(Resized, StretchesThePictureWithTheWindow)
{
    const Window window = launch();
    ASSERT_NE(window, 0u);
    const Size size = GetParam();
    expectStretchedOnResize(window, size, completeRosette(size.width, size.height));

    // And back: shrinking exposes nothing new, yet the picture must follow the window.
    expectRosette(resizeTo(window, 500, 500), 500, 500);
}

INSTANTIATE_TEST_SUITE_P(Window, Resized, ::testing::Values(Size{1000, 500}, Size{500, 1000}, Size{300, 200}),
                         sizeName);

// Command lines that must leave the window and picture exactly as without arguments.
struct Arguments {
    const char *name;
    std::vector<std::string> args;
};

void PrintTo(const Arguments &arguments, std::ostream *out)
{
    // Quoted, with bytes outside printable ASCII written as hexadecimal escapes.
    for (const std::string &arg : arguments.args) {
        *out << '"';
        for (const char c : arg) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte >= 0x20 && byte < 0x7f) {
                *out << c;
            } else {
                static const char digits[] = "0123456789abcdef";
                *out << "\\x" << digits[byte >> 4] << digits[byte & 0xf];
            }
        }
        *out << "\" ";
    }
}

class CommandLine : public Program, public ::testing::WithParamInterface<Arguments> {};

TEST_P(CommandLine, ChangesNeitherWindowNorPicture)
{
    const Window window = launch(GetParam().args);
    ASSERT_NE(window, 0u);
    const Geometry geometry = geometryOf(display_, window);
    EXPECT_EQ(geometry.x, 100);
    EXPECT_EQ(geometry.y, 100);
    EXPECT_EQ(geometry.width, 500);
    EXPECT_EQ(geometry.height, 500);
    expectRosette(waitForRosette(window, 500, 500), 500, 500);
}

INSTANTIATE_TEST_SUITE_P(Toolkit, CommandLine,
                         ::testing::Values(Arguments{"Geometry", {"-geometry", "10x10+0+0"}},
                                           Arguments{"UnknownOptions", {"--size", "9", "-x", "figure.txt", "--", "-v"}},
                                           Arguments{"EmptyAndOddArguments", {"", " ", "-", "%s%n", "\xff\xfe"}}),
                         [](const ::testing::TestParamInfo<Arguments> &p) { return std::string(p.param.name); });

TEST_F(Program, IsFoundDrawnAndClosedAmongWindowsThatComeAndGo)
{
    startWindowChurn();
    expectFoundDrawnAndClosedAmidChurn(launch(), 10000);
}

TEST_F(Program, FailsTheTestWhenItPrintsAnXError)
{
    const Window window = ProgramFixture::launch({"/bin/sh", "-c", printAnXErrorThenRun, programPath()}, {});
    ASSERT_NE(window, 0u);
    expectRosette(waitForRosette(window, 500, 500), 500, 500);
    EXPECT_NONFATAL_FAILURE(expectNoXErrors(), "the program printed an X error: " + xErrorLine);
    // The check is proven; the teardown need not fail the test for the same line again.
    killProgram(program_);
    program_ = -1;
    std::ofstream(errorPath_, std::ios::trunc).flush();
}

TEST_F(Program, EndsWithTheToolkitsMessageWhenTheDisplayCannotBeReached)
{
    const std::string missing = ":" + std::to_string(60000 + getpid() % 5000);
    program_ = spawnProgram(programPath(), {"-display", missing}, server_.display, errorPath_);
    ASSERT_GT(program_, 0);
    int status = 0;
    ASSERT_TRUE(waitForProgramExit(10000, &status)) << "the program did not end";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by " << describeStatus(status);
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_NE(errorOutput().find("failed to open display"), std::string::npos) << "standard error: " << errorOutput();
    EXPECT_NE(errorOutput().find(missing), std::string::npos) << "standard error: " << errorOutput();
}

TEST_F(Program, ExitsWithStatusZeroWhenItsWindowIsClosed)
{
    const Window window = launch();
    ASSERT_NE(window, 0u);
    expectRosette(waitForRosette(window, 500, 500), 500, 500);
    expectExitStatusZeroWhenClosed(window, 10000);
}

TEST_F(Program, EndsWhenTheXServerGoesAway)
{
    const Window window = launch();
    ASSERT_NE(window, 0u);
    expectRosette(waitForRosette(window, 500, 500), 500, 500);

    XCloseDisplay(display_);
    display_ = nullptr;
    stopXvfb(server_);

    int status = 0;
    ASSERT_TRUE(waitForProgramExit(10000, &status)) << "the program hangs after its X server ended";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by " << describeStatus(status) << " instead of exiting";
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(errorOutput().find("The connection to the X server " + server_.display + " was lost"), std::string::npos)
        << "standard error: " << errorOutput();
}

} // namespace
