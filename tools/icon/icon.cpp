// Cuts the program's icon from its golden picture, and packs icons for Windows:
//     rosette-icon GOLDEN.png SIZE OUTPUT.png     the square around the rosette, SIZE x SIZE
//     rosette-icon --ico OUTPUT.ico ICON.png...    PNG icons packed into one Windows .ico
// The square is centred on the rosette's grey points with a margin of a twentieth of its side,
// and resampled by averaging the area each icon pixel covers, so the rosette stays grey on white.
#include "image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A square of the picture, in pixels from its lower-left corner.
struct Square {
    double left, bottom, side;
};

// The square around the pixels that are not white, with a margin; white where it leaves the picture.
Square squareAroundFigure(const Image &picture)
{
    int left = picture.width, right = -1, bottom = picture.height, top = -1;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const std::size_t at = pixelIndex(picture.width, x, y) * 3;
            if (picture.rgb[at] != 255 || picture.rgb[at + 1] != 255 || picture.rgb[at + 2] != 255) {
                left = std::min(left, x);
                right = std::max(right, x);
                bottom = std::min(bottom, y);
                top = std::max(top, y);
            }
        }
    }
    const double side = std::max(right - left + 1, top - bottom + 1) * 1.1;
    return {(left + right + 1) / 2.0 - side / 2.0, (bottom + top + 1) / 2.0 - side / 2.0, side};
}

// The picture's channel at (x, y), white outside it.
double channelAt(const Image &picture, int x, int y, std::size_t channel)
{
    if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) {
        return 255.0;
    }
    return picture.rgb[pixelIndex(picture.width, x, y) * 3 + channel];
}

// The square resampled to size x size: each icon pixel is the mean of the picture over its area.
Image resample(const Image &picture, Square square, int size)
{
    Image icon{size, size, std::vector<unsigned char>(static_cast<std::size_t>(size) * size * 3)};
    const double scale = square.side / size;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double x0 = square.left + x * scale, x1 = x0 + scale;
            const double y0 = square.bottom + y * scale, y1 = y0 + scale;
            double sum[3] = {0.0, 0.0, 0.0};
            for (int py = static_cast<int>(std::floor(y0)); py < y1; ++py) {
                const double h = std::min<double>(py + 1, y1) - std::max<double>(py, y0);
                for (int px = static_cast<int>(std::floor(x0)); px < x1; ++px) {
                    const double w = std::min<double>(px + 1, x1) - std::max<double>(px, x0);
                    for (std::size_t c = 0; c < 3; ++c) {
                        sum[c] += w * h * channelAt(picture, px, py, c);
                    }
                }
            }
            for (std::size_t c = 0; c < 3; ++c) {
                icon.rgb[pixelIndex(size, x, y) * 3 + c] =
                    static_cast<unsigned char>(std::lround(sum[c] / (scale * scale)));
            }
        }
    }
    return icon;
}

// Appends value as count little-endian bytes.
void put(std::vector<unsigned char> &out, std::uint32_t value, int count)
{
    for (int i = 0; i < count; ++i) {
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    }
}

// Packs PNG files into a Windows icon file, one image each, as Windows Vista and later read them.
bool writeIco(const std::string &output, const std::vector<std::string> &pngs)
{
    std::vector<std::vector<unsigned char>> images;
    std::vector<int> sizes;
    for (const std::string &png : pngs) {
        std::ifstream in(png, std::ios::binary);
        images.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        sizes.push_back(readPng(png).width);
        if (images.back().empty() || sizes.back() < 1 || sizes.back() > 256) {
            std::fprintf(stderr, "%s is no PNG icon of 1 to 256 pixels\n", png.c_str());
            return false;
        }
    }
    std::vector<unsigned char> ico;
    put(ico, 0, 2);                                         // reserved
    put(ico, 1, 2);                                         // an icon
    put(ico, static_cast<std::uint32_t>(images.size()), 2); // how many images
    auto offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        put(ico, static_cast<std::uint32_t>(sizes[i] % 256), 1); // width; 0 stands for 256
        put(ico, static_cast<std::uint32_t>(sizes[i] % 256), 1); // height
        put(ico, 0, 2);                                          // no palette, reserved
        put(ico, 1, 2);                                          // planes
        put(ico, 24, 2);                                         // bits per pixel: RGB
        put(ico, static_cast<std::uint32_t>(images[i].size()), 4);
        put(ico, offset, 4);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const std::vector<unsigned char> &image : images) {
        ico.insert(ico.end(), image.begin(), image.end());
    }
    std::ofstream out(output, std::ios::binary);
    out.write(reinterpret_cast<const char *>(ico.data()), static_cast<std::streamsize>(ico.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && std::string(argv[1]) == "--ico") {
        return writeIco(argv[2], std::vector<std::string>(argv + 3, argv + argc)) ? 0 : 1;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s GOLDEN.png SIZE OUTPUT.png\n       %s --ico OUTPUT.ico ICON.png...\n", argv[0],
                     argv[0]);
        return 2;
    }
    const Image picture = readPng(argv[1]);
    const int size = std::atoi(argv[2]);
    if (picture.rgb.empty() || size < 1 || size > 1024) {
        std::fprintf(stderr, "cannot cut a %s pixel icon from %s\n", argv[2], argv[1]);
        return 2;
    }
    return writePng(resample(picture, squareAroundFigure(picture), size), argv[3]) ? 0 : 1;
}
