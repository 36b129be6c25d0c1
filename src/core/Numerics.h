// The upper tail of the chi-square distribution: Q(a, x) by the series of P
// for x < a + 1 and by the continued fraction of Q otherwise, with a six-term
// Lanczos ln Γ. Double precision, at most 100 terms, relative tolerance 3e-7.
// Trouble is reported to the MessageSink and the computation goes on.
#pragma once

#include <cstdint>

#include "core/Messages.h"

namespace vorn {

double GammaLn(double x);
// P(a, x) by its series; gln receives ln Γ(a).
double GSer(double a, double x, double& gln, MessageSink& messages);
// Q(a, x) by its continued fraction; gln receives ln Γ(a).
double GCF(double a, double x, double& gln, MessageSink& messages);
double GammaQ(double a, double x, MessageSink& messages);
// Probability that a chi-square variable with df degrees of freedom is at least stat.
double Chi2Prob(int32_t df, double stat, MessageSink& messages);

}  // namespace vorn
