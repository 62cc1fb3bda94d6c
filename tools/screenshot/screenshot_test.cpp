// The screenshot tool, rosette-screenshot, and the picture comparer, rosette-samepng, run as a
// user runs them: each to its end, on the real program and on windows made for the purpose.
#include "picture.h"
#include "program_fixture.h"
#include "x11harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The program under test, as the user's desktop starts it.
std::string programPath()
{
    return programUnderTest(ROSETTE_PATH);
}

// The text of the file at path.
std::string textOf(const std::string &path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs one of the tools to its end: its exit status, or -1, with a test failure, when it did not
// start, did not end within a minute (on an idle machine) or was ended by a signal.
int runTool(const std::string &tool, const std::vector<std::string> &args, const std::string &errorPath = "")
{
    const pid_t pid = spawnProgram(tool, args, "", errorPath);
    int status = 0;
    if (pid <= 0 || !waitForExit(pid, 60000, &status)) {
        killProgram(pid);
        ADD_FAILURE() << tool << " did not run to its end within " << describeBound(60000);
        return -1;
    }
    if (!WIFEXITED(status)) {
        ADD_FAILURE() << tool << " ended with " << describeStatus(status);
        return -1;
    }
    return WEXITSTATUS(status);
}

// The screenshot tool's picture of the window of program, run with args; empty, with a test
// failure, if it saved none. What the tool wrote to its standard error goes to *errors.
Image screenshotOf(const std::string &program, const std::vector<std::string> &args = {}, std::string *errors = nullptr)
{
    const std::string stem = ::testing::TempDir() + "rosette-screenshot-" + std::to_string(getpid());
    std::vector<std::string> toolArgs{stem + ".png", program};
    toolArgs.insert(toolArgs.end(), args.begin(), args.end());
    EXPECT_EQ(runTool(SCREENSHOT_PATH, toolArgs, stem + ".stderr"), 0)
        << "the screenshot tool failed; it said: " << textOf(stem + ".stderr");
    const Image picture = readPng(stem + ".png");
    if (errors != nullptr) {
        *errors = textOf(stem + ".stderr");
    }
    std::remove((stem + ".png").c_str());
    std::remove((stem + ".stderr").c_str());
    return picture;
}

// Checks a saved picture of the program's window: 500 x 500, white and grey only, and every
// point where the camera puts it.
void expectTheRosette(const Image &picture)
{
    ASSERT_EQ(picture.width, 500);
    ASSERT_EQ(picture.height, 500);
    EXPECT_TRUE(onlyColours(picture, white, grey, 0));
    EXPECT_TRUE(matchesProjection(picture, projectPass(500, 500), 1));
}

TEST(Screenshot, SavesThePictureTheProgramShowsAsPng)
{
    expectTheRosette(screenshotOf(programPath()));
}

TEST(Screenshot, TakesThePictureAmongWindowsThatComeAndGo)
{
    // The churn starts the program once its first windows have come and gone, and the program
    // dies with it: a picture taken proves that the churn ran while it was taken.
    std::string errors;
    const Image picture = screenshotOf(WINDOW_CHURN_PATH, {programPath()}, &errors);
    EXPECT_NE(errors.find("windows came and went; starting"), std::string::npos)
        << "the churn did not run before the program; the tool said: " << errors;
    expectTheRosette(picture);
}

TEST(Screenshot, PassesWhatTheProgramSaysOnToItsUser)
{
    std::string errors;
    screenshotOf("/bin/sh", {"-c", printAnXErrorThenRun, programPath()}, &errors);
    EXPECT_NE(errors.find(xErrorLine), std::string::npos) << "the tool said: " << errors;
}

TEST(Screenshot, WaitsForAWindowThatIsPaintedLate)
{
    // A window that stays black for a while must not be taken for a settled picture.
    const Image picture = screenshotOf(LATE_WINDOW_PATH);
    ASSERT_EQ(picture.width, 500);
    ASSERT_EQ(picture.height, 500);
    EXPECT_TRUE(probePixel(picture, 250, 250, grey, 0)) << "the square in the middle";
    EXPECT_TRUE(probePixel(picture, 10, 10, white, 0)) << "the background";
}

TEST(Screenshot, FailsWhenTheProgramShowsNoWindow)
{
    const std::string output = ::testing::TempDir() + "rosette-no-window-" + std::to_string(getpid()) + ".png";
    EXPECT_GT(runTool(SCREENSHOT_PATH, {output, "/bin/false"}, "/dev/null"), 0);
    EXPECT_NE(access(output.c_str(), F_OK), 0) << "a picture was saved although no window appeared";
}

// How rosette-samepng judges a picture against a 4 x 3 reference.
struct PictureComparison {
    const char *name;
    int width, height;
    int changedX, changedY; // a pixel made black, or -1
    int expectedStatus;
    const char *expectedMessage;
};

void PrintTo(const PictureComparison &c, std::ostream *out)
{
    *out << c.name;
}

class SamePng : public ::testing::TestWithParam<PictureComparison> {};

TEST_P(SamePng, JudgesThePixelsAndNamesTheFirstThatDiffers)
{
    const PictureComparison &c = GetParam();
    const std::string stem = ::testing::TempDir() + "rosette-samepng-" + std::to_string(getpid());
    Image reference{4, 3, std::vector<unsigned char>(4 * 3 * 3, 255)};
    Image actual{c.width, c.height, std::vector<unsigned char>(static_cast<std::size_t>(c.width * c.height * 3), 255)};
    if (c.changedX >= 0) {
        const auto at = static_cast<std::size_t>((c.changedY * c.width + c.changedX) * 3);
        actual.rgb[at] = actual.rgb[at + 1] = actual.rgb[at + 2] = 0;
    }
    ASSERT_TRUE(writePng(reference, stem + "-reference.png"));
    ASSERT_TRUE(writePng(actual, stem + "-actual.png"));

    const std::string errorPath = stem + "-stderr";
    const int status = runTool(SAMEPNG_PATH, {stem + "-actual.png", stem + "-reference.png"}, errorPath);
    const std::string message = textOf(errorPath);
    for (const char *suffix : {"-reference.png", "-actual.png", "-stderr"}) {
        std::remove((stem + suffix).c_str());
    }
    EXPECT_EQ(status, c.expectedStatus);
    EXPECT_NE(message.find(c.expectedMessage), std::string::npos) << "message: " << message;
}

INSTANTIATE_TEST_SUITE_P(
    Tool, SamePng,
    ::testing::Values(PictureComparison{"Equal", 4, 3, -1, -1, 0, ""},
                      PictureComparison{"OnePixelDiffers", 4, 3, 2, 1, 1,
                                        "1 pixels differ; the first is (2, 1): (0, 0, 0) instead of (255, 255, 255)"},
                      PictureComparison{"OtherSize", 3, 4, -1, -1, 1, "is 3 x 4"}),
    [](const ::testing::TestParamInfo<PictureComparison> &p) { return std::string(p.param.name); });

TEST(SamePngFiles, RefusesAFileThatIsNoPicture)
{
    const std::string text = ::testing::TempDir() + "rosette-not-a-picture-" + std::to_string(getpid());
    std::ofstream(text) << "not a picture\n";
    EXPECT_EQ(runTool(SAMEPNG_PATH, {text, text}, "/dev/null"), 2);
    std::remove(text.c_str());
}

} // namespace
