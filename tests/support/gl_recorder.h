#pragma once

// A stand-in for the OpenGL calls that the drawing pass makes. A test program linked with it
// calls it in place of the OpenGL library, so the test sees exactly what displayFigure sends:
// every vertex, and every other call in order with its arguments.

#include <string>
#include <vector>

struct SentVertex {
    float x, y, z;
};

struct GlRecording {
    // Each call but glVertex3f, as "glTranslatef(0, 70, 0)"; a run of glVertex3f calls is one
    // entry, "glVertex3f × N".
    std::vector<std::string> calls;
    // Every glVertex3f, in order.
    std::vector<SentVertex> vertices;
};

// Everything recorded since the last clearRecording().
const GlRecording &recording();
void clearRecording();
