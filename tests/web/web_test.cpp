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

// How the page lays the canvas out: its CSS size (or, for attributes, its backing store's) in a
// viewport of a width and device pixel ratio, as drive_page.mjs names the case.
struct Layout {
    const char *name;
    double cssWidth, cssHeight, ratio;
    int viewportWidth;
    bool attributes; // the page set the canvas's width and height attributes, not its CSS size
    bool phone;
};

const Layout layouts[] = {
    {"css-500x500-ratio-1", 500, 500, 1, 1200, false, false},
    {"css-1000x500-ratio-1", 1000, 500, 1, 1200, false, false},
    {"css-500x1000-ratio-1", 500, 1000, 1, 1200, false, false},
    {"css-500x500-ratio-2", 500, 500, 2, 1200, false, false},
    {"attributes-1000x500", 1000, 500, 1, 1200, true, false},
    {"phone-360x740-ratio-3", 360, 360, 3, 360, false, true},
    {"phone-412x915-ratio-2.625", 412, 412, 2.625, 412, false, true},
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

// The report's line that starts with the given fields, without them; "" when there is none.
std::string reported(const std::string &report, const std::string &start)
{
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(start + "\t", 0) == 0) {
            return line.substr(start.size() + 1);
        }
    }
    return "";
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

// Chromium and Firefox report what the console logged; WebKitGTK's driver reads no console, so
// there an uncaught error is seen where the page itself shows it, in its message.
TEST_P(WebPage, ShowsNoMessageAndLogsNoErrors)
{
    const std::string report = reportOf(GetParam());
    EXPECT_EQ(reported(report, "message"), "") << "the page says it cannot draw";
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        EXPECT_NE(line.rfind("log\terror", 0), 0u) << line;
    }
}

TEST_P(WebPage, SaysInWordsWhyItCannotDrawWithoutWebgl)
{
    const std::string report = reportOf(GetParam());
    EXPECT_EQ(reported(report, "no-webgl\tmessage"),
              "This browser cannot draw the rosette: it needs WebGL, which is turned off or not available here.");
    EXPECT_EQ(reported(report, "no-webgl\tcanvas shown"), "false");
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        EXPECT_EQ(line.find("uncaught"), std::string::npos) << line;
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
    const std::string line = reported(reportOf(engine), std::string("case\t") + layout.name);
    int width = 0, height = 0, scrollWidth = 0, viewportWidth = 0;
    double cssWidth = 0, cssHeight = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%dx%d\t%lfx%lf\t%d/%d", &width, &height, &cssWidth, &cssHeight, &scrollWidth,
                          &viewportWidth),
              6)
        << engine << " reported no picture for " << layout.name << ": \"" << line << "\"";

    // The backing store: the attributes the page set, or the CSS size times the device pixel
    // ratio, within a device pixel; a phone's canvas as wide as its screen, with nothing to scroll.
    EXPECT_NEAR(cssWidth, layout.attributes ? 500 : layout.cssWidth, 0.01);
    EXPECT_NEAR(cssHeight, layout.attributes ? 500 : layout.cssHeight, 0.01);
    EXPECT_NEAR(width, layout.cssWidth * (layout.attributes ? 1 : layout.ratio), 1.0);
    EXPECT_NEAR(height, layout.cssHeight * (layout.attributes ? 1 : layout.ratio), 1.0);
    EXPECT_EQ(viewportWidth, layout.viewportWidth);
    EXPECT_LE(scrollWidth, viewportWidth) << "the page scrolls sideways";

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

// Every layout in Chromium and Firefox, which emulate a phone's screen. WebKitGTK has no such
// emulation, and its device pixel ratio is GTK's window scale, a whole number, so it runs the
// desktop layouts only.
std::vector<CanvasCase> canvasCases()
{
    std::vector<CanvasCase> cases;
    for (const char *engine : engines) {
        for (const Layout &layout : layouts) {
            if (!(layout.phone && std::string(engine) == "webkit")) {
                cases.push_back({engine, layout});
            }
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
