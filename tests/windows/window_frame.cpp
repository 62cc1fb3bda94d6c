// Reports, as Windows itself sees it, where the program's window titled ":)" stands: its outer
// frame and its client area in screen coordinates, in real pixels whatever the display scaling;
// and the system's dots per inch. Run under Wine beside the program:
//     window_frame.exe
// prints "frame LEFT TOP RIGHT BOTTOM client LEFT TOP RIGHT BOTTOM dpi SYSTEM" and exits with 0,
// or exits with 1 when no such window is found.
#include <windows.h>

#include <cstdio>

int main()
{
    // Coordinates as the screen has them, not scaled for a program unaware of scaling.
    SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const HWND window = FindWindowA(nullptr, ":)");
    if (window == nullptr) {
        std::fprintf(stderr, "no window titled \":)\"\n");
        return 1;
    }
    RECT frame{};
    GetWindowRect(window, &frame);
    RECT client{};
    GetClientRect(window, &client);
    POINT topLeft{client.left, client.top};
    POINT bottomRight{client.right, client.bottom};
    ClientToScreen(window, &topLeft);
    ClientToScreen(window, &bottomRight);
    std::printf("frame %ld %ld %ld %ld client %ld %ld %ld %ld dpi %u\n", frame.left, frame.top, frame.right,
                frame.bottom, topLeft.x, topLeft.y, bottomRight.x, bottomRight.y, GetDpiForSystem());
    return 0;
}
