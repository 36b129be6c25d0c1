// The upper tail of the chi-square distribution.
//
// GammaQ and Chi2Prob use Boost.Math's regularised incomplete gamma Q(a, x),
// which converges for every a and x (a series, a continued fraction or a
// uniform asymptotic expansion, as the arguments need): a fixed number of
// terms of the classic expansions is not enough once the degrees of freedom
// run into the hundreds. Full double precision; a tail below the smallest
// double is 0. A value that cannot be computed (a negative statistic, no
// degrees of freedom, a statistic that is not a number) is reported to the
// MessageSink, and only then.
//
// GSer and GCF are the classic expansions (series of P for x < a + 1, the
// continued fraction of Q otherwise, six-term Lanczos ln Γ, at most 100
// terms, relative tolerance 3e-7); they report a sum that did not converge.
#pragma once

#include <cstdint>

#include "core/Messages.h"

namespace vorn {

double GammaLn(double x);
// P(a, x) by its series; gln receives ln Γ(a).
double GSer(double a, double x, double& gln, MessageSink& messages);
// Q(a, x) by its continued fraction; gln receives ln Γ(a).
double GCF(double a, double x, double& gln, MessageSink& messages);
// Q(a, x) = 1 - P(a, x), the regularised upper incomplete gamma function.
double GammaQ(double a, double x, MessageSink& messages);
// Probability that a chi-square variable with df degrees of freedom is at least stat.
double Chi2Prob(int32_t df, double stat, MessageSink& messages);

}  // namespace vorn
