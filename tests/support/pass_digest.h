#pragma once

// The digest of one pass of the rosette: SHA-256 over the single-precision bit patterns of x, y
// and z of every vertex, in drawing order, each as four little-endian bytes, whatever the
// processor's own byte order. Every platform the program is built for must send exactly the
// vertices whose digest this is: the pass with every operation rounded as the code says, and
// correctly rounded cosine and sine (reference_pass.h), which is what glibc gives on x86-64.

#include <string>
#include <vector>

extern const char *const recordedPassDigest;

// The digest of the vertices (x, y, z) given as a flat array of coordinates.
std::string passDigest(const std::vector<float> &coordinates);
