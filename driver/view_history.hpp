#pragma once
// The views of the pictures computed, in order, and a place among them, as a
// browser keeps the pages visited: Back and Forward move the place; a picture
// of another view computed after going back drops the views that lay ahead
// and becomes the newest. The history is kept as view texts (view_file.hpp)
// and saved as one text, so it outlives the program.
//
// Not thread-safe: its owner guards it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zeno {

class ViewHistory {
 public:
  // Views kept at most; the oldest go first.
  static constexpr std::size_t max_views = 1000;
  // The first line of the saved text.
  static constexpr std::string_view saved_signature = "ZenoPlot view history 1";

  // A picture of the view `view_text` was started. The same view as the one
  // at the place (also after a restart, the newest) only takes the new text
  // (its picture name); another view drops the views after the place and is
  // appended, and the place moves to it.
  void record(const std::string& view_text);

  bool can_go_back() const;
  bool can_go_forward() const;
  // Moves the place one view back or forward and returns that view's text;
  // nothing at either end. After a restart (or before the first picture)
  // the place lies past the newest view, so Back goes to the newest.
  std::optional<std::string> back();
  std::optional<std::string> forward();

  // The last `count` different views, the newest first.
  std::vector<std::string> recent(std::size_t count) const;

  const std::vector<std::string>& views() const { return views_; }
  // The index of the view at the place; views().size() when past the newest.
  std::size_t place() const { return place_; }

  // The saved form: the signature line, then the views one after another
  // (each begins with its own version line).
  std::string save() const;
  // The history a saved text holds, with the place past the newest view.
  // Views that do not read as views are left out; a text that is no saved
  // history gives an empty history.
  static ViewHistory load(std::string_view text);

 private:
  std::vector<std::string> views_;
  std::size_t place_ = 0;
};

// Whether two view texts describe the same view (they may name different
// pictures).
bool same_view_text(std::string_view a, std::string_view b);

}  // namespace zeno
