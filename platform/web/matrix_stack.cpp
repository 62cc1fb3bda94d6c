// The matrix calls of OpenGL and GLU for the browser build: a projection and a modelview stack,
// as deep as Mesa's, changed in the desktop's order and precision (matrix_arithmetic.cpp). Like
// OpenGL, a call that cannot be carried out (a stack pushed past its depth or popped empty, an
// unknown mode) changes nothing.
#include "fixed_function.h"

#include <GL/gl.h>
#include <GL/glu.h> // IWYU pragma: keep (declares gluLookAt, defined here, with C linkage)

#include <array>
#include <cstddef>

namespace {

constexpr std::size_t stackDepth = 32;

// One stack of matrices: the bottom one first, the current one at depth - 1.
struct MatrixStack {
    std::array<Matrix, stackDepth> matrices{identityMatrix()};
    std::size_t depth = 1;
};

// The state of the matrices in the one context: both stacks, and which of them the calls change.
struct MatrixState {
    MatrixStack projection;
    MatrixStack modelview;
    GLenum mode = GL_MODELVIEW;
};

MatrixState &matrixState()
{
    static MatrixState state;
    return state;
}

MatrixStack &currentStack()
{
    MatrixState &state = matrixState();
    return state.mode == GL_PROJECTION ? state.projection : state.modelview;
}

Matrix &topOf(MatrixStack &stack)
{
    return stack.matrices[stack.depth - 1];
}

} // namespace

Matrix currentMatrix(GLenum mode)
{
    MatrixState &state = matrixState();
    return topOf(mode == GL_PROJECTION ? state.projection : state.modelview);
}

Matrix currentTransform()
{
    MatrixState &state = matrixState();
    return multiplied(topOf(state.projection), topOf(state.modelview));
}

void GLAPIENTRY glMatrixMode(GLenum mode)
{
    if (mode == GL_PROJECTION || mode == GL_MODELVIEW) {
        matrixState().mode = mode;
    }
}

void GLAPIENTRY glLoadIdentity()
{
    topOf(currentStack()) = identityMatrix();
}

void GLAPIENTRY glPushMatrix()
{
    MatrixStack &stack = currentStack();
    if (stack.depth < stackDepth) {
        stack.matrices[stack.depth] = stack.matrices[stack.depth - 1];
        ++stack.depth;
    }
}

void GLAPIENTRY glPopMatrix()
{
    MatrixStack &stack = currentStack();
    if (stack.depth > 1) {
        --stack.depth;
    }
}

void GLAPIENTRY glFrustum(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble nearVal,
                          GLdouble farVal)
{
    Matrix &m = topOf(currentStack());
    m = multiplied(m, frustumMatrix(static_cast<GLfloat>(left), static_cast<GLfloat>(right),
                                    static_cast<GLfloat>(bottom), static_cast<GLfloat>(top),
                                    static_cast<GLfloat>(nearVal), static_cast<GLfloat>(farVal)));
}

void GLAPIENTRY glTranslatef(GLfloat x, GLfloat y, GLfloat z)
{
    Matrix &m = topOf(currentStack());
    m = translated(m, x, y, z);
}

// GLU's camera: the rotation into the camera's frame, then the eye moved to the origin, rounded to
// single precision as glTranslated rounds it.
void GLAPIENTRY gluLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY,
                          GLdouble centerZ, GLdouble upX, GLdouble upY, GLdouble upZ)
{
    Matrix &m = topOf(currentStack());
    m = multiplied(m, lookAtRotation(eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ));
    m = translated(m, static_cast<GLfloat>(-eyeX), static_cast<GLfloat>(-eyeY), static_cast<GLfloat>(-eyeZ));
}
