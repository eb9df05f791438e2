// The view history: Back and Forward as a browser has them, a new branch
// after Back, the newest view reached by Back after a restart, and Recent.

#include "driver/view_history.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/view_file.hpp"

namespace zeno {
namespace {

// A view told apart by its magnification, naming a picture.
std::string view(float magnification, const std::string& picture = "ZENOPIC0.BMP") {
  CaseParameters p;
  p.magnification = magnification;
  return write_view(p, picture);
}

const std::string A = view(1.0f);
const std::string B = view(10.0f);
const std::string C = view(100.0f);
const std::string D = view(1000.0f);

ViewHistory history_of(const std::vector<std::string>& views) {
  ViewHistory h;
  for (const std::string& v : views) h.record(v);
  return h;
}

TEST(ViewHistory, BackAndForwardWalkThePicturesInOrder) {
  ViewHistory h = history_of({A, B, C});
  EXPECT_TRUE(h.can_go_back());
  EXPECT_FALSE(h.can_go_forward());
  EXPECT_EQ(h.back(), B);
  EXPECT_EQ(h.back(), A);
  EXPECT_FALSE(h.can_go_back());
  EXPECT_EQ(h.back(), std::nullopt);
  EXPECT_EQ(h.forward(), B);
  EXPECT_EQ(h.forward(), C);
  EXPECT_EQ(h.forward(), std::nullopt);
  EXPECT_EQ(h.views(), (std::vector<std::string>{A, B, C}));
}

TEST(ViewHistory, ANewViewAfterBackDropsWhatLayAhead) {
  ViewHistory h = history_of({A, B, C});
  h.back();
  h.record(D);
  EXPECT_EQ(h.views(), (std::vector<std::string>{A, B, D}));
  EXPECT_FALSE(h.can_go_forward());
  EXPECT_EQ(h.back(), B);
}

TEST(ViewHistory, ThePictureOfTheViewGoneBackToKeepsWhatLiesAhead) {
  ViewHistory h = history_of({A, B, C});
  h.back();
  const std::string b_again = view(10.0f, "ZENOPIC4.BMP");
  h.record(b_again);
  EXPECT_EQ(h.views(), (std::vector<std::string>{A, b_again, C}));
  EXPECT_EQ(h.forward(), C);
}

TEST(ViewHistory, AfterARestartBackGoesToTheNewestView) {
  const ViewHistory before = history_of({A, B, C});
  ViewHistory h = ViewHistory::load(before.save());
  EXPECT_EQ(h.views(), before.views());
  EXPECT_FALSE(h.can_go_forward());
  EXPECT_EQ(h.back(), C);
  EXPECT_EQ(h.back(), B);
  EXPECT_EQ(h.forward(), C);

  // The newest view computed again after a restart is not a second entry.
  ViewHistory again = ViewHistory::load(before.save());
  again.record(C);
  EXPECT_EQ(again.views().size(), 3u);
  EXPECT_EQ(again.back(), B);
}

TEST(ViewHistory, RecentIsTheLastDifferentViewsNewestFirst) {
  const ViewHistory h = history_of({A, B, C, A, D, view(1000.0f, "ZENOPIC9.BMP")});
  // D twice in a row is one entry; A appears once, where it was newest.
  EXPECT_EQ(h.views().size(), 5u);
  EXPECT_EQ(h.recent(10), (std::vector<std::string>{view(1000.0f, "ZENOPIC9.BMP"), A, C, B}));
  EXPECT_EQ(h.recent(2), (std::vector<std::string>{view(1000.0f, "ZENOPIC9.BMP"), A}));
}

TEST(ViewHistory, KeepsTheNewestThousandViews) {
  ViewHistory h;
  for (int i = 0; i < 1005; ++i) h.record(view(1.0f + static_cast<float>(i)));
  ASSERT_EQ(h.views().size(), ViewHistory::max_views);
  EXPECT_EQ(h.views().front(), view(6.0f));
  EXPECT_EQ(h.place(), ViewHistory::max_views - 1);
  EXPECT_EQ(ViewHistory::load(h.save()).views().size(), ViewHistory::max_views);
}

TEST(ViewHistory, ASavedTextLosesOnlyWhatDoesNotReadAsAView) {
  std::string saved = history_of({A, B}).save();
  saved.insert(saved.find(B), "ZenoPlot view 1\nsize = huge\n");
  EXPECT_EQ(ViewHistory::load(saved).views(), (std::vector<std::string>{A, B}));
  EXPECT_TRUE(ViewHistory::load("").views().empty());
  EXPECT_TRUE(ViewHistory::load(A).views().empty());  // a view is not a history
}

}  // namespace
}  // namespace zeno
