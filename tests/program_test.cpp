// The real program, started as a child process on a private virtual X server and watched from
// outside through Xlib: its window, its picture, and how it answers the window system.
#include "picture.h"
#include "xsupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Where a window stands on the screen and how large it is.
struct Geometry {
    // x and y are the window's top-left corner in root-window coordinates; width and height are
    // its inside size as the server reports it.
    int x, y, width, height;
};

Geometry geometryOf(Display *display, Window window)
{
    // The size comes from the attributes, but their x and y are relative to the parent window, so
    // the origin (0, 0) is translated to root coordinates instead. Neither call's result is
    // checked.
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

// How a child process ended, in words.
std::string describeStatus(int status)
{
    // Exit is tested before signal; a status that is neither, such as a stopped child, falls
    // through to the raw number. For example, a child that called exit(3) reads "exit status 3".
    if (WIFEXITED(status)) {
        return "exit status " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return "signal " + std::to_string(WTERMSIG(status));
    }
    return "wait status " + std::to_string(status);
}

// The program under test: the one built beside the tests, or the one ROSETTE_UNDER_TEST names
// (an installed copy, say).
std::string programPath()
{
    const char *chosen = std::getenv("ROSETTE_UNDER_TEST");
    // An empty ROSETTE_UNDER_TEST counts as unset and falls back to ROSETTE_PATH.
    return chosen != nullptr && *chosen != '\0' ? chosen : ROSETTE_PATH;
}

// Each test gets its own X server and starts the program on it.
class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fresh Xvfb per test keeps one test's windows and state out of the next. Our own
        // connection only observes. The stderr file name carries the pid so that test processes
        // running side by side do not share one.
        std::string error;
        server_ = startXvfb(&error);
        ASSERT_GT(server_.pid, 0) << error;
        display_ = XOpenDisplay(server_.display.c_str());
        ASSERT_NE(display_, nullptr) << "cannot connect to " << server_.display;
        errorPath_ = ::testing::TempDir() + "rosette-stderr-" + std::to_string(getpid());
    }

    void TearDown() override
    {
        // The order is: the child first, then our connection, then the server, and last the stderr
        // file. TearDown also runs after a failed ASSERT in SetUp, so display_ may still be null
        // and program_ still -1 here.
        killProgram(program_);
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
        stopXvfb(server_);
        std::remove(errorPath_.c_str());
    }

    // Starts the program with the given arguments and waits for its window.
    Window launch(const std::vector<std::string> &args = {})
    {
        // EXPECT rather than ASSERT because GoogleTest's fatal assertions only compile in
        // functions returning void. On failure the window is 0, and every caller ASSERTs it is
        // nonzero. The window is looked for by the program's pid and the title ":)", with 15000 as
        // the wait limit.
        program_ = spawnProgram(programPath(), args, server_.display, errorPath_);
        EXPECT_GT(program_, 0) << "cannot start " << programPath();
        std::string why;
        const Window window = waitForProgramWindow(display_, program_, ":)", 15000, &why);
        EXPECT_NE(window, 0u) << why << "; standard error: " << errorOutput();
        return window;
    }

    // Reads the window until done accepts the picture or ten seconds pass; the last read.
    Image waitFor(Window window, const std::function<bool(const Image &)> &done)
    {
        // The first grab happens at once. After that the window is grabbed again every 50 ms until
        // done accepts it or 10 s pass. The last picture is returned even when done never accepted
        // it, so the caller's own checks report what was actually shown.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        Image picture = grabWindow(display_, window);
        while (!done(picture) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            picture = grabWindow(display_, window);
        }
        return picture;
    }

    // Waits for a complete picture of the given size: only white and the figure's grey, and
    // the figure in the place the camera gives.
    Image waitForRosette(Window window, int width, int height)
    {
        // The expected points are projected once, outside the polling loop. The lambda holds them
        // by reference, which is fine because waitFor returns before they go. The size test comes
        // first, so a picture still at its old size after a resize is never accepted.
        const std::vector<WindowPoint> points = projectPass(width, height);
        return waitFor(window, [&](const Image &picture) {
            return picture.width == width && picture.height == height && onlyColours(picture, white, grey, 0) &&
                   matchesProjection(picture, points, 1);
        });
    }

    // Checks that the picture is the rosette as it must look in a width x height window.
    void expectRosette(const Image &picture, int width, int height)
    {
        // These ASSERTs end only expectRosette, not the calling test. They keep the pixel checks
        // from running on a picture of the wrong size.
        ASSERT_EQ(picture.width, width);
        ASSERT_EQ(picture.height, height);
        EXPECT_TRUE(onlyColours(picture, white, grey, 0));
        EXPECT_TRUE(matchesProjection(picture, projectPass(width, height), 1));
    }

    // What the program wrote to its standard error.
    std::string errorOutput() const
    {
        // A missing or unreadable file yields an empty string.
        std::ifstream in(errorPath_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    XvfbServer server_;
    Display *display_ = nullptr;
    // -1 means there is no child to kill. Tests that reap the child themselves set it back to -1,
    // so TearDown never signals a pid that may have been reused.
    pid_t program_ = -1;
    std::string errorPath_;
};

TEST_F(Program, OpensOneWindowTitledSmileyAt100x100Of500x500)
{
    const Window window = launch();
    ASSERT_NE(window, 0u);
    char *title = nullptr;
    // XFetchName returns 0 when the window has no name; the name it hands back must be released
    // with XFree.
    ASSERT_NE(XFetchName(display_, window, &title), 0);
    EXPECT_STREQ(title, ":)");
    XFree(title);

    const Geometry geometry = geometryOf(display_, window);
    EXPECT_EQ(geometry.x, 100);
    EXPECT_EQ(geometry.y, 100);
    EXPECT_EQ(geometry.width, 500);
    EXPECT_EQ(geometry.height, 500);

    // Exactly one window of the program's is shown.
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    // Every viewable child of the root is counted, not just the program's, so any other window
    // shown on this server also fails the check.
    XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count);
    int shown = 0;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        XGetWindowAttributes(display_, children[i], &attributes);
        shown += attributes.map_state == IsViewable ? 1 : 0;
    }
    XFree(children);
    EXPECT_EQ(shown, 1) << "windows shown on the screen";
}

TEST_F(Program, ShowsTheGreyRosetteLeftOfAndAboveTheMiddle)
{
    const Window window = launch();
    ASSERT_NE(window, 0u);
    const Image picture = waitForRosette(window, 500, 500);
    expectRosette(picture, 500, 500);
    const Box drawn = boundsOf(picture, grey);
    // Each edge may be off by 2 pixels. Top is larger than bottom, so the box's y counts upward.
    // The probe at (195, 328) lies near the box's middle, (203, 327.5).
    EXPECT_NEAR(drawn.left, 131, 2);
    EXPECT_NEAR(drawn.right, 275, 2);
    EXPECT_NEAR(drawn.bottom, 244, 2);
    EXPECT_NEAR(drawn.top, 411, 2);
    EXPECT_TRUE(probePixel(picture, 195, 328, grey, 0)) << "the figure's centre";
}

TEST_F(Program, RepaintsTheSamePictureWhenExposed)
{
    const Window window = launch();
    ASSERT_NE(window, 0u);
    const Image first = waitForRosette(window, 500, 500);
    expectRosette(first, 500, 500);

    // Paint the window over in black, then tell the program its window needs repainting.
    GC gc = XCreateGC(display_, window, 0, nullptr);
    XSetForeground(display_, gc, BlackPixel(display_, DefaultScreen(display_)));
    XFillRectangle(display_, window, gc, 0, 0, 500, 500);
    XFreeGC(display_, gc);
    XSync(display_, False);
    ASSERT_TRUE(probePixel(grabWindow(display_, window), 250, 250, Rgb{0, 0, 0}, 0))
        << "the window was not painted over";

    // A width and height of 0 clear to the window's far edges. With exposures set to True, the
    // server sends the program an Expose for the whole window.
    XClearArea(display_, window, 0, 0, 0, 0, True);
    XSync(display_, False);
    // Tolerance 0: the repaint must match the first picture pixel for pixel.
    const Image repainted = waitFor(window, [&](const Image &picture) { return samePicture(picture, first, 0); });
    EXPECT_TRUE(samePicture(repainted, first, 0));
}

class Resized : public Program, public ::testing::WithParamInterface<Size> {};

TEST_P(Resized, StretchesThePictureWithTheWindow)
{
    const Window window = launch();
    ASSERT_NE(window, 0u);
    // The grey bounds at 500 x 500 are the base that stretchedFrom scales by the new size.
    const Box square = boundsOf(waitForRosette(window, 500, 500), grey);

    const Size size = GetParam();
    XResizeWindow(display_, window, static_cast<unsigned>(size.width), static_cast<unsigned>(size.height));
    XSync(display_, False);
    const Image picture = waitForRosette(window, size.width, size.height);
    expectRosette(picture, size.width, size.height);

    EXPECT_TRUE(stretchedFrom(boundsOf(picture, grey), square, size));

    // And back: shrinking exposes nothing new, yet the picture must follow the window.
    XResizeWindow(display_, window, 500, 500);
    XSync(display_, False);
    expectRosette(waitForRosette(window, 500, 500), 500, 500);
}

// The three sizes are wider, taller, and smaller in both directions; for 300 x 200 the resize back
// to 500 x 500 grows the window rather than shrinking it.
INSTANTIATE_TEST_SUITE_P(Window, Resized, ::testing::Values(Size{1000, 500}, Size{500, 1000}, Size{300, 200}),
                         sizeName);

// Command lines that must leave the window and picture exactly as without arguments.
struct Arguments {
    const char *name;
    std::vector<std::string> args;
};

// GoogleTest uses this to print the parameter. Each argument is printed in quotes and followed by
// a space, and the name is left out.
void PrintTo(const Arguments &arguments, std::ostream *out)
{
    // Quoted, with bytes outside printable ASCII written as hexadecimal escapes.
    for (const std::string &arg : arguments.args) {
        *out << '"';
        for (const char c : arg) {
            const auto byte = static_cast<unsigned char>(c);
            // Printable ASCII is 0x20 through 0x7e; any other byte becomes \x plus its high and
            // low nibble. For example, the byte 0xff prints as \xff, and a space prints as itself.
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
    // The 500 x 500 at (100, 100) must hold even when the command line asks for another geometry,
    // such as -geometry 10x10+0+0.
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

TEST_F(Program, EndsWithTheToolkitsMessageWhenTheDisplayCannotBeReached)
{
    // The display number falls between 60000 and 64999, and nothing is started on it. Using the
    // pid keeps parallel test processes apart; for example, pid 12345 gives ":62345".
    const std::string missing = ":" + std::to_string(60000 + getpid() % 5000);
    // The -display argument names the missing display, while the spawn itself still gets the
    // working server's name, so the failure can only come from the argument.
    program_ = spawnProgram(programPath(), {"-display", missing}, server_.display, errorPath_);
    ASSERT_GT(program_, 0);
    int status = 0;
    ASSERT_TRUE(waitForExit(program_, 10000, &status)) << "the program did not end";
    // The child has been reaped, so TearDown must not kill that pid.
    program_ = -1;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by " << describeStatus(status);
    EXPECT_NE(WEXITSTATUS(status), 0);
    // The message must hold both the toolkit's phrase and the exact display name that failed.
    EXPECT_NE(errorOutput().find("failed to open display"), std::string::npos) << "standard error: " << errorOutput();
    EXPECT_NE(errorOutput().find(missing), std::string::npos) << "standard error: " << errorOutput();
}

TEST_F(Program, ExitsWithStatusZeroWhenItsWindowIsClosed)
{
    const Window window = launch();
    ASSERT_NE(window, 0u);
    expectRosette(waitForRosette(window, 500, 500), 500, 500);

    const Atom protocols = XInternAtom(display_, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    Atom *offered = nullptr;
    int count = 0;
    // XGetWMProtocols returns 0 when WM_PROTOCOLS is not set at all. The atom list it returns must
    // be freed with XFree.
    ASSERT_NE(XGetWMProtocols(display_, window, &offered, &count), 0);
    const bool acceptsClose = std::find(offered, offered + count, deleteWindow) != offered + count;
    XFree(offered);
    ASSERT_TRUE(acceptsClose) << "the window does not take part in WM_DELETE_WINDOW";

    // What a window manager sends when the user closes the window.
    XEvent close{};
    // Format 32 makes data.l the payload: l[0] carries the WM_DELETE_WINDOW atom and l[1] the
    // timestamp. Sent with an empty event mask, Xlib delivers the event to the client that created
    // the window, which here is the program.
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = protocols;
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(deleteWindow);
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &close);
    // XSync pushes the message out before the wait starts.
    XSync(display_, False);

    int status = 0;
    ASSERT_TRUE(waitForExit(program_, 10000, &status)) << "the program did not end after its window was closed";
    program_ = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "ended with " << describeStatus(status) << "; standard error: " << errorOutput();
}

TEST_F(Program, EndsWhenTheXServerGoesAway)
{
    const Window window = launch();
    ASSERT_NE(window, 0u);
    expectRosette(waitForRosette(window, 500, 500), 500, 500);

    // Our connection is closed first and nulled, so TearDown does not close it again. The program
    // must then exit by itself rather than die from a signal.
    XCloseDisplay(display_);
    display_ = nullptr;
    stopXvfb(server_);

    int status = 0;
    ASSERT_TRUE(waitForExit(program_, 10000, &status)) << "the program hangs after its X server ended";
    program_ = -1;
    EXPECT_TRUE(WIFEXITED(status)) << "ended by " << describeStatus(status) << " instead of exiting";
}

// ---------------------------------------------------------------------------------------------
// The harness and the screenshot tool that stand in for a display

TEST(Harness, NamesThePackageToInstallWhenXvfbIsMissing)
{
    // PATH is saved, treating unset as empty, then pointed at a directory without Xvfb. It is
    // restored right after the start attempt, before any expectation, so later tests can find
    // Xvfb.
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    setenv("PATH", "/nonexistent", 1);
    std::string error;
    XvfbServer server = startXvfb(&error);
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(server.pid, -1);
    EXPECT_NE(error.find("install the Debian package 'xvfb'"), std::string::npos) << "message: " << error;
}

TEST(Screenshot, SavesThePictureTheProgramShowsAsPng)
{
    const std::string output = ::testing::TempDir() + "rosette-screenshot-" + std::to_string(getpid()) + ".png";
    const pid_t tool = spawnProgram(SCREENSHOT_PATH, {output, programPath()}, "", "");
    ASSERT_GT(tool, 0);
    int status = 0;
    // The limit is 60000, six times that of the other waits, since the tool runs the whole program
    // itself.
    ASSERT_TRUE(waitForExit(tool, 60000, &status)) << "the screenshot tool did not finish";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "ended with " << describeStatus(status);

    const Image picture = readPng(output);
    // The PNG is deleted before the ASSERTs, so a failed check does not leave it behind.
    std::remove(output.c_str());
    ASSERT_EQ(picture.width, 500);
    ASSERT_EQ(picture.height, 500);
    EXPECT_TRUE(onlyColours(picture, white, grey, 0));
    EXPECT_TRUE(matchesProjection(picture, projectPass(500, 500), 1));
}

TEST(Screenshot, FailsWhenTheProgramShowsNoWindow)
{
    const std::string output = ::testing::TempDir() + "rosette-no-window-" + std::to_string(getpid()) + ".png";
    // /bin/false ends without any window. The tool must fail and must not write the output file.
    const pid_t tool = spawnProgram(SCREENSHOT_PATH, {output, "/bin/false"}, "", "/dev/null");
    ASSERT_GT(tool, 0);
    int status = 0;
    ASSERT_TRUE(waitForExit(tool, 60000, &status)) << "the screenshot tool did not finish";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "ended with " << describeStatus(status);
    EXPECT_NE(access(output.c_str(), F_OK), 0) << "a picture was saved although no window appeared";
}

// How rosette-samepng judges a picture against a 4 x 3 reference.
struct PictureComparison {
    const char *name;
    int width, height;
    // changedX and changedY give a pixel made black; changedX of -1 leaves the picture all white.
    int changedX, changedY; // a pixel made black, or -1
    int expectedStatus;
    // This text is searched for in rosette-samepng's standard error. An empty string is always
    // found, so "Equal" checks only the exit status.
    const char *expectedMessage;
};

void PrintTo(const PictureComparison &c, std::ostream *out)
{
    *out << c.name;
}

class SamePng : public ::testing::TestWithParam<PictureComparison> {};

TEST_P(SamePng, JudgesThePixelsAndNamesTheFirstThatDiffers)
{
    const PictureComparison &c = GetParam();
    const std::string stem = ::testing::TempDir() + "rosette-samepng-" + std::to_string(getpid());
    // The reference is 4 x 3 and all white: 36 bytes of 255.
    Image reference{4, 3, std::vector<unsigned char>(4 * 3 * 3, 255)};
    Image actual{c.width, c.height, std::vector<unsigned char>(static_cast<std::size_t>(c.width * c.height * 3), 255)};
    if (c.changedX >= 0) {
        // Pixels are stored row by row, three bytes each. For example, (2, 1) in a 4-wide picture
        // starts at (1 × 4 + 2) × 3 = 18, so bytes 18, 19 and 20 are set to black.
        const auto at = static_cast<std::size_t>((c.changedY * c.width + c.changedX) * 3);
        actual.rgb[at] = actual.rgb[at + 1] = actual.rgb[at + 2] = 0;
    }
    ASSERT_TRUE(writePng(reference, stem + "-reference.png"));
    ASSERT_TRUE(writePng(actual, stem + "-actual.png"));

    const std::string errorPath = stem + "-stderr";
    // The actual picture comes first and the reference second.
    const pid_t tool = spawnProgram(SAMEPNG_PATH, {stem + "-actual.png", stem + "-reference.png"}, "", errorPath);
    ASSERT_GT(tool, 0);
    int status = 0;
    ASSERT_TRUE(waitForExit(tool, 10000, &status)) << "rosette-samepng did not finish";
    // The message is read before the files are removed, and removal comes before the expectations,
    // so a failure leaves nothing behind.
    std::ifstream in(errorPath);
    const std::string message((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char *suffix : {"-reference.png", "-actual.png", "-stderr"}) {
        std::remove((stem + suffix).c_str());
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.expectedStatus)
        << "ended with " << describeStatus(status);
    EXPECT_NE(message.find(c.expectedMessage), std::string::npos) << "message: " << message;
}

INSTANTIATE_TEST_SUITE_P(
    Tool, SamePng,
    ::testing::Values(PictureComparison{"Equal", 4, 3, -1, -1, 0, ""},
                      PictureComparison{"OnePixelDiffers", 4, 3, 2, 1, 1,
                                        "1 pixels differ; the first is (2, 1): (0, 0, 0) instead of (255, 255, 255)"},
                      PictureComparison{"OtherSize", 3, 4, -1, -1, 1, "is 3 x 4"}),
    [](const ::testing::TestParamInfo<PictureComparison> &p) { return std::string(p.param.name); });

TEST(SamePngFiles, RefusesAFileThatIsNoPicture)
{
    const std::string text = ::testing::TempDir() + "rosette-not-a-picture-" + std::to_string(getpid());
    // The unnamed stream is written and closed within this one statement.
    std::ofstream(text) << "not a picture\n";
    const pid_t tool = spawnProgram(SAMEPNG_PATH, {text, text}, "", "/dev/null");
    ASSERT_GT(tool, 0);
    int status = 0;
    ASSERT_TRUE(waitForExit(tool, 10000, &status)) << "rosette-samepng did not finish";
    std::remove(text.c_str());
    // Status 2 for an unreadable file sets it apart from status 1 for pictures that differ.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << "ended with " << describeStatus(status);
}

} // namespace
