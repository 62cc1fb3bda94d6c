// The web page in three browser engines: headless Chromium, Firefox ESR and WebKitGTK. The
// fixtures web_page_in_<engine> (drive_page.mjs) opened the page in each, served from 127.0.0.1,
// laid its canvas out at each size and device pixel ratio below, and saved what it showed into
// WEB_PAGES/<engine>/. Here the pictures are checked as the desktop pictures are, and against the
// desktop program's own picture at the same backing-store size, drawn by its functions in this
// process's window.
#include "figure/figure.h"
#include "glwindow.h"
#include "picture.h"
#include "view/view.h"
#include "x11harness.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char *const engines[] = {"chromium", "firefox", "webkit"};

// How the page lays the canvas out, as drive_page.mjs names the case: the canvas's CSS size (for
// attributes, its backing store's), the device pixel ratio it ends at, and the viewport's width
// in CSS pixels (0 where it is the engine's own: a browser's zoom narrows it, Firefox's change of
// ratio does not). The canvas's CSS size comes from the page's frame, the canvas's own style, a
// stylesheet or an <iframe> of the page's size; a phone's square is as large as its screen
// allows either way up. The page is served with its gzip copy, or without it, or opened from
// the disk.
struct Layout {
    const char *name;
    double cssWidth, cssHeight, ratio;
    int viewportWidth;
    bool attributes; // the page set the canvas's width and height attributes, not its CSS size
    bool inWebkit;   // WebKitGTK runs it: it has no phone's screen, and no zoom under WebDriver
};

const Layout layouts[] = {
    {"css-500x500-ratio-1", 500, 500, 1, 1200, false, true},
    {"css-1000x500-ratio-1", 1000, 500, 1, 1200, false, true},
    {"css-500x1000-ratio-1", 500, 1000, 1, 1200, false, true},
    {"css-500x500-ratio-2", 500, 500, 2, 1200, false, true},
    {"attributes-1000x500", 1000, 500, 1, 1200, true, true},
    {"inline-1000x500-ratio-1", 1000, 500, 1, 1200, false, true},
    {"stylesheet-400x400-ratio-2", 400, 400, 2, 1200, false, true},
    {"iframe-300x300-ratio-1", 300, 300, 1, 300, false, true},
    {"iframe-800x400-ratio-1", 400, 400, 1, 800, false, true},
    {"file-ratio-1", 500, 500, 1, 1200, false, true},
    {"uncompressed-ratio-1", 500, 500, 1, 1200, false, true},
    {"other-errors-1000x500-ratio-1", 1000, 500, 1, 1200, false, true},
    {"zoom-ratio-1-to-2", 500, 500, 2, 0, false, false},
    {"phone-360x740-ratio-3", 360, 360, 3, 360, false, false},
    {"phone-740x360-ratio-3", 360, 360, 3, 740, false, false},
    {"phone-412x915-ratio-2.625", 412, 412, 2.625, 412, false, false},
    {"phone-915x412-ratio-2.625", 412, 412, 2.625, 915, false, false},
    {"phone-360x740-turned-ratio-3", 360, 360, 3, 740, false, false},
};

std::string readFile(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string folderOf(const std::string &engine)
{
    return std::string(WEB_PAGES) + "/" + engine;
}

// What the engine's fixture reported about the page, one line each.
std::string reportOf(const std::string &engine)
{
    return readFile(folderOf(engine) + "/report.txt");
}

// The report's line that starts with the given fields, without them; "(not reported)" when there
// is none, so that a missing line never passes for an empty one.
std::string reported(const std::string &report, const std::string &start)
{
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(start + "\t", 0) == 0) {
            return line.substr(start.size() + 1);
        }
    }
    return "(not reported)";
}

// The desktop program's picture in a window of the given size: drawn first at the window's
// initial size, then resized and drawn again, as the program would be.
Image desktopPicture(Size size)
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

class WebPage : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override { ASSERT_FALSE(reportOf(GetParam()).empty()) << "no report in " << folderOf(GetParam()); }
};

TEST_P(WebPage, IsTitledSmileyWithTheProgramsIcon)
{
    const std::string report = reportOf(GetParam());
    EXPECT_EQ(reported(report, "title"), ":)");
    EXPECT_EQ(reported(report, "icon"), "rosette-icon.png\t200");
    const Image served = readPng(folderOf(GetParam()) + "/icon.png");
    const Image own = readPng(ICON_PATH);
    ASSERT_GT(own.width, 0) << "cannot read " ICON_PATH;
    EXPECT_TRUE(samePicture(served, own, 0)) << "the page's icon is not the program's";
}

// Chromium and Firefox report what the console logged (but for the errors the driver provoked);
// WebKitGTK's driver reads no console, so there an uncaught error is seen where the page itself
// shows it, in its message, which each layout checks.
TEST_P(WebPage, LogsNoErrors)
{
    const std::string report = reportOf(GetParam());
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        EXPECT_NE(line.rfind("log\terror", 0), 0u) << line;
    }
}

// Errors that are not the program's: the browser's ResizeObserver loop notification and another
// script's. The page saw them, and went on drawing (its layout is checked as the others are).
TEST_P(WebPage, DrawsOnAfterErrorsThatAreNotTheProgramsOwn)
{
    const std::string seen = reported(reportOf(GetParam()), "other errors\tother-errors-1000x500-ratio-1");
    EXPECT_NE(seen.find("ResizeObserver loop"), std::string::npos) << "no ResizeObserver notification: " << seen;
    EXPECT_NE(seen.find("provoked: another script"), std::string::npos) << "no error of another script: " << seen;
}

// The program's own errors: it aborts (its WebAssembly cannot be instantiated), or a WebGL call it
// makes throws. Then the page says it stopped, and hides the canvas. WebDriver cannot break
// WebAssembly before WebKitGTK's page runs, so there only the second is provoked.
TEST_P(WebPage, SaysInWordsThatTheProgramStoppedOnItsOwnErrors)
{
    const std::string report = reportOf(GetParam());
    const std::string stopped = "This browser cannot draw the rosette: the program stopped with an error";
    if (std::string(GetParam()) == "webkit") {
        EXPECT_EQ(reported(report, "own error\tabort").rfind("not here\t", 0), 0u) << "no reason given";
    } else {
        EXPECT_EQ(reported(report, "own error\tabort\tmessage"), stopped + ".");
        EXPECT_EQ(reported(report, "own error\tabort\tcanvas shown"), "false");
    }
    const std::string message = reported(report, "own error\texception\tmessage");
    EXPECT_EQ(message.rfind(stopped + " (", 0), 0u) << message;
    EXPECT_NE(message.find("provoked: a WebGL call failed"), std::string::npos) << message;
    EXPECT_EQ(reported(report, "own error\texception\tcanvas shown"), "false");
}

TEST_P(WebPage, SaysInWordsWhyItCannotDrawWithoutWebgl)
{
    const std::string report = reportOf(GetParam());
    EXPECT_EQ(reported(report, "no-webgl\tmessage"),
              "This browser cannot draw the rosette: it needs WebGL, which is turned off or not available here.");
    EXPECT_EQ(reported(report, "no-webgl\tcanvas shown"), "false");
    // Nothing of the program's ran, so nothing threw (but for the errors the driver provoked).
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("log\tprovoked\t", 0) != 0) {
            EXPECT_EQ(line.find("uncaught"), std::string::npos) << line;
        }
    }
}

TEST_P(WebPage, SaysInWordsWhyItCannotDrawWithoutJavascript)
{
    const std::string report = reportOf(GetParam());
    EXPECT_EQ(reported(report, "no-javascript\tnoscript"),
              "This page draws a nine-lobed rosette with JavaScript and WebGL. JavaScript is turned off in this "
              "browser, so it cannot draw it.");
    EXPECT_EQ(reported(report, "no-javascript\tcanvas shown"), "false");
}

INSTANTIATE_TEST_SUITE_P(Engines, WebPage, ::testing::ValuesIn(engines),
                         [](const ::testing::TestParamInfo<const char *> &p) { return std::string(p.param); });

// One layout in one engine.
struct CanvasCase {
    const char *engine;
    Layout layout;
};

void PrintTo(const CanvasCase &c, std::ostream *out)
{
    *out << c.engine << ", " << c.layout.name;
}

class WebCanvas : public ::testing::TestWithParam<CanvasCase> {};

TEST_P(WebCanvas, ShowsTheDesktopPictureAtItsBackingSize)
{
    const std::string engine = GetParam().engine;
    const Layout layout = GetParam().layout;
    const std::string report = reportOf(engine);
    const std::string line = reported(report, std::string("case\t") + layout.name);
    if (engine == "webkit" && !layout.inWebkit) {
        EXPECT_EQ(line.rfind("not here\t", 0), 0u) << "WebKitGTK ran " << layout.name << ": " << line;
        EXPECT_GT(line.size(), std::string("not here\t").size()) << "no reason given";
        return;
    }
    int width = 0, height = 0, scrollWidth = 0, scrollHeight = 0, viewportWidth = 0, viewportHeight = 0;
    double cssWidth = 0, cssHeight = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%dx%d\t%lfx%lf\t%dx%d/%dx%d", &width, &height, &cssWidth, &cssHeight,
                          &scrollWidth, &scrollHeight, &viewportWidth, &viewportHeight),
              8)
        << engine << " reported no picture for " << layout.name << ": \"" << line << "\"";
    EXPECT_EQ(reported(report, std::string("message\t") + layout.name), "") << "the page says it cannot draw";

    // The backing store: the attributes the page set, or the CSS size times the device pixel
    // ratio, within a device pixel; nothing to scroll, either way.
    EXPECT_NEAR(cssWidth, layout.attributes ? 500 : layout.cssWidth, 0.01);
    EXPECT_NEAR(cssHeight, layout.attributes ? 500 : layout.cssHeight, 0.01);
    EXPECT_NEAR(width, layout.cssWidth * (layout.attributes ? 1 : layout.ratio), 1.0);
    EXPECT_NEAR(height, layout.cssHeight * (layout.attributes ? 1 : layout.ratio), 1.0);
    if (layout.viewportWidth != 0) {
        EXPECT_EQ(viewportWidth, layout.viewportWidth);
    }
    EXPECT_LE(scrollWidth, viewportWidth) << "the page scrolls sideways";
    EXPECT_LE(scrollHeight, viewportHeight) << "the page scrolls up and down";

    const Image web = readPng(folderOf(engine) + "/" + layout.name + ".png");
    ASSERT_EQ(web.width, width) << "no picture of the canvas";
    ASSERT_EQ(web.height, height);
    const Image desktop = desktopPicture({width, height});
    EXPECT_TRUE(onlyColours(web, white, grey, 0));
    EXPECT_TRUE(matchesProjection(web, projectPass(width, height), 1));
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

// Every layout in every engine; where WebKitGTK cannot run one, the test checks that it says why.
std::vector<CanvasCase> canvasCases()
{
    std::vector<CanvasCase> cases;
    for (const char *engine : engines) {
        for (const Layout &layout : layouts) {
            cases.push_back({engine, layout});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Layouts, WebCanvas, ::testing::ValuesIn(canvasCases()),
                         [](const ::testing::TestParamInfo<CanvasCase> &p) {
                             std::string name = std::string(p.param.engine) + "_" + p.param.layout.name;
                             for (char &c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
                             }
                             return name;
                         });

} // namespace
