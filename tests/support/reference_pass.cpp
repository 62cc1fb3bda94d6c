#include "reference_pass.h"

#include <mpfr.h>

namespace {

// An MPFR number of a given precision, freed when it goes.
struct Number {
    explicit Number(mpfr_prec_t precision) { mpfr_init2(value, precision); }
    ~Number() { mpfr_clear(value); }
    Number(const Number &) = delete;
    Number &operator=(const Number &) = delete;
    mpfr_t value;
};

constexpr mpfr_prec_t single = 24;
constexpr mpfr_prec_t doubled = 53;

// The step, held in single precision.
void setStep(Number &step)
{
    Number quotient(doubled);
    mpfr_set_flt(quotient.value, 6.28f, MPFR_RNDN);
    mpfr_div_ui(quotient.value, quotient.value, 1000, MPFR_RNDN);
    mpfr_set(step.value, quotient.value, MPFR_RNDN);
}

// s × trig(a), rounded to double, then to single precision.
float coordinate(int (*trig)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), const Number &scale, const Number &angle)
{
    Number value(doubled);
    trig(value.value, angle.value, MPFR_RNDN);
    mpfr_mul(value.value, scale.value, value.value, MPFR_RNDN);
    return mpfr_get_flt(value.value, MPFR_RNDN);
}

std::vector<ReferenceVertex> computePass()
{
    Number step(single), t(single), limit(single);
    setStep(step);
    mpfr_set_zero(t.value, 1);
    mpfr_set_ui(limit.value, 1000, MPFR_RNDN);

    Number product(doubled), radius(single), scale(doubled), angle(doubled);
    std::vector<ReferenceVertex> pass;
    while (mpfr_less_p(t.value, limit.value)) {
        // r = 3 (1 - cos 9t), each step in double precision, rounded to single precision.
        mpfr_mul_ui(product.value, t.value, 9, MPFR_RNDN);
        mpfr_cos(product.value, product.value, MPFR_RNDN);
        mpfr_ui_sub(product.value, 1, product.value, MPFR_RNDN);
        mpfr_mul_ui(product.value, product.value, 3, MPFR_RNDN);
        mpfr_set(radius.value, product.value, MPFR_RNDN);
        // The scale 7r and the angle 2t, in double precision.
        mpfr_mul_ui(scale.value, radius.value, 7, MPFR_RNDN);
        mpfr_mul_ui(angle.value, t.value, 2, MPFR_RNDN);
        pass.push_back({mpfr_get_flt(t.value, MPFR_RNDN), coordinate(mpfr_cos, scale, angle),
                        coordinate(mpfr_sin, scale, angle), 0.0f});
        // t + step, rounded to single precision.
        mpfr_add(t.value, t.value, step.value, MPFR_RNDN);
    }
    return pass;
}

} // namespace

const std::vector<ReferenceVertex> &referencePass()
{
    static const std::vector<ReferenceVertex> pass = computePass();
    return pass;
}

float referenceStep()
{
    Number step(single);
    setStep(step);
    return mpfr_get_flt(step.value, MPFR_RNDN);
}
