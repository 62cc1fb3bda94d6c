#pragma once

// One pass of the rosette as it must be drawn, worked out with MPFR: every operation of the
// program's recipe correctly rounded to the precision the program's code gives it (single for
// the parameter, the radius and the coordinates, double for the rest), the cosine and the sine
// included. So it is the same on every processor, whatever its math library or its registers do.

#include <vector>

struct ReferenceVertex {
    float t, x, y, z;
};

// The pass, in drawing order: the parameter t of each vertex, and the vertex.
const std::vector<ReferenceVertex> &referencePass();

// The step of the parameter: 6.28f / 1000 in double precision, rounded to single precision.
float referenceStep();
