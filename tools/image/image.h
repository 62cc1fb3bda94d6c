#pragma once

// Pictures as the tests and tools read them: RGB pixels with rows from the bottom up, PNG files,
// and a pixel-for-pixel comparison.

#include <cstddef>
#include <string>
#include <vector>

// An RGB picture with rows from the bottom up, the order OpenGL reads pixels in.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
};

// Where pixel (x, y), counted from the lower-left corner, stands in a picture width pixels wide:
// the index of its entry in a per-pixel array, and a third of the index of its red byte.
inline std::size_t pixelIndex(int width, int x, int y)
{
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
}

// How two pictures of the same size differ: in how many pixels, and which is the first, counted
// row by row from the lower-left corner (-1, -1 when none).
struct PictureDifference {
    long count = 0;
    int firstX = -1, firstY = -1;
};

// Compares two pictures of the same size pixel by pixel; a pixel differs when any of its
// channels is off by more than tolerance.
PictureDifference comparePictures(const Image &actual, const Image &expected, int tolerance);

// Writes the image as an 8-bit RGB PNG file; false if the file cannot be written.
bool writePng(const Image &image, const std::string &path);

// Reads a PNG file as 8-bit RGB with rows from the bottom up; empty if it cannot be read.
Image readPng(const std::string &path);
