// Runs a program on its own virtual X server and saves its window as a PNG file:
//     rosette-screenshot OUTPUT.png PROGRAM [ARGUMENTS...]
// The window is the one titled ":)"; the picture is taken once the program has drawn one on it.
// What the program writes to its standard error, an X error among it, goes to the tool's own.
#include "x11harness.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// How many X errors came that no query took up; any of them fails the tool.
int &unexpectedXErrors()
{
    static int count = 0;
    return count;
}

// Says an X error on standard error, where Xlib's default handler would end the tool unheard.
void reportXError(const std::string &message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    ++unexpectedXErrors();
}

// Finds the program's window on the server and saves its picture; false with a message if not.
bool capture(const std::string &displayName, pid_t program, const std::string &outputPath)
{
    Display *display = XOpenDisplay(displayName.c_str());
    if (display == nullptr) {
        std::fprintf(stderr, "cannot connect to the virtual X server %s\n", displayName.c_str());
        return false;
    }
    handleXErrors(display, reportXError);
    bool saved = false;
    std::string why;
    // A window shows within a second on an idle machine; the harness stretches the bound where
    // this one is slower (the server, the renderer and the program under an emulator, say).
    const int patienceMs = 20000;
    const Window window = waitForProgramWindow(display, program, ":)", patienceMs, &why);
    if (window == 0) {
        std::fprintf(stderr, "%s\n", why.c_str());
    } else {
        const Geometry size = geometryOf(display, window);
        const Image picture = waitForPicture(display, window, size.width, size.height, patienceMs);
        saved = !picture.rgb.empty() && writePng(picture, outputPath);
        if (!saved) {
            std::fprintf(stderr, "cannot save the picture to %s\n", outputPath.c_str());
        }
    }
    XCloseDisplay(display);
    return saved && unexpectedXErrors() == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.png PROGRAM [ARGUMENTS...]\n", argv[0]);
        return 2;
    }
    std::string error;
    XvfbServer server = startXvfb(&error);
    if (server.pid < 0) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const std::vector<std::string> args(argv + 3, argv + argc);
    const pid_t program = spawnProgram(argv[2], args, server.display, "");
    const bool saved = program > 0 && capture(server.display, program, argv[1]);
    killProgram(program);
    stopXvfb(server);
    return saved ? 0 : 1;
}
