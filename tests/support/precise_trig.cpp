#include "precise_trig.h"

#include <cmath>

namespace {

// A number held as an unevaluated sum hi + lo with |lo| at most half an ulp of hi.
struct DoubleDouble {
    double hi, lo;
};

// a + b exactly, for |a| >= |b|.
DoubleDouble quickTwoSum(double a, double b)
{
    const double s = a + b;
    return {s, b - (s - a)};
}

// a + b exactly.
DoubleDouble twoSum(double a, double b)
{
    const double s = a + b;
    const double v = s - a;
    return {s, (a - (s - v)) + (b - v)};
}

// a * b exactly, by Dekker's splitting (no fused multiply-add needed).
DoubleDouble twoProduct(double a, double b)
{
    const auto split = [](double x) {
        const double t = 134217729.0 * x; // 2^27 + 1
        const double hi = t - (t - x);
        return DoubleDouble{hi, x - hi};
    };
    const double p = a * b;
    const DoubleDouble as = split(a), bs = split(b);
    return {p, ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo};
}

DoubleDouble add(DoubleDouble a, DoubleDouble b)
{
    DoubleDouble s = twoSum(a.hi, b.hi);
    const DoubleDouble t = twoSum(a.lo, b.lo);
    s = quickTwoSum(s.hi, s.lo + t.hi);
    return quickTwoSum(s.hi, s.lo + t.lo);
}

DoubleDouble negate(DoubleDouble a)
{
    return {-a.hi, -a.lo};
}

DoubleDouble multiply(DoubleDouble a, DoubleDouble b)
{
    const DoubleDouble p = twoProduct(a.hi, b.hi);
    return quickTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

DoubleDouble divide(DoubleDouble a, double d)
{
    const double q = a.hi / d;
    const DoubleDouble p = twoProduct(q, d);
    const double remainder = ((a.hi - p.hi) - p.lo + a.lo) / d;
    return quickTwoSum(q, remainder);
}

// The Taylor series of cos r (first = 0) or sin r (first = 1) for |r| <= pi/4, summed until
// the terms no longer reach the second double.
DoubleDouble series(DoubleDouble r, int first)
{
    const DoubleDouble square = multiply(r, r);
    DoubleDouble term = first == 0 ? DoubleDouble{1.0, 0.0} : r;
    DoubleDouble sum = term;
    for (int n = first + 1; std::fabs(term.hi) > 1e-40; n += 2) {
        term = negate(divide(multiply(term, square), static_cast<double>(n) * static_cast<double>(n + 1)));
        sum = add(sum, term);
    }
    return sum;
}

// x = k pi/2 + r with |r| <= pi/4: pi/2 in three doubles, each product with k exact.
DoubleDouble reduce(double x, long *k)
{
    const double halfPi[] = {1.5707963267948966e+00, 6.123233995736766e-17, -1.4973849048591698e-33};
    const double quadrants = std::nearbyint(x * 0.63661977236758134);
    *k = static_cast<long>(quadrants);
    DoubleDouble r{x, 0.0};
    for (const double part : halfPi) {
        r = add(r, negate(twoProduct(quadrants, part)));
    }
    return r;
}

// cos x (sine = false) or sin x (sine = true), rounded to the nearest double.
double evaluate(double x, bool sine)
{
    long k = 0;
    const DoubleDouble r = reduce(x, &k);
    const long quadrant = ((k % 4) + 4 + (sine ? 3 : 0)) % 4;
    // sin x = cos(x - pi/2), so the sine is the cosine one quadrant on.
    const DoubleDouble values[] = {series(r, 0), negate(series(r, 1)), negate(series(r, 0)), series(r, 1)};
    const DoubleDouble value = values[quadrant];
    return value.hi + value.lo;
}

} // namespace

double preciseCos(double x)
{
    return evaluate(x, false);
}

double preciseSin(double x)
{
    return evaluate(x, true);
}
