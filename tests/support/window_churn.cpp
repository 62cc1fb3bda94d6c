// A client that makes top-level windows come and go as fast as the X server takes them, for
// testing that whoever walks the window tree copes with windows that are gone by the time it asks
// about them, as Wine's helper windows often are, and keeps up with their events. Each window is
// titled, mapped, unmapped and destroyed; a few live at a time, 20 x 20 pixels in the screen's
// lower-right corner, clear of the program's window at any size the tests give it.
//     window_churn                       churns until it is ended, or until its X server goes
//                                        away or the process that started it ends
//     window_churn PROGRAM [ARGUMENTS]   once the first windows have come and gone, says so on
//                                        standard error and starts PROGRAM, which ends with the
//                                        churn; churns while PROGRAM runs, and then exits as it did
#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <deque>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// How many windows come and go before the program is started.
constexpr unsigned long windowsBeforeTheProgram = 64;

// Starts the program given on the command line as a child that dies with this process.
pid_t startProgram(char **argv)
{
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        execv(argv[0], argv);
        std::perror(argv[0]);
        _exit(127);
    }
    return pid;
}

// The exit status that passes on how the child ended, as a shell gives it.
int statusOf(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

int main(int argc, char **argv)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "window_churn: cannot open the display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    std::deque<Window> live;
    pid_t program = -1;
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
        if (made % 32 != 0) {
            XFlush(display);
            continue;
        }
        XSync(display, False);
        if (argc > 1 && program < 0 && made >= windowsBeforeTheProgram) {
            std::fprintf(stderr, "window_churn: %lu windows came and went; starting %s\n", made, argv[1]);
            program = startProgram(argv + 1);
        }
        int status = 0;
        if (program > 0 && waitpid(program, &status, WNOHANG) == program) {
            return statusOf(status);
        }
    }
}
