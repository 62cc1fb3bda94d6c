// The fixed-function OpenGL that the program calls, done on WebGL for the browser build: the
// arithmetic of its matrices, and the matrices its points are drawn under. The calls themselves
// are defined in matrix_stack.cpp and immediate_mode.cpp under OpenGL's and GLU's own names.
#pragma once

#include <GL/gl.h>

#include <array>

// A 4 × 4 matrix in single precision, column by column, as OpenGL keeps it.
using Matrix = std::array<GLfloat, 16>;

Matrix identityMatrix();

// a × b, each element summed left to right in single precision, as Mesa multiplies matrices.
Matrix multiplied(const Matrix &a, const Matrix &b);

// The projection of glFrustum, from its arguments rounded to single precision, as Mesa makes it.
Matrix frustumMatrix(GLfloat left, GLfloat right, GLfloat bottom, GLfloat top, GLfloat nearVal, GLfloat farVal);

// m × a translation by (x, y, z), with Mesa's order of operations.
Matrix translated(const Matrix &m, GLfloat x, GLfloat y, GLfloat z);

// The rotation that gluLookAt multiplies onto the current matrix before it moves the eye to the
// origin, computed in single precision as GLU computes it.
Matrix lookAtRotation(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY, GLdouble centerZ,
                      GLdouble upX, GLdouble upY, GLdouble upZ);

// The current matrix of a stack: GL_PROJECTION or GL_MODELVIEW.
Matrix currentMatrix(GLenum mode);

// The projection times the modelview matrix: what a vertex is multiplied by when it is drawn.
Matrix currentTransform();
