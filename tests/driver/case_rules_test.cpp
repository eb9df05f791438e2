// The case rules where the dialog's validation and the batch renderer cannot
// reach them: what the dialog is told when a re-check meets a waiting
// picture, and angles at the ends of the 32-bit range.

#include "driver/case_rules.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "support/param_name.hpp"

namespace zeno {
namespace {

struct PriorPictureCase {
  std::string name;
  bool picture_complete;
  bool recheck;
  std::string want;
};

void PrintTo(const PriorPictureCase& c, std::ostream* os) { *os << c.name; }

class PriorPictureField : public ::testing::TestWithParam<PriorPictureCase> {};

TEST_P(PriorPictureField, BlanksNameOrRecheckMarker) {
  const PriorPictureCase& c = GetParam();
  EXPECT_EQ(prior_picture_field_for(c.picture_complete, "ZENOPIC3.BMP", c.recheck), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PriorPictureField,
    ::testing::Values(PriorPictureCase{"nothing_waiting", false, false, std::string(12, ' ')},
                      PriorPictureCase{"picture_waiting", true, false, "ZENOPIC3.BMP"},
                      PriorPictureCase{"recheck", false, true, "0" + std::string(11, ' ')},
                      PriorPictureCase{"recheck_wins_over_a_waiting_picture", true, true, "0" + std::string(11, ' ')}),
    test::ParamName());

// The dialog's integer reader and --angle take the whole 32-bit range.
TEST(NormalizedAngle, EndsOfThe32BitRange) {
  EXPECT_EQ(normalized_angle(std::numeric_limits<int32_t>::max()), 127);  // 5965232 * 360 + 127
  EXPECT_EQ(normalized_angle(std::numeric_limits<int32_t>::min()), 232);  // -(5965232 * 360 + 128) + 360
  EXPECT_EQ(normalized_angle(-359), 1);
}

}  // namespace
}  // namespace zeno
