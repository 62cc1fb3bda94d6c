#pragma once

// A test fixture that starts a program on a virtual X server of the test's own and watches its
// window from outside through Xlib, as a user's desktop would see it. Shared by the tests of
// the Linux program and of the Windows program under Wine. An X error fails the test that
// caused it, naming the failed request, and the teardown still runs; so does an X error that
// the program itself printed.

#include "picture.h"
#include "x11harness.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// The program under test: built, the one built beside the tests, or the one ROSETTE_UNDER_TEST
// names (an installed copy, say).
std::string programUnderTest(const std::string &built);

// The lines of a program's output that tell of an X error: Xlib's "X Error of failed request",
// the harness's own "X error ...", Wine's "X protocol error".
std::vector<std::string> xErrorLines(const std::string &output);

// How a child process ended, in words: "exit status 1", "signal 9".
std::string describeStatus(int status);

// A line that Xlib prints when the X server refuses a request, and a shell script that prints it,
// then runs the program given as the shell's $0: a program that drew the right picture, but said
// that the X server refused one of its requests.
extern const std::string xErrorLine;
extern const std::string printAnXErrorThenRun;

class ProgramFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts a client beside the program that makes, maps, unmaps and destroys top-level windows
    // as fast as the X server takes them, away from the program's window, until the test ends:
    // windows that are gone by the time anyone asks about them, as Wine's helper windows are.
    void startWindowChurn();

    // Starts command (the program, or a runner such as Wine and the program) followed by args,
    // and waits for the window titled ":)"; 0, with a test failure, if none appears.
    Window launch(const std::vector<std::string> &command, const std::vector<std::string> &args);

    // Reads the window each time it is drawn on until done accepts the picture, the time is up or
    // the program has ended (a test failure, with how it ended); the last read.
    Image waitFor(Window window, const std::function<bool(const Image &)> &done, int seconds = 10);

    // Tells a complete picture of the given size: only white and the figure's grey, and the
    // figure where the camera puts it.
    static std::function<bool(const Image &)> completeRosette(int width, int height);

    // Waits for a complete picture of the given size.
    Image waitForRosette(Window window, int width, int height);

    // Checks that the picture is the rosette as it must look in a width x height window.
    void expectRosette(const Image &picture, int width, int height);

    // Resizes the window as a window manager would, and waits for the rosette at the new size.
    Image resizeTo(Window window, int width, int height);

    // Resizes the window from 500 x 500 to size as a window manager would, once the program has
    // drawn its first picture, and checks that the new picture is the rosette stretched from that
    // one; settled tells when the program has drawn the new picture. Returns the new picture.
    Image expectStretchedOnResize(Window window, Size size, const std::function<bool(const Image &)> &settled);

    // Covers the window with a black one and uncovers it, so that it must be repainted; the
    // picture once the program has repainted it to match expected, or the last read after ten
    // seconds.
    Image exposeAndWaitFor(Window window, const Image &expected);

    // Checks that the program, once it shows the rosette in its 500 x 500 window, repaints the
    // same picture when the window is exposed.
    void expectSamePictureAfterExpose(Window window);

    // Checks that the program's window, launched with windows of another client coming and going
    // beside it (startWindowChurn), is the one window with its title, shows the rosette, and
    // that the program ends with exit status 0 within closeTimeoutMs once it is closed.
    void expectFoundDrawnAndClosedAmidChurn(Window window, int closeTimeoutMs);

    // Asks the window to close as a window manager does when the user closes it.
    void sendDeleteWindow(Window window);

    // Closes the window as a window manager would and checks that the program then ends, within
    // timeoutMs, with exit status 0.
    void expectExitStatusZeroWhenClosed(Window window, int timeoutMs);

    // Whether the program, which ended with the wait status status, exited with status 0; *how
    // says how it ended.
    virtual bool exitedWithZero(int status, std::string *how) const;

    // Waits for the program to end after its window was closed; true with its wait status.
    bool waitForProgramExit(int timeoutMs, int *status);

    // Fails the test for each X error that the program printed; the teardown checks this too, as
    // a program that draws the right picture while the X server refuses its requests is not right.
    void expectNoXErrors();

    // What the program wrote to its standard error.
    std::string errorOutput() const;

    XvfbServer server_;
    Display *display_ = nullptr;
    pid_t program_ = -1;
    pid_t churn_ = -1;
    std::string errorPath_;
};
