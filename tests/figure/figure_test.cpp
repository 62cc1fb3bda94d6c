// The rosette's numbers, checked without OpenGL: the radius formula and every vertex of a pass.
#include "figure/figure.h"
#include "precise_trig.h"
#include "sha256.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const double pi = 3.14159265358979323846;

struct Vertex {
    float t, x, y, z;
};

// One whole pass, recorded in order.
std::vector<Vertex> recordPass()
{
    std::vector<Vertex> pass;
    forEachRosettePoint([&pass](float t, float x, float y, float z) { pass.push_back({t, x, y, z}); });
    return pass;
}

const std::vector<Vertex> &pass()
{
    static const std::vector<Vertex> recorded = recordPass();
    return recorded;
}

std::uint32_t bitsOf(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// ---------------------------------------------------------------------------------------------
// rosetteRadius

struct RadiusCase {
    const char *name;
    double t;
    float expected;
    float tolerance;
};

void PrintTo(const RadiusCase &c, std::ostream *out)
{
    *out << c.name << " (t = " << c.t << ")";
}

class RosetteRadius : public ::testing::TestWithParam<RadiusCase> {};

TEST_P(RosetteRadius, MatchesTheFormulaAtZerosAndPeaks)
{
    const RadiusCase &c = GetParam();
    const float r = rosetteRadius(static_cast<float>(c.t));
    EXPECT_NEAR(r, c.expected, c.tolerance) << "t = " << c.t;
    EXPECT_GE(r, 0.0f);
    EXPECT_LE(r, 6.0f);
}

std::vector<RadiusCase> radiusCases()
{
    std::vector<RadiusCase> cases = {{"origin", 0.0, 0.0f, 0.0f}};
    static const char *zeroNames[] = {"zero0", "zero1", "zero2", "zero3", "zero4",
                                      "zero5", "zero6", "zero7", "zero8", "zero9"};
    static const char *peakNames[] = {"peak0", "peak1", "peak2", "peak3", "peak4",
                                      "peak5", "peak6", "peak7", "peak8", "peak9"};
    for (int k = 0; k < 10; ++k) {
        if (k > 0) {
            cases.push_back({zeroNames[k], 2.0 * pi * k / 9.0, 0.0f, 1e-5f});
        }
        cases.push_back({peakNames[k], (2.0 * k + 1.0) * pi / 9.0, 6.0f, 1e-5f});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, RosetteRadius, ::testing::ValuesIn(radiusCases()),
                         [](const ::testing::TestParamInfo<RadiusCase> &c) { return std::string(c.param.name); });

TEST(RosetteRadiusRange, StaysWithinZeroAndSixOverTheWholeParameterRange)
{
    // A million parameters spread over the range a pass runs through, and their negatives.
    for (int i = 0; i <= 1000000; ++i) {
        const float t = static_cast<float>(i) * 0.001f;
        const float r = rosetteRadius(t);
        ASSERT_GE(r, 0.0f) << "t = " << t;
        ASSERT_LE(r, 6.0f) << "t = " << t;
        ASSERT_EQ(r, rosetteRadius(-t)) << "the radius is even in t; t = " << t;
    }
}

TEST(RosetteRadiusRange, RepeatsWithNineLobesPerTurn)
{
    // cos 9t has period 2pi/9: the radius at t and t + 2pi/9 agree to the rounding of t.
    for (int i = 0; i < 1000; ++i) {
        const double t = i * 0.0137;
        EXPECT_NEAR(rosetteRadius(static_cast<float>(t)), rosetteRadius(static_cast<float>(t + 2.0 * pi / 9.0)), 1e-4f)
            << "t = " << t;
    }
}

// ---------------------------------------------------------------------------------------------
// The vertex sequence of one pass

TEST(RosettePass, SendsExactly159092Vertices)
{
    EXPECT_EQ(pass().size(), 159092u);
}

TEST(RosettePass, StepsTheParameterBySingleRoundedStep)
{
    const std::vector<Vertex> &p = pass();
    ASSERT_GE(p.size(), 2u);
    EXPECT_EQ(p[0].t, 0.0f);
    // 6.28f / 1000 divided in double precision, then rounded to single precision.
    EXPECT_EQ(bitsOf(p[1].t), 0x3bcdc876u) << "step = " << p[1].t;
    const float step = p[1].t;
    for (std::size_t i = 1; i < p.size(); ++i) {
        const float expected = p[i - 1].t + step;
        ASSERT_EQ(bitsOf(p[i].t), bitsOf(expected)) << "parameter of vertex " << i;
    }
}

TEST(RosettePass, EndsWhenTheAccumulatedParameterReachesAThousand)
{
    const std::vector<Vertex> &p = pass();
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.back().t, 999.99658203125f);
    const float next = p.back().t + p[1].t;
    EXPECT_EQ(next, 1000.0028686523438f);
    EXPECT_GE(next, 1000.0f);
}

TEST(RosettePass, FirstVertexIsTheCentre)
{
    const Vertex &first = pass().front();
    EXPECT_EQ(first.x, 0.0f);
    EXPECT_EQ(first.y, 0.0f);
    EXPECT_EQ(first.z, 0.0f);
}

TEST(RosettePass, SecondVertexIsNearTheCentreOnTheXAxis)
{
    const Vertex &second = pass()[1];
    EXPECT_NEAR(rosetteRadius(second.t), 0.0047905f, 5e-8f);
    EXPECT_NEAR(second.x, 0.033531f, 5e-7f);
    EXPECT_NEAR(second.y, 0.00042117f, 5e-9f);
    EXPECT_EQ(second.z, 0.0f);
}

TEST(RosettePass, EveryVertexIsBitEqualToTheDoublePrecisionRecipe)
{
    for (const Vertex &v : pass()) {
        const double r = 3.0 * (1.0 - std::cos(9.0 * static_cast<double>(v.t)));
        const double scale = 7.0 * static_cast<double>(static_cast<float>(r));
        const float x = static_cast<float>(scale * std::cos(2.0 * static_cast<double>(v.t)));
        const float y = static_cast<float>(scale * std::sin(2.0 * static_cast<double>(v.t)));
        ASSERT_EQ(bitsOf(v.x), bitsOf(x)) << "x at t = " << v.t << ": " << v.x << " instead of " << x;
        ASSERT_EQ(bitsOf(v.y), bitsOf(y)) << "y at t = " << v.t << ": " << v.y << " instead of " << y;
    }
}

TEST(RosettePass, EveryVertexLiesOnTheCurveAtTwiceTheParameterAsAngle)
{
    for (const Vertex &v : pass()) {
        const double distance = std::hypot(static_cast<double>(v.x), static_cast<double>(v.y));
        const double expected = 21.0 * (1.0 - std::cos(9.0 * static_cast<double>(v.t)));
        ASSERT_NEAR(distance, expected, 1e-4) << "distance from the centre at t = " << v.t;
        if (distance > 1e-3) {
            const double angle = std::atan2(static_cast<double>(v.y), static_cast<double>(v.x));
            const double turn = std::remainder(angle - 2.0 * static_cast<double>(v.t), 2.0 * pi);
            ASSERT_NEAR(turn, 0.0, 1e-3) << "polar angle at t = " << v.t;
        }
    }
}

TEST(RosettePass, LiesInThePlaneZEqualsZeroWithinItsBounds)
{
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (const Vertex &v : pass()) {
        ASSERT_EQ(v.z, 0.0f) << "z at t = " << v.t;
        ASSERT_LE(std::hypot(v.x, v.y), 42.0f + 1e-4f) << "distance from the centre at t = " << v.t;
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
    }
    EXPECT_NEAR(minX, -39.70f, 0.01f);
    EXPECT_NEAR(maxX, 42.00f, 0.01f);
    EXPECT_NEAR(minY, -41.42f, 0.01f);
    EXPECT_NEAR(maxY, 41.42f, 0.01f);
}

TEST(RosettePass, PlacesTheNineTipsFortyDegreesApart)
{
    // Each of the nine directions k * 40 degrees holds a point close to the tip distance 42.
    for (int k = 0; k < 9; ++k) {
        const double direction = k * 40.0 * pi / 180.0;
        double farthest = 0.0;
        for (const Vertex &v : pass()) {
            const double angle = std::atan2(static_cast<double>(v.y), static_cast<double>(v.x));
            if (std::fabs(std::remainder(angle - direction, 2.0 * pi)) < 0.01) {
                farthest = std::max(farthest, std::hypot(static_cast<double>(v.x), static_cast<double>(v.y)));
            }
        }
        EXPECT_NEAR(farthest, 42.0, 0.01) << "tip at " << k * 40 << " degrees";
    }
}

TEST(RosettePass, IsTheSameOnEveryPass)
{
    const std::vector<Vertex> again = recordPass();
    ASSERT_EQ(again.size(), pass().size());
    EXPECT_EQ(std::memcmp(again.data(), pass().data(), again.size() * sizeof(Vertex)), 0);
}

// ---------------------------------------------------------------------------------------------
// The same numbers on every platform

// SHA-256 over the single-precision bit patterns of x, y and z of every vertex of one pass, in
// drawing order, each as four little-endian bytes. Recorded once from the Linux build (glibc's
// cos and sin); every platform the program is built for must send exactly these numbers.
const char *const recordedPassDigest = "2023e74d5acf6ff6a6b79e5edd86d9a11cbc40c67955feb49213373f35748743";

std::string digestOf(const std::vector<Vertex> &vertices)
{
    Sha256 sha;
    for (const Vertex &v : vertices) {
        for (const float coordinate : {v.x, v.y, v.z}) {
            const std::uint32_t bits = bitsOf(coordinate);
            const unsigned char bytes[] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                                           static_cast<unsigned char>(bits >> 16),
                                           static_cast<unsigned char>(bits >> 24)};
            sha.update(bytes, sizeof bytes);
        }
    }
    return sha.hexDigest();
}

// One pass computed by the program's recipe with cosine and sine that are correctly rounded on
// every platform, in place of the math library's: what the recorded pass must be.
const std::vector<Vertex> &referencePass()
{
    static const std::vector<Vertex> reference = [] {
        std::vector<Vertex> vertices;
        for (const Vertex &v : pass()) {
            const float r = static_cast<float>(3.0 * (1.0 - preciseCos(9.0 * static_cast<double>(v.t))));
            const double scale = 7.0 * static_cast<double>(r);
            const double angle = 2.0 * static_cast<double>(v.t);
            vertices.push_back({v.t, static_cast<float>(scale * preciseCos(angle)),
                                static_cast<float>(scale * preciseSin(angle)), 0.0f});
        }
        return vertices;
    }();
    return reference;
}

// How many representable floats lie between a and b.
long long ulpsBetween(float a, float b)
{
    // Bit patterns mapped so that their order is that of the numbers, across the sign too.
    const auto ordered = [](float value) {
        const auto bits = static_cast<std::int32_t>(bitsOf(value));
        return bits < 0 ? -static_cast<long long>(bits & 0x7fffffff) : static_cast<long long>(bits);
    };
    return std::llabs(ordered(a) - ordered(b));
}

// A float in decimal, with enough digits to read back as the same float.
std::string decimal(float value)
{
    std::ostringstream out;
    out << std::setprecision(std::numeric_limits<float>::max_digits10) << value;
    return out.str();
}

// The passes agree vertex for vertex; otherwise names the first vertex that differs, by how
// many ULPs each coordinate is off, and how many vertices differ in all.
testing::AssertionResult sameVertices(const std::vector<Vertex> &actual, const std::vector<Vertex> &expected)
{
    if (actual.size() != expected.size()) {
        return testing::AssertionFailure() << actual.size() << " vertices instead of " << expected.size();
    }
    std::size_t first = actual.size();
    long differing = 0;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        const Vertex &a = actual[i], &e = expected[i];
        if (bitsOf(a.x) != bitsOf(e.x) || bitsOf(a.y) != bitsOf(e.y) || bitsOf(a.z) != bitsOf(e.z)) {
            first = differing++ == 0 ? i : first;
        }
    }
    if (differing == 0) {
        return testing::AssertionSuccess();
    }
    const Vertex &a = actual[first], &e = expected[first];
    return testing::AssertionFailure() << differing << " vertices differ; the first is vertex " << first
                                       << " (t = " << decimal(a.t) << "): (" << decimal(a.x) << ", " << decimal(a.y)
                                       << ", " << decimal(a.z) << ") instead of (" << decimal(e.x) << ", "
                                       << decimal(e.y) << ", " << decimal(e.z) << "), off by " << ulpsBetween(a.x, e.x)
                                       << ", " << ulpsBetween(a.y, e.y) << " and " << ulpsBetween(a.z, e.z) << " ULPs";
}

TEST(PassDigest, IsTheOneRecordedOnLinux)
{
    const std::string digest = digestOf(pass());
    EXPECT_EQ(digest, recordedPassDigest);
    if (digest != recordedPassDigest) {
        // Which vertex the platform's math library moved, against the numbers the digest records.
        EXPECT_TRUE(sameVertices(pass(), referencePass()));
    }
}

TEST(PassDigest, StandsForThePassWithCorrectlyRoundedTrigonometry)
{
    // So a vertex named against the reference pass is one that differs from the recorded pass.
    EXPECT_EQ(digestOf(referencePass()), recordedPassDigest);
}

TEST(PassDigest, ChangesWithASingleBitOfAnyVertex)
{
    std::vector<Vertex> changed = pass();
    changed[100000].y = std::nextafter(changed[100000].y, 100.0f);
    EXPECT_NE(digestOf(changed), recordedPassDigest);
}

TEST(PassComparison, NamesTheFirstVertexThatDiffersAndByHowManyUlps)
{
    const std::vector<Vertex> expected = {
        {0.0f, 0.0f, 0.0f, 0.0f}, {0.5f, 1.0f, -2.0f, 0.0f}, {1.0f, 3.0f, 4.0f, 0.0f}};
    std::vector<Vertex> actual = expected;
    EXPECT_TRUE(sameVertices(actual, expected));

    actual[1].y = std::nextafter(std::nextafter(std::nextafter(-2.0f, 0.0f), 0.0f), 0.0f);
    actual[2].x = std::nextafter(3.0f, 4.0f);
    const testing::AssertionResult result = sameVertices(actual, expected);
    ASSERT_FALSE(result);
    EXPECT_STREQ(result.message(), "2 vertices differ; the first is vertex 1 (t = 0.5): (1, -1.99999964, 0) instead of "
                                   "(1, -2, 0), off by 0, 3 and 0 ULPs");

    // Across zero the count still runs through the representable numbers.
    EXPECT_EQ(ulpsBetween(std::nextafter(0.0f, 1.0f), std::nextafter(0.0f, -1.0f)), 2);
}

// Known answers: the FIPS 180-2 examples, and a message fed in pieces that straddle blocks.
struct DigestCase {
    const char *name;
    std::string message;
    std::size_t piece;
    const char *digest;
};

void PrintTo(const DigestCase &c, std::ostream *out)
{
    *out << c.name;
}

class Sha256Digest : public ::testing::TestWithParam<DigestCase> {};

TEST_P(Sha256Digest, MatchesTheKnownAnswer)
{
    const DigestCase &c = GetParam();
    Sha256 sha;
    for (std::size_t at = 0; at < c.message.size(); at += c.piece) {
        sha.update(c.message.data() + at, std::min(c.piece, c.message.size() - at));
    }
    EXPECT_EQ(sha.hexDigest(), c.digest);
}

INSTANTIATE_TEST_SUITE_P(
    Fips180, Sha256Digest,
    ::testing::Values(DigestCase{"Empty", "", 1, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
                      DigestCase{"Abc", "abc", 3, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
                      DigestCase{"TwoBlocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 7,
                                 "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
                      DigestCase{"MillionAs", std::string(1000000, 'a'), 4099,
                                 "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"}),
    [](const ::testing::TestParamInfo<DigestCase> &p) { return std::string(p.param.name); });

// Correctly rounded values, worked out in quadruple precision, at the far ends of the arguments
// a pass uses and between them.
struct TrigCase {
    const char *name;
    double x, cosine, sine;
};

void PrintTo(const TrigCase &c, std::ostream *out)
{
    *out << c.name << " (x = " << c.x << ")";
}

class PreciseTrig : public ::testing::TestWithParam<TrigCase> {};

TEST_P(PreciseTrig, GivesTheCorrectlyRoundedDouble)
{
    const TrigCase &c = GetParam();
    EXPECT_EQ(preciseCos(c.x), c.cosine) << "cos " << c.x;
    EXPECT_EQ(preciseSin(c.x), c.sine) << "sin " << c.x;
}

const TrigCase trigCases[] = {
    {"Zero", 0x0p+0, 0x1p+0, 0x0p+0},
    {"One", 0x1p+0, 0x1.14a280fb5068cp-1, 0x1.aed548f090ceep-1},
    {"NearQuarterPi", 0x1.921fb54442d18p-1, 0x1.6a09e667f3bcdp-1, 0x1.6a09e667f3bccp-1},
    {"MinusTwo", -0x1p+1, -0x1.aa22657537205p-2, -0x1.d18f6ead1b446p-1},
    {"Tiny", 0x1.5798ee2308c3ap-27, 0x1p+0, 0x1.5798ee2308c3ap-27},
    {"SecondVertexAngle", 0x1.9b90ecp-7, 0x1.fff5a95e48ec8p-1, 0x1.9b8e26d710519p-7},
    {"LargestAngle", 0x1.f3ff9p+10, -0x1.71c272926e4fbp-2, 0x1.dd7487e7bb0bep-1},
    {"LargestLobeArgument", 0x1.193fc1p+13, -0x1.89aa2c3953b69p-1, 0x1.475f182e4b5f7p-1},
    {"NearMultipleOfHalfPi", 0x1.616dde50feba3p+12, 0x1p+0, 0x1.53e7c368d8d8fp-41},
};

INSTANTIATE_TEST_SUITE_P(Table, PreciseTrig, ::testing::ValuesIn(trigCases),
                         [](const ::testing::TestParamInfo<TrigCase> &p) { return std::string(p.param.name); });

TEST(PreciseTrigSweep, AgreesWithTheMathLibraryOverTheWholeRange)
{
    // A slip in the reduction or the quadrant would be off by far more than any math library;
    // the libraries themselves differ in the last bits (MinGW's by a few ULPs).
    const double tolerance = 4.0 * 2.220446049250313e-16;
    for (int i = -20000; i <= 20000; ++i) {
        const double x = i * 0.4567;
        ASSERT_NEAR(preciseCos(x), std::cos(x), tolerance) << "cos " << x;
        ASSERT_NEAR(preciseSin(x), std::sin(x), tolerance) << "sin " << x;
    }
}

} // namespace
