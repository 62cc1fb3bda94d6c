// The web page in three browser engines: headless Chromium, Firefox ESR and WebKitGTK. The
// fixtures web_page_in_<engine> (drive_page.mjs) opened the page in each, served from 127.0.0.1,
// laid its canvas out at each size and device pixel ratio below, and saved what it showed into
// WEB_PAGES/<engine>/. Here the pictures are checked as the desktop pictures are, and against the
// desktop program's own picture at the same backing-store size, drawn by its functions in this
// process's window.
#include "figure/figure.h"
#include "glwindow.h"
#include "pass_digest.h"
#include "picture.h"
#include "view/view.h"
#include "x11harness.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char *const engines[] = {"chromium", "firefox", "webkit"};

// A layout of layouts.json, the one table that drive_page.mjs lays the page out by: its name, and
// what the canvas must then be. Its CSS size; the device pixel ratio it ends at; the viewport's
// width in CSS pixels (0 where it is the engine's own); the width and height attributes that the
// page gave the canvas, or 0, which then make its backing store; and whether WebKitGTK runs it.
struct Layout {
    const char *name;
    double cssWidth, cssHeight, ratio;
    int viewportWidth;
    int attributesWidth, attributesHeight;
    bool inWebkit;
};

const Layout layouts[] = {
#include "web_layouts.inc"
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

// The driver reported each layout of the table, and none besides: a report from a driver that
// lays the page out by another table is not taken for this one's.
TEST_P(WebPage, ReportsEveryLayoutOfTheTableAndNoOther)
{
    std::set<std::string> table;
    for (const Layout &layout : layouts) {
        table.insert(layout.name);
    }
    std::set<std::string> reportedCases;
    std::istringstream lines(reportOf(GetParam()));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("case\t", 0) == 0) {
            reportedCases.insert(line.substr(5, line.find('\t', 5) - 5));
        }
    }
    for (const std::string &name : reportedCases) {
        EXPECT_EQ(table.count(name), 1u) << "the report has a layout that is not in layouts.json: " << name;
    }
    for (const std::string &name : table) {
        EXPECT_EQ(reportedCases.count(name), 1u) << "the report has no line for the layout " << name;
    }
}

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

// The page makes the canvas's WebGL context before the program starts, for the program to draw
// in: it must be what GLUT makes for the program's display mode, RGBA, single-buffered, with
// depth. So a depth buffer, no alpha or stencil buffer, no multisampling, and a picture that
// stays once drawn, as the desktop's single-buffered window keeps it.
TEST_P(WebPage, DrawsInTheContextTheProgramsDisplayModeAsksFor)
{
    EXPECT_EQ(reported(reportOf(GetParam()), "context"),
              "alpha false, antialias false, depth true, stencil false, preserveDrawingBuffer true");
}

// What the page's repaint gave WebGL, as the page's draw recorder saw it: the desktop program's
// vertices, all of them and bit for bit, as the digest that every platform checks says.
TEST_P(WebPage, DrawsTheVerticesOfTheDesktopProgram)
{
    const std::string drawn = reported(reportOf(GetParam()), "drawn");
    const std::size_t tab = drawn.find('\t');
    ASSERT_NE(tab, std::string::npos) << "the report says nothing of what was drawn: " << drawn;
    EXPECT_EQ(drawn.substr(0, tab), "159092") << "vertices drawn in one repaint";
    EXPECT_EQ(drawn.substr(tab + 1), recordedPassDigest) << "digest of the vertices drawn in one repaint";
}

// What the console logged, but for the errors the driver provoked: Chromium's and Firefox's
// drivers report it, and in WebKitGTK, whose driver reads no console, a recorder that the test's
// server puts at the top of the page keeps it.
TEST_P(WebPage, LogsNoErrors)
{
    const std::string report = reportOf(GetParam());
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        EXPECT_NE(line.rfind("log\terror", 0), 0u) << line;
    }
}

// The controls of that: an error the page was made to log and one it was made to throw both
// reached the log, as errors, so an empty log means a page that logged none.
TEST_P(WebPage, SeesTheErrorsThePageIsMadeToLogAndThrow)
{
    const std::string report = reportOf(GetParam());
    for (const std::string control : {"logged", "thrown"}) {
        EXPECT_EQ(reported(report, "console control\t" + control), "seen") << control;
        bool logged = false;
        std::istringstream lines(report);
        for (std::string line; std::getline(lines, line);) {
            logged = logged || (line.rfind("log\tcontrol error\t", 0) == 0 &&
                                line.find("rosette console control: " + control) != std::string::npos);
        }
        EXPECT_TRUE(logged) << "the " << control << " control is not in the log as an error";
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
    // Nothing of the program's ran, so nothing threw (but for the errors the driver provoked,
    // and the console's controls).
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("log\tprovoked\t", 0) != 0 && line.rfind("log\tcontrol ", 0) != 0) {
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
    EXPECT_EQ(reported(report, std::string("shown\t") + layout.name), "true") << "the canvas is not shown";

    // The backing store: the attributes the page set, or the CSS size times the device pixel
    // ratio, within a device pixel; nothing to scroll, either way.
    const bool attributes = layout.attributesWidth > 0;
    EXPECT_NEAR(cssWidth, layout.cssWidth, 0.01);
    EXPECT_NEAR(cssHeight, layout.cssHeight, 0.01);
    EXPECT_NEAR(width, attributes ? layout.attributesWidth : layout.cssWidth * layout.ratio, 1.0);
    EXPECT_NEAR(height, attributes ? layout.attributesHeight : layout.cssHeight * layout.ratio, 1.0);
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
