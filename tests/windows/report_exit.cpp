// Starts a Windows program, waits for it to end and reports the exit code that Windows gives it,
// for the end-to-end tests under Wine:
//     report_exit.exe PROGRAM
// writes "exit code N" to standard error and exits with N, or with 1 when PROGRAM cannot be
// started. Under Wine the Unix wait status of a program is not always its exit code: once a
// process has told Wine's server that it exited, the server ends it with SIGKILL if it is still
// there half a second later, as it can be on a busy machine while the libraries under Wine wind
// down. The exit code was recorded before that, and is what this reports.
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: report_exit.exe PROGRAM\n");
        return 1;
    }
    std::string command = std::string("\"") + argv[1] + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process) == 0) {
        std::fprintf(stderr, "cannot start %s (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    std::fprintf(stderr, "exit code %lu\n", code);
    std::fflush(stderr);
    return static_cast<int>(code);
}
