#include "core/Numerics.h"

#include <boost/math/policies/policy.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <cmath>
#include <limits>

namespace vorn {

namespace {

constexpr int kIterationLimit = 100;
constexpr double kTolerance = 3.0e-7;
constexpr const char* kNumericTrouble = "Problema en la unidad de calculo numerico";
constexpr const char* kNegativeX = "pause in GSER - x less than 0";

}  // namespace

double GammaLn(double xx) {
  static constexpr double coefficients[6] = {76.18009173,  -86.50532033,  24.01409822,
                                             -1.231739516, 0.00120858003, -0.00000536382};
  const double x = xx - 1.0;
  double t = x + 5.5;
  t = (x + 0.5) * std::log(t) - t;
  double s = 1.0;
  for (int k = 0; k < 6; ++k) s += coefficients[k] / (x + static_cast<double>(k + 1));
  return t + std::log(2.50662827465 * s);
}

double GSer(double a, double x, double& gln, MessageSink& messages) {
  gln = GammaLn(a);
  if (x <= 0.0) {
    if (x < 0.0) messages.ShowMessage(kNegativeX);
    return 0.0;
  }
  double ap = a;
  double sum = 1.0 / a;
  double del = sum;
  bool converged = false;
  for (int n = 1; n <= kIterationLimit; ++n) {
    ap += 1.0;
    del *= x / ap;
    sum += del;
    if (std::fabs(del) < std::fabs(sum) * kTolerance) {
      converged = true;
      break;
    }
  }
  // The sum reached is still the best value there is: report and go on.
  if (!converged) messages.ShowMessage(kNumericTrouble);
  return sum * std::exp(a * std::log(x) - x - gln);
}

double GCF(double a, double x, double& gln, MessageSink& messages) {
  gln = GammaLn(a);
  double gold = 0.0;
  double a0 = 1.0, a1 = x, b0 = 0.0, b1 = 1.0;
  double fac = 1.0;
  double g = 0.0;
  bool converged = false;
  for (int n = 1; n <= kIterationLimit; ++n) {
    const double an = static_cast<double>(n);
    const double ana = an - a;
    a0 = (a1 + a0 * ana) * fac;
    b0 = (b1 + b0 * ana) * fac;
    const double anf = an * fac;
    a1 = x * a0 + anf * a1;
    b1 = x * b0 + anf * b1;
    // Renormalising by 1/a1 each step keeps the recurrence from overflowing.
    if (a1 != 0.0) {
      fac = 1.0 / a1;
      g = b1 * fac;
      if (std::fabs((g - gold) / g) < kTolerance) {
        converged = true;
        break;
      }
      gold = g;
    }
  }
  if (!converged) messages.ShowMessage(kNumericTrouble);
  return std::exp(a * std::log(x) - x - gln) * g;
}

double GammaQ(double a, double x, MessageSink& messages) {
  if (a <= 0.0) {
    // Γ(a) has no value for a <= 0 (no degrees of freedom). Answer 1, "no
    // evidence against independence", rather than a NaN.
    messages.ShowMessage(kNumericTrouble);
    return 1.0;
  }
  if (x < 0.0) {
    // A statistic below zero is no chi-square value: its tail is certain.
    messages.ShowMessage(kNumericTrouble);
    messages.ShowMessage(kNegativeX);
    return 1.0;
  }
  if (std::isnan(a) || std::isnan(x)) {
    messages.ShowMessage(kNumericTrouble);
    return std::numeric_limits<double>::quiet_NaN();
  }
  if (std::isinf(x)) return 0.0;
  // Errors come back as values (and are caught below) rather than as
  // exceptions escaping into the table window; an underflow is a true 0.
  using namespace boost::math::policies;
  using Quiet =
      policy<domain_error<errno_on_error>, pole_error<errno_on_error>, overflow_error<errno_on_error>,
             evaluation_error<errno_on_error>, underflow_error<ignore_error>>;
  const double q = boost::math::gamma_q(a, x, Quiet());
  if (!std::isfinite(q) || q < 0.0 || q > 1.0) {
    messages.ShowMessage(kNumericTrouble);
    return std::numeric_limits<double>::quiet_NaN();
  }
  return q;
}

double Chi2Prob(int32_t df, double stat, MessageSink& messages) {
  return GammaQ(0.5 * static_cast<double>(df), 0.5 * stat, messages);
}

}  // namespace vorn
