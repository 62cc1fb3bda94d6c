#include "glwindow.h"

#include "app/scene.h"

// GoogleTest comes before the X headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <thread>

namespace {

// The toolkit may ask for a repaint while events are pumped; the callers draw themselves.
void ignoreDisplay() {}
void ignoreReshape(int, int) {}

// X errors that arrived while no test was running, in words.
std::string &errorsOutsideTests()
{
    static std::string errors;
    return errors;
}

// Xlib's default handler would end the process; instead the error fails the running test, or,
// between tests, is kept for closeProgramWindow to report.
void reportXError(const std::string &message)
{
    if (::testing::UnitTest::GetInstance()->current_test_info() != nullptr) {
        ADD_FAILURE() << message;
    } else {
        errorsOutsideTests() += message + "\n";
    }
}

// How many threads this process runs, as the kernel lists them. Under an emulator such as QEMU
// that counts the emulator's own threads too.
int threadCount()
{
    DIR *tasks = opendir("/proc/self/task");
    if (tasks == nullptr) {
        return -1;
    }
    int count = 0;
    while (const dirent *entry = readdir(tasks)) {
        count += entry->d_name[0] != '.' ? 1 : 0;
    }
    closedir(tasks);
    return count;
}

// How many threads ran before the window opened: the teardown must leave no more.
int &threadsBeforeTheWindow()
{
    static int count = 0;
    return count;
}

} // namespace

XvfbServer openProgramWindow(int *argc, char **argv, std::string *error)
{
    threadsBeforeTheWindow() = threadCount();
    XvfbServer server = startXvfb(error);
    if (server.pid < 0) {
        return server;
    }
    setenv("DISPLAY", server.display.c_str(), 1);
    glutInit(argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_SINGLE | GLUT_DEPTH);
    glutInitWindowSize(500, 500);
    glutInitWindowPosition(100, 100);
    glutCreateWindow(":)");
    handleXErrors(glXGetCurrentDisplay(), reportXError);
    initScene();
    glutDisplayFunc(ignoreDisplay);
    glutReshapeFunc(ignoreReshape);
    return server;
}

bool closeProgramWindow(XvfbServer &server, std::string *error)
{
    Display *display = glXGetCurrentDisplay();
    // Everything drawn reaches the window, and the context lets go of it, while it still exists.
    glFinish();
    glXMakeCurrent(display, None, nullptr);

    // The toolkit makes the context current once more to destroy it with the window, so it is
    // released again here: a context still bound when the display closes is flushed to a window
    // that no longer exists (Mesa 25 does that), or lives on with the renderer's threads.
    glutDestroyWindow(glutGetWindow());
    glutMainLoopEvent();
    glXMakeCurrent(display, None, nullptr);
    XSync(display, False);

    // Closes the display; the renderer's threads end with it. A thread that has ended may still
    // be listed for a moment (under QEMU, after it was joined), so they are given up to two
    // seconds to leave, however slow the machine: a test that expects one to stay waits all of
    // it. One that still runs stays listed. Nothing tells a process that one of its threads has
    // left /proc/self/task (inotify sees no change in /proc, and a pidfd follows only a process,
    // not its threads), so the count is looked at again every 10 ms.
    glutExit();
    int threads = threadCount();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (threads > threadsBeforeTheWindow() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        threads = threadCount();
    }
    stopXvfb(server);

    *error = errorsOutsideTests();
    if (threads > threadsBeforeTheWindow()) {
        *error +=
            "threads still run after the display was closed: " + std::to_string(threads - threadsBeforeTheWindow()) +
            " more than before the window opened\n";
    }
    return error->empty();
}

bool resizeProgramWindow(int width, int height)
{
    // The toolkit asks the X server for the new size as it takes up its work, and learns of it
    // from the server's ConfigureNotify: between its rounds, the connection is waited on.
    glutReshapeWindow(width, height);
    glutMainLoopEvent();
    const long long deadline = nowMs() + boundMs(10000);
    while (glutGet(GLUT_WINDOW_WIDTH) != width || glutGet(GLUT_WINDOW_HEIGHT) != height) {
        if (!waitForEvent(glXGetCurrentDisplay(), -1, deadline)) {
            return false;
        }
        glutMainLoopEvent();
    }
    // Mesa takes up a window's new size at the next flush; without one, the first pass after a
    // resize would still draw into a buffer of the old size.
    glFlush();
    return true;
}

Image readPicture(int width, int height)
{
    glFinish();
    Image image;
    image.width = width;
    image.height = height;
    image.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_FRONT);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, image.rgb.data());
    return image;
}
