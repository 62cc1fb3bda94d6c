// Compares the pixels of two PNG files, whatever their encoding:
//     rosette-samepng ACTUAL.png EXPECTED.png
// Exits with 0 when both hold the same picture pixel for pixel; with 1 when they differ, saying
// how many pixels do and which is the first (counted from the lower-left corner); with 2 when it
// is called wrongly or a file cannot be read as a PNG picture.
#include "image.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ACTUAL.png EXPECTED.png\n", argv[0]);
        return 2;
    }
    const Image actual = readPng(argv[1]);
    const Image expected = readPng(argv[2]);
    if (actual.rgb.empty() || expected.rgb.empty()) {
        std::fprintf(stderr, "cannot read %s as a PNG picture\n", actual.rgb.empty() ? argv[1] : argv[2]);
        return 2;
    }
    if (actual.width != expected.width || actual.height != expected.height) {
        std::fprintf(stderr, "%s is %d x %d, %s is %d x %d\n", argv[1], actual.width, actual.height, argv[2],
                     expected.width, expected.height);
        return 1;
    }
    const PictureDifference difference = comparePictures(actual, expected, 0);
    if (difference.count > 0) {
        const std::size_t first = pixelIndex(actual.width, difference.firstX, difference.firstY) * 3;
        std::fprintf(stderr, "%ld pixels differ; the first is (%d, %d): (%d, %d, %d) instead of (%d, %d, %d)\n",
                     difference.count, difference.firstX, difference.firstY, actual.rgb[first], actual.rgb[first + 1],
                     actual.rgb[first + 2], expected.rgb[first], expected.rgb[first + 1], expected.rgb[first + 2]);
        return 1;
    }
    std::printf("%s and %s show the same %d x %d picture\n", argv[1], argv[2], actual.width, actual.height);
    return 0;
}
