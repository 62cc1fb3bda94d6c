#include "x11harness.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// True when an executable named name is found on PATH.
bool onPath(const std::string &name)
{
    const char *path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) {
            end = dirs.size();
        }
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

} // namespace

long long nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace {

// The fixed arithmetic that machineSlowness times, in milliseconds: single-precision sines and
// square roots, as the program and Mesa's renderer spend their time on.
double arithmeticMs()
{
    const auto start = std::chrono::steady_clock::now();
    float sum = 0.0f;
    for (int i = 0; i < 4000000; ++i) {
        sum += std::sin(static_cast<float>(i) * 0.001f) * 0.5f + std::sqrt(static_cast<float>(i));
    }
    volatile float kept = sum; // so that the sum is not optimised away
    static_cast<void>(kept);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

double machineSlowness()
{
    // The arithmetic's time on an idle two-core amd64 machine, the one the bounds were set on.
    const double idleNativeMs = 25.0;
    static const double slowness = std::max(1.0, arithmeticMs() / idleNativeMs);
    return slowness;
}

long long boundMs(int nominalMs)
{
    return static_cast<long long>(nominalMs * machineSlowness());
}

std::string describeBound(int nominalMs)
{
    char words[96];
    std::snprintf(words, sizeof words, "%.1f s (%.1f s on an idle machine, times %.1f)",
                  static_cast<double>(boundMs(nominalMs)) / 1000.0, nominalMs / 1000.0, machineSlowness());
    return words;
}

namespace {

// A descriptor that becomes readable when the child pid ends, or -1 (errno says why).
int openPidfd(pid_t pid)
{
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

// Waits until one of fds is readable or the deadline (in nowMs's terms) passes; false then.
bool pollUntil(pollfd *fds, nfds_t count, long long deadline)
{
    for (;;) {
        const long long left = deadline - nowMs();
        if (left <= 0) {
            return false;
        }
        const int ready = poll(fds, count, static_cast<int>(left));
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
}

} // namespace

bool waitForEvent(Display *display, int fd, long long deadline)
{
    if (nowMs() >= deadline) {
        return false;
    }
    XFlush(display);
    while (XPending(display) == 0) {
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {fd, POLLIN, 0}};
        if (!pollUntil(fds, fd >= 0 ? 2 : 1, deadline)) {
            return false;
        }
        if ((fds[1].revents & POLLIN) != 0) {
            return true;
        }
    }
    return true;
}

namespace {

// In a freshly forked child: dies with the parent, so no server or program outlives a test.
void tieToParent()
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
}

// In a freshly forked child: sends the stream fd to path (opened for writing) or /dev/null.
void redirect(int fd, const std::string &path)
{
    const int target = open(path.empty() ? "/dev/null" : path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (target >= 0) {
        dup2(target, fd);
        close(target);
    }
}

// Does the image show more than one colour? A window shows one (black, say) until its program
// first paints it.
bool showsAPicture(const Image &image)
{
    for (std::size_t i = 3; i < image.rgb.size(); ++i) {
        if (image.rgb[i] != image.rgb[i % 3]) {
            return true;
        }
    }
    return false;
}

// The state of the harness's X error handler, one for the process as Xlib's handler is.
struct XErrorState {
    XErrorReporter report = nullptr;
    std::map<int, std::string> extensionNames; // by major opcode
    bool trapping = false;                     // a query about a window runs
    bool windowGone = false;                   // and the server said the window is gone
};

XErrorState &xErrors()
{
    static XErrorState state;
    return state;
}

// An X error in words, naming the failed request as Xlib's error database does.
std::string describeXError(Display *display, const XErrorEvent &event)
{
    char text[128] = "";
    XGetErrorText(display, event.error_code, text, sizeof text);
    std::string key = std::to_string(event.request_code);
    std::string numbers = key;
    const std::map<int, std::string> &extensions = xErrors().extensionNames;
    const auto extension = extensions.find(event.request_code);
    if (extension != extensions.end()) {
        key = extension->second + "." + std::to_string(event.minor_code);
        numbers = extension->second + " " + std::to_string(event.request_code) + "." + std::to_string(event.minor_code);
    }
    char request[128] = "";
    XGetErrorDatabaseText(display, "XRequest", key.c_str(), "unknown request", request, sizeof request);
    char resource[32];
    std::snprintf(resource, sizeof resource, "0x%lx", event.resourceid);
    return std::string("X error ") + text + " from request " + request + " (" + numbers + ") on resource " + resource;
}

// Takes an X error up: a trapped query's window being gone is noted, anything else reported.
int onXError(Display *display, XErrorEvent *event)
{
    XErrorState &state = xErrors();
    const bool gone =
        event->error_code == BadWindow || event->error_code == BadDrawable || event->error_code == BadMatch;
    if (state.trapping && gone) {
        state.windowGone = true;
    } else if (state.report != nullptr) {
        state.report(describeXError(display, *event));
    }
    return 0;
}

// Runs query, requests about a window that may be gone at any moment, with the errors saying so
// trapped: false when the window was gone, else what query gave. Errors of earlier requests are
// taken up before, so that they are reported as usual.
bool queryWindow(Display *display, const std::function<bool()> &query)
{
    XErrorState &state = xErrors();
    XSync(display, False);
    state.trapping = true;
    state.windowGone = false;
    const bool answered = query();
    XSync(display, False);
    state.trapping = false;
    return answered && !state.windowGone;
}

} // namespace

void handleXErrors(Display *display, XErrorReporter report)
{
    XErrorState &state = xErrors();
    state.report = report;
    int count = 0;
    char **names = XListExtensions(display, &count);
    for (int i = 0; i < count; ++i) {
        int major = 0, event = 0, error = 0;
        if (XQueryExtension(display, names[i], &major, &event, &error) != 0) {
            state.extensionNames[major] = names[i];
        }
    }
    XFreeExtensionList(names);
    XSetErrorHandler(onXError);
}

XvfbServer startXvfb(std::string *error)
{
    XvfbServer server;
    if (!onPath("Xvfb")) {
        *error = "Xvfb, the virtual X server, was not found on PATH: install the Debian package 'xvfb'";
        return server;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        *error = std::string("cannot create a pipe for Xvfb: ") + std::strerror(errno);
        return server;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        tieToParent();
        close(fds[0]);
        redirect(STDOUT_FILENO, "");
        redirect(STDERR_FILENO, "");
        // With -displayfd the server picks a free display number and writes it to the pipe; with
        // -noreset it stays up when its last client leaves, instead of refusing the next for a moment.
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24", "-nolisten", "tcp", "-noreset",
               static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        *error = std::string("cannot start Xvfb: ") + std::strerror(errno);
        return server;
    }
    std::string number;
    // Xvfb is up within a second on an idle machine; beside emulated suites it took over ten.
    const long long deadline = nowMs() + boundMs(30000);
    while (number.find('\n') == std::string::npos && nowMs() < deadline) {
        pollfd readable{fds[0], POLLIN, 0};
        if (poll(&readable, 1, 200) <= 0) {
            continue;
        }
        char buffer[32];
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        number.append(buffer, static_cast<std::size_t>(got));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        killProgram(pid);
        *error = "Xvfb started but reported no display number";
        return server;
    }
    server.pid = pid;
    server.display = ":" + number.substr(0, number.find('\n'));
    return server;
}

void stopXvfb(XvfbServer &server)
{
    if (server.pid > 0) {
        kill(server.pid, SIGTERM);
        int status = 0;
        if (!waitForExit(server.pid, 5000, &status)) {
            killProgram(server.pid);
        }
    }
    server.pid = -1;
}

pid_t spawnProgram(const std::string &program, const std::vector<std::string> &args, const std::string &display,
                   const std::string &errorPath)
{
    const pid_t pid = fork();
    if (pid == 0) {
        tieToParent();
        setenv("DISPLAY", display.c_str(), 1);
        if (!errorPath.empty()) {
            redirect(STDERR_FILENO, errorPath);
        }
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(program.c_str()));
        for (const std::string &arg : args) {
            argv.push_back(const_cast<char *>(arg.c_str()));
        }
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

bool waitForExit(pid_t pid, int timeoutMs, int *status)
{
    if (waitpid(pid, status, WNOHANG) == pid) {
        return true;
    }
    const int ended = openPidfd(pid);
    if (ended < 0) {
        return false;
    }
    pollfd exit{ended, POLLIN, 0};
    const bool exited = pollUntil(&exit, 1, nowMs() + boundMs(timeoutMs));
    close(ended);
    return exited && waitpid(pid, status, WNOHANG) == pid;
}

void killProgram(pid_t pid)
{
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

std::vector<Window> shownTopLevelWindows(Display *display)
{
    std::vector<Window> shown;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
        return shown;
    }
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        const bool viewable = queryWindow(display, [&] {
            return XGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.map_state == IsViewable;
        });
        if (viewable) {
            shown.push_back(children[i]);
        }
    }
    XFree(children);
    return shown;
}

std::string windowTitle(Display *display, Window window)
{
    char *name = nullptr;
    const bool named = queryWindow(display, [&] { return XFetchName(display, window, &name) != 0; });
    std::string title = named && name != nullptr ? name : "";
    if (name != nullptr) {
        XFree(name);
    }
    return title;
}

Geometry geometryOf(Display *display, Window window)
{
    Geometry geometry{0, 0, 0, 0};
    queryWindow(display, [&] {
        XWindowAttributes attributes;
        Window child = 0;
        if (XGetWindowAttributes(display, window, &attributes) == 0 ||
            XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &geometry.x, &geometry.y,
                                  &child) == 0) {
            return false;
        }
        geometry.width = attributes.width;
        geometry.height = attributes.height;
        return true;
    });
    return geometry;
}

std::vector<Window> shownWindowsTitled(Display *display, const std::string &title)
{
    std::vector<Window> titled;
    for (const Window window : shownTopLevelWindows(display)) {
        if (windowTitle(display, window) == title) {
            titled.push_back(window);
        }
    }
    return titled;
}

Window findWindowByTitle(Display *display, const std::string &title)
{
    const std::vector<Window> titled = shownWindowsTitled(display, title);
    return titled.empty() ? 0 : titled.front();
}

namespace {

// Asks the server to report changes of the windows' properties (their titles among them).
void watchProperties(Display *display, const std::vector<Window> &windows)
{
    // In one round trip, however many there are: some may be gone already.
    queryWindow(display, [&] {
        for (const Window window : windows) {
            XSelectInput(display, window, PropertyChangeMask);
        }
        return true;
    });
}

// Takes up the events queued on display when called, each without a request of its own: windows
// made are to be watched for a new title, and those that were mapped or renamed, and not
// destroyed again since, are to be looked at. Events that come meanwhile wait for the next
// call, so that windows which come and go without end cannot keep the caller here.
void takeUpWindowEvents(Display *display, std::vector<Window> *made, std::vector<Window> *candidates)
{
    for (int queued = XPending(display); queued > 0; --queued) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == CreateNotify) {
            made->push_back(event.xcreatewindow.window);
        } else if (event.type == MapNotify) {
            candidates->push_back(event.xmap.window);
        } else if (event.type == PropertyNotify && event.xproperty.atom == XA_WM_NAME) {
            candidates->push_back(event.xproperty.window);
        } else if (event.type == DestroyNotify) {
            const auto gone = [&event](Window window) { return window == event.xdestroywindow.window; };
            made->erase(std::remove_if(made->begin(), made->end(), gone), made->end());
            candidates->erase(std::remove_if(candidates->begin(), candidates->end(), gone), candidates->end());
        }
    }
}

// Watches the windows made for a new title, and finds the first candidate that is shown and
// titled title, or 0: all of it asked of the X server at once, in one round trip however many
// windows there are, through Xlib's XCB connection, whose replies and errors come back here. A
// window that is gone by then reads as not there.
Window watchAndFind(Display *display, const std::vector<Window> &made, const std::vector<Window> &candidates,
                    const std::string &title)
{
    xcb_connection_t *connection = XGetXCBConnection(display);
    const uint32_t watched = XCB_EVENT_MASK_PROPERTY_CHANGE;
    std::vector<xcb_void_cookie_t> watches;
    for (const Window window : made) {
        watches.push_back(xcb_change_window_attributes_checked(connection, static_cast<xcb_window_t>(window),
                                                               XCB_CW_EVENT_MASK, &watched));
    }
    std::vector<std::pair<xcb_get_window_attributes_cookie_t, xcb_get_property_cookie_t>> asked;
    for (const Window window : candidates) {
        const auto id = static_cast<xcb_window_t>(window);
        asked.emplace_back(xcb_get_window_attributes(connection, id),
                           xcb_get_property(connection, 0, id, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256));
    }
    for (const xcb_void_cookie_t cookie : watches) {
        std::free(xcb_request_check(connection, cookie));
    }
    Window found = 0;
    for (std::size_t i = 0; i < asked.size(); ++i) {
        xcb_generic_error_t *error = nullptr;
        xcb_get_window_attributes_reply_t *attributes =
            xcb_get_window_attributes_reply(connection, asked[i].first, &error);
        std::free(error);
        error = nullptr;
        xcb_get_property_reply_t *name = xcb_get_property_reply(connection, asked[i].second, &error);
        std::free(error);
        const bool shown = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        const bool titled =
            name != nullptr && std::string(static_cast<const char *>(xcb_get_property_value(name)),
                                           static_cast<std::size_t>(xcb_get_property_value_length(name))) == title;
        if (found == 0 && shown && titled) {
            found = candidates[i];
        }
        std::free(attributes);
        std::free(name);
    }
    return found;
}

} // namespace

Window waitForProgramWindow(Display *display, pid_t pid, const std::string &title, int timeoutMs, std::string *why)
{
    const long long deadline = nowMs() + boundMs(timeoutMs);
    const Window root = DefaultRootWindow(display);
    // From here on the server tells of every top-level window made, mapped or renamed, so the
    // windows already there are looked at once and the rest as their events come.
    XSelectInput(display, root, SubstructureNotifyMask);
    Window found = 0;
    const std::vector<Window> shown = shownTopLevelWindows(display);
    watchProperties(display, shown);
    for (const Window window : shown) {
        if (found == 0 && windowTitle(display, window) == title) {
            found = window;
        }
    }
    const int ended = openPidfd(pid);
    while (found == 0) {
        siginfo_t info{};
        // Has the child ended? Asked without reaping it, so that its pid stays its own.
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) {
            *why = "the program ended (status " + std::to_string(info.si_status) + ") before it showed its window";
            break;
        }
        if (!waitForEvent(display, ended, deadline)) {
            *why = "no window titled \"" + title + "\" appeared within " + describeBound(timeoutMs);
            break;
        }
        std::vector<Window> made, candidates;
        takeUpWindowEvents(display, &made, &candidates);
        found = watchAndFind(display, made, candidates, title);
    }
    if (ended >= 0) {
        close(ended);
    }
    XSelectInput(display, root, NoEventMask);
    XSync(display, False);
    return found;
}

Image grabWindow(Display *display, Window window)
{
    Image image;
    XWindowAttributes attributes;
    XImage *pixels = nullptr;
    const bool read = queryWindow(display, [&] {
        if (XGetWindowAttributes(display, window, &attributes) == 0) {
            return false;
        }
        pixels = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                           static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        return pixels != nullptr;
    });
    if (!read) {
        if (pixels != nullptr) {
            XDestroyImage(pixels);
        }
        return image;
    }
    image.width = attributes.width;
    image.height = attributes.height;
    image.rgb.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3);
    // Channel positions from the masks; the masks of a true-colour visual are 8 bits each.
    const auto shiftOf = [](unsigned long mask) {
        int shift = 0;
        while (mask != 0 && (mask & 1UL) == 0) {
            mask >>= 1;
            ++shift;
        }
        return shift;
    };
    const int redShift = shiftOf(pixels->red_mask);
    const int greenShift = shiftOf(pixels->green_mask);
    const int blueShift = shiftOf(pixels->blue_mask);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const unsigned long pixel = XGetPixel(pixels, x, y);
            // X rows run from the top down; the image's from the bottom up.
            unsigned char *out = &image.rgb[pixelIndex(image.width, x, image.height - 1 - y) * 3];
            out[0] = static_cast<unsigned char>((pixel >> redShift) & 0xff);
            out[1] = static_cast<unsigned char>((pixel >> greenShift) & 0xff);
            out[2] = static_cast<unsigned char>((pixel >> blueShift) & 0xff);
        }
    }
    XDestroyImage(pixels);
    return image;
}

Image waitForDrawing(Display *display, Window window, const std::function<bool(const Image &)> &done, int timeoutMs,
                     pid_t drawer)
{
    const long long deadline = nowMs() + boundMs(timeoutMs);
    int damageEvents = 0, damageErrors = 0;
    if (XDamageQueryExtension(display, &damageEvents, &damageErrors) == 0) {
        const char *problem = "the X server has no DAMAGE extension, so drawing on a window cannot be waited for";
        if (xErrors().report != nullptr) {
            xErrors().report(problem);
        } else {
            std::fprintf(stderr, "%s\n", problem);
        }
        return Image{};
    }
    // Damage is reported once the window is drawn on, and again once the report is taken up.
    Damage damage = 0;
    if (!queryWindow(display, [&] { return (damage = XDamageCreate(display, window, XDamageReportNonEmpty)) != 0; })) {
        return Image{};
    }
    Image picture = grabWindow(display, window);
    const int ended = drawer > 0 ? openPidfd(drawer) : -1;
    for (;;) {
        // Drawing reported while the read was made leaves that read behind already.
        XEvent event;
        bool drawn = XCheckTypedEvent(display, damageEvents + XDamageNotify, &event) != 0;
        if (!drawn && done(picture)) {
            break;
        }
        // Once the drawer has ended and its last drawing is taken up, nothing more will come.
        while (!drawn && waitForEvent(display, ended, deadline) && XPending(display) > 0) {
            XNextEvent(display, &event);
            drawn = event.type == damageEvents + XDamageNotify;
        }
        if (!drawn) {
            break;
        }
        // Taken up before the read, so that drawing during the read is reported again.
        XDamageSubtract(display, damage, 0, 0);
        picture = grabWindow(display, window);
    }
    if (ended >= 0) {
        close(ended);
    }
    queryWindow(display, [&] {
        XDamageDestroy(display, damage);
        return true;
    });
    return picture;
}

Image waitForPicture(Display *display, Window window, int width, int height, int timeoutMs)
{
    const auto isPicture = [&](const Image &read) {
        return read.width == width && read.height == height && showsAPicture(read);
    };
    const Image picture = waitForDrawing(display, window, isPicture, timeoutMs);
    return isPicture(picture) ? picture : Image{};
}
