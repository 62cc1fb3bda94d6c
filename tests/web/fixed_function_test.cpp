// The browser build's fixed-function layer (platform/web), compiled here with its calls renamed
// webGl... and webGluLookAt, against the desktop's GL and GLU in a window of the program's on a
// private X server: after the same calls, both hold the same matrices, bit for bit (on processors
// other than x86-64, to the last bits: see allowedUlps). The program's own reshapeView and displayFigure are compiled
// here a second time, with their matrix and immediate-mode calls renamed both..., which this file
// makes on the desktop and in the layer.
#include "figure/figure.h"
#include "fixed_function.h"
#include "glwindow.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>

extern "C" {
void GLAPIENTRY webGlMatrixMode(GLenum mode);
void GLAPIENTRY webGlLoadIdentity();
void GLAPIENTRY webGlPushMatrix();
void GLAPIENTRY webGlPopMatrix();
void GLAPIENTRY webGlFrustum(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble nearVal,
                             GLdouble farVal);
void GLAPIENTRY webGlTranslatef(GLfloat x, GLfloat y, GLfloat z);
void GLAPIENTRY webGluLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY,
                             GLdouble centerZ, GLdouble upX, GLdouble upY, GLdouble upZ);
}

namespace {

// The matrix calls, made on one side: the desktop's GL and GLU, or the layer.
struct MatrixCalls {
    void(GLAPIENTRY *matrixMode)(GLenum);
    void(GLAPIENTRY *loadIdentity)();
    void(GLAPIENTRY *pushMatrix)();
    void(GLAPIENTRY *popMatrix)();
    void(GLAPIENTRY *frustum)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble);
    void(GLAPIENTRY *translatef)(GLfloat, GLfloat, GLfloat);
    void(GLAPIENTRY *lookAt)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble);
};

const MatrixCalls desktop = {glMatrixMode, glLoadIdentity, glPushMatrix, glPopMatrix,
                             glFrustum,    glTranslatef,   gluLookAt};
const MatrixCalls layer = {webGlMatrixMode, webGlLoadIdentity, webGlPushMatrix, webGlPopMatrix,
                           webGlFrustum,    webGlTranslatef,   webGluLookAt};

// The desktop's current matrix of a stack.
Matrix desktopMatrix(GLenum mode)
{
    Matrix m{};
    glGetFloatv(mode == GL_PROJECTION ? GL_PROJECTION_MATRIX : GL_MODELVIEW_MATRIX, m.data());
    return m;
}

// How far apart the desktop's matrices may be from the layer's, in units in the last place. The
// layer, like WebAssembly, rounds every product and every sum. On x86-64, Debian's Mesa and GLU do
// too, and the matrices are the same bit for bit. On i386 they are built for the x87 unit, which
// keeps products and sums in 80 bits and rounds once at the end (up to 5 units apart, measured).
// On arm64 and the other processors with a fused multiply-add they are compiled to fuse a product
// and a sum into one operation with one rounding. So an element may differ in its last bits: by a
// few units, more where a sum cancels most of its terms, as in the last column of a camera.
#if defined(__x86_64__)
constexpr std::int64_t allowedUlps = 0;
#else
constexpr std::int64_t allowedUlps = 8;
#endif

// A float's place among all floats in order, so that neighbours are one apart.
std::int64_t placeOf(GLfloat value)
{
    std::int32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits < 0 ? -static_cast<std::int64_t>(bits & 0x7fffffff) : static_cast<std::int64_t>(bits);
}

// Where two matrices differ, element by element, by more than allowedUlps; empty where they do not.
std::string differences(const Matrix &web, const Matrix &expected)
{
    std::string text;
    for (std::size_t i = 0; i < 16; ++i) {
        const std::int64_t ulps = std::llabs(placeOf(web[i]) - placeOf(expected[i]));
        if (ulps > allowedUlps) {
            std::ostringstream line;
            line.precision(9);
            line << "\n  row " << i % 4 << ", column " << i / 4 << ": layer " << web[i] << ", desktop " << expected[i]
                 << " (difference " << web[i] - expected[i] << ", " << ulps << " ULPs)";
            text += line.str();
        }
    }
    return text;
}

// Both stacks of both sides, compared; the message says where they differ.
void expectSameMatrices(const std::string &when)
{
    for (const GLenum mode : {GL_PROJECTION, GL_MODELVIEW}) {
        const std::string name = mode == GL_PROJECTION ? "projection" : "modelview";
        EXPECT_EQ(differences(currentMatrix(mode), desktopMatrix(mode)), "") << "the " << name << " matrix " << when;
    }
}

// Both sides back at the start: identities on both stacks, the modelview one current.
void resetBothSides()
{
    for (const MatrixCalls *side : {&desktop, &layer}) {
        side->matrixMode(GL_PROJECTION);
        side->loadIdentity();
        side->matrixMode(GL_MODELVIEW);
        side->loadIdentity();
    }
}

struct CallsCase {
    const char *name;
    void (*calls)(const MatrixCalls &);
};

void PrintTo(const CallsCase &c, std::ostream *out)
{
    *out << c.name;
}

class LayerMatrices : public ::testing::TestWithParam<CallsCase> {};

TEST_P(LayerMatrices, AreTheDesktopsBitForBit)
{
    resetBothSides();
    GetParam().calls(desktop);
    GetParam().calls(layer);
    expectSameMatrices("after the calls");
    while (glGetError() != GL_NO_ERROR) {
        // An empty stack popped is an error on the desktop, and changes nothing on either side.
    }
}

// A matrix to begin from that is not the identity: a projection, then a camera.
void skewed(const MatrixCalls &gl)
{
    gl.matrixMode(GL_MODELVIEW);
    gl.frustum(-2, 3, -1, 4, 1.5, 70);
    gl.translatef(3, -4, 5);
}

const CallsCase callsCases[] = {
    {"TheProgramsProjection",
     [](const MatrixCalls &gl) {
         gl.matrixMode(GL_PROJECTION);
         gl.frustum(-100, 100, -100, 100, 150, 2000);
     }},
    {"AnUnevenFrustumOntoAnotherMatrix",
     [](const MatrixCalls &gl) {
         skewed(gl);
         gl.frustum(-3.3, 7.1, -0.2, 9.7, 0.1, 1e4);
     }},
    {"TheProgramsCamera", [](const MatrixCalls &gl) { gl.lookAt(100, 10, 150, 30, 30, 0, 0, 1, 0); }},
    {"TheProgramsCameraOntoAnotherMatrix",
     [](const MatrixCalls &gl) {
         skewed(gl);
         gl.lookAt(100, 10, 150, 30, 30, 0, 0, 1, 0);
     }},
    {"ACameraAlongMinusZ", [](const MatrixCalls &gl) { gl.lookAt(0, 0, 0, 0, 0, -1, 0, 1, 0); }},
    {"ACameraFromBehindWithATiltedUp", [](const MatrixCalls &gl) { gl.lookAt(-5, 20, -30, 1, 2, 3, 0.3, 1, -0.2); }},
    {"ACameraDownwardsWithUpAlongZ",
     [](const MatrixCalls &gl) {
         skewed(gl);
         gl.lookAt(0, 50, 0, 0, 0, 0, 0, 0, -1);
     }},
    {"ACameraOntoAnotherCamera",
     [](const MatrixCalls &gl) {
         gl.lookAt(100, 10, 150, 30, 30, 0, 0, 1, 0);
         gl.lookAt(-5, 20, -30, 1, 2, 3, 0.3, 1, -0.2);
     }},
    {"TranslationsOntoAnotherMatrix",
     [](const MatrixCalls &gl) {
         skewed(gl);
         gl.translatef(0.1f, 70.0f, -1e-3f);
         gl.translatef(-7.5f, 0.0f, 1e5f);
     }},
    {"APushedMatrixComesBackWhenPopped",
     [](const MatrixCalls &gl) {
         skewed(gl);
         gl.pushMatrix();
         gl.translatef(0, 70, 0);
         gl.popMatrix();
     }},
    {"EachStackKeepsItsOwnMatrices",
     [](const MatrixCalls &gl) {
         gl.matrixMode(GL_PROJECTION);
         gl.frustum(-1, 1, -1, 1, 1, 10);
         gl.pushMatrix();
         gl.matrixMode(GL_MODELVIEW);
         gl.translatef(1, 2, 3);
         gl.matrixMode(GL_PROJECTION);
         gl.popMatrix();
         gl.matrixMode(GL_MODELVIEW);
         gl.translatef(4, 5, 6);
     }},
    {"PushesPastTheDepthOfTheStackChangeNothing",
     [](const MatrixCalls &gl) {
         for (int i = 0; i < 40; ++i) {
             gl.pushMatrix();
             gl.translatef(1, 0, 0);
         }
         for (int i = 0; i < 5; ++i) {
             gl.popMatrix();
         }
     }},
    {"AnEmptyStackPoppedStaysAsItWas",
     [](const MatrixCalls &gl) {
         gl.translatef(1, 2, 3);
         gl.popMatrix();
     }},
};

INSTANTIATE_TEST_SUITE_P(Calls, LayerMatrices, ::testing::ValuesIn(callsCases),
                         [](const ::testing::TestParamInfo<CallsCase> &p) { return std::string(p.param.name); });

// What the program's drawing pass sent, as the layer saw it at glEnd.
struct DrawnBatch {
    int batches = 0;
    long vertices = 0;
    Matrix transform{};
    Matrix desktopTransform{};
};

DrawnBatch &drawnBatch()
{
    static DrawnBatch batch;
    return batch;
}

// Runs the program's reshape and drawing pass on both sides, as the browser would call them.
TEST(LayerMatrices, AreTheDesktopsThroughTheProgramsOwnCalls)
{
    resetBothSides();
    drawnBatch() = DrawnBatch{};
    reshapeView(500, 500);
    expectSameMatrices("after reshapeView");
    displayFigure();
    expectSameMatrices("after displayFigure");

    const DrawnBatch &batch = drawnBatch();
    EXPECT_EQ(batch.batches, 1);
    EXPECT_EQ(batch.vertices, 159092);
    // What each vertex is multiplied by: the projection times the modelview matrix, in Mesa's
    // order (glMultMatrixf onto the projection does that product on the desktop).
    EXPECT_EQ(differences(batch.transform, batch.desktopTransform), "") << "the transform at glEnd";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace

// The program's calls, renamed both... in its second build here: each made on the desktop and in
// the layer. Its vertices are only counted, and at glEnd the matrices they would be drawn under
// are compared.
extern "C" {
void GLAPIENTRY bothGlMatrixMode(GLenum mode)
{
    glMatrixMode(mode);
    webGlMatrixMode(mode);
}

void GLAPIENTRY bothGlLoadIdentity()
{
    glLoadIdentity();
    webGlLoadIdentity();
}

void GLAPIENTRY bothGlPushMatrix()
{
    glPushMatrix();
    webGlPushMatrix();
}

void GLAPIENTRY bothGlPopMatrix()
{
    glPopMatrix();
    webGlPopMatrix();
}

void GLAPIENTRY bothGlFrustum(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble nearVal,
                              GLdouble farVal)
{
    glFrustum(left, right, bottom, top, nearVal, farVal);
    webGlFrustum(left, right, bottom, top, nearVal, farVal);
}

void GLAPIENTRY bothGlTranslatef(GLfloat x, GLfloat y, GLfloat z)
{
    glTranslatef(x, y, z);
    webGlTranslatef(x, y, z);
}

void GLAPIENTRY bothGluLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY,
                              GLdouble centerZ, GLdouble upX, GLdouble upY, GLdouble upZ)
{
    gluLookAt(eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ);
    webGluLookAt(eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ);
}

void GLAPIENTRY bothGlBegin(GLenum /*mode*/) {}

void GLAPIENTRY bothGlVertex3f(GLfloat /*x*/, GLfloat /*y*/, GLfloat /*z*/)
{
    ++drawnBatch().vertices;
}

void GLAPIENTRY bothGlEnd()
{
    DrawnBatch &batch = drawnBatch();
    ++batch.batches;
    batch.transform = currentTransform();
    const Matrix modelview = desktopMatrix(GL_MODELVIEW);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMultMatrixf(modelview.data());
    batch.desktopTransform = desktopMatrix(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}
}
