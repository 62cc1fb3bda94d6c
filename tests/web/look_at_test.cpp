// The browser build's own gluLookAt (platform/web), compiled here as webGluLookAt beside desktop
// GLU's, in a window of the program's on a private X server: for the same arguments, and from the
// same matrix, both must leave the same modelview matrix.
#include "glwindow.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>

extern "C" void GLAPIENTRY webGluLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY,
                                        GLdouble centerZ, GLdouble upX, GLdouble upY, GLdouble upZ);

namespace {

using Matrix = std::array<GLdouble, 16>;

const Matrix identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// A matrix to begin from that is not the identity: scaled, sheared and moved.
const Matrix skewed = {2, 0.5, 0, 0, 0, 1.5, 0.25, 0, 0.1, 0, 0.75, 0, 3, -4, 5, 1};

struct LookAtCase {
    const char *name;
    std::array<GLdouble, 9> arguments; // eye, centre, up
    Matrix start;
};

void PrintTo(const LookAtCase &c, std::ostream *out)
{
    *out << c.name;
}

// The modelview matrix after look(arguments) from the start matrix.
template <typename LookAt>
Matrix after(LookAt look, const LookAtCase &c)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(c.start.data());
    const auto &a = c.arguments;
    look(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
    Matrix m{};
    glGetDoublev(GL_MODELVIEW_MATRIX, m.data());
    return m;
}

class WebLookAt : public ::testing::TestWithParam<LookAtCase> {};

TEST_P(WebLookAt, LeavesTheMatrixDesktopGluLeaves)
{
    const Matrix desktop = after(gluLookAt, GetParam());
    const Matrix web = after(webGluLookAt, GetParam());
    // Desktop GLU works in single precision, the replacement in double.
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_NEAR(web[i], desktop[i], 1e-5 * std::max(1.0, std::fabs(desktop[i])))
            << "element " << i << " (row " << i % 4 << ", column " << i / 4 << ")";
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, WebLookAt,
    ::testing::Values(LookAtCase{"TheProgramsCamera", {100, 10, 150, 30, 30, 0, 0, 1, 0}, identity},
                      LookAtCase{"TheProgramsCameraOntoAnotherMatrix", {100, 10, 150, 30, 30, 0, 0, 1, 0}, skewed},
                      LookAtCase{"AlongMinusZ", {0, 0, 0, 0, 0, -1, 0, 1, 0}, identity},
                      LookAtCase{"FromBehindWithATiltedUp", {-5, 20, -30, 1, 2, 3, 0.3, 1, -0.2}, identity},
                      LookAtCase{"DownwardsWithUpAlongZ", {0, 50, 0, 0, 0, 0, 0, 0, -1}, skewed}),
    [](const ::testing::TestParamInfo<LookAtCase> &p) { return std::string(p.param.name); });

} // namespace
