// gluLookAt for the browser build.
//
// Emscripten's emulation of GLU (3.1.6, Debian 12) passes its arguments to its matrix library's
// look-at function in the wrong order, so the camera never reaches the matrix and every point is
// clipped. This is GLU's own definition in its place: the camera's frame as a rotation, followed
// by moving the eye to the origin, multiplied onto the current matrix.
#include <GL/gl.h>
#include <GL/glu.h> // IWYU pragma: keep (declares the function defined here, with C linkage)

#include <cmath>

namespace {

struct Vector {
    GLdouble x, y, z;
};

Vector cross(Vector a, Vector b)
{
    return {(a.y * b.z) - (a.z * b.y), (a.z * b.x) - (a.x * b.z), (a.x * b.y) - (a.y * b.x)};
}

Vector normalised(Vector a)
{
    const GLdouble length = std::sqrt((a.x * a.x) + (a.y * a.y) + (a.z * a.z));
    return length == 0.0 ? a : Vector{a.x / length, a.y / length, a.z / length};
}

} // namespace

void GLAPIENTRY gluLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY,
                          GLdouble centerZ, GLdouble upX, GLdouble upY, GLdouble upZ)
{
    const Vector forward = normalised({centerX - eyeX, centerY - eyeY, centerZ - eyeZ});
    const Vector side = normalised(cross(forward, {upX, upY, upZ}));
    const Vector up = cross(side, forward);
    // Column-major, as OpenGL takes matrices: the rows are side, up and backward.
    const GLdouble rotation[16] = {side.x, up.x, -forward.x, 0.0, side.y, up.y, -forward.y, 0.0,
                                   side.z, up.z, -forward.z, 0.0, 0.0,    0.0,  0.0,        1.0};
    glMultMatrixd(rotation);
    glTranslated(-eyeX, -eyeY, -eyeZ);
}
