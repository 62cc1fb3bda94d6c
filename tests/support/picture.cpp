/*
 * Checks pictures of the rosette against expected colours, against another picture, or against
 * where the figure's points should land through a fixed camera. Pixel checks walk the image row by
 * row through pixelAt and compare colours by their largest channel difference, so each failure
 * names the first wrong pixel and how far off it is. Shape checks turn the image and the expected
 * figure into boolean masks of width times height pixels, then look for a set pixel with no set
 * pixel of the other mask within a square reach. projectFigurePoint repeats the camera and frustum
 * in double precision, and projectPass feeds it every rosette point for those masks and boxes.
 */
#include "picture.h"

#include "figure/figure.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Largest difference between two colours over the three channels.
int distance(Rgb a, Rgb b)
{
    // Largest channel difference: (255, 90, 0) against (250, 95, 3) gives max(5, 5, 3) = 5, so a
    // tolerance bounds every channel at once rather than their sum.
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// A mask of the pixels the projected points fall in.
std::vector<bool> projectedMask(const std::vector<WindowPoint> &points, int width, int height)
{
    std::vector<bool> mask(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), false);
    for (const WindowPoint &p : points) {
        // Flooring picks the pixel that contains the point: x = 12.9 falls in column 12, while x =
        // -0.2 floors to -1 and is dropped by the bounds test rather than landing in column 0.
        const int x = static_cast<int>(std::floor(p.x));
        const int y = static_cast<int>(std::floor(p.y));
        if (x >= 0 && x < width && y >= 0 && y < height) {
            mask[pixelIndex(width, x, y)] = true;
        }
    }
    return mask;
}

// Is any pixel within reach of (x, y) set in the mask?
bool nearby(const std::vector<bool> &mask, int width, int height, int x, int y, int reach)
{
    // The square of side 2 * reach + 1 around (x, y) is clipped to the image, so near an edge only
    // the inward side is searched; reach 0 looks at (x, y) alone.
    for (int j = std::max(0, y - reach); j <= std::min(height - 1, y + reach); ++j) {
        for (int i = std::max(0, x - reach); i <= std::min(width - 1, x + reach); ++i) {
            if (mask[pixelIndex(width, i, j)]) {
                return true;
            }
        }
    }
    return false;
}

// Grows the box to take in pixel (x, y).
void extend(Box &box, int x, int y)
{
    // A default Box has left and bottom at INT_MAX and right and top at INT_MIN, so the first
    // pixel sets all four edges to itself; a box never extended keeps those values and a count of
    // 0.
    box.left = std::min(box.left, x);
    box.right = std::max(box.right, x);
    box.bottom = std::min(box.bottom, y);
    box.top = std::max(box.top, y);
    ++box.count;
}

struct Vec3 {
    double x, y, z;
};

Vec3 minus(Vec3 a, Vec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec3 cross(Vec3 a, Vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 normalised(Vec3 a)
{
    // Precondition: a is not the zero vector, whose length of 0 would turn every component into
    // NaN.
    const double length = std::sqrt(dot(a, a));
    return {a.x / length, a.y / length, a.z / length};
}

// A mask of the pixels that show the figure: any but white.
std::vector<bool> figureMask(const Image &image)
{
    std::vector<bool> mask(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height), false);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // Only exact white is background: a pixel one step off in any channel, such as (254,
            // 255, 255), counts as figure.
            mask[pixelIndex(image.width, x, y)] = distance(pixelAt(image, x, y), white) != 0;
        }
    }
    return mask;
}

// A pixel set in one of two masks of the same size with nothing set within reach of it in the other.
struct Unmatched {
    bool found = false;
    bool inFirst = false; // set in the first mask, or else in the second
    int x = 0, y = 0;
};

// Looks for a pixel of either mask that the other does not match within reach pixels, row by row
// from the lower-left corner.
Unmatched firstUnmatched(const std::vector<bool> &first, const std::vector<bool> &second, int width, int height,
                         int reach)
{
    // Rows go up from y = 0 and x rises within a row, so the pixel reported is the leftmost
    // unmatched one in the lowest row that has any.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t at = pixelIndex(width, x, y);
            if (first[at] && !nearby(second, width, height, x, y, reach)) {
                return {true, true, x, y};
            }
            if (second[at] && !nearby(first, width, height, x, y, reach)) {
                return {true, false, x, y};
            }
        }
    }
    return {};
}

} // namespace

std::ostream &operator<<(std::ostream &out, Rgb c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

Rgb pixelAt(const Image &image, int x, int y)
{
    // Three bytes per pixel in r, g, b order at three times pixelIndex's index; nothing is
    // bounds-checked here, so callers keep x and y inside the image.
    const unsigned char *p = &image.rgb[pixelIndex(image.width, x, y) * 3];
    return {p[0], p[1], p[2]};
}

testing::AssertionResult probePixel(const Image &image, int x, int y, Rgb expected, int tolerance)
{
    // Bounds are checked first because pixelAt reads the buffer unchecked; a probe outside becomes
    // a failure that names the picture's size.
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) {
        return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") lies outside the " << image.width
                                           << " x " << image.height << " picture";
    }
    const Rgb actual = pixelAt(image, x, y);
    // With tolerance 0 the colour must match exactly; the message gives the distance so a near
    // miss, off by 1, is told apart from a wrong colour.
    if (distance(actual, expected) > tolerance) {
        return testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is " << actual << ", expected " << expected << " +- " << tolerance
               << ": off by " << distance(actual, expected);
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult onlyColours(const Image &image, Rgb background, Rgb figure, int tolerance)
{
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const Rgb actual = pixelAt(image, x, y);
            // A pixel passes when it is within tolerance of either colour; the distance reported
            // is to the nearer one, e.g. 10 for (100, 100, 100) against grey (90, 90, 90) and
            // white.
            if (distance(actual, background) > tolerance && distance(actual, figure) > tolerance) {
                return testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << actual << ", neither the background " << background
                       << " nor the figure's " << figure << " +- " << tolerance << ": off by "
                       << std::min(distance(actual, background), distance(actual, figure));
            }
        }
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult samePicture(const Image &actual, const Image &expected, int tolerance)
{
    // Sizes are compared first so that comparePictures and the pixelAt calls in the message only
    // see pictures of equal size.
    if (actual.width != expected.width || actual.height != expected.height) {
        return testing::AssertionFailure() << "the picture is " << actual.width << " x " << actual.height
                                           << ", expected " << expected.width << " x " << expected.height;
    }
    const PictureDifference difference = comparePictures(actual, expected, tolerance);
    if (difference.count > 0) {
        const int x = difference.firstX, y = difference.firstY;
        return testing::AssertionFailure()
               << difference.count << " pixels differ; the first is (" << x << ", " << y
               << "): " << pixelAt(actual, x, y) << ", expected " << pixelAt(expected, x, y) << " +- " << tolerance;
    }
    return testing::AssertionSuccess();
}

Box boundsOf(const Image &image, Rgb colour)
{
    Box box;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // Exact matches only, so blended edge pixels are left out of both box and count.
            if (distance(pixelAt(image, x, y), colour) == 0) {
                extend(box, x, y);
            }
        }
    }
    return box;
}

void PrintTo(const Size &size, std::ostream *out)
{
    *out << size.width << " x " << size.height;
}

std::string sizeName(const ::testing::TestParamInfo<Size> &info)
{
    // A 1000 x 500 parameter becomes 1000x500, since Google Test parameter names may hold only
    // letters, digits and underscores.
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

testing::AssertionResult stretchedFrom(const Box &stretched, const Box &square, Size size)
{
    // Each axis scales from the 500 x 500 reference: for 1000 x 500, sx = 2 and sy = 1, so a
    // square left edge of 100 is expected at 200 within 3 and a bottom edge of 150 at 150 within
    // 2.
    const double sx = size.width / 500.0, sy = size.height / 500.0;
    const struct {
        const char *side;
        int actual;
        double expected, tolerance;
    } sides[] = {{"left", stretched.left, square.left * sx, 1 + sx},
                 {"right", stretched.right, square.right * sx, 1 + sx},
                 {"bottom", stretched.bottom, square.bottom * sy, 1 + sy},
                 {"top", stretched.top, square.top * sy, 1 + sy}};
    for (const auto &s : sides) {
        // Sides are tried left, right, bottom, top, and only the first one out of tolerance is
        // reported.
        if (std::fabs(s.actual - s.expected) > s.tolerance) {
            return testing::AssertionFailure() << "the figure's " << s.side << " edge is at " << s.actual
                                               << ", expected " << s.expected << " +- " << s.tolerance;
        }
    }
    return testing::AssertionSuccess();
}

WindowPoint projectFigurePoint(float x, float y, int width, int height)
{
    // The camera: eye, look-at point and up vector, as an orthonormal frame.
    const Vec3 eye{100.0, 10.0, 150.0};
    // Look-at frame: forward runs from the eye to (30, 30, 0), side is forward crossed with the y
    // axis, and up is side crossed with forward, which is already unit length and perpendicular to
    // both.
    const Vec3 forward = normalised(minus(Vec3{30.0, 30.0, 0.0}, eye));
    const Vec3 side = normalised(cross(forward, Vec3{0.0, 1.0, 0.0}));
    const Vec3 up = cross(side, forward);

    const Vec3 relative = minus(Vec3{static_cast<double>(x), static_cast<double>(y) + 70.0, 0.0}, eye);
    const double eyeX = dot(side, relative);
    const double eyeY = dot(up, relative);
    // Eye space looks down negative z, so points in front of the camera have eyeZ < 0 and the w
    // below is positive.
    const double eyeZ = -dot(forward, relative);

    // The frustum: near 150, far 2000, a 200 x 200 window on the near plane.
    const double nearPlane = 150.0, farPlane = 2000.0, halfSize = 100.0;
    const double w = -eyeZ;
    // For the symmetric frustum the x and y scale is 2 * near / (right - left) = 150 / 100 = 1.5,
    // followed by the divide by w.
    const double ndcX = (nearPlane / halfSize) * eyeX / w;
    const double ndcY = (nearPlane / halfSize) * eyeY / w;
    // Perspective depth maps eyeZ = -150 to -1 and eyeZ = -2000 to 1; at -150, (1.1622 * 150 -
    // 324.32) / 150 = -1.
    const double ndcZ = (-(farPlane + nearPlane) / (farPlane - nearPlane) * eyeZ -
                         2.0 * farPlane * nearPlane / (farPlane - nearPlane)) /
                        w;
    // Device coordinates from -1 to 1 become pixels from 0 to width or height and depth from 0 to
    // 1: ndcX = 0 in a 500 pixel window gives x = 250.
    return {(ndcX + 1.0) * 0.5 * width, (ndcY + 1.0) * 0.5 * height, (ndcZ + 1.0) * 0.5};
}

std::vector<WindowPoint> projectPass(int width, int height)
{
    std::vector<WindowPoint> points;
    forEachRosettePoint(
        [&](float, float x, float y, float) { points.push_back(projectFigurePoint(x, y, width, height)); });
    return points;
}

Box projectedBounds(const std::vector<WindowPoint> &points)
{
    Box box;
    for (const WindowPoint &p : points) {
        // Floored as in projectedMask, though here points outside any window still widen the box.
        extend(box, static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)));
    }
    return box;
}

long distinctPixels(const std::vector<WindowPoint> &points)
{
    const Box box = projectedBounds(points);
    // The mask is just large enough to hold the box's right and top pixels, so no window size is
    // needed; points with a negative pixel coordinate fall outside it and are not counted.
    const int width = box.right + 1, height = box.top + 1;
    const std::vector<bool> mask = projectedMask(points, width, height);
    // Points sharing a pixel count once: ten points all inside pixel (3, 4) give 1.
    return static_cast<long>(std::count(mask.begin(), mask.end(), true));
}

namespace {

// What the image's figure and the figure it should show differ by, in words: the first pixel of the
// image's figure with none of the other near (that other named by noneNear), or the first of the
// other (named by figureAt) with nothing drawn near it.
testing::AssertionResult unmatchedInWords(const Image &image, const std::vector<bool> &expected, int reach,
                                          const char *noneNear, const char *figureAt)
{
    // The image's figure is the first mask, so an inFirst result is a drawn pixel with nothing
    // expected near it, and the other kind is an expected pixel with nothing drawn near it.
    const Unmatched u = firstUnmatched(figureMask(image), expected, image.width, image.height, reach);
    if (u.found && u.inFirst) {
        return testing::AssertionFailure() << "pixel (" << u.x << ", " << u.y << ") is " << pixelAt(image, u.x, u.y)
                                           << " but " << noneNear << " within " << reach << " pixels of it";
    }
    if (u.found) {
        return testing::AssertionFailure() << figureAt << " (" << u.x << ", " << u.y << ") but nothing is drawn within "
                                           << reach << " pixels of it; the pixel is " << pixelAt(image, u.x, u.y);
    }
    return testing::AssertionSuccess();
}

} // namespace

testing::AssertionResult matchesProjection(const Image &image, const std::vector<WindowPoint> &points, int reach)
{
    // The projection mask takes the image's size, so points outside the window are dropped rather
    // than reported as undrawn.
    return unmatchedInWords(image, projectedMask(points, image.width, image.height), reach,
                            "no point of the figure lands", "a point of the figure lands in pixel");
}

testing::AssertionResult matchesPicture(const Image &actual, const Image &expected, int reach)
{
    // Both masks are indexed with the actual picture's width, so pictures of different sizes are
    // turned away first.
    if (actual.width != expected.width || actual.height != expected.height) {
        return testing::AssertionFailure() << "the picture is " << actual.width << " x " << actual.height
                                           << ", expected " << expected.width << " x " << expected.height;
    }
    return unmatchedInWords(actual, figureMask(expected), reach, "the expected picture has no figure",
                            "the expected picture shows the figure at");
}
