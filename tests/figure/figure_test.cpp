// The rosette's numbers, checked without OpenGL: the radius formula, and every call and vertex
// that displayFigure sends, recorded by stand-ins for the OpenGL library (gl_recorder.h).
#include "figure/figure.h"
#include "gl_recorder.h"
#include "pass_digest.h"
#if defined(ROSETTE_REFERENCE_PASS)
#include "reference_pass.h"
#endif

#include <GL/gl.h>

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

// One whole pass as forEachRosettePoint hands it over, with the parameter of each vertex.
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

// What one repaint sends: displayFigure's calls, recorded.
GlRecording repaint()
{
    clearRecording();
    displayFigure();
    return recording();
}

const GlRecording &sent()
{
    static const GlRecording recorded = repaint();
    return recorded;
}

// The coordinates sent, x, y and z of each vertex in turn.
std::vector<float> coordinatesOf(const std::vector<SentVertex> &vertices)
{
    std::vector<float> coordinates;
    for (const SentVertex &v : vertices) {
        coordinates.insert(coordinates.end(), {v.x, v.y, v.z});
    }
    return coordinates;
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
// What one repaint sends

TEST(Repaint, MakesItsCallsInOrder)
{
    const std::vector<std::string> expected = {
        "glClear(" + std::to_string(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT) + ")",
        "glColor3ub(90, 90, 90)",
        "glEnable(" + std::to_string(GL_DEPTH_TEST) + ")",
        "glPushMatrix()",
        "glTranslatef(0, 70, 0)",
        "glBegin(" + std::to_string(GL_POINTS) + ")",
        "glVertex3f × 159092",
        "glEnd()",
        "glPopMatrix()",
        "glFlush()",
        "glDisable(" + std::to_string(GL_DEPTH_TEST) + ")",
    };
    EXPECT_EQ(sent().calls, expected);
}

TEST(Repaint, SendsTheSameVerticesEveryTime)
{
    const GlRecording again = repaint();
    ASSERT_EQ(again.vertices.size(), sent().vertices.size());
    EXPECT_EQ(std::memcmp(again.vertices.data(), sent().vertices.data(), again.vertices.size() * sizeof(SentVertex)),
              0);
}

TEST(Repaint, FirstVertexIsTheCentre)
{
    ASSERT_FALSE(sent().vertices.empty());
    const SentVertex &first = sent().vertices.front();
    EXPECT_EQ(first.x, 0.0f);
    EXPECT_EQ(first.y, 0.0f);
    EXPECT_EQ(first.z, 0.0f);
}

TEST(Repaint, SecondVertexIsNearTheCentreOnTheXAxis)
{
    ASSERT_GE(sent().vertices.size(), 2u);
    const SentVertex &second = sent().vertices[1];
    EXPECT_NEAR(second.x, 0.033531f, 5e-7f);
    EXPECT_NEAR(second.y, 0.00042117f, 5e-9f);
    EXPECT_EQ(second.z, 0.0f);
}

TEST(Repaint, LiesInThePlaneZEqualsZeroWithinItsBounds)
{
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (const SentVertex &v : sent().vertices) {
        ASSERT_EQ(v.z, 0.0f) << "z at (" << v.x << ", " << v.y << ")";
        ASSERT_LE(std::hypot(v.x, v.y), 42.0f + 1e-4f) << "distance from the centre of (" << v.x << ", " << v.y << ")";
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

TEST(Repaint, PlacesTheNineTipsFortyDegreesApart)
{
    // Each of the nine directions k * 40 degrees holds a point close to the tip distance 42.
    for (int k = 0; k < 9; ++k) {
        const double direction = k * 40.0 * pi / 180.0;
        double farthest = 0.0;
        for (const SentVertex &v : sent().vertices) {
            const double angle = std::atan2(static_cast<double>(v.y), static_cast<double>(v.x));
            if (std::fabs(std::remainder(angle - direction, 2.0 * pi)) < 0.01) {
                farthest = std::max(farthest, std::hypot(static_cast<double>(v.x), static_cast<double>(v.y)));
            }
        }
        EXPECT_NEAR(farthest, 42.0, 0.01) << "tip at " << k * 40 << " degrees";
    }
}

// ---------------------------------------------------------------------------------------------
// The parameter of each point, as forEachRosettePoint hands it over with the point

TEST(RosettePass, StepsTheParameterBySingleRoundedStep)
{
    const std::vector<Vertex> &p = pass();
    ASSERT_GE(p.size(), 2u);
    EXPECT_EQ(p[0].t, 0.0f);
    // 6.28f / 1000 divided in double precision, then rounded to single precision.
    EXPECT_EQ(bitsOf(p[1].t), 0x3bcdc876u) << "step = " << p[1].t;
    EXPECT_NEAR(rosetteRadius(p[1].t), 0.0047905f, 5e-8f);
    const float step = p[1].t;
    for (std::size_t i = 1; i < p.size(); ++i) {
        const float expected = p[i - 1].t + step;
        ASSERT_EQ(bitsOf(p[i].t), bitsOf(expected)) << "parameter of vertex " << i;
    }
}

TEST(RosettePass, EndsWhenTheAccumulatedParameterReachesAThousand)
{
    const std::vector<Vertex> &p = pass();
    ASSERT_EQ(p.size(), 159092u);
    EXPECT_EQ(p.back().t, 999.99658203125f);
    const float next = p.back().t + p[1].t;
    EXPECT_EQ(next, 1000.0028686523438f);
    EXPECT_GE(next, 1000.0f);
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

// ---------------------------------------------------------------------------------------------
// The same numbers on every platform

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

// The vertices sent agree with the expected ones vertex for vertex; otherwise names the first
// vertex that differs, with its parameter, by how many ULPs each coordinate is off, and how many
// vertices differ in all.
testing::AssertionResult sameVertices(const std::vector<SentVertex> &actual, const std::vector<Vertex> &expected)
{
    if (actual.size() != expected.size()) {
        return testing::AssertionFailure() << actual.size() << " vertices instead of " << expected.size();
    }
    std::size_t first = actual.size();
    long differing = 0;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        const SentVertex &a = actual[i];
        const Vertex &e = expected[i];
        if (bitsOf(a.x) != bitsOf(e.x) || bitsOf(a.y) != bitsOf(e.y) || bitsOf(a.z) != bitsOf(e.z)) {
            first = differing++ == 0 ? i : first;
        }
    }
    if (differing == 0) {
        return testing::AssertionSuccess();
    }
    const SentVertex &a = actual[first];
    const Vertex &e = expected[first];
    return testing::AssertionFailure() << differing << " vertices differ; the first is vertex " << first
                                       << " (t = " << decimal(e.t) << "): (" << decimal(a.x) << ", " << decimal(a.y)
                                       << ", " << decimal(a.z) << ") instead of (" << decimal(e.x) << ", "
                                       << decimal(e.y) << ", " << decimal(e.z) << "), off by " << ulpsBetween(a.x, e.x)
                                       << ", " << ulpsBetween(a.y, e.y) << " and " << ulpsBetween(a.z, e.z) << " ULPs";
}

TEST(Repaint, SendsWhatForEachRosettePointHandsOver)
{
    EXPECT_TRUE(sameVertices(sent().vertices, pass()));
}

#if defined(ROSETTE_REFERENCE_PASS)
// The pass worked out with MPFR, every rounding where the code says.
std::vector<Vertex> referenceVertices()
{
    std::vector<Vertex> vertices;
    for (const ReferenceVertex &v : referencePass()) {
        vertices.push_back({v.t, v.x, v.y, v.z});
    }
    return vertices;
}
#endif

TEST(PassDigest, IsTheRecordedOne)
{
    const std::string digest = passDigest(coordinatesOf(sent().vertices));
    EXPECT_EQ(digest, recordedPassDigest);
#if defined(ROSETTE_REFERENCE_PASS)
    if (digest != recordedPassDigest) {
        // Which vertex moved, against the pass whose digest was recorded.
        EXPECT_TRUE(sameVertices(sent().vertices, referenceVertices()));
    }
#endif
}

TEST(PassDigest, ChangesWithASingleBitOfAnyVertex)
{
    std::vector<float> changed = coordinatesOf(sent().vertices);
    ASSERT_GT(changed.size(), 300001u);
    changed[300001] = std::nextafter(changed[300001], 100.0f);
    EXPECT_NE(passDigest(changed), recordedPassDigest);
}

#if defined(ROSETTE_REFERENCE_PASS)
TEST(ReferencePass, HasTheRecordedDigest)
{
    std::vector<SentVertex> vertices;
    for (const ReferenceVertex &v : referencePass()) {
        vertices.push_back({v.x, v.y, v.z});
    }
    EXPECT_EQ(passDigest(coordinatesOf(vertices)), recordedPassDigest);
}

TEST(ReferencePass, StepsAndEndsAsTheFigureSays)
{
    EXPECT_EQ(bitsOf(referenceStep()), 0x3bcdc876u);
    ASSERT_EQ(referencePass().size(), 159092u);
    EXPECT_EQ(referencePass().back().t, 999.99658203125f);
}
#endif

TEST(PassComparison, NamesTheFirstVertexThatDiffersAndByHowManyUlps)
{
    const std::vector<Vertex> expected = {
        {0.0f, 0.0f, 0.0f, 0.0f}, {0.5f, 1.0f, -2.0f, 0.0f}, {1.0f, 3.0f, 4.0f, 0.0f}};
    std::vector<SentVertex> actual = {{0.0f, 0.0f, 0.0f}, {1.0f, -2.0f, 0.0f}, {3.0f, 4.0f, 0.0f}};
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

} // namespace
