// A view entered into the dialog and confirmed with OK is exactly the view:
// every number box holds a text that validation reads back bit for bit, also
// where the dialog's own form would round (17-digit centres, magnifications
// of up to 9 digits, the magnification ceiling, border widths below a
// hundredth).

#include "entry/view_in_dialog.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <ostream>
#include <string>

#include "driver/format.hpp"
#include "driver/view_file.hpp"
#include "entry_fixture.hpp"
#include "support/param_name.hpp"

namespace zeno {
namespace {

struct EnteredView {
  std::string name;
  int32_t resolution_code;
  bool sixteen_colors;
  Algorithm algorithm;
  int32_t degrees;
  bool border;
  float border_width;
  double center_x;
  double center_y;
  float magnification;  // negative: the ceiling
};

void PrintTo(const EnteredView& v, std::ostream* os) { *os << v.name; }

CaseParameters params_of(const EnteredView& v) {
  CaseParameters p;
  set_resolution(p, v.resolution_code);
  set_color_mode(p, v.sixteen_colors);
  set_magnification_ceiling(p);
  set_algorithm(p, v.algorithm, v.degrees);
  p.border_enabled = v.border;
  p.border_width = v.border_width;
  mark_border(p);
  p.center_x = v.center_x;
  p.center_y = v.center_y;
  p.magnification = v.magnification < 0.0f ? p.max_magnification : v.magnification;
  return p;
}

class ViewInDialog : public testing::EntryTest, public ::testing::WithParamInterface<EnteredView> {};

TEST_P(ViewInDialog, ConfirmedUnchangedItIsTheViewBitForBit) {
  const CaseParameters want = params_of(GetParam());
  fill();
  enter_view(s.parameter_dialog, want);
  validate();
  EXPECT_FALSE(s.loop.recheck);
  EXPECT_EQ(write_view(s.params), write_view(want));
  EXPECT_EQ(std::bit_cast<uint64_t>(s.params.center_x), std::bit_cast<uint64_t>(want.center_x));
  EXPECT_EQ(std::bit_cast<uint64_t>(s.params.center_y), std::bit_cast<uint64_t>(want.center_y));
  EXPECT_EQ(std::bit_cast<uint32_t>(s.params.magnification), std::bit_cast<uint32_t>(want.magnification));
  EXPECT_EQ(std::bit_cast<uint32_t>(s.params.border_width), std::bit_cast<uint32_t>(want.border_width));
  EXPECT_EQ(s.params.resolution_code, want.resolution_code);
  EXPECT_EQ(s.params.algorithm_code, want.algorithm_code);
  EXPECT_EQ(s.params.angle, want.angle);
}

INSTANTIATE_TEST_SUITE_P(
    Views, ViewInDialog,
    ::testing::Values(
        EnteredView{"start_up_view", 2, false, Algorithm::escape, 0, false, 0.15f, -0.7454298994, 0.11300779474, 0.9f},
        EnteredView{"seventeen_digit_centre", 1, true, Algorithm::integer, 0, false, 0.15f,
                    std::nextafter(-0.7454298994, 0.0), 0.30000000000000004, 123456.7f},
        EnteredView{"nine_digit_magnification", 3, false, Algorithm::azimuthal, 275, true, 0.3f, -1.25, 0.0,
                    1.00000012f},
        EnteredView{"at_the_ceiling_640", 1, false, Algorithm::escape, 0, false, 0.15f, -0.75, 0.1, -1.0f},
        EnteredView{"thin_border", 4, true, Algorithm::escape, 0, true, 0.0123f, 0.25, -0.5, 40.0f}),
    test::ParamName());

class ViewInDialogBoxes : public testing::EntryTest {};

TEST_F(ViewInDialogBoxes, LeaveTheDirectoryAndTheMessageAlone) {
  fill();
  const std::string directory = text_of(ctl::directory);
  const std::string message = text_of(ctl::message);
  CaseParameters view;
  view.center_x = 0.30000000000000004;  // 16 digits do not tell it from 0.3
  enter_view(s.parameter_dialog, view);
  EXPECT_EQ(text_of(ctl::directory), directory);
  EXPECT_EQ(text_of(ctl::message), message);
  // The dialog's own forms where they read back exactly, else the shortest exact text.
  EXPECT_EQ(text_of(ctl::center_y), general_real_form(view.center_y));
  EXPECT_EQ(text_of(ctl::center_x), "0.30000000000000004");
  EXPECT_EQ(text_of(ctl::border_width), "   .15");
}

}  // namespace
}  // namespace zeno
