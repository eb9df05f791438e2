/*
 * Keeps view texts in the order recorded and a place that is either a view's index or one past the
 * newest. Texts are compared through same_view_text, which ignores picture lines, so a new picture
 * of the same view only refreshes the stored text. save writes the signature line and then the
 * texts back to back; load splits them again at lines that begin with the view signature.
 */
#include "driver/view_history.hpp"

#include <algorithm>

#include "driver/view_file.hpp"

namespace zeno {

namespace {

// The text without its picture line.
std::string without_picture(std::string_view text) {
  // Any line whose first seven characters are "picture" is dropped. The others are kept with their
  // line ends, so two texts compare equal only when the rest matches byte for byte.
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    end = end == std::string_view::npos ? text.size() : end + 1;
    const std::string_view line = text.substr(at, end - at);
    if (line.substr(0, 7) != "picture") out.append(line);
    at = end;
  }
  return out;
}

}  // namespace

bool same_view_text(std::string_view a, std::string_view b) { return without_picture(a) == without_picture(b); }

void ViewHistory::record(const std::string& view_text) {
  if (place_ < views_.size() && same_view_text(views_[place_], view_text)) {
    views_[place_] = view_text;
    return;
  }
  // The place lies past the newest after load. A repeat of the newest then adopts that view
  // instead of appending a copy.
  if (place_ == views_.size() && !views_.empty() && same_view_text(views_.back(), view_text)) {
    views_.back() = view_text;
    place_ = views_.size() - 1;
    return;
  }
  // Drops the views ahead of the place: with A B C at place 0, recording D leaves A D at place 1.
  // When the place lies past the newest, nothing is erased.
  if (place_ < views_.size()) views_.erase(views_.begin() + static_cast<std::ptrdiff_t>(place_) + 1, views_.end());
  views_.push_back(view_text);
  if (views_.size() > max_views) views_.erase(views_.begin(), views_.begin() + static_cast<std::ptrdiff_t>(views_.size() - max_views));
  place_ = views_.size() - 1;
}

// From past the newest (for example, place 3 of three views), Back lands on index 2, the newest.
bool ViewHistory::can_go_back() const { return place_ > 0 && !views_.empty(); }

bool ViewHistory::can_go_forward() const { return place_ + 1 < views_.size(); }

std::optional<std::string> ViewHistory::back() {
  if (!can_go_back()) return std::nullopt;
  --place_;
  return views_[place_];
}

std::optional<std::string> ViewHistory::forward() {
  if (!can_go_forward()) return std::nullopt;
  ++place_;
  return views_[place_];
}

std::vector<std::string> ViewHistory::recent(std::size_t count) const {
  std::vector<std::string> out;
  for (auto it = views_.rbegin(); it != views_.rend() && out.size() < count; ++it) {
    // Skips a text that is the same, apart from its picture line, as one already taken, so an
    // older copy never follows the newest.
    const bool seen = std::any_of(out.begin(), out.end(), [&](const std::string& v) { return same_view_text(v, *it); });
    if (!seen) out.push_back(*it);
  }
  return out;
}

std::string ViewHistory::save() const {
  std::string text = std::string(saved_signature) + "\n";
  for (const std::string& v : views_) text += v;
  return text;
}

ViewHistory ViewHistory::load(std::string_view text) {
  ViewHistory history;
  const std::size_t first_end = text.find('\n');
  std::string_view first = text.substr(0, first_end);
  if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
  // A text without the signature as its first line (CR LF allowed), or with nothing after that
  // line, gives the empty history.
  if (first != saved_signature || first_end == std::string_view::npos) return history;
  text.remove_prefix(first_end + 1);

  // Each view begins at a line holding the view signature.
  const std::string start = std::string(view_signature) + " ";
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < text.size();) {
    if (text.compare(at, start.size(), start) == 0) starts.push_back(at);
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
    const std::string_view view = text.substr(starts[i], end - starts[i]);
    // A chunk that does not read as a view is dropped whole. Text before the first signature line
    // is never taken.
    if (read_view(view).view) history.views_.emplace_back(view);
  }
  if (history.views_.size() > max_views)
    history.views_.erase(history.views_.begin(),
                         history.views_.begin() + static_cast<std::ptrdiff_t>(history.views_.size() - max_views));
  history.place_ = history.views_.size();
  return history;
}

}  // namespace zeno
