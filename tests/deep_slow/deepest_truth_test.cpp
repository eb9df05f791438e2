// The deep engine against the direct MPFR iteration where it takes seconds:
// the minibrot at 10^300 and a few pixels at the depths where deltas are
// carried scaled, up to 10^4900.

#include <gtest/gtest.h>

#include "deep/truth_check.hpp"
#include "support/param_name.hpp"

namespace zeno {
namespace {

using deep_test::TruthCase;

class DeepestTruth : public ::testing::TestWithParam<TruthCase> {};

TEST_P(DeepestTruth, AgreesWithDirectIteration) { deep_test::expect_agreement(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Depths, DeepestTruth,
                         ::testing::Values(TruthCase{"minibrot_1e300", true, 300, 3, 10000},
                                           TruthCase{"near_i_1e2600_scaled", false, 2600, 17, 20000},
                                           TruthCase{"near_i_1e4900_scaled", false, 4900, 31, 20000}),
                         test::ParamName());

}  // namespace
}  // namespace zeno
