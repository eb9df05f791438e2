// The zoom box and the View menu with deep zoom: the next view as without
// deep zoom while it stays at or below the ceiling, in MPFR past it; the
// smallest box at every depth; the menu items and what they set.

#include <gtest/gtest.h>

#include <string>

#include "driver/case_rules.hpp"
#include "driver/deep_zoom.hpp"
#include "driver/view.hpp"
#include "interaction/deep_menu.hpp"
#include "interaction/zoom_box.hpp"
#include "scripted_runtime.hpp"

namespace zeno {
namespace {

// Below the ceiling, the next view must match apply_next_view whether deep zoom is on or off; only
// deep.enabled differs, following the last argument.
TEST(ChooseNextView, BelowTheCeilingEqualsTheStandardViewOnOrOff) {
  CaseParameters p;
  set_picture_size(p, 800, 600);
  set_magnification_ceiling(p);
  p.magnification = 12345.6f;
  ViewSetup view;
  derive_view(p, view);
  set_zoom_box_defaults(p, view);
  ZoomBox box;
  box.center_x = 511;
  box.center_y = 77;

  // Each variant starts from its own copy of p, so no call sees another's result.
  CaseParameters standard = p;
  apply_next_view(standard, view, box);
  CaseParameters off = p;
  choose_next_view(off, view, box, false, false);
  CaseParameters on = p;
  choose_next_view(on, view, box, false, true);
  for (const CaseParameters* q : {&off, &on}) {
    EXPECT_EQ(q->center_x, standard.center_x);
    EXPECT_EQ(q->center_y, standard.center_y);
    EXPECT_EQ(q->magnification, standard.magnification);
  }
  EXPECT_FALSE(off.deep.enabled);
  EXPECT_TRUE(on.deep.enabled);
  CaseParameters read_back = on;
  // Reading the deep texts back into the numeric fields must give the standard view again, so the
  // texts hold the same values as the fields.
  round_texts_into_fields(read_back);
  EXPECT_EQ(read_back.center_x, standard.center_x);
  EXPECT_EQ(read_back.center_y, standard.center_y);
  EXPECT_EQ(read_back.magnification, standard.magnification);
}

TEST(ChooseNextView, PastTheCeilingOnlyWithDeepZoom) {
  CaseParameters p;
  set_picture_size(p, 800, 600);
  set_magnification_ceiling(p);
  p.center_x = -0.1011;
  p.center_y = 0.9563;
  // A sixteenth of the ceiling with a 2-pixel box gives a factor of 800 / 2 = 400, so the next
  // view lands 400 / 16 = 25 times past the ceiling.
  p.magnification = p.max_magnification / 16;
  ViewSetup view;
  derive_view(p, view);
  set_zoom_box_defaults(p, view);
  // The box is set to 2 pixels directly, skipping any minimum that set_zoom_box_defaults may have
  // chosen.
  view.zoom_box_width = 2;
  ZoomBox box;
  box.center_x = 400;
  box.center_y = 300;

  CaseParameters off = p;
  choose_next_view(off, view, box, false, false);
  EXPECT_GT(off.magnification, p.max_magnification);  // validation clamps it
  EXPECT_FALSE(runs_deep_engine(off));

  CaseParameters on = p;
  choose_next_view(on, view, box, false, true);
  EXPECT_TRUE(runs_deep_engine(on)) << on.deep.magnification;
  // With deep zoom, the float field holds the deep text parsed to float, so code that reads only
  // the field stays consistent.
  EXPECT_EQ(on.magnification, std::strtof(on.deep.magnification.c_str(), nullptr));
}

// At the ceiling with deep zoom on: a right click on the centre keeps the
// box 2 pixels wide and the next view lies 320 times past the ceiling.
class DeepZoomBoxTest : public testing::RuntimeTest {
 protected:
  // The steps follow the runtime's own events: at the first idle sleep the right button goes down
  // on the centre; after the third rectangle (default drawn, erased, then the sized box) it comes
  // up; at the second sleep a new case ends the box.
  void prepare_at_the_ceiling() {
    CaseParameters& p = session.params;
    set_picture_size(p, 640, 480);
    set_color_mode(p, false);
    set_magnification_ceiling(p);
    p.center_x = 0.0;
    p.center_y = 1.0;
    p.magnification = p.max_magnification;
    derive_view(p, session.view);
    set_zoom_box_defaults(p, session.view);
    // Placing the pointer on the centre makes the default box centred and the right click a zero
    // distance.
    session.interaction.mouse_x = session.view.center_column;
    session.interaction.mouse_y = session.view.center_row;
    rt.open_window(picture_unit, "picture");
    rt.on_sleep([this](int sleeps) {
      if (sleeps == 1) rt.fire_mouse(picture_unit, mouse_right_down, 320, 240);
      if (sleeps == 2) session.interaction.new_case_requested = true;
    });
    rt.after_rectangle = [this](int count) {
      if (count == 3) rt.fire_mouse(picture_unit, mouse_right_up, 320, 240);
    };
  }

  Session session;
};

TEST_F(DeepZoomBoxTest, WithDeepZoomTheSmallestBoxIsTwoPixelsAtTheCeiling) {
  prepare_at_the_ceiling();
  // This must be set before zoom_box runs, because it decides both the smallest box and the engine
  // chosen.
  session.interaction.deep_zoom = true;

  zoom_box(session);

  ASSERT_GE(rt.rectangles.size(), 3u);
  EXPECT_EQ(rt.rectangles[0], "288 216 352 264");  // the default box first: 64 wide
  EXPECT_EQ(rt.rectangles[2], "319 240 321 241");  // 2 wide, 1 high (2 / 1.3333334 rounded)
  EXPECT_TRUE(session.params.deep.enabled);
  EXPECT_TRUE(runs_deep_engine(session.params));
  // A click on the centre leaves the centre where it was, so the deep texts keep the starting
  // centre.
  EXPECT_EQ(session.params.deep.center_x, "0");
  EXPECT_EQ(session.params.deep.center_y, "1");
  // 11258999068427828 / 640 rounded to binary32, times 640 / 2.
  EXPECT_EQ(session.params.deep.magnification, "5.62949953421312E+15");
}

// Without deep zoom, the smallest box at the ceiling is the whole picture, so every drawing,
// including the sized one, has the same bounds.
TEST_F(DeepZoomBoxTest, WithoutDeepZoomTheBoxIsThePictureAsBefore) {
  prepare_at_the_ceiling();

  zoom_box(session);

  ASSERT_FALSE(rt.rectangles.empty());
  for (const std::string& r : rt.rectangles) EXPECT_EQ(r, "-1 -1 639 479");
  EXPECT_FALSE(session.params.deep.enabled);
  EXPECT_FALSE(runs_deep_engine(session.params));
}

// --- the View menu ---

class DeepMenuTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    // The base SetUp installs rt first, so the menu items go to this test's runtime.
    RuntimeTest::SetUp();
    install_deep_zoom_menu(session);
  }
  // Menu items are numbered from 1, hence the minus one. at() fails the test if the menu or item
  // is absent.
  MenuFlags mark() const { return rt.menus().at(view_menu).at(deep_zoom_item - 1).flags; }

  Session session;
};

TEST_F(DeepMenuTest, ItemsFollowTheRuntimesOwnAndDeepZoomStartsOff) {
  const auto items = rt.menus().at(view_menu);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].text, "&Fit to Window");
  EXPECT_EQ(items[1].text, "&Actual Size");
  EXPECT_EQ(items[2].text, "&Deep Zoom");
  EXPECT_EQ(items[3].text, "Deep &Iteration Limit...");
  EXPECT_EQ(mark(), menu_unchecked);
  EXPECT_FALSE(session.interaction.deep_zoom);
}

TEST_F(DeepMenuTest, DeepZoomTogglesWithItsCheckMark) {
  // Each choice flips the flag and the check mark together; two choices return to the start.
  rt.choose_menu_item(view_menu, deep_zoom_item);
  EXPECT_TRUE(session.interaction.deep_zoom);
  EXPECT_EQ(mark(), menu_checked);
  rt.choose_menu_item(view_menu, deep_zoom_item);
  EXPECT_FALSE(session.interaction.deep_zoom);
  EXPECT_EQ(mark(), menu_unchecked);
}

TEST_F(DeepMenuTest, IterationLimitIsAskedForAndADeclineChangesNothing) {
  int32_t offered = -1;
  // The callback records the offered value and answers through the reference; returning true means
  // accepted.
  rt.on_ask_integer([&](int32_t& value) {
    offered = value;
    value = 250000;
    return true;
  });
  rt.choose_menu_item(view_menu, deep_limit_item);
  EXPECT_EQ(offered, 0);  // the default rule
  EXPECT_EQ(session.interaction.deep_iteration_limit, 250000);

  // A declined dialog leaves the limit unchanged, even though the callback wrote 7 into the value.
  rt.on_ask_integer([&](int32_t& value) {
    offered = value;
    value = 7;
    return false;
  });
  rt.choose_menu_item(view_menu, deep_limit_item);
  EXPECT_EQ(offered, 250000);
  EXPECT_EQ(session.interaction.deep_iteration_limit, 250000);

  // Beyond 10^8 the runtime does not give it.
  rt.on_ask_integer([](int32_t& value) {
    // One more than 10^8. The dialog accepts it, but the limit keeps its previous value.
    value = 100000001;
    return true;
  });
  rt.choose_menu_item(view_menu, deep_limit_item);
  EXPECT_EQ(session.interaction.deep_iteration_limit, 250000);
}

}  // namespace
}  // namespace zeno
