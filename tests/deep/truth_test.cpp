// The deep engine against the direct MPFR iteration at depths 10^20 to
// 10^1000, near c = i and centred on minibrots (deep_slow/ holds the
// deepest views).

#include <gtest/gtest.h>

#include "deep/truth_check.hpp"
#include "support/param_name.hpp"

namespace zeno {
namespace {

using deep_test::TruthCase;

class DeepTruth : public ::testing::TestWithParam<TruthCase> {};

TEST_P(DeepTruth, AgreesWithDirectIteration) { deep_test::expect_agreement(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Depths, DeepTruth,
    ::testing::Values(TruthCase{"near_i_1e20", false, 20, 2, 20000}, TruthCase{"near_i_1e50", false, 50, 2, 20000},
                      TruthCase{"near_i_1e100", false, 100, 2, 20000}, TruthCase{"near_i_1e300", false, 300, 2, 20000},
                      TruthCase{"minibrot_1e20", true, 20, 2, 20000}, TruthCase{"minibrot_1e50", true, 50, 2, 20000},
                      TruthCase{"minibrot_1e100", true, 100, 2, 20000},
                      TruthCase{"near_i_1e1000", false, 1000, 13, 20000}),
    test::ParamName());

}  // namespace
}  // namespace zeno
