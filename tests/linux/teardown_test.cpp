// The teardown of the tests that draw in their own process: once the display is closed, no more
// threads may run than before the window opened, however many that was (under QEMU the emulator
// keeps a thread of its own). A thread left running on purpose must be caught.
#include "glwindow.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace {

TEST(Teardown, CatchesAThreadStillRunningAfterTheDisplayIsClosed)
{
    char name[] = "teardown_test";
    char *argv[] = {name, nullptr};
    int argc = 1;
    std::string error;
    XvfbServer server = openProgramWindow(&argc, argv, &error);
    ASSERT_GT(server.pid, 0) << error;

    // A thread that outlives the display, as a renderer's thread would if it were not ended.
    std::mutex mutex;
    std::condition_variable released;
    bool done = false;
    std::thread survivor([&] {
        std::unique_lock<std::mutex> lock(mutex);
        released.wait(lock, [&] { return done; });
    });

    EXPECT_FALSE(closeProgramWindow(server, &error)) << "the teardown passed with a thread left running";
    EXPECT_NE(error.find("threads still run after the display was closed: 1 more than before the window opened"),
              std::string::npos)
        << "message: " << error;

    {
        const std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    released.notify_one();
    survivor.join();
}

} // namespace
