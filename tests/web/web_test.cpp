// The web build in headless Chromium. tests/web/drive_page.mjs serves the page from a local
// server on 127.0.0.1, opens it in Debian's Chromium, resizes the canvas and saves its pictures;
// here they are checked as the desktop pictures are, and against the desktop program's own
// pictures, drawn by its functions in this process's window.
#include "figure/figure.h"
#include "glwindow.h"
#include "picture.h"
#include "view/view.h"
#include "x11harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The sizes the canvas is given, in this order; the page starts at the first.
const Size canvasSizes[] = {{500, 500}, {1000, 500}, {500, 1000}};

std::string sizeText(Size size)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

bool onPath(const std::string &program)
{
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class WebPage : public ::testing::Test {
protected:
    // Drives the page once for all the tests; what went wrong, if anything, fails each of them.
    static void SetUpTestSuite()
    {
        output() = ::testing::TempDir() + "rosette-web-" + std::to_string(getpid());
        if (!onPath("node")) {
            failure() = "Node.js was not found: install the Debian package 'nodejs'";
        } else if (access(CHROMIUM_PATH, X_OK) != 0) {
            failure() = CHROMIUM_PATH " was not found: install the Debian package 'chromium'";
        } else if (access(WEB_BUILD "/rosette.html", R_OK) != 0) {
            failure() =
                "no web build in " WEB_BUILD ": build it with scripts/build-web.sh (Debian package 'emscripten')";
        } else {
            std::string command = "mkdir -p '" + output() +
                                  "' && CHROMIUM=" CHROMIUM_PATH " node " DRIVER " " WEB_BUILD " '" + output() + "'";
            for (const Size size : canvasSizes) {
                command += " " + sizeText(size);
            }
            const int status = std::system(command.c_str());
            if (status != 0) {
                failure() = "the page could not be driven in Chromium (" + command + ")";
            }
        }
    }

    static void TearDownTestSuite() { std::system(("rm -rf '" + output() + "'").c_str()); }

    void SetUp() override { ASSERT_TRUE(failure().empty()) << failure(); }

    static std::string &output()
    {
        static std::string path;
        return path;
    }

    static std::string &failure()
    {
        static std::string why;
        return why;
    }

    // What the page reported about itself, and every message it logged.
    static std::string pageReport() { return readFile(output() + "/page.txt"); }

    // The canvas's picture at the given size.
    static Image webPicture(Size size) { return readPng(output() + "/web-" + sizeText(size) + ".png"); }

    // The desktop program's picture in a window of the given size: drawn first at the window's
    // initial size, then resized and drawn again, as the program would be.
    static Image desktopPicture(Size size)
    {
        Image picture;
        for (const Size step : {Size{500, 500}, size}) {
            EXPECT_TRUE(resizeProgramWindow(step.width, step.height));
            reshapeView(step.width, step.height);
            displayFigure();
            picture = readPicture(step.width, step.height);
        }
        return picture;
    }
};

TEST_F(WebPage, IsTitledSmileyWithA500x500Canvas)
{
    const std::string report = pageReport();
    EXPECT_NE(report.find("title\t:)\n"), std::string::npos) << report;
    EXPECT_NE(report.find("canvas\t500x500\n"), std::string::npos) << report;
    EXPECT_NE(report.find("device pixel ratio\t1\n"), std::string::npos) << report;
}

TEST_F(WebPage, LogsNoErrors)
{
    std::istringstream lines(pageReport());
    std::string line;
    while (std::getline(lines, line)) {
        EXPECT_NE(line.rfind("log error", 0), 0u) << line;
    }
}

class WebCanvas : public WebPage, public ::testing::WithParamInterface<Size> {};

TEST_P(WebCanvas, ShowsTheDesktopPictureWithinAPixel)
{
    const Size size = GetParam();
    const Image web = webPicture(size);
    ASSERT_EQ(web.width, size.width) << "no picture of the canvas at " << sizeText(size);
    ASSERT_EQ(web.height, size.height);
    const Image desktop = desktopPicture(size);

    EXPECT_TRUE(onlyColours(web, white, grey, 0));
    EXPECT_TRUE(matchesProjection(web, projectPass(size.width, size.height), 1));

    const Box drawn = boundsOf(web, grey), wanted = boundsOf(desktop, grey);
    EXPECT_NEAR(drawn.left, wanted.left, 1);
    EXPECT_NEAR(drawn.right, wanted.right, 1);
    EXPECT_NEAR(drawn.bottom, wanted.bottom, 1);
    EXPECT_NEAR(drawn.top, wanted.top, 1);
    EXPECT_NEAR(static_cast<double>(drawn.count), static_cast<double>(wanted.count),
                0.02 * static_cast<double>(wanted.count))
        << "grey pixels";
    EXPECT_TRUE(matchesPicture(web, desktop, 1));
}

INSTANTIATE_TEST_SUITE_P(Sizes, WebCanvas, ::testing::ValuesIn(canvasSizes), sizeName);

} // namespace
