/*
 * Compares RGB pictures pixel by pixel and moves them to and from PNG files through libpng's
 * simplified API, whose negative strides flip the picture's bottom-up rows.
 */
#include "image.h"

#include <png.h>

#include <cstdlib>
#include <cstring>

PictureDifference comparePictures(const Image &actual, const Image &expected, int tolerance)
{
    PictureDifference difference;
    for (int y = 0; y < actual.height; ++y) {
        for (int x = 0; x < actual.width; ++x) {
            const std::size_t at = pixelIndex(actual.width, x, y) * 3;
            bool differs = false;
            for (std::size_t channel = 0; channel < 3; ++channel) {
                differs = differs || std::abs(actual.rgb[at + channel] - expected.rgb[at + channel]) > tolerance;
            }
            // A pixel counts when any channel is off by more than the tolerance, so with tolerance
            // 2, 100 against 103 counts but 102 does not; the post-increment is zero only once,
            // keeping the first such pixel in row order.
            if (differs && difference.count++ == 0) {
                difference.firstX = x;
                difference.firstY = y;
            }
        }
    }
    return difference;
}

bool writePng(const Image &image, const std::string &path)
{
    png_image png;
    // The simplified API needs a zeroed struct with its version set.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    // A negative stride writes the bottom-up rows top row first.
    const png_int_32 stride = -static_cast<png_int_32>(image.width * 3);
    return png_image_write_to_file(&png, path.c_str(), 0, image.rgb.data(), stride, nullptr) != 0;
}

Image readPng(const std::string &path)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    Image image;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
        return image;
    }
    // Set before sizing the buffer, so PNG_IMAGE_SIZE counts three bytes a pixel and libpng
    // converts grey, palette or alpha files to RGB.
    png.format = PNG_FORMAT_RGB;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgb.resize(PNG_IMAGE_SIZE(png));
    // A negative stride fills the bottom-up rows from the file's top row first.
    const png_int_32 stride = -static_cast<png_int_32>(image.width * 3);
    if (png_image_finish_read(&png, nullptr, image.rgb.data(), stride, nullptr) == 0) {
        // A failed decode gives an empty Image, as an unopenable file does.
        return Image{};
    }
    return image;
}
