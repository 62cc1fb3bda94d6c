/*
 * Runs the program under test against a private Xvfb server and checks what it draws, how it
 * repaints and how it ends. SetUp starts the server, opens a connection, routes X errors to test
 * failures and picks a per-process file for the program's standard error. TearDown kills the
 * program, scans that file for X errors and undoes the rest. launch starts the program and finds
 * its window; the waiting helpers grab the window until a predicate holds and note when the
 * program died first. Tests resize, cover or close the window through Xlib on the same connection.
 */
#include "program_fixture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// Worded like an Xlib error report, so xErrorLines picks it up through its "x error" match.
const std::string xErrorLine = "X Error of failed request:  BadWindow (invalid Window parameter)";
// A shell command that writes that line to standard error and then execs "$0", which under sh -c
// is the first argument after the command string.
const std::string printAnXErrorThenRun = "echo '" + xErrorLine + "' >&2; exec \"$0\"";

namespace {

// An X error that no query took up fails the running test.
void failTheTest(const std::string &message)
{
    ADD_FAILURE() << message;
}

} // namespace

std::string programUnderTest(const std::string &built)
{
    const char *chosen = std::getenv("ROSETTE_UNDER_TEST");
    // A non-empty ROSETTE_UNDER_TEST names another executable; unset or empty falls back to the
    // built path.
    return chosen != nullptr && *chosen != '\0' ? chosen : built;
}

std::vector<std::string> xErrorLines(const std::string &output)
{
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        std::string lower = line;
        // Lowercased through unsigned char because std::tolower on a negative char is undefined;
        // matching is then case-insensitive, and matching lines are kept whole and in order.
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower.find("x error") != std::string::npos || lower.find("x protocol error") != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::string describeStatus(int status)
{
    // A normal exit with 1 reads "exit status 1", a kill reads "signal 9", and anything else falls
    // through to the raw number.
    if (WIFEXITED(status)) {
        return "exit status " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return "signal " + std::to_string(WTERMSIG(status));
    }
    return "wait status " + std::to_string(status);
}

void ProgramFixture::SetUp()
{
    // Timed before anything of the test's runs beside it; the log says how far waits reach here.
    std::printf("waits are bounded at %.1f times their bounds on an idle machine\n", machineSlowness());
    // Order matters: the display name comes from the started server and handleXErrors needs the
    // open connection. An ASSERT ends SetUp early, which is why TearDown checks display_.
    std::string error;
    server_ = startXvfb(&error);
    ASSERT_GT(server_.pid, 0) << error;
    display_ = XOpenDisplay(server_.display.c_str());
    ASSERT_NE(display_, nullptr) << "cannot connect to " << server_.display;
    handleXErrors(display_, failTheTest);
    // The process id keeps this standard error file apart from other test processes sharing the
    // temporary directory.
    errorPath_ = ::testing::TempDir() + "rosette-stderr-" + std::to_string(getpid());
}

void ProgramFixture::TearDown()
{
    // The program is stopped before its standard error is read, so the file holds all it wrote;
    // the file is removed last.
    killProgram(program_);
    expectNoXErrors();
    // Windows came and went all through the test, or it proved nothing.
    int status = 0;
    // A zero timeout makes this a poll of whether the churn has already ended.
    if (churn_ > 0 && waitForExit(churn_, 0, &status)) {
        ADD_FAILURE() << "the window churn ended before the test did, with " << describeStatus(status);
        churn_ = -1;
    }
    killProgram(churn_);
    if (display_ != nullptr) {
        XCloseDisplay(display_);
    }
    stopXvfb(server_);
    std::remove(errorPath_.c_str());
}

void ProgramFixture::startWindowChurn()
{
    churn_ = spawnProgram(WINDOW_CHURN_PATH, {}, server_.display, "");
    ASSERT_GT(churn_, 0) << "cannot start " << WINDOW_CHURN_PATH;
}

Window ProgramFixture::launch(const std::vector<std::string> &command, const std::vector<std::string> &args)
{
    std::vector<std::string> all(command.begin() + 1, command.end());
    all.insert(all.end(), args.begin(), args.end());
    program_ = spawnProgram(command.front(), all, server_.display, errorPath_);
    EXPECT_GT(program_, 0) << "cannot start " << command.front();
    std::string why;
    // Waits up to 30000 ms for a window of this pid titled ":)". EXPECT is used instead of ASSERT
    // because ASSERT only returns from void functions; a miss returns 0.
    const Window window = waitForProgramWindow(display_, program_, ":)", 30000, &why);
    EXPECT_NE(window, 0u) << why << "; standard error: " << errorOutput();
    return window;
}

Image ProgramFixture::waitFor(Window window, const std::function<bool(const Image &)> &done, int seconds)
{
    // waitForDrawing takes milliseconds, hence seconds * 1000.
    Image picture = waitForDrawing(display_, window, done, seconds * 1000, program_);
    // Asked without reaping the program, so that a test can still wait for its end.
    siginfo_t info{};
    // Checked only if done never held: WNOHANG returns at once with si_pid 0 while the program
    // runs, so a matching si_pid means it ended; WNOWAIT leaves it unreaped for
    // waitForProgramExit.
    if (!done(picture) && waitid(P_PID, static_cast<id_t>(program_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == program_) {
        ADD_FAILURE() << "the program ended (" << (info.si_code == CLD_EXITED ? "exit status " : "signal ")
                      << info.si_status
                      << ") before it drew what the test waits for; standard error: " << errorOutput();
    }
    return picture;
}

std::function<bool(const Image &)> ProgramFixture::completeRosette(int width, int height)
{
    // The points are projected once, not per picture; a picture passes only at the exact size, in
    // exact white and grey, with figure and points matching within one pixel.
    return [width, height, points = projectPass(width, height)](const Image &picture) {
        return picture.width == width && picture.height == height && onlyColours(picture, white, grey, 0) &&
               matchesProjection(picture, points, 1);
    };
}

Image ProgramFixture::waitForRosette(Window window, int width, int height)
{
    return waitFor(window, completeRosette(width, height));
}

void ProgramFixture::expectRosette(const Image &picture, int width, int height)
{
    // A wrong size stops the check, since the projection was made for width x height.
    ASSERT_EQ(picture.width, width);
    ASSERT_EQ(picture.height, height);
    EXPECT_TRUE(onlyColours(picture, white, grey, 0));
    EXPECT_TRUE(matchesProjection(picture, projectPass(width, height), 1));
}

Image ProgramFixture::resizeTo(Window window, int width, int height)
{
    XResizeWindow(display_, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // XSync makes the server take the resize before the wait for the redrawn rosette starts.
    XSync(display_, False);
    return waitForRosette(window, width, height);
}

Image ProgramFixture::expectStretchedOnResize(Window window, Size size,
                                              const std::function<bool(const Image &)> &settled)
{
    // The reference box comes from the rosette at 500 x 500, which stretchedFrom scales to the new
    // size.
    const Box square = boundsOf(waitForRosette(window, 500, 500), grey);
    XResizeWindow(display_, window, static_cast<unsigned>(size.width), static_cast<unsigned>(size.height));
    XSync(display_, False);
    const Image picture = waitFor(window, settled);
    expectRosette(picture, size.width, size.height);
    EXPECT_TRUE(stretchedFrom(boundsOf(picture, grey), square, size));
    return picture;
}

Image ProgramFixture::exposeAndWaitFor(Window window, const Image &expected)
{
    // A black window laid over the program's and taken away again, as another window on a
    // desktop would be: the X server then asks the program's windows, which have no background
    // of their own to restore, to repaint what was covered, and the black stays until they do.
    // The server is held meanwhile, so that the program cannot repaint before the black is seen.
    const Geometry at = geometryOf(display_, window);
    // Until XUngrabServer the server serves only this connection, so the cover is mapped, removed
    // and grabbed over before the program can answer the exposure.
    XGrabServer(display_);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display_, DefaultScreen(display_));
    const Window cover =
        XCreateWindow(display_, DefaultRootWindow(display_), at.x, at.y, static_cast<unsigned>(at.width),
                      static_cast<unsigned>(at.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display_, cover);
    XSync(display_, False);
    XUnmapWindow(display_, cover);
    XDestroyWindow(display_, cover);
    XSync(display_, False);
    const Image covered = grabWindow(display_, window);
    XUngrabServer(display_);
    XSync(display_, False);
    // Pure black at the centre shows the cover reached the window and the repaint is still to
    // come.
    EXPECT_TRUE(probePixel(covered, expected.width / 2, expected.height / 2, Rgb{0, 0, 0}, 0))
        << "the window was not painted over";
    // The lambda holds expected by reference, which waitFor uses only before it returns.
    return waitFor(window, [&](const Image &picture) { return samePicture(picture, expected, 0); });
}

void ProgramFixture::expectSamePictureAfterExpose(Window window)
{
    ASSERT_NE(window, 0u) << "the program showed no window";
    const Image first = waitForRosette(window, 500, 500);
    expectRosette(first, 500, 500);
    EXPECT_TRUE(samePicture(exposeAndWaitFor(window, first), first, 0));
}

void ProgramFixture::expectFoundDrawnAndClosedAmidChurn(Window window, int closeTimeoutMs)
{
    ASSERT_NE(window, 0u) << "the program's window was not found among the windows that come and go";
    // Among all the churned windows, exactly one shown window has the title ":)".
    EXPECT_EQ(shownWindowsTitled(display_, ":)").size(), 1u);
    expectRosette(waitForRosette(window, 500, 500), 500, 500);
    expectExitStatusZeroWhenClosed(window, closeTimeoutMs);
}

void ProgramFixture::sendDeleteWindow(Window window)
{
    const Atom protocols = XInternAtom(display_, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    Atom *offered = nullptr;
    int count = 0;
    // The window must list WM_DELETE_WINDOW in WM_PROTOCOLS, or the message below is not a close
    // it agreed to handle; the list is freed with XFree.
    ASSERT_NE(XGetWMProtocols(display_, window, &offered, &count), 0) << "the window names no WM protocols";
    const bool acceptsClose = std::find(offered, offered + count, deleteWindow) != offered + count;
    XFree(offered);
    ASSERT_TRUE(acceptsClose) << "the window does not take part in WM_DELETE_WINDOW";

    // A WM_PROTOCOLS client message in 32-bit format: the protocol atom in the first long, the
    // timestamp in the second.
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = protocols;
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(deleteWindow);
    close.xclient.data.l[1] = CurrentTime;
    // An empty event mask sends the event to the client that created the window, the program under
    // test.
    XSendEvent(display_, window, False, NoEventMask, &close);
    XSync(display_, False);
}

void ProgramFixture::expectExitStatusZeroWhenClosed(Window window, int timeoutMs)
{
    sendDeleteWindow(window);
    int status = 0;
    ASSERT_TRUE(waitForProgramExit(timeoutMs, &status)) << "the program did not end after its window was closed";
    std::string how;
    EXPECT_TRUE(exitedWithZero(status, &how)) << "ended with " << how << "; standard error: " << errorOutput();
}

bool ProgramFixture::exitedWithZero(int status, std::string *how) const
{
    *how = describeStatus(status);
    // Only a normal exit with status 0 counts; how is filled in either way.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool ProgramFixture::waitForProgramExit(int timeoutMs, int *status)
{
    if (!waitForExit(program_, timeoutMs, status)) {
        return false;
    }
    // The program has been waited for, so TearDown then passes -1 to killProgram instead of this
    // pid.
    program_ = -1;
    return true;
}

void ProgramFixture::expectNoXErrors()
{
    for (const std::string &line : xErrorLines(errorOutput())) {
        // Each matching line is its own failure, so all of them are listed.
        ADD_FAILURE() << "the program printed an X error: " << line;
    }
}

std::string ProgramFixture::errorOutput() const
{
    std::ifstream in(errorPath_);
    std::stringstream text;
    // The whole file as one string, empty if it cannot be opened.
    text << in.rdbuf();
    return text.str();
}
