#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <cstring>
#include <string>

#include "geometry/Curvature.h"

// Worked values of graphs z = f(x, y) at the origin, parametrised by u = x,
// v = y, and the tracked range. Tolerance 1e-12 where the values are not exact.

namespace {

constexpr double Tolerance = 1e-12;

struct Sample {
    Vec4 P, Pu, Pv, Puu, Puv, Pvv;
};

DerivativeTable tableOf(const Sample& s)
{
    DerivativeTable D{};
    D[0][1] = s.Pu;
    D[1][0] = s.Pv;
    D[0][2] = s.Puu;
    D[1][1] = s.Puv;
    D[2][0] = s.Pvv;
    return D;
}

// Graph of z = (a x^2 + 2 b x y + c y^2)/2 at the origin.
Sample quadraticGraph(double a, double b, double c)
{
    return Sample{{0, 0, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, a, 0}, {0, 0, b, 0}, {0, 0, c, 0}};
}

Sample scaled(Sample s, double f)
{
    for (Vec4* v : {&s.P, &s.Pu, &s.Pv, &s.Puu, &s.Puv, &s.Pvv})
        *v = Vec4{f * v->x, f * v->y, f * v->z, f * v->w};
    return s;
}

Sample exchanged(Sample s)
{
    std::swap(s.Pu, s.Pv);
    std::swap(s.Puu, s.Pvv);
    return s;
}

// Evaluates one sample and returns what it printed.
std::string evaluate(const Sample& s, CurvatureRecord& r, double* returned = nullptr)
{
    testing::internal::CaptureStdout();
    double K = evaluateCurvature(s.P, tableOf(s), r);
    if (returned)
        *returned = K;
    return testing::internal::GetCapturedStdout();
}

// Leibniz formula over all permutations: the independent determinant.
double leibniz(const double* m, int n)
{
    int perm[4] = {0, 1, 2, 3};
    double sum = 0;
    auto sign = [&]() {
        int inversions = 0;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                inversions += perm[i] > perm[j];
        return inversions % 2 ? -1.0 : 1.0;
    };
    do {
        double p = sign();
        for (int i = 0; i < n; ++i)
            p *= m[i * n + perm[i]];
        sum += p;
    } while (std::next_permutation(perm, perm + n));
    return sum;
}

}  // namespace

TEST(Curvature, DeterminantsEqualTheLeibnizSum)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> value(-3, 3);
    for (int trial = 0; trial < 20; ++trial) {
        double m[16];
        for (double& x : m)
            x = value(rng);
        EXPECT_NEAR(det4(m), leibniz(m, 4), 1e-12);
        EXPECT_NEAR(det3(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]), leibniz(m, 3), 1e-12);
    }
    const double swapped[16] = {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(det4(swapped), -1.0);
    EXPECT_EQ(det3(2, 0, 0, 0, 3, 0, 0, 0, 4), 24.0);
}

TEST(Curvature, WorkedValuesAndSignConventions)
{
    struct Case {
        const char* name;
        Sample sample;
        double K, H, kMax, kMin;
    } cases[] = {
        {"paraboloid", quadraticGraph(1, 0, 1), 1, -1, -1, -1},
        {"elliptic paraboloid", quadraticGraph(1, 0, 3), 3, -2, -1, -3},
        // u and v exchanged: K kept, H negated, maximum becomes the negated minimum.
        {"exchanged", exchanged(quadraticGraph(1, 0, 3)), 3, 2, 3, 1},
        {"saddle", quadraticGraph(1, 0, -1), -1, 0, 1, -1},
        {"twisted saddle z = xy", quadraticGraph(0, 1, 0), -1, 0, 1, -1},
        {"plane", quadraticGraph(0, 0, 0), 0, 0, 0, 0},
        // A homogeneous rescaling changes nothing.
        {"rescaled by 3", scaled(quadraticGraph(1, 0, 3), 3.0), 3, -2, -1, -3},
        {"rescaled by 0.25", scaled(quadraticGraph(1, 0.5, 2), 0.25), 1.75, -1.5, -1.5 + std::sqrt(0.5),
         -1.5 - std::sqrt(0.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurvatureRecord r;
        double K = 0;
        EXPECT_EQ(evaluate(c.sample, r, &K), "");
        EXPECT_NEAR(K, c.K, Tolerance);
        EXPECT_EQ(r.gauss, K);
        EXPECT_NEAR(r.mean, c.H, Tolerance);
        EXPECT_NEAR(r.maxPrincipal, c.kMax, Tolerance);
        EXPECT_NEAR(r.minPrincipal, c.kMin, Tolerance);
    }
}

TEST(Curvature, RationalPointAwayFromTheOriginMatchesItsEuclideanSurface)
{
    // The paraboloid z = (x^2 + y^2)/2 at (1, 0), written with weight 2:
    // P = 2 (1, 0, 1/2, 1). K = 1/(1 + x^2 + y^2)^2 = 1/4.
    // Its derivatives in u = x, v = y: Pu = 2 (1, 0, x, 0), Pv = 2 (0, 1, y, 0),
    // Puu = Pvv = 2 (0, 0, 1, 0). H = -(2 + x^2 + y^2)/(2 (1 + x^2 + y^2)^1.5).
    Sample s{{2, 0, 1, 2}, {2, 0, 2, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 0}, {0, 0, 2, 0}};
    CurvatureRecord r;
    evaluate(s, r);
    EXPECT_NEAR(r.gauss, 0.25, Tolerance);
    EXPECT_NEAR(r.mean, -3.0 / (2.0 * std::pow(2.0, 1.5)), Tolerance);
}

TEST(Curvature, NegativeDiscriminantIsReportedOnlyBelowTheThreshold)
{
    // Umbilics with large curvature and a skew parametrisation: rounding gives
    // H^2 - K a few units in the last place below zero.
    auto umbilic = [](double c, double k) {
        return Sample{{0, 0, 0, 1}, {1, 0, 0, 0}, {c, 1, 0, 0}, {0, 0, k, 0}, {0, 0, k * c, 0},
                      {0, 0, k * (1 + c * c), 0}};
    };
    struct Case {
        double c, k;
        double dLow, dHigh;  // where this fixture's discriminant lies
        bool printed;
    } cases[] = {
        {-0x1.01463e0ef9b7ep-2, 0x1.8b280147519e3p+13, -1e-7, -1e-8, false},
        {-0x1.a0470ee82e924p-4, 0x1.dc1b3f56f34f6p+14, -1e-6, -1e-7, true},
    };
    for (const Case& c : cases) {
        CurvatureRecord r;
        std::string out = evaluate(umbilic(c.c, c.k), r);
        double d = r.mean * r.mean - r.gauss;
        ASSERT_GT(d, c.dLow);
        ASSERT_LT(d, c.dHigh);
        EXPECT_EQ(r.maxPrincipal, r.mean);
        EXPECT_EQ(r.minPrincipal, r.mean);
        if (c.printed) {
            char expected[100];
            std::snprintf(expected, sizeof expected, "[krv] disc %f H %f \n", d, r.mean);
            EXPECT_EQ(out, expected);
        } else {
            EXPECT_EQ(out, "");
        }
    }
}

TEST(Curvature, RangeStartsAtTheFirstSampleAndWidens)
{
    setCurvatureWeights(1.0, 0.0);
    beginCurvatureRange();
    CurvatureRecord r;
    evaluate(quadraticGraph(1, 0, 3), r);  // K 3, H -2, max -1, min -3
    const double first[5] = {3, -2, -1, -3, 3};
    for (int k = 0; k < CurvatureKindCount; ++k) {
        EXPECT_EQ(curvatureMin[k], first[k]) << k;
        EXPECT_EQ(curvatureMax[k], first[k]) << k;
    }
    evaluate(quadraticGraph(1, 0, -1), r);  // K -1, H 0, max 1, min -1
    const double low[5] = {-1, -2, -1, -3, -1}, high[5] = {3, 0, 1, -1, 3};
    for (int k = 0; k < CurvatureKindCount; ++k) {
        EXPECT_EQ(curvatureMin[k], low[k]) << k;
        EXPECT_EQ(curvatureMax[k], high[k]) << k;
    }
    // Kind 4 follows the weights: K + 2 H^2 of the two samples next time.
    setCurvatureWeights(1.0, 2.0);
    beginCurvatureRange();
    evaluate(quadraticGraph(1, 0, 3), r);
    evaluate(quadraticGraph(1, 0, -1), r);
    EXPECT_EQ(curvatureMin[WeightedCurvature], -1.0);
    EXPECT_EQ(curvatureMax[WeightedCurvature], 11.0);
    setCurvatureWeights(1.0, 0.0);

    // recordCurvatureRange on its own: fresh first, then only widening.
    beginCurvatureRange();
    const double a[2] = {0.5, -0.5}, b[2] = {0.25, 1.0};
    recordCurvatureRange(a, 1, 2);
    recordCurvatureRange(b, 1, 2);
    EXPECT_EQ(curvatureMin[1], 0.25);
    EXPECT_EQ(curvatureMax[1], 0.5);
    EXPECT_EQ(curvatureMin[2], -0.5);
    EXPECT_EQ(curvatureMax[2], 1.0);
}

TEST(Curvature, UndefinedCurvatureNeverEntersTheRange)
{
    // Pu = 0 (a collapsed edge): G = 0 and the formulas give 0/0.
    Sample collapsed{{0, 0, 0, 1}, {0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}};
    // A zero weight: w = 0 at the point.
    Sample zeroWeight = quadraticGraph(1, 0, 1);
    zeroWeight.P.w = 0;
    for (const Sample& bad : {collapsed, zeroWeight}) {
        beginCurvatureRange();
        CurvatureRecord r;
        evaluate(bad, r);  // the first sample of the range
        EXPECT_FALSE(std::isfinite(r.gauss) && std::isfinite(r.mean));
        evaluate(quadraticGraph(1, 0, 3), r);
        evaluate(bad, r);
        const double expected[5] = {3, -2, -1, -3, 3};
        for (int k = 0; k < CurvatureKindCount; ++k) {
            EXPECT_EQ(curvatureMin[k], expected[k]) << k;
            EXPECT_EQ(curvatureMax[k], expected[k]) << k;
        }
    }
    // Infinite and NaN values, on a fresh range and later.
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    beginCurvatureRange();
    const double bad[4] = {nan, inf, -inf, 2.0}, good[4] = {1.0, 1.0, 1.0, 1.0};
    recordCurvatureRange(bad, 0, 4);
    recordCurvatureRange(good, 0, 4);
    recordCurvatureRange(bad, 0, 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(curvatureMin[k], 1.0) << k;
        EXPECT_EQ(curvatureMax[k], k == 3 ? 2.0 : 1.0) << k;
    }
    // A scene whose samples are all undefined leaves an empty bound, not NaN.
    beginCurvatureRange();
    CurvatureRecord r;
    evaluate(collapsed, r);
    for (int k = 0; k < CurvatureKindCount; ++k) {
        EXPECT_EQ(curvatureMin[k], 0.0) << k;
        EXPECT_EQ(curvatureMax[k], 0.0) << k;
    }
}

// Four at a time, the range widened by each kind's first extreme of the four:
// the same records, lines and range as one by one, over a range that is fresh
// at every four (its first values seeded from lanes, undefined ones skipped)
// and over one range through all of them (where ties of +0 and -0 decide).
TEST(Curvature, FourSamplesEqualFourSingleSamplesBitForBit)
{
    std::mt19937 rng(23);
    std::normal_distribution<double> value(0, 1);
    auto randomSample = [&]() {
        Sample s;
        for (Vec4* v : {&s.P, &s.Pu, &s.Pv, &s.Puu, &s.Puv, &s.Pvv})
            *v = Vec4{value(rng), value(rng), value(rng), value(rng)};
        s.P.w = 0.5 + std::fabs(s.P.w);
        return s;
    };
    Sample collapsed{{0, 0, 0, 1}, {0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}};
    // A sphere-like point whose discriminant is rounding alone.
    Sample umbilic{{0, 0, 0, 1}, {1, 0, 0, 0}, {-0x1.a0470ee82e924p-4, 1, 0, 0}, {0, 0, 0x1.dc1b3f56f34f6p+14, 0},
                   {0, 0, 0x1.dc1b3f56f34f6p+14 * -0x1.a0470ee82e924p-4, 0},
                   {0, 0, 0x1.dc1b3f56f34f6p+14 * (1 + -0x1.a0470ee82e924p-4 * -0x1.a0470ee82e924p-4), 0}};
    // K is +0 on these cylinders and -0 on those bent the other way: after a
    // range of positive K, the first zero of the four must bound it.
    Sample plane = quadraticGraph(0, 0, 0), cylinder = quadraticGraph(1, 0, 0);
    Sample bentBack = quadraticGraph(-1, 0, 0), bentBackAcross = quadraticGraph(0, 0, -1);
    std::vector<Sample> samples = {collapsed, quadraticGraph(1, 0, 3), quadraticGraph(1, 0, 1),
                                   quadraticGraph(1, 0, 3), bentBack, cylinder, bentBackAcross, plane,
                                   cylinder, bentBack, exchanged(plane), collapsed,
                                   umbilic, quadraticGraph(1, 0, 3), umbilic, collapsed};
    for (int k = 0; k < 40; ++k)
        samples.push_back(randomSample());
    auto lanes = [&](size_t k, Vec4 Sample::*v) {
        return Vec4Lanes4{CurvatureLanes4{(samples[k].*v).x, (samples[k + 1].*v).x, (samples[k + 2].*v).x,
                                          (samples[k + 3].*v).x},
                          CurvatureLanes4{(samples[k].*v).y, (samples[k + 1].*v).y, (samples[k + 2].*v).y,
                                          (samples[k + 3].*v).y},
                          CurvatureLanes4{(samples[k].*v).z, (samples[k + 1].*v).z, (samples[k + 2].*v).z,
                                          (samples[k + 3].*v).z},
                          CurvatureLanes4{(samples[k].*v).w, (samples[k + 1].*v).w, (samples[k + 2].*v).w,
                                          (samples[k + 3].*v).w}};
    };
    for (bool freshEach : {true, false}) {
        // Each side continues its own range.
        CurvatureRangeState singleRange{}, fourRange{};
        for (size_t k = 0; k + 3 < samples.size(); k += 4) {
            SCOPED_TRACE(testing::Message() << "fresh " << freshEach << " sample " << k);
            CurvatureRecord single[4], four[4];
            if (freshEach || k == 0)
                beginCurvatureRange();
            else
                restoreCurvatureRange(singleRange);
            testing::internal::CaptureStdout();
            for (int j = 0; j < 4; ++j)
                evaluateCurvature(samples[k + j].P, tableOf(samples[k + j]), single[j]);
            const std::string singleOut = testing::internal::GetCapturedStdout();
            singleRange = saveCurvatureRange();
            if (freshEach || k == 0)
                beginCurvatureRange();
            else
                restoreCurvatureRange(fourRange);
            const DerivativeLanes4 D{lanes(k, &Sample::P),   lanes(k, &Sample::Pu),  lanes(k, &Sample::Pv),
                                     lanes(k, &Sample::Puu), lanes(k, &Sample::Puv), lanes(k, &Sample::Pvv)};
            CurvatureRecord* out[4] = {four, four + 1, four + 2, four + 3};
            testing::internal::CaptureStdout();
            evaluateCurvatureLanes4(D, out);
            EXPECT_EQ(testing::internal::GetCapturedStdout(), singleOut);
            fourRange = saveCurvatureRange();
            EXPECT_EQ(std::memcmp(single, four, sizeof single), 0);
            EXPECT_EQ(std::memcmp(singleRange.min, fourRange.min, sizeof singleRange.min), 0);
            EXPECT_EQ(std::memcmp(singleRange.max, fourRange.max, sizeof singleRange.max), 0);
            EXPECT_EQ(std::memcmp(singleRange.empty, fourRange.empty, sizeof singleRange.empty), 0);
        }
    }
}
