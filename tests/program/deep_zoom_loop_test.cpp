// Deep zoom through the whole case loop on the in-memory runtime: from the
// start-up view the mouse zooms past the ceiling to 10^50 and beyond, one
// box of two pixels after the other, towards the Misiurewicz point c = i.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/deep_zoom.hpp"
#include "driver/format.hpp"
#include "driver/program.hpp"
#include "engine/deep/deep_centre.hpp"
#include "engine/deep/mpfr_value.hpp"
#include "interaction/deep_menu.hpp"
#include "interaction/scripted_runtime.hpp"
#include "interaction/state_menu.hpp"

namespace zeno {
namespace {

struct Pixel {
  int x = 0;
  int y = 0;
};

// The pixel of the current picture nearest to the point (0, 1), from the
// view the program derived for it.
Pixel pixel_nearest_i(const Session& s) {
  const bool deep = s.deep_picture.active;
  const mpfr_prec_t bits = deep ? view_bits(s.deep_picture.view.precision) + 64 : 256;
  MpfrValue spacing(bits), x(bits), y(bits);
  if (deep) {
    spacing_of(spacing, s.params.deep.magnification, s.params.width);
    set_decimal(x, s.params.deep.center_x);
    set_decimal(y, s.params.deep.center_y);
  } else {
    mpfr_set_d(spacing, s.view.pixel_spacing, MPFR_RNDN);
    mpfr_set_d(x, s.params.center_x, MPFR_RNDN);
    mpfr_set_d(y, s.params.center_y, MPFR_RNDN);
  }
  // Columns from the centre: (0 - x) / s; rows: (y - 1) / s.
  mpfr_neg(x, x, MPFR_RNDN);
  mpfr_div(x, x, spacing, MPFR_RNDN);
  mpfr_sub_ui(y, y, 1, MPFR_RNDN);
  mpfr_div(y, y, spacing, MPFR_RNDN);
  return {s.view.center_column + static_cast<int>(mpfr_get_si(x, MPFR_RNDN)),
          s.view.center_row + static_cast<int>(mpfr_get_si(y, MPFR_RNDN))};
}

size_t count_lines_starting(const std::string& text, const std::string& start) {
  size_t n = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    if (text.compare(at, start.size(), start) == 0) ++n;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return n;
}

class DeepZoomLoop : public testing::RuntimeTest {
 protected:
  Session session;
};

TEST_F(DeepZoomLoop, TheMouseZoomsFromTheStartUpViewPast1e50) {
  session.threads = 2;

  // Every case: the colours rotate until the left button goes down on the
  // pixel nearest i (the zoom box centres there), the right button one
  // pixel beside it (the box is 2 pixels wide: 320 times closer), "&New
  // Case or Exit". Deep Zoom is chosen in the View menu during the first.
  int stage = 0;
  Pixel target;
  rt.on_sleep([&](int) {
    switch (stage) {
      case 0:
        if (!session.interaction.deep_zoom) rt.choose_menu_item(view_menu, deep_zoom_item);
        target = pixel_nearest_i(session);
        rt.fire_mouse(picture_unit, mouse_left_down, target.x, target.y);
        stage = 1;
        break;
      case 1:
        rt.fire_mouse(picture_unit, mouse_left_up, target.x, target.y);
        rt.fire_mouse(picture_unit, mouse_right_down, target.x + 1, target.y);
        stage = 2;
        break;
      default:
        rt.fire_mouse(picture_unit, mouse_right_up, target.x + 1, target.y);
        rt.choose_menu_item(4, new_case_item);
        stage = 0;
        break;
    }
  });

  // OK for a small picture first, then OK as long as the view shown lies
  // below 10^50, once more for the first beyond it, then Exit.
  std::vector<std::string> magnifications;
  std::vector<std::string> centre_x_texts;
  bool beyond = false;
  for (int showing = 0; showing < 40; ++showing)
    rt.script_dialog([&, showing](Dialog& d) {
      std::string text;
      dlg_get(d, ctl::magnification, text, 1024);
      magnifications.emplace_back(trimmed(text));
      dlg_get(d, ctl::center_x, text, 1024);
      centre_x_texts.emplace_back(trimmed(text));
      if (showing == 0) {
        dlg_set(d, ctl::resolution_list, 1, DlgSelector::state);
        dlg_click(d, ctl::sixteen_colors);
        return ctl::ok;
      }
      if (beyond) return ctl::exit;
      beyond = decimal_digits(magnifications.back()).exponent > 50;
      return ctl::ok;
    });

  ASSERT_EQ(run_program(session), exit_success);

  const std::string log = read_text(directory() / "ZENOPLOT.TXT");
  const size_t pictures = count_lines_starting(log, " Output file is ");
  EXPECT_EQ(count_lines_starting(log, " Total iterations ="), pictures);  // every one complete
  EXPECT_GE(pictures, 20u);  // 0.9 * 320^20 is about 1.1e50
  EXPECT_GE(count_lines_starting(log, " Deep view: "), 12u);

  // The start-up view first; the last picture beyond 10^50, with i in it.
  EXPECT_EQ(magnifications.front(), "9.000000E-01");
  ASSERT_TRUE(beyond);
  const std::string last = log.substr(log.rfind(" Deep view: "));
  EXPECT_NE(last.find("magnification = " + magnifications[magnifications.size() - 2]), std::string::npos) << last;
  ASSERT_TRUE(session.deep_picture.active);
  const Pixel i = pixel_nearest_i(session);
  EXPECT_LT(std::abs(i.x - 320), 320);
  EXPECT_LT(std::abs(i.y - 240), 240);
  // The dialog showed the centre with every digit the depth needs.
  EXPECT_GT(centre_x_texts.back().size(), 55u) << centre_x_texts.back();
  EXPECT_TRUE(is_decimal_text(centre_x_texts.back()));
}

}  // namespace
}  // namespace zeno
