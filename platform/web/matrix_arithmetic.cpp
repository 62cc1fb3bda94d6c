// The arithmetic of the matrices, in the precision and order of the desktop's Mesa and GLU, so
// that the browser's points land where the desktop's do.
#include "fixed_function.h"

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <cstddef>

namespace {

// Element (row, column) of a matrix kept column by column.
constexpr std::size_t at(std::size_t row, std::size_t column)
{
    return (column * 4) + row;
}

using Vector = std::array<GLfloat, 3>;

// v scaled to length 1, unless it has none.
Vector normalised(Vector v)
{
    const auto length = static_cast<GLfloat>(std::sqrt((v[0] * v[0]) + (v[1] * v[1]) + (v[2] * v[2])));
    if (length == 0.0f) {
        return v;
    }
    return {v[0] / length, v[1] / length, v[2] / length};
}

Vector cross(const Vector &a, const Vector &b)
{
    return {(a[1] * b[2]) - (a[2] * b[1]), (a[2] * b[0]) - (a[0] * b[2]), (a[0] * b[1]) - (a[1] * b[0])};
}

} // namespace

// The identity, which every matrix stack starts from.
Matrix identityMatrix()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// Row by row of a, each product summed from the first column to the last.
Matrix multiplied(const Matrix &a, const Matrix &b)
{
    Matrix product{};
    for (std::size_t row = 0; row < 4; ++row) {
        for (std::size_t column = 0; column < 4; ++column) {
            product[at(row, column)] = (a[at(row, 0)] * b[at(0, column)]) + (a[at(row, 1)] * b[at(1, column)]) +
                                       (a[at(row, 2)] * b[at(2, column)]) + (a[at(row, 3)] * b[at(3, column)]);
        }
    }
    return product;
}

// glFrustum's perspective projection.
Matrix frustumMatrix(GLfloat left, GLfloat right, GLfloat bottom, GLfloat top, GLfloat nearVal, GLfloat farVal)
{
    Matrix m{};
    m[at(0, 0)] = (2.0f * nearVal) / (right - left);
    m[at(0, 2)] = (right + left) / (right - left);
    m[at(1, 1)] = (2.0f * nearVal) / (top - bottom);
    m[at(1, 2)] = (top + bottom) / (top - bottom);
    m[at(2, 2)] = -(farVal + nearVal) / (farVal - nearVal);
    m[at(2, 3)] = -(2.0f * farVal * nearVal) / (farVal - nearVal);
    m[at(3, 2)] = -1.0f;
    return m;
}

// Only the last column changes: each row's dot product with (x, y, z), plus what it held.
Matrix translated(const Matrix &m, GLfloat x, GLfloat y, GLfloat z)
{
    Matrix t = m;
    for (std::size_t row = 0; row < 4; ++row) {
        t[at(row, 3)] = (m[at(row, 0)] * x) + (m[at(row, 1)] * y) + (m[at(row, 2)] * z) + m[at(row, 3)];
    }
    return t;
}

// The camera's frame as rows: side, up and the direction it looks in, negated.
Matrix lookAtRotation(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY, GLdouble centerZ,
                      GLdouble upX, GLdouble upY, GLdouble upZ)
{
    const Vector forward = normalised({static_cast<GLfloat>(centerX - eyeX), static_cast<GLfloat>(centerY - eyeY),
                                       static_cast<GLfloat>(centerZ - eyeZ)});
    const Vector side =
        normalised(cross(forward, {static_cast<GLfloat>(upX), static_cast<GLfloat>(upY), static_cast<GLfloat>(upZ)}));
    const Vector up = cross(side, forward);
    Matrix m = identityMatrix();
    for (std::size_t column = 0; column < 3; ++column) {
        m[at(0, column)] = side[column];
        m[at(1, column)] = up[column];
        m[at(2, column)] = -forward[column];
    }
    return m;
}
